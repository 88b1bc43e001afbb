/*
 * Answers two refund questions: whether a household's meter was last bought back, read from the
 * sale rows, and what an open refund's payment settles against the current balance.
 */
#include "KvRefundPayout.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvSql.h"
#include "SysGlobals.h"

bool KvMeterBoughtBack(const QString& clientNo, const QString& meterNo)
{
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    // The subquery picks the highest WrtIndex among the meter's rows with WrtNum >= 0 and state 收讫
    // or 写卡成功 on any CliPre row of the household; no such row means EOF and false.
    rs->Open(KvFormatSql(QStringLiteral("select OpMode from WrtRecord where WrtIndex = (select max(WrtIndex) from "
                                        "WrtRecord where MeterNo = '%s' and WrtNum >= 0 and (State = '收讫' or State "
                                        "= '写卡成功') and CliPreIndex in (select CliPreIndex from CliPre where "
                                        "ClientNo = '%s'))"),
                         meterNo, clientNo));
    return !rs->IsEOF() && KvIsRefund(rs->GetFieldString(QStringLiteral("OpMode")));
}

double KvRefundDueOn(double amount, double balance)
{
    // Example: amount -50, balance 20 gives -70, shown as 70.00 to pay out.
    return amount - balance;
}
