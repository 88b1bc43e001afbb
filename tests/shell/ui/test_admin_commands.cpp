/*
 * Exercises the administrator commands of the main window against a fresh database: the dialog
 * commands, backup, restore, system initialisation, the help guide and the entry programs. The
 * fixture makes "qz" the current operator and installs the admin commands on a CMainFrame. It also
 * swaps in a program starter and a file chooser that record every call, and it puts the previous
 * ones back when it is destroyed. Each test runs a command and then checks four things: what the
 * operator was told (sink), what was started (started), what was asked of the chooser (requests)
 * and what the database holds (fresh, para). Commands that may end the program are run inside an
 * event loop through endsTheProgram.
 */
#include "CAdoConnection.h"
#include "CHelpWindow.h"
#include "CKvStartup.h"
#include "CMainFrame.h"
#include "COperator.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvAdminCommands.h"
#include "KvBuildFolders.h"
#include "KvClock.h"
#include "KvEdition.h"
#include "KvFileChooser.h"
#include "KvFreshDatabase.h"
#include "KvMainCommands.h"
#include "KvModalScript.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// One recorded program start. The defaulted == lets a whole vector of starts be compared with
// EXPECT_EQ.
struct StartedProgram
{
    QString program;
    QStringList arguments;
    bool operator==(const StartedProgram&) const = default;
};

// gtest calls this to print a StartedProgram when an expectation fails: the program, a space, then
// its arguments joined by spaces.
void PrintTo(const StartedProgram& p, std::ostream* os)
{
    *os << p.program.toStdString() << " " << p.arguments.join(' ').toStdString();
}

// The administrator at the main window; the outside programs and the file
// chooser answered by the test.
class AdminCommandTest : public FreshDatabaseTest
{
protected:
    AdminCommandTest()
    {
        // This operator number is what the entry programs receive as their only argument, and it
        // is the one operator left after initialisation.
        GetCurrentOperator()->SetOperatorNo(QStringLiteral("qz"));
        InstallAdminCommands(frame);
        // The replacement records the program and its arguments and reports success without
        // launching anything. The old starter is kept so the destructor can restore it.
        m_previousStarter = SetProgramStarter([this](const QString& program, const QStringList& arguments) {
            started.push_back({program, arguments});
            return true;
        });
        // Each request is recorded and answered with chosenFile. chosenFile stays empty until a
        // test sets it, so the first run of a command behaves as a cancelled choice.
        m_previousChooser = SetFileChooser([this](QWidget*, const KvFileRequest& request) {
            requests.push_back(request);
            return chosenFile;
        });
    }
    ~AdminCommandTest() override
    {
        // Both lambdas capture this, so they are replaced before the fixture goes away; otherwise
        // a later test would call into a destroyed fixture.
        SetProgramStarter(m_previousStarter);
        SetFileChooser(m_previousChooser);
    }

    // Runs a command inside the event loop; true when it ended the program.
    bool endsTheProgram(int id)
    {
        // If the command never ends the program, this timer exits the loop with 99 after 300 ms,
        // so exec returns a non-zero code.
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        // The command is posted with a zero delay so that it runs only once exec below has started
        // the loop. The stop timer starts only after RunCommand returns, so it cannot cut the
        // command short.
        QTimer::singleShot(0, &frame, [&] {
            frame.RunCommand(id);
            stop.start(300);
        });
        // The result is true only when the command itself quit the loop with code 0. A timeout
        // gives 99, which makes the result false.
        return QCoreApplication::exec() == 0;
    }
    // Builds a path inside the fresh database's program folder, for example
    // backup/Qrdb2612251430.db.
    QString appFile(const QString& name) const { return QDir(fresh.AppDir()).filePath(name); }
    QString para(const char* column)
    {
        // Reads one SysPara column as text, for example para("LastBackDate").
        return fresh.Value(QStringLiteral("select %1 from SysPara").arg(QString::fromLatin1(column)));
    }

    CMainFrame frame;
    std::vector<StartedProgram> started;
    std::vector<KvFileRequest> requests;
    QString chosenFile;
    // A temporary folder outside the program folder, used as the backup target and as a foreign
    // current folder.
    QTemporaryDir outside;

private:
    KvProgramStarter m_previousStarter;
    KvFileChooser m_previousChooser;
};

TEST_F(AdminCommandTest, EachDialogCommandOpensItsDialog)
{
    // Each command id is paired with the object name of the dialog it must open, which is what
    // CModalScript::Seen reports.
    const std::pair<int, const char*> commands[] = {
        {ID_STATIONS, "dlg226"},  {ID_SELECT_STATION, "dlg222"}, {ID_SERVER, "dlg225"},
        {ID_OPERATORS, "dlg141"}, {ID_SYSPARA, "dlg179"},
    };
    for (const auto& [id, dialog] : commands) {
        SCOPED_TRACE(id);
        // A new script for each command means Seen lists only the dialogs that command opened.
        // Closing the dialog lets RunCommand return.
        CModalScript script;
        script.Then([](QWidget* opened) { opened->close(); });
        frame.RunCommand(id);
        EXPECT_EQ(script.Seen(), QStringList{QString::fromUtf8(dialog)});
    }
    // None of the dialog commands may have shown a message.
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join('|').toStdString();
}

TEST_F(AdminCommandTest, ChoosingTheWorkstationSetsTheTitleAgain)
{
    // A stale title is set first, so the check shows that the title was set again rather than left
    // as it was.
    frame.setWindowTitle(QStringLiteral("old"));
    CModalScript script;
    script.Then([](QWidget* opened) { CModalScript::Click(opened, 1021); });
    frame.RunCommand(ID_SELECT_STATION);
    EXPECT_EQ(frame.windowTitle(), CKvStartup::MainWindowTitle());
}

TEST_F(AdminCommandTest, BackupWritesTheChosenFileAndNotesTheDay)
{
    // The fixed clock, 2026-12-25 14:30, gives the default backup name Qrdb2612251430.db (year 26,
    // month 12, day 25, hour 14, minute 30).
    KvClock::SetFixed(QDateTime(QDate(2026, 12, 25), QTime(14, 30, 0)));
    // This station row exists only in this test, so finding it in the copy shows that the backup
    // holds current data.
    db().Execute(QStringLiteral("insert into Station(StationNo, StationName) values('03', '东门')"), QString());

    // Cancelled: nothing happens.
    frame.RunCommand(ID_BACKUP);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, KvFileRequest::SaveFile);
    EXPECT_EQ(requests[0].title, QStringLiteral("备份到..."));
    EXPECT_EQ(requests[0].initialPath, appFile(QStringLiteral("backup/Qrdb2612251430.db")));
    EXPECT_TRUE(QFileInfo(appFile(QStringLiteral("backup"))).isDir()) << "the default folder exists";
    EXPECT_TRUE(sink.Texts().isEmpty());
    // 2026-12-10 is the date the fresh database starts with; a cancelled backup leaves it
    // unchanged.
    EXPECT_EQ(para("LastBackDate"), QStringLiteral("2026-12-10"));

    // Into a folder that does not exist: failure, said with its reason; the date stays.
    chosenFile = outside.filePath(QStringLiteral("missing/copy.db"));
    frame.RunCommand(ID_BACKUP);
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_TRUE(sink.Texts().first().startsWith(
        QStringLiteral("备份失败！\n\n不能写入备份文件（文件夹不存在、只读或没有访问权限）。")))
        << sink.Texts().first().toStdString();
    EXPECT_EQ(para("LastBackDate"), QStringLiteral("2026-12-10"));

    sink.Clear();
    chosenFile = outside.filePath(QStringLiteral("copy.db"));
    // Making another folder current lets the later check show that the backup command sets the
    // program folder current again.
    QDir::setCurrent(outside.path());
    frame.RunCommand(ID_BACKUP);
    EXPECT_EQ(sink.Texts(), QStringList{QStringLiteral("备份成功！")});
    EXPECT_EQ(para("LastBackDate"), QStringLiteral("2026-12-25"));
    EXPECT_EQ(QDir::currentPath(), QDir(fresh.AppDir()).canonicalPath()) << "the program folder is current again";
    CAdoConnection copy;
    // Opening the copy through its own connection shows that it is a readable database and not
    // just a file.
    copy.Open(0, chosenFile);
    EXPECT_TRUE(copy.RecordExists(QStringLiteral("select * from Station where StationNo = '03'"), QString()));
}

// A backup whose date another program keeps from being stored (it holds the
// database file's write lock) has one outcome, told once: the copy is made,
// and the same message says that its date was not recorded and why.
TEST_F(AdminCommandTest, ABackupIsToldOnceWhenItsDateCannotBeStored)
{
    KvClock::SetFixed(QDateTime(QDate(2026, 12, 25), QTime(14, 30, 0)));
    // The stored date is taken before the backup so the last check can show that it did not
    // change.
    const QString before = para("LastBackDate");
    CAdoConnection other;
    other.Open(0, GetLocalDatabasePath());
    // An open transaction on a second connection holds the write lock. The message says the
    // program waited 5 seconds, so this test lasts at least that long.
    other.BeginTrans(); // the write lock, held past the program's wait
    chosenFile = outside.filePath(QStringLiteral("copy.db"));
    frame.RunCommand(ID_BACKUP);
    ASSERT_EQ(sink.Texts().size(), 1) << sink.Texts().join(u'|').toStdString();
    const QString said = sink.Texts().first();
    EXPECT_TRUE(said.startsWith(QStringLiteral("备份成功！\n\n"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("数据库文件正被另一个程序使用，本程序等待了5秒"))) << said.toStdString();
    // The lock is released before the stored date is read back through the fixture.
    other.RollbackTrans();
    EXPECT_TRUE(QFileInfo::exists(chosenFile));
    EXPECT_EQ(para("LastBackDate"), before);
}

TEST_F(AdminCommandTest, RestoreEndsTheProgramOnlyOnceAFileWasChosen)
{
    // Cancelled: the connection stays open and the program runs on.
    EXPECT_FALSE(endsTheProgram(ID_RESTORE));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, KvFileRequest::OpenFile);
    EXPECT_EQ(requests[0].title, QStringLiteral("选择备份文件"));
    // The starting path is the backup folder plus the name prefix Qrdb, without a date part.
    EXPECT_EQ(requests[0].initialPath, appFile(QStringLiteral("backup/Qrdb")));
    EXPECT_TRUE(GetLocalDatabase()->IsOpen());

    // A damaged file: refused, the live database untouched, the program ends.
    chosenFile = outside.filePath(QStringLiteral("broken.db"));
    {
        QFile broken(chosenFile);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // 8192 identical bytes form a file that the restore must refuse as damaged.
        broken.write(QByteArray(8192, '\x07'));
    }
    // Marking the live database lets the check below show that the refused restore left it
    // untouched.
    db().Execute(QStringLiteral("update SysPara set ClientName = 'live'"), QString());
    // A refused restore still ends the program.
    EXPECT_TRUE(endsTheProgram(ID_RESTORE));
    EXPECT_EQ(sink.Texts(), QStringList{QStringLiteral("恢复失败！\n\n所选文件不是本系统完好的数据库备份："
                                                       "文件已损坏，或不是本系统的数据库。")});
    EXPECT_EQ(para("ClientName"), QStringLiteral("live"));

    // A backup made by the backup command: restored, and the program ends.
    sink.Clear();
    chosenFile = outside.filePath(QStringLiteral("good.db"));
    // This backup is taken while ClientName is 'live'. After the later change and the restore,
    // reading 'live' again shows that the backup replaced the live data.
    frame.RunCommand(ID_BACKUP);
    EXPECT_EQ(sink.Texts(), QStringList{QStringLiteral("备份成功！")});
    db().Execute(QStringLiteral("update SysPara set ClientName = 'after the backup'"), QString());
    sink.Clear();
    EXPECT_TRUE(endsTheProgram(ID_RESTORE));
    EXPECT_EQ(sink.Texts(), QStringList{QStringLiteral("恢复成功！")});
    // A successful restore leaves the connection closed, so the database is reopened before para
    // can read it.
    EXPECT_FALSE(GetLocalDatabase()->IsOpen());
    OpenProgramDatabase();
    EXPECT_EQ(para("ClientName"), QStringLiteral("live"));
}

// A backup older than the day's last sale: the restore names the sale and its
// payment before anything changes. No leaves the database and the program as
// they are; yes restores and ends the program.
TEST_F(AdminCommandTest, ARestoreOfABackupThatLacksSalesAsksBeforeDroppingThem)
{
    // The check is skipped for the network edition because a network counter's file holds no
    // sales.
    if (KvIsNetworkEdition())
        GTEST_SKIP() << "a network counter's file holds no sales";
    chosenFile = outside.filePath(QStringLiteral("midday.db"));
    frame.RunCommand(ID_BACKUP);
    ASSERT_EQ(sink.Texts(), QStringList{QStringLiteral("备份成功！")});
    // A sale written at 2026-12-10 09:12 for 10.4, and its cash payment of 10.4, are added after
    // the backup, so the backup lacks both. The question must count 1 of each and total 10.40.
    db().Execute(QStringLiteral("insert into WrtRecord (WrtIndex, MeterNo, CliPreIndex, WrtNum, WrtValue, Fee, PrePay, "
                                "SubFee, FixFee, OpMode, State, OperatorNo, WrtTime) values (100000004, '00001234', 1, "
                                "2, 20, 10.4, 0, 0, 0, '正常充值', '收讫', 'qz', CDate('2026-12-10 09:12:00'))"),
                 QString());
    db().Execute(QStringLiteral("insert into ClientPay (PayIndex, WrtIndex, WrtNum, TotFee, RealPay, PayMode, "
                                "InvoiceNo, State) values (4, 100000004, 2, 10.4, 10.4, '现金', '00000004_1', '正常')"),
                 QString());

    // No is answered first: it leaves the database open, so the second pass can answer yes and
    // restore.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "no" : "yes");
        sink.Clear();
        sink.QueueAnswer(answer);
        EXPECT_EQ(endsTheProgram(ID_RESTORE), answer == IDYES);
        ASSERT_FALSE(sink.Texts().isEmpty());
        EXPECT_TRUE(sink.Texts().first().contains(
            QStringLiteral("售电记录1笔，最后一笔写卡时间2026-12-10 09:12:00，售电金额合计10.40元\n"
                           "收款记录1笔，收款合计10.40元")))
            << sink.Texts().first().toStdString();
        // After the question, only a yes answer adds the success message.
        EXPECT_EQ(sink.Texts().mid(1), answer == IDYES ? QStringList{QStringLiteral("恢复成功！")} : QStringList());
        EXPECT_EQ(GetLocalDatabase()->IsOpen(), answer == IDNO);
    }
    OpenProgramDatabase();
    // After the yes pass the restored backup is in place, and it does not hold the sale added
    // above.
    EXPECT_FALSE(db().RecordExists(QStringLiteral("select * from WrtRecord where WrtIndex = 100000004"), QString()));
}

TEST_F(AdminCommandTest, HelpOpensInAWindowOrSaysWhereTheFileIsAndEntryProgramsStartWithoutWaiting)
{
    // No guide yet: the operator is told which file is missing; no program starts.
    frame.RunCommand(ID_HELP_FILE);
    // With no program file present, the entry command starts nothing and says nothing; the single
    // message comes from the help command.
    frame.RunCommand(ID_MANUAL_SUBMETER);
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_TRUE(sink.Texts().at(0).startsWith(QStringLiteral("无法打开系统帮助！")));
    // The message names the missing guide with native separators.
    EXPECT_TRUE(sink.Texts().at(0).contains(QDir::toNativeSeparators(appFile(QStringLiteral("QrHelp.html")))));
    EXPECT_EQ(CHelpWindow::Current(), nullptr);
    sink.Clear();

    {
        QFile f(appFile(QStringLiteral("QrHelp.html")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<html><body><h1>备份数据</h1></body></html>").toUtf8());
    }
    // Empty files are enough here, because the replaced starter never runs them.
    for (const char* file : {"Saldrin", "Corvello"}) {
        QFile f(appFile(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A foreign current folder shows that both the guide and the programs are found through the
    // program folder.
    QDir::setCurrent(outside.path());
    // The guide shows in the program's own window, without any outside opener.
    frame.RunCommand(ID_HELP_FILE);
    CHelpWindow* help = CHelpWindow::Current();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->Browser()->toPlainText().contains(QStringLiteral("备份数据")));
    // A second call raises the same window.
    frame.RunCommand(ID_HELP_FILE);
    EXPECT_EQ(CHelpWindow::Current(), help);
    frame.RunCommand(ID_MANUAL_SUBMETER);
    frame.RunCommand(ID_OTHER_FEE);
    // The manual submeter command starts Saldrin and the other-fee command starts Corvello, in
    // that order, each with the operator number as its only argument.
    const std::vector<StartedProgram> expected = {
        {appFile(QStringLiteral("Saldrin")), {QStringLiteral("qz")}},
        {appFile(QStringLiteral("Corvello")), {QStringLiteral("qz")}},
    };
    EXPECT_EQ(started, expected);
    EXPECT_TRUE(sink.Texts().isEmpty());

    // Its 关闭 button closes it.
    auto* close = help->findChild<QPushButton*>(QStringLiteral("helpClose"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    // Posted deferred deletions are flushed, so the closed window is gone before Current is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CHelpWindow::Current(), nullptr);
}

// The help window follows the guide's own links only: a web page, a script or
// a file outside the guide's folder leaves the guide shown; a page beside the
// guide and a place in it open.
TEST(HelpWindow, FollowsOnlyTheGuidesOwnLinks)
{
    // The guide lives in root/bin and outside.html one level above it, so ../outside.html points
    // out of the guide's folder.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("bin")));
    const auto write = [&](const QString& name, const QString& html) {
        QFile f(root.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
    };
    write(QStringLiteral("outside.html"), QStringLiteral("<html><body>外面的页</body></html>"));
    write(QStringLiteral("bin/part2.html"), QStringLiteral("<html><body>第二页内容</body></html>"));
    write(QStringLiteral("bin/QrHelp.html"), QStringLiteral("<html><body><h1>备份数据</h1>"
                                                            "<p><a href=\"http://example.com/\">网页</a></p>"
                                                            "<p><a href=\"javascript:alert(1)\">脚本</a></p>"
                                                            "<p><a href=\"../outside.html\">外面</a></p>"
                                                            "<p><a href=\"file:///etc/hostname\">文件</a></p>"
                                                            "<p><a href=\"#end\">结尾</a></p>"
                                                            "<p><a href=\"part2.html\">第二页</a></p>"
                                                            "<h2><a name=\"end\">结束</a></h2></body></html>"));
    // Each entry names a link, how many Tab presses reach it from the browser's focus (following
    // the links' order in the guide), and the text that must be shown after Return follows it.
    const QString guide = root.filePath(QStringLiteral("bin/QrHelp.html"));
    const struct
    {
        const char* link;
        int tabs; // the link's place in the page
        const char* shown;
    } cases[] = {
        {"http", 1, "备份数据"},
        {"javascript", 2, "备份数据"},
        {"outside the folder", 3, "备份数据"},
        {"a file elsewhere", 4, "备份数据"},
        {"an anchor", 5, "备份数据"},
        {"a page beside the guide", 6, "第二页内容"},
    };
    for (const auto& c : cases) {
        // Every case starts by showing the guide, so the tab count is taken from its first link.
        ASSERT_TRUE(CHelpWindow::ShowGuide(guide, nullptr));
        QTextBrowser* browser = CHelpWindow::Current()->Browser();
        browser->setFocus();
        for (int i = 0; i < c.tabs; ++i)
            QTest::keyClick(browser, Qt::Key_Tab);
        QTest::keyClick(browser, Qt::Key_Return);
        EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8(c.shown)))
            << c.link << ": " << browser->toPlainText().left(40).toStdString();
    }
    // The window is closed and its deferred deletion flushed so no help window outlives the test.
    CHelpWindow::Current()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AdminCommandTest, TheShippedHelpIsAnHtmlGuide)
{
    // This reads the guide shipped in the build's program folder, not the temporary one used by
    // the other tests.
    QFile help(KvBuiltAppDir() + QStringLiteral("/QrHelp.html"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(help.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<html")));
    EXPECT_TRUE(text.contains(QStringLiteral("备份数据")));
}

TEST_F(AdminCommandTest, InitialisationAsksFirstThenEndsTheProgram)
{
    // A second operator brings the count to 2, so the later checks can show that only yes removes
    // it.
    db().Execute(QStringLiteral("insert into Operator(OperatorNo, OperatorName, OperatorPw, StationNo) "
                                "values('vx', 'vx', '', '01')"),
                 QString());
    // No must leave both operators and keep the program running.
    sink.QueueAnswer(IDNO);
    EXPECT_FALSE(endsTheProgram(ID_SYSTEM_INIT));
    EXPECT_EQ(sink.Texts(), QStringList{QStringLiteral("系统初始化将删除系统中的所有用户数据！是否继续？")});
    EXPECT_EQ(fresh.Count(QStringLiteral("select * from Operator")), 2);

    sink.Clear();
    sink.QueueAnswer(IDYES);
    EXPECT_TRUE(endsTheProgram(ID_SYSTEM_INIT));
    // Yes shows the question and then the completion message, ends the program, and keeps only the
    // current operator qz.
    EXPECT_EQ(sink.Texts(), (QStringList{"系统初始化将删除系统中的所有用户数据！是否继续？", "系统初始化过程已完成!"}));
    EXPECT_EQ(fresh.Value(QStringLiteral("select OperatorNo from Operator")), QStringLiteral("qz"));
    EXPECT_EQ(fresh.Count(QStringLiteral("select * from Operator")), 1);
}

} // namespace
