#include "CHandSaleArchive.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CCliBalance.h"
#include "CCliPre.h"
#include "CClient.h"
#include "CClientPay.h"
#include "CHandRaw.h"
#include "CKvException.h"
#include "CPreLastWrt.h"
#include "CPrePrice.h"
#include "CPriceVer.h"
#include "CWrtPrice.h"
#include "CWrtRecord.h"
#include "KvGuard.h"
#include "KvMessage.h"
#include "KvSaleOpenItems.h"
#include "KvSaleOpenState.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace {

CHandSaleArchive::NewAccountOpener& opener()
{
    static CHandSaleArchive::NewAccountOpener o;
    return o;
}

// The inner multiplier of a meter type, or none when the type is missing.
// Only the multiplier is read: archived sales need nothing else of the type.
std::optional<int> innerMulOf(const QString& modelId)
{
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(KvFormatSql(QStringLiteral("select InnerMul from PreModel where ModelId = '%s'"), modelId));
    if (rs->IsEOF())
        return std::nullopt;
    return rs->GetFieldInt(QStringLiteral("InnerMul"));
}

// An open item of the meter on one line: its write number, kind, amount
// written, time and the remote payment it holds; a refund, which wrote no
// card, by its kind, the energy it bought back and its time.
QString openItemLine(const KvSaleOpenItem& item)
{
    const QString time = item.wrtTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (KvIsRefund(item.opMode))
        return QStringLiteral("一次%1（退回%2度，%3）").arg(item.opMode).arg(qAbs(item.wrtValue)).arg(time);
    const QString remote =
        item.remotePayIndex >= 0 ? QStringLiteral("，远程付款号%1").arg(item.remotePayIndex) : QString();
    return QStringLiteral("第%1次写卡（%2，%3度，%4%5）")
        .arg(item.wrtNum)
        .arg(item.opMode)
        .arg(item.wrtValue)
        .arg(time, remote);
}

// What the archive of a machine sale of write number `wrtNum` does to what
// is open on the meter, named after it is stored. A pending counter write
// under that number was written over on the card by the machine; any pending
// write is left behind the card image once the image moves to the machine's
// sale: no read can settle either any more. Owed sales and refund payouts
// stay as they are, settled at the next read of the card.
QString openItemsAfterArchive(const QList<KvSaleOpenItem>& open, int wrtNum, bool imageMoves)
{
    QStringList passedOver;
    QStringList owed;
    for (const KvSaleOpenItem& item : open) {
        if (item.kind != KvSaleOpenItemKind::PendingWrite)
            owed << openItemLine(item) + (item.kind == KvSaleOpenItemKind::OwedRefund ? QStringLiteral("尚未付款")
                                                                                      : QStringLiteral("尚未收款"));
        else if (imageMoves || item.wrtNum < wrtNum)
            passedOver << openItemLine(item);
    }
    QString text;
    if (!passedOver.isEmpty())
        text = QStringLiteral("该表有售电机写卡之前的售电尚未结算：%1。该次写卡已由售电机之后的写卡越过，"
                              "读卡不能再结算，也尚未收款，请核对处理！")
                   .arg(passedOver.join(QStringLiteral("、")));
    if (!owed.isEmpty())
        text += QStringLiteral("%1该表尚有%2，读该表的卡时结算。")
                    .arg(text.isEmpty() ? QString() : QStringLiteral("\n\n"), owed.join(QStringLiteral("、")));
    return text;
}

} // namespace

bool CHandSaleArchive::SaleRecorded(const QString& meterNo, int wrtNum, int wrtValue, const QDateTime& wrtTime)
{
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(KvFormatSql(QStringLiteral("select WrtTime from WrtRecord where MeterNo = '%s' and WrtNum = %d and "
                                        "WrtValue = %d and State <> '作废'"),
                         meterNo, wrtNum, wrtValue));
    const qint64 second = wrtTime.toSecsSinceEpoch();
    for (; !rs->IsEOF(); rs->MoveNext()) {
        if (rs->GetFieldDateTime(QStringLiteral("WrtTime")).toSecsSinceEpoch() == second)
            return true;
    }
    return false;
}

QString CHandSaleArchive::SaleText(const QString& meterNo, int wrtNum, int wrtValue, const QDateTime& wrtTime)
{
    return QStringLiteral("电表%1的售电（第%2次写卡，%3度，%4）")
        .arg(meterNo)
        .arg(wrtNum)
        .arg(wrtValue)
        .arg(wrtTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void CHandSaleArchive::SetNewAccountOpener(NewAccountOpener next)
{
    opener() = std::move(next);
}

CHandSaleArchive::CHandSaleArchive() : m_prices(std::make_unique<CPriceVerList>())
{
    m_prices->LoadValidToday();
}

CHandSaleArchive::~CHandSaleArchive() = default;

CHandSaleArchive::Result CHandSaleArchive::ArchiveRow(CHandRawList& staged, CHandRaw* raw, const Values& values,
                                                      QObject* parent)
{
    const QString meterNo = raw->GetMeterNo();
    while (!CCliPreList::ExistsCurrentMeterNo(meterNo)) {
        if (AskBox(QStringLiteral("系统没有该电表档案！是否建档？"), parent) == IDNO || !opener())
            return Kept;
        opener()(meterNo);
    }
    const double accuRemain = values.accuBuy - values.accuUse;

    CCliPreList meters;
    CCliPre* meter = meters.FindCurrentByMeterNo(meterNo);
    CClientList clients;
    CClient* client = meter ? clients.FindByClientNo(meter->GetClientNo()) : nullptr;
    const std::optional<int> innerMul = meter ? innerMulOf(meter->GetModelId()) : std::nullopt;
    if (!meter || !client || !innerMul) {
        PromptBox(QStringLiteral("电表%1的用户或表型档案不存在，不能归档！").arg(meterNo), parent);
        return Kept;
    }
    CPreLastWrt lastWrt;
    meter->GetPreLastWrt(lastWrt);
    // A sale older than the card's image (archived late, or after a later
    // one) is recorded, but the image stays the later write's: moved back,
    // the household's card would be refused at the next read.
    const bool imageMoves = lastWrt.GetMeterNo().isEmpty() || values.wrtNum > lastWrt.GetWrtNum();
    const QList<KvSaleOpenItem> open = KvSaleOpenItemsOf(meter->GetClientNo(), meterNo);

    const int totalMul = *innerMul * meter->GetCt() * meter->GetPt();
    double price = 0;
    std::vector<CWrtPrice> shares; // a mix may hold more than ten
    for (CKvObject* object : meter->GetPrePriceList().GetObList()) {
        const auto* share = static_cast<CPrePrice*>(object);
        const CPriceVer* version = m_prices->FindLoadedByPriceNo(share->GetPriceNo());
        if (!version) {
            PromptBox(QStringLiteral("电价不存在！"), parent);
            return NoPrice;
        }
        price += version->GetPrice() * share->GetPricePercent() * 0.01;
        CWrtPrice& entry = shares.emplace_back();
        entry.SetPriceIndex(version->GetPriceIndex());
        entry.SetPricePercent(share->GetPricePercent());
    }
    const double fee = totalMul * values.wrtValue * price;

    CWrtRecord sale;
    sale.SetMeterNo(meter->GetMeterNo());
    sale.SetCliPreIndex(meter->GetCliPreIndex());
    sale.SetWrtValue(values.wrtValue);
    sale.SetBuyValue(values.wrtValue);
    sale.SetFreeValue(0);
    sale.SetLimitValue(meter->GetLimitValue());
    sale.SetAlarmShold(meter->GetAlarmShold());
    sale.SetCloseShold(meter->GetCloseShold());
    sale.SetWrtNum(values.wrtNum);
    sale.SetTotalMul(totalMul);
    sale.SetAccuBuy(values.accuBuy);
    sale.SetAccuUse(values.accuUse);
    sale.SetAccuRemain(accuRemain);
    sale.SetLWaste(0);
    sale.SetTWaste(0);
    sale.SetPrice(price);
    sale.SetFee(fee);
    sale.SetSubFee(0);
    sale.SetFixFee(0);
    sale.SetOpMode(QStringLiteral("手持机"));
    sale.SetState(QStringLiteral("收讫"));
    sale.SetWrtTime(values.wrtTime);
    sale.SetWrtPrices(shares.data(), static_cast<int>(shares.size()));

    // A meter without a card image gets one: the record knows whose row it
    // is before it is written.
    if (lastWrt.GetMeterNo().isEmpty())
        lastWrt.SetMeterNo(meter->GetMeterNo());

    const bool written = KvGuard(
        [&] {
            CAdoTransaction transaction(*GetMainDatabase());
            // The staged row goes with the sale: never archived twice.
            raw->Delete();
            // The same field sale uploaded again (or twice in one upload) is
            // one sale with one payment: the copy is named and stays staged.
            if (SaleRecorded(meterNo, values.wrtNum, values.wrtValue, values.wrtTime))
                throw CKvException(SaleText(meterNo, values.wrtNum, values.wrtValue, values.wrtTime) +
                                   QStringLiteral("已经记录，这是重复上传的同一笔售电，不能再次归档！"));
            sale.Save();
            if (imageMoves)
                lastWrt.UpdateFromWrtRecord(sale);
            // The sale is paid in full at the machine: the balance stays as
            // the user's row holds it now, whatever another counter stored
            // there since this archive began. A user without a balance row
            // gets one.
            CCliBalance balance;
            if (!CCliBalanceList::LoadHeld(meter->GetClientNo(), balance))
                balance.SetClientNo(meter->GetClientNo());
            CClientPay pay;
            pay.SetPayMode(QStringLiteral("现金"));
            pay.SetWrtIndex(sale.GetWrtIndex());
            pay.SetWrtNum(sale.GetWrtNum());
            pay.SetTotFee(fee);
            pay.SetRealPay(fee);
            pay.SetThisBalance(balance.GetThisBalance());
            pay.SetLastBalance(balance.GetLastBalance());
            pay.Save();
            balance.SetFromClientPay(pay);
            transaction.Commit();
        },
        parent);
    if (!written)
        return Kept;
    staged.Remove(raw);
    // A write passed over stays pending as the evidence it is; the operator
    // settles it with the household (the card holds it: the machine wrote
    // past it).
    if (const QString told = openItemsAfterArchive(open, values.wrtNum, imageMoves); !told.isEmpty())
        WarningBox(QStringLiteral("电表%1的%2已归档，但%3")
                       .arg(meterNo, QStringLiteral("第%1次写卡").arg(values.wrtNum), told),
                   parent);
    return Archived;
}
