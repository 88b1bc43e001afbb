#pragma once

// The pastes into a multi-line 备注 that hold a surrogate without its other
// half (stored as "?") and one that holds a whole pair, each with the remark
// the dialog keeps after "备注" was typed and the text pasted: a refused paste
// leaves the remark as it was.

#include <QString>
#include <utility>
#include <vector>

inline std::vector<std::pair<QString, QString>> RemarkPasteCases()
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    return {{QString(high), QStringLiteral("备注")},
            {QStringLiteral("a") + low, QStringLiteral("备注")},
            {QString(high) + low, QStringLiteral("备注") + high + low}};
}
