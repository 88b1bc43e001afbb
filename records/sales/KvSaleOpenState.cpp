/*
 * Builds SQL conditions, each in parentheses, on a WrtRecord alias given by the caller, and
 * classifies a stored sale row with them. A pending row of a paid kind is taken over, settleable
 * or unsettleable, and a pending row of any other kind is never settled, so the four conditions
 * split the pending rows. KvSaleOpenStateOf tests them in one CASE whose order decides overlaps,
 * such as a voided row that was paid. The helper conditions use their own aliases oc, oo, ol and
 * ov.
 */
#include "KvSaleOpenState.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvSql.h"
#include "SysGlobals.h"

namespace {

// The aliases of the statements below (oc, oo, ol, ov) are their own: a
// caller's alias never names one of them.
// Pending, under a number a card can show, on a meter the household still
// has, later than the meter's last card image: a read may find it on the card
// unless a later row took its place.
QString pendingAfterImage(const QString& a)
{
    // oo is the row's own CliPre row, and oc is any CliPre row of that household with the same
    // meter number and the fixed EndDate in the statement. Any PreLastWrt row of the meter with a
    // WrtIndex at or above this row's rules the row out.
    return QStringLiteral("(%1.State in (%2) and %1.WrtNum >= 0 and exists (select * from CliPre oc, CliPre oo where "
                          "oo.CliPreIndex = %1.CliPreIndex and oc.ClientNo = oo.ClientNo and oc.MeterNo = %1.MeterNo "
                          "and oc.EndDate = CDate('2050-12-31')) and not exists (select * from PreLastWrt ol "
                          "where ol.MeterNo = %1.MeterNo and ol.WrtIndex >= %1.WrtIndex))")
        .arg(a, KvSalePendingStates());
}

// An empty list yields '' so the statement never holds an empty in-list.
QString kindsList(const QStringList& kinds)
{
    QStringList quoted;
    for (const QString& kind : kinds)
        quoted << KvFormatSql(QStringLiteral("'%s'"), kind);
    return quoted.isEmpty() ? QStringLiteral("''") : quoted.join(QStringLiteral(", "));
}

// A row of a write a read can settle (its card write confirmed at a read and
// paid then): only such a pending row waits for a read.
QString kindReadSettles(const QString& a)
{
    // The coalesce makes a null OpMode compare as '', which matches none of the paid kinds.
    return QStringLiteral("coalesce(%1.OpMode, '') in (%2)").arg(a, kindsList(KvPaidWriteKinds()));
}

} // namespace

QString KvSalePendingStates()
{
    // The failed state of the card tool is counted as pending, so a read can still settle it.
    return QStringLiteral("'待写', '未知错误', '应答信号错误', '无应答信号', '%1'").arg(KvSaleToolFailedState());
}

QString KvSaleToolFailedState()
{
    return QStringLiteral("写卡机报错");
}

QString KvSalePaidWhere(const QString& a)
{
    // Either the state or a stored ClientPay row is enough.
    return QStringLiteral("(%1.State = '收讫' or exists (select * from ClientPay p where p.WrtIndex = %1.WrtIndex))")
        .arg(a);
}

QString KvSaleVoidedOrFailedWhere(const QString& a)
{
    return QStringLiteral("(%1.State in ('作废', '写卡失败'))").arg(a);
}

QString KvSaleTakenOverWhere(const QString& a)
{
    const QString ov = QStringLiteral("ov");
    // The later row must have the same meter and write number and a higher WrtIndex. It must also
    // be of a paid kind and pass the test that a read can still find it. A pending row with no
    // such successor is not taken over.
    return QStringLiteral("(%1.State in (%2) and %3 and exists (select * from WrtRecord ov where ov.MeterNo = "
                          "%1.MeterNo and ov.WrtNum = %1.WrtNum and ov.WrtIndex > %1.WrtIndex and %4 and %5))")
        .arg(a, KvSalePendingStates(), kindReadSettles(a), kindReadSettles(ov), pendingAfterImage(ov));
}

QString KvSaleSettleableWhere(const QString& a)
{
    // Example: a pending paid write on a meter the household still has, with no later card image,
    // is settleable. Once a later pending row of the same number appears, it reads as taken over
    // instead.
    return QStringLiteral("(%1 and %2 and not %3)")
        .arg(kindReadSettles(a), pendingAfterImage(a), KvSaleTakenOverWhere(a));
}

QString KvSaleUnsettleableWhere(const QString& a)
{
    // This is the pending paid-kind row that fails the card-image or household test and was not
    // taken over.
    return QStringLiteral("(%1.State in (%2) and %3 and not %4 and not %5)")
        .arg(a, KvSalePendingStates(), kindReadSettles(a), pendingAfterImage(a), KvSaleTakenOverWhere(a));
}

QString KvSaleNeverSettledWhere(const QString& a)
{
    return QStringLiteral("(%1.State in (%2) and not %3)").arg(a, KvSalePendingStates(), kindReadSettles(a));
}

const QStringList& KvPaidWriteKinds()
{
    // The function-local statics are built once, on first call.
    static const QStringList kinds = {
        QStringLiteral("正常充值"), QStringLiteral("增容充值"), QStringLiteral("续用充值"), QStringLiteral("补卡充值"),
        QStringLiteral("修改充值"), QStringLiteral("开户"),     QStringLiteral("补卡充值2")};
    return kinds;
}

const QStringList& KvRefundKinds()
{
    static const QStringList kinds = {QStringLiteral("返卡退费"), QStringLiteral("校园退费")};
    return kinds;
}

bool KvIsRefund(const QString& opMode)
{
    return KvRefundKinds().contains(opMode);
}

const QStringList& KvOwedWriteKinds()
{
    // The list holds the paid kinds first, then the refunds.
    static const QStringList kinds = KvPaidWriteKinds() + KvRefundKinds();
    return kinds;
}

QString KvSaleOwedWhere(const QString& a, const QStringList& kinds)
{
    // A row whose OpMode is null is never in the list, so it is never owed.
    return QStringLiteral("(%1.State = '写卡成功' and %1.OpMode in (%2) and not exists (select * from ClientPay p "
                          "where p.WrtIndex = %1.WrtIndex))")
        .arg(a, kindsList(kinds));
}

QString KvSaleHoldsRemotePayWhere(const QString& a, const QString& comingMeterNo, int comingWrtNum)
{
    // When no sale is coming, this test is the plain settleable test. Otherwise, a pending row of
    // meter M with write number 5 no longer holds its remote payment once a sale of M under number
    // 5 is about to be stored.
    QString settleable = KvSaleSettleableWhere(a);
    if (!comingMeterNo.isEmpty())
        settleable =
            KvFormatSql(QStringLiteral("(%s and not (%s.MeterNo = '%s' and %s.WrtNum = %d))"),
                        KvSqlFragment{settleable}, KvSqlFragment{a}, comingMeterNo, KvSqlFragment{a}, comingWrtNum);
    return QStringLiteral("(%1 or %2 or %3)").arg(KvSalePaidWhere(a), KvSaleOwedWhere(a), settleable);
}

QString KvSaleCollectsNoFeesWhere(const QString& a)
{
    // This is the union of three tests: voided or failed, pending where no read settles it, and
    // pending of a kind that is never settled.
    return QStringLiteral("(%1 or %2 or %3)")
        .arg(KvSaleVoidedOrFailedWhere(a), KvSaleUnsettleableWhere(a), KvSaleNeverSettledWhere(a));
}

KvSaleOpenState KvSaleOpenStateOf(int wrtIndex)
{
    const QString w = QStringLiteral("w");
    // The CASE takes the first branch that matches. Voided or failed comes before paid, so a paid
    // voided row reads as Closed. A row that matches nothing, such as 补值成功, falls to 6, Written.
    // Each number equals the enum value it is cast to.
    const QString sql =
        QStringLiteral("select case when %1 then 1 when %2 then 0 when %3 then 2 when %4 then 3 when %5 then 4 "
                       "when %6 then 7 when %7 then 5 else 6 end as OpenState from WrtRecord w where w.WrtIndex = %8")
            .arg(KvSaleVoidedOrFailedWhere(w), KvSalePaidWhere(w), KvSaleSettleableWhere(w), KvSaleTakenOverWhere(w),
                 KvSaleUnsettleableWhere(w), KvSaleNeverSettledWhere(w), KvSaleOwedWhere(w))
            .arg(wrtIndex);
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(sql);
    // A key with no row yields None, not Written.
    if (rs->IsEOF())
        return KvSaleOpenState::None;
    return static_cast<KvSaleOpenState>(rs->GetFieldInt(QStringLiteral("OpenState")));
}

// None, and any value outside the enum, falls through to "none".
const char* KvSaleOpenStateName(KvSaleOpenState state)
{
    switch (state) {
    case KvSaleOpenState::Paid:
        return "paid";
    case KvSaleOpenState::Closed:
        return "closed";
    case KvSaleOpenState::Settleable:
        return "settleable";
    case KvSaleOpenState::TakenOver:
        return "taken over";
    case KvSaleOpenState::Unsettleable:
        return "unsettleable";
    case KvSaleOpenState::Owed:
        return "owed";
    case KvSaleOpenState::Written:
        return "written";
    case KvSaleOpenState::NeverSettled:
        return "never settled";
    case KvSaleOpenState::None:
        break;
    }
    return "none";
}
