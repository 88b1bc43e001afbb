/*
 * Drives the fixed-fee dialog against a fresh database. The fixture generates two months of fees
 * for two households, loads U01's unpaid ones into a CFixFeeList, points the dialog at that list
 * with write number 6 and shows it. Tests type into the amount editor, click controls by id, and
 * compare the list, the FixFee table and the message sink. Confirming changes only the in-memory
 * records (WrtNum and FinalFee), so the table must read the same before and after, which
 * collected() checks. A last test runs the generation command from the main frame's menu.
 */
#include "../../framework/ui/KvUiTestUtil.h"
#include "../../records/masterdata/FixedFeeTestHelpers.h"
#include "CAdoConnection.h"
#include "CFixFee.h"
#include "CFixFeeDlg.h"
#include "CKvExtList2.h"
#include "CMainFrame.h"
#include "CNumEdit.h"
#include "COperator.h"
#include "CurrentOperator.h"
#include "KvFixFeeGeneration.h"
#include "KvFreshDatabase.h"
#include "KvMainCommands.h"
#include "KvModalScript.h"
#include "KvSalesCommands.h"
#include "KvSql.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace {

// The set-up runs in the constructor body, after the members fees and dlg have been constructed,
// so every test starts with the dialog already shown.
class QuotaFeeDialogTest : public FreshDatabaseTest
{
protected:
    QuotaFeeDialogTest()
    {
        GetCurrentOperator()->SetOperatorNo("op01");
        // One price, valid from 2020, covers both generated months.
        SaveQuotaPrice("D1", 2.0, "2020-01-01");
        // U01 starts mid-January, so its January fee is a part month; U02 starts on the 1st and
        // pays whole months, giving FixFee rows that LoadUnpaid("U01") leaves out of the list.
        SaveItem("U01", "D1", 10, "2024-01-15");
        SaveItem("U02", "D1", 10, "2024-01-01");
        fresh.Db().Execute("update SysPara set FixYearMon = 202401", QString());
        GenerateMonthFixFees(202401);
        GenerateMonthFixFees(202402);
        fees.LoadUnpaid("U01");
        // The dialog holds only a pointer; fees is declared before dlg, so the list outlives the
        // dialog.
        dlg.m_pFixFeeList = &fees;
        // The write number each confirmed row is marked with; tests expect 6 after OK and -1 where
        // nothing was marked.
        dlg.m_WrtNum = 6;
        dlg.show();
    }

    // Each list row as its cell texts, column by column, joined by '|'.
    QStringList rows()
    {
        QStringList result;
        CKvExtList2* list = dlg.GetListCtrl();
        for (int row = 0; row < list->GetItemCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < list->GetColumnCount(); ++column)
                cells << list->GetItemText(row, column);
            result << cells.join('|');
        }
        return result;
    }
    // The amount of a row typed into its editor, as an operator does.
    void typeAmount(int row, const QString& text) { typeAmount(dlg, row, text); }
    static void typeAmount(CFixFeeDlg& dialog, int row, const QString& text)
    {
        CKvExtList2* list = dialog.GetListCtrl();
        // Column 8 holds the amount to charge; a click on its cell opens the list's number editor.
        MouseClick(list->viewport(), list->visualItemRect(list->item(row, 8)).center());
        CNumEdit* editor = list->GetNumberEditor();
        // An ASSERT here returns only from this helper, not from the calling test.
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        // Clears the editor with End and then Backspace until it is empty, as an operator would,
        // instead of setting its text.
        PressKey(editor, Qt::Key_End);
        while (!editor->text().isEmpty())
            PressKey(editor, Qt::Key_Backspace);
        TypeText(editor, text);
    }
    void click(int id) { click(dlg, id); }
    static void click(CFixFeeDlg& dialog, int id)
    {
        // Buttons are found by the object name CKvDialog::ControlName gives an id; here 1000
        // confirms and 1021 declines.
        MouseClick(dialog.findChild<QAbstractButton*>(CKvDialog::ControlName(id)));
    }
    QString collected()
    {
        // One 'YearMon:WrtNum=FinalFee' entry per FixFee row in FeeIndex order, so any write to
        // the table changes the string.
        return fresh.Value(
            "select group_concat(YearMon || ':' || WrtNum || '=' || printf('%.2f', FinalFee), ' ') from (select * "
            "from FixFee order by FeeIndex)");
    }

    CFixFeeList fees;
    CFixFeeDlg dlg{nullptr, QStringLiteral("定额收费项目")};
};

// Confirming marks the records for the coming sale, which takes them with its
// own row; the dialog stores nothing.
TEST_F(QuotaFeeDialogTest, ConfirmMarksEveryRowWithItsAdjustedAmountForTheSale)
{
    const QString before = collected();
    EXPECT_EQ(dlg.objectName(), "dlg217");
    // January runs 17 days from the 15th to the 31st, and the expected 10.97 equals 10 × 2.0 × 17
    // / 31 ≈ 10.967 rounded; February's 29 days give the whole 20.00.
    EXPECT_EQ(rows(), QStringList({"D1名称|2024-01|2024-01-15|2024-01-31|17|2.0000|10.00|10.97|10.97",
                                   "D1名称|2024-02|2024-02-01|2024-02-29|29|2.0000|10.00|20.00|20.00"}));
    // Only the amount to charge has an editor.
    CKvExtList2* list = dlg.GetListCtrl();
    MouseClick(list->viewport(), list->visualItemRect(list->item(0, 7)).center());
    EXPECT_TRUE(list->VisibleEditor() == nullptr);

    typeAmount(0, "8.5");
    typeAmount(1, ""); // an empty amount collects the row with 0
    click(1000);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Both rows carry the dialog's write number 6 and their typed amounts, 8.5 and 0.
    ASSERT_EQ(fees.GetCount(), 2);
    EXPECT_EQ(fees.At(0)->GetWrtNum(), 6);
    EXPECT_DOUBLE_EQ(fees.At(0)->GetFinalFee(), 8.5);
    EXPECT_EQ(fees.At(1)->GetWrtNum(), 6);
    EXPECT_DOUBLE_EQ(fees.At(1)->GetFinalFee(), 0);
    EXPECT_EQ(collected(), before);
    // A valid confirm shows no message.
    EXPECT_TRUE(sink.Texts().isEmpty());
}

// An adjusted amount is taken as shown or refused by name: "-50" once
// credited the household 50.00 through the sale's fees. A text that is no
// number at all still collects the row with 0.
TEST_F(QuotaFeeDialogTest, AnAdjustedAmountIsTakenAsShownOrRefusedByName)
{
    const QString refusal = QStringLiteral("调整金额应为0到99999999之间的数，最多10位小数！");
    CKvExtList2* list = dlg.GetListCtrl();
    // Negative amounts and amounts above 99999999 are refused; all four are typed into row 1 of
    // the same dialog in turn, since a refusal keeps it open.
    for (const char* typed : {"-50", "-0.01", "99999999999999", "100000000.5"}) {
        SCOPED_TRACE(typed);
        sink.Clear();
        typeAmount(1, QString::fromUtf8(typed));
        click(1000);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(sink.Texts(), QStringList{refusal});
        // The refused cell is open for a new amount; no record was marked.
        EXPECT_EQ(list->VisibleEditor(), list->GetNumberEditor());
        EXPECT_EQ(list->GetCurrentRow(), 1);
        for (int row = 0; row < fees.GetCount(); ++row)
            EXPECT_EQ(fees.At(row)->GetWrtNum(), -1);
        EXPECT_DOUBLE_EQ(fees.At(0)->GetFinalFee(), fees.At(0)->GetPriceFee());
    }

    const struct
    {
        const char* typed;
        double collected;
    } taken[] = {{"-", 0}, {".", 0}, {"-0", 0}, {"0.05", 0.05}, {"99999999", 99999999}};
    for (const auto& c : taken) {
        SCOPED_TRACE(c.typed);
        sink.Clear();
        // An accepted case closes its dialog, so each case loads its own unpaid list and opens a
        // new dialog on it.
        CFixFeeList unpaid;
        unpaid.LoadUnpaid("U01");
        CFixFeeDlg dialog(nullptr, QStringLiteral("定额收费项目"));
        dialog.m_pFixFeeList = &unpaid;
        dialog.m_WrtNum = 6;
        dialog.show();
        typeAmount(dialog, 1, QString::fromUtf8(c.typed));
        click(dialog, 1000);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(sink.Texts().isEmpty());
        ASSERT_EQ(unpaid.GetCount(), 2);
        EXPECT_EQ(unpaid.At(1)->GetWrtNum(), 6);
        EXPECT_DOUBLE_EQ(unpaid.At(1)->GetFinalFee(), c.collected);
    }
}

TEST_F(QuotaFeeDialogTest, DecliningAsksAndWritesNothing)
{
    const QString before = collected();
    // Each click of 1021 asks the question; the queued answer decides: No keeps the dialog open,
    // Yes closes it as rejected.
    sink.QueueAnswer(IDNO);
    click(1021);
    EXPECT_TRUE(dlg.isVisible());
    sink.QueueAnswer(IDYES);
    click(1021);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(sink.Texts(), QStringList({"本次售电不收取定额收费吗？", "本次售电不收取定额收费吗？"}));
    EXPECT_EQ(collected(), before);

    // Escape declines without the question.
    sink.Clear();
    dlg.show();
    PressKey(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(sink.Texts().isEmpty());
    EXPECT_EQ(collected(), before);
}

// Fees confirmed for a sale that is never stored (the write refused, the
// program stopped) are owed again: the next card read offers them.
TEST_F(QuotaFeeDialogTest, FeesConfirmedForASaleNeverStoredAreOfferedAgain)
{
    click(1000);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Every FixFee row, U02's included, still has WrtNum -1.
    EXPECT_EQ(collected(), "202401:-1=10.97 202401:-1=20.00 202402:-1=20.00 202402:-1=20.00");
    CFixFeeList again;
    again.LoadUnpaid("U01");
    // Both of U01's months load as unpaid again.
    EXPECT_EQ(again.GetCount(), 2);
}

// 生成定额收费 from the menu runs the installed generation month by month.
TEST(QuotaFeeCommandTest, TheMenuCommandGeneratesEveryMonthStillDue)
{
    CRecordingMessageSink sink;
    // The clock stands at 2024-05-20, so with FixYearMon 202402 the months 202402 to 202404 are
    // due and FixYearMon ends at 202405.
    CFreshDatabase fresh(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
    GetCurrentOperator()->SetOperatorNo("op01");
    SaveQuotaPrice("D1", 2.0, "2020-01-01");
    SaveItem("U01", "D1", 1, "2024-01-01");
    fresh.Db().Execute("update SysPara set FixYearMon = 202402", QString());

    CMainFrame frame;
    // The rights are set before BuildRightsList, which the allowed check then reads.
    GetCurrentOperator()->SetRights(QVector<int>{100, 118});
    frame.BuildRightsList();
    ASSERT_TRUE(frame.IsCommandAllowed(ID_GENERATE_FIXFEES));
    InstallSalesCommands(frame);
    frame.GetCommandAction(ID_GENERATE_FIXFEES)->trigger();
    EXPECT_EQ(fresh.Value("select group_concat(YearMon) from FixFee"), "202402,202403,202404");
    EXPECT_EQ(fresh.Value("select FixYearMon from SysPara"), "202405");
    // A second run finds nothing due: the notice shown before calculating, then the text saying
    // there is nothing to generate.
    frame.GetCommandAction(ID_GENERATE_FIXFEES)->trigger();
    EXPECT_EQ(sink.Texts(), QStringList({"确认后，系统将计算定额收费，请稍等！", "当前没有要生成的定额收费数据！"}));
    // The wait cursor is restored after the run.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A month that fails stops the command; its failure is shown.
    sink.Clear();
    fresh.Db().Execute("update SysPara set FixYearMon = 202403", QString());
    fresh.Db().Execute("update SysPara set FixFeeIndex = 1", QString()); // keys already taken
    frame.GetCommandAction(ID_GENERATE_FIXFEES)->trigger();
    // The failing month 202403 is not counted as generated.
    EXPECT_EQ(fresh.Value("select FixYearMon from SysPara"), "202403");
    // The notice, then the failure with caption 错误.
    ASSERT_EQ(sink.Messages().size(), 2u);
    EXPECT_EQ(sink.Messages()[1].caption, "错误");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
