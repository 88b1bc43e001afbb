// The meter query, the quota fee query and the quota fee statistics run from
// the menu against the fixture database: their dialogs offscreen, the loop
// that brings each dialog back with its choices, and the lists compared with
// golden CSV.
#include "CKvExtList.h"
#include "CMainFrame.h"
#include "CMeterQueryDlg.h"
#include "COperator.h"
#include "CQuotaQueryDlg.h"
#include "CurrentOperator.h"
#include "KvMainCommands.h"
#include "KvModalScript.h"
#include "KvQueryCommands.h"
#include "KvQueryUiTestUtil.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Each test gets its own message sink and a fresh database whose clock is fixed at 2024-03-15
// 10:00. The frame is declared last, so it is built after both of them exist.
class MeterQuotaQueryTest : public ::testing::Test
{
protected:
    CRecordingMessageSink sink;
    CFreshDatabase fresh{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
    CMainFrame frame;

    MeterQuotaQueryTest()
    {
        LoadQueryFixtures(fresh, {"sales_fixture.sql", "meter_quota_fixture.sql"});
        // Rights are set before BuildRightsList runs, and the query commands are installed
        // afterwards on that frame. IsCommandAllowed and GetCommandAction in the tests rely on
        // both steps.
        GetCurrentOperator()->SetRights(QVector<int>{100, 107, 108, 200, 205});
        frame.BuildRightsList();
        InstallQueryCommands(frame);
    }

    // Finds the line edit by the name CKvDialog::ControlName gives the id. findChild returns
    // nullptr if there is no such edit.
    static QLineEdit* edit(QWidget* dialog, int id)
    {
        return dialog->findChild<QLineEdit*>(CKvDialog::ControlName(id));
    }
    static CKvExtList* feeList(QWidget* dialog) { return dialog->findChild<CKvExtList*>(CKvDialog::ControlName(1106)); }
    // Ticks or clears fee-item rows by a click on their check column.
    static void clickFeeRows(QWidget* dialog, std::initializer_list<int> rows)
    {
        CKvExtList* list = feeList(dialog);
        ASSERT_NE(list, nullptr);
        for (int row : rows)
            MouseClick(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
    }
    // Tick states in row order, so a test can compare the whole list at once, for example {1, 1,
    // 0, 0}.
    static QList<int> ticks(QWidget* dialog)
    {
        QList<int> flags;
        CKvExtList* list = feeList(dialog);
        for (int row = 0; row < list->GetItemCount(); ++row)
            flags << list->GetCheck(row);
        return flags;
    }
    // If the dialog is not a query result, the failure is recorded with the dialog's object name
    // and csv is left unchanged. The same csv is returned either way.
    static QString capture(QWidget* dialog, QString& csv)
    {
        auto* result = qobject_cast<CQueryResultDlg*>(dialog);
        EXPECT_NE(result, nullptr) << dialog->objectName().toStdString();
        if (result)
            csv = ResultCsv(result, true);
        return csv;
    }
};

TEST_F(MeterQuotaQueryTest, MeterListFromTheMenuComesBackWithItsConditionsUntilNothingIsFound)
{
    EXPECT_TRUE(frame.IsCommandAllowed(ID_QUERY_METERS));
    QString all, recent;
    CModalScript script;
    // Each Then step handles the next modal dialog in turn. Here the first condition dialog is run
    // with its defaults, giving the full list.
    script.Then([](QWidget* dialog) { CModalScript::Click(dialog, 1000); })
        .Then([&](QWidget* dialog) {
            capture(dialog, all);
            dialog->close();
        })
        .Then([](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "用户电表查询");
            // Ticking 1072 makes the days edit 1197 writable; the next test shows it read-only
            // until then.
            ClickIndicator(ConditionBox(dialog, 1072));
            TypeText(edit(dialog, 1197), "30");
            ClickIndicator(ConditionBox(dialog, 1051));
            TypeText(edit(dialog, 1002), "01");
            CModalScript::Click(dialog, 1000);
        })
        .Then([&](QWidget* dialog) {
            capture(dialog, recent);
            dialog->close();
        })
        .Then([](QWidget* dialog) {
            // The same conditions again; a name nobody has finds nothing.
            EXPECT_TRUE(ConditionBox(dialog, 1072)->isChecked());
            EXPECT_EQ(edit(dialog, 1197)->text(), "30");
            EXPECT_TRUE(ConditionBox(dialog, 1051)->isChecked());
            EXPECT_EQ(edit(dialog, 1002)->text(), "01");
            EXPECT_FALSE(edit(dialog, 1002)->isReadOnly());
            // The third run keeps the earlier choices and adds a name condition that matches
            // nobody. It ends with "找不到相关数据！" and no result dialog, which is why the script has no
            // further step.
            ClickIndicator(ConditionBox(dialog, 1263));
            TypeText(edit(dialog, 1009), "nobody");
            CModalScript::Click(dialog, 1000);
        });
    frame.GetCommandAction(ID_QUERY_METERS)->trigger();
    EXPECT_TRUE(script.Exhausted());
    // Closing a result brings the condition dialog back (dlg158 after dlg180) until a query finds
    // nothing.
    EXPECT_EQ(script.Seen(), QStringList({"dlg158", "dlg180", "dlg158", "dlg180", "dlg158"}));
    EXPECT_EQ(sink.Texts(), QStringList({"找不到相关数据！"}));
    ExpectGoldenCsv("meter_list_all", all);
    // The conditions are written into the result caption, with the 30 days shown as "30天没来买电".
    EXPECT_TRUE(recent.startsWith("用户电表明细表(装表日期从：全期；用户代码：01；30天没来买电；)\n"))
        << recent.toStdString();
    // M0111 may be the first field of a row or a middle one, so both forms are accepted.
    EXPECT_TRUE(recent.contains("\nM0111") || recent.contains(",M0111,")) << recent.toStdString();
    EXPECT_TRUE(recent.contains("记录总数：1")) << recent.toStdString();
}

TEST_F(MeterQuotaQueryTest, TickedDaysWithoutANumberKeepTheMeterDialogOpen)
{
    CMeterQueryDlg dialog(nullptr, QStringLiteral("用户电表查询"));
    ASSERT_TRUE(ShowActive(&dialog));
    QLineEdit* days = edit(&dialog, 1197);
    // Before any tick, the days edit is read-only, only the start date is shown, and box 1299 is
    // hidden.
    EXPECT_TRUE(days->isReadOnly());
    EXPECT_TRUE(dialog.findChild<QDateEdit*>("c1206")->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.findChild<QDateEdit*>("c1207")->isVisibleTo(&dialog));
    EXPECT_FALSE(ConditionBox(&dialog, 1299)->isVisibleTo(&dialog)); // no pay mode

    ClickIndicator(ConditionBox(&dialog, 1072));
    EXPECT_FALSE(days->isReadOnly());
    // Spaces alone count as no number. The dialog warns and stays open.
    TypeText(days, "  ");
    MouseClick(dialog.findChild<QAbstractButton*>("c1000"));
    EXPECT_EQ(sink.Texts(), QStringList({"请输入天数"}));
    EXPECT_TRUE(dialog.isVisible());

    // More days than a hundred years are refused by the field's name, before
    // any date is made of them.
    for (const char* tooMany : {"36501", "739000", "99999999999999999999"}) {
        sink.Clear();
        days->selectAll();
        TypeText(days, tooMany);
        MouseClick(dialog.findChild<QAbstractButton*>("c1000"));
        EXPECT_EQ(sink.Texts(), QStringList({"天没来买电的天数不应大于36500！"})) << tooMany;
        EXPECT_TRUE(dialog.isVisible()) << tooMany;
        EXPECT_EQ(dialog.focusWidget(), days) << tooMany;
    }

    days->selectAll();
    TypeText(days, "36500");
    MouseClick(dialog.findChild<QAbstractButton*>("c1000"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The accepted number is kept as the typed text "36500", with its tick flag set to 1.
    EXPECT_EQ(dialog.GetMeterCondition().m_days, "36500");
    EXPECT_EQ(dialog.GetMeterCondition().m_bDays, 1);
}

TEST_F(MeterQuotaQueryTest, QuotaQueryOfTwoCollectedItemsComesBackWithItsTicks)
{
    QString csv;
    QStringList before, after;
    CModalScript script;
    script
        .Then([](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "请选择收费项");
            // The fee item dialog opens with all four items unticked.
            EXPECT_EQ(ticks(dialog), QList<int>({0, 0, 0, 0}));
            clickFeeRows(dialog, {0, 1});
            CModalScript::Click(dialog, 1000);
        })
        .Then([&](QWidget* dialog) {
            capture(dialog, csv);
            // A header click leaves the rows where they are.
            auto* result = qobject_cast<CQueryResultDlg*>(dialog);
            CResultList* list = result->GetList();
            for (int r = 0; r < list->GetItemCount(); ++r)
                before << list->GetItemText(r, 4);
            QHeaderView* header = list->horizontalHeader();
            MouseClick(header->viewport(), QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
            for (int r = 0; r < list->GetItemCount(); ++r)
                after << list->GetItemText(r, 4);
            dialog->close();
        })
        .Then([](QWidget* dialog) {
            // The condition dialog comes back with rows 0 and 1 still ticked. Button 1001 then
            // ends the command.
            EXPECT_EQ(ticks(dialog), QList<int>({1, 1, 0, 0}));
            CModalScript::Click(dialog, 1001);
        });
    frame.GetCommandAction(ID_QUERY_QUOTAFEES)->trigger();
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(script.Seen(), QStringList({"dlg165", "dlg180", "dlg165"}));
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'|').toStdString();
    ExpectGoldenCsv("quota_query_two_items", csv);
    EXPECT_EQ(before, after);
}

// Shift+Tab from 到 back to 从 selects 从's year as Tab does: the whole date
// typed there is the date typed, not its first two digits taken as the day;
// a digit past the day is told, never dropped without a word.
TEST_F(MeterQuotaQueryTest, AWholeDateTypedAfterShiftTabBackToFromIsTheDateTyped)
{
    // The dates are saved inside the step and checked only after trigger returns. An ASSERT inside
    // the lambda returns from the lambda alone.
    QDate fromTyped, fromAfterExtra;
    CModalScript script;
    script.Then([&](QWidget* dialog) {
        ASSERT_TRUE(ShowActive(dialog));
        auto* from = dialog->findChild<QDateEdit*>(CKvDialog::ControlName(1206));
        auto* to = dialog->findChild<QDateEdit*>(CKvDialog::ControlName(1207));
        ClickIndicator(ConditionBox(dialog, 1204)); // ticked: 从 takes the focus
        ASSERT_EQ(QApplication::focusWidget(), from);
        PressKey(from, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), to);
        PressKey(to, Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), from);
        // The eight digits give 2026-12-01. The extra "5" typed afterwards is refused and leaves
        // the date unchanged, and the sink gets exactly one message naming it.
        TypeText(from, QStringLiteral("20261201"));
        fromTyped = from->date();
        TypeText(from, QStringLiteral("5"));
        fromAfterExtra = from->date();
        CModalScript::Click(dialog, 1001);
    });
    frame.GetCommandAction(ID_QUERY_QUOTAFEES)->trigger();
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(fromTyped, QDate(2026, 12, 1));
    EXPECT_EQ(fromAfterExtra, QDate(2026, 12, 1));
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_TRUE(sink.Texts().first().contains(QStringLiteral("“5”未被接受，日期现为2026-12-01")))
        << sink.Texts().first().toStdString();
}

// The period is worked by keyboard as the operator does: ticking its box puts
// the focus on 从; Tab from the box goes to 从, then to 到, Shift+Tab back; a period typed the wrong way round
// is refused before anything is queried, with the focus back on 从, and the
// query runs once the dates are put right.
TEST_F(MeterQuotaQueryTest, QuotaPeriodIsTypedFromItsBoxAndAReversedOneIsRefused)
{
    QStringList focusTrail;
    QString csv;
    CModalScript script;
    script
        .Then([&](QWidget* dialog) {
            ASSERT_TRUE(ShowActive(dialog));
            auto* from = dialog->findChild<QDateEdit*>(CKvDialog::ControlName(1206));
            auto* to = dialog->findChild<QDateEdit*>(CKvDialog::ControlName(1207));
            ClickIndicator(ConditionBox(dialog, 1204)); // ticked: 从 takes the focus
            // Gives an empty name when nothing has focus, so the trail still gets one entry per
            // step.
            auto name = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
            focusTrail << name();
            // The focus starts on c1206. Backtab goes to c1204 (nothing typed), Tab to c1206
            // (20261212 typed), Tab to c1207 (20261201 typed), and Backtab back to c1206. That
            // gives the expected trail c1206, c1204, c1206, c1207, c1206.
            const struct
            {
                int key;
                Qt::KeyboardModifiers modifiers;
                const char* typed;
            } steps[] = {
                {Qt::Key_Backtab, Qt::ShiftModifier, ""},
                {Qt::Key_Tab, Qt::NoModifier, "20261212"},
                {Qt::Key_Tab, Qt::NoModifier, "20261201"},
                {Qt::Key_Backtab, Qt::ShiftModifier, ""},
            };
            for (const auto& step : steps) {
                PressKey(QApplication::focusWidget(), step.key, QString(), step.modifiers);
                focusTrail << name();
                TypeText(QApplication::focusWidget(), QString::fromLatin1(step.typed));
            }
            // From 2026-12-12 is later than to 2026-12-01, so the period is reversed.
            EXPECT_EQ(from->date(), QDate(2026, 12, 12));
            EXPECT_EQ(to->date(), QDate(2026, 12, 1));
            clickFeeRows(dialog, {0, 1});
            QTest::mouseClick(dialog->findChild<QPushButton*>(CKvDialog::ControlName(1000)), Qt::LeftButton);
            // The refusal keeps the dialog open and returns the focus to 从, so the next text typed
            // replaces the start date.
            EXPECT_TRUE(dialog->isVisible()) << "a reversed period is not queried";
            EXPECT_EQ(QApplication::focusWidget(), from);
            // Put right: 2024-01-01 to 2024-12-31.
            TypeText(QApplication::focusWidget(), QStringLiteral("20240101"));
            // Tab moves to 到 before the end date is typed, giving 2024-01-01 to 2024-12-31.
            PressKey(QApplication::focusWidget(), Qt::Key_Tab);
            TypeText(QApplication::focusWidget(), QStringLiteral("20241231"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(CKvDialog::ControlName(1000)), Qt::LeftButton);
        })
        .Then([&](QWidget* dialog) {
            capture(dialog, csv);
            dialog->close();
        })
        .Then([](QWidget* dialog) { CModalScript::Click(dialog, 1001); });
    frame.GetCommandAction(ID_QUERY_QUOTAFEES)->trigger();
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(focusTrail, (QStringList{"c1206", "c1204", "c1206", "c1207", "c1206"}));
    EXPECT_EQ(script.Seen(), QStringList({"dlg165", "dlg180", "dlg165"}));
    EXPECT_EQ(sink.Texts(), QStringList({"查询时期的起始日期（从）不能晚于截止日期（到）！"}));
    // The caption of the result shows the corrected period.
    EXPECT_TRUE(csv.startsWith(QStringLiteral("定额收费明细表(时期：2024-01-01 至 2024-12-31；"))) << csv.toStdString();
}

TEST_F(MeterQuotaQueryTest, QuotaQueryWithAnExactUserCodeFindsNothingAndEnds)
{
    CModalScript script;
    // User code 010 matches no user. The command ends after its one dialog, with the not-found
    // message.
    script.Then([](QWidget* dialog) {
        ClickIndicator(ConditionBox(dialog, 1051));
        TypeText(edit(dialog, 1002), "010");
        clickFeeRows(dialog, {0});
        CModalScript::Click(dialog, 1000);
    });
    frame.GetCommandAction(ID_QUERY_QUOTAFEES)->trigger();
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(script.Seen(), QStringList({"dlg165"}));
    EXPECT_EQ(sink.Texts(), QStringList({"找不到相关数据！"}));
}

TEST_F(MeterQuotaQueryTest, QuotaStatisticsByBuildingComesBackWithItsGroupingAndTicks)
{
    QString csv;
    CModalScript script;
    script
        .Then([](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "定额收费统计");
            // The statistics dialog opens with radio c1310 checked and ten entries in combo 1008.
            // The step then switches to c1311, and the dialog that comes back must keep it.
            EXPECT_TRUE(dialog->findChild<QRadioButton*>("c1310")->isChecked());
            EXPECT_EQ(ConditionCombo(dialog, 1008)->count(), 10);
            ClickIndicator(dialog->findChild<QRadioButton*>("c1311"));
            clickFeeRows(dialog, {0, 1});
            CModalScript::Click(dialog, 1000);
        })
        .Then([&](QWidget* dialog) {
            capture(dialog, csv);
            dialog->close();
        })
        .Then([](QWidget* dialog) {
            EXPECT_TRUE(dialog->findChild<QRadioButton*>("c1311")->isChecked());
            EXPECT_EQ(ticks(dialog), QList<int>({1, 1, 0, 0}));
            CModalScript::Click(dialog, 1001);
        });
    frame.GetCommandAction(ID_STAT_QUOTAFEES)->trigger();
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(script.Seen(), QStringList({"dlg168", "dlg180", "dlg168"}));
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'|').toStdString();
    ExpectGoldenCsv("quota_stat_building", csv);
}

TEST_F(MeterQuotaQueryTest, FeeItemsBeyondAHundredAreTickedAndComeBack)
{
    // Adds 100 fee items, R000 to R099, each with a price version numbered from 1000. With the
    // four items already present, the list has 104 rows.
    for (int i = 0; i < 100; ++i) {
        // The code is padded to three digits: i = 7 gives R007.
        const QString code = QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'));
        fresh.Db().Execute(
            QStringLiteral("insert into Price (PriceNo, PriceName, PriceType, PriceCycle, BalMode, Unit, MonthlyBegin, "
                           "BalDay, State) values ('%1', '项%2', '定额收费价', '', '', '月', '', '', '正常')")
                .arg(code)
                .arg(i),
            QString());
        fresh.Db().Execute(QStringLiteral("insert into PriceVer (PriceIndex, PriceNo, Price, BeginDate, EndDate, "
                                          "OperatorNo, ModiTime) values (%1, '%2', 1, '2020-01-01', '2050-12-31', "
                                          "'qz', '2020-01-01')")
                               .arg(1000 + i)
                               .arg(code),
                           QString());
    }
    QList<int> selection(104, 0);
    // Rows are ordered by code, so R000 starts at row 4 and row 101 is 101 - 4 = 97, which is R097
    // (项97). Row 103 is R099.
    selection[101] = 1; // the 102nd row: R097, after Q1 to Q4 by code
    CQuotaQueryDlg dialog(nullptr, QStringLiteral("请选择收费项"));
    dialog.SetFeeSelection(selection);
    ASSERT_TRUE(ShowActive(&dialog));
    CKvExtList* list = feeList(&dialog);
    ASSERT_EQ(list->GetItemCount(), 104);
    EXPECT_EQ(list->GetCheck(101), 1);
    // Row 103 is scrolled into view first, because its visualRect must lie inside the viewport for
    // the click to land.
    list->scrollToBottom();
    clickFeeRows(&dialog, {103});
    MouseClick(dialog.findChild<QAbstractButton*>("c1000"));
    ASSERT_EQ(dialog.GetFeeSelection().size(), 104);
    EXPECT_EQ(dialog.GetFeeSelection()[101], 1);
    EXPECT_EQ(dialog.GetFeeSelection()[103], 1);
    // The names of the ticked rows, in row order.
    EXPECT_EQ(dialog.GetFeeNames(), QStringList({"项97", "项99"}));
}

} // namespace
