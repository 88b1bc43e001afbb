#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CSqliteEngine.h"
#include "KvBackup.h"
#include "KvEdition.h"
#include "KvFreshDatabase.h"
#include "KvSchema.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QString stations(CAdoConnection& db)
{
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(QStringLiteral("select StationNo, StationName from Station order by StationNo"));
    QStringList rows;
    for (; !rs->IsEOF(); rs->MoveNext())
        rows << rs->GetFieldString(QStringLiteral("StationNo")) + QLatin1Char('=') +
                    rs->GetFieldString(QStringLiteral("StationName"));
    return rows.join(QLatin1Char(','));
}

// A value read from a database file by a connection of its own.
QString valueIn(const QString& path, const QString& sql)
{
    CAdoConnection file;
    file.Open(0, QStringLiteral("Data Source=%1").arg(path));
    QString value;
    {
        CAdoLease<CAdoRecordset> rs(file.AcquireRecordset());
        rs->Open(sql);
        value = rs->IsEOF() ? QString() : rs->GetFieldValue(0).toString();
    }
    file.Close();
    return value;
}

void executeIn(const QString& path, const QString& sql)
{
    CAdoConnection file;
    file.Open(0, QStringLiteral("Data Source=%1").arg(path));
    file.Execute(sql, QString());
    file.Close();
}

class BackupTest : public FreshDatabaseTest
{
protected:
    BackupTest()
    {
        db().Execute(QStringLiteral("insert into Station(StationNo, StationName) values('03', '东门')"), QString());
        db().Execute(QStringLiteral("update SysPara set ClientName = 'Backed'"), QString());
    }
    QString backupPath() const { return m_outside.filePath(QStringLiteral("copy.db")); }

    QTemporaryDir m_outside;
};

TEST(BackupName, IsTheTimeToTheMinuteInTheBackupFolder)
{
    CTempAppDirectory app;
    EXPECT_EQ(DefaultBackupPath(QDateTime(QDate(2006, 12, 25), QTime(14, 30, 59))),
              app.FilePath(QStringLiteral("backup/Qrdb0612251430.db")));
}

TEST_F(BackupTest, ABackupRestoredIntoAFreshProgramFolderHoldsTheSameRows)
{
    // The rows written above are still in the write-ahead log of the open file.
    ASSERT_TRUE(BackupDatabase(db(), backupPath()));
    EXPECT_FALSE(QFileInfo::exists(backupPath() + QStringLiteral(".part")));
    EXPECT_EQ(stations(db()), QStringLiteral("03=东门")) << "the open database goes on working";

    CFreshDatabase other; // another program folder, a fresh installation open in it
    EXPECT_EQ(stations(other.Db()), QString());
    ASSERT_TRUE(RestoreDatabase(backupPath()));
    EXPECT_FALSE(GetLocalDatabase()->IsOpen()) << "the program ends after a restore";

    OpenProgramDatabase();
    EXPECT_EQ(stations(other.Db()), QStringLiteral("03=东门"));
    EXPECT_EQ(other.Value(QStringLiteral("select ClientName from SysPara")), QStringLiteral("Backed"));
    // The database it replaced is kept beside it.
    const QStringList kept =
        QDir(other.AppDir() + QStringLiteral("/work")).entryList({QStringLiteral("Qrdb*.replaced.db")}, QDir::Files);
    EXPECT_EQ(kept, QStringList{QStringLiteral("Qrdb2612100930.replaced.db")});
    EXPECT_FALSE(QFileInfo::exists(GetLocalDatabasePath() + QStringLiteral(".restoring")));
}

TEST_F(BackupTest, ATargetThatExistsIsReplacedAndTheOpenFileItselfIsRefused)
{
    {
        QFile junk(backupPath());
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a database");
    }
    ASSERT_TRUE(BackupDatabase(db(), backupPath()));
    EXPECT_TRUE(IsRestorableDatabase(backupPath()));

    EXPECT_FALSE(BackupDatabase(db(), GetLocalDatabasePath()));
    EXPECT_FALSE(BackupDatabase(db(), m_outside.filePath(QStringLiteral("missing/folder/copy.db"))));
    EXPECT_EQ(stations(db()), QStringLiteral("03=东门"));
}

TEST_F(BackupTest, AFileThatIsNoSoundDatabaseIsRefusedAndTheLiveOneStaysOpen)
{
    ASSERT_TRUE(BackupDatabase(db(), backupPath()));
    const QByteArray good = [&] {
        QFile file(backupPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    ASSERT_GT(good.size(), 16384);
    QByteArray damaged = good;
    damaged.replace(8192, 4096, QByteArray(4096, '\x55'));

    struct Case
    {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        {"a text file", QByteArray("backup of the counter\n")},
        {"half a database", good.left(good.size() / 2)},
        {"a database with damaged pages", damaged},
        {"an empty file", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_outside.filePath(QStringLiteral("candidate.db"));
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();

        QString why;
        EXPECT_FALSE(RestoreDatabase(path, &why));
        EXPECT_TRUE(why.startsWith(QStringLiteral("所选文件不是本系统完好的数据库备份"))) << why.toStdString();
        EXPECT_TRUE(GetLocalDatabase()->IsOpen());
        EXPECT_EQ(stations(db()), QStringLiteral("03=东门"));
        EXPECT_FALSE(QFileInfo::exists(GetLocalDatabasePath() + QStringLiteral(".restoring")));
    }

    // A sound database of another program lacks the parameter row.
    const QString foreign = m_outside.filePath(QStringLiteral("foreign.db"));
    OpenScratchDatabase(foreign, QStringLiteral("create table Other (a int);"))->Close();
    EXPECT_FALSE(IsRestorableDatabase(foreign));
    EXPECT_FALSE(RestoreDatabase(foreign));
    EXPECT_TRUE(GetLocalDatabase()->IsOpen());

    // Nothing to copy, and the live file itself: each told by what it is.
    QString why;
    EXPECT_FALSE(RestoreDatabase(m_outside.filePath(QStringLiteral("none.db")), &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("无法把所选文件复制到文件夹"))) << why.toStdString();
    EXPECT_FALSE(RestoreDatabase(GetLocalDatabasePath(), &why));
    EXPECT_EQ(why, QStringLiteral("所选文件就是正在使用的数据库文件，不能用它恢复。"));
    EXPECT_TRUE(GetLocalDatabase()->IsOpen());
}

// A copy of a damaged file is found before it is called a backup: nothing is
// kept under the backup's name (an older backup of that name stays as it
// was), nothing half-made is left, and the operator learns that the
// database file itself is damaged and what to do.
TEST_F(BackupTest, ACopyOfADamagedFileIsNeverKeptAsABackup)
{
    const QString live = m_outside.filePath(QStringLiteral("live.db"));
    QString script = QStringLiteral("create table Reading (Id integer primary key, Note text);\n");
    for (int i = 0; i < 300; ++i)
        script += QStringLiteral("insert into Reading (Note) values ('%1');\n").arg(QString(300, QChar(u'a' + i % 26)));
    OpenScratchDatabase(live, script)->Close();
    {
        QFile file(live);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(4 * 4096));
        file.write(QByteArray(3 * 4096, '\0')); // pages of the table's rows, as a failing disk leaves them
    }
    CAdoConnection damaged;
    damaged.Open(0, QStringLiteral("Data Source=%1").arg(live)); // opens without a word: its schema is sound
    {
        QFile older(backupPath());
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older backup");
    }
    QString failure;
    EXPECT_FALSE(BackupDatabase(damaged, backupPath(), &failure));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("数据库文件已损坏！请用最近一次完好的备份恢复数据。")))
        << failure.toStdString();
    QFile older(backupPath());
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("an older backup"));
    EXPECT_EQ(QDir(m_outside.path()).entryList({QStringLiteral("copy.db?*")}, QDir::Files | QDir::Hidden),
              QStringList())
        << "no part, no journal";
    damaged.Close();

    // The sound file of the program is backed up and checked as before.
    failure.clear();
    EXPECT_TRUE(BackupDatabase(db(), backupPath(), &failure));
    EXPECT_EQ(failure, QString());
    EXPECT_TRUE(IsRestorableDatabase(backupPath()));
}

// The next backup or restore removes what a stopped one left in backup/ and
// work/, never a finished backup.
TEST_F(BackupTest, TheNextBackupOrRestoreRemovesWhatAStoppedOneLeft)
{
    QDir(GetAppDirectory()).mkpath(QStringLiteral("backup"));
    const QDir app(GetAppDirectory());
    const QStringList unfinished{"backup/Qrdb2612091800.db.part", "backup/Qrdb2612091800.db.part-journal",
                                 "work/Qrdb.db.restoring", "work/Qrdb.db.restoring-wal", "work/Qrdb.db.restoring-shm"};
    const QString finished = QStringLiteral("backup/Qrdb2612081800.db");
    const auto leave = [&](const QStringList& names) {
        for (const QString& name : names) {
            QFile file(app.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("left behind");
        }
    };
    const std::function<void()> nextOnes[] = {
        [&] { EXPECT_TRUE(BackupDatabase(db(), backupPath())); },
        [&] { EXPECT_FALSE(RestoreDatabase(m_outside.filePath(QStringLiteral("none.db")))); },
    };
    for (const auto& next : nextOnes) {
        leave(unfinished + QStringList{finished});
        next();
        for (const QString& name : unfinished)
            EXPECT_FALSE(QFile::exists(app.filePath(name))) << name.toStdString();
        EXPECT_TRUE(QFile::exists(app.filePath(finished)));
    }
}

// Each restore keeps the database it replaced; one in the same minute as an
// earlier one keeps its own beside it instead of deleting the first.
TEST_F(BackupTest, ASecondRestoreInTheSameMinuteKeepsBothReplacedDatabases)
{
    ASSERT_TRUE(BackupDatabase(db(), backupPath()));
    const QString live = GetLocalDatabasePath();
    for (const char* work : {"First", "Second"}) {
        SCOPED_TRACE(work);
        GetLocalDatabase()->Execute(QStringLiteral("update SysPara set ClientName = '%1'").arg(work), QString());
        ASSERT_TRUE(RestoreDatabase(backupPath()));
        OpenProgramDatabase();
        EXPECT_EQ(valueIn(live, QStringLiteral("select ClientName from SysPara")), QStringLiteral("Backed"));
    }
    const QDir work = QFileInfo(live).dir();
    const QStringList kept = work.entryList({QStringLiteral("Qrdb*.replaced.db")}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept, QStringList({QStringLiteral("Qrdb2612100930.replaced.db"),
                                 QStringLiteral("Qrdb2612100930_2.replaced.db")}));
    EXPECT_EQ(valueIn(work.filePath(kept[0]), QStringLiteral("select ClientName from SysPara")),
              QStringLiteral("First"));
    EXPECT_EQ(valueIn(work.filePath(kept[1]), QStringLiteral("select ClientName from SysPara")),
              QStringLiteral("Second"));
}

// A restore names what the backup lacks of the database before anything
// changes: the sales and the payments stored since it was made, with the last
// write's time and their money, and where the replaced database is kept. A
// no leaves the database as it is, open; a yes restores and keeps those rows
// in the replaced file. A backup that lacks nothing asks nothing.
TEST_F(BackupTest, ARestoreNamesTheSalesAndPaymentsTheBackupLacksAndAsksFirst)
{
    if (KvIsNetworkEdition())
        GTEST_SKIP() << "a network counter's file holds no sales";
    const auto sale = [this](int key, int wrtNum, double fee, const char* state, const char* time) {
        db().Execute(QStringLiteral("insert into WrtRecord (WrtIndex, MeterNo, CliPreIndex, WrtNum, WrtValue, Fee, "
                                    "PrePay, SubFee, FixFee, OpMode, State, OperatorNo, WrtTime) values (%1, "
                                    "'00001234', 1, %2, 20, %3, 0, 0, 0, '正常充值', '%4', 'qz', CDate('%5'))")
                         .arg(key)
                         .arg(wrtNum)
                         .arg(fee)
                         .arg(QString::fromUtf8(state), QString::fromUtf8(time)),
                     QString());
    };
    const auto payment = [this](int key, int sale, double paid) {
        db().Execute(QStringLiteral("insert into ClientPay (PayIndex, WrtIndex, WrtNum, TotFee, RealPay, PayMode, "
                                    "State) values (%1, %2, 1, %3, %3, '现金', '正常')")
                         .arg(key)
                         .arg(sale)
                         .arg(paid),
                     QString());
    };
    sale(100000001, 1, 26, "收讫", "2026-12-10 08:00:00");
    payment(1, 100000001, 26);
    ASSERT_TRUE(BackupDatabase(db(), backupPath()));

    QStringList asked;
    const auto answer = [&asked](bool yes) {
        return [&asked, yes](const QString& question) {
            asked << question;
            return yes;
        };
    };
    // Nothing since the backup: no question.
    ASSERT_TRUE(RestoreDatabase(backupPath(), nullptr, answer(false)));
    EXPECT_EQ(asked, QStringList());
    OpenProgramDatabase();

    sale(100000002, 2, 10.4, "收讫", "2026-12-10 09:12:00");
    payment(2, 100000002, 10.4);
    sale(100000003, 3, 5, "待写", "2026-12-10 09:20:30");
    const QString question =
        QStringLiteral(
            "当前数据库中的以下记录不在所选备份中，恢复后将从数据库中删除，售电查询、收据发票等处不再有这些记录：\n\n"
            "售电记录2笔，最后一笔写卡时间2026-12-10 09:20:30，售电金额合计15.40元\n收款记录1笔，收款合计10.40元\n\n"
            "被替换的数据库将保留为：\n%1\n\n是否继续恢复？")
            .arg(QDir::toNativeSeparators(
                QFileInfo(GetLocalDatabasePath()).dir().filePath("Qrdb2612100930_2.replaced.db")));
    QString failure = QStringLiteral("untouched");
    EXPECT_FALSE(RestoreDatabase(backupPath(), &failure, answer(false)));
    EXPECT_EQ(asked, QStringList{question});
    EXPECT_EQ(failure, QString());
    EXPECT_TRUE(GetLocalDatabase()->IsOpen()) << "declined, the program goes on";
    EXPECT_EQ(valueIn(GetLocalDatabasePath(), QStringLiteral("select count(*) from WrtRecord")), QStringLiteral("3"));
    EXPECT_FALSE(QFileInfo::exists(GetLocalDatabasePath() + QStringLiteral(".restoring")));

    // Another program stores a sale while the question is open: the restore
    // would drop more than it named, and is abandoned.
    asked.clear();
    const auto saleWhileAsked = [&](const QString& shown) {
        asked << shown;
        sale(100000004, 4, 7, "待写", "2026-12-10 09:25:00");
        return true;
    };
    EXPECT_FALSE(RestoreDatabase(backupPath(), &failure, saleWhileAsked));
    EXPECT_EQ(asked, QStringList{question});
    EXPECT_TRUE(failure.contains(QStringLiteral("询问之后，其他程序又在数据库中记录了售电或收款，本次没有恢复。")))
        << failure.toStdString();
    EXPECT_EQ(valueIn(GetLocalDatabasePath(), QStringLiteral("select count(*) from WrtRecord")), QStringLiteral("4"));
    EXPECT_EQ(QFileInfo(GetLocalDatabasePath()).dir().entryList({QStringLiteral("*.replaced.db")}).size(), 1);
    OpenProgramDatabase();
    db().Execute(QStringLiteral("delete from WrtRecord where WrtIndex = 100000004"), QString());

    asked.clear();
    ASSERT_TRUE(RestoreDatabase(backupPath(), &failure, answer(true))) << failure.toStdString();
    EXPECT_EQ(asked, QStringList{question});
    EXPECT_EQ(valueIn(GetLocalDatabasePath(), QStringLiteral("select count(*) from WrtRecord")), QStringLiteral("1"));
    const QString kept = QFileInfo(GetLocalDatabasePath()).dir().filePath("Qrdb2612100930_2.replaced.db");
    EXPECT_EQ(valueIn(kept, QStringLiteral("select count(*) from WrtRecord")), QStringLiteral("3"));
    EXPECT_EQ(valueIn(kept, QStringLiteral("select sum(RealPay) from ClientPay")), QStringLiteral("36.4"));
}

// A database whose sale table can no longer be read is what a restore
// mends: what it would drop cannot be named, so the administrator is told so
// and asked, and the restore goes through; the damaged database is kept as
// it was, unchecked.
TEST_F(BackupTest, ADatabaseWhoseSalesCannotBeReadIsRestoredAfterTheQuestion)
{
    if (KvIsNetworkEdition())
        GTEST_SKIP() << "a network counter's file holds no sales";
    ASSERT_TRUE(BackupDatabase(db(), backupPath()));
    for (int i = 1; i <= 200; ++i)
        db().Execute(QStringLiteral("insert into WrtRecord (WrtIndex, MeterNo, CliPreIndex, WrtNum, WrtValue, Fee, "
                                    "OpMode, State, OperatorNo, WrtTime) values (%1, '00001234', 1, %2, 20, 10, "
                                    "'正常充值', '收讫', 'qz', CDate('2026-12-10 09:00:00'))")
                         .arg(100000000 + i)
                         .arg(i),
                     QString());
    const int root =
        valueIn(GetLocalDatabasePath(), QStringLiteral("select rootpage from sqlite_master where name = 'WrtRecord'"))
            .toInt();
    const int pageSize = valueIn(GetLocalDatabasePath(), QStringLiteral("PRAGMA page_size")).toInt();
    ASSERT_GT(root, 1);
    GetLocalDatabase()->Close(); // the last connection: the log is checkpointed into the file
    {
        QFile file(GetLocalDatabasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(qint64(root - 1) * pageSize));
        file.write(QByteArray(pageSize, '\0')); // the sale table's root, as a failing disk leaves it
    }
    OpenProgramDatabase();

    QStringList asked;
    QString failure;
    ASSERT_TRUE(RestoreDatabase(backupPath(), &failure, [&asked](const QString& question) {
        asked << question;
        return true;
    })) << failure.toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().startsWith(QStringLiteral("当前数据库中的售电记录无法读出，不能列出恢复后将删除的记录")))
        << asked.first().toStdString();
    EXPECT_EQ(valueIn(GetLocalDatabasePath(), QStringLiteral("select count(*) from WrtRecord")), QStringLiteral("0"));
    EXPECT_EQ(QFileInfo(GetLocalDatabasePath()).dir().entryList({QStringLiteral("*.replaced.db")}).size(), 1);
}

// The restore through the open database holds the file's write lock from
// before the replaced database is copied aside until the restored one is
// committed: no other program's write lands between the two, or in neither.
// A copy of another page size is restored as well (a file in WAL mode takes
// pages of its own size only).
TEST_F(BackupTest, TheRestoreHoldsTheFileFromTheKeptCopyToItsCommit)
{
    for (const int pageSize : {4096, 8192}) {
        SCOPED_TRACE(pageSize);
        const QString copy = m_outside.filePath(QStringLiteral("copy%1.db").arg(pageSize));
        ASSERT_TRUE(BackupDatabase(db(), copy));
        sqlite3* file = nullptr;
        sqlite3_open(copy.toUtf8().constData(), &file);
        const QByteArray rebuild =
            QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA page_size=%1; VACUUM").arg(pageSize).toUtf8();
        ASSERT_EQ(sqlite3_exec(file, rebuild.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(file);
        ASSERT_EQ(valueIn(copy, QStringLiteral("PRAGMA page_size")), QString::number(pageSize));
        db().Execute(QStringLiteral("update SysPara set ClientName = 'Later'"), QString());

        const QString kept = m_outside.filePath(QStringLiteral("kept%1.db").arg(pageSize));
        int otherWrite = SQLITE_OK;
        auto& engine = dynamic_cast<CSqliteEngine&>(*db().GetEngine());
        engine.restoreFrom(copy, kept, [&] {
            sqlite3* other = nullptr;
            sqlite3_open(GetLocalDatabasePath().toUtf8().constData(), &other);
            otherWrite = sqlite3_exec(other, "update SysPara set ClientName = 'Other'", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        });
        EXPECT_EQ(otherWrite & 0xff, SQLITE_BUSY);
        EXPECT_EQ(valueIn(kept, QStringLiteral("select ClientName from SysPara")), QStringLiteral("Later"));
        EXPECT_EQ(valueIn(GetLocalDatabasePath(), QStringLiteral("select ClientName from SysPara")),
                  QStringLiteral("Backed"));
        EXPECT_EQ(valueIn(GetLocalDatabasePath(), QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    }
}

// A sound file without the program's tables would leave a database nobody can
// log in to or report from: it is refused and the live database stays open.
TEST_F(BackupTest, AFileWithoutTheProgramsTablesIsRefused)
{
    if (KvIsNetworkEdition())
        GTEST_SKIP() << "a network counter's file holds only the counter's own tables";
    ASSERT_TRUE(BackupDatabase(db(), backupPath()));
    const QString candidate = m_outside.filePath(QStringLiteral("candidate.db"));
    struct Case
    {
        const char* name;
        const char* change;
    };
    const Case cases[] = {
        {"no operator", "delete from Operator"},
        {"no operator table", "drop table Operator"},
        {"no report layouts", "drop table KvReportForm"},
        {"no report columns", "drop table KvReportCol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(candidate);
        ASSERT_TRUE(QFile::copy(backupPath(), candidate));
        executeIn(candidate, QString::fromUtf8(c.change));
        EXPECT_FALSE(RestoreDatabase(candidate));
        EXPECT_TRUE(GetLocalDatabase()->IsOpen());
        EXPECT_EQ(stations(db()), QStringLiteral("03=东门"));
    }

    // A network counter's own file: its parameter row and receipt layout only.
    const QString counter = m_outside.filePath(QStringLiteral("counter.db"));
    CreateLocalNetworkDatabase(counter, QDateTime(QDate(2026, 12, 10), QTime(9, 30)), QStringLiteral("Qrserver"));
    EXPECT_FALSE(IsRestorableDatabase(counter));
    EXPECT_FALSE(RestoreDatabase(counter));
    EXPECT_TRUE(GetLocalDatabase()->IsOpen());

    // The untouched backup still passes.
    EXPECT_TRUE(IsRestorableDatabase(backupPath()));
}

// A network counter's own file holds its parameter row and the receipt layout
// it prints with: a file without one of the layout tables is refused, and the
// live database stays open.
TEST_F(BackupTest, ANetworkCountersFileWithoutItsLayoutTablesIsRefused)
{
    if (!KvIsNetworkEdition())
        GTEST_SKIP() << "a stand-alone counter's file is the whole database";
    const QString counter = m_outside.filePath(QStringLiteral("counter.db"));
    CreateLocalNetworkDatabase(counter, QDateTime(QDate(2026, 12, 10), QTime(9, 30)), QStringLiteral("Qrserver"));
    EXPECT_TRUE(IsRestorableDatabase(counter));
    const QString candidate = m_outside.filePath(QStringLiteral("candidate.db"));
    for (const QString& table : LocalTableNames()) {
        SCOPED_TRACE(table.toStdString());
        QFile::remove(candidate);
        ASSERT_TRUE(QFile::copy(counter, candidate));
        executeIn(candidate, QStringLiteral("drop table %1").arg(table));
        EXPECT_FALSE(IsRestorableDatabase(candidate));
        EXPECT_FALSE(RestoreDatabase(candidate));
        EXPECT_TRUE(GetLocalDatabase()->IsOpen());
        EXPECT_EQ(stations(db()), QStringLiteral("03=东门"));
    }
}

} // namespace
