// Counters selling on one main database: a sale stored once with everything
// that belongs to it, two counter processes selling at once with keys and
// receipt numbers that never collide, and a counter cut off in the middle of a
// sale leaving no half-written sale behind.

#include "../CardToolTestHelpers.h"
#include "CCardToolSim.h"
#include "CSaleCondition.h"
#include "CounterTestFixture.h"
#include "KvBackup.h"
#include "KvBuildFolders.h"
#include "KvCounterSale.h"
#include "KvLogin.h"
#include "KvReceiptQuery.h"
#include "KvSaleQuerySql.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QProcess>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

namespace {

// This program's main database: the server (its "network" twin, whose suite
// has a name of its own) or the file.
#if defined(QUILLMER_COUNTERS_ON_SERVER)
#define COUNTER_SALES CounterSalesOnServerTest
#else
#define COUNTER_SALES CounterSalesTest
#endif

std::unique_ptr<CSharedMain> MakeSharedMain()
{
#if defined(QUILLMER_COUNTERS_ON_SERVER)
    return std::make_unique<CSharedServer>();
#else
    return std::make_unique<CSharedFile>();
#endif
}

// The first row of a query, each column's text by its lower-case name.
QMap<QString, QString> MainRow(CAdoConnection& db, const QString& sql)
{
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(sql);
    QMap<QString, QString> row;
    if (rs->IsEOF())
        return row;
    for (int i = 0; i < rs->GetFieldCount(); ++i)
        row.insert(rs->GetFieldName(i).toLower(), rs->GetFieldText(rs->GetFieldName(i)));
    return row;
}

// The rows that would betray a sale stored in part: each query lists them.
const struct
{
    const char* what;
    const char* sql;
} kHalfWritten[] = {
    {"a sale without its price share",
     "select c.WrtIndex from WrtRecord c where not exists (select * from WrtPrice k where k.WrtIndex = c.WrtIndex)"},
    {"a price share without its sale", "select k.WrtPriceIndex from WrtPrice k where not exists (select * from "
                                       "WrtRecord c where c.WrtIndex = k.WrtIndex)"},
    {"a payment without a paid sale",
     "select d.PayIndex from ClientPay d where not exists (select * from WrtRecord c where c.WrtIndex = d.WrtIndex "
     "and c.State = '收讫')"},
    {"a paid sale without its payment",
     "select c.WrtIndex from WrtRecord c where c.State = '收讫' and not exists (select * from ClientPay d "
     "where d.WrtIndex = c.WrtIndex)"},
    {"a card image of a sale not confirmed",
     "select l.MeterNo from PreLastWrt l where l.WrtIndex <> 0 and not exists (select * from WrtRecord c "
     "where c.WrtIndex = l.WrtIndex and c.State in ('写卡成功', '收讫'))"},
    {"a balance of a payment not stored",
     "select b.ClientNo from CliBalance b where b.PayIndex <> 0 and not exists (select * from ClientPay d "
     "where d.PayIndex = b.PayIndex)"},
};

class COUNTER_SALES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = MakeSharedMain();
        if (!m_main->SkipReason().isEmpty())
            GTEST_SKIP() << m_main->SkipReason().toStdString();
        AddCounterSaleCodes(Db());
    }
    void TearDown() override
    {
        ReleaseProcessObjects();
        SetAppDirectory(QString());
    }

    CAdoConnection& Db() { return m_main->Db(); }

    // Workstation `station` with its operator "s<station>" and `users` users;
    // returns its program folder, holding the card tools.
    QString AddCounter(int station, int users)
    {
        AddCounterOperator(Db(), Operator(station), station);
        AddCounterUsers(Db(), station, users);
        const QString folder = m_folders.filePath(QStringLiteral("counter%1").arg(station));
        m_main->MakeCounterFolder(folder, station);
        CopyCardTools(folder);
        return folder;
    }
    static QString Operator(int station) { return QStringLiteral("s%1").arg(station); }

    // A counter seller selling to users first .. first + count - 1.
    std::unique_ptr<QProcess> StartSeller(const QString& folder, int station, int first, int count,
                                          const QStringList& more = {})
    {
        auto seller = std::make_unique<QProcess>();
        seller->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        seller->setWorkingDirectory(folder);
        seller->start(KvBuiltTestFile(QStringLiteral("counter_seller")),
                      QStringList{QStringLiteral("--folder"), folder, QStringLiteral("--operator"), Operator(station),
                                  QStringLiteral("--station"), QString::number(station), QStringLiteral("--first"),
                                  QString::number(first), QStringLiteral("--count"), QString::number(count)} +
                          more);
        EXPECT_TRUE(seller->waitForStarted(10000));
        return seller;
    }
    static QStringList Finish(QProcess& seller)
    {
        EXPECT_TRUE(seller.waitForFinished(300000));
        return QString::fromUtf8(seller.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Runs a counter seller to its end and checks how it ended; its lines.
    QStringList RunSeller(int exitCode, const QString& folder, int station, int first, int count,
                          const QStringList& more = {})
    {
        auto seller = StartSeller(folder, station, first, count, more);
        const QStringList told = Finish(*seller);
        EXPECT_EQ(seller->exitCode(), exitCode) << told.join(u'\n').toStdString();
        return told;
    }
    // A counter's fee step (counter_fees) in the program folder of workstation 1 or 2.
    std::unique_ptr<QProcess> StartFees(const QString& folder, const QStringList& step)
    {
        auto fees = std::make_unique<QProcess>();
        fees->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fees->setWorkingDirectory(folder);
        fees->start(KvBuiltTestFile(QStringLiteral("counter_fees")),
                    QStringList{QStringLiteral("--folder"), folder} + step);
        EXPECT_TRUE(fees->waitForStarted(10000));
        return fees;
    }
    // Waits for a line beginning with `word` from a child; the line.
    static QString WaitForLine(QProcess& child, const QString& word, QByteArray& seen)
    {
        for (;;) {
            for (const QString& line : QString::fromUtf8(seen).split(u'\n'))
                if (line.startsWith(word))
                    return line;
            if (!child.waitForReadyRead(60000))
                return QString();
            seen += child.readAllStandardOutput();
        }
    }
    // Makes `meterNo` a second meter of the household `clientNo`, whose
    // balance is then `balance` when one is given.
    void JoinHousehold(const QString& clientNo, const QString& meterNo, double balance = -1)
    {
        Db().Execute(QStringLiteral("update CliPre set ClientNo = '%1' where MeterNo = '%2'").arg(clientNo, meterNo),
                     QString());
        if (balance >= 0)
            Db().Execute(QStringLiteral("update CliBalance set ThisBalance = %1 where ClientNo = '%2'")
                             .arg(balance)
                             .arg(clientNo),
                         QString());
    }
    // The quota price Q1 (卫生费, 0.50 a unit and month since 2000).
    void AddQuotaPrice()
    {
        Db().Execute(QStringLiteral("insert into Price (PriceNo, PriceName, PriceType, PriceCycle, BalMode, Unit, "
                                    "MonthlyBegin, BalDay, State) values ('Q1', '卫生费', '定额收费价', '月', '', "
                                    "'平方米', '', '', '正常')"),
                     QString());
        Db().Execute(QStringLiteral("insert into PriceVer (PriceIndex, PriceNo, Price, BeginDate, EndDate, OperatorNo, "
                                    "ModiTime) values (2, 'Q1', 0.5, CDate('2000-01-01'), CDate('2050-12-31'), 'qz', "
                                    "CDate('2020-01-01'))"),
                     QString());
    }
    // A fixed-fee item of `units` on the price Q1 for a user, running since 2020.
    void AddQuotaItem(int key, const QString& clientNo, double units)
    {
        Db().Execute(QStringLiteral("insert into CliFix (CliFixIndex, ClientNo, PriceNo, Units, BeginDate, EndDate, "
                                    "LastTermEndDate, OperatorNo, ModiTime, State) values (%1, '%2', 'Q1', %3, "
                                    "CDate('2020-01-01'), CDate('2050-12-31'), CDate('2019-12-31'), 'qz', "
                                    "CDate('2020-01-01'), '正常')")
                         .arg(key)
                         .arg(clientNo)
                         .arg(units),
                     QString());
    }

    // The household `household` with a second meter `otherMeter`, a quota
    // item (key `key`) and the waiting fee that `insert` makes (%1 its key,
    // %2 the household).
    void AddHouseholdWithFee(const QString& household, const QString& otherMeter, int key, const char* insert)
    {
        JoinHousehold(household, otherMeter);
        AddQuotaItem(key, household, 30);
        Db().Execute(QString::fromUtf8(insert)
                         .replace(QStringLiteral("%1"), QString::number(key))
                         .replace(QStringLiteral("%2"), household),
                     QString());
    }

    // Waits until `sessions` sessions besides the test's own wait for a lock
    // on the server; whether they did.
    bool WaitForCountersWaitingOnLock(int sessions)
    {
        const QString waiting = QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                               "current_database() and pid <> pg_backend_pid() and wait_event_type = "
                                               "'Lock'");
        for (int tries = 0; tries < 600; ++tries) {
            if (MainValue(Db(), waiting).toInt() >= sessions)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Waits for the seller's "HOLD", inside its first confirmation.
    static bool WaitForHold(QProcess& seller)
    {
        QByteArray seen;
        while (!seen.contains("HOLD")) {
            if (!seller.waitForReadyRead(60000))
                return false;
            seen += seller.readAllStandardOutput();
        }
        return true;
    }

    // The server lost to the counters: no connection let in, every one but
    // the test's own cut. Whether any was cut.
    bool CutCountersOff(CSharedServer& server)
    {
        AllowConnections(server, false);
        return !MainColumn(Db(), QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where "
                                                "datname = current_database() and pid <> pg_backend_pid()"))
                    .isEmpty();
    }
    void LetCountersIn(CSharedServer& server) { AllowConnections(server, true); }
    void AllowConnections(CSharedServer& server, bool allowed)
    {
        const QString database = MainValue(Db(), QStringLiteral("select current_database()"));
        server.RunAsAdministrator(QStringLiteral("alter database \"%1\" allow_connections %2")
                                      .arg(database, allowed ? QStringLiteral("true") : QStringLiteral("false")));
    }

    void ExpectNoHalfWrittenSale()
    {
        for (const auto& check : kHalfWritten)
            EXPECT_EQ(MainColumn(Db(), QString::fromUtf8(check.sql)), QStringList()) << check.what;
    }
    int Duplicates(const QString& table, const QString& column)
    {
        return MainCount(Db(), QStringLiteral("select %2 from %1 group by %2 having count(*) > 1").arg(table, column));
    }

    std::unique_ptr<CSharedMain> m_main;
    QTemporaryDir m_folders;
};

// One top-up on a counter, run in this process as the sales dialog runs it:
// 80 kWh at 0.50 on an empty balance, the card written, paid exactly, the
// receipt numbered. Each row it stores is there once, with its figures.
TEST_F(COUNTER_SALES, ASaleIsStoredOnceWithItsShareItsPaymentItsBalanceAndItsReceipt)
{
    const QString folder = AddCounter(1, 1);
    const QString firstReceipt = MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara"));
    SetAppDirectory(folder);
    QString failure;
    ASSERT_TRUE(OpenCounterConnections(failure)) << failure.toStdString();
    ASSERT_TRUE(LoginOperator(QStringLiteral("s1"), QString()));
    CRecordingMessageSink sink;
    CCounterSaleHost host;
    const CounterSaleResult sale = SellCounterTopUp(host, CounterClientNo(1, 1), CounterMeterNo(1, 1));
    ASSERT_EQ(sale.failure, QString()) << sink.Texts().join(u'|').toStdString();
    EXPECT_EQ(sink.Texts().last(), QStringLiteral("写卡成功！"));
    EXPECT_EQ(CCardToolSim(folder).Card(1).amount, 80);

    const QString meter = CounterMeterNo(1, 1);
    ASSERT_EQ(MainCount(Db(), QStringLiteral("select * from WrtRecord")), 1);
    const auto row = MainRow(Db(), QStringLiteral("select * from WrtRecord"));
    EXPECT_EQ(row.value("wrtindex").toInt(), sale.wrtIndex);
    EXPECT_EQ(row.value("meterno"), meter);
    EXPECT_EQ(row.value("state"), QStringLiteral("收讫"));
    EXPECT_EQ(row.value("operatorno"), QStringLiteral("s1"));
    EXPECT_EQ(row.value("opmode"), QStringLiteral("正常充值"));
    EXPECT_EQ(row.value("wrtnum").toInt(), 2);
    EXPECT_EQ(row.value("wrtvalue").toInt(), 80);
    EXPECT_EQ(row.value("accubuy").toInt(), 130);
    EXPECT_DOUBLE_EQ(row.value("accuremain").toDouble(), 130);
    EXPECT_DOUBLE_EQ(row.value("fee").toDouble(), 40);

    const auto share = MainRow(Db(), QStringLiteral("select * from WrtPrice"));
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtPrice")), 1);
    EXPECT_EQ(share.value("wrtindex").toInt(), sale.wrtIndex);
    EXPECT_EQ(share.value("priceindex").toInt(), 1);
    EXPECT_EQ(share.value("pricepercent").toInt(), 100);

    const auto pay = MainRow(Db(), QStringLiteral("select * from ClientPay"));
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), 1);
    EXPECT_EQ(pay.value("wrtindex").toInt(), sale.wrtIndex);
    EXPECT_DOUBLE_EQ(pay.value("totfee").toDouble(), 40);
    EXPECT_DOUBLE_EQ(pay.value("realpay").toDouble(), 40);
    EXPECT_EQ(pay.value("invoiceno"), QString::asprintf("%08d", firstReceipt.toInt()));
    EXPECT_EQ(pay.value("invoiceno"), sale.receiptNo);

    const auto balance = MainRow(Db(), QStringLiteral("select * from CliBalance"));
    EXPECT_EQ(balance.value("clientno"), CounterClientNo(1, 1));
    EXPECT_EQ(balance.value("payindex"), pay.value("payindex"));
    EXPECT_EQ(balance.value("invoiceno"), sale.receiptNo);
    EXPECT_DOUBLE_EQ(balance.value("realpay").toDouble(), 40);

    const auto image = MainRow(Db(), QStringLiteral("select * from PreLastWrt"));
    EXPECT_EQ(image.value("wrtindex").toInt(), sale.wrtIndex);
    EXPECT_EQ(image.value("wrtnum").toInt(), 2);
    EXPECT_EQ(image.value("accubuy").toInt(), 130);

    EXPECT_EQ(MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt(), firstReceipt.toInt() + 1);
    ExpectNoHalfWrittenSale();
}

// Two counters, each its own process, workstation and operator, sell to their
// own users at the same time. Every sale, share, payment and balance is there
// once; keys and receipt numbers never collide and no receipt number is lost;
// the sale query shows both counters' sales.
TEST_F(COUNTER_SALES, TwoCountersSellingAtOnceStoreEverySaleOnceWithKeysThatNeverCollide)
{
    constexpr int kSales = 60;
    const QString folder1 = AddCounter(1, kSales);
    const QString folder2 = AddCounter(2, kSales);
    const int firstReceipt = MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt();

    auto seller1 = StartSeller(folder1, 1, 1, kSales);
    auto seller2 = StartSeller(folder2, 2, 1, kSales);
    const QStringList out1 = Finish(*seller1);
    const QStringList out2 = Finish(*seller2);
    ASSERT_EQ(seller1->exitCode(), 0) << out1.join(u'\n').toStdString();
    ASSERT_EQ(seller2->exitCode(), 0) << out2.join(u'\n').toStdString();
    ASSERT_EQ(out1.last(), QStringLiteral("DONE %1").arg(kSales));
    ASSERT_EQ(out2.last(), QStringLiteral("DONE %1").arg(kSales));

    constexpr int total = 2 * kSales;
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtRecord")), total);
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtRecord where State = '收讫'")), total);
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtPrice")), total);
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), total);
    EXPECT_EQ(Duplicates(QStringLiteral("WrtRecord"), QStringLiteral("WrtIndex")), 0);
    EXPECT_EQ(Duplicates(QStringLiteral("WrtPrice"), QStringLiteral("WrtPriceIndex")), 0);
    EXPECT_EQ(Duplicates(QStringLiteral("ClientPay"), QStringLiteral("PayIndex")), 0);
    EXPECT_EQ(Duplicates(QStringLiteral("ClientPay"), QStringLiteral("InvoiceNo")), 0);
    ExpectNoHalfWrittenSale();
    // Each user bought once: the balance and the card image carry that sale.
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select b.ClientNo from CliBalance b, ClientPay d where b.PayIndex = "
                                             "d.PayIndex and b.InvoiceNo = d.InvoiceNo")),
              total);
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select l.MeterNo from PreLastWrt l, WrtRecord c where l.WrtIndex = "
                                             "c.WrtIndex and l.WrtNum = 2 and c.MeterNo = l.MeterNo")),
              total);
    // Each counter sold with its own operator to its own users.
    for (int station : {1, 2})
        EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtRecord where OperatorNo = '%1' and MeterNo like "
                                                 "'M%2%'")
                                      .arg(Operator(station), QString::asprintf("%02d", station))),
                  kSales)
            << station;

    // The receipt numbers are the next `total` numbers, each given once, as
    // the counters reported them.
    QStringList stored = MainColumn(Db(), QStringLiteral("select InvoiceNo from ClientPay"));
    std::sort(stored.begin(), stored.end());
    QStringList expected;
    for (int n = 0; n < total; ++n)
        expected << QString::asprintf("%08d", firstReceipt + n);
    EXPECT_EQ(stored, expected);
    QStringList reported;
    for (const QString& line : out1 + out2)
        if (line.startsWith(QStringLiteral("SOLD ")))
            reported << line.section(u' ', 3, 3);
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, expected);

    // The sale query finds both counters' sales.
    CAdoLease<CAdoRecordset> rs(Db().AcquireRecordset());
    rs->Open(SaleRecordQuerySql(CSaleCondition()));
    QMap<QString, int> byOperator;
    int rows = 0;
    for (; !rs->IsEOF(); rs->MoveNext(), ++rows)
        ++byOperator[rs->GetFieldString(QStringLiteral("OperatorName"))];
    EXPECT_EQ(rows, total);
    EXPECT_EQ(byOperator.value(QStringLiteral("收费员s1")), kSales);
    EXPECT_EQ(byOperator.value(QStringLiteral("收费员s2")), kSales);
}

// A counter killed inside the confirmation of a sale (card written, row and
// card image updated, not committed): nothing of the confirmation stays, the
// pending row keeps its share, no payment and no receipt number exist, and the
// counter never said the sale was done.
TEST_F(COUNTER_SALES, ACounterKilledInsideASaleLeavesNoHalfWrittenSale)
{
    const QString folder = AddCounter(1, 1);
    const QString receipt = MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara"));
    auto seller = StartSeller(folder, 1, 1, 1, {QStringLiteral("--hold-in-confirmation")});
    ASSERT_TRUE(WaitForHold(*seller));
    seller->kill();
    const QStringList out = Finish(*seller);
    EXPECT_EQ(seller->exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(out.filter(QStringLiteral("SOLD")).isEmpty());

    ExpectNoHalfWrittenSale();
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord")), QStringLiteral("待写"));
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select WrtIndex from PreLastWrt")).toInt(), 0);
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), 0);
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select PayIndex from CliBalance")).toInt(), 0);
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")), receipt);
}

// A counter killed while its payment dialog is open, the card written and
// the sale recorded (写卡成功): the sale is left unpaid, and the next start's
// read of the card offers its payment, takes it and numbers it, once.
TEST_F(COUNTER_SALES, ACounterKilledAtThePaymentLeavesTheSaleForTheNextReadToPay)
{
    const QString folder = AddCounter(1, 1);
    const int receipt = MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt();
    auto seller = StartSeller(folder, 1, 1, 1, {QStringLiteral("--hold-before-payment")});
    ASSERT_TRUE(WaitForHold(*seller));
    seller->kill();
    Finish(*seller);
    EXPECT_EQ(seller->exitStatus(), QProcess::CrashExit);
    ExpectNoHalfWrittenSale();
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord")), QStringLiteral("写卡成功"));
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), 0);

    // The program started again, the card read.
    const QStringList out = RunSeller(0, folder, 1, 1, 1, {QStringLiteral("--pay-unpaid")});
    EXPECT_EQ(out.filter(QStringLiteral("TOLD 该卡上有一次售电尚未收款")).size(), 1) << out.join(u'\n').toStdString();
    EXPECT_EQ(out.filter(QStringLiteral("本次应收款为：40.00元")).size(), 1) << out.join(u'\n').toStdString();
    ExpectNoHalfWrittenSale();
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord")), QStringLiteral("收讫"));
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), 1);
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt(), receipt + 1);

    // Paid once: a later read finds nothing to pay.
    auto again = StartSeller(folder, 1, 1, 1, {QStringLiteral("--pay-unpaid")});
    const QStringList after = Finish(*again);
    EXPECT_EQ(again->exitCode(), 1);
    EXPECT_EQ(after.filter(QStringLiteral("the card carries no unpaid sale")).size(), 1)
        << after.join(u'\n').toStdString();
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), 1);
}

// A sale left unpaid at one counter (killed at its payment, the card written
// and the sale recorded) is owed before anything else is written on its
// meter: another counter's top-up of the meter is refused and names the sale
// and its amount, nothing stored; that counter collects it at the card's
// read, and only then sells. Each sale ends with one payment.
TEST_F(COUNTER_SALES, ASaleLeftUnpaidAtOneCounterIsCollectedBeforeAnotherCounterWritesItsMeter)
{
    const QString folder1 = AddCounter(1, 1);
    const QString folder2 = AddCounter(2, 1);
    auto seller = StartSeller(folder1, 1, 1, 1, {QStringLiteral("--hold-before-payment")});
    ASSERT_TRUE(WaitForHold(*seller));
    seller->kill();
    Finish(*seller);
    ASSERT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord")), QStringLiteral("写卡成功"));
    const QStringList ofMeter1{QStringLiteral("--users-of"), QStringLiteral("1")};

    const QStringList told = RunSeller(1, folder2, 2, 1, 1, ofMeter1);
    const QStringList owed = told.filter(QStringLiteral("该电表有一次售电尚未收款"));
    ASSERT_EQ(owed.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(owed.first().contains(QStringLiteral("写卡次数：2 写卡量：80 该次售电金额：40.00元")))
        << owed.first().toStdString();
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtRecord")), 1);
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), 0);

    const QStringList paid = RunSeller(0, folder2, 2, 1, 1, ofMeter1 + QStringList{QStringLiteral("--pay-unpaid")});
    auto next = StartSeller(folder2, 2, 1, 1, ofMeter1);
    const QStringList sold = Finish(*next);
    EXPECT_EQ(next->exitCode(), 0) << sold.join(u'\n').toStdString();

    EXPECT_EQ(MainColumn(Db(), QStringLiteral("select w.State || ' ' || (select count(*) from ClientPay p where "
                                              "p.WrtIndex = w.WrtIndex) from WrtRecord w order by w.WrtIndex")),
              (QStringList{QStringLiteral("收讫 1"), QStringLiteral("收讫 1")}));
    ExpectNoHalfWrittenSale();
}

// A refund at one counter whose payout cannot be stored (the main database
// read-only, No to the retry) is told as a payout and stays open: another
// counter neither writes the meter nor buys the card back, and its next read
// pays the refund out, once; the card is then not bought back again.
TEST_F(COUNTER_SALES, ARefundLeftUnpaidAtOneCounterIsPaidOutBeforeAnotherCounterWritesOrRefundsItsMeter)
{
    const QString folder1 = AddCounter(1, 1);
    const QString folder2 = AddCounter(2, 1);
    const QStringList sold = RunSeller(0, folder1, 1, 1, 1);

    // 80 kWh left on the card, bought back at 0.50 on a balance of 0.
    auto refund = StartSeller(
        folder1, 1, 1, 1, {QStringLiteral("--refund"), QStringLiteral("--fail-payment"), QStringLiteral("--give-up")});
    const QStringList given = Finish(*refund);
    EXPECT_EQ(refund->exitCode(), 1) << given.join(u'\n').toStdString();
    EXPECT_EQ(given.filter(QStringLiteral("本次退费已记入数据库，但退款未能存入数据库！")).size(), 1)
        << given.join(u'\n').toStdString();
    EXPECT_EQ(given.filter(QStringLiteral("应付给用户的40.00元退款没有记入数据库")).size(), 1)
        << given.join(u'\n').toStdString();
    EXPECT_TRUE(given.filter(QStringLiteral("卡已写入")).isEmpty()) << given.join(u'\n').toStdString();
    const QString refunds = QStringLiteral("select WrtIndex from WrtRecord where OpMode = '返卡退费'");
    ASSERT_EQ(MainCount(Db(), refunds), 1);
    const QString refundRow = MainValue(Db(), refunds);

    const QStringList ofMeter1{QStringLiteral("--users-of"), QStringLiteral("1")};
    for (const QStringList& write : {ofMeter1, ofMeter1 + QStringList{QStringLiteral("--refund")}}) {
        SCOPED_TRACE(write.join(u' ').toStdString());
        const QStringList told = RunSeller(1, folder2, 2, 1, 1, write);
        const QStringList open =
            told.filter(QStringLiteral("该电表有一次退费尚未付款，付款前不能再向该电表写卡或返卡退费！"));
        ASSERT_EQ(open.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(open.first().contains(QStringLiteral("该次退费应退款：40.00元"))) << open.first().toStdString();
        EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtRecord")), 2);
    }

    const QStringList paid = RunSeller(0, folder2, 2, 1, 1, ofMeter1 + QStringList{QStringLiteral("--pay-unpaid")});
    EXPECT_EQ(MainColumn(Db(), QStringLiteral("select State from WrtRecord where WrtIndex = %1").arg(refundRow)),
              QStringList{QStringLiteral("收讫")});
    EXPECT_EQ(MainColumn(Db(), QStringLiteral("select TotFee || ' ' || RealPay || ' ' || ThisBalance from ClientPay "
                                              "where WrtIndex = %1")
                                   .arg(refundRow))
                  .size(),
              1);
    EXPECT_DOUBLE_EQ(
        MainValue(Db(), QStringLiteral("select RealPay from ClientPay where WrtIndex = %1").arg(refundRow)).toDouble(),
        -40);
    EXPECT_DOUBLE_EQ(MainValue(Db(), QStringLiteral("select ThisBalance from CliBalance")).toDouble(), 0);

    const QStringList twice = RunSeller(1, folder1, 1, 1, 1, {QStringLiteral("--refund")});
    EXPECT_EQ(twice.filter(QStringLiteral("该卡已退费！")).size(), 1) << twice.join(u'\n').toStdString();
    EXPECT_EQ(MainCount(Db(), refunds), 1);
    ExpectNoHalfWrittenSale();
}

// Two counters buying one card back at once, both past their checks when the
// first stores its refund: the second is told the card is refunded and
// stores nothing.
TEST_F(COUNTER_SALES, TwoCountersRefundingOneCardAtOnceBuyItBackOnce)
{
    const QString folder1 = AddCounter(1, 1);
    const QString folder2 = AddCounter(2, 1);
    auto sale = StartSeller(folder1, 1, 1, 1);
    const QStringList sold = Finish(*sale);
    ASSERT_EQ(sale->exitCode(), 0) << sold.join(u'\n').toStdString();

    const QStringList refund{QStringLiteral("--refund"), QStringLiteral("--hold-at-breakdown")};
    auto first = StartSeller(folder1, 1, 1, 1, refund);
    ASSERT_TRUE(WaitForHold(*first));
    auto second =
        StartSeller(folder2, 2, 1, 1, QStringList{QStringLiteral("--users-of"), QStringLiteral("1")} + refund);
    ASSERT_TRUE(WaitForHold(*second));
    first->write("go\n");
    const QStringList out1 = Finish(*first);
    EXPECT_EQ(first->exitCode(), 0) << out1.join(u'\n').toStdString();
    second->write("go\n");
    const QStringList out2 = Finish(*second);
    EXPECT_EQ(second->exitCode(), 1) << out2.join(u'\n').toStdString();
    EXPECT_EQ(out2.filter(QStringLiteral("该卡已退费！")).size(), 1) << out2.join(u'\n').toStdString();
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtRecord where OpMode = '返卡退费'")), 1);
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), 2);
    ExpectNoHalfWrittenSale();
}

// Two counters refunding one card, both past the check of their pending row
// before either confirms: the first waits at the retry of its confirmation
// while the second refunds the card whole, or (on the server) the first is
// held inside its confirmation while the second refunds. The one that loses
// is told the card is refunded, not a card write to report, and leaves no
// row: the card is bought back once and paid out once.
TEST_F(COUNTER_SALES, TwoCountersRefundingOneCardPastTheirChecksBuyItBackOnce)
{
    const struct
    {
        const char* name;
        const char* firstHold; // the first counter's options besides --refund
        bool serverOnly;       // the second waits for the first's lock
        bool firstLoses;
    } cases[] = {
        {"the first at its confirmation's retry", "--fail-confirmation --hold-at-retry", false, true},
        {"the first inside its confirmation", "--hold-in-confirmation", true, false},
    };
    const QString folder1 = AddCounter(1, static_cast<int>(std::size(cases)));
    const QString folder2 = AddCounter(2, 0);
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++user;
        if (c.serverOnly && !dynamic_cast<CSharedServer*>(m_main.get()))
            continue;
        RunSeller(0, folder1, 1, user, 1);
        const QString meter = CounterMeterNo(1, user);
        const QStringList refund{QStringLiteral("--refund")};

        auto first =
            StartSeller(folder1, 1, user, 1, refund + QString::fromLatin1(c.firstHold).split(u' ', Qt::SkipEmptyParts));
        ASSERT_TRUE(WaitForHold(*first));
        auto second =
            StartSeller(folder2, 2, user, 1, QStringList{QStringLiteral("--users-of"), QStringLiteral("1")} + refund);
        QStringList out2;
        if (c.serverOnly)
            ASSERT_TRUE(WaitForCountersWaitingOnLock(1)) << "the second counter never waited for the first";
        else
            out2 = Finish(*second);
        first->write("go\n");
        const QStringList out1 = Finish(*first);
        if (c.serverOnly)
            out2 = Finish(*second);

        const QStringList& winner = c.firstLoses ? out2 : out1;
        const QStringList& loser = c.firstLoses ? out1 : out2;
        EXPECT_EQ(winner.filter(QStringLiteral("SOLD ")).size(), 1) << winner.join(u'\n').toStdString();
        const QString told = loser.join(u'\n');
        EXPECT_EQ(loser.filter(QStringLiteral("SOLD ")).size(), 0) << told.toStdString();
        EXPECT_EQ(loser.filter(QStringLiteral("该卡已退费！")).size(), 1) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("告知管理员")) || told.contains(QStringLiteral("写卡记录")))
            << told.toStdString();

        const QString ofMeter = QStringLiteral(" and MeterNo = '%1'").arg(meter);
        EXPECT_EQ(MainColumn(Db(), QStringLiteral("select OpMode || ' ' || State from WrtRecord where 1 = 1%1 order "
                                                  "by WrtIndex")
                                       .arg(ofMeter)),
                  (QStringList{QStringLiteral("正常充值 收讫"), QStringLiteral("返卡退费 收讫")}));
        EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay where WrtIndex in (select WrtIndex from "
                                                 "WrtRecord where 1 = 1%1)")
                                      .arg(ofMeter)),
                  2);
        EXPECT_EQ(MainValue(Db(), QStringLiteral("select OpMode from PreLastWrt where 1 = 1%1").arg(ofMeter)),
                  QStringLiteral("返卡退费"));
        ExpectNoHalfWrittenSale();
    }
}

// A counter whose server connection is cut in the middle of a sale (the
// server's backend terminated, as a lost network would) at each transaction
// of the sale: the counter reports the failure, not the sale (what failed in
// its own words, then that the connection was lost with the whole operation
// and what to check), and the
// transaction leaves nothing behind: the pending row not without its share,
// the confirmation not in part, no payment without its paid sale and balance.
// Cut in the confirmation, after the card was written, the counter says the
// card holds a write that is not recorded and stores it again on a new
// connection (the seller answers Yes): the sale is confirmed, paid and
// numbered once.
TEST_F(COUNTER_SALES, AConnectionCutInsideASaleIsReportedAndLeavesNoHalfWrittenSale)
{
    auto* server = dynamic_cast<CSharedServer*>(m_main.get());
    if (!server)
        GTEST_SKIP() << "a server connection is cut; the embedded file has none";
    const struct
    {
        const char* where;
        const char* lockedTable; // held by another session until the counter waits for it
        const char* state;       // the sale row afterwards ("" none)
        bool imageUpdated;       // the card image carries the sale
        const char* said;        // what failed, in the program's words
        bool sold;               // stored again and paid
    } cases[] = {
        {"storing the pending row and its share", "WrtPrice", "", false, "向数据库增加写卡记录发生错误！", false},
        {"the confirmation", nullptr, "收讫", true, "卡已写入，但本次写卡未能记入数据库，尚未收款！", true},
        {"the payment and the balance", "CliBalance", "收讫", true,
         "卡已写入，本次售电已记入数据库，但收款未能存入数据库！", true},
    };
    const QString folder = AddCounter(1, 3);
    int receipts = MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt();
    int payments = 0;
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ++user;
        CAdoConnection locker;
        locker.Open(1, server->ConnectString());
        QString waiting;
        std::unique_ptr<QProcess> seller;
        if (c.lockedTable) {
            locker.BeginTrans();
            locker.Execute(QStringLiteral("lock table %1 in exclusive mode").arg(QString::fromLatin1(c.lockedTable)),
                           QString());
            seller = StartSeller(folder, 1, user, 1);
            waiting = QStringLiteral("wait_event_type = 'Lock'");
        } else {
            seller = StartSeller(folder, 1, user, 1, {QStringLiteral("--hold-in-confirmation")});
            ASSERT_TRUE(WaitForHold(*seller));
            waiting = QStringLiteral("state = 'idle in transaction'");
        }
        // The counter's backend: neither this test's connection nor the locker's.
        const QString counterBackend =
            QStringLiteral("select pid from pg_stat_activity where datname = current_database() and pid <> "
                           "pg_backend_pid() and pid <> %1 and %2")
                .arg(MainValue(locker, QStringLiteral("select pg_backend_pid()")), waiting);
        QString pid;
        for (int tries = 0; tries < 600 && pid.isEmpty(); ++tries) {
            pid = MainValue(Db(), counterBackend);
            if (pid.isEmpty())
                QThread::msleep(50);
        }
        ASSERT_FALSE(pid.isEmpty()) << "the counter never waited inside its sale";
        EXPECT_EQ(
            MainValue(Db(), QStringLiteral("select case when pg_terminate_backend(%1) then 1 else 0 end").arg(pid)),
            QStringLiteral("1"));
        if (c.lockedTable)
            locker.RollbackTrans();
        else
            seller->write("go\n");
        const QStringList out = Finish(*seller);
        EXPECT_EQ(seller->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(seller->exitCode(), c.sold ? 0 : 1) << out.join(u'\n').toStdString();
        EXPECT_EQ(out.filter(QStringLiteral("SOLD")).size(), c.sold ? 1 : 0) << out.join(u'\n').toStdString();
        EXPECT_EQ(out.filter(QStringLiteral("FAILED")).size(), c.sold ? 0 : 1) << out.join(u'\n').toStdString();
        // The operator learns what failed, that the connection was lost (with
        // the whole operation where nothing of it is kept), and what to check.
        const QString told = out.filter(QString::fromUtf8(c.said)).value(0);
        EXPECT_FALSE(told.isEmpty()) << out.join(u'\n').toStdString();
        if (c.sold) {
            EXPECT_TRUE(told.contains(QStringLiteral("与业务数据库的连接已断开。"))) << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("已全部撤销"))) << told.toStdString();
        } else {
            EXPECT_TRUE(told.contains(QStringLiteral("与业务数据库的连接已断开，本次操作没有完成，已全部撤销。"
                                                     "请检查网络和服务器后重新操作。")))
                << told.toStdString();
        }

        ExpectNoHalfWrittenSale();
        const QString meter = CounterMeterNo(1, user);
        EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where MeterNo = '%1'").arg(meter)),
                  QString::fromUtf8(c.state));
        const int image =
            MainValue(Db(), QStringLiteral("select WrtIndex from PreLastWrt where MeterNo = '%1'").arg(meter)).toInt();
        EXPECT_EQ(image != 0, c.imageUpdated);
        payments += c.sold ? 1 : 0;
        receipts += c.sold ? 1 : 0;
        EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), payments);
        EXPECT_EQ(MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt(), receipts);
    }
}

// A household with two meters and 100.00 of balance buys 40.00 at each of two
// counters at once. The second payment is stored while the first counter
// waits to take its payment, or while it waits to number its receipt after
// storing it. Either way the balance is spent once: the payments go 100 -> 60
// and 60 -> 20 and the household's row ends at 20 with the later payment and
// its receipt number. The counter whose balance changed since its card read
// tells the cashier and takes the payment on the balance as it is now.
TEST_F(COUNTER_SALES, TwoCountersSellingToOneHouseholdAtOnceSpendItsBalanceOnce)
{
    const struct
    {
        const char* hold; // where the first counter waits
        bool firstIsTold; // the first counter finds the balance changed
    } cases[] = {
        {"--hold-before-payment", true},
        {"--hold-before-receipt", false},
    };
    constexpr int kUsers = 2;
    const QString folder1 = AddCounter(1, kUsers);
    const QString folder2 = AddCounter(2, kUsers);
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        ++user;
        // The household of counter 1's user, with the meter of counter 2's
        // user as its second meter.
        const QString household = CounterClientNo(1, user);
        JoinHousehold(household, CounterMeterNo(2, user), 100);

        auto first = StartSeller(folder1, 1, user, 1, {QString::fromLatin1(c.hold)});
        ASSERT_TRUE(WaitForHold(*first));
        const QStringList out2 = RunSeller(0, folder2, 2, user, 1, {QStringLiteral("--client"), household});
        first->write("go\n");
        const QStringList out1 = Finish(*first);
        ASSERT_EQ(first->exitCode(), 0) << out1.join(u'\n').toStdString();

        const QString changed = QStringLiteral("该用户的余额已被其他售电操作改变");
        EXPECT_EQ(out1.filter(changed).size(), c.firstIsTold ? 1 : 0) << out1.join(u'\n').toStdString();
        EXPECT_EQ(out2.filter(changed).size(), 0) << out2.join(u'\n').toStdString();

        const QString payments =
            QStringLiteral("select d.LastBalance, d.ThisBalance, d.PayIndex, d.InvoiceNo from ClientPay d, "
                           "WrtRecord c, CliPre p where d.WrtIndex = c.WrtIndex and c.CliPreIndex = "
                           "p.CliPreIndex and p.ClientNo = '%1' order by d.ThisBalance desc")
                .arg(household);
        CAdoLease<CAdoRecordset> rs(Db().AcquireRecordset());
        rs->Open(payments);
        QStringList figures;
        QString laterPay;
        QString laterReceipt;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            figures << QStringLiteral("%1 -> %2")
                           .arg(rs->GetFieldDouble(QStringLiteral("LastBalance")), 0, 'f', 2)
                           .arg(rs->GetFieldDouble(QStringLiteral("ThisBalance")), 0, 'f', 2);
            laterPay = rs->GetFieldText(QStringLiteral("PayIndex"));
            laterReceipt = rs->GetFieldText(QStringLiteral("InvoiceNo"));
        }
        EXPECT_EQ(figures, (QStringList{"100.00 -> 60.00", "60.00 -> 20.00"}));
        const auto balance =
            MainRow(Db(), QStringLiteral("select * from CliBalance where ClientNo = '%1'").arg(household));
        EXPECT_DOUBLE_EQ(balance.value("thisbalance").toDouble(), 20);
        EXPECT_DOUBLE_EQ(balance.value("lastbalance").toDouble(), 60);
        EXPECT_EQ(balance.value("payindex"), laterPay);
        EXPECT_EQ(balance.value("invoiceno"), laterReceipt);
        ExpectNoHalfWrittenSale();
    }
}

// Counter A writes a top-up of 80 kWh (40.00) and fails to record it, or
// records it and fails to store its payment; the customer takes the card to
// counter B (and C), whose card read offers the write for settling, or the
// recorded sale for its payment. Whoever answers first confirms and is paid;
// a counter that answers later, having read the sale before (A retrying
// included), is told that the write was settled at another counter and takes
// nothing, and is not asked to retry again. The sale ends with one
// confirmation, one payment of 40.00 and one receipt number.
TEST_F(COUNTER_SALES, ACardWrittenOnceIsSettledAndPaidOnceWhicheverCounterAnswersFirst)
{
    const struct
    {
        const char* what;
        bool atPayment;      // A's payment failed, not its confirmation
        bool aGivesUp;       // A answered No to its retry: the row stays pending (unpaid)
        int settlers;        // B, then C, read the card and are offered the write
        const char* answers; // the order in which the open boxes are answered
        char winner;         // the counter that is paid
    } cases[] = {
        {"B settles while A's retry question is open, then A answers Yes", false, false, 1, "BA", 'B'},
        {"A's retry question and B's settlement open at once, A answers first", false, false, 1, "AB", 'A'},
        {"A gave up; B and C both read the card before either confirms", false, true, 2, "BC", 'B'},
        {"B pays while A's payment retry question is open, then A answers Yes", true, false, 1, "BA", 'B'},
        {"A's payment retry question and B's payment open at once, A answers first", true, false, 1, "AB", 'A'},
        {"A gave up its payment; B and C both read the card before either pays", true, true, 2, "BC", 'B'},
    };
    const QString folderA = AddCounter(1, static_cast<int>(std::size(cases)));
    const QMap<char, QString> settlerFolders{{'B', AddCounter(2, 0)}, {'C', AddCounter(3, 0)}};
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++user;
        const QString meter = CounterMeterNo(1, user);
        const int receipts = MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt();

        std::map<char, std::unique_ptr<QProcess>> counters;
        counters['A'] =
            StartSeller(folderA, 1, user, 1,
                        {c.atPayment ? QStringLiteral("--fail-payment") : QStringLiteral("--fail-confirmation"),
                         c.aGivesUp ? QStringLiteral("--give-up") : QStringLiteral("--hold-at-retry")});
        QStringList outA;
        if (c.aGivesUp) {
            outA = Finish(*counters['A']);
            EXPECT_EQ(outA.filter(c.atPayment ? QStringLiteral("本次售电记录为“写卡成功”")
                                              : QStringLiteral("本次写卡记录仍为“待写”"))
                          .size(),
                      1)
                << outA.join(u'\n').toStdString();
        } else {
            ASSERT_TRUE(WaitForHold(*counters['A']));
        }
        ASSERT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where MeterNo = '%1'").arg(meter)),
                  c.atPayment ? QStringLiteral("写卡成功") : QStringLiteral("待写"));
        for (int i = 0; i < c.settlers; ++i) {
            const char name = "BC"[i];
            counters[name] =
                StartSeller(settlerFolders.value(name), 2 + i, user, 1,
                            {c.atPayment ? QStringLiteral("--pay-unpaid") : QStringLiteral("--settle"),
                             QStringLiteral("--users-of"), QStringLiteral("1"), QStringLiteral("--hold-at-settle")});
            ASSERT_TRUE(WaitForHold(*counters[name])) << name;
        }
        std::map<char, QStringList> out{{'A', outA}};
        for (const char* name = c.answers; *name; ++name) {
            counters[*name]->write("go\n");
            out[*name] = Finish(*counters[*name]);
        }

        const QString settledText = QStringLiteral("该卡的本次写卡已在其他售电机结算并收款！");
        for (const auto& [name, lines] : out) {
            SCOPED_TRACE(std::string(1, name));
            const QString all = lines.join(u'\n');
            if (name == 'A' && c.aGivesUp)
                continue;
            EXPECT_EQ(counters[name]->exitCode(), 0) << all.toStdString();
            EXPECT_EQ(lines.filter(QStringLiteral("SOLD ")).size(), name == c.winner ? 1 : 0) << all.toStdString();
            EXPECT_EQ(lines.filter(QStringLiteral("LOST ")).size(), name == c.winner ? 0 : 1) << all.toStdString();
            EXPECT_EQ(lines.filter(settledText).size(), name == c.winner ? 0 : 1) << all.toStdString();
            if (name != 'A') {
                EXPECT_EQ(lines.filter(QStringLiteral("本次应收款为：40.00元")).size(), 1) << all.toStdString();
            } else { // asked once, never again once the sale was settled elsewhere
                EXPECT_EQ(lines.filter(QStringLiteral("是否重试？")).size(), 1) << all.toStdString();
            }
        }

        // One confirmation, one payment of 40.00, one receipt number.
        const QString sale =
            MainValue(Db(), QStringLiteral("select WrtIndex from WrtRecord where MeterNo = '%1'").arg(meter));
        EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where WrtIndex = %1").arg(sale)),
                  QStringLiteral("收讫"));
        EXPECT_EQ(MainColumn(Db(), QStringLiteral("select TotFee from ClientPay where WrtIndex = %1").arg(sale)),
                  QStringList{QStringLiteral("40")});
        EXPECT_EQ(MainValue(Db(), QStringLiteral("select WrtIndex from PreLastWrt where MeterNo = '%1'").arg(meter)),
                  sale);
        EXPECT_EQ(MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt(), receipts + 1);
        const QString winnerSold = out[c.winner].filter(QStringLiteral("SOLD ")).value(0);
        EXPECT_EQ(winnerSold.section(u' ', 2, 2), sale);
        EXPECT_EQ(winnerSold.section(u' ', 3, 3),
                  MainValue(Db(), QStringLiteral("select InvoiceNo from ClientPay where WrtIndex = %1").arg(sale)));
        const auto balance = MainRow(
            Db(), QStringLiteral("select * from CliBalance where ClientNo = '%1'").arg(CounterClientNo(1, user)));
        EXPECT_EQ(balance.value("payindex"),
                  MainValue(Db(), QStringLiteral("select PayIndex from ClientPay where WrtIndex = %1").arg(sale)));
        ExpectNoHalfWrittenSale();
    }
}

// The receipt of one counter and the payment of another to the same
// household meet while a third session holds the counters' row (SysPara):
// the receipt queues first for that row, then the payment takes the
// household's balance row (or waits for it) and queues for its key. Once the
// row is let go both sales end: the receipt never holds the counters' row
// while it waits for the balance row the payment holds, and the balance is
// spent once.
TEST_F(COUNTER_SALES, AReceiptAndAPaymentOfOneHouseholdAtOnceNeverWaitForEachOther)
{
    auto* server = dynamic_cast<CSharedServer*>(m_main.get());
    if (!server)
        GTEST_SKIP() << "the rows of the server are held by sessions; the file's write transaction holds them all";
    const QString folder1 = AddCounter(1, 1);
    const QString folder2 = AddCounter(2, 1);
    const QString household = CounterClientNo(1, 1);
    JoinHousehold(household, CounterMeterNo(2, 1), 100);

    auto receipt = StartSeller(folder1, 1, 1, 1, {QStringLiteral("--hold-before-receipt")});
    ASSERT_TRUE(WaitForHold(*receipt));
    auto payment =
        StartSeller(folder2, 2, 1, 1, {QStringLiteral("--client"), household, QStringLiteral("--hold-before-payment")});
    ASSERT_TRUE(WaitForHold(*payment));

    CAdoConnection locker;
    locker.Open(1, server->ConnectString());
    locker.BeginTrans();
    locker.Execute(QStringLiteral("update SysPara set InvoiceNo = InvoiceNo"), QString());
    // The sessions of the two counters that wait for a lock.
    const QString waiting = QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                           "and pid <> pg_backend_pid() and pid <> %1 and wait_event_type = 'Lock'")
                                .arg(MainValue(locker, QStringLiteral("select pg_backend_pid()")));
    const auto waitFor = [&](int sessions) {
        for (int tries = 0; tries < 600; ++tries) {
            if (MainValue(Db(), waiting).toInt() >= sessions)
                return true;
            QThread::msleep(50);
        }
        return false;
    };
    receipt->write("go\n");
    receipt->waitForBytesWritten(10000);
    ASSERT_TRUE(waitFor(1)) << "the receipt never waited";
    payment->write("go\n");
    payment->waitForBytesWritten(10000);
    ASSERT_TRUE(waitFor(2)) << "the payment never waited";
    locker.RollbackTrans();

    const QStringList out1 = Finish(*receipt);
    const QStringList out2 = Finish(*payment);
    EXPECT_EQ(receipt->exitCode(), 0) << out1.join(u'\n').toStdString();
    EXPECT_EQ(payment->exitCode(), 0) << out2.join(u'\n').toStdString();
    EXPECT_EQ(
        MainColumn(Db(), QStringLiteral("select ThisBalance from CliBalance where ClientNo = '%1'").arg(household))
            .value(0)
            .toDouble(),
        20);
    ExpectNoHalfWrittenSale();
}

// A household with two meters and 100.00 of balance: counter 1 sells 40.00
// to meter A (100.00 -> 60.00) and starts rewriting A's unused card with the
// same 80 kWh; while it waits to take the payment, the card written and the
// earlier sale voided, counter 2 sells 50.00 to meter B once or twice (its
// write numbers reaching A's card count and passing it). The rewrite is told
// that the balance changed and is paid on the balance as it is then: it
// takes back only A's own payment, keeps B's, and is never refused. Once:
// 10.00 left (the rewrite stored 50.00 -> 10.00); twice: B's second sale is
// paid 40.00 beyond the 10.00, and 0.00 is left (40.00 -> 0.00).
TEST_F(COUNTER_SALES, ARewriteWhileAnotherCounterSellsTheHouseholdsOtherMeterTakesBackOnlyItsOwnSale)
{
    const struct
    {
        int otherSales;
        double base; // the rewrite's payment: from B' ...
        double left; // ... to the household's balance at the end
    } cases[] = {{1, 50, 10}, {2, 40, 0}};
    const QString folder1 = AddCounter(1, 2);
    const QString folder2 = AddCounter(2, 2);
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherSales);
        ++user;
        const QString household = CounterClientNo(1, user);
        const QString meterA = CounterMeterNo(1, user);
        JoinHousehold(household, CounterMeterNo(2, user), 100);

        auto sale = StartSeller(folder1, 1, user, 1);
        const QStringList outSale = Finish(*sale);
        ASSERT_EQ(sale->exitCode(), 0) << outSale.join(u'\n').toStdString();
        const QString earlier =
            MainValue(Db(), QStringLiteral("select WrtIndex from PreLastWrt where MeterNo = '%1'").arg(meterA));

        auto rewrite =
            StartSeller(folder1, 1, user, 1, {QStringLiteral("--rewrite"), QStringLiteral("--hold-before-payment")});
        ASSERT_TRUE(WaitForHold(*rewrite));
        for (int other = 0; other < c.otherSales; ++other) {
            auto second =
                StartSeller(folder2, 2, user, 1,
                            {QStringLiteral("--client"), household, QStringLiteral("--units"), QStringLiteral("100")});
            const QStringList out2 = Finish(*second);
            ASSERT_EQ(second->exitCode(), 0) << out2.join(u'\n').toStdString();
        }
        rewrite->write("go\n");
        const QStringList out1 = Finish(*rewrite);
        ASSERT_EQ(rewrite->exitCode(), 0) << out1.join(u'\n').toStdString();
        EXPECT_EQ(out1.filter(QStringLiteral("未用充值已经付款，确认吗？")).size(), 1)
            << out1.join(u'\n').toStdString();
        EXPECT_EQ(out1.filter(QStringLiteral("该用户的余额已被其他售电操作改变")).size(), 1)
            << out1.join(u'\n').toStdString();

        EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where WrtIndex = %1").arg(earlier)),
                  QStringLiteral("作废"));
        const auto rewritten = MainRow(
            Db(), QStringLiteral("select c.WrtIndex, c.OpMode, c.State, d.LastBalance, d.ThisBalance, d.PayIndex "
                                 "from WrtRecord c, ClientPay d where d.WrtIndex = c.WrtIndex and c.WrtIndex = "
                                 "(select WrtIndex from PreLastWrt where MeterNo = '%1')")
                      .arg(meterA));
        EXPECT_EQ(rewritten.value("opmode"), QStringLiteral("修改充值"));
        EXPECT_EQ(rewritten.value("state"), QStringLiteral("收讫"));
        EXPECT_DOUBLE_EQ(rewritten.value("lastbalance").toDouble(), c.base);
        EXPECT_DOUBLE_EQ(rewritten.value("thisbalance").toDouble(), c.left);
        const auto balance =
            MainRow(Db(), QStringLiteral("select * from CliBalance where ClientNo = '%1'").arg(household));
        EXPECT_DOUBLE_EQ(balance.value("thisbalance").toDouble(), c.left);
        EXPECT_EQ(balance.value("payindex"), rewritten.value("payindex"));
        // B's sales are paid and kept.
        EXPECT_EQ(MainCount(Db(), QStringLiteral("select c.WrtIndex from WrtRecord c, ClientPay d where d.WrtIndex = "
                                                 "c.WrtIndex and c.State = '收讫' and c.MeterNo = '%1'")
                                      .arg(CounterMeterNo(2, user))),
                  c.otherSales);
    }
}

// Counter 1 sells 40.00 to a meter and is killed at its payment, the card
// written and the sale recorded (写卡成功, unpaid); it reads the unused card
// again and rewrites it, figured on that sale unpaid. Meanwhile counter 2
// reads the card's sale and takes its payment. While counter 1's breakdown
// is open, the rewrite is told so before anything is stored or the card
// written, and the card read again rewrites it as a paid sale. While counter
// 1's confirmation is being tried again (it failed once after the card
// write), the retry voids the sale as counter 2 left it, paid: the rewrite is
// stored and paid on what counter 2 took, never a retry that fails again.
TEST_F(COUNTER_SALES, ARewriteOfASaleAnotherCounterPaidSinceTheCardReadIsToldOrStoredNeverRetriedInVain)
{
    const struct
    {
        const char* what;
        const char* hold; // where counter 1's rewrite waits while counter 2 pays
        bool toldBeforeTheCard;
    } cases[] = {
        {"paid while the breakdown is asked", "--hold-at-breakdown", true},
        {"paid while the failed confirmation's retry is asked", "--hold-at-retry", false},
    };
    const QString folder1 = AddCounter(1, static_cast<int>(std::size(cases)));
    const QString folder2 = AddCounter(2, 0);
    const QString told =
        QStringLiteral("读卡后，该卡的上次售电（写卡次数2，写卡量80）已在其他售电机收款，本次没有写卡！");
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++user;
        const QString meter = CounterMeterNo(1, user);
        const QString ofMeter = QStringLiteral("MeterNo = '%1'").arg(meter);
        auto first = StartSeller(folder1, 1, user, 1, {QStringLiteral("--hold-before-payment")});
        ASSERT_TRUE(WaitForHold(*first));
        first->kill();
        Finish(*first);
        const QString earlier = MainValue(Db(), QStringLiteral("select WrtIndex from WrtRecord where %1").arg(ofMeter));
        ASSERT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where %1").arg(ofMeter)),
                  QStringLiteral("写卡成功"));

        QStringList options{QStringLiteral("--rewrite"), QString::fromUtf8(c.hold)};
        if (!c.toldBeforeTheCard)
            options << QStringLiteral("--fail-confirmation");
        auto rewrite = StartSeller(folder1, 1, user, 1, options);
        ASSERT_TRUE(WaitForHold(*rewrite));
        const QStringList paid =
            RunSeller(0, folder2, 2, user, 1,
                      {QStringLiteral("--users-of"), QStringLiteral("1"), QStringLiteral("--pay-unpaid")});
        ASSERT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where WrtIndex = %1").arg(earlier)),
                  QStringLiteral("收讫"));
        rewrite->write("go\n");
        const QStringList out = Finish(*rewrite);
        const QString all = out.join(u'\n');
        EXPECT_TRUE(all.contains(QStringLiteral("未用充值尚未付款，确认吗？"))) << all.toStdString();
        // At most the one retry question the failure made, never one after it.
        EXPECT_EQ(all.count(QStringLiteral("是否重试？")), c.toldBeforeTheCard ? 0 : 1) << all.toStdString();

        if (c.toldBeforeTheCard) {
            EXPECT_EQ(rewrite->exitCode(), 1) << all.toStdString();
            EXPECT_TRUE(all.contains(told)) << all.toStdString();
            ExpectNoHalfWrittenSale();
            // Nothing stored, the card not written: the sale counter 2 paid is the meter's last.
            EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtRecord where %1").arg(ofMeter)), 1);
            EXPECT_EQ(MainValue(Db(), QStringLiteral("select WrtIndex from PreLastWrt where %1").arg(ofMeter)),
                      earlier);
            // The card read again: a rewrite of a paid sale.
            const QStringList out2 = RunSeller(0, folder1, 1, user, 1, {QStringLiteral("--rewrite")});
            EXPECT_EQ(out2.filter(QStringLiteral("未用充值已经付款，确认吗？")).size(), 1)
                << out2.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(rewrite->exitCode(), 0) << all.toStdString();
            EXPECT_FALSE(all.contains(told)) << all.toStdString();
            // Told that the payment came in, and what to take: nothing
            // beyond what counter 2 took.
            EXPECT_TRUE(all.contains(QStringLiteral("读卡后该用户的另一笔付款已经入账"))) << all.toStdString();
            EXPECT_TRUE(all.contains(QStringLiteral("本次应退款为：0.00元"))) << all.toStdString();
        }
        // The rewrite voided the sale counter 2 paid (its payment stays with
        // it) and is paid itself under the same write number.
        EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where WrtIndex = %1").arg(earlier)),
                  QStringLiteral("作废"));
        const auto rewritten = MainRow(
            Db(), QStringLiteral("select c.OpMode, c.State, c.WrtNum, d.TotFee, d.LastBalance, d.ThisBalance from "
                                 "WrtRecord c, ClientPay d where d.WrtIndex = c.WrtIndex and c.WrtIndex = (select "
                                 "WrtIndex from PreLastWrt where %1)")
                      .arg(ofMeter));
        EXPECT_EQ(rewritten.value("opmode"), QStringLiteral("修改充值"));
        EXPECT_EQ(rewritten.value("state"), QStringLiteral("收讫"));
        EXPECT_EQ(rewritten.value("wrtnum"), QStringLiteral("2"));
        EXPECT_DOUBLE_EQ(rewritten.value("totfee").toDouble(), 40);
        EXPECT_DOUBLE_EQ(rewritten.value("lastbalance").toDouble(), 0);
        EXPECT_DOUBLE_EQ(rewritten.value("thisbalance").toDouble(), 0);
        EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtRecord where %1 and State = '待写'").arg(ofMeter)),
                  0);
    }
}

// The connection is lost while the receipt number is drawn, after the
// payment was stored: the counter says that the sale and its payment are kept
// and that only the receipt number is missing, to be drawn and printed from
// 收据发票, never that the whole operation was undone. The paid sale is there
// once, without a number, and the receipt list shows it.
TEST_F(COUNTER_SALES, AConnectionCutAtTheReceiptKeepsThePaidSaleForTheReceiptList)
{
    auto* server = dynamic_cast<CSharedServer*>(m_main.get());
    if (!server)
        GTEST_SKIP() << "a server connection is cut; the embedded file has none";
    const QString folder = AddCounter(1, 1);
    const QString receipt = MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara"));
    auto seller = StartSeller(folder, 1, 1, 1, {QStringLiteral("--hold-before-receipt")});
    ASSERT_TRUE(WaitForHold(*seller));

    // The counters' row held: the receipt waits for it inside its transaction.
    CAdoConnection locker;
    locker.Open(1, server->ConnectString());
    locker.BeginTrans();
    locker.Execute(QStringLiteral("update SysPara set InvoiceNo = InvoiceNo"), QString());
    seller->write("go\n");
    seller->waitForBytesWritten(10000);
    const QString counterBackend =
        QStringLiteral("select pid from pg_stat_activity where datname = current_database() and pid <> "
                       "pg_backend_pid() and pid <> %1 and wait_event_type = 'Lock'")
            .arg(MainValue(locker, QStringLiteral("select pg_backend_pid()")));
    QString pid;
    for (int tries = 0; tries < 600 && pid.isEmpty(); ++tries) {
        pid = MainValue(Db(), counterBackend);
        if (pid.isEmpty())
            QThread::msleep(50);
    }
    ASSERT_FALSE(pid.isEmpty()) << "the receipt never waited";
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select case when pg_terminate_backend(%1) then 1 else 0 end").arg(pid)),
              QStringLiteral("1"));
    locker.RollbackTrans();

    const QStringList out = Finish(*seller);
    const QString told = out.join(u'\n');
    EXPECT_TRUE(told.contains(QStringLiteral("本次售电和收款已保存，但没有取得收据号，收据未打印！")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("请在“收据发票”中为该笔售电编号并打印收据。"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("已全部撤销"))) << told.toStdString();
    ExpectNoHalfWrittenSale();
    const QString meter = CounterMeterNo(1, 1);
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where MeterNo = '%1'").arg(meter)),
              QStringLiteral("收讫"));
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select count(*) || ',' || max(InvoiceNo) from ClientPay")),
              QStringLiteral("1,"));
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")), receipt);
    // 收据发票 lists the paid sale, its number empty for the list to draw.
    CAdoLease<CAdoRecordset> rs(Db().AcquireRecordset());
    rs->Open(ReceiptQuerySql(CSaleCondition()));
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->GetFieldText(QStringLiteral("MeterNo")), meter);
    EXPECT_EQ(rs->GetFieldText(QStringLiteral("InvoiceNo")), QString());
}

// 收据发票 open at two counters on a paid sale listed without a receipt number
// (its receipt was never printed), both printing its receipt at once: the sale
// takes one number, both receipts show it, and the receipt counter moves on by
// one only.
TEST_F(COUNTER_SALES, TwoReceiptListsNumberingOneSaleAtOnceGiveItOneNumber)
{
    const QString folder1 = AddCounter(1, 1);
    const QString folder2 = AddCounter(2, 1);
    const QStringList sold = RunSeller(0, folder1, 1, 1, 1);
    Db().Execute(QStringLiteral("update ClientPay set InvoiceNo = ''"), QString());
    const int next = MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt();
    const QString sale = MainValue(Db(), QStringLiteral("select WrtIndex from ClientPay"));

    auto one = StartFees(folder1, {QStringLiteral("--bill"), sale});
    auto two = StartFees(folder2, {QStringLiteral("--bill"), sale});
    QByteArray seen1;
    QByteArray seen2;
    // Both lists hold the payment as it was, without a number.
    ASSERT_EQ(WaitForLine(*one, QStringLiteral("LOADED"), seen1), QStringLiteral("LOADED"));
    ASSERT_EQ(WaitForLine(*two, QStringLiteral("LOADED"), seen2), QStringLiteral("LOADED"));
    one->write("go\n");
    two->write("go\n");
    const QStringList out1 = QString::fromUtf8(seen1).split(u'\n', Qt::SkipEmptyParts) + Finish(*one);
    const QStringList out2 = QString::fromUtf8(seen2).split(u'\n', Qt::SkipEmptyParts) + Finish(*two);
    ASSERT_EQ(one->exitCode(), 0) << out1.join(u'\n').toStdString();
    ASSERT_EQ(two->exitCode(), 0) << out2.join(u'\n').toStdString();

    const QString number = QString::asprintf("%08d", next);
    EXPECT_EQ(out1.filter(QStringLiteral("BILL")), QStringList{QStringLiteral("BILL ") + number});
    EXPECT_EQ(out2.filter(QStringLiteral("BILL")), QStringList{QStringLiteral("BILL ") + number});
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select InvoiceNo from ClientPay")), number);
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt(), next + 1);
}

// Two counters start 生成定额收费 at the same moment, both having read the
// same months as due: each month is generated once (one fee per item and
// month), FixYearMon ends at the current month, and a counter that finds a
// month generated meanwhile generates nothing for it and says so.
TEST_F(COUNTER_SALES, TwoCountersGeneratingTheQuotaMonthsAtOnceGenerateEachMonthOnce)
{
    constexpr int kItems = 200;
    const QString folder1 = AddCounter(1, 1);
    const QString folder2 = AddCounter(2, 1);
    AddQuotaPrice();
    for (int i = 1; i <= kItems; ++i)
        AddQuotaItem(i, QString::asprintf("Q%05d", i), i);
    // The counters' clock: the server's, or the machine's beside the file.
    const QDate today =
        KvIsNetworkEdition()
            ? QDate::fromString(MainValue(Db(), QStringLiteral("select GetDate()")).left(10), Qt::ISODate)
            : QDate::currentDate();
    const QDate first = today.addMonths(-2);
    const int due = first.year() * 100 + first.month();
    const int current = today.year() * 100 + today.month();
    Db().Execute(QStringLiteral("update SysPara set FixYearMon = %1").arg(due), QString());

    auto one = StartFees(folder1, {QStringLiteral("--generate")});
    auto two = StartFees(folder2, {QStringLiteral("--generate")});
    QByteArray seen1;
    QByteArray seen2;
    // Both have read the same first month due before either generates.
    ASSERT_EQ(WaitForLine(*one, QStringLiteral("READ"), seen1), QStringLiteral("READ %1").arg(due));
    ASSERT_EQ(WaitForLine(*two, QStringLiteral("READ"), seen2), QStringLiteral("READ %1").arg(due));
    one->write("go\n");
    two->write("go\n");
    const QStringList out1 = QString::fromUtf8(seen1).split(u'\n', Qt::SkipEmptyParts) + Finish(*one);
    const QStringList out2 = QString::fromUtf8(seen2).split(u'\n', Qt::SkipEmptyParts) + Finish(*two);
    ASSERT_EQ(one->exitCode(), 0) << out1.join(u'\n').toStdString();
    ASSERT_EQ(two->exitCode(), 0) << out2.join(u'\n').toStdString();

    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from FixFee")), 2 * kItems);
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select CliFixIndex, YearMon from FixFee group by CliFixIndex, YearMon "
                                             "having count(*) > 1")),
              0);
    EXPECT_EQ(MainColumn(Db(), QStringLiteral("select distinct YearMon from FixFee order by YearMon")).size(), 2);
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select FixYearMon from SysPara")).toInt(), current);
    // Each month was generated by one counter; the other one said it left it.
    const QStringList all = out1 + out2;
    EXPECT_EQ(all.filter(QStringLiteral("GENERATED")).size(), 2) << all.join(u'\n').toStdString();
    EXPECT_EQ(all.filter(QStringLiteral("SKIPPED %1").arg(due)).size(), 1) << all.join(u'\n').toStdString();
    for (const QString& line : all.filter(QStringLiteral("SKIPPED")))
        EXPECT_TRUE(all.contains(QStringLiteral("GENERATED ") + line.section(u' ', 1, 1))) << line.toStdString();
}

// A sale paid at one counter and shown in another counter's 收据发票 before
// its own receipt is numbered (its balance still on the screen): the list
// numbers it, and the sale's receipt then prints that number, draws none of
// its own and leaves the balance row with it.
TEST_F(COUNTER_SALES, ASaleNumberedByAReceiptListBeforeItsOwnReceiptKeepsThatNumber)
{
    const QString folder1 = AddCounter(1, 1);
    const QString folder2 = AddCounter(2, 1);
    const int next = MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt();
    auto seller = StartSeller(folder1, 1, 1, 1, {QStringLiteral("--hold-before-receipt")});
    ASSERT_TRUE(WaitForHold(*seller));
    const QString sale = MainValue(Db(), QStringLiteral("select WrtIndex from ClientPay"));
    auto list = StartFees(folder2, {QStringLiteral("--bill"), sale});
    QByteArray seen;
    ASSERT_EQ(WaitForLine(*list, QStringLiteral("LOADED"), seen), QStringLiteral("LOADED"));
    list->write("go\n");
    const QStringList listed = QString::fromUtf8(seen).split(u'\n', Qt::SkipEmptyParts) + Finish(*list);
    ASSERT_EQ(list->exitCode(), 0) << listed.join(u'\n').toStdString();
    seller->write("go\n");
    const QStringList sold = Finish(*seller);
    ASSERT_EQ(seller->exitCode(), 0) << sold.join(u'\n').toStdString();

    const QString number = QString::asprintf("%08d", next);
    EXPECT_EQ(listed.filter(QStringLiteral("BILL")), QStringList{QStringLiteral("BILL ") + number});
    EXPECT_EQ(sold.filter(QStringLiteral("SOLD")),
              QStringList{QStringLiteral("SOLD %1 %2 %3").arg(CounterClientNo(1, 1), sale, number)});
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select InvoiceNo from ClientPay")), number);
    EXPECT_EQ(
        MainValue(Db(),
                  QStringLiteral("select InvoiceNo from CliBalance where ClientNo = '%1'").arg(CounterClientNo(1, 1))),
        number);
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select InvoiceNo from SysPara")).toInt(), next + 1);
}

// On the file, 生成定额收费 started while another counter generates the month
// (it holds the file's write lock throughout) waits for the lock, then reads
// FixYearMon again and tells what the other workstation does, not of a lock:
// that it is generating the month, or, the month moved on, that it generated
// it. Nothing is generated either way.
TEST_F(COUNTER_SALES, AGenerationKeptOutByAnotherCountersMonthSaysWhatTheOtherCounterDoes)
{
    if (dynamic_cast<CSharedFile*>(m_main.get()) == nullptr)
        GTEST_SKIP() << "on the server the month's row waits for the other counter as long as it takes";
    const QString folder = AddCounter(1, 1);
    AddQuotaPrice();
    AddQuotaItem(1, CounterClientNo(1, 1), 10);
    const QDate month = QDate::currentDate().addMonths(-1);
    const int due = month.year() * 100 + month.month();
    const struct
    {
        bool generatedMeanwhile;
        QString told;
    } cases[] = {
        {false, QStringLiteral("FAILED 其他工作站正在生成%1年%2月的定额收费，本工作站没有生成！")
                    .arg(month.year())
                    .arg(month.month(), 2, 10, QLatin1Char('0'))},
        {true, QStringLiteral("SKIPPED %1").arg(due)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        Db().Execute(QStringLiteral("update SysPara set FixYearMon = %1").arg(due), QString());
        auto fees = StartFees(folder, {QStringLiteral("--generate")});
        QByteArray seen;
        ASSERT_EQ(WaitForLine(*fees, QStringLiteral("READ"), seen), QStringLiteral("READ %1").arg(due));
        // The other counter: its month committed, and (or only) the file's
        // write lock held until this counter has given up.
        if (c.generatedMeanwhile)
            Db().Execute(QStringLiteral("update SysPara set FixYearMon = %1").arg(AddYearMonth(due, 1)), QString());
        Db().BeginTrans();
        fees->write("go\n");
        const QStringList out = QString::fromUtf8(seen).split(u'\n', Qt::SkipEmptyParts) + Finish(*fees);
        Db().RollbackTrans();

        const QString told = out.join(u'\n');
        EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("开始事务时发生错误"))) << told.toStdString();
        EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from FixFee")), 0);
    }
}

// One fee of 15.00 of each kind a sale gathers, waiting for a household: a
// quota fee of an item (unpaid), an other fee and a manual item as the
// fee-loading library leaves them for the coming write number 2, and a manual
// fee not yet collected.
const struct FeeKind
{
    const char* kind;   // counter_seller --fees
    const char* table;  // where the fee is
    const char* key;    // its key column
    const char* insert; // %1 the key, %2 the household
} kFeeKinds[] = {
    {"quota", "FixFee", "FeeIndex",
     "insert into FixFee (FeeIndex, CliFixIndex, YearMon, WrtNum, WrtIndex, PriceIndex, Price, PriceUnits, BeginDate, "
     "EndDate, Days, PriceFee, FinalFee, ReadTime, State) values (%1, %1, 202611, -1, -1, 2, 0.5, 30, "
     "CDate('2026-11-01'), CDate('2026-11-30'), 30, 15, 15, CDate('2026-12-01'), '正常')"},
    {"other", "OtherItem", "FeeIndex",
     "insert into OtherItem (FeeIndex, ClientNo, PriceName, BeginDate, EndDate, Days, Price, PriceUnits, FinalFee, "
     "ReadTime, WrtIndex, WrtNum) values (%1, '%2', '卫生费', CDate('2026-11-01'), CDate('2026-11-30'), 30, 0.5, 30, "
     "15, CDate('2026-12-01'), -1, 2)"},
    {"item", "ManItem", "ReadIndex",
     "insert into ManItem (ReadIndex, ClientNo, ManNo, LastRead, ThisRead, RealUse, ReadTime, FreeValue, BuyValue, "
     "PriceName, Price, Fee, WrtIndex, WrtNum) values (%1, '%2', 'W1', 10, 40, 30, CDate('2026-12-01'), 0, 30, "
     "'水费', 0.5, 15, -1, 2)"},
    {"manual", "ManualFee", "ManualIndex",
     "insert into ManualFee (ManualIndex, MeterNo, WrtNum, WrtIndex, ClientName, Department, ClientNo, YearMonth, "
     "SubRead, ElecRead, SubFee, ElecFee, TenementArea, Fee, TotalFee, TeneFee, State) values (%1, '', -1, -1, "
     "'住户', '', '%2', '2026-11', 0, 0, 0, 0, 0, 15, 15, 0, '未收费')"},
};

// A household with two meters, each sold at its own counter at the same
// moment, both counters having gathered the same waiting fee with the card
// read. The fee is charged by one sale only: the other counter is told, drops
// it and sells on the fees left; the fee row is held by the sale that charged
// it. One case per kind of fee.
TEST_F(COUNTER_SALES, AFeeGatheredByTwoCountersAtOnceIsChargedByOneSale)
{
    const int kinds = static_cast<int>(std::size(kFeeKinds));
    const QString folder1 = AddCounter(1, kinds);
    const QString folder2 = AddCounter(2, kinds);
    int user = 0;
    for (const FeeKind& fee : kFeeKinds) {
        SCOPED_TRACE(fee.kind);
        ++user;
        const QString household = CounterClientNo(1, user);
        AddHouseholdWithFee(household, CounterMeterNo(2, user), user, fee.insert);

        const QStringList hold{QStringLiteral("--fees"), QString::fromLatin1(fee.kind),
                               QStringLiteral("--hold-after-fees")};
        auto first = StartSeller(folder1, 1, user, 1, hold);
        ASSERT_TRUE(WaitForHold(*first));
        auto second = StartSeller(folder2, 2, user, 1, QStringList{QStringLiteral("--client"), household} + hold);
        ASSERT_TRUE(WaitForHold(*second));
        first->write("go\n");
        second->write("go\n");
        const QStringList out1 = Finish(*first);
        const QStringList out2 = Finish(*second);
        ASSERT_EQ(first->exitCode(), 0) << out1.join(u'\n').toStdString();
        ASSERT_EQ(second->exitCode(), 0) << out2.join(u'\n').toStdString();

        // Charged once, by the sale that holds the fee.
        const QString sales =
            QStringLiteral("select c.WrtIndex, c.FixFee, d.TotFee from WrtRecord c, ClientPay d where "
                           "d.WrtIndex = c.WrtIndex and c.MeterNo in ('%1', '%2') order by c.FixFee")
                .arg(CounterMeterNo(1, user), CounterMeterNo(2, user));
        const QStringList charged = MainColumn(Db(), QStringLiteral("select FixFee from (%1) as s").arg(sales));
        ASSERT_EQ(charged.size(), 2);
        EXPECT_DOUBLE_EQ(charged.at(0).toDouble(), 0);
        EXPECT_DOUBLE_EQ(charged.at(1).toDouble(), 15);
        const QStringList totals = MainColumn(Db(), QStringLiteral("select TotFee from (%1) as s").arg(sales));
        EXPECT_DOUBLE_EQ(totals.at(0).toDouble() + totals.at(1).toDouble(), 40 + 40 + 15);
        const QString charging = MainColumn(Db(), QStringLiteral("select WrtIndex from (%1) as s").arg(sales)).at(1);
        EXPECT_EQ(MainValue(Db(), QStringLiteral("select WrtIndex from %1 where %2 = %3")
                                      .arg(QString::fromLatin1(fee.table), QString::fromLatin1(fee.key))
                                      .arg(user)),
                  charging);
        // The counter that lost the fee told its cashier; the other did not.
        const QString told = QStringLiteral("下列费用已由其他售电操作收取");
        EXPECT_EQ((out1 + out2).filter(told).size(), 1) << (out1 + out2).join(u'\n').toStdString();
        EXPECT_EQ((out1 + out2).filter(QStringLiteral("FEES 1")).size(), 1);
        EXPECT_EQ((out1 + out2).filter(QStringLiteral("FEES 0")).size(), 1);
        ExpectNoHalfWrittenSale();
    }
}

// A household with two meters, each sold at its own counter at the same
// moment on the household's one remote payment: the payment pays one sale.
// The other counter is told and writes no card; one sale holds the payment.
TEST_F(COUNTER_SALES, ARemotePaymentSoldAtTwoCountersAtOncePaysOneSale)
{
    const QString folder1 = AddCounter(1, 1);
    const QString folder2 = AddCounter(2, 1);
    const QString household = CounterClientNo(1, 1);
    JoinHousehold(household, CounterMeterNo(2, 1));
    const QStringList hold{QStringLiteral("--remote"), QStringLiteral("--fees"), QStringLiteral("quota"),
                           QStringLiteral("--hold-after-fees")};
    auto first = StartSeller(folder1, 1, 1, 1, hold);
    ASSERT_TRUE(WaitForHold(*first));
    auto second = StartSeller(folder2, 2, 1, 1, QStringList{QStringLiteral("--client"), household} + hold);
    ASSERT_TRUE(WaitForHold(*second));
    first->write("go\n");
    second->write("go\n");
    const QStringList out = Finish(*first) + Finish(*second);
    EXPECT_EQ(first->exitCode() + second->exitCode(), 1) << out.join(u'\n').toStdString();
    EXPECT_EQ(out.filter(QStringLiteral("SOLD ")).size(), 1) << out.join(u'\n').toStdString();
    EXPECT_EQ(out.filter(QStringLiteral("该笔远程付款（付款号7）已用于该用户的另一次售电，本次售电没有写卡")).size(), 1)
        << out.join(u'\n').toStdString();
    const QString sales = QStringLiteral("select WrtIndex from WrtRecord where MeterNo in ('%1', '%2') and WrtIndex "
                                         "in (select WrtIndex from ClientPay)")
                              .arg(CounterMeterNo(1, 1), CounterMeterNo(2, 1));
    const QStringList paid = MainColumn(Db(), sales);
    ASSERT_EQ(paid.size(), 1);
    EXPECT_EQ(MainColumn(Db(), QStringLiteral("select WrtIndex || '/' || PayIndex from WrtRemotePay")),
              QStringList{paid.at(0) + QStringLiteral("/7")});
    ExpectNoHalfWrittenSale();
}

// A remote sale whose card the card tool never wrote (its "ERROR" line)
// leaves its row, and the remote payment stored with it, as evidence. The
// next sale of that meter, at another counter whose read shows the card
// without that write, takes its place: the payment is free again and pays
// that sale, once.
TEST_F(COUNTER_SALES, ARemotePaymentOfASaleNeverWrittenOnTheCardPaysTheMetersNextSale)
{
    const QString folder1 = AddCounter(1, 1);
    const QString folder2 = AddCounter(2, 1);
    CCardToolSim(folder1).QueueReply(QStringLiteral("ERROR"));
    auto first = StartSeller(folder1, 1, 1, 1, {QStringLiteral("--remote")});
    const QStringList firstOut = Finish(*first);
    EXPECT_EQ(first->exitCode(), 1) << firstOut.join(u'\n').toStdString();
    const QString meter = CounterMeterNo(1, 1);
    const QStringList failed =
        MainColumn(Db(), QStringLiteral("select WrtIndex || '/' || State from WrtRecord where MeterNo = '%1' and "
                                        "State <> '收讫'")
                             .arg(meter));
    ASSERT_EQ(failed.size(), 1) << firstOut.join(u'\n').toStdString();
    const QString unwritten = failed.at(0).section(u'/', 0, 0);
    EXPECT_EQ(MainColumn(Db(), QStringLiteral("select PayIndex from WrtRemotePay where WrtIndex = %1").arg(unwritten)),
              QStringList{QStringLiteral("7")});

    auto second =
        StartSeller(folder2, 2, 1, 1, {QStringLiteral("--users-of"), QStringLiteral("1"), QStringLiteral("--remote")});
    const QStringList out = Finish(*second);
    EXPECT_EQ(second->exitCode(), 0) << out.join(u'\n').toStdString();
    ASSERT_EQ(out.filter(QStringLiteral("SOLD ")).size(), 1) << out.join(u'\n').toStdString();
    const QString sold = out.filter(QStringLiteral("SOLD ")).at(0).section(u' ', 2, 2);
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where WrtIndex = %1").arg(sold)),
              QStringLiteral("收讫"));
    // Both rows keep what they were given; only the sold one holds it.
    EXPECT_EQ(MainColumn(Db(), QStringLiteral("select WrtIndex || '/' || PayIndex from WrtRemotePay order by "
                                              "WrtIndex")),
              (QStringList{unwritten + QStringLiteral("/7"), sold + QStringLiteral("/7")}));
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where WrtIndex = %1").arg(unwritten)),
              failed.at(0).section(u'/', 1));
    ExpectNoHalfWrittenSale();
}

// The household's two meters sold one after the other at one counter, both
// with write number 2: the fee the first meter's sale charged is not shown or
// charged again by the second meter's sale of the same write number. One
// case per kind of fee.
TEST_F(COUNTER_SALES, AFeeChargedByOneMeterIsNotChargedAgainByTheOtherMeter)
{
    const int kinds = static_cast<int>(std::size(kFeeKinds));
    const QString folder = AddCounter(1, 2 * kinds);
    int user = 0;
    for (const FeeKind& fee : kFeeKinds) {
        SCOPED_TRACE(fee.kind);
        user += 2;
        const QString household = CounterClientNo(1, user - 1);
        AddHouseholdWithFee(household, CounterMeterNo(1, user), user, fee.insert);

        const QStringList fees{QStringLiteral("--fees"), QString::fromLatin1(fee.kind)};
        const QStringList out1 = RunSeller(0, folder, 1, user - 1, 1, fees);
        const QStringList out2 =
            RunSeller(0, folder, 1, user, 1, QStringList{QStringLiteral("--client"), household} + fees);

        EXPECT_TRUE(out1.contains(QStringLiteral("FEES 1"))) << out1.join(u'\n').toStdString();
        EXPECT_TRUE(out2.contains(QStringLiteral("FEES 0"))) << out2.join(u'\n').toStdString();
        EXPECT_DOUBLE_EQ(
            MainValue(Db(), QStringLiteral("select sum(FixFee) from WrtRecord where MeterNo in ('%1', '%2')")
                                .arg(CounterMeterNo(1, user - 1), CounterMeterNo(1, user)))
                .toDouble(),
            15);
    }
}

// A fee held by a sale of a meter of the household that no read can settle
// any more (its write left unknown, and the meter changed for another since):
// when the household's other meter buys, the fee is owed again and charged by
// that sale, which then holds it. One case per kind of fee.
TEST_F(COUNTER_SALES, AFeeHeldByASaleThatCanNoLongerBeSettledIsChargedByTheHouseholdsOtherMeter)
{
    const int kinds = static_cast<int>(std::size(kFeeKinds));
    const QString folder = AddCounter(1, 2 * kinds);
    int user = 0;
    for (const FeeKind& fee : kFeeKinds) {
        SCOPED_TRACE(fee.kind);
        user += 2;
        const QString household = CounterClientNo(1, user - 1);
        // A meter number the household no longer has.
        const QString replaced = QStringLiteral("G") + household;
        AddHouseholdWithFee(household, CounterMeterNo(1, user), user, fee.insert);
        // The unsettled sale, of that meter's row, which is no longer current.
        const int held = 190000000 + user;
        Db().Execute(QStringLiteral("insert into WrtRecord (WrtIndex, MeterNo, CliPreIndex, WrtValue, WrtNum, OpMode, "
                                    "State, OperatorNo, WrtTime) values (%1, '%2', %3, 80, 2, '正常充值', '未知错误', "
                                    "'s1', CDate('2026-12-01'))")
                         .arg(held)
                         .arg(replaced)
                         .arg(-user),
                     QString());
        Db().Execute(QStringLiteral("insert into CliPre (CliPreIndex, ClientNo, MeterNo, BeginDate, EndDate) values "
                                    "(%1, '%2', '%3', CDate('2020-01-01'), CDate('2026-11-30'))")
                         .arg(-user)
                         .arg(household, replaced),
                     QString());
        Db().Execute(QStringLiteral("update %1 set WrtIndex = %2 where %3 = %4")
                         .arg(QString::fromLatin1(fee.table))
                         .arg(held)
                         .arg(QString::fromLatin1(fee.key))
                         .arg(user),
                     QString());
        if (QString::fromLatin1(fee.table) == QStringLiteral("FixFee"))
            Db().Execute(QStringLiteral("update FixFee set WrtNum = 2 where FeeIndex = %1").arg(user), QString());
        if (QString::fromLatin1(fee.table) == QStringLiteral("ManualFee"))
            Db().Execute(QStringLiteral("update ManualFee set MeterNo = '%1', WrtNum = 2 where ManualIndex = %2")
                             .arg(replaced)
                             .arg(user),
                         QString());

        const QStringList out =
            RunSeller(0, folder, 1, user, 1,
                      {QStringLiteral("--client"), household, QStringLiteral("--fees"), QString::fromLatin1(fee.kind)});

        EXPECT_TRUE(out.contains(QStringLiteral("FEES 1"))) << out.join(u'\n').toStdString();
        const QString charging = MainValue(
            Db(), QStringLiteral("select WrtIndex from WrtRecord where MeterNo = '%1'").arg(CounterMeterNo(1, user)));
        EXPECT_DOUBLE_EQ(
            MainValue(Db(), QStringLiteral("select FixFee from WrtRecord where WrtIndex = %1").arg(charging))
                .toDouble(),
            15);
        EXPECT_EQ(MainValue(Db(), QStringLiteral("select WrtIndex from %1 where %2 = %3")
                                      .arg(QString::fromLatin1(fee.table), QString::fromLatin1(fee.key))
                                      .arg(user)),
                  charging);
    }
}

// A fee loaded for a write number after that write's pending row was stored
// (counter A wrote the card, could not record the write and gave up; the fee
// program then left a 15.00 fee for that number): counter B's read settles
// the write with the fees the sale took (a 15.00 fee gathered before it) and
// links only those. The late fee stays held by no sale, and the next sale of
// the meter charges it and then holds it. One case per kind of fee that can
// be left under a write number held by no sale.
TEST_F(COUNTER_SALES, ASettlementLinksOnlyTheFeesItsSaleTookAndTheNextSaleChargesALateOne)
{
    const struct
    {
        const char* kind;   // counter_seller --fees
        const char* table;  // where the fee is
        const char* key;    // its key column
        const char* insert; // %1 the key, %2 the household, %3 the meter: a fee of write number 2
    } cases[] = {
        {"quota", "FixFee", "FeeIndex",
         "insert into FixFee (FeeIndex, CliFixIndex, YearMon, WrtNum, WrtIndex, PriceIndex, Price, PriceUnits, "
         "BeginDate, EndDate, Days, PriceFee, FinalFee, ReadTime, State) values (%1, %1, 202611, 2, -1, 2, 0.5, 30, "
         "CDate('2026-11-01'), CDate('2026-11-30'), 30, 15, 15, CDate('2026-12-01'), '正常')"},
        {"other", "OtherItem", "FeeIndex",
         "insert into OtherItem (FeeIndex, ClientNo, PriceName, BeginDate, EndDate, Days, Price, PriceUnits, FinalFee, "
         "ReadTime, WrtIndex, WrtNum) values (%1, '%2', '垃圾费', CDate('2026-11-01'), CDate('2026-11-30'), 30, 0.5, "
         "30, 15, CDate('2026-12-01'), -1, 2)"},
        {"item", "ManItem", "ReadIndex",
         "insert into ManItem (ReadIndex, ClientNo, ManNo, LastRead, ThisRead, RealUse, ReadTime, FreeValue, BuyValue, "
         "PriceName, Price, Fee, WrtIndex, WrtNum) values (%1, '%2', 'W2', 40, 70, 30, CDate('2026-12-01'), 0, 30, "
         "'水费', 0.5, 15, -1, 2)"},
        {"manual", "ManualFee", "ManualIndex",
         "insert into ManualFee (ManualIndex, MeterNo, WrtNum, WrtIndex, ClientName, Department, ClientNo, YearMonth, "
         "SubRead, ElecRead, SubFee, ElecFee, TenementArea, Fee, TotalFee, TeneFee, State) values (%1, '%3', 2, -1, "
         "'住户', '', '%2', '2026-12', 0, 0, 0, 0, 0, 15, 15, 0, '未收费')"},
    };
    const QString folderA = AddCounter(1, static_cast<int>(std::size(cases)));
    const QString folderB = AddCounter(2, 0);
    int user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ++user;
        const QString household = CounterClientNo(1, user);
        const QString meter = CounterMeterNo(1, user);
        const QString table = QString::fromLatin1(c.table);
        const QString key = QString::fromLatin1(c.key);
        const auto addFee = [&](int feeKey) {
            if (table == QStringLiteral("FixFee"))
                AddQuotaItem(feeKey, household, 30);
            Db().Execute(QString::fromUtf8(c.insert)
                             .replace(QStringLiteral("%1"), QString::number(feeKey))
                             .replace(QStringLiteral("%2"), household)
                             .replace(QStringLiteral("%3"), meter),
                         QString());
        };
        const auto holderOf = [&](int feeKey) {
            return MainValue(Db(), QStringLiteral("select WrtIndex from %1 where %2 = %3").arg(table, key).arg(feeKey));
        };
        const QStringList fees{QStringLiteral("--fees"), QString::fromLatin1(c.kind)};
        const int taken = 10 + user;
        const int late = 20 + user;
        addFee(taken);

        // A takes the waiting fee with its pending row, writes the card and
        // cannot record the write.
        auto a = StartSeller(folderA, 1, user, 1,
                             fees + QStringList{QStringLiteral("--fail-confirmation"), QStringLiteral("--give-up")});
        const QStringList outA = Finish(*a);
        ASSERT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where MeterNo = '%1'").arg(meter)),
                  QStringLiteral("待写"))
            << outA.join(u'\n').toStdString();
        const QString pending =
            MainValue(Db(), QStringLiteral("select WrtIndex from WrtRecord where MeterNo = '%1'").arg(meter));
        ASSERT_EQ(holderOf(taken), pending);
        addFee(late);

        // B settles the write the card carries: 40.00 of energy and the
        // 15.00 the sale took, nothing of the late fee.
        const QStringList outB = RunSeller(
            0, folderB, 2, user, 1,
            fees + QStringList{QStringLiteral("--settle"), QStringLiteral("--users-of"), QStringLiteral("1")});
        EXPECT_TRUE(outB.contains(QStringLiteral("FEES 1"))) << outB.join(u'\n').toStdString();
        EXPECT_EQ(MainColumn(Db(), QStringLiteral("select TotFee from ClientPay where WrtIndex = %1").arg(pending)),
                  QStringList{QStringLiteral("55")});
        EXPECT_EQ(holderOf(taken), pending);
        EXPECT_LE(holderOf(late).toInt(), 0) << "the late fee is no sale's";
        if (table == QStringLiteral("ManualFee")) {
            EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from ManualFee where ManualIndex = %1").arg(late)),
                      QStringLiteral("未收费"));
        }

        // The meter's next sale, at B, charges the late fee and holds it.
        auto next =
            StartSeller(folderB, 2, user, 1, fees + QStringList{QStringLiteral("--users-of"), QStringLiteral("1")});
        const QStringList outNext = Finish(*next);
        ASSERT_EQ(next->exitCode(), 0) << outNext.join(u'\n').toStdString();
        EXPECT_TRUE(outNext.contains(QStringLiteral("FEES 1"))) << outNext.join(u'\n').toStdString();
        const QString charging =
            MainValue(Db(), QStringLiteral("select WrtIndex from WrtRecord where MeterNo = '%1' and WrtIndex <> %2")
                                .arg(meter, pending));
        EXPECT_DOUBLE_EQ(
            MainValue(Db(), QStringLiteral("select FixFee from WrtRecord where WrtIndex = %1").arg(charging))
                .toDouble(),
            15);
        EXPECT_EQ(holderOf(late), charging);
        EXPECT_EQ(holderOf(taken), pending);
        ExpectNoHalfWrittenSale();
    }
}

// Counter A wrote a card for a meter and could not record the write; while
// its retry question is open, counter B sells the meter a card of its own
// (the meter's card image moves to B's write). A's retry then finds the image
// moved: A is told that the meter's card was written since, confirms and
// takes nothing, and its row stays pending as the evidence of its card. The
// image stays B's, and B's is the one payment.
TEST_F(COUNTER_SALES, ARetriedConfirmationNeverMovesTheCardImageBackOverALaterWrite)
{
    const QString folderA = AddCounter(1, 1);
    const QString folderB = AddCounter(2, 0);
    const QString meter = CounterMeterNo(1, 1);
    auto a = StartSeller(folderA, 1, 1, 1, {QStringLiteral("--fail-confirmation"), QStringLiteral("--hold-at-retry")});
    ASSERT_TRUE(WaitForHold(*a));
    const QString pendingA =
        MainValue(Db(), QStringLiteral("select WrtIndex from WrtRecord where MeterNo = '%1'").arg(meter));
    ASSERT_FALSE(pendingA.isEmpty());

    const QStringList outB =
        RunSeller(0, folderB, 2, 1, 1,
                  {QStringLiteral("--units"), QStringLiteral("30"), QStringLiteral("--users-of"), QStringLiteral("1")});
    const QString soldB = outB.filter(QStringLiteral("SOLD ")).value(0).section(u' ', 2, 2);
    ASSERT_FALSE(soldB.isEmpty()) << outB.join(u'\n').toStdString();
    ASSERT_EQ(MainValue(Db(), QStringLiteral("select WrtIndex from PreLastWrt where MeterNo = '%1'").arg(meter)),
              soldB);

    a->write("go\n");
    const QStringList outA = Finish(*a);
    const QString all = outA.join(u'\n');
    EXPECT_EQ(outA.filter(QStringLiteral("SOLD ")).size(), 0) << all.toStdString();
    EXPECT_EQ(outA.filter(QStringLiteral("该表的卡在本机写卡之后已由其他写卡操作写入")).size(), 1) << all.toStdString();
    EXPECT_EQ(outA.filter(QStringLiteral("是否重试？")).size(), 1) << all.toStdString();

    const auto image = MainRow(Db(), QStringLiteral("select * from PreLastWrt where MeterNo = '%1'").arg(meter));
    EXPECT_EQ(image.value("wrtindex"), soldB);
    EXPECT_EQ(image.value("wrtvalue"), QStringLiteral("30"));
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where WrtIndex = %1").arg(pendingA)),
              QStringLiteral("待写"));
    EXPECT_EQ(MainColumn(Db(), QStringLiteral("select WrtIndex from ClientPay")), QStringList{soldB});
    ExpectNoHalfWrittenSale();
}

// The server is lost while the cashier enters the payment: the counter's
// connections are cut and no new one is let in. Everything the payment reads
// (the payment mode of the system parameters included) is read with it, so
// the cashier is told that the card is written and the sale recorded but its
// payment not stored, with the reason, and asked to try again; once the
// server is back, Yes stores the payment: one payment, one receipt number.
TEST_F(COUNTER_SALES, AServerLostWhileThePaymentIsEnteredIsToldAsAPaymentNotStored)
{
    auto* server = dynamic_cast<CSharedServer*>(m_main.get());
    if (!server)
        GTEST_SKIP() << "the server is lost; the embedded file has none";
    const QString folder = AddCounter(1, 1);
    auto seller =
        StartSeller(folder, 1, 1, 1, {QStringLiteral("--hold-before-payment"), QStringLiteral("--hold-at-retry")});
    ASSERT_TRUE(WaitForHold(*seller));
    EXPECT_TRUE(CutCountersOff(*server));
    seller->write("go\n");
    const bool askedToRetry = WaitForHold(*seller);
    LetCountersIn(*server);
    seller->write("go\n");
    const QStringList out = Finish(*seller);
    const QString all = out.join(u'\n');
    EXPECT_TRUE(askedToRetry) << all.toStdString();
    EXPECT_EQ(seller->exitCode(), 0) << all.toStdString();
    EXPECT_EQ(out.filter(QStringLiteral("卡已写入，本次售电已记入数据库，但收款未能存入数据库！")).size(), 1)
        << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("获取系统参数时发生错误"))) << all.toStdString();
    EXPECT_EQ(out.filter(QStringLiteral("SOLD ")).size(), 1) << all.toStdString();
    const QString meter = CounterMeterNo(1, 1);
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where MeterNo = '%1'").arg(meter)),
              QStringLiteral("收讫"));
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), 1);
    ExpectNoHalfWrittenSale();
}

// The server is lost while the cashier enters the payment and stays lost:
// told that the payment is not stored and asked to try again, the cashier
// gives up (No) and is told that the sale stays written and unpaid. That is
// the last word of the sale: the history read again after it fails for the
// same cause, which is not told again, nor raised as the sale's failure.
TEST_F(COUNTER_SALES, APaymentGivenUpWhileTheServerIsStillGoneIsToldOnce)
{
    auto* server = dynamic_cast<CSharedServer*>(m_main.get());
    if (!server)
        GTEST_SKIP() << "the server is lost; the embedded file has none";
    const QString folder = AddCounter(1, 1);
    auto seller = StartSeller(folder, 1, 1, 1, {QStringLiteral("--hold-before-payment"), QStringLiteral("--give-up")});
    ASSERT_TRUE(WaitForHold(*seller));
    CutCountersOff(*server);
    seller->write("go\n");
    const QStringList out = Finish(*seller);
    LetCountersIn(*server);
    const QString all = out.join(u'\n');
    EXPECT_EQ(out.filter(QStringLiteral("卡已写入，本次售电已记入数据库，但收款未能存入数据库！")).size(), 1)
        << all.toStdString();
    EXPECT_EQ(out.filter(QStringLiteral("本次售电记录为“写卡成功”，收款没有保存！")).size(), 1) << all.toStdString();
    // The seller fails the sale only because it was left unpaid.
    const QStringList failed = out.filter(QStringLiteral("FAILED "));
    ASSERT_EQ(failed.size(), 1) << all.toStdString();
    EXPECT_TRUE(failed.first().contains(QStringLiteral("the sale stopped before its receipt"))) << all.toStdString();
    EXPECT_FALSE(failed.first().contains(QStringLiteral(": 连接业务数据库失败！"))) << all.toStdString();
    const QString meter = CounterMeterNo(1, 1);
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select State from WrtRecord where MeterNo = '%1'").arg(meter)),
              QStringLiteral("写卡成功"));
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), 0);
}

// A restore at one program while another program has the same file open (its
// own program folder's link to it): the other program, holding a written and
// confirmed sale at its payment, goes on with the restored rows, and what it
// records afterwards is in the file both folders use, never in the one a
// restore keeps aside. A third connection open throughout reads the restored
// rows as well.
TEST_F(COUNTER_SALES, ARestoreWhileAnotherProgramHasTheFileOpenLeavesItOnTheRestoredRows)
{
    if (KvIsNetworkEdition())
        GTEST_SKIP() << "a network counter's restore takes back only its own file, which no other counter opens";
    const QString admin = AddCounter(1, 1);
    const QString folder = AddCounter(2, 1);
    auto seller = StartSeller(folder, 2, 1, 1, {QStringLiteral("--hold-before-payment")});
    ASSERT_TRUE(WaitForHold(*seller));

    SetAppDirectory(admin);
    QString failure;
    ASSERT_TRUE(OpenCounterConnections(failure)) << failure.toStdString();
    Db().Execute(QStringLiteral("update SysPara set ClientName = 'Backed'"), QString());
    const QString backup = m_folders.filePath(QStringLiteral("backup.db"));
    ASSERT_TRUE(BackupDatabase(*GetLocalDatabase(), backup));
    Db().Execute(QStringLiteral("update SysPara set ClientName = 'After'"), QString());
    ASSERT_TRUE(RestoreDatabase(backup, &failure)) << failure.toStdString();
    EXPECT_EQ(MainValue(Db(), QStringLiteral("select ClientName from SysPara")), QStringLiteral("Backed"));

    seller->write("go\n");
    const QStringList told = Finish(*seller);
    ASSERT_EQ(seller->exitCode(), 0) << told.join(u'\n').toStdString();
    // The file the administrator's folder starts on next holds the paid sale.
    CAdoConnection next;
    next.Open(0, QStringLiteral("Data Source=%1/work/Qrdb.db").arg(admin));
    EXPECT_EQ(MainValue(next, QStringLiteral("select ClientName from SysPara")), QStringLiteral("Backed"));
    EXPECT_EQ(MainColumn(next, QStringLiteral("select State from WrtRecord")), QStringList{QStringLiteral("收讫")});
    EXPECT_EQ(MainCount(next, QStringLiteral("select * from ClientPay")), 1);
    next.Close();
    ExpectNoHalfWrittenSale();
    // The database as it was before the restore is kept, the sale unpaid in it.
    const QStringList kept = QDir(admin + QStringLiteral("/work")).entryList({QStringLiteral("Qrdb*.replaced.db")});
    ASSERT_EQ(kept.size(), 1);
    CAdoConnection aside;
    aside.Open(0, QStringLiteral("Data Source=%1/work/%2").arg(admin, kept.first()));
    EXPECT_EQ(MainValue(aside, QStringLiteral("select ClientName from SysPara")), QStringLiteral("After"));
    EXPECT_EQ(MainColumn(aside, QStringLiteral("select State from WrtRecord")),
              QStringList{QStringLiteral("写卡成功")});
    EXPECT_EQ(MainCount(aside, QStringLiteral("select * from ClientPay")), 0);
    aside.Close();
}

// An operator who has no sale yet is deleted while he is logged in at another
// program, his sale's breakdown on the screen: the sale is refused in the
// transaction that would store its pending row, told, and no card is written
// and nothing stored under the deleted code (which the sale query and
// statistics would never show).
TEST_F(COUNTER_SALES, AnOperatorDeletedWhileLoggedInElsewhereWritesNoCard)
{
    const QString folder = AddCounter(2, 1);
    const int cardCount = CCardToolSim(folder).Card(1).count;
    auto seller = StartSeller(folder, 2, 1, 1, {QStringLiteral("--hold-at-breakdown")});
    ASSERT_TRUE(WaitForHold(*seller));
    Db().Execute(QStringLiteral("delete from Permission where OperatorNo = 's2'"), QString());
    Db().Execute(QStringLiteral("delete from Operator where OperatorNo = 's2'"), QString());
    seller->write("go\n");
    const QStringList told = Finish(*seller);
    EXPECT_EQ(seller->exitCode(), 1) << told.join(u'\n').toStdString();
    EXPECT_EQ(told.filter(QStringLiteral("操作员s2已被管理员删除，不能再写卡！")).size(), 1)
        << told.join(u'\n').toStdString();
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from WrtRecord")), 0);
    EXPECT_EQ(MainCount(Db(), QStringLiteral("select * from ClientPay")), 0);
    EXPECT_EQ(CCardToolSim(folder).Card(1).count, cardCount);
}

} // namespace
