#pragma once

#include <QRegularExpression>
#include <QString>

// A statement with every run of white space folded to one blank, to compare
// built SQL with the expected text whatever its line breaks.
inline QString FoldedSql(QString sql)
{
    return sql.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}
