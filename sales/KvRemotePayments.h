#pragma once

#include <QString>

class QObject;

// A remote payment pays one sale. The payment a sale by remote payment was
// bought with is kept with its pending row (WrtRemotePay); the library is
// told with Confirm once the sale is paid. A Confirm that fails, or never
// runs (the program ended between the payment and it), leaves the library
// offering a payment that a paid sale has spent: it is never sold on again,
// and is confirmed at the household's next remote sale or card read.

// The sale a remote payment is offered for: its meter and the write number
// its card read gives it. An open sale of that meter and number that was
// never written on the card the read showed gives its place, and its
// payment, to it. Empty at a card read.
struct RemotePayComingSale
{
    QString meterNo;
    int wrtNum = -1;
};

// What the household's sales on file have made of a remote payment.
enum class RemotePayUse
{
    Free,    // no sale of the household holds it
    Spent,   // a paid sale holds it: it has bought energy already
    Pending, // a sale not paid yet holds it: that sale's settlement pays by it
};
RemotePayUse KvRemotePayUse(const QString& clientNo, int payIndex,
                            const RemotePayComingSale& coming = RemotePayComingSale());

// The where-text of a remote payment row `r` held by a sale of the household
// that is paid or may still be (KvSaleHoldsRemotePayWhere): such a payment
// serves no other sale.
QString KvRemotePayHeld(const QString& clientNo, const RemotePayComingSale& coming = RemotePayComingSale());

// Told when the library did not confirm the remote payment of a paid sale;
// `failure` is the library's answer.
QString KvUnconfirmedRemotePayText(int payIndex, const QString& failure);

enum class RemotePayOffer
{
    None,    // the library offers the household no payment
    Free,    // a payment no sale holds: payIndex and amount
    Refused, // a payment a sale holds that could not be confirmed (told)
};
// The payment the library offers the household for a new sale. A payment a
// paid sale holds is confirmed first and the library asked again; one that
// cannot be confirmed, or that a sale not yet paid holds, is told and
// refused. Throws when the library cannot be had.
RemotePayOffer KvNextRemotePayment(const QString& clientNo, const RemotePayComingSale& coming, QObject* parent,
                                   int& payIndex, double& amount);

// At a card read of the household: the payments its paid sales hold that the
// library still offers are confirmed; a failure is told. Never fails the
// read: without the library nothing is tried (the next remote sale names it).
void KvConfirmSpentRemotePayments(const QString& clientNo, QObject* parent);
