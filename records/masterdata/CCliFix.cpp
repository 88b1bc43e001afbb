/*
 * Maps rows of the CliFix table to CCliFix objects for a client's fixed-charge price items, and
 * holds the table-wide queries and bulk edits for them. Each row is keyed by CliFixIndex and
 * covers the span from BeginDate to EndDate. A new item must have a client and a price before
 * InsertNew takes its key and writes the row. CCliFixList builds its selects and hands them to
 * Load, which turns each result row into a fully populated item. The free functions at the end
 * answer the same existence questions for the CliMan table.
 */
#include "CCliFix.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "COperator.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <memory>

// A fresh item starts on the server date, ends on the 2050-12-31 date the current-row queries use,
// and records the day before it began as its last term end, so nothing counts as billed yet.
CCliFix::CCliFix()
    : m_BeginDate(GetServerDate()), m_EndDate(ParseDate(QStringLiteral("2050-12-31"))),
      m_LastTermEndDate(AddDays(m_BeginDate, -1)), m_ModiTime(GetServerTime()),
      m_OperatorNo(GetCurrentOperator()->GetOperatorNo())
{
}

// Tag constructor for Load: it runs none of the server date or current operator lookups, because
// Load sets every column afterwards.
CCliFix::CCliFix(LoadedRow) {}

void CCliFix::InsertNew()
{
    // Both keys are needed before the row is written; with either one empty, nothing is written
    // and no index is taken.
    if (m_ClientNo.isEmpty() || m_PriceNo.isEmpty())
        throw CKvException(QStringLiteral("向数据库增加定额收费项发生错误！"));
    // The key comes from the CliFixIndex system parameter, not from the table.
    m_CliFixIndex = GetMainSysPara()->GetIntPara(QStringLiteral("CliFixIndex"), 1);
    Insert();
}

void CCliFix::Insert()
{
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into CliFix(CliFixIndex, ClientNo, PriceNo, Units, BeginDate, EndDate, "
                                   "\t\tLastTermEndDate, OperatorNo, ModiTime, State) \t\tvalues(%d, '%s', '%s', %f, "
                                   "CDate('%s'), CDate('%s'), CDate('%s'), '%s', CDate('%s'), '%s')"),
                    m_CliFixIndex, m_ClientNo, m_PriceNo, m_Units, KvDateText(m_BeginDate.date()),
                    KvDateText(m_EndDate.date()), KvDateText(m_LastTermEndDate.date()), m_OperatorNo,
                    KvDateText(m_ModiTime), m_State),
        QStringLiteral("向数据库增加定额收费项时发生错误！"));
    // Reached only when Execute returns, so the item is marked stored only after its row is
    // written.
    SetState(StateStored);
}

void CCliFix::Delete()
{
    // Removes just this row by its key; the in-memory state is left as it was.
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from CliFix where CliFixIndex = %d"), m_CliFixIndex),
                       QStringLiteral("从数据库删除定额收费项时发生错误！"));
}

void CCliFix::Update()
{
    // Only EndDate, OperatorNo and ModiTime are written; changes to client, price, units or begin
    // date made in memory are not saved by this.
    KvExecuteRowChange(KvFormatSql(QStringLiteral("update CliFix set EndDate = CDate('%s'), OperatorNo = '%s', "
                                                  "\t\tModiTime = CDate('%s') where CliFixIndex = %d"),
                                   KvDateText(m_EndDate.date()), m_OperatorNo, KvDateText(m_ModiTime), m_CliFixIndex),
                       QStringLiteral("向数据库更新定额收费项时发生错误！"));
    SetState(StateStored);
}

QList<CKvObject*>& CCliFixList::Load(const QString& sql)
{
    // Each result row becomes a new CCliFix, built with the tag constructor and filled column by
    // column; the pointer is released into the list that LoadRows fills.
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto item = std::make_unique<CCliFix>(CCliFix::LoadedRow{});
        item->SetCliFixIndex(rs.GetFieldInt(QStringLiteral("CliFixIndex")));
        item->SetClientNo(rs.GetFieldString(QStringLiteral("ClientNo")));
        item->SetPriceNo(rs.GetFieldString(QStringLiteral("PriceNo")));
        item->SetOperatorNo(rs.GetFieldString(QStringLiteral("OperatorNo")));
        item->SetUnits(rs.GetFieldDouble(QStringLiteral("Units")));
        item->SetBeginDate(rs.GetFieldDateTime(QStringLiteral("BeginDate")));
        item->SetEndDate(rs.GetFieldDateTime(QStringLiteral("EndDate")));
        item->SetLastTermEndDate(rs.GetFieldDateTime(QStringLiteral("LastTermEndDate")));
        item->SetModiTime(rs.GetFieldDateTime(QStringLiteral("ModiTime")));
        item->SetState(rs.GetFieldString(QStringLiteral("State")));
        return item.release();
    });
}

QList<CKvObject*>& CCliFixList::LoadByClient(const QString& clientNo)
{
    return Load(
        KvFormatSql(QStringLiteral("select * from CliFix where ClientNo = '%s' order by CliFixIndex"), clientNo));
}

QList<CKvObject*>& CCliFixList::LoadActiveInPeriod(const QDateTime& from, const QDateTime& to)
{
    return Load(ActiveInPeriodSql(from, to));
}

QString CCliFixList::ActiveInPeriodSql(const QDateTime& from, const QDateTime& to)
{
    // An item overlaps the period when it begins strictly before `to` and ends on or after `from`.
    // An item that begins on `to` itself is left out, and one that ends exactly on `from` is kept.
    return KvFormatSql(QStringLiteral("select * from CliFix where BeginDate < CDate('%s') and \t\tEndDate >= "
                                      "CDate('%s') order by ClientNo, CliFixIndex"),
                       KvDateText(to.date()), KvDateText(from.date()));
}

// Ends one client's price item on the given day and removes any version that this leaves with no
// days, all in one transaction.
void CCliFixList::StopItem(const QString& clientNo, const QString& priceNo, const QDateTime& date)
{
    const QString day = KvDateText(date.date());
    const QString words = QStringLiteral("向数据库更新用户定额收费时发生错误！");
    CAdoTransaction transaction(*GetMainDatabase());
    // Only versions that end after the day are moved back to it; versions that already end on or
    // before it are left alone.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("update CliFix set EndDate = CDate('%s') where ClientNo = "
                                                          "'%s' and \t\tPriceNo = '%s' and EndDate > CDate('%s')"),
                                           day, clientNo, priceNo, day),
                               words);
    // This runs across the whole table, not only this client. A version that began after the stop
    // day now has BeginDate > EndDate and is deleted here.
    GetMainDatabase()->Execute(QStringLiteral("delete from CliFix where BeginDate > EndDate"), words);
    // Reached only when both statements return.
    transaction.Commit();
}

void CCliFixList::DeleteByClientPrice(const QString& clientNo, const QString& priceNo)
{
    // Deletes every version for the client and price pair, whatever their dates.
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("delete from CliFix where ClientNo = '%s' and PriceNo = '%s'"), clientNo, priceNo),
        QStringLiteral("从数据库删除用户定额收费时发生错误！"));
}

bool CCliFixList::ExistsForClient(const QString& clientNo)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select CliFixIndex from CliFix where ClientNo = '%s'"), clientNo),
        QStringLiteral("从数据库读取用户定额收费时发生错误！"));
}

bool CCliFixList::ExistsForPrice(const QString& priceNo)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select CliFixIndex from CliFix where PriceNo = '%s'"), priceNo),
        QStringLiteral("从数据库读取用户定额收费时发生错误！"));
}

bool ManualMeterExistsForClient(const QString& clientNo)
{
    // Same check as ExistsForClient, but against the CliMan table, keyed by CliManIndex.
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select CliManIndex from CliMan where ClientNo = '%s'"), clientNo),
        QStringLiteral("从数据库读取用户手工收费时发生错误！"));
}

bool ManualMeterExistsForPrice(const QString& priceNo)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select CliManIndex from CliMan where PriceNo = '%s'"), priceNo),
        QStringLiteral("从数据库读取用户手工收费时发生错误！"));
}
