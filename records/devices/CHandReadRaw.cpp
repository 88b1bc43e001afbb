/*
 * Stores raw readings uploaded from hand devices in HandReadRaw. Insert leaves RawIndex to the
 * table, and Delete removes the row by RawIndex, reporting a row already gone. The list turns any
 * select into CHandReadRaw objects, and LoadAll takes the whole table.
 */
#include "CHandReadRaw.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

// The read time starts at the server's time, not the local clock.
CHandReadRaw::CHandReadRaw() : m_ReadTime(GetServerTime()) {}

void CHandReadRaw::Insert()
{
    // RawIndex is not inserted, so a new object has no index to delete by until it is loaded from
    // the table.
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into HandReadRaw(MeterNo, AccuBuy, AccuUse, AccuRemain, "
                                   "ReadTime) values('%s', %d, %f, %f, CDate('%s'))"),
                    m_MeterNo, m_AccuBuy, m_AccuUse, m_AccuRemain, KvDateText(m_ReadTime)),
        QStringLiteral("向数据库增加抄表原始数据时发生错误！"));
    SetState(StateStored);
}

void CHandReadRaw::Delete()
{
    // A row already gone was archived or deleted at another counter: taking
    // that for success would archive the same reading twice.
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from HandReadRaw where RawIndex = %d"), m_RawIndex),
                       QString(), QStringLiteral("上传的抄表记录已不存在，可能已在其他工作站归档或删除！"));
}

QList<CKvObject*>& CHandReadRawList::Load(const QString& sql)
{
    // unique_ptr frees the object if a field read throws before release.
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto raw = std::make_unique<CHandReadRaw>();
        raw->SetRawIndex(rs.GetFieldInt(QStringLiteral("RawIndex")));
        raw->SetMeterNo(rs.GetFieldString(QStringLiteral("MeterNo")));
        raw->SetAccuBuy(rs.GetFieldInt(QStringLiteral("AccuBuy")));
        raw->SetAccuUse(rs.GetFieldDouble(QStringLiteral("AccuUse")));
        raw->SetAccuRemain(rs.GetFieldDouble(QStringLiteral("AccuRemain")));
        raw->SetReadTime(rs.GetFieldDateTime(QStringLiteral("ReadTime")));
        return raw.release();
    });
}

QList<CKvObject*>& CHandReadRawList::LoadAll()
{
    return Load(QStringLiteral("select * from HandReadRaw"));
}
