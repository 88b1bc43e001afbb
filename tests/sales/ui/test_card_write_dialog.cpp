// The card dialog (162) against the card tool stand-ins: what it shows of a
// meter, which read cards let it write, and the writes of its operations.

#include "CCardWriteDlg.h"
#include "CSysPara.h"
#include "MeterCardTest.h"

#include <QComboBox>
#include <memory>

namespace {

// These are the two card-type texts the combo at 1133 is set to. In the read cases below, family 1
// cards are paired with kInfrared and family 2 cards with kIc.
const QString kInfrared = QStringLiteral("红外遥控卡");
const QString kIc = QStringLiteral("IC钥匙卡");

// Every test starts with one client, C001, and one meter, index 1, numbered kMeter, so Open can
// look both up by number.
class CardWriteDialogTest : public MeterCardTest
{
protected:
    void SetUp() override
    {
        MeterCardTest::SetUp();
        AddClient(QStringLiteral("C001"), QStringLiteral("李四"));
        AddMeter(1, QStringLiteral("C001"), kMeter);
    }

    // The dialog of an operation for meter 1 and user C001, shown.
    std::unique_ptr<CCardWriteDlg> Open(const QString& operation)
    {
        // With a null parent, the unique_ptr is the dialog's only owner, and reassigning it
        // destroys the previous dialog.
        auto dialog = std::make_unique<CCardWriteDlg>(nullptr, operation);
        // Both pointers are assigned before show(), so they are in place when the dialog is shown.
        // The tests read its filled fields right after Open returns.
        dialog->m_pMeter = m_meters.FindCurrentByMeterNo(kMeter);
        dialog->m_pClient = m_users.FindByClientNo(QStringLiteral("C001"));
        dialog->show();
        // Messages raised while the dialog is shown are dropped, so each test's sink checks see
        // only what its own presses produce.
        sink.Clear();
        return dialog;
    }
    void ChooseCardType(CCardWriteDlg& dialog, const QString& cardType)
    {
        // findText returns -1 for an unknown text, and setCurrentIndex(-1) leaves the combo with
        // no selection.
        auto* box = Control<QComboBox>(dialog, 1133);
        box->setCurrentIndex(box->findText(cardType));
    }
    void Press(CCardWriteDlg& dialog, int id)
    {
        // Only the message sink is reset before a click; CardCommands keeps growing across
        // presses, which the counts in later tests rely on.
        sink.Clear();
        MouseClick(Button(dialog, id));
    }

    // These lists are where Open finds the dialog's meter and client by number.
    CCliPreList m_meters;
    CClientList m_users;
};

TEST_F(CardWriteDialogTest, TheDialogShowsTheMeterItsTypeAndItsPriceMix)
{
    AddPrice(QStringLiteral("P2"), QStringLiteral("商业电价"), 0.8);
    // The existing P1 row is set to 60 percent and P2 is added at 40, so the mix sums to 100.
    exec(QStringLiteral("update PrePrice set PricePercent = 60"));
    exec(QStringLiteral("insert into PrePrice values(2, 1, 1, 'P2', 40)"));
    // CardBoxCom 4 shows as com5 in combo 1136, and the read then goes out on port 5.
    exec(QStringLiteral("update SysPara set CardBoxCom = 4"));
    auto dialog = Open(QStringLiteral("写设置卡"));

    EXPECT_EQ(Values(*dialog, 1113, 0, 11), (QStringList{"M1", "DDSYM1", "5(20)A", "4", "预付费电表", "红外遥控卡",
                                                         "单相", "1.5", "20.0", "5.0", "否", "否"}));
    EXPECT_EQ(Rows(*dialog, 1110),
              (QStringList{"表计编号|00001234|", "线损|2.50|%", "变损|5.50|度/每月", "CT倍率|2|", "PT倍率|3|",
                           "限电值|800|A", "告警门限|30|度", "断电门限|20|度", "脉冲常数|0|", "输出状态|常闭|"}));
    EXPECT_EQ(Rows(*dialog, 1074), (QStringList{"居民电价|P1|0.5200|60", "商业电价|P2|0.8000|40"}));
    // Worked value: 0.52 × 0.6 + 0.8 × 0.4 = 0.312 + 0.32 = 0.632.
    EXPECT_NEAR(dialog->m_WeightedPrice, 0.52 * 0.6 + 0.8 * 0.4, 1e-9);
    EXPECT_EQ(Control<QComboBox>(*dialog, 1133)->currentText(), kInfrared);
    EXPECT_EQ(Control<QComboBox>(*dialog, 1136)->currentText(), QStringLiteral("com5"));
    // The write button stays disabled until a read accepts a card.
    EXPECT_FALSE(Button(*dialog, 1132)->isEnabled());
    // Clearing is enabled under this operator's default rights, unlike under the empty rights set
    // in the next test.
    EXPECT_TRUE(Button(*dialog, 1134)->isEnabled());

    // The station's port is the one every card operation uses.
    PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
    // The card is copied into slot 5 so that the read on port 5 finds it.
    sim.SetCard(5, sim.Card(1));
    Press(*dialog, 1135);
    EXPECT_EQ(CardCommands(), QStringList{"0 1 1 5 01"});
    Control<QComboBox>(*dialog, 1136)->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to reach the
    // handler that stores the port. Combo index 1 is stored as 1.
    emit Control<QComboBox>(*dialog, 1136)->activated(1);
    EXPECT_EQ(fresh.Value("select CardBoxCom from SysPara"), "1");
}

TEST_F(CardWriteDialogTest, TheWriteButtonIsNamedByTheOperation)
{
    // With no rights at all, the clear button must be disabled in every case below.
    GetCurrentOperator()->SetRights(QVector<int>{});
    const struct
    {
        const char* operation;
        const char* caption;
    } cases[] = {{"电表开户", "写开户卡(&O)"}, {"取消授权", "取消授权(&U)"}, {"写补卡", "写补卡(&P)"},
                 {"写设置卡", "写设置卡(&S)"}, {"附卡开户", "写卡(&W)"},     {"写抄表卡", "写卡(&W)"}};
    for (const auto& c : cases) {
        auto dialog = Open(QString::fromUtf8(c.operation));
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.operation));
        EXPECT_EQ(Button(*dialog, 1132)->text(), QString::fromUtf8(c.caption));
        EXPECT_FALSE(Button(*dialog, 1134)->isEnabled()) << "clearing needs its right";
    }
}

// A user without a balance row and a meter without a card image get records
// keyed to them; the attached card's number then shows empty.
TEST_F(CardWriteDialogTest, MissingBalanceAndCardImageAreKeyedToTheUserAndMeter)
{
    auto dialog = Open(QStringLiteral("附卡开户"));
    EXPECT_EQ(dialog->m_Balance.GetClientNo(), QStringLiteral("C001"));
    EXPECT_EQ(dialog->m_LastWrt.GetMeterNo(), kMeter);
    // A card-image record created for a meter that has none starts with a write count of -1.
    EXPECT_EQ(dialog->m_LastWrt.GetWrtNum(), -1);
    EXPECT_EQ(Values(*dialog, 1110, 0, 0), QStringList{""});

    // Once an image exists, the attached-card number is 9 followed by the meter number's last
    // seven digits: 00001234 gives 90001234.
    AddImage(kMeter, 3, 50, 150);
    AddBalance(QStringLiteral("C001"), 12.5, 3);
    // Reopening the dialog reads the newly added image and balance rows.
    dialog = Open(QStringLiteral("附卡开户"));
    EXPECT_EQ(Values(*dialog, 1110, 0, 0), QStringList{"90001234"});
    EXPECT_EQ(dialog->m_LastWrt.GetWrtNum(), 3);
    EXPECT_DOUBLE_EQ(dialog->m_Balance.GetThisBalance(), 12.5);
}

TEST_F(CardWriteDialogTest, AMeterWithoutItsTypeShowsNoTypeAndRefusesTheCardType)
{
    // The meter is pointed at a model that does not exist, so no type information can be found.
    SetModel(1, QStringLiteral("GONE"));
    auto dialog = Open(QStringLiteral("取消授权"));
    // All twelve type cells are left empty.
    EXPECT_EQ(Values(*dialog, 1113, 0, 11), QStringList(12));
    // Without a type, the limit's unit falls back to %, where M1 showed A.
    EXPECT_EQ(Rows(*dialog, 1110).at(5), QStringLiteral("限电值|800|%"));
    // With no type, the card type defaults to IC, while an M1 meter defaulted to infrared.
    EXPECT_EQ(Control<QComboBox>(*dialog, 1133)->currentText(), kIc);
    PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
    ChooseCardType(*dialog, kInfrared);
    // The blank infrared card reads fine and enables writing; the mismatch with the record is
    // caught only when the write is pressed.
    Press(*dialog, 1135);
    ASSERT_TRUE(Button(*dialog, 1132)->isEnabled());
    Press(*dialog, 1132);
    EXPECT_EQ(sink.Texts(), QStringList{"所选卡类型与档案不符！"});
    EXPECT_TRUE(Button(*dialog, 1132)->isEnabled()) << "the button stays as it was";
    // Only the read command went out; the refused write sends nothing.
    EXPECT_EQ(CardCommands().size(), 1);
}

// Which read cards enable the write, by family, code and operation.
TEST_F(CardWriteDialogTest, AReadEnablesTheWriteOnlyForAnAcceptableCard)
{
    // This is the readout the dialog appends to a used card's message. Each field is traced from
    // PutCard's arguments 1, 50, 100, 150 and 50 as 001, 0050, 000100, 000150 and 000050.
    const QString data =
        QStringLiteral("\n\n表计卡号：00001234\n\n写卡次数：001\n\n充值数据：0050\n\n累计用量：000100\n\n"
                       "累计购量：000150\n\n累计剩余：000050\n\n限电值：800A");
    const struct
    {
        int family;
        const char* code;
        const char* meterNo;
        const char* operation;
        QString message; // empty: nothing shown
        bool enabled;
    } cases[] = {
        {1, "00", "00000000", "写设置卡", "该卡为空白卡！", true},
        {1, "00", "00000000", "写抄表卡", "该卡为空白卡！", true},
        {1, "04", "00001234", "写补卡", "该卡为已用充值卡！\t\t\t" + data, false},
        {1, "13", "00001234", "写补卡", "该卡为带退费标记的已用充值卡！\t" + data, false},
        {1, "06", "00001234", "取消授权", "该卡为已用补卡！\t\t\t" + data, false},
        {1, "10", "00000000", "取消授权", "该卡为应急卡！\n\n电量为：50", false},
        {1, "11", "00000000", "取消授权", "该卡为退费卡！", false},
        {1, "17", "99999999", "取消授权", "该卡为超级取消授权卡！", false},
        {1, "15", "00001234", "取消授权", "", false},
        {2, "00", "00000000", "电表开户", "该卡为空白卡！", true},
        {2, "00", "00000000", "取消授权", "该卡为空白卡！", false},
        {2, "00", "00000000", "写抄表卡", "", false},
        {2, "00", "00000000", "附卡开户", "", false},
        {2, "03", "00001234", "取消授权", "该卡为未用充值卡！\t\t\t" + data, false},
        {2, "06", "00001234", "取消授权", "该卡为已用补卡！且卡上表号与指定表号相符！\t\t\t" + data, true},
        {2, "06", "00001234", "写补卡", "该卡为已用补卡！\t\t\t" + data, false},
        {2, "06", "00005678", "取消授权",
         "该卡为已用补卡，但卡上表号与指定表号不符！\t\t\t" + QString(data).replace("00001234", "00005678"), false},
        {2, "08", "00001234", "取消授权", "该卡为设置卡！", false},
        {2, "10", "00000000", "取消授权", "", false},
    };
    for (const auto& c : cases) {
        // The trace labels each failure with its code, operation and family.
        SCOPED_TRACE(std::string(c.code) + " " + c.operation + " family " + std::to_string(c.family));
        PutCard(QString::fromUtf8(c.code), QString::fromUtf8(c.meterNo), 1, 50, 100, 150, 50, c.family);
        auto dialog = Open(QString::fromUtf8(c.operation));
        // The chosen card type follows the card's family, so only the code and the operation
        // decide each outcome.
        ChooseCardType(*dialog, c.family == 1 ? kInfrared : kIc);
        Press(*dialog, 1135);
        EXPECT_EQ(sink.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(Button(*dialog, 1132)->isEnabled(), c.enabled);
    }
}

// An attached card: the open card of "9" and the meter's last seven digits,
// then a read and the used card; the dialog stays open for the next card.
TEST_F(CardWriteDialogTest, AnAttachedCardIsOpenedReadAndMarkedUsed)
{
    PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
    auto dialog = Open(QStringLiteral("附卡开户"));
    Press(*dialog, 1135);
    Press(*dialog, 1132);
    const QStringList commands = CardCommands();
    // The four commands are the read, the open-card write, the second read and the used-card
    // write.
    ASSERT_EQ(commands.size(), 4) << commands.join(" / ").toStdString();
    // 90001234 is 9 plus the meter's last seven digits. 030 and 20 are the alarm and power-cut
    // thresholds padded to three and two digits, the same layout as 060A 010 05 in the setting
    // case below.
    EXPECT_EQ(commands[1], QStringLiteral("0 1 1 1 02 90001234 0000 200A 030 20"));
    EXPECT_EQ(commands[2], QStringLiteral("0 1 1 1 01"));
    EXPECT_EQ(commands[3], QStringLiteral("0 1 1 1 17"));
    const QStringList texts = sink.Texts();
    const int ready = texts.indexOf(QStringLiteral("请准备读卡！"));
    EXPECT_GE(ready, 0);
    EXPECT_EQ(texts.indexOf(QStringLiteral("请准备写已用卡！")), ready + 1);
    // After the used-card write, the simulated card holds code 02 under the attached number.
    EXPECT_EQ(sim.Card(1).code, QStringLiteral("02"));
    EXPECT_EQ(sim.Card(1).meterNo, QStringLiteral("90001234"));
    // The dialog stays open for the next card, with writing disabled until another read.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(Button(*dialog, 1132)->isEnabled());

    // A failed open card ends it: no prompt, no used card.
    PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
    Press(*dialog, 1135);
    // The queued FAIL makes the open-card write fail, so the prompt and the used-card write are
    // skipped.
    sim.QueueReply(QStringLiteral("FAIL!"));
    Press(*dialog, 1132);
    // Worked count: the earlier 4, plus this read, plus the failed open-card write, gives 6.
    EXPECT_EQ(CardCommands().size(), 6);
    EXPECT_FALSE(sink.Texts().contains(QStringLiteral("请准备读卡！")));
}

// A reading card carries the meter's own number and passes with either card
// type.
TEST_F(CardWriteDialogTest, AReadingCardPassesWithEitherCardType)
{
    for (const QString& cardType : {kInfrared, kIc}) {
        PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
        auto dialog = Open(QStringLiteral("写抄表卡"));
        Press(*dialog, 1135);
        ChooseCardType(*dialog, cardType);
        Press(*dialog, 1132);
        EXPECT_FALSE(sink.Texts().contains(QStringLiteral("所选卡类型与档案不符！")));
        // A reading card carries the meter's own number, 00001234, not the 9-prefixed attached
        // number.
        EXPECT_TRUE(CardCommands().contains(QStringLiteral("0 1 1 1 02 00001234 0000 200A 030 20")));
        EXPECT_EQ(sim.Card(1).code, QStringLiteral("02"));
        EXPECT_TRUE(dialog->isVisible());
    }
}

// The writes that end the dialog with OK, and the command each sends.
TEST_F(CardWriteDialogTest, CancelReplacementAndSettingCardsCloseTheDialog)
{
    // These values then appear in the setting-card command: limit 060A, alarm 010, power-cut 05,
    // followed by the pulse constant 3200.
    exec(QStringLiteral("update CliPre set LimitValue = '60', AlarmShold = 10, CloseShold = 5, Pulses = 3200, "
                        "OutState = '常开'"));
    const struct
    {
        const char* model;
        const char* operation;
        const char* command;
    } cases[] = {
        {"M1", "取消授权", "0 1 1 1 05 00001234"},
        {"M1", "写补卡", "0 1 1 1 04 00001234"},
        {"M1", "写设置卡", "0 1 1 1 06 00001234 0000 060A 010 05"},
        {"C1", "写设置卡", "0 1 1 1 16 00001234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.operation);
        SetModel(1, QString::fromUtf8(c.model));
        PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
        auto dialog = Open(QString::fromUtf8(c.operation));
        Press(*dialog, 1135);
        Press(*dialog, 1132);
        ASSERT_FALSE(CardCommands().isEmpty());
        EXPECT_TRUE(CardCommands().last().startsWith(QString::fromUtf8(c.command)))
            << CardCommands().last().toStdString();
        // Each of these writes closes the dialog with Accepted.
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
    // The C1 case runs last, so the final command is C1's setting card; it ends with the 3200
    // pulse constant set above.
    EXPECT_TRUE(CardCommands().last().endsWith(QStringLiteral(" 3200 1"))) << CardCommands().last().toStdString();
}

TEST_F(CardWriteDialogTest, AReplacementAfterARefundIsWarnedAndTheTopUpReplacementCanBeCancelled)
{
    // The last write recorded on the meter's image is 返卡退费, and that is what brings up the
    // warning.
    AddImage(kMeter, 2, 50, 100, QStringLiteral("返卡退费"));
    PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
    auto dialog = Open(QStringLiteral("写补卡"));
    Press(*dialog, 1135);
    Press(*dialog, 1132);
    // The warning comes first, yet the replacement card (code 04) is still written and the dialog
    // is accepted.
    EXPECT_EQ(sink.Texts().first(), QStringLiteral("因上次是返卡退费操作，建议不要直接补卡充值！"));
    EXPECT_TRUE(CardCommands().last().startsWith(QStringLiteral("0 1 1 1 04 00001234")));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    exec(QStringLiteral("update PreLastWrt set OpMode = '正常充值'"));
    // A normal previous write with bCompWrt set to 是 brings up dialog 228 before anything is
    // written.
    exec(QStringLiteral("update SysPara set bCompWrt = '是'"));
    PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
    dialog = Open(QStringLiteral("写补卡"));
    Press(*dialog, 1135);
    const int runs = CardCommands().size();
    CDialogScript script;
    // Cancelling dialog 228 writes no card and stores no WrtRecord, yet the dialog still ends
    // Accepted.
    script.Cancel();
    Press(*dialog, 1132);
    EXPECT_EQ(script.Seen(), QStringList{"dlg228 选择补卡背景情况"});
    EXPECT_EQ(CardCommands().size(), runs) << "nothing is written";
    EXPECT_EQ(fresh.Count("select * from WrtRecord"), 0);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(CardWriteDialogTest, ClearAndPortTestFollowTheCardType)
{
    PutCard(QStringLiteral("04"), kMeter, 1, 50, 100, 150, 50);
    auto dialog = Open(QStringLiteral("取消授权"));
    // Clearing first runs on the default infrared type (family 1, "0 1 1 1 00"), then on IC ("0 2
    // 1 1 00"). The port test that follows also uses family 2.
    Press(*dialog, 1134);
    ChooseCardType(*dialog, kIc);
    Press(*dialog, 1134);
    Press(*dialog, 1162);
    EXPECT_EQ(sink.Texts(), QStringList{"与写卡机通讯正常！"});
    EXPECT_EQ(CardCommands(), (QStringList{"0 1 1 1 00", "0 2 1 1 00", "0 2 1 1 20"}));
    // A FAIL reply to the port test produces the not-normal message.
    sim.QueueReply(QStringLiteral("FAIL!"));
    Press(*dialog, 1162);
    EXPECT_EQ(sink.Texts(), QStringList{"与写卡机通讯不正常！"});
}

// An opening or a replacement top-up of this dialog whose confirmation was
// never stored (the card written, the row left 待写): reading its card here
// offers it for settling, confirms it and takes its payment on the balance
// as it is now. A card that shows another write leaves the row as it is.
TEST_F(CardWriteDialogTest, AReadSettlesAnOpeningOrAReplacementTopUpTheCardShows)
{
    const struct
    {
        const char* opMode;
        int wrtNum;
        // Opening pairs write count 0 with card code 01, and 补卡充值2 pairs write count 2 with code
        // 03.
        const char* code;
    } cases[] = {{"开户", 0, "01"}, {"补卡充值2", 2, "03"}};
    // With printing turned off, the single confirmation scripted below is the only dialog
    // expected.
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    AddImage(kMeter, 1, 50, 150);
    AddBalance(QStringLiteral("C001"), 12.5, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opMode);
        // Each case starts from a balance of 12.50, no pay or write records, and a last write of
        // index 1.
        exec(QStringLiteral("delete from WrtRecord"));
        exec(QStringLiteral("delete from ClientPay"));
        exec(QStringLiteral("update CliBalance set ThisBalance = 12.5"));
        exec(QStringLiteral("update PreLastWrt set WrtIndex = 1, WrtNum = 1, WrtValue = 50"));
        // The pending row has 100 kWh at 0.52 for a fee of 52, State 待写, and the case's write
        // count and mode.
        exec(KvFormatSql("insert into WrtRecord values(100000010, '%s', 1, 100, '800', 30, 20, %d, 1, 100, 0, 250, "
                         "0, 100, 0, 0, 0.52, 52, 0, 0, 0, '%s', '待写', '01', '2026-12-05 10:00:00')",
                         kMeter, c.wrtNum, QString::fromUtf8(c.opMode)));

        // Another write on the card: nothing is offered, the row stays.
        PutCard(QString::fromUtf8(c.code), kMeter, c.wrtNum, 90, 0, 250, 100);
        {
            auto dialog = Open(QStringLiteral("电表开户"));
            Press(*dialog, 1135);
            EXPECT_TRUE(sink.Texts().filter(QStringLiteral("尚未结算")).isEmpty());
        }
        EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QStringLiteral("待写"));

        // This time the value, 100, and the write count both match the pending row.
        PutCard(QString::fromUtf8(c.code), kMeter, c.wrtNum, 100, 0, 250, 100);
        auto dialog = Open(QStringLiteral("电表开户"));
        CDialogScript script;
        // The one scripted reply accepts the payment offer; Exhausted shows that nothing else
        // asked.
        script.Confirm(); // the payment
        Press(*dialog, 1135);
        EXPECT_TRUE(script.Exhausted());
        ASSERT_FALSE(sink.Texts().isEmpty());
        EXPECT_TRUE(sink.Texts().first().startsWith(QStringLiteral("该卡上有一次写卡尚未结算")));
        EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QStringLiteral("收讫"));
        // 100 kWh at 0.52 on a balance of 12.50.
        EXPECT_EQ(fresh.Value("select printf('%.2f,%.2f,%.2f,%.2f', TotFee, RealPay, ThisBalance, LastBalance) "
                              "from ClientPay where WrtIndex = 100000010"),
                  QStringLiteral("52.00,39.50,0.00,12.50"));
        // After settling, the meter's last write points at the settled row and the card's write
        // count.
        EXPECT_EQ(
            fresh.Value(KvFormatSql("select WrtIndex || ',' || WrtNum from PreLastWrt where MeterNo = '%s'", kMeter)),
            QStringLiteral("100000010,%1").arg(c.wrtNum));
    }
}

} // namespace
