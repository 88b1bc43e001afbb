// The replacement card with a purchase (写补卡 with bCompWrt "是"): a new paid
// top-up under the next write number, or the last purchase written again,
// both by the sale write sequence with the replacement top-up command.

#include "CCardWriteDlg.h"

#include "CCardWriter.h"
#include "CCliBalance.h"
#include "CCliPre.h"
#include "CClient.h"
#include "CClientPay.h"
#include "CKvException.h"
#include "CReissueCaseDlg.h"
#include "CSaleSettlement.h"
#include "CSysPara.h"
#include "KvDialogRunner.h"
#include "KvMessage.h"
#include "KvSaleArithmetic.h"
#include "KvSaleWriteMembers.h"
#include "KvUtil.h"
#include "SysGlobals.h"

namespace {

const QString kTopUp = QStringLiteral("补卡充值2");
const QString kResupply = QStringLiteral("补卡补值2");

// The replacement top-up command carries the write number, so that the meter
// takes the new card in place of the lost one.
int WriteReplacementTopUpCard(CCardWriter& writer, const CWrtRecord& row, QString& result)
{
    return writer.WriteReplacementRecharge(row.GetMeterNo(), row.GetWrtNum(), row.GetWrtValue(), result);
}

// What the voided top-up's payment took from the household: the part of the
// charge its balance bore (LastBalance - ThisBalance; negative where change
// was kept on the balance) and the cash the drawer kept for the rest.
struct VoidedTopUpMoney
{
    double balance = 0;
    double cash = 0;
};

VoidedTopUpMoney MoneyOfVoidedTopUp(const CClientPay& pay)
{
    VoidedTopUpMoney money;
    money.balance = RoundToCents(pay.GetLastBalance() - pay.GetThisBalance());
    money.cash = RoundToCents(pay.GetTotFee() - money.balance);
    return money;
}

// The household's balance row, held, gets back what the voided top-up took
// from it, in the transaction that stores the void; the dialog's copy follows
// (put back with the rest of the sale's records when it rolls back).
void GiveVoidedTopUpBalanceBack(SaleWriteContext& c, int voidedIndex)
{
    CClientPayList payments;
    const CClientPay* pay = payments.LoadByWrtIndex(voidedIndex);
    if (!pay)
        return;
    const double used = MoneyOfVoidedTopUp(*pay).balance;
    if (RoundAmountValue(used * 100) == 0)
        return;
    CCliBalance& balance = c.host->SaleBalance();
    CCliBalance held;
    if (!CCliBalanceList::LoadHeld(balance.GetClientNo(), held))
        held.SetClientNo(balance.GetClientNo());
    held.AddToBalance(used);
    balance = held;
    balance.SetState(CKvPersistance::StateStored);
}

// The hand-back of a voided top-up that was paid: its cash named with its
// amount, and the balance it used told as given back.
QString VoidedTopUpMoneyText(const VoidedTopUpMoney& money)
{
    const auto amount = [](double value) { return QString::asprintf("%0.2f", value); };
    const double cash = RoundAmountValue(money.cash * 100);
    const double balance = RoundAmountValue(money.balance * 100);
    QString text;
    if (cash > 0)
        text = QStringLiteral("请将上次补卡充值所收现金%1元返还用户！").arg(amount(money.cash));
    else if (balance != 0)
        text = QStringLiteral("上次补卡充值已作废，");
    if (balance > 0)
        text += QStringLiteral("用户余额已退回%1元。").arg(amount(money.balance));
    else if (balance < 0)
        text += QStringLiteral("上次补卡充值存入用户余额的%1元已从余额中扣回。").arg(amount(-money.balance));
    return text;
}

} // namespace

void CCardWriteDlg::WriteReplacementWithTopUp()
{
    CReissueCaseDlg chooser(this);
    if (RunOperatorDialog(chooser) != IDOK)
        return;
    FillWriteHistory();
    switch (chooser.m_nCase) {
    case CReissueCaseDlg::NotSupplied:
        ResupplyLastPurchase(1);
        break;
    case CReissueCaseDlg::Supplied:
        ReplacementTopUp(1);
        break;
    case CReissueCaseDlg::NoCommunication: {
        // The last replacement decides what is missing on the meter.
        if (!CheckedLastWrite())
            return;
        const QString lastMode = m_LastWrt.GetOpMode();
        if (lastMode == kResupply)
            ReplacementTopUp(0);
        else if (lastMode == kTopUp)
            ResupplyLastPurchase(0);
        else
            PromptBox(QStringLiteral("上次的操作类型与您选择的补卡背景不符！"), this);
        break;
    }
    default:
        break;
    }
}

CWrtRecord* CCardWriteDlg::CheckedLastWrite()
{
    auto* last = static_cast<CWrtRecord*>(m_WrtRecords.GetTail());
    if (!last) {
        PromptBox(QStringLiteral("找不到上次写卡记录！"), this);
        return nullptr;
    }
    if (last->GetWrtNum() != m_LastWrt.GetWrtNum()) {
        PromptBox(QStringLiteral("上次写卡次数校验错误！"), this);
        return nullptr;
    }
    return last;
}

void CCardWriteDlg::ReplacementTopUp(int)
{
    if (GetMainSysPara()->GetBuyUnit() == QStringLiteral("度"))
        ReplacementTopUpByEnergy();
    else
        ReplacementTopUpByMoney();
}

void CCardWriteDlg::ReplacementTopUpByEnergy()
{
    RunReplacementTopUp(SalePayment::Energy);
}

void CCardWriteDlg::ReplacementTopUpByMoney()
{
    RunReplacementTopUp(SalePayment::Money);
}

void CCardWriteDlg::RunReplacementTopUp(SalePayment payment)
{
    if (!SettleOrVoidOpenWrite(OpenWriteAction::ReplacementTopUp))
        return;
    SaleWriteDescriptor d;
    d.opMode = kTopUp;
    d.payment = payment;
    d.linkFees = false;
    // The last write stands for the lost card: the new one goes on from its
    // cumulative figures under the next write number.
    d.checks = [this](SaleWriteContext& c) {
        CWrtRecord* last = CheckedLastWrite();
        if (!last)
            return false;
        c.earlier = last;
        c.card.count = m_LastWrt.GetWrtNum();
        c.card.purchase = last->GetAccuBuy();
        c.card.use = last->GetAccuUse();
        c.card.remaining = last->GetAccuRemain();
        return true;
    };
    if (payment == SalePayment::Money)
        d.input = [this](SaleWriteContext&, PurchaseFigures& figures) { return InputReplacementPurchase(figures); };
    d.amounts = &CCardWriteDlg::OpeningAmounts;
    d.breakdown = [](const SaleWriteContext& c) {
        return OpeningBreakdown(c, QString::asprintf("补卡购电费为：%d 度\t\t\t\n\n", c.figures.Bought()));
    };
    d.cardWrite = &WriteReplacementTopUpCard;

    RunSaleWrite(d);
}

void CCardWriteDlg::ResupplyLastPurchase(int flag)
{
    // Written over an open write, the copy would move the card image past
    // it, where no read can settle it any more.
    if (!SettleOrVoidOpenWrite(OpenWriteAction::Resupply))
        return;
    const CWrtRecord* last = CheckedLastWrite();
    if (!last)
        return;
    // Keys, not rows: the offer of an owed sale reads the history again.
    int sourceIndex = last->GetWrtIndex();
    int failedIndex = 0;
    if (flag == 0) {
        // The 补卡充值2 never reached the meter: the write before it is
        // what the meter still expects.
        if (last->GetOpMode() != kTopUp) {
            PromptBox(QStringLiteral("对不起，上次操作不是直接补卡充值"), this);
            return;
        }
        const auto* source = static_cast<const CWrtRecord*>(m_WrtRecords.GetPrev(last));
        if (!source)
            throw CKvException(QStringLiteral("以前的写卡记录丢失！"));
        if (source->GetWrtNum() + 1 != m_LastWrt.GetWrtNum()) {
            PromptBox(QStringLiteral("对不起，直接补卡充值前的写卡记录丢失！"), this);
            return;
        }
        sourceIndex = source->GetWrtIndex();
        failedIndex = last->GetWrtIndex();
    }

    // A copy of the source under its own write number; nothing is paid.
    SaleWriteDescriptor d = ReissueRestoreWrite();
    d.opMode = kResupply;
    d.voidsSale = failedIndex;
    d.checks = [this, sourceIndex, failedIndex](SaleWriteContext& c) {
        c.earlier = HistoryRow(sourceIndex);
        // Voided by the confirmation: put back with it when it rolls back.
        c.voided = failedIndex ? HistoryRow(failedIndex) : nullptr;
        if (!c.earlier || (failedIndex && !c.voided)) {
            PromptBox(QStringLiteral("找不到上次写卡记录！"), this);
            return false;
        }
        return true;
    };
    d.buildRow = [copy = d.buildRow](SaleWriteContext& c, CWrtRecord& row) {
        copy(c, row);
        // The source's sale collected its fees; the copy collects nothing.
        row.SetSubFee(0);
        row.SetFixFee(0);
    };
    d.cardWrite = &WriteReplacementTopUpCard;
    if (failedIndex)
        d.beforeConfirm = [failedIndex](SaleWriteContext& c) {
            // The balance row first, as a payment holds it before the rows
            // of its sale.
            GiveVoidedTopUpBalanceBack(c, failedIndex);
            c.voided->SetVoid();
        };

    RunSaleWrite(d);
    if (!failedIndex)
        return;
    // Only money taken for the voided top-up goes back; an unpaid one was
    // owed nothing.
    CWrtRecordList stored;
    const CWrtRecord* failed = stored.LoadByWrtIndex(failedIndex);
    CClientPayList payments;
    const CClientPay* pay = payments.LoadByWrtIndex(failedIndex);
    if (failed && failed->GetStateWord() == QStringLiteral("作废") && pay) {
        const QString told = VoidedTopUpMoneyText(MoneyOfVoidedTopUp(*pay));
        if (!told.isEmpty())
            PromptBox(told, this);
    }
}

int CCardWriteDlg::OwedTopUpARestoreVoids()
{
    if (!m_pClient || GetMainSysPara()->GetStringPara(QStringLiteral("bCompWrt")) != QStringLiteral("是") ||
        m_LastWrt.GetOpMode() != kTopUp)
        return 0;
    // The restore's own checks: the history's last write is the top-up under
    // the card image's write number.
    FillWriteHistory();
    const auto* last = static_cast<const CWrtRecord*>(m_WrtRecords.GetTail());
    if (!last || last->GetOpMode() != kTopUp || last->GetWrtNum() != m_LastWrt.GetWrtNum())
        return 0;
    CWrtRecordList owed;
    CSaleWriteEngine::LoadUnpaidWrites(*m_pMeter, owed);
    for (int i = 0; i < owed.GetCount(); ++i)
        if (owed.At(i)->GetWrtIndex() == last->GetWrtIndex())
            return last->GetWrtIndex();
    return 0;
}

CWrtRecord* CCardWriteDlg::HistoryRow(int wrtIndex)
{
    for (int i = 0; i < m_WrtRecords.GetCount(); ++i) {
        CWrtRecord* row = m_WrtRecords.At(i);
        if (row->GetWrtIndex() == wrtIndex)
            return row;
    }
    return nullptr;
}
