/*
 * Writes and deletes hand meter readings in HandRead. InsertNew takes the index from the system
 * parameter HandReadIndex, with 1 as its default, and then inserts, while Insert uses whatever
 * m_ReadIndex already holds. Rows are deleted by ReadIndex, or every row of one meter number.
 */
#include "CHandRead.h"

#include "CAdoConnection.h"
#include "CSysPara.h"
#include "KvSql.h"
#include "SysGlobals.h"

// One server time serves both times, so they start equal. This needs m_LastReadTime declared
// before m_ThisReadTime.
CHandRead::CHandRead() : m_LastReadTime(GetServerTime()), m_ThisReadTime(m_LastReadTime) {}

void CHandRead::InsertNew()
{
    m_ReadIndex = GetMainSysPara()->GetIntPara(QStringLiteral("HandReadIndex"), 1);
    Insert();
}

void CHandRead::Insert()
{
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into HandRead(ReadIndex, MeterNo, CliPreIndex, LastRead, ThisRead, Mul, "
                                   "RealUse, LastReadTime, ThisReadTime) "
                                   "values(%d, '%s', %d, %f, %f, %d, %f, CDate('%s'), CDate('%s'))"),
                    m_ReadIndex, m_MeterNo, m_CliPreIndex, m_LastRead, m_ThisRead, m_Mul, m_RealUse,
                    KvDateText(m_LastReadTime), KvDateText(m_ThisReadTime)),
        QStringLiteral("向数据库增加抄表数据时发生错误！"));
    SetState(StateStored);
}

void CHandRead::Delete()
{
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from HandRead where ReadIndex = %d"), m_ReadIndex),
                               QStringLiteral("从数据库删除抄表数据时发生错误！"));
}

void CHandRead::DeleteByMeterNo(const QString& meterNo)
{
    // Removes every reading of the meter, not only the one this object holds.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from HandRead where MeterNo = '%s'"), meterNo),
                               QStringLiteral("从数据库删除抄表数据时发生错误！"));
}
