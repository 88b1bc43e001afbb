// The open state of a sale row, decided in one place, walked through what may
// happen next to its meter: each state a row can be in, each event that
// changes the rows of its meter, the state afterwards; and every consumer
// (the read's offer, the replacement's question, the owed refusal, the fee
// release, the remote payment's hold, the meter's open items) agreeing with
// that state in every case.

#include "CCliPre.h"
#include "CPreLastWrt.h"
#include "CSaleWriteEngine.h"
#include "CWrtRecord.h"
#include "KvFeeClaim.h"
#include "KvRemotePayments.h"
#include "KvSaleOpenItems.h"
#include "KvSaleOpenState.h"
#include "OneUserWriteTest.h"

#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int kSale = 100001001;  // the row whose state is followed
constexpr int kLater = 100001002; // a later write the image shows
constexpr int kNext = 100001005;  // the row an event stores

// User C001's meter, whose earlier sale (write 4 of 50) is paid; the row
// followed is write 5 of 80, bought with remote payment 7.
class SaleOpenStateTest : public OneUserWriteTest
{
protected:
    void SetUp() override
    {
        OneUserWriteTest::SetUp();
        AddMeterAndImage();
        AddRow(kEarlier, 4, 50, QStringLiteral("正常充值"), QStringLiteral("收讫"));
        exec(QStringLiteral("insert into ClientPay values(100000501, %1, 4, 25, 35, '现金', 10, 0, '', '收讫')")
                 .arg(kEarlier));
    }

public:
    using OneUserWriteTest::exec;

    void AddRow(int wrtIndex, int wrtNum, int wrtValue, const QString& opMode, const QString& state)
    {
        exec(KvFormatSql("insert into WrtRecord values(%d, '%s', 1, %d, '80', 30, 20, %d, 1, %d, 0, 1080, 30, 140, "
                         "0, 0, 0.5, 40, 0, 0, 0, '%s', '%s', '01', '2026-12-05 10:00:00')",
                         wrtIndex, kMeter, wrtValue, wrtNum, wrtValue, opMode, state));
    }
    // The meter's archive row ended on 2026-12-06 and replaced by a new one
    // whose user and Ct are the expressions given (of the old row's columns).
    void ReplaceMeterRow(const QString& clientNo, const QString& ct)
    {
        exec(QStringLiteral("update CliPre set EndDate = '2026-12-06' where CliPreIndex = 1"));
        exec(QStringLiteral("insert into CliPre select 2, %1, MeterNo, ModelId, %2, Pt, PrePayRate, TTWaste, "
                            "TLWaste, MeterLevel, SuperNo, LimitValue, AlarmShold, CloseShold, Pulses, OutState, "
                            "Descrip, State, OperatorNo, '2026-12-06', '2050-12-31', ModiTime from CliPre "
                            "where CliPreIndex = 1")
                 .arg(clientNo, ct));
    }
    void Pay(int wrtIndex, int payIndex)
    {
        exec(QStringLiteral("insert into ClientPay values(%1, %2, 5, 40, 40, '现金', 10, 10, '', '收讫')")
                 .arg(payIndex)
                 .arg(wrtIndex));
    }
    void MoveImage(int wrtIndex, int wrtNum, int wrtValue)
    {
        exec(QStringLiteral("update PreLastWrt set WrtIndex = %1, WrtNum = %2, WrtValue = %3")
                 .arg(wrtIndex)
                 .arg(wrtNum)
                 .arg(wrtValue));
    }
    int ImageIndex() const { return fresh.Value(QStringLiteral("select WrtIndex from PreLastWrt")).toInt(); }
    int ImageNum() const { return fresh.Value(QStringLiteral("select WrtNum from PreLastWrt")).toInt(); }

    // The household's meter as its sales dialog loads it (on the household's
    // rows of the meter number, whatever became of the meter since).
    static void HouseholdMeter(CCliPre& meter)
    {
        meter.SetClientNo(kClient);
        meter.SetMeterNo(kMeter);
    }
};

// The events, each as the rows it leaves.
struct NextEvent
{
    const char* name;
    std::function<void(SaleOpenStateTest&)> apply;
};

TEST_F(SaleOpenStateTest, EachOpenStateMeetsEachNextEventAndEveryConsumerAgrees)
{
    using S = KvSaleOpenState;
    const NextEvent events[] = {
        {"a read", [](SaleOpenStateTest&) {}},
        // The next sale of the meter stored (pending) under the number after
        // the image: a read showed the card without any later write.
        {"the next sale stored",
         [](SaleOpenStateTest& t) {
             t.AddRow(kNext, t.ImageNum() + 1, 80, QStringLiteral("正常充值"), QStringLiteral("待写"));
         }},
        // A later write confirmed and paid: a top-up in cash, a remote sale,
        // a replacement top-up, a refund; each moves the image to its row.
        {"a later write confirmed",
         [](SaleOpenStateTest& t) {
             const int num = t.ImageNum() + 1;
             t.AddRow(kNext, num, 60, QStringLiteral("补卡充值"), QStringLiteral("收讫"));
             t.Pay(kNext, 100000509);
             t.MoveImage(kNext, num, 60);
         }},
        // A rewrite of the card's last write voids that sale and writes the
        // card again under its number.
        {"a rewrite",
         [](SaleOpenStateTest& t) {
             const int voided = t.ImageIndex();
             const int num = t.ImageNum();
             t.exec(QStringLiteral("update WrtRecord set State = '作废' where WrtIndex = %1").arg(voided));
             t.AddRow(kNext, num, 70, QStringLiteral("修改充值"), QStringLiteral("收讫"));
             t.Pay(kNext, 100000509);
             t.MoveImage(kNext, num, 70);
         }},
        // 修改配表: the meter's archive row is replaced by a new one.
        {"the meter's archive changed",
         [](SaleOpenStateTest& t) { t.ReplaceMeterRow(QStringLiteral("ClientNo"), QStringLiteral("2")); }},
        {"the meter gone from the household",
         [](SaleOpenStateTest& t) { t.ReplaceMeterRow(QStringLiteral("'C002'"), QStringLiteral("Ct")); }},
    };
    const struct
    {
        const char* name;
        const char* state;  // the row's state word
        const char* opMode; // its write
        bool paid;          // a payment stored for it
        bool imageLater;    // the image shows a later write (6 of 60), else this row or the earlier one
        S before;
        std::array<S, 6> after; // after each event, in the order above
    } cases[] = {
        {"paid", "收讫", "正常充值", true, false, S::Paid, {S::Paid, S::Paid, S::Paid, S::Closed, S::Paid, S::Paid}},
        {"voided",
         "作废",
         "正常充值",
         false,
         false,
         S::Closed,
         {S::Closed, S::Closed, S::Closed, S::Closed, S::Closed, S::Closed}},
        {"failed",
         "写卡失败",
         "正常充值",
         false,
         false,
         S::Closed,
         {S::Closed, S::Closed, S::Closed, S::Closed, S::Closed, S::Closed}},
        {"pending, never confirmed",
         "待写",
         "正常充值",
         false,
         false,
         S::Settleable,
         {S::Settleable, S::TakenOver, S::Unsettleable, S::Unsettleable, S::Settleable, S::Unsettleable}},
        {"pending, an unknown answer",
         "未知错误",
         "正常充值",
         false,
         false,
         S::Settleable,
         {S::Settleable, S::TakenOver, S::Unsettleable, S::Unsettleable, S::Settleable, S::Unsettleable}},
        // Kept for a read of the card to settle, should it show the write.
        {"pending, the card tool reported it failed",
         "写卡机报错",
         "正常充值",
         false,
         false,
         S::Settleable,
         {S::Settleable, S::TakenOver, S::Unsettleable, S::Unsettleable, S::Settleable, S::Unsettleable}},
        {"pending, no answer, the image past it",
         "无应答信号",
         "正常充值",
         false,
         true,
         S::Unsettleable,
         {S::Unsettleable, S::Unsettleable, S::Unsettleable, S::Unsettleable, S::Unsettleable, S::Unsettleable}},
        {"written and owed",
         "写卡成功",
         "正常充值",
         false,
         false,
         S::Owed,
         {S::Owed, S::Owed, S::Owed, S::Closed, S::Owed, S::Owed}},
        {"a restore written",
         "补值成功",
         "补卡补值",
         false,
         false,
         S::Written,
         {S::Written, S::Written, S::Written, S::Closed, S::Written, S::Written}},
        {"a refund written, its payout not recorded",
         "写卡成功",
         "返卡退费",
         false,
         false,
         S::Owed,
         {S::Owed, S::Owed, S::Owed, S::Closed, S::Owed, S::Owed}},
        // Pending rows of writes no read settles: a refund whose confirmation
        // was given up wrote no card; a restore is never confirmed at a read.
        // They hold nothing, whatever follows.
        {"a refund pending, its confirmation given up",
         "待写",
         "返卡退费",
         false,
         false,
         S::NeverSettled,
         {S::NeverSettled, S::NeverSettled, S::NeverSettled, S::NeverSettled, S::NeverSettled, S::NeverSettled}},
        {"a restore pending",
         "待写",
         "补卡补值",
         false,
         false,
         S::NeverSettled,
         {S::NeverSettled, S::NeverSettled, S::NeverSettled, S::NeverSettled, S::NeverSettled, S::NeverSettled}},
        {"a replacement's restore, no answer",
         "无应答信号",
         "补卡补值2",
         false,
         false,
         S::NeverSettled,
         {S::NeverSettled, S::NeverSettled, S::NeverSettled, S::NeverSettled, S::NeverSettled, S::NeverSettled}},
    };
    for (const auto& c : cases) {
        for (size_t e = 0; e < std::size(events); ++e) {
            SCOPED_TRACE(std::string(c.name) + " / " + events[e].name);
            for (const char* table : {"WrtRemotePay", "ClientPay", "WrtRecord"})
                exec(
                    QStringLiteral("delete from %1 where WrtIndex > %2").arg(QString::fromLatin1(table)).arg(kEarlier));
            exec(QStringLiteral("update WrtRecord set State = '收讫' where WrtIndex = %1").arg(kEarlier));
            exec(QStringLiteral("delete from CliPre where CliPreIndex <> 1"));
            exec(QStringLiteral("update CliPre set EndDate = '2050-12-31'"));
            AddRow(kSale, 5, 80, QString::fromUtf8(c.opMode), QString::fromUtf8(c.state));
            exec(QStringLiteral("insert into WrtRemotePay values(%1, 7, 50)").arg(kSale));
            if (c.paid)
                Pay(kSale, 100000505);
            const bool written = QString::fromUtf8(c.state) == QStringLiteral("写卡成功") ||
                                 QString::fromUtf8(c.state) == QStringLiteral("补值成功") || c.paid;
            if (c.imageLater) {
                AddRow(kLater, 6, 60, QStringLiteral("正常充值"), QStringLiteral("收讫"));
                Pay(kLater, 100000506);
                MoveImage(kLater, 6, 60);
            } else if (written) {
                MoveImage(kSale, 5, 80);
            } else {
                MoveImage(kEarlier, 4, 50);
            }
            ASSERT_EQ(KvSaleOpenStateName(KvSaleOpenStateOf(kSale)), std::string(KvSaleOpenStateName(c.before)));

            events[e].apply(*this);
            const S now = KvSaleOpenStateOf(kSale);
            EXPECT_EQ(KvSaleOpenStateName(now), std::string(KvSaleOpenStateName(c.after[e])));

            // The read's offer: the card shows the row's write.
            CCliPre meter;
            HouseholdMeter(meter);
            CPreLastWrt image;
            meter.GetPreLastWrt(image);
            std::unique_ptr<CWrtRecord> offered = CSaleWriteEngine::FindUnsettledWrite(meter, image, 5, 80);
            EXPECT_EQ(offered && offered->GetWrtIndex() == kSale, now == S::Settleable);
            // The replacement's question: the newest write a lost card may carry.
            std::unique_ptr<CWrtRecord> lost = CSaleWriteEngine::FindOpenWrite(meter, image);
            EXPECT_EQ(lost && lost->GetWrtIndex() == kSale, now == S::Settleable);
            // The refusal of every write while a sale of the meter is owed.
            std::unique_ptr<CWrtRecord> owed = CSaleWriteEngine::FindUnpaidWrite(meter);
            EXPECT_EQ(owed && owed->GetWrtIndex() == kSale, now == S::Owed);
            // The fee release.
            const bool released = fresh.Count(QStringLiteral("select * from WrtRecord where WrtIndex = %1 and %2")
                                                  .arg(kSale)
                                                  .arg(KvFeeHeldByUnsettledSale(kClient))) == 1;
            EXPECT_EQ(released, now == S::Closed || now == S::Unsettleable || now == S::NeverSettled);
            // The remote payment's hold: by a sale paid with it (whatever
            // became of it since), owed, or that a read can still settle.
            const bool paidOnce = c.paid || now == S::Paid;
            const RemotePayUse use = KvRemotePayUse(kClient, 7);
            const RemotePayUse expected = paidOnce                                 ? RemotePayUse::Spent
                                          : now == S::Owed || now == S::Settleable ? RemotePayUse::Pending
                                                                                   : RemotePayUse::Free;
            EXPECT_EQ(static_cast<int>(use), static_cast<int>(expected));
            // The meter's open items, which every action on the meter asks:
            // the row with its kind and the remote payment it holds.
            const QList<KvSaleOpenItem> open = KvSaleOpenItemsOf(kClient, kMeter);
            const auto item =
                std::find_if(open.cbegin(), open.cend(), [](const KvSaleOpenItem& i) { return i.wrtIndex == kSale; });
            ASSERT_EQ(item != open.cend(), now == S::Owed || now == S::Settleable);
            if (item != open.cend()) {
                const KvSaleOpenItemKind kind = now == S::Settleable   ? KvSaleOpenItemKind::PendingWrite
                                                : KvIsRefund(c.opMode) ? KvSaleOpenItemKind::OwedRefund
                                                                       : KvSaleOpenItemKind::OwedSale;
                EXPECT_EQ(static_cast<int>(item->kind), static_cast<int>(kind));
                EXPECT_EQ(item->wrtNum, 5);
                EXPECT_EQ(item->wrtValue, 80);
                EXPECT_DOUBLE_EQ(item->amount, 40);
                EXPECT_EQ(item->remotePayIndex, 7);
                EXPECT_DOUBLE_EQ(item->remoteAmount, 50);
            }
        }
    }
}

} // namespace
