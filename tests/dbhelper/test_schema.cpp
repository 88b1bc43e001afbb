#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "KvFreshDatabase.h"
#include "KvSchema.h"
#include "KvTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QStringList Column(CAdoConnection& db, const QString& sql)
{
    QStringList values;
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(sql);
    for (; !rs->IsEOF(); rs->MoveNext())
        values << rs->GetFieldText(rs->GetFieldName(0));
    return values;
}

QByteArray FileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class SchemaTest : public FreshDatabaseTest
{
};

TEST_F(SchemaTest, FreshDatabaseHoldsTheFortyThreeTablesOfTheSystem)
{
    const QStringList expected = {
        "SysPara",   "Operator",  "Permission",  "Station",  "KvReportForm", "KvReportCol",  "KvReport",   "KvLine",
        "KvText",    "KvField",   "Block",       "Building", "Department",   "Client",       "CliFix",     "CliMan",
        "OtherItem", "OtherFee",  "CliPre",      "CliSub",   "PreModel",     "Price",        "PriceVer",   "RankPrice",
        "PrePrice",  "PriceType", "WrtRecord",   "WrtPrice", "ClientPay",    "CliBalance",   "PreLastWrt", "FixFee",
        "ManItem",   "ManualFee", "SubRead",     "HandRaw",  "HandReadRaw",  "HandReadBase", "HandRead",   "SubRaw",
        "ProgRead",  "ManRead",   "WrtRemotePay"};
    ASSERT_EQ(expected.size(), 43);
    const QStringList tables =
        Column(db(), "select name from sqlite_master where type = 'table' and name not like 'sqlite%' order by name");
    EXPECT_EQ(QSet<QString>(tables.begin(), tables.end()), QSet<QString>(expected.begin(), expected.end()));
    EXPECT_EQ(tables.size(), 43);
    EXPECT_EQ(ReadSchemaVersion(db()), CurrentSchemaVersion());
    EXPECT_GE(CurrentSchemaVersion(), 1);
}

TEST_F(SchemaTest, SysParaHoldsOneRowWithTheValuesOfAnInitialisedSystem)
{
    // Every column of the parameter row, with its value after the system
    // initialisation and the installation values it leaves alone.
    const struct
    {
        const char* column;
        QString value;
    } cases[] = {
        {"ClientIndex", "1"},
        {"CliPreIndex", "1"},
        {"CliFixIndex", "1"},
        {"CliSubIndex", "1"},
        {"CliManIndex", "1"},
        {"WrtIndex", "1"},
        {"FixFeeIndex", "1"},
        {"OhterFeeIndex", "1"},
        {"SubReadIndex", "1"},
        {"HandReadIndex", "1"},
        {"ManReadIndex", "1"},
        {"PrePriceIndex", "1"},
        {"WrtPriceIndex", "1"},
        {"PriceIndex", "1"},
        {"PayIndex", "1"},
        {"InvoiceNo", "1"},
        {"ReportIndex", "34"}, // one past the shipped report layouts
        {"StationNo", "1"},
        {"ClientName", "XXX"},
        {"ServerName", "Qrserver"},
        {"CardBoxCom", "0"},
        {"BravikCom", "0"},
        {"BuyUnit", "度"},
        {"InvoiceNoMode", "自动"},
        {"PayMode", "现金"},
        {"bPayMode", "否"},
        {"bProg", "否"},
        {"bLW", "否"},
        {"bTW", "否"},
        {"CompRateWater", "0"},
        {"bChange", "否"},
        {"bPrint", "是"},
        {"InvoiceNum", "1"},
        {"UseNum", "0"},
        {"LWaste", "0"},
        {"CardType", "红外遥控卡"},
        {"bCompWrt", "否"},
        {"FixYearMon", "202612"},
        {"LastClientNo", "0"},
        {"MemNum", "0"},
        {"bAutoSetFix", "否"},
        {"LastBackDate", "2026-12-10"},
        {"AppTitle", "Quillmer 预付费售电管理系统"},
        {"AppVersion", "1.0"},
    };
    ASSERT_EQ(std::size(cases), 44u);
    EXPECT_EQ(fresh.Count("select * from SysPara"), 1);
    EXPECT_EQ(fresh.Count("PRAGMA table_info(SysPara)"), 44) << "no column beyond the parameters";

    CAdoLease<CAdoRecordset> rs(db().AcquireRecordset());
    rs->Open(QStringLiteral("select * from SysPara"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        ASSERT_FALSE(rs->IsFieldNull(c.column));
        EXPECT_EQ(rs->GetFieldText(c.column), c.value);
    }
    // Counters and numbers are stored as numbers, so that the key allocator and
    // the typed getters read them without conversion.
    EXPECT_EQ(fresh.Value("select typeof(ClientIndex) || typeof(FixYearMon) || typeof(LWaste) from SysPara"),
              QStringLiteral("integerintegerreal"));
    EXPECT_EQ(rs->GetFieldDouble("CompRateWater"), 0.0);
}

TEST_F(SchemaTest, FreshDatabaseHoldsTheReservedRowsAndTheAdministrator)
{
    EXPECT_EQ(Column(db(), "select BlockNo || '|' || BlockName from Block"), QStringList{"00|"});
    EXPECT_EQ(Column(db(), "select BlockNo || '|' || BuildingNo || '|' || BuildingName from Building"),
              QStringList{"00|00|"});
    EXPECT_EQ(Column(db(), "select DepartmentNo || '|' || DepartmentName from Department"), QStringList{"00|"});
    EXPECT_EQ(Column(db(), "select OperatorNo || '|' || OperatorName || '|' || OperatorPw || '|' || StationNo "
                           "from Operator"),
              QStringList{"qz|qz||01"});
    EXPECT_EQ(Column(db(), "select MenuId from Permission where OperatorNo = 'qz' order by rowid"),
              (QStringList{"401", "501", "503", "504", "505", "506", "507", "511", "512", "513", "514", "515", "516",
                           "517", "518"}));
    EXPECT_EQ(fresh.Count("select * from Permission"), 15);

    // Everything else starts empty.
    for (const char* table : {"Client", "CliPre", "CliSub", "WrtRecord", "ClientPay", "ManualFee", "PriceType"})
        EXPECT_EQ(fresh.Count(QStringLiteral("select * from %1").arg(table)), 0) << table;
}

TEST_F(SchemaTest, TextComparesWithoutRegardToCaseAndDatesCompareAsDays)
{
    // The program matches codes as the operator types them.
    EXPECT_EQ(fresh.Value("select OperatorName from Operator where OperatorNo = 'QZ'"), QStringLiteral("qz"));
    EXPECT_EQ(fresh.Count("select * from Permission where OperatorNo = 'Qz'"), 15);

    // A day written as a date and a midnight date-time are the same value, and
    // text order is time order.
    db().Execute(QStringLiteral("insert into PriceVer(PriceIndex, PriceNo, Price, BeginDate, EndDate, OperatorNo, "
                                "ModiTime) values(1, 'p1', 0.5, CDate('2026-12-01'), CDate('2050-12-31 00:00:00'), "
                                "'qz', CDate('2026-12-01 08:00:00'))"),
                 QString());
    EXPECT_EQ(fresh.Count("select * from PriceVer where EndDate = CDate('2050-12-31')"), 1);
    EXPECT_EQ(fresh.Count("select * from PriceVer where BeginDate <= CDate('2026-12-01 10:00:00') "
                          "and ModiTime < CDate('2026-12-02')"),
              1);
    // A key given as a quoted number (as the sub-meter reading insert does) is stored as a number.
    db().Execute(QStringLiteral("insert into SubRead(ReadIndex, SubNo) values('7', 'x')"), QString());
    EXPECT_EQ(fresh.Value("select typeof(ReadIndex) from SubRead"), QStringLiteral("integer"));
}

TEST_F(SchemaTest, ManualFeeIsTheTableTheHelperLibraryCreates)
{
    // The engine keeps the statement as given, only its first two words in capitals.
    QString stored = fresh.Value("select sql from sqlite_master where name = 'ManualFee'");
    ASSERT_TRUE(stored.startsWith("CREATE TABLE "));
    EXPECT_EQ(stored.replace(0, 12, "create table"), ManualFeeCreateStatement());
    EXPECT_EQ(
        ManualFeeCreateStatement(),
        QStringLiteral("create table ManualFee (ManualIndex int primary key, MeterNo Varchar(20) collate nocase, "
                       "WrtNum int, WrtIndex int, ClientName Varchar(100) collate nocase, Department Varchar(20) "
                       "collate nocase, ClientNo Varchar(20) collate nocase, YearMonth Varchar(20) collate nocase, "
                       "SubRead float, ElecRead float, SubFee float, ElecFee float, TenementArea float, Fee float, "
                       "TotalFee float, TeneFee float, State Varchar(20) collate nocase, WrtTime DateTime, "
                       "OperatorName Varchar(20) collate nocase)"));
    // Codes compare without regard to case, as in every other table.
    db().Execute(QStringLiteral("insert into ManualFee(ManualIndex, ClientNo, State) values(1, 'ab1', '未收费')"),
                 QString());
    EXPECT_EQ(fresh.Count("select * from ManualFee where ClientNo = 'AB1' and State = '未收费'"), 1);
}

TEST(SchemaClock, QuotaMonthAndLastBackupComeFromTheCreationTime)
{
    const struct
    {
        QDateTime now;
        QString fixYearMon;
        QString lastBackDate;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 10), QTime(9, 30, 0)), "202612", "2026-12-10"},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)), "202701", "2027-01-01"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "202612", "2026-12-31"},
        {QDateTime(QDate(2030, 2, 28), QTime(12, 0, 1)), "203002", "2030-02-28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        CFreshDatabase fresh(c.now);
        EXPECT_EQ(fresh.Value("select FixYearMon from SysPara"), c.fixYearMon);
        EXPECT_EQ(fresh.Value("select LastBackDate from SysPara"), c.lastBackDate);
    }
}

TEST(SchemaCreate, AnExistingFileIsRefusedAndLeftUnchanged)
{
    CTempAppDirectory app;
    const QDateTime now(QDate(2026, 12, 10), QTime(9, 30, 0));

    // A database of its own: creating over it again must not touch its rows.
    const QString dbPath = app.FilePath("Qrdb.db");
    CreateFreshDatabase(dbPath, now);
    const QByteArray before = FileDigest(dbPath);
    EXPECT_THROW(CreateFreshDatabase(dbPath, now.addMonths(1)), CKvException);
    EXPECT_EQ(FileDigest(dbPath), before);

    // Any other file of that name.
    const QString other = app.FilePath("other.db");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a database");
    }
    EXPECT_THROW(CreateFreshDatabase(other, now), CKvException);
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a database"));
}

TEST(SchemaCreate, AFailedCreationLeavesNoFile)
{
    CTempAppDirectory app;
    // No folder to create it in.
    const QString missingFolder = app.FilePath("work/Qrdb.db");
    EXPECT_THROW(CreateFreshDatabase(missingFolder, QDateTime(QDate(2026, 12, 10), QTime())), CKvException);
    EXPECT_FALSE(QFile::exists(missingFolder));
    // No valid clock value.
    const QString path = app.FilePath("Qrdb.db");
    EXPECT_THROW(CreateFreshDatabase(path, QDateTime()), CKvException);
    EXPECT_FALSE(QFile::exists(path));
}

// A file of version 8 gains the table that keeps a sale's remote payment,
// its sales kept.
TEST_F(SchemaTest, AFileOfVersionEightGainsTheRemotePaymentsOfSales)
{
    db().Execute(QStringLiteral("drop table WrtRemotePay"), QString());
    db().Execute(QStringLiteral("insert into WrtRecord (WrtIndex, MeterNo, State) values (100000001, 'M1', '待写')"),
                 QString());
    db().Execute(QStringLiteral("PRAGMA user_version = 8"), QString());
    EXPECT_EQ(UpdateSchemaVersion(db()), CurrentSchemaVersion());
    db().Execute(QStringLiteral("insert into WrtRemotePay (WrtIndex, PayIndex, Amount) values (100000001, 7, 50.5)"),
                 QString());
    EXPECT_EQ(Column(db(), "select WrtIndex || ',' || PayIndex || ',' || Amount from WrtRemotePay"),
              QStringList{"100000001,7,50.5"});
    EXPECT_EQ(Column(db(), "select State from WrtRecord"), QStringList{"待写"});
}

TEST(SchemaVersion, AnOlderFileIsBroughtUpWithItsRowsAndANewerOneIsLeftAlone)
{
    CTempAppDirectory app;
    // A file made before versions were kept: its tables and rows stay.
    auto db = OpenScratchDatabase(app.FilePath("old.db"), QStringLiteral(R"(
create table Client (ClientIndex integer primary key, ClientNo text collate nocase);
insert into Client values (1, 'u1');
insert into Client values (2, 'u2');
)"));
    EXPECT_EQ(ReadSchemaVersion(*db), 0);
    EXPECT_EQ(UpdateSchemaVersion(*db), CurrentSchemaVersion());
    EXPECT_EQ(ReadSchemaVersion(*db), CurrentSchemaVersion());
    EXPECT_EQ(UpdateSchemaVersion(*db), CurrentSchemaVersion()) << "a second run changes nothing";
    CAdoLease<CAdoRecordset> rs(db->AcquireRecordset());
    rs->Open(QStringLiteral("select count(*) as n from Client"));
    EXPECT_EQ(rs->GetFieldInt("n"), 2);
    EXPECT_EQ(db->GetTransDepth(), 0);

    // A file of a later program is not "brought down".
    auto newer = OpenScratchDatabase(app.FilePath("newer.db"), QStringLiteral("PRAGMA user_version = 99;"));
    EXPECT_EQ(UpdateSchemaVersion(*newer), 99);
    EXPECT_EQ(ReadSchemaVersion(*newer), 99);
}

namespace {

// A file as the release before version 9 left it: the plain index over the
// payments' sale, and the payments given ("WrtIndex:PayIndex" each).
void MakeVersion8Payments(CAdoConnection& db, const QStringList& payments)
{
    db.ExecuteScript(QStringLiteral("drop index ClientPayOnePerSale;\n"
                                    "create index ClientPaySale on ClientPay(WrtIndex);\n"
                                    "PRAGMA user_version = 8;\n"),
                     QString());
    for (const QString& payment : payments)
        db.Execute(QStringLiteral("insert into ClientPay (PayIndex, WrtIndex, TotFee) values (%1, %2, 40)")
                       .arg(payment.section(u':', 1), payment.section(u':', 0, 0)),
                   QString());
}

QStringList PaymentIndexes(CAdoConnection& db)
{
    return Column(db, QStringLiteral("select name from sqlite_master where type = 'index' and tbl_name = 'ClientPay' "
                                     "order by name"));
}

} // namespace

// Version 9 (above the release before, whose counters refuse a newer
// database): a sale takes one payment at most, kept by a unique index over the
// payment's sale in place of the plain one. A file that already holds a sale
// paid twice is brought up all the same, every payment kept, the plain index
// left; the problem names the sale until its payments are settled, and the
// unique index is made then.
TEST_F(SchemaTest, Version9KeepsASalesPaymentsToOneAndTellsOfASalePaidTwice)
{
    EXPECT_GT(CurrentSchemaVersion(), 8);
    EXPECT_EQ(PaymentIndexes(db()), QStringList{QStringLiteral("ClientPayOnePerSale")}) << "a fresh installation";

    MakeVersion8Payments(db(), {QStringLiteral("100000001:100000001"), QStringLiteral("100000002:100000002")});
    EXPECT_EQ(UpdateSchemaVersion(db()), CurrentSchemaVersion());
    EXPECT_EQ(PaymentIndexes(db()), QStringList{QStringLiteral("ClientPayOnePerSale")});
    EXPECT_EQ(PaymentsPerSaleProblem(db()), QString());
    EXPECT_THROW(
        db().Execute(QStringLiteral("insert into ClientPay (PayIndex, WrtIndex) values (100000003, 100000001)"),
                     QString()),
        CKvException);
    EXPECT_EQ(fresh.Count("select * from ClientPay"), 2);
}

TEST_F(SchemaTest, Version9LeavesASalePaidTwiceWithBothPaymentsAndTellsUntilItIsSettled)
{
    MakeVersion8Payments(db(), {QStringLiteral("100000001:100000001"), QStringLiteral("100000007:100000002"),
                                QStringLiteral("100000007:100000003")});
    EXPECT_EQ(UpdateSchemaVersion(db()), CurrentSchemaVersion()) << "the step does not refuse the file";
    EXPECT_EQ(PaymentIndexes(db()), QStringList{QStringLiteral("ClientPaySale")});
    EXPECT_EQ(fresh.Count("select * from ClientPay"), 3) << "both payments are evidence";
    const QString problem = PaymentsPerSaleProblem(db());
    EXPECT_TRUE(problem.startsWith(QStringLiteral("数据库中有售电记录收款不止一次（售电记录号：100000007）")))
        << problem.toStdString();
    EXPECT_EQ(PaymentIndexes(db()), QStringList{QStringLiteral("ClientPaySale")});

    // The administrator settles the sale: the next check makes the index.
    db().Execute(QStringLiteral("delete from ClientPay where PayIndex = 100000003"), QString());
    EXPECT_EQ(PaymentsPerSaleProblem(db()), QString());
    EXPECT_EQ(PaymentIndexes(db()), QStringList{QStringLiteral("ClientPayOnePerSale")});
}

namespace {

// Whether an index of the table leads with the column.
bool IndexLeadsWith(CAdoConnection& db, const QString& table, const QString& column)
{
    for (const QString& index : Column(db, QStringLiteral("select name from pragma_index_list('%1')").arg(table))) {
        const QStringList first =
            Column(db, QStringLiteral("select name from pragma_index_info('%1') where seqno = 0").arg(index));
        if (first.size() == 1 && first.first().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The indexes version 10 adds, each as the table and column it leads with:
// the fees of a sale in every fee table, the manual fees of a household (a
// card read) and the rows of a remote payment (its hold).
const char* const kVersion10Indexes[][3] = {
    {"FixFee", "WrtIndex", "FixFeeSale"},
    {"OtherItem", "WrtIndex", "OtherItemSale"},
    {"ManItem", "WrtIndex", "ManItemSale"},
    {"SubRead", "WrtIndex", "SubReadSale"},
    {"ManualFee", "WrtIndex", "ManualFeeSale"},
    {"ManualFee", "ClientNo", "ManualFeeClient"},
    {"WrtRemotePay", "PayIndex", "WrtRemotePayPayment"},
};

} // namespace

// Version 10 finds a sale's fees in every fee table by the sale, a
// household's manual fees by the household and a remote payment's rows by
// the payment, as a fresh file does, the rows kept; and it is above the
// release before (9), whose counters refuse a newer database: they decide a
// sale's open state, a remote payment's hold and a refund's payout in older
// ways.
TEST_F(SchemaTest, AFileOfVersionNineFindsEveryFeeBySaleAndIsAboveTheReleaseBefore)
{
    for (const auto& [table, column, index] : kVersion10Indexes)
        EXPECT_TRUE(IndexLeadsWith(db(), QString::fromLatin1(table), QString::fromLatin1(column)))
            << "a fresh file: " << table << "(" << column << ")";

    for (const auto& [table, column, index] : kVersion10Indexes)
        db().Execute(QStringLiteral("drop index if exists %1").arg(QString::fromLatin1(index)), QString());
    db().ExecuteScript(QStringLiteral("insert into OtherItem (FeeIndex, ClientNo, WrtIndex) values (1, 'u1', "
                                      "100000001);\n"
                                      "insert into ManualFee (ManualIndex, ClientNo, WrtIndex, State) values (1, "
                                      "'u1', 100000001, '未收费');\n"
                                      "PRAGMA user_version = 9;\n"),
                       QString());
    EXPECT_EQ(UpdateSchemaVersion(db()), CurrentSchemaVersion());
    EXPECT_GT(ReadSchemaVersion(db()), 9);
    for (const auto& [table, column, index] : kVersion10Indexes)
        EXPECT_TRUE(IndexLeadsWith(db(), QString::fromLatin1(table), QString::fromLatin1(column)))
            << table << "(" << column << ")";
    EXPECT_EQ(Column(db(), "select WrtIndex from OtherItem union all select WrtIndex from ManualFee"),
              (QStringList{"100000001", "100000001"}));
}
