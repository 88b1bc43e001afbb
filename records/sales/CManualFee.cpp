/*
 * Reads and writes manual fees in ManualFee without ever inserting or deleting a row.
 * CManualFee::Update rewrites every column except ManualIndex, while MarkCollected writes only the
 * four collection columns. CManualFeeList loads by a chosen query. LoadDue shows what a sale will
 * collect before any write, and RebindUnpaid moves uncollected fees that no sale holds onto one
 * meter and write number. After that, LoadByClientMeterWrtNum finds them by that pair, and
 * SumTotalFee totals the fees that one sale collected.
 */
#include "CManualFee.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvFeeClaim.h"
#include "KvSalesRows.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

// Load reads neither WrtTime nor OperatorName. A loaded fee therefore carries this server time and
// an empty operator into Update unless they are set first.
CManualFee::CManualFee() : m_WrtTime(GetServerTime()) {}

void CManualFee::Update()
{
    GetMainDatabase()->Execute(
        KvFormatSql(
            QStringLiteral("update ManualFee set         MeterNo = '%s', WrtNum = %d, WrtIndex = %d, "
                           "ClientName = '%s',          Department = '%s', ClientNo = '%s', YearMonth = '%s', "
                           "SubRead = %f,          ElecRead = %f, SubFee = %f, ElecFee = %f, TenementArea = %f, "
                           "         Fee = %f, TotalFee = %f, TeneFee = %f, State = '%s', WrtTime = CDate('%s'), "
                           "OperatorName = '%s'         where ManualIndex = %d"),
            m_MeterNo, m_WrtNum, m_WrtIndex, m_ClientName, m_Department, m_ClientNo, m_YearMonth, m_SubRead, m_ElecRead,
            m_SubFee, m_ElecFee, m_TenementArea, m_Fee, m_TotalFee, m_TeneFee, m_State, KvDateText(m_WrtTime),
            m_OperatorName, m_ManualIndex),
        QStringLiteral("向数据库更新手工收费时发生错误！"));
    // StateStored resolves to the inherited save-state overload, not to the QString setter that
    // holds the collection word.
    SetState(StateStored);
}

// The members are changed first and then one UPDATE writes only these four columns, so the amounts
// written by the outside program are left untouched.
void CManualFee::MarkCollected(int wrtIndex, const QDateTime& wrtTime, const QString& operatorName)
{
    m_WrtIndex = wrtIndex;
    m_State = QStringLiteral("已收费");
    m_WrtTime = wrtTime;
    m_OperatorName = operatorName;
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("update ManualFee set WrtIndex = %d, State = '%s', WrtTime = CDate('%s'), "
                                   "OperatorName = '%s' \t\twhere ManualIndex = %d"),
                    m_WrtIndex, m_State, KvDateText(m_WrtTime), m_OperatorName, m_ManualIndex),
        QStringLiteral("向数据库更新手工收费时发生错误！"));
}

QList<CKvObject*>& CManualFeeList::Load(const QString& sql)
{
    // Outside programs write these rows and may leave columns empty (an
    // uncollected fee has no sale yet): an empty column keeps a new record's
    // value instead of failing the whole sale.
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto fee = std::make_unique<CManualFee>();
        // An empty key reads as 0, the same as the field default.
        fee->SetManualIndex(GetFieldIntOr(rs, QStringLiteral("ManualIndex"), 0));
        fee->SetMeterNo(rs.GetFieldText(QStringLiteral("MeterNo")));
        fee->SetWrtNum(GetFieldIntOr(rs, QStringLiteral("WrtNum"), -1));
        fee->SetWrtIndex(GetFieldIntOr(rs, QStringLiteral("WrtIndex"), -1));
        fee->SetClientName(rs.GetFieldText(QStringLiteral("ClientName")));
        fee->SetDepartment(rs.GetFieldText(QStringLiteral("Department")));
        fee->SetClientNo(rs.GetFieldText(QStringLiteral("ClientNo")));
        fee->SetYearMonth(rs.GetFieldText(QStringLiteral("YearMonth")));
        fee->SetSubRead(GetFieldDoubleOr(rs, QStringLiteral("SubRead")));
        fee->SetElecRead(GetFieldDoubleOr(rs, QStringLiteral("ElecRead")));
        fee->SetSubFee(GetFieldDoubleOr(rs, QStringLiteral("SubFee")));
        fee->SetElecFee(GetFieldDoubleOr(rs, QStringLiteral("ElecFee")));
        fee->SetTenementArea(GetFieldDoubleOr(rs, QStringLiteral("TenementArea")));
        fee->SetFee(GetFieldDoubleOr(rs, QStringLiteral("Fee")));
        fee->SetTotalFee(GetFieldDoubleOr(rs, QStringLiteral("TotalFee")));
        fee->SetTeneFee(GetFieldDoubleOr(rs, QStringLiteral("TeneFee")));
        // This is the QString overload, so it sets the collection word and leaves the save state
        // alone.
        fee->SetState(rs.GetFieldText(QStringLiteral("State")));
        return fee.release();
    });
}

// Example: client "C1", meter "M1", write number 5 and heldOnly false give "… ClientNo = 'C1' and
// MeterNo = 'M1' and WrtNum = 5 order by ManualIndex", which matches whichever sale holds the fee.
// heldOnly true swaps the last condition for KvFeeRowsWhere(HeldByWrite).
QList<CKvObject*>& CManualFeeList::LoadByClientMeterWrtNum(const QString& clientNo, const QString& meterNo, int wrtNum,
                                                           bool heldOnly)
{
    // In the order they were entered, whichever index the engine reads them by.
    return Load(KvFormatSql(QStringLiteral("select * from ManualFee where ClientNo = '%s' and MeterNo = '%s' and %s "
                                           "order by ManualIndex"),
                            clientNo, meterNo,
                            KvSqlFragment{heldOnly ? KvFeeRowsWhere(KvFeeRows::HeldByWrite, meterNo, wrtNum)
                                                   : QStringLiteral("WrtNum = %1").arg(wrtNum)}));
}

// The outer parentheses keep ClientNo binding both branches, so another client's uncollected fees
// never match.
QList<CKvObject*>& CManualFeeList::LoadDue(const QString& clientNo, const QString& meterNo, int wrtNum)
{
    // Those of the meter's write and every fee not yet collected that no sale
    // holds, or that a sale which will never collect it holds: the sale that
    // takes them moves them onto its meter and write number.
    return Load(KvFormatSql(QStringLiteral("select * from ManualFee where ClientNo = '%s' and ((MeterNo = '%s' and "
                                           "WrtNum = %d) or (State = '未收费' and %s)) order by ManualIndex"),
                            clientNo, meterNo, wrtNum, KvSqlFragment{KvFeeHeldByNoLiveSale(clientNo)}));
}

void CManualFeeList::RebindUnpaid(const QString& clientNo, const QString& meterNo, int wrtNum)
{
    // A single statement moves every matching row. Collected fees and fees outside
    // KvFeeHeldByNoSale keep their meter and write number.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("update ManualFee set MeterNo = '%s', WrtNum = %d "
                                                          "where ClientNo = '%s' and State = '未收费' and %s"),
                                           meterNo, wrtNum, clientNo, KvSqlFragment{KvFeeHeldByNoSale()}),
                               QStringLiteral("向数据库更新手工收费时发生错误！"));
}

double CManualFeeList::SumTotalFee(int wrtIndex)
{
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    // The sum is taken row by row in the client rather than with SQL SUM, and an empty result
    // leaves total at 0.
    rs->Open(KvFormatSql(QStringLiteral("select TotalFee from ManualFee where WrtIndex = %d"), wrtIndex));
    double total = 0;
    // Example: TotalFee values 12.5, null and 7.5 give 20.
    for (; !rs->IsEOF(); rs->MoveNext())
        total += GetFieldDoubleOr(*rs, QStringLiteral("TotalFee")); // an empty amount adds nothing, as in a SQL sum
    return total;
}
