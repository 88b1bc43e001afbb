#include "CWaitCursor.h"

#include "CAdoConnection.h"
#include "CDbEngine.h"
#include "KvProfileFile.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace {

// The object in charge of the wait, if any.
CWaitCursor* g_inCharge = nullptr;

} // namespace

CWaitCursor::CWaitCursor(CAdoConnection* db)
{
    if (g_inCharge)
        return;
    g_inCharge = this;
    m_inCharge = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The cursor shows before the command holds the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The dialog that shows the outcome ends the wait, wherever the command
    // makes it.
    qApp->installEventFilter(this);
    // A save of a profile waiting for another program's lock holds the thread too.
    CKvProfileFile::SetLockWaitHandler(&CWaitCursor::KeepWindowsShown);
    if (db && db->GetEngine()) {
        m_db = db;
        m_sinceRepaint.start();
        m_db->GetEngine()->setProgressHandler([this] {
            if (m_sinceRepaint.elapsed() >= 100)
                repaintNow();
        });
    }
}

CWaitCursor::~CWaitCursor()
{
    End();
}

void CWaitCursor::End()
{
    if (!m_inCharge)
        return;
    m_inCharge = false;
    g_inCharge = nullptr;
    qApp->removeEventFilter(this);
    CKvProfileFile::SetLockWaitHandler({});
    if (m_db && m_db->GetEngine())
        m_db->GetEngine()->setProgressHandler({});
    m_db = nullptr;
    QApplication::restoreOverrideCursor();
}

bool CWaitCursor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched))
        End();
    return false;
}

void CWaitCursor::repaintNow()
{
    // This runs inside a statement of the connection: only the windows'
    // paint requests are delivered there. A timer, a posted event or a key
    // could start another statement on the busy connection, or throw through
    // the engine's frames; they wait until the statement is done.
    KeepWindowsPainted();
    m_sinceRepaint.restart();
}

void CWaitCursor::KeepWindowsPainted()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    }
}

void CWaitCursor::KeepWindowsShown()
{
    // A window uncovered meanwhile is repainted only once the window system's
    // exposure of it is delivered, which the paint requests alone never do.
    // Outside a statement the events of the window system other than input
    // can be; timers and input wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
    KeepWindowsPainted();
}
