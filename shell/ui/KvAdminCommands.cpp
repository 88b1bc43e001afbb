#include "KvAdminCommands.h"

#include "CAdoConnection.h"
#include "CHelpWindow.h"
#include "CKvException.h"
#include "CKvStartup.h"
#include "CMainFrame.h"
#include "COperator.h"
#include "COperatorListDlg.h"
#include "CServerDlg.h"
#include "CStationListDlg.h"
#include "CStationSelectDlg.h"
#include "CSysPara.h"
#include "CSysParaDlg.h"
#include "CWaitCursor.h"
#include "CurrentOperator.h"
#include "KvBackup.h"
#include "KvFileChooser.h"
#include "KvMainCommands.h"
#include "KvMessage.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QApplication>
#include <QDir>
#include <memory>

namespace {

QString appFile(const QString& relative)
{
    return QDir(GetAppDirectory()).filePath(relative);
}

const QString kDatabaseFilter = QStringLiteral("数据库文件(*.db)");

// What a backup of a network counter holds: only the counter's own file, not
// the business data on the server, which "备份成功！" alone lets one believe.
const QString kCounterFileOnly =
    QStringLiteral("网络版只备份了本工作站的数据库文件（服务器名称、工作站编号、票据设置和票据格式）。"
                   "住户、售电、收费、操作员等业务数据在数据库服务器上，不在本备份中，请在服务器上备份。");

} // namespace

void InstallAdminCommands(CMainFrame& frame)
{
    CMainFrame* f = &frame;
    frame.SetCommandHandler(ID_STATIONS, [] { OnStations(); });
    frame.SetCommandHandler(ID_SELECT_STATION, [f] { OnSelectStation(*f); });
    frame.SetCommandHandler(ID_SERVER, [] { OnServer(); });
    frame.SetCommandHandler(ID_OPERATORS, [] { OnOperators(); });
    frame.SetCommandHandler(ID_SYSPARA, [] { OnSysPara(); });
    frame.SetCommandHandler(ID_SYSTEM_INIT, [f] { OnSystemInit(*f); });
    frame.SetCommandHandler(ID_BACKUP, [f] { OnBackup(*f); });
    frame.SetCommandHandler(ID_RESTORE, [f] { OnRestore(*f); });
    frame.SetCommandHandler(ID_HELP_FILE, [f] { OnHelpFile(*f); });
    frame.SetCommandHandler(ID_MANUAL_SUBMETER, [] { StartEntryProgram("Saldrin"); });
    frame.SetCommandHandler(ID_OTHER_FEE, [] { StartEntryProgram("Corvello"); });
}

void OnStations()
{
    CStationListDlg dialog(nullptr, QStringLiteral("工作站管理"));
    dialog.DoModal();
}

void OnSelectStation(CMainFrame& frame)
{
    CStationSelectDlg dialog(nullptr, QStringLiteral("设置工作站"));
    dialog.DoModal();
    frame.setWindowTitle(CKvStartup::MainWindowTitle());
}

void OnServer()
{
    CServerDlg dialog(nullptr, QStringLiteral("设置服务器"));
    dialog.DoModal();
}

void OnOperators()
{
    COperatorListDlg dialog(nullptr, QStringLiteral("操作员管理"));
    dialog.DoModal();
}

void OnSysPara()
{
    CSysParaDlg dialog(nullptr, QStringLiteral("设置系统参数"));
    dialog.DoModal();
}

void OnSystemInit(CMainFrame& frame)
{
    if (AskBox(QStringLiteral("系统初始化将删除系统中的所有用户数据！是否继续？"), &frame) != IDYES)
        return;
    {
        CWaitCursor wait;
        GetMainSysPara()->InitializeSystem();
        // In the stand-alone edition main and local are one database: once is all.
        if (GetLocalDatabase() != GetMainDatabase())
            GetLocalSysPara()->InitializeSystem();
        else
            GetLocalSysPara()->ForgetCache();
        PromptBox(QStringLiteral("系统初始化过程已完成!"), &frame);
    }
    frame.OnAppExit();
}

void OnBackup(CMainFrame& frame)
{
    QDir(GetAppDirectory()).mkpath(QStringLiteral("backup"));
    KvFileRequest request;
    request.mode = KvFileRequest::SaveFile;
    request.title = QStringLiteral("备份到...");
    request.initialPath = DefaultBackupPath(GetServerTime());
    request.filter = kDatabaseFilter;
    request.defaultSuffix = QStringLiteral("db");
    const QString target = ChooseFile(&frame, request);
    if (target.isEmpty())
        return;
    bool copied = false;
    QString failure;
    {
        CWaitCursor wait;
        copied = BackupDatabase(*GetLocalDatabase(), target, &failure);
    }
    // The relative paths of the program rest on its folder being current.
    QDir::setCurrent(GetAppDirectory());
    if (!copied) {
        const QString said = QStringLiteral("备份失败！");
        PromptBox(failure.isEmpty() ? said : said + QStringLiteral("\n\n") + failure, &frame);
        return;
    }
    // The date is stored before the backup is told, so that one message
    // tells the one outcome: a date another program keeps from being stored
    // is said with the success, not in a second box after it.
    QString dateFailure;
    try {
        GetMainSysPara()->SetLastBackDate(GetServerDate());
    } catch (const CKvException& e) {
        dateFailure = e.text();
    }
    QStringList said{QStringLiteral("备份成功！")};
    if (GetMainDatabase()->GetServerFlag() == 1)
        said << kCounterFileOnly;
    if (!dateFailure.isEmpty())
        said << QStringLiteral("但备份日期没有记录，下次启动时仍会提醒备份：\n%1").arg(dateFailure);
    PromptBox(said.join(QStringLiteral("\n\n")), &frame);
}

void OnRestore(CMainFrame& frame)
{
    KvFileRequest request;
    request.mode = KvFileRequest::OpenFile;
    request.title = QStringLiteral("选择备份文件");
    request.initialPath = appFile(QStringLiteral("backup/Qrdb"));
    request.filter = kDatabaseFilter;
    request.defaultSuffix = QStringLiteral("db");
    const QString source = ChooseFile(&frame, request);
    QDir::setCurrent(GetAppDirectory());
    if (source.isEmpty())
        return;
    {
        auto wait = std::make_unique<CWaitCursor>();
        QString failure;
        bool declined = false;
        // The question is answered with the ordinary cursor; the wait goes on after a yes.
        const auto agree = [&frame, &declined, &wait](const QString& question) {
            wait.reset();
            declined = AskBox(question, &frame) != IDYES;
            if (!declined)
                wait = std::make_unique<CWaitCursor>();
            return !declined;
        };
        const bool restored = RestoreDatabase(source, &failure, agree);
        // Declined: nothing changed and the program runs on, as after a
        // cancelled choice of the file.
        if (declined)
            return;
        const QString said = restored ? QStringLiteral("恢复成功！") : QStringLiteral("恢复失败！");
        PromptBox(failure.isEmpty() ? said : said + QStringLiteral("\n\n") + failure, &frame);
    }
    // Whatever the result, the program ends and is started again on the file
    // now in place.
    frame.OnAppExit();
}

void OnHelpFile(CMainFrame& frame)
{
    const QString guide = appFile(QStringLiteral("QrHelp.html"));
    if (!CHelpWindow::ShowGuide(guide, &frame))
        PromptBox(QStringLiteral("无法打开系统帮助！\n\n请确认帮助文件存在并可读：\n%1").arg(QDir::toNativeSeparators(guide)),
                  &frame);
}

void StartEntryProgram(const char* program)
{
    StartProgram(appFile(QString::fromLatin1(program)), {GetCurrentOperator()->GetOperatorNo()});
}
