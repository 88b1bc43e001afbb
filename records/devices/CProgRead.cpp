/*
 * Keeps sub-meter pulse readings in ProgRead, keyed by ProgIndex for update and delete. The list
 * loads a sub-meter's readings in date order. Remove checks membership, marks the record for
 * deletion, saves it and only then drops it from the list. DeleteBySubNo clears a sub-meter's rows
 * in the database directly.
 */
#include "CProgRead.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

// Only the date part is written, both here and in Update, so any time of day is dropped when
// stored.
CProgRead::CProgRead() : m_ReadDate(GetServerDate()) {}

void CProgRead::Insert()
{
    // ProgIndex is not inserted, so Update and Delete need an object loaded from the table.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("insert into ProgRead(SubNo, ReadPulses, ReadDate) "
                                                          "\t\tvalues('%s', %d, CDate('%s'))"),
                                           m_SubNo, m_ReadPulses, KvDateText(m_ReadDate.date())),
                               QStringLiteral("向数据库增加分表抄读数据时发生错误！"));
    SetState(StateStored);
}

void CProgRead::Delete()
{
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from ProgRead where ProgIndex = %d"), m_ProgIndex),
                               QStringLiteral("从数据库删除分表抄读数据时发生错误！"));
}

void CProgRead::Update()
{
    // SubNo can change here; ProgIndex is the only key.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("update ProgRead set SubNo = '%s', ReadPulses = %d, "
                                                          "ReadDate = CDate('%s') \t\twhere ProgIndex = %d"),
                                           m_SubNo, m_ReadPulses, KvDateText(m_ReadDate.date()), m_ProgIndex),
                               QStringLiteral("向数据库更新分表抄读数据时发生错误！"));
    SetState(StateStored);
}

QList<CKvObject*>& CProgReadList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto read = std::make_unique<CProgRead>();
        read->SetProgIndex(rs.GetFieldInt(QStringLiteral("ProgIndex")));
        read->SetSubNo(rs.GetFieldString(QStringLiteral("SubNo")));
        read->SetReadPulses(rs.GetFieldInt(QStringLiteral("ReadPulses")));
        read->SetReadDate(rs.GetFieldDateTime(QStringLiteral("ReadDate")));
        return read.release();
    });
}

QList<CKvObject*>& CProgReadList::LoadBySubNo(const QString& subNo)
{
    // Readings come back oldest first.
    return Load(KvFormatSql(QStringLiteral("select * from ProgRead where SubNo = '%s' order by ReadDate"), subNo));
}

void CProgReadList::Remove(CProgRead* record)
{
    // Throws before any change when the record is not in this list.
    if (!Contains(record))
        throw CKvException(QStringLiteral("从数据库删除抄表数发生位置错误！"));
    record->SetState(CKvPersistance::StateDelete);
    record->Save();
    // The base class is named explicitly because this Remove hides it; an unqualified call would
    // recurse.
    CKvObjectList::Remove(record);
}

void CProgReadList::DeleteBySubNo(const QString& subNo)
{
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from ProgRead where SubNo = '%s'"), subNo),
                               QStringLiteral("从数据库删除分表抄读数据时发生错误！"));
}
