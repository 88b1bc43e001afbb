#pragma once

#include "CSaleWriteEngine.h"

#include <QString>

// The money steps of the counter, one for every dialog that writes, settles
// or pays sales: the payment dialog of a sale, the confirmation of a remote
// payment with the change told or kept, and their checks. A sale settled or
// paid in one dialog asks and tells the cashier what it would in any other,
// and no dialog can leave one of these steps out: they are final here.
class CSaleCounterHost : public ISaleWriteHost
{
public:
    // Payment dialog 173 until an acceptable amount is confirmed; a refund
    // pays out exactly what it shows.
    void TakePaymentByEnergy(double due, double& change, double& paid, const QString& mode) final;
    void TakePaymentByMoney(double due, double& change, double money) final;
    // Dialog 192 (确认交款额), which the cashier cannot leave once the card
    // is written, then the change told, or kept on the balance (bChange).
    void ConfirmRemotePayment(double& due, double& change, double paid) final;
};
