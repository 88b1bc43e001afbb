/*
 * Runs the prepaid card counter dialog. A card is read on the chosen serial port and its fields
 * are shown. The archive found by the card's meter number then fills the meter, type, household,
 * price and write-history lists. CCardClassifier sets the card state and whether writing is
 * enabled, and OnReadCard loads the fees due for the paying states and shows the balance. The
 * caption picks sale or refund mode. Rows of the price, history, sub and fee lists point at
 * records held by the dialog's collections, so the code empties those rows before it clears or
 * destroys the records behind them.
 */
#include "CSaleDlg.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CCardWriter.h"
#include "CClientPay.h"
#include "CKvException.h"
#include "CKvExtList2.h"
#include "COperator.h"
#include "COperatorList.h"
#include "CReceiptDocument.h"
#include "CSubLastReadDlg.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvArchiveRepair.h"
#include "KvDialogRunner.h"
#include "KvEditListSetup.h"
#include "KvFeeClaim.h"
#include "KvFieldTexts.h"
#include "KvGuard.h"
#include "KvMessage.h"
#include "KvRemotePayments.h"
#include "KvRights.h"
#include "KvSaleArithmetic.h"
#include "KvSaleWriteMembers.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <vector>

namespace {

// A caption equal to this runs the dialog in sale mode; any other caption makes it a refund
// dialog, which changes the write button's text and the classifier's refundMode.
const QString kSaleMode = QStringLiteral("售电服务");


QString IntText(int value)
{
    return QString::number(value);
}
// Without a current operator every right is refused.
bool OperatorHasRight(int right)
{
    const COperator* op = GetCurrentOperator();
    return op && op->HasRight(right);
}

// A read that gave a card: a two-digit code and the card's figures up to its
// limit (fields 0 to 8, each ended by ";"). A torn, empty or other reply
// ("TIMEOUT!", the reader's error line) read no card.
bool ReadGaveCard(const QString& reply, const QStringList& fields)
{
    // The fields are padded to FieldCount before this check, so a short reply fails on the code or
    // the separator count rather than on a missing field; a code such as "0A" or "5" fails.
    const QString code = fields.value(1);
    return code.size() == 2 && code.at(0).isDigit() && code.at(1).isDigit() && reply.count(u';') >= 9;
}

// An operator's code as the table compares it: without regard to the case
// of its ASCII letters.
QString OperatorCodeKey(const QString& code)
{
    // Only code points below 128 are lowered, so "OP01" and "op01" share the key "op01" while
    // non-ASCII letters keep their case and stay distinct.
    QString key = code;
    for (QChar& c : key)
        if (c.unicode() < 128)
            c = c.toLower();
    return key;
}

// The name of every operator by its code, in one statement: a deleted
// operator's sales show no name.
QHash<QString, QString> HistoryOperatorNames()
{
    // Two operators whose codes fold to one key keep the name read last, since insert replaces.
    QHash<QString, QString> names;
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(QStringLiteral("select OperatorNo, OperatorName from Operator"));
    for (; !rs->IsEOF(); rs->MoveNext())
        names.insert(OperatorCodeKey(rs->GetFieldText(QStringLiteral("OperatorNo"))),
                     rs->GetFieldText(QStringLiteral("OperatorName")));
    return names;
}

} // namespace

CSaleDlg::CSaleDlg(QWidget* parent, const QString& mode) : CKvDialog(167, parent, mode)
{
    // Builds one button that never becomes the default on Enter; a null handler leaves it
    // unconnected, as the close button, which BindClose wires instead.
    const auto button = [this](int id, const QString& text, void (CSaleDlg::*handler)()) {
        auto* b = CreateControl<QPushButton>(id);
        b->setText(text);
        b->setAutoDefault(false);
        if (handler)
            connect(b, &QPushButton::clicked, this, KvGuarded([this, handler](auto...) { (this->*handler)(); }));
        return b;
    };
    m_read = button(1135, QStringLiteral("读卡(&R)"), &CSaleDlg::OnReadCard);
    m_write = button(1132, QStringLiteral("写充值卡(&W)"), &CSaleDlg::OnWriteCard);
    m_clear = button(1134, QStringLiteral("清卡(&L)"), &CSaleDlg::OnClearCard);
    m_test = button(1162, QStringLiteral("测试串口(&T)"), &CSaleDlg::OnTestPort);
    m_close = button(1001, QStringLiteral("返回(&C)"), nullptr);
    BindClose(m_close);

    m_cardType = CreateControl<QComboBox>(1153);
    m_port = CreateControl<QComboBox>(1136);
    // Index 0 is com1; every CCardWriter is opened with m_nPortIndex + 1, so index i addresses
    // port i + 1.
    for (int i = 1; i <= 20; ++i)
        m_port->addItem(QStringLiteral("com%1").arg(i));
    connect(m_port, &QComboBox::activated, this, KvGuarded([this](int) { OnPortChanged(); }));
    auto* portLabel = CreateControl<QLabel>(1148);
    portLabel->setText(QStringLiteral("工作串口："));
    m_remark = CreateControl<QPlainTextEdit>(1172);
    m_remark->setReadOnly(true);
    m_remark->setMaximumHeight(60);

    m_cardList = CreateControl<CKvExtList2>(1155);
    m_typeList = CreateControl<CKvExtList2>(1113);
    m_userList = CreateControl<CKvExtList2>(1086);
    m_priceList = CreateControl<CKvExtList2>(1074);
    m_feeList = CreateControl<CKvExtList2>(1106);
    m_subList = CreateControl<CKvExtList2>(1170);
    m_historyList = CreateControl<CKvExtList2>(1152);

    // These stretch factors are only the start: FitListsToTheirFacts replaces them from the lists'
    // content.
    auto* left = m_leftColumn = new QVBoxLayout;
    left->addWidget(m_cardList, 3);
    left->addWidget(m_typeList, 2);
    left->addWidget(m_userList, 1);
    left->addWidget(m_remark);
    auto* right = new QVBoxLayout;
    right->addWidget(m_priceList, 1);
    right->addWidget(m_feeList, 1);
    right->addWidget(m_subList, 1);
    right->addWidget(m_historyList, 2);
    auto* lists = m_columns = new QHBoxLayout;
    lists->addLayout(left, 2);
    lists->addLayout(right, 3);

    auto* controls = new QHBoxLayout;
    controls->addWidget(m_cardType);
    controls->addWidget(portLabel);
    controls->addWidget(m_port);
    controls->addWidget(m_test);
    controls->addStretch();
    controls->addWidget(m_read);
    controls->addWidget(m_write);
    controls->addWidget(m_clear);
    controls->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(controls);
    // A starting size; FitListsToTheirFacts can only enlarge it.
    resize(1000, 700);
}

CSaleDlg::~CSaleDlg()
{
    // The rows point at records of the lists below; empty them first.
    for (CKvExtList2* list : {m_historyList, m_priceList, m_subList, m_feeList})
        list->DeleteAllItems();
    // The print job is created in OnInitDialog; a dialog destroyed before that deletes a null
    // pointer, which does nothing.
    delete m_pPrintJob;
    m_pPrintJob = nullptr;
}

bool CSaleDlg::IsSaleMode() const
{
    return GetCaption() == kSaleMode;
}

bool CSaleDlg::OnInitDialog()
{
    // The base initialisation runs first; the prices are loaded before any card read looks them up
    // in FillPriceList.
    CKvDialog::OnInitDialog();
    m_prices.LoadValidOfType(QStringLiteral("预付费电价"));

    using Colour = void (*)(CKvCellDC&, int, int, CKvExtList2*);
    const struct
    {
        CKvExtList2* list;
        Colour colour;
        QList<KvListColumn> columns;
    } lists[] = {
        {m_cardList, &CSaleDlg::LabelColumnColour, {{"参数名称", 55}, {"参数值", 30}, {"单位", 0}}},
        {m_typeList, &CSaleDlg::LabelColumnColour, {{"参数名称", 65}, {"参数值", 100}, {"单位", 0}}},
        {m_userList, &CSaleDlg::LabelColumnColour, {{"参数名称", 20}, {"参数值", 130}}},
        {m_priceList, &CSaleDlg::ValueColour, {{"价目名称", 50}, {"价目代码", 20}, {"单  价", 20}, {"百分比(%)", 20}}},
        {m_feeList,
         &CSaleDlg::ValueColour,
         {{"收费项目", 50}, {"起始日期", 20}, {"截止日期", 20}, {"天  数", 20}, {"金  额", 30}}},
        {m_subList,
         &CSaleDlg::ValueColour,
         {{"附表编号", 25},
          {"单  价", 25},
          {"上次抄数", 20},
          {"本次抄数", 20},
          {"实际用量", 20},
          {"补 助 量", 20},
          {"缴 费 量", 20},
          {"单  价", 20},
          {"金  额", 30},
          {"抄表时间", 20}}},
        {m_historyList,
         &CSaleDlg::ValueColour,
         {{"写卡次数", 20},
          {"写 卡 量", 20},
          {"倍率", 20},
          {"实 购 量", 20},
          {"免费电量", 20},
          {"线    损", 20},
          {"变    损", 20},
          {"电  价", 20},
          {"电  费", 20},
          {"写卡方式", 15},
          {"付款方式", 15},
          {"操作员", 15},
          {"写卡时间", 100}}},
    };
    // Every list gets the same row setting with its own columns; the three fact lists colour their
    // label column apart from the values.
    for (const auto& entry : lists) {
        KvSetupEditList(entry.list, 20, entry.columns);
        entry.list->SetCellColourCallback(entry.colour);
    }

    const QStringList cardRows = {"卡 状 态",     "表计编号",     "卡上写卡次数", "卡上写卡量",   "卡上累计用量",
                                  "卡上累计购电", "卡上剩余电量", "卡上限电值",   "卡上告警门限", "卡上断电门限",
                                  "档案写卡次数", "档案写卡量",   "档案累计购电", "档案累计用量", "档案累计剩余",
                                  "档案限电值",   "档案告警门限", "档案断电门限"};
    const QStringList typeRows = {"表计型别",   "内部倍率",   "表计类别", "通讯方式", "相线",   "基本电流",
                                  "最大限电流", "最小限电流", "线    损", "变    损", "CT倍率", "PT倍率"};
    const QStringList userRows = {"住户编号", "住户姓名", "住户住址", "住户电话", "住户余额"};
    // The fixed label rows carry no record, so the deletes that guard records never need to touch
    // these lists.
    for (const auto& [list, rows] : {std::pair{m_cardList, cardRows}, {m_typeList, typeRows}, {m_userList, userRows}})
        for (int i = 0; i < rows.size(); ++i)
            list->InsertRow(i, rows.at(i), nullptr);
    // Rows 5 to 7 of typeRows are the three current rows, which take the unit A.
    for (int row = 5; row <= 7; ++row)
        m_typeList->SetItemText(row, 2, QStringLiteral("A"));
    FitListsToTheirFacts();

    // The port index is kept per workstation, with com1 as the default.
    m_nPortIndex = GetLocalSysPara()->GetIntPara(QStringLiteral("CardBoxCom"), 0);

    m_cardType->clear();
    m_cardType->addItem(kCardIc);
    m_cardType->addItem(kCardInfrared);
    // A stored type that matches neither entry exactly (case included) gives index -1, and
    // OnReadCard then asks the operator to choose a card type.
    m_cardType->setCurrentIndex(m_cardType->findText(GetLocalSysPara()->GetStringPara(QStringLiteral("CardType")),
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive));

    m_write->setText(IsSaleMode() ? QStringLiteral("写充值卡(&W)") : QStringLiteral("返卡退费(&T)"));
    m_pPrintJob = new CReceiptDocument(*GetLocalDatabase(), this);
    // Writing waits for a read whose classification enables it.
    m_write->setEnabled(false);
    m_clear->setEnabled(OperatorHasRight(kRightClearCard));

    // Pushes the stored port index into the port box before the dialog is shown.
    UpdateData(false);
    SetInitDone(1);
    return true;
}

void CSaleDlg::FitListsToTheirFacts()
{
    // The lists share the dialog in proportion to what they hold: at the size
    // found here every fixed row of the three left lists and every column of
    // the history show without scrolling; a smaller screen shrinks them alike.
    int leftWidth = 0;
    int leftHeight = 0;
    // Each list's content height for all its rows becomes its stretch factor, so the 18 card rows
    // get about 18/12 of the 12 type rows' height and the user list its five rows' share.
    for (CKvExtList2* list : {m_cardList, m_typeList, m_userList}) {
        const QSize content = list->ContentSize(list->GetItemCount());
        // The share alone decides the height, not the list's generic size hint.
        list->setSizePolicy(list->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        m_leftColumn->setStretchFactor(list, content.height());
        // The left column is as wide as its widest list; its height is the sum of the three.
        leftWidth = qMax(leftWidth, content.width());
        leftHeight += content.height();
    }
    const QSize history = m_historyList->ContentSize(0);
    // The history is measured without rows, plus a vertical scroll bar, since its rows grow past
    // the visible height.
    const int historyWidth = history.width() + m_historyList->verticalScrollBar()->sizeHint().width();
    m_columns->setStretchFactor(m_leftColumn, leftWidth);
    // itemAt(1) is the right column, the second layout added to m_columns.
    m_columns->setStretchFactor(m_columns->itemAt(1)->layout(), historyWidth);

    const QMargins margins = layout()->contentsMargins();
    const int spacing = qMax(0, layout()->spacing());
    // Three spacings separate the four items of the left column (three lists and the remark), and
    // the remark counts at its maximum of 60.
    const int lists = leftHeight + 3 * qMax(0, m_leftColumn->spacing()) + m_remark->maximumHeight();
    const QSize wanted(leftWidth + historyWidth + qMax(0, m_columns->spacing()) + margins.left() + margins.right(),
                       lists + spacing + m_close->sizeHint().height() + margins.top() + margins.bottom());
    // expandedTo only grows each dimension, so the dialog never becomes smaller than the 1000 by
    // 700 set in the constructor.
    resize(size().expandedTo(wanted));
}

bool CSaleDlg::DoDataExchange(bool saveAndValidate)
{
    // The remark is the user's own, shown read-only: it is never read back.
    if (saveAndValidate) {
        // Saving reads only the chosen port; the caller persists it where needed.
        m_nPortIndex = m_port->currentIndex();
    } else {
        m_port->setCurrentIndex(m_nPortIndex);
        m_remark->setPlainText(m_strRemark);
    }
    return true;
}

void CSaleDlg::EnableWrite(bool enable)
{
    m_write->setEnabled(enable);
}

void CSaleDlg::SetCell(CKvExtList2* list, int row, int column, const QString& text)
{
    list->SetItemText(row, column, text);
}

// ---------------------------------------------------------------- card read

void CSaleDlg::OnReadCard()
{
    // Takes the chosen port into m_nPortIndex before the reader is opened.
    UpdateData(true);
    // Any remote payment chosen for the previous card is forgotten.
    m_nRemotePayIndex = -1;
    if (m_cardType->currentIndex() < 0) {
        PromptBox(QStringLiteral("请选择卡型！"), this);
        m_cardType->setFocus();
        return;
    }
    EnableWrite(false);
    ResetCard();
    // Nothing of the card read before stays on the screen while this read
    // tells anything (the reader's failure, a card without archive).
    ShowCardFields(QStringList(CCardWriter::FieldCount));
    ClearArchiveDisplay();

    const bool infrared = m_cardType->currentText() == kCardInfrared;
    try {
        if (infrared)
            ClassifyInfraredCard();
        else
            ClassifyIcCard();
    } catch (...) {
        // What the failed read had shown belongs to no card now: clear it
        // before telling the operator.
        const std::exception_ptr failure = std::current_exception();
        // State -1 is the same state ResetCard leaves, so nothing below runs for a failed read.
        m_nCardState = -1;
        EnableWrite(false);
        ClearArchiveDisplay();
        KvReportFailure(failure, this);
        return;
    }

    // A remote payment a paid sale of the household holds and the library
    // was never told of is confirmed now.
    if (m_pClient)
        KvConfirmSpentRemotePayments(m_pClient->GetClientNo(), this);

    const int state = m_nCardState;
    if (infrared) {
        if (IsSaleMode()) {
            const bool campusRefund = m_LastWrt.GetOpMode() == QStringLiteral("校园退费");
            // These states load all fees, manual ones included; state 13 loads them only when the
            // last write was not a campus refund, and a failed load returns before any balance is
            // shown.
            if (state == 2 || state == 3 || state == 4 || state == 6 || state == 56 || (state == 13 && !campusRefund)) {
                if (!LoadFeesDue(true))
                    return;
            }
            // State 56 loads fees without showing a balance; state 3 shows the balance the rewrite
            // starts from instead of the current one.
            if (state == 2 || state == 4 || state == 6 || state == 13)
                ShowBalanceMessage(m_Balance.GetThisBalance());
            else if (state == 3)
                ShowBalanceMessage(RewriteStartBalance(m_history, m_Balance));
        } else if (state == 2 || state == 4 || state == 6) {
            // A card in states 2, 4 or 6 carries no refund mark, so the refund goes on only when
            // the operator confirms it.
            if (AskBox(QStringLiteral("该卡没有退费标志，是否继续？"), this) != IDYES) {
                EnableWrite(false);
                return;
            }
            m_strRefundMode = QStringLiteral("返卡退费");
            // A failed load has already disabled writing and reported itself, so its result is not
            // needed here.
            LoadFeesDue(true);
        } else if (state == 13) {
            m_strRefundMode = QStringLiteral("校园退费");
            LoadFeesDue(true);
        }
    } else if (IsSaleMode()) {
        // An IC card loads its fees without the manual ones.
        if (state == 102 || state == 103 || state == 104 || state == 106 || state == 156) {
            if (!LoadFeesDue(false))
                return;
        }
        if (state == 102 || state == 104 || state == 106)
            ShowBalanceMessage(m_Balance.GetThisBalance());
        else if (state == 103)
            ShowBalanceMessage(RewriteStartBalance(m_history, m_Balance));
    } else if (state == 102 || state == 104 || state == 106) {
        m_strRefundMode = QStringLiteral("返卡退费");
        LoadFeesDue(false);
    }
}

void CSaleDlg::ResetCard()
{
    // Rows that carry records go before the records do.
    for (CKvExtList2* list : {m_historyList, m_subList, m_feeList})
        list->DeleteAllItems();
    m_meters.Clear();
    m_clients.Clear();
    m_history.Clear();
    m_subReads.Clear();
    m_fixFees.Clear();
    m_subMeters.Clear();
    m_manItems.Clear();
    m_otherItems.Clear();
    m_manualFees.Clear();
    // The meter and client pointers pointed into the lists just cleared.
    m_pMeter = nullptr;
    m_pClient = nullptr;
    m_nCardState = -1;
    // A meter without image or a user without balance row must not carry the
    // previous card's records into this sale: start from fresh ones.
    m_LastWrt = CPreLastWrt();
    m_Balance = CCliBalance();
}

void CSaleDlg::ClassifyInfraredCard()
{
    ClassifyCard(false);
}

void CSaleDlg::ClassifyIcCard()
{
    ClassifyCard(true);
}

void CSaleDlg::ClassifyCard(bool ic)
{
    QStringList fields;
    QString reply;
    {
        // The writer exists only for the read; every prompt and archive lookup below runs after it
        // is destroyed.
        CCardWriter writer(m_nPortIndex + 1, this);
        if (ic)
            writer.ReadIcCard();
        else
            writer.ReadCard();
        int count = 0;
        writer.GetFields(fields, count);
        reply = writer.GetReplyLine();
    }
    // Padding lets every later field index, up to FieldCount, read an empty string instead of
    // falling short.
    while (fields.size() < CCardWriter::FieldCount)
        fields << QString();
    if (!ReadGaveCard(reply, fields)) {
        // The card was not read: that is the reader's matter, not the
        // archive's. The tool's own error line has been shown by the card
        // writer; any other reply is shown here.
        if (reply != QLatin1String("ERROR"))
            PromptBox(QStringLiteral("读卡失败！\n\n") + CCardWriter::ShownReply(reply), this);
        // The card state stays -1 from ResetCard, so writing remains disabled after a failed read.
        ShowCardFields(QStringList(CCardWriter::FieldCount));
        ClearArchiveDisplay();
        return;
    }
    // ShowCard can throw when a meter's price is missing; that escapes to OnReadCard, which clears
    // the display and reports it.
    ShowCard(fields);
    // ShowCard leaves m_pMeter null for cards without archive or without household, so only a card
    // with both settles an earlier unsettled write.
    if (m_pMeter)
        SettleUnsettledWrite();

    m_icRead = ic;
    // The figures are read back from the cells just filled, so they carry the "0z" code ShowCard
    // may have set.
    m_card = CardFiguresFromList(fields);
    CardContext context;
    context.ic = ic;
    context.refundMode = !IsSaleMode();
    context.hasModifyRight = OperatorHasRight(kRightModifyTopUp);
    // For a card with an archive this includes the totals row, so a meter with three sales counts
    // 4; without an archive the history is empty and counts 0.
    context.historyCount = m_historyList->GetItemCount();
    const CardClassification result = CCardClassifier::Classify(m_card, context, *this, this);
    m_nCardState = result.state;
    EnableWrite(result.enableWrite);
}

CardFigures CSaleDlg::CardFiguresFromList(const QStringList& fields) const
{
    const auto text = [this](int row) { return m_cardList->GetItemText(row, 1); };
    CardFigures card;
    card.code = fields.value(1);
    card.fields = fields;
    // Rows 2 to 6 hold card fields 3 to 7 and rows 10 to 12 the archive's write count, amount and
    // purchase, as ShowCardFields and ShowArchiveImage fill them.
    card.cardWriteCount = CCardClassifier::CellInt(text(2));
    card.cardAmount = CCardClassifier::CellInt(text(3));
    card.cardUse = CCardClassifier::CellFloat(text(4));
    card.cardPurchase = CCardClassifier::CellInt(text(5));
    card.cardRemaining = CCardClassifier::CellFloat(text(6));
    card.archiveWriteCount = CCardClassifier::CellInt(text(10));
    card.archiveAmount = CCardClassifier::CellInt(text(11));
    card.archivePurchase = CCardClassifier::CellInt(text(12));
    return card;
}

// ---------------------------------------------------------------- display

void CSaleDlg::ShowCard(QStringList& fields)
{
    ShowCardFields(fields);
    const QString code = fields.value(1);
    // Blank, unknown, setting and the special cards carry no meter of the
    // archive (emergency, refund and clear-meter cards carry 00000000).
    static const QStringList kNoArchive = {"00", "09", "08", "17", "10", "11", "12"};
    // These codes clear the archive rows and leave m_pMeter null, so no archive or sale is looked
    // at for them.
    if (kNoArchive.contains(code)) {
        ClearArchiveDisplay();
        return;
    }
    // Field 2 is the meter number, matched against the current meters only.
    m_pMeter = m_meters.FindCurrentByMeterNo(fields.value(2));
    if (!m_pMeter) {
        // The caller's fields get the code "0z", which has no kind in ShowCardFields and reaches
        // the classifier through CardFiguresFromList.
        fields[1] = QStringLiteral("0z");
        ClearArchiveDisplay();
        PromptBox(QStringLiteral("系统没有与卡号对应的预付费表档案！"), this);
        return;
    }
    ShowArchiveImage();
    FillMeterTypeList();
    FillUserList();
    if (!m_pClient) {
        // Every step of a sale charges and credits the user: without one the
        // card is not sold to.
        fields[1] = QStringLiteral("0z");
        // Dropping the meter keeps ClassifyCard from settling a write for a meter whose household
        // is missing.
        m_pMeter = nullptr;
        ClearArchiveDisplay();
        PromptBox(QStringLiteral("系统没有与该电表对应的住户档案！"), this);
        return;
    }
    try {
        FillPriceList();
    } catch (const CKvException&) {
        // A sale of the meter still owed is paid on the figures its row
        // stored, with no price: where the meter's price is gone, it is
        // offered before the read stops here.
        FillWriteHistory();
        SettleUnsettledWrite();
        // The exception is rethrown so the read still fails; ClassifyCard's own settle step is
        // never reached.
        throw;
    }
    FillWriteHistory();
    // The sub and fee lists stay empty until LoadFeesDue fills them for a paying state.
    m_subList->DeleteAllItems();
    m_feeList->DeleteAllItems();
}

void CSaleDlg::ShowCardFields(const QStringList& fields)
{
    const QString code = fields.value(1);
    static const QHash<QString, QString> kinds = {
        {"09", "未知卡"},     {"08", "设置卡"},     {"07", "取消授权卡"}, {"00", "空白卡"},   {"01", "未用开户卡"},
        {"02", "已用开户卡"}, {"03", "未用充值卡"}, {"04", "已用充值卡"}, {"05", "未用补卡"}, {"06", "已用补卡"},
    };
    QStringList values(10);
    // A code outside the table, such as "0z" or "10", shows an empty kind.
    values[0] = kinds.value(code);
    // Apart from row 0, an unknown card leaves every row empty.
    if (code == QLatin1String("09")) {
        // an unknown card shows nothing of itself
    } else if (code == QLatin1String("08")) {
        // A setting card shows field 2 in row 1 and fields 3, 5 and 6 in rows 7 to 9.
        values[1] = fields.value(2);
        values[7] = fields.value(3);
        values[8] = fields.value(5);
        values[9] = fields.value(6);
    } else if (code == QLatin1String("07")) {
        values[1] = fields.value(2);
    } else {
        // Any other card shows fields 2 to 7 in rows 1 to 6 and field 8 in row 7; rows 8 and 9
        // stay empty.
        for (int row = 1; row <= 6; ++row)
            values[row] = fields.value(row + 1);
        values[7] = fields.value(8);
    }
    for (int row = 0; row < 10; ++row)
        SetCell(m_cardList, row, 1, values.at(row));
}

void CSaleDlg::ShowArchiveImage()
{
    if (!m_pMeter)
        return;
    // The meter number is set before the image is read into the record.
    m_LastWrt.SetMeterNo(m_pMeter->GetMeterNo());
    m_pMeter->GetPreLastWrt(m_LastWrt);
    SetCell(m_cardList, 10, 1, IntText(m_LastWrt.GetWrtNum()));
    SetCell(m_cardList, 11, 1, IntText(m_LastWrt.GetWrtValue()));
    SetCell(m_cardList, 12, 1, IntText(m_LastWrt.GetAccuBuy()));
    SetCell(m_cardList, 13, 1, FixedText(m_LastWrt.GetAccuUse(), 1));
    SetCell(m_cardList, 14, 1, FixedText(m_LastWrt.GetAccuRemain(), 1));
    SetCell(m_cardList, 15, 1, m_pMeter->GetLimitValue());
    SetCell(m_cardList, 16, 1, IntText(m_pMeter->GetAlarmShold()));
    SetCell(m_cardList, 17, 1, IntText(m_pMeter->GetCloseShold()));
}

void CSaleDlg::FillMeterTypeList()
{
    if (!m_pMeter)
        return;
    // A meter whose type is not on file shows the type rows empty; its card
    // type then refuses the write.
    CPreModelList models;
    // A fresh model list is built for each read and only looked up, never kept.
    const CPreModel* model = models.FindByModelId(m_pMeter->GetModelId());
    const QStringList typeValues = model ? QStringList{model->GetModelId(),
                                                       IntText(model->GetInnerMul()),
                                                       model->GetDevType(),
                                                       model->GetCardType(),
                                                       model->GetPhase(),
                                                       FixedText(model->GetBaseValue(), 1),
                                                       FixedText(model->GetMaxLimit(), 1),
                                                       FixedText(model->GetMinLimit(), 1)}
                                         : QStringList(8);
    // Rows 8 to 11 come from the meter itself, so they are filled even when the model is missing.
    for (int row = 0; row <= 7; ++row)
        SetCell(m_typeList, row, 1, typeValues.at(row));
    // Read back as the percent charged: rounded as the decimal typed, not its binary value.
    SetCell(m_typeList, 8, 1, HalfUpText(m_pMeter->GetTLWaste(), 1));
    SetCell(m_typeList, 9, 1, FixedText(m_pMeter->GetTTWaste(), 1));
    SetCell(m_typeList, 10, 1, IntText(m_pMeter->GetCt()));
    SetCell(m_typeList, 11, 1, IntText(m_pMeter->GetPt()));
}

void CSaleDlg::FillUserList()
{
    if (!m_pMeter)
        return;
    // A missing household leaves the user rows as they were and returns with m_pClient null, which
    // ShowCard then refuses.
    m_pClient = m_clients.FindByClientNo(m_pMeter->GetClientNo());
    if (!m_pClient)
        return;
    SetCell(m_userList, 0, 1, m_pClient->GetClientNo());
    SetCell(m_userList, 1, 1, m_pClient->GetClientName());
    SetCell(m_userList, 2, 1, m_pClient->GetAddr());
    SetCell(m_userList, 3, 1, m_pClient->GetTel());
    m_Balance.SetClientNo(m_pClient->GetClientNo());
    m_pClient->GetBalance(m_Balance);
    SetCell(m_userList, 4, 1, BalanceText(m_Balance.GetThisBalance()));
    m_strRemark = m_pClient->GetDescrip();
    // Pushes the household's remark into the read-only remark box.
    UpdateData(false);
}

void CSaleDlg::FillPriceList()
{
    m_priceList->DeleteAllItems();
    if (!m_pMeter)
        return;
    // The weighted price is reset only when a meter is present.
    m_WeightedPrice = 0;
    const CPrePriceList& shares = m_pMeter->GetPrePriceList();
    for (int i = 0; i < shares.GetCount(); ++i) {
        const CPrePrice* share = shares.At(i);
        CPriceVer* price = m_prices.FindLoadedByPriceNo(share->GetPriceNo());
        if (!price)
            throw CKvException(QStringLiteral("电价不存在！"));
        // Each row points at a price owned by m_prices, which outlives the row.
        m_priceList->InsertRow(i, price->GetPriceName(), price);
        SetCell(m_priceList, i, 1, price->GetPriceNo());
        SetCell(m_priceList, i, 2, FixedText(price->GetPrice(), 4));
        SetCell(m_priceList, i, 3, IntText(share->GetPricePercent()));
        // Percentages weight the prices: 60% at 0.5 and 40% at 0.6 give 0.30 + 0.24 = 0.54.
        m_WeightedPrice += share->GetPricePercent() * price->GetPrice() * 0.01;
    }
}

void CSaleDlg::FillWriteHistory()
{
    m_historyList->DeleteAllItems();
    if (!m_pMeter)
        return;
    // The sales with their pay modes in one statement, and each operator's
    // name asked once: a long history reads as fast as a short one.
    QHash<int, QString> payModes;
    m_history.LoadMeterHistory(m_pMeter->GetClientNo(), m_pMeter->GetMeterNo(), &payModes);
    const QHash<QString, QString> operatorNames = HistoryOperatorNames();
    int wrtValue = 0;
    int buyValue = 0;
    int freeValue = 0;
    double lWaste = 0;
    double tWaste = 0;
    double fee = 0;
    for (int i = 0; i < m_history.GetCount(); ++i) {
        CWrtRecord* sale = m_history.At(i);
        m_historyList->InsertRow(i, IntText(sale->GetWrtNum()), sale);
        SetCell(m_historyList, i, 1, IntText(sale->GetWrtValue()));
        SetCell(m_historyList, i, 2, IntText(sale->GetTotalMul()));
        SetCell(m_historyList, i, 3, IntText(sale->GetBuyValue()));
        SetCell(m_historyList, i, 4, IntText(sale->GetFreeValue()));
        SetCell(m_historyList, i, 5, FixedText(sale->GetLWaste(), 1));
        SetCell(m_historyList, i, 6, FixedText(sale->GetTWaste(), 1));
        SetCell(m_historyList, i, 7, FixedText(sale->GetPrice(), 4));
        SetCell(m_historyList, i, 8, FixedText(sale->GetFee(), 2));
        SetCell(m_historyList, i, 9, sale->GetOpMode());
        // A sale with no pay mode in the map shows as unpaid.
        SetCell(m_historyList, i, 10, payModes.value(sale->GetWrtIndex(), QStringLiteral("未付款")));
        // An operator whose code is gone from the table shows an empty name.
        SetCell(m_historyList, i, 11, operatorNames.value(OperatorCodeKey(sale->GetOperatorNo())));
        SetCell(m_historyList, i, 12, sale->GetWrtTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        wrtValue += sale->GetWrtValue();
        buyValue += sale->GetBuyValue();
        freeValue += sale->GetFreeValue();
        lWaste += sale->GetLWaste();
        tWaste += sale->GetTWaste();
        fee += sale->GetFee();
    }
    // The totals row carries no record, and its multiplier and price columns stay empty since they
    // are not summed.
    const int row = m_history.GetCount();
    m_historyList->InsertRow(row, QStringLiteral("累  计"), nullptr);
    SetCell(m_historyList, row, 1, IntText(wrtValue));
    SetCell(m_historyList, row, 3, IntText(buyValue));
    SetCell(m_historyList, row, 4, IntText(freeValue));
    SetCell(m_historyList, row, 5, FixedText(lWaste, 1));
    SetCell(m_historyList, row, 6, FixedText(tWaste, 1));
    SetCell(m_historyList, row, 8, FixedText(fee, 2));
}

void CSaleDlg::ClearArchiveDisplay()
{
    // Rows 10 to 17 are the archive rows; rows 0 to 9 of the card itself stay untouched.
    for (int row = 10; row <= 17; ++row)
        SetCell(m_cardList, row, 1, QString());
    for (int row = 0; row <= 11; ++row)
        SetCell(m_typeList, row, 1, QString());
    for (int row = 0; row <= 4; ++row)
        SetCell(m_userList, row, 1, QString());
    m_strRemark.clear();
    for (CKvExtList2* list : {m_historyList, m_priceList, m_subList, m_feeList})
        list->DeleteAllItems();
    // Pushes the emptied remark into its box.
    UpdateData(false);
}

// ---------------------------------------------------------------- buttons

void CSaleDlg::OnClearCard()
{
    // Writing stays off after a clear, until the next read enables it.
    EnableWrite(false);
    CCardWriter writer(m_nPortIndex + 1, this);
    const QString type = m_cardType->currentText();
    // A card type that is neither entry clears nothing.
    if (type == kCardInfrared)
        writer.ClearCard();
    else if (type == kCardIc)
        writer.ClearIcCard();
}

void CSaleDlg::OnPortChanged()
{
    // The index is stored as chosen, so the next dialog opens on the same port.
    UpdateData(true);
    GetLocalSysPara()->SetIntPara(QStringLiteral("CardBoxCom"), m_nPortIndex);
}

void CSaleDlg::OnTestPort()
{
    CCardWriter writer(m_nPortIndex + 1, this);
    if (writer.TestPort())
        PromptBox(QStringLiteral("与写卡机通讯正常！"), this);
    else
        PromptBox(QStringLiteral("与写卡机通讯不正常！"), this);
}

// ---------------------------------------------------------------- fees

bool CSaleDlg::LoadFeesDue(bool withManualFees)
{
    // The steps run in this order and the first that throws stops the rest.
    try {
        LoadSubReadings();
        LoadFixFees();
        LoadManItemFees();
        LoadOtherItemFees();
        if (withManualFees)
            LoadManualFees();
    } catch (...) {
        // A sale on a part of the fees would charge too little: no write.
        const std::exception_ptr failure = std::current_exception();
        // A sale could otherwise be written against the fees loaded before the failure.
        m_nCardState = -1;
        EnableWrite(false);
        KvReportFailure(failure, this);
        return false;
    }
    return true;
}

// The five fee-loading steps are in CSaleDlgFees.cpp.

void CSaleDlg::SumFeeLists(double& subCharges, double& feeCharges) const
{
    subCharges = 0;
    for (int row = 0; row < m_subList->GetItemCount(); ++row)
        subCharges += CCardClassifier::CellFloat(m_subList->GetItemText(row, 8));
    feeCharges = 0;
    for (int row = 0; row < m_feeList->GetItemCount(); ++row)
        feeCharges += CCardClassifier::CellFloat(m_feeList->GetItemText(row, 4));
}

void CSaleDlg::SumManualFees(double& sum) const
{
    sum = 0;
    for (int row = 0; row < m_feeList->GetItemCount(); ++row) {
        const CKvObject* record = m_feeList->GetRowObject(row);
        // Only manual fee rows count; fixed and item fees in the same list are skipped.
        if (record && record->GetClassName() == QLatin1String("CManualFee"))
            sum += CCardClassifier::CellFloat(m_feeList->GetItemText(row, 4));
    }
}

bool CSaleDlg::ClaimFeesForSale(const CWrtRecord& sale)
{
    // The fees that sales which will never collect them hold are given back
    // here, inside the sale's own transaction, so that the read wrote
    // nothing and offered them already.
    KvReleaseFeesOfUnsettledSales(UserNoOfList());
    // The rows another sale took, by list, from the bottom up so that the
    // rows above keep their numbers while they are dropped.
    QStringList taken;
    for (CKvExtList2* list : {m_subList, m_feeList}) {
        const int amountColumn = list == m_subList ? 8 : 4;
        // Rows without a record are passed over, and a row whose claim succeeds stays.
        for (int row = list->GetItemCount() - 1; row >= 0; --row) {
            const CKvObject* record = list->GetRowObject(row);
            if (!record || KvClaimFeeForSale(*record, sale))
                continue;
            // Prepending keeps each list's rows top-down, but the fee list's taken rows end up
            // before the sub list's.
            taken.prepend(
                QStringLiteral("%1  %2元").arg(list->GetItemText(row, 0), list->GetItemText(row, amountColumn)));
            list->DeleteItem(row);
        }
    }
    if (taken.isEmpty())
        return true;
    PromptBoxStr(QStringLiteral("下列费用已由其他售电操作收取，本次售电不再收取：\n\n") + taken.join(u'\n') +
                     QStringLiteral("\n\n将按其余费用重新计算本次售电。"),
                 this);
    // False tells the caller that the lists changed and the sale has to be recalculated before it
    // is written.
    return false;
}

void CSaleDlg::LinkFeesToSale(const CWrtRecord& sale)
{
    // Each row moves only from the holder its record read (or the sale's own
    // claim): a fee another sale took meanwhile fails the link.
    const COperator* op = GetCurrentOperator();
    // Without a current operator the links carry an empty name.
    const QString operatorName = op ? op->GetOperatorName() : QString();
    for (CKvExtList2* list : {m_subList, m_feeList}) {
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const CKvObject* record = list->GetRowObject(row);
            // Each list accepts only its own record classes; any other record, or none, is not
            // linked.
            const bool isFee =
                record && (list == m_subList ? QStringList{QStringLiteral("CManItem"), QStringLiteral("CSubRead")}
                                             : QStringList{QStringLiteral("COtherItem"), QStringLiteral("CFixFee"),
                                                           QStringLiteral("CManualFee")})
                              .contains(record->GetClassName());
            if (isFee)
                KvLinkFeeToSale(*record, sale, operatorName);
        }
    }
}

void CSaleDlg::ShowBalanceMessage(double balance)
{
    double subCharges = 0;
    double feeCharges = 0;
    SumFeeLists(subCharges, feeCharges);
    // A positive due is what the household still owes: sub charges 12.30 and fees 5.00 against a
    // balance of 20.00 give -2.70, shown as a balance of 2.70 left.
    const double due = subCharges + feeCharges - balance;
    QString text = QString::asprintf("应缴附表计费：%0.2f元\n\n", subCharges) +
                   QString::asprintf("应缴定额收费：%0.2f元\n\n", feeCharges) +
                   QStringLiteral("用户余额：%1元\n\n").arg(BalanceText(balance));
    if (RoundAmount(due * 100) > 0)
        text += QString::asprintf("用户欠缴非电费为：%0.2f元", due);
    else
        text += QString::asprintf("扣除应缴非电费，用户尚有余额：%0.2f元", std::fabs(due));
    PromptBoxStr(text, this);
}

// ---------------------------------------------------------------- repair

bool CSaleDlg::RepairArchive(const QString& opWord)
{
    // An IC card repairs only the image and always succeeds; an infrared repair fails when any
    // sub-meter reading is cancelled.
    if (m_icRead) {
        RepairIcArchive(opWord);
        return true;
    }
    return RepairInfraredArchive(opWord);
}

bool CSaleDlg::RepairInfraredArchive(const QString& opWord)
{
    // The last reading of every sub-meter is asked for before anything is
    // written, so a cancel leaves the archive as it was.
    m_subMeters.LoadCurrentByMeterNo(m_pMeter->GetMeterNo());
    std::vector<SubMeterLastReading> readings;
    if (!AskSubMeterReadings(readings))
        return false;
    // The image and every sub-meter reading are written inside one transaction, and Commit runs
    // only after all of them.
    CAdoTransaction transaction(*GetMainDatabase());
    RepairImageFromCard(m_LastWrt, *m_pMeter, m_card, opWord);
    for (int i = 0; i < m_subMeters.GetCount(); ++i) {
        CCliSub* sub = m_subMeters.At(i);
        // The sale that charged the last reading stays the same.
        SubReading reading;
        // The new reading becomes this reading with a last reading of 0, read at midnight of the
        // date entered.
        reading.m_WrtIndex = sub->GetWrtIndex();
        reading.m_WrtNum = sub->GetWrtNum();
        // readings was filled in the order of m_subMeters, so index i belongs to the same
        // sub-meter.
        reading.m_ThisPulses = readings.at(i).lastPulses;
        reading.m_LastPulses = 0;
        reading.m_ThisRead = readings.at(i).lastRead;
        reading.m_LastRead = 0;
        reading.m_ReadDate = QDateTime(readings.at(i).readDate.date(), QTime(0, 0));
        sub->UpdateReading(reading);
    }
    transaction.Commit();
    return true;
}

bool CSaleDlg::AskSubMeterReadings(std::vector<SubMeterLastReading>& readings)
{
    for (int i = 0; i < m_subMeters.GetCount(); ++i) {
        const QString subNo = m_subMeters.At(i)->GetSubNo();
        CSubLastReadDlg dialog(this, QStringLiteral("修复档案"));
        dialog.m_strSubNo = subNo;
        // The first cancel stops the questions; the readings gathered so far go unused, since the
        // caller returns before writing.
        if (RunOperatorDialog(dialog) != IDOK)
            return false;
        readings.push_back({subNo, CCardClassifier::CellInt(dialog.m_strLastPulses),
                            CCardClassifier::CellFloat(dialog.m_strLastRead), dialog.m_LastReadDate});
    }
    return true;
}

void CSaleDlg::RepairIcArchive(const QString& opWord)
{
    RepairImageFromCard(m_LastWrt, *m_pMeter, m_card, opWord);
}

void CSaleDlg::LabelColumnColour(CKvCellDC& dc, int, int column, CKvExtList2*)
{
    const QPalette palette = QGuiApplication::palette();
    // The label column takes the button colours of the palette; value columns show dark red text
    // on the base colour.
    if (column == 0) {
        dc.SetBkColor(palette.color(QPalette::Button));
        dc.SetTextColor(palette.color(QPalette::ButtonText));
    } else {
        dc.SetBkColor(palette.color(QPalette::Base));
        dc.SetTextColor(QColor(180, 0, 0));
    }
}

void CSaleDlg::ValueColour(CKvCellDC& dc, int, int, CKvExtList2*)
{
    // Every cell of a value list gets the same colours whatever its row or column.
    dc.SetBkColor(QGuiApplication::palette().color(QPalette::Base));
    dc.SetTextColor(QColor(180, 0, 0));
}
