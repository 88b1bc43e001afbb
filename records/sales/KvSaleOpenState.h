#pragma once

#include <QString>
#include <QStringList>

// Whether a sale row (WrtRecord) is still open, and how, is decided here and
// nowhere else: the offer at a card read, the refusal of a write while a sale
// of the meter is owed, the fee release, the hold of a remote payment and the
// settlement all ask these where-texts, so that they never disagree on which
// rows are open. Each where-text is on a WrtRecord row named by `a` (an alias
// of the caller's statement) and is a whole condition in parentheses.

enum class KvSaleOpenState
{
    Paid = 0,         // 收讫, or a payment is stored for it: settled
    Closed = 1,       // 作废 or 写卡失败 (a voided sale may have been paid): collects nothing
    Settleable = 2,   // pending, and a read of its card can still settle it
    TakenOver = 3,    // pending, and a later pending row of its meter and write
                      // number, which a read can still settle, took its place
    Unsettleable = 4, // pending, and no read can settle it any more
    Owed = 5,         // written (写卡成功) by a write that is paid, not paid yet
    Written = 6,      // written, and nothing follows (补值成功, a write not paid)
    NeverSettled = 7, // pending, of a kind no read settles (a refund, a restore): holds nothing
    None = 8,         // no such row
};

// The words a pending row holds: the card write not confirmed (待写) or an
// answer the read-back did not settle. The card may hold its write.
QString KvSalePendingStates();

// The pending word of a write the card tool itself reported failed (its
// "ERROR" line): kept for a read of the card to settle should the card show
// it after all, but never settled as written on the cashier's word.
QString KvSaleToolFailedState();

// A row whose payment is stored (or which says so).
QString KvSalePaidWhere(const QString& a);

// A voided or failed row: collects nothing, whatever it was paid.
QString KvSaleVoidedOrFailedWhere(const QString& a);

// A pending row a read can still settle (CSaleWriteEngine::FindUnsettledWrite
// looks for one): of a paid write (KvPaidWriteKinds), of a meter its household
// still has (on whatever row of that meter number: a change of the meter's
// archive makes a new row), under a write number a card can show, later than
// the meter's last card image, and not taken over (below).
QString KvSaleSettleableWhere(const QString& a);

// A pending row of a paid write whose place a later pending row of the same
// meter and write number took, one a read can still settle: the next sale of the meter,
// made after a read that showed the card without this row's write (the card
// tool never wrote it), or the same card's sale stored again. The later row
// is the one a read settles; the fees this row holds are that row's.
QString KvSaleTakenOverWhere(const QString& a);

// A pending row of a paid write no read can settle any more and that nothing
// took over: its meter gone from the household, its numbers shifted by a new
// account, the card image moved past it. The evidence of the write it tried:
// kept, but holding nothing.
QString KvSaleUnsettleableWhere(const QString& a);

// A pending row of a kind no read settles: a refund whose confirmation was
// given up (it wrote no card, bought nothing back and paid nothing out: the
// card is refunded again), a restore (补卡补值, 补卡补值2), which a read never
// confirms. Kept as evidence, holding nothing: no fees, no remote payment,
// nothing a read, a replacement or an action on the meter offers.
QString KvSaleNeverSettledWhere(const QString& a);

// The writes that put energy on a card and are paid. A restore (补卡补值,
// 补卡补值2) copies a write the archive has already and is never paid.
const QStringList& KvPaidWriteKinds();

// The operation words of a refund (返卡退费, 校园退费). A refund writes no
// card: its row is confirmed at once and its money goes out (or, where the
// fees due exceed it, comes in) through a payment.
const QStringList& KvRefundKinds();
bool KvIsRefund(const QString& opMode);

// The writes whose row, written and not paid, is owed and blocks its meter
// until it is paid: the paid writes, and the refunds, whose payout is owed
// the other way until it is recorded.
const QStringList& KvOwedWriteKinds();

// A row written (写卡成功) by one of `kinds` with no payment stored.
QString KvSaleOwedWhere(const QString& a, const QStringList& kinds = KvOwedWriteKinds());

// A row whose remote payment (WrtRemotePay) serves no other sale: one that
// was paid (a voided sale that was paid spent it too), is owed, or that a
// read can still settle. A voided or failed row never paid, or a pending one
// no read can settle or taken over, frees it. A sale about to be stored for
// meter `comingMeterNo` under write number `comingWrtNum` (its card read
// showed the card without the pending row's write) takes over a pending row
// of that meter and number as the stored sale will.
QString KvSaleHoldsRemotePayWhere(const QString& a, const QString& comingMeterNo = QString(), int comingWrtNum = -1);

// A row that will never collect the fees it holds: voided, failed, or
// pending where no read can settle it (any more, or by its kind).
QString KvSaleCollectsNoFeesWhere(const QString& a);

// The open state of the stored row with that key, by the where-texts above.
KvSaleOpenState KvSaleOpenStateOf(int wrtIndex);
const char* KvSaleOpenStateName(KvSaleOpenState state);
