#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// What is still open on a meter: the one question every action that writes,
// buys back, removes or deletes a meter asks before it runs. The answer is
// read through the where-texts of KvSaleOpenState, so an item is open here
// exactly when a read, an offer or a settlement would meet it.

enum class KvSaleOpenItemKind
{
    OwedSale,    // written (写卡成功) by a paid write, its payment not stored
    OwedRefund,  // a refund recorded, its payout (or what it collects) not stored
    PendingWrite // the card write not confirmed; a read of the card can still settle it
};

struct KvSaleOpenItem
{
    KvSaleOpenItemKind kind = KvSaleOpenItemKind::OwedSale;
    int wrtIndex = 0;
    QString opMode;
    QDateTime wrtTime;
    int wrtNum = 0;
    int wrtValue = 0;
    // What the row charges (its energy charge, withholding and fees); a
    // refund's is below 0 where it pays out.
    double amount = 0;
    // The remote payment (WrtRemotePay) the row holds; -1 when none.
    int remotePayIndex = -1;
    double remoteAmount = 0;
    // The household's balance as it is now: an open refund is paid out (or
    // collected) on it, as its payout nets it.
    double balance = 0;
};

// The where-text of the sales of a household's meter on any of its rows of
// that meter number (a change of the meter's archive makes a new row), as the
// meter's history lists them. Columns unqualified: the WrtRecord row of the
// caller's statement.
QString KvSalesOfHouseholdMeter(const QString& clientNo, const QString& meterNo);

// The open items of the household's meter, oldest first.
QList<KvSaleOpenItem> KvSaleOpenItemsOf(const QString& clientNo, const QString& meterNo);

// The lines that say which write a sale row is: its write time, write number
// and amount written; a refund, which writes no card, by its time and the
// energy it bought back.
QString KvSaleWriteLinesText(const QDateTime& wrtTime, int wrtNum, int wrtValue, const QString& opMode);

// The lines that name a sale row to the operator: which write it is (above)
// and what it charges (`amount`, its row's figure); a refund by what it pays
// back (or collects) on the household's balance `balance` as it is now, the
// sum its payout pays when it is settled.
QString KvSaleFiguresText(const QDateTime& wrtTime, int wrtNum, int wrtValue, const QString& opMode, double amount,
                          double balance);

// One item named: what is open, its figures and the remote payment it holds.
QString KvSaleOpenItemText(const KvSaleOpenItem& item);

// Every item named, each with the way to close it; empty when none.
QString KvSaleOpenItemsText(const QList<KvSaleOpenItem>& items);
