#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class CHandRaw;
class CHandRawList;
class CPriceVerList;
class QObject;

// Turns one sale staged from the handheld sale machine into a paid sale of
// the system: the sale with its price shares, the meter's card image, a cash
// payment and the user's balance, and the staged row's deletion, in one
// transaction. The machine has already written the card.
class CHandSaleArchive
{
public:
    // The figures of a staged sale as the archive list shows them.
    struct Values
    {
        int wrtNum = 0;
        int wrtValue = 0;
        int accuBuy = 0;
        double accuUse = 0;
        QDateTime wrtTime;
    };

    enum Result
    {
        Archived,
        Kept,    // the operator left the row staged, or it could not be archived; go on
        NoPrice, // "电价不存在！": an archive of all stops here
    };

    // Opens the new-account wizard with a meter number as its hint; the
    // program hands it the main frame's wizard.
    using NewAccountOpener = std::function<void(const QString& meterNo)>;
    static void SetNewAccountOpener(NewAccountOpener opener);

    // Loads the price versions valid today.
    CHandSaleArchive();
    ~CHandSaleArchive();

    // Archives a staged record of `staged` with the figures shown for it. A
    // failure of the writes is shown and leaves the row staged. A sale the
    // system has recorded already (the same upload archived before) is named
    // and stays staged. A sale older than the meter's card image is recorded
    // without moving the image back. A counter write of the meter still
    // pending (待写) under the sale's write number is named to the operator:
    // the machine wrote its card past it, and no read of the card settles it.
    Result ArchiveRow(CHandRawList& staged, CHandRaw* raw, const Values& values, QObject* parent);

    // The sales the system has recorded of the meter with that write number,
    // amount (kWh) and write time (to the second): a field sale uploaded again.
    static bool SaleRecorded(const QString& meterNo, int wrtNum, int wrtValue, const QDateTime& wrtTime);
    // "电表…的售电（第…次写卡，…度，…）": how a field sale is named.
    static QString SaleText(const QString& meterNo, int wrtNum, int wrtValue, const QDateTime& wrtTime);

private:
    std::unique_ptr<CPriceVerList> m_prices;
};
