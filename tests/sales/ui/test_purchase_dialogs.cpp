// The purchase input (224) and the payment dialog (173): which fields the
// operator may change, and what the purchase input refuses.

#include "CCardClassifier.h"
#include "CCardWriteDlg.h"
#include "CNumEdit.h"
#include "CPaymentDlg.h"
#include "CPurchaseInputDlg.h"
#include "CSysPara.h"
#include "KvModalScript.h"
#include "SaleDialogTest.h"

#include <QLineEdit>

namespace {

bool ReadOnly(QWidget& dialog, int id)
{
    auto* edit = dialog.findChild<QLineEdit*>(CKvDialog::ControlName(id));
    EXPECT_NE(edit, nullptr) << id;
    return edit && edit->isReadOnly();
}

} // namespace

TEST_F(SaleDialogTest, ThePurchaseInputLocksWhatTheOperatorMayNotChange)
{
    const struct
    {
        const char* caption;
        bool subsidyRight;
        const char* transLossFlag;
        bool purchaseLocked, subsidyLocked, lossLocked;
    } cases[] = {
        {"输入申购量", true, "是", false, false, false},
        {"输入申购量", false, "否", false, true, true},
        {"输入应退变损", true, "是", true, true, false},
    };
    for (const auto& c : cases) {
        GetCurrentOperator()->SetRights(c.subsidyRight ? QVector<int>{110} : QVector<int>{});
        GetMainSysPara()->SetTransLossFlag(QString::fromUtf8(c.transLossFlag));
        CPurchaseInputDlg dialog(nullptr, QString::fromUtf8(c.caption));
        dialog.EnsureInitialised();
        EXPECT_EQ(ReadOnly(dialog, 1029), c.purchaseLocked) << c.caption;
        EXPECT_EQ(ReadOnly(dialog, 1019), c.subsidyLocked) << c.caption;
        EXPECT_EQ(ReadOnly(dialog, 1036), c.lossLocked) << c.caption;
    }
}

TEST_F(SaleDialogTest, ThePurchaseInputRequiresEveryFigure)
{
    // Every figure is typed: the operator has the subsidy right and the loss is charged.
    GetCurrentOperator()->SetRights(QVector<int>{110, 111, 117});
    GetMainSysPara()->SetTransLossFlag(QStringLiteral("是"));
    const struct
    {
        const char* loss;
        const char* purchase;
        const char* subsidy;
        const char* message; // empty: accepted
    } cases[] = {
        {"", "1", "0", "请输入变损！"},
        {".5", "1", "0", "请输入变损！"},
        {"-1", "1", "0", "请输入变损！"},
        {"0", ".5", "0", "请输入申购量！"},
        {"0", "", "0", "请输入申购量！"},
        {"0", "-10", "0", "请输入申购量！"},
        {"0", "1", "", "请输入补助量！"},
        {"0.5", "1", "0", ""},
        // A subsidy beyond its range or not wholly a number is refused by name, never stored as 0.
        {"0", "1", "2147483648", "补助量应为0到99999999之间的整数！"},
        {"0", "1", "１２", "补助量应为0到99999999之间的整数！"},
        {"0", "1", "99999999", ""},
        // The loss has the range of the meter's own: a lone sign is no 0, a
        // loss beyond the range is not handed on.
        {"-", "1", "0", "变损应为0到99999999之间的数，最多10位小数！"},
        {"99999999999999", "1", "0", "变损应为0到99999999之间的数，最多10位小数！"},
        {"0.5x", "1", "0", "变损应为0到99999999之间的数，最多10位小数！"},
        {"99999999", "1", "0", ""},
    };
    for (const auto& c : cases) {
        CPurchaseInputDlg dialog(nullptr, QStringLiteral("输入申购量"));
        dialog.EnsureInitialised();
        sink.Clear();
        CModalScript::Type(&dialog, 1036, QString::fromUtf8(c.loss));
        CModalScript::Type(&dialog, 1029, QString::fromUtf8(c.purchase));
        CModalScript::Type(&dialog, 1019, QString::fromUtf8(c.subsidy));
        CModalScript::Click(&dialog, 1000);
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(sink.Texts(), message.isEmpty() ? QStringList() : QStringList{message}) << c.loss << c.purchase;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, message.isEmpty()) << c.loss << c.purchase;
    }
}

// A lone sign or a signed zero is no purchase in either unit: refused by name,
// as the loss's lone sign is, never handed on as 0 or "-0". A negative number
// of kWh goes on to the purchase, which refuses it as too small.
TEST_F(SaleDialogTest, ThePurchaseRefusesALoneSignOrASignedZeroByName)
{
    const QString byName = QStringLiteral("申购量应为0到99999999之间的数，最多10位小数！");
    const struct
    {
        const char* unit;
        const char* purchase;
        const char* message; // empty: accepted
        const char* handedOn;
    } cases[] = {
        {"度", "-", "byName", ""},          {"元", "-", "byName", ""},     {"度", "-0", "byName", ""},
        {"元", "-0", "byName", ""},         {"度", "-0.00", "byName", ""}, {"度", "-5", "", "-5"},
        {"元", "-5", "请输入申购量！", ""}, {"度", "0", "", "0"},          {"元", "12.50", "", "12.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.purchase);
        CPurchaseInputDlg dialog(nullptr, QStringLiteral("输入申购量"));
        dialog.m_strUnit = QString::fromUtf8(c.unit);
        dialog.m_strTransLoss = QStringLiteral("0.0"); // as the sale gives them
        dialog.m_strSubsidy = QStringLiteral("0");
        dialog.EnsureInitialised();
        sink.Clear();
        CModalScript::Type(&dialog, 1029, QString::fromUtf8(c.purchase));
        CModalScript::Click(&dialog, 1000);
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(sink.Texts(), message.isEmpty()      ? QStringList()
                                : message == u"byName" ? QStringList{byName}
                                                       : QStringList{message});
        EXPECT_EQ(dialog.result() == QDialog::Accepted, message.isEmpty());
        if (message.isEmpty()) {
            EXPECT_EQ(dialog.m_strPurchase, QString::fromUtf8(c.handedOn));
        }
    }
}

// What the dialog hands on is what its check read: a Unicode blank before a
// figure (a Chinese input method's full-width blank, a no-break or a thin one)
// is read by the sale as by the check, never as 0.
TEST_F(SaleDialogTest, ThePurchaseInputHandsOnTheFiguresAsRead)
{
    GetCurrentOperator()->SetRights(QVector<int>{110, 111, 117});
    GetMainSysPara()->SetTransLossFlag(QStringLiteral("是"));
    for (const QChar blank : {QChar(0x3000), QChar(0x00a0), QChar(0x2009)}) {
        SCOPED_TRACE(QString::number(blank.unicode(), 16).toStdString());
        CPurchaseInputDlg dialog(nullptr, QStringLiteral("输入申购量"));
        dialog.EnsureInitialised();
        sink.Clear();
        CModalScript::Type(&dialog, 1036, blank + QStringLiteral("2.5"));
        CModalScript::Type(&dialog, 1029, blank + QStringLiteral("100"));
        CModalScript::Type(&dialog, 1019, blank + QStringLiteral("5"));
        CModalScript::Click(&dialog, 1000);
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << sink.Texts().join(u'|').toStdString();
        EXPECT_EQ(CNumEdit::TextToDouble(dialog.m_strTransLoss), 2.5);
        EXPECT_EQ(CNumEdit::TextToDouble(dialog.m_strPurchase), 100);
        EXPECT_EQ(CCardClassifier::CellInt(dialog.m_strSubsidy), 5);
        // As any reader takes them: the texts are the numbers read.
        EXPECT_EQ(QStringList({dialog.m_strTransLoss, dialog.m_strSubsidy}), QStringList({"2.5", "5"}));
    }
}

// A payment typed is taken as typed or refused by name: a negative one was
// once taken as its amount paid in, with change handed out on it; one beyond
// any sale would be kept on the household as change.
TEST_F(SaleDialogTest, APaymentIsTakenAsTypedOrRefusedByName)
{
    GetMainSysPara()->SetBuyUnit(QStringLiteral("度"));
    GetMainSysPara()->SetChangeFlag(QStringLiteral("否"));
    const QString refusal = QStringLiteral("交款额应为0到99999999之间的数，最多10位小数！");
    CSaleDlg sale(nullptr, QStringLiteral("售电服务"));
    CDialogScript script;
    QStringList refusedWhileOpen;
    script.Then([&](QWidget* dialog) {
        for (const char* typed : {"-100", "-0.01", "-", "99999999999999", "100000000", "\u300060x"}) {
            sink.Clear();
            CModalScript::Type(dialog, 1164, QString::fromUtf8(typed));
            CModalScript::Click(dialog, 1000);
            if (static_cast<QDialog*>(dialog)->result() != QDialog::Accepted && sink.Texts() == QStringList{refusal})
                refusedWhileOpen << QString::fromUtf8(typed);
        }
        sink.Clear();
        CModalScript::Type(dialog, 1164, QStringLiteral("\u300060"));
        CModalScript::Click(dialog, 1000);
    });
    double change = -1;
    double paid = 0;
    sale.TakePaymentByEnergy(50, change, paid, QString());
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(refusedWhileOpen, QStringList({"-100", "-0.01", "-", "99999999999999", "100000000", "\u300060x"}));
    EXPECT_EQ(sink.Texts(), QStringList{QStringLiteral("应找零: 10.00元")});
    EXPECT_NEAR(paid, 60, 1e-9);
    EXPECT_NEAR(change, 10, 1e-9);
}

TEST_F(SaleDialogTest, ThePaidAmountIsLockedWhereItCannotDiffer)
{
    const struct
    {
        const char* buyUnit;
        const char* caption;
        const char* label1;
        const char* mode;
        bool locked;
    } cases[] = {
        {"度", "输入交款额", "应付款：", "", false},        {"元", "输入交款额", "应付款：", "", true},
        {"元", "输入退款额", "应退款：", "", true},         {"度", "输入退款额", "应退款：", "", true},
        {"度", "输入交款额", "应付款：", "返卡退费", true},
    };
    for (const auto& c : cases) {
        GetMainSysPara()->SetBuyUnit(QString::fromUtf8(c.buyUnit));
        CPaymentDlg dialog(nullptr, QString::fromUtf8(c.caption));
        dialog.m_strLabel1 = QString::fromUtf8(c.label1);
        dialog.m_strMode = QString::fromUtf8(c.mode);
        dialog.EnsureInitialised();
        EXPECT_EQ(ReadOnly(dialog, 1164), c.locked) << c.buyUnit << c.caption << c.mode;
        EXPECT_TRUE(ReadOnly(dialog, 1163));
    }
}

// A refund of a kWh write pays back the refund shown, in the sales dialog as
// in the card dialog: its amount field is read-only, and a text that reached it
// anyway is never read back (what the two dialogs would make of another
// amount is the payment check's, CheckPayment).
TEST_F(SaleDialogTest, ARefundPaysBackTheAmountShownWhateverReachedItsField)
{
    GetMainSysPara()->SetChangeFlag(QStringLiteral("否"));
    for (const bool cardDialog : {false, true}) {
        for (const char* reached : {"9", "10.5", "10"}) {
            CSaleDlg sale(nullptr, QStringLiteral("售电服务"));
            CCardWriteDlg card(nullptr, QStringLiteral("电表开户"));
            sink.Clear();
            CDialogScript script;
            script.Confirm({{1164, QString::fromUtf8(reached)}});
            double change = -1;
            double paid = 0;
            if (cardDialog)
                card.TakePaymentByEnergy(-10, change, paid, QString());
            else
                sale.TakePaymentByEnergy(-10, change, paid, QString());
            EXPECT_TRUE(script.Exhausted()) << cardDialog << reached;
            EXPECT_EQ(sink.Texts(), QStringList()) << cardDialog << reached;
            EXPECT_NEAR(change, 0, 1e-9) << cardDialog << reached;
            EXPECT_NEAR(paid, 10, 1e-9) << cardDialog << reached;
        }
    }
}
