/*
 * Stores sale rows uploaded from hand devices in HandRaw. Insert writes every field except
 * RawIndex, and Delete removes the row by RawIndex and reports a row already gone. The list turns
 * any select into CHandRaw objects, and DeleteRecord marks a member for deletion, saves it and
 * then drops it from the list.
 */
#include "CHandRaw.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

// The write time starts at the server's time, not the local clock.
CHandRaw::CHandRaw() : m_WrtTime(GetServerTime()) {}

void CHandRaw::Insert()
{
    // RawIndex is left out of the insert, so this object's m_RawIndex is not set from the new row;
    // Delete needs one loaded from the table.
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into HandRaw(MeterNo, WrtNum, WrtValue, LimitValue, AlarmShold, "
                                   "CloseShold, AccuBuy, AccuUse, AccuRemain, OpMode, WrtTime) "
                                   "values('%s', %d, %d, '%s', %d, %d, %d, %f, %f, '%s', CDate('%s'))"),
                    m_MeterNo, m_WrtNum, m_WrtValue, m_LimitValue, m_AlarmShold, m_CloseShold, m_AccuBuy, m_AccuUse,
                    m_AccuRemain, m_OpMode, KvDateText(m_WrtTime)),
        QStringLiteral("向数据库增加售电数据时发生错误！"));
    // Reached only when Execute returns, so a failed insert leaves the state unchanged.
    SetState(StateStored);
}

void CHandRaw::Delete()
{
    // A row already gone was archived or deleted at another counter: taking
    // that for success would record the same sale twice.
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from HandRaw where RawIndex = %d"), m_RawIndex),
                       QStringLiteral("从数据库删除上传的售电记录时发生错误！"),
                       QStringLiteral("上传的售电记录已不存在，可能已在其他工作站归档或删除！"));
}

QList<CKvObject*>& CHandRawList::Load(const QString& sql)
{
    // Each row becomes a new object. unique_ptr frees it if a field read throws before release.
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto raw = std::make_unique<CHandRaw>();
        raw->SetRawIndex(rs.GetFieldInt(QStringLiteral("RawIndex")));
        raw->SetMeterNo(rs.GetFieldString(QStringLiteral("MeterNo")));
        raw->SetWrtNum(rs.GetFieldInt(QStringLiteral("WrtNum")));
        raw->SetWrtValue(rs.GetFieldInt(QStringLiteral("WrtValue")));
        raw->SetLimitValue(rs.GetFieldString(QStringLiteral("LimitValue")));
        raw->SetAlarmShold(rs.GetFieldInt(QStringLiteral("AlarmShold")));
        raw->SetCloseShold(rs.GetFieldInt(QStringLiteral("CloseShold")));
        raw->SetAccuBuy(rs.GetFieldInt(QStringLiteral("AccuBuy")));
        raw->SetAccuUse(rs.GetFieldDouble(QStringLiteral("AccuUse")));
        raw->SetAccuRemain(rs.GetFieldDouble(QStringLiteral("AccuRemain")));
        raw->SetOpMode(rs.GetFieldString(QStringLiteral("OpMode")));
        raw->SetWrtTime(rs.GetFieldDateTime(QStringLiteral("WrtTime")));
        return raw.release();
    });
}

QList<CKvObject*>& CHandRawList::LoadAll()
{
    return Load(QStringLiteral("select * from HandRaw"));
}

void CHandRawList::DeleteRecord(CKvObjectList& list, CKvPersistance* record)
{
    // Membership is checked before any change: a null record, or one from another list, throws and
    // nothing is deleted.
    if (!record || record->GetList() != &list)
        throw CKvException(QStringLiteral("从数据库删除原始抄表时发生位置错误！"));
    record->SetState(CKvPersistance::StateDelete);
    record->Save();
    // The record leaves the list only after Save returns, so if Save throws the list still holds
    // it.
    list.Remove(record);
}
