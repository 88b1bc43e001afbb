/*
 * Collects the fee records a stored sale took with its pending row, links each of them to the sale
 * at its confirmation, and turns them into the rows and lines of its receipt. It also settles a
 * sale the current dialog did not write, by running a fresh CSaleWriteEngine. Load must run before
 * the other CSaleFeesOfWrite methods, since it fills the five lists and the meter number they
 * read. Settle and Pay differ only in the engine step they pass to RunEngine. RunEngine picks the
 * write kind from the row's op mode and keeps the engine's settled-elsewhere flag.
 */
#include "CSaleSettlement.h"

#include "CCliPre.h"
#include "CCliSub.h"
#include "CClient.h"
#include "COperator.h"
#include "CPriceVer.h"
#include "CWrtRecord.h"
#include "CurrentOperator.h"
#include "KvFeeClaim.h"
#include "KvSaleWriteMembers.h"

#include <initializer_list>

void CSaleFeesOfWrite::Load(const QString& clientNo, const CWrtRecord& sale)
{
    const QString meterNo = sale.GetMeterNo();
    // Kept for ReceiptSubRows, which looks up the meter's current sub-meters by it.
    m_meterNo = meterNo;
    const int wrtNum = sale.GetWrtNum();
    // Every list is loaded by the meter and write number of the sale row, so only fees held under
    // that very row are found.
    subReads.LoadByWrtNum(meterNo, wrtNum, true);
    manItems.LoadByClientAndWrtNum(clientNo, meterNo, wrtNum, KvFeeRows::HeldByWrite);
    fixFees.LoadByWrtNum(clientNo, meterNo, wrtNum, KvFeeRows::HeldByWrite);
    otherItems.LoadByClientAndWrtNum(clientNo, meterNo, wrtNum, KvFeeRows::HeldByWrite);
    manualFees.LoadByClientMeterWrtNum(clientNo, meterNo, wrtNum, true);
}

void CSaleFeesOfWrite::LinkTo(const CWrtRecord& sale) const
{
    // The operator name is read once for all links; with no current operator every link gets an
    // empty name.
    const COperator* op = GetCurrentOperator();
    const QString operatorName = op ? op->GetOperatorName() : QString();
    // Goes through all five lists in turn: readings, manual items, quota fees, other fees and
    // manual fees.
    for (const QList<CKvObject*>* records : {&subReads.GetObList(), &manItems.GetObList(), &fixFees.GetObList(),
                                             &otherItems.GetObList(), &manualFees.GetObList()})
        for (const CKvObject* fee : *records)
            KvLinkFeeToSale(*fee, sale, operatorName);
}

double CSaleFeesOfWrite::ManualFeesTotal() const
{
    double total = 0;
    // An empty list gives 0.
    for (int i = 0; i < manualFees.GetCount(); ++i)
        total += manualFees.At(i)->GetTotalFee();
    return total;
}

QList<QStringList> CSaleFeesOfWrite::ReceiptSubRows() const
{
    QList<QStringList> rows;
    // A reading is named by the price of its sub-meter valid today, as the
    // sales dialog lists it.
    CCliSubList subMeters;
    subMeters.LoadCurrentByMeterNo(m_meterNo);
    // The prices valid today, read once for every reading.
    CPriceVerList prices;
    // The prices are read only when at least one reading needs a name.
    if (subReads.GetCount() > 0)
        prices.LoadValidToday();
    for (int i = 0; i < subReads.GetCount(); ++i) {
        const CSubRead* reading = subReads.At(i);
        QString priceName;
        // The first sub-meter with the reading's number decides. When none matches, or its price
        // is not valid today, the price name stays empty.
        for (int j = 0; j < subMeters.GetCount(); ++j) {
            const CCliSub* sub = subMeters.At(j);
            if (sub->GetSubNo() != reading->GetSubNo())
                continue;
            if (const CPriceVer* price = prices.FindLoadedByPriceNo(sub->GetPriceNo()))
                priceName = price->GetPriceName();
            break;
        }
        rows << SaleReceiptSubRow(reading->GetSubNo(), priceName,
                                  SaleReadingCells(reading->GetLastRead(), reading->GetThisRead(),
                                                   reading->GetRealUse(), reading->GetFreeValue(),
                                                   reading->GetBuyValue(), reading->GetPrice(), reading->GetFee(),
                                                   reading->GetReadTime()));
    }
    // Manual items carry their own price name, so no lookup is needed.
    for (int i = 0; i < manItems.GetCount(); ++i) {
        const CManItem* item = manItems.At(i);
        rows << SaleReceiptSubRow(item->GetManNo(), item->GetPriceName(),
                                  SaleReadingCells(item->GetLastRead(), item->GetThisRead(), item->GetRealUse(),
                                                   item->GetFreeValue(), item->GetBuyValue(), item->GetPrice(),
                                                   item->GetFee(), item->GetReadTime()));
    }
    return rows;
}

std::vector<SaleFeeLine> CSaleFeesOfWrite::ReceiptFeeLines() const
{
    std::vector<SaleFeeLine> lines;
    // One version list is handed to every call of SaleFeeLineOf.
    CPriceVerList versions;
    for (const QList<CKvObject*>* records : {&fixFees.GetObList(), &otherItems.GetObList()})
        for (const CKvObject* fee : *records) {
            SaleFeeLine line;
            // A fee whose line SaleFeeLineOf refuses is left off the receipt.
            if (SaleFeeLineOf(*fee, versions, line))
                lines.push_back(line);
        }
    return lines;
}

CSaleSettlement::CSaleSettlement(ISaleWriteHost& host) : m_host(host) {}

bool CSaleSettlement::Settle(std::unique_ptr<CWrtRecord> row, UnpaidSaleCard card)
{
    // `card` is copied into the step, so it still holds when RunEngine calls the step.
    return RunEngine(std::move(row), [card](CSaleWriteEngine& engine, std::unique_ptr<CWrtRecord> sale,
                                            const SaleWriteDescriptor& written) {
        return engine.Settle(std::move(sale), written, card);
    });
}

bool CSaleSettlement::Pay(std::unique_ptr<CWrtRecord> row, UnpaidSaleCard card)
{
    return RunEngine(std::move(row), [card](CSaleWriteEngine& engine, std::unique_ptr<CWrtRecord> sale,
                                            const SaleWriteDescriptor& written) {
        return engine.PayWritten(std::move(sale), written, card);
    });
}

bool CSaleSettlement::RunEngine(std::unique_ptr<CWrtRecord> row, const EngineStep& step)
{
    // Settled as the write kind that wrote the sale would have confirmed it.
    const SaleWriteDescriptor written = SettledWrite(row->GetOpMode());
    CSaleWriteEngine engine(m_host);
    // `written` was read from the row before this call, because the row is moved into the step
    // here and is gone afterwards.
    const bool done = step(engine, std::move(row), written);
    // Kept in a member so that SettledElsewhere can still answer after the engine is destroyed.
    m_settledElsewhere = engine.SettledElsewhere();
    // A sale another counter settled also counts as done, so the caller treats it as settled.
    return done || m_settledElsewhere;
}
