#include "CSaleWriteEngine.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CCardWriter.h"
#include "CCliBalance.h"
#include "CCliPre.h"
#include "CClient.h"
#include "CDynamicLibrary.h"
#include "CKvException.h"
#include "COperator.h"
#include "CPreLastWrt.h"
#include "CSaleSettlement.h"
#include "CSysPara.h"
#include "CWrtPrice.h"
#include "CWrtRecord.h"
#include "KvGbk.h"
#include "KvMessage.h"
#include "KvRefundPayout.h"
#include "KvRemotePayments.h"
#include "KvSaleOpenItems.h"
#include "KvSaleOpenState.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "KvWriteMemberFigures.h"
#include "SysGlobals.h"

#include <algorithm>
#include <memory>

namespace {

const QString kYes = QStringLiteral("是");
const QString kOutOfRange = QStringLiteral("写卡量超出有效值范围！");

bool UnitsInRange(int units)
{
    return units >= 0 && units <= kMaxWrittenUnits;
}

// The balance a payment by money leaves once the change is handed back; with
// no change (none due, or none given) it is kept in whole cents.
double KeptBalance(double newBalance, double change)
{
    const double kept = newBalance - change;
    return RoundAmountValue(change * 100) == 0 ? RoundToCents(kept) : kept;
}

// A sale row's state word, the word its row held and its record state, to be
// put back.
struct SaleRowState
{
    explicit SaleRowState(CWrtRecord* record)
        : row(record), word(record ? record->GetStateWord() : QString()),
          stored(record ? record->GetStoredStateWord() : QString()), state(record ? record->GetState() : 0)
    {
    }
    void Restore() const
    {
        if (!row)
            return;
        row->SetState(word);
        row->SetStoredStateWord(stored);
        row->SetState(state);
    }
    CWrtRecord* row;
    QString word;
    QString stored;
    int state;
};

// The dialog's records that a transaction of the write changes: the last card
// image, the balance, the new row and the earlier row it replaces. Taken
// before the transaction and put back when it rolls back, so that the dialog
// never shows (nor hands its caller) figures that were not stored.
class CSaleRecordsSnapshot
{
public:
    CSaleRecordsSnapshot(ISaleWriteHost& host, CWrtRecord* row, CWrtRecord* earlier, CWrtRecord* voided = nullptr)
        : m_host(host), m_lastWrt(host.SaleLastWrt()), m_lastWrtState(host.SaleLastWrt().GetState()),
          m_balance(host.SaleBalance()), m_balanceState(host.SaleBalance().GetState()), m_row(row), m_earlier(earlier),
          m_voided(voided)
    {
    }

    void Restore() const
    {
        m_host.SaleLastWrt() = m_lastWrt;
        m_host.SaleLastWrt().SetState(m_lastWrtState);
        m_host.SaleBalance() = m_balance;
        m_host.SaleBalance().SetState(m_balanceState);
        m_row.Restore();
        m_earlier.Restore();
        m_voided.Restore();
    }

private:
    ISaleWriteHost& m_host;
    const CPreLastWrt m_lastWrt;
    const int m_lastWrtState;
    const CCliBalance m_balance;
    const int m_balanceState;
    const SaleRowState m_row;
    const SaleRowState m_earlier;
    const SaleRowState m_voided;
};

// The reason of a failure after the card was written, whole: the program's
// words and the reason the database layer gives (a file another program
// holds, a full disk, a read-only file), which tells the cashier what to
// mend before trying again. The database layer's account of a lost
// connection speaks of the whole operation as undone, which is not so once
// the card holds the write: only that the connection was lost is told of it.
QString OwnWords(const CKvException& failure)
{
    const QString lost = QStringLiteral("与业务数据库的连接已断开");
    QString text = failure.text().trimmed();
    text.replace(lost + QStringLiteral("，本次操作没有完成，已全部撤销。"), lost + QStringLiteral("。"));
    const CDbEngine* engine = GetMainDatabase()->GetEngine();
    if (!text.contains(lost) && engine && engine->connectionLost())
        text += QStringLiteral("\n\n") + lost + QStringLiteral("。");
    return text;
}

// Asked when the card holds a write the database could not record.
QString UnrecordedWriteText(const CKvException& failure)
{
    return QStringLiteral("卡已写入，但本次写卡未能记入数据库，尚未收款！\n\n%1\n\n请排除故障后重试保存。是否重试？")
        .arg(OwnWords(failure));
}

// Asked when a refund's row cannot be confirmed: no card was written and no
// money has moved yet.
QString UnrecordedRefundText(const CKvException& failure)
{
    return QStringLiteral("本次退费未能记入数据库，尚未付款！\n\n%1\n\n请排除故障后重试保存。是否重试？")
        .arg(OwnWords(failure));
}

// Asked when a refund is recorded but its payment could not be stored: the
// money goes out to the user (or, where the fees due exceed the refund, comes
// in), and no card was written.
QString UnstoredRefundPaymentText(const CKvException& failure, double due)
{
    const QString what = RoundAmountValue(due * 100) > 0 ? QStringLiteral("收款") : QStringLiteral("退款");
    return QStringLiteral("本次退费已记入数据库，但%2未能存入数据库！\n\n%1\n\n请排除故障后重试保存%2。是否重试？")
        .arg(OwnWords(failure), what);
}

// What the cashier does when a refund's payment is given up: the money the
// payment dialog moved is in no record, so it does not move; the refund stays
// open and its payment is offered at the next read of the card.
QString RefundPaymentGivenUpText(double due, double paid)
{
    const QString amount = QString::asprintf("%0.2f", paid);
    if (RoundAmountValue(due * 100) > 0)
        return QStringLiteral("本次退费记录为“写卡成功”，收款没有保存！\n\n本次所收%1元没有记入数据库，请将其退还用户。"
                              "下次读该卡时，将再次提示收取本次退费的款项。在此之前不能再向该电表写卡或返卡退费。")
            .arg(amount);
    return QStringLiteral("本次退费记录为“写卡成功”，退款没有保存！\n\n应付给用户的%1元退款没有记入数据库，"
                          "请不要付出（已付出的请向用户收回）。下次读该卡时，将再次提示支付本次退费的款项。"
                          "在此之前不能再向该电表写卡或返卡退费。")
        .arg(amount);
}

// Asked when the sale is recorded but its payment could not be stored.
QString UnstoredPaymentText(const CKvException& failure)
{
    return QStringLiteral("卡已写入，本次售电已记入数据库，但收款未能存入数据库！\n\n%1\n\n"
                          "请排除故障后重试保存收款。是否重试？")
        .arg(OwnWords(failure));
}

// The payment mode of a sale paid at the counter: asked of the cashier when
// bPayMode is "是", else SysPara.PayMode. Read as part of the payment, with
// no box of its own: a failure is the payment's, told and tried again there.
QString SalePayModeWord(QObject* parent)
{
    QString asked;
    QString mode;
    {
        CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
        rs->Open(QStringLiteral("select bPayMode, PayMode from SysPara"));
        if (rs->IsEOF())
            throw CKvException(QStringLiteral("获取系统参数时发生错误！"));
        asked = rs->GetFieldString(QStringLiteral("bPayMode"));
        mode = rs->GetFieldString(QStringLiteral("PayMode"));
    }
    if (asked == kYes)
        return AskBox(QStringLiteral("是现金支付吗？"), parent) == IDYES ? QStringLiteral("现金")
                                                                         : QStringLiteral("支票");
    return mode;
}

// The remote payment a sale by remote payment was bought with, stored with
// its pending row: settled at a later read, the sale is paid by it. Kept only
// where no other sale of the household, paid or still to be, holds it (the
// household's rows held on the server, so that two counters never both find
// it free): false, nothing kept, when one does.
bool KeepRemotePaymentOfSale(const CWrtRecord& sale, const QString& clientNo, int payIndex, double amount)
{
    CAdoConnection& db = *GetMainDatabase();
    const QString failed = QStringLiteral("向数据库增加远程付款记录发生错误！");
    if (db.GetServerFlag() != 0) {
        CAdoLease<CAdoRecordset> held(db.AcquireRecordset());
        held->Open(
            KvFormatSql(QStringLiteral("select ClientNo from Client where ClientNo = '%s' for update"), clientNo));
    }
    return db.Execute(KvFormatSql(QStringLiteral("insert into WrtRemotePay (WrtIndex, PayIndex, Amount) select %d, %d, "
                                                 "%f where not exists (select * from WrtRemotePay r where r.PayIndex = "
                                                 "%d and %s)"),
                                  sale.GetWrtIndex(), payIndex, amount, payIndex,
                                  KvSqlFragment{KvRemotePayHeld(clientNo)}),
                      failed) == 1;
}

// The refusal of a write by an operator deleted since his login.
QString OperatorGoneText(const QString& operatorNo)
{
    return QStringLiteral("操作员%1已被管理员删除，不能再写卡！本次没有写卡，也没有记录售电。\n\n"
                          "请退出系统，由其他操作员登录后重新读卡售电。")
        .arg(operatorNo);
}

// Whether the household's meter was bought back, asked inside the caller's
// transaction with the household's row held on the server (a file's
// transaction holds the whole file), so that two counters never both refund
// one card.
bool MeterBoughtBackHeld(const CCliPre& meter)
{
    CAdoConnection& db = *GetMainDatabase();
    if (db.GetServerFlag() != 0) {
        CAdoLease<CAdoRecordset> held(db.AcquireRecordset());
        held->Open(KvFormatSql(QStringLiteral("select ClientNo from Client where ClientNo = '%s' for update"),
                               meter.GetClientNo()));
    }
    return KvMeterBoughtBack(meter.GetClientNo(), meter.GetMeterNo());
}

bool FindRemotePaymentOfSale(const CWrtRecord& sale, int& payIndex, double& amount)
{
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(KvFormatSql(QStringLiteral("select PayIndex, Amount from WrtRemotePay where WrtIndex = %d"),
                         sale.GetWrtIndex()));
    if (rs->IsEOF())
        return false;
    payIndex = rs->GetFieldInt(QStringLiteral("PayIndex"));
    amount = rs->GetFieldDouble(QStringLiteral("Amount"));
    return true;
}

// Whether the remote payment `payIndex` is still the household's open one,
// to be confirmed by the sale `sale`, and no other sale of the household
// holds it (one that took the place of this sale's open row); else why not.
bool RemotePaymentStillOpen(const QString& clientNo, const CWrtRecord& sale, int payIndex, QString& why)
{
    CAdoLease<CAdoRecordset> held(GetMainDatabase()->AcquireRecordset());
    held->Open(KvFormatSql(QStringLiteral("select r.WrtIndex from WrtRemotePay r where r.PayIndex = %d and "
                                          "r.WrtIndex <> %d and %s"),
                           payIndex, sale.GetWrtIndex(), KvSqlFragment{KvRemotePayHeld(clientNo)}));
    if (!held->IsEOF()) {
        why = QStringLiteral("该笔远程付款已用于该用户的另一次售电。");
        return false;
    }
    int open = -1;
    double amount = 0;
    try {
        if (!RemoteGetPay(clientNo, open, amount)) {
            why = QStringLiteral("远程付款中已没有该用户未确认的付款。");
            return false;
        }
    } catch (const CKvException& failure) {
        why = failure.text();
        return false;
    }
    if (open == payIndex)
        return true;
    why = QStringLiteral("该用户未确认的远程付款已不是该笔付款。");
    return false;
}

// Row `i` of a loaded list, taken out of it: the list no longer deletes it.
std::unique_ptr<CWrtRecord> TakeSaleOutOfList(CWrtRecordList& rows, int i)
{
    CWrtRecord* row = rows.At(i);
    rows.GetObList().removeAt(i);
    rows.SetCurrent(nullptr);
    return std::unique_ptr<CWrtRecord>(row);
}

// The where-text of the sales of a household's meter on any of its rows of
// that meter number, as the meter's history lists them.
QString SalesOfHouseholdMeter(const QString& clientNo, const QString& meterNo)
{
    return KvSalesOfHouseholdMeter(clientNo, meterNo);
}

// The amounts of a stored sale paid by its remote payment: those of the sale
// on the balance as it is now, what the payment brings beyond the total left
// on the balance.
void SettledRemoteAmounts(SaleWriteContext& c)
{
    CSaleWriteEngine::SettledAmounts(c);
    c.amounts.newBalance = c.balance + c.figures.entered - c.amounts.total;
    c.duePaid = c.amounts.total;
}

} // namespace

CSaleWriteEngine::CSaleWriteEngine(ISaleWriteHost& host) : m_host(host) {}

CSaleWriteEngine::~CSaleWriteEngine() = default;

SaleWriteDescriptor CSaleWriteEngine::TopUp(SalePayment payment)
{
    SaleWriteDescriptor d;
    d.opMode = QStringLiteral("正常充值");
    d.payment = payment;
    d.cardWrite = &CSaleWriteEngine::WriteRecharge;
    return d;
}

int CSaleWriteEngine::WriteRecharge(CCardWriter& writer, const CWrtRecord& row, QString& result)
{
    return writer.WriteRechargeCard(row.GetMeterNo(), row.GetWrtValue(), result);
}

void CSaleWriteEngine::CheckDescriptor(const SaleWriteDescriptor& d)
{
    // A write kind put together wrongly fails before anything is asked or
    // stored: a row that claims a card write without a command would pass for
    // written, and a refund without its figures would be sold as energy.
    if (d.writesCard && !d.cardWrite)
        throw CKvException(QStringLiteral("%1没有写卡命令，不能写卡！").arg(d.opMode));
    if (!d.writesCard && d.cardWrite)
        throw CKvException(QStringLiteral("%1不写卡，却带有写卡命令！").arg(d.opMode));
    if (d.payment == SalePayment::Refund && !d.purchase)
        throw CKvException(QStringLiteral("%1没有退费计算，不能退费！").arg(d.opMode));
    // A payment on a balance changed since the card read is figured again
    // with the amounts step: a purchase of its own needs its own amounts.
    if (d.payment != SalePayment::None && d.purchase && !d.amounts)
        throw CKvException(QStringLiteral("%1没有应收款计算，不能收款！").arg(d.opMode));
}

SalePayment CSaleWriteEngine::ChosenPayment()
{
    CSysPara* para = GetMainSysPara();
    if (para->GetRemoteFlag() == kYes)
        return SalePayment::Remote;
    if (para->GetBuyUnit() == QStringLiteral("度"))
        return SalePayment::Energy;
    return SalePayment::Money;
}

void CSaleWriteEngine::Run(const SaleWriteDescriptor& d)
{
    CheckDescriptor(d);
    m_settledElsewhere = false;
    m_context = SaleWriteContext();
    m_context.host = &m_host;
    m_context.descriptor = &d;
    m_unpaidFirst = 0;
    m_givesRemotePayBack = false;
    m_settledFees.reset();
    // A write of the meter waits for every sale of it that is owed.
    if (RefusedForUnpaidSale())
        return;
    // A card is bought back once, whatever the card or the dialog shows.
    if (RefusedForBoughtBackMeter())
        return;

    if (!ReadCardFigures())
        return;
    PendingRow pending = PendingRow::FeesTaken;
    while (pending == PendingRow::FeesTaken) {
        if (d.payment != SalePayment::None) {
            SumCharges();
            if (!Purchase() || !AgreeBreakdown())
                return;
        }
        pending = StorePendingRow();
    }
    if (pending != PendingRow::Stored || !WriteCard())
        return;
    if (!ConfirmWrittenCard())
        return;
    const bool paid = d.payment == SalePayment::None || CollectPayment();
    // A sale settled at another counter has been shown as that counter left it.
    if (!m_settledElsewhere)
        RefreshHistory(!paid);
}

bool CSaleWriteEngine::CanSettle(const QString& opMode)
{
    return KvPaidWriteKinds().contains(opMode);
}

std::unique_ptr<CWrtRecord> CSaleWriteEngine::FindUnsettledWrite(const CCliPre& meter, const CPreLastWrt& image,
                                                                 int cardCount, int cardAmount)
{
    // A card that shows the confirmed write reads as that write.
    if (cardCount == image.GetWrtNum() && cardAmount == image.GetWrtValue())
        return nullptr;
    // A row the card may hold (KvSaleSettleableWhere) whose write number and
    // amount the card shows.
    CWrtRecordList rows;
    rows.Load(KvFormatSql(QStringLiteral("select * from WrtRecord w where %s and w.WrtNum = %d and w.WrtValue = %d and "
                                         "w.WrtIndex > %d and %s order by w.WrtIndex desc"),
                          KvSqlFragment{SalesOfHouseholdMeter(meter.GetClientNo(), meter.GetMeterNo())}, cardCount,
                          cardAmount, image.GetWrtIndex(), KvSqlFragment{KvSaleSettleableWhere(QStringLiteral("w"))}));
    for (int i = 0; i < rows.GetCount(); ++i)
        if (CanSettle(rows.At(i)->GetOpMode()))
            return TakeSaleOutOfList(rows, i);
    return nullptr;
}

std::unique_ptr<CWrtRecord> CSaleWriteEngine::FindOpenWrite(const CCliPre& meter, const CPreLastWrt& image)
{
    CWrtRecordList rows;
    rows.Load(KvFormatSql(QStringLiteral("select * from WrtRecord w where %s and w.WrtIndex > %d and %s order by "
                                         "w.WrtIndex desc"),
                          KvSqlFragment{SalesOfHouseholdMeter(meter.GetClientNo(), meter.GetMeterNo())},
                          image.GetWrtIndex(), KvSqlFragment{KvSaleSettleableWhere(QStringLiteral("w"))}));
    if (rows.GetCount() == 0)
        return nullptr;
    return TakeSaleOutOfList(rows, 0);
}

void CSaleWriteEngine::SettledAmounts(SaleWriteContext& c)
{
    const CWrtRecord& row = *c.row;
    c.amounts = StoredSaleAmounts(row.GetFee(), row.GetPrePay(), row.GetSubFee(), row.GetFixFee(), c.balance);
    c.duePaid = c.amounts.due;
}

bool CSaleWriteEngine::StartSettlement(const CWrtRecord& row, const SaleWriteDescriptor& written, CWrtRecord* earlier)
{
    m_settledElsewhere = false;
    m_givesRemotePayBack = false;
    m_settledFees.reset();
    m_settlement = SaleWriteDescriptor();
    m_settlement.beforeConfirm = written.beforeConfirm;
    m_settlement.unconfirmable = written.unconfirmable;
    m_settlement.settledFigures = written.settledFigures;
    m_settlement.rebase = written.rebase;
    m_settlement.linkFees = written.linkFees;
    m_settlement.receipt = written.receipt;
    m_settlement.opMode = row.GetOpMode();
    // The payment dialog of a sale by kWh asks for the due as it is now,
    // whatever the sale was entered in; a refund's pays out under its own mode.
    m_settlement.payment = written.payment == SalePayment::Refund ? SalePayment::Refund : SalePayment::Energy;
    m_settlement.amounts = written.settledAmounts ? written.settledAmounts : &CSaleWriteEngine::SettledAmounts;
    m_context = SaleWriteContext();
    m_context.host = &m_host;
    m_context.descriptor = &m_settlement;

    SaleWriteContext& c = m_context;
    c.card = m_host.ReadSaleCard();
    c.totalMul = m_host.TotalMultiplier();
    c.balance = m_host.SaleBalance().GetThisBalance();
    c.price = row.GetPrice();
    c.subCharges = row.GetSubFee();
    c.feeCharges = row.GetFixFee();
    StartFigures(c);
    c.earlier = earlier;
    if (m_settlement.rebase && earlier) {
        // The card holds the write already: the base is figured, never refused.
        m_settlement.rebase(c, m_host.SaleBalance());
        c.figures.balance = c.balance;
    }
    return SettleByRemotePayment(row);
}

bool CSaleWriteEngine::SettleByRemotePayment(const CWrtRecord& row)
{
    int payIndex = -1;
    double amount = 0;
    if (!FindRemotePaymentOfSale(row, payIndex, amount))
        return true;
    QString why;
    if (RemotePaymentStillOpen(m_host.SaleClient().GetClientNo(), row, payIndex, why)) {
        // The household paid remotely for this write: the settlement confirms
        // that payment, as the sale would have, and takes no cash for it.
        m_settlement.payment = SalePayment::Remote;
        m_settlement.amounts = &SettledRemoteAmounts;
        m_context.remotePayIndex = payIndex;
        m_context.figures.entered = amount;
        return true;
    }
    const QString question =
        QStringLiteral("该次售电的远程付款（%1元）已不能取得！\n\n%2\n\n是否改为由用户在柜台付款？")
            .arg(QString::asprintf("%0.2f", amount), why);
    if (AskBox(question, m_host.WriteParent(), MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    // Paid at the counter: the remote payment is not this sale's any more.
    m_givesRemotePayBack = true;
    return true;
}

bool CSaleWriteEngine::HandsMoneyBack() const
{
    const SaleWriteContext& c = m_context;
    // A rewrite's payment takes the new sale's due and gives back what its
    // earlier sale was paid (received): the net is what moves at the counter.
    return c.descriptor && c.descriptor->payment != SalePayment::Refund &&
           RoundAmountValue((c.duePaid - c.received) * 100) < 0;
}

bool CSaleWriteEngine::AskSettlement(CWrtRecord& row, const QString& what, const QString& question,
                                     const QString& handingBack)
{
    SaleWriteContext& c = m_context;
    c.row = &row;
    m_settlement.amounts(c);
    const QString remote = m_settlement.payment == SalePayment::Remote
                               ? QStringLiteral("\n\n该次售电由用户的远程付款（%1元）支付，收款时确认该笔远程付款。")
                                     .arg(QString::asprintf("%0.2f", c.figures.entered))
                               : QString();
    // The figures the write's own run showed, where they differ from the
    // due the payment asks for (a rewrite nets what its earlier sale was
    // paid); a refund that pays out tells what goes back to the user.
    const bool paysOut = m_settlement.payment == SalePayment::Refund && RoundAmountValue(c.duePaid * 100) <= 0;
    const QString due = paysOut ? QStringLiteral("本次应退款为：%1元").arg(QString::asprintf("%0.2f", -c.duePaid))
                                : QStringLiteral("本次应收款为：%1元").arg(QString::asprintf("%0.2f", c.duePaid));
    const QString figures = m_settlement.settledFigures
                                ? m_settlement.settledFigures(c)
                                : QStringLiteral("用户余额：%1元\n\n%2\n\n").arg(BalanceText(c.balance), due);
    const QString text =
        QStringLiteral("%1\n\n%2\n\n%3%4")
            .arg(what + remote,
                 KvSaleWriteLinesText(row.GetWrtTime(), row.GetWrtNum(), row.GetWrtValue(), row.GetOpMode()), figures,
                 HandsMoneyBack() && !handingBack.isEmpty() ? handingBack : question);
    if (AskBox(text, m_host.WriteParent()) == IDYES)
        return true;
    c.row = nullptr;
    return false;
}

bool CSaleWriteEngine::Settle(std::unique_ptr<CWrtRecord> row, const SaleWriteDescriptor& written)
{
    return Settle(std::move(row), written, UnpaidSaleCard::InReader);
}

bool CSaleWriteEngine::Settle(std::unique_ptr<CWrtRecord> row, const SaleWriteDescriptor& written, UnpaidSaleCard card)
{
    CWrtRecord* earlier = nullptr;
    if (written.rebase) {
        // The sale the write replaced is the history's last, of its number.
        earlier = static_cast<CWrtRecord*>(m_host.SaleHistory().GetTail());
        if (!earlier || earlier->GetWrtNum() != row->GetWrtNum()) {
            PromptBox(QStringLiteral("找不到上次写卡记录！"), m_host.WriteParent());
            return false;
        }
    }
    if (!StartSettlement(*row, written, earlier))
        return false;
    // Asked of the meter, the cashier has said already that its other card
    // reached the meter: what is left is the money.
    const bool asked =
        card == UnpaidSaleCard::InReader
            ? AskSettlement(*row, QStringLiteral("该卡上有一次写卡尚未结算：卡已写入，但没有记入数据库，也没有收款。"),
                            QStringLiteral("是否确认该次写卡并收款？"), QStringLiteral("是否确认该次写卡并退款？"))
            : AskSettlement(*row,
                            QStringLiteral("该电表原卡上的该次写卡将确认为已写入（不是读卡器中的卡），"
                                           "并按以下金额收款。"),
                            QStringLiteral("是否现在收款？"), QStringLiteral("是否现在退款？"));
    if (!asked)
        return false;
    // The fees the sale took with its pending row are its own, whichever
    // dialog settles it and whatever that dialog lists: read once the
    // cashier has agreed, for the confirmation to link.
    if (written.linkFees) {
        m_settledFees = std::make_unique<CSaleFeesOfWrite>();
        m_settledFees->Load(m_host.SaleClient().GetClientNo(), *row);
    }
    m_host.SaleHistory().AppendRecord(row.release());

    if (!ConfirmWrittenCard())
        return false;
    const bool paid = CollectPayment();
    if (!m_settledElsewhere)
        RefreshHistory(!paid);
    return paid;
}

std::unique_ptr<CWrtRecord> CSaleWriteEngine::FindUnpaidWrite(const CCliPre& meter, int except)
{
    CWrtRecordList rows;
    LoadUnpaidWrites(meter, rows, except);
    if (rows.GetCount() == 0)
        return nullptr;
    return TakeSaleOutOfList(rows, 0);
}

void CSaleWriteEngine::LoadUnpaidWrites(const CCliPre& meter, CWrtRecordList& rows, int except)
{
    // Energy the household has received, owed whatever the card shows now:
    // the sales of the meter recorded as written, of a kind that is paid, with
    // no payment, on any of the household's rows of that meter number (a
    // meter's row is replaced when its archive changes), whatever write
    // number a reopened account gave it since. A handful of rows at most:
    // only those are read.
    // A refund whose payout is not recorded is owed as well, the other way.
    rows.Load(KvFormatSql(QStringLiteral("select * from WrtRecord w where %s and %s and w.WrtIndex <> %d order by "
                                         "w.WrtIndex"),
                          KvSqlFragment{SalesOfHouseholdMeter(meter.GetClientNo(), meter.GetMeterNo())},
                          KvSqlFragment{KvSaleOwedWhere(QStringLiteral("w"))}, except));
}

bool CSaleWriteEngine::OfferUnpaidWrites(const CCliPre& meter, QList<int>& offered,
                                         const std::function<bool(std::unique_ptr<CWrtRecord>)>& collect)
{
    for (;;) {
        std::unique_ptr<CWrtRecord> row = FindUnpaidWrite(meter);
        if (!row)
            return true;
        if (offered.contains(row->GetWrtIndex()))
            return false;
        offered << row->GetWrtIndex();
        if (!collect(std::move(row)))
            return false;
    }
}

QString CSaleWriteEngine::UnpaidSaleText(const CWrtRecord& row, double balance)
{
    return KvSaleFiguresText(row.GetWrtTime(), row.GetWrtNum(), row.GetWrtValue(), row.GetOpMode(), row.GetCharged(),
                             balance);
}

bool CSaleWriteEngine::RefusedForUnpaidSale()
{
    // A sale the write voids is owed nothing: a rewrite's of the card's own
    // sale, a replacement's restore of the top-up that never reached the meter.
    int voided = m_context.descriptor->voidsSale;
    if (!voided && m_context.descriptor->rebase) {
        const auto* last = static_cast<const CWrtRecord*>(m_host.SaleHistory().GetTail());
        if (last && last->GetWrtNum() == m_host.ReadSaleCard().count)
            voided = last->GetWrtIndex();
    }
    std::unique_ptr<CWrtRecord> unpaid = FindUnpaidWrite(m_host.SaleMeter(), voided);
    if (!unpaid)
        return false;
    m_unpaidFirst = unpaid->GetWrtIndex();
    PromptBoxStr(OwedSaleRefusalText(*unpaid, m_host.SaleBalance().GetThisBalance()), m_host.WriteParent());
    return true;
}

QString CSaleWriteEngine::OwedSaleRefusalText(const CWrtRecord& row, double balance)
{
    const QString what = KvIsRefund(row.GetOpMode())
                             ? QStringLiteral("该电表有一次退费尚未付款，付款前不能再向该电表写卡或返卡退费！\n\n")
                             : QStringLiteral("该电表有一次售电尚未收款，收款前不能再向该电表写卡或返卡退费！\n\n");
    return what + UnpaidSaleText(row, balance);
}

bool CSaleWriteEngine::RefusedForBoughtBackMeter()
{
    if (m_context.descriptor->payment != SalePayment::Refund)
        return false;
    const CCliPre& meter = m_host.SaleMeter();
    if (!KvMeterBoughtBack(meter.GetClientNo(), meter.GetMeterNo()))
        return false;
    PromptBox(QStringLiteral("该卡已退费！"), m_host.WriteParent());
    return true;
}

bool CSaleWriteEngine::PayWritten(std::unique_ptr<CWrtRecord> row, const SaleWriteDescriptor& written)
{
    return PayWritten(std::move(row), written, UnpaidSaleCard::InReader);
}

bool CSaleWriteEngine::PayWritten(std::unique_ptr<CWrtRecord> row, const SaleWriteDescriptor& written,
                                  UnpaidSaleCard card)
{
    std::unique_ptr<CWrtRecord> earlier;
    if (written.rebase) {
        // A rewrite's payment starts from what the sale it voided left.
        CWrtRecordList voided;
        voided.Load(
            KvFormatSql(QStringLiteral("select * from WrtRecord where %s and WrtNum = %d and WrtIndex < %d "
                                       "and State = '作废' order by WrtIndex desc"),
                        KvSqlFragment{SalesOfHouseholdMeter(m_host.SaleMeter().GetClientNo(), row->GetMeterNo())},
                        row->GetWrtNum(), row->GetWrtIndex()));
        if (voided.GetCount() == 0) {
            PromptBox(QStringLiteral("找不到上次写卡记录！"), m_host.WriteParent());
            return false;
        }
        earlier = TakeSaleOutOfList(voided, 0);
    }
    if (!StartSettlement(*row, written, earlier.get()))
        return false;
    // A blank card read for a new account or a replacement holds no sale:
    // the sale is the meter's, on its lost or old card.
    const bool inReader = card == UnpaidSaleCard::InReader;
    const QString holder = inReader ? QStringLiteral("该卡上") : QStringLiteral("该电表");
    const bool refund = m_settlement.payment == SalePayment::Refund;
    const bool asked =
        refund ? AskSettlement(*row,
                               (inReader ? QStringLiteral("该卡") : holder) +
                                   QStringLiteral("有一次退费尚未付款：退费已记入数据库，但款项没有记入数据库。"),
                               QStringLiteral("是否现在结算该次退费的款项？"))
               : AskSettlement(*row,
                               holder + QStringLiteral("有一次售电尚未收款：卡已写入，售电已记入数据库，但没有收款。"),
                               QStringLiteral("是否现在收款？"), QStringLiteral("是否现在退款？"));
    if (!asked) {
        PromptBox(
            refund ? QStringLiteral("该次退费尚未付款！付款前不能再向该电表写卡或返卡退费，"
                                    "下次读卡时将再次提示结算该次退费的款项。")
            : HandsMoneyBack()
                ? QStringLiteral("该次售电尚未退款！退款前不能再向该电表写卡或返卡退费，下次读卡时将再次提示退款。")
                : QStringLiteral("该次售电尚未收款！收款前不能再向该电表写卡或返卡退费，下次读卡时将再次提示收款。"),
            m_host.WriteParent());
        return false;
    }
    // Kept by the engine while it is paid: the history is read again after.
    m_unpaid = std::move(row);
    m_earlier = std::move(earlier);
    const bool paid = CollectPayment();
    if (!m_settledElsewhere)
        RefreshHistory(!paid);
    return paid;
}

bool CSaleWriteEngine::ReadCardFigures()
{
    SaleWriteContext& c = m_context;
    const SaleWriteDescriptor& d = *c.descriptor;
    c.card = m_host.ReadSaleCard();
    c.totalMul = m_host.TotalMultiplier();
    if (d.payment != SalePayment::None && c.totalMul <= 0) {
        // Every figure of the sale divides by it.
        PromptBox(QStringLiteral("合计倍率不正确，不能售电！"), m_host.WriteParent());
        return false;
    }
    c.rate = d.payment == SalePayment::Energy ? m_host.SaleMeter().GetPrePayRate() : 0;
    c.balance = m_host.SaleBalance().GetThisBalance();
    return !d.checks || d.checks(c);
}

void CSaleWriteEngine::SumCharges()
{
    m_host.SumFeeLists(m_context.subCharges, m_context.feeCharges);
}

bool CSaleWriteEngine::Purchase()
{
    SaleWriteContext& c = m_context;
    c.price = m_host.WeightedPrice();
    return c.descriptor->purchase ? c.descriptor->purchase(c) : DefaultPurchase(c);
}

bool CSaleWriteEngine::AgreeBreakdown()
{
    const SaleWriteContext& c = m_context;
    const SaleWriteDescriptor& d = *c.descriptor;
    const QString text = d.breakdown ? d.breakdown(c) : DefaultBreakdown(c);
    if (AskBoxStr(text, m_host.WriteParent()) != IDNO)
        return true;
    if (d.declined)
        d.declined(c);
    return false;
}

CSaleWriteEngine::PendingRow CSaleWriteEngine::StorePendingRow()
{
    SaleWriteContext& c = m_context;
    const SaleWriteDescriptor& d = *c.descriptor;
    auto row = std::make_unique<CWrtRecord>();
    if (d.buildRow) {
        d.buildRow(c, *row);
    } else {
        DefaultRow(c, *row);
        if (d.fillRow)
            d.fillRow(c, *row);
    }
    if (d.writesCard && !UnitsInRange(row->GetWrtValue())) {
        PromptBox(kOutOfRange, m_host.WriteParent());
        return PendingRow::Refused;
    }
    if (!d.buildRow) {
        std::vector<CWrtPrice> shares;
        m_host.BuildWrtPrices(shares);
        row->SetWrtPrices(shares.data(), static_cast<int>(shares.size()));
    }
    if (d.agreed && !d.agreed(c))
        return PendingRow::Refused;
    {
        CAdoTransaction transaction(*GetMainDatabase());
        if (d.withRow)
            d.withRow(c);
        // Another counter may have bought the meter back since the check at
        // the start: asked again with the household held.
        if (d.payment == SalePayment::Refund && MeterBoughtBackHeld(m_host.SaleMeter())) {
            transaction.Rollback();
            PromptBox(QStringLiteral("该卡已退费！"), m_host.WriteParent());
            return PendingRow::Refused;
        }
        // An operator deleted at another program since this one logged in
        // writes no card: a sale under his code would drop out of the sale
        // query and statistics, which join the operators.
        if (!COperator::ExistsHeld(row->GetOperatorNo())) {
            transaction.Rollback();
            WarningBox(OperatorGoneText(row->GetOperatorNo()), m_host.WriteParent());
            return PendingRow::Refused;
        }
        row->Save();
        if (d.payment == SalePayment::Remote &&
            !KeepRemotePaymentOfSale(*row, m_host.SaleClient().GetClientNo(), c.remotePayIndex, c.figures.entered)) {
            transaction.Rollback();
            WarningBox(QStringLiteral("该笔远程付款（付款号%1）已用于该用户的另一次售电，本次售电没有写卡！")
                           .arg(c.remotePayIndex),
                       m_host.WriteParent());
            return PendingRow::Refused;
        }
        // The sale's fees are taken with its row, before the card is
        // written: a fee another counter's sale took meanwhile is charged
        // there, not here too.
        if (d.linkFees && !m_host.ClaimFeesForSale(*row)) {
            transaction.Rollback();
            return PendingRow::FeesTaken;
        }
        transaction.Commit();
    }
    c.row = row.get();
    m_host.SaleHistory().AppendRecord(row.release());
    return PendingRow::Stored;
}

PurchaseFigures& CSaleWriteEngine::StartFigures(SaleWriteContext& c)
{
    PurchaseFigures& f = c.figures;
    f = PurchaseFigures();
    f.totalMul = c.totalMul;
    f.subCharges = c.subCharges;
    f.feeCharges = c.feeCharges;
    f.balance = c.balance;
    return f;
}

bool CSaleWriteEngine::DefaultPurchase(SaleWriteContext& c)
{
    ISaleWriteHost& host = *c.host;
    PurchaseFigures& f = StartFigures(c);
    int done = 0;
    if (c.descriptor->input) {
        done = c.descriptor->input(c, f);
    } else {
        switch (c.descriptor->payment) {
        case SalePayment::Energy:
            done = host.InputPurchaseByEnergy(f, 1);
            break;
        case SalePayment::Money:
            done = host.InputPurchaseByMoney(f);
            break;
        case SalePayment::Remote:
            done = host.InputPurchaseRemote(f);
            c.remotePayIndex = host.RemotePayIndex();
            break;
        case SalePayment::Refund: // brings its own purchase
        case SalePayment::None:
            break;
        }
    }
    if (!done)
        return false;
    if (!UnitsInRange(f.writtenUnits)) {
        PromptBox(kOutOfRange, host.WriteParent());
        return false;
    }
    if (c.descriptor->amounts)
        c.descriptor->amounts(c);
    else
        DefaultAmounts(c);
    return true;
}

void CSaleWriteEngine::DefaultAmounts(SaleWriteContext& c)
{
    const PurchaseFigures& f = c.figures;
    c.amounts = c.descriptor->payment == SalePayment::Energy
                    ? EnergySaleAmounts(f, c.price, c.rate, c.balance, c.descriptor->dueTest)
                    : MoneySaleAmounts(f, c.price, c.balance);
    c.duePaid = c.descriptor->payment == SalePayment::Energy ? c.amounts.due : c.amounts.total;
}

QString CSaleWriteEngine::DefaultBreakdown(const SaleWriteContext& c)
{
    return SaleBreakdownText(DefaultBreakdownLines(c));
}

SaleBreakdown CSaleWriteEngine::DefaultBreakdownLines(const SaleWriteContext& c)
{
    SaleBreakdown lines;
    lines.bought = c.figures.Bought();
    lines.subsidy = c.figures.subsidy;
    lines.lineLoss = c.figures.lineLoss;
    lines.transLoss = c.figures.transLoss;
    lines.fee = c.amounts.fee;
    lines.prePay = c.amounts.prePay;
    lines.withPrePay = c.descriptor->payment == SalePayment::Energy;
    lines.subCharges = c.subCharges;
    lines.feeCharges = c.feeCharges;
    lines.balance = c.balance;
    lines.due = lines.withPrePay ? c.amounts.due : c.amounts.total;
    return lines;
}

void CSaleWriteEngine::DefaultRow(const SaleWriteContext& c, CWrtRecord& row)
{
    const SaleWriteDescriptor& d = *c.descriptor;
    ISaleWriteHost& host = *c.host;
    const CCliPre& meter = host.SaleMeter();
    const CPreLastWrt& image = host.SaleLastWrt();
    const int units = c.figures.writtenUnits;

    row.SetMeterNo(meter.GetMeterNo());
    row.SetCliPreIndex(meter.GetCliPreIndex());
    row.SetWrtValue(units);
    row.SetLimitValue(d.limitFrom == SaleLimitSource::Meter ? meter.GetLimitValue() : image.GetLimitValue());
    const bool meterThresholds = d.thresholdsFrom == SaleLimitSource::Meter;
    row.SetAlarmShold(meterThresholds ? meter.GetAlarmShold() : image.GetAlarmShold());
    row.SetCloseShold(meterThresholds ? meter.GetCloseShold() : image.GetCloseShold());
    row.SetWrtNum(c.card.count + d.wrtNumStep);
    row.SetTotalMul(c.totalMul);
    switch (d.accumulation) {
    case SaleAccumulation::Advance:
        row.SetAccuBuy(c.card.purchase + units);
        row.SetAccuUse(c.card.use);
        row.SetAccuRemain(c.card.remaining + units);
        break;
    case SaleAccumulation::Restart:
        row.SetAccuBuy(units);
        row.SetAccuUse(0);
        row.SetAccuRemain(units);
        break;
    case SaleAccumulation::IcRewrite:
        row.SetAccuBuy(units - c.card.lastAmount + c.card.purchase);
        row.SetAccuUse(c.card.use);
        row.SetAccuRemain(units + c.card.remaining - c.card.lastAmount);
        break;
    case SaleAccumulation::Keep:
        row.SetAccuBuy(c.card.purchase);
        row.SetAccuUse(c.card.use);
        row.SetAccuRemain(c.card.remaining);
        break;
    }
    row.SetBuyValue(c.figures.Bought());
    row.SetFreeValue(c.figures.subsidy);
    row.SetLWaste(c.figures.lineLoss);
    row.SetTWaste(c.figures.transLoss);
    row.SetPrice(c.price);
    row.SetFee(c.amounts.fee);
    row.SetPrePay(c.amounts.prePay);
    row.SetSubFee(c.subCharges);
    row.SetFixFee(c.feeCharges);
    row.SetOpMode(d.opMode);
    row.SetState(QStringLiteral("待写"));
}

bool CSaleWriteEngine::WriteCard()
{
    const SaleWriteDescriptor& d = *m_context.descriptor;
    if (!d.writesCard)
        return true;
    CWrtRecord*& row = m_context.row;
    QString result;
    int written = 0;
    bool toolFailed = false;
    {
        CCardWriter writer(m_host.CardPort(), m_host.WriteParent());
        // A read-back confirms only a card that carries this row's write.
        writer.ExpectWriteCount(row->GetWrtNum());
        written = d.cardWrite(writer, *row, result);
        toolFailed = writer.GetWriteReplyLine() == QStringLiteral("ERROR");
    }
    if (written)
        return true;
    CWrtRecordList& history = m_host.SaleHistory();
    // A refused command leaves no text: nothing reached the card either.
    if (result.isEmpty() || result == QStringLiteral("写卡失败")) {
        history.DeleteRecord(row);
        row = nullptr;
        return false;
    }
    // Any other answer leaves the card's outcome open, or the operator chose
    // not to read the card back: the row is kept under the answer, unpaid, as
    // evidence; unless the card, written after all, was settled at another
    // counter meanwhile. The tool's own failure is kept under a word of its
    // own, so that only a card that shows the write settles it.
    try {
        history.UpdateState(row, toolFailed ? KvSaleToolFailedState() : result);
    } catch (const CKvException&) {
        if (!row->ChangedElsewhere())
            throw;
        GoOnSettledElsewhere(QStringLiteral("本机不再记录该次写卡，也不收款。"));
        return false;
    }
    // The tool's own words have been shown; the sale has not been taken.
    if (toolFailed)
        WarningBox(QStringLiteral("写卡机报告写卡失败，本次售电未完成！\n\n请检查写卡机后重新读卡售电。"),
                   m_host.WriteParent());
    return false;
}

bool CSaleWriteEngine::ConfirmWrite()
{
    const SaleWriteDescriptor& d = *m_context.descriptor;
    CWrtRecord& row = *m_context.row;
    // A meter read without a card image has a default one that names no
    // meter: it is the row's, so that a later write's image found at the
    // confirmation is told as such, at every try.
    CPreLastWrt& image = m_host.SaleLastWrt();
    if (image.GetMeterNo().isEmpty())
        image.SetMeterNo(row.GetMeterNo());
    const CSaleRecordsSnapshot before(m_host, &row, m_context.earlier, m_context.voided);
    try {
        CAdoTransaction transaction(*GetMainDatabase());
        // Two counters refunding one card, both past the check of the
        // pending row: the one confirming second finds the card bought back
        // (the household held, so that the first's confirmation is waited
        // for). Its refund bought nothing back and paid nothing out: its row
        // goes, and the card stays refunded once.
        if (KvIsRefund(row.GetOpMode()) && MeterBoughtBackHeld(m_host.SaleMeter())) {
            row.SetState(CKvPersistance::StateDelete);
            row.Save();
            transaction.Commit();
            return false;
        }
        if (d.beforeConfirm)
            d.beforeConfirm(m_context);
        row.ConfirmWritten();
        m_host.SaleLastWrt().UpdateFromWrtRecord(row);
        if (d.linkFees && m_settledFees)
            m_settledFees->LinkTo(row);
        else if (d.linkFees)
            m_host.LinkFeesToSale(row);
        transaction.Commit();
    } catch (...) {
        before.Restore();
        throw;
    }
    return true;
}

void CSaleWriteEngine::GoOnRefundLost(const QString& told)
{
    // The row is deleted (or goes here): nothing of the refund is left.
    CWrtRecordList& history = m_host.SaleHistory();
    if (m_context.row->GetState() == CKvPersistance::StateDelete)
        history.Remove(m_context.row);
    else
        history.DeleteRecord(m_context.row);
    m_context.row = nullptr;
    GoOnAsStoredElsewhere(told);
}

bool CSaleWriteEngine::ConfirmWrittenCard()
{
    for (;;) {
        try {
            if (ConfirmWrite())
                return true;
            GoOnRefundLost(QStringLiteral("该卡已退费！"));
            return false;
        } catch (const CKvException& failure) {
            // The card was taken to another counter, which settled the write
            // meanwhile: it is confirmed and paid there, never here as well.
            if (m_context.row->ChangedElsewhere()) {
                GoOnSettledElsewhere(QStringLiteral("本机不再记录该次写卡，也不收款。"));
                return false;
            }
            // A later write of the meter (another counter's card, a sale
            // machine's upload) moved its card image since it was read here:
            // this older write is neither confirmed nor paid here, and its
            // row stays as it is, the evidence of what this card was given.
            if (m_host.SaleLastWrt().MovedElsewhere()) {
                // A refund, which writes no card, is no evidence of one.
                if (KvIsRefund(m_context.row->GetOpMode()))
                    GoOnRefundLost(QStringLiteral("该表的卡在本机读卡之后已由其他写卡操作写入，最近写卡数据已经改变！"
                                                  "\n\n本次退费没有完成，没有付款，请重新读卡退费。"));
                else
                    GoOnImageMoved();
                return false;
            }
            // What the confirmation changes besides the row is gone (a
            // rewrite's earlier sale voided elsewhere): a retry could only
            // fail again.
            const SaleWriteDescriptor& d = *m_context.descriptor;
            const QString never = d.unconfirmable ? d.unconfirmable(m_context) : QString();
            if (!never.isEmpty()) {
                WarningBox(never, m_host.WriteParent());
                return false;
            }
            const QString question =
                KvIsRefund(m_context.row->GetOpMode()) ? UnrecordedRefundText(failure) : UnrecordedWriteText(failure);
            if (AskBox(question, m_host.WriteParent(), MB_YESNO | MB_ICONWARNING) == IDYES)
                continue;
        }
        // A refund writes no card: left pending, it has bought nothing back
        // and paid nothing out (the history and the card image leave it
        // out), and the card can be refunded again.
        if (KvIsRefund(m_context.row->GetOpMode())) {
            WarningBox(QStringLiteral("本次退费记录仍为“待写”，退费没有完成，没有付款！\n\n"
                                      "请排除故障后重新读卡退费。"),
                       m_host.WriteParent());
            return false;
        }
        // The row stays as the card tool left it: pending, unpaid, the
        // evidence of a card that holds the write.
        const QString next = CanSettle(m_context.row->GetOpMode())
                                 ? QStringLiteral("下次读该卡时，将提示确认本次写卡并收款。")
                                 : QStringLiteral("该卡已写入，读卡时不能补记本次写卡，请保留该卡并告知管理员。");
        WarningBox(QStringLiteral("本次写卡记录仍为“待写”，尚未收款！\n\n") + next, m_host.WriteParent());
        return false;
    }
}

void CSaleWriteEngine::TakePayment()
{
    SaleWriteContext& c = m_context;
    SaleAmounts& a = c.amounts;
    switch (c.descriptor->payment) {
    case SalePayment::Energy:
        m_host.TakePaymentByEnergy(c.duePaid, c.change, c.paid, QString());
        // What was paid beyond the due stays on the balance, in the cents
        // taken: paying a due of 39.494995 as the 39.49 shown leaves 0.00.
        if (RoundAmountValue(c.change * 100) == 0)
            a.newBalance = RoundToCents(a.newBalance + c.paid - c.duePaid);
        break;
    case SalePayment::Money:
        c.change = a.newBalance;
        m_host.TakePaymentByMoney(a.total, c.change, c.figures.entered);
        a.newBalance = KeptBalance(a.newBalance, c.change);
        c.paid = c.figures.entered;
        break;
    case SalePayment::Remote: {
        double total = a.total;
        // A remote payment short of the total (the balance fell after the
        // card read) hands nothing back; what it lacks stays owed.
        c.change = std::max(a.newBalance, 0.0);
        m_host.ConfirmRemotePayment(total, c.change, c.figures.entered);
        a.newBalance = KeptBalance(a.newBalance, c.change);
        c.paid = c.figures.entered;
        break;
    }
    case SalePayment::Refund: {
        m_host.TakePaymentByEnergy(c.duePaid, c.change, c.paid, QStringLiteral("返卡退费"));
        // What is paid out is stored as a negative payment; the balance is
        // settled either way.
        const RefundPayment refund = RefundPaymentFor(a.due, c.paid, c.change);
        c.realPay = refund.realPay;
        a.newBalance = refund.thisBalance;
        return;
    }
    case SalePayment::None:
        return;
    }
    c.realPay = c.paid - c.change;
}

bool CSaleWriteEngine::CollectPayment()
{
    TakePayment();
    if (!StorePayment())
        return false;
    if (m_context.descriptor->payment == SalePayment::Remote)
        ConfirmRemote();
    ShowBalance();
    if (m_context.descriptor->receipt)
        PrintReceipt();
    return true;
}

bool CSaleWriteEngine::StorePayment()
{
    SaleWriteContext& c = m_context;
    QString payMode;
    if (c.descriptor->payment == SalePayment::Remote)
        payMode = QStringLiteral("现金");

    for (;;) {
        CCliBalance current;
        try {
            // The payment mode is read with the payment: the card is written
            // and the sale recorded by now, so a lost server here is a
            // payment not stored, told and tried again as such. The cashier
            // is asked for it once.
            if (payMode.isEmpty())
                payMode = SalePayModeWord(m_host.WriteParent());
            c.pay.SetPayMode(payMode);
            // A balance changed by another counter's payment of this very
            // sale is not asked for again.
            bool stored = false;
            while (!(stored = StorePaymentOnHeldBalance(current)) && !c.row->ChangedElsewhere())
                RetakePayment(current);
            if (stored)
                return true;
            break;
        } catch (const CKvException& failure) {
            // Another counter took the payment of this sale meanwhile (the
            // row moved on, or the database holds its payment already): a
            // retry could only fail again.
            if (c.row->ChangedElsewhere())
                break;
            const QString question = c.descriptor->payment == SalePayment::Refund
                                         ? UnstoredRefundPaymentText(failure, c.amounts.due)
                                         : UnstoredPaymentText(failure);
            if (AskBox(question, m_host.WriteParent(), MB_YESNO | MB_ICONWARNING) == IDYES)
                continue;
        }
        // A refund stays open, its payout not recorded: offered at the next
        // read of the card, and no write or refund of the meter meanwhile.
        if (c.descriptor->payment == SalePayment::Refund) {
            WarningBox(RefundPaymentGivenUpText(c.amounts.due, c.paid), m_host.WriteParent());
            return false;
        }
        // The sale stays written and unpaid, as the history shows it: the
        // next read of the card offers its payment. What the cashier took
        // for it is in no record: it goes back to the user until then.
        QString next;
        if (!CanSettle(c.row->GetOpMode()))
            next = QStringLiteral("读卡时不能补收本次款项，请告知管理员。");
        else if (c.descriptor->payment == SalePayment::Remote)
            next = RemoteMoneyNotStoredText() + QStringLiteral("下次读该卡时，将再次提示结算本次售电。");
        else if (HandsMoneyBack())
            // The money went out to the user: what the record lacks is that.
            next = QStringLiteral("已退还用户的%1元没有记入数据库，请向用户收回。下次读该卡时，"
                                  "将再次提示退还本次售电的款项。")
                       .arg(QString::asprintf("%0.2f", c.received - c.duePaid));
        else
            next = QStringLiteral("本次所收款项没有记入数据库，请将其退还用户。下次读该卡时，"
                                  "将再次提示收取本次售电的款项。");
        WarningBox((HandsMoneyBack() ? QStringLiteral("本次售电记录为“写卡成功”，退款没有保存！\n\n")
                                     : QStringLiteral("本次售电记录为“写卡成功”，收款没有保存！\n\n")) +
                       next,
                   m_host.WriteParent());
        return false;
    }
    GoOnSettledElsewhere(c.descriptor->payment == SalePayment::Remote
                             ? QStringLiteral("本机不收款。") + RemoteMoneyNotStoredText()
                         : c.descriptor->payment == SalePayment::Refund && RoundAmountValue(c.amounts.due * 100) <= 0
                             ? QStringLiteral("本机不付款，已付出的退款请向用户收回。")
                         : HandsMoneyBack() ? QStringLiteral("本机不退款，已退还用户的款项请向用户收回。")
                                            : QStringLiteral("本机不收款，请将本次所收款项退还用户。"));
    return false;
}

QString CSaleWriteEngine::RemoteMoneyNotStoredText() const
{
    // A remote payment brings no cash to the counter: what moved there is
    // the change handed out, if any, which the next settlement hands out
    // again.
    const SaleWriteContext& c = m_context;
    if (RoundAmountValue(c.change * 100) <= 0)
        return QStringLiteral("本次售电由远程付款支付，柜台没有收取现金，也没有找零，无需退还用户。");
    return QStringLiteral("本次售电由远程付款支付，柜台没有收取现金；已找给用户的零钱%1元没有记入数据库，"
                          "请向用户收回。")
        .arg(QString::asprintf("%0.2f", c.change));
}

void CSaleWriteEngine::GoOnImageMoved()
{
    m_settledElsewhere = true;
    const CWrtRecord& row = *m_context.row;
    WarningBox(QStringLiteral("该表的卡在本机写卡之后已由其他写卡操作写入，最近写卡数据已经改变！\n\n"
                              "本机不再记录本次写卡（写卡次数%1，写卡量%2），也不收款；"
                              "本次写卡记录仍为“%3”，留作查证，请告知管理员。")
                   .arg(row.GetWrtNum())
                   .arg(row.GetWrtValue())
                   .arg(row.GetStateWord()),
               m_host.WriteParent());
    // The dialog goes on with the meter as the later write left it.
    m_host.SaleMeter().GetPreLastWrt(m_host.SaleLastWrt());
    RefreshHistory();
}

void CSaleWriteEngine::GoOnSettledElsewhere(const QString& here)
{
    // A refund wrote no card: what the other counter settled is its money.
    const bool refund = m_context.row && KvIsRefund(m_context.row->GetOpMode());
    GoOnAsStoredElsewhere((refund ? QStringLiteral("该次退费的款项已在其他售电机结算！\n\n")
                                  : QStringLiteral("该卡的本次写卡已在其他售电机结算并收款！\n\n")) +
                          here);
}

void CSaleWriteEngine::GoOnAsStoredElsewhere(const QString& told)
{
    m_settledElsewhere = true;
    PromptBox(told, m_host.WriteParent(), MB_OK | MB_ICONWARNING);
    // The dialog goes on with the sale as the other counter stored it: the
    // household's balance, the meter's card image and its history as they
    // are now.
    CCliBalance& balance = m_host.SaleBalance();
    CCliBalanceList balances;
    if (const CCliBalance* now = balances.LoadByClientNo(balance.GetClientNo())) {
        balance = *now;
        balance.SetState(CKvPersistance::StateStored);
    }
    m_host.SaleMeter().GetPreLastWrt(m_host.SaleLastWrt());
    ShowBalance();
    RefreshHistory();
}

bool CSaleWriteEngine::StorePaymentOnHeldBalance(CCliBalance& current)
{
    SaleWriteContext& c = m_context;
    CWrtRecord& row = *c.row;
    CCliBalance& balance = m_host.SaleBalance();
    // A fresh payment: the context's copy would be left inert.
    const QString payMode = c.pay.GetPayMode();
    c.pay = CClientPay();
    CClientPay& pay = c.pay;
    pay.SetState(CKvPersistance::StateNew);
    pay.SetPayMode(payMode);
    pay.SetWrtIndex(row.GetWrtIndex());
    pay.SetWrtNum(row.GetWrtNum());
    pay.SetTotFee(c.amounts.total);
    pay.SetRealPay(c.realPay);
    pay.SetThisBalance(c.amounts.newBalance);
    pay.SetLastBalance(c.balance);

    // The payment, the balance it leaves and the row's final state are one
    // unit, stored on the balance row as this transaction holds it: a payment
    // of the same household at another counter waits for it, or has been
    // stored before and is never overwritten with a balance read earlier.
    const CSaleRecordsSnapshot before(m_host, &row, c.earlier);
    try {
        CAdoTransaction transaction(*GetMainDatabase());
        // A payment without its household would store no balance at all.
        if (balance.GetClientNo().isEmpty())
            throw CKvException(QStringLiteral("向数据库更新用户余额时发生错误!"));
        if (CCliBalanceList::LoadHeld(balance.GetClientNo(), current) && !current.SameBalanceAs(balance))
            return false; // rolled back: nothing is stored, no key drawn
        pay.Save();
        balance.SetFromClientPay(pay);
        row.ConfirmPaid();
        // A sale bought with a remote payment and paid otherwise gives that
        // payment back with its own: it is spent by no sale, and never
        // confirmed for this one.
        if (m_givesRemotePayBack)
            GetMainDatabase()->Execute(
                KvFormatSql(QStringLiteral("delete from WrtRemotePay where WrtIndex = %d"), row.GetWrtIndex()),
                QStringLiteral("向数据库删除远程付款记录发生错误！"));
        transaction.Commit();
    } catch (...) {
        before.Restore();
        throw;
    }
    return true;
}

void CSaleWriteEngine::RetakePayment(const CCliBalance& current)
{
    SaleWriteContext& c = m_context;
    const SaleWriteDescriptor& d = *c.descriptor;
    const double wasBalance = m_host.SaleBalance().GetThisBalance();
    m_host.SaleBalance() = current;
    m_host.SaleBalance().SetState(CKvPersistance::StateStored);
    if (d.rebase)
        d.rebase(c, current);
    else
        c.balance = current.GetThisBalance();
    c.figures.balance = c.balance;
    if (d.amounts)
        d.amounts(c);
    else
        DefaultAmounts(c);
    // Money handed over at the counter for the units on the card that the
    // balance as it is now no longer makes up: the rest is asked for there. A
    // remote payment is what it is; what it lacks stays owed on the balance.
    SaleAmounts& a = c.amounts;
    const double owed = -RoundToCents(a.newBalance);
    if (d.payment == SalePayment::Money && owed > 0) {
        c.figures.entered += owed;
        a.newBalance += owed;
    }
    const QString was = BalanceText(wasBalance);
    const QString now = BalanceText(current.GetThisBalance());
    // Another payment may leave the balance where it was: the row changed,
    // the amount did not.
    const QString what =
        was == now ? QStringLiteral("读卡后该用户的另一笔付款已经入账，余额仍为%1元。\n\n").arg(now)
                   : QStringLiteral("该用户的余额已被其他售电操作改变：读卡时为%1元，现在为%2元。\n\n").arg(was, now);
    // A refund's money may go out: its payment is settled again, not
    // collected. A rewrite nets what its earlier sale was paid (another
    // counter may have taken it since): what to take or hand back, as its
    // breakdown says.
    const QString again = d.payment == SalePayment::Refund
                              ? QStringLiteral("本次退费的款项已按现在的余额重新计算，请重新结算。")
                              : QStringLiteral("本次应收款已按现在的余额重新计算，请重新收款。");
    const QString net = RoundAmountValue(c.received * 100) != 0 ? SaleDueLine(c.duePaid - c.received, true) : QString();
    PromptBox(what + net + again, m_host.WriteParent());
    TakePayment();
}

void CSaleWriteEngine::ConfirmRemote()
{
    // The sale is committed: a payment that cannot be confirmed is told, the
    // sale kept; the payment it holds is never sold on, and is confirmed at
    // the household's next remote sale or card read.
    QString failure;
    if (!RemoteConfirm(m_context.remotePayIndex, failure))
        WarningBox(KvUnconfirmedRemotePayText(m_context.remotePayIndex, failure), m_host.WriteParent());
}

void CSaleWriteEngine::ShowBalance()
{
    m_host.ShowBalance(m_host.SaleBalance().GetThisBalance());
}

void CSaleWriteEngine::PrintReceipt()
{
    CClientPay& pay = m_context.pay;
    try {
        m_host.PrintReceipt(*m_context.row, pay);
    } catch (const CKvException& failure) {
        // The sale and its payment are committed: only the receipt is
        // missing, and 收据发票 numbers and prints it.
        const QString text = pay.GetInvoiceNo().isEmpty()
                                 ? QStringLiteral("本次售电和收款已保存，但没有取得收据号，收据未打印！\n\n%1\n\n"
                                                  "请在“收据发票”中为该笔售电编号并打印收据。")
                                       .arg(OwnWords(failure))
                                 : QStringLiteral("本次售电和收款已保存，收据号为%2，但收据未打印！\n\n%1\n\n"
                                                  "请在“收据发票”中打印该笔售电的收据。")
                                       .arg(OwnWords(failure), pay.GetInvoiceNo());
        WarningBox(text, m_host.WriteParent());
    }
}

void CSaleWriteEngine::RefreshHistory(bool failureTold)
{
    try {
        m_host.FillWriteHistory();
    } catch (const CKvException&) {
        // The cashier has just been told that the payment was not stored and
        // why: the history read again fails for the same cause (the server
        // still gone), which is not told a second time.
        if (!failureTold)
            throw;
    }
}

QString RemotePayLibraryName()
{
    return QStringLiteral("Raskell.dll");
}

bool RemoteGetPay(const QString& clientNo, int& payIndex, double& amount)
{
    using GetPayFn = int (*)(const char*, int*, float*);
    CDynamicLibrary library(RemotePayLibraryName());
    const auto getPay = library.GetProc<GetPayFn>("GetPay");
    if (!getPay)
        throw CKvException(QStringLiteral("无法调用%1的GetPay！").arg(RemotePayLibraryName()));
    // A code GBK cannot hold would reach the library as another user's code.
    const QByteArray code = GbkEncodeExact(clientNo, QStringLiteral("用户代码"));
    int index = -1;
    float paid = 0;
    if (getPay(code.constData(), &index, &paid) != 0)
        return false;
    payIndex = index;
    amount = paid;
    return true;
}

bool RemoteConfirm(int payIndex, QString& failure)
{
    using ConfirmFn = int (*)(int);
    CDynamicLibrary library(RemotePayLibraryName());
    const auto confirm = library.GetProc<ConfirmFn>("Confirm");
    if (!confirm) {
        failure = QStringLiteral("无法调用%1的Confirm！").arg(RemotePayLibraryName());
        return false;
    }
    // 0 is the library's yes, as GetPay's.
    const int answer = confirm(payIndex);
    if (answer == 0)
        return true;
    failure = QStringLiteral("%1的Confirm答复：%2").arg(RemotePayLibraryName()).arg(answer);
    return false;
}
