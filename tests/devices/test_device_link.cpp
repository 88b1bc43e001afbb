/*
 * Tests the links to the sale machine, meter reader and programmer tools without running them:
 * CFakeToolRunner records each start and may write the answer file Drossel.dat in the tool's
 * place. The fixture puts empty tool files in a fresh program folder and makes it current. The
 * tests check each command line, how the first line of the answer becomes the result, the answer
 * kept, the box shown (sink's texts), and which link returns to the program folder before starting
 * its tool.
 */
#include "CDeviceLink.h"
#include "CSysPara.h"
#include "DeviceTestHelpers.h"
#include "KvFreshDatabase.h"
#include "KvGbk.h"
#include "SysGlobals.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

class DeviceLinkTest : public FreshDatabaseTest
{
protected:
    // cwd is built before the body runs, so the tool files and answers written next are in the
    // current directory where "./Gostrel" and the others are looked up.
    DeviceLinkTest() : cwd(fresh.AppDir())
    {
        // The tools only need to exist: the runner seam stands in for them.
        for (const char* tool : {"Gostrel", "Lumvex", "Fennick"})
            WriteFileBytes(QDir(fresh.AppDir()).filePath(QString::fromLatin1(tool)), "#!/bin/sh\n");
    }
    // The machine code is set on shared local parameters; clearing it stops a code set in one test
    // from reaching the next.
    ~DeviceLinkTest() override { GetLocalSysPara()->SetMachineCode(QString()); }

    QString answerPath(const char* name) const { return QDir(fresh.AppDir()).filePath(QString::fromLatin1(name)); }

    CCurrentDirectory cwd;
};

TEST_F(DeviceLinkTest, CommandLinesCarryPortAndTheStationsCodeReadAnew)
{
    // Each start writes the answer "OK", so both calls succeed.
    CFakeToolRunner runner([this] { WriteFileBytes(answerPath("Drossel.dat"), "OK\r\n"); });
    GetLocalSysPara()->SetMachineCode(QStringLiteral("A07"));
    CHandSaleLink com5(5, QStringLiteral("IC手持机"), nullptr);
    EXPECT_TRUE(com5.Download());
    // Clearing the code between the two links shows the second start gets the present code, not
    // the one used before.
    GetLocalSysPara()->SetMachineCode(QString());
    CHandSaleLink none(-1 + 1, QStringLiteral("红外手持机"), nullptr);
    EXPECT_TRUE(none.Upload());

    ASSERT_EQ(runner.Starts().size(), 2u);
    EXPECT_EQ(runner.Starts()[0].program, QStringLiteral("./Gostrel"));
    // Download runs with "D", upload with "U", then the port, then the code.
    EXPECT_EQ(runner.Starts()[0].arguments, (QStringList{"D", "5", "A07"}));
    // An unset code is still the third argument, empty.
    EXPECT_EQ(runner.Starts()[1].arguments, (QStringList{"U", "0", ""}));
    EXPECT_EQ(sink.Texts(), (QStringList{"OK", "OK"}));
    EXPECT_EQ(sink.Messages()[0].caption, QStringLiteral("提示"));
}

TEST_F(DeviceLinkTest, TheFirstLineOfTheAnswerIsShownAndJudged)
{
    struct Case
    {
        const char* name;
        std::optional<QByteArray> answer; // none: no answer file
        bool result;
        const char* kept;   // the answer kept by the link
        const char* shown;  // the box; null: none
        const char* thrown; // null: nothing thrown
    };
    // The first line is GBK-encoded and holds upper-case ERROR; the link must decode it to show it
    // whole.
    const QByteArray gbkError = GbkEncode(QStringLiteral("写卡ERROR：通讯超时")) + "\r\nsecond\r\n";
    // By these cases, upper-case ERROR anywhere in the first line fails and keeps just "ERROR",
    // lower-case passes, an empty first line passes though a later line says ERROR, and a
    // zero-length or absent file throws with no box.
    const Case cases[] = {
        {"success", GbkEncode(QStringLiteral("下载成功\r\n")), true, "下载成功", "下载成功", nullptr},
        {"error inside", QByteArray("port 3: ERROR 12\r\n"), false, "ERROR", "port 3: ERROR 12", nullptr},
        {"lower case", QByteArray("error 12\r\n"), true, "error 12", "error 12", nullptr},
        {"gbk line", gbkError, false, "ERROR", "写卡ERROR：通讯超时", nullptr},
        {"empty first line", QByteArray("\r\nERROR\r\n"), true, "", "", nullptr},
        {"no line break", QByteArray("OK"), true, "OK", "OK", nullptr},
        {"zero length", QByteArray(), false, "", nullptr, "打开接口数据文件失败！"},
        {"no file", std::nullopt, false, "", nullptr, "找不到接口数据文件: ./Drossel.dat!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.Clear();
        // Removed first so a case whose tool writes nothing does not find the previous case's
        // answer.
        QFile::remove(answerPath("Drossel.dat"));
        CFakeToolRunner runner([&] {
            if (c.answer)
                WriteFileBytes(answerPath("Drossel.dat"), *c.answer);
        });
        CHandSaleLink link(1, QStringLiteral("红外手持机"), nullptr);
        bool result = false;
        const QString thrown = ThrownText([&] { result = link.Upload(); });
        EXPECT_EQ(thrown, QString::fromUtf8(c.thrown ? c.thrown : ""));
        // When something is thrown, result keeps its false start, so it is judged only otherwise.
        if (!c.thrown) {
            EXPECT_EQ(result, c.result);
        }
        EXPECT_EQ(link.GetAnswer(), QString::fromUtf8(c.kept));
        EXPECT_EQ(sink.Texts(), c.shown ? QStringList{QString::fromUtf8(c.shown)} : QStringList{});
    }
}

TEST_F(DeviceLinkTest, AnOldAnswerIsJudgedAgainWhenTheToolWritesNone)
{
    CFakeToolRunner runner; // the tool writes nothing this time
    // Written before the call, so with no new answer this old one is read and its ERROR makes the
    // download fail.
    WriteFileBytes(answerPath("Drossel.dat"), "ERROR: no device\r\n");
    CProgrammerLink link(2, nullptr);
    EXPECT_FALSE(link.Download());
    EXPECT_EQ(sink.Texts(), QStringList{"ERROR: no device"});
    EXPECT_EQ(runner.Starts()[0].program, QStringLiteral("./Fennick"));
}

TEST_F(DeviceLinkTest, OnlyTheSaleMachineLinkStaysInAnotherCurrentDirectory)
{
    QTemporaryDir elsewhere;
    CCurrentDirectory moved(elsewhere.path());

    // The sale machine's tool is looked up where the current directory is.
    CHandSaleLink sale(1, QStringLiteral("红外手持机"), nullptr);
    // The tool is missing from the other directory, so the link throws before any start.
    EXPECT_EQ(ThrownText([&] { sale.Download(); }), QStringLiteral("找不到指定的运行程序: ./Gostrel！"));

    // The meter reader returns to the program folder first.
    CFakeToolRunner runner;
    CMeterReaderLink reader(1, QStringLiteral("红外手持机"), nullptr);
    // The start is recorded, but the fake tool writes no Lumvex.dat, so the reader then throws.
    EXPECT_EQ(ThrownText([&] { reader.Upload(); }), QStringLiteral("找不到接口数据文件: ./Lumvex.dat!"));
    ASSERT_EQ(runner.Starts().size(), 1u);
    // Compared as QDir so two spellings of the same folder match.
    EXPECT_EQ(QDir(runner.Starts()[0].directory), QDir(fresh.AppDir()));
    EXPECT_TRUE(sink.Texts().isEmpty());
}

} // namespace
