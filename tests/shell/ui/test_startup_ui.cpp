/*
 * Drives the stand-alone edition's start-up through CQuillmerApp::InitInstance with KvClock fixed
 * at kNow. A CModalScript answers each modal dialog in the order it opens, and
 * CRecordingMessageSink records every message text. The checks then read the main frame, the
 * stored SysPara values and ExitInstance. The fixture releases process-wide objects before and
 * after each test, resets the clock last and puts the working folder back. The printer-paper test
 * runs without the fixture and lays each paper mode it tries over the default printer's layout.
 */
#include "CAdoConnection.h"
#include "CKvDialog.h"
#include "CMainFrame.h"
#include "COperator.h"
#include "CQuillmerApp.h"
#include "CQuillmerView.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvClock.h"
#include "KvModalScript.h"
#include "KvPrinterPaper.h"
#include "KvSchema.h"
#include "KvTestSupport.h"
#include "SysGlobals.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPageSize>
#include <QPrinter>
#include <gtest/gtest.h>

namespace {

// The moment KvClock is fixed to; the time in the first message and the expected FixYearMon both
// come from it.
const QDateTime kNow(QDate(2026, 12, 10), QTime(9, 30, 0));

class QuillmerStartTest : public ::testing::Test
{
protected:
    // The working folder is captured before anything runs, so the destructor can restore it
    // wherever the start-up moved it.
    QuillmerStartTest() : m_startFolder(QDir::currentPath())
    {
        KvClock::SetFixed(kNow);
        ReleaseProcessObjects();
    }
    ~QuillmerStartTest() override
    {
        // Objects are released while the clock is still fixed; only then is the clock reset and
        // the folder restored.
        ReleaseProcessObjects();
        KvClock::Reset();
        QDir::setCurrent(m_startFolder);
    }
    // A skip here still runs the destructor, so skipped tests also get their clock and folder
    // back.
    void SetUp() override
    {
        // The network edition comes up against its server: tests/shell/network.
        if (GetEdition() != QStringLiteral("单机版"))
            GTEST_SKIP() << "the stand-alone edition's start-up";
    }

    CRecordingMessageSink sink;
    CTempAppDirectory app;

private:
    QString m_startFolder;
};

TEST_F(QuillmerStartTest, NewcomerLogsInAsTheAdministratorAndGetsTheTitledMainWindow)
{
    int schemaCalls = 0;
    // The callback given to the application is counted; the start-up must call it exactly once.
    CQuillmerApp quillmer([&] { ++schemaCalls; });
    CModalScript script;
    // Each Then answers the next modal dialog to open, in order. The first step clears kvScripted
    // so the same login dialog is handed to the second step, which logs in with the padded code "
    // qz ".
    script
        .Then([](QWidget* dialog) { // a blank code is refused and the dialog stays
            CModalScript::Type(dialog, 1031, QStringLiteral("   "));
            CModalScript::Click(dialog, 1000);
            EXPECT_TRUE(dialog->isVisible());
            dialog->setProperty("kvScripted", false); // answer it again
        })
        .Then(CModalScript::LogIn(QStringLiteral(" qz "), QString()))
        .Then([](QWidget* dialog) { CModalScript::Click(dialog, 1021); })  // first-run: 修改密码, cancelled
        .Then([](QWidget* dialog) { dialog->close(); })                    // 设置系统参数, closed
        .Then([](QWidget* dialog) { CModalScript::Click(dialog, 1001); }); // 操作员管理, 返回

    ASSERT_TRUE(quillmer.InitInstance());

    EXPECT_EQ(schemaCalls, 1);
    // Seen lists the answered dialogs' object names in opening order: two rounds of the login,
    // then the three first-run dialogs.
    EXPECT_EQ(script.Seen(), (QStringList{"dlg143", "dlg143", "dlg164", "dlg179", "dlg141"}));
    ASSERT_GE(sink.Texts().size(), 2);
    // The clock question comes first, showing kNow as yyyy-MM-dd hh:mm:ss; the refusal of the
    // blank code comes second.
    EXPECT_TRUE(sink.Texts().at(0).startsWith(QStringLiteral("现在系统时间是 2026-12-10 09:30:00")));
    EXPECT_EQ(sink.Texts().at(1), QStringLiteral("请输入操作员代码！"));

    CMainFrame* frame = quillmer.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Quillmer 预付费售电管理系统 1.0(售电机编码：)"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(frame->centralWidget(), quillmer.GetView());
    EXPECT_FALSE(frame->menuBar()->actions().isEmpty());
    EXPECT_TRUE(frame->IsCommandAllowed(32777)) << "the administrator holds 操作员管理";

    // The first-run set-up ran and is marked done.
    EXPECT_EQ(GetMainSysPara()->GetIntPara(QStringLiteral("UseNum")), 1);
    // UseNum 1 marks the first run done; FixYearMon is the fixed clock's year times 100 plus its
    // month.
    EXPECT_EQ(GetMainSysPara()->GetIntPara(QStringLiteral("FixYearMon")), 202612);

    // ExitInstance hands back the code it is given and closes the local database.
    EXPECT_EQ(quillmer.ExitInstance(3), 3);
    EXPECT_FALSE(GetLocalDatabase()->IsOpen());
}

TEST_F(QuillmerStartTest, SubsystemCommandsAreInstalledBeforeTheFirstRunSetUpRunsThem)
{
    CQuillmerApp quillmer;
    QList<int> ran;
    CMainFrame* installedOn = nullptr;
    // The installer runs on the main frame during InitInstance; each handler only appends its id,
    // so ran records which commands the set-up triggered and in what order.
    quillmer.SetCommandInstaller([&](CMainFrame& frame) {
        installedOn = &frame;
        // The first-run set-up runs the meter-type order and the price list.
        frame.SetCommandHandler(32771, [&] { ran << 32771; });
        frame.SetCommandHandler(32776, [&] { ran << 32776; });
    });
    CModalScript script;
    script.Then(CModalScript::LogIn(QStringLiteral("qz"), QString()))
        .Then([](QWidget* dialog) { CModalScript::Click(dialog, 1021); })  // 修改密码, cancelled
        .Then([](QWidget* dialog) { dialog->close(); })                    // 设置系统参数, closed
        .Then([](QWidget* dialog) { CModalScript::Click(dialog, 1001); }); // 操作员管理, 返回

    ASSERT_TRUE(quillmer.InitInstance());
    EXPECT_EQ(installedOn, quillmer.GetMainFrame());
    EXPECT_EQ(ran, (QList<int>{32771, 32776}));
    quillmer.ExitInstance();
}

TEST_F(QuillmerStartTest, ClockChangeWhileTheLoginIsOpenEndsTheStartUpSilently)
{
    CQuillmerApp quillmer;
    CModalScript script;
    // The login dialog is told the clock changed instead of being answered.
    script.Then([](QWidget* dialog) { static_cast<CKvDialog*>(dialog)->OnTimeChange(); });

    EXPECT_FALSE(quillmer.InitInstance());
    EXPECT_EQ(sink.Texts().size(), 1) << "only the clock question: " << sink.Texts().join('|').toStdString();
    EXPECT_EQ(quillmer.GetMainFrame(), nullptr);
    quillmer.ExitInstance();
}

TEST_F(QuillmerStartTest, QuotaMonthLaterThanTodayPassesOnlyWhenTheFirstRunSetUpResetsIt)
{
    struct Case
    {
        const char* name;
        int useNum;
        bool started;
    };
    // FixYearMon 202701 lies after the fixed clock's month. With UseNum 0 the first-run set-up
    // resets it and the start-up goes on; with UseNum 1 the check refuses.
    const Case cases[] = {
        {"first start after an initialisation", 0, true},
        {"a later start", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over: released objects, a cleared sink, and a newly created database at
        // the local database path.
        ReleaseProcessObjects();
        sink.Clear();
        QFile::remove(GetLocalDatabasePath());
        QDir(app.Path()).mkpath(QStringLiteral("work"));
        CreateFreshDatabase(GetLocalDatabasePath(), kNow);
        {
            // The block ends this connection before the application opens the same database.
            CAdoConnection db;
            db.Open(0, GetLocalDatabasePath());
            db.Execute(QStringLiteral("update SysPara set FixYearMon = 202701, UseNum = %1").arg(c.useNum), QString());
        }

        CQuillmerApp quillmer;
        CModalScript script;
        script.Then(CModalScript::LogIn(QStringLiteral("qz"), QString()));
        if (c.useNum == 0) {
            script
                .Then([](QWidget* dialog) { CModalScript::Click(dialog, 1021); })  // first-run: 修改密码
                .Then([](QWidget* dialog) { dialog->close(); })                    // 设置系统参数
                .Then([](QWidget* dialog) { CModalScript::Click(dialog, 1001); }); // 操作员管理
        }

        EXPECT_EQ(quillmer.InitInstance(), c.started);
        EXPECT_TRUE(script.Exhausted());
        // Even a refused start-up leaves a visible main frame, since the window comes before the
        // month check.
        ASSERT_NE(quillmer.GetMainFrame(), nullptr) << "the main window comes before the check";
        EXPECT_TRUE(quillmer.GetMainFrame()->isVisible());
        const bool refused = sink.Texts().contains(QStringLiteral("系统时间发生错误！请调整系统时间"));
        EXPECT_EQ(refused, !c.started);
        if (c.started) {
            EXPECT_EQ(GetMainSysPara()->GetIntPara(QStringLiteral("FixYearMon")), 202612);
        } else {
            EXPECT_EQ(sink.Texts().constLast(), QStringLiteral("系统时间发生错误！请调整系统时间"));
        }
        quillmer.ExitInstance();
    }
}

TEST(PrinterPaper, EachModeStartsFromTheDefaultPrinter)
{
    ASSERT_TRUE(SetPrinterPaper(0, 0, 0));
    const QPageLayout standard = GetPrinterPaper();

    // The sizes are in tenths of a millimetre: 1400 and 2100 give a page of 210 by 140 mm, width
    // first, in the default orientation.
    ASSERT_TRUE(CQuillmerApp::SetPrinterPaper(3, 1400, 2100));
    EXPECT_EQ(GetPrinterPaper().pageSize().size(QPageSize::Millimeter), QSizeF(210, 140));
    EXPECT_EQ(GetPrinterPaper().orientation(), standard.orientation());

    ASSERT_TRUE(CQuillmerApp::SetPrinterPaper(4, 0, 0));
    EXPECT_EQ(GetPrinterPaper().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(GetPrinterPaper().orientation(), QPageLayout::Landscape);

    // Mode 2 after landscape mode 4 is back in the default orientation, so each mode starts from
    // the default layout, not the previous one.
    ASSERT_TRUE(CQuillmerApp::SetPrinterPaper(2, 0, 0));
    EXPECT_EQ(GetPrinterPaper().pageSize().id(), QPageSize::A3);
    EXPECT_EQ(GetPrinterPaper().orientation(), standard.orientation()) << "landscape does not carry over";
    QPrinter pdf;
    pdf.setOutputFormat(QPrinter::PdfFormat);
    ApplyPrinterPaper(pdf);
    EXPECT_EQ(pdf.pageLayout().pageSize().id(), QPageSize::A3) << "printing to a file gets the paper too";

    // Mode 9 gives back a layout equivalent to the default.
    ASSERT_TRUE(CQuillmerApp::SetPrinterPaper(9, 0, 0));
    EXPECT_TRUE(GetPrinterPaper().isEquivalentTo(standard));
}

} // namespace
