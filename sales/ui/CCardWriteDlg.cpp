/*
 * Runs the card dialog. It shows a meter's type, archive and price shares, reads a card through
 * the chosen serial port, and writes the card the dialog was opened for: an opening, a cancelled
 * authorisation, a replacement, a setting card, an attached card or a reading card. Each read
 * first settles any write of the meter that the card shows as made but still unconfirmed, then
 * offers the meter's sales still owed. Settlement and payment go through CSaleWriteEngine and
 * CSaleSettlement, with this dialog as their host. OnInitDialog needs the meter and client already
 * set; it loads the balance row and the last card image that reads and writes compare against.
 */
#include "CCardWriteDlg.h"

#include "CCardClassifier.h"
#include "CCardWriter.h"
#include "CCliPre.h"
#include "CClient.h"
#include "CKvException.h"
#include "CKvExtList2.h"
#include "COperator.h"
#include "CPreModel.h"
#include "CReceiptDocument.h"
#include "CSaleDlg.h"
#include "CSaleSettlement.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvCardMessages.h"
#include "KvEditListSetup.h"
#include "KvFieldTexts.h"
#include "KvGuard.h"
#include "KvMessage.h"
#include "KvNumberInput.h"
#include "KvRights.h"
#include "KvSaleOpenState.h"
#include "KvSaleWriteMembers.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kOpenAccount = QStringLiteral("电表开户");
const QString kCancelAuth = QStringLiteral("取消授权");
const QString kReplacement = QStringLiteral("写补卡");
const QString kSettingCard = QStringLiteral("写设置卡");
const QString kAttachedCard = QStringLiteral("附卡开户");
const QString kReadingCard = QStringLiteral("写抄表卡");

// Rows of the meter-type and archive lists that the writes read.
constexpr int kTypeDevType = 4;
constexpr int kTypeCardType = 5;
constexpr int kArchiveMeterNo = 0;
constexpr int kArchiveLimit = 5;
constexpr int kArchiveAlarm = 6;
constexpr int kArchiveCutOff = 7;
constexpr int kArchivePulses = 8;
constexpr int kArchiveOutState = 9;

// Puts one widget into a titled group box, as the only item of the box's layout.
QGroupBox* Group(QWidget* parent, const QString& title, QWidget* content)
{
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

// What is known of the card an open write was made on, by the word its row
// holds: the card tool's failure, or an answer that leaves the card open.
QString OpenWriteKnownText(const QString& state)
{
    if (state == KvSaleToolFailedState())
        return QStringLiteral("写卡机报告该次写卡失败，原卡上应没有该次写卡");
    if (state == QStringLiteral("待写"))
        return QStringLiteral("写卡的结果没有记入数据库，原卡可能已写入");
    if (state == QStringLiteral("无应答信号"))
        return QStringLiteral("写卡机没有应答，原卡可能已写入，也可能没有写入");
    if (state == QStringLiteral("应答信号错误"))
        return QStringLiteral("写卡后没有收到正确应答，原卡可能已写入，也可能没有写入");
    return QStringLiteral("写卡机的应答无法识别，原卡可能已写入，也可能没有写入");
}

// Inserts one list row per entry: the name goes in column 0 and the next two entries in columns 1
// and 2. QStringList::value gives an empty text for an entry that has fewer items, as the rows
// without a unit do.
void FillRows(CKvExtList2* list, const QList<QStringList>& rows)
{
    for (int row = 0; row < rows.size(); ++row) {
        list->InsertRow(row, rows.at(row).value(0), nullptr);
        list->SetItemText(row, 1, rows.at(row).value(1));
        list->SetItemText(row, 2, rows.at(row).value(2));
    }
}

} // namespace

CCardWriteDlg::CCardWriteDlg(QWidget* parent, const QString& operation) : CKvDialog(162, parent, operation)
{
    const auto button = [this](int id, const QString& text, void (CCardWriteDlg::*handler)()) {
        auto* b = CreateControl<QPushButton>(id);
        b->setText(text);
        b->setAutoDefault(false);
        // Each button's handler runs through KvGuarded. The lambda ignores whatever arguments
        // clicked passes.
        connect(b, &QPushButton::clicked, this, KvGuarded([this, handler](auto...) { (this->*handler)(); }));
        return b;
    };
    m_test = button(1162, QStringLiteral("测试串口(&T)"), &CCardWriteDlg::OnTestPort);
    m_read = button(1135, QStringLiteral("读卡(&R)"), &CCardWriteDlg::OnReadCard);
    m_write = button(1132, QStringLiteral("写卡(&W)"), &CCardWriteDlg::OnWriteCard);
    m_clear = button(1134, QStringLiteral("清卡(&L)"), &CCardWriteDlg::OnClearCard);
    auto* cancel = CreateControl<QPushButton>(1021);
    cancel->setText(QStringLiteral("取消(&C)"));
    BindClose(cancel);

    m_cardTypeBox = CreateControl<QComboBox>(1133);
    m_cardTypeBox->addItem(kCardInfrared);
    m_cardTypeBox->addItem(kCardIc);
    m_port = CreateControl<QComboBox>(1136);
    // Ports com1 to com20 sit at indexes 0 to 19. Every CCardWriter is built with the index + 1,
    // so com3 at index 2 opens port 3.
    for (int i = 1; i <= 20; ++i)
        m_port->addItem(QStringLiteral("com%1").arg(i));
    connect(m_port, &QComboBox::activated, this, KvGuarded([this](int) { OnSelectPort(); }));

    m_typeList = CreateControl<CKvExtList2>(1113);
    m_archiveList = CreateControl<CKvExtList2>(1110);
    m_priceList = CreateControl<CKvExtList2>(1074);

    auto* lists = new QHBoxLayout;
    lists->addWidget(Group(this, QStringLiteral("表型信息"), m_typeList));
    lists->addWidget(Group(this, QStringLiteral("档案数据"), m_archiveList));
    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("工作串口："), this));
    choices->addWidget(m_port);
    choices->addWidget(new QLabel(QStringLiteral("卡 类 型："), this));
    choices->addWidget(m_cardTypeBox);
    choices->addStretch();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_test, m_read, m_write, m_clear, cancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 3);
    layout->addWidget(Group(this, QStringLiteral("收费性质"), m_priceList), 1);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    resize(760, 560);
}

CCardWriteDlg::~CCardWriteDlg()
{
    // The price rows point at versions of the catalogue.
    m_priceList->DeleteAllItems();
    delete m_pPrintJob;
    m_pPrintJob = nullptr;
}

bool CCardWriteDlg::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    // The meter and client must be set before the dialog opens. Otherwise it throws here, before
    // any list is filled.
    if (!m_pMeter || !m_pClient)
        throw CKvException(QStringLiteral("没有指定电表或用户！"));

    // A user without a balance row and a meter without a card image keep
    // records keyed to them, so that what a write stores finds its row.
    if (!m_pClient->GetBalance(m_Balance))
        m_Balance.SetClientNo(m_pClient->GetClientNo());
    // For the attached-card operation, hasLastWrt decides whether the archive's number comes from
    // the image's VNo.
    const bool hasLastWrt = m_pMeter->GetPreLastWrt(m_LastWrt) != 0;
    if (!hasLastWrt)
        m_LastWrt.SetMeterNo(m_pMeter->GetMeterNo());

    // The history starts empty. It is loaded only when a sale is settled or paid, through
    // FillWriteHistory.
    m_WrtRecords.Clear();
    m_priceList->DeleteAllItems();
    m_Prices.Clear();

    KvSetupEditList(m_priceList, 20,
                    {{QStringLiteral("价目名称"), 40},
                     {QStringLiteral("价目代码"), 20},
                     {QStringLiteral("单价"), 40},
                     {QStringLiteral("百分比%"), 20}});
    KvSetupEditList(
        m_archiveList, 20,
        {{QStringLiteral("参数名称"), 30}, {QStringLiteral("参数值"), 90}, {QStringLiteral("参数单位"), 0}});
    KvSetupEditList(m_typeList, 20,
                    {{QStringLiteral("参数名称"), 30}, {QStringLiteral("参数值"), 100}, {QStringLiteral("单位"), 0}});
    m_archiveList->SetCellColourCallback(&CSaleDlg::LabelColumnColour);
    m_typeList->SetCellColourCallback(&CSaleDlg::LabelColumnColour);
    m_priceList->SetCellColourCallback(&CSaleDlg::ValueColour);

    // The type list must be filled first, because FillArchiveList reads the card type from row
    // kTypeCardType of that list.
    FillTypeList();
    FillArchiveList(hasLastWrt);
    FillPriceList();

    // The port index comes from the local parameter CardBoxCom, with 0 (com1) when it is unset.
    // OnSelectPort stores it back.
    m_PortIndex = GetLocalSysPara()->GetIntPara(QStringLiteral("CardBoxCom"), 0);

    const QString operation = Operation();
    if (operation == kOpenAccount)
        m_write->setText(QStringLiteral("写开户卡(&O)"));
    else if (operation == kCancelAuth)
        m_write->setText(QStringLiteral("取消授权(&U)"));
    else if (operation == kReplacement)
        m_write->setText(QStringLiteral("写补卡(&P)"));
    else if (operation == kSettingCard)
        m_write->setText(QStringLiteral("写设置卡(&S)"));

    // Only a read that accepts the card enables the write button again.
    m_write->setEnabled(false);
    UpdateData(false);
    m_pPrintJob = new CReceiptDocument(*GetLocalDatabase(), this);
    const COperator* op = GetCurrentOperator();
    // Clearing a card needs the clear-card right. With no current operator the button stays
    // disabled.
    m_clear->setEnabled(op && op->HasRight(kRightClearCard));
    SetInitDone(1);
    return true;
}

bool CCardWriteDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_PortIndex = m_port->currentIndex();
    else
        m_port->setCurrentIndex(m_PortIndex);
    return true;
}

void CCardWriteDlg::FillTypeList()
{
    CPreModelList models;
    // A meter whose type is gone shows the names with empty values; its card
    // type then matches no card.
    const CPreModel* model = models.FindByModelId(m_pMeter->GetModelId());
    // Without a model, every value is empty while the names still show.
    const auto value = [model](auto get) { return model ? get(*model) : QString(); };
    FillRows(m_typeList, {
                             {QStringLiteral("表计型别"), value([](const CPreModel& m) { return m.GetModelId(); })},
                             {QStringLiteral("表计型号"), value([](const CPreModel& m) { return m.GetModel(); })},
                             {QStringLiteral("表计规格"), value([](const CPreModel& m) { return m.GetSpec(); })},
                             {QStringLiteral("内部倍率"),
                              value([](const CPreModel& m) { return QString::asprintf("%d", m.GetInnerMul()); })},
                             {QStringLiteral("设备类型"), value([](const CPreModel& m) { return m.GetDevType(); })},
                             {QStringLiteral("通讯方式"), value([](const CPreModel& m) { return m.GetCardType(); })},
                             {QStringLiteral("相线"), value([](const CPreModel& m) { return m.GetPhase(); })},
                             {QStringLiteral("基本电流"),
                              value([](const CPreModel& m) { return QString::asprintf("%0.1f", m.GetBaseValue()); }),
                              QStringLiteral("A")},
                             {QStringLiteral("最大限电流"),
                              value([](const CPreModel& m) { return QString::asprintf("%0.1f", m.GetMaxLimit()); }),
                              QStringLiteral("A")},
                             {QStringLiteral("最小限电流"),
                              value([](const CPreModel& m) { return QString::asprintf("%0.1f", m.GetMinLimit()); }),
                              QStringLiteral("A")},
                             {QStringLiteral("可外接CT"), value([](const CPreModel& m) { return m.GetbCt(); })},
                             {QStringLiteral("可外接PT"), value([](const CPreModel& m) { return m.GetbPt(); })},
                         });
}

void CCardWriteDlg::FillArchiveList(bool hasLastWrt)
{
    const CCliPre& meter = *m_pMeter;
    // The type list's card type sets the unit of the limit (A for infrared, % for any other) and
    // the card-type box below.
    const bool infrared = m_typeList->GetItemText(kTypeCardType, 1) == kCardInfrared;
    // An attached card shows the last image's VNo, or nothing when the meter has no image. Every
    // other operation shows the meter number.
    const QString number =
        Operation() == kAttachedCard ? (hasLastWrt ? m_LastWrt.GetVNo() : QString()) : meter.GetMeterNo();
    FillRows(
        m_archiveList,
        {
            {QStringLiteral("表计编号"), number},
            {QStringLiteral("线损"), HalfUpText(meter.GetTLWaste(), 2), QStringLiteral("%")}, // read back as charged
            {QStringLiteral("变损"), QString::asprintf("%0.2f", meter.GetTTWaste()), QStringLiteral("度/每月")},
            {QStringLiteral("CT倍率"), QString::asprintf("%d", meter.GetCt())},
            {QStringLiteral("PT倍率"), QString::asprintf("%d", meter.GetPt())},
            {QStringLiteral("限电值"), meter.GetLimitValue(), infrared ? QStringLiteral("A") : QStringLiteral("%")},
            {QStringLiteral("告警门限"), QString::asprintf("%d", meter.GetAlarmShold()), QStringLiteral("度")},
            {QStringLiteral("断电门限"), QString::asprintf("%d", meter.GetCloseShold()), QStringLiteral("度")},
            {QStringLiteral("脉冲常数"), QString::asprintf("%d", meter.GetPulses())},
            {QStringLiteral("输出状态"), meter.GetOutState()},
        });
    // findText returns -1 when no item starts with the text, and that leaves the box with no
    // selection.
    m_cardTypeBox->setCurrentIndex(m_cardTypeBox->findText(infrared ? kCardInfrared : kCardIc, Qt::MatchStartsWith));
}

void CCardWriteDlg::FillPriceList()
{
    m_Prices.LoadValidOfType(QStringLiteral("预付费电价"));
    m_WeightedPrice = 0;
    const CPrePriceList& shares = m_pMeter->GetPrePriceList();
    for (int i = 0; i < shares.GetCount(); ++i) {
        const CPrePrice* share = shares.At(i);
        // Each share must name a loaded valid 预付费电价 price. A missing one throws and leaves the
        // rows inserted so far.
        CPriceVer* version = m_Prices.FindLoadedByPriceNo(share->GetPriceNo());
        if (!version)
            throw CKvException(QStringLiteral("电价不存在！"));
        const int row = m_priceList->InsertRow(m_priceList->GetItemCount(), version->GetPriceName(), version);
        m_priceList->SetItemText(row, 1, share->GetPriceNo());
        m_priceList->SetItemText(row, 2, QString::asprintf("%0.4f", version->GetPrice()));
        m_priceList->SetItemText(row, 3, QString::asprintf("%d", share->GetPricePercent()));
        // The shares weight the price by percent. For example, 60% at 0.5 and 40% at 0.6 give 0.30
        // + 0.24 = 0.54.
        m_WeightedPrice += share->GetPricePercent() * version->GetPrice() * 0.01;
    }
}

// ---------------------------------------------------------------- read

void CCardWriteDlg::OnReadCard()
{
    m_write->setEnabled(false);
    CCardWriter writer(m_PortIndex + 1, this);
    // The card type is taken from the box at each read, not from the archive. It decides which
    // reader command runs.
    m_CardType = m_cardTypeBox->currentText();
    if (m_CardType == kCardInfrared)
        ReadInfraredCard(writer);
    else if (m_CardType == kCardIc)
        ReadIcCard(writer);
}

void CCardWriteDlg::ReadInfraredCard(CCardWriter& writer)
{
    writer.ReadCard();
    QStringList fields;
    int count = 0;
    writer.GetFields(fields, count);
    // The meter's unconfirmed write is settled before the card's message is shown, on the fields
    // as they were read.
    SettleUnsettledWrite(fields);
    const QString message = KvInfraredCardMessage(fields, KvCardTabs::CardDialog);
    if (!message.isEmpty())
        PromptBox(message, this);
    // An infrared read enables the write only for a blank card (code 00), whatever the operation.
    if (fields.value(1) == QLatin1String("00"))
        m_write->setEnabled(true);
}

void CCardWriteDlg::ReadIcCard(CCardWriter& writer)
{
    writer.ReadIcCard();
    QStringList fields;
    int count = 0;
    writer.GetFields(fields, count);
    SettleUnsettledWrite(fields);
    const QString code = fields.value(1);
    const QString operation = Operation();
    const QString threeTabs(3, u'\t');
    // A blank IC card enables only the opening. Cancelling an authorisation just reports the blank
    // card and leaves the write disabled.
    if (code == QLatin1String("00")) {
        if (operation == kOpenAccount || operation == kCancelAuth)
            PromptBox(QStringLiteral("该卡为空白卡！"), this);
        if (operation == kOpenAccount)
            m_write->setEnabled(true);
    } else if (code == QLatin1String("06")) {
        // Row 0 of the archive holds the meter number, or for an attached card the image's VNo.
        // Only a used replacement card carrying that number enables the cancel.
        if (fields.value(2) != m_archiveList->GetItemText(kArchiveMeterNo, 1)) {
            PromptBox(
                KvCardDataMessage(QStringLiteral("该卡为已用补卡，但卡上表号与指定表号不符！"), fields, threeTabs),
                this);
        } else if (operation == kCancelAuth) {
            PromptBox(
                KvCardDataMessage(QStringLiteral("该卡为已用补卡！且卡上表号与指定表号相符！"), fields, threeTabs),
                this);
            m_write->setEnabled(true);
        } else {
            PromptBox(KvCardDataMessage(QStringLiteral("该卡为已用补卡！"), fields, threeTabs), this);
        }
    } else if (code == QLatin1String("01") || code == QLatin1String("02") || code == QLatin1String("03") ||
               code == QLatin1String("04") || code == QLatin1String("05") || code == QLatin1String("07")) {
        PromptBox(KvCardDataMessage(KvCardDataHead(code), fields, threeTabs), this);
    } else if (code == QLatin1String("08")) {
        PromptBox(QStringLiteral("该卡为设置卡！"), this);
    } else if (code == QLatin1String("09")) {
        PromptBox(QStringLiteral("该卡为未知卡！"), this);
    }
}

void CCardWriteDlg::SettleUnsettledWrite(const QStringList& fields)
{
    // The card is blank or belongs to another meter, so no write of this meter can be settled from
    // it.
    if (fields.value(2) != m_pMeter->GetMeterNo()) {
        // The blank card a new account or a replacement is written on: a
        // sale of the meter still owed (on its old or lost card) would refuse
        // the write, so its payment is offered at the read already.
        const QString operation = Operation();
        // Owed sales are offered only before a blank card is written for an opening or a
        // replacement. Any other operation or card offers nothing here.
        if (fields.value(1) == QLatin1String("00") && (operation == kOpenAccount || operation == kReplacement)) {
            // A replacement's top-up that never reached the meter is voided
            // by the restore the cashier may pick next: its money is not
            // taken here only to be handed back then. Any other replacement
            // refuses for it and offers its payment.
            QList<int> offered;
            if (operation == kReplacement)
                if (const int voidable = OwedTopUpARestoreVoids())
                    offered << voidable;
            OfferUnpaidSales(offered, UnpaidSaleCard::OfMeter);
        }
        return;
    }
    // Field 3 is the card's write count and field 4 its amount. FindUnsettledWrite matches the
    // meter's unconfirmed write against both.
    const int cardCount = CCardClassifier::CellInt(fields.value(3));
    const int cardAmount = CCardClassifier::CellInt(fields.value(4));
    QList<int> offered;
    std::unique_ptr<CWrtRecord> row = CSaleWriteEngine::FindUnsettledWrite(*m_pMeter, m_LastWrt, cardCount, cardAmount);
    // Settled as at a read of the sales dialog, its fees linked with it.
    if (row && m_pClient) {
        offered << row->GetWrtIndex();
        // The history is reloaded just before the settlement, which works on this dialog's
        // history.
        FillWriteHistory();
        CSaleSettlement(*this).Settle(std::move(row));
    }
    // A sale recorded as written and never paid is owed whichever dialog
    // reads the meter's card: its fees were linked when it was confirmed.
    OfferUnpaidSales(offered, UnpaidSaleCard::InReader);
}

void CCardWriteDlg::FillWriteHistory()
{
    m_WrtRecords.LoadMeterHistory(m_pClient->GetClientNo(), m_pMeter->GetMeterNo());
}

// Returns false without a client. Otherwise it returns the engine's result, and each owed row is
// paid through CSaleSettlement::Pay with the history reloaded first.
bool CCardWriteDlg::OfferUnpaidSales(QList<int>& offered, UnpaidSaleCard card)
{
    // A sale is paid on its household's balance.
    if (!m_pClient)
        return false;
    return CSaleWriteEngine::OfferUnpaidWrites(*m_pMeter, offered, [this, card](std::unique_ptr<CWrtRecord> row) {
        FillWriteHistory();
        return CSaleSettlement(*this).Pay(std::move(row), card);
    });
}

void CCardWriteDlg::RunSaleWrite(const SaleWriteDescriptor& descriptor)
{
    // A run that the engine stopped for an unpaid sale (UnpaidSaleFirst nonzero) goes on to offer
    // the owed sales.
    CSaleWriteEngine engine(*this);
    engine.Run(descriptor);
    if (engine.UnpaidSaleFirst() != 0)
        OfferOwedSalesAfterRefusal(descriptor.voidsSale);
}

void CCardWriteDlg::OfferOwedSalesAfterRefusal(int voidsSale)
{
    // Nothing was written: the card in the reader is the blank one the write
    // was for, and the write button waits for it to be read again.
    m_stoppedForOwedSale = true;
    // The sale the write voids is owed nothing: its offer ends the offers,
    // and once the others are paid the write can run.
    QList<int> offered;
    if (voidsSale)
        offered << voidsSale;
    // The cashier is told to read the card again when an offer reports true, or when a client is
    // set and FindUnpaidWrite, given voidsSale, finds no unpaid write.
    if (OfferUnpaidSales(offered, UnpaidSaleCard::OfMeter) ||
        (m_pClient && !CSaleWriteEngine::FindUnpaidWrite(*m_pMeter, voidsSale)))
        PromptBox(kReadCardAgain, this);
}

bool CCardWriteDlg::RefusedForOwedSale()
{
    // Returns false when nothing is owed. Otherwise it shows the refusal with the current balance,
    // offers the owed sales and returns true, so the caller writes nothing.
    std::unique_ptr<CWrtRecord> owed = CSaleWriteEngine::FindUnpaidWrite(*m_pMeter);
    if (!owed)
        return false;
    PromptBoxStr(CSaleWriteEngine::OwedSaleRefusalText(*owed, m_Balance.GetThisBalance()), this);
    OfferOwedSalesAfterRefusal(0);
    return true;
}

bool CCardWriteDlg::SettleOrVoidOpenWrite(OpenWriteAction action)
{
    // Without an open write the caller goes ahead (true).
    std::unique_ptr<CWrtRecord> open = CSaleWriteEngine::FindOpenWrite(*m_pMeter, m_LastWrt);
    if (!open)
        return true;
    // What each answer does to the action that asks, by OpenWriteAction.
    static const struct
    {
        const char16_t* reached; // the question: whether that card reached the meter
        const char16_t* settled; // after Yes, the write settled
        const char16_t* voided;  // after No, the write voided
        const char16_t* stopped; // Cancel
    } kWords[] = {
        {u"原卡上的该次写卡是否已在电表上使用？", u"然后开户", u"然后开户", u"不开户"},
        {u"丢失的卡是否已在电表上使用？", u"补卡在其后写入", u"补卡使用其写卡次数", u"不写补卡"},
        {u"丢失的卡上是否已写入该次购电？", u"补卡重写该次购电量", u"补卡重写此前最近一次已确认的购电量", u"不写补卡"},
    };
    const auto& words = kWords[static_cast<int>(action)];
    const QString reached = QString::fromUtf16(words.reached);
    const QString settled = QString::fromUtf16(words.settled);
    const QString voided = QString::fromUtf16(words.voided);
    const QString stopped = QString::fromUtf16(words.stopped);
    const QString state = open->GetStateWord();
    const bool toolFailed = state == KvSaleToolFailedState();
    const QString told = QStringLiteral("该电表最近一次写卡尚未确认（%1）：\n\n%2\n\n")
                             .arg(OpenWriteKnownText(state), CSaleWriteEngine::UnpaidSaleText(*open));
    const QString voids = QStringLiteral("该次写卡作废，%1").arg(voided);
    // A write is settled only when its operation can be settled and the card tool did not report
    // failure. A failed write can only be voided or left.
    const bool settles = CSaleWriteEngine::CanSettle(open->GetOpMode()) && !toolFailed;
    QString choices;
    if (settles)
        choices = QStringLiteral("%1\n\n是：确认该次写卡并收款，%2；\n否：%3；\n取消：%4。")
                      .arg(reached, settled, voids, stopped);
    else if (toolFailed)
        choices = QStringLiteral("写卡机报告失败的写卡不能仅凭确认按已写入结算；原卡如仍在，请先读该卡，"
                                 "卡上确有该次写卡时读卡即结算。\n\n是：%1；\n否：%2。")
                      .arg(voids, stopped);
    else
        choices = QStringLiteral("是：%1；\n否：%2。").arg(voids, stopped);
    // When the write can be settled, Yes settles it, No voids it and Cancel stops. Otherwise Yes
    // voids it and No stops.
    const int answer =
        AskBoxStr(told + choices, this, settles ? MB_YESNOCANCEL | MB_ICONQUESTION : MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES && settles) {
        // Settled as at a read of its card: confirmed, its image taken, paid.
        FillWriteHistory();
        CSaleSettlement settlement(*this);
        const bool settled = settlement.Settle(std::move(open), UnpaidSaleCard::OfMeter);
        // A settlement the engine saw to its end read the history again; one
        // given up at its confirmation left the row appended to it.
        if (!settled)
            FillWriteHistory();
        // Returns true only when this settlement finished the write and did not find it settled by
        // another counter.
        return settled && !settlement.SettledElsewhere();
    }
    // For example, when the write can be settled, No reaches the void; when it cannot, Yes does.
    // Every other answer stops the caller (false).
    if (answer != (settles ? IDNO : IDYES))
        return false;
    // From the state read: a write settled meanwhile is not voided here.
    open->SetVoid();
    return true;
}

// ---------------------------------------------------------------- write

void CCardWriteDlg::OnWriteCard()
{
    const QString meterNo = m_pMeter->GetMeterNo();
    m_CardType = m_cardTypeBox->currentText();
    const QString operation = Operation();
    // The card type picked must match the archive's 通讯方式, except for a reading card.
    if (m_CardType != m_typeList->GetItemText(kTypeCardType, 1) && operation != kReadingCard) {
        PromptBox(QStringLiteral("所选卡类型与档案不符！"), this);
        return;
    }
    m_write->setEnabled(false);

    CCardWriter writer(m_PortIndex + 1, this);
    QString result;
    // OfferOwedSalesAfterRefusal sets the flag. When it is set, the dialog stays open for the card
    // to be read again.
    m_stoppedForOwedSale = false;
    if (operation == kOpenAccount) {
        // The opening closes the dialog only when WriteOpenAccount succeeded and did not stop for
        // an owed sale.
        if ((m_CardType == kCardInfrared || m_CardType == kCardIc) && WriteOpenAccount(meterNo) &&
            !m_stoppedForOwedSale)
            EndDialog(IDOK);
    } else if (operation == kCancelAuth) {
        // The cancel closes the dialog whatever the writer reports. A card type that is neither
        // kind returns and keeps it open.
        if (m_CardType == kCardInfrared)
            writer.WriteCancelCard(meterNo, result);
        else if (m_CardType == kCardIc)
            writer.WriteIcCancelCard(meterNo, result);
        else
            return;
        EndDialog(IDOK);
    } else if (operation == kReplacement) {
        CPreLastWrtList images;
        const CPreLastWrt* image = images.LoadByMeterNo(meterNo);
        // afterRefund holds when the meter's last card image was written by a 返卡退费.
        const bool afterRefund = image && image->GetOpMode() == QStringLiteral("返卡退费");
        // The main parameter bCompWrt set to 是 picks the replacement with a top-up, unless the
        // last image was a refund.
        if (!afterRefund && GetMainSysPara()->GetStringPara(QStringLiteral("bCompWrt")) == QStringLiteral("是")) {
            WriteReplacementWithTopUp();
        } else if (!RefusedForOwedSale()) {
            // The plain replacement card is a write of the meter as well: no
            // more than the sale write does it run while a sale or a
            // refund's payout of the meter is owed.
            if (afterRefund)
                PromptBox(QStringLiteral("因上次是返卡退费操作，建议不要直接补卡充值！"), this);
            writer.WriteReplacementCard(meterNo, result);
        }
        // The replacement closes the dialog unless an owed sale stopped it.
        if (!m_stoppedForOwedSale)
            EndDialog(IDOK);
    } else if (operation == kSettingCard) {
        WriteSettingCard(writer, meterNo);
        EndDialog(IDOK);
    } else if (operation == kAttachedCard) {
        // An attached card is numbered 9 followed by the last seven characters of the meter
        // number; meter 12345678 gives 92345678.
        WriteOpenAndUsedCard(writer, QStringLiteral("9") + meterNo.right(7));
    } else if (operation == kReadingCard) {
        WriteOpenAndUsedCard(writer, meterNo);
    }
}

void CCardWriteDlg::WriteSettingCard(CCardWriter& writer, const QString& meterNo)
{
    // Each setting comes from the leading integer of the archive row's value text.
    const auto value = [this](int row) { return KvLeadingInteger(m_archiveList->GetItemText(row, 1)); };
    const int limit = value(kArchiveLimit);
    const int alarm = value(kArchiveAlarm);
    const int cutOff = value(kArchiveCutOff);
    const int pulses = value(kArchivePulses);
    // 常闭 is sent as 0, and any other output state as 1.
    const int outState = m_archiveList->GetItemText(kArchiveOutState, 1) == QStringLiteral("常闭") ? 0 : 1;
    QString result;
    // A 预付费电表 gets the limit form of the setting card. Every other device type gets the form with
    // pulses and output state.
    if (m_typeList->GetItemText(kTypeDevType, 1) == QStringLiteral("预付费电表"))
        writer.WriteSettingCard(meterNo, limit, alarm, cutOff, result);
    else
        writer.WriteSettingCardEx(meterNo, alarm, cutOff, pulses, outState, result);
}

void CCardWriteDlg::WriteOpenAndUsedCard(CCardWriter& writer, const QString& cardNo)
{
    QString result;
    // When the opening write fails, nothing else runs. Otherwise the card is read and then written
    // as a used card, with a prompt before each step.
    if (!writer.WriteOpenCard(cardNo, 0, result))
        return;
    PromptBox(QStringLiteral("请准备读卡！"), this);
    writer.ReadCard();
    PromptBox(QStringLiteral("请准备写已用卡！"), this);
    writer.WriteUsedCard(cardNo);
}

// ---------------------------------------------------------------- buttons

void CCardWriteDlg::OnClearCard()
{
    // Clearing changes the card, so the write button waits for a new read.
    m_write->setEnabled(false);
    CCardWriter writer(m_PortIndex + 1, this);
    m_CardType = m_cardTypeBox->currentText();
    if (m_CardType == kCardInfrared)
        writer.ClearCard();
    else if (m_CardType == kCardIc)
        writer.ClearIcCard();
}

void CCardWriteDlg::OnSelectPort()
{
    // UpdateData(true) takes the box's index into m_PortIndex before it is stored.
    UpdateData(true);
    GetLocalSysPara()->SetIntPara(QStringLiteral("CardBoxCom"), m_PortIndex);
}

void CCardWriteDlg::OnTestPort()
{
    CCardWriter writer(m_PortIndex + 1, this);
    // Reports only whether the writer answered on the selected port.
    if (writer.TestPort())
        PromptBox(QStringLiteral("与写卡机通讯正常！"), this);
    else
        PromptBox(QStringLiteral("与写卡机通讯不正常！"), this);
}
