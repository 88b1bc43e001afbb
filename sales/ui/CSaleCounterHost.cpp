/*
 * Carries out the counter's payment steps of ISaleWriteHost by passing each one to shared helpers,
 * with the host's write parent as the owner of every dialog. Payments by energy refund by the
 * exact rule. A remote payment is shown as the magnitude of the amount due next to the amount
 * paid, in a confirmation that repeats until accepted, and then the change is told.
 */
#include "CSaleCounterHost.h"

#include "CPayConfirmDlg.h"
#include "KvDialogRunner.h"
#include "KvMessage.h"
#include "KvSaleDialogSteps.h"
#include "KvUtil.h"

#include <QWidget>
#include <cmath>

namespace {

// qobject_cast yields null when the write parent is not a QWidget, and the dialogs then open
// without a parent.
QWidget* CounterParent(ISaleWriteHost& host)
{
    return qobject_cast<QWidget*>(host.WriteParent());
}

} // namespace

void CSaleCounterHost::TakePaymentByEnergy(double due, double& change, double& paid, const QString& mode)
{
    KvTakePaymentByEnergy(CounterParent(*this), due, change, paid, mode, RefundRule::Exact);
}

void CSaleCounterHost::TakePaymentByMoney(double due, double& change, double money)
{
    KvTakePaymentByMoney(CounterParent(*this), due, change, money);
}

void CSaleCounterHost::ConfirmRemotePayment(double& due, double& change, double paid)
{
    QWidget* parent = CounterParent(*this);
    CPayConfirmDlg dialog(parent, QStringLiteral("确认交款额"));
    dialog.m_strDue = MoneyText(std::fabs(due));
    dialog.m_strPaid = MoneyText(paid);
    // Every result other than IDOK opens the confirmation again, so this returns only once the
    // cashier accepts.
    while (RunOperatorDialog(dialog) != IDOK) {
    }
    KvHandChange(parent, change);
}
