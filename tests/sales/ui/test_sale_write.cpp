// A sale written end to end against the card tool and payment stand-ins: the
// purchase, the breakdown, the card write, the confirmation with the fee
// links, the payment, the balance and the receipt.

#include "../../framework/report/ui/KvPrintTestUtil.h"
#include "CFixFee.h"
#include "CPrintPreviewDlg.h"
#include "CReceiptDocument.h"
#include "CSysPara.h"
#include "KvBuildFolders.h"
#include "KvCounterSale.h"
#include "KvEdition.h"
#include "KvModalScript.h"
#include "SaleDialogTest.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <functional>
#include <tuple>

namespace {

// A user with balance 12.50 and one meter on a multiplier of 1 whose last
// sale and card image agree with a used top-up card: write 1 of 50, 150
// bought, 50 left. The next keys are 100000010, the next receipt 123.
class SaleWriteTest : public SaleDialogTest
{
protected:
    void SetUp() override
    {
        SaleDialogTest::SetUp();
        AddOperator(QStringLiteral("01"), QStringLiteral("张三"));
        AddClient(QStringLiteral("C001"), QStringLiteral("李四"));
        exec(QStringLiteral("insert into PreModel values('M1', 'DDSY', '5(20)A', 1, '预付费电表', '红外遥控卡', "
                            "'单相', 20, 5, 1.5, '正常', 1, '否', '否')"));
        AddMeterRow(0);
        AddImage(kMeter, 1, 50, 150);
        AddSale(100000001, 1, kMeter, 1, 50, 26);
        AddBalance(QStringLiteral("C001"), 12.5, 3);
        exec(QStringLiteral("update SysPara set WrtIndex = 10, WrtPriceIndex = 10, PayIndex = 10, InvoiceNo = 123, "
                            "InvoiceNum = 2"));
        PutCard(QStringLiteral("04"), kMeter, 1, 50, 100, 150, 50);
    }
    void TearDown() override
    {
        EXPECT_TRUE(GetMainSysPara()->SetRemoteFlag(QStringLiteral("否")));
        SaleDialogTest::TearDown();
    }

    void AddMeterRow(int prePayRate)
    {
        exec(KvFormatSql("insert into CliPre values(1, 'C001', '%s', 'M1', 1, 1, %d, 0, 2, '', '', '800', 30, 20, "
                         "0, '常闭', '', '正常', '01', '2020-01-01', '2050-12-31', '2020-01-01')",
                         kMeter, prePayRate));
        exec(QStringLiteral("insert into PrePrice values(1, 1, 0, 'P1', 100)"));
    }

    // Reads the card; the write button must be enabled.
    void ReadCard(CSaleDlg& dialog)
    {
        Open(dialog);
        Read(dialog);
        ASSERT_EQ(dialog.m_nCardState, 4);
        ASSERT_TRUE(Button(dialog, 1132)->isEnabled());
        sink.Clear();
    }
    void Write(CSaleDlg& dialog) { MouseClick(Button(dialog, 1132)); }

    // Two quota fees of the same item (months 1 and 2) in the fee list, as the
    // fee loading leaves them.
    void ListQuotaFees(CSaleDlg& dialog)
    {
        AddPrice(QStringLiteral("F1"), QStringLiteral("卫生费"), 5);
        exec(QStringLiteral("insert into FixFee values(1, 1, 202601, -1, -1, 2, 5, 1, '2026-01-01', '2026-01-31', "
                            "31, 5, 5, '2026-02-01 00:00:00', '正常')"));
        exec(QStringLiteral("insert into FixFee values(2, 1, 202602, -1, -1, 2, 5, 1, '2026-02-01', '2026-02-28', "
                            "28, 5.5, 5.5, '2026-03-01 00:00:00', '正常')"));
        m_fees.Load(QStringLiteral("select * from FixFee order by FeeIndex"));
        CKvExtList2* list = List(dialog, 1106);
        for (int i = 0; i < m_fees.GetCount(); ++i) {
            CFixFee* fee = m_fees.At(i);
            list->InsertRow(i, QStringLiteral("卫生费"), fee);
            list->SetItemText(i, 4, QString::asprintf("%0.2f", fee->GetFinalFee()));
        }
    }

    QString SaleRow(int wrtIndex = 100000010)
    {
        return fresh.Value(KvFormatSql(
            "select WrtNum || ',' || WrtValue || ',' || AccuBuy || ',' || AccuUse || ',' || AccuRemain || ',' || "
            "BuyValue || ',' || FreeValue || ',' || printf('%%.2f', Fee) || ',' || printf('%%.2f', PrePay) || ',' "
            "|| printf('%%.2f', FixFee) || ',' || OpMode || ',' || State || ',' || LimitValue || ',' || AlarmShold "
            "|| ',' || CloseShold from WrtRecord where WrtIndex = %d",
            wrtIndex));
    }
    QString PayRow()
    {
        return fresh.Value(
            "select PayIndex || ',' || WrtIndex || ',' || WrtNum || ',' || printf('%.2f', TotFee) || ',' || "
            "printf('%.2f', RealPay) || ',' || PayMode || ',' || printf('%.2f', ThisBalance) || ',' || "
            "printf('%.2f', LastBalance) || ',' || InvoiceNo from ClientPay where WrtIndex = 100000010");
    }
    QString BalanceRow()
    {
        return fresh.Value("select PayIndex || ',' || printf('%.2f', ThisBalance) || ',' || printf('%.2f', "
                           "LastBalance) || ',' || InvoiceNo from CliBalance where ClientNo = 'C001'");
    }
    int Count(const QString& sql) { return fresh.Count(sql); }

    // Sells 100 kWh and prints the receipt from its preview: the pages printed
    // and the copies the receipt holds.
    int SellAndPrint(int& copies)
    {
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        ReadCard(dialog);
        CDialogScript script;
        copies = -1;
        script.Confirm({{1029, QStringLiteral("100")}}).Confirm().Then([&copies](QWidget* widget) {
            auto* receipt = dynamic_cast<CReceiptDocument*>(static_cast<CPrintPreviewDlg*>(widget)->GetPrintJob());
            copies = receipt ? receipt->Values().GetReceiptCount() : -1;
            CModalScript::Click(widget, 1078);
            CModalScript::Click(widget, 1001);
        });
        Write(dialog);
        EXPECT_TRUE(script.Exhausted());
        const QStringList pdfs = PdfFiles();
        EXPECT_EQ(pdfs.size(), 1);
        return pdfs.size() == 1 ? PdfPageCount(QDir(fresh.AppDir()).filePath(pdfs.first())) : -1;
    }

    // The preview of the receipt: its copies are checked, then it is closed.
    static CModalScript::Action ClosePreview(CReceiptValues* seen)
    {
        return [seen](QWidget* widget) {
            auto* preview = static_cast<CPrintPreviewDlg*>(widget);
            auto* receipt = dynamic_cast<CReceiptDocument*>(preview->GetPrintJob());
            ASSERT_NE(receipt, nullptr);
            if (seen)
                *seen = receipt->Values();
            CModalScript::Click(widget, 1001);
        };
    }

    CFixFeeList m_fees;
};

// The flow of the counter: 100 kWh with two quota fees, Yes to the breakdown,
// the card written, paid exactly, the numbered receipt previewed.
TEST_F(SaleWriteTest, ATopUpByKwhIsWrittenPaidAndReceipted)
{
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    ListQuotaFees(dialog);

    CReceiptValues receipt;
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}}).Confirm().Then(ClosePreview(&receipt));
    Write(dialog);

    EXPECT_TRUE(script.Exhausted());
    ASSERT_EQ(script.Seen().size(), 3);
    EXPECT_EQ(script.Seen().mid(0, 2), (QStringList{"dlg224 输入申购量", "dlg173 输入交款额"}));
    EXPECT_EQ(sink.Texts(),
              (QStringList{"本次购电量为：100 度\t\t\t\n\n补助电量为：0 度\n\n"
                           "根据线损计算方法，另计线损：0.0度\n\n根据变压器使用情况，另计变损：0.0度\n\n"
                           "应缴电费：52.00 元\n\n应缴预提：0.00 元\n\n应缴附表计费：0.00元\n\n"
                           "应缴定额收费：10.50元\n\n用户余额：12.50元\n\n本次应收款为：50.00元\n\n继续吗？",
                           "写卡成功！"}));
    EXPECT_TRUE(sim.Log().filter(QStringLiteral("=>")).last().contains(QStringLiteral(" 03 ")))
        << sim.Log().join(u'\n').toStdString();
    EXPECT_EQ(sim.Card(1).code, QStringLiteral("03"));
    EXPECT_EQ(sim.Card(1).amount, 100);
    EXPECT_EQ(sim.Card(1).count, 2);

    EXPECT_EQ(SaleRow(), QStringLiteral("2,100,250,100.0,150.0,100,0,52.00,0.00,10.50,正常充值,收讫,800,30,20"));
    EXPECT_EQ(Count("select * from WrtPrice where WrtIndex = 100000010 and PricePercent = 100"), 1);
    EXPECT_EQ(PayRow(), QStringLiteral("100000010,100000010,2,62.50,50.00,现金,0.00,12.50,00000123"));
    EXPECT_EQ(BalanceRow(), QStringLiteral("100000010,0.00,12.50,00000123"));
    EXPECT_EQ(fresh.Value("select InvoiceNo from SysPara"), QStringLiteral("124"));
    EXPECT_EQ(fresh.Value("select WrtNum || ',' || WrtValue || ',' || AccuBuy || ',' || WrtIndex from PreLastWrt"),
              QStringLiteral("2,100,250,100000010"));
    EXPECT_EQ(Count("select * from FixFee where WrtIndex = 100000010"), 2);
    EXPECT_EQ(Values(dialog, 1086, 4, 4), QStringList{"0.00"});
    EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
    // The history shows the new sale before its totals.
    EXPECT_EQ(List(dialog, 1152)->GetItemCount(), 3);
    EXPECT_EQ(List(dialog, 1152)->GetItemText(1, 10), QStringLiteral("现金"));

    // Two copies, two quota months in one row, the amount under 调整金额.
    ASSERT_EQ(receipt.GetReceiptCount(), 2);
    EXPECT_EQ(receipt.Common(0, 35), QStringLiteral("00000123_1"));
    EXPECT_EQ(receipt.Common(1, 35), QStringLiteral("00000123_2"));
    EXPECT_EQ(receipt.Common(0, 0), QStringLiteral("李四"));
    EXPECT_EQ(receipt.Common(0, 9), QStringLiteral("1"));
    EXPECT_EQ(receipt.Common(0, 12), QStringLiteral("100"));
    EXPECT_EQ(receipt.Common(0, 18), QStringLiteral("居民电价"));
    EXPECT_EQ(receipt.Common(0, 24), QStringLiteral("52.00"));
    EXPECT_EQ(receipt.Common(0, 27), QStringLiteral("62.50"));
    EXPECT_EQ(receipt.Common(0, 31), QStringLiteral("50.00"));
    for (int j = 36; j <= 41; ++j)
        EXPECT_TRUE(receipt.Common(1, j).isEmpty()) << j;
    EXPECT_EQ(receipt.Fee(1, 0, 0), QStringLiteral("卫生费"));
    EXPECT_EQ(receipt.Fee(1, 0, 3), QStringLiteral("10.50"));
    EXPECT_EQ(receipt.Fee(1, 0, 6), QStringLiteral("2026-01-01"));
    EXPECT_EQ(receipt.Fee(1, 0, 7), QStringLiteral("2026-02-28"));
    EXPECT_EQ(receipt.Fee(1, 0, 8), QStringLiteral("59"));
    EXPECT_TRUE(receipt.Fee(1, 1, 0).isEmpty());
    EXPECT_EQ(receipt.Price(0, 0, 0), QStringLiteral("P1"));
}

// A quota fee of the list that another sale (the household's other meter, at
// another counter) took after the card read: storing the sale finds it, the
// cashier is told, the fee is dropped from the list and the sale is figured
// and agreed again on the fees left before anything is stored or written.
TEST_F(SaleWriteTest, AFeeAnotherSaleTookMeanwhileIsToldDroppedAndTheSaleFiguredAgain)
{
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    ListQuotaFees(dialog);
    exec(QStringLiteral("insert into WrtRecord(WrtIndex, MeterNo, WrtNum, State) values(100000005, '00009999', 2, "
                        "'写卡成功')"));
    exec(QStringLiteral("update FixFee set WrtNum = 2, WrtIndex = 100000005 where FeeIndex = 2"));

    CReceiptValues receipt;
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}})
        .Confirm({{1029, QStringLiteral("100")}})
        .Confirm()
        .Then(ClosePreview(&receipt));
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    const QStringList told = sink.Texts();
    ASSERT_EQ(told.size(), 4) << told.join(u'|').toStdString();
    EXPECT_TRUE(told.at(0).contains(QStringLiteral("应缴定额收费：10.50元")));
    EXPECT_EQ(told.at(1), QStringLiteral("下列费用已由其他售电操作收取，本次售电不再收取：\n\n卫生费  5.50元\n\n"
                                         "将按其余费用重新计算本次售电。"));
    EXPECT_TRUE(told.at(2).contains(QStringLiteral("应缴定额收费：5.00元")));
    EXPECT_EQ(told.at(3), QStringLiteral("写卡成功！"));
    EXPECT_EQ(List(dialog, 1106)->GetItemCount(), 1);
    EXPECT_EQ(fresh.Value("select printf('%.2f', FixFee) from WrtRecord where WrtIndex = 100000010"),
              QStringLiteral("5.00"));
    EXPECT_EQ(fresh.Value("select group_concat(WrtIndex) from (select WrtIndex from FixFee order by FeeIndex)"),
              QStringLiteral("100000010,100000005"));
    EXPECT_EQ(Count("select * from WrtRecord where WrtIndex > 100000010"), 0);
}

// By money: the money decides the units; the change is told and handed back.
TEST_F(SaleWriteTest, ATopUpByMoneyGivesBackTheChange)
{
    GetMainSysPara()->SetBuyUnit(QStringLiteral("元"));
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("60")}}).Then([](QWidget* widget) {
        // The money entered stands; it cannot be changed here.
        EXPECT_TRUE(widget->findChild<QLineEdit*>(QStringLiteral("c1164"))->isReadOnly());
        EXPECT_EQ(widget->findChild<QLineEdit*>(QStringLiteral("c1163"))->text(), QStringLiteral("72.28"));
        EXPECT_EQ(widget->findChild<QLineEdit*>(QStringLiteral("c1164"))->text(), QStringLiteral("60.00"));
        CModalScript::Click(widget, 1000);
    });
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    ASSERT_EQ(sink.Texts().size(), 3);
    EXPECT_FALSE(sink.Texts().at(0).contains(QStringLiteral("预提")));
    EXPECT_TRUE(sink.Texts().at(0).endsWith(QStringLiteral("本次应收款为：72.28元\n\n继续吗？")));
    EXPECT_EQ(sink.Texts().at(2), QStringLiteral("应找零: 0.22元"));
    EXPECT_EQ(SaleRow(), QStringLiteral("2,139,289,100.0,189.0,139,0,72.28,0.00,0.00,正常充值,收讫,800,30,20"));
    // bPrint "否" still takes a number.
    EXPECT_EQ(PayRow(), QStringLiteral("100000010,100000010,2,72.28,59.78,现金,0.00,12.50,00000123"));
}

// Remotely: the payment on file buys the units, is confirmed after the sale
// and never serves twice.
TEST_F(SaleWriteTest, ARemoteTopUpConfirmsThePaymentOnce)
{
    ASSERT_TRUE(QFile::copy(QDir(KvBuiltAppDir()).filePath(QStringLiteral("libRaskell.so")),
                            fresh.AppDir() + QStringLiteral("/libRaskell.so")));
    QFile pays(fresh.AppDir() + QStringLiteral("/RaskellPay.txt"));
    ASSERT_TRUE(pays.open(QIODevice::WriteOnly));
    pays.write("C009;5;99;0\r\nC001;7;30;0\r\n");
    pays.close();
    EXPECT_TRUE(GetMainSysPara()->SetRemoteFlag(QStringLiteral("是")));
    GetMainSysPara()->SetPayModeFlag(QStringLiteral("是")); // never asked remotely
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));

    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CDialogScript script;
    script
        .Then([](QWidget* widget) {
            EXPECT_EQ(widget->windowTitle(), QStringLiteral("付款情况"));
            EXPECT_EQ(widget->findChild<QLineEdit*>(QStringLiteral("c1164"))->text(), QStringLiteral("30.00"));
            CModalScript::Click(widget, 1000);
        })
        .Confirm();
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(script.Seen(), (QStringList{"dlg191 付款情况", "dlg192 确认交款额"}));
    EXPECT_EQ(sink.Texts().last(), QStringLiteral("应找零: 0.38元"));
    EXPECT_EQ(SaleRow().section(u',', 0, 1), QStringLiteral("2,81"));
    EXPECT_EQ(PayRow(), QStringLiteral("100000010,100000010,2,42.12,29.62,现金,0.00,12.50,00000123"));
    QFile log(fresh.AppDir() + QStringLiteral("/Raskell.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), QStringLiteral("GetPay C001 => 0 7 30\nConfirm 7 => 0\n"));

    // The same card read again: the payment has served.
    PutCard(QStringLiteral("04"), kMeter, 2, 81, 100, 231, 131);
    Read(dialog);
    sink.Clear();
    Write(dialog);
    EXPECT_EQ(sink.Texts(), QStringList{"没有付款记录！"});
    EXPECT_EQ(Count("select * from WrtRecord"), 2);
}

// A remote payment pays one sale. The library refuses the sale's Confirm
// (answer 5): the cashier is told with that answer; at the household's next
// read and remote sale Confirm is tried again and, still refused, told, and
// nothing is sold on that payment; once the library answers, the next read
// confirms it. A payment a paid sale holds whose Confirm never ran (the
// program ended first) is confirmed by the next remote sale, which then
// sells on the payment after it.
TEST_F(SaleWriteTest, ARemotePaymentWhoseConfirmFailedIsNeverSpentAgainAndIsConfirmedAtTheNextTouch)
{
    const QString folder = fresh.AppDir();
    ASSERT_TRUE(QFile::copy(QDir(KvBuiltAppDir()).filePath(QStringLiteral("libRaskell.so")),
                            folder + QStringLiteral("/libRaskell.so")));
    const auto writeFile = [&folder](const char* name, const QByteArray& text) {
        QFile file(folder + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    const auto readFile = [&folder](const char* name) {
        QFile file(folder + u'/' + QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    writeFile("RaskellPay.txt", "C001;7;30;0\r\n");
    writeFile("RaskellConfirm.txt", "5");
    EXPECT_TRUE(GetMainSysPara()->SetRemoteFlag(QStringLiteral("是")));
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    const QString refused =
        QStringLiteral("远程付款未能确认！\n\n付款号：7\nRaskell.dll的Confirm答复：5\n\n"
                       "该笔付款已用于售电，不会再用于其他售电；下次读该用户的卡或远程售电时将再次确认。");
    const auto payRemotely = [](CDialogScript& script) {
        script.Then([](QWidget* widget) { CModalScript::Click(widget, 1000); }).Confirm();
    };

    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    {
        CDialogScript script;
        payRemotely(script);
        Write(dialog);
        EXPECT_EQ(script.Seen(), (QStringList{"dlg191 付款情况", "dlg192 确认交款额"}));
    }
    EXPECT_TRUE(sink.Texts().contains(refused)) << sink.Texts().join(u'|').toStdString();
    EXPECT_EQ(fresh.Value("select State || '/' || PayIndex from WrtRecord w, WrtRemotePay r where w.WrtIndex = "
                          "r.WrtIndex and w.WrtIndex = 100000010"),
              QStringLiteral("收讫/7"));

    // The next read and the next remote sale: Confirm refused again, told;
    // no sale on payment 7.
    PutCard(QStringLiteral("04"), kMeter, 2, 81, 100, 231, 131);
    Read(dialog);
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("远程付款未能确认")), QStringList{refused});
    ASSERT_TRUE(Button(dialog, 1132)->isEnabled());
    sink.Clear();
    {
        CDialogScript script;
        Write(dialog);
        EXPECT_EQ(script.Seen(), QStringList());
    }
    EXPECT_EQ(sink.Texts(), QStringList{refused + QStringLiteral("\n\n本次售电不能使用该笔付款。")});
    EXPECT_EQ(Count("select * from WrtRecord"), 2);
    EXPECT_EQ(Count("select * from WrtRemotePay"), 1);

    // The library answers again: the next read confirms payment 7.
    QFile::remove(folder + QStringLiteral("/RaskellConfirm.txt"));
    Read(dialog);
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("远程付款")), QStringList());
    EXPECT_EQ(readFile("RaskellPay.txt"), QStringLiteral("C001;7;30;1\r\n"));
    EXPECT_TRUE(readFile("Raskell.log").endsWith(QStringLiteral("Confirm 7 => 0\nGetPay C001 => 1\n")))
        << readFile("Raskell.log").toStdString();

    // The program ended between a paid sale of the household's other meter
    // (payment 8) and its Confirm; payment 9 is new.
    exec(KvFormatSql("insert into CliPre values(2, 'C001', '%s', 'M1', 1, 1, 0, 0, 2, '', '', '800', 30, 20, 0, "
                     "'常闭', '', '正常', '01', '2020-01-01', '2050-12-31', '2020-01-01')",
                     kOther));
    exec(KvFormatSql("insert into WrtRecord values(100000005, '%s', 2, 38, '800', 30, 20, 1, 1, 38, 0, 38, 0, 38, "
                     "0, 0, 0.52, 19.76, 0, 0, 0, '正常充值', '收讫', '01', '2026-12-09 10:00:00')",
                     kOther));
    exec("insert into WrtRemotePay values(100000005, 8, 20)");
    exec("insert into ClientPay values(100000005, 100000005, 1, 19.76, 20, '现金', 0.24, 0, '', '收讫')");
    writeFile("RaskellPay.txt", "C001;7;30;1\r\nC001;8;20;0\r\nC001;9;25;0\r\n");
    sink.Clear();
    {
        CDialogScript script;
        payRemotely(script);
        Write(dialog);
        EXPECT_EQ(script.Seen(), (QStringList{"dlg191 付款情况", "dlg192 确认交款额"}));
    }
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("远程付款")), QStringList());
    EXPECT_EQ(fresh.Value("select group_concat(WrtIndex || '/' || PayIndex, ' ') from (select * from WrtRemotePay "
                          "order by WrtIndex)"),
              QStringLiteral("100000005/8 100000010/7 100000011/9"));
    EXPECT_EQ(readFile("RaskellPay.txt"), QStringLiteral("C001;7;30;1\r\nC001;8;20;1\r\nC001;9;25;1\r\n"));
}

TEST_F(SaleWriteTest, WithoutThePaymentLibraryTheSaleNamesIt)
{
    EXPECT_TRUE(GetMainSysPara()->SetRemoteFlag(QStringLiteral("是")));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    Write(dialog);
    EXPECT_EQ(sink.Texts(), QStringList{"无法调用Raskell.dll的GetPay！"});
    EXPECT_EQ(Count("select * from WrtRecord"), 1);
}

// What the card tool answers decides the pending row.
TEST_F(SaleWriteTest, TheCardToolsAnswerDecidesThePendingRow)
{
    const QString unknown = QStringLiteral("写卡机的应答无法识别，该卡可能已写入！\n\n是否再次读卡以确认？");
    const QString toolFailed = QStringLiteral("写卡机报告写卡失败，本次售电未完成！\n\n请检查写卡机后重新读卡售电。");
    const QString noReply = QStringLiteral("写卡机没有留下应答，该卡可能已写入！\n\n是否再次读卡以确认？");
    const QString noFile = QStringLiteral("找不到接口数据文件: %1!\n\n")
                               .arg(QDir(fresh.AppDir()).filePath(QStringLiteral("TempSale.dat"))) +
                           noReply;
    const QString emptyFile = QStringLiteral("打开接口数据文件失败！\n\n") + noReply;
    const struct
    {
        const char* reply;
        QList<int> answers; // to the boxes after the breakdown
        const char* state;  // empty: no row
        bool paid;
        QString told;       // a box the operator must see (empty: none asked for)
        const char* then{}; // the card tool's answer to the read-back
    } cases[] = {
        {"FAIL!", {}, "", false, {}},
        {"TIMEOUT!", {IDNO}, "无应答信号", false, {}},
        {"ALARM! nowrite", {IDNO}, "应答信号错误", false, {}},
        // An answer that cannot be read says nothing of the card: the card is
        // read back at the operator's wish; No keeps the row, unpaid.
        {"RAW OK!", {IDNO}, "未知错误", false, unknown},
        {"TORN", {IDNO}, "未知错误", false, unknown},
        // The card read back is not the one written: the row stays.
        {"RAW OK! nowrite", {IDYES, IDNO}, "未知错误", false, QStringLiteral("写后读卡状态不符，是否继续读卡？")},
        // A read-back the tool fails is not a failed write.
        {"TORN", {IDYES, IDOK, IDNO}, "未知错误", false, QStringLiteral("是否继续读卡？"), "ERROR:卡座内无卡"},
        // The tool said it failed: its words, and no talk of a written card.
        {"ERROR:串口故障", {}, "写卡机报错", false, toolFailed},
        // A card that reads back written is paid for and gets its receipt.
        {"ALARM!", {IDYES}, "收讫", true, {}},
        {"RAW OK! write", {IDYES}, "收讫", true, unknown},
        // No reply, or an empty one, after the write: the card may be
        // written, and only a card that shows the write is paid for.
        {"NOFILE", {IDNO}, "未知错误", false, noFile},
        {"EMPTY nowrite", {IDYES, IDNO}, "未知错误", false, QStringLiteral("写后读卡状态不符，是否继续读卡？")},
        {"NOFILE write", {IDYES}, "收讫", true, noFile},
        {"EMPTY write", {IDYES}, "收讫", true, emptyFile},
    };
    for (const auto& c : cases) {
        exec(QStringLiteral("delete from WrtPrice where WrtIndex >= 100000010"));
        exec(QStringLiteral("delete from ClientPay where WrtIndex >= 100000010"));
        exec(QStringLiteral("delete from WrtRecord where WrtIndex >= 100000010"));
        exec(QStringLiteral("update SysPara set WrtIndex = 10, PayIndex = 10, InvoiceNo = 123"));
        // A paid sale moved the card image and the balance on.
        exec(QStringLiteral("delete from PreLastWrt"));
        AddImage(kMeter, 1, 50, 150);
        exec(QStringLiteral("delete from CliBalance"));
        AddBalance(QStringLiteral("C001"), 12.5, 3);
        GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
        PutCard(QStringLiteral("04"), kMeter, 1, 50, 100, 150, 50);
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        ReadCard(dialog);
        sim.QueueReply(QString::fromLatin1(c.reply));
        if (c.then)
            sim.QueueReply(QString::fromUtf8(c.then));
        sink.QueueAnswer(IDYES); // the breakdown
        for (int answer : c.answers)
            sink.QueueAnswer(answer);
        CDialogScript script;
        script.Confirm({{1029, QStringLiteral("100")}});
        if (c.paid)
            script.Confirm();
        Write(dialog);
        EXPECT_TRUE(script.Exhausted()) << c.reply;
        EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QString::fromUtf8(c.state))
            << c.reply;
        EXPECT_EQ(Count("select * from WrtPrice where WrtIndex = 100000010"), QString(c.state).isEmpty() ? 0 : 1)
            << c.reply;
        EXPECT_EQ(Count("select * from ClientPay where WrtIndex = 100000010"), c.paid ? 1 : 0) << c.reply;
        EXPECT_EQ(fresh.Value("select WrtNum from PreLastWrt"), c.paid ? QStringLiteral("2") : QStringLiteral("1"))
            << c.reply;
        if (!c.told.isEmpty()) {
            EXPECT_TRUE(sink.Texts().contains(c.told)) << c.reply << "\n" << sink.Texts().join(u'|').toStdString();
        }
        // The warning of a failed tool follows its failed write only.
        const bool toolError = QString::fromLatin1(c.reply).contains(QStringLiteral("ERROR"));
        EXPECT_EQ(sink.Texts().contains(toolFailed), toolError) << c.reply;
        if (toolError) {
            EXPECT_EQ(sink.Texts().filter(QStringLiteral("可能已写入")), QStringList()) << c.reply;
        }
        // An unpaid row takes no receipt number.
        EXPECT_EQ(fresh.Value("select InvoiceNo from SysPara"), c.paid ? QStringLiteral("124") : QStringLiteral("123"))
            << c.reply;
    }
}

// No to the breakdown, a cancelled input or a refused figure store nothing.
TEST_F(SaleWriteTest, NothingIsStoredBeforeTheOperatorAgrees)
{
    const struct
    {
        const char* name;
        const char* purchase; // empty: cancel the input
        int breakdownAnswer;
        const char* message;
    } cases[] = {
        {"cancelled", "", IDYES, ""},
        {"No to the breakdown", "100", IDNO, ""},
        {"beyond the card", "10000", IDYES, "写卡量超出有效值范围！"},
    };
    for (const auto& c : cases) {
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        ReadCard(dialog);
        CDialogScript script;
        if (QString(c.purchase).isEmpty()) {
            script.Cancel();
        } else {
            sink.QueueAnswer(c.breakdownAnswer);
            script.Confirm({{1029, QString::fromLatin1(c.purchase)}});
        }
        Write(dialog);
        EXPECT_TRUE(script.Exhausted()) << c.name;
        if (*c.message) {
            EXPECT_EQ(sink.Texts().last(), QString::fromUtf8(c.message)) << c.name;
        }
        EXPECT_EQ(Count("select * from WrtRecord"), 1) << c.name;
        EXPECT_EQ(sim.Card(1).code, QStringLiteral("04")) << c.name;
        EXPECT_FALSE(Button(dialog, 1132)->isEnabled()) << c.name;
    }
}

// A negative purchase stores nothing: in kWh it is too small for any
// subsidy, said after the input; in money the input itself refuses it.
TEST_F(SaleWriteTest, ANegativePurchaseGetsTheMessageOfItsUnit)
{
    const struct
    {
        const char* unit;
        const char* message;
    } cases[] = {
        {"度", "申购量太小，无法满足补助量！"},
        {"元", "请输入申购量！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        GetMainSysPara()->SetBuyUnit(QString::fromUtf8(c.unit));
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        ReadCard(dialog);
        CDialogScript script;
        script.Then([](QWidget* input) {
            CModalScript::Type(input, 1029, QStringLiteral("-100"));
            CModalScript::Click(input, 1000);
            if (static_cast<QDialog*>(input)->result() != QDialog::Accepted)
                CModalScript::Click(input, 1021); // refused: the operator gives up
        });
        Write(dialog);
        EXPECT_TRUE(script.Exhausted());
        EXPECT_EQ(sink.Texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(Count("select * from WrtRecord"), 1);
        EXPECT_EQ(sim.Card(1).code, QStringLiteral("04"));
    }
    GetMainSysPara()->SetBuyUnit(QStringLiteral("度"));
}

// The meter's line loss is shown and charged (the sale reads the percent back
// from the list) rounded half up as the decimal it was typed: 3.15 % of
// 1000 kWh is 32.0 kWh, never the 31.0 of the 3.1 its binary value prints as.
TEST_F(SaleWriteTest, TheLineLossIsChargedAsTheDecimalTyped)
{
    GetMainSysPara()->SetLineLossFlag(QStringLiteral("是"));
    const struct
    {
        const char* stored;
        const char* shown;
        const char* charged;
    } cases[] = {{"3.15", "3.2", "32.0"}, {"7.95", "8.0", "80.0"}, {"2.25", "2.3", "23.0"}, {"5.5", "5.5", "55.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        exec(QStringLiteral("update CliPre set TLWaste = %1").arg(QString::fromLatin1(c.stored)));
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        ReadCard(dialog);
        EXPECT_EQ(Values(dialog, 1113, 8, 8), QStringList{QString::fromLatin1(c.shown)});
        CDialogScript script;
        script.Confirm({{1029, QStringLiteral("1000")}});
        sink.QueueAnswer(IDNO); // the breakdown: nothing is written
        Write(dialog);
        EXPECT_TRUE(script.Exhausted());
        ASSERT_FALSE(sink.Texts().isEmpty());
        EXPECT_TRUE(sink.Texts().first().contains(QStringLiteral("另计线损：%1度").arg(QString::fromLatin1(c.charged))))
            << sink.Texts().first().toStdString();
        EXPECT_EQ(Count("select * from WrtRecord"), 1);
    }
}

// A meter type with a multiplier of 0 would divide by zero in every figure.
TEST_F(SaleWriteTest, AZeroMultiplierIsRefusedBeforeTheInput)
{
    exec(QStringLiteral("update PreModel set InnerMul = 0"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CDialogScript script;
    Write(dialog);
    EXPECT_EQ(script.Seen(), QStringList());
    EXPECT_EQ(sink.Texts(), QStringList{"合计倍率不正确，不能售电！"});
    EXPECT_EQ(Count("select * from WrtRecord"), 1);
}

// A card type other than the meter type's stops at once; the button stays.
TEST_F(SaleWriteTest, ACardTypeOtherThanTheArchiveIsRefused)
{
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CardType(dialog)->setCurrentIndex(CardType(dialog)->findText(QStringLiteral("IC钥匙卡")));
    Write(dialog);
    EXPECT_EQ(sink.Texts(), QStringList{"所选卡类型与档案不符！"});
    EXPECT_TRUE(Button(dialog, 1132)->isEnabled());
}

// A negative transformer loss would lower the charge: refused like an empty one.
TEST_F(SaleWriteTest, TheInputRefusesANegativeTransformerLoss)
{
    GetMainSysPara()->SetTransLossFlag(QStringLiteral("是"));
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CDialogScript script;
    script
        .Then([](QWidget* widget) {
            CModalScript::Type(widget, 1036, QStringLiteral("-1.5"));
            CModalScript::Type(widget, 1029, QStringLiteral("100"));
            CModalScript::Click(widget, 1000);
            CModalScript::Type(widget, 1036, QStringLiteral("2"));
            CModalScript::Click(widget, 1000);
        })
        .Confirm();
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(sink.Texts().first(), QStringLiteral("请输入变损！"));
    // 2 kWh of transformer loss are charged with the 100.
    EXPECT_EQ(SaleRow().section(u',', 7, 7), QStringLiteral("53.04"));
}

// With bChange "是" an overpayment stays on the balance.
TEST_F(SaleWriteTest, AnOverpaymentKeptAsBalance)
{
    GetMainSysPara()->SetChangeFlag(QStringLiteral("是"));
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}}).Confirm({{1164, QStringLiteral("60")}});
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(PayRow(), QStringLiteral("100000010,100000010,2,52.00,60.00,现金,20.50,12.50,00000123"));
    EXPECT_EQ(Values(dialog, 1086, 4, 4), QStringList{"20.50"});
}

// A due a fraction of a cent above the cents shown (52.00 less a balance of
// 12.505005: 39.494995, shown 39.49), paid as shown, leaves a balance of 0.00
// as the cents taken say: stored, in the user list and on the receipt. A
// balance stored a hair below zero earlier is shown as 0.00 too.
TEST_F(SaleWriteTest, ADuePaidAsShownLeavesNoFractionOfACentOnTheBalance)
{
    exec(QStringLiteral("update CliBalance set ThisBalance = 12.505005"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CReceiptValues receipt;
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}})
        .Then([](QWidget* widget) {
            EXPECT_EQ(widget->findChild<QLineEdit*>(QStringLiteral("c1164"))->text(), QStringLiteral("39.49"));
            CModalScript::Click(widget, 1000);
        })
        .Then(ClosePreview(&receipt));
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(fresh.Value("select ThisBalance from ClientPay where WrtIndex = 100000010").toDouble(), 0.0);
    EXPECT_EQ(fresh.Value("select ThisBalance from CliBalance").toDouble(), 0.0);
    EXPECT_EQ(Values(dialog, 1086, 4, 4), QStringList{"0.00"});
    EXPECT_EQ(receipt.Common(0, 29), QStringLiteral("0.00"));
}

TEST_F(SaleWriteTest, ABalanceAHairBelowZeroIsShownWithoutASign)
{
    exec(QStringLiteral("update CliBalance set ThisBalance = -0.004995"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    Read(dialog);
    EXPECT_EQ(Values(dialog, 1086, 4, 4), QStringList{"0.00"});
    ASSERT_FALSE(sink.Texts().isEmpty());
    EXPECT_TRUE(sink.Texts().last().contains(QStringLiteral("用户余额：0.00元"))) << sink.Texts().last().toStdString();
}

// A failed confirmation keeps the row "待写" and takes no payment; a failed
// payment keeps it "写卡成功" with the balance as it was. Either way the row
// keeps the fees it took when it was stored.
TEST_F(SaleWriteTest, FailuresInsideTheTransactionsRollBack)
{
    const struct
    {
        const char* trigger;
        const char* state;
    } cases[] = {
        {"create trigger Fail before update on PreLastWrt begin select raise(abort, 'no'); end", "待写"},
        {"create trigger Fail before insert on ClientPay begin select raise(abort, 'no'); end", "写卡成功"},
    };
    for (const auto& c : cases) {
        exec(QStringLiteral("delete from WrtPrice where WrtIndex >= 100000010"));
        exec(QStringLiteral("delete from WrtRecord where WrtIndex >= 100000010"));
        exec(QStringLiteral("update SysPara set WrtIndex = 10"));
        PutCard(QStringLiteral("04"), kMeter, 1, 50, 100, 150, 50);
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        ReadCard(dialog);
        ListQuotaFees(dialog);
        exec(QString::fromUtf8(c.trigger));
        CDialogScript script;
        script.Confirm({{1029, QStringLiteral("100")}});
        if (QString::fromUtf8(c.state) == QStringLiteral("写卡成功"))
            script.Confirm();
        // The breakdown, the card written, and No to storing the
        // confirmation or the payment again.
        for (int answer : {IDYES, IDOK, IDNO})
            sink.QueueAnswer(answer);
        Write(dialog);
        EXPECT_TRUE(script.Exhausted()) << c.state;
        EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QString::fromUtf8(c.state));
        EXPECT_EQ(Count("select * from ClientPay where WrtIndex = 100000010"), 0) << c.state;
        EXPECT_EQ(BalanceRow(), QStringLiteral("1,12.50,3.00,")) << c.state;
        // The fees were taken with the pending row and stay that sale's while
        // it can still be settled: no other sale charges them meanwhile.
        EXPECT_EQ(Count("select * from FixFee where WrtIndex = 100000010"), 2) << c.state;
        // The dialog holds what was stored, not what the rolled-back
        // transaction had set.
        EXPECT_EQ(dialog.GetLastWrt().GetWrtNum(), fresh.Value("select WrtNum from PreLastWrt").toInt()) << c.state;
        EXPECT_DOUBLE_EQ(dialog.GetBalance().GetThisBalance(), 12.5) << c.state;
        EXPECT_EQ(dialog.GetBalance().GetPayIndex(), 1) << c.state;
        exec(QStringLiteral("drop trigger Fail"));
        exec(QStringLiteral("delete from FixFee"));
        exec(QStringLiteral("delete from PriceVer where PriceNo = 'F1'"));
        exec(QStringLiteral("delete from Price where PriceNo = 'F1'"));
    }
}

// The card written and the sale recorded, its payment cannot be stored and
// the cashier gives up: the history shows the sale unpaid. The next read of
// the card offers its payment (what it is and the due as it is now), takes
// it, numbers and prints its receipt, and the history shows it paid.
TEST_F(SaleWriteTest, ASaleWhosePaymentWasNotStoredIsPaidAtTheNextReadOfItsCard)
{
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    ListQuotaFees(dialog);
    exec(QStringLiteral("create trigger Fail before insert on ClientPay begin select raise(abort, 'no'); end"));
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}}).Confirm();
    for (int answer : {IDYES, IDOK, IDNO}) // the breakdown, the card written, not again
        sink.QueueAnswer(answer);
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("收款未能存入数据库")).size(), 1)
        << sink.Texts().join(u'|').toStdString();
    EXPECT_EQ(SaleRow().section(u',', 11, 11), QStringLiteral("写卡成功"));
    EXPECT_EQ(Rows(dialog, 1152).value(1).section(u'|', 10, 10), QStringLiteral("未付款"));
    exec(QStringLiteral("drop trigger Fail"));

    CReceiptValues receipt;
    CDialogScript again;
    again.Confirm().Then(ClosePreview(&receipt));
    Read(dialog);
    EXPECT_TRUE(again.Exhausted());
    EXPECT_EQ(again.Seen().value(0), QStringLiteral("dlg173 输入交款额"));
    const QStringList offered = sink.Texts().filter(QStringLiteral("该卡上有一次售电尚未收款"));
    ASSERT_EQ(offered.size(), 1) << sink.Texts().join(u'|').toStdString();
    EXPECT_TRUE(offered.first().contains(QStringLiteral("写卡量：100\n\n用户余额：12.50元\n\n本次应收款为：50.00元")))
        << offered.first().toStdString();
    EXPECT_EQ(SaleRow().section(u',', 11, 11), QStringLiteral("收讫"));
    EXPECT_EQ(PayRow(), QStringLiteral("100000010,100000010,2,62.50,50.00,现金,0.00,12.50,00000123"));
    EXPECT_EQ(BalanceRow(), QStringLiteral("100000010,0.00,12.50,00000123"));
    EXPECT_EQ(Rows(dialog, 1152).value(1).section(u'|', 10, 10), QStringLiteral("现金"));

    // Paid once: the card read again offers nothing.
    Read(dialog);
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("尚未收款")), QStringList());
    EXPECT_EQ(Count("select * from ClientPay where WrtIndex = 100000010"), 1);
}

// A refund whose payout could not be stored is open: the next read of the
// card in the refund dialog offers the payout and pays it, once (a payment of
// what goes out, the balance left at 0).
TEST_F(SaleWriteTest, ARefundWhosePayoutWasNotStoredIsPaidOutAtTheNextReadOfItsCard)
{
    const auto refundDialog = [this](CSaleDlg& dialog) {
        dialog.m_strRefundMeterNo = kMeter;
        Open(dialog);
        Read(dialog); // Yes to a card without refund mark
    };
    {
        CSaleDlg dialog(nullptr, QStringLiteral("返卡退费"));
        refundDialog(dialog);
        ASSERT_TRUE(Button(dialog, 1132)->isEnabled());
        sink.Clear();
        exec(QStringLiteral("create trigger Fail before insert on ClientPay begin select raise(abort, 'no'); end"));
        CDialogScript script;
        script.Confirm().Confirm();      // no transformer loss; the payout as shown
        for (int answer : {IDYES, IDNO}) // the breakdown, not again
            sink.QueueAnswer(answer);
        Write(dialog);
        EXPECT_TRUE(script.Exhausted());
        EXPECT_EQ(script.Seen().value(1), QStringLiteral("dlg173 输入退款额"));
        EXPECT_EQ(sink.Texts().filter(QStringLiteral("本次退费已记入数据库，但退款未能存入数据库！")).size(), 1)
            << sink.Texts().join(u'|').toStdString();
        EXPECT_EQ(sink.Texts().filter(QStringLiteral("卡已写入")), QStringList());
        EXPECT_EQ(SaleRow().section(u',', 10, 11), QStringLiteral("返卡退费,写卡成功"));
        exec(QStringLiteral("drop trigger Fail"));
    }
    {
        CSaleDlg dialog(nullptr, QStringLiteral("返卡退费"));
        CDialogScript again;
        again.Confirm().Then(ClosePreview(nullptr));
        refundDialog(dialog);
        EXPECT_TRUE(again.Exhausted());
        const QStringList offered = sink.Texts().filter(QStringLiteral("该卡有一次退费尚未付款"));
        ASSERT_EQ(offered.size(), 1) << sink.Texts().join(u'|').toStdString();
        const double paidOut = fresh.Value("select RealPay from ClientPay where WrtIndex = 100000010").toDouble();
        EXPECT_LT(paidOut, 0);
        EXPECT_TRUE(offered.first().contains(
            QStringLiteral("用户余额：12.50元\n\n本次应退款为：%1元").arg(QString::asprintf("%0.2f", -paidOut))))
            << offered.first().toStdString();
        EXPECT_EQ(PayRow().section(u',', 3, 4), QStringLiteral("%1,%1").arg(QString::asprintf("%0.2f", paidOut)));
        EXPECT_EQ(PayRow().section(u',', 6, 7), QStringLiteral("0.00,12.50"));
        EXPECT_EQ(BalanceRow().section(u',', 1, 1), QStringLiteral("0.00"));
        EXPECT_EQ(SaleRow().section(u',', 11, 11), QStringLiteral("收讫"));
        EXPECT_EQ(Count("select * from WrtRecord"), 2);
        EXPECT_EQ(Count("select * from ClientPay where WrtIndex = 100000010"), 1);
    }
}

// Receipts: numbers typed by hand, and a layout that is missing.
TEST_F(SaleWriteTest, TheReceiptNumberIsKeptWhenTheLayoutIsMissing)
{
    exec(QStringLiteral("delete from KvReport where ReportId = 1"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}}).Confirm();
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(sink.Texts().last(), QStringLiteral("票据格式不存在！"));
    EXPECT_EQ(PayRow().section(u',', -1), QStringLiteral("00000123"));
    EXPECT_EQ(BalanceRow().section(u',', -1), QStringLiteral("00000123"));
}

TEST_F(SaleWriteTest, AReceiptNumberTypedByHand)
{
    GetMainSysPara()->SetInvoiceNoMode(QStringLiteral("手工"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}})
        .Confirm()
        .Confirm({{1076, QStringLiteral("A-77")}})
        .Then(ClosePreview(nullptr));
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(PayRow().section(u',', -1), QStringLiteral("A-77"));
    EXPECT_EQ(fresh.Value("select InvoiceNo from SysPara"), QStringLiteral("123"));
}

// The sale is committed when Confirm cannot be called: it is kept and the
// operator told that the payment was not confirmed.
TEST_F(SaleWriteTest, APaymentThatCannotBeConfirmedKeepsTheSale)
{
    ASSERT_TRUE(QFile::copy(KvBuiltTestFile(QStringLiteral("sales/without_confirm/libRaskell.so")),
                            fresh.AppDir() + QStringLiteral("/libRaskell.so")));
    EXPECT_TRUE(GetMainSysPara()->SetRemoteFlag(QStringLiteral("是")));
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CDialogScript script;
    script.Confirm().Confirm();
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_TRUE(sink.Texts()
                    .filter(QStringLiteral("远程付款未能确认！"))
                    .join(u'|')
                    .contains(QStringLiteral("无法调用Raskell.dll的Confirm！")))
        << sink.Texts().join(u'|').toStdString();
    EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QStringLiteral("收讫"));
    EXPECT_EQ(Count("select * from ClientPay where WrtIndex = 100000010"), 1);
}

// The payment is asked until it is confirmed and covers the due; with a
// withholding rate the withholding is charged and credited; the pay mode is
// asked when bPayMode is "是".
TEST_F(SaleWriteTest, WithholdingAndThePaymentAskedUntilConfirmed)
{
    exec(QStringLiteral("update CliPre set PrePayRate = 10"));
    GetMainSysPara()->SetPayModeFlag(QStringLiteral("是"));
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    sink.QueueAnswer(IDYES); // the breakdown
    sink.QueueAnswer(IDOK);  // 写卡成功！
    sink.QueueAnswer(IDOK);  // the refused payment
    sink.QueueAnswer(IDNO);  // not in cash
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}}).Cancel().Confirm({{1164, QStringLiteral("50")}}).Confirm();
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(script.Seen().size(), 4);
    EXPECT_TRUE(sink.Texts().at(0).contains(QStringLiteral("应缴预提：5.20 元\n\n")));
    EXPECT_TRUE(sink.Texts().at(0).endsWith(QStringLiteral("本次应收款为：57.20元\n\n继续吗？")));
    EXPECT_EQ(sink.Texts().mid(2), (QStringList{"输入金额不应小于应付金额！", "是现金支付吗？"}));
    EXPECT_EQ(SaleRow().section(u',', 7, 8), QStringLiteral("52.00,5.20"));
    EXPECT_EQ(PayRow(), QStringLiteral("100000010,100000010,2,57.20,57.20,支票,17.70,12.50,00000123"));
}

// Printed from the preview, the two copies are the two pages of a PDF.
TEST_F(SaleWriteTest, TheReceiptPrintsFromThePreview)
{
    int copies = 0;
    EXPECT_EQ(SellAndPrint(copies), 2);
    EXPECT_EQ(copies, 2);
}

// A count left empty in the settings is stored 0: the receipt still prints once.
TEST_F(SaleWriteTest, AReceiptCountOf0StillPrintsOneCopy)
{
    GetMainSysPara()->SetInvoiceNum(0);
    int copies = 0;
    EXPECT_EQ(SellAndPrint(copies), 1);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(PayRow().section(u',', -1), QStringLiteral("00000123"));
}

// A quota fee whose price version is gone still prints, without a name.
TEST_F(SaleWriteTest, AFeeWithoutItsPriceVersionPrintsWithoutName)
{
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    ListQuotaFees(dialog);
    exec(QStringLiteral("delete from PriceVer where PriceNo = 'F1'"));
    CReceiptValues receipt;
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}}).Confirm().Then(ClosePreview(&receipt));
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(receipt.Fee(0, 0, 0), QString());
    EXPECT_EQ(receipt.Fee(0, 0, 3), QStringLiteral("10.50"));
}

const QString kUnrecorded = QStringLiteral("卡已写入，但本次写卡未能记入数据库，尚未收款！");

// Another program holding the database file: a counter of its own process,
// stopped inside the confirmation of a sale of its own (no card) until it is
// let go. Its operator and user are added to the file first.
class CFileHolder
{
public:
    explicit CFileHolder(const QString& folder) : m_folder(folder) {}
    ~CFileHolder() { Release(); }

    static void AddItsCounter(CAdoConnection& db)
    {
        AddCounterOperator(db, QStringLiteral("s1"), 1);
        AddCounterUsers(db, 1, 1);
    }
    // True once the counter waits inside its transaction.
    bool Hold()
    {
        m_seller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_seller.setWorkingDirectory(m_folder);
        m_seller.start(KvBuiltTestFile(QStringLiteral("counter_seller")),
                       {QStringLiteral("--folder"), m_folder, QStringLiteral("--operator"), QStringLiteral("s1"),
                        QStringLiteral("--station"), QStringLiteral("1"), QStringLiteral("--no-card"),
                        QStringLiteral("--hold-in-confirmation")});
        if (!m_seller.waitForStarted(10000))
            return false;
        while (!m_output.contains("HOLD")) {
            if (!m_seller.waitForReadyRead(60000))
                return false;
            m_output += m_seller.readAllStandardOutput();
        }
        return true;
    }
    // Lets the counter finish its sale.
    void Release()
    {
        if (m_seller.state() == QProcess::NotRunning)
            return;
        m_seller.write("go\n");
        m_seller.closeWriteChannel();
        m_seller.waitForFinished(60000);
        m_output += m_seller.readAllStandardOutput();
    }
    bool Sold() const { return m_output.contains("SOLD") && m_output.contains("DONE 1"); }

private:
    QString m_folder;
    QProcess m_seller;
    QByteArray m_output;
};

// A sink that lets a test act when a message is shown, before it is answered.
class CHookedSink : public CRecordingMessageSink
{
public:
    int Show(QObject* parent, const QString& caption, const QString& text, int style) override
    {
        if (hook)
            hook(text);
        return CRecordingMessageSink::Show(parent, caption, text, style);
    }
    std::function<void(const QString&)> hook;
};

// Another program holds the database file from the moment the card is written
// until after the first retry: the cashier is told that the card holds the
// write and is not recorded, tries again (the file still held, then free) and
// the sale is confirmed, paid and numbered once.
TEST_F(SaleWriteTest, AWriteTheDatabaseCouldNotRecordIsStoredWhenTriedAgain)
{
    if (KvIsNetworkEdition())
        GTEST_SKIP() << "another program holds the file; the network edition's counters hold the server";
    CFileHolder::AddItsCounter(db());
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    CFileHolder holder(fresh.AppDir());
    CHookedSink hooked;
    int asked = 0;
    hooked.hook = [&](const QString& text) {
        if (text == QStringLiteral("写卡成功！")) {
            EXPECT_TRUE(holder.Hold());
        }
        if (!text.startsWith(kUnrecorded))
            return;
        if (++asked == 2)
            holder.Release();
        hooked.QueueAnswer(IDYES);
    };
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}}).Confirm();
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    const QStringList questions = hooked.Texts().filter(kUnrecorded);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions.first().endsWith(QStringLiteral("是否重试？")));
    EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QStringLiteral("收讫"));
    EXPECT_EQ(Count("select * from ClientPay where WrtIndex = 100000010 and InvoiceNo <> ''"), 1);
    EXPECT_EQ(fresh.Value("select WrtIndex || ',' || WrtNum from PreLastWrt where MeterNo = '00001234'"),
              QStringLiteral("100000010,2"));
    EXPECT_TRUE(holder.Sold());
}

// The same write given up while the file is held: the row stays pending and
// unpaid. The program starts again (a new connection on the file, a new
// dialog): reading the card, which shows the write, offers to settle it; Yes
// confirms it, takes its payment on the balance as it is and numbers it, and
// the card then reads as the unused top-up it is. A pending row the card does
// not show stays as it was.
TEST_F(SaleWriteTest, AWriteTheDatabaseCouldNotRecordIsSettledAtTheNextReadAfterARestart)
{
    if (KvIsNetworkEdition())
        GTEST_SKIP() << "another program holds the file; the network edition's counters hold the server";
    CFileHolder::AddItsCounter(db());
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    exec(QStringLiteral("insert into WrtRecord values(100000005, '00001234', 1, 7, '800', 30, 20, 3, 1, 7, 0, 157, "
                        "0, 0, 0, 0, 0.52, 3.64, 0, 0, 0, '正常充值', '待写', '01', '2026-12-05 10:00:00')"));
    {
        CFileHolder holder(fresh.AppDir());
        CHookedSink hooked;
        hooked.hook = [&](const QString& text) {
            if (text == QStringLiteral("写卡成功！")) {
                EXPECT_TRUE(holder.Hold());
            }
            if (!text.startsWith(kUnrecorded))
                return;
            holder.Release();
            hooked.QueueAnswer(IDNO);
        };
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        ReadCard(dialog);
        CDialogScript script;
        script.Confirm({{1029, QStringLiteral("100")}});
        Write(dialog);
        EXPECT_TRUE(script.Exhausted());
        EXPECT_EQ(hooked.Texts().last(),
                  QStringLiteral("本次写卡记录仍为“待写”，尚未收款！\n\n下次读该卡时，将提示确认本次写卡并收款。"));
        EXPECT_TRUE(holder.Sold());
    }
    ASSERT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QStringLiteral("待写"));
    EXPECT_EQ(Count("select * from ClientPay where WrtIndex = 100000010"), 0);
    EXPECT_EQ(sim.Card(1).code, QStringLiteral("03"));
    EXPECT_EQ(sim.Card(1).count, 2);
    EXPECT_EQ(sim.Card(1).amount, 100);

    // The program starts again on the same file.
    const QString path = GetMainDatabase()->GetFilePath();
    GetMainDatabase()->Close();
    GetMainDatabase()->Open(0, QStringLiteral("Data Source=%1").arg(path));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    CDialogScript script;
    script.Confirm(); // the payment
    Read(dialog);     // Yes to settling the write
    EXPECT_TRUE(script.Exhausted());
    ASSERT_FALSE(sink.Texts().isEmpty());
    const QString offer = sink.Texts().first();
    EXPECT_TRUE(offer.startsWith(QStringLiteral("该卡上有一次写卡尚未结算"))) << offer.toStdString();
    for (const char* figure : {"写卡次数：2\n", "写卡量：100\n", "用户余额：12.50元", "本次应收款为：39.50元"})
        EXPECT_TRUE(offer.contains(QString::fromUtf8(figure))) << figure;
    // 100 kWh at 0.52 on a balance of 12.50.
    EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QStringLiteral("收讫"));
    EXPECT_EQ(fresh.Value("select printf('%.2f,%.2f,%.2f,%.2f', TotFee, RealPay, ThisBalance, LastBalance) || ',' "
                          "|| WrtNum from ClientPay where WrtIndex = 100000010 and InvoiceNo <> ''"),
              QStringLiteral("52.00,39.50,0.00,12.50,2"));
    EXPECT_EQ(fresh.Value("select WrtIndex || ',' || WrtNum || ',' || WrtValue from PreLastWrt where MeterNo = "
                          "'00001234'"),
              QStringLiteral("100000010,2,100"));
    EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000005"), QStringLiteral("待写"));
    // Then the ordinary sale: the card is the unused top-up it shows.
    EXPECT_EQ(dialog.m_nCardState, 3);
    EXPECT_TRUE(Button(dialog, 1132)->isEnabled());
    EXPECT_TRUE(sink.Texts().contains(QStringLiteral("该卡为未用充值卡！")));
}

// An opening written by the card dialog whose confirmation was never stored:
// the sales dialog's read of the opening card (write 0 of 100 kWh) offers it,
// and settles it as the card dialog would have confirmed it; then the card
// is classified as the unused opening card it is.
TEST_F(SaleWriteTest, AnOpeningLeftPendingIsSettledWhenTheSalesDialogReadsItsCard)
{
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    exec(QStringLiteral("insert into WrtRecord values(100000010, '00001234', 1, 100, '800', 30, 20, 0, 1, 100, 0, "
                        "100, 0, 100, 0, 0, 0.52, 52, 0, 0, 0, '开户', '待写', '01', '2026-12-05 10:00:00')"));
    PutCard(QStringLiteral("01"), kMeter, 0, 100, 0, 0, 0);
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    CDialogScript script;
    script.Confirm(); // the payment
    Read(dialog);     // Yes to settling the write
    EXPECT_TRUE(script.Exhausted());
    ASSERT_FALSE(sink.Texts().isEmpty());
    EXPECT_TRUE(sink.Texts().first().startsWith(QStringLiteral("该卡上有一次写卡尚未结算")))
        << sink.Texts().first().toStdString();
    EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QStringLiteral("收讫"));
    EXPECT_EQ(fresh.Value("select printf('%.2f,%.2f,%.2f,%.2f', TotFee, RealPay, ThisBalance, LastBalance) || ',' "
                          "|| WrtNum from ClientPay where WrtIndex = 100000010"),
              QStringLiteral("52.00,39.50,0.00,12.50,0"));
    EXPECT_EQ(fresh.Value("select WrtIndex || ',' || WrtNum || ',' || WrtValue from PreLastWrt where MeterNo = "
                          "'00001234'"),
              QStringLiteral("100000010,0,100"));
    EXPECT_EQ(dialog.m_nCardState, 1);
    EXPECT_TRUE(sink.Texts().contains(QStringLiteral("该卡为未用开户卡！")));
}

// A top-up left pending that took an other fee of 15.00 with its row; since
// then an other fee, a manual item and a manual fee of 15.00 each were left
// for its write number. The read that settles it charges what its row
// stored and links only the fee the sale took: the later ones stay held by
// no sale (the manual fee not collected), owed to the next sale.
TEST_F(SaleWriteTest, ASettlementAtTheReadLinksOnlyTheFeesItsSaleTook)
{
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    exec(QStringLiteral("insert into WrtRecord values(100000010, '00001234', 1, 100, '800', 30, 20, 2, 1, 250, 100, "
                        "150, 100, 0, 0, 0, 0.52, 52, 0, 0, 15, '正常充值', '待写', '01', '2026-12-05 10:00:00')"));
    exec(QStringLiteral("insert into WrtPrice values(100000001, 100000010, 1, 100)"));
    for (const auto& [key, holder] : {std::pair{1, 100000010}, std::pair{2, -1}})
        exec(QStringLiteral("insert into OtherItem (FeeIndex, ClientNo, PriceName, BeginDate, EndDate, Days, Price, "
                            "PriceUnits, FinalFee, ReadTime, WrtIndex, WrtNum) values (%1, 'C001', '卫生费', "
                            "'2026-11-01', '2026-11-30', 30, 0.5, 30, 15, '2026-12-01', %2, 2)")
                 .arg(key)
                 .arg(holder));
    exec(QStringLiteral("insert into ManItem (ReadIndex, ClientNo, ManNo, LastRead, ThisRead, RealUse, ReadTime, "
                        "FreeValue, BuyValue, PriceName, Price, Fee, WrtIndex, WrtNum) values (3, 'C001', 'W1', 10, "
                        "40, 30, '2026-12-01', 0, 30, '水费', 0.5, 15, -1, 2)"));
    exec(QStringLiteral("insert into ManualFee (ManualIndex, MeterNo, WrtNum, WrtIndex, ClientName, Department, "
                        "ClientNo, YearMonth, SubRead, ElecRead, SubFee, ElecFee, TenementArea, Fee, TotalFee, "
                        "TeneFee, State) values (4, '00001234', 2, -1, '李四', '', 'C001', '2026-12', 0, 0, 0, 0, 0, "
                        "15, 15, 0, '未收费')"));
    PutCard(QStringLiteral("03"), kMeter, 2, 100, 100, 250, 150);
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    CDialogScript script;
    script.Confirm(); // the payment
    Read(dialog);     // Yes to settling the write
    EXPECT_TRUE(script.Exhausted());
    ASSERT_FALSE(sink.Texts().isEmpty());
    EXPECT_TRUE(sink.Texts().first().contains(QStringLiteral("本次应收款为：54.50元")))
        << sink.Texts().first().toStdString();
    EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QStringLiteral("收讫"));
    EXPECT_EQ(fresh.Value("select printf('%.2f', TotFee) from ClientPay where WrtIndex = 100000010"),
              QStringLiteral("67.00"));
    EXPECT_EQ(fresh.Value("select group_concat(WrtIndex, ',') from (select 1 t, FeeIndex k, WrtIndex from OtherItem "
                          "union all select 2, ReadIndex, WrtIndex from ManItem union all select 3, ManualIndex, "
                          "WrtIndex from ManualFee order by t, k)"),
              QStringLiteral("100000010,-1,-1,-1"));
    EXPECT_EQ(fresh.Value("select State from ManualFee"), QStringLiteral("未收费"));
}

// The meter's price version has ended since its last sale (write 1 of 50
// kWh, 26.00), which was recorded and never paid, or never confirmed: the
// read offers that sale, paid on what its row stored, before it stops at the
// missing price; only then is "电价不存在！" told and nothing else is sold.
TEST_F(SaleWriteTest, AnOwedSaleIsOfferedEvenWhereTheMetersPriceIsGone)
{
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    const struct
    {
        const char* state;
        const char* offer;
    } cases[] = {
        {"写卡成功", "该卡上有一次售电尚未收款"},
        {"待写", "该卡上有一次写卡尚未结算"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        exec(QStringLiteral("delete from ClientPay"));
        exec(QStringLiteral("update WrtRecord set State = '%1'").arg(QString::fromUtf8(c.state)));
        // The confirmed write moved the image; one never confirmed did not.
        exec(QStringLiteral("update PreLastWrt set WrtIndex = %1, WrtNum = %2, WrtValue = %3")
                 .arg(QString::fromUtf8(c.state) == QStringLiteral("待写") ? 0 : 100000001)
                 .arg(QString::fromUtf8(c.state) == QStringLiteral("待写") ? 0 : 1)
                 .arg(QString::fromUtf8(c.state) == QStringLiteral("待写") ? 0 : 50));
        exec(QStringLiteral("update PrePrice set PriceNo = 'P9'")); // no such price any more
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        Open(dialog);
        sink.Clear();
        CDialogScript payment;
        payment.Confirm();
        Read(dialog);
        EXPECT_TRUE(payment.Exhausted());
        ASSERT_FALSE(sink.Texts().isEmpty());
        EXPECT_EQ(sink.Texts().filter(QString::fromUtf8(c.offer)).size(), 1) << sink.Texts().join(u'|').toStdString();
        EXPECT_EQ(sink.Texts().last(), QStringLiteral("电价不存在！"));
        EXPECT_EQ(Count("select * from ClientPay where WrtIndex = 100000001"), 1);
        EXPECT_EQ(SaleRow(100000001).section(u',', 11, 11), QStringLiteral("收讫"));
        EXPECT_EQ(dialog.m_nCardState, -1);
        EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
        exec(QStringLiteral("update PrePrice set PriceNo = 'P1'"));
    }
}

// A sale left written and unpaid (write 2, with a manual item of 15.00) is
// declined at the read, which then lists the manual item left for the next
// write. The write button is refused for the owed sale and offers its
// payment: the lists then hold the owed sale's rows alone, never the read's,
// whose records are read again for it.
TEST_F(SaleWriteTest, TheOfferAfterARefusedWriteListsOnlyTheOwedSalesFees)
{
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    exec(QStringLiteral("insert into WrtRecord values(100000002, '00001234', 1, 100, '800', 30, 20, 2, 1, 250, 100, "
                        "150, 100, 0, 0, 0, 0.52, 52, 0, 15, 0, '正常充值', '写卡成功', '01', '2026-12-05 10:00:00')"));
    exec(QStringLiteral("insert into WrtPrice values(100000001, 100000002, 1, 100)"));
    exec(QStringLiteral("delete from PreLastWrt"));
    AddImage(kMeter, 2, 100, 250);
    exec(QStringLiteral("update PreLastWrt set WrtIndex = 100000002"));
    for (const auto& [key, manNo, holder, wrtNum] : {std::tuple{3, "W2", 100000002, 2}, std::tuple{4, "W9", -1, 3}})
        exec(KvFormatSql("insert into ManItem (ReadIndex, ClientNo, ManNo, LastRead, ThisRead, RealUse, ReadTime, "
                         "FreeValue, BuyValue, PriceName, Price, Fee, WrtIndex, WrtNum) values (%d, 'C001', '%s', "
                         "10, 40, 30, '2026-12-01', 0, 30, '水费', 0.5, 15, %d, %d)",
                         key, manNo, holder, wrtNum));
    PutCard(QStringLiteral("04"), kMeter, 2, 100, 100, 250, 150);
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    sink.QueueAnswer(IDNO); // not now
    Read(dialog);
    ASSERT_EQ(dialog.m_nCardState, 4) << sink.Texts().join(u'|').toStdString();
    ASSERT_EQ(Rows(dialog, 1170).size(), 1);
    ASSERT_TRUE(Rows(dialog, 1170).first().startsWith(QStringLiteral("W9|")));

    sink.Clear();
    QStringList listed;
    CDialogScript payment;
    payment.Then([&dialog, &listed](QWidget* widget) {
        listed = Rows(dialog, 1170) + Rows(dialog, 1106);
        CModalScript::Click(widget, 1000);
    });
    Write(dialog);
    EXPECT_TRUE(payment.Exhausted());
    ASSERT_FALSE(sink.Texts().isEmpty());
    EXPECT_TRUE(sink.Texts().first().startsWith(QStringLiteral("该电表有一次售电尚未收款")))
        << sink.Texts().first().toStdString();
    ASSERT_EQ(listed.size(), 1) << listed.join(u'\n').toStdString();
    EXPECT_TRUE(listed.first().startsWith(QStringLiteral("W2|"))) << listed.first().toStdString();
    EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000002"), QStringLiteral("收讫"));
    EXPECT_EQ(fresh.Value("select group_concat(ManNo || ':' || WrtIndex || ':' || WrtNum, ',') from (select * from "
                          "ManItem order by ReadIndex)"),
              QStringLiteral("W2:100000002:2,W9:-1:3"));
}

// The receipt number cannot be drawn after the payment was stored: the
// cashier is told that the sale and the payment are kept and that only the
// receipt is missing, to be numbered and printed from 收据发票 (which numbers a
// paid sale without one), never that the whole operation was undone.
TEST_F(SaleWriteTest, AReceiptNumberThatCannotBeDrawnLeavesThePaidSaleForTheReceiptList)
{
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    exec(QStringLiteral("create trigger Fail before update of InvoiceNo on SysPara "
                        "begin select raise(abort, 'no'); end"));
    CDialogScript script;
    script.Confirm({{1029, QStringLiteral("100")}}).Confirm();
    Write(dialog);
    EXPECT_TRUE(script.Exhausted());
    const QStringList told = sink.Texts().filter(QStringLiteral("本次售电和收款已保存"));
    ASSERT_EQ(told.size(), 1) << sink.Texts().join(u'|').toStdString();
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("本次售电和收款已保存，但没有取得收据号，收据未打印！")));
    EXPECT_TRUE(told.first().endsWith(QStringLiteral("请在“收据发票”中为该笔售电编号并打印收据。")));
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("撤销")), QStringList());
    // That box alone tells it: no bare parameter box before it.
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("获取系统参数时发生错误")), QStringList())
        << sink.Texts().join(u'|').toStdString();
    EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000010"), QStringLiteral("收讫"));
    EXPECT_EQ(PayRow(), QStringLiteral("100000010,100000010,2,52.00,39.50,现金,0.00,12.50,"));
    EXPECT_EQ(BalanceRow(), QStringLiteral("100000010,0.00,12.50,"));
    EXPECT_EQ(fresh.Value("select InvoiceNo from SysPara"), QStringLiteral("123"));
}

// A read that settles a pending write with a quota fee of 40.00 (write 2,
// 100 kWh at 0.52; the card still unused, or put into the meter since):
// whether its payment is stored or left unstored (No to the retry), the card
// is then read against the card image as the settlement left it (no "write
// counts differ"), and the balance box shows the fees and the balance as a
// fresh read of the card shows them.
TEST_F(SaleWriteTest, AReadThatSettlesAWriteGoesOnFromTheArchiveAsTheSettlementLeftIt)
{
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    const struct
    {
        const char* name;
        const char* code;
        bool stored;
        int state;
        bool recorded = false; // the write confirmed (写卡成功), its payment never stored
    } cases[] = {
        {"unused, paid", "03", true, 3},
        {"unused, its payment left unstored", "03", false, 3},
        {"used, paid", "04", true, 4},
        {"used, its payment left unstored", "04", false, 4},
        {"recorded, unused, paid", "03", true, 3, true},
        {"recorded, used, paid", "04", true, 4, true},
        {"recorded, used, its payment left unstored", "04", false, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"ClientPay", "WrtRecord", "CliFix", "FixFee", "CliBalance", "PreLastWrt"})
            exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(table)));
        if (c.recorded)
            AddImage(kMeter, 2, 100, 250);
        else
            AddImage(kMeter, 1, 50, 150);
        AddSale(100000001, 1, kMeter, 1, 50, 26);
        AddBalance(QStringLiteral("C001"), 12.5, 3);
        exec(QStringLiteral("insert into WrtRecord values(100000009, '00001234', 1, 100, '800', 30, 20, 2, 1, 100, 0, "
                            "250, 100, 150, 0, 0, 0.52, 52, 0, 0, 40, '正常充值', '%1', '01', "
                            "'2026-12-05 10:00:00')")
                 .arg(c.recorded ? QStringLiteral("写卡成功") : QStringLiteral("待写")));
        exec(QStringLiteral("insert into CliFix(CliFixIndex, ClientNo, PriceNo, Units, BeginDate, EndDate) "
                            "values(1, 'C001', 'Q1', 1, '2020-01-01', '2050-12-31')"));
        exec(QStringLiteral("insert into FixFee values(1, 1, 202611, 2, 100000009, 60, 1, 1, '2026-11-01', "
                            "'2026-11-30', 30, 40, 40, '2026-12-01', '正常')"));
        if (QString::fromUtf8(c.code) == QStringLiteral("03"))
            PutCard(QStringLiteral("03"), kMeter, 2, 100, 100, 150, 50);
        else
            PutCard(QStringLiteral("04"), kMeter, 2, 100, 110, 250, 140);
        if (!c.stored)
            exec(QStringLiteral("create trigger Fail before insert on ClientPay begin select raise(abort, 'no'); end"));

        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        Open(dialog);
        CDialogScript script;
        script.Confirm(); // the payment
        sink.QueueAnswer(IDYES); // settle it
        if (!c.stored)
            sink.QueueAnswer(IDNO); // not again
        Read(dialog);
        EXPECT_TRUE(script.Exhausted());
        if (!c.stored)
            exec(QStringLiteral("drop trigger Fail"));
        EXPECT_EQ(fresh.Value("select State from WrtRecord where WrtIndex = 100000009"),
                  c.stored ? QStringLiteral("收讫") : QStringLiteral("写卡成功"));
        EXPECT_EQ(sink.Texts().filter(QStringLiteral("不一致")), QStringList()) << sink.Texts().join(u'|').toStdString();
        EXPECT_EQ(dialog.m_nCardState, c.state);
        const QStringList box = sink.Texts().filter(QStringLiteral("应缴定额收费"));

        // A fresh read of the card (its payment not taken now).
        if (!c.stored)
            sink.QueueAnswer(IDNO);
        Read(dialog);
        EXPECT_EQ(dialog.m_nCardState, c.state);
        const QStringList again = sink.Texts().filter(QStringLiteral("应缴定额收费"));
        ASSERT_EQ(again.size(), 1) << sink.Texts().join(u'|').toStdString();
        EXPECT_EQ(box, again);
    }
}

// A sale left written and unpaid (its payment could not be stored, the
// cashier gave up: told to hand the money back) and the card put into the
// meter. The next read offers it; No is told to block the card. The write
// button then sells nothing: it names the sale and what it charges and
// offers its payment again, which is taken; only the write after it sells,
// each sale with one payment.
TEST_F(SaleWriteTest, AnUnpaidSaleIsCollectedBeforeItsMeterIsWrittenAgain)
{
    GetMainSysPara()->SetPrintFlag(QStringLiteral("否"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    ReadCard(dialog);
    exec(QStringLiteral("create trigger Fail before insert on ClientPay begin select raise(abort, 'no'); end"));
    CDialogScript sale;
    sale.Confirm({{1029, QStringLiteral("100")}}).Confirm();
    for (int answer : {IDYES, IDOK, IDNO}) // the breakdown, the card written, not again
        sink.QueueAnswer(answer);
    Write(dialog);
    EXPECT_TRUE(sale.Exhausted());
    exec(QStringLiteral("drop trigger Fail"));
    ASSERT_EQ(SaleRow().section(u',', 11, 11), QStringLiteral("写卡成功"));
    EXPECT_TRUE(sink.Texts().last().contains(QStringLiteral("本次所收款项没有记入数据库，请将其退还用户。")))
        << sink.Texts().last().toStdString();

    PutCard(QStringLiteral("04"), kMeter, 2, 100, 110, 250, 140);
    sink.QueueAnswer(IDNO); // not now
    Read(dialog);
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("该卡上有一次售电尚未收款")).size(), 1);
    EXPECT_TRUE(sink.Texts().contains(
        QStringLiteral("该次售电尚未收款！收款前不能再向该电表写卡或返卡退费，下次读卡时将再次提示收款。")))
        << sink.Texts().join(u'|').toStdString();
    ASSERT_EQ(dialog.m_nCardState, 4);
    ASSERT_TRUE(Button(dialog, 1132)->isEnabled());

    sink.Clear();
    CDialogScript payment;
    payment.Confirm(); // its payment, offered again
    Write(dialog);
    EXPECT_TRUE(payment.Exhausted());
    ASSERT_FALSE(sink.Texts().isEmpty());
    EXPECT_TRUE(sink.Texts().first().startsWith(
        QStringLiteral("该电表有一次售电尚未收款，收款前不能再向该电表写卡或返卡退费！\n\n写卡时间：")))
        << sink.Texts().first().toStdString();
    EXPECT_TRUE(sink.Texts().first().contains(QStringLiteral("写卡次数：2\n\n写卡量：100\n\n该次售电金额：52.00元")))
        << sink.Texts().first().toStdString();
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("该卡上有一次售电尚未收款")).size(), 1);
    EXPECT_EQ(SaleRow().section(u',', 11, 11), QStringLiteral("收讫"));
    EXPECT_EQ(Count("select * from WrtRecord"), 2);
    EXPECT_EQ(sim.Card(1).count, 2);
    // The write button stays greyed until the next read, and the cashier is told so.
    EXPECT_EQ(sink.Texts().last(), QStringLiteral("请重新读卡"));
    EXPECT_FALSE(Button(dialog, 1132)->isEnabled());

    Read(dialog);
    EXPECT_EQ(sink.Texts().filter(QStringLiteral("尚未收款")), QStringList());
    CDialogScript next;
    next.Confirm({{1029, QStringLiteral("100")}}).Confirm();
    Write(dialog);
    EXPECT_TRUE(next.Exhausted());
    EXPECT_EQ(SaleRow(100000011).section(u',', 11, 11), QStringLiteral("收讫"));
    EXPECT_EQ(fresh.Value("select group_concat(n) from (select count(p.PayIndex) as n from WrtRecord w left join "
                          "ClientPay p on p.WrtIndex = w.WrtIndex group by w.WrtIndex order by w.WrtIndex)"),
              QStringLiteral("1,1,1"));
}

} // namespace
