/*
 * Tests dBASE table files. CDbfTable creates a file from a field list, appends records, marks them
 * deleted and reads rows back. The same files are opened as tables of a folder through a
 * CDbfEngine behind a CAdoConnection. The checks cover GBK text in the file, numbers shown to the
 * field's decimals, skipped deleted records, dropped NUL padding, field names matched without
 * regard to case, and errors for a missing table, a missing folder and a delete statement.
 */
#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CDbfEngine.h"
#include "CDbfTable.h"
#include "KvGbk.h"
#include "KvTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The last number is the decimal count: VALUSED's 2 is why 37.5 reads back as 37.50.
const QList<CDbfTable::Field> kSaleFields = {{QStringLiteral("BIAOHAO"), 'C', 20, 0},
                                             {QStringLiteral("VALCUR"), 'N', 10, 0},
                                             {QStringLiteral("VALUSED"), 'N', 12, 2},
                                             {QStringLiteral("OPERDATE"), 'C', 14, 0}};

} // namespace

TEST(DbfTable, RoundTripOfTextsNumbersRawFieldsAndDeletedRecords)
{
    QTemporaryDir dir;
    const QString path = CDbfTable::PathOf(dir.path(), QStringLiteral("ReadTempA"));
    {
        auto table = CDbfTable::Create(path, kSaleFields);
        table->AppendRecord({QStringLiteral("电表0001"), QStringLiteral("100"), QStringLiteral("37.5"),
                             QStringLiteral("20070315143005")});
        const int gone = table->AppendRecord(
            {QStringLiteral("00000002"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("20070315143005")});
        // AppendRecord returns the record's index; this is record 1, which IsDeleted checks below.
        table->MarkDeleted(gone);
        // A text that is no number goes into a numeric field as it stands.
        table->AppendRecord(
            {QStringLiteral("00000003"), QStringLiteral("12abc"), QStringLiteral("x"), QStringLiteral("2007")});
    }
    // Texts are GBK in the file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(GbkEncode(QStringLiteral("电表0001"))));

    auto table = CDbfTable::Open(path);
    EXPECT_EQ(table->FieldNames(), (QStringList{"BIAOHAO", "VALCUR", "VALUSED", "OPERDATE"}));
    // RecordCount includes the deleted record while ReadRows skips it: 3 against 2.
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_TRUE(table->IsDeleted(1));
    const QList<QStringList> rows = table->ReadRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"电表0001", "100", "37.50", "20070315143005"}));
    EXPECT_EQ(rows[1], (QStringList{"00000003", "12abc", "x", "2007"}));
}

// A field is read whole: a NUL inside a text stays (it once ended the text
// there, "12<NUL>34" read as "12"), the NULs a tool pads with after it go.
TEST(DbfTable, ATextIsReadWholeWithoutItsPadding)
{
    QTemporaryDir dir;
    const QString path = CDbfTable::PathOf(dir.path(), QStringLiteral("ReadTempA"));
    {
        auto table = CDbfTable::Create(path, kSaleFields);
        table->AppendRecord(
            {QStringLiteral("12~34"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2007~~~~~~~~~~")});
        table->AppendRecord(
            {QStringLiteral("56~~~~~~~~~~~~~~~~~~"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("~~")});
    }
    PutNulsForMarkers(path);
    auto table = CDbfTable::Open(path);
    const QList<QStringList> rows = table->ReadRows();
    ASSERT_EQ(rows.size(), 2);
    // "12", NUL, "34" keeps its inner NUL; "2007" with ten trailing NULs reads as "2007"; a field
    // of padding alone reads empty.
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("12") + QChar(0) + QStringLiteral("34"), "1", "1.00", "2007"}));
    EXPECT_EQ(rows[1], (QStringList{"56", "2", "2.00", ""}));
}

TEST(DbfTable, TheFolderIsAConnectionAndEachTableFileATable)
{
    CTempAppDirectory app;
    {
        auto table = CDbfTable::Create(CDbfTable::PathOf(app.Path(), QStringLiteral("ReadTempA")), kSaleFields);
        table->AppendRecord({QStringLiteral("00000001"), QStringLiteral("5"), QStringLiteral("1.25"),
                             QStringLiteral("20070315143005")});
    }
    CAdoConnection exchange;
    // The engine opens the folder named in Data Source, where each .dbf file is a table.
    exchange.OpenEngine(std::make_unique<CDbfEngine>(CDbfEngine::FolderOf(
                            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended "
                                           "Properties=dBASE IV")
                                .arg(app.Path()))),
                        0);
    CAdoLease<CAdoRecordset> rs(exchange.AcquireRecordset());
    rs->Open(QStringLiteral("select * from ReadTempA"));
    EXPECT_EQ(rs->GetRecordCount(), 1);
    // Field names match without regard to case.
    EXPECT_EQ(rs->GetFieldText(QStringLiteral("biaohao")), QStringLiteral("00000001"));
    EXPECT_EQ(rs->GetFieldText(QStringLiteral("VALUSED")), QStringLiteral("1.25"));

    // A missing table names itself; a folder that is not there does not open.
    const QString missing = ThrownText([&] { rs->Open(QStringLiteral("select * from ReadCB")); });
    EXPECT_TRUE(missing.contains(QStringLiteral("ReadCB.dbf"))) << missing.toStdString();
    EXPECT_FALSE(ThrownText([&] { CDbfEngine engine(app.Path() + QStringLiteral("/none")); }).isEmpty());
    // A delete statement on this connection throws with a message.
    EXPECT_FALSE(ThrownText([&] { exchange.Execute(QStringLiteral("delete from ReadTempA"), QString()); }).isEmpty());
}
