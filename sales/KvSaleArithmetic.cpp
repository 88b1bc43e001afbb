/*
 * Turns a purchase input (kWh, money or a remote payment) into card units on the figures'
 * multiplier, works out what the sale charges and leaves on the balance, and builds the breakdown
 * text and the cash check the counter shows. Each purchase function checks the multiplier and
 * input, searches or divides for the unit count, and writes the figures through Fill only when it
 * returns Ok, so a refused purchase leaves them as they were. The amount functions read figures a
 * purchase has filled. Money is compared in whole cents through Cents.
 */
#include "KvSaleArithmetic.h"

#include "KvReportText.h"
#include "KvUtil.h"

#include <algorithm>
#include <cmath>

namespace {

// The figures of n units bought on the figures' multiplier.
void Fill(PurchaseFigures& figures, int n, int subsidy, double entered, double lineLossPercent, bool lineLossCharged,
          double transLoss)
{
    figures.writtenUnits = n;
    // 12 units on a multiplier of 30 make 360 kWh.
    figures.totalEnergy = n * figures.totalMul;
    figures.subsidy = subsidy;
    figures.entered = entered;
    // Line loss is charged on the bought kWh only, the subsidy left out.
    figures.lineLoss = LineLossOf(figures.totalEnergy - subsidy, lineLossPercent, lineLossCharged);
    figures.transLoss = transLoss;
}

// Money in whole cents, beyond the int range too.
double Cents(double amount)
{
    // The result is in cents, not money: callers that want money back multiply by 0.01, as
    // EnergyCharge does.
    return RoundAmountValue(amount * 100);
}

// The first n in 0..kMaxWrittenUnits + 1 whose cost exceeds `available`
// (or reaches it, when `reachingStops`), minus one; kMaxWrittenUnits + 1 when
// even that many units are affordable (a price of 0 would otherwise never stop).
template <class Cost> int AffordableUnits(double available, Cost cost, bool reachingStops = false)
{
    // A linear search from 0 units; a cost already above `available` at 0 units returns -1, which
    // callers read as TooLittle.
    for (int n = 0; n <= kMaxWrittenUnits + 1; ++n) {
        const double c = cost(n);
        if (c > available || (reachingStops && c == available))
            return n - 1;
    }
    // Callers read a result above kMaxWrittenUnits as OutOfRange.
    return kMaxWrittenUnits + 1;
}

// The purchase by kWh: the units the amount and the subsidy make on the
// multiplier; a subsidy beyond them is refused, or lowered to them when
// `lowerSubsidy`.
PurchaseResult EnergyPurchase(PurchaseFigures& figures, double amount, double transLoss, int subsidy,
                              double lineLossPercent, bool lineLossCharged, bool lowerSubsidy)
{
    const int m = figures.totalMul;
    if (m <= 0)
        return PurchaseResult::OutOfRange;
    // Less than nothing bought never meets a subsidy, whether or not it is
    // lowered: -0.5 kWh would otherwise make 0 units, stored as bought.
    if (amount < 0)
        return PurchaseResult::SubsidyTooLarge;
    // Subsidy 50, amount 100, multiplier 30: trunc(150 / 30) = 5 units, 150 kWh.
    const double units = std::trunc((static_cast<double>(subsidy) + amount) / m);
    // Subsidy 50, amount 0, multiplier 30: 1 unit makes 30 kWh, below the subsidy, so it is
    // refused unless the subsidy is lowered.
    if (units * m < subsidy && !lowerSubsidy)
        return PurchaseResult::SubsidyTooLarge;
    if (units > kMaxWrittenUnits)
        return PurchaseResult::OutOfRange;
    const int n = static_cast<int>(units);
    // With a lowered subsidy the example above stores a subsidy of 30, all of the unit's kWh.
    Fill(figures, n, std::min(subsidy, n * m), amount, lineLossPercent, lineLossCharged, transLoss);
    return PurchaseResult::Ok;
}

} // namespace

double DefaultTransLoss(int days, double monthlyLoss, bool charged)
{
    // 15 days at a monthly loss of 60 kWh make about 30 kWh.
    return charged ? days * monthlyLoss * kDayOfMonth : 0.0;
}

double LineLossOf(int bought, double percent, bool charged)
{
    return charged ? bought * percent * 0.01 : 0.0;
}

PurchaseResult PurchaseByEnergy(PurchaseFigures& figures, double amount, double transLoss, int subsidy,
                                double lineLossPercent, bool lineLossCharged)
{
    return EnergyPurchase(figures, amount, transLoss, subsidy, lineLossPercent, lineLossCharged, false);
}

PurchaseResult PurchaseByMoney(PurchaseFigures& figures, double money, double transLoss, int subsidy,
                               double lineLossPercent, bool lineLossCharged, double price)
{
    const int m = figures.totalMul;
    if (m <= 0)
        return PurchaseResult::OutOfRange;
    // Negative money would be taken from the balance while the payment
    // records it as paid at the counter.
    if (money < 0)
        return PurchaseResult::TooLittle;
    // The balance counts toward the purchase as well as the money paid.
    const double available = Cents(money + figures.balance);
    const int n = AffordableUnits(available, [&](int units) {
        // For small unit counts the bought kWh can be negative when the subsidy exceeds them; such
        // a result is refused afterwards as SubsidyShort.
        const int bought = units * m - subsidy;
        const double line = LineLossOf(bought, lineLossPercent, lineLossCharged);
        return Cents((((bought + line) + transLoss) * price + figures.feeCharges) + figures.subCharges);
    });
    if (n > kMaxWrittenUnits)
        return PurchaseResult::OutOfRange;
    if (n < 0)
        return PurchaseResult::TooLittle;
    // The most affordable units do not reach the subsidy, so no kWh would be bought.
    if (n * m - subsidy < 0)
        return PurchaseResult::SubsidyShort;
    Fill(figures, n, subsidy, money, lineLossPercent, lineLossCharged, transLoss);
    return PurchaseResult::Ok;
}

PurchaseResult PurchaseReplacementByMoney(PurchaseFigures& figures, double money, double transLoss, int subsidy,
                                          double lineLossPercent, bool lineLossCharged, double price)
{
    const int m = figures.totalMul;
    if (m <= 0)
        return PurchaseResult::OutOfRange;
    if (money < 0)
        return PurchaseResult::TooLittle;
    // Unlike PurchaseByMoney, no rounding to cents and no fees or sub-meter charges in the cost.
    const double available = figures.balance + money;
    const int n = AffordableUnits(
        available,
        [&](int units) {
            const int bought = units * m - subsidy;
            return (bought + LineLossOf(bought, lineLossPercent, lineLossCharged) + transLoss) * price;
        },
        true);
    if (n > kMaxWrittenUnits)
        return PurchaseResult::OutOfRange;
    if (n < 0)
        return PurchaseResult::TooLittle;
    Fill(figures, n, subsidy, money, lineLossPercent, lineLossCharged, transLoss);
    return PurchaseResult::Ok;
}

PurchaseResult PurchaseReplacementByEnergy(PurchaseFigures& figures, double amount, double transLoss, int subsidy,
                                           double lineLossPercent, bool lineLossCharged)
{
    return EnergyPurchase(figures, amount, transLoss, subsidy, lineLossPercent, lineLossCharged, true);
}

PurchaseResult PurchaseRemote(PurchaseFigures& figures, double paid, double price)
{
    const int m = figures.totalMul;
    if (m <= 0)
        return PurchaseResult::OutOfRange;
    const double available = Cents(figures.balance + paid);
    const int n = AffordableUnits(available, [&](int units) {
        // Casting before multiplying keeps units x multiplier out of int arithmetic.
        return Cents(((static_cast<double>(units) * m * price) + figures.feeCharges) + figures.subCharges);
    });
    if (n > kMaxWrittenUnits)
        return PurchaseResult::OutOfRange;
    if (n < 0)
        return PurchaseResult::TooLittle;
    // A remote purchase records no subsidy, line loss or transformer loss.
    Fill(figures, n, 0, paid, 0, false, 0);
    return PurchaseResult::Ok;
}

double EnergyCharge(int bought, double lineLoss, double transLoss, double price)
{
    // Money rounded to whole cents: a charge of 12.345 becomes 1234 or 1235 cents, then back to
    // money.
    return Cents((transLoss + lineLoss + bought) * price) * 0.01;
}

namespace {

// A sale by kWh once its energy charge is known: with `prePay` withheld
// when `withholding`.
SaleAmounts EnergyAmountsOf(double fee, bool withholding, double prePay, double fs, double ff, double balance,
                            SaleDueTest test)
{
    SaleAmounts a;
    a.fee = fee;
    if (!withholding) {
        a.prePay = 0;
        // Without withholding the balance pays the energy charge as well as the sub-meters and
        // fees.
        a.total = ff + fs + a.fee;
        const double owed = Cents(a.total - balance);
        // At an owed amount of exactly 0 cents, Positive leaves nothing due and a balance of 0,
        // while NonNegative takes the tiny difference as due.
        if (test == SaleDueTest::Positive ? owed > 0 : owed >= 0) {
            a.due = a.total - balance;
            a.newBalance = 0;
        } else {
            a.due = 0;
            // Balance 100 and total 80 leave 20, kept in whole cents.
            a.newBalance = Cents(balance - a.total) * 0.01;
        }
        return a;
    }
    // The balance pays the sub-meters and fees as far as it reaches; energy
    // and withholding are paid at the counter, the withholding credited.
    a.prePay = prePay;
    // Balance 50, sub-meters 10, fees 20: 20 is left, so the counter takes withholding and fee and
    // the balance becomes 20 plus the withholding. With a balance of 10, left is -20, the counter
    // also takes those 20, and the balance is the withholding alone.
    const double left = balance - fs - ff;
    if (left > 0) {
        a.total = a.due = a.prePay + a.fee;
        a.newBalance = left + a.prePay;
    } else {
        a.total = a.due = a.prePay + a.fee - left;
        a.newBalance = a.prePay;
    }
    return a;
}

} // namespace

SaleAmounts EnergySaleAmounts(const PurchaseFigures& figures, double price, int rate, double balance,
                              SaleDueTest test)
{
    const int bought = figures.Bought();
    const double fee = EnergyCharge(bought, figures.lineLoss, figures.transLoss, price);
    // The withholding is `rate` percent of the bought kWh's price: rate 10, price 0.5 and 200 kWh
    // give 10.
    return EnergyAmountsOf(fee, rate != 0, rate * price * bought * 0.01, figures.subCharges, figures.feeCharges,
                           balance, test);
}

SaleAmounts StoredSaleAmounts(double fee, double prePay, double subCharges, double feeCharges, double balance)
{
    // A stored withholding of 0 is taken as a sale without withholding.
    return EnergyAmountsOf(fee, prePay != 0, prePay, subCharges, feeCharges, balance, SaleDueTest::Positive);
}

SaleAmounts MoneySaleAmounts(const PurchaseFigures& figures, double price, double balance)
{
    SaleAmounts a;
    a.fee = EnergyCharge(figures.Bought(), figures.lineLoss, figures.transLoss, price);
    a.total = figures.feeCharges + figures.subCharges + a.fee;
    a.due = a.total;
    // The money entered goes onto the balance and the whole total comes off it.
    a.newBalance = balance + figures.entered - a.total;
    return a;
}

double RoundToCents(double amount)
{
    const double cents = std::round(amount * 100.0) / 100.0;
    // -0.001 rounds to -0.0, which is turned into 0.0 so it never prints as "-0.00".
    return cents == 0.0 ? 0.0 : cents;
}

QString BalanceText(double balance)
{
    return KvFixedText(balance, 2);
}

QString SaleBreakdownText(const SaleBreakdown& l)
{
    return SaleBreakdownFigures(l) + QStringLiteral("继续吗？");
}

QString SaleBreakdownFigures(const SaleBreakdown& l)
{
    QString text = QString::asprintf("本次购电量为：%d 度\t\t\t\n\n", l.bought) +
                   QString::asprintf("补助电量为：%d 度\n\n", l.subsidy) +
                   QString::asprintf("根据线损计算方法，另计线损：%0.1f度\n\n", l.lineLoss) +
                   QString::asprintf("根据变压器使用情况，另计变损：%0.1f度\n\n", l.transLoss) +
                   QString::asprintf("应缴电费：%0.2f 元\n\n", l.fee);
    if (l.withPrePay)
        text += QString::asprintf("应缴预提：%0.2f 元\n\n", l.prePay);
    text += QString::asprintf("应缴附表计费：%0.2f元\n\n", l.subCharges) +
            QString::asprintf("应缴定额收费：%0.2f元\n\n", l.feeCharges) +
            QStringLiteral("用户余额：%1元\n\n").arg(BalanceText(l.balance));
    return text + SaleDueLine(l.due, l.refundLine);
}

QString SaleDueLine(double due, bool refundLine)
{
    // Shown as a positive refund amount, whatever the due's sign.
    if (refundLine && RoundAmountValue(due * 100) <= 0)
        return QString::asprintf("本次应退款为：%.2f元\n\n", std::fabs(due));
    return QString::asprintf("本次应收款为：%0.2f元\n\n", due);
}

PaymentCheck CheckPayment(double due, double paid, RefundRule rule)
{
    PaymentCheck check;
    // Only a due below 0 cents is a refund; 0 cents is a payment of nothing.
    const bool refund = RoundAmountValue(due * 100) < 0;
    // The sign of the entry is ignored: a refund is entered as a positive amount.
    paid = std::fabs(paid);
    // The due as the dialog shows it, in whole cents: the operator pays what
    // he is shown, and a read-only refund field holds exactly that.
    const double shown = QString::asprintf("%0.2f", std::fabs(due)).toDouble();
    const double shownCents = RoundAmountValue(shown * 100);
    const double paidCents = RoundAmountValue(paid * 100);
    if (refund && rule == RefundRule::Exact && shownCents != paidCents)
        check.refusal = QStringLiteral("退款额应等于应退款额！");
    else if (!refund && paidCents < shownCents)
        check.refusal = QStringLiteral("输入金额不应小于应付金额！");
    else if (refund && paidCents > shownCents)
        check.refusal = QStringLiteral("输入金额不应大于应退金额！");
    // For a refund the change is what remains of the refund after the amount paid back, which the
    // AtMost rule lets be more than 0.
    check.change = refund ? shown - paid : paid - shown;
    return check;
}
