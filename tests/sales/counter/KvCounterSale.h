#pragma once

// A counter without its windows: the archive its sales need, its connections
// opened as the program opens them, and the ordinary top-up by kWh run through
// the write engine exactly as the sales dialog runs it after a card read. The
// counter seller program and the tests and benchmarks of several counters on
// one main database share it.

#include "../SaleWriteTestHost.h"
#include "CFixFee.h"
#include "CManItem.h"
#include "CManualFee.h"
#include "COtherItem.h"

#include <QString>
#include <functional>

class CAdoConnection;

// The codes every counter's sales join in the sale query: a meter type, the
// price "S1" with its version 1 (the share the counter writes) and the
// operators' workstations.
void AddCounterSaleCodes(CAdoConnection& db);

// An operator of a workstation with an empty password.
void AddCounterOperator(CAdoConnection& db, const QString& operatorNo, int station);

// The users of one workstation: `users` households, each with one meter on the
// price S1, a card image of an earlier top-up and an empty balance.
void AddCounterUsers(CAdoConnection& db, int station, int users);
// User `user` (1 on) of workstation `station`.
QString CounterClientNo(int station, int user);
QString CounterMeterNo(int station, int user);

// Opens the local connection, then the main one unless it is the same (the
// stand-alone edition), as the start-up does; false, with the reason, when
// either cannot be opened.
bool OpenCounterConnections(QString& failure);

// The sales dialog's part in a top-up: the archive as the card read loads it,
// the card carrying the meter's last write, the receipt numbered as the dialog
// numbers it (its printing left out).
class CCounterSaleHost : public SaleWriteTestHost
{
public:
    // `unusedCard`: the card carries the meter's last write, not yet put into
    // the meter (its purchase and remaining without that write's amount).
    bool LoadSale(const QString& clientNo, const QString& meterNo, bool unusedCard = false);
    // The fees of one kind ("quota", "other", "item" or "manual") the sales
    // dialog gathers at the card read for the coming sale (write number
    // card.count + 1), every quota fee offered confirmed; the count.
    int LoadFees(const QString& kind);
    // The fees of that kind a settlement of the meter's sale with that write
    // number lists and links, as the sales dialog lists them; the count.
    int LoadSettledFees(const QString& kind, int wrtNum);
    // The fees of one kind that `rows` names for that write number (manual
    // fees rebound to it first, unless only the held ones are listed).
    int ListFees(const QString& kind, int wrtNum, KvFeeRows rows);
    void SumFeeLists(double& subCharges, double& feeCharges) const override;
    bool ClaimFeesForSale(const CWrtRecord& sale) override;
    void TakePaymentByEnergy(double due, double& change, double& paid, const QString& mode) override;
    void PrintReceipt(CWrtRecord& sale, CClientPay& pay) override;
    void LinkFeesToSale(const CWrtRecord& sale) override;

    // The fee records of the coming sale with their amounts, as the dialog's
    // fee list holds them.
    struct SaleFee
    {
        CKvObject* record;
        double amount;
    };
    std::vector<SaleFee> fees;
    CFixFeeList fixFees;
    COtherItemList otherItems;
    CManItemList manItems;
    CManualFeeList manualFees;

    // The sale the receipt was asked for, as it stood then (the history the
    // write refills afterwards owns the row).
    int soldIndex = 0;
    QString soldState;
    QString receiptNo;
    // Called inside the confirmation's transaction, after the row and the card
    // image are updated: where a test cuts the connection.
    std::function<void()> insideConfirmation;
    // Called when the payment is asked for (the card written and confirmed,
    // no transaction open) and before the receipt is numbered (the payment
    // stored): where another counter's sale to the same household lands.
    std::function<void()> beforePayment;
    std::function<void()> beforeReceipt;
    // The kind of fees each sale gathers after its card read (LoadFees; none
    // when empty), and what is called once they are gathered: where another
    // counter gathers the same household's fees.
    QString feeKind;
    std::function<void()> afterFees;
};

// What one top-up left: empty `failure` when the sale was written, paid and
// numbered, or when another counter settled it meanwhile (`settledElsewhere`:
// the cashier was told, nothing was taken here).
struct CounterSaleResult
{
    QString failure;
    int wrtIndex = 0;
    QString receiptNo;
    bool settledElsewhere = false;
};

// One top-up of the host's units to a user, by kWh unless `payment` says
// otherwise. With `writeCard` off no card command runs (the database part of
// the sale alone).
CounterSaleResult SellCounterTopUp(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo,
                                   bool writeCard = true, SalePayment payment = SalePayment::Energy);

// The next read of the card of a sale written and recorded but never paid
// (写卡成功 without its payment): its payment offered, taken and numbered.
// A failure when the read finds nothing to pay.
CounterSaleResult PayCounterUnpaidWrite(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo);

// The card read of the sales dialog that finds a write the database never
// confirmed and settles it: the card carries the meter's next write of the
// host's units, written at another counter whose confirmation failed. The
// write is offered, confirmed, paid and numbered.
CounterSaleResult SettleCounterCard(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo);

// The return-card refund (返卡退费) of the meter's card, as the card read
// leaves it: the energy left on it bought back at the last sale's price and
// paid out.
CounterSaleResult RefundCounterCard(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo);

// The rewrite (修改充值) by kWh of the meter's unused top-up card, the host's
// units written over the last write that the card stand-in still holds.
CounterSaleResult SellCounterRewrite(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo);
