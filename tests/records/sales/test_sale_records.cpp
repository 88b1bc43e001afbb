/*
 * Checks sale records, their price shares and their payments against a fresh database: which keys
 * are drawn from the SysPara counters, which state words each confirmation writes, and the error
 * text of each refused operation. The SaleRecordTest helpers save a pending sale, pay for it and
 * read a row's State straight from the table, so each test starts from a stored row. Several tests
 * add SQL triggers that abort, to make a statement fail partway, and then check that no rows
 * remain and that the transaction depth is back to zero. Two CWrtRecordList instances stand for
 * two counters that hold the same row, to check that a state change applies only from the state
 * each record read.
 */
#include "CAdoConnection.h"
#include "CClientPay.h"
#include "COperator.h"
#include "CWrtPrice.h"
#include "CWrtRecord.h"
#include "CurrentOperator.h"
#include "KvFreshDatabase.h"
#include "SalesTestHelpers.h"
#include "SysGlobals.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Fixture whose helpers write through the fixture's database; `fresh` reads return text, so the
// expectations compare values such as "2/3/1" as strings.
class SaleRecordTest : public FreshDatabaseTest
{
protected:
    // A pending sale with the given price shares (price index, percent), saved.
    std::unique_ptr<CWrtRecord> SaveSale(const QString& meterNo, int cliPreIndex,
                                         std::initializer_list<std::pair<int, int>> shares = {},
                                         const QString& opMode = QStringLiteral("正常充值"))
    {
        auto sale = std::make_unique<CWrtRecord>();
        sale->SetMeterNo(meterNo);
        sale->SetCliPreIndex(cliPreIndex);
        sale->SetOpMode(opMode);
        // Every helper sale gets write number 1; tests that need distinct write numbers build and
        // save their records themselves.
        sale->SetWrtNum(1);
        // One CWrtPrice for each (price index, percent) pair, filled by position; with the default
        // empty list the sale is saved with no shares.
        std::vector<CWrtPrice> entries(shares.size());
        int i = 0;
        for (const auto& [priceIndex, percent] : shares) {
            entries[i].SetPriceIndex(priceIndex);
            entries[i].SetPricePercent(percent);
            ++i;
        }
        // The shares are handed over as a pointer and a count; the first test then finds each of
        // them as a WrtPrice row that carries this sale's WrtIndex.
        sale->SetWrtPrices(entries.data(), static_cast<int>(entries.size()));
        // Save draws one sale key and one share key per entry; with two shares the first test sees
        // WrtIndex advance by 1 and WrtPriceIndex by 2.
        sale->Save();
        return sale;
    }

    // Sets both the total fee and the real pay to `amount`; a second payment for the same sale is
    // refused, as ASaleTakesOnePaymentOnly shows.
    void SavePayment(int wrtIndex, double amount)
    {
        CClientPay pay;
        pay.SetWrtIndex(wrtIndex);
        pay.SetTotFee(amount);
        pay.SetRealPay(amount);
        pay.Save();
    }

    // Reads the stored State word from the table, so a check sees the row itself and not the
    // record's state in memory.
    QString StateOf(int wrtIndex)
    {
        return fresh.Value(KvFormatSql("select State from WrtRecord where WrtIndex = %d", wrtIndex));
    }
};

TEST_F(SaleRecordTest, KeysAfterAResetAreTheCountersPlusTheOffset)
{
    // Two shares of 60 and 40 percent, so one sale key and two share keys are drawn.
    auto sale = SaveSale("00001234", 7, {{11, 60}, {12, 40}});

    // After a reset every SysPara counter holds 1 (RefusedInsertsDrawNoKey sees "1/1/1"), so the
    // first sale key is counter 1 plus 100000000.
    EXPECT_EQ(sale->GetWrtIndex(), 100000001);
    EXPECT_EQ(sale->GetState(), CKvPersistance::StateStored);
    // The counters move past the keys drawn: WrtIndex goes from 1 to 2, WrtPriceIndex from 1 to 3
    // for two shares, and PayIndex stays at 1 until a payment is saved.
    EXPECT_EQ(fresh.Value("select WrtIndex || '/' || WrtPriceIndex || '/' || PayIndex from SysPara"), "2/3/1");
    // Share keys use the same offset, and each share row holds its sale's key, price index and
    // percent in the order the pairs were given.
    EXPECT_EQ(fresh.Value("select group_concat(WrtPriceIndex || ':' || WrtIndex || ':' || PriceIndex || ':' || "
                          "PricePercent, ' ') from (select * from WrtPrice order by WrtPriceIndex)"),
              "100000001:100000001:11:60 100000002:100000001:12:40");
    EXPECT_EQ(StateOf(100000001), "待写");

    SavePayment(sale->GetWrtIndex(), 10);
    // The payment draws PayIndex 1, which becomes key 100000001, and the counter moves on to 2.
    EXPECT_EQ(fresh.Value("select PayIndex from ClientPay"), "100000001");
    EXPECT_EQ(fresh.Value("select PayIndex from SysPara"), "2");
}

TEST_F(SaleRecordTest, RefusedInsertsDrawNoKey)
{
    // Each case leaves either the meter number or the operation mode empty, and each is refused
    // before any key is drawn.
    struct Case
    {
        QString meterNo, opMode;
    } cases[] = {{"00001234", ""}, {"", "正常充值"}};
    for (const Case& c : cases) {
        CWrtRecord sale;
        sale.SetMeterNo(c.meterNo);
        sale.SetOpMode(c.opMode);
        EXPECT_EQ(ThrownText([&] { sale.Save(); }), "向数据库添加售电记录发生错误！") << c.meterNo.toStdString();
        // A refused insert leaves the record without a key (-1), so a later save would still draw
        // a fresh key.
        EXPECT_EQ(sale.GetWrtIndex(), -1);
    }

    // A share whose sale has no key yet, and one outside any sale.
    CWrtRecord keyless;
    // The share is added to the price list of a sale that has no key yet, so its save has no sale
    // key to store.
    auto* share = new CWrtPrice;
    keyless.GetPriceList().AppendRecord(share);
    EXPECT_EQ(ThrownText([&] { share->Save(); }), "向数据库增加写卡电价发生错误！");
    // A share that belongs to no sale fails with the same text.
    CWrtPrice loose;
    EXPECT_EQ(ThrownText([&] { loose.Save(); }), "向数据库增加写卡电价发生错误！");

    // A payment with no sale key set is refused as well.
    CClientPay pay;
    EXPECT_EQ(ThrownText([&] { pay.Save(); }), "向数据库增加用户支付时发生错误！");

    // Every counter is still 1 and all three tables are empty, so no refusal drew a key or wrote a
    // row.
    EXPECT_EQ(fresh.Value("select WrtIndex || '/' || WrtPriceIndex || '/' || PayIndex from SysPara"), "1/1/1");
    EXPECT_EQ(fresh.Count("select * from WrtRecord"), 0);
    EXPECT_EQ(fresh.Count("select * from WrtPrice"), 0);
    EXPECT_EQ(fresh.Count("select * from ClientPay"), 0);
}

TEST_F(SaleRecordTest, NewRecordDefaults)
{
    // A new record takes the current operator's number when it is built, so the operator is set
    // before the record is made.
    GetCurrentOperator()->SetOperatorNo("op01");
    CWrtRecord sale;
    EXPECT_EQ(sale.GetOperatorNo(), "op01");
    EXPECT_EQ(sale.GetStateWord(), "待写");
    EXPECT_EQ(sale.GetWrtTime(), GetServerTime());
    EXPECT_EQ(sale.GetClassName(), "CKvPersistance");
    // Defaults: keys, meter row and write number all -1, multiplier 1, and the two thresholds 30
    // and 20.
    EXPECT_EQ(std::make_tuple(sale.GetWrtIndex(), sale.GetCliPreIndex(), sale.GetWrtNum(), sale.GetTotalMul(),
                              sale.GetAlarmShold(), sale.GetCloseShold()),
              std::make_tuple(-1, -1, -1, 1, 30, 20));

    // A new payment has an empty pay mode, the state word 正常 and write number 0, not the sale's
    // -1.
    CClientPay pay;
    EXPECT_EQ(pay.GetPayMode(), "");
    EXPECT_EQ(pay.GetStateWord(), "正常");
    EXPECT_EQ(pay.GetWrtNum(), 0);
}

TEST_F(SaleRecordTest, WrittenThenPaidAndTheRefusals)
{
    auto sale = SaveSale("00001234", 7);
    const int key = sale->GetWrtIndex();

    // From 待写, ConfirmWritten stores 写卡成功; a second ConfirmWritten from there is refused.
    sale->ConfirmWritten();
    EXPECT_EQ(StateOf(key), "写卡成功");
    EXPECT_EQ(ThrownText([&] { sale->ConfirmWritten(); }), "确认写卡成功发生错误！");
    // ConfirmPaid moves the row from 写卡成功 to 收讫, and the record stays StateStored.
    sale->ConfirmPaid();
    EXPECT_EQ(StateOf(key), "收讫");
    EXPECT_EQ(sale->GetState(), CKvPersistance::StateStored);

    // Refusals leave the row as it was.
    struct Case
    {
        QString from;
        bool paid; // ConfirmPaid, else ConfirmWritten
        QString text;
    } refusals[] = {
        {"收讫", false, "确认写卡成功发生错误！"},     {"写卡成功", false, "确认写卡成功发生错误！"},
        {"补值成功", false, "确认写卡成功发生错误！"}, {"收讫", true, "收讫发生错误！"},
        {"补值成功", true, "收讫发生错误！"},          {"待写", true, "收讫发生错误！"},
    };
    // Each case puts the record's state, its stored state word and the row itself into `from`, so
    // any refusal comes from the state rule and not from a mismatch with the row.
    for (const Case& c : refusals) {
        // The row as read in that state.
        sale->SetState(c.from);
        // The stored state word is the state the record takes the row to be in; here it is kept
        // equal to the row's State.
        sale->SetStoredStateWord(c.from);
        db().Execute(KvFormatSql("update WrtRecord set State = '%s' where WrtIndex = %d", c.from, key), QString());
        EXPECT_EQ(ThrownText([&] { c.paid ? sale->ConfirmPaid() : sale->ConfirmWritten(); }), c.text)
            << c.from.toStdString();
        // After each refusal the row still holds `from`.
        EXPECT_EQ(StateOf(key), c.from);
    }

    // The last refusal case left the row and the record in 待写; SetVoid moves the row from there to
    // 作废.
    sale->SetVoid();
    EXPECT_EQ(StateOf(key), "作废");
    // A voided or failed row may be confirmed again (a rewrite), the transfer
    // writes end in their own word and are never paid.
    struct Confirm
    {
        QString from, opMode, result;
    } confirms[] = {{"作废", "正常充值", "写卡成功"},
                    {"待写", "补卡补值", "补值成功"},
                    {"待写", "补卡补值2", "补值成功"},
                    {"卡片不存在", "修改充值", "写卡成功"}};
    // The result depends on the operation mode: 补卡补值 and 补卡补值2 end in 补值成功, and the others end in
    // 写卡成功.
    for (const Confirm& c : confirms) {
        sale->SetOpMode(c.opMode);
        sale->SetState(c.from);
        sale->ConfirmWritten();
        EXPECT_EQ(StateOf(key), c.result) << c.opMode.toStdString();
    }
}

TEST_F(SaleRecordTest, AStateChangeOfASaleWithoutItsRowIsAFailure)
{
    // Never stored: refused with the change's own text, and nothing is marked stored.
    struct Change
    {
        const char* name;
        std::function<void(CWrtRecord&)> run;
        QString text;
    };
    // Each change carries the text it throws when it cannot be made; the paid change first sets
    // the record to 写卡成功, so its refusal comes from the missing row and not from the state.
    const Change changes[] = {
        {"written", [](CWrtRecord& r) { r.ConfirmWritten(); }, "确认写卡成功发生错误！"},
        {"paid",
         [](CWrtRecord& r) {
             r.SetState(QStringLiteral("写卡成功"));
             r.ConfirmPaid();
         },
         "收讫发生错误！"},
        {"void", [](CWrtRecord& r) { r.SetVoid(); }, "更新写卡记录失败！"},
    };
    for (const Change& c : changes) {
        CWrtRecord never;
        never.SetMeterNo("00001234");
        never.SetOpMode("正常充值");
        EXPECT_EQ(ThrownText([&] { c.run(never); }), c.text) << c.name;
        // A failed change leaves the record StateNew; it is never marked stored.
        EXPECT_EQ(never.GetState(), CKvPersistance::StateNew) << c.name;
        // With a key and StateNewKeyed the change is still refused with the same text, because no
        // row has that key.
        never.SetWrtIndex(100000077);
        never.SetState(CKvPersistance::StateNewKeyed);
        EXPECT_EQ(ThrownText([&] { c.run(never); }), c.text) << c.name;
    }
    // Neither attempt inserted a row.
    EXPECT_EQ(fresh.Count("select * from WrtRecord"), 0);

    // Deleted meanwhile: the update finds no row and says so.
    for (const Change& c : changes) {
        auto sale = SaveSale("00001234", 7);
        // Once the row is deleted behind the record, each change reports 更新写卡记录失败！ and the record
        // is not left StateStored.
        db().Execute(KvFormatSql("delete from WrtRecord where WrtIndex = %d", sale->GetWrtIndex()), QString());
        EXPECT_EQ(ThrownText([&] { c.run(*sale); }), "更新写卡记录失败！") << c.name;
        EXPECT_NE(sale->GetState(), CKvPersistance::StateStored) << c.name;
    }
    auto gone = SaveSale("00001234", 7);
    CWrtRecordList list;
    CWrtRecord* loaded = list.LoadByWrtIndex(gone->GetWrtIndex());
    ASSERT_NE(loaded, nullptr);
    db().Execute("delete from WrtRecord", QString());
    // The list's UpdateState fails the same way when its record's row is gone.
    EXPECT_EQ(ThrownText([&] { list.UpdateState(loaded, "卡片不存在"); }), "更新写卡记录失败！");

    // A payment row that is gone is no numbered receipt.
    CClientPay pay;
    // A payment marked StateChanged with key 100000099, for which no row exists: its save is an
    // update that finds nothing, and the state stays StateChanged.
    pay.SetPayIndex(100000099);
    pay.SetWrtIndex(gone->GetWrtIndex());
    pay.SetInvoiceNo("00000042");
    pay.SetState(CKvPersistance::StateChanged);
    EXPECT_EQ(ThrownText([&] { pay.Save(); }), "向数据库更新用户余额时发生错误");
    EXPECT_EQ(pay.GetState(), CKvPersistance::StateChanged);
}

// Two counters hold the same sale as each read it. Whichever changes its state
// first changes the row; the other's change, made from the state it read,
// changes nothing, fails and finds the row moved on by another counter. A
// record changes the row again from the state it stored itself.
TEST_F(SaleRecordTest, AStateChangeIsMadeOnlyFromTheStateTheRowWasReadIn)
{
    // In each case both counters read the row in `read`; `first` changes the row, and `second`
    // then fails from the state it read.
    const struct
    {
        const char* name;
        const char* read; // the state both counters read
        std::function<void(CWrtRecordList&, CWrtRecord&)> first;
        std::function<void(CWrtRecordList&, CWrtRecord&)> second;
        const char* stored; // the row afterwards
    } cases[] = {
        {"both confirm the write", "待写", [](CWrtRecordList&, CWrtRecord& r) { r.ConfirmWritten(); },
         [](CWrtRecordList&, CWrtRecord& r) { r.ConfirmWritten(); }, "写卡成功"},
        {"both take the payment", "写卡成功", [](CWrtRecordList&, CWrtRecord& r) { r.ConfirmPaid(); },
         [](CWrtRecordList&, CWrtRecord& r) { r.ConfirmPaid(); }, "收讫"},
        {"both void the sale a rewrite replaces", "收讫", [](CWrtRecordList&, CWrtRecord& r) { r.SetVoid(); },
         [](CWrtRecordList&, CWrtRecord& r) { r.SetVoid(); }, "作废"},
        {"a settlement, then the card tool's late answer", "待写",
         [](CWrtRecordList&, CWrtRecord& r) { r.ConfirmWritten(); },
         [](CWrtRecordList& list, CWrtRecord& r) { list.UpdateState(&r, QStringLiteral("未知错误")); }, "写卡成功"},
        {"a settlement of an unanswered write, then its confirmation", "未知错误",
         [](CWrtRecordList&, CWrtRecord& r) { r.ConfirmWritten(); },
         [](CWrtRecordList&, CWrtRecord& r) { r.ConfirmWritten(); }, "写卡成功"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sale = SaveSale("00001234", 7);
        const int key = sale->GetWrtIndex();
        // Puts the row into the starting state before either counter reads it.
        db().Execute(KvFormatSql("update WrtRecord set State = '%s' where WrtIndex = %d", c.read, key), QString());
        CWrtRecordList counterA;
        CWrtRecordList counterB;
        // Two separate lists load the same key, each holding its own record of the row.
        CWrtRecord* a = counterA.LoadByWrtIndex(key);
        CWrtRecord* b = counterB.LoadByWrtIndex(key);
        ASSERT_TRUE(a && b);
        // Before any change, b finds the row as it read it.
        EXPECT_FALSE(b->ChangedElsewhere());

        c.first(counterA, *a);
        EXPECT_EQ(StateOf(key), c.stored);
        EXPECT_FALSE(a->ChangedElsewhere());
        // After the first change only b's read state differs from the row, and ChangedElsewhere
        // reports that.
        EXPECT_TRUE(b->ChangedElsewhere());
        // The second change fails with the same text, even when it is the list's UpdateState to
        // 未知错误.
        EXPECT_EQ(ThrownText([&] { c.second(counterB, *b); }), "更新写卡记录失败！");
        EXPECT_EQ(StateOf(key), c.stored) << "the row keeps the first counter's change";
    }

    // The counter that changed it goes on from there.
    auto sale = SaveSale("00001234", 7);
    // The same record confirms and then pays in turn, because each change starts from the state
    // that record stored.
    sale->ConfirmWritten();
    sale->ConfirmPaid();
    EXPECT_EQ(StateOf(sale->GetWrtIndex()), "收讫");
}

// A sale has one payment at most: the database refuses a second one, however
// it is stored, and keeps the first.
TEST_F(SaleRecordTest, ASaleTakesOnePaymentOnly)
{
    auto sale = SaveSale("00001234", 7);
    SavePayment(sale->GetWrtIndex(), 30);
    // The database refuses the second payment for the same sale, and the first row, with TotFee
    // 30, stays.
    EXPECT_EQ(ThrownText([&] { SavePayment(sale->GetWrtIndex(), 40); }), "向数据库增加用户支付时发生错误！");
    EXPECT_EQ(fresh.Value("select group_concat(TotFee) from ClientPay"), "30.0");
    // Other sales are paid as ever.
    auto other = SaveSale("00001234", 7);
    // A different sale still takes its payment, so the limit of one applies to each sale key.
    SavePayment(other->GetWrtIndex(), 40);
    EXPECT_EQ(fresh.Count("select * from ClientPay"), 2);
}

// The receipt number of a paid sale cannot be stored (the database refuses
// the row's change): the failure names that receipt number, not the balance.
TEST_F(SaleRecordTest, AReceiptNumberThatCannotBeStoredIsNamedInTheFailure)
{
    auto sale = SaveSale("00001234", 7);
    SavePayment(sale->GetWrtIndex(), 30);
    CClientPay pay;
    // GetClientPay fills `pay` from the stored payment and returns false when the sale has none.
    ASSERT_TRUE(sale->GetClientPay(pay));
    // A trigger that aborts every ClientPay update makes storing the receipt number fail in the
    // database.
    db().Execute("create trigger NoReceiptNo before update on ClientPay begin select raise(abort, 'no'); end",
                 QString());
    const QString told = ThrownText([&] { pay.StoreFirstInvoiceNo(QStringLiteral("00000007")); });
    // The message begins with the receipt number and may carry more text after it, but it must not
    // name the balance.
    EXPECT_TRUE(told.startsWith(QStringLiteral("向数据库保存收据号00000007时发生错误！"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("余额"))) << told.toStdString();
    // InvoiceNo is still empty after the failed update.
    EXPECT_EQ(fresh.Value("select InvoiceNo from ClientPay"), "");
}

TEST_F(SaleRecordTest, UpdateStateAndDeleteRecordOnlyTakeTheirOwnRecords)
{
    auto sale = SaveSale("00001234", 7);
    CWrtRecordList list;
    CWrtRecordList other;
    CWrtRecord* loaded = list.LoadByWrtIndex(sale->GetWrtIndex());
    ASSERT_NE(loaded, nullptr);
    // A key with no row gives nullptr.
    EXPECT_EQ(list.LoadByWrtIndex(123), nullptr);
    loaded = list.LoadByWrtIndex(sale->GetWrtIndex());

    // A list refuses to update or delete a record it does not hold, each time with its own
    // position-error text, and the row stays 待写.
    EXPECT_EQ(ThrownText([&] { other.UpdateState(loaded, QStringLiteral("作废")); }),
              "向数据库更新售电记录发生位置错误！");
    EXPECT_EQ(ThrownText([&] { other.DeleteRecord(loaded); }), "从数据库删除售电记录发生位置错误！");
    EXPECT_EQ(StateOf(sale->GetWrtIndex()), "待写");

    list.UpdateState(loaded, QStringLiteral("卡片不存在"));
    EXPECT_EQ(StateOf(sale->GetWrtIndex()), "卡片不存在");
    // Deleting through the list that holds the record removes it both from the list and from the
    // table.
    list.DeleteRecord(loaded);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(fresh.Count("select * from WrtRecord"), 0);
}

TEST_F(SaleRecordTest, DeletingASaleTakesItsPaymentsAndSharesAllOrNothing)
{
    auto kept = SaveSale("00001234", 7, {{11, 100}});
    // `gone` has two shares and `kept` has one; each gets a payment, so a partial delete would
    // show in the counts.
    auto gone = SaveSale("00001234", 7, {{11, 50}, {12, 50}});
    SavePayment(kept->GetWrtIndex(), 10);
    SavePayment(gone->GetWrtIndex(), 20);

    CWrtRecordList list;
    CWrtRecord* loaded = list.LoadByWrtIndex(gone->GetWrtIndex());
    ASSERT_NE(loaded, nullptr);
    // The loaded record carries both of its shares.
    ASSERT_EQ(loaded->GetPriceList().GetCount(), 2);

    // A failure at the last statement undoes the payment and share deletes.
    db().Execute("create trigger NoSaleDelete before delete on WrtRecord begin select raise(abort, 'no'); end",
                 QString());
    // The trigger aborts the sale delete, the last statement, and the payment and share deletes
    // are rolled back with it: two payments and three shares remain, the record stays in the list,
    // and no transaction is left open.
    EXPECT_EQ(ThrownText([&] { list.DeleteRecord(loaded); }), "向数据库删除售电记录发生错误！");
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(fresh.Count("select * from ClientPay"), 2);
    EXPECT_EQ(fresh.Count("select * from WrtPrice"), 3);
    EXPECT_EQ(db().GetTransDepth(), 0);

    db().Execute("drop trigger NoSaleDelete", QString());
    // With the trigger dropped, the delete removes gone's payment, shares and row, leaving only
    // kept's.
    list.DeleteRecord(loaded);
    EXPECT_EQ(fresh.Value("select group_concat(WrtIndex) from ClientPay"), QString::number(kept->GetWrtIndex()));
    EXPECT_EQ(fresh.Value("select group_concat(WrtIndex) from WrtPrice"), QString::number(kept->GetWrtIndex()));
    EXPECT_EQ(fresh.Value("select group_concat(WrtIndex) from WrtRecord"), QString::number(kept->GetWrtIndex()));
}

TEST_F(SaleRecordTest, AFailedInsertWritesNothingAndARetryWritesTheShares)
{
    // Every share insert aborts, so the sale's save fails while writing its shares.
    db().Execute("create trigger NoShare before insert on WrtPrice begin select raise(abort, 'no'); end", QString());
    CWrtRecord sale;
    sale.SetMeterNo("00001234");
    sale.SetOpMode("正常充值");
    CWrtPrice entries[2];
    entries[0].SetPriceIndex(11);
    entries[1].SetPriceIndex(12);
    sale.SetWrtPrices(entries, 2);
    // This failure has its own text, not the refused-insert text, and leaves no sale row and no
    // open transaction.
    EXPECT_EQ(ThrownText([&] { sale.Save(); }), "向数据库增加写卡记录发生错误！");
    EXPECT_EQ(fresh.Count("select * from WrtRecord"), 0);
    EXPECT_EQ(db().GetTransDepth(), 0);

    db().Execute("drop trigger NoShare", QString());
    // With the trigger dropped, the same record saves again, and both of its shares are written
    // under its key.
    sale.Save();
    EXPECT_EQ(fresh.Count(KvFormatSql("select * from WrtPrice where WrtIndex = %d", sale.GetWrtIndex())), 2);
}

TEST_F(SaleRecordTest, InsideACallersTransactionTheSaleRollsBackWithIt)
{
    {
        // An outer transaction that is never committed; the sale's save runs inside it.
        CAdoTransaction outer(db());
        SaveSale("00001234", 7, {{11, 100}});
        EXPECT_EQ(fresh.Count("select * from WrtPrice"), 1);
    } // not committed
    EXPECT_EQ(fresh.Count("select * from WrtRecord"), 0);
    EXPECT_EQ(fresh.Count("select * from WrtPrice"), 0);
    // The WrtIndex counter is back at 1, so the key drawn inside the transaction is rolled back
    // too.
    EXPECT_EQ(fresh.Value("select WrtIndex from SysPara"), "1");
}

TEST_F(SaleRecordTest, LoadReadsEveryColumnWithTheSharesAndKeepsCents)
{
    CWrtRecord sale;
    sale.SetMeterNo("00001234");
    sale.SetCliPreIndex(7);
    sale.SetWrtValue(500);
    sale.SetLimitValue("800");
    sale.SetWrtNum(3);
    sale.SetTotalMul(40);
    sale.SetBuyValue(480);
    sale.SetFreeValue(20);
    sale.SetAccuBuy(123456);
    sale.SetAccuUse(234567.8);
    sale.SetAccuRemain(12.5);
    // Four decimal places, read back exactly with EXPECT_DOUBLE_EQ.
    sale.SetPrice(0.5231);
    // Above 2^17 a single-precision number no longer holds the cents.
    sale.SetFee(1234567.89);
    sale.SetPrePay(3.21);
    sale.SetSubFee(4.56);
    sale.SetFixFee(7.89);
    sale.SetOpMode("开户");
    // An operator number that contains a quote must be stored and read back unchanged.
    sale.SetOperatorNo("o'b");
    sale.SetWrtTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    CWrtPrice entry;
    entry.SetPriceIndex(11);
    entry.SetPricePercent(100);
    sale.SetWrtPrices(&entry, 1);
    sale.Save();

    CWrtRecordList list;
    const CWrtRecord* r = list.LoadByWrtIndex(sale.GetWrtIndex());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetState(), CKvPersistance::StateStored);
    EXPECT_EQ(std::make_tuple(r->GetMeterNo(), r->GetCliPreIndex(), r->GetWrtValue(), r->GetLimitValue(),
                              r->GetWrtNum(), r->GetTotalMul(), r->GetBuyValue(), r->GetFreeValue(), r->GetAccuBuy()),
              std::make_tuple(QString("00001234"), 7, 500, QString("800"), 3, 40, 480, 20, 123456));
    EXPECT_DOUBLE_EQ(r->GetAccuUse(), 234567.8);
    EXPECT_DOUBLE_EQ(r->GetFee(), 1234567.89);
    EXPECT_DOUBLE_EQ(r->GetPrice(), 0.5231);
    // PrePay, SubFee and FixFee are compared by their sum.
    EXPECT_DOUBLE_EQ(r->GetPrePay() + r->GetSubFee() + r->GetFixFee(), 3.21 + 4.56 + 7.89);
    EXPECT_EQ(r->GetOperatorNo(), "o'b");
    EXPECT_EQ(r->GetWrtTime(), sale.GetWrtTime());
    ASSERT_EQ(r->GetPriceList().GetCount(), 1);
    EXPECT_EQ(r->GetPriceList().At(0)->GetPriceIndex(), 11);
    EXPECT_EQ(r->GetPriceList().At(0)->GetState(), CKvPersistance::StateStored);

    CClientPay pay;
    // No payment yet, so GetClientPay returns false.
    EXPECT_FALSE(r->GetClientPay(pay));
    SavePayment(sale.GetWrtIndex(), 1234567.89);
    ASSERT_TRUE(r->GetClientPay(pay));
    EXPECT_DOUBLE_EQ(pay.GetTotFee(), 1234567.89);

    // The receipt step numbers the payment by rewriting its row.
    pay.SetInvoiceNo("00000042");
    pay.SetState(CKvPersistance::StateChanged);
    pay.Save();
    EXPECT_EQ(fresh.Value("select InvoiceNo from ClientPay"), "00000042");
}

// A sale read from the table brings its shares when they are first asked
// for: deleted or repeated without that, it still takes or gives them all.
TEST_F(SaleRecordTest, ASaleReadWithoutItsSharesDeletesAndRepeatsThemAll)
{
    auto first = SaveSale("00001234", 7, {{11, 70}, {12, 30}});
    auto second = SaveSale("00001234", 7, {{13, 100}});
    CWrtRecordList list;
    // A plain SQL load reads the sales without their shares; the shares are brought in when they
    // are first asked for.
    list.Load("select * from WrtRecord order by WrtIndex");
    ASSERT_EQ(list.GetCount(), 2);
    CWrtRecord again;
    again.SetMeterNo("00001234");
    again.SetOpMode("补卡充值");
    // The first loaded sale's share list is used as the mix for a new sale, and its shares are
    // saved again under the new key.
    again.SetPriceList(&list.At(0)->GetPriceList());
    again.Save();
    EXPECT_EQ(fresh.Value(KvFormatSql("select group_concat(PriceIndex || ':' || PricePercent) from WrtPrice "
                                      "where WrtIndex = %d",
                                      again.GetWrtIndex())),
              "11:70,12:30");
    // Deleting the second sale removes its one share even though that share was never read, and
    // the first sale's two shares stay.
    list.DeleteRecord(list.At(1));
    EXPECT_EQ(fresh.Count(KvFormatSql("select * from WrtPrice where WrtIndex = %d", second->GetWrtIndex())), 0);
    EXPECT_EQ(fresh.Count(KvFormatSql("select * from WrtPrice where WrtIndex = %d", first->GetWrtIndex())), 2);
}

TEST_F(SaleRecordTest, SetPriceListRepeatsAnEarlierMixAsNewShares)
{
    auto first = SaveSale("00001234", 7, {{11, 70}, {12, 30}});
    CWrtRecord again;
    again.SetMeterNo("00001234");
    again.SetOpMode("补卡充值");
    // The earlier sale's two shares are saved as new shares under the new sale's key.
    again.SetPriceList(&first->GetPriceList());
    again.Save();
    EXPECT_EQ(fresh.Value(KvFormatSql("select group_concat(PriceIndex || ':' || PricePercent) from WrtPrice "
                                      "where WrtIndex = %d",
                                      again.GetWrtIndex())),
              "11:70,12:30");
    // A null list leaves the record with no shares.
    again.SetPriceList(nullptr);
    EXPECT_EQ(again.GetPriceList().GetCount(), 0);
}

TEST_F(SaleRecordTest, MeterHistoryKeepsTheWrittenAndPaidSalesOfThisUsersMeter)
{
    AddMeterRow(db(), 1, "A", "00001234");
    AddMeterRow(db(), 2, "A", "00001234"); // an older version of the same meter
    AddMeterRow(db(), 3, "B", "00001234"); // the same number under another user
    AddMeterRow(db(), 4, "A", "00009999");
    // Only sales of user A's meter 00001234 (meter rows 1 and 2) in 收讫 or 写卡成功 with a write number
    // of 0 or more are expected; they come in the order saved, which here is also the order of
    // write numbers 0, 1, 7.
    struct Row
    {
        int cliPreIndex;
        QString meterNo;
        int wrtNum;
        QString state;
        bool shown;
    } rows[] = {
        {1, "00001234", 0, "收讫", true},  {2, "00001234", 1, "写卡成功", true},  {1, "00001234", -1, "收讫", false},
        {1, "00001234", 2, "待写", false}, {1, "00001234", 3, "补值成功", false}, {1, "00001234", 4, "作废", false},
        {3, "00001234", 5, "收讫", false}, {4, "00009999", 6, "收讫", false},     {1, "00001234", 7, "收讫", true},
    };
    QStringList expected;
    for (const Row& row : rows) {
        CWrtRecord sale;
        sale.SetMeterNo(row.meterNo);
        sale.SetCliPreIndex(row.cliPreIndex);
        sale.SetWrtNum(row.wrtNum);
        sale.SetOpMode("正常充值");
        // The state is set before Save, so each row is inserted already in that state.
        sale.SetState(row.state);
        sale.Save();
        if (row.shown)
            expected << QString::number(row.wrtNum);
    }

    CWrtRecordList list;
    list.LoadMeterHistory("A", "00001234");
    QStringList shown;
    for (int i = 0; i < list.GetCount(); ++i)
        shown << QString::number(list.At(i)->GetWrtNum());
    EXPECT_EQ(shown, expected);
}

TEST_F(SaleRecordTest, MeterDeletesReachOnlyThatMetersSales)
{
    AddMeterRow(db(), 1, "A", "00001234");
    AddMeterRow(db(), 2, "A", "00005678");
    AddMeterRow(db(), 3, "B", "00001234");
    for (int cliPre : {1, 2, 3}) {
        // Meter rows 1 and 3 share a meter number under different users, and row 2 is another of
        // A's meters; each gets one sale with one share and a payment equal to its meter row
        // number.
        auto sale = SaveSale(cliPre == 2 ? "00005678" : "00001234", cliPre, {{11, 100}});
        SavePayment(sale->GetWrtIndex(), cliPre);
        // The remote payment each sale was bought with, numbered as its meter row.
        db().Execute(QStringLiteral("insert into WrtRemotePay values(%1, %2, 10)").arg(sale->GetWrtIndex()).arg(cliPre),
                     QString());
    }
    // Sums up the survivors as meter rows|share count|payments|remote pay indexes.
    auto survivors = [&] {
        return fresh.Value("select group_concat(CliPreIndex) from (select CliPreIndex from WrtRecord order by 1)") +
               "|" + fresh.Value("select count(*) from WrtPrice") + "|" +
               fresh.Value("select group_concat(RealPay) from (select RealPay from ClientPay order by 1)") + "|" +
               fresh.Value("select group_concat(PayIndex) from (select PayIndex from WrtRemotePay order by 1)");
    };

    {
        CAdoTransaction transaction(db());
        // The three deletes for user A's 00001234 run in one committed transaction, with the sales
        // deleted last.
        CClientPayList::DeleteByClientMeter("A", "00001234");
        CWrtPriceList::DeleteByClientMeter("A", "00001234");
        CWrtRecordList::DeleteByClientMeter("A", "00001234");
        transaction.Commit();
    }
    // Only meter row 1's sale, share, payment and remote payment are gone.
    EXPECT_EQ(survivors(), "2,3|2|2.0,3.0|2,3");

    // Deleting by meter row 3 also removes that sale's share, payment and remote payment.
    CWrtRecordList::DeleteByCliPreIndex(3);
    EXPECT_EQ(survivors(), "2|1|2.0|2");

    // The remaining sale matches an empty operator number, and no sale matches "nobody".
    EXPECT_TRUE(CWrtRecordList::ExistsForOperator(""));
    EXPECT_FALSE(CWrtRecordList::ExistsForOperator("nobody"));
}

} // namespace
