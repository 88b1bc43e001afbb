#pragma once

#include <QElapsedTimer>
#include <QObject>

class CAdoConnection;

// The wait cursor of a command that can take more than a moment (a query over
// years of sales, the archive of every user, a month's quota fees, a backup),
// from its start until the operator has something to look at: it ends when
// the first dialog is shown meanwhile (the list of rows once it is filled, a
// message) or with the object, whichever comes first. A list is filled before
// its dialog shows, so the cursor stays while the rows are laid out.
//
// Given a connection, the windows go on repainting about ten times a second
// while a statement of that connection runs on the window's thread, so the
// program never looks hung; keys, clicks, timers and posted events wait until
// the statement is done. While a save of a profile waits for another
// program's lock (no statement runs then), the windows also take what the
// window system asks of them (a window uncovered is repainted); keys, clicks
// and timers wait.
// Nested objects leave the outermost one in charge.
class CWaitCursor : public QObject
{
public:
    explicit CWaitCursor(CAdoConnection* db = nullptr);
    ~CWaitCursor() override;
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Ends the wait now (a second call does nothing).
    void End();

    // Delivers the paint requests of the shown windows, and nothing else: no
    // timer, posted event or input runs. Safe where the program must not
    // react (inside a statement, in the middle of filling a list).
    static void KeepWindowsPainted();
    // Also delivers the window system's events other than input (a window
    // uncovered, moved or resized) and the posted events; no timer or input
    // runs. Only where no statement runs (a wait for a profile's lock).
    static void KeepWindowsShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repaintNow();

    bool m_inCharge = false;
    CAdoConnection* m_db = nullptr;
    QElapsedTimer m_sinceRepaint;
};
