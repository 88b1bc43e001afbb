#pragma once

#include <QString>

class CKvObject;
class CWrtRecord;

// The fees a sale charges besides the electricity (quota fees FixFee, other
// fees OtherItem, manual items ManItem, sub-meter readings SubRead, manual
// fees ManualFee) belong to the sale whose key their WrtIndex holds. Write
// numbers are per meter, so a household's two meters share them: a fee is
// found again by the sale that holds it (its meter and write number), never
// by the household and a write number alone. A sale takes its fees in the
// transaction that stores its pending row, before the card is written: a fee
// held by another sale (another counter, the household's other meter) is not
// taken, and a fee of a sale that is deleted is given back.

// The where-text of a fee row held by no sale (an outside program may leave
// WrtIndex empty).
QString KvFeeHeldByNoSale();

// The where-text of a fee row held by no sale or by a sale of that meter with
// that write number (an earlier store of the same card's sale, the sale a
// rewrite redoes).
QString KvFeeOfMeterWrite(const QString& meterNo, int wrtNum);

// Takes a fee record of one of the five kinds for the sale `sale` (its key
// stored): true when the fee is now the sale's (taken here, or held already
// by a sale of the same meter and write number), false when another sale
// holds it. A quota fee is stored with the sale's write number and the amount
// its record carries; a manual fee is moved onto the sale's meter and write
// number. Runs in the caller's transaction; a record of another class is
// left alone (true).
bool KvClaimFeeForSale(const CKvObject& fee, const CWrtRecord& sale);

// Gives back the fees the sale with that key held (the sale row is being
// deleted: its fees are owed again); runs in the caller's transaction.
void KvReleaseFeesOfSale(int wrtIndex);

// Gives back the fees held by the sale rows `saleRows` (a where-text on
// WrtRecord) that are not paid: those rows are being deleted with their
// meter, and what they took is owed again. Runs in the caller's transaction.
void KvReleaseFeesOfUnpaidSales(const QString& saleRows);

// Gives back the fees held by the household's sales that will never collect
// them: voided, failed, or left open where no read of a card can settle them
// any more (after a replacement card, a new account, a meter change, a later
// write of the meter). Run by a sale, inside the transaction that takes its
// fees (nested, or one transaction of its own), so that such fees are taken
// by it. On the server a sale stored meanwhile is never taken for one of
// those: the statement sees the sales as they were when it started.
void KvReleaseFeesOfUnsettledSales(const QString& clientNo);

// Which fee rows of a household a fee list loads for a write number of a
// meter (the where-text of KvFeeRowsWhere, on the table's WrtNum and WrtIndex).
enum class KvFeeRows
{
    // The rows of that write number held by no sale or by a sale of that
    // meter and write number: what a sale of that number shows.
    OfWrite,
    // Only the rows a sale of that meter and write number holds: what such a
    // sale took with its pending row, and all a later settlement of it links.
    HeldByWrite,
    // OfWrite, and the rows of an earlier write number that no sale holds: a
    // fee loaded for a write that was settled without it is charged by the
    // next sale that gathers the household's fees.
    Owed,
};
QString KvFeeRowsWhere(KvFeeRows rows, const QString& meterNo, int wrtNum);

// Links a fee record of one of the five kinds to the sale `sale` after its
// card write (a manual fee is marked collected by `operatorName` at the sale's
// time). The row changes only where it is still held as this record read it,
// or by the sale itself (it took the row with its pending row): a fee another
// sale took meanwhile is never moved, and the link fails naming it. Runs in
// the caller's transaction; a record of another class is left alone.
void KvLinkFeeToSale(const CKvObject& fee, const CWrtRecord& sale, const QString& operatorName);

// A card read writes nothing: it offers the fees that the release above
// would give back as if it had. The where-texts of a fee row held by one of
// the household's sales that will never collect it, of one held by none of
// those, and of one held by no sale or by such a sale.
QString KvFeeHeldByUnsettledSale(const QString& clientNo);
QString KvFeeNotHeldByUnsettledSale(const QString& clientNo);
QString KvFeeHeldByNoLiveSale(const QString& clientNo);

// KvFeeRowsWhere for a table whose rows keep their write number when given
// back (other fees, manual items): where `rows` gathers more than what a sale
// holds, the rows of those numbers that the household's sales which will
// never collect them hold are offered too, as the sale gives them back first.
QString KvFeeRowsOrReleasedWhere(KvFeeRows rows, const QString& clientNo, const QString& meterNo, int wrtNum);
