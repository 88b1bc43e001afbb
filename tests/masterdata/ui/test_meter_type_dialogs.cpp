/*
 * Drives the meter-type dialogs through their widgets against a fresh database. It covers the edit
 * dialog's digit-only fields and its order of checks, the list dialog's add, modify and delete,
 * the order dialog's moves between its two lists, and the main frame's commands that open them.
 * Each test feeds input by paste, input-method commit, key clicks or control helpers, then checks
 * field texts, the texts the sink recorded, focus, visibility and PreModel rows. ValidAddDialog
 * gives a filled add dialog that one change makes invalid, so each check is tried alone. Edit
 * dialogs opened modally from the list are answered by a CModalScript whose steps are queued
 * before the click that opens them.
 */
#include "../../framework/ui/KvShownTextCheck.h"
#include "CAdoConnection.h"
#include "CMainFrame.h"
#include "COperator.h"
#include "CPreModel.h"
#include "CPreModelEditDlg.h"
#include "CPreModelListDlg.h"
#include "CPreModelOrderDlg.h"
#include "CurrentOperator.h"
#include "DialogDriving.h"
#include "KvFreshDatabase.h"
#include "KvMainCommands.h"
#include "KvMasterDataCommands.h"
#include "KvMessage.h"
#include "KvModalScript.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Fixture over FreshDatabaseTest that adds the two database helpers the delete and order tests
// need.
class MeterTypeDialogTest : public FreshDatabaseTest
{
protected:
    // A closed, historical meter row that names the type.
    void AddClosedMeterOf(const QString& modelId)
    {
        // The row has an EndDate, so it names the type only historically. Its index, client and
        // meter number are fixed, and each test calls this helper at most once.
        db().Execute(QStringLiteral("insert into CliPre(CliPreIndex, ClientNo, MeterNo, ModelId, BeginDate, EndDate) "
                                    "values(1, '0001', '00000001', '%1', '2026-01-01', '2026-06-30')")
                         .arg(modelId),
                     QString());
    }
    // Returns every type as ModelId=SortIndex, joined by spaces and ordered by ModelId through the
    // subquery. A whole ordering compares as one string, e.g. "QM-H1=1 QM-H3=0 QM-K1=10000
    // QM-K3=10000".
    QString Positions()
    {
        return fresh.Value("select group_concat(ModelId || '=' || SortIndex, ' ') from "
                           "(select * from PreModel order by ModelId)");
    }
};

// An add dialog filled with a valid new type.
std::unique_ptr<CPreModelEditDlg> ValidAddDialog()
{
    // Parentless and owned by the returned unique_ptr, so each caller gets its own dialog.
    auto dialog = std::make_unique<CPreModelEditDlg>(nullptr, QStringLiteral("增加表型"));
    // A default CPreModel gives the add dialog its starting values.
    dialog->SetFrom(CPreModel());
    dialog->show();
    // Only the code, model, spec and the three choices are set. Base current, maximum and minimum
    // keep their shown defaults, which the "a valid entry" case below accepts as they are.
    Enter(dialog.get(), 1138, "T1");
    Enter(dialog.get(), 1024, "单相表");
    Enter(dialog.get(), 1026, "5(30)A");
    ChooseItem(dialog.get(), 1238, "预付费电表");
    ChooseItem(dialog.get(), 1153, "红外遥控卡");
    ChooseItem(dialog.get(), 1241, "单相二线");
    return dialog;
}

// A field of digits refuses a paste or input-method text holding anything
// else whole, saying so by the field's name; digits go in.
TEST_F(MeterTypeDialogTest, ADigitsFieldRefusesAnyOtherPastedCharacterWhole)
{
    // The refusal names the field, so one expected text serves every refused case.
    auto dialog = ValidAddDialog();
    const QString refusal = QStringLiteral("内部倍率只能输入数字0-9！");
    using Insert = std::function<void(QLineEdit*, const QString&)>;
    // Goes through the system clipboard and Ctrl+V, so the edit's own paste handling judges the
    // text.
    const Insert paste = [](QLineEdit* e, const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    };
    // A committed input-method string reaches the edit without any key event, so it is a second
    // path the digit rule must cover.
    const Insert inputMethod = [](QLineEdit* e, const QString& text) {
        QInputMethodEvent committed;
        committed.setCommitString(text);
        QApplication::sendEvent(e, &committed);
    };
    // Each case inserts text into the field while it holds "3". A refused text leaves "3" and
    // shows the refusal once. Only "12" goes in, giving "312" because the caret sits after the
    // retyped "3". Fullwidth digits, comma, point, sign, exponent, a leading blank and a trailing
    // newline each count as non-digits.
    const struct
    {
        const char* inserted;
        const char* text;
        bool refused;
    } cases[] = {
        {"１２", "3", true}, {"1,5", "3", true}, {"1.5", "3", true},  {"-5", "3", true},
        {"1e3", "3", true},  {" 12", "3", true}, {"12\n", "3", true}, {"12", "312", false},
    };
    // Both insertion paths run over the same cases and must agree.
    for (const auto& [how, insert] : {std::pair{"paste", paste}, std::pair{"input method", inputMethod}}) {
        for (const auto& c : cases) {
            auto* multiplier = Control<QLineEdit>(dialog.get(), 1025);
            // Resetting the text and clearing the sink per case keeps one case's leftovers from
            // deciding the next.
            Retype(multiplier, "3");
            sink.Clear();
            insert(multiplier, QString::fromUtf8(c.inserted));
            EXPECT_EQ(multiplier->text(), QString::fromUtf8(c.text)) << how << " " << c.inserted;
            EXPECT_EQ(sink.Texts(), c.refused ? QStringList{refusal} : QStringList()) << how << " " << c.inserted;
        }
    }
    // With drops refused, drag and drop is not a third way to put text in.
    EXPECT_FALSE(Control<QLineEdit>(dialog.get(), 1025)->acceptDrops());
}

// Every digits-only field of the dialogs takes a character typed with a
// modifier held (Alt+"." is inserted by the edit) by the same rule as one typed
// bare; the edit shortcuts that insert nothing still work.
TEST_F(MeterTypeDialogTest, ADigitsFieldJudgesEveryTypedCharacterWhateverTheModifiers)
{
    auto dialog = ValidAddDialog();
    for (int id : {1025, 1027}) { // 内部倍率, 最大限电流
        auto* field = Control<QLineEdit>(dialog.get(), id);
        // Alt, Alt+Shift and Alt+Ctrl with a non-digit, and the keypad point, must all be refused
        // like the bare key. The digit 7 goes in whatever the modifier, giving "17".
        const struct
        {
            Qt::KeyboardModifiers modifiers;
            char typed;
            const char* text;
        } cases[] = {
            {Qt::AltModifier, '.', "1"},
            {Qt::AltModifier | Qt::ShiftModifier, '-', "1"},
            {Qt::AltModifier | Qt::ControlModifier, 'e', "1"},
            {Qt::KeypadModifier, '.', "1"},
            {Qt::AltModifier, '7', "17"},
            {Qt::KeypadModifier, '7', "17"},
        };
        for (const auto& c : cases) {
            Retype(field, "1");
            QTest::keyClick(field, c.typed, c.modifiers);
            EXPECT_EQ(field->text(), QString::fromUtf8(c.text)) << id << " " << c.typed << " " << c.modifiers;
        }
        // Ctrl+A selects all, Ctrl+C copies, Ctrl+V pastes digits.
        Retype(field, "25");
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(field->selectedText(), QStringLiteral("25"));
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("25"));
        // End moves the caret past the selection, so the pasted "25" is appended to give "2525".
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QStringLiteral("2525"));
        // Undo removes the paste as one step, back to "25".
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QStringLiteral("25"));
    }
    // "1" then Alt+"." would store an inner multiplier of 0 (toInt of "1.").
    Retype(Control<QLineEdit>(dialog.get(), 1025), "1");
    QTest::keyClick(Control<QLineEdit>(dialog.get(), 1025), '.', Qt::AltModifier);
    sink.Clear();
    Click(dialog.get(), 1000);
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'|').toStdString();
    EXPECT_EQ(dialog->m_strInnerMul.toInt(), 1);
}

// Each case starts from a fresh valid dialog, makes one change and clicks 1000. It expects exactly
// one message or none. A refused dialog stays visible with focus on the field the message names,
// and an accepted one is hidden. A focus of 0 skips the focus check. The two-empty case shows that
// the code is checked before the model. A single blank counts as filled. Minimum above maximum
// passes. "0.0" and "x" get the greater-than-zero text, while "5abc", a too-fine value and an
// out-of-range value get the range text.
TEST_F(MeterTypeDialogTest, EditChecksRunInOrderWithTheirTexts)
{
    using Entry = std::function<void(QWidget*)>;
    const struct
    {
        const char* what;
        Entry enter;
        QString message; // empty: accepted
        int focus;
    } cases[] = {
        {"a valid entry", [](QWidget*) {}, "", 0},
        {"code and model empty: the code first",
         [](QWidget* d) {
             Enter(d, 1138, "");
             Enter(d, 1024, "");
         },
         "请输入型别", 1138},
        {"model empty", [](QWidget* d) { Enter(d, 1024, ""); }, "请输入表型", 1024},
        {"spec empty", [](QWidget* d) { Enter(d, 1026, ""); }, "请输入规格", 1026},
        {"multiplier empty", [](QWidget* d) { Enter(d, 1025, ""); }, "请输入内部内部倍率", 1025},
        {"base current empty", [](QWidget* d) { Enter(d, 1031, ""); }, "请输入基本电流", 1031},
        {"maximum empty", [](QWidget* d) { Enter(d, 1027, ""); }, "请输入最大限电值", 1027},
        {"minimum empty", [](QWidget* d) { Enter(d, 1028, ""); }, "请输入最小限电值", 1028},
        {"no device kind", [](QWidget* d) { ChooseItem(d, 1238, ""); }, "请选择设备类型", 1238},
        {"no card kind", [](QWidget* d) { ChooseItem(d, 1153, ""); }, "请选择通讯方式", 1153},
        {"no wiring", [](QWidget* d) { ChooseItem(d, 1241, ""); }, "请选择相线", 1241},
        {"a blank is typed as it stands", [](QWidget* d) { Enter(d, 1026, " "); }, "", 0},
        {"minimum above maximum is not checked", [](QWidget* d) { Enter(d, 1028, "99"); }, "", 0},
        {"multiplier 0", [](QWidget* d) { Enter(d, 1025, "0"); }, "内部倍率应大于0！", 1025},
        {"base current 0.0", [](QWidget* d) { Enter(d, 1031, "0.0"); }, "基本电流应大于0！", 1031},
        {"base current not a number", [](QWidget* d) { Enter(d, 1031, "x"); }, "基本电流应大于0！", 1031},
        // A number is stored as it reads: not wholly a number, or beyond its range, it is refused by name.
        {"multiplier beyond int", [](QWidget* d) { Enter(d, 1025, "99999999999"); }, "内部倍率应为1到9999之间的整数！",
         1025},
        {"base current 5abc", [](QWidget* d) { Enter(d, 1031, "5abc"); },
         "基本电流应为大于0且不超过999的数，最多1位小数！", 1031},
        {"base current 0.0000001", [](QWidget* d) { Enter(d, 1031, "0.0000001"); },
         "基本电流应为大于0且不超过999的数，最多1位小数！", 1031},
        {"maximum 99999999999", [](QWidget* d) { Enter(d, 1027, "99999999999"); },
         "最大限电流应为0到999之间的数，最多1位小数！", 1027},
        {"minimum abc", [](QWidget* d) { Enter(d, 1028, "abc"); }, "最小限电流应为0到999之间的数，最多1位小数！", 1028},
        {"currents shown with one decimal", [](QWidget* d) { Enter(d, 1027, "60.0"); }, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = ValidAddDialog();
        c.enter(dialog.get());
        sink.Clear();
        Click(dialog.get(), 1000);
        EXPECT_EQ(sink.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(dialog->isVisible(), !c.message.isEmpty());
        // Accepted cases carry focus 0; for them the dialog is hidden, so there is no field to
        // check.
        if (c.focus) {
            EXPECT_EQ(dialog->focusWidget(), Control<QWidget>(dialog.get(), c.focus));
        }
    }
}

// A model shown for modifying keeps its code read-only and puts focus on the model field. Its
// choices are selected by text, and the edits come back through CopyTo.
TEST_F(MeterTypeDialogTest, EditShowsTheTypeAndReturnsWhatWasChosen)
{
    CPreModel model;
    model.SetModelId("T7");
    model.SetDevType("预付费控制器");
    model.SetCardType("IC片卡");
    model.SetPhase("三相五线"); // no such item: nothing chosen
    // bPt "是" checks 1071; bCt is left at its default, so 1070 stays unchecked.
    model.SetbPt("是");
    CPreModelEditDlg dialog(nullptr, QStringLiteral("修改表型"));
    dialog.SetFrom(model);
    ASSERT_TRUE(ShowActive(&dialog));

    EXPECT_TRUE(Control<QLineEdit>(&dialog, 1138)->isReadOnly());
    EXPECT_EQ(dialog.focusWidget(), Control<QWidget>(&dialog, 1024));
    EXPECT_EQ(Control<QComboBox>(&dialog, 1238)->currentText(), "预付费控制器");
    EXPECT_EQ(Control<QComboBox>(&dialog, 1153)->currentText(), "IC片卡");
    EXPECT_EQ(Control<QComboBox>(&dialog, 1241)->currentIndex(), -1);
    EXPECT_FALSE(Control<QCheckBox>(&dialog, 1070)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(&dialog, 1071)->isChecked());
    // The default base current is shown with one decimal.
    EXPECT_EQ(Control<QLineEdit>(&dialog, 1031)->text(), "1.0");

    Enter(&dialog, 1024, "控制器");
    Enter(&dialog, 1026, "3x5A");
    // The refused "x" drops out, leaving "20".
    Enter(&dialog, 1025, "2x0"); // digits only
    // Digits only are typed, but the shown "30.0" can be edited by deleting.
    auto* maximum = Control<QLineEdit>(&dialog, 1027);
    // end(false) puts the caret at the end without selecting. The two backspaces then remove ".0",
    // which shows that deleting is not blocked by the digit rule.
    maximum->end(false);
    PressKey(maximum, Qt::Key_Backspace);
    PressKey(maximum, Qt::Key_Backspace);
    EXPECT_EQ(maximum->text(), "30");
    // 1027 is a digits field, so the point is refused and "6.5" is stored as 65.
    Enter(&dialog, 1027, "6.5");
    Enter(&dialog, 1031, "1.5");
    ChooseItem(&dialog, 1241, "三相三线");
    // Each click toggles its box: bCt becomes "是" and bPt becomes "否".
    MouseClick(Control<QCheckBox>(&dialog, 1070));
    MouseClick(Control<QCheckBox>(&dialog, 1071));
    Click(&dialog, 1000);
    // On failure the recorded messages are printed to show which check refused.
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << sink.Texts().join(' ').toStdString();

    // The code stays T7 because the read-only field was never changed.
    dialog.CopyTo(model);
    EXPECT_EQ(QStringList({model.GetModelId(), model.GetModel(), model.GetSpec(), QString::number(model.GetInnerMul()),
                           model.GetPhase(), QString::number(model.GetMaxLimit()),
                           QString::number(model.GetBaseValue()), model.GetbCt(), model.GetbPt()}),
              QStringList({"T7", "控制器", "3x5A", "20", "三相三线", "65", "1.5", "是", "否"}));
}

// The list of meter types shows every shipped type's texts whole.
TEST_F(MeterTypeDialogTest, ListShowsTheShippedTypesWhole)
{
    CPreModelListDlg dialog(nullptr, QStringLiteral("维护表型"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CKvExtList2* list = dialog.GetList();
    // A long shipped type name must appear whole in column 1.
    EXPECT_TRUE(ColumnTexts(list, 1).contains(QStringLiteral("QM3三相红外预付费电表")));
    // CutListTexts must report no cell whose text is cut.
    EXPECT_EQ(CutListTexts(*list), QStringList());
}

// A code that exists is refused and the dialog comes back with everything as
// typed; modifying and deleting work on the selected type.
TEST_F(MeterTypeDialogTest, ListAddsModifiesAndDeletesTypes)
{
    CPreModelListDlg dialog(nullptr, QStringLiteral("维护表型"));
    dialog.show();
    CKvExtList2* list = dialog.GetList();
    // The shipped rows are listed in this order, not by code.
    EXPECT_EQ(ColumnTexts(list, 0), QStringList({"QM-K1", "QM-K3", "QM-H1", "QM-H3"}));
    EXPECT_EQ(list->GetItemText(3, 3), "1");
    EXPECT_EQ(list->GetItemText(3, 4), "红外遥控卡");
    EXPECT_EQ(list->GetItemText(3, 5), "预付费电表");
    EXPECT_EQ(list->GetItemText(3, 7), "10.0");

    // The first step answers the add dialog. Its code "qm-h1" differs from QM-H1 only in case and
    // is refused as a duplicate, so the dialog opens again. The second step records the reopened
    // fields to show they kept what was typed, then changes the code to T1 and confirms.
    QStringList reopened;
    CModalScript script;
    script
        .Then([](QWidget* edit) {
            EXPECT_EQ(edit->windowTitle(), "增加表型");
            // The add dialog starts with multiplier 1 and maximum 30.0.
            EXPECT_EQ(Control<QLineEdit>(edit, 1025)->text(), "1");
            EXPECT_EQ(Control<QLineEdit>(edit, 1027)->text(), "30.0");
            Enter(edit, 1138, "qm-h1");
            Enter(edit, 1024, "新表");
            Enter(edit, 1026, "10A");
            ChooseItem(edit, 1238, "预付费电表");
            ChooseItem(edit, 1153, "IC钥匙卡");
            ChooseItem(edit, 1241, "单相二线");
            Click(edit, 1000);
        })
        .Then([&reopened](QWidget* edit) {
            for (int id : {1138, 1024, 1026})
                reopened << Control<QLineEdit>(edit, id)->text();
            reopened << Control<QComboBox>(edit, 1153)->currentText();
            Enter(edit, 1138, "T1");
            Click(edit, 1000);
        });
    // Opening the add dialog runs both queued steps, one for each time the edit dialog is shown.
    Click(&dialog, 1024);
    EXPECT_EQ(sink.Texts(), QStringList({"型别重复！"}));
    EXPECT_EQ(reopened, QStringList({"qm-h1", "新表", "10A", "IC钥匙卡"}));
    // The new type is stored with SortIndex 10000, the same value the shipped rows carry here.
    EXPECT_EQ(fresh.Value("select Model || ':' || Spec || ':' || CardType || ':' || SortIndex from PreModel "
                          "where ModelId = 'T1'"),
              "新表:10A:IC钥匙卡:10000");
    // T1 is listed at row 2, before QM-H1.
    EXPECT_EQ(ColumnTexts(list, 0), QStringList({"QM-K1", "QM-K3", "T1", "QM-H1", "QM-H3"}));

    // Modify and delete without a selection.
    list->clearSelection();
    list->setCurrentCell(-1, -1);
    sink.Clear();
    Click(&dialog, 1025);
    Click(&dialog, 1026);
    EXPECT_EQ(sink.Texts(), QStringList({"请选择表型！", "请选择表型！"}));

    // Row 2 is T1, so modify opens it under the modify caption.
    list->SelectRow(2);
    // A further step is appended to the same script after its first two have run.
    script.Then([](QWidget* edit) {
        EXPECT_EQ(edit->windowTitle(), "修改表型");
        Enter(edit, 1026, "20A");
        Click(edit, 1000);
    });
    Click(&dialog, 1025);
    EXPECT_EQ(fresh.Value("select Spec from PreModel where ModelId = 'T1'"), "20A");
    // The list row is updated in place; column 2 shows the spec.
    EXPECT_EQ(list->GetItemText(2, 2), "20A");

    // Delete: a type a closed meter row names is refused; No keeps it; Yes deletes.
    AddClosedMeterOf("QM-H1");
    sink.Clear();
    list->SelectRow(3);
    Click(&dialog, 1026);
    EXPECT_EQ(sink.Texts(), QStringList({"已有用户配有该型表，不能删除！"}));
    list->SelectRow(2);
    // The queued No answers the confirmation, so T1 is kept.
    sink.QueueAnswer(IDNO);
    Click(&dialog, 1026);
    EXPECT_EQ(fresh.Count("select * from PreModel where ModelId = 'T1'"), 1);
    list->SelectRow(2);
    sink.QueueAnswer(IDYES);
    Click(&dialog, 1026);
    // mid(1) skips the refusal; both delete attempts asked the same question.
    EXPECT_EQ(sink.Texts().mid(1), QStringList({"确实要删除该表型吗？", "确实要删除该表型吗？"}));
    EXPECT_EQ(fresh.Count("select * from PreModel where ModelId = 'T1'"), 0);
    EXPECT_EQ(ColumnTexts(list, 0), QStringList({"QM-K1", "QM-K3", "QM-H1", "QM-H3"}));
    // Exhausted confirms that every queued step ran.
    EXPECT_TRUE(script.Exhausted());
}

// In the order dialog, 1016 moves the selected left row to the end of the right list and selects
// it there. The left selection goes to the row that took its place, or to the new last row. 1017
// and 1018 move a right row up and down and do nothing at the ends. 1015 moves a right row back to
// the left, refusing a type a closed meter row names. Nothing is stored until OK.
TEST_F(MeterTypeDialogTest, OrderOffersWithdrawsAndMovesTypes)
{
    AddClosedMeterOf("QM-H1");
    CPreModelOrderDlg dialog(nullptr, QStringLiteral("表型排序"));
    dialog.show();
    CKvExtList2* left = dialog.GetLeftList();
    CKvExtList2* right = dialog.GetRightList();
    EXPECT_EQ(ColumnTexts(left, 0), QStringList({"QM-K1", "QM-K3", "QM-H1", "QM-H3"}));
    EXPECT_EQ(ColumnTexts(left, 1), QStringList({"单相二线", "三相四线", "单相二线", "三相四线"}));
    EXPECT_EQ(right->GetItemCount(), 0);

    left->SelectRow(2);
    Click(&dialog, 1016);
    EXPECT_EQ(ColumnTexts(right, 0), QStringList({"QM-H1"}));
    EXPECT_EQ(right->GetSelectedRow(), 0);
    EXPECT_EQ(left->GetSelectedRow(), 2) << "the row that took its place";
    // After QM-H1 left, row 2 holds QM-H3; once QM-H3 moves too, the selection falls back to row
    // 1.
    Click(&dialog, 1016); // QM-H3, now the last row
    EXPECT_EQ(left->GetSelectedRow(), 1);
    Click(&dialog, 1016); // QM-K3
    EXPECT_EQ(ColumnTexts(right, 0), QStringList({"QM-H1", "QM-H3", "QM-K3"}));
    EXPECT_EQ(ColumnTexts(left, 0), QStringList({"QM-K1"}));

    right->SelectRow(1);
    Click(&dialog, 1017);
    EXPECT_EQ(ColumnTexts(right, 0), QStringList({"QM-H3", "QM-H1", "QM-K3"}));
    EXPECT_EQ(right->GetSelectedRow(), 0);
    Click(&dialog, 1017); // the first row stays where it is
    EXPECT_EQ(ColumnTexts(right, 0), QStringList({"QM-H3", "QM-H1", "QM-K3"}));
    right->SelectRow(1);
    Click(&dialog, 1018);
    Click(&dialog, 1018); // the last row stays where it is
    EXPECT_EQ(ColumnTexts(right, 0), QStringList({"QM-H3", "QM-K3", "QM-H1"}));
    EXPECT_EQ(right->GetSelectedRow(), 2);

    // A type a closed meter row names stays offered.
    Click(&dialog, 1015);
    EXPECT_EQ(sink.Texts(), QStringList({"已建有该表型的档案，不能左移！"}));
    EXPECT_EQ(right->GetItemCount(), 3);
    right->SelectRow(1);
    Click(&dialog, 1015);
    EXPECT_EQ(ColumnTexts(left, 0), QStringList({"QM-K1", "QM-K3"}));
    // The returned QM-K3 is appended as left row 1 and selected; the right selection stays at row
    // 1, now QM-H1.
    EXPECT_EQ(left->GetSelectedRow(), 1);
    EXPECT_EQ(right->GetSelectedRow(), 1);

    EXPECT_EQ(Positions(), "QM-H1=10000 QM-H3=10000 QM-K1=10000 QM-K3=10000") << "nothing before OK";
    Click(&dialog, 1000);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK numbers the right rows from 0 by position (QM-H3 at 0, QM-H1 at 1), and every left row
    // keeps 10000.
    EXPECT_EQ(Positions(), "QM-H1=1 QM-H3=0 QM-K1=10000 QM-K3=10000");
    CPreModelList offered;
    // LoadOffered yields the two offered types, with QM-H3 first.
    offered.LoadOffered();
    EXPECT_EQ(offered.GetCount(), 2);
    EXPECT_EQ(offered.At(0)->GetModelId(), "QM-H3");
}

// SortIndex 0 alone puts QM-K1 on the right. Moving it back and pressing OK leaves every row at
// 10000, so no type is offered.
TEST_F(MeterTypeDialogTest, OrderWithEveryTypeOnTheLeftOffersNone)
{
    db().Execute("update PreModel set SortIndex = 0 where ModelId = 'QM-K1'", QString());
    CPreModelOrderDlg dialog(nullptr, QStringLiteral("表型排序"));
    dialog.show();
    EXPECT_EQ(ColumnTexts(dialog.GetRightList(), 0), QStringList({"QM-K1"}));
    dialog.GetRightList()->SelectRow(0);
    Click(&dialog, 1015);
    Click(&dialog, 1000);
    EXPECT_EQ(Positions(), "QM-H1=10000 QM-H3=10000 QM-K1=10000 QM-K3=10000");
}

// The given rights enable both commands. Each trigger opens a parentless dialog whose resource
// name the script records and which the script closes through the given button.
TEST_F(MeterTypeDialogTest, CommandsOpenTheTypeListAndTheOrder)
{
    CMainFrame frame;
    GetCurrentOperator()->SetRights(QVector<int>{500, 513, 516});
    frame.BuildRightsList();
    InstallMasterDataCommands(frame);
    const struct
    {
        int command;
        const char* dialog;
        const char* caption;
        int close;
    } cases[] = {{ID_METER_TYPES, "dlg218", "维护表型", 1050}, {ID_METER_TYPE_ORDER, "dlg145", "表型排序", 1021}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_TRUE(frame.GetCommandAction(c.command)->isEnabled());
        CModalScript script;
        QString caption;
        bool parentless = false;
        // close is copied per case so the step uses this case's button id.
        script.Then([&, close = c.close](QWidget* dialog) {
            caption = dialog->windowTitle();
            parentless = dialog->parentWidget() == nullptr;
            CModalScript::Click(dialog, close);
        });
        frame.GetCommandAction(c.command)->trigger();
        EXPECT_EQ(script.Seen(), QStringList({c.dialog}));
        EXPECT_EQ(caption, c.caption);
        EXPECT_TRUE(parentless);
    }
    // Neither command shows a message.
    EXPECT_TRUE(sink.Texts().isEmpty());
}

} // namespace
