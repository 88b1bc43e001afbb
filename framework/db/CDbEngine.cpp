/*
 * Writes a batch of rows into the text of multi-row insert statements as literals, starting a new
 * statement of the same insert whenever the next row would pass the length limit. It also keeps
 * the text of the last failure told with a reason, so that reasonIn can find that reason again
 * inside a caller's longer text. toldFailure sets that memory and reasonIn reads it.
 */
#include "CDbEngine.h"

#include "CKvException.h"
#include "KvSql.h"

#include <QRegularExpression>

namespace {

// The longest statement text the rows are written into, in UTF-8 bytes: the
// smallest limit SQLite has had as its default (SQLITE_MAX_SQL_LENGTH), far
// below the server's.
constexpr qsizetype kMaxStatementBytes = 1000000;

// A cell written as a literal of the statement's text.
QByteArray literalOf(const CDbResult& rows, const CDbResult::Cell& cell)
{
    switch (cell.type()) {
    case CDbResult::Integer:
        return QByteArray::number(cell.integer);
    case CDbResult::Real: {
        // Copied first: a cell's double sits 4-aligned, and the formatter takes a reference.
        const double real = cell.real;
        return KvFormatSql(QStringLiteral("%f"), real).toUtf8();
    }
    case CDbResult::Text:
        return KvFormatSql(QStringLiteral("'%s'"), rows.text(cell)).toUtf8();
    default:
        return QByteArrayLiteral("null");
    }
}

} // namespace

int CDbEngine::executeForRows(const QString& sql, const CDbResult& rows)
{
    // Takes only a trailing "values (…)" with no parentheses or quotes inside; capture 1 holds the
    // placeholders.
    static const QRegularExpression valuesRow(QStringLiteral(R"(\bvalues\s*\(([^()']*)\)\s*;?\s*$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = valuesRow.match(sql);
    const int columns = static_cast<int>(rows.columns.size());
    // The placeholders must match the columns: "values (?, ?)" with three columns throws.
    if (!m.hasMatch() || m.captured(1).count(u'?') != columns)
        throw CKvException(QStringLiteral("Sql语句错误！"));
    // Everything before "values" is kept, so each split statement repeats the same insert head.
    const QByteArray head = (sql.left(m.capturedStart()) + QStringLiteral("values ")).toUtf8();
    int changed = 0;
    QByteArray statement = head;
    int inStatement = 0;
    for (int row = 0; row < rows.rowCount; ++row) {
        QByteArray text = "(";
        for (int i = 0; i < columns; ++i) {
            if (i > 0)
                text += ", ";
            text += literalOf(rows, rows.cell(row, i));
        }
        text += ')';
        // The 2 counts the ", " separator; the first row of a statement is always added, even when
        // it alone passes the limit.
        if (inStatement > 0 && statement.size() + 2 + text.size() > kMaxStatementBytes) {
            changed += execute(QString::fromUtf8(statement));
            statement = head;
            inStatement = 0;
        }
        if (inStatement++ > 0)
            statement += ", ";
        statement += text;
    }
    // With no rows nothing runs and 0 is returned.
    if (inStatement > 0)
        changed += execute(QString::fromUtf8(statement));
    return changed;
}

QString CDbEngine::reasonIn(const QString& failureText) const
{
    if (connectionLost())
        return failureText;
    // Without a lost connection, the reason is only the remembered text, and only when this
    // failure contains it.
    return !m_lastToldFailure.isEmpty() && failureText.contains(m_lastToldFailure) ? m_lastToldFailure : QString();
}

QString CDbEngine::FailureText(const QString& reason, const QString& message)
{
    // For example, reason "Disk full" and message "x" give "Disk full\n(x)".
    return reason.isEmpty() ? message : QStringLiteral("%1\n(%2)").arg(reason, message);
}

QString CDbEngine::toldFailure(const QString& reason, const QString& message, ReasonReach reach) const
{
    const QString text = FailureText(reason, message);
    // Cleared otherwise, so that an earlier reason is not found in a later failure.
    m_lastToldFailure = reason.isEmpty() || reach != ReasonReach::BehindCallersWords ? QString() : text;
    return text;
}
