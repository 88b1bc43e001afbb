/*
 * Keeps one base reading per meter in HandReadBase, addressed by MeterNo in insert, update and
 * delete alike. Delete goes through the list's DeleteByMeterNo, so both paths issue the same
 * statement. The list builds objects from a select. LoadByMeterNo returns the list's head after
 * loading, and ExistsMeterNo asks the database without building any objects.
 */
#include "CHandReadBase.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

// One server time serves both times, so they start equal. This needs m_LastReadTime declared
// before m_ThisReadTime.
CHandReadBase::CHandReadBase() : m_LastReadTime(GetServerTime()), m_ThisReadTime(m_LastReadTime) {}

void CHandReadBase::Insert()
{
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into HandReadBase(MeterNo, LastRead, ThisRead, LastReadTime, ThisReadTime) "
                                   "values('%s', %f, %f, CDate('%s'), CDate('%s'))"),
                    m_MeterNo, m_LastRead, m_ThisRead, KvDateText(m_LastReadTime), KvDateText(m_ThisReadTime)),
        QStringLiteral("向数据库增加抄表底数时发生错误！"));
    SetState(StateStored);
}

void CHandReadBase::Delete()
{
    // Deleting by meter number removes every HandReadBase row of that meter, not only this
    // object's.
    CHandReadBaseList::DeleteByMeterNo(m_MeterNo);
}

void CHandReadBase::Update()
{
    // Rewrites both readings and both times. MeterNo is only the key and never changes here.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("update HandReadBase set LastRead = %f, ThisRead = %f, "
                                                          "\t\tLastReadTime = CDate('%s'), ThisReadTime = CDate('%s') "
                                                          "where MeterNo = '%s'"),
                                           m_LastRead, m_ThisRead, KvDateText(m_LastReadTime),
                                           KvDateText(m_ThisReadTime), m_MeterNo),
                               QStringLiteral("向数据库更新抄表底数时发生错误！"));
    SetState(StateStored);
}

QList<CKvObject*>& CHandReadBaseList::Load(const QString& sql)
{
    // Maps the columns by name, so a select must return MeterNo, LastRead, ThisRead, LastReadTime
    // and ThisReadTime.
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto base = std::make_unique<CHandReadBase>();
        base->SetMeterNo(rs.GetFieldString(QStringLiteral("MeterNo")));
        base->SetLastRead(rs.GetFieldDouble(QStringLiteral("LastRead")));
        base->SetThisRead(rs.GetFieldDouble(QStringLiteral("ThisRead")));
        base->SetLastReadTime(rs.GetFieldDateTime(QStringLiteral("LastReadTime")));
        base->SetThisReadTime(rs.GetFieldDateTime(QStringLiteral("ThisReadTime")));
        return base.release();
    });
}

CHandReadBase* CHandReadBaseList::LoadByMeterNo(const QString& meterNo)
{
    Load(KvFormatSql(QStringLiteral("select * from HandReadBase where MeterNo = '%s'"), meterNo));
    // The result is whatever stands at the list's head once the load is done.
    return static_cast<CHandReadBase*>(GetHead());
}

bool CHandReadBaseList::ExistsMeterNo(const QString& meterNo)
{
    // Only whether a row exists matters; no objects are made.
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select * from HandReadBase where MeterNo = '%s'"), meterNo),
        QStringLiteral("从数据库读取抄表底数时发生错误！"));
}

void CHandReadBaseList::DeleteByMeterNo(const QString& meterNo)
{
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from HandReadBase where MeterNo = '%s'"), meterNo),
                               QStringLiteral("从数据库删除抄表底数时发生错误！"));
}
