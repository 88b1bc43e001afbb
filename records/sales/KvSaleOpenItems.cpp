/*
 * Lists a meter's open sale rows and turns them into text for the operator. One statement uses the
 * KvSaleOpenState where-texts to pick the household meter's rows that are owed or can still be
 * settled by a read. It labels each row's kind, adds the household's current balance and any
 * remote payment, and returns the rows in WrtIndex order. The text functions then format each
 * item: its write lines, its money figure and its remote payment.
 */
#include "KvSaleOpenItems.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvRefundPayout.h"
#include "KvSaleOpenState.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QStringList>

// The meter number is matched on the sale row and also on its CliPre row. Any CliPre row of that
// household with that meter number counts, so sales made under an earlier archive row of the same
// meter are included.
QString KvSalesOfHouseholdMeter(const QString& clientNo, const QString& meterNo)
{
    return KvFormatSql(QStringLiteral("MeterNo = '%s' and CliPreIndex in (select CliPreIndex from CliPre where "
                                      "ClientNo = '%s' and MeterNo = '%s')"),
                       meterNo, clientNo, meterNo);
}

QList<KvSaleOpenItem> KvSaleOpenItemsOf(const QString& clientNo, const QString& meterNo)
{
    // Every where-text below is built on this alias, so it must match the alias given to WrtRecord
    // in the statement.
    const QString w = QStringLiteral("w");
    // A row is either written or pending, never both. The household's rows
    // name only WrtRecord's columns, which the remote payment's row lacks.
    const QString sql = KvFormatSql(
        QStringLiteral("select w.WrtIndex, w.OpMode, w.WrtTime, w.WrtNum, w.WrtValue, coalesce(w.Fee, 0) + "
                       "coalesce(w.PrePay, 0) + coalesce(w.SubFee, 0) + coalesce(w.FixFee, 0) as Owed, case when %s "
                       "then 0 when %s then 1 else 2 end as Kind, r.PayIndex, r.Amount, coalesce((select "
                       "b.ThisBalance from CliBalance b where b.ClientNo = '%s'), 0) as Balance from WrtRecord w "
                       "left join WrtRemotePay r on r.WrtIndex = w.WrtIndex where %s and (%s or %s) order by "
                       "w.WrtIndex"),
        KvSqlFragment{KvSaleOwedWhere(w, KvPaidWriteKinds())}, KvSqlFragment{KvSaleOwedWhere(w, KvRefundKinds())},
        clientNo, KvSqlFragment{KvSalesOfHouseholdMeter(clientNo, meterNo)}, KvSqlFragment{KvSaleOwedWhere(w)},
        KvSqlFragment{KvSaleSettleableWhere(w)});
    // The case in the statement gives 0 for an owed paid write and 1 for an owed refund. Any other
    // row passed the settleable test and gets 2. These numbers follow the enum's declaration
    // order, which the cast at the Kind field relies on.
    QList<KvSaleOpenItem> items;
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(sql);
    for (; !rs->IsEOF(); rs->MoveNext()) {
        KvSaleOpenItem& item = items.emplace_back();
        item.kind = static_cast<KvSaleOpenItemKind>(rs->GetFieldInt(QStringLiteral("Kind")));
        item.wrtIndex = rs->GetFieldInt(QStringLiteral("WrtIndex"));
        item.opMode = rs->GetFieldText(QStringLiteral("OpMode"));
        item.wrtTime = rs->GetFieldDateTime(QStringLiteral("WrtTime"));
        item.wrtNum = rs->GetFieldInt(QStringLiteral("WrtNum"));
        item.wrtValue = rs->GetFieldInt(QStringLiteral("WrtValue"));
        // The coalesce turns each null charge column into 0, so a row with only Fee set reports
        // that fee alone, not null.
        item.amount = rs->GetFieldDouble(QStringLiteral("Owed"));
        // A household with no CliBalance row gets a balance of 0.
        item.balance = rs->GetFieldDouble(QStringLiteral("Balance"));
        // PayIndex is null when the left join found no WrtRemotePay row. The item then keeps
        // remotePayIndex -1, which the item text checks before naming a remote payment.
        if (!rs->IsFieldNull(QStringLiteral("PayIndex"))) {
            item.remotePayIndex = rs->GetFieldInt(QStringLiteral("PayIndex"));
            item.remoteAmount = rs->GetFieldDouble(QStringLiteral("Amount"));
        }
    }
    return items;
}

// A refund's energy is printed as its magnitude, so a wrtValue of -120 reads 120. A refund also
// prints no write number, because it writes no card.
QString KvSaleWriteLinesText(const QDateTime& wrtTime, int wrtNum, int wrtValue, const QString& opMode)
{
    const QString time = wrtTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (KvIsRefund(opMode))
        return QStringLiteral("退费时间：%1\n\n退回电量：%2").arg(time).arg(qAbs(wrtValue));
    return QStringLiteral("写卡时间：%1\n\n写卡次数：%2\n\n写卡量：%3").arg(time).arg(wrtNum).arg(wrtValue);
}

QString KvSaleFiguresText(const QDateTime& wrtTime, int wrtNum, int wrtValue, const QString& opMode, double amount,
                          double balance)
{
    // Every amount is printed with two decimals.
    const auto money = [](double value) { return QString::asprintf("%0.2f", value); };
    QString line;
    if (!KvIsRefund(opMode)) {
        line = QStringLiteral("该次售电金额：%1元").arg(money(amount));
    } else {
        // The row's own figure is what the refund came to on the balance of
        // its day; its payout nets the balance the household holds now.
        const double due = KvRefundDueOn(amount, balance);
        line = RoundAmountValue(due * 100) > 0 ? QStringLiteral("该次退费应收款：%1元").arg(money(due))
                                               : QStringLiteral("该次退费应退款：%1元").arg(money(-due));
        // The note on the current balance is added only when that balance is not zero in cents.
        if (RoundAmountValue(balance * 100) != 0)
            line += QStringLiteral("（按用户现在的余额%1元计算）").arg(money(balance));
    }
    return KvSaleWriteLinesText(wrtTime, wrtNum, wrtValue, opMode) + QStringLiteral("\n\n") + line;
}

// The switch has no default branch, so a kind outside the three leaves the heading empty and only
// the figures are printed.
QString KvSaleOpenItemText(const KvSaleOpenItem& item)
{
    QString what;
    switch (item.kind) {
    case KvSaleOpenItemKind::OwedSale:
        what = QStringLiteral("一次售电尚未收款（卡已写入，售电已记入数据库，但没有收款），读该表的卡时收款：");
        break;
    case KvSaleOpenItemKind::OwedRefund:
        what =
            QStringLiteral("一次%1尚未付款（退费已记入数据库，但款项没有记入数据库），在返卡退费中读该表的卡时结算：")
                .arg(item.opMode);
        break;
    case KvSaleOpenItemKind::PendingWrite:
        what = QStringLiteral("一次%1写卡尚未确认（卡可能已写入，但没有记入数据库，也没有收款），读该表的卡时结算：")
                   .arg(item.opMode);
        break;
    }
    QString text = what + QStringLiteral("\n\n") +
                   KvSaleFiguresText(item.wrtTime, item.wrtNum, item.wrtValue, item.opMode, item.amount, item.balance);
    // An index of 0 or more means the statement found a remote payment for the row.
    if (item.remotePayIndex >= 0)
        text += QStringLiteral("\n\n该次售电由远程付款（付款号%1，%2元）支付。")
                    .arg(item.remotePayIndex)
                    .arg(QString::asprintf("%0.2f", item.remoteAmount));
    return text;
}

// Items are joined by a blank line in the given order; an empty list gives an empty string.
QString KvSaleOpenItemsText(const QList<KvSaleOpenItem>& items)
{
    QStringList named;
    for (const KvSaleOpenItem& item : items)
        named << KvSaleOpenItemText(item);
    return named.join(QStringLiteral("\n\n"));
}
