#include "CAdoConnection.h"
#include "CDbfTable.h"
#include "CDeviceLink.h"
#include "CHandRaw.h"
#include "CHandReadImport.h"
#include "CHandSaleImport.h"
#include "DeviceTestHelpers.h"
#include "KvExchangeTable.h"
#include "KvFreshDatabase.h"
#include "SysGlobals.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The sale machine's tool in the program folder, which is current.
class HandSaleImportTest : public FreshDatabaseTest
{
protected:
    HandSaleImportTest() : cwd(fresh.AppDir()) {}

    // Uploads through the stand-in with these sales and imports them.
    bool uploadAndImport(const QStringList& scenario)
    {
        InstallStandin(fresh.AppDir(), QStringLiteral("Gostrel"), scenario);
        CHandSaleLink link(1, QStringLiteral("红外手持机"), nullptr);
        EXPECT_TRUE(link.Upload());
        PutNulsForMarkers(CHandSaleImport::TablePath()); // a '~' written stands for a NUL
        sink.Clear();
        return CHandSaleImport::ImportSales(nullptr);
    }
    QString stagedMeters()
    {
        return fresh.Value(
            QStringLiteral("select group_concat(MeterNo) from (select MeterNo from HandRaw order by RawIndex)"));
    }

    CCurrentDirectory cwd;
};

TEST(HandSaleConversions, LeadingNumbersAndTheWriteTime)
{
    EXPECT_EQ(CHandSaleImport::LeadingInteger(QStringLiteral("   100")), 100);
    EXPECT_EQ(CHandSaleImport::LeadingInteger(QStringLiteral("12abc")), 12);
    EXPECT_EQ(CHandSaleImport::LeadingInteger(QStringLiteral("-7")), -7);
    EXPECT_EQ(CHandSaleImport::LeadingInteger(QStringLiteral("abc")), 0);
    EXPECT_EQ(CHandSaleImport::LeadingInteger(QStringLiteral("99999999999")), INT_MAX);
    EXPECT_DOUBLE_EQ(CHandSaleImport::LeadingNumber(QStringLiteral("  37.50")), 37.5);
    EXPECT_DOUBLE_EQ(CHandSaleImport::LeadingNumber(QStringLiteral(".5kg")), 0.5);
    EXPECT_DOUBLE_EQ(CHandSaleImport::LeadingNumber(QStringLiteral("x")), 0.0);

    EXPECT_EQ(CHandSaleImport::ParseOperDate(QStringLiteral("20070315143005")),
              QDateTime(QDate(2007, 3, 15), QTime(14, 30, 5)));
    for (const char* bad :
         {"", "2007031514300", "200703151430055", "20071315143005", "2007-03-15 14:3", "2007031514300x"})
        EXPECT_FALSE(CHandSaleImport::ParseOperDate(QString::fromLatin1(bad)).isValid()) << bad;
}

TEST_F(HandSaleImportTest, EachSaleIsStagedWithItsConvertedFigures)
{
    ASSERT_TRUE(uploadAndImport({
        "sale= 0 |9|9|9|9|20070315143005",
        "sale=00001234|100|3|100|37.5|20070315143005",
        "sale=00009999|1|1|1|1|20070315143005|deleted",
        "sale= 00005678 |12abc|x|50|12.34|20070316080000",
        "sale=00004444|1|1|1|1|2007031|",
    }));
    CHandRawList staged;
    staged.LoadAll();
    ASSERT_EQ(staged.GetCount(), 3);
    const CHandRaw* first = staged.At(0);
    EXPECT_EQ(first->GetMeterNo(), QStringLiteral("00001234"));
    EXPECT_EQ(first->GetWrtValue(), 100);
    EXPECT_EQ(first->GetWrtNum(), 3);
    EXPECT_EQ(first->GetAccuBuy(), 100);
    EXPECT_DOUBLE_EQ(first->GetAccuUse(), 37.5);
    EXPECT_DOUBLE_EQ(first->GetAccuRemain(), 62.5);
    EXPECT_EQ(first->GetLimitValue(), QStringLiteral("200A"));
    EXPECT_EQ(first->GetAlarmShold(), 30);
    EXPECT_EQ(first->GetCloseShold(), 20);
    EXPECT_EQ(first->GetOpMode(), QStringLiteral("手持机"));
    EXPECT_EQ(first->GetWrtTime(), QDateTime(QDate(2007, 3, 15), QTime(14, 30, 5)));

    const CHandRaw* second = staged.At(1);
    EXPECT_EQ(second->GetMeterNo(), QStringLiteral("00005678"));
    EXPECT_EQ(second->GetWrtValue(), 12);
    EXPECT_EQ(second->GetWrtNum(), 0);
    EXPECT_DOUBLE_EQ(second->GetAccuRemain(), 50 - 12.34);

    // The card of the row without a valid write time was written all the same:
    // the sale is staged with the time of the upload, and named.
    const CHandRaw* third = staged.At(2);
    EXPECT_EQ(third->GetMeterNo(), QStringLiteral("00004444"));
    EXPECT_EQ(third->GetWrtTime(), GetServerTime());
    EXPECT_EQ(sink.Texts(), QStringList{"以下电表的售电数据写卡时间无效，已按本次上传时间导入，请核对：00004444"});
}

TEST_F(HandSaleImportTest, WhatEndsTheImport)
{
    // An empty table: false without a message of its own.
    EXPECT_FALSE(uploadAndImport({"table=empty"}));
    EXPECT_TRUE(sink.Texts().isEmpty());

    // No table: the failure names it and ends the command.
    InstallStandin(fresh.AppDir(), QStringLiteral("Gostrel"), {"table=none"});
    CHandSaleImport::RemoveExchangeTable();
    EXPECT_TRUE(ThrownText([] { CHandSaleImport::ImportSales(nullptr); }).contains(QStringLiteral("ReadTempA")));
    // Neither an empty table nor a missing one leaves a copy.
    EXPECT_TRUE(KeptExchangeTables(fresh.AppDir(), CHandSaleImport::TableName()).isEmpty());

    // A folder that cannot be read: the connection does not open.
    SetAppDirectory(fresh.AppDir() + QStringLiteral("/gone"));
    EXPECT_FALSE(CHandSaleImport::ImportSales(nullptr));
    SetAppDirectory(fresh.AppDir());
    EXPECT_EQ(sink.Texts(), QStringList{"无法读取售电数据！"});
}

TEST_F(HandSaleImportTest, AFailingInsertStagesNoRowOfTheUpload)
{
    db().Execute(QStringLiteral("create trigger RefuseBad before insert on HandRaw when new.MeterNo = 'BAD' "
                                "begin select raise(abort, 'refused'); end"),
                 QString());
    const QString text = ThrownText([&] {
        uploadAndImport({"sale=00000001|1|1|1|1|20070315143005", "sale=BAD|1|1|1|1|20070315143005",
                         "sale=00000003|1|1|1|1|20070315143005"});
    });
    EXPECT_TRUE(text.startsWith(QStringLiteral("向数据库增加售电数据时发生错误！"))) << text.toStdString();
    EXPECT_EQ(fresh.Count(QStringLiteral("select * from HandRaw")), 0);
    const QStringList kept = KeptExchangeTables(fresh.AppDir(), CHandSaleImport::TableName());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(text.contains(
        QStringLiteral("本次上传的售电数据均未导入，已保留在文件%1中").arg(QDir::toNativeSeparators(kept[0]))))
        << text.toStdString();
}

TEST_F(HandSaleImportTest, StagedRowsAreDeletedOnlyThroughTheirOwnList)
{
    ASSERT_TRUE(uploadAndImport({"sale=00000001|1|1|1|1|20070315143005", "sale=00000002|1|1|1|1|20070315143005"}));
    CHandRawList staged, other;
    staged.LoadAll();
    other.LoadAll();
    EXPECT_EQ(ThrownText([&] { staged.DeleteRecord(other.At(0)); }),
              QStringLiteral("从数据库删除原始抄表时发生位置错误！"));
    EXPECT_EQ(fresh.Count(QStringLiteral("select * from HandRaw")), 2);
    staged.DeleteRecord(staged.At(0));
    EXPECT_EQ(staged.GetCount(), 1);
    EXPECT_EQ(fresh.Value(QStringLiteral("select MeterNo from HandRaw")), QStringLiteral("00000002"));
}

// The machine has written every card of the upload: a row with a figure out
// of range, or with a NUL inside its meter number (once read as the meter
// before it), is left out and named, every other sale is staged, and the
// table is kept for the refused row where no later upload replaces it.
TEST_F(HandSaleImportTest, ARowOutOfRangeIsLeftOutAndTheOtherSalesAreStaged)
{
    const struct
    {
        const char* bad;
        const char* column;
        const char* value;
        const char* refusal = "超出范围";
    } cases[] = {
        {"sale=00000002|9999999999|1|1|1|20070315143005", "VALCUR", "9999999999"},
        {"sale=00000002|1|9999999999|1|1|20070315143005", "TIMES", "9999999999"},
        {"sale=00000002|1|1|9999999999|1|20070315143005", "VALALL", "9999999999"},
        {"sale=00000002|1|1|1|9e999|20070315143005", "VALUSED", "9e999"},
        {"sale=12~34|1|1|1|1|20070315143005", "BIAOHAO", "12<U+0000>34", "含有控制字符"},
        // A negative amount would be a paid sale of a negative sum; a write
        // time years ahead is none the machine made.
        {"sale=00000002|-80|1|1|1|20070315143005", "VALCUR", "-80", "为负数"},
        {"sale=00000002|1|1|1|1|20991231120000", "OPERDATE", "20991231120000", "晚于本次上传时间"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        db().Execute(QStringLiteral("delete from HandRaw"), QString());
        for (const QString& kept : KeptExchangeTables(fresh.AppDir(), CHandSaleImport::TableName()))
            QFile::remove(kept);
        EXPECT_TRUE(uploadAndImport({"sale=00000001|1|1|1|1|20070315143005", QString::fromUtf8(c.bad),
                                     "sale=00000003|1|1|1|1|20070315143005"}));
        EXPECT_EQ(stagedMeters(), QStringLiteral("00000001,00000003"));
        const QStringList kept = KeptExchangeTables(fresh.AppDir(), CHandSaleImport::TableName());
        ASSERT_EQ(kept.size(), 1);
        ASSERT_EQ(sink.Texts().size(), 1);
        const QString text = sink.Texts()[0];
        EXPECT_TRUE(text.contains(QStringLiteral("已导入2条")) && text.contains(QStringLiteral("以下1条未导入")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("第2行的%1%2：\"%3\"").arg(c.column, c.refusal, c.value)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(kept[0]))) << text.toStdString();
        EXPECT_EQ(ReadFileBytes(kept[0]), ReadFileBytes(CHandSaleImport::TablePath()));
        CHandSaleImport::RemoveExchangeTable(); // as the next upload does
        EXPECT_TRUE(QFile::exists(kept[0]));
    }
}

// The same field sale twice in one upload, uploaded again while staged, or
// uploaded again once archived is one sale: the second copy is refused and
// named, and the sales around it are staged. A sale that differs in any of
// meter, write number, amount or time is another sale.
TEST_F(HandSaleImportTest, TheSameSaleUploadedTwiceIsStagedOnceAndTheCopyNamed)
{
    const QString sale = QStringLiteral("sale=00000001|80|5|200|10|20070315143005");
    const QString named = QStringLiteral("电表00000001的售电（第5次写卡，80度，2007-03-15 14:30:05）");
    ASSERT_TRUE(uploadAndImport({sale, QStringLiteral("sale=00000002|80|5|200|10|20070315143005"), sale,
                                 QStringLiteral("sale=00000001|80|6|280|10|20070315143005"),
                                 QStringLiteral("sale=00000001|81|5|200|10|20070315143005"),
                                 QStringLiteral("sale=00000001|80|5|200|10|20070315143006")}));
    EXPECT_EQ(stagedMeters(), QStringLiteral("00000001,00000002,00000001,00000001,00000001"));
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_TRUE(sink.Texts()[0].contains(QStringLiteral("以下1条未导入")) &&
                sink.Texts()[0].contains(QStringLiteral("售电数据第3行与第1行重复：") + named))
        << sink.Texts()[0].toStdString();

    // Uploaded again while the first copy waits to be archived.
    CHandSaleImport::RemoveExchangeTable();
    EXPECT_FALSE(uploadAndImport({sale}));
    EXPECT_EQ(fresh.Count(QStringLiteral("select * from HandRaw where MeterNo = '00000001'")), 4);
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_TRUE(sink.Texts()[0].contains(QStringLiteral("售电数据第1行与已导入待归档的售电重复：") + named))
        << sink.Texts()[0].toStdString();

    // Uploaded again once recorded (the staged copy archived).
    db().Execute(QStringLiteral("delete from HandRaw"), QString());
    db().Execute(QStringLiteral("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtNum, WrtValue, OpMode, "
                                "State, WrtTime) values(100000001, '00000001', 1, 5, 80, '手持机', '收讫', "
                                "'2007-03-15 14:30:05')"),
                 QString());
    CHandSaleImport::RemoveExchangeTable();
    EXPECT_FALSE(uploadAndImport({sale}));
    EXPECT_EQ(stagedMeters(), QString());
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_TRUE(sink.Texts()[0].contains(QStringLiteral("售电数据第1行与已记录的售电重复：") + named))
        << sink.Texts()[0].toStdString();
}

TEST_F(HandSaleImportTest, EveryRefusedRowIsNamedAndAnUploadOfRefusedRowsOnlyStagesNothing)
{
    // Each refused figure of a row is named; the sales around them are staged.
    ASSERT_TRUE(
        uploadAndImport({"sale=00000001|9999999999|1|1|1|20070315143005", "sale=00000002|1|1|1|1|20070315143005",
                         "sale=00000003|1|9999999999|1|9e999|20070315143005", "sale=00000004|1|1|1|1|2007"}));
    EXPECT_EQ(stagedMeters(), QStringLiteral("00000002,00000004"));
    ASSERT_EQ(sink.Texts().size(), 2);
    const QString text = sink.Texts()[0];
    for (const char* named : {"已导入2条，以下2条未导入", "第1行的VALCUR", "第3行的TIMES", "第3行的VALUSED"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(named))) << named << " " << text.toStdString();
    EXPECT_EQ(sink.Texts()[1],
              QStringLiteral("以下电表的售电数据写卡时间无效，已按本次上传时间导入，请核对：00000004"));

    // Nothing left to stage: false, and a long list is cut short; the copy
    // holds every row.
    db().Execute(QStringLiteral("delete from HandRaw"), QString());
    QStringList scenario;
    for (int i = 1; i <= 25; ++i)
        scenario << QStringLiteral("sale=%1|9999999999|1|1|1|20070315143005").arg(i, 8, 10, QChar(u'0'));
    EXPECT_FALSE(uploadAndImport(scenario));
    EXPECT_EQ(stagedMeters(), QString());
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_TRUE(sink.Texts()[0].contains(QStringLiteral("已导入0条，以下25条未导入")));
    EXPECT_TRUE(sink.Texts()[0].contains(QStringLiteral("第20行")));
    EXPECT_FALSE(sink.Texts()[0].contains(QStringLiteral("第21行")));
    EXPECT_TRUE(sink.Texts()[0].contains(QStringLiteral("其余5项未列出")));
    EXPECT_EQ(KeptExchangeTables(fresh.AppDir(), CHandSaleImport::TableName()).size(), 2);
}

// An import that stages every sale keeps no copy of its own, and leaves the
// copies kept by earlier imports as they are.
TEST_F(HandSaleImportTest, AWholeImportKeepsNoCopyAndLeavesOlderCopies)
{
    const QString older = CDbfTable::PathOf(fresh.AppDir(), QStringLiteral("ReadTempA_20000101000000"));
    WriteFileBytes(older, "an earlier refused upload");
    ASSERT_TRUE(uploadAndImport({"sale=00000001|1|1|1|1|20070315143005", "sale=00000002|1|1|1|1|20070315143005"}));
    EXPECT_EQ(stagedMeters(), QStringLiteral("00000001,00000002"));
    EXPECT_TRUE(sink.Texts().isEmpty());
    EXPECT_EQ(KeptExchangeTables(fresh.AppDir(), CHandSaleImport::TableName()), QStringList{older});
    EXPECT_EQ(ReadFileBytes(older), QByteArray("an earlier refused upload"));
}

TEST_F(HandSaleImportTest, AnUnreadableExchangeTableSaysWhatIsWrongWithIt)
{
    // A table of two records cut short by a few bytes.
    const QString scratch = QDir(fresh.AppDir()).filePath(QStringLiteral("scratch.dbf"));
    {
        auto table = CDbfTable::Create(scratch, {{QStringLiteral("BIAOHAO"), 'C', 20, 0}});
        table->AppendRecord({QStringLiteral("00000001")});
        table->AppendRecord({QStringLiteral("00000002")});
    }
    QFile file(scratch);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray cut = file.readAll().chopped(6);

    const struct
    {
        const char* name;
        QByteArray bytes;
        QStringList said; // one of these
    } contents[] = {
        {"empty", QByteArray(), {"数据表文件是空的"}},
        {"no table", QByteArray("This is no dBASE table, only a line of text.\r\n"), {"已损坏或不是dBASE表", "不完整"}},
        {"cut short", cut, {"数据表文件不完整（应有2条记录）"}},
    };
    const struct
    {
        QString table;
        std::function<void()> import;
    } importers[] = {
        {CHandSaleImport::TableName(), [] { CHandSaleImport::ImportSales(nullptr); }},
        {CHandReadImport::TableName(), [] { CHandReadImport::ImportReadings(nullptr); }},
    };
    for (const auto& importer : importers) {
        for (const auto& c : contents) {
            SCOPED_TRACE((importer.table + u' ' + QString::fromLatin1(c.name)).toStdString());
            const QString path = ExchangeTablePath(importer.table);
            WriteFileBytes(path, c.bytes);
            for (const QString& kept : KeptExchangeTables(fresh.AppDir(), importer.table))
                QFile::remove(kept);
            const QString text = ThrownText(importer.import);
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
            // The copy was made before the table was opened, and is named.
            const QStringList kept = KeptExchangeTables(fresh.AppDir(), importer.table);
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(ReadFileBytes(kept[0]), c.bytes);
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(kept[0]))) << text.toStdString();
            EXPECT_TRUE(std::any_of(c.said.begin(), c.said.end(), [&](const QString& s) { return text.contains(s); }))
                << text.toStdString();
        }
    }
    EXPECT_EQ(fresh.Count(QStringLiteral("select * from HandRaw")), 0);
    EXPECT_EQ(fresh.Count(QStringLiteral("select * from HandReadRaw")), 0);
}

} // namespace
