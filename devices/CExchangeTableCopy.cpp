#include "CExchangeTableCopy.h"

#include "CDbfTable.h"
#include "CKvException.h"
#include "CSysPara.h"
#include "KvExchangeTable.h"
#include "SysGlobals.h"

#include <QDir>
#include <QFile>

namespace {

// The copy of a table under the first name of its stamp not yet taken; empty
// when the table is missing or the folder takes no copy.
QString CopyExchangeTable(const QString& table)
{
    const QString source = ExchangeTablePath(table);
    if (!QFile::exists(source))
        return QString();
    QString stamp;
    try {
        stamp = GetServerTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    } catch (const CKvException&) {
        // A server out of reach must not stop the records being kept.
        stamp = QStringLiteral("kept");
    }
    const QString folder = GetMainSysPara()->GetAppDir();
    // A name already taken (an earlier copy in the same second, or while the
    // server was out of reach) is never written over: the next one is tried.
    for (int n = 1;; ++n) {
        const QString name =
            n == 1 ? QStringLiteral("%1_%2").arg(table, stamp) : QStringLiteral("%1_%2_%3").arg(table, stamp).arg(n);
        const QString copy = CDbfTable::PathOf(folder, name);
        if (QFile::exists(copy))
            continue;
        if (QFile::copy(source, copy))
            return copy;
        if (!QFile::exists(copy))
            return QString(); // the folder takes no copy at all
    }
}

} // namespace

CExchangeTableCopy::CExchangeTableCopy(const QString& table)
    : m_table(table), m_hadTable(QFile::exists(ExchangeTablePath(table))), m_copy(CopyExchangeTable(table))
{
}

void CExchangeTableCopy::Discard()
{
    if (!m_copy.isEmpty())
        QFile::remove(m_copy);
    m_copy.clear();
}

QString CExchangeTableCopy::WhereKept() const
{
    if (!m_hadTable)
        return QString();
    if (m_copy.isEmpty())
        return QStringLiteral("无法另存副本，仍在文件%1中，请在下次上传前另行保存该文件。")
            .arg(QDir::toNativeSeparators(ExchangeTablePath(m_table)));
    return QStringLiteral("已保留在文件%1中，请核对。").arg(QDir::toNativeSeparators(m_copy));
}

QString CExchangeTableCopy::FailureText(const QString& why, const QString& notStaged) const
{
    const QString kept = WhereKept();
    return kept.isEmpty() ? why : QStringLiteral("%1\n\n%2%3").arg(why, notStaged, kept);
}
