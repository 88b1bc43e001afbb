#pragma once

#include "KvSaleOpenState.h"

#include <QString>

// A refund (返卡退费, 校园退费) buys back the energy left on a returned card.
// It writes no card: its row is confirmed ("写卡成功") at once, which nets the
// bought-back energy in the meter's history, and the money then goes out (or,
// where the fees due exceed it, comes in) through a payment. Until that
// payment is stored the refund is open: its payout is not recorded. An open
// refund is offered at the next read of the card as an owed sale is (its
// payout made then), and no write or refund of the meter runs while it is
// open. A meter is bought back once: a refund of a meter whose last sale is
// a refund, with no purchase since, is refused.

// Whether the household's meter has been bought back with no purchase since:
// the last sale of the meter's history (its rows written, "收讫" or
// "写卡成功", in WrtIndex order, as the sales dialog lists them) is a refund.
// Read from the database as it is now, inside the caller's transaction when
// it runs in one.
bool KvMeterBoughtBack(const QString& clientNo, const QString& meterNo);

// What an open refund settles on the household's balance as it is now: its
// row's own figure (`amount`: its fees and charges less the energy bought
// back) nets the balance, which its payment leaves at 0. Below 0 it is paid
// out, above 0 collected.
double KvRefundDueOn(double amount, double balance);
