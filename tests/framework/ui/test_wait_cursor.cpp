#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CSqliteEngine.h"
#include "CWaitCursor.h"
#include "KvBuildFolders.h"
#include "KvCursorWatch.h"
#include "KvProfileFile.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

class CPaintWatcher : public QWidget
{
public:
    std::function<void()> onPaint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (onPaint)
            onPaint();
    }
};

// A statement that keeps the thread for about a second.
const QString kLongQuery = QStringLiteral(
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000000) select count(*) from n");

} // namespace

// A long statement on the window's thread: the window repaints meanwhile under
// the wait cursor, and the cursor is taken away afterwards. Nothing else runs
// inside the statement: a timer due and an event posted wait until it is done.
TEST(WaitCursor, TheWindowRepaintsUnderTheWaitCursorWhileAStatementRuns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("busy.db"));
    CSqliteEngine::createFile(path, QStringLiteral("create table T (x integer);"));
    CAdoConnection db;
    db.Open(0, path);

    CPaintWatcher window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    bool running = false;
    int paintsWhileRunning = 0;
    Qt::CursorShape cursorWhilePainting = Qt::ArrowCursor;
    window.onPaint = [&] {
        if (!running)
            return;
        ++paintsWhileRunning;
        if (QApplication::overrideCursor())
            cursorWhilePainting = QApplication::overrideCursor()->shape();
    };
    QStringList ranInside;
    QStringList ranAfter;
    const auto record = [&](const QString& what) { (running ? ranInside : ranAfter) << what; };
    {
        CWaitCursor busy(&db);
        running = true;
        QTimer::singleShot(0, &window, [&] { record(QStringLiteral("timer")); });
        QMetaObject::invokeMethod(
            &window, [&] { record(QStringLiteral("posted")); }, Qt::QueuedConnection);
        window.update();
        CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
        rs->Open(kLongQuery);
        EXPECT_EQ(rs->GetRecordCount(), 1);
        running = false;
    }
    EXPECT_GT(paintsWhileRunning, 0);
    EXPECT_EQ(cursorWhilePainting, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ranInside, QStringList());
    QCoreApplication::processEvents();
    ranAfter.sort();
    EXPECT_EQ(ranAfter, (QStringList{QStringLiteral("posted"), QStringLiteral("timer")}));

    // Once it is over the connection calls nobody back.
    window.onPaint = [&] { ++paintsWhileRunning; };
    paintsWhileRunning = 0;
    running = true;
    window.update();
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(kLongQuery);
    EXPECT_EQ(paintsWhileRunning, 0);
}

// A command of many short statements (a list that looks something up for
// each of its rows, as the archive of every user does): none of them runs
// long, and the window repaints all the same.
TEST(WaitCursor, TheWindowRepaintsWhileManyShortStatementsRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("busy.db"));
    CSqliteEngine::createFile(path, QStringLiteral("create table T (x integer); insert into T values (1);"));
    CAdoConnection db;
    db.Open(0, path);

    CPaintWatcher window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    bool running = false;
    int paintsWhileRunning = 0;
    window.onPaint = [&] {
        if (running)
            ++paintsWhileRunning;
    };
    int statements = 0;
    {
        CWaitCursor busy(&db);
        running = true;
        window.update();
        // Long enough for the wait's repaints, however fast the machine.
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < 400) {
            CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
            rs->Open(QStringLiteral("select x from T"));
            ++statements;
        }
        running = false;
    }
    EXPECT_GT(statements, 1);
    EXPECT_GT(paintsWhileRunning, 0);
}

namespace {

// A dialog that fills its list as it is first shown, as the program's do.
class CFilledOnShow : public QDialog
{
public:
    CFilledOnShow() { new QListWidget(this); }
    QStringList rows;
    QString cursorWhileFilling;

    void setVisible(bool visible) override
    {
        if (visible && rows.isEmpty()) {
            cursorWhileFilling = CCursorWatch::CursorNow();
            rows << QStringLiteral("a") << QStringLiteral("b");
        }
        QDialog::setVisible(visible);
    }
};

} // namespace

// The wait lasts while the command's dialog fills its list and ends as the
// dialog shows, while the command still runs; an inner wait leaves the outer
// one in charge, and ending twice ends once.
TEST(WaitCursor, TheWaitEndsWhenTheFilledDialogShows)
{
    CFilledOnShow dialog;
    dialog.setObjectName(QStringLiteral("result"));
    CCursorWatch watch([](QDialog* d) { return QString::number(static_cast<CFilledOnShow*>(d)->rows.size()); });
    QString whileShown;
    {
        CWaitCursor wait;
        {
            CWaitCursor inner;
            inner.End();
            EXPECT_EQ(CCursorWatch::CursorNow(), QStringLiteral("wait")) << "the outer wait is in charge";
        }
        EXPECT_EQ(CCursorWatch::CursorNow(), QStringLiteral("wait"));
        dialog.show();
        whileShown = CCursorWatch::CursorNow();
        dialog.hide();
        wait.End();
    }
    EXPECT_EQ(dialog.cursorWhileFilling, QStringLiteral("wait"));
    EXPECT_EQ(watch.Seen(), QStringList{QStringLiteral("result wait 2")});
    EXPECT_EQ(whileShown, QStringLiteral("none"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A save of a profile waiting for another program's lock: a window uncovered
// meanwhile (shown again, its exposure queued by the window system) is
// repainted during the wait, not only once it is over; a timer due waits.
TEST(WaitCursor, AWindowUncoveredDuringAProfilesLockWaitIsRepainted)
{
    QTemporaryDir dir;
    const QString profile = dir.filePath(QStringLiteral("Quillmer.ini"));
    QProcess holder;
    holder.start(KvBuiltTestFile(QStringLiteral("profile_lock_holder")), {profile + QStringLiteral(".lock")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "held");

    CPaintWatcher window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    bool waiting = false;
    int paintsWhileWaiting = 0;
    window.onPaint = [&] {
        if (waiting)
            ++paintsWhileWaiting;
    };
    QStringList ranInside;
    KvProfileWrite written;
    {
        CWaitCursor busy;
        waiting = true;
        QTimer::singleShot(1, &window, [&] {
            if (waiting)
                ranInside << QStringLiteral("timer");
        });
        window.hide();
        window.show();
        written = CKvProfileFile(profile).SetValue(QStringLiteral("SystemSetup"), QStringLiteral("bRemote"),
                                                   QStringLiteral("是"));
        waiting = false;
    }
    holder.kill();
    holder.waitForFinished(10000);
    EXPECT_FALSE(written);
    EXPECT_GT(paintsWhileWaiting, 0);
    EXPECT_EQ(ranInside, QStringList());
}
