/*
 * Application object that delegates start-up and shutdown to m_startup and supplies the steps it
 * calls back: login and server dialogs, schema update, and building and showing the main window.
 * CreateMainWindow creates the document, then the frame with the view as its central widget, and
 * then binds the menu commands to this object's handlers. The rights list and first-run set-up are
 * passed to the frame, so both need CreateMainWindow to have succeeded first. ExitInstance
 * releases the windows before the start-up object finishes.
 */
#include "CQuillmerApp.h"

#include "CAboutDlg.h"
#include "CChangePasswordDlg.h"
#include "CLoginDlg.h"
#include "CMainFrame.h"
#include "CQuillmerDoc.h"
#include "CQuillmerView.h"
#include "CServerDlg.h"
#include "CStyleDlg.h"
#include "KvAdminCommands.h"
#include "KvLogin.h"
#include "KvMainCommands.h"
#include "KvMessage.h"
#include "KvPrinterPaper.h"

// m_startup gets a reference to this object while it is still being built, so its constructor must
// not call back into it.
CQuillmerApp::CQuillmerApp(SchemaUpdater updateSchema) : m_updateSchema(std::move(updateSchema)), m_startup(*this) {}

CQuillmerApp::~CQuillmerApp() = default;

bool CQuillmerApp::InitInstance()
{
    return m_startup.InitInstance();
}

int CQuillmerApp::ExitInstance(int exitCode)
{
    // The frame owns the view as its central widget, so the view is destroyed with the frame. The
    // pointer is cleared first so nothing can use it afterwards.
    m_view = nullptr;
    m_frame.reset();
    m_document.reset();
    return m_startup.ExitInstance(exitCode);
}

void CQuillmerApp::UpdateDatabaseSchema()
{
    // An empty updater makes the schema step do nothing.
    if (m_updateSchema)
        m_updateSchema();
}

// The out-parameters are written only when the user confirms; on cancel they are left as they were
// and false is returned.
bool CQuillmerApp::AskLogin(QString& operatorNo, QString& password)
{
    CLoginDlg dialog;
    if (dialog.DoModal() != IDOK)
        return false;
    operatorNo = dialog.GetOperatorNo();
    password = dialog.GetOperatorPw();
    return true;
}

bool CQuillmerApp::AskServerName()
{
    CServerDlg dialog(nullptr, QStringLiteral("设置服务器"));
    return dialog.DoModal() == IDOK;
}

bool CQuillmerApp::CreateMainWindow()
{
    m_document = std::make_unique<CQuillmerDoc>();
    // When the new document fails, no frame is created and m_frame stays empty.
    if (!m_document->OnNewDocument())
        return false;
    m_frame = std::make_unique<CMainFrame>();
    m_view = new CQuillmerView(m_frame.get());
    m_frame->setCentralWidget(m_view);

    m_frame->SetCommandHandler(ID_APP_ABOUT, [this] { OnAppAbout(); });
    m_frame->SetCommandHandler(ID_SWITCH_OPERATOR, [this] { OnSwitchOperator(); });
    m_frame->SetCommandHandler(ID_CHANGE_PASSWORD, [this] { OnChangePassword(); });
    m_frame->SetCommandHandler(ID_SWITCH_STYLE, [this] { OnSwitchStyle(); });
    // This handler goes straight to the view, because the picture and its profile key belong to
    // the view.
    m_frame->SetCommandHandler(ID_SWITCH_BACKGROUND, [this] { m_view->OnChangeBackground(); });
    InstallAdminCommands(*m_frame);
    // The optional installer runs after the admin commands, so it can add its own commands to the
    // same frame.
    if (m_installCommands)
        m_installCommands(*m_frame);
    return true;
}

void CQuillmerApp::ShowMainWindow(const QString& title)
{
    m_frame->setWindowTitle(title);
    m_frame->showMaximized();
}

void CQuillmerApp::BuildRightsList()
{
    m_frame->BuildRightsList();
}

void CQuillmerApp::RunFirstSetup()
{
    m_frame->RunFirstSetup();
}

void CQuillmerApp::OnAppAbout()
{
    CAboutDlg dialog;
    dialog.exec();
}

void CQuillmerApp::OnSwitchOperator()
{
    QString operatorNo;
    QString password;
    if (!AskLogin(operatorNo, password))
        return;
    // A failed switch leaves the current operator in place and only shows the login-failure text.
    if (!SwitchOperator(operatorNo, password)) {
        PromptBox(KvLoginFailedText());
        return;
    }
    // The title, the first-run set-up and the connections stay as they are.
    if (m_frame)
        m_frame->BuildRightsList();
}

void CQuillmerApp::OnChangePassword()
{
    // A new dialog is built on each pass, so after a wrong old password the fields start empty
    // again.
    for (;;) {
        CChangePasswordDlg dialog(nullptr, QStringLiteral("修改密码"));
        if (dialog.DoModal() != IDOK)
            return;
        // The new password is stored only once the old one matches the current operator's.
        if (!IsCurrentPassword(dialog.GetOldPassword())) {
            PromptBox(QStringLiteral("原密码错误！"), m_frame.get());
            continue;
        }
        ChangeCurrentPassword(dialog.GetNewPassword());
        PromptBox(QStringLiteral("修改密码成功！"), m_frame.get());
        return;
    }
}

void CQuillmerApp::OnSwitchStyle()
{
    // The chooser applies the choice itself (OK).
    CStyleDlg dialog(nullptr, QStringLiteral("切换风格"));
    dialog.DoModal();
}

bool CQuillmerApp::SetPrinterPaper(int mode, short length, short width)
{
    // The global scope operator calls the free function, not this member of the same name, which
    // would recurse.
    return ::SetPrinterPaper(mode, length, width);
}
