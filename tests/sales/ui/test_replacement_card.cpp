// The replacement card with a purchase (写补卡 with bCompWrt "是") against the
// card tool stand-in: the operator's background picks a new paid top-up under
// the next write number or the last purchase written again unpaid.

#include "../../framework/ui/KvUiTestUtil.h"
#include "CCardWriteDlg.h"
#include "CCliPre.h"
#include "CClient.h"
#include "CReissueCaseDlg.h"
#include "CSysPara.h"
#include "KvDialogScript.h"
#include "KvModalScript.h"
#include "KvSaleOpenState.h"
#include "MeterCardTest.h"

#include <QRadioButton>
#include <memory>

namespace {

// The radio of a background in dialog 228, then OK.
CModalScript::Action Background(int control)
{
    return [control](QWidget* dialog) {
        CModalScript::Click(dialog, control);
        CModalScript::Click(dialog, 1000);
    };
}
constexpr int kNotSupplied = 1089;
constexpr int kSupplied = 1091;
constexpr int kNoCommunication = 1160;

// User C001 with meter 00001234 on a multiplier of 1 at 0.52, no losses,
// sales in kWh, replacements with a purchase, no printed receipt.
class ReplacementCardTest : public MeterCardTest
{
protected:
    void SetUp() override
    {
        MeterCardTest::SetUp();
        AddPlainUserAndMeter(kMeter);
        exec(QStringLiteral("update SysPara set bCompWrt = '是'"));
    }
    void TearDown() override
    {
        GetMainSysPara()->SetBuyUnit(QStringLiteral("度"));
        MeterCardTest::TearDown();
    }

    // A paid write of the history with its cumulative figures.
    void AddWrite(int wrtIndex, int wrtNum, int value, const QString& opMode, int accuBuy = 150, double accuUse = 90,
                  double accuRemain = 60)
    {
        AddSale(wrtIndex, 1, kMeter, wrtNum, value, value * 0.52);
        exec(KvFormatSql("update WrtRecord set OpMode = '%s', AccuBuy = %d, AccuUse = %f, AccuRemain = %f where "
                         "WrtIndex = %d",
                         opMode, accuBuy, accuUse, accuRemain, wrtIndex));
    }
    void Reset()
    {
        for (const char* table : {"WrtRecord", "ClientPay", "PreLastWrt", "CliBalance"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    }

    // 写补卡 with a blank card read, its texts left in the sink.
    std::unique_ptr<CCardWriteDlg> ReadBlankCard()
    {
        auto dialog = std::make_unique<CCardWriteDlg>(nullptr, QStringLiteral("写补卡"));
        dialog->m_pMeter = m_meters.FindCurrentByMeterNo(kMeter);
        dialog->m_pClient = m_users.FindByClientNo(QStringLiteral("C001"));
        dialog->show();
        PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
        MouseClick(Button(*dialog, 1135));
        EXPECT_TRUE(Button(*dialog, 1132)->isEnabled());
        return dialog;
    }
    // 写补卡 on a blank card: the read, then the write button.
    std::unique_ptr<CCardWriteDlg> Replace()
    {
        auto dialog = ReadBlankCard();
        sink.Clear();
        MouseClick(Button(*dialog, 1132));
        return dialog;
    }

    QString Writes()
    {
        return fresh.Value("select group_concat(WrtNum || ':' || WrtValue || ':' || OpMode || ':' || State, ',') "
                           "from (select * from WrtRecord order by WrtIndex)");
    }
    QString Image() { return fresh.Value("select WrtNum || ',' || WrtValue || ',' || OpMode from PreLastWrt"); }

    // A replacement top-up of 100 kWh whose card write the card tool answers
    // with `reply` (forced once the blank card was read): the breakdown
    // agreed, a read-back where one is offered declined.
    void ReplaceWithReply(const QString& reply)
    {
        CDialogScript script;
        script.Then(Background(kSupplied)).Then([this, reply](QWidget* input) {
            sim.QueueReply(reply);
            CModalScript::Type(input, 1029, QStringLiteral("100"));
            CModalScript::Click(input, 1000);
        });
        for (const int answer : {int(IDOK), int(IDYES), int(IDNO)}) // the blank card, the breakdown, no read-back
            sink.QueueAnswer(answer);
        Replace();
        EXPECT_TRUE(script.Exhausted()) << sink.Texts().join(u'|').toStdString();
    }
    // A pending write 4 of 60 kWh (31.20) after the paid write 3 of 50 and
    // the card image of 3: the lost card's, left under `state`.
    void AddOpenWrite(const QString& state)
    {
        Reset();
        AddWrite(100000001, 3, 50, QStringLiteral("正常充值"));
        AddWrite(100000002, 4, 60, QStringLiteral("补卡充值2"), 210, 90, 120);
        exec(KvFormatSql("update WrtRecord set State = '%s' where WrtIndex = 100000002", state));
        exec(QStringLiteral("delete from ClientPay where WrtIndex = 100000002"));
        AddImage(kMeter, 3, 50, 150);
    }

    CCliPreList m_meters;
    CClientList m_users;
};

// Background 1: 100 kWh on top of the last write's figures, the replacement
// top-up command with the next write number, paid as an opening is.
TEST_F(ReplacementCardTest, ANewTopUpGoesOnFromTheLastWriteUnderTheNextNumber)
{
    AddWrite(100000001, 3, 50, QStringLiteral("正常充值"));
    AddImage(kMeter, 3, 50, 150);
    // The limit and thresholds come from the card image.
    exec(QStringLiteral("update PreLastWrt set LimitValue = '600', AlarmShold = 25"));

    CDialogScript script;
    // The case dialog opens on the new top-up: OK alone chooses it.
    script.Confirm().Confirm({{1029, QStringLiteral("100")}}).Confirm();
    auto dialog = Replace();

    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(script.Seen(), (QStringList{"dlg228 选择补卡背景情况", "dlg224 输入申购量", "dlg173 输入交款额"}));
    ASSERT_FALSE(sink.Texts().isEmpty());
    EXPECT_EQ(sink.Texts().first(),
              QStringLiteral("补卡购电费为：100 度\t\t\t\n\n补助电量为：0 度\n\n根据线损计算方法，另计线损：0.0度\n\n"
                             "根据变压器使用情况，另计变损：0.0度\n\n应缴电费：52.00 元\n\n应缴预提：0.00 元\n\n"
                             "用户余额：0.00元\n\n本次应收款为：52.00元\n\n继续吗？"));
    EXPECT_EQ(CardCommands().last(), QStringLiteral("0 1 1 1 14 00001234 004 0100 200A 030 20"));
    EXPECT_EQ(sim.Card(1).code, QStringLiteral("05"));
    EXPECT_EQ(sim.Card(1).count, 4);
    EXPECT_EQ(sim.Card(1).amount, 100);
    EXPECT_EQ(fresh.Value("select WrtNum || ',' || WrtValue || ',' || AccuBuy || ',' || AccuUse || ',' || "
                          "AccuRemain || ',' || BuyValue || ',' || State || ',' || LimitValue || ',' || AlarmShold "
                          "from WrtRecord where OpMode = '补卡充值2'"),
              "4,100,250,90.0,160.0,100,收讫,600,25");
    EXPECT_EQ(Image(), "4,100,补卡充值2");
    EXPECT_EQ(fresh.Value("select TotFee || ',' || RealPay from ClientPay where WrtNum = 4"), "52.0,52.0");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// The last write (3 of 50 kWh, 26.00) was recorded and never paid. A read of
// the meter's card in the card dialog offers its payment (declined here, and
// told so). The card then lost, a replacement with a new top-up writes
// nothing: it names the sale and what it charges and offers its payment,
// taken there; the replacement after it is written and paid.
TEST_F(ReplacementCardTest, AnUnpaidLastWriteIsCollectedBeforeTheReplacementIsWritten)
{
    AddWrite(100000001, 3, 50, QStringLiteral("正常充值"));
    exec(QStringLiteral("update WrtRecord set State = '写卡成功' where WrtIndex = 100000001"));
    exec(QStringLiteral("delete from ClientPay"));
    AddImage(kMeter, 3, 50, 150);
    {
        CCardWriteDlg reader(nullptr, QStringLiteral("写补卡"));
        reader.m_pMeter = m_meters.FindCurrentByMeterNo(kMeter);
        reader.m_pClient = m_users.FindByClientNo(QStringLiteral("C001"));
        reader.show();
        PutCard(QStringLiteral("04"), kMeter, 3, 50, 90, 150, 60);
        sink.QueueAnswer(IDNO);
        MouseClick(Button(reader, 1135));
        EXPECT_EQ(sink.Texts().filter(QStringLiteral("该卡上有一次售电尚未收款")).size(), 1)
            << sink.Texts().join(u'|').toStdString();
        EXPECT_TRUE(sink.Texts().contains(
            QStringLiteral("该次售电尚未收款！收款前不能再向该电表写卡或返卡退费，下次读卡时将再次提示收款。")));
        EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000001"), QStringLiteral("写卡成功"));
    }

    CDialogScript script;
    script.Confirm().Confirm(); // the new top-up chosen; the owed sale's payment
    sink.QueueAnswer(IDNO);     // not yet at the read of the blank card
    auto dialog = Replace();
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(script.Seen(), (QStringList{"dlg228 选择补卡背景情况", "dlg173 输入交款额"}));
    ASSERT_FALSE(sink.Texts().isEmpty());
    EXPECT_EQ(sink.Texts().first(), QStringLiteral("该电表有一次售电尚未收款，收款前不能再向该电表写卡或返卡退费！\n\n"
                                                   "写卡时间：2026-12-04 10:00:00\n\n写卡次数：3\n\n写卡量：50\n\n"
                                                   "该次售电金额：26.00元"));
    EXPECT_EQ(Writes(), QStringLiteral("3:50:正常充值:收讫"));
    EXPECT_EQ(fresh.Value("select count(*) from ClientPay where WrtIndex = 100000001"), QStringLiteral("1"));
    EXPECT_EQ(sim.Card(1).code, QStringLiteral("00"));

    CDialogScript again;
    again.Confirm().Confirm({{1029, QStringLiteral("100")}}).Confirm();
    auto next = Replace();
    EXPECT_TRUE(again.Exhausted());
    EXPECT_EQ(Writes(), QStringLiteral("3:50:正常充值:收讫,4:100:补卡充值2:收讫"));
    EXPECT_EQ(sim.Card(1).code, QStringLiteral("05"));
}

// Background 0: the last write, whatever it was, again under its own number;
// nothing is paid.
TEST_F(ReplacementCardTest, BackgroundZeroWritesTheLastPurchaseAgainUnpaid)
{
    AddWrite(100000001, 3, 50, QStringLiteral("修改充值"));
    AddImage(kMeter, 3, 50, 150, QStringLiteral("修改充值"));

    CDialogScript script;
    script.Then(Background(kNotSupplied));
    Replace();

    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(script.Seen().size(), 1);
    EXPECT_EQ(CardCommands().last(), QStringLiteral("0 1 1 1 14 00001234 003 0050 200A 030 20"));
    EXPECT_EQ(Writes(), "3:50:修改充值:收讫,3:50:补卡补值2:补值成功");
    EXPECT_EQ(fresh.Value("select AccuBuy || ',' || AccuRemain from WrtRecord where OpMode = '补卡补值2'"), "150,60.0");
    EXPECT_EQ(Image(), "3,50,补卡补值2");
    EXPECT_EQ(fresh.Count("select * from ClientPay"), 1);
}

// Background 2 follows the last replacement: after a re-supply a new top-up;
// after a top-up the write before it again, the top-up voided and its money
// to be returned.
TEST_F(ReplacementCardTest, BackgroundTwoFollowsTheLastReplacement)
{
    AddWrite(100000001, 3, 50, QStringLiteral("正常充值"));
    AddImage(kMeter, 3, 50, 150, QStringLiteral("补卡补值2"));
    {
        CDialogScript script;
        script.Then(Background(kNoCommunication)).Confirm({{1029, QStringLiteral("100")}}).Confirm();
        Replace();
        EXPECT_TRUE(script.Exhausted());
    }
    EXPECT_EQ(Writes(), "3:50:正常充值:收讫,4:100:补卡充值2:收讫");
    EXPECT_EQ(CardCommands().last(), QStringLiteral("0 1 1 1 14 00001234 004 0100 200A 030 20"));

    Reset();
    AddWrite(100000001, 2, 40, QStringLiteral("正常充值"), 100, 60, 40);
    AddWrite(100000002, 3, 50, QStringLiteral("补卡充值2"));
    AddImage(kMeter, 3, 50, 150, QStringLiteral("补卡充值2"));
    {
        CDialogScript script;
        script.Then(Background(kNoCommunication));
        Replace();
        EXPECT_TRUE(script.Exhausted());
    }
    EXPECT_EQ(Writes(), "2:40:正常充值:收讫,3:50:补卡充值2:作废,2:40:补卡补值2:补值成功");
    EXPECT_EQ(CardCommands().last(), QStringLiteral("0 1 1 1 14 00001234 002 0040 200A 030 20"));
    EXPECT_EQ(Image(), "2,40,补卡补值2");
    EXPECT_EQ(sink.Texts().last(), QStringLiteral("请将上次补卡充值所收现金26.00元返还用户！"));
    EXPECT_EQ(fresh.Count("select * from ClientPay"), 2) << "the money is returned by hand";
}

// Background 2 after a 补卡充值2 that never reached the meter, in every order
// of what is owed and how its offer is answered. The restore voids the top-up,
// which is then owed nothing: it is neither refused for nor offered, and its
// money goes back only where it was paid. An older sale owed refuses the
// restore, and its offer (answered either way) reads the history again under
// the restore.
TEST_F(ReplacementCardTest, TheRestoreTakesNoMoneyForTheTopUpItVoidsInEveryOrderOfOfferAndAnswer)
{
    const QString restored = QStringLiteral("2:40:正常充值:收讫,3:50:补卡充值2:作废,2:40:补卡补值2:补值成功");
    const struct
    {
        const char* name;
        bool olderPaid;    // the 正常充值 (2 of 40) before the top-up
        bool topUpPaid;    // the 补卡充值2 (3 of 50)
        int readAnswer;    // 0: no read; else the answer to the offer at a read of the meter's card
        int refusalAnswer; // 0: the restore is not refused; else the answer to the offer after the refusal
        QString writes;    // the history afterwards
        bool handBack;     // "请将上次补卡充值所收现金26.00元返还用户！"
        int payments;      // ClientPay rows afterwards
    } cases[] = {
        {"top-up paid", true, true, 0, 0, restored, true, 2},
        {"top-up owed", true, false, 0, 0, restored, false, 1},
        {"top-up owed, declined at a read", true, false, IDNO, 0, restored, false, 1},
        {"top-up owed, paid at a read", true, false, IDYES, 0, restored, true, 2},
        {"older sale owed, paid after the refusal", false, true, 0, IDYES, "2:40:正常充值:收讫,3:50:补卡充值2:收讫",
         false, 2},
        {"older sale owed, declined after the refusal", false, true, 0, IDNO,
         "2:40:正常充值:写卡成功,3:50:补卡充值2:收讫", false, 1},
        // The top-up the restore voids is not offered after the older one.
        {"both owed, the older paid after the refusal", false, false, 0, IDYES,
         "2:40:正常充值:收讫,3:50:补卡充值2:写卡成功", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        AddWrite(100000001, 2, 40, QStringLiteral("正常充值"), 100, 60, 40);
        AddWrite(100000002, 3, 50, QStringLiteral("补卡充值2"));
        for (const auto& [wrtIndex, paid] : {std::pair{100000001, c.olderPaid}, std::pair{100000002, c.topUpPaid}}) {
            if (paid)
                continue;
            exec(KvFormatSql("update WrtRecord set State = '写卡成功' where WrtIndex = %d", wrtIndex));
            exec(KvFormatSql("delete from ClientPay where WrtIndex = %d", wrtIndex));
        }
        AddImage(kMeter, 3, 50, 150, QStringLiteral("补卡充值2"));
        if (c.readAnswer) {
            CCardWriteDlg reader(nullptr, QStringLiteral("写补卡"));
            reader.m_pMeter = m_meters.FindCurrentByMeterNo(kMeter);
            reader.m_pClient = m_users.FindByClientNo(QStringLiteral("C001"));
            reader.show();
            PutCard(QStringLiteral("05"), kMeter, 3, 50, 90, 150, 60);
            sink.Clear();
            CDialogScript payment;
            if (c.readAnswer == IDYES)
                payment.Confirm();
            sink.QueueAnswer(c.readAnswer);
            MouseClick(Button(reader, 1135));
            EXPECT_TRUE(payment.Exhausted()) << sink.Texts().join(u'|').toStdString();
            ASSERT_EQ(sink.Texts().filter(QStringLiteral("该卡上有一次售电尚未收款")).size(), 1)
                << sink.Texts().join(u'|').toStdString();
        }

        CDialogScript script;
        script.Then(Background(kNoCommunication));
        // An older sale still owed is offered at the read of the blank card
        // already: declined there, before the background is chosen. The
        // top-up, which a restore voids, is not.
        const bool owedAtTheRead = !c.olderPaid;
        if (owedAtTheRead)
            for (const int answer : {int(IDOK), int(IDNO), int(IDOK)}) // the blank card read, its offer, not paid
                sink.QueueAnswer(answer);
        if (c.refusalAnswer) {
            for (const int answer : {int(IDOK), c.refusalAnswer}) // the refusal, its offer
                sink.QueueAnswer(answer);
            if (c.refusalAnswer == IDYES)
                script.Confirm();
        }
        Replace();
        EXPECT_TRUE(script.Exhausted()) << sink.Texts().join(u'|').toStdString();
        EXPECT_EQ(Writes(), c.writes);
        EXPECT_EQ(fresh.Count("select * from ClientPay"), c.payments);
        EXPECT_EQ(sink.Texts().contains(QStringLiteral("请将上次补卡充值所收现金26.00元返还用户！")), c.handBack)
            << sink.Texts().join(u'|').toStdString();
        const QStringList refusals = sink.Texts().filter(QStringLiteral("该电表有一次售电尚未收款，收款前"));
        if (c.refusalAnswer) {
            ASSERT_EQ(refusals.size(), 1) << sink.Texts().join(u'|').toStdString();
            EXPECT_TRUE(refusals.first().contains(QStringLiteral("写卡次数：2\n\n写卡量：40")))
                << refusals.first().toStdString();
            EXPECT_EQ(sink.Texts().filter(QStringLiteral("写卡次数：3")), QStringList()) << "the top-up is not offered";
            EXPECT_EQ(Image(), "3,50,补卡充值2");
        } else {
            EXPECT_EQ(refusals, QStringList());
            EXPECT_EQ(Image(), "2,40,补卡补值2");
        }
    }
}

// The restore of a paid 补卡充值2 of 100 kWh (52.00): the balance the top-up
// used (LastBalance - ThisBalance of its payment) goes back to the
// household's row in the restore's transaction, added to the row as it is
// then; the cash the drawer kept (TotFee less that) is named to be handed
// back. The voided sale keeps its payment, the row its last payment.
TEST_F(ReplacementCardTest, TheRestoreGivesThePaidTopUpsBalanceBackAndNamesItsCash)
{
    const struct
    {
        const char* name;
        double lastBalance;  // the top-up's payment: the balance before it
        double realPay;      // the cash kept for it
        double thisBalance;  // the balance it left
        bool paidMeanwhile;  // another counter's payment leaves 5.00 while the background is chosen
        double balanceAfter; // CliBalance.ThisBalance afterwards
        QString told;
    } cases[] = {
        {"balance and cash", 12.50, 39.50, 0, false, 12.50,
         "请将上次补卡充值所收现金39.50元返还用户！用户余额已退回12.50元。"},
        {"cash only", 0, 52.00, 0, false, 0, "请将上次补卡充值所收现金52.00元返还用户！"},
        {"balance only", 60.00, 0, 8.00, false, 60.00, "上次补卡充值已作废，用户余额已退回52.00元。"},
        {"change kept on the balance", 0, 60.00, 8.00, false, 0,
         "请将上次补卡充值所收现金60.00元返还用户！上次补卡充值存入用户余额的8.00元已从余额中扣回。"},
        {"the row changed after the read", 12.50, 39.50, 0, true, 17.50,
         "请将上次补卡充值所收现金39.50元返还用户！用户余额已退回12.50元。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        AddWrite(100000001, 2, 40, QStringLiteral("正常充值"), 100, 60, 40);
        AddWrite(100000002, 3, 100, QStringLiteral("补卡充值2"));
        exec(KvFormatSql("update ClientPay set TotFee = 52, RealPay = %f, LastBalance = %f, ThisBalance = %f "
                         "where WrtIndex = 100000002",
                         c.realPay, c.lastBalance, c.thisBalance));
        exec(KvFormatSql("insert into CliBalance values('C001', 100000502, 3, 52, %f, '现金', %f, %f, '')", c.realPay,
                         c.thisBalance, c.lastBalance));
        AddImage(kMeter, 3, 100, 150, QStringLiteral("补卡充值2"));

        CDialogScript script;
        script.Then([this, &c](QWidget* chooser) {
            if (c.paidMeanwhile)
                exec(QStringLiteral("update CliBalance set PayIndex = 100000999, ThisBalance = 5, LastBalance = 0"));
            Background(kNoCommunication)(chooser);
        });
        auto dialog = Replace();
        EXPECT_TRUE(script.Exhausted()) << sink.Texts().join(u'|').toStdString();

        EXPECT_EQ(Writes(), "2:40:正常充值:收讫,3:100:补卡充值2:作废,2:40:补卡补值2:补值成功");
        EXPECT_EQ(sink.Texts().last(), c.told) << sink.Texts().join(u'|').toStdString();
        EXPECT_DOUBLE_EQ(fresh.Value("select ThisBalance from CliBalance").toDouble(), c.balanceAfter);
        EXPECT_EQ(fresh.Value("select PayIndex from CliBalance"), c.paidMeanwhile ? "100000999" : "100000502");
        // The meter dialog takes the balance from this dialog.
        EXPECT_DOUBLE_EQ(dialog->SaleBalance().GetThisBalance(), c.balanceAfter);
        EXPECT_EQ(fresh.Value("select TotFee || ',' || RealPay from ClientPay where WrtIndex = 100000002"),
                  QStringLiteral("52.0,%1").arg(QString::number(c.realPay, 'f', 1)));
    }
}

// The 补卡充值2 owed (written, unpaid) at the read of the blank card of a
// replacement with a purchase: its payment is not offered there, as the
// restore voids it, which then takes and hands back nothing. A new top-up or
// the last purchase again is refused for it and offers its payment.
TEST_F(ReplacementCardTest, AnOwedTopUpIsNotTakenAtTheBlankReadOnlyToBeHandedBack)
{
    const struct
    {
        const char* name;
        int background;
        QString writes; // the history afterwards
        int payments;   // ClientPay rows afterwards
    } cases[] = {
        {"restore", kNoCommunication, "2:40:正常充值:收讫,3:50:补卡充值2:作废,2:40:补卡补值2:补值成功", 1},
        {"new top-up", kSupplied, "2:40:正常充值:收讫,3:50:补卡充值2:收讫", 2},
        {"last purchase again", kNotSupplied, "2:40:正常充值:收讫,3:50:补卡充值2:收讫", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        AddWrite(100000001, 2, 40, QStringLiteral("正常充值"), 100, 60, 40);
        AddWrite(100000002, 3, 50, QStringLiteral("补卡充值2"));
        exec(QStringLiteral("update WrtRecord set State = '写卡成功' where WrtIndex = 100000002"));
        exec(QStringLiteral("delete from ClientPay where WrtIndex = 100000002"));
        AddBalance(QStringLiteral("C001"), 12.50, 0);
        AddImage(kMeter, 3, 50, 150, QStringLiteral("补卡充值2"));

        sink.Clear();
        auto dialog = ReadBlankCard();
        EXPECT_EQ(sink.Texts().filter(QStringLiteral("尚未收款")), QStringList());

        CDialogScript script;
        script.Then(Background(c.background));
        const bool refused = c.background != kNoCommunication;
        if (refused) {
            script.Confirm();                                // the payment offered after the refusal
            for (const int answer : {int(IDOK), int(IDYES)}) // the refusal, its offer
                sink.QueueAnswer(answer);
        }
        sink.Clear();
        MouseClick(Button(*dialog, 1132));
        EXPECT_TRUE(script.Exhausted()) << sink.Texts().join(u'|').toStdString();
        EXPECT_EQ(Writes(), c.writes);
        EXPECT_EQ(fresh.Count("select * from ClientPay"), c.payments);
        const QStringList refusals = sink.Texts().filter(QStringLiteral("该电表有一次售电尚未收款，收款前"));
        EXPECT_EQ(refusals.size(), refused ? 1 : 0) << sink.Texts().join(u'|').toStdString();
        EXPECT_EQ(sink.Texts().filter(QStringLiteral("返还用户")), QStringList());
        if (!refused) {
            EXPECT_DOUBLE_EQ(fresh.Value("select ThisBalance from CliBalance").toDouble(), 12.50);
        }
    }
}

// The lost card carried write 4 (60 kWh), written and never confirmed. A
// replacement with a purchase tells the cashier of it first, whichever
// purchase: a new top-up (补卡充值2) or the last purchase again (补卡补值2).
// The card used in the meter settles it (confirmed, paid): the top-up takes
// write 5, the re-supply writes it again. Not used voids it: the top-up takes
// write 4, the re-supply writes the write before it again. Cancel writes
// nothing. No pending row is left behind the image where no read could
// settle it.
TEST_F(ReplacementCardTest, AReplacementTopUpTellsOfTheLostCardsOpenWriteAndSettlesOrVoidsIt)
{
    const struct
    {
        const char* name;
        int background;
        const char* state; // the open write's
        int answer;
        const char* command; // the last card command
        QString writes;
        const char* image;
    } cases[] = {
        {"top-up, used in the meter", kSupplied, "待写", IDYES, "0 1 1 1 14 00001234 005 0100 200A 030 20",
         "3:50:正常充值:收讫,4:60:补卡充值2:收讫,5:100:补卡充值2:收讫", "5,100,补卡充值2"},
        {"top-up, never used", kSupplied, "待写", IDNO, "0 1 1 1 14 00001234 004 0100 200A 030 20",
         "3:50:正常充值:收讫,4:60:补卡充值2:作废,4:100:补卡充值2:收讫", "4,100,补卡充值2"},
        {"top-up, cancelled", kSupplied, "待写", IDCANCEL, "0 1 1 1 01", "3:50:正常充值:收讫,4:60:补卡充值2:待写",
         "3,50,正常充值"},
        {"re-supply, on the lost card", kNotSupplied, "无应答信号", IDYES, "0 1 1 1 14 00001234 004 0060 200A 030 20",
         "3:50:正常充值:收讫,4:60:补卡充值2:收讫,4:60:补卡补值2:补值成功", "4,60,补卡补值2"},
        {"re-supply, never on it", kNotSupplied, "无应答信号", IDNO, "0 1 1 1 14 00001234 003 0050 200A 030 20",
         "3:50:正常充值:收讫,4:60:补卡充值2:作废,3:50:补卡补值2:补值成功", "3,50,补卡补值2"},
        {"re-supply, cancelled", kNotSupplied, "无应答信号", IDCANCEL, "0 1 1 1 01",
         "3:50:正常充值:收讫,4:60:补卡充值2:无应答信号", "3,50,正常充值"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddOpenWrite(QString::fromUtf8(c.state));

        CDialogScript script;
        script.Then(Background(c.background));
        if (c.answer == IDYES)
            script.Confirm(); // the open write's payment
        if (c.answer != IDCANCEL && c.background == kSupplied)
            script.Confirm({{1029, QStringLiteral("100")}}).Confirm(); // the replacement's purchase and payment
        for (const int answer : {int(IDOK), c.answer})                 // the blank card read, the open write
            sink.QueueAnswer(answer);
        Replace();
        EXPECT_TRUE(script.Exhausted()) << sink.Texts().join(u'|').toStdString();
        ASSERT_FALSE(sink.Texts().isEmpty());
        EXPECT_TRUE(sink.Texts().first().startsWith(QStringLiteral("该电表最近一次写卡尚未确认")))
            << sink.Texts().first().toStdString();
        EXPECT_TRUE(sink.Texts().first().contains(
            QStringLiteral("写卡时间：2026-12-05 10:00:00\n\n写卡次数：4\n\n写卡量：60\n\n")))
            << sink.Texts().first().toStdString();
        EXPECT_EQ(CardCommands().last(), QString::fromUtf8(c.command));
        EXPECT_EQ(Writes(), c.writes);
        EXPECT_EQ(Image(), QString::fromUtf8(c.image));
        EXPECT_EQ(
            fresh.Count(
                QStringLiteral("select * from WrtRecord w where %1").arg(KvSaleUnsettleableWhere(QStringLiteral("w")))),
            0);
    }
}

// What the question says of the lost card's open write follows the card
// tool's answer to it. A write the tool reported failed (ERROR) is told so
// and is not settled on the cashier's word: Yes voids it, the new top-up
// takes its number, and only the new top-up is charged. A write whose answer
// never came (TIMEOUT!, not read back) may or may not be on the card: Yes
// settles it, and the settlement's own box speaks of the meter's lost card,
// never of the blank one in the reader. Cancel has its key.
TEST_F(ReplacementCardTest, TheOpenWriteQuestionSaysWhatTheCardToolAnsweredAndWhatEachAnswerDoes)
{
    const struct
    {
        const char* reply;
        const char* state; // the open write's row after the first replacement
        const char* known; // what the question says of it
        int style;         // the question's buttons
        QString writes;    // after Yes to the question and the second replacement
        const char* paid;  // what the household paid for writes 4 and 5
    } cases[] = {
        {"ERROR:串口故障", "写卡机报错", "（写卡机报告该次写卡失败，原卡上应没有该次写卡）", MB_YESNO,
         "3:50:正常充值:收讫,4:100:补卡充值2:作废,4:100:补卡充值2:收讫", "52.00"},
        {"TIMEOUT!", "无应答信号", "（写卡机没有应答，原卡可能已写入，也可能没有写入）", MB_YESNOCANCEL,
         "3:50:正常充值:收讫,4:100:补卡充值2:收讫,5:100:补卡充值2:收讫", "104.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Reset();
        AddWrite(100000001, 3, 50, QStringLiteral("正常充值"));
        AddImage(kMeter, 3, 50, 150);
        ReplaceWithReply(QString::fromUtf8(c.reply));
        ASSERT_EQ(Writes(), QStringLiteral("3:50:正常充值:收讫,4:100:补卡充值2:") + QString::fromUtf8(c.state));

        const bool settles = c.style == MB_YESNOCANCEL;
        CDialogScript script;
        script.Then(Background(kSupplied));
        if (settles)
            script.Confirm(); // the open write's payment
        script.Confirm({{1029, QStringLiteral("100")}}).Confirm();
        for (const int answer : {int(IDOK), int(IDYES)}) // the blank card, the question
            sink.QueueAnswer(answer);
        Replace();
        EXPECT_TRUE(script.Exhausted()) << sink.Texts().join(u'|').toStdString();
        ASSERT_FALSE(sink.Messages().empty());
        const auto& question = sink.Messages().front();
        EXPECT_TRUE(question.text.startsWith(QStringLiteral("该电表最近一次写卡尚未确认") + QString::fromUtf8(c.known)))
            << question.text.toStdString();
        EXPECT_EQ(question.style & 0x0F, c.style);
        EXPECT_EQ(question.text.contains(QStringLiteral("是：确认该次写卡并收款")), settles);
        EXPECT_TRUE(question.text.contains(QStringLiteral("是：该次写卡作废，补卡使用其写卡次数")) ||
                    question.text.contains(QStringLiteral("否：该次写卡作废，补卡使用其写卡次数")))
            << question.text.toStdString();
        EXPECT_EQ(sink.Texts().filter(QStringLiteral("该卡上")), QStringList()) << "the reader holds the blank card";
        EXPECT_EQ(sink.Texts().filter(QStringLiteral("该电表原卡上的该次写卡将确认为已写入")).size(), settles ? 1 : 0)
            << sink.Texts().join(u'|').toStdString();
        EXPECT_EQ(Writes(), c.writes);
        EXPECT_EQ(fresh.Value("select printf('%.2f', sum(TotFee)) from ClientPay where WrtNum > 3"),
                  QString::fromUtf8(c.paid));
    }
}

// A replacement card without a purchase (after a refund, or where
// replacements carry none) is a write of the meter too: while the refund's
// payout is owed it is refused as the box says, naming the payout, and the
// payout is offered; paid, the card is read again and the replacement
// written after the advice.
TEST_F(ReplacementCardTest, APlainReplacementWaitsForTheRefundsOpenPayout)
{
    const QString refused = QStringLiteral("该电表有一次退费尚未付款，付款前不能再向该电表写卡或返卡退费！");
    for (const bool pay : {false, true}) {
        SCOPED_TRACE(pay ? "paid out at the write" : "declined");
        Reset();
        AddWrite(100000001, 3, 50, QStringLiteral("正常充值"));
        AddWrite(100000002, 3, 0, QStringLiteral("返卡退费"));
        exec(QStringLiteral("update WrtRecord set State = '写卡成功', Fee = -26 where WrtIndex = 100000002"));
        exec(QStringLiteral("delete from ClientPay where WrtIndex = 100000002"));
        AddImage(kMeter, 3, 50, 150, QStringLiteral("返卡退费"));

        CCardWriteDlg dialog(nullptr, QStringLiteral("写补卡"));
        dialog.m_pMeter = m_meters.FindCurrentByMeterNo(kMeter);
        dialog.m_pClient = m_users.FindByClientNo(QStringLiteral("C001"));
        dialog.show();
        PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
        sink.QueueAnswer(IDNO); // the payout offered at the read: not yet
        MouseClick(Button(dialog, 1135));
        ASSERT_TRUE(Button(dialog, 1132)->isEnabled());

        sink.Clear();
        const int commands = CardCommands().size();
        {
            CDialogScript payout;
            if (pay)
                payout.Confirm();
            for (const int answer : {int(IDOK), pay ? int(IDYES) : int(IDNO)}) // the refusal, the offer
                sink.QueueAnswer(answer);
            MouseClick(Button(dialog, 1132));
            EXPECT_TRUE(payout.Exhausted());
        }
        ASSERT_FALSE(sink.Texts().isEmpty());
        EXPECT_TRUE(sink.Texts().first().startsWith(refused)) << sink.Texts().first().toStdString();
        EXPECT_TRUE(sink.Texts().first().contains(QStringLiteral("该次退费应退款：26.00元")))
            << sink.Texts().first().toStdString();
        EXPECT_EQ(sink.Texts().filter(QStringLiteral("因上次是返卡退费操作")), QStringList());
        EXPECT_EQ(CardCommands().size(), commands) << "no card written";
        EXPECT_EQ(sim.Card(1).code, QStringLiteral("00"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
        ASSERT_EQ(fresh.Count("select * from ClientPay where WrtIndex = 100000002"), pay ? 1 : 0);
        if (!pay)
            continue;
        EXPECT_EQ(sink.Texts().last(), QStringLiteral("请重新读卡"));

        MouseClick(Button(dialog, 1135));
        sink.Clear();
        MouseClick(Button(dialog, 1132));
        EXPECT_EQ(sink.Texts().value(0), QStringLiteral("因上次是返卡退费操作，建议不要直接补卡充值！"));
        EXPECT_TRUE(CardCommands().last().startsWith(QStringLiteral("0 1 1 1 04 00001234")))
            << CardCommands().last().toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

// Every stop comes before anything is written or a purchase asked.
TEST_F(ReplacementCardTest, TheChecksStopBeforeAnyWrite)
{
    struct Write
    {
        int wrtNum;
        const char* opMode;
    };
    const struct
    {
        int background;
        std::vector<Write> history;
        int imageNum;
        const char* imageMode;
        const char* message;
    } cases[] = {
        {kNotSupplied, {}, 3, "正常充值", "找不到上次写卡记录！"},
        {kSupplied, {}, 3, "正常充值", "找不到上次写卡记录！"},
        {kNoCommunication, {}, 3, "补卡补值2", "找不到上次写卡记录！"},
        {kNotSupplied, {{3, "正常充值"}}, 5, "正常充值", "上次写卡次数校验错误！"},
        {kSupplied, {{3, "正常充值"}}, 5, "正常充值", "上次写卡次数校验错误！"},
        {kNoCommunication, {{3, "正常充值"}}, 5, "补卡充值2", "上次写卡次数校验错误！"},
        {kNoCommunication, {{3, "正常充值"}}, 3, "正常充值", "上次的操作类型与您选择的补卡背景不符！"},
        // The write the meter expects before the top-up is not there.
        {kNoCommunication,
         {{1, "正常充值"}, {3, "补卡充值2"}},
         3,
         "补卡充值2",
         "对不起，直接补卡充值前的写卡记录丢失！"},
        {kNoCommunication, {{3, "补卡充值2"}}, 3, "补卡充值2", "以前的写卡记录丢失！"},
        // The image says top-up, the history's last write is none.
        {kNoCommunication, {{3, "正常充值"}}, 3, "补卡充值2", "对不起，上次操作不是直接补卡充值"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Reset();
        int wrtIndex = 100000001;
        for (const Write& w : c.history)
            AddWrite(wrtIndex++, w.wrtNum, 50, QString::fromUtf8(w.opMode));
        AddImage(kMeter, c.imageNum, 50, 150, QString::fromUtf8(c.imageMode));
        const QString before = Writes();
        const int commands = CardCommands().size();
        CDialogScript script;
        script.Then(Background(c.background));
        Replace();
        EXPECT_TRUE(script.Exhausted());
        EXPECT_EQ(script.Seen().size(), 1) << "no purchase is asked";
        EXPECT_EQ(sink.Texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(Writes(), before);
        EXPECT_EQ(CardCommands().size(), commands + 1) << "only the read";
    }
}

// In money the replacement stops where the cost reaches the money: 52.00 at
// 0.52 buys 99 kWh, where the opening takes the 100 whose cost equals it.
TEST_F(ReplacementCardTest, MoneyEqualToTheCostBuysOneUnitLessThanAtAnOpening)
{
    GetMainSysPara()->SetBuyUnit(QStringLiteral("元"));
    AddWrite(100000001, 3, 50, QStringLiteral("正常充值"));
    AddImage(kMeter, 3, 50, 150);
    {
        CDialogScript script;
        script.Then(Background(kSupplied)).Confirm({{1029, QStringLiteral("52")}}).Confirm();
        Replace();
        EXPECT_TRUE(script.Exhausted());
    }
    ASSERT_FALSE(sink.Texts().isEmpty());
    EXPECT_TRUE(sink.Texts().first().endsWith(QStringLiteral("用户余额：0.00元\n\n本次应收款为：51.48元\n\n继续吗？")))
        << sink.Texts().first().toStdString();
    EXPECT_FALSE(sink.Texts().first().contains(QStringLiteral("应缴预提")));
    EXPECT_EQ(fresh.Value("select WrtValue || ',' || PrePay || ',' || State from WrtRecord where OpMode = '补卡充值2'"),
              "99,0.0,收讫");

    Reset();
    auto dialog = std::make_unique<CCardWriteDlg>(nullptr, QStringLiteral("电表开户"));
    dialog->m_pMeter = m_meters.FindCurrentByMeterNo(kMeter);
    dialog->m_pClient = m_users.FindByClientNo(QStringLiteral("C001"));
    dialog->show();
    PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
    MouseClick(Button(*dialog, 1135));
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("52")}}).Confirm();
    MouseClick(Button(*dialog, 1132));
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(fresh.Value("select WrtValue from WrtRecord where OpMode = '开户'"), "100");
}

// When sales are in neither unit the replacement takes kWh and lowers a
// subsidy beyond the kWh bought; the kWh input of an opening refuses it.
TEST_F(ReplacementCardTest, TheReplacementInKwhLowersTheSubsidyWhereTheOpeningRefuses)
{
    GetCurrentOperator()->SetRights(QVector<int>{110}); // the subsidy is typed
    exec(QStringLiteral("update PreModel set InnerMul = 10"));
    AddWrite(100000001, 3, 50, QStringLiteral("正常充值"));
    AddImage(kMeter, 3, 50, 150);
    GetMainSysPara()->SetBuyUnit(QString());
    {
        CDialogScript script;
        script.Then(Background(kSupplied))
            .Confirm({{1029, QStringLiteral("3")}, {1019, QStringLiteral("25")}})
            .Confirm();
        Replace();
        EXPECT_TRUE(script.Exhausted());
    }
    // (3 + 25) / 10 = 2 units of 10 kWh: the subsidy becomes 20.
    EXPECT_EQ(fresh.Value("select WrtValue || ',' || BuyValue || ',' || FreeValue from WrtRecord where OpMode = "
                          "'补卡充值2'"),
              "2,0,20");

    Reset();
    AddWrite(100000001, 3, 50, QStringLiteral("正常充值"));
    AddImage(kMeter, 3, 50, 150);
    GetMainSysPara()->SetBuyUnit(QStringLiteral("度"));
    CDialogScript script;
    script.Then(Background(kSupplied)).Confirm({{1029, QStringLiteral("3")}, {1019, QStringLiteral("25")}});
    Replace();
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(sink.Texts(), QStringList{"申购量太小，无法满足补助量！"});
    EXPECT_EQ(Writes(), "3:50:正常充值:收讫");
}

// A multiplier of 0, a price of 0 (the search stops at 10000 units) and an
// amount beyond the card are refused before anything is stored.
TEST_F(ReplacementCardTest, APurchaseTheCardCannotTakeIsRefusedBeforeAnythingIsStored)
{
    const struct
    {
        const char* unit;
        int innerMul;
        double price;
        const char* entered; // nullptr: no purchase is asked
        const char* message;
    } cases[] = {
        {"度", 0, 0.52, nullptr, "合计倍率不正确，不能售电！"},
        {"元", 1, 0, "1", "写卡量超出有效值范围！"},
        {"元", 1, 0.52, "5201", "写卡量超出有效值范围！"},
        {"度", 1, 0.52, "10000", "写卡量超出有效值范围！"},
    };
    AddWrite(100000001, 3, 50, QStringLiteral("正常充值"));
    AddImage(kMeter, 3, 50, 150);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + (c.entered ? c.entered : "-"));
        GetMainSysPara()->SetBuyUnit(QString::fromUtf8(c.unit));
        exec(KvFormatSql("update PreModel set InnerMul = %d", c.innerMul));
        exec(KvFormatSql("update PriceVer set Price = %f", c.price));
        const int commands = CardCommands().size();
        CDialogScript script;
        script.Then(Background(kSupplied));
        if (c.entered)
            script.Confirm({{1029, QString::fromUtf8(c.entered)}});
        Replace();
        EXPECT_TRUE(script.Exhausted());
        EXPECT_EQ(sink.Texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(Writes(), "3:50:正常充值:收讫");
        EXPECT_EQ(CardCommands().size(), commands + 1) << "only the read";
    }
}

// The case dialog by keyboard alone: the focus starts on the checked choice,
// so that Enter keeps it and one arrow key chooses the next one.
TEST(ReissueCaseDialog, TheKeyboardStartsOnTheCheckedChoice)
{
    CReissueCaseDlg kept(nullptr);
    ASSERT_TRUE(ShowActive(&kept));
    auto* supplied = kept.findChild<QRadioButton*>(CKvDialog::ControlName(1091));
    ASSERT_TRUE(supplied->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), supplied);
    PressKey(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(kept.result(), QDialog::Accepted);
    EXPECT_EQ(kept.m_nCase, CReissueCaseDlg::Supplied);

    CReissueCaseDlg moved(nullptr);
    ASSERT_TRUE(ShowActive(&moved));
    PressKey(QApplication::focusWidget(), Qt::Key_Down);
    PressKey(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(moved.result(), QDialog::Accepted);
    EXPECT_EQ(moved.m_nCase, CReissueCaseDlg::NoCommunication);
}

} // namespace
