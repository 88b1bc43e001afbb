#pragma once

#include "CCliBalance.h"
#include "CKvDialog.h"
#include "CPreLastWrt.h"
#include "CPriceVer.h"
#include "CSaleCounterHost.h"
#include "CSaleWriteEngine.h"
#include "CWrtRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

class CCardWriter;
class CCliPre;
class CClient;
class CKvExtList2;
class QComboBox;
class QPushButton;

// The card dialog (162): writes one card for one meter of a user. The
// operation word is the caption: "电表开户", "取消授权", "写补卡", "写设置卡",
// "附卡开户" or "写抄表卡". The dialog shows the meter's type, its archive
// values and its price mix; a read of an acceptable card enables the write
// button, and every write or read disables it again.
//
// The caller sets the meter and the user (not owned) before the dialog runs;
// afterwards the balance member holds the user's balance as the writes left it.
class CCardWriteDlg : public CKvDialog, public CSaleCounterHost
{
    Q_OBJECT

public:
    CCardWriteDlg(QWidget* parent, const QString& operation);
    ~CCardWriteDlg() override;

    // Fails with "电价不存在！" when a price share of the meter has no
    // prepaid price valid today.
    bool OnInitDialog() override;

    void OnReadCard();
    void OnWriteCard();
    void OnClearCard();
    void OnSelectPort();
    void OnTestPort();

    CCliPre* m_pMeter = nullptr;  // not owned
    CClient* m_pClient = nullptr; // not owned
    CCliBalance m_Balance;
    CPreLastWrt m_LastWrt;
    CWrtRecordList m_WrtRecords;
    CPriceVerList m_Prices;
    QString m_CardType;
    double m_WeightedPrice = 0;
    int m_PortIndex = -1;

    // The account opening (电表开户) of the card type chosen, in kWh when
    // BuyUnit is "度", else in money.
    void OpenAccount();
    void OpenIcAccount();

    // The replacement card with a purchase (写补卡 with bCompWrt "是"): the
    // operator's background picks a new top-up or the last purchase again.
    // The meter's history is loaded first.
    void WriteReplacementWithTopUp();
    // A new paid top-up (补卡充值2) under the next write number, in kWh when
    // BuyUnit is "度", else in money; the flag only tells the dispatch's path.
    void ReplacementTopUp(int flag);
    void ReplacementTopUpByEnergy();
    void ReplacementTopUpByMoney();
    // The last write (flag 1), or the one before a failed 补卡充值2 (flag 0,
    // which is voided), written again unpaid as 补卡补值2.
    void ResupplyLastPurchase(int flag);
    // The meter's last write when it is an owed 补卡充值2 under the card
    // image's write number, which the restore (background 2) voids; else 0.
    int OwedTopUpARestoreVoids();
    // The purchase of a replacement's top-up when sales are not in kWh: by
    // money when BuyUnit is "元", else kWh with the subsidy kept within them.
    int InputReplacementPurchase(PurchaseFigures& figures);

    // What the write sequence asks of the dialog.
    QObject* WriteParent() override { return this; }
    SaleCard ReadSaleCard() const override;
    int TotalMultiplier() const override;
    double LineLossPercent() const override;
    void GetHistoryTotals(int& bought, int& free) const override;
    CCliPre& SaleMeter() override { return *m_pMeter; }
    CClient& SaleClient() override { return *m_pClient; }
    CCliBalance& SaleBalance() override { return m_Balance; }
    CPreLastWrt& SaleLastWrt() override { return m_LastWrt; }
    CWrtRecordList& SaleHistory() override { return m_WrtRecords; }
    double WeightedPrice() const override { return m_WeightedPrice; }
    int CardPort() const override { return m_PortIndex + 1; }
    int RemotePayIndex() const override { return -1; }
    // No fee lists: the dialog's own writes charge no fees, and a settlement
    // charges what its sale's row stored.
    void SumFeeLists(double& subCharges, double& feeCharges) const override;
    int InputPurchaseByEnergy(PurchaseFigures& figures, int purpose) override;
    int InputPurchaseByMoney(PurchaseFigures& figures) override;
    int InputPurchaseRemote(PurchaseFigures& figures) override;
    void BuildWrtPrices(std::vector<CWrtPrice>& shares) override;
    // The dialog's own writes list no fees (none links them); a sale of
    // another kind links those it holds.
    void LinkFeesToSale(const CWrtRecord& sale) override;
    // A display step: the dialog shows no balance; the balance member holds
    // it as the write left it, for the meter dialog to take afterwards.
    void ShowBalance(double) override {}
    void PrintReceipt(CWrtRecord& sale, CClientPay& pay) override;
    // The meter's history read again, as the sales dialog reads its own: the
    // next write or settlement of this dialog goes on from it.
    void FillWriteHistory() override;

    CKvExtList2* GetPriceList() const { return m_priceList; }
    CKvExtList2* GetArchiveList() const { return m_archiveList; }
    CKvExtList2* GetTypeList() const { return m_typeList; }

protected:
    bool DoDataExchange(bool saveAndValidate) override;

private:
    QString Operation() const { return GetCaption(); }
    void FillTypeList();
    void FillArchiveList(bool hasLastWrt);
    void FillPriceList();
    void ReadInfraredCard(CCardWriter& writer);
    void ReadIcCard(CCardWriter& writer);
    // A card of this meter read here that carries a write whose confirmation
    // was never stored: offered for settling as the write would have been
    // confirmed, and paid, as at a read of the sales dialog (CSaleSettlement);
    // then every sale of the meter whose payment was never stored: offered
    // for its payment.
    void SettleUnsettledWrite(const QStringList& fields);
    // Every sale of the meter recorded as written and never paid, oldest
    // first, offered for its payment, but those in `offered`; true when none
    // is left owed. `card` words the offer.
    bool OfferUnpaidSales(QList<int>& offered, UnpaidSaleCard card);
    // The dialog's own write of the meter, whose engine offers the payment of
    // a sale still owed when it refused the write for it: the dialog then
    // stays open (m_stoppedForOwedSale), and a paid sale is followed by the
    // word to read the card again.
    void RunSaleWrite(const SaleWriteDescriptor& descriptor);
    // The open card of an attached or reading card for `cardNo` (amount 0),
    // then a read and the used card; nothing after a failed open.
    void WriteOpenAndUsedCard(CCardWriter& writer, const QString& cardNo);
    void WriteSettingCard(CCardWriter& writer, const QString& meterNo);
    bool WriteOpenAccount(const QString& meterNo);
    // The opening's write: infrared or IC card, by kWh or by money.
    void RunOpening(bool ic, bool byEnergy);
    // The amounts of an opening (and of a replacement's top-up): a
    // withholding is paid at the counter, not from the balance.
    static void OpeningAmounts(SaleWriteContext& context);
    // The opening's breakdown under its own first line.
    static QString OpeningBreakdown(const SaleWriteContext& context, const QString& firstLine);
    // The meter's last write, which must carry the last card image's write
    // number; null after telling the operator why not.
    CWrtRecord* CheckedLastWrite();
    // The history's row of that key as the history is now; null when it is
    // not there (an offer of an owed sale reads the history again).
    CWrtRecord* HistoryRow(int wrtIndex);
    void RunReplacementTopUp(SalePayment payment);
    // The writes that go on from the meter's last card image and so must
    // first meet a write of the meter left open after it.
    enum class OpenWriteAction
    {
        Opening,          // 电表开户: the history moves below the new account
        ReplacementTopUp, // 补卡充值2: under the next write number
        Resupply,         // 补卡补值2: the last purchase written again
    };
    // A write of the meter left open after its card image (its card, the
    // lost or old one, may carry it) is named, with what is known of it,
    // before `action` goes on from the image: settled (confirmed and paid)
    // when the cashier says that card reached the meter, else voided. A
    // write the card tool reported failed is never settled on the
    // cashier's word: only voided, or a read of its card settles it. False
    // when the cashier stops or the settlement does not end (nothing is
    // written then).
    bool SettleOrVoidOpenWrite(OpenWriteAction action);
    // A write outside the write sequence refused while a sale of the meter
    // is owed, as the sequence refuses it: the sale named and offered.
    bool RefusedForOwedSale();
    // After a refusal for an owed sale: the dialog stays open, the owed
    // sales (but `voidsSale`) are offered, and once none is owed the card is
    // to be read again.
    void OfferOwedSalesAfterRefusal(int voidsSale);
    // The receipt's values from the write, the balance and the lists.
    void FillReceipt(const CWrtRecord& sale);

    // The last write was refused for a sale of the meter still owed: the
    // dialog stays open for the card to be read again.
    bool m_stoppedForOwedSale = false;

    QPushButton* m_clear;       // 1134
    CKvExtList2* m_priceList;   // 1074
    QPushButton* m_write;       // 1132
    QComboBox* m_cardTypeBox;   // 1133
    CKvExtList2* m_archiveList; // 1110
    CKvExtList2* m_typeList;    // 1113
    QComboBox* m_port;          // 1136
    QPushButton* m_read;        // 1135
    QPushButton* m_test;        // 1162
};
