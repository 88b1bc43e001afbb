/*
 * Checks how the shared database is laid out on the server and in a counter's local file, always
 * against a fresh embedded file made with the same fixed clock. Installing on a server creates the
 * shared tables with their seed and a version table, and a second installation leaves everything
 * as it was. A sale paid twice is reported with statements that settle it, and two installers
 * racing give one installation. The helpers read through the same CAdoConnection layer the program
 * uses. The table lists come lower-cased and sorted from both kinds of database, so they compare
 * directly.
 */
#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "KvPgTestServer.h"
#include "KvSchema.h"
#include "KvTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

namespace {

// A fixed clock makes the values derived from it predictable: FixYearMon becomes "202612" and
// LastBackDate becomes "2026-12-10".
const QDateTime kNow(QDate(2026, 12, 10), QTime(9, 30, 0));

// Counts the rows the statement returns, through GetRecordCount after Open; a "select count(*)"
// would give 1, not the count.
int Count(CAdoConnection& db, const QString& sql)
{
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(sql);
    return rs->GetRecordCount();
}

// Gives the text of the first column of the current row, reached by the name GetFieldName(0)
// reports.
QString Value(CAdoConnection& db, const QString& sql)
{
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(sql);
    return rs->GetFieldText(rs->GetFieldName(0));
}

// The tables of a database, in lower case.
QStringList ServerTables(CAdoConnection& db)
{
    // Names are lower-cased so that a server list and a file list compare whatever case each side
    // reports.
    QStringList names;
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(QStringLiteral("select table_name from information_schema.tables where table_schema = 'public' "
                            "and table_type = 'BASE TABLE' order by 1"));
    for (; !rs->IsEOF(); rs->MoveNext())
        names << rs->GetFieldString(QStringLiteral("table_name")).toLower();
    return names;
}

// The SQLite file's own tables, leaving out its internal sqlite_ tables, lower-cased like
// ServerTables.
QStringList FileTables(CAdoConnection& db)
{
    QStringList names;
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
                            "order by 1"));
    for (; !rs->IsEOF(); rs->MoveNext())
        names << rs->GetFieldString(QStringLiteral("name")).toLower();
    return names;
}

class ServerSchemaTest : public PgServerTest
{
};

TEST_F(ServerSchemaTest, InstallsOnceWithTheMainTablesAndTheirSeed)
{
    CAdoConnection server;
    server.Open(1, Server().ConnectString());
    // IsServerInstalled is false on an empty server; InstallServerDatabase returns true only when
    // it actually installs.
    EXPECT_FALSE(IsServerInstalled(server));
    EXPECT_TRUE(InstallServerDatabase(server, kNow));
    EXPECT_TRUE(IsServerInstalled(server));

    // Every table of the embedded file but the counter's own ones, plus the
    // helper library's ManualFee; SysPara is on both.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("full.db"));
    CreateFreshDatabase(file, kNow);
    CAdoConnection embedded;
    embedded.Open(0, file);
    QStringList expected;
    for (const QString& table : FileTables(embedded)) {
        // A shared table is any table IsLocalTable rejects; syspara is the one table kept in both
        // places.
        if (!IsLocalTable(table) || table == QStringLiteral("syspara"))
            expected << table;
    }
    // ManualFee is added only when the file lacks it, so it is never listed twice.
    if (!expected.contains(QStringLiteral("manualfee")))
        expected << QStringLiteral("manualfee");
    // The server alone carries the schema version table.
    expected << QStringLiteral("kvschemaversion");
    expected.sort();
    EXPECT_EQ(ServerTables(server), expected);

    // The seed rows of the main tables, and the clock's values.
    EXPECT_EQ(Count(server, "select * from SysPara"), 1);
    EXPECT_EQ(Value(server, "select OperatorNo from Operator"), QStringLiteral("qz"));
    EXPECT_EQ(Count(server, "select * from Permission where OperatorNo = 'QZ'"), 15);
    EXPECT_EQ(Count(server, "select * from Block where BlockNo = '00'"), 1);
    EXPECT_EQ(Count(server, "select * from PreModel"), Count(embedded, "select * from PreModel"));
    EXPECT_EQ(Count(server, "select * from KvReportForm"), Count(embedded, "select * from KvReportForm"));
    EXPECT_EQ(Count(server, "select * from KvReportCol"), Count(embedded, "select * from KvReportCol"));
    EXPECT_EQ(Value(server, "select ReportIndex from SysPara"), Value(embedded, "select ReportIndex from SysPara"));
    // The fixed clock's year and month, 2026 and 12, give "202612".
    EXPECT_EQ(Value(server, "select FixYearMon from SysPara"), QStringLiteral("202612"));
    EXPECT_EQ(Value(server, "select LastBackDate from SysPara"), QStringLiteral("2026-12-10"));

    // The helper library's checks work on the server too.
    EXPECT_EQ(ReadSchemaVersion(server), CurrentSchemaVersion());
    EXPECT_EQ(UpdateSchemaVersion(server), CurrentSchemaVersion());
    EXPECT_TRUE(DatabaseHasTable(server, QStringLiteral("ManualFee")));
    // The check finds the table whether it is named in mixed case or lower case.
    EXPECT_TRUE(DatabaseHasTable(server, QStringLiteral("manualfee")));
    EXPECT_FALSE(DatabaseHasTable(server, QStringLiteral("KvReport")));

    // A second installation finds it in place and changes nothing.
    server.Execute(QStringLiteral("update SysPara set ClientIndex = 77"), QString());
    server.Execute(QStringLiteral("insert into Block (BlockNo, BlockName) values ('01', 'East')"), QString());
    // A year later the second call returns false, and the changed ClientIndex and the added Block
    // row survive it.
    EXPECT_FALSE(InstallServerDatabase(server, kNow.addYears(1)));
    EXPECT_EQ(Value(server, "select ClientIndex from SysPara"), QStringLiteral("77"));
    EXPECT_EQ(Count(server, "select * from Block"), 2);
    EXPECT_EQ(Count(server, "select * from SysPara"), 1);
    // The installation leaves no transaction open on the caller's connection.
    EXPECT_EQ(server.GetTransDepth(), 0);
}

// Two counters started on an empty server at the same moment: one installs,
// the other finds the installation (threads stand in for the two counters).
// A server an older release left with a sale paid twice: what the
// administrator is told names the server's tool, and the two statements it
// gives, run as written, find both payments and take out the one chosen;
// the next check then makes the unique index.
TEST_F(ServerSchemaTest, ASalePaidTwiceIsSettledWithTheStatementsItsMessageGives)
{
    KvPgTestServer own(QStringLiteral("kvt_paid_twice"));
    CAdoConnection server;
    server.Open(1, own.ConnectString());
    ASSERT_TRUE(InstallServerDatabase(server, kNow));
    // Replacing the unique index with a plain one lets sale 100000005 take two payments. Sale
    // 100000006, paid once, must not be reported.
    server.ExecuteScript(QStringLiteral("drop index ClientPayOnePerSale;\n"
                                        "create index ClientPaySale on ClientPay(WrtIndex);\n"
                                        "insert into ClientPay (PayIndex, WrtIndex, TotFee) values (100000001, 100000005, 30);\n"
                                        "insert into ClientPay (PayIndex, WrtIndex, TotFee) values (100000002, 100000005, 40);\n"
                                        "insert into ClientPay (PayIndex, WrtIndex, TotFee) values (100000003, 100000006, 50);\n"),
                         QString());
    const QString problem = PaymentsPerSaleProblem(server);
    EXPECT_TRUE(problem.contains(QStringLiteral("售电记录号：100000005）"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("psql -d qrdb"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("本软件照常工作"))) << problem.toStdString();
    // The statements to run are the message lines that begin with select or delete; the first
    // lists the sale's payments and the second removes one.
    const QStringList statements =
        problem.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^(select|delete) ")));
    ASSERT_EQ(statements.size(), 2) << problem.toStdString();

    QStringList payments;
    {
        CAdoLease<CAdoRecordset> rs(server.AcquireRecordset());
        rs->Open(statements[0]);
        for (; !rs->IsEOF(); rs->MoveNext())
            payments << rs->GetFieldText(QStringLiteral("PayIndex"));
    }
    EXPECT_EQ(payments, (QStringList{QStringLiteral("100000001"), QStringLiteral("100000002")}));
    // The placeholder text in the delete statement is replaced by the PayIndex chosen to go.
    server.Execute(QString(statements[1]).replace(QStringLiteral("付款记录号"), QStringLiteral("100000002")), QString());
    // Three payments less the one deleted leaves two.
    EXPECT_EQ(Count(server, QStringLiteral("select * from ClientPay")), 2);

    // Once settled the check reports nothing. After this check, a second payment for sale
    // 100000005 is refused by the server.
    EXPECT_EQ(PaymentsPerSaleProblem(server), QString());
    EXPECT_THROW(server.Execute(QStringLiteral("insert into ClientPay (PayIndex, WrtIndex) values (100000004, 100000005)"),
                                QString()),
                 CKvException);
}

TEST_F(ServerSchemaTest, TwoCountersInstallingAtOnceInstallOnce)
{
    KvPgTestServer own(QStringLiteral("kvt_race"));
    CAdoConnection connections[2];
    for (CAdoConnection& c : connections)
        c.Open(1, own.ConnectString());
    // Each thread counts itself in and spins until both have, so the two installations start as
    // nearly together as threads allow.
    std::atomic<int> ready{0};
    // -1 stays for a thread that threw before storing its result; its message goes to failures
    // instead.
    int installed[2] = {-1, -1};
    QString failures[2];
    std::vector<std::thread> counters;
    for (int i = 0; i < 2; ++i) {
        counters.emplace_back([&, i] {
            ++ready;
            while (ready < 2) {
            }
            try {
                installed[i] = InstallServerDatabase(connections[i], kNow) ? 1 : 0;
            } catch (const CKvException& e) {
                failures[i] = e.text();
            }
        });
    }
    for (std::thread& t : counters)
        t.join();
    EXPECT_EQ(failures[0] + failures[1], QString());
    // Exactly one thread may report that it installed: 1 + 0.
    EXPECT_EQ(installed[0] + installed[1], 1);
    EXPECT_EQ(Count(connections[0], "select * from SysPara"), 1);
    // The seed is not doubled: one SysPara row and the 15 permissions of a single installation.
    EXPECT_EQ(Count(connections[0], "select * from Permission"), 15);
}

TEST(LocalNetworkDatabase, HoldsOnlyTheCountersOwnTablesAndSeed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Qrdb.db"));
    // The server address is stored as given in SysPara.ServerName, as checked below.
    CreateLocalNetworkDatabase(path, kNow, QStringLiteral("10.0.0.5,5432"));
    CAdoConnection local;
    local.Open(0, path);
    QStringList expected;
    // The file must hold exactly LocalTableNames, compared lower-cased and sorted like FileTables.
    for (const QString& table : LocalTableNames())
        expected << table.toLower();
    expected.sort();
    EXPECT_EQ(FileTables(local), expected);
    EXPECT_EQ(Count(local, "select * from SysPara"), 1);
    EXPECT_EQ(Value(local, "select ServerName from SysPara"), QStringLiteral("10.0.0.5,5432"));
    EXPECT_EQ(Value(local, "select StationNo from SysPara"), QStringLiteral("1"));
    EXPECT_EQ(Value(local, "select LastBackDate from SysPara"), QStringLiteral("2026-12-10"));
    EXPECT_EQ(Count(local, "select * from KvReport where ReportId = 1"), 1);
    EXPECT_GT(Count(local, "select * from KvField where ReportId = 1"), 0);
    EXPECT_EQ(ReadSchemaVersion(local), CurrentSchemaVersion());

    // The report-layout counter stands where a fresh embedded file's does.
    const QString full = dir.filePath(QStringLiteral("full.db"));
    CreateFreshDatabase(full, kNow);
    CAdoConnection embedded;
    embedded.Open(0, full);
    // ReportIndex must equal the embedded file's, so that report layouts numbered later in either
    // place start from the same point.
    EXPECT_EQ(Value(local, "select ReportIndex from SysPara"), Value(embedded, "select ReportIndex from SysPara"));
    // The receipt layout is the same as the embedded file's.
    for (const char* table : {"KvReport", "KvLine", "KvText", "KvField"})
        EXPECT_EQ(Count(local, QStringLiteral("select * from %1").arg(table)),
                  Count(embedded, QStringLiteral("select * from %1").arg(table)))
            << table;
}

} // namespace
