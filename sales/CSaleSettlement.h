#pragma once

#include "CFixFee.h"
#include "CManItem.h"
#include "CManualFee.h"
#include "COtherItem.h"
#include "CSaleWriteEngine.h"
#include "CSubRead.h"
#include "KvSaleReceipt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class CWrtRecord;

// The fee records a stored sale holds (KvFeeRows::HeldByWrite): what it took
// with its pending row under its meter and write number, and all its
// confirmation links, whichever dialog confirms it.
class CSaleFeesOfWrite
{
public:
    // The fees the household's sale `sale` holds.
    void Load(const QString& clientNo, const CWrtRecord& sale);
    // Links each to the sale; runs inside the caller's transaction (the
    // confirmation's), so a fee another sale took fails it whole.
    void LinkTo(const CWrtRecord& sale) const;
    // What the sale's receipt shows of them, as the sales dialog prints its
    // lists: the manual fees' total (代收费), the sub-meter rows (readings,
    // then manual items) and the fee lines (quota fees, then other fees).
    double ManualFeesTotal() const;
    QList<QStringList> ReceiptSubRows() const;
    std::vector<SaleFeeLine> ReceiptFeeLines() const;

    CSubReadList subReads;
    CManItemList manItems;
    CFixFeeList fixFees;
    COtherItemList otherItems;
    CManualFeeList manualFees;

private:
    QString m_meterNo;
};

// The settlement of a sale that the dialog it runs in did not write now: a
// write a card carries whose confirmation was never stored, or a sale
// recorded as written whose payment was never stored. The same wherever it
// runs: the write kind that wrote the sale says how it is confirmed and
// figured (SettledWrite), the confirmation links the fees the sale holds
// whatever lists the dialog shows, and the payment goes through the counter's
// money steps, which every dialog has alike (CSaleCounterHost).
class CSaleSettlement
{
public:
    explicit CSaleSettlement(ISaleWriteHost& host);

    // The write the card carries, confirmed and paid when the cashier agrees
    // (CSaleWriteEngine::Settle); true when it is settled, here or at
    // another counter since it was read here. `card` words the question: the
    // write on the card read, or on the meter's other card (a replacement's
    // lost card, an opening's old one).
    bool Settle(std::unique_ptr<CWrtRecord> row, UnpaidSaleCard card = UnpaidSaleCard::InReader);
    // The payment of a sale recorded as written and never paid
    // (CSaleWriteEngine::PayWritten); true as above.
    bool Pay(std::unique_ptr<CWrtRecord> row, UnpaidSaleCard card);
    // Whether the last settlement stopped because another counter settled it
    // (or a later write moved the meter's card image past it).
    bool SettledElsewhere() const { return m_settledElsewhere; }

private:
    using EngineStep = std::function<bool(CSaleWriteEngine&, std::unique_ptr<CWrtRecord>, const SaleWriteDescriptor&)>;
    // The engine's step on the row under its write kind's descriptor.
    bool RunEngine(std::unique_ptr<CWrtRecord> row, const EngineStep& step);

    ISaleWriteHost& m_host;
    bool m_settledElsewhere = false;
};
