/*
 * Exercises the meter record CCliPre, its price shares in CPrePriceList and the meter list
 * CCliPreList against a fresh database in each test. The fixture builds unsaved meters with a
 * price mix, and it reads tables back as compact strings (Versions, Mix, SaleRows), so each check
 * compares one string. The tests cover defaults, a full round trip, refused and rolled-back
 * inserts, a change that closes the old row and adds a new one, deletes that take sales along,
 * IsEqual and the last card image. Failures are forced with SQLite triggers that raise abort. Each
 * trigger is dropped before the retry that must succeed.
 */
#include "CAdoConnection.h"
#include "CCliPre.h"
#include "COperator.h"
#include "CPreLastWrt.h"
#include "CurrentOperator.h"
#include "KvFreshDatabase.h"
#include "KvSql.h"
#include "MasterDataTestHelpers.h"

#include <gtest/gtest.h>

namespace {

class MeterRecordTest : public FreshDatabaseTest
{
protected:
    // New records take the current operator's number, so the defaults and round-trip tests expect
    // "op01" as OperatorNo.
    MeterRecordTest() { GetCurrentOperator()->SetOperatorNo("op01"); }

    // A new meter of a user with a price mix (code, percent), not yet saved.
    static std::unique_ptr<CCliPre> NewMeter(const QString& clientNo, const QString& meterNo,
                                             const std::vector<std::pair<QString, int>>& mix = {{"P1", 100}})
    {
        // The model is always M1, so ExistsForModel("M1") holds for any meter built here. The
        // default mix is one share, P1 at 100 percent.
        auto meter = std::make_unique<CCliPre>();
        meter->SetClientNo(clientNo);
        meter->SetMeterNo(meterNo);
        meter->SetModelId("M1");
        SetMix(*meter, mix);
        return meter;
    }
    static void SetMix(CCliPre& meter, const std::vector<std::pair<QString, int>>& mix)
    {
        // PriceX is the share's position in the mix, so the same codes in another order give
        // different rows. The IsEqual test relies on that.
        std::vector<CPrePrice> shares(mix.size());
        for (size_t i = 0; i < mix.size(); ++i) {
            shares[i].SetPriceX(static_cast<int>(i));
            shares[i].SetPriceNo(mix[i].first);
            shares[i].SetPricePercent(mix[i].second);
        }
        meter.SetPrePrices(shares.data(), static_cast<int>(shares.size()));
    }
    // A changed copy of a meter as the meter dialog builds it.
    static CCliPre* Changed(const CCliPre& old, const QString& remark)
    {
        // Keeps the user and meter number and replaces the mix with P1 60 / P2 40. The pointer is
        // released so it can be handed to UpdateVersion, and the tests later find that same
        // pointer in the list.
        auto meter = NewMeter(old.GetClientNo(), old.GetMeterNo(), {{"P1", 60}, {"P2", 40}});
        meter->SetDescrip(remark);
        return meter.release();
    }
    QString Versions(const QString& meterNo)
    {
        // Gives "index:begin..end" per version in key order, joined by spaces, so one string shows
        // which row was closed and which one is open.
        return fresh.Value(KvFormatSql("select group_concat(CliPreIndex || ':' || BeginDate || '..' || EndDate, ' ') "
                                       "from (select * from CliPre where MeterNo = '%s' order by CliPreIndex)",
                                       meterNo));
    }
    QString Mix(int cliPreIndex)
    {
        // Gives "PrePriceIndex:PriceX:PriceNo:PricePercent" per share of one meter row. For
        // example, "1:0:P1:70 2:1:W'1:30" is two shares with keys 1 and 2 at positions 0 and 1.
        return fresh.Value(KvFormatSql("select group_concat(PrePriceIndex || ':' || PriceX || ':' || PriceNo || ':' || "
                                       "PricePercent, ' ') from (select * from PrePrice where CliPreIndex = %d order "
                                       "by PrePriceIndex)",
                                       cliPreIndex));
    }
    // A sale of the meter with a price share and a payment.
    void AddSale(int wrtIndex, int cliPreIndex)
    {
        // Only CliPreIndex ties the sale to a meter, and MeterNo is a dummy. The price share and
        // the payment hang on the sale through WrtIndex, and all three rows use the same number as
        // their key.
        db().Execute(KvFormatSql("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex) values(%d, 'x', %d)", wrtIndex,
                                 cliPreIndex),
                     QString());
        db().Execute(KvFormatSql("insert into WrtPrice(WrtPriceIndex, WrtIndex) values(%d, %d)", wrtIndex, wrtIndex),
                     QString());
        db().Execute(KvFormatSql("insert into ClientPay(PayIndex, WrtIndex) values(%d, %d)", wrtIndex, wrtIndex),
                     QString());
    }
    QString SaleRows()
    {
        // Counts as "sales/sale prices/payments", so "3/3/3" means nothing was deleted.
        return fresh.Value("select (select count(*) from WrtRecord) || '/' || (select count(*) from WrtPrice) || '/' "
                           "|| (select count(*) from ClientPay)");
    }
};

TEST_F(MeterRecordTest, NewMeterDefaults)
{
    CCliPre meter;
    // CliPreIndex -1 marks a meter that has no database key yet.
    EXPECT_EQ(std::make_tuple(meter.GetCliPreIndex(), meter.GetCt(), meter.GetPt(), meter.GetPrePayRate(),
                              meter.GetAlarmShold(), meter.GetCloseShold(), meter.GetPulses()),
              std::make_tuple(-1, 1, 1, 0, 30, 20, 0));
    EXPECT_EQ(QStringList({meter.GetLimitValue(), meter.GetOutState(), meter.GetStateWord(), meter.GetOperatorNo()}),
              QStringList({"800", "常闭", "正常", "op01"}));
    EXPECT_EQ(meter.GetBeginDate(), Day("2026-12-10"));
    EXPECT_EQ(meter.GetEndDate(), Day("2050-12-31"));
    // The share list points back at the meter that holds it. Saving a share needs that owner's
    // key.
    EXPECT_EQ(meter.GetPrePriceList().GetOwnerRecord(), &meter);
    EXPECT_EQ(CPrePrice().GetPricePercent(), 100);
}

// Every column and the price mix come back as written; the shares take the
// meter's key and keys of their own.
TEST_F(MeterRecordTest, MeterWithItsPriceMixRoundTrip)
{
    // The apostrophes in the client number and the price code check that values are quoted
    // properly in the generated SQL.
    auto meter = NewMeter("C'1", "00001234", {{"P1", 70}, {"W'1", 30}});
    meter->SetCt(2);
    meter->SetPt(3);
    meter->SetPrePayRate(4);
    meter->SetTTWaste(5.25);
    meter->SetTLWaste(6.5);
    meter->SetMeterLevel("二级");
    meter->SetSuperNo("00000001");
    meter->SetLimitValue("60");
    meter->SetAlarmShold(7);
    meter->SetCloseShold(8);
    meter->SetPulses(9);
    meter->SetOutState("常开");
    meter->SetDescrip("备'注");
    meter->SetBeginDate(Day("2026-12-01"));
    meter->SetModiTime(QDateTime(QDate(2026, 12, 10), QTime(8, 1, 2)));
    meter->Save();
    // The first meter in a fresh database gets key 1.
    EXPECT_EQ(meter->GetCliPreIndex(), 1);
    EXPECT_EQ(Mix(1), "1:0:P1:70 2:1:W'1:30");
    // SysPara holds the next free keys. After one meter with two shares they read 2 and 3.
    EXPECT_EQ(fresh.Value("select CliPreIndex || '/' || PrePriceIndex from SysPara"), "2/3");

    CCliPreList list;
    // The returned pointer belongs to the list, and the list loads the row on demand.
    const CCliPre* loaded = list.FindCurrentByMeterNo("00001234");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(QStringList({loaded->GetClientNo(), loaded->GetMeterNo(), loaded->GetModelId(), loaded->GetMeterLevel(),
                           loaded->GetSuperNo(), loaded->GetLimitValue(), loaded->GetOutState(), loaded->GetDescrip(),
                           loaded->GetStateWord(), loaded->GetOperatorNo()}),
              QStringList({"C'1", "00001234", "M1", "二级", "00000001", "60", "常开", "备'注", "正常", "op01"}));
    EXPECT_EQ(std::make_tuple(loaded->GetCliPreIndex(), loaded->GetCt(), loaded->GetPt(), loaded->GetPrePayRate(),
                              loaded->GetAlarmShold(), loaded->GetCloseShold(), loaded->GetPulses()),
              std::make_tuple(1, 2, 3, 4, 7, 8, 9));
    EXPECT_EQ(loaded->GetTTWaste(), 5.25);
    EXPECT_EQ(loaded->GetTLWaste(), 6.5);
    EXPECT_EQ(loaded->GetBeginDate(), Day("2026-12-01"));
    EXPECT_EQ(loaded->GetEndDate(), Day("2050-12-31"));
    EXPECT_EQ(loaded->GetModiTime(), QDateTime(QDate(2026, 12, 10), QTime(8, 1, 2)));
    const CPrePriceList& mix = loaded->GetPrePriceList();
    ASSERT_EQ(mix.GetCount(), 2);
    EXPECT_EQ(std::make_tuple(mix.At(1)->GetPrePriceIndex(), mix.At(1)->GetCliPreIndex(), mix.At(1)->GetPriceX(),
                              mix.At(1)->GetPriceNo(), mix.At(1)->GetPricePercent(), mix.At(1)->GetState()),
              std::make_tuple(2, 1, 1, QString("W'1"), 30, int(CKvPersistance::StateStored)));
    // A loaded meter compares equal to the one that was written, mix included.
    EXPECT_TRUE(loaded->IsEqual(*meter));
    // The lookup matches the code exactly, so W1 without the apostrophe is not in use.
    EXPECT_TRUE(CPrePriceList::PriceNoInUse("W'1"));
    EXPECT_FALSE(CPrePriceList::PriceNoInUse("W1"));
}

TEST_F(MeterRecordTest, RefusedAndFailedInsertsStoreNothing)
{
    // Each of the three required fields left blank makes the insert fail with the same text.
    for (const char* missing : {"ClientNo", "MeterNo", "ModelId"}) {
        auto meter = NewMeter("C1", "00001234");
        if (QString(missing) == "ClientNo")
            meter->SetClientNo("");
        else if (QString(missing) == "MeterNo")
            meter->SetMeterNo("");
        else
            meter->SetModelId("");
        EXPECT_EQ(ThrownText([&] { meter->Save(); }), "向数据库添加电表时发生错误！") << missing;
    }
    // The key counter is still 1, so the refused inserts used up no key.
    EXPECT_EQ(fresh.Value("select CliPreIndex from SysPara"), "1");

    // A share of a meter without its key is refused.
    auto keyless = NewMeter("C1", "00001234");
    // The meter was never saved, so its share has no meter key to carry and is refused on its own.
    EXPECT_EQ(ThrownText([&] { keyless->GetPrePriceList().At(0)->Save(); }), "向数据库增加电表电价发生错误!");

    // A failing share takes the meter row back with it; a retry stores both.
    db().Execute("create trigger NoShare before insert on PrePrice begin select raise(abort, 'no'); end", QString());
    EXPECT_EQ(ThrownText([&] { keyless->Save(); }), "向数据库增加预付费表时发生错误！");
    // The meter row was rolled back together with the failed share.
    EXPECT_EQ(fresh.Count("select * from CliPre"), 0);
    // The share stays New, which is why the retry below inserts it again.
    EXPECT_EQ(keyless->GetPrePriceList().At(0)->GetState(), CKvPersistance::StateNew);
    db().Execute("drop trigger NoShare", QString());
    keyless->Save();
    EXPECT_EQ(fresh.Count("select * from CliPre"), 1);
    // The retry's share gets key 1 again, so the failed attempt left the counter unchanged as
    // well.
    EXPECT_EQ(Mix(keyless->GetCliPreIndex()), "1:0:P1:100");
}

// After a change only the new row is current; the old one ends the day
// before it and keeps its own mix.
TEST_F(MeterRecordTest, VersionChangeClosesTheOldRow)
{
    NewMeter("C1", "00001234")->Save();
    // Moves the test clock. UpdateVersion ends the old row on the day before this day and starts
    // the new row on it.
    SetToday("2027-03-15");
    CCliPreList list;
    CCliPre* old = list.FindCurrentByMeterNo("00001234");
    CCliPre* changed = Changed(*old, "换表");
    // The old row must come from this list. The new one is saved with its own mix and appended to
    // the list.
    list.UpdateVersion(changed, old);

    EXPECT_EQ(Versions("00001234"), "1:2026-12-10..2027-03-14 2:2027-03-15..2050-12-31");
    EXPECT_EQ(Mix(1), "1:0:P1:100");
    EXPECT_EQ(Mix(2), "2:0:P1:60 3:1:P2:40");
    // The list keeps both versions, and the new pointer sits at position 1.
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.At(1), changed);
    CCliPreList other;
    // A fresh list finds only the new row as current, and loading by user also gives one row.
    EXPECT_EQ(other.FindCurrentByMeterNo("00001234")->GetCliPreIndex(), 2);
    other.LoadCurrentByClientNo("C1");
    EXPECT_EQ(other.GetCount(), 1);
}

TEST_F(MeterRecordTest, FailedChangeLeavesNoPhantom)
{
    NewMeter("C1", "00001234")->Save();
    CCliPreList list;
    CCliPre* old = list.FindCurrentByMeterNo("00001234");

    // Any update of CliPre now aborts, so closing the old row fails.
    db().Execute("create trigger NoClose before update on CliPre begin select raise(abort, 'no'); end", QString());
    EXPECT_THROW(list.UpdateVersion(Changed(*old, "x"), old), CKvException);
    EXPECT_EQ(Versions("00001234"), "1:2026-12-10..2050-12-31");
    EXPECT_EQ(fresh.Count("select * from PrePrice"), 1);
    // The counters are unchanged at 2/2, so the new row's keys were given back along with it.
    EXPECT_EQ(fresh.Value("select CliPreIndex || '/' || PrePriceIndex from SysPara"), "2/2");
    EXPECT_EQ(list.GetCount(), 1);
    // The in-memory old row keeps its open end date and its Stored state, so it still matches the
    // database.
    EXPECT_EQ(old->GetEndDate(), Day("2050-12-31"));
    EXPECT_EQ(old->GetState(), CKvPersistance::StateStored);
    db().Execute("drop trigger NoClose", QString());

    CCliPreList other;
    other.FindCurrentByMeterNo("00001234");
    // An old row that comes from another list is refused with the position error before anything
    // is written.
    EXPECT_EQ(ThrownText([&] { list.UpdateVersion(Changed(*old, "x"), other.At(0)); }),
              "向数据库更新用户配表发生位置错误！");
}

// Closed rows do not make a number current, but they count as references.
TEST_F(MeterRecordTest, ExistenceTestsAndTakingOutOfService)
{
    // An operator number with an apostrophe, checked by ExistsForOperator below.
    GetCurrentOperator()->SetOperatorNo("o'1");
    NewMeter("C'1", "00001234")->Save();
    CCliPreList list;
    CCliPre* meter = list.FindCurrentByMeterNo("00001234");
    EXPECT_TRUE(CCliPreList::ExistsCurrentMeterNo("00001234"));

    SetToday("2026-12-20");
    // CloseToday sets the end date to today, and the test shows such a row no longer counts as
    // current.
    meter->CloseToday();
    EXPECT_EQ(Versions("00001234"), "1:2026-12-10..2026-12-20");
    EXPECT_FALSE(CCliPreList::ExistsCurrentMeterNo("00001234"));
    EXPECT_EQ(list.FindCurrentByMeterNo("00001234"), nullptr);
    // The existence tests for user, operator and model also count closed rows. Only the values the
    // meter was saved with match.
    EXPECT_TRUE(CCliPreList::ExistsForClient("C'1"));
    EXPECT_TRUE(CCliPreList::ExistsForOperator("o'1"));
    EXPECT_TRUE(CCliPreList::ExistsForModel("M1"));
    EXPECT_FALSE(CCliPreList::ExistsForClient("C1"));
    EXPECT_FALSE(CCliPreList::ExistsForOperator("op01"));
    EXPECT_FALSE(CCliPreList::ExistsForModel("M2"));

    // Loading with an empty statement gives an empty result.
    EXPECT_EQ(list.Load(QString()).size(), 0);
}

TEST_F(MeterRecordTest, DeleteTakesTheSalesAndTheMix)
{
    // Meter 1 has two shares, and meter 2 has one share. Sales 1 and 2 belong to meter 1, and sale
    // 3 belongs to meter 2.
    NewMeter("C1", "00001234", {{"P1", 50}, {"P2", 50}})->Save();
    NewMeter("C2", "00005678")->Save();
    AddSale(100000001, 1);
    AddSale(100000002, 1);
    AddSale(100000003, 2);
    CCliPreList list;
    CCliPre* meter = list.FindCurrentByMeterNo("00001234");

    // A failure midway keeps everything.
    db().Execute("create trigger NoDelete before delete on CliPre begin select raise(abort, 'no'); end", QString());
    // The comma operator first marks the meter for deletion and then saves it. The trigger aborts
    // the meter delete.
    EXPECT_EQ(ThrownText([&] { meter->SetState(CKvPersistance::StateDelete), meter->Save(); }),
              "向数据库删除电表时发生错误！");
    // The sales, sale prices and payments are all still there, so they are deleted inside the same
    // transaction as the meter.
    EXPECT_EQ(SaleRows(), "3/3/3");
    EXPECT_EQ(fresh.Count("select * from PrePrice"), 3);
    // The shares stay Stored in memory after the rollback.
    EXPECT_EQ(meter->GetPrePriceList().At(0)->GetState(), CKvPersistance::StateStored);
    db().Execute("drop trigger NoDelete", QString());

    // The meter is still marked for deletion, so a plain Save retries the delete.
    meter->Save();
    // Only meter 2's sale and its price and payment rows remain.
    EXPECT_EQ(SaleRows(), "1/1/1");
    EXPECT_EQ(fresh.Value("select CliPreIndex from WrtRecord"), "2");
    EXPECT_EQ(fresh.Value("select group_concat(CliPreIndex) from PrePrice"), "2");
    EXPECT_EQ(fresh.Value("select group_concat(CliPreIndex) from CliPre"), "2");
}

TEST_F(MeterRecordTest, DeletingEveryVersionOfAUsersMeter)
{
    // User C1 gets two versions, keys 1 and 2. Then user C2 gets a meter with the same number, key
    // 3.
    NewMeter("C1", "00001234")->Save();
    CCliPreList list;
    CCliPre* old = list.FindCurrentByMeterNo("00001234");
    list.UpdateVersion(Changed(*old, "x"), old);
    NewMeter("C2", "00001234")->Save();

    // The shares go first, for every C1 version of the number. Then all C1 rows for the number go,
    // while C2's row and shares stay.
    CPrePriceList::DeleteForMeter("C1", "00001234");
    CCliPreList::DeleteByClientAndMeter("C1", "00001234");
    EXPECT_EQ(fresh.Value("select group_concat(ClientNo) from CliPre"), "C2");
    EXPECT_EQ(fresh.Value("select group_concat(CliPreIndex) from PrePrice"), "3");
    // Once no row matches, the delete throws.
    EXPECT_THROW(CCliPreList::DeleteByClientAndMeter("C1", "00001234"), CKvException);
}

// Each case changes one field of a copy equal to the base, and the test checks whether IsEqual
// still holds.
TEST_F(MeterRecordTest, IsEqualComparesWhatTheMeterDialogEdits)
{
    using Change = std::function<void(CCliPre&)>;
    struct Case
    {
        const char* what;
        Change change;
        bool equal;
    } cases[] = {
        {"key, state, operator and dates",
         [](CCliPre& m) {
             // Key, state, operator and begin date are all ignored by IsEqual.
             m.SetCliPreIndex(9);
             m.SetState("停用");
             m.SetOperatorNo("x");
             m.SetBeginDate(Day("2020-01-01"));
         },
         true},
        {"transformer loss within the cent", [](CCliPre& m) { m.SetTTWaste(1.2341); }, true},
        {"line loss within the cent", [](CCliPre& m) { m.SetTLWaste(0.5044); }, true},
        {"transformer loss by a cent", [](CCliPre& m) { m.SetTTWaste(1.2441); }, false},
        {"user", [](CCliPre& m) { m.SetClientNo("C2"); }, false},
        {"number", [](CCliPre& m) { m.SetMeterNo("1"); }, false},
        {"type", [](CCliPre& m) { m.SetModelId("M2"); }, false},
        {"CT", [](CCliPre& m) { m.SetCt(5); }, false},
        {"PT", [](CCliPre& m) { m.SetPt(5); }, false},
        {"withholding", [](CCliPre& m) { m.SetPrePayRate(5); }, false},
        {"level", [](CCliPre& m) { m.SetMeterLevel("一级"); }, false},
        {"upper meter", [](CCliPre& m) { m.SetSuperNo("1"); }, false},
        {"limit", [](CCliPre& m) { m.SetLimitValue("60"); }, false},
        {"alarm", [](CCliPre& m) { m.SetAlarmShold(1); }, false},
        {"power-off", [](CCliPre& m) { m.SetCloseShold(1); }, false},
        {"pulses", [](CCliPre& m) { m.SetPulses(1); }, false},
        {"relay state", [](CCliPre& m) { m.SetOutState("常开"); }, false},
        {"remark", [](CCliPre& m) { m.SetDescrip("x"); }, false},
        {"mix in another order",
         [](CCliPre& m) {
             // The same codes and percentages in swapped positions count as a different mix.
             SetMix(m, {{"P2", 40}, {"P1", 60}});
         },
         false},
        {"mix percentages",
         [](CCliPre& m) {
             SetMix(m, {{"P1", 50}, {"P2", 50}});
         },
         false},
    };
    // Base and copies get identical mixes and losses, so only the change made in each case can
    // tell them apart.
    auto base = NewMeter("C1", "00001234", {{"P1", 60}, {"P2", 40}});
    base->SetTTWaste(1.23);
    base->SetTLWaste(0.5);
    for (const Case& c : cases) {
        auto other = NewMeter("C1", "00001234", {{"P1", 60}, {"P2", 40}});
        other->SetTTWaste(1.23);
        other->SetTLWaste(0.5);
        c.change(*other);
        EXPECT_EQ(base->IsEqual(*other), c.equal) << c.what;
    }
}

TEST_F(MeterRecordTest, LastCardImageOfTheMeter)
{
    auto meter = NewMeter("C1", "00001234");
    CPreLastWrt out;
    out.SetWrtNum(-7);
    // Without a stored image the call returns 0 and leaves the output record untouched, so WrtNum
    // keeps -7.
    EXPECT_EQ(meter->GetPreLastWrt(out), 0);
    EXPECT_EQ(out.GetWrtNum(), -7);

    CPreLastWrt image;
    image.SetMeterNo("00001234");
    image.SetWrtNum(3);
    image.SetOpMode("返卡退费");
    // The image is keyed by meter number only, so it is found for a meter that was never saved.
    image.Save();
    EXPECT_EQ(meter->GetPreLastWrt(out), 1);
    EXPECT_EQ(out.GetWrtNum(), 3);
    EXPECT_EQ(out.GetOpMode(), "返卡退费");
}

} // namespace
