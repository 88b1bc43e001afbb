/*
 * Edits one price item in a dialog whose caption picks add, modify or view mode. The constructor
 * builds and arranges the controls. OnInitDialog fills the type list, then either sets defaults or
 * shows the stored fields and tier rows. OnOK checks every field in turn, copies the list's tier
 * rows back into m_Tiers and accepts the dialog. LoadTiers has to run before OnInitDialog for
 * stored tiers to be shown, and DoDataExchange moves the text fields between members and edits.
 * Type changes drive the unit, cycle and payment-mode controls through applyTypeRule, but only
 * once initialisation is marked done.
 */
#include "CPriceEditDlg.h"

#include "CKvComboBox.h"
#include "CKvEdit.h"
#include "CKvException.h"
#include "CKvExtList2.h"
#include "CNumEdit.h"
#include "KvDatePicker.h"
#include "KvEditListSetup.h"
#include "KvFieldTexts.h"
#include "KvGuard.h"
#include "KvMessage.h"
#include "KvNumberField.h"
#include "KvNumberInput.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Together with kPricePrepaid, these type names are what applyTypeRule compares against to pick a
// default unit; only kQuota leaves the cycle and payment mode open to choice.
const QString kWater = QStringLiteral("一卡抄水价");
const QString kGas = QStringLiteral("一卡抄气价");
const QString kQuota = QStringLiteral("定额收费价");

// Packs year and month into one number that sorts in time order: year 1 month 12 gives 112, which
// is below year 2 month 1 at 201, because each year adds 100.
int yearMonth(const QDate& date)
{
    return date.year() * 100 + date.month();
}

} // namespace

// The start date defaults to the server's time, so a new price starts today unless the operator
// changes it.
CPriceEditDlg::CPriceEditDlg(QWidget* parent, const QString& caption)
    : CKvDialog(152, parent, caption), m_BeginDate(GetServerTime())
{
    // The mode follows the exact caption text; any caption other than the modify or view one opens
    // the dialog for adding.
    m_mode = caption == QStringLiteral("修改价目")   ? ModifyMode
             : caption == QStringLiteral("查看价目") ? ViewMode
                                                     : AddMode;
    m_codeEdit = CreateControl<CKvEdit>(1065);
    m_nameEdit = CreateControl<CKvEdit>(1066);
    m_typeCombo = CreateControl<CKvComboBox>(1067);
    m_unitEdit = CreateControl<CKvEdit>(1068);
    m_cycleCombo = CreateControl<CKvComboBox>(1001);
    // The first item is the one add mode selects. applyTypeRule and selectItem look items up by
    // their text, so the texts must match the ones they search for.
    m_cycleCombo->addItems({QStringLiteral("无"), QStringLiteral("一月"), QStringLiteral("两月"),
                            QStringLiteral("一季"), QStringLiteral("半年"), QStringLiteral("一年")});
    m_modeCombo = CreateControl<CKvComboBox>(1005);
    m_modeCombo->addItems({QStringLiteral("预付"), QStringLiteral("后付")});
    m_dateEdit = CreateControl<QDateEdit>(1069);
    KvMakeDatePicker(m_dateEdit);
    m_priceEdit = CreateControl<CNumEdit>(1000);
    m_tierList = CreateControl<CKvExtList2>(1070);
    m_appendButton = CreateControl<QPushButton>(1024);
    m_appendButton->setText(QStringLiteral("增加阶梯价(&A)"));
    m_insertButton = CreateControl<QPushButton>(1003);
    m_insertButton->setText(QStringLiteral("插入阶梯价(&I)"));
    m_deleteButton = CreateControl<QPushButton>(1026);
    m_deleteButton->setText(QStringLiteral("删除阶梯价(&D)"));
    auto* save = CreateControl<QPushButton>(1020);
    save->setText(QStringLiteral("保存(&S)"));
    auto* cancel = CreateControl<QPushButton>(1021);
    cancel->setText(QStringLiteral("取消(&C)"));
    BindConfirm(save);
    BindClose(cancel);
    // The tier buttons are not allowed to become the default button, so pressing Enter while one
    // has focus does not click it.
    for (QPushButton* button : {m_appendButton, m_insertButton, m_deleteButton})
        button->setAutoDefault(false);
    connect(m_appendButton, &QPushButton::clicked, this, KvGuarded([this](auto...) { OnAppendTier(); }));
    connect(m_insertButton, &QPushButton::clicked, this, KvGuarded([this](auto...) { OnInsertTier(); }));
    connect(m_deleteButton, &QPushButton::clicked, this, KvGuarded([this](auto...) { OnDeleteTier(); }));
    // Type changes reach OnTypeChanged, which ignores them until OnInitDialog has called
    // SetInitDone.
    connect(m_typeCombo, &QComboBox::currentIndexChanged, this, KvGuarded([this](int) { OnTypeChanged(); }));

    auto* unit = new QHBoxLayout;
    unit->addWidget(new QLabel(QStringLiteral("元/"), this));
    unit->addWidget(m_unitEdit);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("价目代码："), m_codeEdit);
    fields->addRow(QStringLiteral("价目名称："), m_nameEdit);
    fields->addRow(QStringLiteral("价目类型："), m_typeCombo);
    fields->addRow(QStringLiteral("计价单位："), unit);
    fields->addRow(QStringLiteral("计费周期："), m_cycleCombo);
    fields->addRow(QStringLiteral("收缴方式："), m_modeCombo);
    fields->addRow(QStringLiteral("有效期始："), m_dateEdit);
    fields->addRow(QStringLiteral("基本单价："), m_priceEdit);

    auto* tierButtons = new QVBoxLayout;
    tierButtons->addWidget(m_appendButton);
    tierButtons->addWidget(m_insertButton);
    tierButtons->addWidget(m_deleteButton);
    tierButtons->addStretch();
    auto* group = new QGroupBox(QStringLiteral("阶梯价"), this);
    auto* tiers = new QHBoxLayout(group);
    tiers->addWidget(m_tierList);
    tiers->addLayout(tierButtons);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

// Copies stored tiers into the fixed array m_Tiers. A list longer than kMaxTiers throws before
// anything is copied, so m_nTierCount never exceeds the array. OnInitDialog shows the first
// m_nTierCount entries, so this must be called before it.
void CPriceEditDlg::LoadTiers(const CRankPriceList& tiers)
{
    if (tiers.GetCount() > kMaxTiers)
        throw CKvException(QStringLiteral("阶梯太多！"));
    m_nTierCount = tiers.GetCount();
    for (int i = 0; i < m_nTierCount; ++i) {
        const CRankPrice* tier = tiers.At(i);
        m_Tiers[i].SetPriceIndex(tier->GetPriceIndex());
        m_Tiers[i].SetRankX(tier->GetRankX());
        m_Tiers[i].SetRankPrice(tier->GetRankPrice());
        m_Tiers[i].SetThreshold(tier->GetThreshold());
    }
}

// With true, the edits' texts are copied into members, and the start date is taken at midnight of
// the picked day; with false, the members are written back to the edits. The combos are not
// exchanged here: OnInitDialog and OnOK handle them.
bool CPriceEditDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strPriceNo = m_codeEdit->text();
        m_strPriceName = m_nameEdit->text();
        m_strUnit = m_unitEdit->text();
        m_strPrice = m_priceEdit->text();
        m_BeginDate = QDateTime(m_dateEdit->date(), QTime(0, 0));
    } else {
        m_codeEdit->setText(m_strPriceNo);
        m_nameEdit->setText(m_strPriceName);
        m_unitEdit->setText(m_strUnit);
        m_priceEdit->setText(m_strPrice);
        m_dateEdit->setDate(m_BeginDate.date());
    }
    return true;
}

bool CPriceEditDlg::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    // Column 0 holds the tier floor and column 1 the tier price; checkTiers and OnOK read the
    // cells by these indexes.
    KvSetupEditList(m_tierList, 20, {{QStringLiteral("阶梯底值"), 20}, {QStringLiteral("阶梯价"), 100}});
    m_tierList->SetColumnEditor(0, KV_EDIT_TEXT);
    m_tierList->SetColumnEditor(1, KV_EDIT_NUMBER);
    m_priceEdit->SetDecimals(6);

    // Built-in types come first and stored ones follow, so index 0, which add mode selects, is
    // always the first built-in type.
    m_typeCombo->clear();
    m_typeCombo->addItems(CPriceType::BuiltInTypes());
    KvGuard(
        [this] {
            m_types.LoadAll();
            for (int i = 0; i < m_types.GetCount(); ++i)
                m_typeCombo->addItem(m_types.At(i)->GetPriceType());
        },
        this);

    // applyTypeRule is called directly here because OnTypeChanged ignores changes until
    // SetInitDone runs below.
    if (m_mode == AddMode) {
        m_typeCombo->setCurrentIndex(0);
        m_cycleCombo->setCurrentIndex(0);
        m_modeCombo->setCurrentIndex(0);
        m_cycleCombo->setEnabled(false);
        applyTypeRule();
        m_codeEdit->setFocus();
    } else {
        // A type renamed since the price was written matches no item; the
        // stored text is offered so that the price can still be changed.
        if (!selectItem(m_typeCombo, m_strPriceType) && !m_strPriceType.isEmpty()) {
            m_typeCombo->addItem(m_strPriceType);
            m_typeCombo->setCurrentIndex(m_typeCombo->count() - 1);
        }
        selectItem(m_cycleCombo, m_strPriceCycle);
        selectItem(m_modeCombo, m_strBalMode);
        // Once a price exists, its code, type, cycle and payment mode are fixed; view mode locks
        // the remaining controls as well.
        for (QWidget* control : {static_cast<QWidget*>(m_codeEdit), static_cast<QWidget*>(m_typeCombo),
                                 static_cast<QWidget*>(m_cycleCombo), static_cast<QWidget*>(m_modeCombo)})
            control->setEnabled(false);
        if (m_mode == ViewMode) {
            for (QWidget* control : {static_cast<QWidget*>(m_dateEdit), static_cast<QWidget*>(m_priceEdit),
                                     static_cast<QWidget*>(m_nameEdit), static_cast<QWidget*>(m_unitEdit),
                                     static_cast<QWidget*>(m_appendButton), static_cast<QWidget*>(m_insertButton),
                                     static_cast<QWidget*>(m_deleteButton), static_cast<QWidget*>(m_tierList)})
                control->setEnabled(false);
        }
        // Each loaded row gets a ShownTier, which shows the floor and price and is kept alive in
        // m_shownTiers. The list holds a pointer to it as the row object, and OnOK uses that
        // pointer to tell loaded rows from rows the operator typed.
        for (int i = 0; i < m_nTierCount; ++i) {
            auto shown = std::make_unique<ShownTier>();
            const int row = m_tierList->InsertRow(i, shown->floor.Show(m_Tiers[i].GetThreshold(), 1), shown.get());
            m_tierList->SetItemText(row, 1, shown->price.Show(m_Tiers[i].GetRankPrice(), 4));
            m_shownTiers.push_back(std::move(shown));
        }
        m_nameEdit->setFocus();
    }
    // From here on, a change of type reapplies applyTypeRule.
    SetInitDone(1);
    return true;
}

// Tries an exact match first, then the first item that starts with the text. With neither, the
// index is set to -1, which clears the selection, and the result is false.
bool CPriceEditDlg::selectItem(CKvComboBox* combo, const QString& text)
{
    int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = combo->findText(text, Qt::MatchStartsWith | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index);
    return index >= 0;
}

void CPriceEditDlg::OnTypeChanged()
{
    if (IsInitDone())
        applyTypeRule();
}

// Acts only when the type differs from m_strPriceType, then records it there. Picking the same
// type again therefore keeps whatever unit the operator typed. For non-quota types, the cycle is
// forced to its "无" item and locked; the payment mode is forced to prepaid and locked for
// kPricePrepaid, and forced to postpaid but left editable for other types. Quota types unlock both
// without changing their values. Types other than the three metered ones get an empty unit.
void CPriceEditDlg::applyTypeRule()
{
    const QString type = m_typeCombo->currentText();
    if (type == m_strPriceType)
        return;
    m_strPriceType = type;
    m_unitEdit->setText(type == kPricePrepaid ? QStringLiteral("度")
                        : type == kWater ? QStringLiteral("吨")
                        : type == kGas   ? QStringLiteral("立方")
                                         : QString());
    if (type != kQuota) {
        m_cycleCombo->setCurrentIndex(m_cycleCombo->findText(QStringLiteral("无")));
        m_cycleCombo->setEnabled(false);
        const bool prepaid = type == kPricePrepaid;
        m_modeCombo->setCurrentIndex(m_modeCombo->findText(prepaid ? QStringLiteral("预付") : QStringLiteral("后付")));
        m_modeCombo->setEnabled(!prepaid);
    } else {
        m_cycleCombo->setEnabled(true);
        m_modeCombo->setEnabled(true);
    }
}

// Counts the rows in the list rather than m_nTierCount, so rows typed since loading count too. At
// kMaxTiers rows it prompts and reports the list as full.
bool CPriceEditDlg::tiersFull()
{
    if (m_tierList->GetItemCount() < kMaxTiers)
        return false;
    PromptBox(QStringLiteral("阶梯太多！"), this);
    return true;
}

void CPriceEditDlg::OnAppendTier()
{
    if (tiersFull())
        return;
    // Appends a row at the end with floor text "0" and opens its floor cell for editing; the null
    // row object marks the row as typed.
    const int row = m_tierList->InsertRow(m_tierList->GetItemCount(), QStringLiteral("0"), nullptr);
    m_tierList->BeginEdit(row, 0);
}

void CPriceEditDlg::OnInsertTier()
{
    if (tiersFull())
        return;
    const int selected = m_tierList->GetSelectedRow();
    // Inserts above the selected row, or at the top when nothing is selected, with an empty floor.
    const int row = m_tierList->InsertRow(selected >= 0 ? selected : 0, QString(), nullptr);
    m_tierList->BeginEdit(row, 0);
}

void CPriceEditDlg::OnDeleteTier()
{
    const int row = m_tierList->GetSelectedRow();
    if (row < 0) {
        PromptBox(QStringLiteral("请选中行！"), this);
        return;
    }
    m_tierList->DeleteItem(row);
    const int count = m_tierList->GetItemCount();
    // Editing moves to the row that took the deleted row's place, or to the new last row. Example:
    // deleting row 2 of rows 0 to 2 leaves two rows, and min(2, 1) puts editing on row 1.
    if (count > 0)
        m_tierList->BeginEdit(qMin(row, count - 1), 0);
}

// Shows the message, parented to the dialog unless owned is false, moves focus to the offending
// control, and returns false so callers can return its result directly.
bool CPriceEditDlg::refuse(const QString& text, QWidget* focus, bool owned)
{
    PromptBox(text, owned ? this : nullptr);
    focus->setFocus();
    return false;
}

// Quota prices, and every price whose payment mode is not prepaid, must start on day 1 of the
// current month or a later one; prepaid prices may start on any day from today. Day 1 of the
// previous month fails, because its yearMonth is below today's. The check reads m_strPriceType and
// m_strBalMode, so OnOK sets both first.
bool CPriceEditDlg::checkStartDate()
{
    const QDate start = m_dateEdit->date();
    const QDate today = GetServerDate().date();
    const bool monthStart =
        QString::asprintf("%02d", start.day()) == QStringLiteral("01") && yearMonth(start) >= yearMonth(today);
    if (m_strPriceType == kQuota) {
        if (!monthStart)
            return refuse(QStringLiteral("定额收费价的起始日期应当为本月或之后某月的1日"), m_dateEdit, false);
    } else if (m_strBalMode != QStringLiteral("预付")) {
        if (!monthStart)
            return refuse(QStringLiteral("后付价格的起始日期应当为本月或之后某月的1日"), m_dateEdit, false);
    } else if (start < today) {
        return refuse(QStringLiteral("预付价格的起始日期不应早于当前日期！"), m_dateEdit);
    }
    return true;
}

// Floors must be above 0 and rise strictly from row to row. Each row passes two order checks:
// first on the whole part of the text as CNumEdit reads it, then on the value KvReadNumber
// accepts. Example: after a floor of 10, the text "10.5" truncates to 10, which is not above 10,
// so it is refused; a first row of "0.5" truncates to 0 and is refused too.
bool CPriceEditDlg::checkTiers()
{
    // Each floor and price is checked as the value that is stored: a text that
    // is not wholly a number of its range is refused by the field's name.
    const KvNumberField floorField{QStringLiteral("阶梯底值"), 0, 99999999, 10, true};
    const KvNumberField priceField{QStringLiteral("阶梯价"), 0, 99999, 10, true};
    const auto refuseCell = [this](const QString& text, int row, int column) {
        PromptBox(text, this);
        m_tierList->BeginEdit(row, column);
        return false;
    };
    // Starting from 0 is what makes the first floor have to be above 0.
    double previous = 0;
    for (int row = 0; row < m_tierList->GetItemCount(); ++row) {
        const QString floor = m_tierList->GetItemText(row, 0);
        if (floor.isEmpty())
            return refuseCell(QStringLiteral("请输入阶梯底值！"), row, 0);
        double value = 0;
        // The whole units of a floor must rise from row to row (0.5 counts as 0).
        // A number beyond every double (1e309) reads as 0 here but is no floor
        // out of order: the range check below refuses it.
        bool fits = false;
        const bool beyondAnyNumber = std::isinf(QLocale::c().toDouble(floor.trimmed(), &fits));
        if (!beyondAnyNumber && std::trunc(CNumEdit::TextToDouble(floor)) <= previous)
            return refuseCell(QStringLiteral("阶梯底值应大于0且逐行递增！"), row, 0);
        if (!KvReadNumber(floor, floorField, &value))
            return refuseCell(floorField.Refusal(), row, 0);
        if (value <= previous)
            return refuseCell(QStringLiteral("阶梯底值应大于0且逐行递增！"), row, 0);
        const QString price = m_tierList->GetItemText(row, 1);
        if (price.isEmpty())
            return refuseCell(QStringLiteral("请输入阶梯价！"), row, 1);
        if (double rankPrice = 0; !KvReadNumber(price, priceField, &rankPrice))
            return refuseCell(priceField.Refusal(), row, 1);
        // previous keeps the value that was read in full, not the truncated one.
        previous = value;
    }
    return true;
}

// Checks run top to bottom over the form, so the first failing field is the one reported, and any
// refusal leaves the dialog open. The type, cycle and payment mode are stored before
// checkStartDate because it reads them.
void CPriceEditDlg::OnOK()
{
    UpdateData(true);
    TrimString(m_strPriceNo);
    TrimString(m_strPriceName);
    TrimString(m_strUnit);
    TrimString(m_strPrice);

    if (m_strPriceNo.isEmpty())
        return (void)refuse(QStringLiteral("价目代码不应为空或前后有空格！"), m_codeEdit);
    // The limit is counted with GbkByteLength, matching the message's allowance of 10 Latin or 5
    // Chinese characters.
    if (GbkByteLength(m_strPriceNo) > 10)
        return (void)refuse(QStringLiteral("价目代码长度不应超过10个英文字符或5个汉字！"), m_codeEdit);
    if (m_strPriceName.isEmpty())
        return (void)refuse(QStringLiteral("价目名称不应为空或前后有空格！"), m_nameEdit);
    if (GbkByteLength(m_strPriceName) > 20)
        return (void)refuse(QStringLiteral("价目名称长度不应超过20个英文字符或10个汉字！"), m_nameEdit);
    if (m_typeCombo->currentIndex() < 0)
        return (void)refuse(QStringLiteral("请选择价目类型！"), m_typeCombo);
    m_strPriceType = m_typeCombo->currentText();
    if (m_cycleCombo->currentIndex() < 0)
        return (void)refuse(QStringLiteral("请选择计费周期！"), m_cycleCombo);
    m_strPriceCycle = m_cycleCombo->currentText();
    if (m_modeCombo->currentIndex() < 0)
        return (void)refuse(QStringLiteral("请选择收费方式！"), m_modeCombo);
    m_strBalMode = m_modeCombo->currentText();
    if (m_strUnit.isEmpty())
        return (void)refuse(QStringLiteral("计价单位不应为空或前后有空格！"), m_unitEdit);
    if (GbkByteLength(m_strUnit) > 10)
        return (void)refuse(QStringLiteral("计价单位长度不应超过10个英文字符或5个汉字！"), m_unitEdit);
    if (!checkStartDate())
        return;
    if (m_strPrice.isEmpty())
        return (void)refuse(QStringLiteral("请输入基本价格！"), m_priceEdit);
    // A price of 0 or below would lower every charge made with it.
    const KvNumberField priceField{QStringLiteral("基本价格"), 0, 99999, m_priceEdit->GetDecimals(), true};
    if (double price = 0; !KvReadNumber(m_strPrice, priceField, &price))
        return (void)refuse(priceField.Refusal(), m_priceEdit);
    if (!checkTiers())
        return;

    static const ShownTier typed; // a row the operator added: its texts as typed
    // m_nTierCount now follows the list, so deleted rows drop out. RankX is renumbered by list
    // position. Typed rows, which have no ShownTier, are read through the shared default instance.
    m_nTierCount = m_tierList->GetItemCount();
    for (int i = 0; i < m_nTierCount; ++i) {
        const auto* filled = static_cast<const ShownTier*>(m_tierList->GetRowObject(i));
        const ShownTier& shown = filled ? *filled : typed;
        m_Tiers[i].SetRankX(i);
        m_Tiers[i].SetThreshold(shown.floor.ValueOf(m_tierList->GetItemText(i, 0)));
        m_Tiers[i].SetRankPrice(shown.price.ValueOf(m_tierList->GetItemText(i, 1)));
    }
    QDialog::accept();
}
