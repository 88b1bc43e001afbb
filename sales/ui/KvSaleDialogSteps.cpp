/*
 * Steps shared by the sales dialogs: the price shares of a write, the purchase input with a
 * proposed transmission loss, the message for a purchase result, taking payment by energy or by
 * money with its change, and numbering and printing the receipt. Each step is a free function that
 * takes the parent widget and hands its results back through reference parameters or its return
 * value. A payment step runs only after the card is written, so its dialog cannot be left
 * unconfirmed. Receipt printing numbers the sale first and only then lays out and previews the
 * document.
 */
#include "KvSaleDialogSteps.h"

#include "CAdoConnection.h"
#include "CCardClassifier.h"
#include "CCliBalance.h"
#include "CClientPay.h"
#include "CInvoiceNoDlg.h"
#include "CKvException.h"
#include "CKvExtList2.h"
#include "CNumEdit.h"
#include "CPaymentDlg.h"
#include "CPreLastWrt.h"
#include "CPriceVer.h"
#include "CPrintPreviewDlg.h"
#include "CPurchaseInputDlg.h"
#include "CReceiptDocument.h"
#include "CSysPara.h"
#include "CWrtPrice.h"
#include "KvDialogRunner.h"
#include "KvFieldTexts.h"
#include "KvMessage.h"
#include "KvPrinterPaper.h"
#include "KvReceiptLayout.h"
#include "KvSaleReceipt.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <cmath>
#include <cstdlib>

void KvBuildWrtPrices(const CKvExtList2* list, std::vector<CWrtPrice>& shares)
{
    const int count = list->GetItemCount();
    // An empty price list throws before `shares` is touched, so the caller's vector keeps its old
    // contents.
    if (count < 1)
        throw CKvException(QStringLiteral("没有电价！"));
    shares.assign(count, CWrtPrice());
    for (int i = 0; i < count; ++i) {
        const auto* price = static_cast<const CPriceVer*>(list->GetRowObject(i));
        // A row with no price object gets index -1; the percent comes from column 3 of the same
        // row.
        shares[i].SetPriceIndex(price ? price->GetPriceIndex() : -1);
        shares[i].SetPricePercent(CCardClassifier::CellInt(list->GetItemText(i, 3)));
    }
}

bool KvRunPurchaseInput(QWidget* parent, const CPreLastWrt& image, double monthly, const QString& caption,
                        const QString& unit, double& amount, double& transLoss, int& subsidy)
{
    // Whole days since the meter's last card write, both at midnight.
    const QDateTime last(image.GetWrtTime().date(), QTime(0, 0));
    // The absolute value keeps the day count non-negative whichever of the two dates is later.
    const int days = std::abs(DaysBetween(last, GetServerDate()));
    // DefaultTransLoss is told whether the parameters charge transmission loss, so the proposal
    // can depend on it.
    const bool charged = GetMainSysPara()->GetTransLossFlag() == kTextYes;

    CPurchaseInputDlg dialog(parent, caption);
    dialog.m_strTransLoss = QString::asprintf("%0.1f", DefaultTransLoss(days, monthly, charged));
    dialog.m_strPurchase = QStringLiteral("0");
    dialog.m_strSubsidy = QStringLiteral("0");
    dialog.m_strUnit = unit;
    // Shows the daily rate behind the proposal; a monthly 45 shows "45.0 / 30".
    dialog.m_strFormula = QString::asprintf("%0.1f / 30", monthly);
    // On cancel, amount, transLoss and subsidy keep the caller's values.
    if (RunOperatorDialog(dialog) != IDOK)
        return false;
    amount = CNumEdit::TextToDouble(dialog.m_strPurchase);
    transLoss = CNumEdit::TextToDouble(dialog.m_strTransLoss);
    subsidy = CCardClassifier::CellInt(dialog.m_strSubsidy);
    return true;
}

int KvPurchaseOutcome(QWidget* parent, PurchaseResult result, const QString& tooLittle, const QString& subsidyShort)
{
    QString refusal;
    switch (result) {
    case PurchaseResult::Ok:
        // Only Ok returns 1; every other result is shown to the operator and returns 0.
        return 1;
    case PurchaseResult::SubsidyTooLarge:
        refusal = QStringLiteral("申购量太小，无法满足补助量！");
        break;
    case PurchaseResult::TooLittle:
        refusal = tooLittle;
        break;
    case PurchaseResult::SubsidyShort:
        // A caller that passes no subsidy-short text gets the too-little text instead.
        refusal = subsidyShort.isEmpty() ? tooLittle : subsidyShort;
        break;
    case PurchaseResult::OutOfRange:
        refusal = QStringLiteral("写卡量超出有效值范围！");
        break;
    }
    PromptBox(refusal, parent);
    return 0;
}

void KvHandChange(QWidget* parent, double& change)
{
    // Change that rounds to zero cents is neither cleared nor shown.
    if (RoundAmount(change * 100) == 0)
        return;
    // With the change flag set to yes, the change is set to 0 without a message; otherwise the
    // amount is shown.
    if (GetMainSysPara()->GetChangeFlag() == kTextYes)
        change = 0;
    else
        PromptBox(QString::asprintf("应找零: %0.2f元", change), parent);
}

namespace {

// Dialog 173 until it is confirmed: the operator cannot leave a payment once
// the card is written.
void RunPaymentDialog(CPaymentDlg& dialog)
{
    while (RunOperatorDialog(dialog) != IDOK) {
    }
}

QString PaymentCaption(double due)
{
    return RoundAmount(due * 100) < 0 ? QStringLiteral("输入退款额") : QStringLiteral("输入交款额");
}

void SetPaymentLabels(CPaymentDlg& dialog, double due)
{
    const bool refund = RoundAmount(due * 100) < 0;
    dialog.m_strLabel1 = refund ? QStringLiteral("应退款：") : QStringLiteral("应付款：");
    dialog.m_strLabel2 = refund ? QStringLiteral("退款额：") : QStringLiteral("交款额：");
}

} // namespace

void KvTakePaymentByEnergy(QWidget* parent, double due, double& change, double& paid, const QString& mode,
                           RefundRule rule)
{
    for (;;) {
        CPaymentDlg dialog(parent, PaymentCaption(due));
        SetPaymentLabels(dialog, due);
        dialog.m_strDue = MoneyText(std::fabs(due));
        dialog.m_strPaid = dialog.m_strDue;
        dialog.m_strMode = mode;
        RunPaymentDialog(dialog);
        // As the dialog read it: a typed payment is 0 or more, a refund's
        // read-only field holds the amount shown.
        paid = CNumEdit::TextToDouble(dialog.m_strPaid);
        // A refused payment reopens a freshly made dialog, so the paid field is filled with the
        // due amount again rather than the operator's last entry.
        const PaymentCheck check = CheckPayment(due, paid, rule);
        if (!check.refusal.isEmpty()) {
            PromptBox(check.refusal, parent);
            continue;
        }
        change = check.change;
        // The change that CheckPayment worked out passes through the change-flag rule before it
        // reaches the caller.
        KvHandChange(parent, change);
        return;
    }
}

void KvTakePaymentByMoney(QWidget* parent, double due, double& change, double money)
{
    CPaymentDlg dialog(parent, PaymentCaption(due));
    SetPaymentLabels(dialog, due);
    dialog.m_strDue = MoneyText(std::fabs(due));
    dialog.m_strPaid = MoneyText(money);
    // The paid amount is the given money; `change` is not worked out here, only passed through the
    // change-flag rule as the caller set it.
    RunPaymentDialog(dialog);
    KvHandChange(parent, change);
}

void KvPrintReceipt(QWidget* parent, CClientPay& pay, CCliBalance& balance, CReceiptDocument& receipt,
                    const std::function<void()>& fill)
{
    CSysPara* para = GetMainSysPara();
    const bool automatic = para->GetInvoiceNoMode() == QStringLiteral("自动");
    // Automatic numbering comes before the print-flag test, so the sale gets its number even when
    // nothing is printed.
    if (automatic)
        NumberSaleReceipt(pay, balance);
    if (para->GetPrintFlag() != kTextYes)
        return;
    // A typed receipt number is asked for only when printing, and it is committed at once; a
    // missing layout afterwards leaves the stored number in place.
    if (!automatic) {
        CInvoiceNoDlg dialog(parent, QStringLiteral("输入票据号"));
        RunOperatorDialog(dialog);
        CAdoTransaction transaction(*GetMainDatabase());
        StoreSaleReceiptNo(pay, balance, dialog.GetInvoiceNo());
        transaction.Commit();
    }

    int width = 0;
    int length = 0;
    // Without the receipt layout the operator is told and nothing is printed.
    if (!LoadReportPageSize(*GetLocalDatabase(), CReceiptDocument::ReceiptLayoutId, width, length)) {
        PromptBox(QStringLiteral("票据格式不存在！"), parent);
        return;
    }
    // The layout keeps its page length negative (each copy lies lower).
    SetPrinterPaper(3, static_cast<short>(std::abs(length) / 10), static_cast<short>(std::abs(width) / 10));
    // The copy count is set before `fill`, so the caller's filler sees it.
    receipt.SetReceiptCount(CReceiptValues::CopiesPerReceipt(para->GetInvoiceNum()));
    fill();

    CPrintPreviewDlg preview(nullptr);
    preview.SetPrintJob(&receipt);
    // The preview is modal; the function returns only after it closes.
    RunOperatorDialog(preview);
}

QList<QStringList> KvReceiptPriceRows(const CKvExtList2* list)
{
    QList<QStringList> prices;
    for (int row = 0; row < list->GetItemCount(); ++row)
        prices << QStringList{list->GetItemText(row, 1), list->GetItemText(row, 0), list->GetItemText(row, 2),
                              list->GetItemText(row, 3)};
    return prices;
}
