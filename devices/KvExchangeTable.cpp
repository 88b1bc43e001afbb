/*
 * Shared helpers for importers of the dBASE tables that device tools leave in the program folder:
 * each table's file path, its removal, a connection opened on that folder, and the showing and
 * detection of control characters in a field's text.
 */
#include "KvExchangeTable.h"

#include "CAdoConnection.h"
#include "CDbfEngine.h"
#include "CDbfTable.h"
#include "CSysPara.h"
#include "SysGlobals.h"

#include <QFile>
#include <algorithm>

QString ExchangeTablePath(const QString& table)
{
    return CDbfTable::PathOf(GetMainSysPara()->GetAppDir(), table);
}

void RemoveExchangeTable(const QString& table)
{
    QFile::remove(ExchangeTablePath(table));
}

bool OpenExchangeFolder(CAdoConnection& exchange)
{
    const QString connectString =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=dBASE IV")
            .arg(GetMainSysPara()->GetAppDir());
    try {
        // Any exception from opening the engine becomes a plain false, so the caller chooses the
        // message the operator sees.
        exchange.OpenEngine(std::make_unique<CDbfEngine>(CDbfEngine::FolderOf(connectString)), 0);
    } catch (...) {
        return false;
    }
    return true;
}

QString ExchangeTextShown(const QString& text)
{
    QString shown;
    for (const QChar c : text)
        shown += c.category() == QChar::Other_Control
                     ? QStringLiteral("<U+%1>").arg(QString::number(c.unicode(), 16).toUpper(), 4, u'0')
                     : QString(c);
    return shown;
}

bool HoldsControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
