#include "KvFeeClaim.h"

#include "CAdoConnection.h"
#include "CFixFee.h"
#include "CKvException.h"
#include "CManItem.h"
#include "CManualFee.h"
#include "COtherItem.h"
#include "CSubRead.h"
#include "CWrtRecord.h"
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
    CAdoConnection& db = *GetMainDatabase();
    db.Execute(
        KvFormatSql(QStringLiteral("update FixFee set WrtNum = -1, WrtIndex = -1 where WrtIndex = %d"), wrtIndex),
        kFailed);
    for (const char* table : {"OtherItem", "ManItem", "SubRead"})
        db.Execute(KvFormatSql(QStringLiteral("update %s set WrtIndex = -1 where WrtIndex = %d"),
                               KvSqlFragment{QString::fromLatin1(table)}, wrtIndex),
                   kFailed);
    db.Execute(
        KvFormatSql(QStringLiteral("update ManualFee set WrtIndex = -1 where WrtIndex = %d and State = '未收费'"),
                    wrtIndex),
        kFailed);
}
