#include "CAdoConnection.h"
#include "KvEdition.h"
#include "KvSchema.h"
#include "Ostrakon.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What the screen shows of the schema update: each time the helper library's
// notice appears or goes, with the file's version at that moment.
class CUpgradeNoticeWatch : public QObject
{
public:
    explicit CUpgradeNoticeWatch(CAdoConnection& file) : m_file(file) { qApp->installEventFilter(this); }
    ~CUpgradeNoticeWatch() override { qApp->removeEventFilter(this); }

    QStringList seen;
    QString text;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->objectName() != QLatin1String("schemaUpgradeNotice") ||
            (event->type() != QEvent::Show && event->type() != QEvent::Hide))
            return false;
        if (auto* label = qobject_cast<QLabel*>(watched))
            text = label->text();
        seen << QStringLiteral("%1 at %2")
                    .arg(event->type() == QEvent::Show ? QStringLiteral("shown") : QStringLiteral("gone"))
                    .arg(ReadSchemaVersion(m_file));
        return false;
    }

private:
    CAdoConnection& m_file;
};

// The first start of a release on a file of the version before: the
// update's steps (on a large file seconds of new indexes) run with a notice
// on the screen, shown before they start and gone once they are done. A file
// already at this version shows nothing.
TEST(UpgradeNotice, IsOnTheScreenWhileTheStepsRunAndOnlyThen)
{
    if (KvIsNetworkEdition())
        GTEST_SKIP() << "the stand-alone edition's helper library";
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    qputenv("QUILLMER_APPDIR", app.path().toUtf8());
    QDir(app.path()).mkpath(QStringLiteral("work"));
    const QString path = app.filePath(QStringLiteral("work/Qrdb.db"));
    CreateFreshDatabase(path, QDateTime(QDate(2026, 12, 10), QTime(9, 30)));
    CAdoConnection file;
    file.Open(0, QStringLiteral("Data Source=") + path);
    file.Execute(QStringLiteral("PRAGMA user_version = 9"), QString());

    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "a file of version 9" : "a file of this version");
        CUpgradeNoticeWatch watch(file);
        InitialOstrakon();
        QuillmerUpdateDatabase();
        ClrOstrakon();
        EXPECT_EQ(ReadSchemaVersion(file), CurrentSchemaVersion());
        if (older) {
            EXPECT_EQ(watch.seen, (QStringList{QStringLiteral("shown at 9"),
                                               QStringLiteral("gone at %1").arg(CurrentSchemaVersion())}));
            EXPECT_TRUE(watch.text.startsWith(QStringLiteral("正在升级数据库"))) << watch.text.toStdString();
        } else {
            EXPECT_EQ(watch.seen, QStringList());
        }
    }
    qunsetenv("QUILLMER_APPDIR");
}

} // namespace
