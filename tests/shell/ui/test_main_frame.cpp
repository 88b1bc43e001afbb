/*
 * Tests the main window that is built from the main command table. It checks menu groups and
 * toolbar buttons, which commands the current operator's rights and the edition enable, and the
 * rights side list. It also checks that handlers run and that their errors are shown, that a
 * maximised window is sized, the quota-fee loop over FixYearMon, the one-time first setup and the
 * lock-key panes. MainFrameTest needs no database and resets the global current operator, whose
 * rights the frame reads. MainFrameDbTest starts from a fresh database and installs month
 * generators that the tests control.
 */
#include "CKvException.h"
#include "CLockKeyPanes.h"
#include "CMainFrame.h"
#include "CNavListBox.h"
#include "COperator.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvEdition.h"
#include "KvFreshDatabase.h"
#include "KvMainCommands.h"
#include "SysGlobals.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Every command of the menu and the toolbar.
QList<int> allCommandIds()
{
    // Keeps only table entries of kind Command or ToolbarOnly, in table order.
    QList<int> ids;
    for (int i = 0; i < GetMainCommandCount(); ++i) {
        const KvMainCommand& c = GetMainCommandTable()[i];
        if (c.kind == KvMainCommand::Command || c.kind == KvMainCommand::ToolbarOnly)
            ids << c.id;
    }
    return ids;
}

// Commands that must stay on even for an operator with no rights.
const QList<int> kAlwaysEnabled = {ID_CHANGE_PASSWORD, ID_SWITCH_OPERATOR, ID_SWITCH_STYLE, ID_SWITCH_BACKGROUND,
                                   ID_APP_ABOUT,       ID_HELP_FILE,       ID_APP_EXIT};
// Commands that must be off in the stand-alone edition, whatever rights are held.
const QList<int> kNetworkOnly = {ID_STATIONS, ID_SELECT_STATION, ID_SERVER};

class MainFrameTest : public ::testing::Test
{
protected:
    // The current operator is global, so it is reset when the fixture is made and again when it
    // ends, leaving no name or rights for the next test.
    MainFrameTest() { ResetCurrentOperator(); }
    ~MainFrameTest() override { ResetCurrentOperator(); }

    // Sets name and rights on the global operator, then calls BuildRightsList. The tests read
    // enabling and the side list only after this rebuild has seen the new rights.
    void logIn(const QString& name, const QVector<int>& rights)
    {
        GetCurrentOperator()->SetOperatorName(name);
        GetCurrentOperator()->SetRights(rights);
        frame.BuildRightsList();
    }
    // Finds the action named "cmd" plus the id. A missing action records a failure and counts as
    // disabled.
    bool enabled(int id)
    {
        QAction* action = frame.findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
        EXPECT_NE(action, nullptr) << id;
        return action && action->isEnabled();
    }
    // Writes each row as its Qt::UserRole id and its text, e.g. "101 售电服务", so order, id and label
    // are compared in one list.
    QStringList rightsList()
    {
        QStringList rows;
        for (int i = 0; i < frame.GetRightsList()->count(); ++i) {
            const QListWidgetItem* item = frame.GetRightsList()->item(i);
            rows << QStringLiteral("%1 %2").arg(item->data(Qt::UserRole).toInt()).arg(item->text());
        }
        return rows;
    }
    // A drop-down as its item texts, "-" for a separator.
    QStringList menuTexts(int index)
    {
        QStringList texts;
        // The index counts the menu bar's top-level entries, with 0 as the first group.
        const QList<QAction*> groups = frame.menuBar()->actions();
        for (QAction* a : groups.at(index)->menu()->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    CRecordingMessageSink sink;
    CMainFrame frame;
};

// Checks six groups in order, each drop-down with its separators, a sample of ids against their
// action texts, and 41 command ids in all.
TEST_F(MainFrameTest, MenuHoldsEveryCommandInItsGroupWithItsSeparators)
{
    QStringList titles;
    for (QAction* a : frame.menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"售电管理", "档案管理", "编程器管理", "价目管理", "系统管理", "帮助(&H)"}));
    EXPECT_EQ(menuTexts(0), (QStringList{"售电服务", "手持售电机", "收据发票", "-", "售电查询", "售电统计", "-",
                                         "附表抄收查询", "附表抄收统计", "-", "定额查询", "定额统计", "写特殊卡", "-",
                                         "手工附表录入", "其他费录入", "生成定额收费", "-", "余额查询统计"}));
    EXPECT_EQ(menuTexts(1), (QStringList{"新表开户", "维护档案", "-", "电表查询"}));
    EXPECT_EQ(menuTexts(2), (QStringList{"电表抄表器管理", "附表抄表器管理"}));
    EXPECT_EQ(menuTexts(3), (QStringList{"价目维护"}));
    EXPECT_EQ(menuTexts(4),
              (QStringList{"修改密码",   "切换操作员",   "切换风格",   "切换背景",        "-",          "小区管理",
                           "楼幢管理",   "部门管理",     "工作站管理", "设置工作站",      "设置服务器", "-",
                           "操作员管理", "设置系统参数", "系统初始化", "维护表型",        "表型排序",   "-",
                           "备份数据",   "恢复数据",     "-",          "附表价目类型管理"}));
    EXPECT_EQ(menuTexts(5), (QStringList{"关于 Quillmer(&A)...", "系统帮助"}));

    // Each menu item is the action named after its command id.
    const QList<std::pair<int, const char*>> samples = {
        {32771, "表型排序"},     {32772, "售电服务"}, {32773, "新表开户"}, {32782, "附表价目类型管理"},
        {32789, "生成定额收费"}, {32808, "备份数据"}, {32816, "写特殊卡"}, {57664, "关于 Quillmer(&A)..."}};
    for (const auto& [id, text] : samples) {
        QAction* action = frame.findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->text(), QString::fromUtf8(text));
    }
    EXPECT_EQ(allCommandIds().size(), 41);
}

TEST_F(MainFrameTest, ToolbarHasTheTenButtonsInOrder)
{
    auto* toolBar = frame.findChild<QToolBar*>(QStringLiteral("toolBar128"));
    ASSERT_NE(toolBar, nullptr);
    QStringList buttons;
    for (QAction* a : toolBar->actions())
        buttons << QStringLiteral("%1 %2").arg(a->objectName(), a->iconText());
    EXPECT_EQ(buttons, (QStringList{"cmd32772 售电服务", "cmd32792 售电查询", "cmd32793 售电统计", "cmd32794 附收查询",
                                    "cmd32795 附收统计", "cmd32773 新表开户", "cmd32797 电表查询", "cmd32808 数据备份",
                                    "cmd32802 系统帮助", "cmd32806 退出系统"}));
    // Each button shows its own drawn icon, none the same as another.
    QSet<qint64> icons;
    // Each icon is drawn at 16 by 16 and must not be null. Its key mixes the image's cache key
    // with a hash of its pixel bytes, and ten distinct keys are expected.
    for (QAction* a : toolBar->actions()) {
        const QImage image = a->icon().pixmap(16, 16).toImage();
        EXPECT_FALSE(image.isNull()) << a->objectName().toStdString();
        icons.insert(image.cacheKey() ^ qHashBits(image.constBits(), image.sizeInBytes()));
    }
    EXPECT_EQ(icons.size(), 10);
    // The rights list c1045 draws 16 by 16 group and entry bitmaps, and the application has a
    // window icon.
    auto* rights = frame.findChild<CNavListBox*>(QStringLiteral("c1045"));
    ASSERT_NE(rights, nullptr);
    EXPECT_EQ(rights->GetGroupBitmap().size(), QSize(16, 16));
    EXPECT_EQ(rights->GetEntryBitmap().size(), QSize(16, 16));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// For one set of rights, each listed command's enabling is checked. Then a switch to an operator
// holding only 511 takes effect at once, and the status pane shows the new name.
TEST_F(MainFrameTest, CommandsFollowTheOperatorsRights)
{
    logIn(QStringLiteral("张三"), {101, 205, 511, 514, 118, 117});
    const QList<std::pair<int, bool>> expected = {
        {ID_SALE_SERVICE, true},         // 售电服务
        {ID_QUERY_METERS, true},         // by 住户电表查询
        {ID_BACKUP, true},               // by 数据备份
        {ID_GENERATE_FIXFEES, true},     // 生成定额收费
        {ID_RESTORE, false},             // 数据恢复 not held
        {ID_NEW_ACCOUNT, false},         // 新住户配表 not held
        {ID_QUERY_SALES, false},         //
        {ID_OPERATORS, false},           //
        {ID_STATIONS, KvIsNetworkEdition()}, // held; off in the stand-alone edition
        {ID_HANDHELD_SALE, false},       // no such right at all
        {ID_CHANGE_PASSWORD, true},      // always
    };
    for (const auto& [id, on] : expected)
        EXPECT_EQ(enabled(id), on) << id;

    // A switch to an operator with fewer rights greys the commands at once.
    logIn(QStringLiteral("李四"), {511});
    EXPECT_FALSE(enabled(ID_SALE_SERVICE));
    EXPECT_TRUE(enabled(ID_BACKUP));
    // pane101 is the status pane that shows the current operator's name.
    auto* pane = frame.findChild<QLabel*>(QStringLiteral("pane101"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(), QStringLiteral("当前操作员：李四"));
}

TEST_F(MainFrameTest, WithoutRightsOnlyTheAlwaysEnabledCommandsAreOn)
{
    // With no rights, only the kAlwaysEnabled commands stay on and the side list has no rows.
    logIn(QStringLiteral("nobody"), {});
    for (int id : allCommandIds())
        EXPECT_EQ(enabled(id), kAlwaysEnabled.contains(id)) << id;
    EXPECT_EQ(frame.GetRightsList()->count(), 0);
}

TEST_F(MainFrameTest, WithEveryRightAllButTheHandheldMachineAreOnAndTheServerCommandsOnlyInTheNetworkEdition)
{
    // Adds every id from 101 to 599 except 100, 200, 300, 400 and 500, the ids the side list uses
    // for group rows: 5 groups of 99 ids each, 495 in all.
    QVector<int> all;
    for (int id = 101; id < 600; ++id)
        if (id % 100 != 0)
            all << id;
    logIn(QStringLiteral("all"), all);
    for (int id : allCommandIds())
        EXPECT_EQ(enabled(id), (KvIsNetworkEdition() || !kNetworkOnly.contains(id)) && id != ID_HANDHELD_SALE) << id;

    // The three commands follow their own rights in the network edition.
    logIn(QStringLiteral("station only"), {514});
    EXPECT_EQ(enabled(ID_STATIONS), KvIsNetworkEdition());
    EXPECT_FALSE(enabled(ID_SELECT_STATION));
    EXPECT_FALSE(enabled(ID_SERVER));
}

// Binds a handler to each network-only command, opens the drop-down that holds it and clicks the
// item's centre as a user would. Qt does not trigger a disabled menu action, so the stand-alone
// edition records no calls. Rights 514, 515 and 518 are granted.
TEST_F(MainFrameTest, TheServerCommandsAreReachedThroughTheMenuOnlyInTheNetworkEdition)
{
    logIn(QStringLiteral("admin"), {514, 515, 518});
    frame.show();
    QStringList opened;
    for (int id : kNetworkOnly)
        frame.SetCommandHandler(id, [&opened, id] { opened << QString::number(id); });
    QMenuBar* menuBar = frame.menuBar();
    for (int id : kNetworkOnly) {
        QAction* action = frame.findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
        ASSERT_NE(action, nullptr);
        // The drop-down that holds the command, opened and clicked as a user does.
        QMenu* menu = nullptr;
        for (QAction* top : menuBar->actions())
            if (top->menu() && top->menu()->actions().contains(action))
                menu = top->menu();
        ASSERT_NE(menu, nullptr) << id;
        // The click can reach the item only once the popup window is exposed and laid out.
        menu->popup(frame.mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        menu->hide();
    }
    const QStringList expected =
        KvIsNetworkEdition()
            ? QStringList{QString::number(ID_STATIONS), QString::number(ID_SELECT_STATION), QString::number(ID_SERVER)}
            : QStringList{};
    EXPECT_EQ(opened, expected);
}

// Rights are granted out of order, with one unknown id, 999. The rows follow the right table's
// order, a group row appears only when one of its rights is held, and 999 is dropped.
TEST_F(MainFrameTest, RightsListKeepsTableOrderAndOnlyGroupsWithAGrantedRight)
{
    logIn(QStringLiteral("a"), {511, 205, 117, 101, 999});
    EXPECT_EQ(rightsList(), (QStringList{"100 售电管理", "101 售电服务", "117 清卡", "200 档案管理", "205 住户电表查询",
                                         "500 系统管理", "511 数据备份"}));
    // sideBar144 stays hidden, and createPopupMenu returns null, so no context menu can bring it
    // back.
    EXPECT_TRUE(frame.findChild<QWidget*>(QStringLiteral("sideBar144"))->isHidden());
    EXPECT_EQ(frame.createPopupMenu(), nullptr) << "no context menu can show the hidden list";

    logIn(QStringLiteral("b"), {511});
    EXPECT_EQ(rightsList(), (QStringList{"500 系统管理", "511 数据备份"}));
    logIn(QStringLiteral("c"), {401});
    EXPECT_EQ(rightsList(), (QStringList{"400 价目管理", "401 价目维护"}));
}

// A handler bound with SetCommandHandler runs whether the action is triggered or a helper such as
// QuerySales is called. The new-account handler gets an empty hint from the menu and the meter
// number from OpenNewAccountForMeter. Commands with no handler do nothing.
TEST_F(MainFrameTest, CommandsRunTheHandlerSetForThem)
{
    logIn(QStringLiteral("a"), {101, 201, 103});
    QStringList calls;
    frame.SetCommandHandler(ID_SALE_SERVICE, [&] { calls << "sale"; });
    frame.SetCommandHandler(ID_QUERY_SALES, [&] { calls << "query"; });
    frame.SetNewAccountHandler([&](const QString& hint) { calls << "new:" + hint; });
    frame.GetCommandAction(ID_SALE_SERVICE)->trigger();
    frame.GetCommandAction(ID_QUERY_SALES)->trigger();
    frame.QuerySales();
    frame.GetCommandAction(ID_NEW_ACCOUNT)->trigger();
    frame.OpenNewAccountForMeter(QStringLiteral("12345678"));
    // Nothing behind them yet: nothing happens, nothing is shown.
    frame.GetCommandAction(ID_QUERY_BALANCES)->trigger();
    frame.RunCommand(ID_OPERATORS);
    EXPECT_EQ(calls, (QStringList{"sale", "query", "query", "new:", "new:12345678"}));
    EXPECT_TRUE(sink.Messages().empty());

    // A failure that reaches the command is shown and the frame goes on.
    frame.SetCommandHandler(ID_SALE_SERVICE,
                            [] { throw CKvException(QStringLiteral("向数据库增加用户时发生错误！")); });
    frame.GetCommandAction(ID_SALE_SERVICE)->trigger();
    EXPECT_EQ(sink.Texts(), (QStringList{"向数据库增加用户时发生错误！"}));
}

TEST_F(MainFrameTest, ShownMaximisedItFillsTheScreensAvailableArea)
{
    // Without a window manager a maximised window would keep its small
    // default size; the frame sizes itself first.
    frame.showMaximized();
    QScreen* screen = frame.screen();
    ASSERT_NE(screen, nullptr);
    QElapsedTimer waited;
    waited.start();
    // Polls events in 50 ms slices for up to 2000 ms until the frame geometry equals the screen's
    // available area.
    while (frame.frameGeometry() != screen->availableGeometry() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(frame.frameGeometry(), screen->availableGeometry());
    frame.hide();
}

class MainFrameDbTest : public FreshDatabaseTest
{
protected:
    // FixYearMon holds the next month to generate, written as year times 100 plus month, e.g.
    // 202610.
    int fixYearMon() { return GetMainSysPara()->GetIntPara(QStringLiteral("FixYearMon")); }
    void setFixYearMon(int month) { GetMainSysPara()->SetIntPara(QStringLiteral("FixYearMon"), month); }

    CMainFrame frame;
    QList<int> generated;
    // A stand-in generation that does what the real one promises: one month,
    // then FixYearMon moves on by one.
    void installGenerator()
    {
        // Records each month it is asked for and moves FixYearMon on by one month. December adds
        // 89, so 202612 becomes 202701; any other month adds 1.
        frame.SetMonthFixFeeGenerator([this](int month) {
            generated << month;
            setFixYearMon(month % 100 == 12 ? month + 89 : month + 1);
            return true;
        });
    }
};

// From 202610 the frame generates 202610 and 202611 and stops at 202612. A second run finds
// nothing due. From 202511 it runs 13 months across the year end. A FixYearMon later than the
// clock is reported as a clock error and generates nothing.
TEST_F(MainFrameDbTest, QuotaFeesAreGeneratedForEveryMissedMonthOldestFirst)
{
    // The clock stands in December 2026.
    installGenerator();
    setFixYearMon(202610);
    frame.RunCommand(ID_GENERATE_FIXFEES);
    EXPECT_EQ(generated, (QList<int>{202610, 202611}));
    EXPECT_EQ(fixYearMon(), 202612);
    EXPECT_EQ(sink.Texts(), (QStringList{"确认后，系统将计算定额收费，请稍等！"}));

    sink.Clear();
    frame.RunCommand(ID_GENERATE_FIXFEES);
    EXPECT_EQ(generated.size(), 2);
    EXPECT_EQ(sink.Texts(), (QStringList{"当前没有要生成的定额收费数据！"}));

    // Across a year end.
    generated.clear();
    setFixYearMon(202511);
    frame.RunCommand(ID_GENERATE_FIXFEES);
    EXPECT_EQ(generated.size(), 13);
    EXPECT_EQ(generated.mid(0, 3), (QList<int>{202511, 202512, 202601}));
    EXPECT_EQ(fixYearMon(), 202612);

    sink.Clear();
    generated.clear();
    setFixYearMon(202701);
    frame.RunCommand(ID_GENERATE_FIXFEES);
    EXPECT_TRUE(generated.isEmpty());
    EXPECT_EQ(sink.Texts(), (QStringList{"系统时间发生错误！请调整系统时间"}));
}

// The loop needs FixYearMon to move after each month. A generator that leaves it at 202609 is
// called once, and the loop ends instead of repeating the month. A thrown CKvException also ends
// it after one call, leaves FixYearMon as it was, and is shown as the last message.
TEST_F(MainFrameDbTest, QuotaFeeLoopStopsWhenAMonthDoesNotAdvance)
{
    setFixYearMon(202609);
    int calls = 0;
    frame.SetMonthFixFeeGenerator([&](int) {
        ++calls;
        return true;
    }); // leaves FixYearMon as it was
    frame.RunCommand(ID_GENERATE_FIXFEES);
    EXPECT_EQ(calls, 1);

    calls = 0;
    frame.SetMonthFixFeeGenerator([&](int) -> bool {
        ++calls;
        throw CKvException(QStringLiteral("生成定额收费时发生错误！"));
    });
    sink.Clear();
    frame.RunCommand(ID_GENERATE_FIXFEES);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fixYearMon(), 202609);
    EXPECT_EQ(sink.Texts().last(), QStringLiteral("生成定额收费时发生错误！"));
}

// Another counter generates October while this one is at it: October is
// told and not generated here, November still is.
TEST_F(MainFrameDbTest, AMonthAnotherCounterGeneratedIsToldAndTheNextOnesGoOn)
{
    // The generator moves FixYearMon on before it answers. Returning false for 202610 makes the
    // frame report that month, written as year and month, as generated elsewhere, and it goes on
    // to 202611.
    setFixYearMon(202610);
    QList<int> generated;
    frame.SetMonthFixFeeGenerator([&](int month) {
        setFixYearMon(month + 1);
        if (month == 202610)
            return false;
        generated << month;
        return true;
    });
    frame.RunCommand(ID_GENERATE_FIXFEES);
    EXPECT_EQ(generated, (QList<int>{202611}));
    EXPECT_EQ(fixYearMon(), 202612);
    EXPECT_EQ(sink.Texts(), (QStringList{"确认后，系统将计算定额收费，请稍等！",
                                         "2026年10月的定额收费已由其他工作站生成，本次没有重复生成！"}));
}

// With no generator installed, the command shows nothing and leaves FixYearMon where it was.
TEST_F(MainFrameDbTest, QuotaFeeCommandDoesNothingUntilTheGenerationExists)
{
    setFixYearMon(202609);
    frame.RunCommand(ID_GENERATE_FIXFEES);
    EXPECT_TRUE(sink.Messages().empty());
    EXPECT_EQ(fixYearMon(), 202609);
}

// With UseNum at 0, qz gets the bound steps in a fixed order, and ID_SYSPARA throwing does not
// stop the later ones. Afterwards FixYearMon and the last backup date have moved on and UseNum is
// 1. A second call runs no step.
TEST_F(MainFrameDbTest, FirstSetupRunsOnceForTheAdministrator)
{
    QStringList steps;
    // Each handler appends its own id, so the order of the steps can be compared.
    for (int id : {ID_CHANGE_PASSWORD, ID_SYSPARA, ID_METER_TYPE_ORDER, ID_PRICE_LIST, ID_STATIONS, ID_SELECT_STATION,
                   ID_OPERATORS})
        frame.SetCommandHandler(id, [&steps, id] { steps << QString::number(id); });
    // A cancelled or failed step does not stop the set-up.
    frame.SetCommandHandler(ID_SYSPARA, [&] {
        steps << QString::number(ID_SYSPARA);
        throw CKvException(QStringLiteral("x"));
    });
    setFixYearMon(202601);
    GetMainSysPara()->SetLastBackDate(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    ASSERT_EQ(GetMainSysPara()->GetIntPara(QStringLiteral("UseNum")), 0);

    GetCurrentOperator()->SetOperatorNo(QStringLiteral("qz"));
    frame.RunFirstSetup();
    // The network edition adds the workstations and this counter's own one.
    const QStringList expected = KvIsNetworkEdition()
                                     ? QStringList{"32778", "32799", "32771", "32776", "32814", "32815", "32777"}
                                     : QStringList{"32778", "32799", "32771", "32776", "32777"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(sink.Texts().last(),
              QStringLiteral("请在下一窗口创建新操作员并赋予适当权限！\n\n然后退出系统，以新操作员重新登录。\n\n"
                             "新操作员的默认密码是724613，请登录后修改之！"));
    EXPECT_EQ(fixYearMon(), 202612);
    EXPECT_EQ(GetMainSysPara()->GetLastBackDate().date(), QDate(2026, 12, 10));
    EXPECT_EQ(GetMainSysPara()->GetIntPara(QStringLiteral("UseNum")), 1);

    steps.clear();
    frame.RunFirstSetup();
    EXPECT_TRUE(steps.isEmpty());
}

// When an operator other than qz comes first, UseNum is set to 1 without any step. qz then gets no
// setup and no message.
TEST_F(MainFrameDbTest, FirstSetupIsSkippedForGoodWhenAnotherOperatorComesFirst)
{
    QStringList steps;
    frame.SetCommandHandler(ID_CHANGE_PASSWORD, [&] { steps << "pw"; });
    GetCurrentOperator()->SetOperatorNo(QStringLiteral("op1"));
    frame.RunFirstSetup();
    EXPECT_EQ(GetMainSysPara()->GetIntPara(QStringLiteral("UseNum")), 1);
    GetCurrentOperator()->SetOperatorNo(QStringLiteral("qz"));
    frame.RunFirstSetup();
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(sink.Messages().empty());
}

TEST(MainFrameLockKeys, PanesFollowTheLockKeysAndStayGreyWhereNoStateIsTold)
{
    CRecordingMessageSink sink;
    ResetCurrentOperator();
    // Offscreen there is no display to ask and the panes are greyed; an X
    // display tells the state of its keyboard.
    EXPECT_EQ(CLockKeyPanes::ReadState().has_value(), QGuiApplication::platformName() == QLatin1String("xcb"));

    // SetReader replaces how the panes read the keyboard. The lambda returns whatever display
    // holds, so the test changes the keys' state by assigning to it.
    std::optional<LockKeyState> display = LockKeyState{true, false, true};
    CLockKeyPanes::SetReader([&display] { return display; });
    {
        CMainFrame frame;
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        // Builds three characters for caps, num and scroll: 1 for an enabled pane, 0 for a
        // disabled or missing one. For example, "101" means caps and scroll are on.
        auto lit = [&frame] {
            QString on;
            for (const char* name : {"paneCaps", "paneNum", "paneScroll"}) {
                auto* pane = frame.findChild<QLabel*>(QString::fromUtf8(name));
                on += pane && pane->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            }
            return on;
        };
        EXPECT_EQ(lit(), QStringLiteral("101"));
        auto* caps = frame.findChild<QLabel*>(QStringLiteral("paneCaps"));
        ASSERT_NE(caps, nullptr);
        EXPECT_EQ(caps->text(), QStringLiteral("大写"));

        // The operator presses Num Lock and Caps Lock: the panes follow at the key.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        display = LockKeyState{false, true, true};
        QTest::keyClick(target, Qt::Key_NumLock);
        EXPECT_EQ(lit(), QStringLiteral("011"));

        // A display that stops telling the state leaves every pane greyed.
        display.reset();
        QTest::keyClick(target, Qt::Key_ScrollLock);
        EXPECT_EQ(lit(), QStringLiteral("000"));
    }
    // The reader is cleared only after the frame is gone, so later tests read the real keyboard.
    CLockKeyPanes::SetReader(nullptr);
    ResetCurrentOperator();
}

} // namespace
