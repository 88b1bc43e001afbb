// The sales dialog against the card tool stand-ins: a card read shows the
// card beside the archive, classifies it and decides the write button.

#include "CCardWriter.h"
#include "CMainFrame.h"
#include "CSqliteEngine.h"
#include "CSubLastReadDlg.h"
#include "CSysPara.h"
#include "KvMainCommands.h"
#include "KvModalScript.h"
#include "KvSalesCommands.h"
#include "SaleDialogTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {

// A user with one meter, one paid sale of 50 and a card image that agrees
// with a used top-up card: write 1 of 50, 150 bought.
class SaleDialogFlowTest : public SaleDialogTest
{
protected:
    void SetUp() override
    {
        SaleDialogTest::SetUp();
        AddOperator(QStringLiteral("01"), QStringLiteral("张三"));
        AddClient(QStringLiteral("C001"), QStringLiteral("李四"), QStringLiteral("楼上"));
        AddMeter(1, QStringLiteral("C001"), kMeter);
        AddImage(kMeter, 1, 50, 150);
        AddSale(100000001, 1, kMeter, 1, 50, 26);
        AddBalance(QStringLiteral("C001"), 12.5, 3);
        exec(QStringLiteral("insert into PreModel values('M1', 'DDSY', '5(20)A', 4, '预付费电表', '红外遥控卡', "
                            "'单相', 20, 5, 1.5, '正常', 1, '否', '否')"));
    }
    void PutAgreeingCard() { PutCard(QStringLiteral("04"), kMeter, 1, 50, 100, 150, 50); }
    // The dialog shown and the agreeing card read: a sale is possible.
    void ReadAgreeingCard(CSaleDlg& dialog)
    {
        Open(dialog);
        PutAgreeingCard();
        Read(dialog);
        ASSERT_EQ(dialog.m_nCardState, 4);
    }
};

TEST_F(SaleDialogTest, EveryFixedRowAndTheHistorysColumnsShowOnADesktopScreen)
{
    CSaleDlg dlg(nullptr, QStringLiteral("售电服务"));
    dlg.EnsureInitialised();
    // What a 1600 x 1000 desktop leaves to a window, its frame and a panel.
    EXPECT_LE(dlg.width(), 1580);
    EXPECT_LE(dlg.height(), 920);
    dlg.grab(); // lays the dialog out at that size, as showing it does
    struct Case
    {
        int id;
        const char* what;
        bool allRows;
    };
    const Case cases[] = {
        {1155, "card", true}, {1113, "meter type", true}, {1086, "user", true}, {1152, "history", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* list = dlg.findChild<CKvExtList2*>(CKvDialog::ControlName(c.id));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "every column shows";
        if (c.allRows) {
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "every row shows";
            const int last = list->GetItemCount() - 1;
            EXPECT_LE(list->visualItemRect(list->item(last, 0)).bottom(), list->viewport()->height());
        }
    }
}

TEST_F(SaleDialogFlowTest, TheMenuOpensTheCounterAndAUsedTopUpCardShowsItsArchive)
{
    PutAgreeingCard();
    CMainFrame frame;
    GetCurrentOperator()->SetRights(QVector<int>{101, 111, 117});
    frame.BuildRightsList();
    InstallSalesCommands(frame);

    CModalScript script;
    script.Then([this](QWidget* widget) {
        auto& dialog = *static_cast<CSaleDlg*>(widget);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("售电服务"));
        EXPECT_EQ(CardType(dialog)->currentText(), QStringLiteral("红外遥控卡"));
        EXPECT_EQ(Control<QComboBox>(dialog, 1136)->currentText(), QStringLiteral("com1"));
        EXPECT_EQ(Button(dialog, 1132)->text(), QStringLiteral("写充值卡(&W)"));
        EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
        EXPECT_TRUE(Button(dialog, 1134)->isEnabled());

        Read(dialog);
        EXPECT_EQ(Values(dialog, 1155, 0, 17),
                  (QStringList{"已用充值卡", kMeter, "1", "50", "100", "150", "50", "800", "", "", "1", "50", "150",
                               "0.0", "0.0", "800", "30", "20"}));
        EXPECT_EQ(Values(dialog, 1113, 0, 11), (QStringList{"M1", "4", "预付费电表", "红外遥控卡", "单相", "1.5",
                                                            "20.0", "5.0", "2.5", "5.5", "2", "3"}));
        EXPECT_EQ(Values(dialog, 1086, 0, 4), (QStringList{"C001", "李四", "李四路1号", "555-C001", "12.50"}));
        EXPECT_EQ(Control<QPlainTextEdit>(dialog, 1172)->toPlainText(), QStringLiteral("楼上"));
        EXPECT_EQ(Rows(dialog, 1074), QStringList{"居民电价|P1|0.5200|100"});
        EXPECT_EQ(Rows(dialog, 1152),
                  (QStringList{"1|50|1|50|0|0.3|0.5|0.5200|26.00|正常充值|现金|张三|2026-12-02 10:00:00",
                               "累  计|50||50|0|0.3|0.5||26.00||||"}));
        EXPECT_EQ(sink.Texts(), (QStringList{"该卡为已用充值卡！",
                                             "应缴附表计费：0.00元\n\n应缴定额收费：0.00元\n\n用户余额：12.50元\n\n"
                                             "扣除应缴非电费，用户尚有余额：12.50元"}));
        EXPECT_EQ(dialog.m_nCardState, 4);
        EXPECT_TRUE(Button(dialog, 1132)->isEnabled());
        EXPECT_DOUBLE_EQ(dialog.m_WeightedPrice, 0.52);
        MouseClick(Button(dialog, 1001));
    });
    frame.GetCommandAction(ID_SALE_SERVICE)->trigger();
    EXPECT_EQ(script.Seen(), QStringList{"dlg167"});
}

TEST_F(SaleDialogFlowTest, ACardOfAnUnknownMeterLeavesNothingToSell)
{
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    PutAgreeingCard();
    Read(dialog);
    ASSERT_EQ(dialog.m_nCardState, 4);

    PutCard(QStringLiteral("04"), QStringLiteral("00009999"), 1, 50, 100, 150, 50);
    Read(dialog);
    EXPECT_EQ(sink.Texts(), QStringList{"系统没有与卡号对应的预付费表档案！"});
    EXPECT_EQ(dialog.m_nCardState, -1);
    EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
    EXPECT_EQ(Values(dialog, 1155, 0, 1), (QStringList{"已用充值卡", "00009999"}));
    EXPECT_EQ(Values(dialog, 1155, 10, 17), QStringList(8));
    EXPECT_EQ(Values(dialog, 1086, 0, 4), QStringList(5));
    for (int id : {1152, 1074, 1170, 1106})
        EXPECT_EQ(List(dialog, id)->GetItemCount(), 0) << id;
}

// A read that gives no card sends the cashier to the reader, not to the
// archive: the reply is shown (the reader's own error line by the card
// writer) and the dialog is left with nothing to sell.
TEST_F(SaleDialogFlowTest, ACardThatCannotBeReadIsToldAsSuch)
{
    // A reply far longer than a line is shown by its beginning only.
    const QString longReply(6000, u'z');
    const struct
    {
        QString scenario; // empty: no card in the reader
        QString message;
    } cases[] = {
        {"TIMEOUT!", "读卡失败！\n\n\"TIMEOUT!\""},
        {"", "ERROR:卡座内无卡"},
        {"TORN", ""},
        {"RAW ???", "读卡失败！\n\n???"},
        {"RAW " + longReply, "读卡失败！\n\n" + longReply.left(CCardWriter::ShownReplyChars) + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario.left(20).toStdString());
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        ReadAgreeingCard(dialog);

        const QString& scenario = c.scenario;
        if (scenario.isEmpty()) {
            CSimCard card = sim.Card(1);
            card.present = false;
            sim.SetCard(1, card);
        } else {
            sim.QueueReply(scenario);
        }
        Read(dialog);
        ASSERT_EQ(sink.Texts().size(), 1);
        QString message = c.message;
        if (message.isEmpty()) // a torn reply is shown as the tool left it
            message = QStringLiteral("读卡失败！\n\n");
        EXPECT_TRUE(sink.Texts().front().startsWith(message));
        EXPECT_LE(sink.Texts().front().size(), message.size() + 20);
        EXPECT_FALSE(sink.Texts().front().contains(QStringLiteral("档案")));
        EXPECT_EQ(dialog.m_nCardState, -1);
        EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
        EXPECT_EQ(Values(dialog, 1155, 0, 17), QStringList(18));
        EXPECT_EQ(Values(dialog, 1086, 0, 4), QStringList(5));
        for (int id : {1152, 1074, 1170, 1106})
            EXPECT_EQ(List(dialog, id)->GetItemCount(), 0) << id;
    }
}

// Emergency, refund and clear-meter cards carry meter 00000000: no archive is
// looked up, and each is told as what it is.
TEST_F(SaleDialogFlowTest, SpecialCardsAreToldWithoutTheArchive)
{
    const struct
    {
        const char* code;
        int state;
        const char* message;
    } cases[] = {
        {"10", 10, "该卡为应急卡！\n\n电量为：30"},
        {"11", 11, "该卡为退费卡！"},
        {"12", 12, "该卡为清表卡！"},
    };
    for (const auto& c : cases) {
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        ReadAgreeingCard(dialog);

        PutCard(QString::fromLatin1(c.code), QStringLiteral("00000000"), 0, 30, 0, 0, 0);
        Read(dialog);
        EXPECT_EQ(sink.Texts(), QStringList{QString::fromUtf8(c.message)}) << c.code;
        EXPECT_EQ(dialog.m_nCardState, c.state) << c.code;
        EXPECT_FALSE(Button(dialog, 1132)->isEnabled()) << c.code;
        EXPECT_EQ(Values(dialog, 1155, 10, 17), QStringList(8)) << c.code;
        EXPECT_EQ(Values(dialog, 1086, 0, 4), QStringList(5)) << c.code;
        EXPECT_EQ(List(dialog, 1152)->GetItemCount(), 0) << c.code;
    }
}

// A meter whose user is not on file has nobody to charge: the read stops.
TEST_F(SaleDialogFlowTest, AMeterWithoutItsUserIsRefused)
{
    AddMeter(2, QStringLiteral("C404"), kOther);
    PutCard(QStringLiteral("04"), kOther, 0, 0, 0, 0, 0);
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    Read(dialog);
    EXPECT_EQ(sink.Texts(), QStringList{"系统没有与该电表对应的住户档案！"});
    EXPECT_EQ(dialog.m_nCardState, -1);
    EXPECT_EQ(dialog.GetClient(), nullptr);
    EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
}

// A read that finds no archive for its card, or no card, tells so with
// nothing of the household read before on the screen: no archive figure,
// user or history of it stays beside the message.
TEST_F(SaleDialogFlowTest, AReadThatFindsNoArchiveShowsNothingOfThePreviousHouseholdWhileItTells)
{
    AddMeter(2, QStringLiteral("C404"), kOther);
    // The dialog's archive rows, user rows and history length as each message shows.
    class CShownAtMessage : public CRecordingMessageSink
    {
    public:
        QWidget* dialog = nullptr;
        QStringList shown;
        int Show(QObject* parent, const QString& caption, const QString& text, int style) override
        {
            if (dialog)
                shown << (Values(*dialog, 1155, 10, 17) + Values(*dialog, 1086, 0, 4)).join(u',') +
                             QStringLiteral("|%1").arg(List(*dialog, 1152)->GetItemCount());
            return CRecordingMessageSink::Show(parent, caption, text, style);
        }
    };
    const QString nothing = QStringList(13).join(u',') + QStringLiteral("|0");
    const struct
    {
        const char* what;
        std::function<void()> card;
    } cases[] = {
        {"a meter not on file", [this] { PutCard(QStringLiteral("04"), QStringLiteral("00009999"), 1, 30, 0, 0, 0); }},
        {"a meter without its user", [this] { PutCard(QStringLiteral("04"), kOther, 1, 30, 0, 0, 0); }},
        {"no card in the reader",
         [this] {
             CSimCard card = sim.Card(1);
             card.present = false;
             sim.SetCard(1, card);
         }},
        {"a reply that is no card", [this] { sim.QueueReply(QStringLiteral("TIMEOUT!")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        ReadAgreeingCard(dialog);
        CShownAtMessage atMessage;
        atMessage.dialog = &dialog;
        c.card();
        Read(dialog);
        ASSERT_FALSE(atMessage.shown.isEmpty());
        EXPECT_EQ(atMessage.shown.first(), nothing);
        EXPECT_EQ(dialog.m_nCardState, -1);
    }
}

TEST_F(SaleDialogFlowTest, HistoryShowsUnpaidSalesAndDeletedOperatorsAndItsTotals)
{
    AddSale(100000002, 1, kMeter, 2, 40, 20.8, QStringLiteral("09"), QString());
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    PutAgreeingCard();
    Read(dialog);
    EXPECT_EQ(Rows(dialog, 1152),
              (QStringList{"1|50|1|50|0|0.3|0.5|0.5200|26.00|正常充值|现金|张三|2026-12-02 10:00:00",
                           "2|40|1|40|0|0.3|0.5|0.5200|20.80|正常充值|未付款||2026-12-03 10:00:00",
                           "累  计|90||90|0|0.6|1.0||46.80||||"}));
    EXPECT_EQ(List(dialog, 1152)->GetRowObject(2), nullptr);
}

// A meter's history is read in the same statements whatever its length: its
// sales with their payments and price shares, each operator's name once.
TEST_F(SaleDialogFlowTest, AMetersHistoryIsReadInTheSameStatementsWhateverItsLength)
{
    AddOperator(QStringLiteral("02"), QStringLiteral("王五"));
    exec("insert into WrtPrice values(100000001, 100000001, 1, 100)");
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    int statements = 0;
    sqlite3* handle = dynamic_cast<CSqliteEngine&>(*db().GetEngine()).handle();
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void*) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &statements);
    const auto statementsToShow = [&] {
        statements = 0;
        QStringList fields{"", "04", kMeter, "1", "50", "100", "150", "50", "800", ""};
        dialog.ShowCard(fields);
        return statements;
    };
    const int forOne = statementsToShow();
    // 29 more sales by two operators, every third unpaid, each with two shares.
    for (int n = 2; n <= 30; ++n) {
        const int key = 100000000 + n;
        exec(KvFormatSql("insert into WrtRecord values(%d, '%s', 1, 10, '800', 30, 20, %d, 1, 10, 0, 100, 0, 0, 0, 0, "
                         "0.52, 5.2, 0, 0, 0, '正常充值', '%s', '%s', '2026-12-05 10:%02d:00')",
                         key, kMeter, n, n % 3 == 0 ? "写卡成功" : "收讫", n % 2 ? "02" : "01", n));
        exec(KvFormatSql("insert into WrtPrice values(%d, %d, 1, 60)", 2 * key, key));
        exec(KvFormatSql("insert into WrtPrice values(%d, %d, 1, 40)", 2 * key + 1, key));
        if (n % 3 != 0)
            exec(KvFormatSql("insert into ClientPay values(%d, %d, %d, 5.2, 5.2, '%s', 0, 0, '', '收讫')", key + 500,
                             key, n, n % 2 ? "支票" : "现金"));
    }
    const int forThirty = statementsToShow();
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    EXPECT_EQ(forThirty, forOne);

    const QStringList rows = Rows(dialog, 1152);
    ASSERT_EQ(rows.size(), 31);
    const auto columns = [&rows](int i) { return rows.at(i).section(u'|', 9, 11); };
    EXPECT_EQ(columns(0), QStringLiteral("正常充值|现金|张三"));
    EXPECT_EQ(columns(1), QStringLiteral("正常充值|现金|张三"));
    EXPECT_EQ(columns(2), QStringLiteral("正常充值|未付款|王五"));
    EXPECT_EQ(columns(4), QStringLiteral("正常充值|支票|王五"));
    for (int i = 0; i < 30; ++i) {
        const auto* sale = static_cast<const CWrtRecord*>(List(dialog, 1152)->GetRowObject(i));
        ASSERT_NE(sale, nullptr);
        QStringList shares;
        for (int k = 0; k < sale->GetPriceList().GetCount(); ++k)
            shares << QString::number(sale->GetPriceList().At(k)->GetPricePercent());
        EXPECT_EQ(shares.join(u','), i == 0 ? QStringLiteral("100") : QStringLiteral("60,40")) << i;
    }
}

// A read shows the history without its sales' price shares: they are read
// only where asked for (a write that repeats a sale's price mix), so that the
// rows a read takes from the file do not grow with the shares of its history.
TEST_F(SaleDialogFlowTest, AReadTakesNoPriceShareOfItsHistoryTheWriteAsksForTheOnesItRepeats)
{
    exec("insert into WrtPrice values(100000001, 100000001, 1, 100)");
    for (int n = 2; n <= 30; ++n) {
        const int key = 100000000 + n;
        exec(KvFormatSql("insert into WrtRecord values(%d, '%s', 1, 10, '800', 30, 20, %d, 1, 10, 0, 100, 0, 0, 0, 0, "
                         "0.52, 5.2, 0, 0, 0, '正常充值', '收讫', '01', '2026-12-05 10:%02d:00')",
                         key, kMeter, n, n));
        exec(KvFormatSql("insert into WrtPrice values(%d, %d, 1, 60)", 2 * key, key));
        exec(KvFormatSql("insert into WrtPrice values(%d, %d, 1, 40)", 2 * key + 1, key));
    }
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    // The rows each statement of the read yields, by its text.
    QHash<QString, int> rowsByStatement;
    sqlite3* handle = dynamic_cast<CSqliteEngine&>(*db().GetEngine()).handle();
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_ROW,
        [](unsigned, void* context, void* statement, void*) {
            auto& rows = *static_cast<QHash<QString, int>*>(context);
            ++rows[QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)))];
            return 0;
        },
        &rowsByStatement);
    QStringList fields{"", "04", kMeter, "30", "10", "100", "150", "50", "800", ""};
    dialog.ShowCard(fields);
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);

    int shareRows = 0;
    for (auto it = rowsByStatement.cbegin(); it != rowsByStatement.cend(); ++it)
        if (it.key().contains(QStringLiteral("WrtPrice"), Qt::CaseInsensitive))
            shareRows += it.value();
    EXPECT_EQ(shareRows, 0);
    ASSERT_EQ(Rows(dialog, 1152).size(), 31);

    // What a write takes from the history is there when it asks: the last
    // sale's shares repeated on a new sale, and any other sale's.
    const auto sharesOf = [](const CWrtRecord& sale) {
        QStringList shares;
        for (int k = 0; k < sale.GetPriceList().GetCount(); ++k)
            shares << QString::number(sale.GetPriceList().At(k)->GetPricePercent());
        return shares.join(u',');
    };
    const auto* last = static_cast<const CWrtRecord*>(List(dialog, 1152)->GetRowObject(29));
    const auto* first = static_cast<const CWrtRecord*>(List(dialog, 1152)->GetRowObject(0));
    ASSERT_TRUE(last && first);
    CWrtRecord repeat;
    repeat.SetPriceList(&last->GetPriceList());
    EXPECT_EQ(sharesOf(repeat), QStringLiteral("60,40"));
    EXPECT_EQ(sharesOf(*first), QStringLiteral("100"));
}

// A meter with no sales shows its totals row alone, and a card that disagrees
// with it may be accepted: the archive is rewritten from the card. The meter
// has no image row yet, so the repair inserts one.
TEST_F(SaleDialogTest, AMismatchOnAMeterWithoutSalesIsRepairedFromTheCard)
{
    AddClient(QStringLiteral("C002"), QStringLiteral("王五"));
    AddMeter(2, QStringLiteral("C002"), kOther);
    PutCard(QStringLiteral("04"), kOther, 3, 20, 40, 60, 20);
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    Read(dialog);

    EXPECT_EQ(Rows(dialog, 1152), QStringList{"累  计|0||0|0|0.0|0.0||0.00||||"});
    // Its type is not on file: the type rows stay empty, the meter's own show.
    EXPECT_EQ(Values(dialog, 1113, 0, 11), (QStringList(8) << "2.5"
                                                           << "5.5"
                                                           << "2"
                                                           << "3"));
    EXPECT_EQ(sink.Texts().mid(0, 4), (QStringList{"该卡为已用充值卡！", "卡上写卡次数与档案写卡次数不一致！继续吗？",
                                                   "卡上写卡量与档案写卡量不一致！继续吗？",
                                                   "卡上累计购电量与档案累计购电量不一致！继续吗？"}));
    EXPECT_EQ(dialog.m_nCardState, 4);
    EXPECT_TRUE(Button(dialog, 1132)->isEnabled());
    EXPECT_EQ(fresh.Value("select WrtNum || ',' || WrtValue || ',' || AccuBuy || ',' || AccuUse || ',' || AccuRemain "
                          "|| ',' || OpMode || ',' || LimitValue || ',' || WrtTime from PreLastWrt where MeterNo = "
                          "'00005678'"),
              QStringLiteral("3,20,60,40.0,20.0,正常充值,800,2026-12-10 09:30:00"));
    // The user has no balance row: no figure but zero is shown.
    EXPECT_EQ(sink.Texts().last(), QStringLiteral("应缴附表计费：0.00元\n\n应缴定额收费：0.00元\n\n用户余额：0.00元\n\n"
                                                  "扣除应缴非电费，用户尚有余额：0.00元"));
}

TEST_F(SaleDialogFlowTest, AMismatchOnAMeterWithSalesEndsTheRead)
{
    PutCard(QStringLiteral("04"), kMeter, 2, 50, 100, 150, 50);
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    Read(dialog);
    ASSERT_EQ(sink.Texts().size(), 2);
    EXPECT_EQ(sink.Texts().first(), QStringLiteral("该卡为已用充值卡！"));
    EXPECT_TRUE(sink.Texts().last().startsWith(
        QStringLiteral("卡上写卡次数与档案写卡次数不一致！\n\n卡上有第2次写卡（写卡量50），档案只记录到第1次写卡")));
    EXPECT_EQ(dialog.m_nCardState, -1);
    EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
    EXPECT_EQ(fresh.Value("select WrtNum from PreLastWrt where MeterNo = '00001234'"), QStringLiteral("1"));
}

// An IC card's totals row always counts as history, so an IC replacement
// card that matches neither pattern is never offered the repair.
TEST_F(SaleDialogTest, AnIcReplacementMismatchIsNeverAskedAbout)
{
    AddClient(QStringLiteral("C002"), QStringLiteral("王五"));
    AddMeter(2, QStringLiteral("C002"), kOther);
    AddImage(kOther, 4, 30, 90);
    PutCard(QStringLiteral("06"), kOther, 9, 0, 10, 10, 0, 2);
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog, QStringLiteral("IC钥匙卡"));
    Read(dialog);
    EXPECT_EQ(sink.Texts(), (QStringList{"该卡为已用补卡！", "卡上数据与档案数据不符！"}));
    EXPECT_EQ(dialog.m_nCardState, -1);
}

// The old card's purchase is not yet in the meter: a sale tops it up, shows
// no balance message; the refund of such a card is not offered.
TEST_F(SaleDialogFlowTest, AReplacementCardStillOwingItsPurchase)
{
    // Archive: write 1 of 50, 150 bought; the card has the 100 before it.
    PutCard(QStringLiteral("06"), kMeter, 1, 0, 100, 100, 0);
    {
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        Open(dialog);
        Read(dialog);
        EXPECT_EQ(sink.Texts(), (QStringList{"该卡为已用补卡！", "原卡电量尚未送入电表！"}));
        EXPECT_EQ(dialog.m_nCardState, 56);
        EXPECT_TRUE(Button(dialog, 1132)->isEnabled());
    }
    CSaleDlg refund(nullptr, QStringLiteral("返卡退费"));
    refund.m_strRefundMeterNo = kMeter;
    Open(refund);
    EXPECT_EQ(Button(refund, 1132)->text(), QStringLiteral("返卡退费(&T)"));
    Read(refund);
    EXPECT_EQ(refund.m_nCardState, 56);
    EXPECT_FALSE(Button(refund, 1132)->isEnabled());
}

TEST_F(SaleDialogFlowTest, RefundModeAsksAboutACardWithoutRefundMark)
{
    PutAgreeingCard();
    CSaleDlg dialog(nullptr, QStringLiteral("返卡退费"));
    Open(dialog);
    sink.QueueAnswer(IDOK);
    sink.QueueAnswer(IDNO);
    Read(dialog);
    EXPECT_EQ(sink.Texts(), (QStringList{"该卡为已用充值卡！", "该卡没有退费标志，是否继续？"}));
    EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
    EXPECT_TRUE(dialog.m_strRefundMode.isEmpty());

    Read(dialog); // Yes this time
    EXPECT_TRUE(Button(dialog, 1132)->isEnabled());
    EXPECT_EQ(dialog.m_strRefundMode, QStringLiteral("返卡退费"));
    EXPECT_EQ(sink.Texts().size(), 2); // no balance message in refund mode
}

// A user without balance row and a meter without image must not inherit the
// previous card's records, which the write would update.
TEST_F(SaleDialogFlowTest, ANewCardNeverCarriesThePreviousCustomersRecords)
{
    AddClient(QStringLiteral("C002"), QStringLiteral("王五"));
    AddMeter(2, QStringLiteral("C002"), kOther);
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    PutAgreeingCard();
    Read(dialog);
    ASSERT_EQ(dialog.GetLastWrt().GetWrtNum(), 1);
    ASSERT_DOUBLE_EQ(dialog.GetBalance().GetThisBalance(), 12.5);

    PutCard(QStringLiteral("01"), kOther, 0, 100, 0, 0, 0);
    Read(dialog);
    EXPECT_EQ(dialog.m_nCardState, 1);
    EXPECT_EQ(dialog.GetLastWrt().GetMeterNo(), kOther);
    EXPECT_EQ(dialog.GetLastWrt().GetWrtNum(), -1);
    EXPECT_EQ(dialog.GetLastWrt().GetAccuBuy(), 0);
    EXPECT_EQ(dialog.GetBalance().GetClientNo(), QStringLiteral("C002"));
    EXPECT_DOUBLE_EQ(dialog.GetBalance().GetThisBalance(), 0);
    EXPECT_EQ(Values(dialog, 1155, 10, 12), (QStringList{"-1", "0", "0"}));
}

// A read that fails part way shows nothing of the card before it.
TEST_F(SaleDialogFlowTest, AFailedReadLeavesNoRowsOfThePreviousCard)
{
    AddClient(QStringLiteral("C002"), QStringLiteral("王五"));
    AddMeter(2, QStringLiteral("C002"), kOther, QStringLiteral("P9")); // no such price
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    PutAgreeingCard();
    Read(dialog);
    ASSERT_EQ(List(dialog, 1152)->GetItemCount(), 2);

    PutCard(QStringLiteral("04"), kOther, 0, 0, 0, 0, 0);
    Read(dialog);
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages().front().caption, QStringLiteral("错误"));
    EXPECT_EQ(sink.Texts(), QStringList{"电价不存在！"});
    EXPECT_EQ(dialog.m_nCardState, -1);
    EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
    for (int id : {1152, 1074, 1170, 1106})
        EXPECT_EQ(List(dialog, id)->GetItemCount(), 0) << id;
    EXPECT_EQ(Values(dialog, 1086, 0, 4), QStringList(5));

    // A card tool that is not there fails the same way.
    QFile::remove(QDir(fresh.AppDir()).filePath(CCardWriter::SaleToolName()));
    PutAgreeingCard();
    Read(dialog);
    EXPECT_EQ(dialog.m_nCardState, -1);
    EXPECT_EQ(sink.Messages().back().caption, QStringLiteral("错误"));
    EXPECT_EQ(List(dialog, 1152)->GetItemCount(), 0);
}

TEST_F(SaleDialogTest, BalanceMessageWordsTheDueByWholeCents)
{
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    CKvExtList2* fees = List(dialog, 1106);
    fees->InsertRow(0, QStringLiteral("定额"), nullptr);
    fees->SetItemText(0, 4, QStringLiteral("3.333"));
    fees->InsertRow(1, QStringLiteral("其他"), nullptr);
    fees->SetItemText(1, 4, QStringLiteral("1.1"));
    CKvExtList2* subs = List(dialog, 1170);
    subs->InsertRow(0, QStringLiteral("S1"), nullptr);
    subs->SetItemText(0, 8, QStringLiteral("2.00"));

    const struct
    {
        double balance;
        const char* last;
    } cases[] = {
        {6.43, "扣除应缴非电费，用户尚有余额：0.00元"}, // 0.003 rounds to 0 cents
        {6.0, "用户欠缴非电费为：0.43元"},
        {10.0, "扣除应缴非电费，用户尚有余额：3.57元"},
    };
    for (const auto& c : cases) {
        sink.Clear();
        dialog.ShowBalanceMessage(c.balance);
        ASSERT_EQ(sink.Texts().size(), 1);
        EXPECT_TRUE(
            sink.Texts().first().startsWith(QStringLiteral("应缴附表计费：2.00元\n\n应缴定额收费：4.43元\n\n")));
        EXPECT_TRUE(sink.Texts().first().endsWith(QString::fromUtf8(c.last))) << sink.Texts().first().toStdString();
    }
    double manual = 1;
    dialog.SumManualFees(manual);
    EXPECT_EQ(manual, 0.0); // rows without a manual-fee record
}

TEST_F(SaleDialogTest, CardTypeOnFileThatMatchesNeitherEntryAsksForOne)
{
    GetLocalSysPara()->SetStringPara(QStringLiteral("CardType"), QStringLiteral("磁卡"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    dialog.show();
    EXPECT_EQ(CardType(dialog)->currentIndex(), -1);
    QStringList items;
    for (int i = 0; i < CardType(dialog)->count(); ++i)
        items << CardType(dialog)->itemText(i);
    EXPECT_EQ(items, (QStringList{"IC钥匙卡", "红外遥控卡"}));
    Read(dialog);
    EXPECT_EQ(sink.Texts(), QStringList{"请选择卡型！"});
    EXPECT_TRUE(sim.Log().isEmpty());
}

TEST_F(SaleDialogTest, PortTestAndClearUseTheChosenPort)
{
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    QComboBox* port = Control<QComboBox>(dialog, 1136);
    EXPECT_EQ(port->count(), 20);
    port->setFocus();
    PressKey(port, Qt::Key_Down);
    PressKey(port, Qt::Key_Down);
    EXPECT_EQ(port->currentText(), QStringLiteral("com3"));
    EXPECT_EQ(GetLocalSysPara()->GetIntPara(QStringLiteral("CardBoxCom"), 0), 2);

    MouseClick(Button(dialog, 1162));
    EXPECT_EQ(sink.Texts(), QStringList{"与写卡机通讯正常！"});
    EXPECT_TRUE(sim.Log().last().contains(QStringLiteral(" 0 2 1 3 20")));

    MouseClick(Button(dialog, 1134));
    EXPECT_TRUE(sim.Log().last().contains(QStringLiteral(" 0 1 1 3 00"))) << sim.Log().last().toStdString();

    // Without right 117 the card cannot be cleared here.
    GetCurrentOperator()->SetRights(QVector<int>{111});
    CSaleDlg other(nullptr, QStringLiteral("售电服务"));
    other.show();
    EXPECT_FALSE(Button(other, 1134)->isEnabled());
    EXPECT_EQ(Control<QComboBox>(other, 1136)->currentText(), QStringLiteral("com3"));
}

// Dialog 220 as the repair runs it: both figures are required.
TEST_F(SaleDialogTest, LastReadingDialogRequiresReadingAndPulses)
{
    CDialogScript script;
    script.Then([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("c1185"))->text(), QStringLiteral("S01"));
        CModalScript::Click(dialog, 1000);
        CModalScript::Type(dialog, 1187, QStringLiteral("12.5"));
        CModalScript::Click(dialog, 1000);
        CModalScript::Type(dialog, 1271, QStringLiteral("125"));
        CModalScript::Click(dialog, 1000);
    });
    script.Cancel();

    CSubLastReadDlg first(nullptr, QStringLiteral("修复档案"));
    first.m_strSubNo = QStringLiteral("S01");
    EXPECT_EQ(RunOperatorDialog(first), IDOK);
    EXPECT_EQ(sink.Texts(), (QStringList{"请输入上次抄数！", "请输入上次脉冲数！"}));
    EXPECT_EQ(first.m_strLastRead, QStringLiteral("12.5"));
    EXPECT_EQ(first.m_strLastPulses, QStringLiteral("125"));
    EXPECT_EQ(first.m_LastReadDate.date(), QDate(2026, 12, 10));

    CSubLastReadDlg second(nullptr, QStringLiteral("修复档案"));
    EXPECT_EQ(RunOperatorDialog(second), IDCANCEL);
    EXPECT_EQ(script.Seen(), (QStringList{"dlg220 修复档案", "dlg220 修复档案"}));
}

// The archive takes both figures as read: a text that is not wholly a number
// of its field's range is refused by name, never stored as 0, cut or inf.
TEST_F(SaleDialogTest, LastReadingDialogRefusesNumbersOutOfTheirRange)
{
    const QString refusals[] = {QString(), QStringLiteral("上次抄量应为0到99999999之间的数，最多4位小数！"),
                                QStringLiteral("上次脉冲数应为0到99999999之间的整数！")};
    enum
    {
        Accepted,
        Reading,
        Pulses
    };
    const struct
    {
        const char* reading;
        const char* pulses;
        int refused;
    } cases[] = {
        {"12.5", "abc", Pulses},        {"12.5", "99999999999", Pulses}, {"12.5", "2147483648", Pulses},
        {"12.5", "１２", Pulses},       {"12.5", "12.7", Pulses},        {"12.5", "-5", Pulses},
        {"12.5", "1e309", Pulses},      {"abc", "125", Reading},         {"99999999999", "125", Reading},
        {"2147483648", "125", Reading}, {"１２", "125", Reading},        {"-5", "125", Reading},
        {"1e309", "125", Reading},      {"12.34567", "125", Reading},    {"-", "125", Reading},
        {"12.7", "0", Accepted},        {" 12.5 ", "125", Accepted},     {"99999999", "99999999", Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reading) + " / " + c.pulses);
        CSubLastReadDlg dialog(nullptr, QStringLiteral("修复档案"));
        dialog.EnsureInitialised();
        sink.Clear();
        CModalScript::Type(&dialog, 1187, QString::fromUtf8(c.reading));
        CModalScript::Type(&dialog, 1271, QString::fromUtf8(c.pulses));
        CModalScript::Click(&dialog, 1000);
        const QString& message = refusals[c.refused];
        EXPECT_EQ(sink.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
        EXPECT_EQ(dialog.result() == QDialog::Accepted, message.isEmpty());
    }
}

// The repair asks for the last reading of every sub-meter first, then writes
// the card image and the readings in one transaction; each sub-meter keeps
// the sale that charged it.
class SubMeterRepairTest : public SaleDialogTest
{
protected:
    void SetUp() override
    {
        SaleDialogTest::SetUp();
        AddClient(QStringLiteral("C002"), QStringLiteral("王五"));
        AddMeter(2, QStringLiteral("C002"), kOther);
        AddSubMeter(11, kOther, QStringLiteral("S01"));
        AddSubMeter(12, kOther, QStringLiteral("S02"));
        AddSubMeter(13, kOther, QStringLiteral("S03"));
        PutCard(QStringLiteral("02"), kOther, 0, 20, 5, 20, 15);
    }
    QString Readings() const
    {
        return fresh.Value("select group_concat(SubNo || ':' || ThisPulses || '/' || LastPulses || '/' || ThisRead || "
                           "'/' || LastRead || '/' || ReadDate || '/' || WrtNum || '/' || WrtIndex, ' ') "
                           "from (select * from CliSub order by SubNo)");
    }
    static CModalScript::Action Reading(const QString& pulses, const QString& read)
    {
        return [pulses, read](QWidget* dialog) {
            CModalScript::Type(dialog, 1271, pulses);
            CModalScript::Type(dialog, 1187, read);
            CModalScript::Click(dialog, 1000);
        };
    }
    // The sale then takes the sub-meter readings: the reading card in the
    // reader holds none, which an operator who may top up unread passes over.
    void MayTopUpUnread()
    {
        GetCurrentOperator()->SetRights(QVector<int>{111, 112, 117});
        CSimReadingCard noReadings;
        noReadings.meterNo = kOther;
        sim.AddReadingCard(1, noReadings);
    }
    const QString untouched = QStringLiteral("S01:5/0/0.5/0.0/2026-11-01/7/100000007 "
                                             "S02:5/0/0.5/0.0/2026-11-01/7/100000007 "
                                             "S03:5/0/0.5/0.0/2026-11-01/7/100000007");
};

TEST_F(SubMeterRepairTest, AcceptedOpeningCardRewritesImageAndEverySubMeter)
{
    MayTopUpUnread();
    CDialogScript script;
    script.Then(Reading("120", "12.5")).Then(Reading("130", "13")).Then(Reading("140", "14.25"));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    Read(dialog);
    EXPECT_EQ(script.Seen(), QStringList(3, QStringLiteral("dlg220 修复档案")));
    EXPECT_EQ(dialog.m_nCardState, 2);
    EXPECT_TRUE(Button(dialog, 1132)->isEnabled());
    EXPECT_EQ(Readings(), QStringLiteral("S01:120/0/12.5/0.0/2026-12-10/7/100000007 "
                                         "S02:130/0/13.0/0.0/2026-12-10/7/100000007 "
                                         "S03:140/0/14.25/0.0/2026-12-10/7/100000007"));
    EXPECT_EQ(fresh.Value("select WrtNum || ',' || WrtValue || ',' || AccuBuy || ',' || OpMode from PreLastWrt"),
              QStringLiteral("0,20,20,开户"));
}

// Each sub-meter's last reading is stored as the dialog's check read it: a
// Unicode blank before a figure is no reason to store 0 (the next reading
// would charge everything since 0).
TEST_F(SubMeterRepairTest, ReadingsAfterAUnicodeBlankAreStoredAsChecked)
{
    MayTopUpUnread();
    CDialogScript script;
    script.Then(Reading(QStringLiteral("\u3000120"), QStringLiteral("\u300012.5")))
        .Then(Reading(QStringLiteral("\u00a0130"), QStringLiteral("\u00a013")))
        .Then(Reading(QStringLiteral("\u2009140"), QStringLiteral("\u200914.25\u3000")));
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    Read(dialog);
    EXPECT_EQ(script.Seen(), QStringList(3, QStringLiteral("dlg220 修复档案")));
    EXPECT_EQ(Readings(), QStringLiteral("S01:120/0/12.5/0.0/2026-12-10/7/100000007 "
                                         "S02:130/0/13.0/0.0/2026-12-10/7/100000007 "
                                         "S03:140/0/14.25/0.0/2026-12-10/7/100000007"));
}

TEST_F(SubMeterRepairTest, ACancelOrAFailureWritesNothing)
{
    {
        SCOPED_TRACE("cancelled at the second of three");
        CDialogScript script;
        script.Then(Reading("120", "12.5")).Cancel();
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        Open(dialog);
        Read(dialog);
        EXPECT_EQ(script.Seen().size(), 2);
        EXPECT_EQ(dialog.m_nCardState, -1);
        EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
        EXPECT_EQ(Readings(), untouched);
        EXPECT_EQ(fresh.Count("select * from PreLastWrt"), 0);
    }
    {
        SCOPED_TRACE("the third sub-meter goes while its reading is typed");
        CDialogScript script;
        script.Then(Reading("120", "12.5")).Then(Reading("130", "13")).Then([this](QWidget* dialog) {
            exec(QStringLiteral("update CliSub set CliSubIndex = 99 where CliSubIndex = 13"));
            Reading("140", "14")(dialog);
        });
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        Open(dialog);
        Read(dialog);
        EXPECT_EQ(dialog.m_nCardState, -1);
        EXPECT_FALSE(Button(dialog, 1132)->isEnabled());
        EXPECT_EQ(sink.Messages().back().caption, QStringLiteral("错误"));
        EXPECT_EQ(Readings(), untouched);
        EXPECT_EQ(fresh.Count("select * from PreLastWrt"), 0);
    }
}

// After a write every fee record of the sub-meter and fee lists is linked to
// the sale by its class; rows without a record and other classes are passed by.
TEST_F(SaleDialogTest, FeesAreLinkedToTheSaleByTheirClass)
{
    for (const char* sql : {"insert into SubRead(ReadIndex, WrtIndex) values(1, -1)",
                            "insert into ManItem(ReadIndex, WrtIndex) values(2, -1)",
                            "insert into OtherItem(FeeIndex, WrtIndex) values(3, -1)",
                            "insert into FixFee(FeeIndex, WrtIndex) values(4, -1)",
                            "insert into ManualFee(ManualIndex, WrtIndex, State) values(5, -1, '未收费')"})
        exec(QString::fromUtf8(sql));
    CSubRead subRead;
    subRead.SetReadIndex(1);
    CManItem manItem;
    manItem.SetReadIndex(2);
    COtherItem otherItem;
    otherItem.SetFeeIndex(3);
    CFixFee fixFee;
    fixFee.SetFeeIndex(4);
    CManualFee manualFee;
    manualFee.SetManualIndex(5);
    CPreLastWrt stranger; // a class that is no fee

    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    CKvExtList2* subs = List(dialog, 1170);
    subs->InsertRow(0, QStringLiteral("S1"), &subRead);
    subs->InsertRow(1, QStringLiteral("M1"), &manItem);
    subs->InsertRow(2, QString(), nullptr);
    CKvExtList2* fees = List(dialog, 1106);
    fees->InsertRow(0, QStringLiteral("其他"), &otherItem);
    fees->InsertRow(1, QStringLiteral("定额"), &fixFee);
    fees->InsertRow(2, QStringLiteral("手工"), &manualFee);
    fees->SetItemText(2, 4, QStringLiteral("7.5"));
    fees->InsertRow(3, QString(), &stranger);

    CWrtRecord sale;
    sale.SetWrtIndex(100000009);
    sale.SetWrtTime(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 0)));
    dialog.LinkFeesToSale(sale);
    EXPECT_EQ(fresh.Value("select group_concat(WrtIndex, ',') from (select WrtIndex from SubRead union all "
                          "select WrtIndex from ManItem union all select WrtIndex from OtherItem union all "
                          "select WrtIndex from FixFee union all select WrtIndex from ManualFee)"),
              QStringLiteral("100000009,100000009,100000009,100000009,100000009"));
    EXPECT_EQ(fresh.Value("select State || ',' || OperatorName || ',' || WrtTime from ManualFee"),
              QStringLiteral("已收费,张三,2026-12-10 09:30:00"));
    double manual = 0;
    dialog.SumManualFees(manual);
    EXPECT_DOUBLE_EQ(manual, 7.5);

    subs->DeleteAllItems();
    fees->DeleteAllItems();
}

// A fee in the dialog's lists that another sale took since the card read
// (its row now held by sale 100000001) is never moved to this sale: the link
// fails naming it and the row stays the other sale's. A fee this sale took
// with its pending row, or still held by no sale as read, is linked. One case
// per kind of fee.
TEST_F(SaleDialogTest, AFeeAnotherSaleTookMeanwhileIsNeverLinked)
{
    const struct
    {
        const char* name;
        const char* table;
        const char* key;
        const char* insert; // %1 the key, %2 the holder in the database
        int list;
        std::function<std::unique_ptr<CKvObject>(int)> record; // as read: held by no sale
    } cases[] = {
        {"sub-meter reading", "SubRead", "ReadIndex", "insert into SubRead(ReadIndex, WrtIndex) values(%1, %2)", 1170,
         [](int key) {
             auto r = std::make_unique<CSubRead>();
             r->SetReadIndex(key);
             return r;
         }},
        {"manual item", "ManItem", "ReadIndex", "insert into ManItem(ReadIndex, WrtIndex) values(%1, %2)", 1170,
         [](int key) {
             auto r = std::make_unique<CManItem>();
             r->SetReadIndex(key);
             return r;
         }},
        {"other fee", "OtherItem", "FeeIndex", "insert into OtherItem(FeeIndex, WrtIndex) values(%1, %2)", 1106,
         [](int key) {
             auto r = std::make_unique<COtherItem>();
             r->SetFeeIndex(key);
             return r;
         }},
        {"quota fee", "FixFee", "FeeIndex", "insert into FixFee(FeeIndex, WrtIndex) values(%1, %2)", 1106,
         [](int key) {
             auto r = std::make_unique<CFixFee>();
             r->SetFeeIndex(key);
             return r;
         }},
        {"manual fee", "ManualFee", "ManualIndex",
         "insert into ManualFee(ManualIndex, WrtIndex, State) values(%1, %2, '未收费')", 1106, [](int key) {
             auto r = std::make_unique<CManualFee>();
             r->SetManualIndex(key);
             return r;
         }}};
    CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
    Open(dialog);
    CWrtRecord sale;
    sale.SetWrtIndex(100000009);
    sale.SetWrtTime(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 0)));
    const struct
    {
        const char* holder; // in the database at the link
        bool linked;
    } holders[] = {{"100000001", false}, {"100000009", true}, {"-1", true}};
    int key = 0;
    for (const auto& c : cases) {
        for (const auto& h : holders) {
            SCOPED_TRACE(std::string(c.name) + " held by " + h.holder);
            ++key;
            exec(QString::fromUtf8(c.insert).arg(key).arg(QString::fromLatin1(h.holder)));
            const std::unique_ptr<CKvObject> record = c.record(key);
            CKvExtList2* list = List(dialog, c.list);
            list->InsertRow(0, QStringLiteral("费用"), record.get());
            const QString thrown = ThrownText([&] { dialog.LinkFeesToSale(sale); });
            list->DeleteAllItems();
            EXPECT_EQ(thrown.isEmpty(), h.linked) << thrown.toStdString();
            if (!h.linked) {
                EXPECT_TRUE(thrown.contains(QStringLiteral("已由其他售电操作收取"))) << thrown.toStdString();
            }
            EXPECT_EQ(fresh.Value(QStringLiteral("select WrtIndex from %1 where %2 = %3")
                                      .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.key))
                                      .arg(key)),
                      h.linked ? QStringLiteral("100000009") : QString::fromLatin1(h.holder));
        }
    }
}

} // namespace
