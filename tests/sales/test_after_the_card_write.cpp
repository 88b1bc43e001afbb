// What follows the card write, when the card holds energy: a confirmation the
// database could not record, tried again at the cashier's word or left
// pending for a later read, which finds the write on the card and settles it
// (confirmed, paid, receipted) on the household's balance as it is then; and
// what the cashier is told of a balance another payment changed.

#include "CAdoConnection.h"
#include "CCardToolSim.h"
#include "COperator.h"
#include "CSqliteEngine.h"
#include "CardToolTestHelpers.h"
#include "CurrentOperator.h"
#include "KvBuildFolders.h"
#include "KvFeeClaim.h"
#include "KvMessage.h"
#include "KvRemotePayments.h"
#include "KvSaleWriteMembers.h"
#include "KvSql.h"
#include "OneUserWriteTest.h"
#include "SaleWriteTestHost.h"
#include "SysGlobals.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const QString kUnrecorded = QStringLiteral("卡已写入，但本次写卡未能记入数据库，尚未收款！");
const QString kUnstored = QStringLiteral("卡已写入，本次售电已记入数据库，但收款未能存入数据库！");
const QString kLeftUnpaid = QStringLiteral("本次售电记录为“写卡成功”，收款没有保存！\n\n本次所收款项没有记入"
                                           "数据库，请将其退还用户。下次读该卡时，将再次提示收取本次售电的款项。");
const QString kOwedFirst = QStringLiteral("该电表有一次售电尚未收款，收款前不能再向该电表写卡或返卡退费！");
const QString kNotCollected =
    QStringLiteral("该次售电尚未收款！收款前不能再向该电表写卡或返卡退费，下次读卡时将再次提示收款。");
const QString kUnpaidOffer = QStringLiteral("该卡上有一次售电尚未收款：卡已写入，售电已记入数据库，但没有收款。");
const QString kHeld = QStringLiteral("数据库文件正被另一个程序使用，本程序等待了5秒仍不能使用它。"
                                     "请关闭使用它的程序后重新操作。");
const QString kReadOnly = CSqliteEngine::FailureReason(SQLITE_READONLY);

// Records every box and runs `beforeAnswer` with its text first: where a test
// mends a failure before the cashier answers the question it raised.
class CMendingMessageSink : public CRecordingMessageSink
{
public:
    int Show(QObject* parent, const QString& caption, const QString& text, int style) override
    {
        if (beforeAnswer)
            beforeAnswer(text);
        return CRecordingMessageSink::Show(parent, caption, text, style);
    }
    std::function<void(const QString&)> beforeAnswer;
};

// The main database file made to fail as it fails for real: another program
// holding it in a write transaction, or the file read-only; and mended.
class CFailingMainFile
{
public:
    enum Failure
    {
        Held,
        ReadOnly,
    };
    void Start(Failure failure)
    {
        m_failure = failure;
        if (failure == Held) {
            m_holder.Open(0, QStringLiteral("Data Source=%1").arg(GetMainDatabase()->GetFilePath()));
            m_holder.BeginTrans();
            m_holder.Execute(QStringLiteral("update SysPara set WrtIndex = WrtIndex"), QString());
        } else {
            // Permissions do not hold the superuser back: the connection is made read-only itself.
            GetMainDatabase()->Execute(QStringLiteral("PRAGMA query_only = 1"), QString());
        }
        m_failing = true;
    }
    void Mend()
    {
        if (!m_failing)
            return;
        m_failing = false;
        if (m_failure == Held) {
            m_holder.RollbackTrans();
            m_holder.Close();
        } else {
            GetMainDatabase()->Execute(QStringLiteral("PRAGMA query_only = 0"), QString());
        }
    }
    ~CFailingMainFile() { Mend(); }

private:
    CAdoConnection m_holder;
    Failure m_failure = Held;
    bool m_failing = false;
};

// One user with one meter (no withholding) whose last sale, write 4 of 50
// units, was paid and left a balance of 10; the card in the reader shows that
// write. A top-up writes 80 units at 0.50 (40.00).
class UnsettledWriteTest : public OneUserWriteTest
{
protected:
    void SetUp() override
    {
        OneUserWriteTest::SetUp();
        AddMeterAndImage();
        exec(KvFormatSql("insert into WrtRecord values(%d, '%s', 1, 50, '80', 30, 20, 4, 1, 50, 0, 1000, 30, 60, "
                         "0, 0, 0.5, 25, 0, 0, 0, '正常充值', '收讫', '01', '2026-12-01 10:00:00')",
                         kEarlier, kMeter));
        exec(KvFormatSql("insert into WrtPrice values(100000001, %d, 3, 100)", kEarlier));
        exec(
            KvFormatSql("insert into ClientPay values(100000501, %d, 4, 25, 35, '现金', 10, 0, '', '收讫')", kEarlier));
        exec(QStringLiteral("insert into CliBalance values('C001', 100000501, 4, 25, 35, '现金', 10, 0, '')"));
        Load(4, 50);
        PutCard(QStringLiteral("04"));
    }

    // The remote payment library in the program folder, offering the
    // household's payment 7 of 50.00, still open.
    void InstallRemotePayLibrary()
    {
        ASSERT_TRUE(QFile::copy(QDir(KvBuiltAppDir()).filePath(QStringLiteral("libRaskell.so")),
                                fresh.AppDir() + QStringLiteral("/libRaskell.so")));
        QFile file(fresh.AppDir() + QStringLiteral("/RaskellPay.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("C001;7;50;0\r\n");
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
        {"given up",
         false,
         1,
         {IDNO},
         "待写",
         false,
         "本次写卡记录仍为“待写”，尚未收款！\n\n下次读该卡时，将提示确认本次写卡并收款。"},
        {"a rewrite given up",
         true,
         3,
         {IDYES, IDNO},
         "待写",
         false,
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
    // A manual fee the sale took with its pending row.
    exec(KvFormatSql("insert into ManualFee(ManualIndex, MeterNo, WrtNum, WrtIndex, ClientName, Department, "
                     "ClientNo, YearMonth, SubRead, ElecRead, SubFee, ElecFee, TenementArea, Fee, TotalFee, TeneFee, "
                     "State) values(1, '%s', 5, 100001000, '', '', 'C001', '2026-11', 0, 0, 0, 0, 0, 0, 7.5, 0, "
                     "'未收费')",
                     kMeter));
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
    // The fees the sale holds are linked by the settlement itself, whatever
    // the host lists.
    EXPECT_EQ(Value(QStringLiteral("select WrtIndex || ',' || State from ManualFee")),
              QStringLiteral("100001000,已收费"));
    EXPECT_FALSE(host.calls.contains(QStringLiteral("link fees 100001000")));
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

// A rewrite for less than its earlier sale was paid: the card held write 4
// of 40.00, paid 40.00 in cash, and is written again with 30 kWh (15.00).
// Its own run says to hand back 25.00 and takes the new sale's 15.00 out of
// what was paid. Its confirmation or its payment not stored, the next read
// that settles it shows the same breakdown, the same 25.00 to hand back, and
// stores the same payment; never 15.00 asked of the user once more.
TEST_F(UnsettledWriteTest, ARewriteSettledAtALaterReadShowsAndTakesWhatItsOwnRunDid)
{
    enum Settled
    {
        AtOnce,            // confirmed and paid in its own run
        AtTheNextRead,     // the confirmation given up, settled at the next read
        PaidAtTheNextRead, // the payment given up, paid at the next read
    };
    const struct
    {
        const char* name;
        Settled settled;
    } cases[] = {
        {"confirmed and paid at once", AtOnce},
        {"its confirmation settled at the next read", AtTheNextRead},
        {"its payment taken at the next read", PaidAtTheNextRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"WrtPrice", "ClientPay", "WrtRecord"})
            exec(QStringLiteral("delete from %1 where WrtIndex > %2").arg(QString::fromLatin1(table)).arg(kEarlier));
        exec(QStringLiteral("update WrtRecord set State = '收讫', WrtValue = 80, Fee = 40 where WrtIndex = %1")
                 .arg(kEarlier));
        exec(QStringLiteral("update PreLastWrt set WrtIndex = %1, WrtNum = 4, WrtValue = 80").arg(kEarlier));
        exec(QStringLiteral("update ClientPay set TotFee = 40, RealPay = 40, ThisBalance = 0, LastBalance = 0"));
        exec(QStringLiteral("delete from CliBalance"));
        exec(QStringLiteral("insert into CliBalance values('C001', 100000501, 4, 40, 40, '现金', 0, 0, '')"));
        Load(4, 80);
        PutCard(QStringLiteral("03"));
        const int wrtIndex = Value(QStringLiteral("select WrtIndex from SysPara")).toInt() + 100000000;
        host.units = 30;

        CFailingMainFile file;
        if (c.settled == PaidAtTheNextRead)
            host.atPayment = [&] { file.Start(CFailingMainFile::ReadOnly); };
        CMendingMessageSink answers;
        answers.beforeAnswer = [&](const QString& text) {
            if (text.startsWith(kUnstored))
                file.Mend();
        };
        // The rewrite, the earlier sale paid, the breakdown, the card written.
        for (int answer : {IDYES, IDYES, IDYES, IDOK})
            answers.QueueAnswer(answer);
        if (c.settled != AtOnce)
            answers.QueueAnswer(IDNO); // not tried again
        host.failLinks = c.settled == AtTheNextRead ? 1 : 0;
        {
            CSaleWriteEngine engine(host);
            ASSERT_NO_THROW(engine.Run(ModifyTopUpWrite(SalePayment::Energy)));
        }
        host.atPayment = nullptr;
        const QStringList breakdowns = answers.Texts().filter(QStringLiteral("本次购电量为"));
        ASSERT_EQ(breakdowns.size(), 1) << answers.Texts().join(u'|').toStdString();
        const QString breakdown = breakdowns.first();
        EXPECT_TRUE(breakdown.endsWith(QStringLiteral("用户余额：0.00元\n\n本次应退款为：25.00元\n\n继续吗？")))
            << breakdown.toStdString();

        if (c.settled == PaidAtTheNextRead) {
            // The 25.00 went out to the user: that is what the record lacks.
            const QStringList givenUp = answers.Texts().filter(QStringLiteral("没有保存"));
            ASSERT_EQ(givenUp.size(), 1) << answers.Texts().join(u'|').toStdString();
            EXPECT_TRUE(givenUp.first().contains(QStringLiteral("退款没有保存")) &&
                        givenUp.first().contains(QStringLiteral("已退还用户的25.00元没有记入数据库，请向用户收回。")) &&
                        !givenUp.first().contains(QStringLiteral("所收款项")))
                << givenUp.first().toStdString();
        }
        if (c.settled != AtOnce) {
            ASSERT_NE(State(wrtIndex), QStringLiteral("收讫"));
            Load(sim.Card(1).count, sim.Card(1).amount);
            CRecordingMessageSink later;
            CSaleWriteEngine next(host);
            const SaleWriteDescriptor written = SettledWrite(QStringLiteral("修改充值"));
            if (c.settled == AtTheNextRead)
                ASSERT_TRUE(next.Settle(Unsettled(4, 30), written));
            else
                ASSERT_TRUE(next.PayWritten(CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter()), written));
            ASSERT_FALSE(later.Texts().isEmpty());
            // The run's own lines, up to its question.
            const QString offer = later.Texts().first();
            EXPECT_TRUE(offer.contains(QStringLiteral("写卡量：30\n\n") + breakdown.chopped(4))) << offer.toStdString();
            EXPECT_FALSE(offer.contains(QStringLiteral("本次应收款为"))) << offer.toStdString();
            // A hand-back asked as a hand-back.
            EXPECT_TRUE(offer.endsWith(c.settled == AtTheNextRead ? QStringLiteral("是否确认该次写卡并退款？")
                                                                  : QStringLiteral("是否现在退款？")))
                << offer.toStdString();
        }
        // Paid as the run paid it: the new sale's 15.00 out of the 40.00.
        EXPECT_TRUE(host.calls.contains(QStringLiteral("pay by energy 15.00 "))) << host.calls.join(u',').toStdString();
        EXPECT_EQ(State(wrtIndex), QStringLiteral("收讫"));
        EXPECT_EQ(State(kEarlier), QStringLiteral("作废"));
        EXPECT_EQ(Value(QStringLiteral("select printf('%.2f,%.2f,%.2f,%.2f', TotFee, RealPay, ThisBalance, "
                                       "LastBalance) || ',' || WrtNum from ClientPay where WrtIndex = %1")
                            .arg(wrtIndex)),
                  QStringLiteral("15.00,15.00,0.00,0.00,4"));
    }
}

// A rewrite whose confirmation failed once after the card write, while the
// sale it replaces was voided or deleted elsewhere before the retry (the
// meter's card image left as it was): the void can never be stored, so the
// cashier is told that, once, and asked no retry that would fail again. The
// new row stays pending as the evidence of the written card.
TEST_F(UnsettledWriteTest, ARewriteWhoseEarlierSaleWentElsewhereIsToldNotRetriedInVain)
{
    const struct
    {
        const char* name;
        const char* change;
        const char* told;
    } cases[] = {
        {"voided", "update WrtRecord set State = '作废' where WrtIndex = %1", "已被作废"},
        {"deleted", "delete from WrtRecord where WrtIndex = %1", "已被删除"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"WrtPrice", "ClientPay", "WrtRecord"})
            exec(QStringLiteral("delete from %1 where WrtIndex > %2").arg(QString::fromLatin1(table)).arg(kEarlier));
        // The earlier sale as the setup left it.
        exec(QStringLiteral("update WrtRecord set State = '收讫' where WrtIndex = %1").arg(kEarlier));
        ASSERT_EQ(State(kEarlier), QStringLiteral("收讫"));
        Load(4, 50);
        PutCard(QStringLiteral("03"));
        const int wrtIndex = Value(QStringLiteral("select WrtIndex from SysPara")).toInt() + 100000000;

        CMendingMessageSink answers;
        answers.beforeAnswer = [&](const QString& text) {
            if (text.startsWith(kUnrecorded))
                exec(QString::fromUtf8(c.change).arg(kEarlier));
        };
        // The rewrite, the earlier sale paid, the breakdown, the card written,
        // Yes to the retry; No to any retry after it.
        for (int answer : {IDYES, IDYES, IDYES, IDOK, IDYES, IDNO})
            answers.QueueAnswer(answer);
        host.failLinks = 1;
        CSaleWriteEngine engine(host);
        ASSERT_NO_THROW(engine.Run(ModifyTopUpWrite(SalePayment::Energy)));

        EXPECT_EQ(answers.Texts().filter(kUnrecorded).size(), 1) << answers.Texts().join(u'|').toStdString();
        const QString last = answers.Texts().last();
        EXPECT_TRUE(last.startsWith(QStringLiteral("卡已写入，但本次写卡不能记入数据库，尚未收款！")))
            << last.toStdString();
        EXPECT_TRUE(last.contains(QStringLiteral("写卡次数4，写卡量50）在读卡后%1").arg(QString::fromUtf8(c.told))))
            << last.toStdString();
        EXPECT_EQ(State(wrtIndex), QStringLiteral("待写"));
        EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = %1").arg(wrtIndex)), 0);
        EXPECT_EQ(Value(QStringLiteral("select WrtIndex from PreLastWrt")).toInt(), kEarlier);
        EXPECT_FALSE(host.calls.contains(QStringLiteral("receipt")));
    }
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

// The card dialog's paid writes recorded as written (写卡成功) but never paid:
// a later read pays it as the card dialog would have (the withholding paid at
// the counter and credited), once. A sale already paid offers nothing.
TEST_F(UnsettledWriteTest, ACardDialogWriteRecordedButUnpaidIsPaidWhenTheCardShowsIt)
{
    const struct
    {
        const char* opMode;
        int wrtNum;
        const char* paid; // TotFee, RealPay, ThisBalance, LastBalance of the payment
    } cases[] = {
        {"开户", 0, "44.00,44.00,14.00,10.00"},
        {"补卡充值2", 5, "44.00,44.00,14.00,10.00"},
    };
    const int written = 100001001;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opMode);
        exec(QStringLiteral("delete from WrtRecord where WrtIndex > %1").arg(kEarlier));
        exec(QStringLiteral("delete from ClientPay where WrtIndex > %1").arg(kEarlier));
        exec(QStringLiteral("update CliBalance set ThisBalance = 10, WrtNum = 4"));
        exec(KvFormatSql("update PreLastWrt set WrtIndex = %d, WrtNum = %d, WrtValue = 80", written, c.wrtNum));
        exec(KvFormatSql("insert into WrtRecord values(%d, '%s', 1, 80, '80', 30, 20, %d, 1, 80, 0, 1080, 30, 140, "
                         "0, 0, 0.5, 40, 4, 0, 0, '%s', '写卡成功', '01', '2026-12-05 10:00:00')",
                         written, kMeter, c.wrtNum, QString::fromUtf8(c.opMode)));
        Load(c.wrtNum, 80);
        std::unique_ptr<CWrtRecord> row = CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter());
        ASSERT_TRUE(row);
        CRecordingMessageSink answers;
        CSaleWriteEngine engine(host);
        ASSERT_TRUE(engine.PayWritten(std::move(row), SettledWrite(QString::fromUtf8(c.opMode))));
        ASSERT_FALSE(answers.Texts().isEmpty());
        EXPECT_TRUE(answers.Texts().first().contains(QStringLiteral("写卡时间：2026-12-05 10:00:00")))
            << answers.Texts().first().toStdString();
        EXPECT_TRUE(answers.Texts().first().contains(QStringLiteral("本次应收款为：44.00元")));
        EXPECT_EQ(State(written), QStringLiteral("收讫"));
        EXPECT_EQ(Value(QStringLiteral("select printf('%.2f,%.2f,%.2f,%.2f', TotFee, RealPay, ThisBalance, "
                                       "LastBalance) from ClientPay where WrtIndex = %1")
                            .arg(written)),
                  QString::fromUtf8(c.paid));
        EXPECT_TRUE(host.calls.contains(QStringLiteral("receipt")));
        EXPECT_FALSE(CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter()));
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

// After the card write every box keeps the whole reason of the failure (a
// file another program holds, a full disk, a lost connection), dropping only
// the database layer's word that everything was undone: the card holds the
// write.
TEST_F(UnsettledWriteTest, AFailureAfterTheCardWriteIsToldWithItsWholeReason)
{
    const QString lostSaid = QStringLiteral("与业务数据库的连接已断开，本次操作没有完成，已全部撤销。"
                                            "请检查网络和服务器后重新操作。\n(server closed the connection)");
    const QString lostTold =
        QStringLiteral("与业务数据库的连接已断开。请检查网络和服务器后重新操作。\n(server closed the connection)");
    const QString fullDisk = QStringLiteral("磁盘空间已满，数据没有写入。请清理磁盘后重新操作。");
    const struct
    {
        const char* name;
        bool atReceipt; // else at the confirmation
        QString thrown;
        QString told;
    } cases[] = {
        {"a held file at the confirmation", false, QStringLiteral("开始事务时发生错误！\n\n") + kHeld,
         QStringLiteral("开始事务时发生错误！\n\n") + kHeld},
        {"a full disk at the confirmation", false, QStringLiteral("更新写卡记录失败！\n\n") + fullDisk,
         QStringLiteral("更新写卡记录失败！\n\n") + fullDisk},
        {"a lost connection at the confirmation", false, QStringLiteral("更新写卡记录失败！\n\n") + lostSaid,
         QStringLiteral("更新写卡记录失败！\n\n") + lostTold},
        {"a held file at the receipt", true, QStringLiteral("开始事务时发生错误！\n\n") + kHeld,
         QStringLiteral("开始事务时发生错误！\n\n") + kHeld},
        {"a lost connection at the receipt", true, QStringLiteral("取收据号发生错误！\n\n") + lostSaid,
         QStringLiteral("取收据号发生错误！\n\n") + lostTold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(4, 50);
        CRecordingMessageSink answers;
        answers.QueueAnswer(IDYES); // the breakdown
        answers.QueueAnswer(IDOK);  // 写卡成功！
        host.failLinks = c.atReceipt ? 0 : 1;
        host.linkFailure = c.thrown;
        host.receiptFailure = c.atReceipt ? c.thrown : QString();
        CSaleWriteEngine engine(host);
        ASSERT_NO_THROW(engine.Run(CSaleWriteEngine::TopUp(SalePayment::Energy)));
        const QString head = c.atReceipt ? QStringLiteral("本次售电和收款已保存") : kUnrecorded;
        const QStringList told = answers.Texts().filter(head);
        ASSERT_EQ(told.size(), 1) << answers.Texts().join(u'|').toStdString();
        EXPECT_TRUE(told.first().contains(QStringLiteral("\n\n") + c.told + QStringLiteral("\n\n")))
            << told.first().toStdString();
        EXPECT_FALSE(told.first().contains(QStringLiteral("已全部撤销"))) << told.first().toStdString();
        host.receiptFailure.clear();
        PutCard(QStringLiteral("04"));
    }
}

// The card written and the sale recorded (写卡成功), its payment cannot be
// stored: another program holds the file, or the file is read-only. The
// cashier is told so, with the whole reason, and asked to try again: Yes
// once it is mended pays the sale at once; No leaves it written and unpaid,
// and the next read of the card offers its payment (write time, amount, the
// due on the balance as it is now), pays it once and prints its receipt.
// Every paid write kind of the sales dialog, and the settlement's own
// payment; a rewrite of the unpaid sale keeps its question instead.
TEST_F(UnsettledWriteTest, APaymentThatCannotBeStoredIsTriedAgainOrPaidAtTheNextRead)
{
    enum Kind
    {
        ByEnergy,
        ByMoney,
        Remote,
        ContinuedUse,
        ReplacementTopUp,
        Rewrite,
        Settlement,
    };
    enum Then
    {
        Retried,   // Yes to the question once mended
        PaidLater, // No, then the next read
        Rewritten, // No, then the unused card rewritten
    };
    const struct
    {
        const char* name;
        Kind kind;
        CFailingMainFile::Failure failure;
        Then then;
        const char* dueLater; // what the next read asks for
    } cases[] = {
        {"by kWh, held, retried", ByEnergy, CFailingMainFile::Held, Retried, nullptr},
        {"by kWh, read-only, paid later", ByEnergy, CFailingMainFile::ReadOnly, PaidLater, "30.00"},
        {"by money, held, paid later", ByMoney, CFailingMainFile::Held, PaidLater, "30.00"},
        {"by money, read-only, retried", ByMoney, CFailingMainFile::ReadOnly, Retried, nullptr},
        {"remote, read-only, retried", Remote, CFailingMainFile::ReadOnly, Retried, nullptr},
        {"continued use, read-only, paid later", ContinuedUse, CFailingMainFile::ReadOnly, PaidLater, "30.00"},
        {"replacement top-up, read-only, paid later", ReplacementTopUp, CFailingMainFile::ReadOnly, PaidLater, "30.00"},
        // 40.00 less the 35.00 the earlier sale was paid, as the rewrite's breakdown said.
        {"rewrite, read-only, paid later", Rewrite, CFailingMainFile::ReadOnly, PaidLater, "5.00"},
        {"the settlement's payment, held, paid later", Settlement, CFailingMainFile::Held, PaidLater, "30.00"},
        {"the settlement's payment, read-only, retried", Settlement, CFailingMainFile::ReadOnly, Retried, nullptr},
        {"by kWh, read-only, then rewritten", ByEnergy, CFailingMainFile::ReadOnly, Rewritten, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The archive as the setup left it.
        for (const char* table : {"WrtPrice", "ClientPay", "WrtRecord"})
            exec(QStringLiteral("delete from %1 where WrtIndex > %2").arg(QString::fromLatin1(table)).arg(kEarlier));
        const QString earlierMode = c.kind == ContinuedUse ? QStringLiteral("校园退费") : QStringLiteral("正常充值");
        exec(QStringLiteral("update WrtRecord set State = '收讫', OpMode = '%1' where WrtIndex = %2")
                 .arg(earlierMode)
                 .arg(kEarlier));
        exec(QStringLiteral("update PreLastWrt set WrtIndex = %1, WrtNum = 4, WrtValue = 50, OpMode = '%2'")
                 .arg(kEarlier)
                 .arg(earlierMode));
        exec(QStringLiteral("delete from CliBalance"));
        exec(QStringLiteral("insert into CliBalance values('C001', 100000501, 4, 25, 35, '现金', 10, 0, '')"));
        Load(4, 50);
        // An unused card, or the replacement card of an unused one, keeps its write number.
        PutCard(c.kind == Rewrite ? QStringLiteral("03")
                                  : (c.kind == ReplacementTopUp ? QStringLiteral("06") : QStringLiteral("04")));
        const int wrtIndex = Value(QStringLiteral("select WrtIndex from SysPara")).toInt() + 100000000;

        SaleWriteDescriptor d = CSaleWriteEngine::TopUp(SalePayment::Energy);
        if (c.kind == ByMoney)
            d = CSaleWriteEngine::TopUp(SalePayment::Money);
        else if (c.kind == Remote)
            d = CSaleWriteEngine::TopUp(SalePayment::Remote);
        else if (c.kind == ContinuedUse)
            d = ContinuedUseWrite(SalePayment::Energy);
        else if (c.kind == ReplacementTopUp)
            d = ReissueTopUpWrite(SalePayment::Energy);
        else if (c.kind == Rewrite)
            d = ModifyTopUpWrite(SalePayment::Energy);

        CFailingMainFile file;
        host.atPayment = [&] { file.Start(c.failure); };
        CMendingMessageSink answers;
        answers.beforeAnswer = [&](const QString& text) {
            if (text.startsWith(kUnstored))
                file.Mend();
        };
        if (c.kind == Rewrite)
            for (int answer : {IDYES, IDYES}) // the rewrite, the earlier sale's payment
                answers.QueueAnswer(answer);
        answers.QueueAnswer(IDYES); // the breakdown
        answers.QueueAnswer(IDOK);  // 写卡成功！
        CSaleWriteEngine engine(host);
        if (c.kind == Settlement) {
            answers.QueueAnswer(IDNO); // the confirmation given up
            host.failLinks = 1;
            host.atPayment = nullptr;
            engine.Run(d);
            ASSERT_EQ(State(wrtIndex), QStringLiteral("待写"));
            host.atPayment = [&] { file.Start(c.failure); };
            answers.QueueAnswer(IDYES); // settle it
            answers.QueueAnswer(c.then == Retried ? IDYES : IDNO);
            ASSERT_NO_THROW(engine.Settle(Unsettled(sim.Card(1).count, sim.Card(1).amount)));
        } else {
            answers.QueueAnswer(c.then == Retried ? IDYES : IDNO);
            ASSERT_NO_THROW(engine.Run(d));
        }
        host.atPayment = nullptr;
        const QStringList asked = answers.Texts().filter(kUnstored);
        ASSERT_EQ(asked.size(), 1) << answers.Texts().join(u'|').toStdString();
        EXPECT_TRUE(asked.first().contains(c.failure == CFailingMainFile::Held ? kHeld : kReadOnly))
            << asked.first().toStdString();
        EXPECT_TRUE(asked.first().endsWith(QStringLiteral("是否重试？")));
        const QString paidCount = QStringLiteral("select * from ClientPay where WrtIndex = %1").arg(wrtIndex);
        if (c.then == Retried) {
            EXPECT_EQ(State(wrtIndex), QStringLiteral("收讫"));
            EXPECT_EQ(Count(paidCount), 1);
            EXPECT_TRUE(host.calls.contains(QStringLiteral("receipt")));
            continue;
        }
        EXPECT_EQ(State(wrtIndex), QStringLiteral("写卡成功"));
        EXPECT_EQ(Count(paidCount), 0);
        EXPECT_FALSE(host.calls.contains(QStringLiteral("receipt")));
        EXPECT_EQ(answers.Texts().last(), kLeftUnpaid);

        // The next read of the card.
        Load(sim.Card(1).count, sim.Card(1).amount);
        if (c.then == Rewritten) {
            PutCard(QStringLiteral("03"));
            CRecordingMessageSink rewrite;
            for (int answer : {IDYES, IDYES, IDYES, IDOK})
                rewrite.QueueAnswer(answer);
            CSaleWriteEngine again(host);
            again.Run(ModifyTopUpWrite(SalePayment::Energy));
            EXPECT_TRUE(rewrite.Texts().contains(QStringLiteral("未用充值尚未付款，确认吗？")))
                << rewrite.Texts().join(u'|').toStdString();
            EXPECT_EQ(State(wrtIndex), QStringLiteral("作废"));
            continue;
        }
        std::unique_ptr<CWrtRecord> unpaid = CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter());
        ASSERT_TRUE(unpaid);
        EXPECT_EQ(unpaid->GetWrtIndex(), wrtIndex);
        CRecordingMessageSink later;
        CSaleWriteEngine next(host);
        host.calls.clear();
        ASSERT_TRUE(next.PayWritten(
            std::move(unpaid),
            SettledWrite(Value(QStringLiteral("select OpMode from WrtRecord where WrtIndex = %1").arg(wrtIndex)))));
        ASSERT_FALSE(later.Texts().isEmpty());
        const QString offer = later.Texts().first();
        EXPECT_TRUE(offer.startsWith(kUnpaidOffer)) << offer.toStdString();
        EXPECT_TRUE(offer.contains(QStringLiteral("写卡量：80"))) << offer.toStdString();
        EXPECT_TRUE(offer.contains(QStringLiteral("本次应收款为：%1元").arg(QString::fromUtf8(c.dueLater))))
            << offer.toStdString();
        EXPECT_EQ(State(wrtIndex), QStringLiteral("收讫"));
        EXPECT_EQ(Count(paidCount), 1);
        EXPECT_TRUE(host.calls.contains(QStringLiteral("receipt")));
        // Paid once: the next read finds nothing to pay.
        Load(sim.Card(1).count, sim.Card(1).amount);
        EXPECT_FALSE(CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter()));
    }
}

// A sale by remote payment (50.00 paid remotely, payment 7) left pending, or
// recorded and left unpaid, is settled at the next read with its remote
// payment: confirmed once, and no cash asked for. When that payment can no
// longer be had (confirmed meanwhile), the cashier is told so and chooses:
// the payment at the counter, or nothing now.
TEST_F(UnsettledWriteTest, ARemotePaymentSaleSettledLaterIsPaidByItsRemotePayment)
{
    ASSERT_TRUE(QFile::copy(QDir(KvBuiltAppDir()).filePath(QStringLiteral("libRaskell.so")),
                            fresh.AppDir() + QStringLiteral("/libRaskell.so")));
    const struct
    {
        const char* name;
        bool recorded;     // the confirmation stored, the payment not
        bool stillOpen;    // the remote payment not yet confirmed elsewhere
        int choice;        // the cashier's answer when it cannot be had
        const char* state; // the sale afterwards
        const char* paid;  // how it was paid ("" not at all)
        const char* log;   // the payment library's calls
    } cases[] = {
        {"pending, its payment open", false, true, 0, "收讫", "confirm remote 40.00 50.00",
         "GetPay C001 => 0 7 50\nConfirm 7 => 0\n"},
        {"recorded, its payment open", true, true, 0, "收讫", "confirm remote 40.00 50.00",
         "GetPay C001 => 0 7 50\nConfirm 7 => 0\n"},
        {"pending, its payment gone, paid at the counter", false, false, IDYES, "收讫", "pay by energy 30.00 ",
         "GetPay C001 => 1\n"},
        {"recorded, its payment gone, not now", true, false, IDNO, "写卡成功", "", "GetPay C001 => 1\n"},
    };
    const QString payments = fresh.AppDir() + QStringLiteral("/RaskellPay.txt");
    const QString log = fresh.AppDir() + QStringLiteral("/Raskell.log");
    int wrtIndex = 100000999;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++wrtIndex;
        for (const char* table : {"WrtPrice", "ClientPay", "WrtRecord"})
            exec(QStringLiteral("delete from %1 where WrtIndex > %2").arg(QString::fromLatin1(table)).arg(kEarlier));
        exec(QStringLiteral("update PreLastWrt set WrtIndex = %1, WrtNum = 4, WrtValue = 50").arg(kEarlier));
        exec(QStringLiteral("delete from CliBalance"));
        exec(QStringLiteral("insert into CliBalance values('C001', 100000501, 4, 25, 35, '现金', 10, 0, '')"));
        Load(4, 50);
        PutCard(QStringLiteral("04"));
        QFile::remove(log);
        QFile file(payments);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.stillOpen ? "C001;7;50;0\r\n" : "C001;7;50;1\r\n");
        file.close();

        // The remote sale, its confirmation or its payment given up.
        CFailingMainFile failing;
        CMendingMessageSink answers;
        for (int answer : {IDYES, IDOK, IDNO}) // the breakdown, the card written, not now
            answers.QueueAnswer(answer);
        if (c.recorded)
            host.atPayment = [&] { failing.Start(CFailingMainFile::ReadOnly); };
        else
            host.failLinks = 1;
        {
            CSaleWriteEngine engine(host);
            engine.Run(CSaleWriteEngine::TopUp(SalePayment::Remote));
        }
        host.atPayment = nullptr;
        failing.Mend();
        ASSERT_EQ(State(wrtIndex), c.recorded ? QStringLiteral("写卡成功") : QStringLiteral("待写"));

        // The next read.
        Load(sim.Card(1).count, sim.Card(1).amount);
        std::unique_ptr<CWrtRecord> row = c.recorded ? CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter())
                                                     : Unsettled(sim.Card(1).count, sim.Card(1).amount);
        ASSERT_TRUE(row);
        CRecordingMessageSink later;
        if (!c.stillOpen)
            later.QueueAnswer(c.choice);
        CSaleWriteEngine engine(host);
        if (c.recorded)
            engine.PayWritten(std::move(row));
        else
            engine.Settle(std::move(row));
        EXPECT_EQ(State(wrtIndex), QString::fromUtf8(c.state));
        const QStringList asked =
            host.calls.filter(QStringLiteral("confirm remote")) + host.calls.filter(QStringLiteral("pay by energy"));
        EXPECT_EQ(asked, *c.paid ? QStringList{QString::fromUtf8(c.paid)} : QStringList())
            << asked.join(u'|').toStdString();
        EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = %1").arg(wrtIndex)), *c.paid ? 1 : 0);
        if (!c.stillOpen) {
            ASSERT_FALSE(later.Texts().isEmpty());
            EXPECT_TRUE(later.Texts().first().startsWith(QStringLiteral("该次售电的远程付款（50.00元）已不能取得！")))
                << later.Texts().first().toStdString();
        }
        QFile calls(log);
        ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(calls.readAll()), QString::fromUtf8(c.log));
    }
}

// A remote sale whose card the card tool never wrote keeps its row and its
// remote payment as evidence, and holds the payment only while a read can
// still settle it: the meter's next sale, whose read showed the card without
// that write, is offered the payment; a sale of the household's other meter,
// which knows nothing of that card, is refused it until a later write of the
// meter moves the card image past the row.
TEST_F(UnsettledWriteTest, ARemotePaymentIsHeldOnlyWhileAReadCanSettleItsSale)
{
    InstallRemotePayLibrary();
    if (HasFatalFailure())
        return;
    sim.QueueReply(QStringLiteral("ERROR:读卡器未连接"));
    {
        CRecordingMessageSink answers;
        answers.QueueAnswer(IDYES); // the breakdown
        CSaleWriteEngine engine(host);
        engine.Run(CSaleWriteEngine::TopUp(SalePayment::Remote));
    }
    const int unwritten = 100001000;
    ASSERT_EQ(State(unwritten), QStringLiteral("写卡机报错"));
    ASSERT_EQ(sim.Card(1).count, 4);
    ASSERT_EQ(Count(QStringLiteral("select * from WrtRemotePay where WrtIndex = %1").arg(unwritten)), 1);

    const QString refusal = QStringLiteral("该用户的远程付款（付款号7，50.00元）已用于一次尚未收款的售电");
    const struct
    {
        const char* name;
        RemotePayComingSale coming;
        RemotePayOffer offer;
    } before[] = {
        {"the meter's next sale", {kMeter, 5}, RemotePayOffer::Free},
        {"a sale of another meter", {QStringLiteral("00009999"), 1}, RemotePayOffer::Refused},
    };
    for (const auto& c : before) {
        SCOPED_TRACE(c.name);
        CRecordingMessageSink told;
        int payIndex = -1;
        double amount = 0;
        EXPECT_EQ(KvNextRemotePayment(kClient, c.coming, nullptr, payIndex, amount), c.offer);
        EXPECT_EQ(told.Texts().filter(refusal).size(), c.offer == RemotePayOffer::Refused ? 1 : 0)
            << told.Texts().join(u'|').toStdString();
        if (c.offer == RemotePayOffer::Refused) {
            // A read of the meter's card settles nothing while the card
            // lacks the write: the refusal names the sale and the ways that
            // free the payment.
            const QString text = told.Texts().filter(refusal).value(0);
            EXPECT_TRUE(
                text.contains(QStringLiteral("电表：") + kMeter) && text.contains(QStringLiteral("写卡次数：5")) &&
                text.contains(QStringLiteral("卡上没有时，再向该电表售电")) && text.contains(QStringLiteral("写补卡")))
                << text.toStdString();
        }
        if (c.offer == RemotePayOffer::Free) {
            EXPECT_EQ(payIndex, 7);
        }
    }

    // A sale in cash writes the card: the image moves past the row.
    {
        Load(4, 50);
        CRecordingMessageSink answers;
        for (int answer : {IDYES, IDOK}) // the breakdown, the card written
            answers.QueueAnswer(answer);
        CSaleWriteEngine engine(host);
        engine.Run(CSaleWriteEngine::TopUp(SalePayment::Energy));
    }
    ASSERT_EQ(State(unwritten + 1), QStringLiteral("收讫"));
    EXPECT_EQ(State(unwritten), QStringLiteral("写卡机报错"));
    CRecordingMessageSink told;
    int payIndex = -1;
    double amount = 0;
    EXPECT_EQ(KvNextRemotePayment(kClient, {QStringLiteral("00009999"), 1}, nullptr, payIndex, amount),
              RemotePayOffer::Free);
    EXPECT_EQ(payIndex, 7);
    EXPECT_TRUE(told.Texts().isEmpty()) << told.Texts().join(u'|').toStdString();
}

// A remote sale left pending whose payment cannot be had at the settling
// read (the payment library missing there) is paid at the counter: the sale
// gives its remote payment back with that payment. Once the library works
// again, the payment is spent by no sale: a read confirms nothing for it, and
// the household's next remote sale may use it.
TEST_F(UnsettledWriteTest, ARemoteSalePaidAtTheCounterGivesItsRemotePaymentBack)
{
    CRecordingMessageSink answers;
    for (int answer : {IDYES, IDOK, IDNO}) // the breakdown, the card written, not now
        answers.QueueAnswer(answer);
    host.failLinks = 1;
    {
        CSaleWriteEngine engine(host);
        engine.Run(CSaleWriteEngine::TopUp(SalePayment::Remote));
    }
    const int sale = 100001000;
    ASSERT_EQ(State(sale), QStringLiteral("待写"));
    ASSERT_EQ(Count(QStringLiteral("select * from WrtRemotePay where WrtIndex = %1 and PayIndex = 7").arg(sale)), 1);

    // The settling read, the library not there: paid at the counter.
    std::unique_ptr<CWrtRecord> row = Unsettled(sim.Card(1).count, sim.Card(1).amount);
    ASSERT_TRUE(row);
    CRecordingMessageSink later;
    later.QueueAnswer(IDYES); // 是否改为由用户在柜台付款？
    later.QueueAnswer(IDYES); // 是否确认该次写卡并收款？
    {
        CSaleWriteEngine engine(host);
        EXPECT_TRUE(engine.Settle(std::move(row)));
    }
    ASSERT_FALSE(later.Texts().isEmpty());
    EXPECT_TRUE(later.Texts().first().startsWith(QStringLiteral("该次售电的远程付款（50.00元）已不能取得！")));
    EXPECT_EQ(State(sale), QStringLiteral("收讫"));
    EXPECT_EQ(host.calls.filter(QStringLiteral("pay by energy")).size(), 1);
    EXPECT_EQ(Count(QStringLiteral("select * from WrtRemotePay where PayIndex = 7")), 0);
    EXPECT_EQ(KvRemotePayUse(kClient, 7), RemotePayUse::Free);

    // The library back, payment 7 still open there: a read confirms nothing.
    InstallRemotePayLibrary();
    if (HasFatalFailure())
        return;
    KvConfirmSpentRemotePayments(kClient, nullptr);
    QFile calls(fresh.AppDir() + QStringLiteral("/Raskell.log"));
    const QString log = calls.open(QIODevice::ReadOnly) ? QString::fromUtf8(calls.readAll()) : QString();
    EXPECT_FALSE(log.contains(QStringLiteral("Confirm 7"))) << log.toStdString();
    int payIndex = -1;
    double amount = 0;
    EXPECT_EQ(KvNextRemotePayment(kClient, RemotePayComingSale(), nullptr, payIndex, amount), RemotePayOffer::Free);
    EXPECT_EQ(payIndex, 7);
}

// A remote sale whose payment cannot be stored (No to the retry) took no cash
// at the counter: the cashier is told so, and told to take back the change
// the confirmation handed out, which the next settlement hands out again; never
// to hand back money that was not taken.
TEST_F(UnsettledWriteTest, ARemoteSaleWhosePaymentIsNotStoredSaysWhatMovedAtTheCounter)
{
    const struct
    {
        const char* name;
        double balance; // the household's balance: 50.00 remote pays 40.00 and the rest is change
        const char* told;
    } cases[] = {
        {"change handed out", 10,
         "本次售电记录为“写卡成功”，收款没有保存！\n\n本次售电由远程付款支付，柜台没有收取现金；已找给用户的零钱"
         "20.00元没有记入数据库，请向用户收回。下次读该卡时，将再次提示结算本次售电。"},
        {"no change", -10,
         "本次售电记录为“写卡成功”，收款没有保存！\n\n本次售电由远程付款支付，柜台没有收取现金，也没有找零，"
         "无需退还用户。下次读该卡时，将再次提示结算本次售电。"},
    };
    int wrtIndex = 100000999;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++wrtIndex;
        for (const char* table : {"WrtPrice", "ClientPay", "WrtRemotePay", "WrtRecord"})
            exec(QStringLiteral("delete from %1 where WrtIndex > %2").arg(QString::fromLatin1(table)).arg(kEarlier));
        exec(QStringLiteral("update PreLastWrt set WrtIndex = %1, WrtNum = 4, WrtValue = 50").arg(kEarlier));
        exec(QStringLiteral("update CliBalance set ThisBalance = %1").arg(c.balance));
        Load(4, 50);
        PutCard(QStringLiteral("04"));
        CFailingMainFile failing;
        CRecordingMessageSink answers;
        for (int answer : {IDYES, IDOK, IDNO}) // the breakdown, the card written, no retry
            answers.QueueAnswer(answer);
        host.atPayment = [&] { failing.Start(CFailingMainFile::ReadOnly); };
        {
            CSaleWriteEngine engine(host);
            engine.Run(CSaleWriteEngine::TopUp(SalePayment::Remote));
        }
        host.atPayment = nullptr;
        failing.Mend();
        EXPECT_EQ(State(wrtIndex), QStringLiteral("写卡成功"));
        ASSERT_FALSE(answers.Texts().isEmpty());
        EXPECT_EQ(answers.Texts().last(), QString::fromUtf8(c.told));
        EXPECT_TRUE(answers.Texts().filter(QStringLiteral("请将其退还用户")).isEmpty())
            << answers.Texts().join(u'|').toStdString();
    }
}

// A sale recorded as written (写卡成功) and never paid is energy the
// household has received. While it is owed, no write of its meter runs and
// its card is not bought back: the write is refused before anything is asked
// or stored, and the cashier is told which sale it is and what it charges.
// The card shows a later write (sold before the refusal existed) or the
// unpaid one itself. A rewrite of the card's own unpaid sale, which voids it,
// still runs; one that would leave an older sale owed does not.
TEST_F(UnsettledWriteTest, NoWriteOfTheMeterRunsWhileASaleOfItIsOwed)
{
    const int unpaid = 100001001;
    const int later = 100001002;
    const struct
    {
        const char* name;
        std::function<SaleWriteDescriptor()> write;
        const char* code; // the card in the reader
        bool laterSale;   // a later sale 6 of 60 units, paid, which the card shows
        bool refused;
    } cases[] = {
        {"a top-up by kWh", [] { return CSaleWriteEngine::TopUp(SalePayment::Energy); }, "04", true, true},
        {"a top-up by money", [] { return CSaleWriteEngine::TopUp(SalePayment::Money); }, "04", false, true},
        {"a continued use", [] { return ContinuedUseWrite(SalePayment::Energy); }, "04", true, true},
        {"a replacement top-up", [] { return ReissueTopUpWrite(SalePayment::Energy); }, "06", false, true},
        {"the last purchase again", [] { return ReissueRestoreWrite(); }, "06", true, true},
        {"a return-card refund", [] { return ReturnCardRefundWrite(QStringLiteral("返卡退费"), kMeter, 4); }, "04",
         false, true},
        {"a rewrite of the later sale, the older one owed", [] { return ModifyTopUpWrite(SalePayment::Energy); }, "03",
         true, true},
        {"a rewrite of the card's own unpaid sale", [] { return ModifyTopUpWrite(SalePayment::Energy); }, "03", false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"WrtPrice", "ClientPay", "WrtRecord"})
            exec(QStringLiteral("delete from %1 where WrtIndex > %2").arg(QString::fromLatin1(table)).arg(kEarlier));
        exec(QStringLiteral("delete from CliBalance"));
        exec(QStringLiteral("insert into CliBalance values('C001', 100000501, 4, 25, 35, '现金', 10, 0, '')"));
        AddRow(unpaid, QStringLiteral("写卡成功"));
        exec(QStringLiteral("insert into WrtPrice values(100001101, %1, 3, 100)").arg(unpaid));
        int count = 5;
        int amount = 80;
        if (c.laterSale) {
            AddRow(later, QStringLiteral("收讫"), 6, 60);
            exec(QStringLiteral("insert into WrtPrice values(100001102, %1, 3, 100)").arg(later));
            exec(QStringLiteral("insert into ClientPay values(100000502, %1, 6, 30, 30, '现金', 10, 10, '', '收讫')")
                     .arg(later));
            count = 6;
            amount = 60;
        }
        exec(QStringLiteral("update PreLastWrt set WrtIndex = %1, WrtNum = %2, WrtValue = %3")
                 .arg(c.laterSale ? later : unpaid)
                 .arg(count)
                 .arg(amount));
        Load(count, amount);
        PutCard(QString::fromUtf8(c.code));
        const int rows = Count(QStringLiteral("select * from WrtRecord"));

        CRecordingMessageSink answers;
        for (int answer : {IDYES, IDYES, IDYES, IDOK}) // a rewrite's questions, the breakdown, the card written
            answers.QueueAnswer(answer);
        CSaleWriteEngine engine(host);
        engine.Run(c.write());
        if (!c.refused) {
            EXPECT_EQ(engine.UnpaidSaleFirst(), 0);
            EXPECT_TRUE(answers.Texts().contains(QStringLiteral("未用充值尚未付款，确认吗？")))
                << answers.Texts().join(u'|').toStdString();
            EXPECT_EQ(State(unpaid), QStringLiteral("作废"));
            EXPECT_FALSE(CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter()));
            continue;
        }
        EXPECT_EQ(engine.UnpaidSaleFirst(), unpaid);
        ASSERT_FALSE(answers.Texts().isEmpty());
        EXPECT_EQ(answers.Texts().first(),
                  kOwedFirst + QStringLiteral("\n\n写卡时间：2026-12-05 10:00:00\n\n写卡次数：5\n\n写卡量：80\n\n"
                                              "该次售电金额：40.00元"));
        EXPECT_EQ(answers.Texts().size(), 1) << answers.Texts().join(u'|').toStdString();
        EXPECT_EQ(Count(QStringLiteral("select * from WrtRecord")), rows);
        EXPECT_EQ(sim.Card(1).count, count);
        EXPECT_EQ(sim.Card(1).amount, amount);
        EXPECT_EQ(State(unpaid), QStringLiteral("写卡成功"));
    }
}

// Every sale of the meter left written and unpaid is offered, oldest first,
// whatever the card shows and on whichever of the household's rows of the
// meter it was sold (the meter's archive changed in between), each paid once
// with its own payment row and receipt. A sale the cashier does not collect
// is told to block the meter's writes and stays owed for the next read.
TEST_F(UnsettledWriteTest, EverySaleOfTheMeterLeftUnpaidIsOfferedOldestFirstUntilPaid)
{
    // Sale 5 on the meter's first row; its archive then changed (a new row
    // 2, as 修改配表 leaves it); sale 6 on that row, a paid sale 7 after.
    AddRow(100001001, QStringLiteral("写卡成功"));
    exec(QStringLiteral("update CliPre set EndDate = '2026-12-06' where CliPreIndex = 1"));
    exec(KvFormatSql("insert into CliPre values(2, 'C001', '%s', 'M1', 1, 1, 0, 0, 0, '', '', '80', 25, 15, 0, "
                     "'常闭', '', '正常', '01', '2026-12-06', '2050-12-31', '2026-12-06')",
                     kMeter));
    AddRow(100001002, QStringLiteral("写卡成功"), 6, 60);
    AddRow(100001003, QStringLiteral("收讫"), 7, 70);
    exec(QStringLiteral("update WrtRecord set CliPreIndex = 2 where WrtIndex > 100001001"));
    exec(QStringLiteral("insert into ClientPay values(100000503, 100001003, 7, 35, 35, '现金', 10, 10, '', '收讫')"));
    exec(QStringLiteral("update PreLastWrt set WrtIndex = 100001003, WrtNum = 7, WrtValue = 70"));
    // Sale 5 charged a quota fee of 13.00, which it holds.
    exec(QStringLiteral("update WrtRecord set FixFee = 13 where WrtIndex = 100001001"));
    exec(QStringLiteral("insert into CliFix(CliFixIndex, ClientNo, PriceNo, Units) values(1, 'C001', 'Q1', 1)"));
    exec(QStringLiteral("insert into FixFee values(1, 1, 202611, 5, 100001001, 60, 1, 1, '2026-11-01', "
                        "'2026-11-30', 30, 13, 13, '2026-12-01', '正常')"));
    Load(7, 70);

    // Not now: told, and still owed.
    {
        std::unique_ptr<CWrtRecord> row = CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->GetWrtIndex(), 100001001);
        CRecordingMessageSink answers;
        answers.QueueAnswer(IDNO);
        CSaleWriteEngine engine(host);
        EXPECT_FALSE(engine.PayWritten(std::move(row)));
        EXPECT_EQ(answers.Texts().value(1), kNotCollected) << answers.Texts().join(u'|').toStdString();
        EXPECT_EQ(State(100001001), QStringLiteral("写卡成功"));
    }
    const struct
    {
        int sale;
        const char* offered; // the offer's figures
    } paidInTurn[] = {
        {100001001, "写卡次数：5\n\n写卡量：80\n\n用户余额：10.00元\n\n本次应收款为：43.00元"},
        {100001002, "写卡次数：6\n\n写卡量：60\n\n用户余额：0.00元\n\n本次应收款为：40.00元"},
    };
    for (const auto& p : paidInTurn) {
        SCOPED_TRACE(p.sale);
        Load(7, 70);
        std::unique_ptr<CWrtRecord> row = CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->GetWrtIndex(), p.sale);
        CRecordingMessageSink answers;
        CSaleWriteEngine engine(host);
        ASSERT_TRUE(engine.PayWritten(std::move(row)));
        ASSERT_FALSE(answers.Texts().isEmpty());
        EXPECT_TRUE(answers.Texts().first().startsWith(kUnpaidOffer));
        EXPECT_TRUE(answers.Texts().first().contains(QString::fromUtf8(p.offered)))
            << answers.Texts().first().toStdString();
        EXPECT_EQ(State(p.sale), QStringLiteral("收讫"));
        EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = %1").arg(p.sale)), 1);
        EXPECT_TRUE(host.calls.contains(QStringLiteral("receipt")));
    }
    Load(7, 70);
    EXPECT_FALSE(CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter()));
    EXPECT_EQ(Count(QStringLiteral("select * from ClientPay")), 4);
    // The fee stayed with its sale and was collected with it.
    KvReleaseFeesOfUnsettledSales(kClient);
    EXPECT_EQ(Value(QStringLiteral("select WrtIndex from FixFee")), QStringLiteral("100001001"));
    EXPECT_EQ(Value(QStringLiteral("select printf('%.2f', TotFee) from ClientPay where WrtIndex = 100001001")),
              QStringLiteral("53.00"));
}

// The meter's archive changed (修改配表 makes a new row of the meter, here
// only its remark) after a write the card holds was left pending: the next
// read of the card finds the write on the meter's earlier row and settles
// it, once.
TEST_F(UnsettledWriteTest, AWriteLeftPendingIsSettledAfterTheMetersArchiveChanged)
{
    AddRow(100001001, QStringLiteral("待写"));
    exec(QStringLiteral("update CliPre set EndDate = '2026-12-06' where CliPreIndex = 1"));
    exec(KvFormatSql("insert into CliPre values(2, 'C001', '%s', 'M1', 1, 1, 0, 0, 0, '', '', '80', 25, 15, 0, "
                     "'常闭', '', '正常', '01', '2026-12-06', '2050-12-31', '2026-12-06')",
                     kMeter));
    exec(QStringLiteral("update CliPre set Descrip = '表箱已换' where CliPreIndex = 2"));
    std::unique_ptr<CWrtRecord> row = Unsettled(5, 80);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->GetWrtIndex(), 100001001);
    CRecordingMessageSink answers;
    CSaleWriteEngine engine(host);
    ASSERT_TRUE(engine.Settle(std::move(row)));
    EXPECT_EQ(State(100001001), QStringLiteral("收讫"));
    EXPECT_EQ(Value(QStringLiteral("select WrtIndex || ',' || WrtNum || ',' || WrtValue from PreLastWrt")),
              QStringLiteral("100001001,5,80"));
    EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex = 100001001")), 1);
    EXPECT_FALSE(Unsettled(5, 80));
}

// Another write of the meter (another counter's card, a sale machine's
// upload) gives it a new card image between this counter's card write and its
// confirmation, whether or not the meter had an image at the read: the
// cashier is told that the meter's card was written since, once, and is never
// asked to try again; the row stays pending and nothing is paid.
TEST_F(UnsettledWriteTest, AConfirmationAfterALaterWriteGaveTheMeterANewImageIsToldSoAtOnce)
{
    const QString movedSince = QStringLiteral("该表的卡在本机写卡之后已由其他写卡操作写入");
    const int other = 100000700; // the later write's image: write 5 of 30 units
    for (bool imageAtRead : {false, true}) {
        SCOPED_TRACE(imageAtRead ? "an image at the read" : "no image at the read");
        for (const char* table : {"WrtPrice", "ClientPay", "WrtRecord"})
            exec(QStringLiteral("delete from %1 where WrtIndex > %2").arg(QString::fromLatin1(table)).arg(kEarlier));
        exec(QStringLiteral("delete from PreLastWrt"));
        if (imageAtRead)
            exec(KvFormatSql("insert into PreLastWrt values('%s', '91234', %d, 4, 50, '80', 30, 20, 1000, 30, 60, "
                             "'正常充值', '2026-12-01 10:00:00')",
                             kMeter, kEarlier));
        Load(4, 50);
        PutCard(QStringLiteral("04"));
        CMendingMessageSink answers;
        answers.beforeAnswer = [&](const QString& text) {
            if (text != QStringLiteral("写卡成功！"))
                return;
            exec(QStringLiteral("delete from PreLastWrt"));
            exec(KvFormatSql("insert into PreLastWrt values('%s', '91234', %d, 5, 30, '80', 30, 20, 1030, 30, 90, "
                             "'正常充值', '2026-12-05 11:00:00')",
                             kMeter, other));
        };
        answers.QueueAnswer(IDYES); // the breakdown
        answers.QueueAnswer(IDOK);  // 写卡成功！
        answers.QueueAnswer(IDNO);  // a retry, were it asked
        CSaleWriteEngine engine(host);
        ASSERT_NO_THROW(engine.Run(CSaleWriteEngine::TopUp(SalePayment::Energy)));
        const QString all = answers.Texts().join(u'|');
        EXPECT_EQ(answers.Texts().filter(movedSince).size(), 1) << all.toStdString();
        EXPECT_EQ(answers.Texts().filter(QStringLiteral("是否重试？")).size(), 0) << all.toStdString();
        EXPECT_TRUE(engine.SettledElsewhere());
        EXPECT_EQ(Value(QStringLiteral("select State from WrtRecord where WrtIndex > %1").arg(kEarlier)),
                  QStringLiteral("待写"));
        EXPECT_EQ(Value(QStringLiteral("select WrtIndex || ',' || WrtNum || ',' || WrtValue from PreLastWrt")),
                  QStringLiteral("%1,5,30").arg(other));
        EXPECT_EQ(host.lastWrt.GetWrtIndex(), other) << "the dialog goes on with the later write's image";
        EXPECT_EQ(Count(QStringLiteral("select * from ClientPay where WrtIndex > %1").arg(kEarlier)), 0);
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
