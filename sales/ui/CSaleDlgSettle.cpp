// A card read that finds a write the database never recorded (the card was
// written, its confirmation could not be stored) offers it for settling,
// confirmed and paid; every sale of the meter recorded and never paid (its
// payment could not be stored) is offered for its payment, oldest first.
// Then the card is classified as usual.

#include "CSaleDlg.h"

#include "CKvExtList2.h"
#include "CSaleSettlement.h"
#include "KvSaleWriteMembers.h"

#include <QList>
#include <memory>

void CSaleDlg::SettleUnsettledWrite()
{
    const SaleCard card = ReadSaleCard();
    QList<int> offered;
    std::unique_ptr<CWrtRecord> row =
        CSaleWriteEngine::FindUnsettledWrite(*m_pMeter, m_LastWrt, card.count, card.lastAmount);
    if (row) {
        offered << row->GetWrtIndex();
        CollectSale(std::move(row), false);
    }
    OfferUnpaidSales(offered);
    // The card now reads against the image as it is: a settlement confirms
    // the write even where its payment is then left unstored. A read that
    // offered nothing has them as they are already.
    if (offered.isEmpty())
        return;
    ShowArchiveImage();
    FillWriteHistory();
}

bool CSaleDlg::OfferUnpaidSales(QList<int>& offered)
{
    return CSaleWriteEngine::OfferUnpaidWrites(*m_pMeter, offered, [this](std::unique_ptr<CWrtRecord> row) {
        return CollectSale(std::move(row), true);
    });
}

bool CSaleDlg::CollectSale(std::unique_ptr<CWrtRecord> row, bool recorded)
{
    // The fees the sale collected are shown and printed on its receipt; its
    // confirmation links them itself (CSaleSettlement). The card dialog's
    // writes collect none.
    if (SettledWrite(row->GetOpMode()).linkFees)
        ShowFeesOfWrite(row->GetWrtNum());
    bool settled = false;
    try {
        CSaleSettlement settlement(*this);
        settled =
            recorded ? settlement.Pay(std::move(row), UnpaidSaleCard::InReader) : settlement.Settle(std::move(row));
    } catch (...) {
        ClearFeeLists();
        throw;
    }
    ClearFeeLists();
    return settled;
}

void CSaleDlg::ShowFeesOfWrite(int wrtNum)
{
    const CCliPre& meter = RequireMeter();
    // The lists may hold the rows of a read's fees, whose records are read
    // again below: only the sale's own rows are shown, charged and printed.
    m_subList->DeleteAllItems();
    m_feeList->DeleteAllItems();
    m_subMeters.LoadCurrentByMeterNo(meter.GetMeterNo());
    if (m_subMeters.GetCount() > 0) {
        m_subReads.LoadByWrtNum(meter.GetMeterNo(), wrtNum, true);
        ShowSubReadings();
    }
    // Only what the sale took: the settlement charges the amounts its row
    // stored, and links no fee it does not charge.
    ShowManItems(wrtNum, KvFeeRows::HeldByWrite);
    m_fixFees.LoadByWrtNum(UserNoOfList(), meter.GetMeterNo(), wrtNum, KvFeeRows::HeldByWrite);
    ShowFixFees();
    ShowOtherItems(wrtNum, KvFeeRows::HeldByWrite);
    ShowManualFees(wrtNum, KvFeeRows::HeldByWrite);
}

void CSaleDlg::ClearFeeLists()
{
    // Rows that carry records go before the records do.
    m_subList->DeleteAllItems();
    m_feeList->DeleteAllItems();
    m_subReads.Clear();
    m_fixFees.Clear();
    m_manItems.Clear();
    m_otherItems.Clear();
    m_manualFees.Clear();
    m_subMeters.Clear();
}
