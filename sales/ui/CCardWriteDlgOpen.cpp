// The account opening of the card dialog: the first card of a meter with a
// first purchase, run by the sale write sequence with the opening's own
// steps (reading, history shift, carrier, open card).

#include "CCardWriteDlg.h"

#include "CAdoConnection.h"
#include "CCardClassifier.h"
#include "CCardWriter.h"
#include "CCarrierLink.h"
#include "CCliPre.h"
#include "CClient.h"
#include "CHandRead.h"
#include "CHandReadBase.h"
#include "CKvExtList2.h"
#include "CMeterUsedDlg.h"
#include "CNumEdit.h"
#include "COperator.h"
#include "CReceiptDocument.h"
#include "CSaleSettlement.h"
#include "CurrentOperator.h"
#include "KvFieldTexts.h"
#include "KvSaleReceipt.h"
#include "CSysPara.h"
#include "CWrtPrice.h"
#include "KvDialogRunner.h"
#include "KvMessage.h"
#include "KvSaleDialogSteps.h"
#include "KvSaleWriteMembers.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <memory>

namespace {

// Rows of the lists the purchase reads.
constexpr int kTypeInnerMul = 3;
// Row indices into m_archiveList: column 1 of these rows holds the line-loss percentage, the CT
// and the PT. TotalMultiplier, LineLossPercent and the receipt header all read them.
constexpr int kArchiveLineLoss = 1;
constexpr int kArchiveCt = 3;
constexpr int kArchivePt = 4;

// The receipt value a sale fills with the total of its manual fees (代收费).
constexpr int kReceiptManualFees = 26;

// The reading step of an infrared opening in kWh.
struct OpeningReading
{
    // The loaded list is kept in the struct next to base, which LoadByMeterNo returned from it.
    // The struct outlives both the checks step and beforeConfirm, so base can still be used when
    // the reading base is reset.
    std::unique_ptr<CHandReadBaseList> bases;
    CHandReadBase* base = nullptr;
    bool hasReading = false; // the meter had a previous reading
    // This is the base's ThisRead, or 0 when that reading rounds to -1. used is the operator's
    // entry and is never lower than previous once hasReading is set.
    double previous = 0;
    double used = 0;
};

} // namespace

// Only the meter number is filled; every other field keeps its default value.
SaleCard CCardWriteDlg::ReadSaleCard() const
{
    SaleCard card;
    card.meterNo = m_pMeter->GetMeterNo();
    return card;
}

// This is the product of column 1 of the inner-multiplier, CT and PT rows. For example, an inner
// multiplier of 1, CT 50 and PT 10 gives 1 × 50 × 10 = 500.
int CCardWriteDlg::TotalMultiplier() const
{
    const auto cell = [](const CKvExtList2* list, int row) { return CCardClassifier::CellInt(list->GetItemText(row, 1)); };
    return cell(m_typeList, kTypeInnerMul) * cell(m_archiveList, kArchiveCt) * cell(m_archiveList, kArchivePt);
}

// The line-loss percentage is parsed from the text in column 1 of the archive row.
double CCardWriteDlg::LineLossPercent() const
{
    return CNumEdit::TextToDouble(m_archiveList->GetItemText(kArchiveLineLoss, 1));
}

// Both totals are zeroed and left at zero, so a caller sees no earlier bought or free energy.
void CCardWriteDlg::GetHistoryTotals(int& bought, int& free) const
{
    bought = 0;
    free = 0;
}

// Both sums are zeroed and left at zero: no sub or fee charges are counted here.
void CCardWriteDlg::SumFeeLists(double& subCharges, double& feeCharges) const
{
    subCharges = 0;
    feeCharges = 0;
}

// A cancelled input dialog returns 0. The transformer loss starts from the meter's TTWaste, and
// line loss is applied only when the system flag reads kTextYes. The second argument is ignored.
int CCardWriteDlg::InputPurchaseByEnergy(PurchaseFigures& figures, int)
{
    double amount = 0;
    double transLoss = 0;
    int subsidy = 0;
    if (!KvRunPurchaseInput(this, m_LastWrt, m_pMeter->GetTTWaste(), QStringLiteral("输入申购量"),
                            QStringLiteral("度"), amount, transLoss, subsidy))
        return 0;
    const bool lineLoss = GetMainSysPara()->GetLineLossFlag() == kTextYes;
    return KvPurchaseOutcome(this, PurchaseByEnergy(figures, amount, transLoss, subsidy, LineLossPercent(), lineLoss),
                             QString());
}

// The money is converted at m_WeightedPrice. The two messages cover money that cannot pay the
// transformer loss and money that cannot meet the subsidy.
int CCardWriteDlg::InputPurchaseByMoney(PurchaseFigures& figures)
{
    double money = 0;
    double transLoss = 0;
    int subsidy = 0;
    if (!KvRunPurchaseInput(this, m_LastWrt, m_pMeter->GetTTWaste(), QStringLiteral("输入申购量"),
                            QStringLiteral("元"), money, transLoss, subsidy))
        return 0;
    const bool lineLoss = GetMainSysPara()->GetLineLossFlag() == kTextYes;
    return KvPurchaseOutcome(
        this, PurchaseByMoney(figures, money, transLoss, subsidy, LineLossPercent(), lineLoss, m_WeightedPrice),
        QStringLiteral("金额太少，不足以支付变损！"), QStringLiteral("金额太少，无法满足补助量！"));
}

// The system buy unit decides both the unit shown in the dialog and the path taken: 元 goes to the
// money replacement at m_WeightedPrice, and any other unit goes to the energy replacement.
int CCardWriteDlg::InputReplacementPurchase(PurchaseFigures& figures)
{
    const QString unit = GetMainSysPara()->GetBuyUnit();
    double entered = 0;
    double transLoss = 0;
    int subsidy = 0;
    if (!KvRunPurchaseInput(this, m_LastWrt, m_pMeter->GetTTWaste(), QStringLiteral("输入申购量"), unit, entered,
                            transLoss, subsidy))
        return 0;
    const bool lineLoss = GetMainSysPara()->GetLineLossFlag() == kTextYes;
    const PurchaseResult result =
        unit == QStringLiteral("元")
            ? PurchaseReplacementByMoney(figures, entered, transLoss, subsidy, LineLossPercent(), lineLoss,
                                         m_WeightedPrice)
            : PurchaseReplacementByEnergy(figures, entered, transLoss, subsidy, LineLossPercent(), lineLoss);
    return KvPurchaseOutcome(this, result, QStringLiteral("金额太少，不足以支付变损！"));
}

// It always returns 0.
int CCardWriteDlg::InputPurchaseRemote(PurchaseFigures&)
{
    return 0;
}

void CCardWriteDlg::BuildWrtPrices(std::vector<CWrtPrice>& shares)
{
    KvBuildWrtPrices(m_priceList, shares);
}

// The fees of this client that belong to the sale are loaded, then linked to that sale.
void CCardWriteDlg::LinkFeesToSale(const CWrtRecord& sale)
{
    CSaleFeesOfWrite fees;
    fees.Load(m_pClient->GetClientNo(), sale);
    fees.LinkTo(sale);
}

void CCardWriteDlg::PrintReceipt(CWrtRecord& sale, CClientPay& pay)
{
    // m_pPrintJob is treated as a CReceiptDocument. FillReceipt is passed as the callback that
    // fills its values for this sale.
    KvPrintReceipt(this, pay, m_Balance, *static_cast<CReceiptDocument*>(m_pPrintJob), [&] { FillReceipt(sale); });
}

// With no current operator the name is left empty. The price name is the first cell of the price
// list, or empty when the list has no rows.
void CCardWriteDlg::FillReceipt(const CWrtRecord& sale)
{
    const COperator* op = GetCurrentOperator();
    SaleReceiptHeader header;
    header.client = m_pClient;
    header.meter = m_pMeter;
    header.ct = m_archiveList->GetItemText(kArchiveCt, 1);
    header.pt = m_archiveList->GetItemText(kArchivePt, 1);
    header.innerMul = m_typeList->GetItemText(kTypeInnerMul, 1);
    header.operatorName = op ? op->GetOperatorName() : QString();
    header.sale = &sale;
    header.balance = &m_Balance;
    header.printTime = GetServerTime();
    header.priceName = m_priceList->GetItemCount() > 0 ? m_priceList->GetItemText(0, 0) : QString();
    // A sale of the sales dialog settled here prints the fees it holds as
    // that dialog prints them; the dialog's own writes collect none (a write
    // voided under their write number may still hold its own), and leave
    // 代收费 empty.
    const bool collectsFees = SettledWrite(sale.GetOpMode()).linkFees;
    // When the sale does not collect fees, fees stays unloaded, and its totals and rows are what
    // an empty object gives.
    CSaleFeesOfWrite fees;
    if (collectsFees)
        fees.Load(m_pClient->GetClientNo(), sale);
    header.manualFees = fees.ManualFeesTotal();
    QStringList common = SaleReceiptCommon(header);
    // The manual-fee slot is blanked after SaleReceiptCommon has built the list, so any value it
    // put there is dropped.
    if (!collectsFees)
        common[kReceiptManualFees] = QString();
    auto* receipt = static_cast<CReceiptDocument*>(m_pPrintJob);
    FillSaleReceipt(receipt->Values(), common, KvReceiptPriceRows(m_priceList), fees.ReceiptSubRows(),
                    BuildFeeSummary(fees.ReceiptFeeLines()));
}

// ---------------------------------------------------------------- opening

bool CCardWriteDlg::WriteOpenAccount(const QString&)
{
    // The opening moves every write of the meter below the new account,
    // where no read can settle an open one any more.
    if (!SettleOrVoidOpenWrite(OpenWriteAction::Opening))
        return true;
    // IC key cards take the IC opening, which also writes the limit and thresholds. Every other
    // card type takes the plain open card.
    if (m_CardType == QStringLiteral("IC钥匙卡"))
        OpenIcAccount();
    else
        OpenAccount();
    // It reports true on every path, including one where the opening was not run.
    return true;
}

void CCardWriteDlg::OpenAccount()
{
    // The opening is by energy when the system buy unit is 度, and by money otherwise.
    RunOpening(false, GetMainSysPara()->GetBuyUnit() == QStringLiteral("度"));
}

void CCardWriteDlg::OpenIcAccount()
{
    RunOpening(true, GetMainSysPara()->GetBuyUnit() == QStringLiteral("度"));
}

// The defaults are replaced only for an energy sale with a nonzero rate. For example, fee 120,
// prePay 30 and balance 15 give total = due = duePaid = 150 and newBalance = 45.
void CCardWriteDlg::OpeningAmounts(SaleWriteContext& c)
{
    CSaleWriteEngine::DefaultAmounts(c);
    if (c.descriptor->payment == SalePayment::Energy && c.rate != 0) {
        // The withholding is paid at the counter and credited; the old
        // balance pays nothing.
        SaleAmounts& a = c.amounts;
        a.total = a.due = a.fee + a.prePay;
        a.newBalance = c.balance + a.prePay;
        c.duePaid = a.due;
    }
}

// The caller supplies the first line. The withholding line appears only for energy sales, and the
// final sum is due for energy and fee for money.
QString CCardWriteDlg::OpeningBreakdown(const SaleWriteContext& c, const QString& firstLine)
{
    const bool energy = c.descriptor->payment == SalePayment::Energy;
    QString text = firstLine;
    text += QString::asprintf("补助电量为：%d 度\n\n", c.figures.subsidy);
    text += QString::asprintf("根据线损计算方法，另计线损：%0.1f度\n\n", c.figures.lineLoss);
    text += QString::asprintf("根据变压器使用情况，另计变损：%0.1f度\n\n", c.figures.transLoss);
    text += QString::asprintf("应缴电费：%0.2f 元\n\n", c.amounts.fee);
    if (energy)
        text += QString::asprintf("应缴预提：%0.2f 元\n\n", c.amounts.prePay);
    text += QStringLiteral("用户余额：%1元\n\n").arg(BalanceText(c.balance));
    text += QString::asprintf("本次应收款为：%.2f元\n\n继续吗？", energy ? c.amounts.due : c.amounts.fee);
    return text;
}

void CCardWriteDlg::RunOpening(bool ic, bool byEnergy)
{
    // Only a non-IC opening by energy attaches the reading check, the carrier step and the
    // reading-base reset.
    const bool withReading = !ic && byEnergy;
    OpeningReading reading;
    const QString meterNo = m_pMeter->GetMeterNo();
    const QString clientNo = m_pClient->GetClientNo();
    // Every earlier write of the meter and the user moves below the new one.
    const int shift = m_LastWrt.GetWrtNum() + 100;

    // Limit and thresholds come from the meter, accumulation starts over, and no fees are linked
    // to the opening sale.
    SaleWriteDescriptor d;
    d.opMode = QStringLiteral("开户");
    d.payment = byEnergy ? SalePayment::Energy : SalePayment::Money;
    d.limitFrom = SaleLimitSource::Meter;
    d.thresholdsFrom = SaleLimitSource::Meter;
    d.accumulation = SaleAccumulation::Restart;
    d.linkFees = false;

    if (withReading) {
        // The check fails when the meter has no reading base. A previous reading that rounds to -1
        // means there is none, so the dialog is skipped and hasReading stays false.
        d.checks = [&](SaleWriteContext&) {
            reading.bases = std::make_unique<CHandReadBaseList>();
            reading.base = reading.bases->LoadByMeterNo(meterNo);
            if (!reading.base) {
                PromptBox(QStringLiteral("该表没有抄表档案！"), this);
                return false;
            }
            reading.previous = reading.base->GetThisRead();
            if (RoundAmount(reading.previous) == -1) {
                reading.previous = 0;
                reading.used = 0;
                return true;
            }
            CMeterUsedDlg dialog(this, QStringLiteral("请输入表上已用电量"));
            if (RunOperatorDialog(dialog) != IDOK)
                return false;
            reading.used = CNumEdit::TextToDouble(dialog.m_strUsed);
            // The rounded values are compared, so a difference that vanishes in rounding passes.
            if (RoundAmount(reading.used) < RoundAmount(reading.previous)) {
                PromptBox(QStringLiteral("表上已用量不应小于上次表上已用量！"), this);
                return false;
            }
            reading.hasReading = true;
            return true;
        };
    }
    d.amounts = &CCardWriteDlg::OpeningAmounts;
    d.breakdown = [](const SaleWriteContext& c) {
        return OpeningBreakdown(c, QString::asprintf("开户购电量为：%d 度\t\t\t\n\n", c.figures.Bought()));
    };
    // The new row takes write number 0, which places it above every shifted number.
    d.fillRow = [](SaleWriteContext&, CWrtRecord& row) { row.SetWrtNum(0); };
    if (withReading) {
        // The carrier hears of the reopened account before anything is stored:
        // a refusal leaves no trace.
        d.agreed = [&](SaleWriteContext&) {
            // Without a previous reading the carrier is not asked, and the step agrees.
            if (!reading.hasReading)
                return true;
            CCarrierLink carrier;
            return carrier.ReOpenAccount(meterNo, reading.used);
        };
    }
    // Writes and sub-readings of the meter, and fixed fees, manual items and other items of the
    // client, are all moved down by shift. The CliSub rows matched by the end date in the query
    // have their WrtNum set to 0 instead of shifted.
    d.withRow = [&](SaleWriteContext&) {
        CAdoConnection& db = *GetMainDatabase();
        const QString failed = QStringLiteral("开户失败！");
        // Every statement reports the same failure text.
        db.Execute(KvFormatSql("update WrtRecord set WrtNum = WrtNum - %d where MeterNo = '%s'", shift, meterNo),
                   failed);
        db.Execute(KvFormatSql("update CliSub set WrtNum = 0 where MeterNo = '%s' and \t\t\tEndDate = "
                               "CDate('2050-12-31')",
                               meterNo),
                   failed);
        db.Execute(KvFormatSql("update SubRead set WrtNum = WrtNum - %d where \t\t\tCliSubIndex in (select "
                               "CliSubIndex from CliSub where MeterNo = '%s')",
                               shift, meterNo),
                   failed);
        db.Execute(KvFormatSql("update FixFee set WrtNum = WrtNum - %d where \t\t\tCliFixIndex in (select "
                               "CliFixIndex from CliFix where ClientNo = '%s')",
                               shift, clientNo),
                   failed);
        db.Execute(KvFormatSql("update ManItem set WrtNum = WrtNum - %d where \t\t\tClientNo = '%s'", shift, clientNo),
                   failed);
        db.Execute(
            KvFormatSql("update OtherItem set WrtNum = WrtNum - %d where \t\t\tClientNo = '%s'", shift, clientNo),
            failed);
    };
    if (ic) {
        // The limit text is parsed once here and captured by value for the IC card write.
        const int limit = CCardClassifier::CellInt(m_pMeter->GetLimitValue());
        d.cardWrite = [limit](CCardWriter& writer, const CWrtRecord& row, QString& result) {
            return writer.WriteIcOpenCard(row.GetMeterNo(), row.GetWrtValue(), limit, row.GetAlarmShold(),
                                          row.GetCloseShold(), result);
        };
    } else {
        d.cardWrite = [](CCardWriter& writer, const CWrtRecord& row, QString& result) {
            return writer.WriteOpenCard(row.GetMeterNo(), row.GetWrtValue(), result);
        };
    }
    if (withReading) {
        d.beforeConfirm = [&](SaleWriteContext& c) {
            // When a reading exists, it is archived with real use = (used − previous) × totalMul.
            // For example, readings of 1200 and 1350 with totalMul 40 give 6000. The base is then
            // reset to 0 and 0 in every case.
            CHandReadBase& base = *reading.base;
            const QDateTime now = GetServerTime();
            if (reading.hasReading) {
                CHandRead archived;
                archived.SetMeterNo(meterNo);
                archived.SetCliPreIndex(m_pMeter->GetCliPreIndex());
                archived.SetMul(c.totalMul);
                archived.SetLastRead(reading.previous);
                archived.SetThisRead(reading.used);
                archived.SetRealUse((reading.used - reading.previous) * c.totalMul);
                archived.SetLastReadTime(base.GetThisReadTime());
                archived.SetThisReadTime(now);
                archived.SetState(CKvPersistance::StateNew);
                archived.Save();
            }
            // The old this-read time becomes the last-read time, and the server time becomes the
            // new this-read time.
            base.SetLastReadTime(base.GetThisReadTime());
            base.SetThisReadTime(now);
            base.SetLastRead(0);
            base.SetThisRead(0);
            base.SetState(CKvPersistance::StateChanged);
            base.Save();
        };
    }

    // The lambdas hold references to reading, meterNo, clientNo and shift, which are locals of
    // this method, so d must not be kept past this call.
    RunSaleWrite(d);
}
