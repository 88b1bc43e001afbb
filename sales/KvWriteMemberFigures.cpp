/*
 * Works out the figures in which the rewrite, refund and IC writes differ from an ordinary top-up:
 * the refund's write-number step, the capacity-increase test, the rewrite's base balance, and the
 * refund's energy, fee, due amount, payment row and breakdown text. Every function works only on
 * its arguments. RefundBreakdownText expects the figures that ComputeRefund produced from the same
 * input.
 */
#include "KvWriteMemberFigures.h"

#include "CCardClassifier.h"
#include "KvSaleArithmetic.h"
#include "KvUtil.h"

#include <cmath>

int RefundWrtNumStep(int cardState)
{
    return cardState == 2 || cardState == 4 || cardState == 102 || cardState == 104 ? 1 : 0;
}

bool IsCapacityIncrease(const QString& meterLimit, const QString& imageLimit)
{
    return meterLimit != imageLimit;
}

int LimitTextValue(const QString& limit)
{
    return CCardClassifier::CellInt(limit);
}

RewriteBase RewriteBaseFor(double balanceNow, int cardCount, const std::optional<EarlierPayment>& payment)
{
    RewriteBase base;
    base.baseBalance = balanceNow;
    if (!payment)
        return base;
    base.outcome = payment->wrtNum == cardCount ? RewriteBase::Paid : RewriteBase::Inconsistent;
    // Only the earlier sale's own change is taken back. For example, with a balance now of 50 and
    // an earlier payment that moved it from 20 to 70, the base is 50 − 50 = 0.
    base.baseBalance = balanceNow - (payment->thisBalance - payment->lastBalance);
    base.received = payment->realPay;
    return base;
}

bool RewriteNeedsZeroReminder(double received)
{
    return RoundAmount(received) == 0;
}

RefundFigures ComputeRefund(const RefundInput& in)
{
    RefundFigures f;
    f.remaining = RoundAmount(in.totalMul * in.cardRemaining);
    f.used = in.boughtTotal + in.freeTotal - f.remaining;
    f.refundable = f.remaining;
    // Free energy counts as used first. For example, with 100 bought, 20 free and 110 left, used
    // is 10. That is 10 short of the free 20, so 110 − 10 = 100 kWh is refundable.
    if (f.remaining > 0 && f.used < in.freeTotal)
        f.refundable = f.remaining - (in.freeTotal - f.used);
    f.units = RoundAmount(static_cast<double>(f.refundable) / in.totalMul);
    f.lineLoss = in.lineLossPercent * f.refundable * 0.01;
    f.fee = RoundAmount((f.refundable + f.lineLoss - in.transLoss) * in.lastPrice * 100) * 0.01;
    f.due = in.feeCharges + in.subCharges - f.fee - in.balance;
    return f;
}

RefundPayment RefundPaymentFor(double due, double paid, double change)
{
    RefundPayment p;
    // The due is judged in cents. A due that rounds to 0 cents or less is a payout, stored as the
    // negative of what was handed over.
    if (RoundAmount(due * 100) > 0) {
        p.realPay = paid - change;
        // When no change is handed back, what was paid beyond the due stays on the balance. With
        // change given, the balance is 0.
        p.thisBalance = RoundAmount(change * 100) == 0 ? RoundToCents(paid - due) : 0;
    } else {
        p.realPay = -paid;
        p.thisBalance = 0;
    }
    return p;
}

QString RefundBreakdownText(const RefundFigures& f, const RefundInput& in)
{
    QString text = QString::asprintf("剩余电量为：%d 度\t\t\t\n\n", f.refundable) +
                   QString::asprintf("根据线损计算方法，另退线损：%0.1f度\n\n", f.lineLoss) +
                   QString::asprintf("根据变压器使用情况，另扣变损：%0.1f度\n\n", in.transLoss) +
                   QString::asprintf("应退电费：%0.2f 元\n\n", f.fee) +
                   QString::asprintf("应缴附表计费：%0.2f元\n\n", in.subCharges) +
                   QString::asprintf("应缴定额收费：%0.2f元\n\n", in.feeCharges) +
                   QStringLiteral("用户余额：%1元\n\n").arg(BalanceText(in.balance));
    if (RoundAmount(f.due * 100) > 0)
        text += QString::asprintf("本次应收款为：%0.2f元\n\n继续吗？", f.due);
    else
        text += QString::asprintf("本次应退款为：%0.2f元\n\n继续吗？", std::fabs(f.due));
    return text;
}
