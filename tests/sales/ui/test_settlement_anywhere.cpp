// A settlement is the same wherever it runs: a remote sale of the sales dialog
// whose card the card tool wrote without a readable answer (TIMEOUT!, No to
// the read-back), holding a manual fee, settled from the sales dialog's read,
// from a read of the card dialog (电表开户, 写补卡) or from the replacement's
// question about the lost card's open write, leaves the same rows and tells
// the cashier the same.

#include "../../framework/ui/KvUiTestUtil.h"
#include "CCardWriteDlg.h"
#include "CCliPre.h"
#include "CClient.h"
#include "CPrintPreviewDlg.h"
#include "CReceiptDocument.h"
#include "CSysPara.h"
#include "KvBuildFolders.h"
#include "KvDialogScript.h"
#include "MeterCardTest.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kSettledSale = 100000010;
// Dialog 228's background: the lost card's last purchase reached the meter.
constexpr int kLostCardSupplied = 1091;

// What a settlement leaves and tells.
struct SettlementTrace
{
    QString sale;        // the sale row: state
    QString payment;     // its payment row
    QString balance;     // the household's balance row
    QString manualFee;   // the manual fee the sale held
    QString image;       // the meter's card image
    QString remotePays;  // the remote payment library's file
    QStringList seen;    // the dialogs of the settlement
    QStringList boxes;   // the boxes from the settlement's question to its change
    QStringList receipt; // its receipt: 电费, 代收费, 应收, this and last balance, paid

    bool operator==(const SettlementTrace&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SettlementTrace& t)
{
    return out << QStringList{t.sale,  t.payment,    t.balance,         t.manualFee,
                              t.image, t.remotePays, t.seen.join(u'/'), t.boxes.join(u'|')}
                      .join(u'\n')
                      .toStdString();
}

// User C001 with meter 00001234 (multiplier 1, 0.52 a kWh, sales in kWh, no
// printed receipt) whose last paid write is 3 of 50 kWh, a balance of 10.00,
// a manual fee of 7.50 due, and the household's remote payment 7 of 50.00.
class SettlementAnywhereTest : public MeterCardTest
{
protected:
    void SetUp() override
    {
        MeterCardTest::SetUp();
        AddPlainUserAndMeter(kMeter);
        AddOperator(QStringLiteral("01"), QStringLiteral("张三"));
        exec(QStringLiteral("update SysPara set bCompWrt = '是', InvoiceNoMode = '自动', InvoiceNum = 1"));
        GetMainSysPara()->SetPrintFlag(QStringLiteral("是"));
        ASSERT_TRUE(QFile::copy(QDir(KvBuiltAppDir()).filePath(QStringLiteral("libRaskell.so")),
                                fresh.AppDir() + QStringLiteral("/libRaskell.so")));
    }
    void TearDown() override
    {
        EXPECT_TRUE(GetMainSysPara()->SetRemoteFlag(QStringLiteral("否")));
        GetMainSysPara()->SetChangeFlag(QStringLiteral("否"));
        MeterCardTest::TearDown();
    }

    // The remote sale of 50.00 left pending by the card tool, its card in
    // the reader; then another payment raised the balance by 9.28.
    void LeavePendingRemoteSale()
    {
        for (const char* table :
             {"WrtRecord", "WrtPrice", "ClientPay", "PreLastWrt", "CliBalance", "ManualFee", "WrtRemotePay"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        exec(QStringLiteral("update SysPara set WrtIndex = 10, WrtPriceIndex = 10, PayIndex = 10"));
        AddSale(100000001, 1, kMeter, 3, 50, 26);
        AddImage(kMeter, 3, 50, 150);
        AddBalance(QStringLiteral("C001"), 10, 0);
        exec(KvFormatSql("insert into ManualFee(ManualIndex, MeterNo, WrtNum, WrtIndex, ClientName, Department, "
                         "ClientNo, YearMonth, SubRead, ElecRead, SubFee, ElecFee, TenementArea, Fee, TotalFee, "
                         "TeneFee, State) values(1, '%s', 0, -1, '李四', '00', 'C001', '2026-11', 0, 0, 0, 0, 0, "
                         "0, 7.5, 0, '未收费')",
                         kMeter));
        WriteFile("RaskellPay.txt", "C001;7;50;0\r\n");
        QFile::remove(fresh.AppDir() + QStringLiteral("/Raskell.log"));
        EXPECT_TRUE(GetMainSysPara()->SetRemoteFlag(QStringLiteral("是")));
        PutCard(QStringLiteral("04"), kMeter, 3, 50, 100, 150, 50);
        {
            CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
            Open(dialog);
            Read(dialog);
            ASSERT_EQ(dialog.m_nCardState, 4);
            CDialogScript script;
            script.Confirm();        // 付款情况
            sink.QueueAnswer(IDYES); // the breakdown
            sim.QueueReply(QStringLiteral("TIMEOUT!"));
            sink.QueueAnswer(IDNO); // no read-back
            MouseClick(Button(dialog, 1132));
            EXPECT_TRUE(script.Exhausted());
        }
        ASSERT_EQ(fresh.Value(KvFormatSql("select State || ',' || WrtNum || ',' || WrtValue from WrtRecord where "
                                          "WrtIndex = %d",
                                          kSettledSale)),
                  QStringLiteral("无应答信号,4,100"));
        ASSERT_EQ(fresh.Value("select WrtIndex || ',' || State from ManualFee"),
                  QStringLiteral("%1,未收费").arg(kSettledSale));
        ASSERT_EQ(fresh.Count(KvFormatSql("select * from WrtRemotePay where WrtIndex = %d", kSettledSale)), 1);
        exec(QStringLiteral("update CliBalance set ThisBalance = 19.28, LastBalance = 10"));
        sink.Clear();
    }
    // The same sale confirmed (the card image its write, the manual fee
    // linked), its payment never stored.
    void LeaveUnpaidRemoteSale()
    {
        LeavePendingRemoteSale();
        exec(KvFormatSql("update WrtRecord set State = '写卡成功' where WrtIndex = %d", kSettledSale));
        exec(KvFormatSql("update PreLastWrt set WrtIndex = %d, WrtNum = 4, WrtValue = 100, OpMode = '正常充值'",
                         kSettledSale));
        exec(QStringLiteral("update ManualFee set State = '已收费'"));
    }

    // The settlement started from `start`, Yes to every question, every
    // dialog confirmed (the replacement's own purchase cancelled).
    SettlementTrace Settle(const std::function<void(CDialogScript&)>& start)
    {
        CDialogScript script;
        m_receipt.clear();
        start(script);
        EXPECT_TRUE(script.Exhausted());
        SettlementTrace t;
        t.receipt = m_receipt;
        t.sale = fresh.Value(KvFormatSql("select State from WrtRecord where WrtIndex = %d", kSettledSale));
        t.payment = fresh.Value(
            KvFormatSql("select printf('%%.2f', TotFee) || ',' || printf('%%.2f', RealPay) || ',' || PayMode || "
                        "',' || printf('%%.2f', ThisBalance) || ',' || printf('%%.2f', LastBalance) from ClientPay "
                        "where WrtIndex = %d",
                        kSettledSale));
        t.balance = fresh.Value("select printf('%.2f', ThisBalance) || ',' || printf('%.2f', LastBalance) from "
                                "CliBalance");
        t.manualFee = fresh.Value("select WrtIndex || ',' || State from ManualFee");
        t.image = fresh.Value("select WrtIndex || ',' || WrtNum || ',' || WrtValue from PreLastWrt");
        t.remotePays = ReadFile("RaskellPay.txt");
        for (const QString& seen : script.Seen())
            if (seen == QStringLiteral("dlg192 确认交款额") || seen.startsWith(QStringLiteral("dlg173")))
                t.seen << seen;
        // The settlement's own boxes (its question, what it tells of the
        // remote payment and of the change), its write time left out: each
        // run writes the sale anew.
        // The offer of a sale owed names where it is: on the card read, or on
        // the meter (a blank card read); told alike otherwise.
        // A write settled from the replacement's question is the meter's
        // old card's, which the cashier said reached the meter: its box says
        // so and asks only for the money.
        const QString ofOldCard =
            QStringLiteral("该电表原卡上的该次写卡将确认为已写入（不是读卡器中的卡），并按以下金额收款。");
        for (const QString& text : sink.Texts()) {
            if (!text.contains(QStringLiteral("是否确认该次写卡并收款？")) &&
                !text.contains(QStringLiteral("是否现在收款？")) && !text.startsWith(QStringLiteral("应找零")) &&
                !text.contains(QStringLiteral("远程付款")))
                continue;
            QString box =
                QString(text)
                    .replace(QRegularExpression(QStringLiteral("写卡时间：[0-9: -]+")), QStringLiteral("写卡时间："))
                    .replace(QStringLiteral("该电表有一次售电"), QStringLiteral("该卡上有一次售电"));
            if (box.startsWith(ofOldCard))
                box.replace(ofOldCard,
                            QStringLiteral("该卡上有一次写卡尚未结算：卡已写入，但没有记入数据库，也没有收款。"))
                    .replace(QStringLiteral("是否现在收款？"), QStringLiteral("是否确认该次写卡并收款？"));
            t.boxes << box;
        }
        return t;
    }

    using Start = std::pair<const char*, std::function<void(CDialogScript&)>>;
    // The sale left by `leave`, then settled from each start, the change
    // handed back or kept on the balance (bChange): the rows, the receipt
    // and the boxes the same from every start.
    void ExpectTheSameFromEveryStart(const std::vector<Start>& starts, const std::function<void()>& leave)
    {
        const struct
        {
            const char* change;
            const char* balance;    // the balance row afterwards
            const char* payment;    // the payment row
            QStringList boxesAfter; // after the settlement's question
        } changes[] = {
            // The change is told and handed back: the balance is settled in it.
            {"否", "0.00,19.28", "59.50,40.22,现金,0.00,19.28", {QStringLiteral("应找零: 9.78元")}},
            // Kept on the balance, nothing handed back.
            {"是", "9.78,19.28", "59.50,50.00,现金,9.78,19.28", {}},
        };
        for (const auto& c : changes) {
            GetMainSysPara()->SetChangeFlag(QString::fromUtf8(c.change));
            SettlementTrace reference;
            for (const auto& [name, start] : starts) {
                SCOPED_TRACE(std::string(name) + ", bChange " + c.change);
                leave();
                const SettlementTrace t = Settle(start);
                EXPECT_EQ(t.sale, QStringLiteral("收讫"));
                EXPECT_EQ(t.payment, QString::fromUtf8(c.payment));
                EXPECT_EQ(t.balance, QString::fromUtf8(c.balance));
                EXPECT_EQ(t.manualFee, QStringLiteral("%1,已收费").arg(kSettledSale));
                EXPECT_EQ(t.image, QStringLiteral("%1,4,100").arg(kSettledSale));
                EXPECT_EQ(t.remotePays, QStringLiteral("C001;7;50;1\r\n"));
                EXPECT_EQ(t.seen, QStringList{QStringLiteral("dlg192 确认交款额")});
                // The manual fee the sale collected is printed under 代收费.
                EXPECT_EQ(t.receipt.value(1), QStringLiteral("7.50"));
                EXPECT_FALSE(t.boxes.isEmpty());
                EXPECT_EQ(t.boxes.mid(1), c.boxesAfter);
                if (reference.sale.isEmpty())
                    reference = t;
                EXPECT_EQ(t, reference);
            }
        }
    }

    // The receipt's preview: its figures kept, then closed.
    CModalScript::Action KeepReceipt()
    {
        return [this](QWidget* widget) {
            auto* receipt = dynamic_cast<CReceiptDocument*>(static_cast<CPrintPreviewDlg*>(widget)->GetPrintJob());
            ASSERT_NE(receipt, nullptr);
            for (int value : {24, 26, 27, 29, 30, 31})
                m_receipt << receipt->Values().Common(0, value);
            CModalScript::Click(widget, 1001);
        };
    }

    // A card dialog of the meter's household.
    std::unique_ptr<CCardWriteDlg> CardDialog(const QString& operation)
    {
        auto dialog = std::make_unique<CCardWriteDlg>(nullptr, operation);
        dialog->m_pMeter = m_meters.FindCurrentByMeterNo(kMeter);
        dialog->m_pClient = m_users.FindByClientNo(QStringLiteral("C001"));
        dialog->show();
        return dialog;
    }

    // The read of the card in the card dialog of `operation`.
    std::function<void(CDialogScript&)> CardDialogRead(const QString& operation)
    {
        return [this, operation](CDialogScript& script) {
            auto dialog = CardDialog(operation);
            script.Confirm().Then(KeepReceipt()); // 确认交款额, the receipt
            sink.QueueAnswer(IDYES);
            MouseClick(Button(*dialog, 1135));
        };
    }

    // The read of a blank card in the card dialog of `operation`: the sale
    // owed is on the meter's card, elsewhere.
    std::function<void(CDialogScript&)> BlankCardRead(const QString& operation)
    {
        return [this, operation](CDialogScript& script) {
            auto dialog = CardDialog(operation);
            PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
            script.Confirm().Then(KeepReceipt()); // 确认交款额, the receipt
            sink.QueueAnswer(IDYES);
            MouseClick(Button(*dialog, 1135));
        };
    }
    std::function<void(CDialogScript&)> SaleDialogRead()
    {
        return [this](CDialogScript& script) {
            CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
            Open(dialog);
            script.Confirm().Then(KeepReceipt()); // 确认交款额, the receipt
            sink.QueueAnswer(IDYES);
            Read(dialog);
        };
    }

    void WriteFile(const char* name, const QByteArray& text)
    {
        QFile file(fresh.AppDir() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QString ReadFile(const char* name)
    {
        QFile file(fresh.AppDir() + QLatin1Char('/') + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    CCliPreList m_meters;
    CClientList m_users;
    QStringList m_receipt;
};

// The settlement confirms the write with the manual fee it held, is paid by
// its remote payment (确认交款额), and hands back, or keeps on the balance
// (bChange), what the payment and the balance as it is now bring beyond the
// sale: the same rows and boxes from the sales dialog's read, from a read of
// either card dialog and from the replacement's open-write question.
TEST_F(SettlementAnywhereTest, TheSameSettlementFromEveryDialogLeavesTheSameRowsAndBoxes)
{
    const std::vector<Start> starts = {
        {"售电服务 read", SaleDialogRead()},
        {"电表开户 read", CardDialogRead(QStringLiteral("电表开户"))},
        {"写补卡 read", CardDialogRead(QStringLiteral("写补卡"))},
        {"写补卡 open-write question",
         [this](CDialogScript& script) {
             auto dialog = CardDialog(QStringLiteral("写补卡"));
             PutCard(QStringLiteral("00"), QStringLiteral("00000000"), 0, 0, 0, 0, 0);
             MouseClick(Button(*dialog, 1135));
             ASSERT_TRUE(Button(*dialog, 1132)->isEnabled());
             script.Then([](QWidget* background) {
                 CModalScript::Click(background, kLostCardSupplied);
                 CModalScript::Click(background, 1000);
             });
             // 确认交款额, the receipt; the replacement's own purchase
             script.Confirm().Then(KeepReceipt()).Cancel();
             for (int answer : {IDYES, IDYES}) // the lost card's open write, its settlement
                 sink.QueueAnswer(answer);
             MouseClick(Button(*dialog, 1132));
         }},
    };
    ExpectTheSameFromEveryStart(starts, [this] { LeavePendingRemoteSale(); });
}

// A later payment of the same sale, confirmed and never paid, is offered at a
// read of the sales dialog and of either card dialog, whether the card read is
// the meter's or a blank one, and paid alike: its remote payment confirmed
// (确认交款额), the change told or kept, on the balance as it is now.
TEST_F(SettlementAnywhereTest, TheSameLaterPaymentFromEveryDialogLeavesTheSameRowsAndBoxes)
{
    const std::vector<Start> starts = {
        {"售电服务 read", SaleDialogRead()},
        {"电表开户 read", CardDialogRead(QStringLiteral("电表开户"))},
        {"写补卡 read", CardDialogRead(QStringLiteral("写补卡"))},
        {"电表开户 blank card", BlankCardRead(QStringLiteral("电表开户"))},
        {"写补卡 blank card", BlankCardRead(QStringLiteral("写补卡"))},
    };
    ExpectTheSameFromEveryStart(starts, [this] { LeaveUnpaidRemoteSale(); });
}

} // namespace
