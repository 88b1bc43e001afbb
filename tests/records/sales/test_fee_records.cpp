/*
 * Tests the persistence classes for the fees a sale charges: sub-meter readings, manual fees,
 * manual items, quota fees and other items, together with the sale rows that hold them, all on a
 * fresh database. The tests cover default values, how keys are handed out, and the queries that
 * load the records. They also check that a fee is held by exactly one sale at a time through
 * KvClaimFeeForSale, and that fees are given back when sales are deleted or can no longer settle.
 * The fixture's helpers write rows with raw SQL so a test can set exact column states, including
 * ones the classes would never write. Two free helpers trace the statements SQLite steps and read
 * their query plans, so the last tests can check that fee tables are reached through indexes
 * rather than read whole.
 */
#include "CAdoConnection.h"
#include "CCliBalance.h"
#include "CClientPay.h"
#include "CFixFee.h"
#include "CManItem.h"
#include "CManualFee.h"
#include "COtherItem.h"
#include "CPreLastWrt.h"
#include "CSqliteEngine.h"
#include "CSubRead.h"
#include "CWrtPrice.h"
#include "CWrtRecord.h"
#include "KvFeeClaim.h"
#include "KvFreshDatabase.h"
#include "KvTestSupport.h"
#include "SalesTestHelpers.h"
#include "SysGlobals.h"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The helpers insert rows directly, bypassing the record classes, so a test controls every column.
// The one exception is SaveReading, which goes through CSubRead::Save so its key comes from the
// counter.
class FeeRecordTest : public FreshDatabaseTest
{
protected:
    // Several rows may share a meter and sub number with different end dates. The reading test
    // uses this to give one sub meter a closed row and a current row.
    void AddSubMeterRow(int cliSubIndex, const QString& meterNo, const QString& subNo, const QString& endDate)
    {
        db().Execute(
            KvFormatSql("insert into CliSub(CliSubIndex, MeterNo, SubNo, EndDate) values(%d, '%s', '%s', '%s')",
                        cliSubIndex, meterNo, subNo, endDate),
            QString());
    }

    // The reading's key is not passed in. Save takes it from the SysPara counter, so keys follow
    // the order of the calls.
    void SaveReading(const QString& subNo, int cliSubIndex, int wrtNum)
    {
        CSubRead read;
        read.SetSubNo(subNo);
        read.SetCliSubIndex(cliSubIndex);
        read.SetWrtNum(wrtNum);
        read.Save();
    }

    // Year-month, client name and department are fixed. A wrtIndex of -1, the default, is the
    // value every test reads as "no sale holds this fee". The amount is written with %f, so it is
    // stored as a plain decimal.
    void AddManualFee(int index, const QString& clientNo, const QString& meterNo, int wrtNum, const QString& state,
                      double totalFee, int wrtIndex = -1)
    {
        db().Execute(
            KvFormatSql("insert into ManualFee(ManualIndex, MeterNo, WrtNum, WrtIndex, ClientName, Department, "
                        "ClientNo, YearMonth, SubRead, ElecRead, SubFee, ElecFee, TenementArea, Fee, TotalFee, "
                        "TeneFee, State) values(%d, '%s', %d, %d, '张三', '00', '%s', '2026-11', 0, 0, 0, 0, "
                        "0, 0, %f, 0, '%s')",
                        index, meterNo, wrtNum, wrtIndex, clientNo, totalFee, state),
            QString());
    }
};

// Only CManItem, CManualFee and CSubRead report their own name. The other five record classes
// report the base name CKvPersistance.
TEST(RecordClassNames, OnlyTheFeeRowsNameThemselves)
{
    // All eight objects are held as CKvPersistance pointers, so GetClassName is called through the
    // base type.
    const std::pair<std::unique_ptr<CKvPersistance>, QString> cases[] = {
        {std::make_unique<CWrtRecord>(), "CKvPersistance"},  {std::make_unique<CWrtPrice>(), "CKvPersistance"},
        {std::make_unique<CClientPay>(), "CKvPersistance"},  {std::make_unique<CCliBalance>(), "CKvPersistance"},
        {std::make_unique<CPreLastWrt>(), "CKvPersistance"}, {std::make_unique<CManItem>(), "CManItem"},
        {std::make_unique<CManualFee>(), "CManualFee"},      {std::make_unique<CSubRead>(), "CSubRead"},
    };
    for (const auto& [record, name] : cases)
        EXPECT_EQ(record->GetClassName(), name);
}

// A new CSubRead has every key set to -1 and its read time set to the server date. Keys are
// assigned only when the record is saved.
TEST_F(FeeRecordTest, SubReadKeysAreTheBareCounterAndStoreAsIntegers)
{
    CSubRead read;
    EXPECT_EQ(std::make_tuple(read.GetReadIndex(), read.GetCliSubIndex(), read.GetWrtIndex(), read.GetWrtNum(),
                              read.GetStealFlag(), read.GetPriceIndex()),
              std::make_tuple(-1, -1, -1, -1, -1, -1));
    EXPECT_EQ(read.GetReadTime(), GetServerDate());

    // The meter number and the fractional reading set here are read back from the table further
    // down, which checks the round trip.
    read.SetSubNo("00001234_1");
    read.SetThisRead(123456.78);
    read.Save();
    SaveReading("00001234_2", 2, 0);
    // The first save takes key 1 and the helper's save takes key 2. The SysPara counter then holds
    // 3, the next key it will hand out.
    EXPECT_EQ(read.GetReadIndex(), 1);
    // typeof checks that the keys are stored as integers, not text that merely looks numeric.
    EXPECT_EQ(fresh.Value("select group_concat(typeof(ReadIndex) || ReadIndex) from SubRead"), "integer1,integer2");
    EXPECT_EQ(fresh.Value("select SubReadIndex from SysPara"), "3");
    // The fixture's server date is 2026-12-10, and a new reading saves it as its read time.
    EXPECT_EQ(fresh.Value("select ReadTime from SubRead where ReadIndex = 1"), "2026-12-10");

    // SetWrtIndex on a stored reading writes to the table at once, with no Save call. Only the row
    // with key 1 changes, as the check of row 2 shows.
    read.SetWrtIndex(100000005);
    EXPECT_EQ(fresh.Value("select WrtIndex from SubRead where ReadIndex = 1"), "100000005");
    EXPECT_EQ(fresh.Value("select WrtIndex from SubRead where ReadIndex = 2"), "-1");

    // Reloading through the list proves the fractional reading and the large sale key survive
    // storage unchanged.
    CSubReadList list;
    list.Load("select * from SubRead where ReadIndex = 1");
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_DOUBLE_EQ(list.At(0)->GetThisRead(), 123456.78);
    EXPECT_EQ(list.At(0)->GetWrtIndex(), 100000005);

    // Delete removes one record by its key, and DeleteBySubNo removes every reading of a sub
    // number. Together they empty the table.
    read.Delete();
    CSubReadList::DeleteBySubNo("00001234_2");
    EXPECT_EQ(fresh.Count("select * from SubRead"), 0);
}

// LoadByWrtNum takes a meter and a write number. It returns the readings of every sub-meter row of
// that meter, closed rows included, for that write number only.
TEST_F(FeeRecordTest, ReadingsOfAWriteCoverEverySubMeterVersionOfTheMeter)
{
    AddSubMeterRow(1, "00001234", "00001234_1", "2025-06-30"); // closed version
    AddSubMeterRow(2, "00001234", "00001234_1", "2050-12-31");
    AddSubMeterRow(3, "00001234", "00001234_2", "2050-12-31");
    AddSubMeterRow(4, "00009999", "00009999_1", "2050-12-31");
    // The rows are saved out of sub-number order on purpose, along with one reading of another
    // write number and one of another meter. Both of those must be left out of the result.
    SaveReading("00001234_2", 3, 6);
    SaveReading("00001234_1", 1, 6);
    SaveReading("00001234_1", 2, 6);
    SaveReading("00001234_1", 2, 5);
    SaveReading("00009999_1", 4, 6);

    CSubReadList list;
    // A write number with no readings gives an empty result rather than an error.
    EXPECT_EQ(list.LoadByWrtNum("00001234", 7).size(), 0);
    list.LoadByWrtNum("00001234", 6);
    QStringList got;
    for (int i = 0; i < list.GetCount(); ++i)
        got << list.At(i)->GetSubNo();
    // The result is sorted by sub number even though _2 was saved first. The two _1 readings come
    // from the closed row 1 and the open row 2.
    EXPECT_EQ(got, (QStringList{"00001234_1", "00001234_1", "00001234_2"}));

    // FindBySubNo with a previous record continues the search after it. With two matches, a third
    // call past the second returns nullptr.
    CSubRead* first = list.FindBySubNo("00001234_1");
    ASSERT_NE(first, nullptr);
    CSubRead* second = list.FindBySubNo("00001234_1", first);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(list.FindBySubNo("00001234_1", second), nullptr);
    EXPECT_EQ(list.FindBySubNo("00001234_3"), nullptr);
    CSubRead stranger;
    // Passing a record that is not in the list throws with the text shown. It does not return
    // nullptr.
    EXPECT_EQ(ThrownText([&] { list.FindBySubNo("00001234_1", &stranger); }), "指定的指针无效！");
}

// A manual fee moves with the client's coming sale until it is collected. After that it stays
// bound to the sale that collected it.
TEST_F(FeeRecordTest, ManualFeesFollowTheComingSaleUntilCollected)
{
    // Fee 1 is unpaid and recorded under a different meter and write number. Fee 2 is already
    // collected by sale 100000001. Fee 3 belongs to another client.
    AddManualFee(1, "C001", "00005678", 3, "未收费", 12.5); // entered for another meter
    AddManualFee(2, "C001", "00001234", 9, "已收费", 7.25, 100000001);
    AddManualFee(3, "C002", "00004444", 1, "未收费", 1);
    // SumTotalFee adds the totals of the fees held by one sale. No fee is held by 100000002 yet,
    // so the sum is 0.
    EXPECT_EQ(CManualFeeList::SumTotalFee(100000002), 0.0);

    // RebindUnpaid moves C001's unpaid fees to the given meter and write number, so fee 1 goes
    // from 00005678:3 to 00001234:9. Fee 2 already has those values. Fee 3 belongs to C002 and is
    // untouched.
    CManualFeeList::RebindUnpaid("C001", "00001234", 9);
    EXPECT_EQ(fresh.Value("select group_concat(ManualIndex || ':' || MeterNo || ':' || WrtNum) from "
                          "(select * from ManualFee order by ManualIndex)"),
              "1:00001234:9,2:00001234:9,3:00004444:1");

    CManualFeeList list;
    // Both of C001's fees for this meter and write number load, collected or not. The first one is
    // fee 1, the lower key.
    list.LoadByClientMeterWrtNum("C001", "00001234", 9);
    ASSERT_EQ(list.GetCount(), 2);
    CManualFee* fee = list.At(0);
    EXPECT_EQ(fee->GetClassName(), "CManualFee");
    EXPECT_EQ(fee->GetYearMonth(), "2026-11");
    EXPECT_DOUBLE_EQ(fee->GetTotalFee(), 12.5);
    EXPECT_EQ(fee->GetWrtTime(), GetServerTime()); // not read: a new record's value

    // MarkCollected writes the sale, the collected state, the time and the operator in one go. The
    // apostrophe in the operator's name reaches the table intact.
    fee->MarkCollected(100000002, QDateTime(QDate(2026, 12, 10), QTime(9, 0, 1)), "张'三");
    EXPECT_EQ(fresh.Value("select WrtIndex || State || WrtTime || OperatorName from ManualFee where ManualIndex = 1"),
              "100000002已收费2026-12-10 09:00:01张'三");
    // Fee 1 is now held by sale 100000002, so its 12.5 is the sale's whole sum.
    EXPECT_DOUBLE_EQ(CManualFeeList::SumTotalFee(100000002), 12.5);

    // Collected fees are not moved again.
    CManualFeeList::RebindUnpaid("C001", "00009999", 10);
    // Nothing moves because both of C001's fees are now collected.
    EXPECT_EQ(fresh.Count("select * from ManualFee where MeterNo = '00009999'"), 0);

    // SetState(StateChanged) makes Save write the changed area. After the save the state reads
    // StateStored.
    fee->SetTenementArea(88.5);
    fee->SetState(CKvPersistance::StateChanged);
    fee->Save();
    EXPECT_EQ(fresh.Value("select TenementArea from ManualFee where ManualIndex = 1"), "88.5");
    EXPECT_EQ(fee->GetState(), CKvPersistance::StateStored);
}

// A manual item is linked to a sale by setting its sale key. It is deleted only when it is saved
// in the delete state.
TEST_F(FeeRecordTest, ManualItemsOfTheWriteAreLinkedAndDeletedByKey)
{
    // Items 1 and 2 have write number 3 and item 3 has write number 4. None of them is held by a
    // sale.
    for (int i : {1, 2, 3})
        db().Execute(KvFormatSql("insert into ManItem(ReadIndex, ClientNo, ManNo, LastRead, ThisRead, RealUse, "
                                 "ReadTime, FreeValue, BuyValue, PriceName, Price, Fee, WrtIndex, WrtNum) values(%d, "
                                 "'C001', 'M%d', 1, 2, 1, '2026-12-01 08:00:00', 0, 1, '水费', 2.5, 2.5, -1, %d)",
                                 i, i, i == 3 ? 4 : 3),
                     QString());
    // A new manual item has its keys at -1 and its read time set to the server date, like a new
    // reading.
    CManItem blank;
    EXPECT_EQ(std::make_tuple(blank.GetReadIndex(), blank.GetWrtIndex(), blank.GetWrtNum()),
              std::make_tuple(-1, -1, -1));
    EXPECT_EQ(blank.GetReadTime(), GetServerDate());

    CManItemList list;
    // Only the two items of write number 3 load. Item 3, of write number 4, is left out.
    list.LoadByClientAndWrtNum("C001", "00001234", 3);
    ASSERT_EQ(list.GetCount(), 2);
    // The read time loads with its time of day, not just the date.
    EXPECT_EQ(list.At(0)->GetReadTime(), QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    // The sale key is written to the table immediately, and only to item 1's row, as the
    // group_concat by key shows.
    list.At(0)->SetWrtIndex(100000004);
    EXPECT_EQ(fresh.Value("select group_concat(WrtIndex) from (select WrtIndex from ManItem order by ReadIndex)"),
              "100000004,-1,-1");

    // Saving in any state but delete writes nothing; the list-wide save skips them.
    list.At(1)->SetState(CKvPersistance::StateNew);
    // A record in StateNew is not inserted here. Neither call changes the row count, which stays
    // at 3.
    list.At(1)->Save();
    list.DeleteAll();
    EXPECT_EQ(fresh.Count("select * from ManItem"), 3);
    // In StateDelete, Save removes the row, leaving 2.
    list.At(1)->SetState(CKvPersistance::StateDelete);
    list.At(1)->Save();
    EXPECT_EQ(fresh.Count("select * from ManItem"), 2);
}

// Rows written by other programs may have nulls in columns the classes always fill. They must
// still load with the classes' defaults.
TEST_F(FeeRecordTest, RowsThatOutsideProgramsLeftPartlyEmptyStillLoad)
{
    // An entry program that fills only what it knows: no sale, no time, no amounts.
    db().Execute("insert into ManualFee(ManualIndex, MeterNo, ClientNo, YearMonth, State) "
                 "values(5, '00001234', 'C001', '2026-11', '未收费')",
                 QString());
    // The manual item has only its key, client and write number.
    db().Execute("insert into ManItem(ReadIndex, ClientNo, WrtNum) values(8, 'C001', 3)", QString());

    // The rebind still moves fee 5 to write number 9, even though its WrtNum was null.
    CManualFeeList::RebindUnpaid("C001", "00001234", 9);
    CManualFeeList fees;
    fees.LoadByClientMeterWrtNum("C001", "00001234", 9);
    ASSERT_EQ(fees.GetCount(), 1);
    const CManualFee* fee = fees.At(0);
    // A null sale key loads as -1, a null department as an empty string, and a null total as 0.
    EXPECT_EQ(std::make_tuple(fee->GetManualIndex(), fee->GetWrtIndex(), fee->GetDepartment(), fee->GetYearMonth()),
              std::make_tuple(5, -1, QString(), QString("2026-11")));
    EXPECT_EQ(fee->GetTotalFee(), 0.0);

    fees.At(0)->MarkCollected(100000003, GetServerTime(), "op");
    // Fees 5, 6 and 7 are all held by sale 100000003, but only fee 6 has a total. The nulls of
    // fees 5 and 7 leave the sum at 2.5.
    db().Execute("insert into ManualFee(ManualIndex, WrtIndex, TotalFee) values(6, 100000003, 2.5)", QString());
    db().Execute("insert into ManualFee(ManualIndex, WrtIndex) values(7, 100000003)", QString());
    EXPECT_DOUBLE_EQ(CManualFeeList::SumTotalFee(100000003), 2.5);

    CManItemList items;
    items.LoadByClientAndWrtNum("C001", "00001234", 3);
    ASSERT_EQ(items.GetCount(), 1);
    // On the manual item, a null sale key loads as -1, a null ManNo as an empty string, and a null
    // read time as the server date.
    EXPECT_EQ(std::make_tuple(items.At(0)->GetReadIndex(), items.At(0)->GetWrtIndex(), items.At(0)->GetManNo()),
              std::make_tuple(8, -1, QString()));
    EXPECT_EQ(items.At(0)->GetReadTime(), GetServerDate());
}

// A fee of each kind a sale charges is taken by one sale only: the sale of
// meter M1 takes it; the household's other meter M2, with the same write
// number, cannot, nor see it; a second store of M1's sale of the same write
// number (the sale a rewrite redoes) finds it its own; a sale that is deleted
// gives it back, and M2's sale takes it then.
TEST_F(FeeRecordTest, AFeeIsTakenByOneSaleAndFoundAgainByThatSaleAlone)
{
    // One fee of each kind is set up: quota fee, other item, manual item, reading and manual fee.
    // Each has key 1, belongs to C001 and is not held by any sale.
    db().Execute("insert into CliFix(CliFixIndex, ClientNo) values(1, 'C001')", QString());
    db().Execute("insert into FixFee values(1, 1, 202611, -1, -1, 60, 1, 9, '2026-11-01', '2026-11-30', 30, 9, 9, "
                 "'2026-12-01', '正常')",
                 QString());
    db().Execute("insert into OtherItem values(1, 'C001', '垃圾费', '2026-11-01', '2026-11-30', 30, 1.5, 2, 3, "
                 "'2026-12-01', -1, 4)",
                 QString());
    // A manual item without WrtIndex, as an outside program may leave it.
    db().Execute("insert into ManItem(ReadIndex, ClientNo, WrtNum) values(1, 'C001', 4)", QString());
    SaveReading("S1", 1, 4); // key 1
    AddManualFee(1, "C001", "M1", 4, "未收费", 5);
    // The sales: M1's and M2's of write number 4, and M1's again.
    for (const auto& [key, meter] : {std::pair{100000001, "M1"}, {100000002, "M2"}, {100000003, "M1"}})
        db().Execute(KvFormatSql("insert into WrtRecord(WrtIndex, MeterNo, WrtNum, State) values(%d, '%s', 4, '待写')",
                                 key, meter),
                     QString());
    // The in-memory sale records carry only the key, meter and write number, and KvClaimFeeForSale
    // is given only these. They are never saved here.
    const auto sale = [](CWrtRecord& row, int key, const QString& meter) {
        row.SetWrtIndex(key);
        row.SetMeterNo(meter);
        row.SetWrtNum(4);
    };
    CWrtRecord m1, m2, m1Again;
    sale(m1, 100000001, "M1");
    sale(m2, 100000002, "M2");
    sale(m1Again, 100000003, "M1");

    CFixFeeList fixFees;
    fixFees.LoadUnpaid("C001");
    ASSERT_EQ(fixFees.GetCount(), 1);
    // These in-memory changes to the quota fee are in the table once the claims are done. The
    // check after the loop reads 4/7.5.
    fixFees.At(0)->SetWrtNum(4);
    fixFees.At(0)->SetFinalFee(7.5); // as the quota dialog adjusted it
    COtherItemList others;
    others.LoadByClientAndWrtNum("C001", "M1", 4);
    CManItemList items;
    items.LoadByClientAndWrtNum("C001", "M1", 4);
    CSubReadList readings;
    readings.Load("select * from SubRead");
    CManualFeeList manual;
    manual.LoadByClientMeterWrtNum("C001", "M1", 4);
    // Each entry pairs a fee kind's table and key column with the loaded record, so one loop can
    // drive the same claim sequence over every kind.
    const struct
    {
        const char* table;
        const char* key;
        const CKvObject* fee;
    } kinds[] = {
        {"FixFee", "FeeIndex", fixFees.GetHead()},      {"OtherItem", "FeeIndex", others.GetHead()},
        {"ManItem", "ReadIndex", items.GetHead()},      {"SubRead", "ReadIndex", readings.GetHead()},
        {"ManualFee", "ManualIndex", manual.GetHead()},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.table);
        ASSERT_NE(kind.fee, nullptr);
        // This query reads which sale holds the fee with key 1.
        const QString holder = QStringLiteral("select WrtIndex from %1 where %2 = 1").arg(kind.table, kind.key);
        EXPECT_TRUE(KvClaimFeeForSale(*kind.fee, m1));
        EXPECT_EQ(fresh.Value(holder), "100000001");
        // M2's sale shares the household and the write number but not the meter, so the claim
        // returns false and the holder stays M1's sale.
        EXPECT_FALSE(KvClaimFeeForSale(*kind.fee, m2));
        EXPECT_EQ(fresh.Value(holder), "100000001");
        EXPECT_TRUE(KvClaimFeeForSale(*kind.fee, m1Again));
        EXPECT_EQ(fresh.Value(holder), "100000001"); // linked to the new sale at its confirmation
    }
    EXPECT_EQ(fresh.Value("select WrtNum || '/' || FinalFee from FixFee"), "4/7.5");
    // The claims leave the manual fee on M1 and write number 4. It is not moved to the claiming
    // sale's meter.
    EXPECT_EQ(fresh.Value("select MeterNo || '/' || WrtNum from ManualFee"), "M1/4");

    // Found again by M1's sale, not by M2's of the same write number.
    CFixFeeList fixFound;
    // The held quota fee is found through M1 only. LoadUnpaid no longer lists it because a sale
    // holds it.
    EXPECT_EQ(fixFound.LoadByWrtNum("C001", "M1", 4).size(), 1);
    EXPECT_EQ(fixFound.LoadByWrtNum("C001", "M2", 4).size(), 0);
    EXPECT_EQ(fixFound.LoadUnpaid("C001").size(), 0);
    COtherItemList othersFound;
    EXPECT_EQ(othersFound.LoadByClientAndWrtNum("C001", "M2", 4).size(), 0);
    EXPECT_EQ(othersFound.LoadByClientAndWrtNum("C001", "M1", 4).size(), 1);
    CManItemList itemsFound;
    EXPECT_EQ(itemsFound.LoadByClientAndWrtNum("C001", "M2", 4).size(), 0);
    CManualFeeList::RebindUnpaid("C001", "M2", 4); // taken: not moved to the other meter
    CManualFeeList manualFound;
    EXPECT_EQ(manualFound.LoadByClientMeterWrtNum("C001", "M2", 4).size(), 0);

    // M1's sale deleted (its card write failed): every fee is owed again.
    m1.SetState(CKvPersistance::StateDelete);
    m1.Save();
    EXPECT_EQ(fresh.Count("select * from WrtRecord where WrtIndex = 100000001"), 0);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.table);
        EXPECT_EQ(fresh.Value(QStringLiteral("select WrtIndex from %1").arg(kind.table)), "-1");
        EXPECT_TRUE(KvClaimFeeForSale(*kind.fee, m2));
    }
    EXPECT_EQ(fresh.Value("select MeterNo from ManualFee"), "M2");
}

// Before a sale gathers a household's fees, the fees held by its sales that
// will never collect them are given back (owed again, found by LoadUnpaid);
// a fee of a sale that can still be paid, or settled at a read of its card,
// stays where it is. One quota fee per sale, the fee's key the case's number.
TEST_F(FeeRecordTest, FeesOfSalesThatCanNoLongerBeSettledAreGivenBackToTheHousehold)
{
    // C001's meters M1 (row 1; its earlier row 3 closed by a change of its
    // archive) and M2 (row 2), and M3 (row 4), changed for M2 since; C002's
    // meter M9. The card images of M1, M2 and M9.
    for (const auto& [row, client, meter, end] : {std::tuple{1, "C001", "M1", "2050-12-31"},
                                                  {2, "C001", "M2", "2050-12-31"},
                                                  {3, "C001", "M1", "2026-11-30"},
                                                  {4, "C001", "M3", "2026-11-30"},
                                                  {9, "C002", "M9", "2050-12-31"}})
        db().Execute(KvFormatSql("insert into CliPre(CliPreIndex, ClientNo, MeterNo, BeginDate, EndDate) values(%d, "
                                 "'%s', '%s', CDate('2020-01-01'), CDate('%s'))",
                                 row, client, meter, end),
                     QString());
    // Each card image records write number 4 as its last write, with the sale key shown.
    for (const auto& [meter, image] : {std::pair{"M1", 100000010}, {"M2", 100000020}, {"M9", 100000090}})
        db().Execute(KvFormatSql("insert into PreLastWrt(MeterNo, VNo, WrtIndex, WrtNum) values('%s', '9%s', %d, 4)",
                                 meter, meter, image),
                     QString());
    // The CliFix row ties every FixFee row with CliFixIndex 1 to household C001.
    db().Execute("insert into CliFix(CliFixIndex, ClientNo, PriceNo, Units) values(1, 'C001', 'Q1', 1)", QString());
    // Each case is one sale with one quota fee held by it. givenBack says whether the release must
    // return the fee to the household.
    const struct
    {
        const char* name;
        int sale;
        const char* meter;
        int meterRow;
        int wrtNum;
        const char* state;
        bool givenBack;
    } cases[] = {
        {"an open sale a read of its card can settle", 100000011, "M1", 1, 5, "待写", false},
        {"an unknown answer a read can settle", 100000021, "M2", 2, 5, "未知错误", false},
        {"a confirmed sale, its payment owed", 100000009, "M1", 1, 4, "写卡成功", false},
        {"a paid sale", 100000008, "M1", 1, 3, "收讫", false},
        {"an open sale the card image has moved past", 100000007, "M1", 1, 4, "待写", true},
        {"an open sale of the meter's earlier row, its card still to read", 100000012, "M1", 3, 6, "应答信号错误",
         false},
        {"an open sale of a meter the household no longer has", 100000031, "M3", 4, 6, "应答信号错误", true},
        {"an open sale whose numbers a new account shifted", 100000022, "M2", 2, -103, "无应答信号", true},
        {"a voided sale", 100000006, "M1", 1, 3, "作废", true},
        {"an open sale whose fees a later open sale of the meter and number took over", 100000013, "M1", 3, 7, "待写",
         false},
        {"the later open sale of that meter and number", 100000014, "M1", 1, 7, "待写", false},
        {"another household's open sale no read can settle", 100000089, "M9", 9, 4, "待写", false},
    };
    // Fee keys run 1 to 12 in case order. The check loop counts the same way to find each case's
    // fee.
    int fee = 0;
    for (const auto& c : cases) {
        ++fee;
        db().Execute(KvFormatSql("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtNum, OpMode, State) "
                                 "values(%d, '%s', %d, %d, '正常充值', '%s')",
                                 c.sale, c.meter, c.meterRow, c.wrtNum, c.state),
                     QString());
        // Each fee starts held by its case's sale, under that sale's write number.
        db().Execute(KvFormatSql("insert into FixFee(FeeIndex, CliFixIndex, YearMon, WrtNum, WrtIndex, PriceIndex, "
                                 "Price, PriceUnits, BeginDate, EndDate, Days, PriceFee, FinalFee, ReadTime, State) "
                                 "values(%d, 1, 202611, %d, %d, 1, 10, 1, CDate('2026-11-01'), CDate('2026-11-30'), "
                                 "30, 10, 10, CDate('2026-12-01'), '正常')",
                                 fee, c.wrtNum, c.sale),
                     QString());
    }

    // Only C001 is released. The M9 case checks that another household's sales are left alone.
    KvReleaseFeesOfUnsettledSales("C001");

    fee = 0;
    int owed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++fee;
        owed += c.givenBack ? 1 : 0;
        // A fee given back has both WrtNum and WrtIndex set to -1. A kept fee is unchanged.
        EXPECT_EQ(fresh.Value(KvFormatSql("select WrtNum || '/' || WrtIndex from FixFee where FeeIndex = %d", fee)),
                  c.givenBack ? QStringLiteral("-1/-1") : QStringLiteral("%1/%2").arg(c.wrtNum).arg(c.sale));
    }
    CFixFeeList unpaid;
    // Four cases are given back: the image moved past, the meter no longer held, the shifted
    // numbers and the voided sale. LoadUnpaid must find exactly those 4.
    EXPECT_EQ(unpaid.LoadUnpaid("C001").size(), owed);
}

// A meter deleted with its sales, by its meter row or by its household and
// number: the fee its open sale held is owed again, the fee its paid sale
// collected stays collected.
TEST_F(FeeRecordTest, AMeterDeletedWithItsSalesGivesBackTheFeesOfItsUnpaidSales)
{
    // Both deletion paths must leave fees in the same state. Each case rebuilds its rows from
    // scratch.
    const struct
    {
        const char* name;
        std::function<void()> deleteSales;
    } cases[] = {
        {"by the meter row", [] { CWrtRecordList::DeleteByCliPreIndex(1); }},
        {"by the household and meter number", [] { CWrtRecordList::DeleteByClientMeter("C001", "M1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are cleared each round because the second case reuses the first case's keys.
        // The sale rows are removed by the deletion call itself.
        db().Execute("delete from CliPre", QString());
        db().Execute("delete from FixFee", QString());
        db().Execute("insert into CliPre(CliPreIndex, ClientNo, MeterNo) values(1, 'C001', 'M1')", QString());
        // The paid sale holds fee 1 and the open sale holds fee 2. Each fee key is the sale key
        // minus 100000000.
        for (const auto& [sale, state] : {std::pair{100000001, "收讫"}, {100000002, "待写"}}) {
            db().Execute(KvFormatSql("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtNum, State) values(%d, "
                                     "'M1', 1, 2, '%s')",
                                     sale, state),
                         QString());
            db().Execute(KvFormatSql("insert into FixFee(FeeIndex, CliFixIndex, YearMon, WrtNum, WrtIndex) values(%d, "
                                     "1, 202611, 2, %d)",
                                     sale - 100000000, sale),
                         QString());
        }
        c.deleteSales();
        EXPECT_EQ(fresh.Count("select * from WrtRecord"), 0);
        // Fee 1 stays with the paid sale, giving 2/100000001. Fee 2 is freed, giving -1/-1.
        EXPECT_EQ(fresh.Value("select group_concat(WrtNum || '/' || WrtIndex, ' ') from (select * from FixFee order "
                              "by FeeIndex) as f"),
                  "2/100000001 -1/-1");
    }
}

// A fee's change that the database refuses is told in the program's words,
// not the layer's generic ones; a fee row gone meanwhile in the same words.
TEST_F(FeeRecordTest, AFailedChangeOfAQuotaFeeIsToldInTheProgramsWords)
{
    // The same message is expected whether the update is refused or finds no row.
    const QString words = QStringLiteral("向数据库更新定额收费时发生错误！");
    // Both setters write to the table at once, so each of them can fail on its own.
    const std::pair<const char*, std::function<void(CFixFee&)>> changes[] = {
        {"write number and amount", [](CFixFee& fee) { fee.SetWrtNumAndFinalFee(4, 7.5); }},
        {"sale", [](CFixFee& fee) { fee.SetWrtIndex(100000001); }},
    };
    // When gone is true the row is deleted after loading. Otherwise a trigger aborts every update
    // of FixFee.
    for (const bool gone : {false, true}) {
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(std::string(what) + (gone ? ", row gone" : ", refused"));
            db().Execute("delete from FixFee", QString());
            db().Execute("insert into FixFee values(1, 1, 202611, -1, -1, 60, 1, 9, '2026-11-01', '2026-11-30', 30, "
                         "9, 9, '2026-12-01', '正常')",
                         QString());
            CFixFeeList fees;
            fees.Load("select * from FixFee");
            ASSERT_EQ(fees.GetCount(), 1);
            if (gone)
                db().Execute("delete from FixFee", QString());
            else
                db().Execute("create trigger RefuseFixFee before update on FixFee begin "
                             "select raise(abort, 'refused'); end",
                             QString());
            EXPECT_EQ(ThrownText([&] { change(*fees.At(0)); }), words);
            // The trigger is dropped after each case so the next round starts with a table that
            // accepts updates.
            db().Execute("drop trigger if exists RefuseFixFee", QString());
        }
    }
}

// The statements a call steps on the file, as the engine prepared them.
QStringList FeeStatementsSteppedBy(CAdoConnection& db, const std::function<void()>& call)
{
    // The cast to a reference throws std::bad_cast if the connection's engine is not SQLite.
    sqlite3* handle = dynamic_cast<CSqliteEngine&>(*db.GetEngine()).handle();
    QStringList statements;
    // The lambda captures nothing, so it converts to the plain function pointer that
    // sqlite3_trace_v2 needs. The list reaches it through the context pointer. For
    // SQLITE_TRACE_STMT the third argument is the statement being stepped, and sqlite3_sql gives
    // its prepared text without bound values.
    const auto keep = [](unsigned, void* out, void* statement, void*) {
        if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement)))
            static_cast<QStringList*>(out)->append(QString::fromUtf8(sql));
        return 0;
    };
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, keep, &statements);
    call();
    // The trace is removed before returning because the callback points at a local list that will
    // be destroyed.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    return statements;
}

// The steps of a statement's plan that read a table or an index whole.
QStringList WholeTableReads(CAdoConnection& db, const QString& sql)
{
    sqlite3* handle = dynamic_cast<CSqliteEngine&>(*db.GetEngine()).handle();
    QStringList scans;
    sqlite3_stmt* plan = nullptr;
    // EXPLAIN QUERY PLAN returns one row per plan step, and column 3 holds the step's text.
    const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(handle, text.constData(), -1, &plan, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    while (sqlite3_step(plan) == SQLITE_ROW) {
        const QString step = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
        // A SCAN step reads a table or index in full. SCAN CONSTANT ROW reads no table, so it does
        // not count.
        if (step.startsWith(QLatin1String("SCAN ")) && !step.contains(QLatin1String("CONSTANT ROW")))
            scans << step;
    }
    // sqlite3_finalize on a null statement does nothing, so a failed prepare needs no special case
    // here.
    sqlite3_finalize(plan);
    return scans;
}

// A sale gives back fees inside its write transaction, with the file's write
// lock held: every fee table is reached through the sales that hold its rows,
// none read whole, however many fees the years have left. Each release is
// run on fee tables of a few hundred rows with planner statistics, and the
// voided sale's fee is given back in each table.
TEST_F(FeeRecordTest, ASalesFeeReleaseReadsNoTableWhole)
{
    // Household C001 has meter row 1 and one voided sale, 100000001. Each release must give back
    // that sale's fees.
    db().Execute("insert into CliPre(CliPreIndex, ClientNo, MeterNo, EndDate) values(1, 'C001', 'M1', "
                 "CDate('2050-12-31'))",
                 QString());
    db().Execute("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtNum, OpMode, State) values(100000001, "
                 "'M1', 1, 3, '正常充值', '作废')",
                 QString());
    const char* const tables[][2] = {{"FixFee", "FeeIndex"},
                                     {"OtherItem", "FeeIndex"},
                                     {"ManItem", "ReadIndex"},
                                     {"SubRead", "ReadIndex"},
                                     {"ManualFee", "ManualIndex"}};
    // The transaction keeps the bulk fill fast. It is committed before ANALYZE and before the
    // traced releases.
    CAdoTransaction filling(db());
    // 300 other households each get one paid sale. Their fees must stay where they are.
    for (int sale = 100000002; sale < 100000302; ++sale) {
        db().Execute(KvFormatSql("insert into CliPre(CliPreIndex, ClientNo, MeterNo, EndDate) values(%d, 'C%d', "
                                 "'M%d', CDate('2050-12-31'))",
                                 sale - 100000000, sale, sale),
                     QString());
        db().Execute(KvFormatSql("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtNum, OpMode, State) "
                                 "values(%d, 'M%d', %d, 1, '正常充值', '收讫')",
                                 sale, sale, sale - 100000000),
                     QString());
    }
    for (const auto& [table, key] : tables) {
        // Each sale holds two fees per table, keyed 2*(sale-100000000) and that plus one. The
        // voided sale 100000001 holds keys 2 and 3, and the paid sales hold keys 4 to 603.
        for (int sale = 100000001; sale < 100000302; ++sale)
            for (int fee = 0; fee < 2; ++fee)
                db().Execute(KvFormatSql("insert into %s(%s, WrtNum, WrtIndex) values(%d, 1, %d)",
                                         KvSqlFragment{QString::fromLatin1(table)},
                                         KvSqlFragment{QString::fromLatin1(key)}, 2 * (sale - 100000000) + fee, sale),
                             QString());
    }
    // Every manual fee is marked unpaid, so the state alone cannot narrow the rows a release
    // visits.
    db().Execute("update ManualFee set State = '未收费'", QString());
    filling.Commit();
    // ANALYZE gathers statistics so the planner picks plans that match these row counts.
    db().Execute("ANALYZE", QString());

    const std::pair<const char*, std::function<void()>> releases[] = {
        {"the household's sales that will never collect", [] { KvReleaseFeesOfUnsettledSales("C001"); }},
        {"one sale", [] { KvReleaseFeesOfSale(100000001); }},
        {"a meter row's unpaid sales", [] { KvReleaseFeesOfUnpaidSales("CliPreIndex = 1"); }},
    };
    for (const auto& [what, release] : releases) {
        SCOPED_TRACE(what);
        // Fee 2 of each table is held by the voided sale again before each release, since the
        // previous release gave it back.
        for (const auto& [table, key] : tables)
            db().Execute(KvFormatSql("update %s set WrtIndex = 100000001 where %s = 2",
                                     KvSqlFragment{QString::fromLatin1(table)},
                                     KvSqlFragment{QString::fromLatin1(key)}),
                         QString());
        const QStringList statements = FeeStatementsSteppedBy(db(), release);
        for (const auto& [table, key] : tables) {
            SCOPED_TRACE(table);
            // Exactly one update statement is expected per fee table.
            EXPECT_EQ(statements.filter(QStringLiteral("update %1 ").arg(QString::fromLatin1(table))).size(), 1)
                << statements.join(u'\n').toStdString();
            EXPECT_EQ(fresh.Value(KvFormatSql("select WrtIndex from %s where %s = 2",
                                              KvSqlFragment{QString::fromLatin1(table)},
                                              KvSqlFragment{QString::fromLatin1(key)})),
                      QStringLiteral("-1"));
        }
        // The plan of every stepped statement, not only the updates, must be free of full reads.
        for (const QString& statement : statements)
            EXPECT_EQ(WholeTableReads(db(), statement), QStringList()) << statement.toStdString();
    }
}

// A card read loads the household's manual fees: on a file of hundreds of
// households' fees (with planner statistics), every statement that loads or
// moves them reaches them through the household, never reading the table
// whole.
TEST_F(FeeRecordTest, ACardReadFindsTheHouseholdsManualFeesWithoutReadingTheTableWhole)
{
    // Fees 1 to 600 are collected and spread over households U0 to U200 by fee/3. For example,
    // fees 1 and 2 go to U0 and fees 3 to 5 go to U1. Fee 601 is C001's only unpaid fee.
    CAdoTransaction filling(db());
    for (int fee = 1; fee <= 600; ++fee)
        AddManualFee(fee, QStringLiteral("U%1").arg(fee / 3), QStringLiteral("M%1").arg(fee / 3), 1,
                     QStringLiteral("已收费"), 10, 100000000 + fee);
    AddManualFee(601, "C001", "00001234", 9, "未收费", 12.5);
    filling.Commit();
    db().Execute("ANALYZE", QString());

    const std::pair<const char*, std::function<void()>> loads[] = {
        {"the fees due", [] { CManualFeeList().LoadDue("C001", "00001234", 9); }},
        {"the fees of a write", [] { CManualFeeList().LoadByClientMeterWrtNum("C001", "00001234", 9); }},
        {"the fees a write holds", [] { CManualFeeList().LoadByClientMeterWrtNum("C001", "00001234", 9, true); }},
        {"the unpaid fees moved to the coming write", [] { CManualFeeList::RebindUnpaid("C001", "00001234", 9); }},
    };
    for (const auto& [what, load] : loads) {
        SCOPED_TRACE(what);
        const QStringList statements = FeeStatementsSteppedBy(db(), load);
        // At least one statement must touch ManualFee, so the scan check below cannot pass with
        // nothing to check.
        ASSERT_FALSE(statements.filter(QStringLiteral("ManualFee")).isEmpty());
        for (const QString& statement : statements)
            EXPECT_EQ(WholeTableReads(db(), statement).filter(QStringLiteral("ManualFee")), QStringList())
                << statement.toStdString();
    }
}

// A settlement lists the manual fees its write holds in the order they were
// entered, also where two sales of the meter under that write number hold
// them (a later sale that took the place of an unwritten one) and the engine
// finds them through the index by sale.
TEST_F(FeeRecordTest, TheManualFeesAWriteHoldsComeInTheOrderEntered)
{
    // Both sales are open, on the same meter and write number. The higher key is inserted first.
    for (const int sale : {100000007, 100000003})
        db().Execute(KvFormatSql("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtNum, OpMode, State) "
                                 "values(%d, '00001234', 1, 9, '正常充值', '待写')",
                                 sale),
                     QString());
    // Fees 1 and 3 are held by 100000007 and fee 2 by 100000003. Ordering by sale would put fee 2
    // first, but the expected order is by key, 1, 2, 3.
    AddManualFee(1, "C001", "00001234", 9, "未收费", 1, 100000007);
    AddManualFee(2, "C001", "00001234", 9, "未收费", 2, 100000003);
    AddManualFee(3, "C001", "00001234", 9, "未收费", 3, 100000007);
    // The order is checked both for fees held by the write and for all fees of the write number.
    for (const bool heldOnly : {true, false}) {
        SCOPED_TRACE(heldOnly ? "held by the write" : "of the write");
        CManualFeeList list;
        list.LoadByClientMeterWrtNum("C001", "00001234", 9, heldOnly);
        QStringList order;
        for (int i = 0; i < list.GetCount(); ++i)
            order << QString::number(list.At(i)->GetManualIndex());
        EXPECT_EQ(order, (QStringList{"1", "2", "3"}));
    }
}

} // namespace
