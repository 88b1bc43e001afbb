/*
 * Drives the hand-reader dialogs on screen. CHandReadDlg picks a port and runs the tool installed
 * by InstallStandin to download or upload; an upload stages readings in HandReadRaw and opens
 * CHandReadArchiveDlg on them. That dialog lists the staged readings and deletes them or archives
 * them into HandRead and HandReadBase. Buttons are found by control id and clicked, modal windows
 * are handled in order by CModalScript actions, and messages and queued answers pass through the
 * fixture's sink. Each scenario line given to InstallStandin sets what the tool answers or writes.
 */
#include "../../framework/ui/KvUiTestUtil.h"
#include "../../framework/ui/KvShownTextCheck.h"
#include "../DeviceTestHelpers.h"
#include "../ReadingTestData.h"
#include "CHandReadArchiveDlg.h"
#include "CHandReadDlg.h"
#include "CHandSaleArchive.h"
#include "CKvComboBox.h"
#include "CKvExtList2.h"
#include "CMainFrame.h"
#include "CSysPara.h"
#include "KvDeviceCommands.h"
#include "KvFreshDatabase.h"
#include "KvMainCommands.h"
#include "KvModalScript.h"
#include "SysGlobals.h"
#include "UploadArchiveSeen.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void clickControl(QWidget* dialog, int id)
{
    // ASSERT_NE returns only from this helper, so on a missing button the caller keeps running
    // after the failure is reported.
    auto* button = dialog->findChild<QPushButton*>(CKvDialog::ControlName(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The meter reader's dialog, shown, with the program folder current.
class HandReadDlgTest : public FreshDatabaseTest
{
protected:
    // cwd is declared before dialog, and members initialise in declaration order, so the program
    // folder is current before the dialog is built.
    HandReadDlgTest() : cwd(fresh.AppDir()), dialog(nullptr, QStringLiteral("电表抄表器管理"))
    {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    void click(int id) { clickControl(&dialog, id); }
    CKvComboBox* ports() { return dialog.findChild<CKvComboBox*>(CKvDialog::ControlName(1136)); }
    // The port stored in the local settings under BravikCom, read afresh on each call.
    int storedPort() { return GetLocalSysPara()->GetIntPara(QStringLiteral("BravikCom")); }
    QString stagedMeters()
    {
        // Staged meter numbers in insertion order, comma-separated, or an empty text when nothing
        // is staged.
        return fresh.Value(QStringLiteral("select group_concat(MeterNo) from (select MeterNo from HandReadRaw "
                                          "order by RawIndex)"));
    }
    // Returns what UploadToArchive saw of the archive dialog it reached, namely its caption and
    // row count.
    ArchiveSeen uploadToArchive() { return UploadToArchive<CHandReadArchiveDlg>(&dialog); }

    CCurrentDirectory cwd;
    CHandReadDlg dialog;
};

// The archive dialog on the staged readings, shown.
class HandReadArchiveDlgTest : public FreshDatabaseTest
{
protected:
    HandReadArchiveDlgTest() { AddArchivePrices(db()); }

    void open()
    {
        // The staged rows are loaded before the dialog is built, so tests must stage their rows
        // before calling open.
        staged.LoadAll();
        dialog = std::make_unique<CHandReadArchiveDlg>(nullptr, QStringLiteral("上传数据"), &staged);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void click(int id) { clickControl(dialog.get(), id); }
    CKvExtList2* list() { return dialog->GetRowList(); }
    int stagedRows() { return fresh.Count(QStringLiteral("select * from HandReadRaw")); }

    // Declared before dialog, so it is destroyed after the dialog that was given its address.
    CHandReadRawList staged;
    std::unique_ptr<CHandReadArchiveDlg> dialog;
};

TEST_F(HandReadDlgTest, DownloadsWithoutAQuestionAndOnlyTheCloseBoxStoresThePort)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("电表抄表器管理"));
    // Twenty port choices, with com1 chosen at first.
    EXPECT_EQ(ports()->count(), 20);
    EXPECT_EQ(ports()->currentText(), QStringLiteral("com1"));

    // The tool gets no scenario lines; its calls are read back from standins.log.
    InstallStandin(fresh.AppDir(), QStringLiteral("Lumvex"), {});
    // Index 4 passes [5] to the tool, and index 6 later shows as com7, so the tool gets the index
    // plus one.
    ports()->setCurrentIndex(4);
    // The download shows one success message and asks nothing beforehand.
    click(1018);
    EXPECT_EQ(sink.Texts(), QStringList{"下载成功"});
    EXPECT_TRUE(ReadFileText(QDir(fresh.AppDir()).filePath("standins.log")).contains("Lumvex [D] [5] []"));

    // This button hides the dialog without storing the port, so the setting stays 0.
    click(1001);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(storedPort(), 0);
    dialog.show();
    ports()->setCurrentIndex(6);
    // Closing the dialog stores the chosen index, 6.
    dialog.close();
    EXPECT_EQ(storedPort(), 6);

    CHandReadDlg again(nullptr, QStringLiteral("电表抄表器管理"));
    // EnsureInitialised fills the controls of a dialog that is never shown, so the stored index 6
    // shows as com7.
    again.EnsureInitialised();
    EXPECT_EQ(again.findChild<CKvComboBox*>(CKvDialog::ControlName(1136))->currentText(), QStringLiteral("com7"));
}

TEST_F(HandReadDlgTest, AnUploadStagesTheReadingsAndOpensTheirArchive)
{
    // Two readings whose meter numbers 1001 and 1002 are staged padded to eight digits.
    InstallStandin(fresh.AppDir(), QStringLiteral("Lumvex"),
                   {"reading=1001|26-12-09 10:45|500|20|150", "reading=1002|26-12-09 10:50|300|10|80.5"});
    const ArchiveSeen seen = uploadToArchive();
    EXPECT_EQ(sink.Texts(), QStringList{"上传成功"});
    EXPECT_EQ(seen.caption, QStringLiteral("上传数据"));
    EXPECT_EQ(seen.rows, 2);
    EXPECT_EQ(stagedMeters(), QStringLiteral("00001001,00001002"));
}

// A figure that is no number ends the upload at its row; the readings before
// it show in the archive at the next upload command, and the table is kept
// for the rest.
TEST_F(HandReadDlgTest, AFigureThatIsNoNumberEndsTheUploadAndTheRowsBeforeItWaitForTheArchive)
{
    InstallStandin(fresh.AppDir(), QStringLiteral("Lumvex"),
                   {"reading=1001|26-12-09 10:45|500|20|150", "reading=1002|26-12-09 10:50|5x|10|80.5",
                    "reading=1003|26-12-09 10:55|300|10|80.5"});
    {
        // The script has no actions, so a Handled() of 0 shows that no modal window came up after
        // the failure.
        CModalScript none;
        click(1017);
        EXPECT_EQ(none.Handled(), 0); // no archive after the failure
    }
    const QString kept =
        RefusedUploadCopy(sink.Texts(), fresh.AppDir(), QStringLiteral("ReadCB"), QStringLiteral("ZONGM"));
    ASSERT_FALSE(kept.isEmpty()) << sink.Texts().join(u'|').toStdString();
    // The second message counts the one reading staged before the bad figure.
    EXPECT_TRUE(sink.Texts()[1].contains(QStringLiteral("已导入1条"))) << sink.Texts()[1].toStdString();
    EXPECT_EQ(stagedMeters(), QStringLiteral("00001001"));
    // The kept table's bytes are compared after the next upload to show that it was left
    // untouched.
    const QByteArray rest = ReadFileBytes(kept);

    // The next upload shows what waits instead of starting the tool.
    sink.Clear();
    // With the log removed, its absence below shows that the tool did not run again.
    QFile::remove(QDir(fresh.AppDir()).filePath("standins.log"));
    const ArchiveSeen seen = uploadToArchive();
    // Readings still staged make the upload open their archive under a different caption instead.
    EXPECT_EQ(sink.Texts(), QStringList{"上次上传的抄表数据尚有未归档的！"});
    EXPECT_EQ(seen.caption, QStringLiteral("归档抄表记录"));
    EXPECT_EQ(seen.rows, 1);
    EXPECT_FALSE(QFile::exists(QDir(fresh.AppDir()).filePath("standins.log")));
    EXPECT_EQ(ReadFileBytes(kept), rest); // the rest stays as it came
}

TEST_F(HandReadDlgTest, UploadsThatStopBeforeTheArchive)
{
    struct Case
    {
        const char* name;
        QStringList scenario;
        QStringList shown;
    };
    // A tool error shows only its own text, even though a reading follows it. An empty table is
    // reported as an upload success followed by a conversion failure. Neither case stages
    // anything.
    const Case cases[] = {
        {"tool error", {"answer=ERROR: 无应答", "reading=1001|26-12-09 10:45|500|20|150"}, {"ERROR: 无应答"}},
        {"empty table", {"table=empty"}, {"上传成功", "数据转换失败"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.Clear();
        InstallStandin(fresh.AppDir(), QStringLiteral("Lumvex"), c.scenario);
        click(1017);
        EXPECT_EQ(sink.Texts(), c.shown);
        EXPECT_EQ(stagedMeters(), QString());
    }
}

TEST_F(HandReadDlgTest, AStaleTableIsNotStagedAgain)
{
    InstallStandin(fresh.AppDir(), QStringLiteral("Lumvex"), {"reading=1001|26-12-09 10:45|500|20|150"});
    CModalScript script;
    // The archive dialog opened by the upload is closed at once, which leaves its reading staged.
    script.Then([](QWidget* w) { w->close(); });
    click(1017);
    ASSERT_EQ(stagedMeters(), QStringLiteral("00001001"));
    // Clearing the staged rows keeps the next upload from opening their archive, so only fresh
    // staging is checked below.
    db().Execute(QStringLiteral("delete from HandReadRaw"), QString());

    // This time the tool answers but writes no table.
    InstallStandin(fresh.AppDir(), QStringLiteral("Lumvex"), {"table=none"});
    sink.Clear();
    click(1017);
    EXPECT_EQ(stagedMeters(), QString());
    // The second message carries the error caption and names ReadCB, and nothing from the earlier
    // table is staged again.
    ASSERT_EQ(sink.Messages().size(), 2u);
    EXPECT_EQ(sink.Messages()[1].caption, QStringLiteral("错误"));
    EXPECT_TRUE(sink.Messages()[1].text.contains(QStringLiteral("ReadCB")));
}

TEST_F(HandReadArchiveDlgTest, ListsTheStagedReadings)
{
    // One reading for meter 00000001 with 12.5 used.
    StageReading(QStringLiteral("00000001"), 12.5);
    open();
    ASSERT_EQ(list()->GetColumnCount(), 5);
    QStringList headers, texts;
    for (int c = 0; c < 5; ++c) {
        headers << list()->horizontalHeaderItem(c)->text();
        texts << list()->GetItemText(0, c);
    }
    EXPECT_EQ(headers, (QStringList{"电表编号", "累计购电", "累计用电", "累计剩余", "抄表时间"}));
    // The remainder 487.50 is the purchased 500 less the 12.50 used; figures show two decimals and
    // the time shows seconds.
    EXPECT_EQ(texts, (QStringList{"00000001", "500", "12.50", "487.50", "2026-12-09 10:45:00"}));
    // The list row carries the staged object itself, not a copy.
    EXPECT_EQ(list()->GetRowObject(0), staged.At(0));
}

// The upload list shows its readings whole: the reading time to the second,
// large figures, every heading.
TEST_F(HandReadArchiveDlgTest, TheColumnsShowTheirWholeTexts)
{
    // A twelve-digit meter number and a six-digit figure check that the columns are wide enough.
    StageReading(QStringLiteral("000000012345"), 123456.78, QDateTime(QDate(2026, 12, 11), QTime(10, 30, 15)));
    open();
    EXPECT_EQ(list()->GetItemText(0, 4), QStringLiteral("2026-12-11 10:30:15"));
    // CutListTexts gives the texts the list shows cut short, and there must be none.
    EXPECT_EQ(CutListTexts(*list()), QStringList());
}

TEST_F(HandReadArchiveDlgTest, DeletesOneRowOrAllAfterAsking)
{
    for (const char* meterNo : {"00000001", "00000002", "00000003"})
        StageReading(QString::fromLatin1(meterNo), 1);
    open();

    DeselectRow(list(), 0); // the focused list selected its first row
    // Both buttons warn when no row is selected.
    click(1174);
    click(1026);
    EXPECT_EQ(sink.Texts(), (QStringList{"请选择抄表记录！", "请选择抄表记录！"}));

    sink.Clear();
    list()->SelectRow(1);
    // With IDNO queued, the confirmation keeps all three rows. The next click, with no answer
    // queued, deletes the selected second row.
    sink.QueueAnswer(IDNO);
    click(1026);
    EXPECT_EQ(stagedRows(), 3);
    list()->SelectRow(1);
    click(1026);
    EXPECT_EQ(sink.Texts(), (QStringList{"确实需要删除该记录吗？", "确实需要删除该记录吗？"}));
    EXPECT_EQ(stagedRows(), 2);
    ASSERT_EQ(list()->GetItemCount(), 2);
    // After the second row is deleted, the third reading moves up to row 1.
    EXPECT_EQ(list()->GetItemText(1, 0), QStringLiteral("00000003"));

    sink.Clear();
    sink.QueueAnswer(IDNO);
    // Deleting all asks once per click: No keeps both rows, and the unanswered second click
    // deletes them.
    click(1134);
    EXPECT_EQ(stagedRows(), 2);
    click(1134);
    EXPECT_EQ(sink.Texts(), (QStringList{"确实需要删除全部记录吗？", "确实需要删除全部记录吗？"}));
    EXPECT_EQ(stagedRows(), 0);
    EXPECT_EQ(list()->GetItemCount(), 0);
}

TEST_F(HandReadArchiveDlgTest, AFailedWriteShowsItsFailureAndEndsTheArchiveOfAll)
{
    for (const char* meterNo : {"00000001", "00000002", "00000003"}) {
        AddReadMeter(db(), QString::fromLatin1(meterNo), 10);
        StageReading(QString::fromLatin1(meterNo), 20);
    }
    // The trigger refuses the archive write of the second reading with an empty abort message.
    db().Execute(QStringLiteral("create trigger Refuse before insert on HandRead when new.MeterNo = '00000002' "
                                "begin select raise(abort, ''); end"),
                 QString());
    open();
    // Archiving all stops at the refused row. The first reading is written and leaves the list;
    // the second and third stay staged and listed.
    click(1016);
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0].caption, QStringLiteral("错误"));
    // The error message must still carry text even though the abort gave none.
    EXPECT_FALSE(sink.Messages()[0].text.trimmed().isEmpty());
    EXPECT_EQ(fresh.Count(QStringLiteral("select * from HandRead")), 1);
    ASSERT_EQ(list()->GetItemCount(), 2); // the list shows what is still staged
    EXPECT_EQ(list()->GetItemText(0, 0), QStringLiteral("00000002"));
    EXPECT_EQ(stagedRows(), 2);
}

// What 全部归档 leaves in the list is selected: 删除 takes it at once,
// without "请选择抄表记录！" first.
TEST_F(HandReadArchiveDlgTest, TheRowArchiveAllLeavesIsSelectedForDelete)
{
    for (const char* meterNo : {"00000001", "00000002", "00000003"})
        StageReading(QString::fromLatin1(meterNo), 20);
    for (const char* meterNo : {"00000001", "00000003"}) // 00000002 has no meter to archive to
        AddReadMeter(db(), QString::fromLatin1(meterNo), 10);
    open();
    ASSERT_TRUE(ShowActive(dialog.get()));
    // Archiving all writes the two readings that have meters and leaves 00000002, which is
    // reported in at least one message.
    click(1016);
    ASSERT_EQ(list()->GetItemCount(), 1);
    EXPECT_EQ(list()->GetItemText(0, 0), QStringLiteral("00000002"));
    const QStringList archiveSaid = sink.Texts();
    EXPECT_FALSE(archiveSaid.isEmpty()) << "the reading without its meter is told";

    // The remaining row is already selected, so delete goes straight to its confirmation.
    click(1026);
    EXPECT_EQ(sink.Texts().mid(archiveSaid.size()), QStringList{"确实需要删除该记录吗？"});
    EXPECT_EQ(stagedRows(), 0);
    EXPECT_EQ(list()->GetItemCount(), 0);
}

TEST(HandReadFlow, UploadArchiveAllAndDeleteTheLowerReading)
{
    CRecordingMessageSink sink;
    CFreshDatabase fresh;
    CCurrentDirectory cwd(fresh.AppDir());
    AddArchivePrices(fresh.Db());
    AddReadMeter(fresh.Db(), QStringLiteral("00001001"), 120.5, 2);
    // The last reading of 300 for 00001002 is above its uploaded 250, so archiving refuses that
    // reading.
    AddReadMeter(fresh.Db(), QStringLiteral("00001002"), 300);
    AddReadMeter(fresh.Db(), QStringLiteral("00001003"), 40);
    InstallStandin(fresh.AppDir(), QStringLiteral("Lumvex"),
                   {"reading=1001|26-12-09 10:45|500|20|150", "reading=1002|26-12-09 10:50|500|20|250",
                    "reading=1003|26-12-09 10:55|500|20|65.25"});

    // The actions run in order, one per modal window: first archive all, then delete the row that
    // is left.
    CModalScript script;
    // Each action closes its window whatever it finds, so that a fault cannot hang the test.
    script.Then([](QWidget* w) {
        EXPECT_NE(qobject_cast<CHandReadArchiveDlg*>(w), nullptr);
        clickControl(w, 1016);
        w->close();
    });
    // Checks that only the refused reading is left before selecting and deleting it.
    CModalScript::Action removeLeft = [](QWidget* w) {
        auto* archive = qobject_cast<CHandReadArchiveDlg*>(w);
        if (archive && archive->GetRowList()->GetItemCount() == 1) {
            archive->GetRowList()->SelectRow(0);
            clickControl(w, 1026);
        } else {
            ADD_FAILURE() << "the lower reading is not the one row left";
        }
        w->close();
    };
    script.Then(removeLeft);

    CHandReadDlg dialog(nullptr, QStringLiteral("电表抄表器管理"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    clickControl(&dialog, 1017); // upload, archive all
    clickControl(&dialog, 1017); // the lower reading waits; delete it
    // The script is used up only if both windows came up and each action ran.
    EXPECT_TRUE(script.Exhausted());

    // The lower reading is reported while archiving; the second upload finds it waiting and
    // deletes it after asking.
    EXPECT_EQ(sink.Texts(), (QStringList{"上传成功", "表号为00001002的电表的本次抄表量少于上次抄表量！",
                                         "上次上传的抄表数据尚有未归档的！", "确实需要删除该记录吗？"}));
    EXPECT_EQ(fresh.Count(QStringLiteral("select * from HandReadRaw")), 0);
    // Real use for 00001003 is 65.25 less its last 40, which is 25.25; 00001002 gets no HandRead
    // row.
    EXPECT_EQ(fresh.Value(QStringLiteral("select group_concat(MeterNo || ':' || RealUse) from "
                                         "(select * from HandRead order by ReadIndex)")),
              QStringLiteral("00001001:59.0,00001003:25.25"));
    // HandReadBase keeps 300 for 00001002, because its lower reading was never archived; the other
    // two meters take their new readings.
    EXPECT_EQ(fresh.Value(QStringLiteral("select group_concat(ThisRead) from "
                                         "(select * from HandReadBase order by MeterNo)")),
              QStringLiteral("150.0,300.0,65.25"));
}

TEST(HandReadCommand, OpensTheMeterReader)
{
    CRecordingMessageSink sink;
    CFreshDatabase fresh;
    CMainFrame frame;
    // The device commands must be installed before RunCommand can handle ID_METER_READER.
    InstallDeviceCommands(frame);
    QString caption;
    CModalScript script;
    script.Then([&caption](QWidget* w) {
        // The caption is recorded only when the window is a CHandReadDlg, and the window is then
        // closed so that RunCommand returns.
        caption = qobject_cast<CHandReadDlg*>(w) ? w->windowTitle() : QString();
        w->close();
    });
    frame.RunCommand(ID_METER_READER);
    EXPECT_EQ(caption, QStringLiteral("电表抄表器管理"));
    CHandSaleArchive::SetNewAccountOpener({}); // it held this frame
}

} // namespace
