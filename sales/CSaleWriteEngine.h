#pragma once

#include "CClientPay.h"
#include "KvSaleArithmetic.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CCardWriter;
class CCliBalance;
class CCliPre;
class CClient;
class CPreLastWrt;
class CSaleFeesOfWrite;
class CWrtPrice;
class CWrtRecord;
class CWrtRecordList;
class QObject;

// The card figures a write starts from, as the card list shows them.
struct SaleCard
{
    QString meterNo;      // row 1
    int count = 0;        // row 2, 卡上写卡次数
    int lastAmount = 0;   // row 3, 卡上写卡量
    double use = 0;       // row 4, 卡上累计用量
    int purchase = 0;     // row 5, 卡上累计购电
    double remaining = 0; // row 6, 卡上剩余电量
    QString archiveLimit; // row 15, 档案限电值
};

// What the write sequence asks of the sales dialog: its state as the card read
// left it, the operator dialogs of the purchase and the payment, and the
// display steps. The dialog implements it; the sequence itself holds no widget.
class ISaleWriteHost
{
public:
    virtual ~ISaleWriteHost() = default;

    // The window that owns the message boxes of the write.
    virtual QObject* WriteParent() = 0;
    virtual SaleCard ReadSaleCard() const = 0;
    // Meter-type list rows 1 x 10 x 11: InnerMul x Ct x Pt.
    virtual int TotalMultiplier() const = 0;
    // Meter-type list row 8, the line loss in percent.
    virtual double LineLossPercent() const = 0;
    // The totals row of the history list: energy bought and free energy.
    virtual void GetHistoryTotals(int& bought, int& free) const = 0;
    virtual CCliPre& SaleMeter() = 0;
    virtual CClient& SaleClient() = 0;
    virtual CCliBalance& SaleBalance() = 0;
    virtual CPreLastWrt& SaleLastWrt() = 0;
    virtual CWrtRecordList& SaleHistory() = 0;
    virtual double WeightedPrice() const = 0;
    // The card writer's port (1 for com1).
    virtual int CardPort() const = 0;
    virtual int RemotePayIndex() const = 0;

    virtual void SumFeeLists(double& subCharges, double& feeCharges) const = 0;
    // 1 when the figures were filled, 0 when cancelled or refused.
    virtual int InputPurchaseByEnergy(PurchaseFigures& figures, int purpose) = 0;
    virtual int InputPurchaseByMoney(PurchaseFigures& figures) = 0;
    virtual int InputPurchaseRemote(PurchaseFigures& figures) = 0;
    // The price shares of the price list; throws "没有电价！" when it is empty.
    virtual void BuildWrtPrices(std::vector<CWrtPrice>& shares) = 0;
    // `mode` is the payment dialog's text: empty in a sale, "返卡退费" in a refund.
    virtual void TakePaymentByEnergy(double due, double& change, double& paid, const QString& mode) = 0;
    virtual void TakePaymentByMoney(double due, double& change, double money) = 0;
    virtual void ConfirmRemotePayment(double& due, double& change, double paid) = 0;
    // Inside the transaction that stores the pending row (its key drawn):
    // takes every fee record of the lists for the sale (KvFeeClaim.h). False
    // when another sale holds one of them: the host has told the cashier and
    // dropped them from its lists, and the transaction is rolled back.
    virtual bool ClaimFeesForSale(const CWrtRecord& sale)
    {
        (void)sale;
        return true;
    }
    // Inside the confirmation's transaction of the host's own write: marks
    // every fee record of the lists with the sale. A settlement links the
    // fees its sale holds itself (CSaleFeesOfWrite), whatever the host lists.
    virtual void LinkFeesToSale(const CWrtRecord& sale) = 0;
    // The user list's balance row.
    virtual void ShowBalance(double balance) = 0;
    virtual void PrintReceipt(CWrtRecord& sale, CClientPay& pay) = 0;
    virtual void FillWriteHistory() = 0;
};

enum class SalePayment
{
    Energy, // purchase in kWh, payment dialog 173
    Money,  // purchase as money, payment dialog 173
    Remote, // purchase from a remote payment, confirmation dialog 192
    // The energy left on a returned card bought back: the write brings its own
    // purchase; payment dialog 173 under "返卡退费", where the user pays what
    // is due or is paid out, and the balance is left at 0 either way.
    Refund,
    None, // no purchase, no payment, no receipt
};

// Where the limit, alarm and cut-off of a new row come from.
enum class SaleLimitSource
{
    LastWrt, // the meter's last card image
    Meter,   // the current meter's archive
};

// How the row's cumulative figures follow from the card's.
enum class SaleAccumulation
{
    Advance,   // purchase + units, use, remaining + units
    Restart,   // units, 0, units
    IcRewrite, // purchase + units - last amount, use, remaining + units - last amount
    Keep,      // purchase, use, remaining
};

struct SaleWriteContext;

// One write of the sales dialog: everything in which it differs from the
// ordinary top-up by kWh. Each field or hook names the step of the write
// (see CSaleWriteEngine) it changes.
struct SaleWriteDescriptor
{
    QString opMode;                                            // pending row: its OpMode
    SalePayment payment = SalePayment::Energy;                 // purchase, breakdown, payment
    SaleDueTest dueTest = SaleDueTest::Positive;               // purchase by kWh without withholding
    int wrtNumStep = 1;                                        // pending row: WrtNum = card count + step
    SaleLimitSource limitFrom = SaleLimitSource::LastWrt;      // pending row: LimitValue
    SaleLimitSource thresholdsFrom = SaleLimitSource::LastWrt; // pending row: AlarmShold, CloseShold
    SaleAccumulation accumulation = SaleAccumulation::Advance; // pending row: the cumulative figures
    bool linkFees = true;                                      // confirmation: links the fee lists to the row
    bool receipt = true;                                       // receipt after a payment
    // Card write: whether the write puts the row on a card. A write that does
    // brings its cardWrite command; one that does not has none, and its row
    // counts as written at once. The engine refuses a descriptor whose two
    // fields disagree before anything is asked or stored.
    bool writesCard = true;
    // Owed sales: the key of a sale the confirmation voids (beforeConfirm).
    // Voided, it is owed nothing, so it does not stop this write as a sale
    // still unpaid would.
    int voidsSale = 0;

    // After the card figures, before the charges: false stops (the hook told
    // the operator). It may set the base balance and what was received before.
    std::function<bool(SaleWriteContext&)> checks;
    // Replaces the host's input of the purchase step (1 filled, 0 refused).
    std::function<int(SaleWriteContext&, PurchaseFigures&)> input;
    // Replaces the whole purchase step (the input and the amounts); false
    // stops. A refund must bring one.
    std::function<bool(SaleWriteContext&)> purchase;
    // Replaces the amounts of the default purchase: the energy charge, total,
    // due, new balance and the amount the payment asks for, from the purchase
    // figures on the base balance. Run again (as is a purchase's own, when it
    // brings one) when the user's balance changed before the payment.
    std::function<void(SaleWriteContext&)> amounts;
    // When the user's balance row changed between the card read and the
    // payment: takes the base balance (and what was received) from the row as
    // it is now. The card is written by then, so it cannot refuse: the
    // payment is figured on the row as it is. Default: the row's balance.
    std::function<void(SaleWriteContext&, const CCliBalance&)> rebase;
    // Replaces the text of the breakdown.
    std::function<QString(const SaleWriteContext&)> breakdown;
    // After No to the breakdown.
    std::function<void(const SaleWriteContext&)> declined;
    // After Yes to the breakdown and the range check, before anything is
    // stored: false stops with nothing written.
    std::function<bool(SaleWriteContext&)> agreed;
    // Inside the transaction that stores the pending row, before it.
    std::function<void(SaleWriteContext&)> withRow;
    // After the pending row's fields are set.
    std::function<void(SaleWriteContext&, CWrtRecord&)> fillRow;
    // Replaces the pending row's fields and its price shares (a copy of an
    // earlier row).
    std::function<void(SaleWriteContext&, CWrtRecord&)> buildRow;
    // Card write: the card command (1 on a confirmed write, 0 otherwise with
    // the card tool's answer in the text). Set exactly when writesCard is.
    std::function<int(CCardWriter&, const CWrtRecord&, QString&)> cardWrite;
    // Inside the confirmation's transaction, before the row is confirmed.
    std::function<void(SaleWriteContext&)> beforeConfirm;
    // Settling the write at a later card read (CSaleWriteEngine::Settle):
    // the amounts of its stored row on the balance as it is then. Default:
    // those of a sale by kWh (SettledAmounts).
    std::function<void(SaleWriteContext&)> settledAmounts;
    // What that settlement shows of the stored row (the context's row, its
    // amounts figured on the balance then) between the write's amount and
    // the question: the lines the write's own breakdown showed up to its
    // due. Default: the balance and the due.
    std::function<QString(const SaleWriteContext&)> settledFigures;
    // After a confirmation that could not be stored: why no retry can store
    // it (what its beforeConfirm changes is no longer there to change), told
    // in place of the retry question; "" when a retry may store it.
    std::function<QString(const SaleWriteContext&)> unconfirmable;
};

// The working values of one write, each under the step that sets it.
struct SaleWriteContext
{
    ISaleWriteHost* host = nullptr;
    const SaleWriteDescriptor* descriptor = nullptr;
    SaleCard card;                 // card figures
    int totalMul = 1;              // card figures: the meter type's total multiplier
    int rate = 0;                  // card figures: the withholding rate in percent (sales by kWh)
    double balance = 0;            // card figures: the base balance of the sale
    double received = 0;           // what an earlier sale of the card was paid (rewrite)
    double subCharges = 0;         // charges: the sub-meter list's sum
    double feeCharges = 0;         // charges: the fee list's sum
    PurchaseFigures figures;       // purchase: what the operator entered
    double price = 0;              // purchase: the weighted unit price
    SaleAmounts amounts;           // purchase: the energy charge, withholding, total, due, new balance
    double duePaid = 0;            // purchase: the amount the payment asks for
    double paid = 0;               // payment: what the user handed over (or was paid out)
    double change = 0;             // payment: the change handed back
    double realPay = 0;            // payment: what the counter kept (negative: paid out)
    CWrtRecord* row = nullptr;     // pending row on, owned by the history once stored
    CWrtRecord* earlier = nullptr; // the earlier row a write replaces
    CWrtRecord* voided = nullptr;  // confirmation: another row its beforeConfirm voids
    CClientPay pay;                // payment: the stored payment row
    int remotePayIndex = -1;       // purchase: the remote payment, confirmed after the payment
};

// Where the card of a sale offered for its payment is: in the reader (the
// card read shows the sale's meter), or elsewhere (a blank or new card was
// read for a new account or a replacement: the sale is on the lost or old
// card of the meter).
enum class UnpaidSaleCard
{
    InReader,
    OfMeter,
};

// The steps of one sale write, in order. Each is a member function named
// below; a descriptor changes them through its fields and hooks.
//
//   owed sales    RefusedForUnpaidSale  a sale of the meter recorded as
//                                   written and never paid (but the one a
//                                   rewrite voids) stops the write before
//                                   anything is asked: the cashier is told
//                                   which sale and what it charges
//   card figures  ReadCardFigures   the card list's figures, the total
//                                   multiplier, the withholding rate, the
//                                   balance; then the write's own checks
//   charges       SumCharges        the sub-meter and fee charges collected
//   purchase      Purchase          the operator's input, the energy charge,
//                                   withholding, total, amount due and the
//                                   new balance
//   breakdown     AgreeBreakdown    those figures asked as one question; No
//                                   ends the write with nothing stored
//   pending row   StorePendingRow   the row "待写" with its price shares and
//                                   its fees taken, stored in one
//                                   transaction; a fee another sale took
//                                   meanwhile is told and dropped, and the
//                                   sale is figured and agreed again
//   card write    WriteCard         the card tool; a failed write deletes the
//                                   row, an unconfirmed one keeps it under the
//                                   answer, and either ends the write
//   confirmation  ConfirmWrite      the row "写卡成功", the last card image and
//                                   the fee links, in one transaction; the
//                                   card is written by then, so a failure is
//                                   told so and tried again at the cashier's
//                                   word (given up, the row stays pending for
//                                   the next read of the card to settle); a
//                                   row another counter settled meanwhile is
//                                   told, and nothing more is done here
//   payment       TakePayment       the operator's payment dialog, then
//                 StorePayment      the payment row, the balance and "收讫" in
//                                   one transaction (a failure told as a
//                                   recorded sale whose money is not stored,
//                                   a refund's as a payout not stored,
//                                   tried again at the cashier's word; given
//                                   up, the sale stays "写卡成功" for the next
//                                   read of the card to be paid), which holds the user's
//                                   balance row; where another payment changed
//                                   that row since the card read, the cashier
//                                   is told, the due figured again on it and
//                                   the payment taken again before anything is
//                                   stored; a sale another counter paid
//                                   meanwhile is told and not paid here; a
//                                   remote payment is confirmed to its
//                                   library after it
//   balance       ShowBalance       the user list's balance row
//   receipt       PrintReceipt      the receipt of the row and the payment; a
//                                   failure there is told as such, the sale
//                                   and its payment being stored
//   history       RefreshHistory    the history list read again
//
// A write without payment goes from the confirmation to the history.
// Nothing is stored before the operator has agreed to the breakdown; no
// transaction is open while the card tool runs or a dialog waits; a failure
// inside a transaction rolls it back and is raised again, but for the
// confirmation and the receipt, which come after the card was written.
// Runs the sale write for one descriptor against the sales dialog.
class CSaleWriteEngine
{
public:
    explicit CSaleWriteEngine(ISaleWriteHost& host);
    ~CSaleWriteEngine();

    // The three ordinary top-ups (正常充值).
    static SaleWriteDescriptor TopUp(SalePayment payment);
    // The plain infrared top-up command, op 03.
    static int WriteRecharge(CCardWriter& writer, const CWrtRecord& row, QString& result);

    // The variant of a top-up: remote when bRemote is "是", else by kWh when
    // BuyUnit is "度", else by money.
    static SalePayment ChosenPayment();

    // Runs the write to its end or to the step that stops it; failures throw.
    void Run(const SaleWriteDescriptor& descriptor);

    // Settles a sale whose card was written but whose confirmation was never
    // stored (a row still "待写", or kept under an answer that left the card
    // open, which a later read found on the card), when the cashier agrees:
    // the confirmation as after a good write, then the payment on the
    // household's balance as it is now and the receipt. The row goes to the host's history. `written` is the
    // write kind that wrote it, for what its confirmation does besides (a
    // rewrite voids the earlier sale of its write number, the history's last)
    // and the balance its payment starts from (its rebase); whether fees are
    // linked and a receipt printed, and how the row's amounts are figured
    // (its settledAmounts). The confirmation links the fees the sale holds
    // (CSaleFeesOfWrite), not the host's lists. False when the cashier
    // declines, gives up storing the confirmation (the row stays as it was)
    // or the earlier sale is not there.
    bool Settle(std::unique_ptr<CWrtRecord> row, const SaleWriteDescriptor& written = SaleWriteDescriptor());
    // As above; `card` words the question: the write on the card read, or on
    // the meter's other card (a replacement's lost card, an opening's old one).
    bool Settle(std::unique_ptr<CWrtRecord> row, const SaleWriteDescriptor& written, UnpaidSaleCard card);
    // The payment of a sale whose card write was confirmed (写卡成功) but
    // whose payment was never stored (it failed and the cashier gave up, or
    // the program ended while it was asked for), when the cashier agrees
    // after being told the sale: its write time, amount and the due on the
    // household's balance as it is now; then the receipt. `written` as for
    // Settle (a rewrite's payment starts from the sale it voided). False when
    // the cashier declines or gives up storing the payment (the sale stays
    // unpaid), another counter paid it meanwhile (told, as SettledElsewhere
    // says) or a rewrite's voided sale is not there.
    bool PayWritten(std::unique_ptr<CWrtRecord> row, const SaleWriteDescriptor& written = SaleWriteDescriptor());
    // As above; `card` words the offer: the sale on the card read, or on the meter.
    bool PayWritten(std::unique_ptr<CWrtRecord> row, const SaleWriteDescriptor& written, UnpaidSaleCard card);
    // The oldest sale of the meter recorded as written (写卡成功) and never
    // paid, of a kind that is paid, on any of the household's rows of that
    // meter number: energy the household has received, owed whatever the
    // card shows now, until paid; or a refund whose payout is not recorded
    // (KvSaleOwedWhere over KvOwedWriteKinds), owed the other way. `except` is a sale
    // left out (the one a rewrite voids). Null when there is none.
    static std::unique_ptr<CWrtRecord> FindUnpaidWrite(const CCliPre& meter, int except = 0);
    // Every sale FindUnpaidWrite would find, oldest first, into `rows`.
    static void LoadUnpaidWrites(const CCliPre& meter, CWrtRecordList& rows, int except = 0);
    // Offers every unpaid sale of the meter to `collect`, oldest first, each
    // once a read (`offered` holds the sales offered at this read, and gains
    // those offered here): a sale `collect` does not see paid ends the
    // offers, as the write that would follow is refused anyway. True when
    // none is left owed.
    static bool OfferUnpaidWrites(const CCliPre& meter, QList<int>& offered,
                                  const std::function<bool(std::unique_ptr<CWrtRecord>)>& collect);
    // The lines that name an unpaid sale to the cashier: its write time,
    // write number, amount written and what it charges; a refund by its time,
    // the energy bought back and what it pays out on the household's balance
    // `balance` as it is now (KvSaleFiguresText).
    static QString UnpaidSaleText(const CWrtRecord& row, double balance = 0);
    // The refusal of a write or refund of the meter while that sale is owed,
    // naming it on the household's balance `balance`.
    static QString OwedSaleRefusalText(const CWrtRecord& row, double balance = 0);
    // Whether a row of that operation word can be settled so: the paid
    // writes of the sales dialog and of the card dialog (an opening, a
    // replacement top-up).
    static bool CanSettle(const QString& opMode);
    // The write a read card carries that was never settled: the newest row of
    // the meter that can be settled, whose card write was never confirmed,
    // that is later than the meter's last card image and that the card shows
    // (its write number and amount). Null when there is none, or when the
    // card shows the image's own write.
    static std::unique_ptr<CWrtRecord> FindUnsettledWrite(const CCliPre& meter, const CPreLastWrt& image, int cardCount,
                                                          int cardAmount);
    // The newest write of the meter later than its card image whose card
    // write was never confirmed (as FindUnsettledWrite, of any kind), whatever
    // a card shows: the write a lost card may carry. Null when there is none.
    static std::unique_ptr<CWrtRecord> FindOpenWrite(const CCliPre& meter, const CPreLastWrt& image);
    // The amounts of a stored sale on the balance `balance`: its energy
    // charge, withholding and charges as stored, the due and the new balance
    // as a sale by kWh figures them.
    static void SettledAmounts(SaleWriteContext& context);

    // The figures of the last run, for callers and tests.
    const SaleWriteContext& Context() const { return m_context; }
    // Whether the last run or settlement stopped because another counter had
    // settled the write, or a later write of the meter had moved its card
    // image past it: the dialog then shows the card image as it is now.
    bool SettledElsewhere() const { return m_settledElsewhere; }
    // The sale of the meter still owed that stopped the last run before
    // anything was asked (told to the cashier); 0 when none did. No write of
    // the meter and no refund of its card runs while one is owed: the
    // dialog offers its payment.
    int UnpaidSaleFirst() const { return m_unpaidFirst; }

    // The ordinary steps, for hooks that add to them. The lines of the
    // breakdown can be changed before they are turned into its text.
    static SaleBreakdown DefaultBreakdownLines(const SaleWriteContext& context);
    static QString DefaultBreakdown(const SaleWriteContext& context);
    // The purchase by the descriptor's payment: the input, the range of the
    // units, the amounts and the amount the payment asks for.
    static bool DefaultPurchase(SaleWriteContext& context);
    // The amounts of the purchase figures on the context's base balance, by
    // the descriptor's payment: what DefaultPurchase runs after the input.
    static void DefaultAmounts(SaleWriteContext& context);
    // Fresh purchase figures carrying the sale's multiplier, charges and balance.
    static PurchaseFigures& StartFigures(SaleWriteContext& context);
    // The pending row's fields of the ordinary top-up, changed by the descriptor.
    static void DefaultRow(const SaleWriteContext& context, CWrtRecord& row);

private:
    // Throws when the descriptor contradicts itself: a card write without a
    // command or a command without a card write, a refund without its purchase.
    static void CheckDescriptor(const SaleWriteDescriptor& descriptor);
    // The steps; those that return false end the write there.
    // True (told, nothing done) when a sale of the meter is owed that this
    // write does not void.
    bool RefusedForUnpaidSale();
    // True (told "该卡已退费！", nothing done) when a refund finds the meter
    // bought back already with no purchase since (KvMeterBoughtBack).
    bool RefusedForBoughtBackMeter();
    bool ReadCardFigures();
    void SumCharges();
    bool Purchase();
    bool AgreeBreakdown();
    enum class PendingRow
    {
        Stored,
        Refused,
        FeesTaken, // nothing stored: another sale holds some of its fees
    };
    PendingRow StorePendingRow();
    bool WriteCard();
    // False when a refund finds its card bought back by another counter
    // meanwhile: its row is deleted, nothing confirmed.
    bool ConfirmWrite();
    // ConfirmWrite after the card was written: a confirmation that cannot be
    // stored is told as a written card not yet recorded and tried again at
    // the cashier's word; false when the cashier gives up (the row stays).
    bool ConfirmWrittenCard();
    // The settlement's descriptor and context for a stored row: the write
    // kind's confirmation and amounts, on the balance as it is now (from
    // what `earlier` left, for a rewrite), paid by its remote payment when it
    // was bought with one. False when the cashier stops there.
    bool StartSettlement(const CWrtRecord& row, const SaleWriteDescriptor& written, CWrtRecord* earlier);
    // A row bought with a remote payment is settled with that payment when
    // it is still open; else the cashier is told why and chooses: Yes to a
    // payment at the counter (true), No to stop (false).
    bool SettleByRemotePayment(const CWrtRecord& row);
    // The row's amounts figured and the cashier asked `question` after
    // `what` and the row's figures; true on Yes.
    // `handingBack` is asked instead where the row's due goes back to the
    // user (a rewrite to less): a hand-back is asked as a hand-back.
    bool AskSettlement(CWrtRecord& row, const QString& what, const QString& question,
                       const QString& handingBack = QString());
    // Whether the payment of a sale (not a refund) hands money back to the
    // user: its due net of what was received for it below 0, as a rewrite
    // to less figures it.
    bool HandsMoneyBack() const;
    // The payment, its storing, a remote payment's confirmation, the balance
    // shown and the receipt; false when the cashier gave up storing it.
    bool CollectPayment();
    void TakePayment();
    // The payment stored, a failure told as a recorded sale whose money is
    // not stored and tried again at the cashier's word; false when the
    // cashier gives up (the sale stays written and unpaid), or when another
    // counter took the sale's payment meanwhile (told, the dialog's figures
    // read again, nothing taken here, no retry offered).
    bool StorePayment();
    // The payment row, the balance and "收讫" in one transaction, on the
    // balance row as that transaction holds it; false (nothing stored) when
    // that row is no longer the one the sale was figured on, `current` then
    // holding it.
    bool StorePaymentOnHeldBalance(CCliBalance& current);
    // The sale figured again on the balance row as it is now, the cashier
    // told, and the payment taken again.
    void RetakePayment(const CCliBalance& current);
    // Another counter settled the sale since it was read here: the cashier
    // is told so and what follows `here`, and the balance, the card image and
    // the history are read again as that counter left them.
    void GoOnSettledElsewhere(const QString& here);
    // Tells `told`, then reads the balance, the card image and the history
    // again as another counter left them.
    void GoOnAsStoredElsewhere(const QString& told);
    // A refund that cannot be confirmed because the meter's card was bought
    // back or written since the card read here: it bought nothing back and
    // paid nothing out, so its row goes; `told`, and the meter shown as it
    // is now.
    void GoOnRefundLost(const QString& told);
    // The meter's card image moved past the write since the card read here:
    // the cashier is told that the meter's card was written since and that
    // nothing is taken here; the card image and the history are read again.
    void GoOnImageMoved();
    void ConfirmRemote();
    // What moved at the counter in a remote sale whose payment is not stored:
    // no cash was taken; the change handed out is to be taken back.
    QString RemoteMoneyNotStoredText() const;
    void ShowBalance();
    void PrintReceipt();
    // `failureTold`: after a payment given up, whose failure the cashier was
    // told; the history's own failure then goes untold.
    void RefreshHistory(bool failureTold = false);

    ISaleWriteHost& m_host;
    SaleWriteContext m_context;
    // The descriptor of a settlement, which the context points to.
    SaleWriteDescriptor m_settlement;
    // The unpaid sale PayWritten pays and the sale a rewrite of it voided.
    std::unique_ptr<CWrtRecord> m_unpaid;
    std::unique_ptr<CWrtRecord> m_earlier;
    // The fees the sale a settlement confirms holds, linked at its
    // confirmation; null in a write of the host's own, whose lists it links.
    std::unique_ptr<CSaleFeesOfWrite> m_settledFees;
    bool m_settledElsewhere = false;
    int m_unpaidFirst = 0;
    // The settlement's sale was bought with a remote payment and is paid at
    // the counter: its payment's transaction gives the remote one back.
    bool m_givesRemotePayBack = false;
};

// The remote payment library (Raskell), loaded for one call at a time.
// GetPay throws, naming the library, when it or the entry cannot be had.
bool RemoteGetPay(const QString& clientNo, int& payIndex, double& amount);
// True when Confirm answered 0; else `failure` says why: the library or its
// Confirm cannot be had, or Confirm's answer.
bool RemoteConfirm(int payIndex, QString& failure);
QString RemotePayLibraryName();
