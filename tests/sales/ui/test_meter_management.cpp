// The meter management of a user (电表管理) against the card tool and carrier
// stand-ins: its buttons, the carrier steps of adding, modifying, deleting and
// removing a meter, and the dialogs it opens for one meter.

#include "CCardWriteDlg.h"
#include "CCliPreEditDlg.h"
#include "CCliPreListDlg.h"
#include "CCliSubListDlg.h"
#include "CClientListDlg.h"
#include "CMainFrame.h"
#include "CSaleDlg.h"
#include "KvRemotePayments.h"
#include "KvSaleOpenItems.h"
#include "KvSalesCommands.h"
#include "MeterCardTest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

namespace {

const QString kNew = QStringLiteral("00007777");

class MeterManagementTest : public MeterCardTest
{
protected:
    void SetUp() override
    {
        MeterCardTest::SetUp();
        GetCurrentOperator()->SetRights(QVector<int>{117, 210, 214, 215, 216, 217, 218, 219, 220, 222});
        AddClient(QStringLiteral("C001"), QStringLiteral("李四"));
        AddClient(QStringLiteral("C002"), QStringLiteral("王五"));
        exec(QStringLiteral("update PreModel set SortIndex = 0 where ModelId = 'QM-H1'"));
    }

    // The dialog of user C001, shown as the archive leaves it.
    std::unique_ptr<CCliPreListDlg> Open(const QString& clientNo = QStringLiteral("C001"))
    {
        m_user = m_users.FindByClientNo(clientNo);
        auto dialog = std::make_unique<CCliPreListDlg>(nullptr, QStringLiteral("电表管理"));
        dialog->m_pClient = m_user;
        dialog->m_strClientNo = clientNo;
        dialog->m_strClientName = m_user ? m_user->GetClientName() : QString();
        dialog->show();
        sink.Clear();
        return dialog;
    }
    void Select(CCliPreListDlg& dialog, const QString& meterNo)
    {
        CKvExtList2* list = dialog.GetListCtrl();
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 0) == meterNo)
                list->SelectRow(row);
    }
    void Press(CCliPreListDlg& dialog, int id)
    {
        sink.Clear();
        MouseClick(Button(dialog, id));
    }
    static QStringList Meters(CCliPreListDlg& dialog) { return Rows(dialog, 1098); }
    int CurrentRows(const QString& meterNo)
    {
        return fresh.Count(
            KvFormatSql("select * from CliPre where MeterNo = '%s' and EndDate = '2050-12-31'", meterNo));
    }
    // The meter dialog answered with a type and a number.
    static CModalScript::Action EnterMeter(const QString& meterNo)
    {
        return [meterNo](QWidget* dialog) {
            auto* model = dialog->findChild<QComboBox*>(QStringLiteral("c1111"));
            ASSERT_NE(model, nullptr);
            model->setCurrentIndex(model->findText(QStringLiteral("QM-H1")));
            CModalScript::Type(dialog, 1105, meterNo);
            CModalScript::Click(dialog, 1000);
        };
    }

    // User C001's meter (row 1) whose card was sold on after a 校园退费
    // (its image that write 2), a paid sale of write 1, and, unless `state` is
    // empty, row kOpen of the meter in that state: write `wrtNum` of `opMode`
    // charging `fee`, holding remote payment 77 (30.00) when `remote`.
    void AddMeterWith(const QString& state, const QString& opMode = QStringLiteral("正常充值"), int wrtNum = 3,
                      double fee = 26, bool remote = false)
    {
        for (const char* table : {"CliPre", "PrePrice", "WrtRecord", "ClientPay", "PreLastWrt", "WrtRemotePay"})
            exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(table)));
        AddMeter(1, QStringLiteral("C001"), kMeter);
        // Values the meter dialog takes back unchanged.
        SetModel(1, QStringLiteral("QM-H1"));
        exec(QStringLiteral("update CliPre set LimitValue = '20', Ct = 1, Pt = 1, MeterLevel = '二级'"));
        AddImage(kMeter, 2, 0, 100, QStringLiteral("校园退费"));
        AddSale(100000001, 1, kMeter, 1, 50, 26);
        if (state.isEmpty())
            return;
        AddSale(kOpen, 1, kMeter, wrtNum, 50, fee, QStringLiteral("01"), QString());
        exec(KvFormatSql("update WrtRecord set State = '%s', OpMode = '%s' where WrtIndex = %d", state, opMode, kOpen));
        if (remote)
            exec(QStringLiteral("insert into WrtRemotePay values(%1, 77, 30)").arg(kOpen));
    }
    // What the rows of the meter hold: its current rows, its sales and their
    // states, payments and remote payments.
    QString MeterRows()
    {
        return QStringLiteral("%1 current, sales %2, paid %3, remote %4")
            .arg(CurrentRows(kMeter))
            .arg(fresh.Value("select group_concat(WrtNum || ' ' || State, '; ') from (select * from WrtRecord "
                             "order by WrtIndex)"))
            .arg(fresh.Count("select * from ClientPay"))
            .arg(fresh.Count("select * from WrtRemotePay"));
    }
    // 修改配表 of the selected meter changing only its remark: a new row of
    // the meter.
    void ChangeRemark(CCliPreListDlg& dialog)
    {
        CDialogScript modify;
        modify.Then([](QWidget* widget) {
            auto* edit = widget->findChild<QPlainTextEdit*>(QStringLiteral("c1014"));
            ASSERT_NE(edit, nullptr);
            edit->setPlainText(QStringLiteral("换表箱"));
            CModalScript::Click(widget, 1000);
        });
        Press(dialog, 1025);
        EXPECT_TRUE(modify.Exhausted());
    }
    // The carrier pauses the meter when asked.
    void CarrierHoldsMeter()
    {
        QFile registry(QDir(fresh.AppDir()).filePath(QStringLiteral("PondrakeMeters.txt")));
        ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
        registry.write("00001234 在用\n");
    }

    // User C001's meter on a multiplier of 1 whose card (write 1 of 50, 150
    // bought, 50 left) is in the reader, refunded through the meter dialog's
    // button; the payout cannot be stored and the cashier gives up: the
    // refund is recorded (row kOpen), its payout open.
    void RefundWithPayoutLeftOpen(CCliPreListDlg& dialog)
    {
        AddMeter(1, QStringLiteral("C001"), kMeter);
        exec(QStringLiteral("update PreModel set InnerMul = 1"));
        exec(QStringLiteral("update CliPre set Ct = 1, Pt = 1, TTWaste = 0, TLWaste = 0"));
        exec(QStringLiteral("update SysPara set WrtIndex = 10, WrtPriceIndex = 10, PayIndex = 10"));
        GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
        AddImage(kMeter, 1, 50, 150);
        AddSale(100000001, 1, kMeter, 1, 50, 26);
        AddBalance(QStringLiteral("C001"), 12.5, 3);
        PutCard(QStringLiteral("04"), kMeter, 1, 50, 100, 150, 50);
        dialog.FillList();
        exec(QStringLiteral("create trigger Fail before insert on ClientPay begin select raise(abort, 'no'); end"));
        CDialogScript refund;
        refund
            .Then([this](QWidget* widget) {
                auto& sale = *static_cast<CSaleDlg*>(widget);
                CardType(sale)->setCurrentIndex(CardType(sale)->findText(QStringLiteral("红外遥控卡")));
                MouseClick(Button(sale, 1135)); // yes to a card without refund mark
                sink.QueueAnswer(IDYES);        // the breakdown
                sink.QueueAnswer(IDNO);         // the payout not stored: not again
                MouseClick(Button(sale, 1132));
                CModalScript::Click(widget, 1001);
            })
            .Confirm()  // no transformer loss
            .Confirm(); // the payout as shown
        Press(dialog, 1118);
        EXPECT_TRUE(refund.Exhausted());
        exec(QStringLiteral("drop trigger Fail"));
        ASSERT_EQ(fresh.Value("select OpMode || ',' || State from WrtRecord where WrtIndex = 100000010"),
                  QStringLiteral("返卡退费,写卡成功"))
            << sink.Texts().join(u'|').toStdString();
        ASSERT_EQ(fresh.Value("select OpMode from PreLastWrt"), QStringLiteral("返卡退费"));
        ASSERT_EQ(fresh.Count("select * from ClientPay where WrtIndex = 100000010"), 0);
    }
    // What the open payout of row kOpen pays back, as the meter dialog names
    // it: the row's own figure nets the balance the household holds now
    // (12.50, left as it was when the payout failed), as its payout pays it.
    double OpenPayoutAmount()
    {
        const double own =
            fresh.Value("select Fee + PrePay + SubFee + FixFee from WrtRecord where WrtIndex = 100000010").toDouble();
        const double balance = fresh.Value("select ThisBalance from CliBalance where ClientNo = 'C001'").toDouble();
        EXPECT_DOUBLE_EQ(balance, 12.5);
        return balance - own;
    }
    QString OpenPayout()
    {
        return QStringLiteral("退回电量：50\n\n该次退费应退款：%1元（按用户现在的余额12.50元计算）")
            .arg(QString::asprintf("%0.2f", OpenPayoutAmount()));
    }

    static constexpr int kOpen = 100000010;
    CClientList m_users;
    CClient* m_user = nullptr;
};

TEST_F(MeterManagementTest, TheArchiveButtonOpensTheUsersMeters)
{
    AddMeter(1, QStringLiteral("C001"), kMeter);
    AddMeter(2, QStringLiteral("C001"), QStringLiteral("00000055"));
    exec(QStringLiteral("update CliPre set MeterLevel = '一级', SuperNo = '00000001', Descrip = '楼道' "
                        "where CliPreIndex = 1"));
    CMainFrame frame;
    InstallSalesCommands(frame);
    GetCurrentOperator()->SetRights(QVector<int>{211});
    CClientList users;
    users.LoadByNoPrefix(QStringLiteral("C00"));
    CClientListDlg archive(nullptr, QStringLiteral("维护档案"));
    archive.m_pClientList = &users;
    archive.show();
    archive.GetListCtrl()->SelectRow(0);

    CDialogScript script;
    script.Then([&](QWidget* widget) {
        auto& dialog = *static_cast<CCliPreListDlg*>(widget);
        EXPECT_EQ(dialog.m_pOwner, &archive);
        EXPECT_EQ(dialog.m_pClient, users.At(0));
        EXPECT_EQ(Control<QLineEdit>(dialog, 1002)->text(), QStringLiteral("C001"));
        EXPECT_EQ(Control<QLineEdit>(dialog, 1009)->text(), QStringLiteral("李四"));
        EXPECT_EQ(Meters(dialog), (QStringList{"00000055|M1|||", "00001234|M1|一级|00000001|楼道"}));
        EXPECT_EQ(dialog.GetListCtrl()->GetSelectedRow(), 1);
        // Without the rights only the free buttons work.
        for (int id : {1024, 1025, 1171, 1001})
            EXPECT_TRUE(Button(dialog, id)->isEnabled()) << id;
        for (int id : {1026, 1167, 1118, 1125, 1151, 1126, 1121, 1127, 1027})
            EXPECT_FALSE(Button(dialog, id)->isEnabled()) << id;
        MouseClick(Button(dialog, 1001));
    });
    MouseClick(Button(archive, 1120));
    EXPECT_EQ(script.Seen(), QStringList{"dlg159 电表管理"});
    CClientListDlg::SetMeterDialogOpener(nullptr);
}

TEST_F(MeterManagementTest, EveryMeterButtonWantsASelectedMeter)
{
    auto dialog = Open();
    ASSERT_EQ(dialog->GetListCtrl()->GetItemCount(), 0);
    const struct
    {
        int id;
        const char* message;
    } cases[] = {
        {1025, "请选择表计!"},
        {1026, "请选择电表!"},
        {1118, "请选择电表！"},
        {1027, "请选择电表！"},
        {1125, "请选择预付费电表！"},
        {1126, "请选择预付费电表！"},
        {1151, "请选择预付费电表！"},
        {1171, "请选择预付费电表！"},
        {1167, "请选择预付费电表！"},
        {1121, "请选择红外预付费电表！"},
        {1127, "请选择红外预付费电表！"},
    };
    for (const auto& c : cases) {
        Press(*dialog, c.id);
        EXPECT_EQ(sink.Texts(), QStringList{QString::fromUtf8(c.message)}) << c.id;
    }
}

// The carrier already knows the number: it is enabled again ("启用"), and the
// meter is saved with a fresh card image and reading base.
TEST_F(MeterManagementTest, AddingAKnownNumberEnablesItAtTheCarrier)
{
    AddMeter(1, QStringLiteral("C001"), kMeter);
    QFile registry(QDir(fresh.AppDir()).filePath(QStringLiteral("PondrakeMeters.txt")));
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    registry.write(QStringLiteral("%1 停用\n").arg(kNew).toUtf8());
    registry.close();
    // An old image of the number is overwritten by a fresh one.
    AddImage(kNew, 5, 50, 500, QStringLiteral("返卡退费"));

    auto dialog = Open();
    CDialogScript script;
    script.Then([&](QWidget* widget) {
        auto* edit = static_cast<CCliPreEditDlg*>(widget);
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("增加电表"));
        EXPECT_EQ(edit->m_strClientNo, QStringLiteral("C001"));
        EXPECT_EQ(edit->m_strClientName, QStringLiteral("李四"));
        EXPECT_EQ(Control<QLineEdit>(*edit, 1105)->text(), QStringLiteral("C001"));
        EnterMeter(kNew)(widget);
    });
    Press(*dialog, 1024);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(", ").toStdString();

    const QStringList carrier = Carrier();
    ASSERT_EQ(carrier.size(), 2);
    EXPECT_TRUE(carrier[0].startsWith(QStringLiteral("PondrakeToTmp meter=00007777 client=C001 name=李四 "
                                                     "address=李四路1号 kind=单功预付 ctpt=1 level=2 super=")))
        << carrier[0].toStdString();
    EXPECT_TRUE(carrier[0].endsWith(QStringLiteral("=> -5")));
    EXPECT_TRUE(carrier[1].endsWith(QStringLiteral("status=启用 => 1")));
    EXPECT_EQ(CarrierMeters(fresh.AppDir()), QStringList{"00007777 启用"});

    EXPECT_EQ(fresh.Value("select CliPreIndex from CliPre where MeterNo = '00007777'"), "100");
    EXPECT_EQ(fresh.Value("select PriceNo from PrePrice where CliPreIndex = 100"), "P1");
    EXPECT_EQ(fresh.Value("select WrtNum || '|' || OpMode || '|' || VNo from PreLastWrt where MeterNo = '00007777'"),
              "-1||90007777");
    EXPECT_EQ(fresh.Value("select ThisRead from HandReadBase where MeterNo = '00007777'"), "-1");
    EXPECT_EQ(Meters(*dialog).last().section(u'|', 0, 1), QStringLiteral("00007777|QM-H1"));
    EXPECT_EQ(dialog->GetListCtrl()->GetSelectedRow(), 1);
}

TEST_F(MeterManagementTest, ANumberInUseBringsTheDialogBackAndTheCarrierRefusalSavesNothing)
{
    AddMeter(1, QStringLiteral("C002"), kMeter);
    auto dialog = Open();
    CDialogScript script;
    script.Then(EnterMeter(kMeter)).Then([&](QWidget* widget) {
        // The number just entered is shown again.
        EXPECT_EQ(Control<QLineEdit>(*widget, 1105)->text(), kMeter);
        CModalScript::Click(widget, 1021);
    });
    Press(*dialog, 1024);
    EXPECT_EQ(sink.Texts(), QStringList{"表计编号重复！"});
    EXPECT_TRUE(Carrier().isEmpty());

    ForceCarrierAnswers(fresh.AppDir(), {"PondrakeToTmp -1"});
    script.Then(EnterMeter(kNew));
    Press(*dialog, 1024);
    EXPECT_TRUE(sink.Texts().isEmpty());
    EXPECT_EQ(Carrier().size(), 1);
    EXPECT_EQ(fresh.Count("select * from CliPre where MeterNo = '00007777'"), 0);
    EXPECT_EQ(fresh.Count("select * from PreLastWrt"), 0);
    EXPECT_EQ(dialog->GetListCtrl()->GetItemCount(), 0);
}

// A save that fails is rolled back, and the carrier forgets the meter it had
// just taken.
TEST_F(MeterManagementTest, AFailedSaveHasTheCarrierForgetTheMeter)
{
    AddMeter(1, QStringLiteral("C001"), kMeter);
    exec(QStringLiteral("update SysPara set CliPreIndex = 1")); // the key is taken
    auto dialog = Open();
    CDialogScript script;
    script.Then(EnterMeter(kNew));
    Press(*dialog, 1024);
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_EQ(sink.Messages().front().caption, QStringLiteral("错误"));
    const QStringList carrier = Carrier();
    ASSERT_EQ(carrier.size(), 2);
    EXPECT_EQ(carrier[1], QStringLiteral("DeleteMeterInfoFromTmp 00007777 => 1"));
    EXPECT_TRUE(CarrierMeters(fresh.AppDir()).isEmpty());
    EXPECT_EQ(fresh.Count("select * from CliPre"), 1);
    EXPECT_EQ(fresh.Count("select * from PreLastWrt"), 0);
    EXPECT_EQ(fresh.Count("select * from HandReadBase"), 0);
    EXPECT_EQ(Meters(*dialog).size(), 1);
}

TEST_F(MeterManagementTest, ModifyingWithoutAChangeAsksNoCarrierAndAChangeIsANewVersion)
{
    AddMeter(1, QStringLiteral("C001"), QStringLiteral("00000055"));
    AddMeter(2, QStringLiteral("C001"), kMeter);
    SetModel(1, QStringLiteral("QM-H1"));
    SetModel(2, QStringLiteral("QM-H1"));
    exec(QStringLiteral("update CliPre set LimitValue = '20', Ct = 1, Pt = 1, MeterLevel = '二级'"));
    auto dialog = Open();
    Select(*dialog, QStringLiteral("00000055"));
    CDialogScript script;
    script.Then([](QWidget* widget) {
        EXPECT_EQ(widget->windowTitle(), QStringLiteral("修改配表"));
        CModalScript::Click(widget, 1000);
    });
    Press(*dialog, 1025);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_TRUE(Carrier().isEmpty());
    EXPECT_EQ(fresh.Count("select * from CliPre"), 2);

    // A refusal of the carrier changes nothing.
    ForceCarrierAnswers(fresh.AppDir(), {"EditMeterInfoFromCarrier 0"});
    const auto describe = [](QWidget* widget) {
        auto* edit = widget->findChild<QPlainTextEdit*>(QStringLiteral("c1014"));
        ASSERT_NE(edit, nullptr);
        edit->setPlainText(QStringLiteral("换表箱"));
        CModalScript::Click(widget, 1000);
    };
    script.Then(describe);
    Press(*dialog, 1025);
    EXPECT_EQ(fresh.Count("select * from CliPre"), 2);

    script.Then(describe);
    Press(*dialog, 1025);
    EXPECT_TRUE(Carrier().last().endsWith(QStringLiteral("status=0 => 1"))) << Carrier().last().toStdString();
    EXPECT_EQ(fresh.Count("select * from CliPre where MeterNo = '00000055'"), 2);
    EXPECT_EQ(fresh.Value("select Descrip from CliPre where MeterNo = '00000055' and EndDate = '2050-12-31'"),
              "换表箱");
    EXPECT_EQ(fresh.Value("select EndDate from CliPre where CliPreIndex = 1"), "2026-12-09");
    // The row keeps its place and stays selected.
    EXPECT_EQ(Meters(*dialog).first(), QStringLiteral("00000055|QM-H1|二级||换表箱"));
    EXPECT_EQ(dialog->GetListCtrl()->GetSelectedRow(), 0);
    EXPECT_EQ(dialog->GetMeterList().GetCount(), 2);
}

// The losses are shown with 2 decimals; a change of the remark alone keeps
// them as stored in the new version, and a loss typed anew is taken as typed.
TEST_F(MeterManagementTest, AModifyKeepsTheStoredLossesItDidNotTouch)
{
    AddMeter(1, QStringLiteral("C001"), QStringLiteral("00000055"));
    SetModel(1, QStringLiteral("QM-H1"));
    exec(QStringLiteral("update CliPre set LimitValue = '20', Ct = 1, Pt = 1, MeterLevel = '二级', "
                        "TLWaste = 1.125, TTWaste = 2.0625"));
    auto dialog = Open();
    const auto modify = [&](const std::function<void(QWidget*)>& change) {
        Select(*dialog, QStringLiteral("00000055"));
        CDialogScript script;
        script.Then([&](QWidget* widget) {
            change(widget);
            CModalScript::Click(widget, 1000);
        });
        Press(*dialog, 1025);
        EXPECT_TRUE(script.Exhausted());
        return fresh.Value("select TLWaste || ' ' || TTWaste from CliPre where EndDate = '2050-12-31'");
    };
    EXPECT_EQ(modify([](QWidget* widget) {
                  EXPECT_EQ(widget->findChild<QLineEdit*>(QStringLiteral("c1022"))->text(), QStringLiteral("1.13"));
                  EXPECT_EQ(widget->findChild<QLineEdit*>(QStringLiteral("c1023"))->text(), QStringLiteral("2.06"));
                  widget->findChild<QPlainTextEdit*>(QStringLiteral("c1014"))->setPlainText(QStringLiteral("换表箱"));
              }),
              QStringLiteral("1.125 2.0625"));
    EXPECT_EQ(fresh.Count("select * from CliPre"), 2);
    EXPECT_EQ(modify([](QWidget* widget) { CModalScript::Type(widget, 1022, QStringLiteral("1.5")); }),
              QStringLiteral("1.5 2.0625"));
}

// Deleting takes the meter's sales with their payments and shares, its price
// mix, every version, its card image and its readings, and nothing of
// another meter.
TEST_F(MeterManagementTest, DeletingAMeterTakesItsSalesAndReadings)
{
    AddMeter(1, QStringLiteral("C001"), kMeter);
    AddMeter(2, QStringLiteral("C001"), kOther);
    exec(QStringLiteral("insert into CliPre select 3, ClientNo, MeterNo, ModelId, Ct, Pt, PrePayRate, TTWaste, "
                        "TLWaste, MeterLevel, SuperNo, LimitValue, AlarmShold, CloseShold, Pulses, OutState, Descrip, "
                        "State, OperatorNo, '2019-01-01', '2019-12-31', ModiTime from CliPre where CliPreIndex = 1"));
    for (const auto& [wrtIndex, cliPreIndex, meterNo] :
         {std::tuple{100000001, 1, kMeter}, {100000002, 3, kMeter}, {100000003, 2, kOther}}) {
        AddSale(wrtIndex, cliPreIndex, meterNo, 1, 50, 26);
        exec(KvFormatSql("insert into WrtPrice values(%d, %d, 1, 100)", wrtIndex, wrtIndex));
    }
    for (const QString& meterNo : {kMeter, kOther}) {
        AddImage(meterNo, 1, 50, 50);
        exec(KvFormatSql("insert into HandReadBase values('%s', 1, 2, '2026-11-01', '2026-12-01')", meterNo));
        exec(KvFormatSql("insert into HandRead values(%d, '%s', 1, 1, 2, 1, 1, '2026-11-01', '2026-12-01')",
                         meterNo == kMeter ? 1 : 2, meterNo));
    }
    auto dialog = Open();
    Select(*dialog, kMeter);
    sink.QueueAnswer(IDNO);
    Press(*dialog, 1026);
    EXPECT_EQ(sink.Texts(), QStringList{"删除电表将把该电表的售电数据一起删除，确实要删除电表吗？"});
    EXPECT_TRUE(Carrier().isEmpty());

    sink.QueueAnswer(IDYES);
    Press(*dialog, 1026);
    EXPECT_EQ(Carrier(), QStringList{"DeleteMeterFromCarrier 00001234 => 0"});
    const struct
    {
        const char* table;
        int left;
    } tables[] = {{"CliPre", 1},    {"PrePrice", 1},   {"WrtRecord", 1},    {"WrtPrice", 1},
                  {"ClientPay", 1}, {"PreLastWrt", 1}, {"HandReadBase", 1}, {"HandRead", 1}};
    for (const auto& t : tables)
        EXPECT_EQ(fresh.Count(QStringLiteral("select * from %1").arg(QLatin1String(t.table))), t.left) << t.table;
    EXPECT_EQ(fresh.Value("select MeterNo from PreLastWrt"), kOther);
    EXPECT_EQ(fresh.Value("select WrtIndex from ClientPay"), "100000003");
    EXPECT_EQ(Meters(*dialog).size(), 1);
    EXPECT_EQ(dialog->GetListCtrl()->GetSelectedRow(), 0);

    // A meter with sub-meter rows, even closed ones, is kept.
    AddSubMeter(1, kOther, QStringLiteral("00005678_1"));
    exec(QStringLiteral("update CliSub set EndDate = '2026-01-01'"));
    Press(*dialog, 1026);
    EXPECT_EQ(sink.Texts(), QStringList{"该电表已有附表，请先删除附表！"});
    EXPECT_EQ(sink.Messages().front().style & MB_ICONINFORMATION, MB_ICONINFORMATION);
    EXPECT_EQ(CurrentRows(kOther), 1);
}

// Sales of the meter still owed (recorded as written, never paid) go with it
// when its configuration is deleted: the question names each before asking;
// a paid sale and another meter's owed one are not named. No keeps them all.
TEST_F(MeterManagementTest, DeletingAMeterNamesEverySaleOfItStillOwed)
{
    const QString question = QStringLiteral("删除电表将把它们一起删除，以后读卡不能再结算，也不能再收取或退还其款项！"
                                            "\n\n删除电表将把该电表的售电数据一起删除，确实要删除电表吗？");
    const QString owed =
        QStringLiteral("一次售电尚未收款（卡已写入，售电已记入数据库，但没有收款），读该表的卡时收款：\n\n");
    const QString first =
        QStringLiteral("写卡时间：2026-12-03 10:00:00\n\n写卡次数：2\n\n写卡量：50\n\n该次售电金额：26.00元");
    const QString second =
        QStringLiteral("写卡时间：2026-12-04 10:00:00\n\n写卡次数：3\n\n写卡量：40\n\n该次售电金额：20.80元");
    AddMeter(1, QStringLiteral("C001"), kMeter);
    AddMeter(2, QStringLiteral("C001"), kOther);
    AddSale(100000001, 1, kMeter, 1, 50, 26);
    AddSale(100000003, 2, kOther, 2, 50, 26, QStringLiteral("01"), QString());
    exec(QStringLiteral("update WrtRecord set State = '写卡成功' where WrtIndex = 100000003"));
    const struct
    {
        const char* name;
        int owed; // sales 2 and 3 of the meter added unpaid
        QString asked;
    } cases[] = {
        {"one owed", 1, QStringLiteral("该电表有1项尚未结清：\n\n") + owed + first + QStringLiteral("\n\n") + question},
        {"two owed", 2,
         QStringLiteral("该电表有2项尚未结清：\n\n") + owed + first + QStringLiteral("\n\n") + owed + second +
             QStringLiteral("\n\n") + question},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from WrtRecord where WrtIndex in (100000004, 100000005)"));
        AddSale(100000004, 1, kMeter, 2, 50, 26, QStringLiteral("01"), QString());
        if (c.owed == 2)
            AddSale(100000005, 1, kMeter, 3, 40, 20.8, QStringLiteral("01"), QString());
        exec(QStringLiteral("update WrtRecord set State = '写卡成功' where WrtIndex in (100000004, 100000005)"));
        auto dialog = Open();
        Select(*dialog, kMeter);
        sink.Clear();
        sink.QueueAnswer(IDNO);
        Press(*dialog, 1026);
        EXPECT_EQ(sink.Texts(), QStringList{c.asked});
        EXPECT_EQ(fresh.Count("select * from WrtRecord"), 2 + c.owed);
        EXPECT_TRUE(Carrier().isEmpty());
    }
}

TEST_F(MeterManagementTest, RemovingWantsARefundedCardAndTheCarriersPause)
{
    AddMeter(1, QStringLiteral("C001"), kMeter);
    AddImage(kMeter, 2, 50, 100);
    auto dialog = Open();
    Press(*dialog, 1167);
    EXPECT_EQ(sink.Texts(), QStringList{"请对该表执行返卡退费操作！"});

    exec(QStringLiteral("update PreLastWrt set OpMode = '校园退费'"));
    AddSubMeter(1, kMeter, QStringLiteral("00001234_1"));
    Press(*dialog, 1167);
    EXPECT_EQ(sink.Texts(), QStringList{"请先拆除与该表相关的附表！"});

    exec(QStringLiteral("update CliSub set EndDate = '2026-01-01'"));
    QFile registry(QDir(fresh.AppDir()).filePath(QStringLiteral("PondrakeMeters.txt")));
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    registry.write("00001234 在用\n");
    registry.close();
    ForceCarrierAnswers(fresh.AppDir(), {"PauseMeterFromCarrier 0"});
    sink.QueueAnswer(IDYES);
    Press(*dialog, 1167);
    EXPECT_EQ(sink.Texts(), (QStringList{"确实要拆除该表吗？", "载波软件停用失败！"}));
    EXPECT_EQ(CurrentRows(kMeter), 1);
    EXPECT_EQ(Meters(*dialog).size(), 1);

    sink.QueueAnswer(IDYES);
    Press(*dialog, 1167);
    EXPECT_EQ(Carrier().last(), QStringLiteral("PauseMeterFromCarrier 00001234 停用 => 1"));
    EXPECT_EQ(CarrierMeters(fresh.AppDir()), QStringList{"00001234 停用"});
    EXPECT_EQ(CurrentRows(kMeter), 0);
    EXPECT_EQ(fresh.Value("select EndDate from CliPre where CliPreIndex = 1"), "2026-12-10");
    EXPECT_EQ(Meters(*dialog).size(), 0);
}

// The refund runs the sales dialog for the meter; the user takes over the
// balance it leaves only when it is this user's.
TEST_F(MeterManagementTest, TheRefundHandsOnlyThisUsersBalanceBack)
{
    AddMeter(1, QStringLiteral("C001"), kMeter);
    AddImage(kMeter, 2, 50, 100);
    AddBalance(QStringLiteral("C001"), 12.5, 3);
    CClientList users;
    users.LoadByNoPrefix(QStringLiteral("C001"));
    CClientListDlg archive(nullptr, QStringLiteral("维护档案"));
    archive.m_pClientList = &users;
    archive.show();
    archive.GetListCtrl()->SelectRow(0);

    auto dialog = Open();
    dialog->m_pClient = users.At(0);
    dialog->m_pOwner = &archive;
    const auto leave = [](const QString& clientNo, double balance) {
        return [clientNo, balance](QWidget* widget) {
            auto* sale = static_cast<CSaleDlg*>(widget);
            EXPECT_EQ(sale->GetCaption(), QStringLiteral("返卡退费"));
            EXPECT_EQ(sale->m_strRefundMeterNo, QStringLiteral("00001234"));
            sale->m_Balance.SetClientNo(clientNo);
            sale->m_Balance.SetThisBalance(balance);
            CModalScript::Click(widget, 1001);
        };
    };
    CDialogScript script;
    script.Then(leave(QStringLiteral("C002"), 99))
        .Then(leave(QString(), 0))
        .Then(leave(QStringLiteral("C001"), 40))
        .Then(leave(QStringLiteral("C001"), 40));
    for (const char* shown : {"12.50", "12.50", "40.00"}) {
        Press(*dialog, 1118);
        EXPECT_EQ(archive.GetListCtrl()->GetItemText(0, 9), QString::fromUtf8(shown));
    }
    EXPECT_EQ(script.Seen(), QStringList(3, QStringLiteral("dlg167 返卡退费")));
    EXPECT_EQ(fresh.Value("select ThisBalance from CliBalance"), "12.5") << "nothing is written";

    exec(QStringLiteral("update PreLastWrt set OpMode = '返卡退费'"));
    Press(*dialog, 1118);
    EXPECT_EQ(sink.Texts(), QStringList{"该卡已退费！"});

    // After a 校园退费 the button still opens the sales dialog (its card,
    // with refund mark, sold on there as a continued use); a second refund is
    // refused by the write itself.
    exec(QStringLiteral("update PreLastWrt set OpMode = '校园退费'"));
    sink.Clear();
    Press(*dialog, 1118);
    EXPECT_TRUE(sink.Texts().isEmpty()) << sink.Texts().join(u'|').toStdString();
    EXPECT_EQ(script.Seen(), QStringList(4, QStringLiteral("dlg167 返卡退费")));
}

// A write of the meter left open (its card written, the confirmation never
// stored) or recorded and never paid; then its remark is changed with
// 修改配表, which makes a new row of the meter. The next read of the card in
// the sales dialog still finds the write, settles or collects it, once.
TEST_F(MeterManagementTest, AWriteOfTheMeterIsSettledAtTheReadAfterItsArchiveChanged)
{
    const struct
    {
        const char* state;
        const char* offer;
    } cases[] = {
        {"待写", "该卡上有一次写卡尚未结算"},
        {"写卡成功", "该卡上有一次售电尚未收款"},
    };
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    // The meter's first row, clear of the keys 修改配表 draws.
    int row = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        for (const char* table : {"CliPre", "PrePrice", "WrtRecord", "ClientPay", "PreLastWrt", "CliBalance"})
            exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(table)));
        AddMeter(++row, QStringLiteral("C001"), kMeter);
        SetModel(row, QStringLiteral("QM-H1"));
        exec(QStringLiteral("update CliPre set LimitValue = '20', Ct = 1, Pt = 1, MeterLevel = '二级'"));
        AddBalance(QStringLiteral("C001"), 12.5, 3);
        AddSale(100000001, row, kMeter, 1, 50, 26);
        const bool recorded = QString::fromUtf8(c.state) == QStringLiteral("写卡成功");
        AddImage(kMeter, recorded ? 2 : 1, recorded ? 100 : 50, recorded ? 250 : 150);
        exec(QStringLiteral("insert into WrtRecord values(100000009, '%1', %2, 100, '800', 30, 20, 2, 24, 100, 0, 250, "
                            "100, 150, 0, 0, 0.52, 52, 0, 0, 0, '正常充值', '%3', '01', '2026-12-05 10:00:00')")
                 .arg(kMeter)
                 .arg(row)
                 .arg(QString::fromUtf8(c.state)));

        auto meters = Open();
        Select(*meters, kMeter);
        ChangeRemark(*meters);
        ASSERT_EQ(fresh.Count(QStringLiteral("select * from CliPre where MeterNo = '%1'").arg(kMeter)), 2)
            << sink.Texts().join(u'|').toStdString();

        PutCard(QStringLiteral("03"), kMeter, 2, 100, 100, 150, 50);
        CSaleDlg sale(nullptr, QStringLiteral("售电服务"));
        sale.show();
        auto* type = sale.findChild<QComboBox*>(CKvDialog::ControlName(1153));
        ASSERT_NE(type, nullptr);
        type->setCurrentIndex(type->findText(QStringLiteral("红外遥控卡")));
        CDialogScript payment;
        payment.Confirm();
        sink.Clear();
        MouseClick(Button(sale, 1135));
        EXPECT_TRUE(payment.Exhausted());
        EXPECT_EQ(sink.Texts().filter(QString::fromUtf8(c.offer)).size(), 1) << sink.Texts().join(u'|').toStdString();
        EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000009"), QStringLiteral("收讫"));
        EXPECT_EQ(fresh.Count("select * from ClientPay where WrtIndex = 100000009"), 1);
        EXPECT_EQ(fresh.Value("select WrtIndex from PreLastWrt"),
                  recorded ? QStringLiteral("1") : QStringLiteral("100000009"));
        EXPECT_EQ(sink.Texts().filter(QStringLiteral("不一致")), QStringList())
            << sink.Texts().join(u'|').toStdString();
    }
}

TEST_F(MeterManagementTest, CardButtonsOpenTheCardDialogWithTheirOperation)
{
    AddMeter(1, QStringLiteral("C001"), kMeter);
    auto dialog = Open();
    CDialogScript script;
    const auto close = [](QWidget* widget) {
        auto* card = static_cast<CCardWriteDlg*>(widget);
        EXPECT_EQ(card->m_pMeter->GetMeterNo(), QStringLiteral("00001234"));
        EXPECT_EQ(card->m_pClient->GetClientNo(), QStringLiteral("C001"));
        CModalScript::Click(widget, 1021);
    };
    for (int id : {1125, 1126, 1121, 1127, 1151, 1171}) {
        script.Then(close);
        Press(*dialog, id);
    }
    EXPECT_EQ(script.Seen(), (QStringList{"dlg162 电表开户", "dlg162 取消授权", "dlg162 写补卡", "dlg162 写设置卡",
                                          "dlg162 附卡开户", "dlg162 写抄表卡"}));
    EXPECT_TRUE(sink.Texts().isEmpty());

    // A card already written: the opening asks first.
    AddImage(kMeter, 2, 50, 100);
    sink.QueueAnswer(IDNO);
    Press(*dialog, 1125);
    EXPECT_EQ(sink.Texts(), QStringList{"请确保已对该表进行返卡退费或已解决剩余电量问题！是否继续执行开户操作？"});

    script.Then([](QWidget* widget) {
        auto* subs = static_cast<CCliSubListDlg*>(widget);
        EXPECT_EQ(subs->GetList()->GetItemCount(), 0);
        CModalScript::Click(widget, 1050);
    });
    Press(*dialog, 1027);
    EXPECT_EQ(script.Seen().last(), QStringLiteral("dlg161 附表管理"));
}

// Replacement and setting cards are for infrared meters; a meter whose type
// is gone is refused the same way.
TEST_F(MeterManagementTest, ReplacementAndSettingCardsWantAnInfraredMeter)
{
    AddMeter(1, QStringLiteral("C001"), kMeter);
    for (const char* model : {"K1", "GONE"}) {
        SetModel(1, QString::fromUtf8(model));
        auto dialog = Open();
        for (int id : {1121, 1127}) {
            Press(*dialog, id);
            EXPECT_EQ(sink.Texts(), QStringList{"非红外表不支持该操作！"}) << model << " " << id;
        }
    }
}

// A meter whose price has no version valid today: the card dialog says so
// and never opens.
TEST_F(MeterManagementTest, ACardDialogWithoutAValidPriceDoesNotOpen)
{
    AddMeter(1, QStringLiteral("C001"), kMeter, QStringLiteral("PX"));
    auto dialog = Open();
    CDialogScript script;
    Press(*dialog, 1126);
    EXPECT_EQ(sink.Texts(), QStringList{"电价不存在！"});
    EXPECT_TRUE(script.Seen().isEmpty());
}

// A remote sale whose card was written but whose answer was lost (无应答信号,
// TIMEOUT! answered 否) may be on the household's card: 删除配表 names it
// and the remote payment it holds, and deletes that payment's row with it,
// so that the payment serves the household's next sale. Another meter's
// remote sale keeps its own.
TEST_F(MeterManagementTest, DeletingAMeterNamesItsPendingRemoteSaleAndTakesItsPayment)
{
    AddMeterWith(QStringLiteral("无应答信号"), QStringLiteral("正常充值"), 3, 26, true);
    AddMeter(2, QStringLiteral("C001"), kOther);
    AddSale(100000020, 2, kOther, 1, 50, 26, QStringLiteral("01"), QString());
    exec(QStringLiteral("update WrtRecord set State = '待写' where WrtIndex = 100000020"));
    exec(QStringLiteral("insert into WrtRemotePay values(100000020, 78, 26)"));
    auto dialog = Open();
    Select(*dialog, kMeter);
    sink.QueueAnswer(IDNO);
    Press(*dialog, 1026);
    ASSERT_EQ(sink.Texts().size(), 1);
    const QString asked = sink.Texts().first();
    EXPECT_TRUE(asked.contains(QStringLiteral("一次正常充值写卡尚未确认")) &&
                asked.contains(QStringLiteral("写卡次数：3")) &&
                asked.contains(QStringLiteral("该次售电由远程付款（付款号77，30.00元）支付。")) &&
                !asked.contains(QStringLiteral("付款号78")))
        << asked.toStdString();
    EXPECT_EQ(fresh.Count("select * from WrtRemotePay"), 2);

    sink.QueueAnswer(IDYES);
    Press(*dialog, 1026);
    EXPECT_EQ(fresh.Value("select group_concat(PayIndex) from WrtRemotePay"), QStringLiteral("78"));
    EXPECT_EQ(fresh.Count(QStringLiteral("select * from WrtRecord where MeterNo = '%1'").arg(kMeter)), 0);
    EXPECT_EQ(static_cast<int>(KvRemotePayUse(QStringLiteral("C001"), 77)), static_cast<int>(RemotePayUse::Free));
}

// A refund whose payout could not be stored leaves the card image 返卡退费:
// 拆表 is refused while the payout is open, naming it and its amount, and the
// meter stays where the refund button pays the payout out.
TEST_F(MeterManagementTest, RemovingAMeterWhoseRefundPayoutIsOpenIsRefused)
{
    auto dialog = Open();
    RefundWithPayoutLeftOpen(*dialog);
    CarrierHoldsMeter();
    sink.QueueAnswer(IDYES);
    Press(*dialog, 1167);
    ASSERT_EQ(sink.Texts().size(), 1) << sink.Texts().join(u'|').toStdString();
    const QString told = sink.Texts().first();
    EXPECT_TRUE(told.startsWith(QStringLiteral("该电表有1项尚未结清：\n\n一次返卡退费尚未付款")) &&
                told.contains(OpenPayout()) && told.endsWith(QStringLiteral("结清前不能拆表！")))
        << told.toStdString();
    EXPECT_EQ(CurrentRows(kMeter), 1);
    EXPECT_TRUE(Carrier().filter(QStringLiteral("Pause")).isEmpty());
    EXPECT_EQ(Meters(*dialog).size(), 1);
}

// The household comes back to the counter for the payout: the refund button
// names it with its amount instead of "该卡已退费！", and the read of the card
// in the refund dialog pays it out, once. The meter can be removed after.
TEST_F(MeterManagementTest, TheRefundButtonNamesAnOpenPayoutAndPaysItOut)
{
    auto dialog = Open();
    RefundWithPayoutLeftOpen(*dialog);
    const QString payout = OpenPayout();
    const double named = OpenPayoutAmount();

    // Declined: nothing opens, nothing is paid.
    sink.QueueAnswer(IDNO);
    Press(*dialog, 1118);
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_TRUE(sink.Texts().first().startsWith(QStringLiteral("该电表有一次退费尚未付款！")) &&
                sink.Texts().first().contains(payout) &&
                sink.Texts().first().endsWith(QStringLiteral("是否现在读该用户的卡，结算该次退费的款项？")))
        << sink.Texts().first().toStdString();

    CDialogScript pay;
    pay.Then([this](QWidget* widget) {
           auto& sale = *static_cast<CSaleDlg*>(widget);
           CardType(sale)->setCurrentIndex(CardType(sale)->findText(QStringLiteral("红外遥控卡")));
           MouseClick(Button(sale, 1135)); // the offer of the payout: yes
           CModalScript::Click(widget, 1001);
       })
        .Confirm(); // the payout as shown
    sink.QueueAnswer(IDYES);
    Press(*dialog, 1118);
    EXPECT_TRUE(pay.Exhausted());
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("该卡有一次退费尚未付款")).size(), 1)
        << sink.Texts().join(u'|').toStdString();
    EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QStringLiteral("收讫"));
    EXPECT_EQ(fresh.Count("select * from ClientPay where WrtIndex = 100000010 and RealPay < 0"), 1);
    // Paid out as it was named.
    EXPECT_DOUBLE_EQ(-fresh.Value("select RealPay from ClientPay where WrtIndex = 100000010").toDouble(), named);

    // Paid out once: the button says what it said before, and the meter goes.
    Press(*dialog, 1118);
    EXPECT_EQ(sink.Texts(), QStringList{"该卡已退费！"});
    CarrierHoldsMeter();
    sink.QueueAnswer(IDYES);
    Press(*dialog, 1167);
    EXPECT_EQ(sink.Texts(), QStringList{"确实要拆除该表吗？"});
    EXPECT_EQ(CurrentRows(kMeter), 0);
}

// Every action of the meter dialog on a meter walked through each open state
// its rows may hold: the action is refused with the item named and the way
// to close it, or goes on after the item was named; never silently, and no
// action leaves an item that no read can close any more.
TEST_F(MeterManagementTest, EachMeterActionMeetsWhatIsOpenOnTheMeter)
{
    const QString owedSale =
        QStringLiteral("一次售电尚未收款（卡已写入，售电已记入数据库，但没有收款），读该表的卡时收款：\n\n写卡时间："
                       "2026-12-04 10:00:00\n\n写卡次数：3\n\n写卡量：50\n\n该次售电金额：26.00元");
    const QString payout = QStringLiteral("一次校园退费尚未付款（退费已记入数据库，但款项没有记入数据库），在返卡退费中"
                                          "读该表的卡时结算：\n\n退费时间：2026-12-03 10:00:00\n\n退回电量：50\n\n"
                                          "该次退费应退款：52.00元");
    const QString pending =
        QStringLiteral("一次正常充值写卡尚未确认（卡可能已写入，但没有记入数据库，也没有收款），读该"
                       "表的卡时结算：\n\n写卡时间：2026-12-04 10:00:00\n\n写卡次数：3\n\n写卡"
                       "量：50\n\n该次售电金额：26.00元");
    const QString remote = pending + QStringLiteral("\n\n该次售电由远程付款（付款号77，30.00元）支付。");
    const struct
    {
        const char* name;
        QString state;
        QString opMode;
        int wrtNum;
        double fee;
        bool remote;
        QString named;    // the item as every action names it; empty: nothing open
        const char* rows; // the meter's rows as the state leaves them
    } states[] = {
        {"an owed sale", QStringLiteral("写卡成功"), QStringLiteral("正常充值"), 3, 26, false, owedSale,
         "1 current, sales 1 收讫; 3 写卡成功, paid 1, remote 0"},
        {"an open refund payout", QStringLiteral("写卡成功"), QStringLiteral("校园退费"), 2, -52, false, payout,
         "1 current, sales 1 收讫; 2 写卡成功, paid 1, remote 0"},
        {"a settleable pending write", QStringLiteral("待写"), QStringLiteral("正常充值"), 3, 26, false, pending,
         "1 current, sales 1 收讫; 3 待写, paid 1, remote 0"},
        {"a pending remote sale", QStringLiteral("无应答信号"), QStringLiteral("正常充值"), 3, 26, true, remote,
         "1 current, sales 1 收讫; 3 无应答信号, paid 1, remote 1"},
        {"nothing open", QString(), QString(), 0, 0, false, QString(), "1 current, sales 1 收讫, paid 1, remote 0"},
    };
    const QString head = QStringLiteral("该电表有1项尚未结清：\n\n");
    const QString opening = QStringLiteral("请确保已对该表进行返卡退费或已解决剩余电量问题！是否继续执行开户操作？");
    const QString deleting = QStringLiteral("删除电表将把该电表的售电数据一起删除，确实要删除电表吗？");
    for (const auto& st : states) {
        SCOPED_TRACE(st.name);
        const bool open = !st.named.isEmpty();
        const auto make = [&] { AddMeterWith(st.state, st.opMode, st.wrtNum, st.fee, st.remote); };

        // 拆表: refused while anything is open; the rows stay.
        make();
        CarrierHoldsMeter();
        auto dialog = Open();
        sink.QueueAnswer(IDYES);
        Press(*dialog, 1167);
        if (open) {
            EXPECT_EQ(sink.Texts(),
                      QStringList{head + st.named + QStringLiteral("\n\n请先按上述方法逐项结清，结清前不能拆表！")});
            EXPECT_EQ(sink.Messages().front().style & MB_ICONWARNING, MB_ICONWARNING);
            EXPECT_EQ(MeterRows(), QString::fromUtf8(st.rows));
        } else {
            EXPECT_EQ(sink.Texts(), QStringList{"确实要拆除该表吗？"});
            EXPECT_EQ(CurrentRows(kMeter), 0);
        }

        // 删除配表: the question names the item; its rows and its remote
        // payment go with the meter.
        make();
        dialog = Open();
        sink.QueueAnswer(IDYES);
        Press(*dialog, 1026);
        EXPECT_EQ(sink.Texts(),
                  QStringList{open ? head + st.named +
                                         QStringLiteral("\n\n删除电表将把它们一起删除，以后读卡不能再结算，也不能再收取"
                                                        "或退还其款项！\n\n") +
                                         deleting
                                   : deleting});
        EXPECT_EQ(MeterRows(), QStringLiteral("0 current, sales , paid 0, remote 0"));

        // 返卡退费: an open payout is named with its amount and paid out in the
        // refund dialog (here closed before a card is read: it stays open);
        // anything else open is named before the dialog reads the card.
        make();
        dialog = Open();
        CDialogScript refund;
        refund.Then([](QWidget* widget) { CModalScript::Click(widget, 1001); });
        if (open)
            sink.QueueAnswer(IDYES);
        Press(*dialog, 1118);
        EXPECT_TRUE(refund.Exhausted());
        if (st.opMode == QStringLiteral("校园退费"))
            EXPECT_EQ(sink.Texts(), QStringList{QStringLiteral("该电表有一次退费尚未付款！\n\n") + st.named +
                                                QStringLiteral("\n\n是否现在读该用户的卡，结算该次退费的款项？")});
        else if (open)
            EXPECT_EQ(sink.Texts(),
                      QStringList{head + st.named + QStringLiteral("\n\n返卡退费读卡时将逐项提示结算。")});
        else
            EXPECT_EQ(sink.Texts(), QStringList());
        EXPECT_EQ(MeterRows(), QString::fromUtf8(st.rows));

        // 电表开户: the question names the item before the card dialog opens.
        sink.QueueAnswer(IDNO);
        Press(*dialog, 1125);
        EXPECT_EQ(
            sink.Texts(),
            QStringList{open ? head + st.named + QStringLiteral("\n\n开户时将逐项提示结算。\n\n") + opening : opening});
        EXPECT_EQ(MeterRows(), QString::fromUtf8(st.rows));

        // 修改配表 keeps the meter's number: its rows stay the household's
        // meter's, and the item stays open where a read closes it.
        const QList<KvSaleOpenItem> before = KvSaleOpenItemsOf(QStringLiteral("C001"), kMeter);
        ChangeRemark(*dialog);
        EXPECT_EQ(fresh.Count(QStringLiteral("select * from CliPre where MeterNo = '%1'").arg(kMeter)), 2);
        EXPECT_EQ(KvSaleOpenItemsText(KvSaleOpenItemsOf(QStringLiteral("C001"), kMeter)), KvSaleOpenItemsText(before));
        EXPECT_EQ(KvSaleOpenItemsText(before), st.named);
    }
}

} // namespace
