#include "KvSaleWriteMembers.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CCardWriter.h"
#include "CCliBalance.h"
#include "CCliPre.h"
#include "CClientPay.h"
#include "CKvException.h"
#include "CPreLastWrt.h"
#include "CWrtRecord.h"
#include "KvMessage.h"
#include "KvRefundPayout.h"
#include "KvSql.h"
#include "KvWriteMemberFigures.h"
#include "SysGlobals.h"

#include <memory>
#include <optional>

namespace {

const QString kContinuedUse = QStringLiteral("续用充值");
const QString kCapacity = QStringLiteral("增容充值");
const QString kRewrite = QStringLiteral("修改充值");
const QString kCampusRefund = QStringLiteral("校园退费");

// The meter's last write (the last row of the history) must be there and
// carry the last card image's write number. Both messages have no owner.
bool TakeLastWrite(SaleWriteContext& c)
{
    auto* last = static_cast<CWrtRecord*>(c.host->SaleHistory().GetTail());
    if (!last) {
        PromptBox(QStringLiteral("找不到上次写卡记录！"));
        return false;
    }
    if (last->GetWrtNum() != c.host->SaleLastWrt().GetWrtNum()) {
        PromptBox(QStringLiteral("上次写卡次数校验错误！"));
        return false;
    }
    c.earlier = last;
    return true;
}

// IC writes other than the top-up: op 04 with the row's thresholds.
int WriteIcModify(CCardWriter& writer, const CWrtRecord& row, QString& result)
{
    return writer.WriteIcModifyCard(row.GetMeterNo(), row.GetWrtValue(), row.GetAlarmShold(), row.GetCloseShold(),
                                    result);
}

// The IC writes that differ from their infrared twins only in the card
// command and where the thresholds come from.
SaleWriteDescriptor IcTwin(SaleWriteDescriptor d)
{
    d.thresholdsFrom = SaleLimitSource::Meter;
    d.cardWrite = &WriteIcModify;
    return d;
}

// The payment of a sale, none when it was not paid.
std::optional<EarlierPayment> PaymentOf(const CWrtRecord& sale)
{
    CClientPay pay;
    if (!sale.GetClientPay(pay))
        return std::nullopt;
    return EarlierPayment{pay.GetWrtNum(), pay.GetLastBalance(), pay.GetThisBalance(), pay.GetRealPay()};
}

// What the rewrite starts from: the household's balance as `balance` holds
// it, without what the card's earlier sale did to it. The balance row itself
// may be another meter's or another counter's latest payment: only the
// earlier sale's own payment says whether it was paid and what it changed.
RewriteBase RewriteBaseOf(const SaleWriteContext& c, const CCliBalance& balance)
{
    return RewriteBaseFor(balance.GetThisBalance(), c.card.count, PaymentOf(*c.earlier));
}

// Whether the earlier sale a rewrite replaces restarted the meter's figures:
// a 续用充值, or a rewrite of one, which keeps its restarted figures (units
// bought, nothing used) right after the 校园退费 that called for the restart.
// The rewrite must restart them again: an ordinary top-up would add its units
// to the figures the meter had before the refund.
bool ReplacesARestart(const SaleWriteContext& c)
{
    const CWrtRecord& earlier = *c.earlier;
    if (earlier.GetOpMode() == kContinuedUse)
        return true;
    if (earlier.GetOpMode() != kRewrite || earlier.GetAccuUse() != 0 || earlier.GetAccuBuy() != earlier.GetWrtValue())
        return false;
    // The earlier sale is the history's last row; the one before it called for the restart.
    const CWrtRecordList& history = c.host->SaleHistory();
    const int count = history.GetCount();
    return count >= 2 && history.At(count - 2)->GetOpMode() == kCampusRefund;
}

// The earlier sale as the rewrite figured on it at the card read: its state
// and whether it had a payment.
struct FiguredEarlier
{
    QString state;
    bool paid = false;
};

// The states of a sale a rewrite may replace: written, paid or not (those the
// meter's history lists).
bool ReplaceableState(const QString& state)
{
    return state == QStringLiteral("写卡成功") || state == QStringLiteral("收讫");
}

// The sale's state as the database holds it now, "" when its row is gone;
// `hold` keeps the row on the server until the transaction ends, so that no
// other counter pays or voids it between this read and the void.
QString StoredStateNow(const CWrtRecord& sale, bool hold = false)
{
    CAdoConnection& db = *GetMainDatabase();
    QString sql = KvFormatSql(QStringLiteral("select State from WrtRecord where WrtIndex = %d"), sale.GetWrtIndex());
    if (hold && db.GetServerFlag() != 0)
        sql += QStringLiteral(" for update");
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(sql);
    return rs->IsEOF() ? QString() : rs->GetFieldString(QStringLiteral("State"));
}

// What became of the earlier sale since the card read, in the cashier's
// words; "" when it is as the rewrite figured on it.
QString EarlierChange(const CWrtRecord& earlier, const FiguredEarlier& figured)
{
    const QString now = StoredStateNow(earlier);
    const bool paid = PaymentOf(earlier).has_value();
    if (now == figured.state && paid == figured.paid)
        return QString();
    if (now.isEmpty())
        return QStringLiteral("已被删除");
    if (!ReplaceableState(now))
        return QStringLiteral("已被%1").arg(now == QStringLiteral("作废") ? now : QStringLiteral("改为“%1”").arg(now));
    return paid && !figured.paid ? QStringLiteral("已在其他售电机收款") : QStringLiteral("的收款已被改变");
}

// Voids the sale a rewrite replaces from its state as the confirmation's
// transaction reads it: another counter may have paid it since the card
// read (its payment is then figured into the rewrite's at the payment). A
// sale neither written nor paid any more is not voided: the confirmation
// fails, and `unconfirmable` tells why.
void VoidReplacedSale(CWrtRecord& earlier)
{
    const QString now = StoredStateNow(earlier, true);
    if (!ReplaceableState(now))
        throw CKvException(QStringLiteral("更新写卡记录失败！"));
    earlier.SetStoredStateWord(now);
    earlier.SetVoid();
}

// The rewrite's checks: the earlier sale whose energy is still on the card,
// and what the new sale starts from.
bool RewriteChecks(SaleWriteContext& c, FiguredEarlier& figured)
{
    if (!TakeLastWrite(c))
        return false;
    if (c.host->SaleLastWrt().GetOpMode() == QStringLiteral("补卡补值")) {
        PromptBox(QStringLiteral("该卡是未用的补卡补值卡，不能进行改写电量！"));
        return false;
    }
    QObject* parent = c.host->WriteParent();
    if (AskBox(QStringLiteral("对未用充值卡写卡，将使卡上电量作废，继续吗？"), parent) != IDYES)
        return false;
    const RewriteBase base = RewriteBaseOf(c, c.host->SaleBalance());
    switch (base.outcome) {
    case RewriteBase::Unpaid:
        if (AskBox(QStringLiteral("未用充值尚未付款，确认吗？"), parent) != IDYES)
            return false;
        break;
    case RewriteBase::Paid:
        if (AskBox(QStringLiteral("未用充值已经付款，确认吗？"), parent) != IDYES)
            return false;
        break;
    case RewriteBase::Inconsistent:
        PromptBox(QStringLiteral("付款数据发生错误！"), parent);
        return false;
    }
    c.balance = base.baseBalance;
    c.received = base.received;
    figured.state = c.earlier->GetStoredStateWord();
    figured.paid = base.outcome == RewriteBase::Paid;
    return true;
}

// The lines the rewrite's breakdown shows: the last nets what was received
// for the earlier sale, telling a refund where that exceeds the new due.
SaleBreakdown NetOfEarlierPayment(SaleBreakdown lines, double received)
{
    lines.due -= received;
    lines.refundLine = true;
    return lines;
}

} // namespace

SaleWriteDescriptor ModifyTopUpWrite(SalePayment payment)
{
    SaleWriteDescriptor d = CSaleWriteEngine::TopUp(payment);
    d.opMode = kRewrite;
    d.wrtNumStep = 0; // the new sale replaces the earlier one under its number
    const auto figured = std::make_shared<FiguredEarlier>();
    d.checks = [figured](SaleWriteContext& c) { return RewriteChecks(c, *figured); };
    // Another counter may have paid, voided or deleted the earlier sale
    // since the card read: the rewrite was figured on it as it was, so it
    // stops before anything is stored or written, for the card to be read
    // again.
    d.agreed = [figured](SaleWriteContext& c) {
        const QString change = EarlierChange(*c.earlier, *figured);
        if (change.isEmpty())
            return true;
        WarningBox(QStringLiteral("读卡后，该卡的上次售电（写卡次数%1，写卡量%2）%3，本次没有写卡！\n\n"
                                  "请重新读卡后再改写。")
                       .arg(c.earlier->GetWrtNum())
                       .arg(c.earlier->GetWrtValue())
                       .arg(change),
                   c.host->WriteParent());
        return false;
    };
    // The rewrite keeps the kind of the sale it replaces: a restart is
    // written again as a restart (op 13, the figures starting anew), an
    // ordinary top-up as one (op 03).
    const auto restart = std::make_shared<bool>(false);
    d.fillRow = [restart](SaleWriteContext& c, CWrtRecord& row) {
        *restart = ReplacesARestart(c);
        if (!*restart)
            return;
        const int units = row.GetWrtValue();
        row.SetAccuBuy(units);
        row.SetAccuUse(0);
        row.SetAccuRemain(units);
    };
    d.cardWrite = [restart](CCardWriter& writer, const CWrtRecord& row, QString& result) {
        if (*restart)
            return writer.WriteContinueCard(row.GetMeterNo(), row.GetWrtValue(), result);
        return CSaleWriteEngine::WriteRecharge(writer, row, result);
    };
    // The last line nets what was received for the earlier sale; the payment
    // still asks for the new sale's full amount.
    d.breakdown = [](const SaleWriteContext& c) {
        return SaleBreakdownText(NetOfEarlierPayment(CSaleWriteEngine::DefaultBreakdownLines(c), c.received));
    };
    // Settled at a later read, the stored row shows the same lines on the
    // base as it is then: what to take, or to hand back of what the earlier
    // sale was paid.
    d.settledFigures = [](const SaleWriteContext& c) {
        const CWrtRecord& row = *c.row;
        SaleBreakdown lines;
        lines.bought = row.GetBuyValue();
        lines.subsidy = row.GetFreeValue();
        lines.lineLoss = row.GetLWaste();
        lines.transLoss = row.GetTWaste();
        lines.fee = c.amounts.fee;
        lines.prePay = c.amounts.prePay;
        lines.subCharges = c.subCharges;
        lines.feeCharges = c.feeCharges;
        lines.balance = c.balance;
        lines.due = c.duePaid;
        return SaleBreakdownFigures(NetOfEarlierPayment(lines, c.received));
    };
    d.declined = [](const SaleWriteContext& c) {
        if (RewriteNeedsZeroReminder(c.received))
            PromptBox(QStringLiteral("未用充值未收费，请充零值后再交给用户！"), c.host->WriteParent());
    };
    // The void and the new write's confirmation are one unit.
    d.beforeConfirm = [](SaleWriteContext& c) { VoidReplacedSale(*c.earlier); };
    d.unconfirmable = [](const SaleWriteContext& c) {
        QString now;
        try {
            now = StoredStateNow(*c.earlier);
        } catch (const CKvException&) {
            return QString(); // the database is out of reach: a retry may reach it
        }
        if (ReplaceableState(now))
            return QString();
        return QStringLiteral("卡已写入，但本次写卡不能记入数据库，尚未收款！\n\n"
                              "该卡的上次售电（写卡次数%1，写卡量%2）在读卡后%3，不能再由本次写卡作废。\n\n"
                              "本次写卡记录仍为“待写”，留作查证，请保留该卡并告知管理员。")
            .arg(c.earlier->GetWrtNum())
            .arg(c.earlier->GetWrtValue())
            .arg(now.isEmpty() ? QStringLiteral("已被删除") : QStringLiteral("已被%1").arg(now));
    };
    // The balance row changed before the payment, the card already written:
    // the base figured again on the row as it is now, with the earlier
    // sale's payment read again (another counter may have stored it since).
    // Never refused here: the card holds the new sale.
    d.rebase = [](SaleWriteContext& c, const CCliBalance& balance) {
        const RewriteBase base = RewriteBaseOf(c, balance);
        c.balance = base.baseBalance;
        c.received = base.received;
    };
    return d;
}

SaleWriteDescriptor IcModifyTopUpWrite(SalePayment payment)
{
    SaleWriteDescriptor d = IcTwin(ModifyTopUpWrite(payment));
    d.accumulation = SaleAccumulation::IcRewrite;
    d.fillRow = nullptr; // IC cards know no continued use
    return d;
}

SaleWriteDescriptor ReissueTopUpWrite(SalePayment payment)
{
    SaleWriteDescriptor d = CSaleWriteEngine::TopUp(payment);
    d.opMode = QStringLiteral("补卡充值");
    d.wrtNumStep = 0;
    return d;
}

SaleWriteDescriptor IcReissueTopUpWrite(SalePayment payment)
{
    SaleWriteDescriptor d = IcTwin(ReissueTopUpWrite(payment));
    d.wrtNumStep = 1;
    return d;
}

SaleWriteDescriptor ReissueRestoreWrite()
{
    SaleWriteDescriptor d;
    d.opMode = QStringLiteral("补卡补值");
    d.payment = SalePayment::None;
    d.linkFees = false;
    d.receipt = false;
    d.checks = &TakeLastWrite;
    // A copy of the last write under its own write number, with new price
    // shares of the same mix.
    d.buildRow = [](SaleWriteContext& c, CWrtRecord& row) {
        const CWrtRecord& last = *c.earlier;
        row.SetMeterNo(last.GetMeterNo());
        row.SetCliPreIndex(last.GetCliPreIndex());
        row.SetWrtValue(last.GetWrtValue());
        row.SetLimitValue(last.GetLimitValue());
        row.SetAlarmShold(last.GetAlarmShold());
        row.SetCloseShold(last.GetCloseShold());
        row.SetWrtNum(last.GetWrtNum());
        row.SetTotalMul(last.GetTotalMul());
        row.SetBuyValue(last.GetBuyValue());
        row.SetFreeValue(last.GetFreeValue());
        row.SetAccuBuy(last.GetAccuBuy());
        row.SetAccuUse(last.GetAccuUse());
        row.SetAccuRemain(last.GetAccuRemain());
        row.SetLWaste(last.GetLWaste());
        row.SetTWaste(last.GetTWaste());
        row.SetPrice(last.GetPrice());
        row.SetFee(last.GetFee());
        row.SetPrePay(last.GetPrePay());
        row.SetSubFee(last.GetSubFee());
        row.SetFixFee(last.GetFixFee());
        row.SetOpMode(c.descriptor->opMode);
        row.SetState(QStringLiteral("待写"));
        row.SetPriceList(&last.GetPriceList());
    };
    d.cardWrite = &CSaleWriteEngine::WriteRecharge;
    return d;
}

SaleWriteDescriptor IcReissueRestoreWrite()
{
    SaleWriteDescriptor d = ReissueRestoreWrite();
    d.cardWrite = &WriteIcModify; // the copied thresholds, limit 800
    return d;
}

SaleWriteDescriptor ContinuedUseWrite(SalePayment payment)
{
    SaleWriteDescriptor d = CSaleWriteEngine::TopUp(payment);
    d.checks = &TakeLastWrite;
    // The last write, not the card image the dispatch looked at, decides.
    d.fillRow = [](SaleWriteContext& c, CWrtRecord& row) {
        if (c.earlier->GetOpMode() != QStringLiteral("校园退费"))
            return;
        const int units = row.GetWrtValue();
        row.SetOpMode(kContinuedUse);
        row.SetAccuBuy(units);
        row.SetAccuUse(0);
        row.SetAccuRemain(units);
    };
    d.cardWrite = [](CCardWriter& writer, const CWrtRecord& row, QString& result) {
        if (row.GetOpMode() == kContinuedUse)
            return writer.WriteContinueCard(row.GetMeterNo(), row.GetWrtValue(), result);
        return CSaleWriteEngine::WriteRecharge(writer, row, result);
    };
    return d;
}

SaleWriteDescriptor IcTopUpWrite(SalePayment payment)
{
    SaleWriteDescriptor d = CSaleWriteEngine::TopUp(payment);
    d.dueTest = SaleDueTest::NonNegative;
    // The limit test on the card list's 档案限电值 and the image's limit text.
    d.fillRow = [](SaleWriteContext& c, CWrtRecord& row) {
        const CCliPre& meter = c.host->SaleMeter();
        if (IsCapacityIncrease(c.card.archiveLimit, c.host->SaleLastWrt().GetLimitValue())) {
            row.SetOpMode(kCapacity);
            row.SetLimitValue(meter.GetLimitValue());
        } else {
            row.SetAlarmShold(meter.GetAlarmShold());
            row.SetCloseShold(meter.GetCloseShold());
        }
    };
    // The row's operation word carries the same test to the card.
    d.cardWrite = [](CCardWriter& writer, const CWrtRecord& row, QString& result) {
        if (row.GetOpMode() == kCapacity)
            return writer.WriteIcCapacityCard(row.GetMeterNo(), row.GetWrtValue(), LimitTextValue(row.GetLimitValue()),
                                              result);
        return writer.WriteIcRechargeCard(row.GetMeterNo(), row.GetWrtValue(), row.GetAlarmShold(), row.GetCloseShold(),
                                          result);
    };
    return d;
}

SaleWriteDescriptor ReturnCardRefundWrite(const QString& refundMode, const QString& refundMeterNo, int cardState)
{
    // What the purchase step works out and the breakdown shows.
    struct Refund
    {
        RefundInput in;
        RefundFigures figures;
    };
    const auto refund = std::make_shared<Refund>();

    SaleWriteDescriptor d;
    d.opMode = refundMode;
    d.payment = SalePayment::Refund;
    // No card command: the row counts as written at once.
    d.writesCard = false;
    d.wrtNumStep = RefundWrtNumStep(cardState);
    d.accumulation = SaleAccumulation::Keep;
    d.checks = [refundMeterNo](SaleWriteContext& c) {
        if (c.card.meterNo != refundMeterNo) {
            PromptBox(QStringLiteral("最近读过的卡号与用户卡号不符！"), c.host->WriteParent());
            return false;
        }
        return TakeLastWrite(c);
    };
    d.purchase = [refund](SaleWriteContext& c) {
        ISaleWriteHost& host = *c.host;
        PurchaseFigures& f = CSaleWriteEngine::StartFigures(c);
        if (!host.InputPurchaseByEnergy(f, 0))
            return false;

        RefundInput& in = refund->in;
        in.totalMul = c.totalMul;
        in.cardRemaining = c.card.remaining;
        host.GetHistoryTotals(in.boughtTotal, in.freeTotal);
        in.lineLossPercent = host.LineLossPercent();
        in.transLoss = f.transLoss; // only the transformer loss of the input counts
        in.lastPrice = c.earlier->GetPrice();
        in.subCharges = c.subCharges;
        in.feeCharges = c.feeCharges;
        c.descriptor->amounts(c);
        return true;
    };
    // The refund on the base balance: what is paid out or asked for nets it.
    d.amounts = [refund](SaleWriteContext& c) {
        PurchaseFigures& f = c.figures;
        RefundInput& in = refund->in;
        in.balance = c.balance;
        const RefundFigures& r = refund->figures = ComputeRefund(in);

        // The row's figures, negative where they are bought back.
        f.writtenUnits = -r.units;
        f.totalEnergy = -r.refundable;
        f.subsidy = 0;
        f.lineLoss = -r.lineLoss;
        c.price = in.lastPrice;
        c.amounts = SaleAmounts();
        c.amounts.fee = -r.fee;
        c.amounts.total = c.amounts.due = r.due;
        c.amounts.newBalance = 0;
        c.duePaid = r.due;
    };
    d.breakdown = [refund](const SaleWriteContext&) { return RefundBreakdownText(refund->figures, refund->in); };
    d.buildRow = [](SaleWriteContext& c, CWrtRecord& row) {
        CSaleWriteEngine::DefaultRow(c, row);
        row.SetPriceList(&c.earlier->GetPriceList());
    };
    return d;
}

double RewriteStartBalance(const CWrtRecordList& history, const CCliBalance& balance)
{
    const auto* earlier = static_cast<const CWrtRecord*>(history.GetTail());
    if (!earlier)
        return balance.GetThisBalance();
    // The figures alone: whether the payment is the card's write is the rewrite's own check.
    return RewriteBaseFor(balance.GetThisBalance(), 0, PaymentOf(*earlier)).baseBalance;
}

SaleWriteDescriptor SettledWrite(const QString& opMode)
{
    if (opMode == kRewrite)
        return ModifyTopUpWrite(SalePayment::Energy);
    SaleWriteDescriptor d;
    d.opMode = opMode;
    if (KvIsRefund(opMode)) {
        d.payment = SalePayment::Refund;
        d.writesCard = false;
        d.settledAmounts = &SettledRefundAmounts;
        return d;
    }
    if (opMode == QStringLiteral("开户") || opMode == QStringLiteral("补卡充值2")) {
        d.linkFees = false;
        d.settledAmounts = &SettledOpeningAmounts;
    }
    return d;
}

void SettledRefundAmounts(SaleWriteContext& c)
{
    // D = Ff + Fs - Fe - B on the balance as it is now: the refund's own
    // figures net what the household holds then, which the payment leaves at 0.
    const CWrtRecord& row = *c.row;
    SaleAmounts& a = c.amounts;
    a = SaleAmounts();
    a.fee = row.GetFee();
    a.total = a.due = KvRefundDueOn(row.GetCharged(), c.balance);
    a.newBalance = 0;
    c.duePaid = a.due;
}

void SettledOpeningAmounts(SaleWriteContext& c)
{
    CSaleWriteEngine::SettledAmounts(c);
    const CWrtRecord& row = *c.row;
    if (row.GetPrePay() == 0)
        return;
    SaleAmounts& a = c.amounts;
    a.total = a.due = row.GetFee() + row.GetPrePay();
    a.newBalance = c.balance + row.GetPrePay();
    c.duePaid = a.due;
}
