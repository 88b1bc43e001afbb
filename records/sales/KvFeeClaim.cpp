#include "KvFeeClaim.h"

#include "CAdoConnection.h"
#include "CFixFee.h"
#include "CKvException.h"
#include "CManItem.h"
#include "CManualFee.h"
#include "COtherItem.h"
#include "CSubRead.h"
#include "CWrtRecord.h"
#include "KvSaleOpenState.h"
#include "KvSql.h"
#include "SysGlobals.h"

namespace {

const QString kFailed = QStringLiteral("向数据库更新收费记录时发生错误！");

// One fee row of a table: its key column and key.
struct FeeRow
{
    QString table;
    QString keyColumn;
    int key = -1;
};

// True when the row is held by a sale of the sale's meter and write number.
bool heldBySameMeterWrite(const FeeRow& row, const CWrtRecord& sale)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select %s from %s where %s = %d and WrtIndex in (select WrtIndex from WrtRecord "
                                   "where MeterNo = '%s' and WrtNum = %d)"),
                    row.keyColumn, row.table, row.keyColumn, row.key, sale.GetMeterNo(), sale.GetWrtNum()),
        kFailed);
}

// The conditional update that takes the row for the sale: only a row no sale
// holds changes; on the server a row another counter is taking waits for its
// transaction and is then found held.
bool claimRow(const FeeRow& row, const QString& setText, const QString& condition, const CWrtRecord& sale)
{
    const QString sql = KvFormatSql(QStringLiteral("update %s set %s, WrtIndex = %d where %s = %d and %s%s"), row.table,
                                    KvSqlFragment{setText}, sale.GetWrtIndex(), row.keyColumn, row.key,
                                    KvSqlFragment{KvFeeHeldByNoSale()}, KvSqlFragment{condition});
    if (GetMainDatabase()->Execute(sql, kFailed) == 1)
        return true;
    return heldBySameMeterWrite(row, sale);
}

// Gives back the fees of every table that the sales `heldBy` (a where-text
// on WrtIndex) hold: they are owed again. A quota fee loses its write number
// with its sale; the other kinds keep the number they were made for.
void releaseFeesHeldBy(const QString& heldBy)
{
    CAdoConnection& db = *GetMainDatabase();
    db.Execute(KvFormatSql(QStringLiteral("update FixFee set WrtNum = -1, WrtIndex = -1 where WrtIndex %s"),
                           KvSqlFragment{heldBy}),
               kFailed);
    for (const char* table : {"OtherItem", "ManItem", "SubRead"})
        db.Execute(KvFormatSql(QStringLiteral("update %s set WrtIndex = -1 where WrtIndex %s"),
                               KvSqlFragment{QString::fromLatin1(table)}, KvSqlFragment{heldBy}),
                   kFailed);
    db.Execute(KvFormatSql(QStringLiteral("update ManualFee set WrtIndex = -1 where WrtIndex %s and State = '未收费'"),
                           KvSqlFragment{heldBy}),
               kFailed);
}

} // namespace

QString KvFeeHeldByNoSale()
{
    return QStringLiteral("(WrtIndex is null or WrtIndex <= 0)");
}

QString KvFeeOfMeterWrite(const QString& meterNo, int wrtNum)
{
    return KvFormatSql(QStringLiteral("(%s or WrtIndex in (select WrtIndex from WrtRecord where MeterNo = '%s' and "
                                      "WrtNum = %d))"),
                       KvSqlFragment{KvFeeHeldByNoSale()}, meterNo, wrtNum);
}

bool KvClaimFeeForSale(const CKvObject& fee, const CWrtRecord& sale)
{
    const QString name = fee.GetClassName();
    const int wrtNum = sale.GetWrtNum();
    if (name == QLatin1String("CFixFee")) {
        const auto& quota = static_cast<const CFixFee&>(fee);
        return claimRow({QStringLiteral("FixFee"), QStringLiteral("FeeIndex"), quota.GetFeeIndex()},
                        KvFormatSql(QStringLiteral("WrtNum = %d, FinalFee = %f"), wrtNum, quota.GetFinalFee()),
                        QString(), sale);
    }
    if (name == QLatin1String("COtherItem"))
        return claimRow({QStringLiteral("OtherItem"), QStringLiteral("FeeIndex"),
                         static_cast<const COtherItem&>(fee).GetFeeIndex()},
                        QStringLiteral("WrtNum = %1").arg(wrtNum), QString(), sale);
    if (name == QLatin1String("CManItem"))
        return claimRow(
            {QStringLiteral("ManItem"), QStringLiteral("ReadIndex"), static_cast<const CManItem&>(fee).GetReadIndex()},
            QStringLiteral("WrtNum = %1").arg(wrtNum), QString(), sale);
    if (name == QLatin1String("CSubRead"))
        return claimRow(
            {QStringLiteral("SubRead"), QStringLiteral("ReadIndex"), static_cast<const CSubRead&>(fee).GetReadIndex()},
            QStringLiteral("WrtNum = %1").arg(wrtNum), QString(), sale);
    if (name == QLatin1String("CManualFee"))
        // A fee collected already is no longer owed, whoever holds it.
        return claimRow({QStringLiteral("ManualFee"), QStringLiteral("ManualIndex"),
                         static_cast<const CManualFee&>(fee).GetManualIndex()},
                        KvFormatSql(QStringLiteral("MeterNo = '%s', WrtNum = %d"), sale.GetMeterNo(), wrtNum),
                        QStringLiteral(" and State = '未收费'"), sale);
    return true;
}

void KvReleaseFeesOfSale(int wrtIndex)
{
    releaseFeesHeldBy(QStringLiteral("= %1").arg(wrtIndex));
}

void KvReleaseFeesOfUnpaidSales(const QString& saleRows)
{
    releaseFeesHeldBy(KvFormatSql(QStringLiteral("in (select WrtIndex from WrtRecord where (%s) and State <> '收讫')"),
                                  KvSqlFragment{saleRows}));
}

namespace {

// The where-text, on a fee row's WrtIndex, of the household's sales that will
// never collect the fees they hold.
QString unsettledSalesOf(const QString& clientNo)
{
    // A voided sale and a failed write collect nothing, nor does an open
    // sale that no read can settle any more; one whose place a later open
    // sale of the same meter and write number took keeps its fees for that
    // sale. A sale whose row was deleted gave its fees back with the delete.
    return KvFormatSql(QStringLiteral("in (select w.WrtIndex from WrtRecord w where w.CliPreIndex in (select CliPreIndex "
                                      "from CliPre where ClientNo = '%s') and %s)"),
                       clientNo, KvSqlFragment{KvSaleCollectsNoFeesWhere(QStringLiteral("w"))});
}

} // namespace

QString KvFeeHeldByUnsettledSale(const QString& clientNo)
{
    return QStringLiteral("(WrtIndex %1)").arg(unsettledSalesOf(clientNo));
}

QString KvFeeNotHeldByUnsettledSale(const QString& clientNo)
{
    // The key of a sale is never null, so "not in" holds for every row that
    // no such sale holds.
    return QStringLiteral("(WrtIndex is null or WrtIndex not %1)").arg(unsettledSalesOf(clientNo));
}

QString KvFeeHeldByNoLiveSale(const QString& clientNo)
{
    return QStringLiteral("(%1 or %2)").arg(KvFeeHeldByNoSale(), KvFeeHeldByUnsettledSale(clientNo));
}

void KvReleaseFeesOfUnsettledSales(const QString& clientNo)
{
    CAdoTransaction transaction(*GetMainDatabase());
    releaseFeesHeldBy(unsettledSalesOf(clientNo));
    transaction.Commit();
}

namespace {

// The where-text of a fee row held by a sale of that meter and write number.
QString feeHeldByMeterWrite(const QString& meterNo, int wrtNum)
{
    return KvFormatSql(QStringLiteral("WrtIndex in (select WrtIndex from WrtRecord where MeterNo = '%s' and "
                                      "WrtNum = %d)"),
                       meterNo, wrtNum);
}

// Moves one fee row to the sale where it is still held as read (`holderRead`,
// the WrtIndex its record loaded) or by the sale already; `what` names the
// fee when it is not.
void linkFeeRowToSale(const FeeRow& row, const QString& setText, int holderRead, const CWrtRecord& sale,
                      const QString& what)
{
    const QString heldAsRead =
        holderRead > 0 ? KvFormatSql(QStringLiteral("WrtIndex = %d"), holderRead) : KvFeeHeldByNoSale();
    const QString sql =
        KvFormatSql(QStringLiteral("update %s set %s where %s = %d and (WrtIndex = %d or %s)"), row.table,
                    KvSqlFragment{setText}, row.keyColumn, row.key, sale.GetWrtIndex(), KvSqlFragment{heldAsRead});
    if (GetMainDatabase()->Execute(sql, kFailed) != 1)
        throw CKvException(QStringLiteral("%1已由其他售电操作收取，不能记入本次售电！").arg(what));
}

} // namespace

QString KvFeeRowsWhere(KvFeeRows rows, const QString& meterNo, int wrtNum)
{
    switch (rows) {
    case KvFeeRows::HeldByWrite:
        return KvFormatSql(QStringLiteral("(WrtNum = %d and %s)"), wrtNum,
                           KvSqlFragment{feeHeldByMeterWrite(meterNo, wrtNum)});
    case KvFeeRows::Owed:
        return KvFormatSql(QStringLiteral("((WrtNum = %d and %s) or (WrtNum >= 0 and WrtNum < %d and %s))"), wrtNum,
                           KvSqlFragment{KvFeeOfMeterWrite(meterNo, wrtNum)}, wrtNum,
                           KvSqlFragment{KvFeeHeldByNoSale()});
    case KvFeeRows::OfWrite:
        break;
    }
    return KvFormatSql(QStringLiteral("(WrtNum = %d and %s)"), wrtNum,
                       KvSqlFragment{KvFeeOfMeterWrite(meterNo, wrtNum)});
}

QString KvFeeRowsOrReleasedWhere(KvFeeRows rows, const QString& clientNo, const QString& meterNo, int wrtNum)
{
    const QString held = KvFeeRowsWhere(rows, meterNo, wrtNum);
    if (rows == KvFeeRows::HeldByWrite)
        return held;
    const QString numbers = rows == KvFeeRows::Owed ? QStringLiteral("WrtNum >= 0 and WrtNum <= %1").arg(wrtNum)
                                                    : QStringLiteral("WrtNum = %1").arg(wrtNum);
    return QStringLiteral("(%1 or (%2 and %3))").arg(held, numbers, KvFeeHeldByUnsettledSale(clientNo));
}

void KvLinkFeeToSale(const CKvObject& fee, const CWrtRecord& sale, const QString& operatorName)
{
    const QString name = fee.GetClassName();
    const QString setSale = QStringLiteral("WrtIndex = %1").arg(sale.GetWrtIndex());
    if (name == QLatin1String("CFixFee")) {
        const auto& quota = static_cast<const CFixFee&>(fee);
        linkFeeRowToSale({QStringLiteral("FixFee"), QStringLiteral("FeeIndex"), quota.GetFeeIndex()}, setSale,
                         quota.GetWrtIndex(), sale,
                         QStringLiteral("定额收费（%1元）").arg(quota.GetFinalFee(), 0, 'f', 2));
    } else if (name == QLatin1String("COtherItem")) {
        const auto& other = static_cast<const COtherItem&>(fee);
        linkFeeRowToSale(
            {QStringLiteral("OtherItem"), QStringLiteral("FeeIndex"), other.GetFeeIndex()}, setSale,
            other.GetWrtIndex(), sale,
            QStringLiteral("其他收费%1（%2元）").arg(other.GetPriceName()).arg(other.GetFinalFee(), 0, 'f', 2));
    } else if (name == QLatin1String("CManItem")) {
        const auto& item = static_cast<const CManItem&>(fee);
        linkFeeRowToSale({QStringLiteral("ManItem"), QStringLiteral("ReadIndex"), item.GetReadIndex()}, setSale,
                         item.GetWrtIndex(), sale,
                         QStringLiteral("手工收费项目%1（%2元）").arg(item.GetManNo()).arg(item.GetFee(), 0, 'f', 2));
    } else if (name == QLatin1String("CSubRead")) {
        const auto& reading = static_cast<const CSubRead&>(fee);
        linkFeeRowToSale(
            {QStringLiteral("SubRead"), QStringLiteral("ReadIndex"), reading.GetReadIndex()}, setSale,
            reading.GetWrtIndex(), sale,
            QStringLiteral("附表%1的抄表计费（%2元）").arg(reading.GetSubNo()).arg(reading.GetFee(), 0, 'f', 2));
    } else if (name == QLatin1String("CManualFee")) {
        const auto& manual = static_cast<const CManualFee&>(fee);
        linkFeeRowToSale(
            {QStringLiteral("ManualFee"), QStringLiteral("ManualIndex"), manual.GetManualIndex()},
            KvFormatSql(QStringLiteral("WrtIndex = %d, State = '已收费', WrtTime = CDate('%s'), OperatorName = '%s'"),
                        sale.GetWrtIndex(), KvDateText(sale.GetWrtTime()), operatorName),
            manual.GetWrtIndex(), sale,
            QStringLiteral("手工收费%1（%2元）").arg(manual.GetYearMonth()).arg(manual.GetTotalFee(), 0, 'f', 2));
    }
}
