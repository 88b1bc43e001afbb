/*
 * Builds the main window from the main command table and routes every command through it. The
 * constructor makes the menus, toolbar, status bar and hidden rights list, then sets command
 * states. Enabling rests on isAllowed, which looks a command's right text up in the rights list,
 * so BuildRightsList has to run for each logged-in operator before the states reflect that
 * operator. RunCommand prefers a handler another subsystem installed through SetCommandHandler
 * over the table's own member function, and runs either under KvGuard. The query and statistics
 * methods only forward to installed handlers, and quota-fee generation hands each missing month to
 * an installed generator.
 */
#include "CMainFrame.h"

#include "CLockKeyPanes.h"
#include "CNavListBox.h"
#include "COperator.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvGuard.h"
#include "KvImages.h"
#include "KvMainCommands.h"
#include "KvMessage.h"
#include "KvRights.h"
#include "SysGlobals.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainFrame"));
    createMenuAndToolbar();
    createStatusBar();
    createSideBar();
    // The rights list is still empty here, so only commands without a right text come out enabled
    // until BuildRightsList runs.
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::createMenuAndToolbar()
{
    menuBar()->setObjectName(QStringLiteral("menu128"));
    std::vector<std::pair<int, QAction*>> toolbarActions;
    QMenu* menu = nullptr;
    // Menus get the object names menu0, menu1, … in the order their Group entries appear in the
    // table.
    int groupIndex = 0;
    for (int i = 0; i < GetMainCommandCount(); ++i) {
        const KvMainCommand& command = GetMainCommandTable()[i];
        switch (command.kind) {
        case KvMainCommand::Group:
            menu = menuBar()->addMenu(utf8(command.text));
            menu->setObjectName(QStringLiteral("menu%1").arg(groupIndex++));
            // The nearest thing to the idle-time update of the commands.
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
            break;
        case KvMainCommand::Separator:
            // Separator and Command entries rely on a Group entry earlier in the table having set
            // `menu`.
            menu->addSeparator();
            break;
        case KvMainCommand::Command:
        case KvMainCommand::ToolbarOnly: {
            auto* action = new QAction(utf8(command.text), this);
            action->setObjectName(QStringLiteral("cmd%1").arg(command.id));
            const int id = command.id;
            connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
            // A ToolbarOnly entry gets no menu item but still goes into m_actions, so
            // UpdateCommandStates enables and disables it like the rest.
            if (command.kind == KvMainCommand::Command)
                menu->addAction(action);
            if (command.toolbarIndex >= 0) {
                // The button shows its own, shorter text; the menu keeps the full one.
                action->setIconText(utf8(command.toolbarText));
                action->setIcon(QIcon(KvResourceImage(command.toolbarIcon)));
                // Buttons are ordered by toolbarIndex, not by table position. Entries with indices
                // 3, 0, 1 end up as buttons 0, 1, 3 after the sort below.
                toolbarActions.emplace_back(command.toolbarIndex, action);
            }
            m_actions.insert(id, action);
            break;
        }
        }
    }

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar128"));
    m_toolBar->setMovable(true);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(58, 16));
    std::sort(toolbarActions.begin(), toolbarActions.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, action] : toolbarActions) {
        m_toolBar->addAction(action);
        if (QWidget* button = m_toolBar->widgetForAction(action))
            button->setMinimumSize(65, 40);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    m_operatorPane = new QLabel(bar);
    m_operatorPane->setObjectName(QStringLiteral("pane101"));
    m_operatorPane->setMinimumWidth(150);
    bar->addWidget(m_operatorPane);
    auto* pane102 = new QLabel(bar);
    pane102->setObjectName(QStringLiteral("pane102"));
    bar->addWidget(pane102, 1);
    auto* separator = new QLabel(bar);
    separator->setObjectName(QStringLiteral("paneSeparator"));
    separator->setMinimumWidth(50);
    bar->addPermanentWidget(separator);
    // The lock-key panes are parented to the status bar, which owns them; no pointer is kept.
    new CLockKeyPanes(bar);
}

void CMainFrame::createSideBar()
{
    m_sideBar = new QDockWidget(this);
    m_sideBar->setObjectName(QStringLiteral("sideBar144"));
    m_rightsList = new CNavListBox(m_sideBar);
    m_rightsList->setObjectName(QStringLiteral("c1045"));
    m_rightsList->SetGroupBitmap(KvResourceImage(156));
    m_rightsList->SetEntryBitmap(KvResourceImage(155));
    m_sideBar->setWidget(m_rightsList);
    addDockWidget(Qt::LeftDockWidgetArea, m_sideBar);
}

void CMainFrame::setVisible(bool visible)
{
    // Only on the change from hidden to shown, and only while the maximised flag is set. A frame
    // that is already visible keeps its geometry.
    if (visible && !isVisible() && (windowState() & Qt::WindowMaximized)) {
        if (QScreen* screen = this->screen())
            setGeometry(screen->availableGeometry());
    }
    QMainWindow::setVisible(visible);
}

void CMainFrame::BuildRightsList()
{
    // Rows from a previous operator are cleared first, so a removed right cannot keep a command
    // enabled.
    m_rightsList->clear();
    const QVector<int> rights = GetCurrentOperator()->DuplicateRights();
    // A group header is added with the first granted right after it, so a
    // group without one leaves no header.
    const KvRightEntry* header = nullptr;
    auto add = [this](const KvRightEntry& entry) { m_rightsList->AddRow(utf8(entry.name), entry.id); };
    // Example: table 100, 110, 111, 200, 221, 0 with rights {111} gives the rows 100 and 111.
    // Header 200 is never added because neither of its entries is granted.
    for (const KvRightEntry* entry = GetRightTable(); entry->id != 0; ++entry) {
        if (IsRightGroupHeader(entry->id)) {
            header = entry;
        } else if (rights.contains(entry->id)) {
            if (header)
                add(*std::exchange(header, nullptr));
            add(*entry);
        }
    }
    m_sideBar->hide();
    UpdateCommandStates();
}

bool CMainFrame::isAllowed(const KvMainCommand& command) const
{
    if (!command.right)
        return true;
    if (command.offStandAlone && GetEdition() == QStringLiteral("单机版"))
        return false;
    // Header rows are in the list too, so a right text equal to a group name matches whenever any
    // right of that group is granted.
    return !m_rightsList->findItems(utf8(command.right), Qt::MatchExactly).isEmpty();
}

bool CMainFrame::IsCommandAllowed(int id) const
{
    const KvMainCommand* command = FindMainCommand(id);
    return command && isAllowed(*command);
}

void CMainFrame::UpdateCommandStates()
{
    for (int i = 0; i < GetMainCommandCount(); ++i) {
        const KvMainCommand& command = GetMainCommandTable()[i];
        // Ids without an action give nullptr from value() and are skipped.
        if (QAction* action = m_actions.value(command.id))
            action->setEnabled(isAllowed(command));
    }
    m_operatorPane->setEnabled(true);
    m_operatorPane->setText(QStringLiteral("当前操作员：%1").arg(GetCurrentOperator()->GetOperatorName()));
}

QAction* CMainFrame::GetCommandAction(int id) const
{
    return m_actions.value(id);
}

void CMainFrame::SetCommandHandler(int id, std::function<void()> handler)
{
    // Removing the entry makes runHandler report false, so RunCommand falls back to the table's
    // member-function handler.
    if (handler)
        m_handlers.insert(id, std::move(handler));
    else
        m_handlers.remove(id);
}

bool CMainFrame::runHandler(int id)
{
    const auto found = m_handlers.constFind(id);
    if (found == m_handlers.constEnd())
        return false;
    // A copy: the handler may replace itself while it runs.
    const std::function<void()> handler = found.value();
    handler();
    return true;
}

void CMainFrame::RunCommand(int id)
{
    // Nothing may unwind through the event loop: a failure is shown and the
    // frame goes on.
    KvGuard(
        [this, id] {
            // An installed handler takes precedence; an id with neither kind of handler does
            // nothing.
            if (runHandler(id))
                return;
            const KvMainCommand* command = FindMainCommand(id);
            if (command && command->handler)
                (this->*(command->handler))();
        },
        this);
}

void CMainFrame::RunFirstSetup()
{
    CSysPara* para = GetMainSysPara();
    // Runs only while UseNum is 0 and the built-in operator "qz" is logged in. Other operators on
    // a fresh system skip it, but UseNum is still set below, so the setup is never offered again.
    if (para->GetIntPara(QStringLiteral("UseNum")) == 0 &&
        GetCurrentOperator()->GetOperatorNo() == QStringLiteral("qz")) {
        // With FixYearMon equal to the current server month, quota-fee generation finds nothing to
        // do until the month changes.
        para->SetIntPara(QStringLiteral("FixYearMon"), GetServerYearMonth());
        para->SetLastBackDate(GetServerDate());
        // Each step runs whether or not the one before was cancelled.
        RunCommand(ID_CHANGE_PASSWORD);
        RunCommand(ID_SYSPARA);
        RunCommand(ID_METER_TYPE_ORDER);
        RunCommand(ID_PRICE_LIST);
        // The station commands apply only to the network edition.
        if (GetEdition() == QStringLiteral("网络版")) {
            RunCommand(ID_STATIONS);
            RunCommand(ID_SELECT_STATION);
        }
        PromptBox(QStringLiteral("请在下一窗口创建新操作员并赋予适当权限！\n\n然后退出系统，以新操作员重新登录。\n\n"
                                 "新操作员的默认密码是724613，请登录后修改之！"),
                  this);
        RunCommand(ID_OPERATORS);
    }
    para->SetIntPara(QStringLiteral("UseNum"), 1);
}

void CMainFrame::OpenNewAccountForMeter(const QString& meterNo)
{
    OpenNewAccount(meterNo);
}

void CMainFrame::OpenNewAccount(const QString& hint)
{
    if (m_newAccount)
        m_newAccount(hint);
}

void CMainFrame::SetNewAccountHandler(std::function<void(const QString& hint)> handler)
{
    m_newAccount = std::move(handler);
}

void CMainFrame::SetMonthFixFeeGenerator(MonthFixFeeGenerator generator)
{
    m_generateMonthFixFees = std::move(generator);
}

void CMainFrame::OnGenerateFixFees()
{
    // Without an installed generator the command returns silently, before any check or message.
    if (!m_generateMonthFixFees)
        return; // the generation is not part of this build yet
    CSysPara* para = GetMainSysPara();
    const int currentMonth = GetServerYearMonth();
    int quotaMonth = para->GetIntPara(QStringLiteral("FixYearMon"));
    // Year-months are compared as plain integers; the message below reads them as year * 100 +
    // month.
    if (currentMonth < quotaMonth) {
        PromptBox(QStringLiteral("系统时间发生错误！请调整系统时间"));
        return;
    }
    if (currentMonth == quotaMonth) {
        PromptBox(QStringLiteral("当前没有要生成的定额收费数据！"));
        return;
    }
    PromptBox(QStringLiteral("确认后，系统将计算定额收费，请稍等！"));
    // FixYearMon is the first month not yet generated; each call generates it
    // and moves it on by one month. A month that did not move it ends the loop
    // rather than generating it again. A month another counter generated
    // meanwhile is told and left alone; the months after it go on.
    while (currentMonth > quotaMonth) {
        // A false result is told to the operator, and the loop still rereads FixYearMon to decide
        // what comes next.
        if (!m_generateMonthFixFees(quotaMonth))
            PromptBox(QStringLiteral("%1年%2月的定额收费已由其他工作站生成，本次没有重复生成！")
                          .arg(quotaMonth / 100)
                          .arg(quotaMonth % 100, 2, 10, QLatin1Char('0')));
        const int next = para->GetIntPara(QStringLiteral("FixYearMon"));
        // If the generator did not advance FixYearMon, the loop stops here rather than running the
        // same month forever.
        if (next <= quotaMonth)
            break;
        quotaMonth = next;
    }
}

void CMainFrame::OnNewAccount()
{
    OpenNewAccount(QString());
}

void CMainFrame::OnAppExit()
{
    // Ends the application's event loop with exit code 0; windows are not asked to confirm first.
    QCoreApplication::exit(0);
}

void CMainFrame::QueryReceipts()
{
    // The result is ignored: with no handler installed for the query, nothing happens and nothing
    // is shown.
    runHandler(ID_QUERY_RECEIPTS);
}

void CMainFrame::QuerySales()
{
    runHandler(ID_QUERY_SALES);
}

void CMainFrame::StatSales()
{
    runHandler(ID_STAT_SALES);
}

void CMainFrame::QuerySubReadings()
{
    runHandler(ID_QUERY_SUBREADINGS);
}

void CMainFrame::StatSubReadings()
{
    runHandler(ID_STAT_SUBREADINGS);
}

void CMainFrame::QueryMeters()
{
    runHandler(ID_QUERY_METERS);
}

void CMainFrame::QueryQuotaFees()
{
    runHandler(ID_QUERY_QUOTAFEES);
}

void CMainFrame::StatQuotaFees()
{
    runHandler(ID_STAT_QUOTAFEES);
}

void CMainFrame::QueryBalances()
{
    runHandler(ID_QUERY_BALANCES);
}
