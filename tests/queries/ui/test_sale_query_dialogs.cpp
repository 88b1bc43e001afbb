// The sale condition dialogs offscreen, and the two sale query commands run
// from the menu against a small fixture database, compared with golden CSV.
#include "../../framework/ui/KvShownTextCheck.h"
#include "CAdoConnection.h"
#include "CKvException.h"
#include "CKvExtList2.h"
#include "CKvReportCol.h"
#include "CMainFrame.h"
#include "COperator.h"
#include "CQueryResultDlg.h"
#include "CReportTable.h"
#include "CResultList.h"
#include "CSaleConditionDlg.h"
#include "CSaleStatDlg.h"
#include "CSqliteEngine.h"
#include "CurrentOperator.h"
#include "KvFreshDatabase.h"
#include "KvDialogScript.h"
#include "KvGoldenCsv.h"
#include "KvMainCommands.h"
#include "KvModalScript.h"
#include "KvQueryCommands.h"
#include "KvQueryUiTestUtil.h"
#include "KvReportFormat.h"
#include "KvSaleGenerator.h"
#include "SysGlobals.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using D = CSaleConditionDlg;

// Fixture for both sale query commands. Each test gets a recording message sink, a fresh database
// given the moment 2024-03-15 10:00, and a main frame. The constructor loads the fixture sales or
// not, gives the current operator its rights, and then installs the query commands on the frame.
class SaleQueryTest : public ::testing::Test
{
protected:
    // Collects the texts of the messages the code shows. Tests either require it to stay empty or
    // compare its texts exactly. It is declared first, so it is constructed before the database
    // and the frame and destroyed after them.
    CRecordingMessageSink sink;
    CFreshDatabase fresh{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
    CMainFrame frame;

    // The default form loads the fixture sales; the bool form lets a subclass start from an empty
    // sale table.
    SaleQueryTest() : SaleQueryTest(true) {}
    explicit SaleQueryTest(bool fixtureSales)
    {
        if (fixtureSales)
            LoadQueryFixtures(fresh, {"sales_fixture.sql"});
        // The rights are set before BuildRightsList so the frame's list is built with exactly
        // these three in place.
        GetCurrentOperator()->SetRights(QVector<int>{100, 103, 104});
        frame.BuildRightsList();
        InstallQueryCommands(frame);
    }

    static QComboBox* combo(QWidget* dialog, int id) { return ConditionCombo(dialog, id); }
    static QCheckBox* box(QWidget* dialog, int id) { return ConditionBox(dialog, id); }
    static void clickIndicator(QAbstractButton* button) { ClickIndicator(button); }
    // Ticks or unticks the condition checkbox with this id by clicking its indicator, as a mouse
    // would.
    static void clickBox(QWidget* dialog, int id) { clickIndicator(box(dialog, id)); }
    // Chooses an item by its text as the operator does with the keyboard.
    static void choose(QWidget* dialog, int id, const QString& text)
    {
        // The ASSERTs here only return from this helper on failure, so the caller carries on; a
        // missing combo or text is still reported with its id or text.
        QComboBox* c = combo(dialog, id);
        ASSERT_NE(c, nullptr) << id;
        // findText gives -1 for an absent item, which the ASSERT_GE below rejects before any key
        // is pressed.
        const int target = c->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        c->setFocus();
        // Steps one item at a time so the combo's own key handling and signals run. For example,
        // from index 0 to a target of 2 this presses Down twice, and from 3 to 1 it presses Up
        // twice.
        while (c->currentIndex() < target)
            PressKey(c, Qt::Key_Down);
        while (c->currentIndex() > target)
            PressKey(c, Qt::Key_Up);
    }

    static QString resultCsv(CQueryResultDlg* result, bool sortRows) { return ResultCsv(result, false, sortRows); }
    static void expectGolden(const QString& name, const QString& csv) { ExpectGoldenCsv(name, csv); }

    // Runs a command: the condition dialog is set up and confirmed, the result
    // captured and closed, and the dialog shown again is cancelled.
    QString runOnce(int command, const std::function<void(QWidget*)>& conditions, bool sortRows)
    {
        // Captured by reference in the second step. That step runs inside trigger() below, so the
        // string outlives every use.
        QString csv;
        CModalScript script;
        // The three steps answer the modal dialogs in the order they open. The condition dialog is
        // confirmed with button 1000, the result dialog is read and closed, and the reopened
        // condition dialog is cancelled with 1001, which ends the command.
        script
            .Then([&](QWidget* dialog) {
                conditions(dialog);
                CModalScript::Click(dialog, 1000);
            })
            .Then([&](QWidget* dialog) {
                auto* result = qobject_cast<CQueryResultDlg*>(dialog);
                EXPECT_NE(result, nullptr) << dialog->objectName().toStdString();
                if (result)
                    csv = resultCsv(result, sortRows);
                dialog->close();
            })
            .Then([](QWidget* dialog) { CModalScript::Click(dialog, 1001); });
        // Runs synchronously: each modal dialog the command opens is handed to the next script
        // step, and trigger() returns only when the command loop ends.
        frame.GetCommandAction(command)->trigger();
        EXPECT_TRUE(script.Exhausted());
        // The sales query uses dlg183 and the statistics dlg184. Either one must show the result
        // dialog dlg180 and then come back to its condition dialog.
        const QString dialog = command == ID_QUERY_SALES ? "dlg183" : "dlg184";
        EXPECT_EQ(script.Seen(), QStringList({dialog, "dlg180", dialog}));
        return csv;
    }
};

// The benches' generated file, small: its sales in place of the fixture's.
class GeneratedSalesQueryTest : public SaleQueryTest
{
protected:
    // Skips the fixture SQL and fills the sale tables through the SQLite handle instead: 2000
    // sales spread over 200 users.
    GeneratedSalesQueryTest() : SaleQueryTest(false)
    {
        auto* engine = dynamic_cast<CSqliteEngine*>(fresh.Db().GetEngine());
        CSaleGeneratorSpec spec;
        spec.sales = 2000;
        spec.users = 200;
        GenerateSales(engine->handle(), spec);
    }
};

// The program works on the file the benches generate: 售电统计 opens on it
// (its condition dialog reads every price and meter type) and lists the
// statistic by operator of a use nature.
TEST_F(GeneratedSalesQueryTest, TheSaleStatisticsOpenOnTheGeneratedFile)
{
    // The first step ticks condition 1252, chooses the commercial use nature in combo 1182 and
    // picks grouping c1232. The rows are sorted before they are returned.
    const QString csv = runOnce(
        ID_STAT_SALES,
        [](QWidget* dialog) {
            clickBox(dialog, 1252);
            choose(dialog, 1182, QStringLiteral("商业用电"));
            clickIndicator(dialog->findChild<QRadioButton*>("c1232"));
        },
        true);
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'|').toStdString();
    // The commercial meters' sales, by the operators who sold them.
    const QString sales = QStringLiteral("from WrtRecord c, PrePrice f where f.CliPreIndex = c.CliPreIndex and "
                                         "f.PriceX = 0 and f.PriceNo = 'P2'");
    // The expected figures come straight from the database with the same join: sales whose price
    // row 0 is price P2. The CSV must carry the count on the summary row and the number of
    // distinct operators as the record total.
    const QString total = fresh.Value(QStringLiteral("select count(*) ") + sales);
    const QString operators = fresh.Value(QStringLiteral("select count(distinct c.OperatorNo) ") + sales);
    // Requires the generated data to hold such sales at all, so a zero total cannot pass the check
    // below.
    ASSERT_NE(total.toInt(), 0);
    EXPECT_TRUE(csv.contains(QStringLiteral("\n汇    总,%1,").arg(total))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("记录总数：%1").arg(operators))) << csv.toStdString();
}

// Ticking a lower level of the address ticks every level above it, except unit, and enables their
// combos. Clearing a level leaves the levels below it ticked. The statistics dialog has its own
// ids for the same levels.
TEST_F(SaleQueryTest, BoxesTickTheirParentsAndClearingLeavesThem)
{
    CSaleQueryDlg dialog(nullptr, QStringLiteral("售电记录查询"));
    dialog.EnsureInitialised();
    const int block = dialog.CheckBoxId(D::Block), building = dialog.CheckBoxId(D::Building),
              floor = dialog.CheckBoxId(D::Floor), unit = dialog.CheckBoxId(D::Unit), room = dialog.CheckBoxId(D::Room);
    // Nothing is ticked yet, so the district combo starts disabled.
    EXPECT_FALSE(combo(&dialog, 1042)->isEnabled());

    clickBox(&dialog, room);
    for (int id : {block, building, floor, room})
        EXPECT_TRUE(box(&dialog, id)->isChecked()) << id;
    EXPECT_TRUE(combo(&dialog, 1042)->isEnabled());
    EXPECT_TRUE(combo(&dialog, 1044)->isEnabled());
    EXPECT_TRUE(combo(&dialog, 1046)->isEnabled());
    EXPECT_FALSE(box(&dialog, unit)->isChecked());

    // Clearing the district leaves the building ticked.
    clickBox(&dialog, block);
    EXPECT_FALSE(box(&dialog, block)->isChecked());
    EXPECT_FALSE(combo(&dialog, 1042)->isEnabled());
    EXPECT_TRUE(box(&dialog, building)->isChecked());

    CSaleStatDlg stat(nullptr, QStringLiteral("售电记录统计"));
    stat.EnsureInitialised();
    clickBox(&stat, stat.CheckBoxId(D::Unit));
    EXPECT_TRUE(box(&stat, 1041)->isChecked());
    EXPECT_TRUE(box(&stat, 1053)->isChecked());
    EXPECT_FALSE(box(&stat, stat.CheckBoxId(D::Floor))->isChecked());
    // CheckBoxId maps a level to the id used in that dialog; in the statistics dialog the floor is
    // 1059.
    EXPECT_EQ(stat.CheckBoxId(D::Floor), 1059);
    EXPECT_EQ(combo(&stat, 1058)->count(), 6);
    // The operation-mode combo of the statistics offers a fixed list of six items. The query
    // dialog's combo takes free text, as the next test shows.
    EXPECT_FALSE(combo(&stat, 1058)->isEditable());

    // Unticking a user code empties it.
    clickBox(&dialog, 1051);
    dialog.findChild<QLineEdit*>("c1002")->setText("01");
    clickBox(&dialog, 1051);
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("c1002")->text().isEmpty());
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("c1002")->isReadOnly());
}

// The condition read from a confirmed dialog, once handed to a new dialog, must restore every
// tick, choice and text.
TEST_F(SaleQueryTest, ADistrictChoiceOffersItsBuildingsAndReopeningRestoresEverything)
{
    CSaleCondition chosen;
    {
        CSaleQueryDlg dialog(nullptr, QStringLiteral("售电记录查询"));
        dialog.EnsureInitialised();
        // Ticking the building also ticks the district, so the district combo is enabled for the
        // choice below.
        clickBox(&dialog, 1053); // building ticks the district
        choose(&dialog, 1042, "西区");
        QComboBox* buildings = combo(&dialog, 1043);
        EXPECT_EQ(buildings->count(), 2); // the reserved row and 西一幢
        // After a district is chosen, no building is selected until the operator picks one.
        EXPECT_EQ(buildings->currentIndex(), -1);
        choose(&dialog, 1043, "西一幢");
        clickBox(&dialog, 1256);
        choose(&dialog, 1257, "李出纳");
        clickBox(&dialog, 1152);
        dialog.findChild<QLineEdit*>("c1155")->setText("10");
        dialog.findChild<QLineEdit*>("c1156")->setText("500");
        clickBox(&dialog, 1057);
        combo(&dialog, 1058)->setEditText("补卡充值");
        // The OK button is clicked with the mouse; GetCondition is read while the dialog still
        // exists, just before it leaves scope.
        MouseClick(dialog.findChild<QAbstractButton*>("c1000"));
        chosen = dialog.GetCondition();
    }
    // The fixture stores 西区 under block number 02 and its building 西一幢 under 01.
    EXPECT_EQ(chosen.m_blockNo, "02");
    EXPECT_EQ(chosen.m_blockName, "西区");
    EXPECT_EQ(chosen.m_buildingNo, "01");
    EXPECT_EQ(chosen.m_operatorNo, "op2");
    EXPECT_EQ(chosen.m_operatorName, "李出纳");
    EXPECT_EQ(chosen.m_opMode, "补卡充值");
    EXPECT_EQ(chosen.m_buyTo, "500");

    CSaleQueryDlg again(nullptr, QStringLiteral("售电记录查询"));
    // SetCondition comes before EnsureInitialised, so the initialisation builds the controls from
    // the condition.
    again.SetCondition(chosen);
    again.EnsureInitialised();
    EXPECT_TRUE(box(&again, 1041)->isChecked());
    EXPECT_TRUE(box(&again, 1053)->isChecked());
    EXPECT_EQ(combo(&again, 1042)->currentText(), "西区");
    EXPECT_EQ(combo(&again, 1043)->currentText(), "西一幢");
    EXPECT_EQ(combo(&again, 1257)->currentText(), "李出纳");
    EXPECT_EQ(combo(&again, 1058)->currentText(), "补卡充值");
    EXPECT_EQ(again.findChild<QLineEdit*>("c1155")->text(), "10");
    EXPECT_EQ(again.findChild<QLineEdit*>("c1156")->text(), "500");
    // No user code was ticked, so the restored dialog keeps that box clear.
    EXPECT_FALSE(box(&again, 1051)->isChecked());
}

TEST_F(SaleQueryTest, SaleRecordQueryFromTheMenuMatchesItsGolden)
{
    // The first run confirms with no conditions; the second limits the period to March and the
    // district to 东区. Rows keep the order of the result list.
    expectGolden("sale_records_all", runOnce(
                                         ID_QUERY_SALES, [](QWidget*) {}, false));
    expectGolden("sale_records_march_east", runOnce(
                                                ID_QUERY_SALES,
                                                [](QWidget* dialog) {
                                                    clickBox(dialog, 1204);
                                                    auto* from = dialog->findChild<QDateEdit*>("c1206");
                                                    auto* to = dialog->findChild<QDateEdit*>("c1207");
                                                    from->setDate(QDate(2024, 3, 1));
                                                    to->setDate(QDate(2024, 3, 31));
                                                    clickBox(dialog, 1041);
                                                    choose(dialog, 1042, "东区");
                                                },
                                                false));
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'|').toStdString();
}

TEST_F(SaleQueryTest, TheLoopRunsThroughTheDialogSeamWithTheTableHandedToTheList)
{
    // A CDialogScript also records each table handed to the result list, as its caption and its
    // lines of text.
    CDialogScript script;
    const auto setDay = [](QWidget* dialog) {
        dialog->findChild<QDateEdit*>("c1206")->setDate(QDate(2024, 3, 10));
        dialog->findChild<QDateEdit*>("c1207")->setDate(QDate(2024, 3, 10));
    };
    script
        .Then([&](QWidget* dialog) {
            clickBox(dialog, 1204);
            setDay(dialog);
            CModalScript::Click(dialog, 1000);
        })
        .Then([](QWidget* dialog) {
            EXPECT_NE(qobject_cast<CQueryResultDlg*>(dialog), nullptr);
            // The result is rejected rather than closed, and the condition dialog must still come
            // back.
            qobject_cast<QDialog*>(dialog)->reject();
        })
        .Then([](QWidget* dialog) {
            // Again with the day just used.
            EXPECT_TRUE(box(dialog, 1204)->isChecked());
            EXPECT_EQ(dialog->findChild<QDateEdit*>("c1206")->date(), QDate(2024, 3, 10));
            EXPECT_EQ(dialog->findChild<QDateEdit*>("c1207")->date(), QDate(2024, 3, 10));
            CModalScript::Click(dialog, 1001);
        });
    frame.GetCommandAction(ID_QUERY_SALES)->trigger();
    EXPECT_TRUE(script.Exhausted());
    ASSERT_EQ(script.Seen().size(), 3);
    // Each entry of Seen starts with the dialog's name; here the title follows it.
    EXPECT_TRUE(script.Seen()[0].startsWith("dlg183 售电记录查询"));
    EXPECT_TRUE(script.Seen()[1].startsWith("dlg180 "));
    ASSERT_EQ(script.Tables().size(), 1u);
    const CDialogScript::CListTable& table = script.Tables().front();
    EXPECT_EQ(table.caption, QStringLiteral("售电记录明细表(时期：2024-03-10 至 2024-03-10；)"));
    // Titles, the day's one sale (once per share of its main price), the total.
    ASSERT_GE(table.lines.size(), 3);
    EXPECT_TRUE(table.lines.first().startsWith("用户代码,"));
    // Every line between the title row and the summary row must belong to the one sale of that
    // day.
    for (int i = 1; i + 1 < table.lines.size(); ++i)
        EXPECT_TRUE(table.lines[i].contains("2024-03-10 14:30:00")) << table.lines[i].toStdString();
    EXPECT_TRUE(table.lines.last().startsWith(KV_SUMMARY_CAPTION));
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'|').toStdString();
}

TEST_F(SaleQueryTest, SaleStatisticsFromTheMenuMatchesItsGolden)
{
    // The same statistics are grouped by operator (c1232) and by room (c1065), each compared with
    // its own golden file.
    expectGolden(
        "sale_stat_operator",
        runOnce(
            ID_STAT_SALES, [](QWidget* dialog) { clickIndicator(dialog->findChild<QRadioButton*>("c1232")); }, true));
    expectGolden(
        "sale_stat_room",
        runOnce(
            ID_STAT_SALES, [](QWidget* dialog) { clickIndicator(dialog->findChild<QRadioButton*>("c1065")); }, true));
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'|').toStdString();
}

TEST_F(SaleQueryTest, NothingFoundEndsTheCommandAndAMissingLayoutIsTold)
{
    {
        // A name with a single quote must still give a result to close and no message. The second
        // search, with the box toggled off and on again and a name that matches nothing, shows one
        // message and ends the command without a fourth dialog.
        CModalScript script;
        script.Then([](QWidget* dialog) {
            clickBox(dialog, 1263);
            dialog->findChild<QLineEdit*>("c1009")->setText("O'Brien");
            CModalScript::Click(dialog, 1000);
        });
        script.Then([](QWidget* dialog) { dialog->close(); });
        script.Then([](QWidget* dialog) {
            clickBox(dialog, 1263);
            clickBox(dialog, 1263);
            dialog->findChild<QLineEdit*>("c1009")->setText("nobody");
            CModalScript::Click(dialog, 1000);
        });
        frame.GetCommandAction(ID_QUERY_SALES)->trigger();
        EXPECT_TRUE(script.Exhausted());
    }
    EXPECT_EQ(sink.Texts(), QStringList({"找不到相关数据！"}));

    // The layouts of the statistics by room are gone: told, no list, the dialog again.
    sink.Clear();
    // Deleting the room layouts leaves that grouping without a format. Both the format button and
    // OK must each show the type-error message once, with no result list, and the dialog is
    // cancelled afterwards.
    fresh.Db().Execute(QStringLiteral("delete from KvReportForm where ReportType = '售电记录统计表_按房号'"),
                       QString());
    CModalScript stat;
    stat.Then([](QWidget* dialog) {
            clickIndicator(dialog->findChild<QRadioButton*>("c1065"));
            CModalScript::Click(dialog, 1112); // the format button: told, nothing else
            CModalScript::Click(dialog, 1000);
        })
        .Then([](QWidget* dialog) { CModalScript::Click(dialog, 1001); });
    frame.GetCommandAction(ID_STAT_SALES)->trigger();
    EXPECT_TRUE(stat.Exhausted());
    EXPECT_EQ(sink.Texts(), QStringList({"报表格式类型错误！", "报表格式类型错误！"}));
}

TEST_F(SaleQueryTest, TheFormatButtonReplacesTheColumnsOfTheChosenGrouping)
{
    const int reportId =
        fresh.Value("select ReportId from KvReportForm where ReportType = '售电记录统计表_按房号'").toInt();
    CModalScript script;
    // The setup dialog opens from the button, outside the script's own turn;
    // when it has been answered the statistics dialog is closed.
    script
        .Then([](QWidget* dialog) {
            clickIndicator(dialog->findChild<QRadioButton*>("c1065"));
            // Deferred so the clicks run once the statistics dialog's own event loop is running.
            // Button 1112 opens the modal setup dialog, which the second script step confirms;
            // only when it returns does 1001 cancel the statistics dialog.
            QTimer::singleShot(0, dialog, [dialog] {
                CModalScript::Click(dialog, 1112);
                CModalScript::Click(dialog, 1001);
            });
        })
        .Then([](QWidget* setup) {
            EXPECT_EQ(setup->windowTitle(), "设置报表格式");
            CModalScript::Click(setup, 1000);
        });
    // The layout's column count is read before and after the setup is confirmed.
    const int before = fresh.Count(QStringLiteral("select * from KvReportCol where ReportId = %1").arg(reportId));
    frame.GetCommandAction(ID_STAT_SALES)->trigger();
    EXPECT_TRUE(script.Exhausted());
    // The layout keeps its name, and its columns are rewritten with the same count.
    EXPECT_EQ(fresh.Value(QStringLiteral("select ReportName from KvReportForm where ReportId = %1").arg(reportId)),
              "售电记录统计表_按房号");
    const int after = fresh.Count(QStringLiteral("select * from KvReportCol where ReportId = %1").arg(reportId));
    EXPECT_EQ(after, before);
    // The positions must run from 0 without gaps. For example, three columns must give "0,1,2".
    EXPECT_EQ(
        fresh.Value(QStringLiteral("select group_concat(ColX) from (select ColX from KvReportCol where ReportId = "
                                   "%1 order by ColX)")
                        .arg(reportId)),
        [after] {
            QStringList xs;
            for (int i = 0; i < after; ++i)
                xs << QString::number(i);
            return xs.join(u',');
        }());
}

// A trigger refuses every column insert, so saving a setup with paper width 77 must throw
// CKvException. The stored width, offset and every column must then read exactly as before.
TEST_F(SaleQueryTest, AFailingColumnInsertKeepsTheStoredFormatWhole)
{
    const QString type = QStringLiteral("售电记录统计表_按房号");
    const int reportId = fresh.Value("select ReportId from KvReportForm where ReportType = '售电记录统计表_按房号'").toInt();
    // Joins the form's PaperWidth and LeftOffset with every column's header, position and width in
    // position order, as one string to compare.
    const auto stored = [&] {
        return fresh.Value(QStringLiteral("select PaperWidth || '|' || LeftOffset from KvReportForm where ReportId = %1")
                               .arg(reportId)) +
               u'|' +
               fresh.Value(QStringLiteral("select group_concat(ColHeader || ':' || ColX || ':' || ColWidth, ';') from "
                                          "(select * from KvReportCol where ReportId = %1 order by ColX)")
                               .arg(reportId));
    };
    const QString before = stored();
    // Requires at least one stored column, so a lost column would change the string.
    ASSERT_FALSE(before.endsWith(u'|'));
    fresh.Db().Execute(QStringLiteral("create trigger NoColumn before insert on KvReportCol "
                                      "begin select raise(abort, 'refused'); end"),
                       QString());
    CModalScript script;
    script.Then([](QWidget* setup) {
        setup->findChild<QLineEdit*>("c1029")->setText("77");
        CModalScript::Click(setup, 1000);
    });
    bool thrown = false;
    try {
        // Called directly, outside any command; the script step answers the setup dialog it opens.
        SetupReportFormat(type);
    } catch (const CKvException&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(stored(), before);
}

// The period's date boxes show a whole date beside their arrows, in the
// dialog of either sale query as it opens.
TEST_F(SaleQueryTest, ThePeriodBoxesShowTheirWholeDates)
{
    // Each dialog is shown and exposed so the date boxes have their real sizes. A date with a
    // two-digit month and day is then set in each box and checked to be shown whole.
    CSaleQueryDlg records(nullptr, QStringLiteral("售电记录查询"));
    CSaleStatDlg statistics(nullptr, QStringLiteral("售电记录统计"));
    for (QDialog* dialog : std::initializer_list<QDialog*>{&records, &statistics}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        for (const char* id : {"c1206", "c1207"}) {
            auto* date = dialog->findChild<QDateEdit*>(id);
            ASSERT_NE(date, nullptr) << id;
            date->setDate(QDate(2026, 12, 31));
            QString why;
            EXPECT_TRUE(DateBoxShowsItsDate(date, &why))
                << dialog->windowTitle().toStdString() << ' ' << id << ": " << why.toStdString();
        }
        dialog->close();
    }
}

// Tab goes from the period's first date box to the second and on out of it,
// as from any field: neither date is changed on the way.
TEST_F(SaleQueryTest, TabLeavesEachPeriodBoxForTheNextField)
{
    CSaleQueryDlg records(nullptr, QStringLiteral("售电记录查询"));
    CSaleStatDlg statistics(nullptr, QStringLiteral("售电记录统计"));
    for (QDialog* dialog : std::initializer_list<QDialog*>{&records, &statistics}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        // Shown as the active window, so the Tab key moves focus between widgets.
        ASSERT_TRUE(ShowActive(dialog));
        auto* from = dialog->findChild<QDateEdit*>("c1206");
        auto* to = dialog->findChild<QDateEdit*>("c1207");
        from->setDate(QDate(2026, 12, 1));
        to->setDate(QDate(2026, 12, 31));
        // Ticking the period enables its date boxes; the ASSERT below confirms it.
        CModalScript::Click(dialog, 1204); // the period is a condition
        ASSERT_TRUE(from->isEnabled());
        from->setFocus(Qt::TabFocusReason);
        PressKey(from, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), to);
        PressKey(to, Qt::Key_Tab);
        // The second Tab must leave the last date box, and neither press may change a date.
        EXPECT_NE(QApplication::focusWidget(), to);
        EXPECT_EQ(from->date(), QDate(2026, 12, 1));
        EXPECT_EQ(to->date(), QDate(2026, 12, 31));
        dialog->close();
    }
}

// The result list of the sale records widens every column to its heading and
// its values, the sale times included.
TEST_F(SaleQueryTest, TheResultColumnsShowTheirWholeValues)
{
    // The sentinel keeps the final check failing if the result step never runs, since CutListTexts
    // replaces it with the texts that do not fit.
    QStringList cut{"not seen"};
    QString writeTimes;
    CModalScript script;
    script.Then([](QWidget* dialog) { CModalScript::Click(dialog, 1000); })
        .Then([&](QWidget* dialog) {
            auto* result = qobject_cast<CQueryResultDlg*>(dialog);
            ASSERT_NE(result, nullptr);
            CResultList* list = result->GetList();
            cut = CutListTexts(*list);
            // Finds the write-time column by its heading and keeps the first row's value.
            for (int c = 0; c < list->GetColumnCount(); ++c)
                if (list->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("写卡时间"))
                    writeTimes = list->GetItemText(0, c);
            dialog->close();
        })
        .Then([](QWidget* dialog) { CModalScript::Click(dialog, 1001); });
    frame.GetCommandAction(ID_QUERY_SALES)->trigger();
    EXPECT_TRUE(script.Exhausted());
    // A full time such as "2024-03-10 14:30:00" is 19 characters, so the value must not be
    // shortened.
    EXPECT_EQ(writeTimes.size(), 19) << writeTimes.toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
}

} // namespace
