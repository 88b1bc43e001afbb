/*
 * Runs the program's start-up (CKvStartup) against a ScriptedStartup whose log records each step
 * and each message box in the order they happen. Each test builds a temporary program folder,
 * sometimes prepares or damages the database first, then calls InitInstance and compares the log
 * with a prefix of the seven expected steps plus any boxes. Each test ends with ExitInstance. The
 * fixture pins KvClock to one moment so the clock question and the date checks always see the same
 * time. ReleaseProcessObjects runs before and after each test and between start-ups in one test,
 * so no start-up begins with objects a previous one left.
 */
#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvInstanceLock.h"
#include "CKvStartup.h"
#include "COperator.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvClock.h"
#include "KvMessage.h"
#include "KvProfile.h"
#include "KvSchema.h"
#include "KvScriptedStartup.h"
#include "KvTestSupport.h"
#include "SysGlobals.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The moment every start-up sees; kClockQuestion spells out this same moment, so the two must
// change together.
const QDateTime kNow(QDate(2026, 12, 10), QTime(9, 30, 0));
const QString kClockQuestion = QStringLiteral(
    "现在系统时间是 2026-12-10 09:30:00\n\n如不正确，请调整\n\n否则将使统计数据不准确\n\n系统时间正确吗？");
const QString kLoginFailed = QStringLiteral("登录失败！\n\n请核对用户和密码\n\n如是使用网络版请核对工作站编号");
// The title with an empty machine code, which is what an installation without that code set shows.
const QString kTitle = QStringLiteral("Quillmer 预付费售电管理系统 1.0(售电机编码：)");

class StartupTest : public ::testing::Test
{
protected:
    // The working folder is saved here so the destructor can restore it after a test such as the
    // first one changes it.
    StartupTest() : m_startFolder(QDir::currentPath())
    {
        // The clock is fixed before any start-up reads it.
        KvClock::SetFixed(kNow);
        ReleaseProcessObjects();
    }
    // This also runs when SetUp skips, so the clock and the working folder are restored in every
    // case.
    ~StartupTest() override
    {
        ReleaseProcessObjects();
        KvClock::Reset();
        QDir::setCurrent(m_startFolder);
    }
    void SetUp() override
    {
        // The network edition comes up against its server: tests/shell/network.
        if (GetEdition() != QStringLiteral("单机版"))
            GTEST_SKIP() << "the stand-alone edition's start-up";
    }

    // A database made before the start, changed by `sql`, then closed again.
    void prepareDatabase(const QString& sql = QString())
    {
        // The work folder has to exist because a work folder without its database is a failure,
        // while a missing folder lets the start-up create it.
        QDir(app.Path()).mkpath(QStringLiteral("work"));
        CreateFreshDatabase(GetLocalDatabasePath(), kNow);
        if (!sql.isEmpty()) {
            // The connection lives only in this block, so it is closed before the start-up opens
            // the file.
            CAdoConnection db;
            db.Open(0, GetLocalDatabasePath());
            db.Execute(sql, QString());
        }
    }

    // Returns the first `steps` start-up steps. For example, 2 gives the schema step and the clock
    // question, which is where answering No ends the start.
    QStringList expectedUpTo(int steps) const
    {
        const QStringList all{QStringLiteral("schema"),         QStringLiteral("请选择:") + kClockQuestion,
                              QStringLiteral("login"),          QStringLiteral("window"),
                              QStringLiteral("show:") + kTitle, QStringLiteral("rights"),
                              QStringLiteral("setup")};
        return all.mid(0, steps);
    }

    CTempAppDirectory app;
    ScriptedStartup script;

private:
    QString m_startFolder;
};

// No database is prepared here, so the start-up must create one itself.
TEST_F(StartupTest, FirstStartCreatesTheDatabaseAndRunsEveryStepInOrder)
{
    // Starting from another folder shows the database and the lock are found through the program
    // folder, not the working folder.
    QDir::setCurrent(QDir::tempPath()); // started from another folder
    CKvStartup startup(script);

    ASSERT_TRUE(startup.InitInstance());

    EXPECT_EQ(script.log, expectedUpTo(7));
    EXPECT_TRUE(script.databaseAtSchema) << "the helper library must find the new database";
    EXPECT_EQ(QDir(script.folderAtSchema).canonicalPath(), QDir(app.Path()).canonicalPath());
    EXPECT_TRUE(GetLocalDatabase()->IsOpen());
    // The default operator logs in with an empty password and gets right 501.
    EXPECT_EQ(GetCurrentOperator()->GetOperatorNo(), QStringLiteral("qz"));
    EXPECT_TRUE(GetCurrentOperator()->HasRight(501));

    startup.ExitInstance();
    EXPECT_FALSE(GetLocalDatabase()->IsOpen());
    // The lock file is gone after exit.
    EXPECT_FALSE(QFile::exists(CKvInstanceLock::LockFilePath(app.Path())));
}

// Each case changes one answer or value from the defaults and expects the log to stop at the step
// that refuses.
TEST_F(StartupTest, EachRefusalEndsTheStartUpAtItsStep)
{
    struct Case
    {
        const char* name;
        std::function<void(ScriptedStartup&)> arrange;
        QStringList expected; // the log after the start-up ended
    };
    const std::vector<Case> cases = {
        {"clock answered No", [](ScriptedStartup& s) { s.answers = {IDNO}; }, expectedUpTo(2)},
        {"login cancelled", [](ScriptedStartup& s) { s.loginGiven = false; }, expectedUpTo(3)},
        {"wrong password", [](ScriptedStartup& s) { s.loginPassword = QStringLiteral("x"); },
         expectedUpTo(3) << QStringLiteral("提示:") + kLoginFailed},
        {"unknown operator", [](ScriptedStartup& s) { s.loginCode = QStringLiteral("nobody"); },
         expectedUpTo(3) << QStringLiteral("提示:") + kLoginFailed},
        {"quota month after today",
         [](ScriptedStartup& s) {
             // During the first setup, the quota month is set to the month after the fixed clock.
             // All seven steps then run, and the date check refuses only after setup.
             s.firstSetup = [] { GetMainSysPara()->SetIntPara(QStringLiteral("FixYearMon"), 202701); };
         },
         expectedUpTo(7) << QStringLiteral("提示:系统时间发生错误！请调整系统时间")},
    };
    // Every script field is reset to its default so that each case differs by exactly what its
    // arrange sets.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseProcessObjects();
        script.log.clear();
        script.answers.clear();
        script.loginGiven = true;
        script.loginCode = QStringLiteral("qz");
        script.loginPassword.clear();
        script.firstSetup = nullptr;
        c.arrange(script);

        CKvStartup startup(script);
        EXPECT_FALSE(startup.InitInstance());
        EXPECT_EQ(script.log, c.expected);
        startup.ExitInstance();
    }
}

// A quota month equal to the current month passes, while the month after it fails (see the case
// above); this marks the boundary.
TEST_F(StartupTest, QuotaMonthOfThisMonthPasses)
{
    prepareDatabase(QStringLiteral("update SysPara set FixYearMon = 202612"));
    CKvStartup startup(script);
    EXPECT_TRUE(startup.InitInstance());
    EXPECT_EQ(script.log, expectedUpTo(7));
}

// A second copy is refused with a single box before the schema step, and the first copy keeps
// running.
TEST_F(StartupTest, SecondCopyIsRefusedAndLeavesTheFirstAlone)
{
    CKvStartup first(script);
    ASSERT_TRUE(first.InitInstance());
    script.log.clear();

    CKvStartup second(script);
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(script.log, QStringList{QStringLiteral("提示:系统已启动本软件！")}) << "refused before anything else";
    second.ExitInstance();

    // The first copy still holds the lock: a third start is refused too.
    script.log.clear();
    CKvStartup third(script);
    EXPECT_FALSE(third.InitInstance());
    EXPECT_EQ(script.log, QStringList{QStringLiteral("提示:系统已启动本软件！")});
    third.ExitInstance();

    // After the first copy exits, its lock is free, so a new start succeeds.
    first.ExitInstance();
    ReleaseProcessObjects();
    script.log.clear();
    CKvStartup after(script);
    EXPECT_TRUE(after.InitInstance()) << "the lock is given back at exit";
    after.ExitInstance();
}

// A folder occupies the lock file's path, so no lock can be taken.
TEST_F(StartupTest, ALockThatCannotBeMadeStopsTheStart)
{
    // A folder where the lock file should be: no copy can hold it, so none may run.
    const QString lockPath = CKvInstanceLock::LockFilePath(app.Path());
    ASSERT_TRUE(QDir().mkpath(lockPath));
    CKvStartup startup(script);
    EXPECT_FALSE(startup.InitInstance());
    EXPECT_EQ(script.log, QStringList{QStringLiteral("提示:无法建立运行锁文件 %1，本软件不能启动！").arg(lockPath)});
    // The start is refused before the database would have been created.
    EXPECT_FALSE(QFile::exists(GetLocalDatabasePath())) << "refused before anything else";
    startup.ExitInstance();
}

TEST_F(StartupTest, LockLeftByACrashedCopyDoesNotBlockTheNextStart)
{
    const QString lockPath = CKvInstanceLock::LockFilePath(app.Path());
    // A child process takes the lock and ends with _exit without unlocking, leaving the lock file
    // behind as a crash would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(lockPath);
        // The stale time of 0 and a zero timeout make the child take the lock at once, without
        // waiting.
        lock.setStaleLockTime(0);
        _exit(lock.tryLock(0) ? 0 : 1); // ends without unlocking, as a crash would
    }
    int status = 0;
    // The child must have exited with 0, meaning it held the lock, and the file must still exist
    // before the real start-up tries.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(lockPath));

    CKvStartup startup(script);
    // A lock left by a process that is no longer running does not block the start.
    EXPECT_TRUE(startup.InitInstance());
    EXPECT_EQ(script.log, expectedUpTo(7));
}

// A work folder without its database is a failure, not a reason to create the file.
TEST_F(StartupTest, WorkFolderWithoutItsDatabaseIsAFailureAndNothingIsCreated)
{
    QDir(app.Path()).mkpath(QStringLiteral("work"));
    CKvStartup startup(script);

    EXPECT_FALSE(startup.InitInstance());
    // The box says why: the file is missing, and where it was looked for.
    EXPECT_EQ(script.log, (QStringList{QStringLiteral("schema"),
                                       QStringLiteral("提示:连接业务数据库失败！是否继续..\n\n数据库文件不存在: %1")
                                           .arg(QDir::toNativeSeparators(GetLocalDatabasePath()))}));
    // Nothing was created, so an existing installation's data is never silently replaced by an
    // empty database.
    EXPECT_FALSE(QFile::exists(GetLocalDatabasePath()));
}

TEST_F(StartupTest, ExistingDatabaseIsKeptAsItIs)
{
    // A value changed before the start survives it, which shows the existing file was opened and
    // not recreated.
    prepareDatabase(QStringLiteral("update SysPara set ClientName = '老库'"));
    CKvStartup startup(script);
    ASSERT_TRUE(startup.InitInstance());
    EXPECT_EQ(GetMainSysPara()->GetStringPara(QStringLiteral("ClientName")), QStringLiteral("老库"));
}

// What a backup or a restore stopped half way (killed, the disk full) left
// is gone after the next start; finished backups and kept databases stay.
TEST_F(StartupTest, AStartRemovesWhatAStoppedBackupOrRestoreLeftAndNothingElse)
{
    prepareDatabase();
    QDir(app.Path()).mkpath(QStringLiteral("backup"));
    // These files carry the endings that an interrupted backup or restore leaves, including the
    // journal, wal and shm side files.
    const QStringList unfinished{"backup/Qrdb2612091800.db.part", "backup/Qrdb2612091800.db.part-journal",
                                 "work/Qrdb.db.restoring", "work/Qrdb.db.restoring-wal", "work/Qrdb.db.restoring-shm"};
    // These names contain "part" or end in ".db" but lack the leftover endings, so the clean-up
    // must match whole endings, not substrings.
    const QStringList finished{"backup/Qrdb2612081800.db", "backup/copy.part.db", "work/Qrdb2612011200.replaced.db"};
    for (const QString& name : unfinished + finished) {
        QFile file(app.FilePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept or not");
    }
    CKvStartup startup(script);
    ASSERT_TRUE(startup.InitInstance());
    for (const QString& name : unfinished)
        EXPECT_FALSE(QFile::exists(app.FilePath(name))) << name.toStdString();
    for (const QString& name : finished)
        EXPECT_TRUE(QFile::exists(app.FilePath(name))) << name.toStdString();
}

// A damaged database file ends the start with what it is and what to do.
TEST_F(StartupTest, ADamagedDatabaseFileIsToldAtTheStart)
{
    prepareDatabase();
    {
        QFile file(GetLocalDatabasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Zeroing the first page destroys the SQLite header, so the file can no longer be read as
        // a database.
        file.write(QByteArray(4096, '\0')); // the first page
    }
    CKvStartup startup(script);
    EXPECT_FALSE(startup.InitInstance());
    // Only the connection-failure box is checked; it is joined with '|' so the whole text shows if
    // the check fails.
    const QString said = script.log.filter(QStringLiteral("连接业务数据库失败")).join(u'|');
    EXPECT_TRUE(said.contains(QStringLiteral("数据库文件已损坏！请用最近一次完好的备份恢复数据。")))
        << said.toStdString();
}

// The reminder counts calendar days, not 24-hour periods. A backup at 23:59 the evening before
// counts as one day even though under ten hours have passed.
TEST_F(StartupTest, BackupReminderCountsWholeDaysSinceTheLastBackup)
{
    struct Case
    {
        const char* lastBackup;
        QStringList boxesAfterSetUp;
    };
    const Case cases[] = {
        {"2026-12-10", {}},
        {"2026-12-09 23:59:00", {QStringLiteral("警告:您已有 1 天没有备份数据了，请及时备份！")}},
        {"2026-11-30", {QStringLiteral("警告:您已有 10 天没有备份数据了，请及时备份！")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastBackup);
        ReleaseProcessObjects();
        // The old file is removed so that prepareDatabase builds a fresh one with this case's
        // backup date.
        QFile::remove(GetLocalDatabasePath());
        prepareDatabase(QStringLiteral("update SysPara set LastBackDate = '%1'").arg(QLatin1String(c.lastBackup)));
        script.log.clear();

        CKvStartup startup(script);
        EXPECT_TRUE(startup.InitInstance()) << "the reminder does not stop the start-up";
        // The reminder box comes after the setup step, and the start still succeeds.
        EXPECT_EQ(script.log, expectedUpTo(7) + c.boxesAfterSetUp);
        startup.ExitInstance();
    }
}

TEST_F(StartupTest, TitleCarriesTheInstallationsMachineCode)
{
    // The machine code stored in the application profile appears in the title.
    EXPECT_TRUE(WriteAppProfileString(CKvStartup::MachineCodeSection(), CKvStartup::MachineCodeKey(), QStringLiteral("A07")));
    CKvStartup startup(script);
    ASSERT_TRUE(startup.InitInstance());
    EXPECT_TRUE(script.log.contains(QStringLiteral("show:Quillmer 预付费售电管理系统 1.0(售电机编码：A07)")));
}

// A database an older release left with a sale paid twice: the start-up
// goes on, both payments kept; an administrator is told after his login,
// with the sale and the statements that find and take out the payment, a
// cashier is not told at all. Once the sale is settled the next start says
// nothing and the database keeps each sale's payment to one from then on.
TEST_F(StartupTest, ASalePaidTwiceIsToldToAnAdministratorUntilItIsSettled)
{
    // Dropping the one-payment-per-sale index recreates a database in which a sale can be paid
    // twice.
    prepareDatabase(QStringLiteral("drop index ClientPayOnePerSale"));
    {
        CAdoConnection db;
        db.Open(0, GetLocalDatabasePath());
        // A plain index takes the dropped one's place. Two payments of 30 and 40 go to the same
        // sale, and a cashier with right 101 is added.
        db.ExecuteScript(QStringLiteral("create index ClientPaySale on ClientPay(WrtIndex);\n"
                                        "insert into ClientPay (PayIndex, WrtIndex, TotFee) values (100000001, "
                                        "100000005, 30);\n"
                                        "insert into ClientPay (PayIndex, WrtIndex, TotFee) values (100000002, "
                                        "100000005, 40);\n"
                                        "insert into Operator (OperatorNo, OperatorName, OperatorPw, StationNo) "
                                        "values ('01', '张三', '724613', '01');\n"
                                        "insert into Permission (OperatorNo, MenuId) values ('01', 101);\n"),
                         QString());
    }
    const QString told = QStringLiteral(
        "警告:数据库中有售电记录收款不止一次（售电记录号：100000005），每笔售电只收款一次的约束未能建立！\n\n"
        "这些付款记录均已保留，本软件照常工作，售电和收款不受影响。\n\n"
        "处理方法：先备份数据库，再在程序文件夹中执行 sqlite3 work/Qrdb.db，\n"
        "查找重复的付款：\n"
        "select * from ClientPay where WrtIndex in (select WrtIndex from ClientPay group by WrtIndex having "
        "count(*) > 1) order by WrtIndex, PayIndex;\n"
        "核对后删除每笔售电多出的付款（付款记录号即 PayIndex）：\n"
        "delete from ClientPay where PayIndex = 付款记录号;\n"
        "处理后重新启动本软件即建立该约束，本提示不再出现。");
    struct Case
    {
        const char* name;
        QString operatorNo;
        QString password;
        QStringList expected;
    };
    // The cashier sees no box. The administrator sees the warning after the login step and before
    // the window opens.
    const std::vector<Case> cases = {
        {"a cashier", QStringLiteral("01"), QStringLiteral("724613"), expectedUpTo(7)},
        {"the administrator", QStringLiteral("qz"), QString(), expectedUpTo(3) + QStringList{told} + expectedUpTo(7).mid(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseProcessObjects();
        script.log.clear();
        script.loginCode = c.operatorNo;
        script.loginPassword = c.password;
        CKvStartup startup(script);
        EXPECT_TRUE(startup.InitInstance());
        EXPECT_EQ(script.log, c.expected);
        // The second payment is still present, which shows the start-up keeps both duplicate
        // payments.
        EXPECT_TRUE(GetMainDatabase()->RecordExists(
            QStringLiteral("select * from ClientPay where PayIndex = 100000002"), QString()));
        startup.ExitInstance();
    }

    // The administrator follows the box: what its first statement finds, its
    // second takes out.
    {
        ReleaseProcessObjects();
        CAdoConnection db;
        db.Open(0, GetLocalDatabasePath());
        // The two SQL lines are taken from the box's own text, so the test proves the instructions
        // shown to the administrator really work.
        const QStringList statements = told.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^(select|delete) ")));
        ASSERT_EQ(statements.size(), 2);
        CAdoRecordset found(&db);
        found.Open(statements[0]);
        QStringList payments;
        for (; !found.IsEOF(); found.MoveNext())
            payments << found.GetFieldText(QStringLiteral("PayIndex"));
        EXPECT_EQ(payments, (QStringList{QStringLiteral("100000001"), QStringLiteral("100000002")}));
        // The placeholder in the delete statement is replaced with the later of the two PayIndex
        // values.
        db.Execute(QString(statements[1]).replace(QStringLiteral("付款记录号"), payments.last()), QString());
    }
    ReleaseProcessObjects();
    script.log.clear();
    script.loginCode = QStringLiteral("qz");
    script.loginPassword.clear();
    CKvStartup startup(script);
    EXPECT_TRUE(startup.InitInstance());
    EXPECT_EQ(script.log, expectedUpTo(7));
    // Once the sale is settled, the next start builds the constraint, so a second payment for the
    // same sale is refused.
    EXPECT_THROW(
        GetMainDatabase()->Execute(
            QStringLiteral("insert into ClientPay (PayIndex, WrtIndex) values (100000003, 100000005)"), QString()),
        CKvException);
    startup.ExitInstance();
}
// A file a newer program has used is refused: that program's counters share
// its rows in ways this one does not keep, as this release's do in ways the
// release before does not (the file of this release is above that one's).
// The start-up ends before the clock's question, says why and leaves the file
// as it was.
TEST_F(StartupTest, AFileOfANewerProgramIsRefusedAndLeftAsItWas)
{
    // The current schema version must be above 9, the version of the release before.
    EXPECT_GT(CurrentSchemaVersion(), 9) << "above the release before";
    const int newer = CurrentSchemaVersion() + 1;
    // The file is stamped with a version one above what this program knows.
    prepareDatabase(QStringLiteral("PRAGMA user_version = %1").arg(newer));

    CKvStartup startup(script);
    EXPECT_FALSE(startup.InitInstance());
    EXPECT_EQ(script.log, (QStringList{QStringLiteral("schema"),
                                       QStringLiteral("提示:数据库的版本(%1)高于本程序的版本(%2)，本软件不能启动！\n\n"
                                                      "请使用与数据库版本相同的程序。")
                                           .arg(newer)
                                           .arg(CurrentSchemaVersion())}));
    startup.ExitInstance();
    CAdoConnection db;
    db.Open(0, GetLocalDatabasePath());
    // The version is unchanged, which shows the start-up neither migrated nor rewrote the file.
    EXPECT_EQ(ReadSchemaVersion(db), newer) << "the file left as it was";
}

} // namespace
