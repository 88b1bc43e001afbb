#include "KvRemotePayments.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "CSaleWriteEngine.h"
#include "CWrtRecord.h"
#include "KvMessage.h"
#include "KvSaleOpenState.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <QSet>

namespace {

// The where-text of a remote payment row `r` that a sale of the household
// holds (KvSaleOpenState.h): paid by it, owed, or open where a read can still
// settle them. A sale about to be stored for `comingMeterNo` under
// `comingWrtNum` takes over an open sale of that meter and number, as it will
// once stored. Asked from the payment's row: the rule is weighed for the sale
// that row names, not for every sale of the household.
QString remotePayRowHeld(const QString& clientNo, const QString& comingMeterNo = QString(), int comingWrtNum = -1)
{
    return KvFormatSql(
        QStringLiteral("exists (select * from WrtRecord w where w.WrtIndex = r.WrtIndex and "
                       "w.CliPreIndex in (select CliPreIndex from CliPre where ClientNo = '%s') and %s)"),
        clientNo, KvSqlFragment{KvSaleHoldsRemotePayWhere(QStringLiteral("w"), comingMeterNo, comingWrtNum)});
}

bool remotePayRowExists(const QString& sql)
{
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(sql);
    return !rs->IsEOF();
}

// The rows of the household's sales holding the payment (KvRemotePayHeld).
QString remotePayHolders(const QString& clientNo, int payIndex, const RemotePayComingSale& coming)
{
    return KvFormatSql(QStringLiteral("select r.WrtIndex from WrtRemotePay r where r.PayIndex = %d and %s"), payIndex,
                       KvSqlFragment{KvRemotePayHeld(clientNo, coming)});
}

// Why a payment a sale not paid yet holds cannot pay this one, and the way
// that frees it: the holding sale named (its meter and figures). A sale
// written and unpaid is paid at a read of its meter's card; a write not
// confirmed is settled by a read only where the card shows it, so the ways
// that end it where the card does not are named too.
QString pendingRemotePayText(const QString& clientNo, int payIndex, double amount, const RemotePayComingSale& coming)
{
    QString text = QStringLiteral("该用户的远程付款（付款号%1，%2元）已用于一次尚未收款的售电，不能再用于本次售电！")
                       .arg(payIndex)
                       .arg(QString::asprintf("%0.2f", amount));
    int holder = 0;
    {
        CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
        rs->Open(remotePayHolders(clientNo, payIndex, coming));
        if (!rs->IsEOF())
            holder = rs->GetFieldInt(QStringLiteral("WrtIndex"));
    }
    CWrtRecordList rows;
    const CWrtRecord* row = holder ? rows.LoadByWrtIndex(holder) : nullptr;
    if (!row)
        return text + QStringLiteral("\n\n请先读该次售电的卡，结算该次售电。");
    text += QStringLiteral("\n\n电表：%1\n\n").arg(row->GetMeterNo()) + CSaleWriteEngine::UnpaidSaleText(*row);
    if (KvSaleOpenStateOf(holder) != KvSaleOpenState::Settleable)
        return text + QStringLiteral("\n\n请先读该电表的卡，收取该次售电的款项。");
    return text + QStringLiteral("\n\n该次写卡尚未确认，卡上可能没有该次写卡。请读该电表的卡：卡上有该次写卡时，"
                                 "将结算该次售电；卡上没有时，再向该电表售电（取代未写入的那次售电），"
                                 "或为该电表写补卡并作废该次写卡，这笔付款即可用于其他售电。");
}

// Asks the library for the household's payments until it offers one that no
// paid sale holds, confirming each that one holds. At a read (`quiet`) only
// a failed Confirm is told; for a sale a payment held by an unpaid sale is
// told too.
RemotePayOffer offerRemotePayment(const QString& clientNo, const RemotePayComingSale& coming, QObject* parent,
                                  bool quiet, int& payIndex, double& amount)
{
    QSet<int> confirmed;
    for (;;) {
        int offered = -1;
        double offeredAmount = 0;
        if (!RemoteGetPay(clientNo, offered, offeredAmount))
            return RemotePayOffer::None;
        switch (KvRemotePayUse(clientNo, offered, coming)) {
        case RemotePayUse::Free:
            payIndex = offered;
            amount = offeredAmount;
            return RemotePayOffer::Free;
        case RemotePayUse::Pending:
            if (!quiet)
                WarningBox(pendingRemotePayText(clientNo, offered, offeredAmount, coming), parent);
            return RemotePayOffer::Refused;
        case RemotePayUse::Spent:
            break;
        }
        QString failure;
        if (confirmed.contains(offered))
            failure = QStringLiteral("%1的Confirm已答复确认，却仍提供该笔付款。").arg(RemotePayLibraryName());
        else if (RemoteConfirm(offered, failure)) {
            confirmed.insert(offered);
            continue;
        }
        WarningBox(KvUnconfirmedRemotePayText(offered, failure) +
                       (quiet ? QString() : QStringLiteral("\n\n本次售电不能使用该笔付款。")),
                   parent);
        return RemotePayOffer::Refused;
    }
}

} // namespace

QString KvRemotePayHeld(const QString& clientNo, const RemotePayComingSale& coming)
{
    return remotePayRowHeld(clientNo, coming.meterNo, coming.wrtNum);
}

RemotePayUse KvRemotePayUse(const QString& clientNo, int payIndex, const RemotePayComingSale& coming)
{
    const QString rows = remotePayHolders(clientNo, payIndex, coming);
    if (!remotePayRowExists(rows))
        return RemotePayUse::Free;
    return remotePayRowExists(rows + QStringLiteral(" and exists (select * from ClientPay p where p.WrtIndex = "
                                                    "r.WrtIndex)"))
               ? RemotePayUse::Spent
               : RemotePayUse::Pending;
}

QString KvUnconfirmedRemotePayText(int payIndex, const QString& failure)
{
    return QStringLiteral("远程付款未能确认！\n\n付款号：%1\n%2\n\n该笔付款已用于售电，不会再用于其他售电；"
                          "下次读该用户的卡或远程售电时将再次确认。")
        .arg(payIndex)
        .arg(failure);
}

RemotePayOffer KvNextRemotePayment(const QString& clientNo, const RemotePayComingSale& coming, QObject* parent,
                                   int& payIndex, double& amount)
{
    return offerRemotePayment(clientNo, coming, parent, false, payIndex, amount);
}

void KvConfirmSpentRemotePayments(const QString& clientNo, QObject* parent)
{
    int payIndex = -1;
    double amount = 0;
    try {
        // Only a household whose paid sales hold remote payments asks the
        // library at a read.
        if (remotePayRowExists(KvFormatSql(
                QStringLiteral("select r.WrtIndex from WrtRecord h join WrtRemotePay r on r.WrtIndex = h.WrtIndex "
                               "where h.CliPreIndex in (select CliPreIndex from CliPre where ClientNo = '%s') and "
                               "exists (select * from ClientPay p where p.WrtIndex = r.WrtIndex) and %s"),
                clientNo, KvSqlFragment{remotePayRowHeld(clientNo)})))
            offerRemotePayment(clientNo, RemotePayComingSale(), parent, true, payIndex, amount);
    } catch (const CKvException&) {
        // The library cannot be had here: the next remote sale says so; the
        // card read goes on.
    }
}
