/*
 * Checks CSysPara's rules against a one-row SysPara table in a scratch SQLite database, with
 * message boxes captured by a recording sink. stored() reads a column straight from the table so
 * tests can see what was written, apart from the object's cache. The checked rules are key
 * allocation, failure handling, caching, locale-independent writing, and profile-backed flags. The
 * SysGlobals tests cover how each edition wires its process-wide connections and parameter
 * objects, the clock-derived server date, and the connection strings.
 */
#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "CSysPara.h"
#include "KvClock.h"
#include "KvFreshDatabase.h"
#include "KvProfile.h"
#include "KvTestSupport.h"
#include "SysGlobals.h"

#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>

namespace {

// A small SysPara of a few columns is enough for the parameter object's rules.
class SysParaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // There is one row with a key counter starting at 1 and cached text fields; ClientName
        // starts empty for the cache test.
        db = OpenScratchDatabase(app.FilePath("p.db"), QStringLiteral(R"(
create table SysPara (ClientIndex integer, InvoiceNum integer, BuyUnit text collate nocase,
    ClientName text collate nocase, LWaste real, LastBackDate text, bPrint text collate nocase);
insert into SysPara values (1, 1, '度', '', 0, '2026-12-01', '是');
)"));
        para.SetDatabase(db.get());
    }
    QString stored(const QString& column)
    {
        // The recordset is leased from the connection's pool, the same pool whose size the failure
        // tests check.
        CAdoLease<CAdoRecordset> rs(db->AcquireRecordset());
        rs->Open(QStringLiteral("select %1 from SysPara").arg(column));
        return rs->GetFieldText(column);
    }

    CRecordingMessageSink sink;
    CTempAppDirectory app;
    std::unique_ptr<CAdoConnection> db;
    CSysPara para;
};

// With an increment of 1, GetIntPara returns the stored value and writes it plus one: 1 is
// returned and 2 stored, then 2 is returned and 3 stored. An increment of 0 only reads.
TEST_F(SysParaTest, KeyAllocatorReturnsTheStoredValueAndAdvancesIt)
{
    EXPECT_EQ(para.GetIntPara(QStringLiteral("ClientIndex"), 1), 1);
    EXPECT_EQ(para.GetIntPara(QStringLiteral("ClientIndex"), 1), 2);
    EXPECT_EQ(stored("ClientIndex"), QStringLiteral("3"));
    EXPECT_EQ(para.GetIntPara(QStringLiteral("ClientIndex"), 0), 3);
    EXPECT_EQ(stored("ClientIndex"), QStringLiteral("3")) << "no increment, no change";
    EXPECT_TRUE(sink.Messages().empty());
}

// An unknown column and a name carrying extra SQL each throw after exactly one box, and the
// counter stays at 1.
TEST_F(SysParaTest, FailedReadShowsOneBoxMovesNothingAndPassesTheFailureOn)
{
    EXPECT_THROW(para.GetIntPara(QStringLiteral("NoSuchIndex"), 1), CKvException);
    EXPECT_THROW(para.GetIntPara(QStringLiteral("Client; delete from SysPara"), 1), CKvException);
    EXPECT_EQ(sink.Texts(), (QStringList{"获取系统参数时发生错误！", "获取系统参数时发生错误！"}));
    EXPECT_EQ(stored("ClientIndex"), QStringLiteral("1"));
    EXPECT_EQ(db->RecordsetPoolSize(), 1) << "the failed read gave its recordset back";
}

// A trigger aborts every update, so the read of the key succeeds but its advance fails.
TEST_F(SysParaTest, AnAllocationWhoseAdvanceFailsHandsOutNoKey)
{
    // The read succeeds, the write of the next value is refused.
    db->Execute(QStringLiteral("create trigger Frozen before update on SysPara "
                               "begin select raise(abort, 'frozen'); end"),
                QString());
    EXPECT_THROW(para.GetIntPara(QStringLiteral("ClientIndex"), 1), CKvException);
    EXPECT_EQ(sink.Texts(), QStringList{"获取系统参数时发生错误！"});
    EXPECT_EQ(stored("ClientIndex"), QStringLiteral("1"));
    db->Execute(QStringLiteral("drop trigger Frozen"), QString());
    // Because the failed advance handed nothing out, the same key 1 is given on the next try.
    EXPECT_EQ(para.GetIntPara(QStringLiteral("ClientIndex"), 1), 1) << "the key that failed is handed out again";
    EXPECT_EQ(db->RecordsetPoolSize(), 1);
    EXPECT_EQ(db->CommandPoolSize(), 1) << "both wrappers were given back on the failure";
}

// Without a database bound, getters and setters throw instead of dereferencing nothing.
TEST_F(SysParaTest, AnUnboundObjectFailsInsteadOfCrashing)
{
    CSysPara unbound;
    EXPECT_THROW(unbound.GetIntPara(QStringLiteral("ClientIndex"), 1), CKvException);
    EXPECT_THROW(unbound.SetBuyUnit(QStringLiteral("元")), CKvException);
    EXPECT_THROW(unbound.SetLWaste(1), CKvException);
}

TEST_F(SysParaTest, CachedGettersReadOnceAndEmptyTextsAgain)
{
    EXPECT_EQ(para.GetBuyUnit(), QStringLiteral("度"));
    db->Execute(QStringLiteral("update SysPara set BuyUnit = 'kWh', ClientName = 'X''s'"), QString());
    EXPECT_EQ(para.GetBuyUnit(), QStringLiteral("度")) << "served from the cache";
    // The empty ClientName was not cached, so it is read again and sees the new value. The doubled
    // quote in the SQL stores a single apostrophe.
    EXPECT_EQ(para.GetClientName(), QStringLiteral("X's")) << "an empty text was not cached";

    // A setter updates this object's cache, so a later change made directly in the table does not
    // show here.
    para.SetInvoiceNum(3);
    db->Execute(QStringLiteral("update SysPara set InvoiceNum = 5"), QString());
    EXPECT_EQ(para.GetInvoiceNum(), 3);
    CSysPara other;
    other.SetDatabase(db.get());
    EXPECT_EQ(other.GetInvoiceNum(), 5) << "each object keeps its own cache";
    other.SetInvoiceNum(7);
    EXPECT_EQ(para.GetInvoiceNum(), 3);
}

TEST_F(SysParaTest, ValuesAreWrittenSafelyWhateverTheLocale)
{
    // German number formatting uses a decimal comma. Reading back 2.5 shows the value is written
    // the same way under any locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    para.SetLWaste(2.5);
    // Quotes and statement separators in a value are stored exactly as given.
    para.SetClientName(QStringLiteral("O'Brien'; delete from SysPara;--"));
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_DOUBLE_EQ(para.GetLWaste(), 2.5);
    EXPECT_EQ(stored("ClientName"), QStringLiteral("O'Brien'; delete from SysPara;--"));

    // A date-time is stored as the date alone and read back as that day at midnight.
    para.SetLastBackDate(QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
    EXPECT_EQ(stored("LastBackDate"), QStringLiteral("2026-12-09"));
    EXPECT_EQ(para.GetLastBackDate(), QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
}

// The flags default to "否" and are kept in the application profile under SystemSetup/bRemote, so a
// new object sees a change.
TEST_F(SysParaTest, RemoteSwitchesLiveInTheApplicationProfile)
{
    EXPECT_EQ(para.GetRemoteFlag(), QStringLiteral("否"));
    EXPECT_EQ(para.GetTellFlag(), QStringLiteral("否"));
    EXPECT_TRUE(para.SetRemoteFlag(QStringLiteral("是")));
    EXPECT_EQ(GetAppProfileString(QStringLiteral("SystemSetup"), QStringLiteral("bRemote")), QStringLiteral("是"));
    CSysPara other;
    EXPECT_EQ(other.GetRemoteFlag(), QStringLiteral("是"));
}

// In the stand-alone edition, the main and local connections are one object, while each role keeps
// its own parameter object on it.
TEST(SysGlobals, StandAloneEditionHasOneConnectionAndTwoCaches)
{
    if (GetEdition() != QStringLiteral("单机版"))
        GTEST_SKIP() << "the network edition's build";
    EXPECT_EQ(GetMainDatabase(), GetLocalDatabase());
    EXPECT_NE(GetMainSysPara(), GetLocalSysPara());
    EXPECT_EQ(GetMainSysPara()->GetDatabase(), GetLocalSysPara()->GetDatabase());
}

// In the network edition, each parameter object sits on its own connection.
TEST(SysGlobals, NetworkEditionHasASeparateServerConnection)
{
    if (GetEdition() != QStringLiteral("网络版"))
        GTEST_SKIP() << "the stand-alone edition's build";
    EXPECT_NE(GetMainDatabase(), GetLocalDatabase());
    EXPECT_EQ(GetMainSysPara()->GetDatabase(), GetMainDatabase());
    EXPECT_EQ(GetLocalSysPara()->GetDatabase(), GetLocalDatabase());
}

// The server date is the clock's day at midnight. The month is year times 100 plus month, so
// December rolls over to January of the next year.
TEST(SysGlobals, ServerDateIsTheDayAtMidnightAndItsMonthIsYyyymm)
{
    KvClock::SetFixed(QDateTime(QDate(2026, 12, 10), QTime(23, 59, 59)));
    EXPECT_EQ(GetServerDate(), QDateTime(QDate(2026, 12, 10), QTime(0, 0, 0)));
    EXPECT_EQ(GetServerTime(), QDateTime(QDate(2026, 12, 10), QTime(23, 59, 59)));
    EXPECT_EQ(GetServerYearMonth(), 202612);
    KvClock::SetFixed(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)));
    EXPECT_EQ(GetServerYearMonth(), 202701);
    // The clock is reset so later tests see real time.
    KvClock::Reset();
}

TEST(SysGlobals, ConnectStringPointsIntoTheProgramFolder)
{
    CTempAppDirectory app;
    // The connection string points at work/Qrdb.db inside the program folder.
    EXPECT_EQ(GetLocalConnectString(), QStringLiteral("Data Source=%1/work/Qrdb.db").arg(app.Path()));
}

TEST(SysGlobals, ServerConnectStringTakesItsLoginFromTheInstallationNotFromTheProgram)
{
    CRecordingMessageSink sink;
    CFreshDatabase fresh;
    // The server name includes a port after the comma and goes into the string unchanged.
    GetLocalSysPara()->SetStringPara(QStringLiteral("ServerName"), QStringLiteral("db1,5433"));

    // An installation without its server entries names no login: nothing
    // the program carries stands in for them, and the text says where they go.
    const QString missing = ThrownText([] { GetServerConnectString(); });
    EXPECT_TRUE(missing.contains(QStringLiteral("Quillmer.ini")) && missing.contains(QStringLiteral("[Server]")))
        << missing.toStdString();

    EXPECT_TRUE(WriteAppProfileString(QStringLiteral("Server"), QStringLiteral("Login"), QStringLiteral("counter")));
    EXPECT_TRUE(WriteAppProfileString(QStringLiteral("Server"), QStringLiteral("Password"), QStringLiteral("s3cret")));
    // The login and password come from the [Server] section of the application profile.
    EXPECT_EQ(GetServerConnectString(),
              QStringLiteral("Provider=SQLOLEDB;Server=db1,5433;Database=qrdb;uid=counter;pwd=s3cret"));
    // A password that would end its value is written in braces.
    EXPECT_TRUE(WriteAppProfileString(QStringLiteral("Server"), QStringLiteral("Password"), QStringLiteral("a;b}c")));
    // A password containing ';' or '}' is wrapped in braces with each '}' doubled, so "a;b}c"
    // becomes "{a;b}}c}".
    EXPECT_EQ(GetServerConnectString(),
              QStringLiteral("Provider=SQLOLEDB;Server=db1,5433;Database=qrdb;uid=counter;pwd={a;b}}c}"));
}

} // namespace
