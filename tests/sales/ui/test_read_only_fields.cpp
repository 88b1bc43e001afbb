// Every field the program draws read-only, in one table: the operator puts the
// focus in it, an input method commits text there, the operator confirms, and
// what the dialog hands on for the field is what it was given.

#include "CCliFixEditDlg.h"
#include "CCliPre.h"
#include "CCliPreEditDlg.h"
#include "CCliPreListDlg.h"
#include "CCliSubEditDlg.h"
#include "CKvReadOnlyGuard.h"
#include "CPayConfirmDlg.h"
#include "CPaymentDlg.h"
#include "CPreModel.h"
#include "CPreModelEditDlg.h"
#include "CPurchaseInputDlg.h"
#include "CRemotePayDlg.h"
#include "CSubLastReadDlg.h"
#include "CSubReadingDlg.h"
#include "CSubSubsidyDlg.h"
#include "CSysPara.h"
#include "SaleDialogTest.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using DialogPtr = std::unique_ptr<CKvDialog>;
using HandedOn = std::function<QString(const CKvDialog&)>;

// One read-only field: the dialog opened as its caller opens it, the field's
// number and what the dialog hands on for it once confirmed (none: the field
// is only shown).
struct ReadOnlyField
{
    // Label given to SCOPED_TRACE for the row.
    const char* what;
    // Builds a new dialog for each use, with the members its caller would set already filled.
    std::function<DialogPtr()> open;
    // Control id, looked up through CKvDialog::ControlName.
    int field;
    // Reads the dialog member compared before and after confirming.
    HandedOn handedOn;
};

// Wraps a pointer to a QString member of Dialog into a HandedOn. The static_cast is unchecked, so
// the entry's open must build that dialog type, as every row of the table below does; the lambda
// returns the member's value as a QString.
template <class Dialog> HandedOn Member(QString Dialog::*member)
{
    return [member](const CKvDialog& dialog) { return static_cast<const Dialog&>(dialog).*member; };
}

// Any widget other than a QLineEdit or a QPlainTextEdit yields an empty string, so for such a
// field the before and after texts compared are both empty.
QString FieldText(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->toPlainText();
    return QString();
}

// Dialogs set up the way their callers open them, over the sale-dialog fixture's database, with
// client 0001, its meter 00000012 on model QM-H1, and the price W1 that the sub-meter dialog
// refers to.
class ReadOnlyFieldTest : public SaleDialogTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first; the rights, flags and rows below are laid over it.
        SaleDialogTest::SetUp();
        // Without the subsidy right (110), the transformer loss not charged.
        GetCurrentOperator()->SetRights(QVector<int>{111, 117});
        GetMainSysPara()->SetTransLossFlag(QStringLiteral("否"));
        exec("update PreModel set SortIndex = 0 where ModelId = 'QM-H1'");
        AddTypedPrice(50, QStringLiteral("W1"), QStringLiteral("水费"), QStringLiteral("附表价"));
        AddClient(QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("老住户"));
        AddMeter(1, QStringLiteral("0001"), QStringLiteral("00000012"));
        // A meter its type takes, its line loss not charged.
        exec("update CliPre set ModelId = 'QM-H1', LimitValue = '20', TLWaste = 0");
    }
    // Inserts a price and one version of it, valid from 2020-01-01 to 2050-12-31, under the given
    // index.
    void AddTypedPrice(int index, const QString& priceNo, const QString& name, const QString& type)
    {
        exec(KvFormatSql("insert into Price values('%s', '%s', '%s', '', '预付', '元', '', '', '正常')", priceNo, name,
                         type));
        exec(KvFormatSql("insert into PriceVer values(%d, '%s', 2, '2020-01-01', '2050-12-31', '01', '2020-01-01')",
                         index, priceNo));
    }

    // Sub-meter S1 read from 2.00 to 22.00 between 2026-11-30 and 2026-12-10, for three persons.
    // m_strDays and m_strRate are not set here; the table compares them with whatever they hold
    // once the dialog is shown.
    static DialogPtr Subsidy()
    {
        auto dialog = std::make_unique<CSubSubsidyDlg>(nullptr);
        dialog->m_strSubNo = QStringLiteral("S1");
        dialog->m_strLastRead = QStringLiteral("2.00");
        dialog->m_strThisRead = QStringLiteral("22.00");
        dialog->m_strUse = QStringLiteral("20.00");
        dialog->m_LastReadDate = QDateTime(QDate(2026, 11, 30), QTime(0, 0));
        dialog->m_ThisReadDate = QDateTime(QDate(2026, 12, 10), QTime(0, 0));
        dialog->m_strPersons = QStringLiteral("3");
        return dialog;
    }
    // The caption decides which fields the table checks: 1019 and 1036 under 输入申购量, 1029 under
    // 输入应退变损.
    static DialogPtr Purchase(const QString& caption)
    {
        auto dialog = std::make_unique<CPurchaseInputDlg>(nullptr, caption);
        dialog->m_strTransLoss = QStringLiteral("1.5");
        dialog->m_strPurchase = QStringLiteral("0");
        dialog->m_strSubsidy = QStringLiteral("0");
        dialog->m_strUnit = QStringLiteral("度");
        return dialog;
    }
    // The mode decides what is checked: with an empty mode the table checks 1163, with 返卡退费 it
    // checks 1164.
    static DialogPtr Payment(const QString& mode)
    {
        auto dialog = std::make_unique<CPaymentDlg>(nullptr, QStringLiteral("输入交款额"));
        dialog->m_strDue = QStringLiteral("43.00");
        dialog->m_strPaid = QStringLiteral("43.00");
        dialog->m_strMode = mode;
        return dialog;
    }
    static DialogPtr PayConfirm()
    {
        auto dialog = std::make_unique<CPayConfirmDlg>(nullptr, QStringLiteral("确认交款额"));
        dialog->m_strDue = QStringLiteral("43.00");
        dialog->m_strPaid = QStringLiteral("50.00");
        return dialog;
    }
    static DialogPtr SubReading()
    {
        auto dialog = std::make_unique<CSubReadingDlg>(nullptr);
        dialog->m_strSubNo = QStringLiteral("S1");
        dialog->m_strLastRead = QStringLiteral("2.00");
        dialog->m_strThisRead = QStringLiteral("22");
        return dialog;
    }
    // For 修改配表 the dialog is filled from the stored meter through CCliPreListDlg::ToEditDialog.
    // For 增加电表 only the client code and name are set, and control 1105 is given a meter number
    // other than the stored 00000012.
    static DialogPtr Meter(const QString& caption)
    {
        auto dialog = std::make_unique<CCliPreEditDlg>(nullptr, caption);
        dialog->m_strClientNo = QStringLiteral("0001");
        dialog->m_strClientName = QStringLiteral("张三");
        CCliPreList meters;
        meters.LoadCurrentByClientNo(QStringLiteral("0001"));
        // At(0) relies on SetUp having stored a current meter for client 0001.
        if (caption != QStringLiteral("增加电表"))
            CCliPreListDlg::ToEditDialog(*meters.At(0), *dialog);
        dialog->EnsureInitialised();
        if (caption == QStringLiteral("增加电表"))
            dialog->findChild<QLineEdit*>(CKvDialog::ControlName(1105))->setText(QStringLiteral("00000034"));
        return dialog;
    }
    static DialogPtr SubMeter(const QString& caption)
    {
        auto dialog = std::make_unique<CCliSubEditDlg>(nullptr, caption);
        dialog->m_strClientNo = QStringLiteral("0001");
        dialog->m_strMeterNo = QStringLiteral("00000012");
        dialog->m_strSubX = QStringLiteral("2");
        // The sub-number is the meter number joined to SubX 2 with '_'.
        dialog->m_strSubNo = QStringLiteral("00000012_2");
        dialog->m_strInitPulses = QStringLiteral("0");
        dialog->m_strBaseRead = QStringLiteral("12.5");
        dialog->m_strPriceNo = QStringLiteral("W1");
        return dialog;
    }
    // Fills the dialog from model QM-H1, which SetUp moved to SortIndex 0.
    static DialogPtr MeterType()
    {
        auto dialog = std::make_unique<CPreModelEditDlg>(nullptr, QStringLiteral("修改表型"));
        CPreModelList models;
        dialog->SetFrom(*models.FindByModelId(QStringLiteral("QM-H1")));
        return dialog;
    }
};

TEST_F(ReadOnlyFieldTest, NoInputMethodTextReachesAReadOnlyFieldAndTheDialogHandsOnWhatItWasGiven)
{
    // One opener shared by all subsidy rows; each call still builds a new dialog.
    const auto subsidy = [] { return Subsidy(); };
    // The CSubSubsidyDlg instantiation of Member, bound to a name so the subsidy rows stay short.
    const auto subsidyText = Member<CSubSubsidyDlg>;
    const ReadOnlyField fields[] = {
        {"输入补助量 附表编号", subsidy, 1185, subsidyText(&CSubSubsidyDlg::m_strSubNo)},
        {"输入补助量 上次抄数", subsidy, 1187, subsidyText(&CSubSubsidyDlg::m_strLastRead)},
        {"输入补助量 本次抄数", subsidy, 1188, subsidyText(&CSubSubsidyDlg::m_strThisRead)},
        {"输入补助量 本期用量", subsidy, 1189, subsidyText(&CSubSubsidyDlg::m_strUse)},
        {"输入补助量 人数", subsidy, 1198, subsidyText(&CSubSubsidyDlg::m_strPersons)},
        {"输入补助量 天数", subsidy, 1197, subsidyText(&CSubSubsidyDlg::m_strDays)},
        {"输入补助量 人日补助", subsidy, 1196, subsidyText(&CSubSubsidyDlg::m_strRate)},
        {"输入补助量 补助量 without the right", subsidy, 1190, subsidyText(&CSubSubsidyDlg::m_strSubsidy)},
        {"付款情况 付款额",
         [] {
             // A remote payment of 50.00; only its amount field 1164 is checked.
             auto dialog = std::make_unique<CRemotePayDlg>(nullptr, QStringLiteral("付款情况"));
             dialog->m_strAmount = QStringLiteral("50.00");
             return DialogPtr(std::move(dialog));
         },
         1164, Member<CRemotePayDlg>(&CRemotePayDlg::m_strAmount)},
        {"输入申购量 补助量 without the right", [] { return Purchase(QStringLiteral("输入申购量")); }, 1019,
         Member<CPurchaseInputDlg>(&CPurchaseInputDlg::m_strSubsidy)},
        {"输入申购量 变损 not charged", [] { return Purchase(QStringLiteral("输入申购量")); }, 1036,
         Member<CPurchaseInputDlg>(&CPurchaseInputDlg::m_strTransLoss)},
        {"输入应退变损 申购量", [] { return Purchase(QStringLiteral("输入应退变损")); }, 1029,
         Member<CPurchaseInputDlg>(&CPurchaseInputDlg::m_strPurchase)},
        {"输入交款额 应付款", [] { return Payment(QString()); }, 1163, Member<CPaymentDlg>(&CPaymentDlg::m_strDue)},
        {"输入交款额 交款额 of a returned card", [] { return Payment(QStringLiteral("返卡退费")); }, 1164,
         Member<CPaymentDlg>(&CPaymentDlg::m_strPaid)},
        {"确认交款额 应付款", [] { return PayConfirm(); }, 1163, Member<CPayConfirmDlg>(&CPayConfirmDlg::m_strDue)},
        {"确认交款额 交款额", [] { return PayConfirm(); }, 1164, Member<CPayConfirmDlg>(&CPayConfirmDlg::m_strPaid)},
        {"输入附表读数 附表编号", [] { return SubReading(); }, 1185,
         Member<CSubReadingDlg>(&CSubReadingDlg::m_strSubNo)},
        {"输入附表读数 上次读数", [] { return SubReading(); }, 1161,
         Member<CSubReadingDlg>(&CSubReadingDlg::m_strLastRead)},
        {"输入上次抄数 附表编号",
         [] {
             // The last-read dialog with reading 2 and pulse count 300; only its sub-number field
             // 1185 is checked.
             auto dialog = std::make_unique<CSubLastReadDlg>(nullptr, QStringLiteral("输入上次抄数"));
             dialog->m_strSubNo = QStringLiteral("S1");
             dialog->m_strLastRead = QStringLiteral("2");
             dialog->m_strLastPulses = QStringLiteral("300");
             return DialogPtr(std::move(dialog));
         },
         1185, Member<CSubLastReadDlg>(&CSubLastReadDlg::m_strSubNo)},
        {"增加电表 用户代码", [] { return Meter(QStringLiteral("增加电表")); }, 1002,
         Member<CCliPreEditDlg>(&CCliPreEditDlg::m_strClientNo)},
        {"增加电表 用户姓名", [] { return Meter(QStringLiteral("增加电表")); }, 1009,
         Member<CCliPreEditDlg>(&CCliPreEditDlg::m_strClientName)},
        {"修改配表 用户代码", [] { return Meter(QStringLiteral("修改配表")); }, 1002,
         Member<CCliPreEditDlg>(&CCliPreEditDlg::m_strClientNo)},
        {"修改配表 表计编号", [] { return Meter(QStringLiteral("修改配表")); }, 1105,
         Member<CCliPreEditDlg>(&CCliPreEditDlg::m_strMeterNo)},
        {"修改配表 线损 not charged", [] { return Meter(QStringLiteral("修改配表")); }, 1022,
         Member<CCliPreEditDlg>(&CCliPreEditDlg::m_strLineLoss)},
        {"增加附表 用户编号", [] { return SubMeter(QStringLiteral("增加附表")); }, 1002,
         Member<CCliSubEditDlg>(&CCliSubEditDlg::m_strClientNo)},
        {"增加附表 主表编号", [] { return SubMeter(QStringLiteral("增加附表")); }, 1105,
         Member<CCliSubEditDlg>(&CCliSubEditDlg::m_strMeterNo)},
        {"增加附表 附表编号", [] { return SubMeter(QStringLiteral("增加附表")); }, 1185,
         Member<CCliSubEditDlg>(&CCliSubEditDlg::m_strSubNo)},
        {"增加附表 初始计数", [] { return SubMeter(QStringLiteral("增加附表")); }, 1179,
         Member<CCliSubEditDlg>(&CCliSubEditDlg::m_strInitPulses)},
        {"修改附表 附表序号", [] { return SubMeter(QStringLiteral("修改附表")); }, 1178,
         Member<CCliSubEditDlg>(&CCliSubEditDlg::m_strSubX)},
        {"修改附表 基表初值", [] { return SubMeter(QStringLiteral("修改附表")); }, 1180,
         Member<CCliSubEditDlg>(&CCliSubEditDlg::m_strBaseRead)},
        {"取消定额收费项 收费项目",
         [] {
             // Cancelling one unit of the item 卫生费; only the item name field 1066 is checked.
             auto dialog = std::make_unique<CCliFixEditDlg>(nullptr, QStringLiteral("取消定额收费项"));
             dialog->m_ItemName = QStringLiteral("卫生费");
             dialog->m_Units = QStringLiteral("1");
             return DialogPtr(std::move(dialog));
         },
         1066, Member<CCliFixEditDlg>(&CCliFixEditDlg::m_ItemName)},
        {"修改表型 型别", [] { return MeterType(); }, 1138, Member<CPreModelEditDlg>(&CPreModelEditDlg::m_strModelId)},
    };
    // Each row gets a new dialog and a cleared sink, so the messages printed on a failure belong
    // to that row alone.
    for (const ReadOnlyField& f : fields) {
        SCOPED_TRACE(f.what);
        sink.Clear();
        DialogPtr dialog = f.open();
        // The window must be shown and active for the clicks and the input-method commits to reach
        // it.
        ASSERT_TRUE(ShowActive(dialog.get()));
        auto* field = dialog->findChild<QWidget*>(CKvDialog::ControlName(f.field));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(CKvReadOnlyGuard::IsReadOnlyField(field));
        // Read after showing, so values the dialog fills in on opening, such as the subsidy's days
        // and rate, count as given.
        const QString given = f.handedOn(*dialog);
        const QString shown = FieldText(field);

        MouseClick(field);
        // The field must take focus, because the commits below carry no widget and go to whatever
        // has the focus.
        ASSERT_TRUE(field->hasFocus());
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->setCursorPosition(1); // after the "2" of "20.00"
        // A lone digit, then digits mixed with a Chinese character; neither may change the text.
        CommitAsAnInputMethodDoes(QStringLiteral("5"));
        CommitAsAnInputMethodDoes(QStringLiteral("0001张"));
        EXPECT_EQ(FieldText(field), shown);

        // Control 1000 confirms; the dialog must still accept after the attempted input, and on
        // failure the messages the sink caught are printed.
        MouseClick(dialog->findChild<QWidget*>(CKvDialog::ControlName(1000)));
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << sink.Texts().join(u'|').toStdString();
        // Confirming leaves the member as it was before the field was touched.
        EXPECT_EQ(f.handedOn(*dialog), given);
    }
}

// Fields that are only shown: the sales dialog's remark and the user's code
// and name above his meters keep what the program put there.
TEST_F(ReadOnlyFieldTest, AFieldOnlyShownKeepsWhatTheProgramPutThere)
{
    // The sale dialog needs no values set; the meter list dialog shows the client code and name it
    // is given.
    CSaleDlg sale(nullptr, QStringLiteral("售电服务"));
    CCliPreListDlg meters(nullptr, QStringLiteral("电表管理"));
    meters.m_strClientNo = QStringLiteral("0001");
    meters.m_strClientName = QStringLiteral("张三");
    const struct
    {
        const char* what;
        CKvDialog* dialog;
        int field;
    } fields[] = {
        {"售电服务 备注", &sale, 1172}, {"电表管理 用户代码", &meters, 1002}, {"电表管理 用户姓名", &meters, 1009}};
    // No confirm here: these fields are only compared on screen before and after the commit.
    for (const auto& f : fields) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(ShowActive(f.dialog));
        auto* field = f.dialog->findChild<QWidget*>(CKvDialog::ControlName(f.field));
        ASSERT_TRUE(CKvReadOnlyGuard::IsReadOnlyField(field));
        const QString shown = FieldText(field);
        MouseClick(field);
        ASSERT_TRUE(field->hasFocus());
        CommitAsAnInputMethodDoes(QStringLiteral("0001张"));
        EXPECT_EQ(FieldText(field), shown);
    }
}

} // namespace
