// What follows the card write, when the card holds energy: a confirmation the
// database could not record, tried again at the cashier's word or left
// pending for a later read, which finds the write on the card and settles it
// (confirmed, paid, receipted) on the household's balance as it is then; and
// what the cashier is told of a balance another payment changed.

#include "CAdoConnection.h"
#include "CCardToolSim.h"
#include "COperator.h"
#include "CardToolTestHelpers.h"
#include "CurrentOperator.h"
#include "KvMessage.h"
#include "KvSaleWriteMembers.h"
#include "KvSql.h"
#include "OneUserWriteTest.h"
#include "SaleWriteTestHost.h"
#include "SysGlobals.h"

#include <gtest/gtest.h>

namespace {

const QString kUnrecorded = QStringLiteral("卡已写入，但本次写卡未能记入数据库，尚未收款！");

// One user with one meter (no withholding) whose last sale, write 4 of 50
// units, was paid and left a balance of 10; the card in the reader shows that
// write. A top-up writes 80 units at 0.50 (40.00).
class UnsettledWriteTest : public OneUserWriteTest
{
protected:
    void SetUp() override
    {
        OneUserWriteTest::SetUp();
        exec(KvFormatSql("insert into CliPre values(1, 'C001', '%s', 'M1', 1, 1, 0, 0, 0, '', '', '80', 25, 15, 0, "
                         "'常闭', '', '正常', '01', '2020-01-01', '2050-12-31', '2020-01-01')",
                         kMeter));
        exec(KvFormatSql("insert into PreLastWrt values('%s', '91234', %d, 4, 50, '80', 30, 20, 1000, 30, 60, "
                         "'正常充值', '2026-12-01 10:00:00')",
                         kMeter, kEarlier));
        exec(KvFormatSql("insert into WrtRecord values(%d, '%s', 1, 50, '80', 30, 20, 4, 1, 50, 0, 1000, 30, 60, "
                         "0, 0, 0.5, 25, 0, 0, 0, '正常充值', '收讫', '01', '2026-12-01 10:00:00')",
                         kEarlier, kMeter));
        exec(KvFormatSql("insert into WrtPrice values(100000001, %d, 3, 100)", kEarlier));
        exec(KvFormatSql("insert into ClientPay values(100000501, %d, 4, 25, 35, '现金', 10, 0, '', '收讫')",
                         kEarlier));
        exec(QStringLiteral("insert into CliBalance values('C001', 100000501, 4, 25, 35, '现金', 10, 0, '')"));
        Load(4, 50);
        PutCard(QStringLiteral("04"));
    }

    // The archive and the card as a card read leaves them.
    void Load(int cardCount, int cardAmount)
    {
        host.Load(kClient, kMeter);
        host.card.meterNo = kMeter;
        host.card.count = cardCount;
        host.card.lastAmount = cardAmount;
        host.card.use = 30;
        host.card.purchase = 1000;
        host.card.remaining = 60;
        host.card.archiveLimit = QStringLiteral("80");
    }
    void PutCard(const QString& code)
    {
        CSimCard card;
        card.code = code;
        card.meterNo = kMeter;
        card.count = host.card.count;
        card.amount = host.card.lastAmount;
        card.use = host.card.use;
        card.purchase = host.card.purchase;
        card.remaining = host.card.remaining;
        sim.SetCard(1, card);
    }
    // The write the card shows that was never settled, as a later read finds it.
    std::unique_ptr<CWrtRecord> Unsettled(int cardCount, int cardAmount)
    {
        Load(cardCount, cardAmount);
        return CSaleWriteEngine::FindUnsettledWrite(host.SaleMeter(), host.lastWrt, cardCount, cardAmount);
    }
    QString Value(const QString& sql) const { return fresh.Value(sql); }
    int Count(const QString& sql) const { return fresh.Count(sql); }
    QString State(int wrtIndex) const
    {
        return Value(QStringLiteral("select State from WrtRecord where WrtIndex = %1").arg(wrtIndex));
    }
    // A row of the meter as a write leaves it: 80 units as write 5, 40.00.
    void AddRow(int wrtIndex, const QString& state, int wrtNum = 5, int wrtValue = 80,
                const QString& opMode = QStringLiteral("正常充值"))
    {
        exec(KvFormatSql("insert into WrtRecord values(%d, '%s', 1, %d, '80', 30, 20, %d, 1, %d, 0, 1080, 30, 140, "
                         "0, 0, 0.5, 40, 0, 0, 0, '%s', '%s', '01', '2026-12-05 10:00:00')",
                         wrtIndex, kMeter, wrtValue, wrtNum, wrtValue, opMode, state));
    }

    CCardToolSim sim{fresh.AppDir()};
};

// The card is written, then the confirmation cannot be stored (the database
// locked, the disk full, the connection lost). The cashier is told the card
// holds the write and that it is not recorded, and asked to try again: Yes
// until it is stored, then the sale is paid and receipted; No leaves the row
// pending, unpaid, and says what the next read does. A rewrite, which voids
// its earlier sale, is never left half-confirmed.
TEST_F(UnsettledWriteTest, AConfirmationThatCannotBeStoredIsTriedAgainUntilStoredOrLeftPending)
{
    const struct
    {
        const char* name;
        bool rewrite;
        int failures;
        QList<int> retries; // the answers to the question after a failure
        const char* state;
        bool paid;
        const char* told; // the last message when the cashier gave up
    } cases[] = {
        {"stored at the first retry", false, 1, {IDYES}, "收讫", true, nullptr},
        {"stored at the third try", false, 2, {IDYES, IDYES}, "收讫", true, nullptr},
        {"given up", false, 1, {IDNO}, "待写", false,
         "本次写卡记录仍为“待写”，尚未收款！\n\n下次读该卡时，将提示确认本次写卡并收款。"},
        {"a rewrite given up", true, 3, {IDYES, IDNO}, "待写", false,
         "本次写卡记录仍为“待写”，尚未收款！\n\n下次读该卡时，将提示确认本次写卡并收款。"},
        {"a rewrite stored at the retry", true, 1, {IDYES}, "收讫", true, nullptr},
    };
    int wrtIndex = 100000999; // the next key is 100001000
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The archive as the setup left it.
        for (const char* table : {"WrtPrice", "ClientPay", "WrtRecord"})
            exec(QStringLiteral("delete from %1 where WrtIndex > %2").arg(QString::fromLatin1(table)).arg(kEarlier));
        exec(QStringLiteral("update WrtRecord set State = '收讫' where WrtIndex = %1").arg(kEarlier));
        exec(QStringLiteral("update PreLastWrt set WrtIndex = %1, WrtNum = 4, WrtValue = 50").arg(kEarlier));
        exec(QStringLiteral("delete from CliBalance"));
        exec(QStringLiteral("insert into CliBalance values('C001', 100000501, 4, 25, 35, '现金', 10, 0, '')"));
        Load(4, 50);
        PutCard(c.rewrite ? QStringLiteral("03") : QStringLiteral("04"));
        CRecordingMessageSink answers;
        if (c.rewrite) {
            answers.QueueAnswer(IDYES); // 对未用充值卡写卡，将使卡上电量作废，继续吗？
            answers.QueueAnswer(IDYES); // 未用充值已经付款，确认吗？
        }
        answers.QueueAnswer(IDYES); // the breakdown
        answers.QueueAnswer(IDOK);  // 写卡成功！
        for (int answer : c.retries)
            answers.QueueAnswer(answer);
        host.failLinks = c.failures;
        CSaleWriteEngine engine(host);
        ASSERT_NO_THROW(engine.Run(c.rewrite ? ModifyTopUpWrite(SalePayment::Energy)
                                             : CSaleWriteEngine::TopUp(SalePayment::Energy)));
        ++wrtIndex;
        EXPECT_EQ(State(wrtIndex), QString::fromUtf8(c.state));
        const QStringList asked = answers.Texts().filter(kUnrecorded);
        ASSERT_EQ(asked.size(), c.retries.size());
        EXPECT_TRUE(asked.first().startsWith(kUnrecorded + QStringLiteral("\n\n更新收费记录发生错误！")))
            << asked.first().toStdString();
        EXPECT_TRUE(asked.first().endsWith(QStringLiteral("是否重试？")));
        EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = %1").arg(wrtIndex)), c.paid ? 1 : 0);
        // The image and the earlier sale move with the stored confirmation only.
        EXPECT_EQ(Value(QStringLiteral("select WrtIndex from PreLastWrt")).toInt(), c.paid ? wrtIndex : kEarlier);
        EXPECT_EQ(State(kEarlier), c.rewrite && c.paid ? QStringLiteral("作废") : QStringLiteral("收讫"));
        EXPECT_EQ(host.calls.contains(QStringLiteral("receipt")), c.paid);
        if (c.told) {
            EXPECT_EQ(answers.Texts().last(), QString::fromUtf8(c.told));
        }
    }
}

// A write whose confirmation also voids another sale (a failed replacement's
// top-up) and cannot be stored at once: the rolled-back void is put back with
// the rest, so that the retry voids that sale from the state it was read in
// and the write is stored, paid and receipted.
TEST_F(UnsettledWriteTest, AConfirmationThatVoidsAnotherSaleIsStoredAtTheRetry)
{
    AddRow(100000600, QStringLiteral("收讫"), 3, 50, QStringLiteral("补卡充值2"));
    CWrtRecordList read;
    CWrtRecord* replaced = read.LoadByWrtIndex(100000600);
    ASSERT_NE(replaced, nullptr);
    SaleWriteDescriptor d = CSaleWriteEngine::TopUp(SalePayment::Energy);
    d.checks = [replaced](SaleWriteContext& c) {
        c.voided = replaced;
        return true;
    };
    d.beforeConfirm = [replaced](SaleWriteContext&) { replaced->SetVoid(); };
    CRecordingMessageSink answers;
    answers.QueueAnswer(IDYES); // the breakdown
    answers.QueueAnswer(IDOK);  // 写卡成功！
    answers.QueueAnswer(IDYES); // the retry
    answers.QueueAnswer(IDNO);  // a second retry, never asked
    host.failLinks = 1;
    CSaleWriteEngine engine(host);
    ASSERT_NO_THROW(engine.Run(d));
    EXPECT_EQ(answers.Texts().filter(kUnrecorded).size(), 1) << answers.Texts().join(u'|').toStdString();
    EXPECT_EQ(State(100000600), QStringLiteral("作废"));
    EXPECT_EQ(State(100001000), QStringLiteral("收讫"));
    EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = 100001000")), 1);
}

// The write a card read found unsettled was settled at another counter since
// (the card taken there): this counter's settlement, agreed to, is told so,
// confirms and takes nothing, and goes on with the balance, the card image
// and the history as the other counter left them.
TEST_F(UnsettledWriteTest, ASettlementAnotherCounterMadeSinceTheReadTakesNothing)
{
    AddRow(100000700, QStringLiteral("待写"));
    std::unique_ptr<CWrtRecord> row = Unsettled(5, 80);
    ASSERT_NE(row, nullptr);
    // The other counter: confirmed, paid 30.00 of 40.00 on the balance of 10.
    exec(QStringLiteral("update WrtRecord set State = '收讫' where WrtIndex = 100000700"));
    exec(QStringLiteral("update PreLastWrt set WrtIndex = 100000700, WrtNum = 5, WrtValue = 80"));
    exec(QStringLiteral("insert into ClientPay values(100000502, 100000700, 5, 40, 30, '现金', 0, 10, '00000009', "
                        "'正常')"));
    exec(QStringLiteral("update CliBalance set PayIndex = 100000502, ThisBalance = 0, LastBalance = 10"));

    CRecordingMessageSink answers;
    answers.QueueAnswer(IDYES); // 是否确认该次写卡并收款？
    CSaleWriteEngine engine(host);
    EXPECT_FALSE(engine.Settle(std::move(row)));
    EXPECT_TRUE(engine.SettledElsewhere());
    EXPECT_EQ(answers.Texts().last(),
              QStringLiteral("该卡的本次写卡已在其他售电机结算并收款！\n\n本机不再记录该次写卡，也不收款。"));
    EXPECT_EQ(State(100000700), QStringLiteral("收讫"));
    EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = 100000700")), 1);
    EXPECT_EQ(host.lastWrt.GetWrtIndex(), 100000700);
    EXPECT_DOUBLE_EQ(host.balance.GetThisBalance(), 0);
    EXPECT_EQ(host.calls.mid(host.calls.size() - 2), (QStringList{"balance 0.00", "history"}));
    EXPECT_FALSE(host.calls.contains(QStringLiteral("receipt")));
}

// The payment of a confirmed write is taken at another counter while this
// one asks for it: this counter stores no second payment, tells the cashier
// to hand the money back and goes on with the balance as it is now.
TEST_F(UnsettledWriteTest, APaymentAnotherCounterTookMeanwhileIsNotTakenAgain)
{
    host.atPayment = [this, once = true]() mutable {
        if (!once)
            return;
        once = false;
        exec(QStringLiteral("update WrtRecord set State = '收讫' where WrtIndex = 100001000"));
        exec(
            QStringLiteral("insert into ClientPay values(100000502, 100001000, 5, 40, 30, '现金', 0, 10, '', '正常')"));
        exec(QStringLiteral("update CliBalance set PayIndex = 100000502, ThisBalance = 0, LastBalance = 10"));
    };
    CRecordingMessageSink answers;
    CSaleWriteEngine engine(host);
    ASSERT_NO_THROW(engine.Run(CSaleWriteEngine::TopUp(SalePayment::Energy)));
    EXPECT_TRUE(engine.SettledElsewhere());
    EXPECT_EQ(answers.Texts().last(),
              QStringLiteral("该卡的本次写卡已在其他售电机结算并收款！\n\n本机不收款，请将本次所收款项退还用户。"));
    EXPECT_EQ(answers.Texts().filter(QStringLiteral("余额已被其他售电操作改变")).size(), 0);
    EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = 100001000")), 1);
    EXPECT_EQ(Value(QStringLiteral("select ThisBalance from CliBalance")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(host.balance.GetThisBalance(), 0);
    EXPECT_FALSE(host.calls.contains(QStringLiteral("receipt")));
}

// The card tool leaves the write's outcome open (no read-back), and by then
// the card, written after all, was settled at another counter: the sale is
// not written back to the tool's answer, and the cashier is told it was
// settled there.
TEST_F(UnsettledWriteTest, AnOpenAnswerNeverOverwritesASaleSettledAtAnotherCounter)
{
    SaleWriteDescriptor d = CSaleWriteEngine::TopUp(SalePayment::Energy);
    d.cardWrite = [this](CCardWriter&, const CWrtRecord& row, QString& result) {
        exec(QStringLiteral("update WrtRecord set State = '收讫' where WrtIndex = %1").arg(row.GetWrtIndex()));
        exec(QStringLiteral("insert into ClientPay values(100000502, %1, 5, 40, 30, '现金', 0, 10, '', '正常')")
                 .arg(row.GetWrtIndex()));
        result = QStringLiteral("未知错误");
        return 0;
    };
    CRecordingMessageSink answers;
    CSaleWriteEngine engine(host);
    ASSERT_NO_THROW(engine.Run(d));
    EXPECT_TRUE(engine.SettledElsewhere());
    EXPECT_EQ(State(100001000), QStringLiteral("收讫"));
    EXPECT_EQ(answers.Texts().last(),
              QStringLiteral("该卡的本次写卡已在其他售电机结算并收款！\n\n本机不再记录该次写卡，也不收款。"));
    EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = 100001000")), 1);
}

// What a later read of the card finds: the newest row of the meter that the
// card shows (its write number and amount), later than the card image, left
// pending or under an answer that left the card open, and of a write that can
// be settled. Anything else is left as it is.
TEST_F(UnsettledWriteTest, AReadFindsOnlyAnUnsettledWriteTheCardShows)
{
    const struct
    {
        const char* name;
        const char* state;
        int cardCount;
        int cardAmount;
        const char* opMode;
        bool found;
    } cases[] = {
        {"pending", "待写", 5, 80, "正常充值", true},
        {"unknown reply, No to the read-back", "未知错误", 5, 80, "正常充值", true},
        {"ALARM!, No to the read-back", "应答信号错误", 5, 80, "正常充值", true},
        {"TIMEOUT!, No to the read-back", "无应答信号", 5, 80, "正常充值", true},
        {"a capacity increase", "待写", 5, 80, "增容充值", true},
        {"a continued use", "待写", 5, 80, "续用充值", true},
        {"a replacement top-up", "待写", 5, 80, "补卡充值", true},
        {"the card shows another amount", "待写", 5, 70, "正常充值", false},
        {"the card shows another write", "待写", 6, 80, "正常充值", false},
        {"the card shows the image's write", "待写", 4, 50, "正常充值", false},
        {"confirmed already", "写卡成功", 5, 80, "正常充值", false},
        {"paid already", "收讫", 5, 80, "正常充值", false},
        {"voided", "作废", 5, 80, "正常充值", false},
        {"a rewrite", "待写", 5, 80, "修改充值", true},
        {"a restore, never paid", "待写", 5, 80, "补卡补值", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from WrtRecord where WrtIndex > %1").arg(kEarlier));
        const int wrtNum = c.cardCount == 4 ? 4 : 5;
        const int wrtValue = c.cardCount == 4 ? 50 : 80;
        AddRow(100001001, QString::fromUtf8(c.state), wrtNum, wrtValue, QString::fromUtf8(c.opMode));
        const std::unique_ptr<CWrtRecord> row = Unsettled(c.cardCount, c.cardAmount);
        EXPECT_EQ(row != nullptr, c.found);
        if (row) {
            EXPECT_EQ(row->GetWrtIndex(), 100001001);
        }
    }
    // Of two such rows the newest; one older than the card image is not.
    exec(QStringLiteral("delete from WrtRecord where WrtIndex > %1").arg(kEarlier));
    AddRow(100001001, QStringLiteral("待写"));
    AddRow(100001002, QStringLiteral("未知错误"));
    std::unique_ptr<CWrtRecord> newest = Unsettled(5, 80);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->GetWrtIndex(), 100001002);
    exec(QStringLiteral("update PreLastWrt set WrtIndex = 100001003"));
    EXPECT_FALSE(Unsettled(5, 80));
}

// The write given up above, settled after the program started again: a new
// connection on the file, the archive and the card read afresh. The row is
// confirmed as after a good write (card image, fee links), paid on the
// balance as it is now and receipted; the meter then reads as written.
TEST_F(UnsettledWriteTest, AWriteLeftPendingIsSettledAtTheNextReadAfterARestart)
{
    {
        CRecordingMessageSink answers;
        answers.QueueAnswer(IDYES); // the breakdown
        answers.QueueAnswer(IDOK);  // 写卡成功！
        answers.QueueAnswer(IDNO);  // not now
        host.failLinks = 1;
        CSaleWriteEngine engine(host);
        engine.Run(CSaleWriteEngine::TopUp(SalePayment::Energy));
    }
    ASSERT_EQ(State(100001000), QStringLiteral("待写"));
    EXPECT_EQ(sim.Card(1).count, 5);
    EXPECT_EQ(sim.Card(1).amount, 80);

    // The program starts again on the same file.
    const QString path = GetMainDatabase()->GetFilePath();
    GetMainDatabase()->Close();
    GetMainDatabase()->Open(0, QStringLiteral("Data Source=%1").arg(path));
    std::unique_ptr<CWrtRecord> row = Unsettled(sim.Card(1).count, sim.Card(1).amount);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->GetWrtIndex(), 100001000);
    CSaleWriteEngine engine(host);
    ASSERT_TRUE(engine.Settle(std::move(row)));

    EXPECT_EQ(State(100001000), QStringLiteral("收讫"));
    EXPECT_EQ(Value(QStringLiteral("select WrtIndex || ',' || WrtNum || ',' || WrtValue from PreLastWrt")),
              QStringLiteral("100001000,5,80"));
    // 40.00 on a balance of 10.00: 30.00 paid, nothing left.
    EXPECT_EQ(Value(QStringLiteral("select printf('%.2f,%.2f,%.2f,%.2f', TotFee, RealPay, ThisBalance, "
                                   "LastBalance) || ',' || WrtNum from ClientPay where WrtIndex = 100001000")),
              QStringLiteral("40.00,30.00,0.00,10.00,5"));
    EXPECT_EQ(Value(QStringLiteral("select printf('%.2f', ThisBalance) || ',' || WrtNum from CliBalance")),
              QStringLiteral("0.00,5"));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("link fees 100001000")));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("pay by energy 30.00 ")));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("receipt")));
    // Settled once: the next read finds nothing to settle.
    EXPECT_FALSE(Unsettled(5, 80));
}

// A rewrite given up the same way is settled as its own write would have
// been confirmed: the earlier sale of its write number voided with it, the
// payment taken from the balance the rewrite starts from.
TEST_F(UnsettledWriteTest, ARewriteLeftPendingIsSettledWithTheVoidOfTheSaleItReplaces)
{
    PutCard(QStringLiteral("03"));
    {
        CRecordingMessageSink answers;
        for (int answer : {IDYES, IDYES, IDYES, IDOK, IDNO}) // the rewrite, its payment state, the breakdown,
            answers.QueueAnswer(answer);                     // the card written, not now
        host.failLinks = 1;
        CSaleWriteEngine engine(host);
        engine.Run(ModifyTopUpWrite(SalePayment::Energy));
    }
    ASSERT_EQ(State(100001000), QStringLiteral("待写"));
    ASSERT_EQ(State(kEarlier), QStringLiteral("收讫"));
    EXPECT_EQ(sim.Card(1).count, 4);
    EXPECT_EQ(sim.Card(1).amount, 80);

    std::unique_ptr<CWrtRecord> row = Unsettled(4, 80);
    ASSERT_TRUE(row);
    CRecordingMessageSink answers;
    CSaleWriteEngine engine(host);
    ASSERT_TRUE(engine.Settle(std::move(row), ModifyTopUpWrite(SalePayment::Energy)));
    ASSERT_FALSE(answers.Texts().isEmpty());
    EXPECT_TRUE(answers.Texts().first().startsWith(QStringLiteral("该卡上有一次写卡尚未结算")));
    EXPECT_EQ(State(kEarlier), QStringLiteral("作废"));
    EXPECT_EQ(State(100001000), QStringLiteral("收讫"));
    EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = 100001000")), 1);
    EXPECT_EQ(Value(QStringLiteral("select WrtIndex || ',' || WrtNum || ',' || WrtValue from PreLastWrt")),
              QStringLiteral("100001000,4,80"));
    EXPECT_FALSE(Unsettled(4, 80));
}

// The card dialog's paid writes, an opening (开户, write 0, the earlier
// writes moved below it) and a replacement top-up (补卡充值2), given up the
// same way: a later read that finds the write on the card settles it as the
// card dialog would have confirmed it (no fees linked; the withholding paid
// at the counter and credited, the old balance paying none of it). A card
// that does not show the write leaves the row pending, as evidence.
TEST_F(UnsettledWriteTest, ACardDialogWriteLeftPendingIsSettledWhenTheCardShowsIt)
{
    const struct
    {
        const char* name;
        const char* opMode;
        int wrtNum;
        int prePay;
        const char* paid; // TotFee, RealPay, ThisBalance, LastBalance of the payment
    } cases[] = {
        // 40.00 and 4.00 withheld: 44.00 paid, the balance 10.00 + 4.00.
        {"an opening with withholding", "开户", 0, 4, "44.00,44.00,14.00,10.00"},
        // 40.00 on a balance of 10.00: 30.00 paid, nothing left.
        {"an opening without withholding", "开户", 0, 0, "40.00,30.00,0.00,10.00"},
        {"a replacement top-up with withholding", "补卡充值2", 5, 4, "44.00,44.00,14.00,10.00"},
        {"a replacement top-up without withholding", "补卡充值2", 5, 0, "40.00,30.00,0.00,10.00"},
    };
    const int pending = 100001001;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from WrtRecord where WrtIndex > %1").arg(kEarlier));
        exec(QStringLiteral("delete from ClientPay where WrtIndex > %1").arg(kEarlier));
        exec(QStringLiteral("update CliBalance set ThisBalance = 10, WrtNum = 4"));
        exec(KvFormatSql("update PreLastWrt set WrtIndex = %d, WrtNum = 4, WrtValue = 50", kEarlier));
        exec(KvFormatSql("insert into WrtRecord values(%d, '%s', 1, 80, '80', 30, 20, %d, 1, 80, 0, 1080, 30, 140, "
                         "0, 0, 0.5, 40, %d, 0, 0, '%s', '待写', '01', '2026-12-05 10:00:00')",
                         pending, kMeter, c.wrtNum, c.prePay, QString::fromUtf8(c.opMode)));

        // A card that shows another write (or the image's) carries nothing to settle.
        EXPECT_FALSE(Unsettled(c.wrtNum, 70));
        EXPECT_FALSE(Unsettled(4, 50));
        EXPECT_EQ(State(pending), QStringLiteral("待写"));

        std::unique_ptr<CWrtRecord> row = Unsettled(c.wrtNum, 80);
        ASSERT_TRUE(row);
        host.calls.clear();
        CRecordingMessageSink answers;
        CSaleWriteEngine engine(host);
        ASSERT_TRUE(engine.Settle(std::move(row), SettledWrite(QString::fromUtf8(c.opMode))));
        EXPECT_EQ(State(pending), QStringLiteral("收讫"));
        EXPECT_EQ(Value(QStringLiteral("select WrtIndex || ',' || WrtNum || ',' || WrtValue from PreLastWrt")),
                  QStringLiteral("%1,%2,80").arg(pending).arg(c.wrtNum));
        EXPECT_EQ(Value(QStringLiteral("select printf('%.2f,%.2f,%.2f,%.2f', TotFee, RealPay, ThisBalance, "
                                       "LastBalance) from ClientPay where WrtIndex = %1")
                            .arg(pending)),
                  QString::fromUtf8(c.paid));
        EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = %1").arg(pending)), 1);
        EXPECT_FALSE(host.calls.contains(QStringLiteral("link fees %1").arg(pending)));
        EXPECT_TRUE(host.calls.contains(QStringLiteral("receipt")));
        // Settled once.
        EXPECT_FALSE(Unsettled(c.wrtNum, 80));
    }
}

// Another payment of the household lands between the card read and this
// payment. When it left another balance, the cashier is told both amounts;
// when it left the same one, that another payment was stored meanwhile, never
// "10.00 then, 10.00 now". Either way the payment is figured and asked again.
TEST_F(UnsettledWriteTest, ABalanceChangedBeforeThePaymentIsToldByWhatChanged)
{
    const struct
    {
        double otherBalance;
        const char* told;
    } cases[] = {
        {20, "该用户的余额已被其他售电操作改变：读卡时为10.00元，现在为20.00元。\n\n"
             "本次应收款已按现在的余额重新计算，请重新收款。"},
        {10, "读卡后该用户的另一笔付款已经入账，余额仍为10.00元。\n\n"
             "本次应收款已按现在的余额重新计算，请重新收款。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherBalance);
        exec(QStringLiteral("delete from CliBalance"));
        exec(QStringLiteral("insert into CliBalance values('C001', 100000501, 4, 25, 35, '现金', 10, 0, '')"));
        Load(4, 50);
        PutCard(QStringLiteral("04"));
        bool landed = false;
        host.atPayment = [&] {
            if (landed)
                return;
            landed = true;
            exec(QStringLiteral("update CliBalance set PayIndex = 100000900, ThisBalance = %1, LastBalance = 0")
                     .arg(c.otherBalance));
        };
        CRecordingMessageSink answers;
        CSaleWriteEngine engine(host);
        engine.Run(CSaleWriteEngine::TopUp(SalePayment::Energy));
        host.atPayment = nullptr;
        EXPECT_TRUE(answers.Texts().contains(QString::fromUtf8(c.told))) << answers.Texts().join(u'|').toStdString();
        EXPECT_EQ(answers.Texts().filter(QStringLiteral("读卡时为10.00元，现在为10.00元")), QStringList());
        EXPECT_EQ(host.calls.filter(QStringLiteral("pay by energy")).size(), 2);
        EXPECT_EQ(Value(QStringLiteral("select printf('%.2f', LastBalance) from ClientPay order by PayIndex desc "
                                       "limit 1")),
                  QString::asprintf("%.2f", c.otherBalance));
    }
}

// A settled sale is figured again from what its row stored (energy charge,
// withholding, sub-meter and fee charges) exactly as the sale by kWh that
// wrote it would be on the same balance, with and without withholding.
TEST(StoredSaleAmounts, AreThoseOfTheSaleByKwhOnTheSameBalance)
{
    for (int rate : {0, 10}) {
        for (double balance : {0.0, 3.0, 12.5, 100.0, -4.0}) {
            SCOPED_TRACE(testing::Message() << rate << " % on " << balance);
            PurchaseFigures f;
            f.writtenUnits = 100;
            f.totalEnergy = 100;
            f.subsidy = 10;
            f.lineLoss = 1.8;
            f.transLoss = 0.5;
            f.subCharges = 4.25;
            f.feeCharges = 6;
            const SaleAmounts sold = EnergySaleAmounts(f, 0.52, rate, balance);
            const SaleAmounts settled = StoredSaleAmounts(sold.fee, sold.prePay, 4.25, 6, balance);
            EXPECT_DOUBLE_EQ(settled.fee, sold.fee);
            EXPECT_DOUBLE_EQ(settled.prePay, sold.prePay);
            EXPECT_DOUBLE_EQ(settled.total, sold.total);
            EXPECT_DOUBLE_EQ(settled.due, sold.due);
            EXPECT_DOUBLE_EQ(settled.newBalance, sold.newBalance);
        }
    }
}

} // namespace
