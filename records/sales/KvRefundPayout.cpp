#include "KvRefundPayout.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvSql.h"
#include "SysGlobals.h"

const QStringList& KvRefundKinds()
{
    static const QStringList kinds = {QStringLiteral("返卡退费"), QStringLiteral("校园退费")};
    return kinds;
}

bool KvIsRefund(const QString& opMode)
{
    return KvRefundKinds().contains(opMode);
}

QString KvRefundPayoutNotRecorded(const QString& alias)
{
    // A refund row goes "待写" -> "写卡成功" -> "收讫"; only the payment's
    // transaction stores its payment row and "收讫" together. A confirmed
    // refund without a payment row has moved no money on record.
    QStringList kinds;
    for (const QString& kind : KvRefundKinds())
        kinds << KvFormatSql(QStringLiteral("'%s'"), kind);
    return QStringLiteral("(%1.OpMode in (%2) and %1.State = '写卡成功' and not exists (select * from ClientPay rp "
                          "where rp.WrtIndex = %1.WrtIndex))")
        .arg(alias, kinds.join(QStringLiteral(", ")));
}

bool KvMeterBoughtBack(const QString& clientNo, const QString& meterNo)
{
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(KvFormatSql(QStringLiteral("select OpMode from WrtRecord where WrtIndex = (select max(WrtIndex) from "
                                        "WrtRecord where MeterNo = '%s' and WrtNum >= 0 and (State = '收讫' or State "
                                        "= '写卡成功') and CliPreIndex in (select CliPreIndex from CliPre where "
                                        "ClientNo = '%s'))"),
                         meterNo, clientNo));
    return !rs->IsEOF() && KvIsRefund(rs->GetFieldString(QStringLiteral("OpMode")));
}
