/*
 * Stores raw sub-meter readings in SubRaw. Insert leaves RawIndex to the table and writes only the
 * date part of the read date. Delete removes the row by RawIndex through KvExecuteRowChange. The
 * list's Remove deletes the row first and forgets the object only afterwards.
 */
#include "CSubRaw.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

CSubRaw::CSubRaw() : m_ReadDate(GetServerDate()) {}

void CSubRaw::Insert()
{
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("insert into SubRaw(MeterNo, SubX, ReadPulses, BaseRead, "
                                                          "ReadDate) \t\tvalues('%08s', '%s', %d, %f, CDate('%s'))"),
                                           m_MeterNo, m_SubX, m_ReadPulses, m_BaseRead, KvDateText(m_ReadDate.date())),
                               QStringLiteral("向数据库增加分表原始读数时发生错误！"));
    SetState(StateStored);
}

void CSubRaw::Delete()
{
    // A row already gone (deleted at another station) must not let the same
    // record be archived twice.
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from SubRaw where RawIndex = %d"), m_RawIndex),
                       QStringLiteral("从数据库删除附表原始读数时发生错误！"));
}

QList<CKvObject*>& CSubRawList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto raw = std::make_unique<CSubRaw>();
        raw->SetRawIndex(rs.GetFieldInt(QStringLiteral("RawIndex")));
        raw->SetMeterNo(rs.GetFieldString(QStringLiteral("MeterNo")));
        raw->SetSubX(rs.GetFieldString(QStringLiteral("SubX")));
        raw->SetReadPulses(rs.GetFieldInt(QStringLiteral("ReadPulses")));
        raw->SetBaseRead(rs.GetFieldDouble(QStringLiteral("BaseRead")));
        // The full date and time are loaded, though Insert stores only the date.
        raw->SetReadDate(rs.GetFieldDateTime(QStringLiteral("ReadDate")));
        return raw.release();
    });
}

QList<CKvObject*>& CSubRawList::LoadAll()
{
    return Load(QStringLiteral("select * from SubRaw"));
}

void CSubRawList::Remove(CSubRaw* record)
{
    // Forget runs only after DeleteRow returns, so a throwing delete leaves the record in the
    // list.
    DeleteRow(record);
    Forget(record);
}

void CSubRawList::DeleteRow(CSubRaw* record)
{
    if (!Contains(record))
        throw CKvException(QStringLiteral("从数据库删除附表原始读数时发生位置错误！"));
    // Calls Delete directly rather than marking the state and saving, so the record's state is not
    // changed here.
    record->Delete();
}
