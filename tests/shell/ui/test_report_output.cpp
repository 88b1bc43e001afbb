/*
 * Tests how report output turns query results into a result list and how the layout setup dialog
 * edits and saves report columns, paper and margins, all against a fresh database seeded by the
 * fixture. Each report test seeds a Bal table, opens a pooled recordset or passes a statement to
 * CMainFrame, and answers the modal result dialog with a CModalScript step that inspects the list
 * and then clicks it closed. Shown messages are read back from sink, and every run checks that the
 * recordset has left use. The setup dialog tests drive list cells, headers and edits with
 * simulated clicks and keys, then read the dialog's getters after accepting.
 */
#include "../../framework/ui/KvCursorWatch.h"
#include "../../framework/ui/KvUiTestUtil.h"
#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvExtList.h"
#include "CKvExtList2.h"
#include "CKvReportCol.h"
#include "CKvReportForm.h"
#include "CMainFrame.h"
#include "CNumEdit.h"
#include "CQueryResultDlg.h"
#include "CReportSetupDlg.h"
#include "CResultList.h"
#include "KvFreshDatabase.h"
#include "KvModalScript.h"
#include "SysGlobals.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Returns each stored column of the report as "header:width", in load order, so tests can compare
// a saved layout in one list.
QStringList Headings(int reportId)
{
    // Loads the columns afresh from the database rather than through an already loaded form, so
    // the result shows what was actually stored.
    CKvReportColList columns;
    columns.LoadByReport(reportId);
    QStringList headings;
    for (int i = 0; i < columns.GetCount(); ++i)
        headings << QStringLiteral("%1:%2").arg(columns.At(i)->GetColHeader()).arg(columns.At(i)->GetColWidth());
    return headings;
}

// Both kinds of list: the editable lists and the result list.
template <typename List> QStringList Column(List* list, int column)
{
    // Reads every row's text in one column, including any summary row, in the order the list shows
    // after sorting.
    QStringList cells;
    for (int r = 0; r < list->GetItemCount(); ++r)
        cells << list->GetItemText(r, column);
    return cells;
}

// Clicks the centre of the cell's visual rectangle in the viewport, the same path a user click
// takes, so selection, check toggling and cell editors react as they would interactively.
void ClickCell(CKvExtListBase* list, int row, int column)
{
    MouseClick(list->viewport(), list->visualRect(list->model()->index(row, column)).center());
}

// Clicks 5 pixels right of the section's left edge, at half the header height, which lands inside
// that column's header and triggers its sort.
void ClickHeader(QTableView* list, int column)
{
    QHeaderView* header = list->horizontalHeader();
    MouseClick(header->viewport(), QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

// Fixture whose frame outlives each test body, so its output calls can be made several times in
// one test.
class ReportOutputTest : public FreshDatabaseTest
{
protected:
    CMainFrame frame;

    // Balances of `count` users: user i owes (or holds) i * 1.5.
    void addBalances(int count)
    {
        // Creates the Bal table that the balance layout's columns read from: ClientNo, ClientName
        // and ThisBalance.
        db().Execute(QStringLiteral("create table Bal (ClientNo text, ClientName text, ThisBalance real)"), QString());
        // Codes are zero-padded to three digits, so user 7 is "007" and text order matches numeric
        // order. Odd users hold i * 1.5 and even users owe it: user 1 is 1.5, user 2 is -3.0.
        for (int i = 1; i <= count; ++i)
            db().Execute(QStringLiteral("insert into Bal values('%1', '用户%2', %3)")
                             .arg(i, 3, 10, QChar('0'))
                             .arg(i)
                             .arg(i % 2 ? i * 1.5 : -i * 1.5),
                         QString());
    }
    // Takes a recordset from the connection's pool and opens it. The caller never releases it,
    // because the code under test must give it back, which the tests check through IsInUse.
    CAdoRecordset* open(const QString& sql)
    {
        CAdoRecordset* rs = db().AcquireRecordset();
        rs->Open(sql);
        return rs;
    }
};

TEST_F(ReportOutputTest, AQueryBecomesAListWithItsSummaryRowThatSortsAndKeepsItLast)
{
    // 57 users give 57 data rows plus one summary row, hence 58 list items.
    addBalances(57);
    CKvReportFormList layouts;
    CKvReportForm* layout = layouts.LoadLayout("余额明细表");
    ASSERT_NE(layout, nullptr);
    CAdoRecordset* rs = open("select * from Bal order by ClientNo");

    bool seen = false;
    CModalScript script;
    script.Then([&](QWidget* window) {
        auto* dialog = qobject_cast<CQueryResultDlg*>(window);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        // The title is the report title followed by the condition in parentheses, here from the
        // arguments "余额明细表" and "全期；".
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("余额明细表(全期；)"));
        CResultList* list = dialog->GetList();
        ASSERT_EQ(list->GetItemCount(), 58);
        ASSERT_EQ(list->GetColumnCount(), 3);
        EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("余  额"));
        EXPECT_EQ(list->GetItemText(0, 2), QStringLiteral("1.50"));
        EXPECT_EQ(list->GetItemText(1, 2), QStringLiteral("-3.00"));
        // 29 odd users hold 1.5 i, 28 even users owe 1.5 i: 43.50 in all.
        EXPECT_EQ(list->GetItemText(57, 0), QStringLiteral("汇    总"));
        EXPECT_EQ(list->GetItemText(57, 1), QString());
        EXPECT_EQ(list->GetItemText(57, 2), QStringLiteral("43.50"));
        // The count label shows 57, the data rows only, without the summary row.
        EXPECT_EQ(window->findChild<QLabel*>("c1262")->text(), QStringLiteral("记录总数：57"));
        // The three print widths are those of the layout's three columns.
        EXPECT_EQ(dialog->GetPrintSettings().m_colWidths, (QList<int>{300, 400, 250}));
        EXPECT_EQ(dialog->GetPrintSettings().m_paperIndex, 0);
        EXPECT_EQ(dialog->GetPrintSettings().m_title, QStringLiteral("余额明细表"));
        EXPECT_EQ(dialog->GetPrintSettings().m_reserved, 2);

        // The balance column sorts by value; the summary row stays last.
        ClickHeader(list, 2);
        const QStringList balances = Column(list, 2);
        // Sorted by value, user 56 (-84.00) comes first and user 57 (85.50) is last among the data
        // rows at index 56. The summary row stays at index 57.
        EXPECT_EQ(balances.first(), QStringLiteral("-84.00"));
        EXPECT_EQ(balances.at(56), QStringLiteral("85.50"));
        EXPECT_EQ(balances.last(), QStringLiteral("43.50"));
        EXPECT_EQ(list->GetItemText(57, 0), QStringLiteral("汇    总"));
        // Row 0 now carries user 56's code, so sorting moved the whole row and not just the
        // balance cell.
        EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("056")); // rows move whole
        // The code column sorts as text.
        ClickHeader(list, 0);
        EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("001"));
        EXPECT_EQ(list->GetItemText(56, 0), QStringLiteral("057"));
        // Clicking control 1001 is the script's last step; OutputReport returns once the dialog
        // has closed.
        CModalScript::Click(window, 1001);
    });
    frame.OutputReport(rs, layout, "余额明细表", "全期；");
    EXPECT_TRUE(seen);
    EXPECT_TRUE(script.Exhausted());
    // Even on the normal path, OutputReport must return the recordset it was given.
    EXPECT_FALSE(rs->IsInUse()) << "the recordset goes back to its pool";
    EXPECT_TRUE(sink.Texts().isEmpty());
}

// The rows are laid out into the list under the wait cursor, which ends as
// the list shows, while the list is open.
TEST_F(ReportOutputTest, TheWaitCursorStaysUntilTheFilledListShows)
{
    addBalances(57);
    {
        CKvReportFormList layouts;
        CAdoRecordset* rs = open("select * from Bal order by ClientNo");
        // The watch describes each dialog it sees by its list's item count, so a recorded entry
        // can tell whether the list was already filled when the cursor was observed.
        CCursorWatch watch([](QDialog* d) {
            auto* dialog = qobject_cast<CQueryResultDlg*>(d);
            return dialog ? QString::number(dialog->GetList()->GetItemCount()) : QString();
        });
        QString whileOpen;
        CModalScript script;
        script.Then([&](QWidget* window) {
            whileOpen = CCursorWatch::CursorNow();
            CModalScript::Click(window, 1001);
        });
        frame.OutputReport(rs, layouts.LoadLayout("余额明细表"), "余额明细表", "全期；");
        EXPECT_TRUE(script.Exhausted());
        ASSERT_FALSE(watch.Seen().isEmpty());
        // The text after the first space of the first entry holds the cursor shape and the row
        // count: the wait cursor was still set while the 58-row list first appeared.
        EXPECT_EQ(watch.Seen().first().section(u' ', 1), QStringLiteral("wait 58"));
        // Sampled inside the open dialog, the cursor has already been restored by then.
        EXPECT_EQ(whileOpen, QStringLiteral("none"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // The same for a statement whose rows are laid out while they are read.
    CKvReportFormList again;
    CCursorWatch readWatch([](QDialog* d) {
        auto* dialog = qobject_cast<CQueryResultDlg*>(d);
        return dialog ? QString::number(dialog->GetList()->GetItemCount()) : QString();
    });
    CModalScript read;
    read.Then([&](QWidget* window) {
        EXPECT_EQ(window->findChild<QLabel*>("c1262")->text(), QStringLiteral("记录总数：57"));
        CModalScript::Click(window, 1001);
    });
    // OutputQueryReport takes the SQL text itself and returns true when a report was shown.
    EXPECT_TRUE(frame.OutputQueryReport("select * from Bal order by ClientNo", again.LoadLayout("余额明细表"),
                                        "余额明细表", "全期；"));
    EXPECT_TRUE(read.Exhausted());
    ASSERT_FALSE(readWatch.Seen().isEmpty());
    // The statement path must show the same wait cursor and the same 58 rows at first sight.
    EXPECT_EQ(readWatch.Seen().first().section(u' ', 1), QStringLiteral("wait 58"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReportOutputTest, EveryWayOutWithoutAListShowsItsMessageAndGivesTheRecordsetBack)
{
    addBalances(3);
    CKvReportFormList layouts;
    CKvReportForm* balance = layouts.LoadLayout("余额明细表");
    ASSERT_NE(balance, nullptr);
    CKvReportFormList other;
    CKvReportForm* sales = other.LoadLayout("售电记录明细表");
    ASSERT_NE(sales, nullptr);
    // A layout saved under a different report type with one column, so its columns are valid but
    // its type does not match.
    CKvReportForm foreign;
    foreign.SetReportName("别的报表");
    foreign.SetReportType("别的报表");
    foreign.InsertNew();
    CKvReportLayoutChoice oneColumn;
    oneColumn.headings = QStringList{"用户代码"};
    oneColumn.widths = {100};
    foreign.SaveLayout("别的报表", "别的报表", oneColumn);
    // A layout of the right type with no columns saved for it.
    CKvReportForm empty;
    empty.SetReportType("余额明细表");
    empty.InsertNew();

    // Each case pairs a statement and layout with the single message that must be shown and no
    // dialog; the null layout and the foreign type produce the same message.
    const struct
    {
        const char* sql;
        CKvReportForm* layout;
        QString message;
    } cases[] = {
        {"select * from Bal where 1 = 0", balance, "找不到相关数据！"},
        {"select * from Bal", nullptr, "报表格式类型错误！"},
        {"select * from Bal", &empty, "报表格式中没有选中列！"},
        {"select * from Bal", &foreign, "报表格式类型错误！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        sink.Clear();
        CAdoRecordset* rs = open(c.sql);
        frame.OutputReport(rs, c.layout, "t", "c");
        EXPECT_EQ(sink.Texts(), QStringList{c.message});
        // Even when OutputReport refuses the request, the recordset must be returned.
        EXPECT_FALSE(rs->IsInUse());
        // Read forward from the statement: the same message, and a report only where rows were found.
        sink.Clear();
        // The statement path returns false only when no rows were found, and true in the three
        // layout-error cases.
        EXPECT_EQ(frame.OutputQueryReport(QString::fromUtf8(c.sql), c.layout, "t", "c"),
                  c.message != QStringLiteral("找不到相关数据！"));
        EXPECT_EQ(sink.Texts(), QStringList{c.message});
    }
    // No rows is told first, whatever the layout.
    for (CKvReportForm* layout : {static_cast<CKvReportForm*>(nullptr), &empty, &foreign}) {
        sink.Clear();
        EXPECT_FALSE(frame.OutputQueryReport("select * from Bal where 1 = 0", layout, "t", "c"));
        EXPECT_EQ(sink.Texts(), QStringList{"找不到相关数据！"});
    }

    // A layout column whose value the query does not select: the failure is
    // passed on, and the recordset still goes back.
    CAdoRecordset* rs = open("select * from Bal");
    sink.Clear();
    // The sales layout needs a MeterNo field that Bal lacks, so the failure is thrown rather than
    // shown, and sink stays empty.
    EXPECT_EQ(ThrownText([&] { frame.OutputReport(rs, sales, "t", "c"); }), QStringLiteral("找不到字段: MeterNo"));
    EXPECT_FALSE(rs->IsInUse());
    EXPECT_EQ(ThrownText([&] { frame.OutputQueryReport("select * from Bal", sales, "t", "c"); }),
              QStringLiteral("找不到字段: MeterNo"));
    EXPECT_TRUE(sink.Texts().isEmpty());
}

TEST_F(ReportOutputTest, ListsOfOtherQueriesSortAsTextAndSomeNeverSort)
{
    // Six cells laid out row by row as three rows of two columns, the last row being the summary.
    // The widths list has three entries, but only two columns exist.
    QStringList cells = {"10", "b", "9", "a", "汇    总", "19"};
    QStringList titles = {"数", "名"};
    CListPrintSettings settings;
    settings.m_colWidths = {100, 200, 300};
    {
        CQueryResultDlg dialog(nullptr, QStringLiteral("用户电表查询(全部)"));
        dialog.SetData(&cells, 3, &titles, 2, settings);
        dialog.EnsureInitialised();
        // The print widths are cut down to the number of columns actually given.
        EXPECT_EQ(dialog.GetPrintSettings().m_colWidths, (QList<int>{100, 200}));
        ClickHeader(dialog.GetList(), 0); // no catalogue: as text, "10" before "9"
        EXPECT_EQ(Column(dialog.GetList(), 0), (QStringList{"10", "9", "汇    总"}));
        dialog.SortByColumn(1);
        // Rows "9 a" and "10 b" had already swapped after the first sort; sorting column 1 keeps
        // "a, b" ahead of the summary row's "19".
        EXPECT_EQ(Column(dialog.GetList(), 1), (QStringList{"a", "b", "19"}));
    }
    // For these captions, a header click leaves the rows in their given order.
    for (const char* caption : {"定额收费查询(全期)", "电表明细(全部)"}) {
        QStringList fixed = {"b", "a"};
        QStringList one = {"名"};
        CQueryResultDlg dialog(nullptr, QString::fromUtf8(caption));
        dialog.SetData(&fixed, 2, &one, 1, settings);
        dialog.EnsureInitialised();
        ClickHeader(dialog.GetList(), 0);
        EXPECT_EQ(Column(dialog.GetList(), 0), (QStringList{"b", "a"})) << caption;
    }
}

TEST_F(ReportOutputTest, TheSetupDialogKeepsTheGroupingColumnsAndReturnsTheChosenLayout)
{
    CKvReportFormList layouts;
    CKvReportForm* layout = layouts.LoadLayout("售电记录统计表_按用户电表");
    ASSERT_NE(layout, nullptr);
    CReportSetupDlg dialog(nullptr, "设置报表格式");
    dialog.SetLayout(layout);
    dialog.SetReportName("售电记录统计表_按用户电表");
    dialog.SetTitle("售电记录统计表_按用户电表");
    dialog.EnsureInitialised();
    ASSERT_TRUE(ShowActive(&dialog));

    auto* fields = dialog.findChild<CKvExtList*>("c1108");
    auto* columns = dialog.findChild<CKvExtList2*>("c1179");
    ASSERT_NE(fields, nullptr);
    ASSERT_NE(columns, nullptr);
    // The field list offers 30 fields, and the column list starts with the layout's three grouping
    // columns.
    ASSERT_EQ(fields->GetItemCount(), 30);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("c1176")->text(), QStringLiteral("售电记录统计表_按用户电表"));
    const QStringList shipped = Column(columns, 0);
    EXPECT_EQ(shipped.mid(0, 3), (QStringList{"用户代码", "用户姓名", "电表编号"}));
    EXPECT_EQ(dialog.GetGroupingCount(), 3);

    // Grouping fields keep their state, whichever way they are clicked.
    ClickCell(fields, 0, 0);
    ClickCell(fields, 3, 0);
    EXPECT_EQ(fields->GetCheck(0), 1);
    EXPECT_EQ(fields->GetCheck(3), 0);
    EXPECT_EQ(Column(columns, 0), shipped);

    // Another field is added at the end with width 200, and removed again.
    ClickCell(fields, 22, 0); // 线损电量
    EXPECT_EQ(Column(columns, 0).last(), QStringLiteral("线损电量"));
    EXPECT_EQ(Column(columns, 1).last(), QStringLiteral("200"));
    ClickCell(fields, 22, 0);
    EXPECT_EQ(Column(columns, 0), shipped);
    // This field stays added, so it is the last column for the rest of the test, with width 200.
    ClickCell(fields, 23, 0); // 变损电量

    // Moving: nothing moves into or out of the grouping head, nor past the end.
    const QStringList before = Column(columns, 0);
    const int last = columns->GetItemCount() - 1;
    // Moving up (1017) is refused for rows 0 and 2, which sit inside the grouping head, and for
    // row 3, which would enter it.
    for (int row : {0, 2, 3}) {
        ClickCell(columns, row, 0);
        CModalScript::Click(&dialog, 1017);
    }
    // Moving down (1018) is refused for row 2, the last grouping row, and for the last row.
    ClickCell(columns, 2, 0);
    CModalScript::Click(&dialog, 1018);
    ClickCell(columns, last, 0);
    CModalScript::Click(&dialog, 1018);
    EXPECT_EQ(Column(columns, 0), before);
    ClickCell(columns, 3, 0);
    CModalScript::Click(&dialog, 1018);
    // Row 3 can move down: it lands at row 4, the selection follows it, and moving it up again
    // restores the order.
    EXPECT_EQ(Column(columns, 0).at(4), before.at(3));
    EXPECT_EQ(columns->GetSelectedRow(), 4);
    CModalScript::Click(&dialog, 1017);
    EXPECT_EQ(Column(columns, 0), before);

    // A width emptied in its editor is saved as 0; another is typed.
    ClickCell(columns, 0, 1);
    CNumEdit* editor = columns->GetNumberEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    editor->selectAll();
    PressKey(editor, Qt::Key_Backspace);
    // Clicking another cell commits the emptied width of row 0; the final click on column 0
    // commits the typed 345 for row 1.
    ClickCell(columns, 1, 1);
    editor->selectAll();
    TypeText(editor, "345");
    ClickCell(columns, 2, 0);

    // Paper: a standard paper overwrites the custom size, also when coming back.
    auto* paper = dialog.findChild<QComboBox*>("c1173");
    auto* length = dialog.findChild<QLineEdit*>("c1178");
    auto* width = dialog.findChild<QLineEdit*>("c1026");
    // Index 3 leaves the custom length disabled, while index 2 enables it.
    EXPECT_EQ(paper->currentIndex(), 3);
    EXPECT_FALSE(length->isEnabled());
    paper->setCurrentIndex(2);
    EXPECT_TRUE(length->isEnabled());
    length->setText("2500");
    width->setText("1800");
    paper->setCurrentIndex(0);
    EXPECT_EQ(width->text(), QStringLiteral("2100"));
    EXPECT_EQ(length->text(), QStringLiteral("2970"));
    // Going back to index 2 keeps the size the standard paper wrote in; the earlier custom values
    // stay lost.
    paper->setCurrentIndex(2);
    EXPECT_EQ(width->text(), QStringLiteral("2100"));
    EXPECT_EQ(length->text(), QStringLiteral("2970"));
    dialog.findChild<QLineEdit*>("c1029")->setText("55");

    CModalScript::Click(&dialog, 1000);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPaperIndex(), 2);
    // The headings returned are the column list after the moves, with the added field last.
    EXPECT_EQ(dialog.GetColumnCount(), before.size());
    EXPECT_EQ(dialog.GetHeadings(), before);
    EXPECT_EQ(dialog.GetWidths().at(0), 0);
    EXPECT_EQ(dialog.GetWidths().at(1), 345);
    EXPECT_EQ(dialog.GetWidths().last(), 200);
    const CKvReportLayoutChoice choice = dialog.GetChoice();
    EXPECT_EQ(choice.paperWidth, QStringLiteral("2100"));
    EXPECT_EQ(choice.leftOffset, QStringLiteral("55"));
    // The top offset was not edited, so it is the value the layout loaded with.
    EXPECT_EQ(choice.topOffset, QStringLiteral("100"));
}

TEST_F(ReportOutputTest, TheSetupDialogRefusesSizesThePrintCannotLayOut)
{
    CKvReportFormList layouts;
    CKvReportForm* layout = layouts.LoadLayout("售电记录统计表_按用户电表");
    ASSERT_NE(layout, nullptr);
    const struct
    {
        const char* what;
        // A nonzero id names the edit to fill. 0 writes the text into row 0's width cell instead.
        int id; // an edit, or 0 for the first column's width
        const char* text;
        const char* refusal; // empty: accepted
    } cases[] = {
        {"left margin abc", 1029, "abc", "左边应为0到1000之间的整数！"},
        {"top margin 1e3", 1027, "1e3", "顶边应为0到1000之间的整数！"},
        {"right margin beyond int", 1030, "99999999999", "右边应为0到1000之间的整数！"},
        {"bottom margin -5", 1028, "-5", "底边应为0到1000之间的整数！"},
        {"custom length 0", 1178, "0", "纸张纵向应为100到10000之间的整数！"},
        {"custom width beyond int", 1026, "2147483648", "纸张横向应为100到10000之间的整数！"},
        {"column width beyond its bound", 0, "2147483647", "列宽应为0到5000之间的整数！"},
        {"column width 1e3", 0, "1e3", "列宽应为0到5000之间的整数！"},
        {"sizes at their bounds", 1029, "1000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CReportSetupDlg dialog(nullptr, "设置报表格式");
        dialog.SetLayout(layout);
        dialog.SetReportName("售电记录统计表_按用户电表");
        dialog.EnsureInitialised();
        // Index 2 is chosen first so the custom size edits are enabled and checked.
        dialog.findChild<QComboBox*>("c1173")->setCurrentIndex(2);
        auto* columns = dialog.findChild<CKvExtList2*>("c1179");
        if (c.id)
            dialog.findChild<QLineEdit*>(QStringLiteral("c%1").arg(c.id))->setText(QString::fromUtf8(c.text));
        else
            columns->SetItemText(0, 1, QString::fromUtf8(c.text));
        sink.Clear();
        CModalScript::Click(&dialog, 1000);
        const QString refusal = QString::fromUtf8(c.refusal);
        EXPECT_EQ(sink.Texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
        EXPECT_EQ(dialog.result() == QDialog::Accepted, refusal.isEmpty());
    }
}

TEST_F(ReportOutputTest, TheFormatFlowSavesWhatTheDialogChoseOrReportsAMissingLayout)
{
    CKvReportFormList layouts;
    // The id is read once, and Headings reloads the columns from the database after each flow.
    const int id = layouts.LoadLayout("附表抄收明细表")->GetReportId();

    {
        CModalScript script;
        script.Then([](QWidget* window) {
            EXPECT_EQ(window->windowTitle(), QStringLiteral("设置报表格式"));
            // The name edit shows the second argument of EditReportFormat, not the report type.
            EXPECT_EQ(window->findChild<QLineEdit*>("c1176")->text(), QStringLiteral("水量水费明细表"));
            auto* fields = window->findChild<CKvExtList*>("c1108");
            ClickCell(fields, 1, 0); // 用户姓名 off
            CModalScript::Click(window, 1000);
        });
        EXPECT_TRUE(EditReportFormat("附表抄收明细表", "水量水费明细表", "水量水费明细表"));
        EXPECT_TRUE(script.Exhausted());
    }
    // With field 1 removed, the field at width 250 follows field 0 at width 210.
    EXPECT_EQ(Headings(id).mid(0, 2), (QStringList{"用户代码:210", "附表编号:250"}));
    CKvReportFormList again;
    CKvReportForm* saved = again.LoadLayout("附表抄收明细表");
    ASSERT_NE(saved, nullptr);
    // Reloading shows that the flow also stored the new report name.
    EXPECT_EQ(saved->GetReportName(), QStringLiteral("水量水费明细表"));

    // Cancel stores nothing.
    const QStringList kept = Headings(id);
    {
        CModalScript cancel;
        cancel.Then([](QWidget* window) {
            ClickCell(window->findChild<CKvExtList*>("c1108"), 0, 0);
            // Clicking 1172 makes EditReportFormat return false after a field was toggled, and the
            // stored columns stay as they were.
            CModalScript::Click(window, 1172);
        });
        EXPECT_FALSE(EditReportFormat("附表抄收明细表", "附表抄收明细表", "附表抄收明细表"));
        EXPECT_TRUE(cancel.Exhausted());
    }
    EXPECT_EQ(Headings(id), kept);

    // Asking to format a report type that has no layout returns false and shows only the type
    // error.
    EXPECT_FALSE(EditReportFormat("附表抄收统计表_按年", "附表抄收统计表_按年", "附表抄收统计表_按年"));
    EXPECT_EQ(sink.Texts(), QStringList{"报表格式类型错误！"});
}

} // namespace
