/*
 * Drives the price-list dialog end to end through its buttons, lists, keys and the modal dialogs
 * it opens, then reads PriceVer, Price and RankPrice by SQL to check what was written.
 * PriceListTest seeds codes through the record classes and opens a new dialog for each scenario.
 * It reads the upper list of latest versions and the lower list of the selected code's history.
 * CModalScript steps answer each modal dialog in queued order, and every step must be used. The
 * print tests render the print job onto CRecordingDevice, whose engine collects drawn texts and
 * counts lines, and compare them with the layout the job computed.
 */
#include "../../framework/report/ui/KvPrintTestUtil.h"
#include "../../records/masterdata/MasterDataTestHelpers.h"
#include "KvMasterDialogTest.h"

#include "CKvDC.h"
#include "CMainFrame.h"
#include "COperator.h"
#include "CPriceListDlg.h"
#include "CPriceTablePrintJob.h"
#include "CPrintInfo.h"
#include "CPrintPreviewDlg.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvMainCommands.h"
#include "KvMasterDataCommands.h"
#include "KvPrinterPaper.h"
#include "KvSql.h"

#include <QAction>
#include <QDateEdit>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

namespace {

// Records what a print job draws: the texts in drawing order and the lines.
class CRecordingEngine : public QPaintEngine
{
public:
    // Claiming every feature lets QPainter hand text and lines to this engine directly instead of
    // emulating them through other calls.
    CRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // Returning true lets the painter become active; state changes and pixmaps play no part in the
    // checks and are dropped.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // A text is handed over in runs of one script each: runs that continue
    // one another on the same line are one text.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // A run joins the previous text only if it sits on the same baseline (within 0.01) and
        // starts where that run ended (within 0.5). For example, a run ending at x = 140 followed
        // by one at x = 140.2 on the same y is appended. The isEmpty test keeps the first run from
        // being appended to nothing.
        if (!texts.isEmpty() && std::abs(p.y() - m_lastY) < 0.01 && std::abs(p.x() - m_lastEnd) < 0.5)
            texts.last() += item.text();
        else
            texts << item.text();
        // The end of this run is kept for comparison with the next run's start.
        m_lastY = p.y();
        m_lastEnd = p.x() + item.width();
    }
    // Only the number of lines counts: an array of four lines adds 4, whichever overload the
    // painter picks.
    void drawLines(const QLineF*, int count) override { lines += count; }
    void drawLines(const QLine*, int count) override { lines += count; }
    Type type() const override { return QPaintEngine::User; }

    // Public so the test can clear both between pages and read them after each OnPrint.
    QStringList texts;
    int lines = 0;

private:
    qreal m_lastY = 0;
    qreal m_lastEnd = 0;
};

// A paint device with fixed metrics whose only engine is the recording one, so nothing is
// rasterised.
class CRecordingDevice : public QPaintDevice
{
public:
    // paintEngine() is const, which is why the engine member is mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    CRecordingEngine& Engine() { return m_engine; }

protected:
    // 5000 by 7000 device units at 600 dpi gives a page of about 8.3 by 11.7 inches. Every metric
    // not listed reports 1.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 5000;
        case PdmHeight:
            return 7000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 600;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            // The scaled ratio divided by the scale factor gives a device pixel ratio of exactly
            // 1.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    mutable CRecordingEngine m_engine;
};

// The darkest pixel of a cell as the list paints it: the colour of its text.
QColor TextColour(CKvExtList2* list, int row)
{
    // Column 1 of the row is painted alone into a white 160 by 20 image.
    const QRect rect(0, 0, 160, 20);
    QImage image(rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        list->PaintCell(&painter, rect, row, 1, false);
    }
    // Starting from white means a cell with no text returns white.
    QColor darkest = Qt::white;
    // The grid lines are left out: only the inside of the cell.
    for (int y = 3; y < rect.height() - 3; ++y)
        for (int x = 3; x < rect.width() - 3; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The lowest lightness wins. Antialiased edges are lighter than the stroke centre, so
            // the result is the text's own colour.
            if (pixel.lightness() < darkest.lightness())
                darkest = pixel;
        }
    return darkest;
}

// Each channel may differ by less than 70. For example, (20, 170, 10) is near kGreen (0, 200, 0),
// but (0, 128, 0) is not, because 200 - 128 = 72.
bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 70 && std::abs(a.green() - b.green()) < 70 &&
           std::abs(a.blue() - b.blue()) < 70;
}

const QColor kGreen(0, 200, 0);
const QColor kBlue(0, 0, 255);
const QColor kDarkRed(180, 0, 0);

void DoubleClickRow(CKvExtList2* list, int row)
{
    // The centre of the row's first cell is used. The single click first selects the row and
    // focuses the list, then a double-click event and its release follow.
    const QPoint pos = list->visualItemRect(list->item(row, 0)).center();
    MouseClick(list->viewport(), pos);
    const QPointF local(pos);
    const QPointF global(list->viewport()->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
}

// The price edit dialog answered with values and saved; a dialog that
// refuses and stays open is cancelled so that no test waits on it.
CModalScript::Action SavePrice(const QString& code, const QString& price, const QDate& start = QDate())
{
    // The values are captured by copy because the step runs later, when the edit dialog opens. An
    // empty code leaves both code fields as the dialog filled them, as a modify needs. An invalid
    // date leaves the date field untouched.
    return [=](QWidget* dialog) {
        if (!code.isEmpty()) {
            CModalScript::Type(dialog, 1065, code);
            CModalScript::Type(dialog, 1066, code + QStringLiteral("电价"));
        }
        CModalScript::Type(dialog, 1000, price);
        if (start.isValid())
            Control<QDateEdit>(dialog, 1069)->setDate(start);
        ClickButton(dialog, 1020);
        if (dialog->isVisible())
            ClickButton(dialog, 1021);
    };
}

class PriceListTest : public MasterDialogTest
{
protected:
    // Every test runs as operator op01.
    PriceListTest() { GetCurrentOperator()->SetOperatorNo("op01"); }
    // Restores the printer paper setting that the print tests change, so that later tests start
    // from the same paper.
    ~PriceListTest() override { SetPrinterPaper(1, 0, 0); }

    // A code's first version, saved.
    void addPrice(const QString& priceNo, double price, const QString& begin)
    {
        NewPrice(priceNo, price, begin)->Save();
    }
    // A later version of a stored code's latest version.
    void addVersion(const QString& priceNo, double price, const QString& begin)
    {
        // All versions are loaded and the last entry with the code is kept, taken as the latest in
        // LoadAll's order. ASSERT_NE returns from this void helper if the code has none.
        CPriceVerList list;
        list.LoadAll();
        CPriceVer* latest = nullptr;
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.At(i)->GetPriceNo() == priceNo)
                latest = list.At(i);
        ASSERT_NE(latest, nullptr);
        list.AddVersion(NextVersion(*latest, price, begin), latest);
    }
    QString history(const QString& priceNo)
    {
        return fresh.Value(KvFormatSql("select group_concat(BeginDate || '..' || EndDate || '@' || Price, ' ') from "
                                       "(select * from PriceVer where PriceNo = '%s' order by PriceIndex)",
                                       priceNo));
    }
    std::unique_ptr<CPriceListDlg> openDialog()
    {
        auto dialog = std::make_unique<CPriceListDlg>(nullptr, QStringLiteral("价目维护"));
        // The dialog is initialised before it is shown, so its lists are filled before any test
        // reads them.
        dialog->EnsureInitialised();
        dialog->show();
        return dialog;
    }
    static int selectedRow(CKvExtList2* list) { return list->GetSelectedRow(); }
};

TEST_F(PriceListTest, ListsShowLatestVersionsAndTheHistoryInTheirColours)
{
    addPrice("A1", 0.5, "2026-01-01");
    // Each added version closes the previous one the day before it begins, so the first A1 version
    // ends on 2026-10-31.
    addVersion("A1", 0.6, "2026-11-01");
    addVersion("A1", 0.7, "2027-01-01");
    addPrice("B2", 1.25, "2026-06-01");
    auto dialog = openDialog();
    CKvExtList2* upper = dialog->GetUpperList();
    CKvExtList2* lower = dialog->GetLowerList();

    // Only the latest version of each code is listed above, open until 2050-12-31, with prices
    // shown to 4 decimals.
    EXPECT_EQ(ListRows(upper), QStringList({"A1|A1名称|预付费电价|度|0.7000|2027-01-01|2050-12-31",
                                            "B2|B2名称|预付费电价|度|1.2500|2026-06-01|2050-12-31"}));
    // The last code is selected and its history shown.
    EXPECT_EQ(selectedRow(upper), 1);
    EXPECT_EQ(ListRows(lower), QStringList({"B2|B2名称|预付费电价|度|1.2500|2026-06-01|2050-12-31"}));

    ClickRow(upper, 0);
    EXPECT_EQ(ListRows(lower), QStringList({"A1|A1名称|预付费电价|度|0.5000|2026-01-01|2026-10-31",
                                            "A1|A1名称|预付费电价|度|0.6000|2026-11-01|2026-12-31",
                                            "A1|A1名称|预付费电价|度|0.7000|2027-01-01|2050-12-31"}));
    // A latest version that begins later is blue, the current one green, history dark red.
    EXPECT_TRUE(Near(TextColour(upper, 0), kBlue)) << TextColour(upper, 0).name().toStdString();
    EXPECT_TRUE(Near(TextColour(upper, 1), kGreen)) << TextColour(upper, 1).name().toStdString();
    EXPECT_TRUE(Near(TextColour(lower, 0), kDarkRed)) << TextColour(lower, 0).name().toStdString();
    EXPECT_TRUE(Near(TextColour(lower, 1), kGreen)) << TextColour(lower, 1).name().toStdString();
    EXPECT_TRUE(Near(TextColour(lower, 2), kBlue)) << TextColour(lower, 2).name().toStdString();

    // A double-click on the history shows that version and writes nothing.
    QStringList shown;
    // The step reads the view's title, code, price and start date, checks that the price cannot be
    // edited, and closes the view.
    CModalScript script;
    script.Then([&](QWidget* view) {
        shown << view->windowTitle() << Control<QLineEdit>(view, 1065)->text() << Control<QLineEdit>(view, 1000)->text()
              << Control<QDateEdit>(view, 1069)->date().toString(Qt::ISODate);
        EXPECT_FALSE(Control<QLineEdit>(view, 1000)->isEnabled());
        ClickButton(view, 1021);
    });
    // The history is captured beforehand so that an unchanged value proves the view wrote nothing.
    const QString before = history("A1");
    DoubleClickRow(lower, 0);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(shown, QStringList({"查看价目", "A1", "0.5000", "2026-01-01"}));
    EXPECT_EQ(history("A1"), before);
}

TEST_F(PriceListTest, EnterOnTheHistoryShowsTheVersionAsADoubleClickDoes)
{
    addPrice("A1", 0.5, "2026-01-01");
    addVersion("A1", 0.6, "2026-11-01");
    auto dialog = openDialog();
    ASSERT_TRUE(ShowActive(dialog.get()));
    CKvExtList2* lower = dialog->GetLowerList();
    // From the list of codes to the history with the keyboard.
    dialog->GetUpperList()->setFocus(Qt::TabFocusReason);
    // Tab moves focus from the codes to the history, which selects its first row. Down then moves
    // to row 1, the 0.6 version.
    PressKey(dialog->GetUpperList(), Qt::Key_Tab);
    ASSERT_TRUE(lower->hasFocus());
    EXPECT_EQ(selectedRow(lower), 0);
    PressKey(lower, Qt::Key_Down);

    QStringList shown;
    CModalScript script;
    script.Then([&](QWidget* view) {
        shown << view->windowTitle() << Control<QLineEdit>(view, 1000)->text();
        ClickButton(view, 1021);
    });
    // Return opens the view for the selected row. The price list dialog stays open afterwards, so
    // Return is not taken as one of its own buttons.
    PressKey(lower, Qt::Key_Return);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(shown, QStringList({"查看价目", "0.6000"}));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PriceListTest, AddSavesANewCodeAndAsksAgainAfterADuplicate)
{
    addPrice("A1", 0.5, "2026-01-01");
    auto dialog = openDialog();

    CModalScript script;
    QString reopenedCode;
    // The first step saves with an existing code. The dialog reports the duplicate and reopens
    // with its fields kept, and the price field now shows 6 decimals. The second step changes the
    // code to C3 and saves.
    script.Then(SavePrice("A1", "0.66")).Then([&](QWidget* again) {
        // The entry comes back as it was filled, for the code to be changed.
        reopenedCode = Control<QLineEdit>(again, 1065)->text();
        EXPECT_EQ(Control<QLineEdit>(again, 1000)->text(), "0.660000");
        SavePrice("C3", "0.66")(again);
    });
    ClickButton(dialog.get(), 1024);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(sink.Texts(), QStringList({"价目代码重复！"}));
    EXPECT_EQ(reopenedCode, "A1");
    // No start date was entered, so C3 begins on the date the edit dialog proposed and is open
    // until 2050-12-31.
    EXPECT_EQ(history("C3"), "2026-12-10..2050-12-31@0.66");
    EXPECT_EQ(fresh.Value("select PriceName from Price where PriceNo = 'C3'"), "C3电价");
    CKvExtList2* upper = dialog->GetUpperList();
    ASSERT_EQ(upper->GetItemCount(), 2);
    EXPECT_EQ(upper->GetItemText(1, 0), "C3");
    // The new code is added as the last row and selected, so its history fills the lower list.
    EXPECT_EQ(selectedRow(upper), 1);
    EXPECT_EQ(ListRows(dialog->GetLowerList()), QStringList({"C3|C3电价|预付费电价|度|0.6600|2026-12-10|2050-12-31"}));

    // Cancel writes nothing.
    script.Then([](QWidget* edit) { ClickButton(edit, 1021); });
    ClickButton(dialog.get(), 1024);
    EXPECT_EQ(fresh.Count("select * from Price"), 2);
}

TEST_F(PriceListTest, ModifyWritesANewVersionUnderItsRules)
{
    struct Case
    {
        const char* what;
        const char* begin;   // of the code's only version
        QDate start;         // entered
        const char* price;   // entered
        QString message;     // expected, empty for none
        const char* history; // afterwards
    } cases[] = {
        {"nothing changed writes nothing", "2027-01-01", QDate(2027, 1, 1), "0.5000", "", "2027-01-01..2050-12-31@0.5"},
        {"a started version is closed the day before", "2026-11-01", QDate(2026, 12, 15), "0.55", "",
         "2026-11-01..2026-12-14@0.5 2026-12-15..2050-12-31@0.55"},
        {"no earlier start than the old one", "2027-01-01", QDate(2026, 12, 20), "0.55",
         "修改后的价目起始日期不应早于原来的起始日期！", "2027-01-01..2050-12-31@0.5"},
        {"a pending version is replaced by one of the same day", "2027-01-01", QDate(2027, 1, 1), "0.55", "",
         "2027-01-01..2050-12-31@0.55"},
        {"a pending version is not followed by a later one", "2027-01-01", QDate(2027, 2, 1), "0.55",
         "只允许提前一个时期修改价目！", "2027-01-01..2050-12-31@0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Dependent rows are deleted before the rows they refer to, so each case starts from A1
        // alone.
        exec("delete from RankPrice");
        exec("delete from PriceVer");
        exec("delete from Price");
        addPrice("A1", 0.5, c.begin);
        auto dialog = openDialog();
        sink.Clear();
        CModalScript script;
        script.Then(SavePrice(QString(), c.price, c.start));
        // With one code, its row is already selected, so modify acts on A1.
        ClickButton(dialog.get(), 1025);
        EXPECT_TRUE(script.Exhausted());
        EXPECT_EQ(sink.Texts(), c.message.isEmpty() ? QStringList() : QStringList({c.message}));
        EXPECT_EQ(history("A1"), QString::fromUtf8(c.history));
        // The upper row and the history follow what was written.
        CKvExtList2* upper = dialog->GetUpperList();
        ASSERT_EQ(upper->GetItemCount(), 1);
        EXPECT_EQ(upper->GetItemText(0, 5) + ".." + upper->GetItemText(0, 6),
                  QString::fromUtf8(c.history).section(' ', -1).section('@', 0, 0));
        // Each version in the history adds one '@', so this counts the versions the lower list
        // must hold.
        EXPECT_EQ(dialog->GetLowerList()->GetItemCount(), QString::fromUtf8(c.history).count('@'));
    }
}

// The edit dialog shows the base price with its field's 6 decimals, the tiers
// with 1 and 4: a field left as shown keeps the stored value whole, so that
// saving an untouched version writes nothing and a new start date alone
// carries price and tiers over unrounded. The view shows 4 decimals.
TEST_F(PriceListTest, UntouchedFieldsKeepTheStoredPriceAndTiers)
{
    // Lists the tiers of the first (min) or last (max) PriceIndex as Threshold/RankPrice in RankX
    // order.
    const auto tiers = [this](const char* where) {
        return fresh.Value(QStringLiteral("select group_concat(Threshold || '/' || RankPrice, ' ') from (select * from "
                                          "RankPrice where PriceIndex = (select %1(PriceIndex) from PriceVer) "
                                          "order by RankX)")
                               .arg(QString::fromLatin1(where)));
    };
    addPrice("A1", 0.523456, "2026-12-10");
    // Two tiers are attached to the only version. The stored threshold 200 reads back as 200.0.
    exec("insert into RankPrice(PriceIndex, RankX, RankPrice, Threshold) "
         "select PriceIndex, 0, 0.612345, 100.25 from PriceVer");
    exec("insert into RankPrice(PriceIndex, RankX, RankPrice, Threshold) "
         "select PriceIndex, 1, 0.7, 200 from PriceVer");
    ASSERT_EQ(tiers("min"), "100.25/0.612345 200.0/0.7");
    auto dialog = openDialog();

    CModalScript script;
    QString shown;
    script.Then([&](QWidget* edit) {
        // The step saves without touching anything.
        shown = Control<QLineEdit>(edit, 1000)->text();
        ClickButton(edit, 1020);
        if (edit->isVisible())
            ClickButton(edit, 1021);
    });
    ClickButton(dialog.get(), 1025);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(shown, "0.523456");
    EXPECT_EQ(history("A1"), "2026-12-10..2050-12-31@0.523456") << "nothing changed, nothing written";

    script.Then([](QWidget* edit) {
        // Only the start date changes. The new version must carry the 6-decimal price and both
        // tiers exactly, and the old one is closed the day before.
        Control<QDateEdit>(edit, 1069)->setDate(QDate(2026, 12, 15));
        ClickButton(edit, 1020);
        if (edit->isVisible())
            ClickButton(edit, 1021);
    });
    ClickButton(dialog.get(), 1025);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(history("A1"), "2026-12-10..2026-12-14@0.523456 2026-12-15..2050-12-31@0.523456");
    EXPECT_EQ(tiers("max"), "100.25/0.612345 200.0/0.7");

    // A price typed anew is taken as typed.
    script.Then(SavePrice(QString(), "0.6", QDate(2026, 12, 15)));
    ClickButton(dialog.get(), 1025);
    EXPECT_EQ(history("A1"), "2026-12-10..2026-12-14@0.523456 2026-12-15..2050-12-31@0.6");

    script.Then([&](QWidget* view) {
        shown = Control<QLineEdit>(view, 1000)->text();
        ClickButton(view, 1021);
    });
    // The history view of the first version rounds 0.523456 to 4 decimals.
    DoubleClickRow(dialog->GetLowerList(), 0);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(shown, "0.5235");
}

TEST_F(PriceListTest, ModifyAndDeleteNeedASelectedCode)
{
    auto dialog = openDialog();
    // No rows exist, so nothing is selected; each button reports the same message and neither
    // fills the history.
    ClickButton(dialog.get(), 1025);
    ClickButton(dialog.get(), 1026);
    EXPECT_EQ(sink.Texts(), QStringList({"请选择价目！", "请选择价目！"}));
    EXPECT_EQ(dialog->GetLowerList()->GetItemCount(), 0);
}

TEST_F(PriceListTest, DeleteIsRefusedWhileTheCodeIsUsed)
{
    struct Case
    {
        const char* use; // a row that uses A1 (of any date)
        QString message;
    } cases[] = {
        {"insert into CliFix(CliFixIndex, ClientNo, PriceNo, BeginDate, EndDate) "
         "values(1, 'U1', 'A1', '2025-01-01 00:00:00', '2025-12-31 00:00:00')",
         "已有用户设置改价目，不能删除！"},
        {"insert into PrePrice(PrePriceIndex, CliPreIndex, PriceX, PriceNo, PricePercent) values(1, 7, 0, 'A1', 100)",
         "已有配表使用该价目，不能删除！"},
        {"insert into CliSub(CliSubIndex, ClientNo, MeterNo, SubX, SubNo, PriceNo) "
         "values(1, 'U1', 'M1', '1', 'S1', 'A1')",
         "已有附表使用该价目，不能删除！"},
        {"insert into CliMan(CliManIndex, ClientNo, PriceNo) values(1, 'U1', 'A1')",
         "已有手工表使用该价目，不能删除！"},
        {"insert into OtherFee(FeeIndex, ClientNo, PriceIndex) values(1, 'U1', 1)",
         "已有其他收费项使用该价目，不能删除！"},
    };
    addPrice("A1", 0.5, "2026-01-01"); // PriceIndex 1
    addVersion("A1", 0.6, "2026-11-01");
    addPrice("B2", 0.8, "2026-01-01");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        exec(QString::fromUtf8(c.use));
        auto dialog = openDialog();
        ClickRow(dialog->GetUpperList(), 0);
        sink.Clear();
        // The confirmation is answered yes when no answer is queued, so the usage check runs after
        // it and refuses.
        ClickButton(dialog.get(), 1026);
        EXPECT_EQ(sink.Texts(), QStringList({"确实要删除该价目吗？", c.message}));
        EXPECT_EQ(fresh.Count("select * from PriceVer where PriceNo = 'A1'"), 2);
        EXPECT_EQ(dialog->GetUpperList()->GetItemCount(), 2);
        // All referencing tables are emptied after each case, so every case is checked on its own.
        for (const char* table : {"CliFix", "PrePrice", "CliSub", "CliMan", "OtherFee"})
            exec(QStringLiteral("delete from %1").arg(QString::fromUtf8(table)));
    }

    // Unused: No keeps it, Yes deletes every version and the lists are refilled.
    auto dialog = openDialog();
    ClickRow(dialog->GetUpperList(), 0);
    sink.Clear();
    // With No queued, only the confirmation appears and both codes stay.
    sink.QueueAnswer(IDNO);
    ClickButton(dialog.get(), 1026);
    EXPECT_EQ(sink.Texts(), QStringList({"确实要删除该价目吗？"}));
    EXPECT_EQ(fresh.Count("select * from Price"), 2);
    // With no answer queued, the delete goes through. Every A1 version and its Price row go, and
    // the remaining code B2 becomes selected with its history shown.
    ClickButton(dialog.get(), 1026);
    EXPECT_EQ(fresh.Count("select * from PriceVer where PriceNo = 'A1'"), 0);
    EXPECT_EQ(fresh.Count("select * from Price where PriceNo = 'A1'"), 0);
    EXPECT_EQ(ListRows(dialog->GetUpperList()).size(), 1);
    EXPECT_EQ(ListRows(dialog->GetLowerList()), QStringList({"B2|B2名称|预付费电价|度|0.8000|2026-01-01|2050-12-31"}));

    // The last code gone, no history row is left behind.
    ClickButton(dialog.get(), 1026);
    EXPECT_EQ(dialog->GetUpperList()->GetItemCount(), 0);
    EXPECT_EQ(dialog->GetLowerList()->GetItemCount(), 0);
}

TEST_F(PriceListTest, ThePriceTablePrintsEveryRowInAFullGridOnA4)
{
    GetMainSysPara()->SetClientName(QStringLiteral("绿园"));
    for (int i = 1; i <= 45; ++i)
        addPrice(QStringLiteral("P%1").arg(i, 2, 10, QChar('0')), 0.5 + i / 100.0, "2026-01-01");
    auto dialog = openDialog();
    CPriceTablePrintJob* job = dialog->GetPrintJob();
    ASSERT_NE(job, nullptr);

    SetPrinterPaper(1, 0, 0);
    CPrintInfo info;
    ASSERT_TRUE(job->DoPreparePrinting(info));
    CRecordingDevice device;
    QPainter painter(&device);
    // The device context measures the page from the printer chosen by DoPreparePrinting but draws
    // onto the recording device.
    CKvDC dc(&painter, KvPageMetrics::Of(*info.m_printer));
    job->OnBeginPrinting(dc, info);
    // A4 less the margins holds 41 rows a page.
    EXPECT_EQ(job->GetRowsPerPage(), 41);
    EXPECT_EQ(job->GetPageCount(), 2);
    EXPECT_EQ(info.GetMaxPage(), 2);
    EXPECT_EQ(job->GetTitle(), "绿园水电物业价目表");

    const QStringList headers = {"价目代码", "价目名称", "价目类型", "计价单位", "单价", "有效期始", "有效期止"};
    const int rulesPerPage = 41 + 2 + 1 + 8; // below header and rows, top and bottom, columns and left border
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        CRecordingEngine& engine = device.Engine();
        engine.texts.clear();
        engine.lines = 0;
        info.m_nCurPage = page;
        job->OnPrepareDC(dc, info);
        // The state set by OnPrepareDC has to be applied to the painter before OnPrint draws.
        dc.Apply();
        job->OnPrint(dc, info);
        ASSERT_GE(engine.texts.size(), 8);
        EXPECT_EQ(engine.texts.first(), "绿园水电物业价目表");
        EXPECT_EQ(engine.texts.mid(1, 7), headers);
        const int rows = page == 1 ? 41 : 4;
        // Title, 7 headers, 7 cells per row and the page footer, one text each.
        EXPECT_EQ(engine.texts.size(), 1 + 7 + rows * 7 + 1);
        const int first = (page - 1) * 41 + 1;
        // The first row of page 2 is P42, priced 0.5 + 42 / 100 = 0.92 and shown as "0.9200".
        EXPECT_EQ(engine.texts.mid(8, 7),
                  QStringList({QStringLiteral("P%1").arg(first, 2, 10, QChar('0')),
                               QStringLiteral("P%1名称").arg(first, 2, 10, QChar('0')), "预付费电价", "度",
                               QString::asprintf("%0.4f", 0.5 + first / 100.0), "2026-01-01", "2050-12-31"}));
        EXPECT_EQ(engine.texts.last(), QStringLiteral("第 %1 页，共 2 页").arg(page));
        // The second page is ruled in full although only four rows are filled.
        EXPECT_EQ(engine.lines, rulesPerPage + 1);
    }
    // The painter is finished before the job's end-of-printing step runs.
    painter.end();
    job->OnEndPrinting(dc, info);
}

TEST_F(PriceListTest, PaperTooShortForARowStillPrintsOneRowAPage)
{
    for (int i = 1; i <= 3; ++i)
        addPrice(QStringLiteral("P%1").arg(i), 0.5, "2026-01-01");
    auto dialog = openDialog();
    // A sheet 3 cm long leaves no room for a row under the title.
    SetPrinterPaper(3, 300, 2100);
    CPrintInfo info;
    ASSERT_TRUE(dialog->GetPrintJob()->DoPreparePrinting(info));
    // A null painter is enough here, because only the layout computed by OnBeginPrinting is
    // checked.
    CKvDC dc(nullptr, KvPageMetrics::Of(*info.m_printer));
    dialog->GetPrintJob()->OnBeginPrinting(dc, info);
    // The row count is held at a minimum of one, so 3 codes take 3 pages.
    EXPECT_EQ(dialog->GetPrintJob()->GetRowsPerPage(), 1);
    EXPECT_EQ(dialog->GetPrintJob()->GetPageCount(), 3);
}

TEST_F(PriceListTest, PrintOpensThePreviewOnA4AndWritesEveryPage)
{
    // Nothing to print: no preview.
    auto empty = openDialog();
    SetPrinterPaper(4, 0, 0);
    // The paper is left as set: with nothing to print, no preview opens and the paper setting is
    // not switched.
    ClickButton(empty.get(), 1078);
    EXPECT_EQ(GetPrinterPaper().orientation(), QPageLayout::Landscape);

    for (int i = 1; i <= 45; ++i)
        addPrice(QStringLiteral("P%1").arg(i, 2, 10, QChar('0')), 0.5, "2026-01-01");
    auto dialog = openDialog();
    QString output;
    CModalScript script;
    script.Then([&](QWidget* window) {
        auto* preview = qobject_cast<CPrintPreviewDlg*>(window);
        ASSERT_NE(preview, nullptr);
        // The preview prints through the dialog's own job. Its print button writes the file that
        // the job reports, and the close button ends the modal loop.
        EXPECT_EQ(preview->GetPrintJob(), dialog->GetPrintJob());
        CModalScript::Click(window, 1078);
        output = dialog->GetPrintJob()->GetLastOutputFile();
        CModalScript::Click(window, 1001);
    });
    ClickButton(dialog.get(), 1078);
    EXPECT_TRUE(script.Exhausted());
    const QPageLayout paper = GetPrinterPaper();
    // Printing has switched the paper setting from landscape to A4 portrait.
    EXPECT_EQ(paper.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(paper.orientation(), QPageLayout::Portrait);
    ASSERT_FALSE(output.isEmpty());
    EXPECT_EQ(PdfPageCount(output), 2);
    // Setting this variable keeps a copy of the produced PDF at the path it names.
    if (qEnvironmentVariableIsSet("KV_KEEP_PRICE_TABLE"))
        QFile::copy(output, qEnvironmentVariable("KV_KEEP_PRICE_TABLE"));
}

TEST_F(PriceListTest, TheMenuCommandAndTheFirstRunSetupOpenTheDialog)
{
    CMainFrame frame;
    // Rights are given before BuildRightsList so that the price list command comes out enabled.
    GetCurrentOperator()->SetRights(QVector<int>{400, 401});
    frame.BuildRightsList();
    InstallMasterDataCommands(frame);

    QStringList seen;
    // Records objectName:title, checks that the dialog has no parent widget, and closes it.
    auto close = [&seen](QWidget* dialog) {
        seen << dialog->objectName() + ":" + dialog->windowTitle();
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        CModalScript::Click(dialog, 1001);
    };
    CModalScript script;
    script.Then(close);
    ASSERT_TRUE(frame.GetCommandAction(ID_PRICE_LIST)->isEnabled());
    frame.GetCommandAction(ID_PRICE_LIST)->trigger();
    EXPECT_EQ(seen, QStringList({"dlg154:价目维护"}));

    // The administrator's first run reaches the same dialog among its steps.
    for (int id : {ID_CHANGE_PASSWORD, ID_SYSPARA, ID_METER_TYPE_ORDER, ID_STATIONS, ID_SELECT_STATION, ID_OPERATORS})
        frame.SetCommandHandler(id, [] {});
    GetCurrentOperator()->SetOperatorNo(QStringLiteral("qz"));
    script.Then(close);
    frame.RunFirstSetup();
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(seen, QStringList({"dlg154:价目维护", "dlg154:价目维护"}));
}

} // namespace
