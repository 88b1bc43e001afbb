/*
 * Tests CSysParaDlg over a fresh database: the values it shows on opening, how each control is
 * written to SysPara on OK, and the ranges and receipt counts it refuses before writing. It also
 * covers controls that depend on one another and the two switches saved to Quillmer.ini. Controls
 * are reached through c-plus-id object names, and stored values are read back with SQL, so the
 * checks look at the database, not only at the dialog. The profile tests cover an unwritable file,
 * a lock held by another process and other lines left untouched; the rest cover a failed save, the
 * remote dialog from libRaskell.so, and rounded numbers left as shown.
 */
#include "CAdoConnection.h"
#include "CKvComboBox.h"
#include "CReceiptValues.h"
#include "CSysPara.h"
#include "CSysParaDlg.h"
#include "KvBuildFolders.h"
#include "KvFreshDatabase.h"
#include "KvModalScript.h"
#include "KvServerConfig.h"
#include "KvUnwritableFile.h"
#include "SysGlobals.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

// The program folder's Quillmer.ini with 远程收费 and 住户报数 off; its path,
// or empty where it could not be written.
QString WriteSwitchesOff(const CFreshDatabase& fresh)
{
    const QString path = fresh.AppDir() + QStringLiteral("/Quillmer.ini");
    QFile ini(path);
    // Truncate and the CRLF text replace any earlier profile with exactly these two switches.
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        ini.write("[SystemSetup]\r\nbRemote=否\r\nbTell=否\r\n") < 0)
        return QString();
    return path;
}

class SysParaDialogTest : public FreshDatabaseTest
{
protected:
    // The dialog member is built after the base class has made the fresh database, so it opens on
    // the installation's defaults.
    SysParaDialogTest() { dialog.EnsureInitialised(); }

    template <class T> T* control(int id)
    {
        T* found = dialog.findChild<T*>(QStringLiteral("c%1").arg(id));
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void; a missing control is reported with its id, and null is returned.
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    QCheckBox* check(int id) { return control<QCheckBox>(id); }
    QString text(int id) { return control<QLineEdit>(id)->text(); }
    QString para(const char* column)
    {
        // The column name is spliced into the query and the value comes back as text, so numbers
        // compare as strings such as "0.125".
        return fresh.Value(QStringLiteral("select %1 from SysPara").arg(QString::fromLatin1(column)));
    }
    // Sets a check box as the operator does: by clicking it when it differs.
    void setCheck(int id, bool on)
    {
        // click() also emits clicked, which setChecked does not, so any handler the dialog
        // connects to clicked runs as well.
        if (check(id)->isChecked() != on)
            check(id)->click();
    }

    CSysParaDlg dialog;
};

// A fresh dialog over parameters changed behind the first one's back.
class SysParaOpeningTest : public FreshDatabaseTest
{
protected:
    SysParaOpeningTest()
    {
        // Stored before any dialog opens: line loss off but with a non-zero value, a rate shown to
        // 6 decimals, a unit the combo box does not list, and bProg on.
        db().Execute(QStringLiteral("update SysPara set bLW = '否', LWaste = 3.5, CompRateWater = 0.35, "
                                    "BuyUnit = 'kWh', bProg = '是'"),
                     QString());
    }
};

TEST_F(SysParaDialogTest, EveryValueMakesTheRoundTrip)
{
    // What a fresh installation shows.
    EXPECT_EQ(text(1202), QStringLiteral("XXX"));
    EXPECT_EQ(control<CKvComboBox>(1063)->currentText(), QStringLiteral("度"));
    EXPECT_EQ(text(1065), QStringLiteral("1"));
    EXPECT_TRUE(check(1069)->isChecked());
    EXPECT_FALSE(check(1068)->isChecked());

    CModalScript::Type(&dialog, 1202, QStringLiteral("新单位"));
    CModalScript::Type(&dialog, 1037, QStringLiteral("0.125"));
    CModalScript::Type(&dialog, 1198, QStringLiteral("6"));
    control<CKvComboBox>(1063)->setCurrentIndex(0); // 元
    control<CKvComboBox>(1064)->setCurrentIndex(1); // 手工录入
    CModalScript::Type(&dialog, 1065, QStringLiteral("3"));
    control<CKvComboBox>(1300)->setCurrentIndex(1); // 支票
    // The typed, chosen and clicked values here are the ones the stored table below expects column
    // by column.
    for (int id : {1299, 1068, 1036, 1078, 1025, 1026, 1105, 1129})
        setCheck(id, true);
    setCheck(1069, false);
    CModalScript::Type(&dialog, 1097, QStringLiteral("2.5"));
    CModalScript::Click(&dialog, 1000);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    const std::pair<const char*, const char*> stored[] = {
        {"ClientName", "新单位"},
        {"CompRateWater", "0.125"},
        {"MemNum", "6"},
        {"BuyUnit", "元"},
        {"InvoiceNoMode", "手工录入"},
        {"InvoiceNum", "3"},
        {"bPayMode", "是"},
        {"PayMode", "支票"},
        {"bChange", "是"},
        {"bPrint", "否"},
        {"bProg", "是"},
        {"bCompWrt", "是"},
        {"bLW", "是"},
        {"LWaste", "2.5"},
        {"bTW", "是"},
        {"bAutoSetFix", "是"},
    };
    for (const auto& [column, value] : stored)
        EXPECT_EQ(para(column), QString::fromUtf8(value)) << column;
    // The switches are read back through GetMainSysPara: remote is on from ticking 1129, and tell
    // was never ticked.
    EXPECT_EQ(GetMainSysPara()->GetRemoteFlag(), QStringLiteral("是"));
    EXPECT_EQ(GetMainSysPara()->GetTellFlag(), QStringLiteral("否"));
    EXPECT_EQ(GetMainSysPara()->GetBuyUnit(), QStringLiteral("元")) << "later readers see the new value";

    CSysParaDlg again;
    again.EnsureInitialised();
    // A reopened dialog shows the rate with 6 decimals and the line loss with 2, and with remote
    // on, the 1130 button is enabled.
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("c1037"))->text(), QStringLiteral("0.125000"));
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("c1097"))->text(), QStringLiteral("2.50"));
    EXPECT_EQ(again.findChild<CKvComboBox*>(QStringLiteral("c1300"))->currentText(), QStringLiteral("支票"));
    EXPECT_TRUE(again.findChild<QPushButton*>(QStringLiteral("c1130"))->isEnabled());
}

// With 计线损 unticked the default line loss is fixed: whatever is typed or
// pasted into its grey field, OK stores 0.
TEST_F(SysParaDialogTest, AnUntickedLineLossStoresZeroWhateverIsTypedIntoIt)
{
    setCheck(1025, true);
    CModalScript::Type(&dialog, 1097, QStringLiteral("2.5"));
    // Unticking 1025 after 2.5 was typed turns the field read-only and shows 0.0; the key and
    // paste attempts below must leave that text.
    setCheck(1025, false);
    auto* lWaste = control<QLineEdit>(1097);
    ASSERT_TRUE(lWaste->isReadOnly());
    lWaste->selectAll();
    QTest::keyClicks(lWaste, QStringLiteral("5"));
    QApplication::clipboard()->setText(QStringLiteral("5"));
    QTest::keyClick(lWaste, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(lWaste->text(), QStringLiteral("0.0"));
    CModalScript::Click(&dialog, 1000);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(para("bLW"), QStringLiteral("否"));
    EXPECT_EQ(para("LWaste"), QStringLiteral("0"));
}

TEST_F(SysParaDialogTest, TextsThatAreNoNumbersAreStoredAsZero)
{
    // 1025 is ticked first so the line-loss field accepts typing; "x7" is not refused, and OK goes
    // through with each column reading 0.
    setCheck(1025, true);
    for (int id : {1037, 1198, 1065, 1097})
        CModalScript::Type(&dialog, id, QStringLiteral("x7"));
    CModalScript::Click(&dialog, 1000);
    for (const char* column : {"CompRateWater", "MemNum", "InvoiceNum", "LWaste"})
        EXPECT_EQ(para(column), QStringLiteral("0")) << column;
}

TEST_F(SysParaDialogTest, ANumberBeyondItsRangeIsRefusedByNameAndNothingIsWritten)
{
    setCheck(1025, true);
    const struct
    {
        int id;
        const char* text;
        const char* refusal;
    } cases[] = {
        {1198, "2147483647", "每宿舍默认人数应为0到999之间的整数！"},
        {1097, "99999999999", "默认线损应为0到100之间的数，最多10位小数！"},
        {1097, "-5", "默认线损应为0到100之间的数，最多10位小数！"},
        {1037, "1000", "每人每天补助水量应为0到999之间的数，最多10位小数！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // All three checked fields are reset to 1 before the one under test is set, so only that
        // field is out of range and the refusal names it.
        for (int id : {1037, 1198, 1097})
            CModalScript::Type(&dialog, id, QStringLiteral("1"));
        CModalScript::Type(&dialog, c.id, QString::fromUtf8(c.text));
        sink.Clear();
        CModalScript::Click(&dialog, 1000);
        EXPECT_EQ(sink.Texts(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // In the cases where 1198 holds the 1, a MemNum other than 1 shows that nothing was
        // written.
        EXPECT_NE(para("MemNum"), QStringLiteral("1"));
    }
    // The widest values that fit are stored as typed.
    CModalScript::Type(&dialog, 1037, QStringLiteral("999"));
    CModalScript::Type(&dialog, 1198, QStringLiteral("999"));
    CModalScript::Type(&dialog, 1097, QStringLiteral("100"));
    sink.Clear();
    CModalScript::Click(&dialog, 1000);
    EXPECT_TRUE(sink.Texts().isEmpty());
    EXPECT_EQ(para("MemNum"), QStringLiteral("999"));
    EXPECT_EQ(para("LWaste"), QStringLiteral("100"));
}

// Each receipt is printed the stored count of times: a count outside 1 to 9
// is refused before anything is written; an empty one is stored 0, and every
// receipt is still printed once.
TEST_F(SysParaDialogTest, AReceiptCountOutsideOneToNineIsRefused)
{
    const struct
    {
        const char* typed;
        const char* stored; // null: refused, the stored 1 kept
    } cases[] = {{"99999999999", nullptr},
                 {"10", nullptr},
                 {"0", nullptr},
                 {"99999999999999999999", nullptr},
                 {"09", "9"},
                 {"9", "9"},
                 {"1", "1"},
                 {"", "0"}};
    for (const auto& c : cases) {
        CSysParaDlg dlg;
        dlg.EnsureInitialised();
        dlg.show();
        QLineEdit* edit = dlg.findChild<QLineEdit*>(QStringLiteral("c1065"));
        // The edit is cleared and filled key by key on a shown dialog, so the text passes through
        // the edit's own key handling before OK reads it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        sink.Clear();
        CModalScript::Click(&dlg, 1000);
        if (c.stored) {
            EXPECT_TRUE(sink.Texts().isEmpty()) << c.typed;
            EXPECT_EQ(para("InvoiceNum"), QString::fromLatin1(c.stored)) << c.typed;
            // After each accepted case the row is put back to 1 and the cached parameters dropped,
            // so the next case starts from a stored 1 read anew.
            db().Execute(QStringLiteral("update SysPara set InvoiceNum = 1"), QString());
            GetMainSysPara()->ForgetCache();
        } else {
            EXPECT_EQ(sink.Texts(), QStringList{QStringLiteral("票据联数应为1到9！")}) << c.typed;
            EXPECT_NE(dlg.result(), QDialog::Accepted) << c.typed;
            EXPECT_EQ(para("InvoiceNum"), QStringLiteral("1")) << c.typed;
        }
    }
    // A text pasted or composed: the count stored is the one the check read.
    // A full-width digit is none for the check nor for the store (it once
    // stored "１２" as 12 copies); a sign is refused, a blank skipped by both.
    const struct
    {
        const char16_t* text;
        const char* stored; // null: refused
    } others[] = {{u"\u30005", "5"}, {u"\u00a03\u2009", "3"}, {u"１２", "0"},
                  {u"５", "0"},      {u"-3", nullptr},        {u"5x", nullptr}};
    // Worked through: the ideographic space before 5 and the no-break and thin spaces around 3 are
    // skipped, giving 5 and 3, while １２ and ５ store 0 without a message.
    for (const auto& c : others) {
        const QString text = QString::fromUtf16(c.text);
        CSysParaDlg dlg;
        dlg.EnsureInitialised();
        dlg.show();
        CModalScript::Type(&dlg, 1065, text);
        sink.Clear();
        CModalScript::Click(&dlg, 1000);
        EXPECT_EQ(sink.Texts(), c.stored ? QStringList() : QStringList{QStringLiteral("票据联数应为1到9！")})
            << text.toStdString();
        EXPECT_EQ(para("InvoiceNum"), QString::fromLatin1(c.stored ? c.stored : "1")) << text.toStdString();
        db().Execute(QStringLiteral("update SysPara set InvoiceNum = 1"), QString());
        GetMainSysPara()->ForgetCache();
    }
    // CopiesPerReceipt keeps the printed count within 1 to 9: the largest int gives 9, 0 and -3
    // give 1, and 2 stays 2.
    EXPECT_EQ(CReceiptValues::CopiesPerReceipt(2147483647), 9);
    EXPECT_EQ(CReceiptValues::CopiesPerReceipt(0), 1);
    EXPECT_EQ(CReceiptValues::CopiesPerReceipt(-3), 1);
    EXPECT_EQ(CReceiptValues::CopiesPerReceipt(2), 2);
}

TEST_F(SysParaOpeningTest, OpeningAppliesTheRulesAndAnUnknownUnitIsStoredEmpty)
{
    CSysParaDlg dialog;
    dialog.EnsureInitialised();
    // With bLW 否, the stored 3.5 is shown as read-only 0.0 and the rate as 0.350000, and the
    // unknown unit kWh leaves the unit combo with no current item (-1).
    auto* loss = dialog.findChild<QLineEdit*>(QStringLiteral("c1097"));
    EXPECT_EQ(loss->text(), QStringLiteral("0.0"));
    EXPECT_TRUE(loss->isReadOnly());
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("c1037"))->text(), QStringLiteral("0.350000"));
    EXPECT_EQ(dialog.findChild<CKvComboBox*>(QStringLiteral("c1063"))->currentIndex(), -1);

    auto* remote = dialog.findChild<QCheckBox*>(QStringLiteral("c1129"));
    auto* remoteButton = dialog.findChild<QPushButton*>(QStringLiteral("c1130"));
    EXPECT_FALSE(remoteButton->isEnabled());
    // The 1130 button follows the remote box both ways.
    remote->click();
    EXPECT_TRUE(remoteButton->isEnabled());
    remote->click();
    EXPECT_FALSE(remoteButton->isEnabled());

    // 住户报数 and 采用编程器上传抄表数据 exclude each other.
    auto* tell = dialog.findChild<QCheckBox*>(QStringLiteral("c1150"));
    auto* prog = dialog.findChild<QCheckBox*>(QStringLiteral("c1036"));
    ASSERT_TRUE(prog->isChecked());
    // Clicking either box clears the other; prog starts ticked from the stored bProg.
    tell->click();
    EXPECT_TRUE(tell->isChecked());
    EXPECT_FALSE(prog->isChecked());
    prog->click();
    EXPECT_TRUE(prog->isChecked());
    EXPECT_FALSE(tell->isChecked());

    // Line loss on: the edit opens; off again: it shows 0.0.
    auto* lineLoss = dialog.findChild<QCheckBox*>(QStringLiteral("c1025"));
    lineLoss->click();
    EXPECT_FALSE(loss->isReadOnly());
    lineLoss->click();
    EXPECT_EQ(loss->text(), QStringLiteral("0.0"));

    // OK stores LWaste 0 because loss is off, and an empty BuyUnit because no unit is chosen.
    CModalScript::Click(&dialog, 1000);
    EXPECT_EQ(fresh.Value(QStringLiteral("select LWaste from SysPara")), QStringLiteral("0"));
    EXPECT_EQ(fresh.Value(QStringLiteral("select BuyUnit from SysPara")), QString());
}

TEST_F(SysParaDialogTest, EscapeWritesNothing)
{
    // The dialog is shown and exposed so the Escape key reaches it.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CModalScript::Type(&dialog, 1202, QStringLiteral("changed"));
    check(1129)->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(para("ClientName"), QStringLiteral("XXX"));
    EXPECT_EQ(GetMainSysPara()->GetRemoteFlag(), QStringLiteral("否"));
}

// OK writes the settings of the profile it changed and leaves every other
// line of Quillmer.ini byte for byte as it was: a server password beginning
// with '@' is still the password the server knows.
TEST(SysParaProfile, OkLeavesEveryOtherLineOfTheProfileAsItWas)
{
    CRecordingMessageSink sink;
    CFreshDatabase fresh;
    // The profile mixes a comment, a key with spaces around '=', a blank line, another section, a
    // password starting with '@', a quoted value with backslash escapes, and a raw value
    // containing ';', '#' and '\'.
    const QByteArray before = "; 本柜台的设置\r\n"
                              "[SystemSetup]\r\n"
                              "bRemote=否\r\n"
                              "bTell = 否\r\n"
                              "\r\n"
                              "[Server]\r\n"
                              "Login=counter\r\n"
                              "Password=@ab\r\n"
                              "Other=\"a,b\\\\c\\\"d\"\r\n"
                              "Raw=x;y#z \\ 住户\r\n";
    const QString path = fresh.AppDir() + QStringLiteral("/Quillmer.ini");
    {
        QFile ini(path);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(before);
    }
    CSysParaDlg dialog(nullptr, QStringLiteral("设置系统参数"));
    dialog.EnsureInitialised();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCheckBox* remote = dialog.findChild<QCheckBox*>(QStringLiteral("c1129"));
    ASSERT_NE(remote, nullptr);
    ASSERT_FALSE(remote->isChecked());
    QTest::mouseClick(remote, Qt::LeftButton);
    CModalScript::Click(&dialog, 1000);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    QFile ini(path);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The whole file, CRLFs included, must equal the original with only the bRemote line flipped.
    EXPECT_EQ(ini.readAll(), QByteArray(before).replace("bRemote=否", "bRemote=是"));
    EXPECT_EQ(KvReadServerLogin(fresh.AppDir()).password, QStringLiteral("@ab"));
}

// A switch of the profile that cannot be stored is told, with the file and
// the reason, and the dialog stays open; once the file can be written again,
// OK stores it.
TEST(SysParaProfile, ASwitchThatCannotBeStoredIsToldAndTheDialogStaysOpen)
{
    int made = 0;
    // Every way CUnwritableFile offers is tried on its own fresh database and profile; ways it
    // cannot make here are skipped, and the rest are counted.
    for (const CUnwritableFile::Way way : CUnwritableFile::AllWays()) {
        SCOPED_TRACE(CUnwritableFile::Name(way));
        CRecordingMessageSink sink;
        CFreshDatabase fresh;
        const QString path = WriteSwitchesOff(fresh);
        ASSERT_FALSE(path.isEmpty());
        CUnwritableFile unwritable(path, way);
        if (!unwritable.Made())
            continue; // not on this machine, or not for root
        ++made;
        CSysParaDlg dialog(nullptr, QStringLiteral("设置系统参数"));
        dialog.EnsureInitialised();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCheckBox* remote = dialog.findChild<QCheckBox*>(QStringLiteral("c1129"));
        ASSERT_NE(remote, nullptr);
        QTest::mouseClick(remote, Qt::LeftButton);
        ASSERT_TRUE(remote->isChecked());
        QPushButton* ok = dialog.findChild<QPushButton*>(QStringLiteral("c1000"));
        ASSERT_NE(ok, nullptr);
        // The first OK fails: the dialog stays shown and unaccepted, one message names the native
        // path after 未能保存到文件, and the remote flag is unchanged.
        QTest::mouseClick(ok, Qt::LeftButton);

        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        ASSERT_EQ(sink.Texts().size(), 1) << "told once";
        const QString told = sink.Texts().first();
        EXPECT_TRUE(told.contains(QStringLiteral("未能保存到文件 ") + QDir::toNativeSeparators(path)))
            << told.toStdString();
        EXPECT_EQ(GetMainSysPara()->GetRemoteFlag(), QStringLiteral("否"));

        sink.Clear();
        // Once Undo makes the file writable again, the same dialog's OK succeeds without a message
        // and the flag reads 是.
        unwritable.Undo();
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(sink.Texts().isEmpty());
        EXPECT_EQ(GetMainSysPara()->GetRemoteFlag(), QStringLiteral("是"));
    }
    EXPECT_GE(made, 4) << "two ways rest on permissions (not for root), two on chattr, two on neither";
}

// Counts the paint events the windows get while the wait cursor shows.
class PaintedWhileWaiting : public QObject
{
public:
    int count = 0;

protected:
    // A Paint on any widget counts only while the override cursor is the wait cursor; returning
    // false lets every event through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QCursor* cursor = QApplication::overrideCursor();
        if (event->type() == QEvent::Paint && watched->isWidgetType() && cursor && cursor->shape() == Qt::WaitCursor)
            ++count;
        return false;
    }
};

// Another program holds the profile's lock: the box names only the switches
// whose value was not stored (the one left as it was is stored already), and
// the window is painted under a wait cursor for the seconds the lock is
// waited for.
TEST(SysParaProfile, ALockHeldElsewhereNamesOnlyTheSwitchesNotStoredAndTheWindowStaysPainted)
{
    const struct
    {
        const char* name;
        bool remote;
        bool tell;
        QStringList named;
    } cases[] = {
        {"住户报数 alone", false, true, {QStringLiteral("“住户报数”")}},
        {"从其他系统获取收费数据 alone", true, false, {QStringLiteral("“从其他系统获取收费数据”")}},
        {"both", true, true, {QStringLiteral("“从其他系统获取收费数据”"), QStringLiteral("“住户报数”")}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        CRecordingMessageSink sink;
        CFreshDatabase fresh;
        const QString path = WriteSwitchesOff(fresh);
        ASSERT_FALSE(path.isEmpty());
        CSysParaDlg dialog(nullptr, QStringLiteral("设置系统参数"));
        dialog.EnsureInitialised();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Switches are ticked with Tab focus and Space, and only where the case asks; the other
        // stays off, as in the written profile.
        for (const auto& [id, on] : {std::pair{1129, item.remote}, std::pair{1150, item.tell}}) {
            QCheckBox* box = dialog.findChild<QCheckBox*>(QStringLiteral("c%1").arg(id));
            ASSERT_NE(box, nullptr);
            if (on) {
                box->setFocus(Qt::TabFocusReason);
                QTest::keyClick(box, Qt::Key_Space);
            }
            ASSERT_EQ(box->isChecked(), on);
        }
        QProcess holder;
        // The helper is given the lock file beside the profile and prints held; waiting for that
        // line makes sure the lock is taken before OK is pressed.
        holder.start(QStringLiteral(QUILLMER_PROFILE_LOCK_HOLDER), {path + QStringLiteral(".lock")});
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "held");

        PaintedWhileWaiting painted;
        // Installed on the application, the filter sees the paint events of every widget during
        // the save.
        qApp->installEventFilter(&painted);
        QPushButton* ok = dialog.findChild<QPushButton*>(QStringLiteral("c1000"));
        ASSERT_NE(ok, nullptr);
        // The window needs painting as the save begins (as when it is uncovered).
        const QMetaObject::Connection uncovered =
            QObject::connect(ok, &QPushButton::released, &dialog, [&dialog] { dialog.update(); });
        QTest::mouseClick(ok, Qt::LeftButton);
        QObject::disconnect(uncovered);
        qApp->removeEventFilter(&painted);
        // The holder is killed, so the next case starts without it.
        holder.kill();
        holder.waitForFinished(10000);

        // A positive count shows the window was repainted during the wait; afterwards the wait
        // cursor is gone and the dialog is still open.
        EXPECT_GT(painted.count, 0) << "painted while the lock was waited for";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(sink.Texts().size(), 1);
        const QString told = sink.Texts().first();
        // Only the switches ticked in the case are named, joined by 和, with the remote one first
        // when both are, followed by 的设置未能保存到文件.
        EXPECT_TRUE(told.startsWith(item.named.join(QStringLiteral("和")) + QStringLiteral("的设置未能保存到文件")))
            << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("从其他系统获取收费数据")), item.remote) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("另一个程序正在保存这个文件"))) << told.toStdString();
    }
}

TEST_F(SysParaDialogTest, AFailedSaveChangesNothingAndForgetsWhatItCached)
{
    // Reading GetChangeFlag here fills the cache. The SQLite trigger created next aborts any
    // update of bCompWrt, so the save fails part way through.
    EXPECT_EQ(GetMainSysPara()->GetChangeFlag(), QStringLiteral("否")); // now cached
    // The eleventh value of the save cannot be written.
    db().Execute(QStringLiteral("create trigger kv_refuse before update of bCompWrt on SysPara "
                                "begin select raise(abort, 'refused'); end"),
                 QString());
    // Three boxes and the client name change, so a save applied in part would show in bChange,
    // ClientName or the remote switch.
    setCheck(1068, true);
    setCheck(1078, true);
    setCheck(1129, true);
    CModalScript::Type(&dialog, 1202, QStringLiteral("half"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(control<QPushButton>(1000), Qt::LeftButton);

    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // After the failure, one message is shown. The database, the cached values read through
    // GetMainSysPara and the remote switch are all unchanged, and GetTransDepth 0 shows that no
    // transaction was left open.
    ASSERT_EQ(sink.Messages().size(), 1u) << "the failure is shown";
    EXPECT_EQ(para("bChange"), QStringLiteral("否"));
    EXPECT_EQ(para("ClientName"), QStringLiteral("XXX"));
    EXPECT_EQ(GetMainSysPara()->GetChangeFlag(), QStringLiteral("否"));
    EXPECT_EQ(GetMainSysPara()->GetClientName(), QStringLiteral("XXX"));
    EXPECT_EQ(GetMainSysPara()->GetRemoteFlag(), QStringLiteral("否"));
    EXPECT_EQ(db().GetTransDepth(), 0);
}

TEST_F(SysParaDialogTest, RemoteSettingGoesThroughTheOutsideLibraryWithinItsBuffers)
{
    const QString library = fresh.AppDir() + QStringLiteral("/libRaskell.so");
    // The built library is copied into the app folder, and the Raskell.ini beside it holds an
    // address longer than the remote dialog's field takes.
    ASSERT_TRUE(QFile::copy(KvBuiltAppDir() + QStringLiteral("/libRaskell.so"), library));
    const QString ini = fresh.AppDir() + QStringLiteral("/Raskell.ini");
    {
        QSettings stored(ini, QSettings::IniFormat);
        stored.setValue(QStringLiteral("Remote/Address"), QStringLiteral("192.168.100.200.longer.than.the.buffer"));
        stored.setValue(QStringLiteral("Remote/Port"), QStringLiteral("7000"));
    }
    // Ticking 1129 enables 1130, which opens the remote dialog.
    setCheck(1129, true);

    struct Case
    {
        const char* name;
        CModalScript::Action answer;
        const char* address;
        const char* port;
    };
    // Closing without OK still leaves Raskell.ini holding the address as it was read, cut to its
    // first 19 characters, and the port unchanged.
    const Case cases[] = {
        {"closed without OK keeps what was read",
         [](QWidget* remote) {
             EXPECT_EQ(remote->objectName(), QStringLiteral("dlg209"));
             EXPECT_EQ(remote->windowTitle(), QStringLiteral("设置远程收费机"));
             EXPECT_EQ(remote->findChild<QLineEdit*>(QStringLiteral("c1168"))->text(),
                       QStringLiteral("192.168.100.200.lon"));
             EXPECT_EQ(remote->findChild<QLineEdit*>(QStringLiteral("c1169"))->text(), QStringLiteral("7000"));
             remote->close();
         },
         "192.168.100.200.lon", "7000"},
        {"OK stores the typed texts",
         [](QWidget* remote) {
             CModalScript::Type(remote, 1168, QStringLiteral("10.1.2.3"));
             CModalScript::Type(remote, 1169, QStringLiteral("8080"));
             CModalScript::Click(remote, 1000);
         },
         "10.1.2.3", "8080"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModalScript script;
        script.Then(c.answer);
        // 1130 opens dlg209 modally; the script answers it, and the ini is read back once it
        // closes.
        CModalScript::Click(&dialog, 1130);
        EXPECT_TRUE(script.Exhausted());
        QSettings stored(ini, QSettings::IniFormat);
        EXPECT_EQ(stored.value(QStringLiteral("Remote/Address")).toString(), QString::fromUtf8(c.address));
        EXPECT_EQ(stored.value(QStringLiteral("Remote/Port")).toString(), QString::fromUtf8(c.port));
    }
    EXPECT_TRUE(sink.Texts().isEmpty());
}

// The default line loss is shown with 2 decimals; saving other settings keeps
// its stored value whole, and a value typed anew is stored as typed.
TEST(SysParaUntouchedNumbers, ARoundedTextLeftAsShownKeepsTheStoredValue)
{
    CFreshDatabase fresh;
    // LWaste holds six decimals, more than the two the dialog shows.
    fresh.Db().Execute(QStringLiteral("update SysPara set bLW = '是', LWaste = 0.123457, CompRateWater = 0.35"),
                       QString());
    const auto save = [&](const std::function<void(CSysParaDlg&)>& change) {
        CSysParaDlg dialog;
        dialog.EnsureInitialised();
        change(dialog);
        CModalScript::Click(&dialog, 1000);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Both values come back as one text, joined by a space with SQLite's || operator.
        return fresh.Value(QStringLiteral("select LWaste || ' ' || CompRateWater from SysPara"));
    };
    // Only the client name changes, and the 0.12 shown for LWaste is left as shown, so 0.123457
    // stays stored whole and the rate stays 0.35.
    EXPECT_EQ(save([](CSysParaDlg& dialog) {
                  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("c1097"))->text(), QStringLiteral("0.12"));
                  CModalScript::Type(&dialog, 1202, QStringLiteral("新单位"));
              }),
              QStringLiteral("0.123457 0.35"));
    // Values typed anew are stored as typed: 0.125 is not rounded to the two decimals shown.
    EXPECT_EQ(save([](CSysParaDlg& dialog) {
                  CModalScript::Type(&dialog, 1097, QStringLiteral("0.125"));
                  CModalScript::Type(&dialog, 1037, QStringLiteral("0.5"));
              }),
              QStringLiteral("0.125 0.5"));
}

} // namespace
