#include "CSaleSettlement.h"

#include "CCliPre.h"
#include "CClient.h"
#include "COperator.h"
#include "CWrtRecord.h"
#include "CurrentOperator.h"
#include "KvFeeClaim.h"
#include "KvSaleWriteMembers.h"

#include <initializer_list>

void CSaleFeesOfWrite::Load(const QString& clientNo, const CWrtRecord& sale)
{
    const QString meterNo = sale.GetMeterNo();
    const int wrtNum = sale.GetWrtNum();
    subReads.LoadByWrtNum(meterNo, wrtNum, true);
    manItems.LoadByClientAndWrtNum(clientNo, meterNo, wrtNum, KvFeeRows::HeldByWrite);
    fixFees.LoadByWrtNum(clientNo, meterNo, wrtNum, KvFeeRows::HeldByWrite);
    otherItems.LoadByClientAndWrtNum(clientNo, meterNo, wrtNum, KvFeeRows::HeldByWrite);
    manualFees.LoadByClientMeterWrtNum(clientNo, meterNo, wrtNum, true);
}

void CSaleFeesOfWrite::LinkTo(const CWrtRecord& sale) const
{
    const COperator* op = GetCurrentOperator();
    const QString operatorName = op ? op->GetOperatorName() : QString();
    for (const QList<CKvObject*>* records : {&subReads.GetObList(), &manItems.GetObList(), &fixFees.GetObList(),
                                             &otherItems.GetObList(), &manualFees.GetObList()})
        for (const CKvObject* fee : *records)
            KvLinkFeeToSale(*fee, sale, operatorName);
}

double CSaleFeesOfWrite::ManualFeesTotal() const
{
    double total = 0;
    for (int i = 0; i < manualFees.GetCount(); ++i)
        total += manualFees.At(i)->GetTotalFee();
    return total;
}

CSaleSettlement::CSaleSettlement(ISaleWriteHost& host) : m_host(host) {}

bool CSaleSettlement::Settle(std::unique_ptr<CWrtRecord> row)
{
    const SaleWriteDescriptor written = SettledWrite(row->GetOpMode());
    CSaleWriteEngine engine(m_host);
    const bool settled = engine.Settle(std::move(row), written);
    m_settledElsewhere = engine.SettledElsewhere();
    return settled || m_settledElsewhere;
}

bool CSaleSettlement::Pay(std::unique_ptr<CWrtRecord> row, UnpaidSaleCard card)
{
    const SaleWriteDescriptor written = SettledWrite(row->GetOpMode());
    CSaleWriteEngine engine(m_host);
    const bool paid = engine.PayWritten(std::move(row), written, card);
    m_settledElsewhere = engine.SettledElsewhere();
    return paid || m_settledElsewhere;
}
