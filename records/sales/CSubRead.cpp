/*
 * Stores sub-meter readings in SubRead. InsertNew takes ReadIndex from the system parameter
 * SubReadIndex (with 1 as the fallback argument) and then inserts the row. SetWrtIndex links a
 * reading to a sale by writing at once. CSubReadList loads readings of one write number, limited
 * to the sub-meters that CliSub attaches to a meter and ordered by SubNo. FindBySubNo then walks
 * the loaded list, and DeleteBySubNo removes rows by sub-meter number.
 */
#include "CSubRead.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CSysPara.h"
#include "KvFeeClaim.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

// The read time defaults to the server date, and Insert writes only its date part.
CSubRead::CSubRead() : m_ReadTime(GetServerDate()) {}

void CSubRead::InsertNew()
{
    m_ReadIndex = GetMainSysPara()->GetIntPara(QStringLiteral("SubReadIndex"), 1);
    Insert();
}

// The date is written with KvDateText of ReadTime's date, so any time of day held in the record is
// dropped.
void CSubRead::Insert()
{
    // The key goes in quoted; the INTEGER column converts it to a number.
    GetMainDatabase()->Execute(
        KvFormatSql(
            QStringLiteral("insert into SubRead(ReadIndex, SubNo, CliSubIndex, WrtIndex, WrtNum, LastRead, ThisRead, "
                           "\t\t\tThisPulses, LastPulses, RealUse, StealFlag, ReadTime, FreeValue, BuyValue, "
                           "PriceIndex, Price, Fee) "
                           "\t\t\tvalues('%d', '%s', %d, %d, %d, %f, %f, %d, %d, %f, %d, CDate('%s'), %f, %f, %d, "
                           "%f, %f)"),
            m_ReadIndex, m_SubNo, m_CliSubIndex, m_WrtIndex, m_WrtNum, m_LastRead, m_ThisRead, m_ThisPulses,
            m_LastPulses, m_RealUse, m_StealFlag, KvDateText(m_ReadTime.date()), m_FreeValue, m_BuyValue, m_PriceIndex,
            m_Price, m_Fee),
        QStringLiteral("向数据库增加分表读数时发生错误！"));
    // The record is marked stored only after Execute returns.
    SetState(StateStored);
}

void CSubRead::Delete()
{
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from SubRead where ReadIndex = %d"), m_ReadIndex),
                               QStringLiteral("从数据库删除分表读数时发生错误！"));
}

void CSubRead::SetWrtIndex(int wrtIndex)
{
    // The member is changed before the statement runs, so a failed Execute leaves the object ahead
    // of the row.
    m_WrtIndex = wrtIndex;
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("update SubRead set WrtIndex = %d where ReadIndex = %d"), m_WrtIndex, m_ReadIndex),
        QStringLiteral("向数据库更新分表读数时发生错误！"));
}

QList<CKvObject*>& CSubReadList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto read = std::make_unique<CSubRead>();
        read->SetReadIndex(rs.GetFieldInt(QStringLiteral("ReadIndex")));
        read->SetSubNo(rs.GetFieldString(QStringLiteral("SubNo")));
        read->SetCliSubIndex(rs.GetFieldInt(QStringLiteral("CliSubIndex")));
        // This assigns the field directly, because SetWrtIndex would run an UPDATE for each loaded
        // row.
        read->m_WrtIndex = rs.GetFieldInt(QStringLiteral("WrtIndex"));
        read->SetWrtNum(rs.GetFieldInt(QStringLiteral("WrtNum")));
        read->SetLastRead(rs.GetFieldDouble(QStringLiteral("LastRead")));
        read->SetThisRead(rs.GetFieldDouble(QStringLiteral("ThisRead")));
        read->SetThisPulses(rs.GetFieldInt(QStringLiteral("ThisPulses")));
        read->SetLastPulses(rs.GetFieldInt(QStringLiteral("LastPulses")));
        read->SetRealUse(rs.GetFieldDouble(QStringLiteral("RealUse")));
        read->SetStealFlag(rs.GetFieldInt(QStringLiteral("StealFlag")));
        read->SetReadTime(rs.GetFieldDateTime(QStringLiteral("ReadTime")));
        read->SetFreeValue(rs.GetFieldDouble(QStringLiteral("FreeValue")));
        read->SetBuyValue(rs.GetFieldDouble(QStringLiteral("BuyValue")));
        read->SetPriceIndex(rs.GetFieldInt(QStringLiteral("PriceIndex")));
        read->SetPrice(rs.GetFieldDouble(QStringLiteral("Price")));
        read->SetFee(rs.GetFieldDouble(QStringLiteral("Fee")));
        return read.release();
    });
}

QList<CKvObject*>& CSubReadList::LoadByWrtNum(const QString& meterNo, int wrtNum, bool heldOnly)
{
    // Example: write number 5 with heldOnly false gives "WrtNum = 5", which matches whichever sale
    // holds the reading. heldOnly true uses KvFeeRowsWhere(HeldByWrite) for this meter and write
    // number.
    const QString rows =
        heldOnly ? KvFeeRowsWhere(KvFeeRows::HeldByWrite, meterNo, wrtNum) : QStringLiteral("WrtNum = %1").arg(wrtNum);
    // The CliSub subquery keeps only readings of sub-meters attached to this meter, and ordering
    // by SubNo keeps each sub-meter's readings together.
    return Load(KvFormatSql(QStringLiteral("select * from SubRead where %s and CliSubIndex in "
                                           "\t\t(select CliSubIndex from CliSub where MeterNo = '%s') order by SubNo"),
                            KvSqlFragment{rows}, meterNo));
}

CSubRead* CSubReadList::FindBySubNo(const QString& subNo, const CSubRead* start) const
{
    // With no start the search begins at the head; otherwise it begins after start, so passing the
    // last match back in finds the next one with the same SubNo.
    CKvObject* object = start ? GetNext(start) : GetHead();
    for (; object; object = GetNext(object)) {
        auto* read = static_cast<CSubRead*>(object);
        // Example: with two readings of "S1", a null start returns the first, passing that returns
        // the second, and passing the second returns null.
        if (read->GetSubNo() == subNo)
            return read;
    }
    return nullptr;
}

void CSubReadList::DeleteBySubNo(const QString& subNo)
{
    // This removes every reading with that sub number, whatever sale or write number holds it.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from SubRead where SubNo = '%s'"), subNo),
                               QStringLiteral("从数据库删除分表读数时发生错误！"));
}
