#include "ArchiveTestData.h"
#include "CHandSaleArchive.h"
#include "KvFreshDatabase.h"

#include <gtest/gtest.h>

namespace {

class HandSaleArchiveTest : public FreshDatabaseTest
{
protected:
    HandSaleArchiveTest() { AddArchivePrices(db()); }
    ~HandSaleArchiveTest() override { CHandSaleArchive::SetNewAccountOpener({}); }

    // Archives the first staged row with its own figures.
    CHandSaleArchive::Result archiveFirst()
    {
        staged.LoadAll();
        return archiveFirstOf(staged);
    }
    // The same on a list loaded earlier, as another counter holds it.
    CHandSaleArchive::Result archiveFirstOf(CHandRawList& list)
    {
        CHandRaw* raw = list.At(0);
        CHandSaleArchive::Values values;
        values.wrtNum = raw->GetWrtNum();
        values.wrtValue = raw->GetWrtValue();
        values.accuBuy = raw->GetAccuBuy();
        values.accuUse = raw->GetAccuUse();
        values.wrtTime = raw->GetWrtTime();
        CHandSaleArchive archive;
        return archive.ArchiveRow(list, raw, values, nullptr);
    }
    int count(const QString& sql) { return fresh.Count(sql); }
    QString value(const QString& sql) { return fresh.Value(sql); }

    CHandRawList staged;
};

TEST_F(HandSaleArchiveTest, TheSaleIsPricedByTheMixValidTodayAndRecordedAsPaidInCash)
{
    struct Case
    {
        const char* name;
        QList<QPair<QString, int>> shares;
        const char* model;
        int ct, pt, wrtValue;
        double price, fee;
        int totalMul;
    };
    const Case cases[] = {
        {"two halves", {{"01", 50}, {"02", 50}}, "M1", 1, 1, 100, 0.375, 37.5, 1},
        {"no shares", {}, "M1", 1, 1, 100, 0.0, 0.0, 1},
        {"multipliers", {{"01", 100}}, "M5", 2, 3, 10, 0.5, 150.0, 30},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString meterNo = QStringLiteral("0000100%1").arg(++n);
        const QString clientNo = QStringLiteral("C00%1").arg(n);
        AddArchiveMeter(db(), clientNo, meterNo, c.shares, QString::fromLatin1(c.model), c.ct, c.pt);
        StageSale(meterNo, c.wrtValue, 300, 120.5);
        ASSERT_EQ(archiveFirst(), CHandSaleArchive::Archived);
        EXPECT_EQ(staged.GetCount(), 0);
        EXPECT_EQ(count(QStringLiteral("select * from HandRaw")), 0);

        const QString sale = KvFormatSql(QStringLiteral("from WrtRecord where MeterNo = '%s'"), meterNo);
        EXPECT_DOUBLE_EQ(value("select Price " + sale).toDouble(), c.price);
        EXPECT_DOUBLE_EQ(value("select Fee " + sale).toDouble(), c.fee);
        EXPECT_EQ(value("select TotalMul " + sale).toInt(), c.totalMul);
        EXPECT_EQ(value("select BuyValue || '/' || WrtValue || '/' || FreeValue || '/' || WrtNum " + sale),
                  QStringLiteral("%1/%1/0/4").arg(c.wrtValue));
        EXPECT_EQ(value("select State || '/' || OpMode || '/' || WrtTime || '/' || LimitValue " + sale),
                  QStringLiteral("收讫/手持机/2026-12-09 08:15:30/60A"));
        EXPECT_EQ(value("select AccuBuy || '/' || AccuUse || '/' || AccuRemain || '/' || AlarmShold " + sale),
                  QStringLiteral("300/120.5/179.5/25"));
        const int wrtIndex = value("select WrtIndex " + sale).toInt();
        EXPECT_GT(wrtIndex, 100000000);
        EXPECT_EQ(count(KvFormatSql(QStringLiteral("select * from WrtPrice where WrtIndex = %d"), wrtIndex)),
                  c.shares.size());
        const QString pay = KvFormatSql(QStringLiteral("from ClientPay where WrtIndex = %d"), wrtIndex);
        EXPECT_EQ(value("select PayMode || '/' || State " + pay), QStringLiteral("现金/正常"));
        EXPECT_DOUBLE_EQ(value("select TotFee " + pay).toDouble(), c.fee);
        EXPECT_DOUBLE_EQ(value("select RealPay " + pay).toDouble(), c.fee);
        EXPECT_EQ(
            value(KvFormatSql(QStringLiteral("select WrtIndex from PreLastWrt where MeterNo = '%s'"), meterNo)).toInt(),
            wrtIndex);
    }
    EXPECT_EQ(value(QStringLiteral("select group_concat(PriceIndex || ':' || PricePercent) from WrtPrice")),
              QStringLiteral("11:50,12:50,11:100"));
}

TEST_F(HandSaleArchiveTest, BalanceAndCardImageRowsAreUpdatedOrGained)
{
    AddArchiveMeter(db(), QStringLiteral("C001"), QStringLiteral("00001001"), {{"01", 100}});
    AddArchiveMeter(db(), QStringLiteral("C002"), QStringLiteral("00001002"), {{"01", 100}});
    db().Execute(QStringLiteral("insert into CliBalance(ClientNo, PayIndex, WrtNum, TotFee, RealPay, PayMode, "
                                "ThisBalance, LastBalance, InvoiceNo) values('C001', 5, 3, 1, 1, '现金', 12.5, 3, '')"),
                 QString());
    db().Execute(QStringLiteral("insert into PreLastWrt(MeterNo, VNo, WrtIndex, WrtNum, WrtValue, LimitValue, "
                                "AlarmShold, CloseShold, AccuBuy, AccuUse, AccuRemain, OpMode, WrtTime) values("
                                "'00001001', '90001001', 7, 3, 5, '60A', 25, 15, 5, 1, 4, '购电', '2026-11-01')"),
                 QString());
    StageSale(QStringLiteral("00001001"), 10, 10, 0);
    StageSale(QStringLiteral("00001002"), 20, 20, 0);
    ASSERT_EQ(archiveFirst(), CHandSaleArchive::Archived);
    ASSERT_EQ(archiveFirst(), CHandSaleArchive::Archived);

    // The payment carries the balance as loaded; the balance row takes the payment.
    EXPECT_EQ(value("select ThisBalance || '/' || LastBalance from ClientPay where TotFee = 5"),
              QStringLiteral("12.5/3.0"));
    EXPECT_EQ(value("select PayIndex = (select PayIndex from ClientPay where TotFee = 5) from CliBalance "
                    "where ClientNo = 'C001'"),
              QStringLiteral("1"));
    // The second user had no balance row and the second meter no card image.
    EXPECT_EQ(value("select TotFee || '/' || PayMode from CliBalance where ClientNo = 'C002'"),
              QStringLiteral("10.0/现金"));
    EXPECT_EQ(value("select WrtValue || '/' || OpMode from PreLastWrt where MeterNo = '00001002'"),
              QStringLiteral("20/手持机"));
    EXPECT_EQ(value("select WrtNum from PreLastWrt where MeterNo = '00001001'"), QStringLiteral("4"));
}

// Another counter's payment to the household stored while the archive runs
// (stood in for by a trigger on the sale's insert, after the archive looked
// the user up): the machine's payment and the balance row carry the balance
// as the row holds it then, not as it was before.
TEST_F(HandSaleArchiveTest, TheBalanceIsTakenAsTheRowHoldsItWhenThePaymentIsStored)
{
    AddArchiveMeter(db(), QStringLiteral("C001"), QStringLiteral("00001001"), {{"01", 100}});
    db().Execute(QStringLiteral("insert into CliBalance(ClientNo, PayIndex, WrtNum, TotFee, RealPay, PayMode, "
                                "ThisBalance, LastBalance, InvoiceNo) values('C001', 5, 3, 1, 1, '现金', 12.5, 3, '')"),
                 QString());
    db().Execute(QStringLiteral("create trigger OtherCounter after insert on WrtRecord begin update CliBalance set "
                                "PayIndex = 9, ThisBalance = 55, LastBalance = 12.5 where ClientNo = 'C001'; end"),
                 QString());
    StageSale(QStringLiteral("00001001"), 10, 10, 0);
    ASSERT_EQ(archiveFirst(), CHandSaleArchive::Archived);

    EXPECT_EQ(value("select ThisBalance || '/' || LastBalance from ClientPay where TotFee = 5"),
              QStringLiteral("55.0/12.5"));
    EXPECT_EQ(value("select ThisBalance || '/' || LastBalance from CliBalance where ClientNo = 'C001'"),
              QStringLiteral("55.0/12.5"));
}

TEST_F(HandSaleArchiveTest, RowsThatStayStagedWithNothingWritten)
{
    AddArchiveMeter(db(), QStringLiteral("C001"), QStringLiteral("00001001"), {{"01", 50}, {"09", 50}});
    AddArchiveMeter(db(), QStringLiteral("C002"), QStringLiteral("00001002"), {{"01", 100}}, QStringLiteral("MX"));
    AddArchiveMeter(db(), QStringLiteral("C003"), QStringLiteral("00001003"), {{"01", 100}});
    db().Execute(QStringLiteral("create trigger RefusePay before insert on ClientPay "
                                "begin select raise(abort, 'disk full'); end"),
                 QString());
    struct Case
    {
        const char* meterNo;
        CHandSaleArchive::Result result;
        const char* shown;
    };
    const Case cases[] = {
        {"00001001", CHandSaleArchive::NoPrice, "电价不存在！"},
        {"00001002", CHandSaleArchive::Kept, "电表00001002的用户或表型档案不存在，不能归档！"},
        {"00001003", CHandSaleArchive::Kept, nullptr}, // the failure of the writes is shown in its own words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meterNo);
        db().Execute(QStringLiteral("delete from HandRaw"), QString());
        sink.Clear();
        StageSale(QString::fromLatin1(c.meterNo), 10, 10, 0);
        EXPECT_EQ(archiveFirst(), c.result);
        ASSERT_EQ(sink.Messages().size(), 1u);
        if (c.shown) {
            EXPECT_EQ(sink.Texts(), QStringList{QString::fromUtf8(c.shown)});
        } else {
            EXPECT_EQ(sink.Messages()[0].caption, QStringLiteral("错误"));
        }
        EXPECT_EQ(staged.GetCount(), 1);
        EXPECT_EQ(count(QStringLiteral("select * from HandRaw")), 1);
        for (const char* table : {"WrtRecord", "WrtPrice", "ClientPay", "CliBalance", "PreLastWrt"})
            EXPECT_EQ(count(QStringLiteral("select * from %1").arg(QString::fromLatin1(table))), 0) << table;
    }
}

TEST_F(HandSaleArchiveTest, AMeterMissingFromTheArchiveMayBeOpenedThroughTheWizard)
{
    StageSale(QStringLiteral("00002001"), 10, 10, 0);
    QStringList hints;
    CHandSaleArchive::SetNewAccountOpener([&](const QString& meterNo) {
        hints << meterNo;
        if (hints.size() == 2) // the second time the wizard creates the account
            AddArchiveMeter(db(), QStringLiteral("C201"), meterNo, {{"01", 100}});
    });

    sink.QueueAnswer(IDNO);
    EXPECT_EQ(archiveFirst(), CHandSaleArchive::Kept);
    EXPECT_TRUE(hints.isEmpty());

    // Yes opens the wizard and asks again while the meter is still missing.
    sink.Clear();
    sink.QueueAnswer(IDYES);
    sink.QueueAnswer(IDYES);
    EXPECT_EQ(archiveFirst(), CHandSaleArchive::Archived);
    EXPECT_EQ(hints, (QStringList{"00002001", "00002001"}));
    EXPECT_EQ(sink.Texts(), (QStringList{"系统没有该电表档案！是否建档？", "系统没有该电表档案！是否建档？"}));
    EXPECT_EQ(count(QStringLiteral("select * from WrtRecord where MeterNo = '00002001'")), 1);
}

TEST_F(HandSaleArchiveTest, AMixOfMoreThanTenSharesIsRecordedWhole)
{
    QList<QPair<QString, int>> shares;
    for (int i = 0; i < 12; ++i)
        shares.append({QString::fromLatin1(i % 2 ? "01" : "02"), i < 4 ? 10 : 7});
    AddArchiveMeter(db(), QStringLiteral("C001"), QStringLiteral("00001001"), shares);
    StageSale(QStringLiteral("00001001"), 100, 100, 0);
    ASSERT_EQ(archiveFirst(), CHandSaleArchive::Archived);
    EXPECT_EQ(count(QStringLiteral("select * from WrtPrice")), 12);
}

TEST_F(HandSaleArchiveTest, ASaleArchivedAtAnotherCounterIsNotRecordedAgain)
{
    AddArchiveMeter(db(), QStringLiteral("C001"), QStringLiteral("00001001"), {{"01", 100}});
    StageSale(QStringLiteral("00001001"), 10, 10, 0);
    CHandRawList here, there;
    here.LoadAll();
    there.LoadAll();
    ASSERT_EQ(archiveFirstOf(there), CHandSaleArchive::Archived);
    sink.Clear();
    EXPECT_EQ(archiveFirstOf(here), CHandSaleArchive::Kept);
    EXPECT_EQ(sink.Texts(), QStringList{"上传的售电记录已不存在，可能已在其他工作站归档或删除！"});
    for (const char* table : {"WrtRecord", "WrtPrice", "ClientPay", "CliBalance", "PreLastWrt"})
        EXPECT_EQ(count(QStringLiteral("select * from %1").arg(QString::fromLatin1(table))), 1) << table;
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select TotFee from CliBalance")).toDouble(), 5.0);
}

// A field sale of a later write number written over a counter write the
// counter left pending: the machine wrote the card past it, so no read can
// settle it any more. It is archived, the pending row stays as evidence, and
// the operator is told which write is unsettled and unpaid.
TEST_F(HandSaleArchiveTest, ACounterWriteLeftPendingUnderTheSaleIsNamedToTheOperator)
{
    AddArchiveMeter(db(), QStringLiteral("C001"), QStringLiteral("00001001"), {{"01", 100}});
    db().Execute(QStringLiteral("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtNum, WrtValue, OpMode, "
                                "State, WrtTime) select 100000050, '00001001', CliPreIndex, 4, 80, '正常充值', '待写', "
                                "'2026-12-08 10:00:00' from CliPre where MeterNo = '00001001'"),
                 QString());
    // An answer the read-back did not settle is as open as a write never confirmed.
    db().Execute(QStringLiteral("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtNum, WrtValue, OpMode, "
                                "State, WrtTime) select 100000049, '00001001', CliPreIndex, 3, 60, '正常充值', "
                                "'未知错误', '2026-12-07 10:00:00' from CliPre where MeterNo = '00001001'"),
                 QString());
    StageSale(QStringLiteral("00001001"), 10, 10, 0, QDateTime(QDate(2026, 12, 9), QTime(8, 15, 30)), 5);
    ASSERT_EQ(archiveFirst(), CHandSaleArchive::Archived);
    ASSERT_EQ(sink.Texts().size(), 1);
    const QString told = sink.Texts().first();
    EXPECT_TRUE(told.contains(QStringLiteral("电表00001001")) &&
                told.contains(QStringLiteral("第4次写卡（正常充值，80度，2026-12-08 10:00:00）")) &&
                told.contains(QStringLiteral("第3次写卡（正常充值，60度，2026-12-07 10:00:00）")) &&
                told.contains(QStringLiteral("尚未收款")))
        << told.toStdString();
    ASSERT_EQ(value(QStringLiteral("select State from WrtRecord where WrtIndex = 100000050")), QStringLiteral("待写"));
    EXPECT_EQ(value(QStringLiteral("select WrtNum from PreLastWrt where MeterNo = '00001001'")), QStringLiteral("5"));

    // A sale with nothing pending under it is archived without a word.
    sink.Clear();
    AddArchiveMeter(db(), QStringLiteral("C002"), QStringLiteral("00001002"), {{"01", 100}});
    StageSale(QStringLiteral("00001002"), 10, 10, 0);
    ASSERT_EQ(archiveFirst(), CHandSaleArchive::Archived);
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'\n').toStdString();
}

// Whatever else is open on the meter is named with the archive too: a sale
// or a refund's payout still owed stays so, settled at the next read; a
// pending write the machine's sale moves the card image past (whatever its
// number) can be settled by no read any more, and the remote payment it
// holds is named with it. Only what is open is named: a pending write a later
// one took over, one the card image passed long ago, or a pending refund
// (which wrote no card) are not, whatever their state words.
TEST_F(HandSaleArchiveTest, WhatIsStillOpenOnTheMeterIsNamedWithTheArchive)
{
    AddArchiveMeter(db(), QStringLiteral("C001"), QStringLiteral("00001001"), {{"01", 100}});
    // The machine's sale is stored after the counter's rows, as it would be.
    db().Execute(QStringLiteral("update SysPara set WrtIndex = 100000100"), QString());
    const struct
    {
        const char* name;
        int wrtNum;
        const char* opMode;
        const char* state;
        double fee;
        bool remote;
        const char* named;   // in the warning; empty: no warning
        const char* more;    // rows added after it
        const char* unnamed; // never in the warning
    } cases[] = {
        {"an owed sale", 3, "正常充值", "写卡成功", 30, false,
         "该表尚有第3次写卡（正常充值，60度，2026-12-07 10:00:00）尚未收款，读该表的卡时结算。", nullptr, nullptr},
        {"an open refund payout", 3, "返卡退费", "写卡成功", -52, false,
         "该表尚有一次返卡退费（退回60度，2026-12-07 10:00:00）尚未付款，读该表的卡时结算。", nullptr, nullptr},
        {"a pending write of a later number", 6, "正常充值", "待写", 30, false,
         "尚未结算：第6次写卡（正常充值，60度，2026-12-07 10:00:00）。", nullptr, nullptr},
        {"a pending remote sale under it", 4, "正常充值", "无应答信号", 30, true,
         "尚未结算：第4次写卡（正常充值，60度，2026-12-07 10:00:00，远程付款号77）。", nullptr, nullptr},
        {"nothing open", 0, "", "", 0, false, "", nullptr, nullptr},
        {"a pending write taken over by a later one of its number", 6, "正常充值", "待写", 30, false,
         "尚未结算：第6次写卡（正常充值，70度，2026-12-07 11:00:00）。",
         "insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtNum, WrtValue, Fee, PrePay, SubFee, FixFee, OpMode, "
         "State, WrtTime) select 100000051, MeterNo, CliPreIndex, 6, 70, 35, 0, 0, 0, '正常充值', '待写', "
         "'2026-12-07 11:00:00' from CliPre where MeterNo = '00001001'",
         "60度"},
        {"a pending write the card image passed", 4, "正常充值", "无应答信号", 30, false, "",
         "insert into PreLastWrt (MeterNo, VNo, WrtIndex, WrtNum, WrtValue, LimitValue, AlarmShold, CloseShold, "
         "AccuBuy, AccuUse, AccuRemain, OpMode, WrtTime) values ('00001001', '', 100000060, 4, 50, '800', 30, 20, 50, "
         "0, 50, '正常充值', '2026-12-08 10:00:00')",
         nullptr},
        {"a pending refund", 3, "返卡退费", "待写", -52, false, "", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"WrtRecord", "WrtRemotePay", "ClientPay", "PreLastWrt", "CliBalance"})
            db().Execute(QStringLiteral("delete from %1").arg(QString::fromLatin1(table)), QString());
        if (c.wrtNum > 0) {
            db().Execute(KvFormatSql(QStringLiteral("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtNum, "
                                                    "WrtValue, Fee, PrePay, SubFee, FixFee, OpMode, State, WrtTime) "
                                                    "select 100000050, '00001001', CliPreIndex, %d, 60, %f, 0, 0, 0, "
                                                    "'%s', '%s', '2026-12-07 10:00:00' from CliPre where MeterNo = "
                                                    "'00001001'"),
                                     c.wrtNum, c.fee, QString::fromUtf8(c.opMode), QString::fromUtf8(c.state)),
                         QString());
            if (c.remote)
                db().Execute(QStringLiteral("insert into WrtRemotePay values(100000050, 77, 30)"), QString());
        }
        if (c.more)
            db().Execute(QString::fromUtf8(c.more), QString());
        StageSale(QStringLiteral("00001001"), 10, 10, 0, QDateTime(QDate(2026, 12, 9), QTime(8, 15, 30)), 5);
        sink.Clear();
        ASSERT_EQ(archiveFirst(), CHandSaleArchive::Archived);
        if (!*c.named) {
            EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(sink.Texts().size(), 1);
        EXPECT_TRUE(sink.Texts().first().startsWith(QStringLiteral("电表00001001的第5次写卡已归档，但")) &&
                    sink.Texts().first().contains(QString::fromUtf8(c.named)) &&
                    !(c.unnamed && sink.Texts().first().contains(QString::fromUtf8(c.unnamed))))
            << sink.Texts().first().toStdString();
        // The row stays as it was: the evidence, or what is still owed.
        EXPECT_EQ(value(QStringLiteral("select State from WrtRecord where WrtIndex = 100000050")),
                  QString::fromUtf8(c.state));
        EXPECT_EQ(value(QStringLiteral("select WrtNum from PreLastWrt")), QStringLiteral("5"));
    }
}

// A field sale older than the meter's card image, or two archived out of
// order, is recorded and paid, but the image stays the latest write's.
TEST_F(HandSaleArchiveTest, AnOlderSaleIsRecordedWithoutMovingTheCardImageBack)
{
    const struct
    {
        const char* name;
        int image; // the write number of the image before; 0: none
        QList<int> archived;
        int imageAfter;
    } cases[] = {
        {"older than the image", 6, {5}, 6},
        {"two out of order", 0, {8, 7}, 8},
        {"two in order", 3, {7, 8}, 8},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString meterNo = QStringLiteral("0000100%1").arg(n);
        AddArchiveMeter(db(), QStringLiteral("C00%1").arg(n), meterNo, {{"01", 100}});
        if (c.image > 0)
            db().Execute(KvFormatSql(QStringLiteral("insert into PreLastWrt(MeterNo, VNo, WrtIndex, WrtNum, WrtValue, "
                                                    "LimitValue, AlarmShold, CloseShold, AccuBuy, AccuUse, AccuRemain, "
                                                    "OpMode, WrtTime) values('%s', '9', 7, %d, 5, '60A', 25, 15, 5, 1, "
                                                    "4, '购电', '2026-11-01')"),
                                     meterNo, c.image),
                         QString());
        for (const int wrtNum : c.archived) {
            StageSale(meterNo, 10 + wrtNum, 100, 0, QDateTime(QDate(2026, 12, 9), QTime(8, wrtNum, 0)), wrtNum);
            ASSERT_EQ(archiveFirst(), CHandSaleArchive::Archived) << wrtNum;
        }
        EXPECT_EQ(count(KvFormatSql(QStringLiteral("select * from WrtRecord w join ClientPay p on p.WrtIndex = "
                                                   "w.WrtIndex where w.MeterNo = '%s' and w.State = '收讫'"),
                                    meterNo)),
                  c.archived.size());
        EXPECT_EQ(value(KvFormatSql(QStringLiteral("select WrtNum from PreLastWrt where MeterNo = '%s'"), meterNo)),
                  QString::number(c.imageAfter));
        EXPECT_EQ(value(KvFormatSql(QStringLiteral("select WrtValue from PreLastWrt where MeterNo = '%s'"), meterNo)),
                  QString::number(c.imageAfter == c.image ? 5 : 10 + c.imageAfter));
    }
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'\n').toStdString();
}

// The same field sale staged twice (two uploads before the import knew it)
// is recorded and paid once; the second copy is named and stays staged.
TEST_F(HandSaleArchiveTest, TheSameSaleStagedTwiceIsRecordedAndPaidOnce)
{
    AddArchiveMeter(db(), QStringLiteral("C001"), QStringLiteral("00001001"), {{"01", 100}});
    StageSale(QStringLiteral("00001001"), 10, 10, 0);
    StageSale(QStringLiteral("00001001"), 10, 10, 0);
    ASSERT_EQ(archiveFirst(), CHandSaleArchive::Archived);
    EXPECT_EQ(archiveFirst(), CHandSaleArchive::Kept);
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_TRUE(sink.Texts().first().startsWith(
        QStringLiteral("电表00001001的售电（第4次写卡，10度，2026-12-09 08:15:30）已经记录")))
        << sink.Texts().first().toStdString();
    for (const char* table : {"WrtRecord", "ClientPay", "HandRaw"})
        EXPECT_EQ(count(QStringLiteral("select * from %1").arg(QString::fromLatin1(table))), 1) << table;
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select TotFee from CliBalance")).toDouble(), 5.0);
}

} // namespace
