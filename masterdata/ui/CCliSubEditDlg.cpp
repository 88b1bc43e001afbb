/*
 * Edits one sub-meter of a main meter in a modal dialog. The caller fills the public m_str fields
 * and opens the dialog; on OK the checked values are left in the same fields for the caller to
 * store. OnInitDialog loads the price choices and selects the stored level, constant, price and
 * read mode. DoDataExchange moves the text fields, and OnOK checks them in screen order, stopping
 * at the first refusal. Only under the caption "增加附表" can the sequence and base reading be typed,
 * and there the sequence builds the sub-meter number as the meter number, "_" and the sequence.
 */
#include "CCliSubEditDlg.h"

#include "CKvComboBox.h"
#include "CKvEdit.h"
#include "CNumEdit.h"
#include "KvAdminUi.h"
#include "KvFieldExchange.h"
#include "KvGuard.h"
#include "KvMessage.h"
#include "KvNumberField.h"
#include "KvNumberInput.h"
#include "KvToolText.h"
#include "KvUtil.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Selects the item of that text, else the item at `fallback`.
void selectOr(CKvComboBox* combo, const QString& text, int fallback)
{
    // The match is exact and case-sensitive. A stored text that is no item, an empty one included,
    // gives -1, so the fallback index is used instead.
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index >= 0 ? index : fallback);
}

} // namespace

CCliSubEditDlg::CCliSubEditDlg(QWidget* parent, const QString& caption) : CKvDialog(176, parent, caption)
{
    m_clientNoEdit = CreateControl<CKvEdit>(1002);
    m_meterNoEdit = CreateControl<CKvEdit>(1105);
    m_subXEdit = CreateControl<CKvEdit>(1178);
    KvAcceptDigitsOnly(m_subXEdit, QStringLiteral("附表序号"));
    m_subNoEdit = CreateControl<CKvEdit>(1185);
    m_initPulsesEdit = CreateControl<CKvEdit>(1179);
    m_baseReadEdit = CreateControl<CNumEdit>(1180);
    m_levelCombo = CreateControl<CKvComboBox>(1010);
    m_levelCombo->addItems({QStringLiteral("一级"), QStringLiteral("二级"), QStringLiteral("三级"),
                            QStringLiteral("四级"), QStringLiteral("五级")});
    m_superNoEdit = CreateControl<CKvEdit>(1011);
    m_subConstCombo = CreateControl<CKvComboBox>(1181);
    m_subConstCombo->addItems({QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("1000"),
                               QStringLiteral("10000"), QStringLiteral("1")});
    m_priceCombo = CreateControl<CKvComboBox>(1182);
    m_readModeCombo = CreateControl<CKvComboBox>(1028);
    m_readModeCombo->addItems({QStringLiteral("红外遥控卡"), QStringLiteral("编程器")});
    m_sameCheck = CreateControl<QCheckBox>(1015);
    m_sameCheck->setText(QStringLiteral("以下附表设置相同，不再出现本窗口"));
    // The client, meter and sub-meter numbers and the initial count are never typed here. They
    // come from the caller, and the sub-meter number is rebuilt from the sequence.
    for (CKvEdit* edit : {m_clientNoEdit, m_meterNoEdit, m_subNoEdit, m_initPulsesEdit})
        edit->setReadOnly(true);
    QPushButton* ok = MakeConfirmButton(this, QStringLiteral("确认(&O)"));
    QPushButton* back = MakeCloseButton(this, 1001, QStringLiteral("返回(&R)"));
    // Every edit of the sequence rebuilds the sub-meter number at once, so the read-only number
    // field follows the typing.
    connect(m_subXEdit, &QLineEdit::textChanged, this, KvGuarded([this](const QString&) { OnSequenceChange(); }));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("用户编号："), m_clientNoEdit);
    fields->addRow(QStringLiteral("主表编号："), m_meterNoEdit);
    fields->addRow(QStringLiteral("附表序号："), m_subXEdit);
    fields->addRow(QStringLiteral("附表编号："), m_subNoEdit);
    fields->addRow(QStringLiteral("初始计数："), m_initPulsesEdit);
    fields->addRow(QStringLiteral("基表初值："), m_baseReadEdit);
    fields->addRow(QStringLiteral("安装级别："), m_levelCombo);
    fields->addRow(QStringLiteral("上级表号："), m_superNoEdit);
    fields->addRow(QStringLiteral("脉冲常数："), m_subConstCombo);
    fields->addRow(QStringLiteral("价目代码："), m_priceCombo);
    fields->addRow(QStringLiteral("抄表方式："), m_readModeCombo);
    auto* body = new QVBoxLayout;
    body->addLayout(fields);
    body->addWidget(m_sameCheck);
    LayOutDialog(this, body, {}, {ok, back});
}

bool CCliSubEditDlg::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    // OnOK reads this decimal count back through GetDecimals for the base reading's number check,
    // so the edit and the check stay in step.
    m_baseReadEdit->SetDecimals(10);

    m_priceCombo->clear();
    KvGuard(
        [this] {
            m_prices.LoadValidExceptPrepaidAndQuota();
            for (int i = 0; i < m_prices.GetCount(); ++i)
                m_priceCombo->addItem(m_prices.At(i)->GetPriceName());
        },
        this);
    // The combo items were added in m_prices order, so the position of the stored price number is
    // also its combo index.
    int price = -1;
    for (int i = 0; i < m_prices.GetCount() && price < 0; ++i)
        if (m_prices.At(i)->GetPriceNo() == m_strPriceNo)
            price = i;
    // If the price is found, its item is selected. If it is not found and items were loaded, the
    // first item (0) is chosen. With no items at all the index is -1, which OnOK refuses with
    // "请选择用水性质！".
    m_priceCombo->setCurrentIndex(price >= 0 || m_priceCombo->count() == 0 ? price : 0);
    // Unknown stored values fall back to fixed items: the level to index 1 ("二级"), and the pulse
    // constant and read mode to their first items ("10" and "红外遥控卡").
    selectOr(m_levelCombo, m_strLevel, 1);
    selectOr(m_subConstCombo, m_strSubConst, 0);
    selectOr(m_readModeCombo, m_strReadMode, 0);
    // The "same settings" box works only when the caller sets m_bCheckEnabled nonzero. The list
    // dialog sets it to 0 both when adding and when modifying.
    m_sameCheck->setEnabled(m_bCheckEnabled != 0);

    // Any other caption locks the sequence and base reading, so a modified sub-meter keeps its
    // number and first reading. Focus starts at the first field that can change.
    const bool adding = GetCaption() == QStringLiteral("增加附表");
    m_subXEdit->setReadOnly(!adding);
    m_baseReadEdit->setReadOnly(!adding);
    if (adding)
        m_subXEdit->setFocus();
    else
        m_levelCombo->setFocus();
    SetInitDone(1);
    return true;
}

bool CCliSubEditDlg::DoDataExchange(bool saveAndValidate)
{
    const std::pair<QLineEdit*, QString*> edits[] = {
        {m_baseReadEdit, &m_strBaseRead}, {m_clientNoEdit, &m_strClientNo}, {m_initPulsesEdit, &m_strInitPulses},
        {m_meterNoEdit, &m_strMeterNo},   {m_subNoEdit, &m_strSubNo},       {m_superNoEdit, &m_strSuperNo},
        {m_subXEdit, &m_strSubX}};
    // The sequence edit is the last pair. The blocker keeps its loading from firing
    // OnSequenceChange, which would replace the caller's m_strSubNo with one rebuilt from the
    // meter number.
    for (const auto& [edit, text] : edits) {
        const QSignalBlocker quiet(edit); // the sub-meter number is given with the sequence
        KvExchangeText(saveAndValidate, edit, *text);
    }
    // The check box is exchanged by hand: it is saved as 1 or 0, and any nonzero value shows as
    // checked.
    if (saveAndValidate)
        m_bCheck = m_sameCheck->isChecked() ? 1 : 0;
    else
        m_sameCheck->setChecked(m_bCheck != 0);
    return true;
}

void CCliSubEditDlg::OnSequenceChange()
{
    // For example, meter number "1001" with sequence text "3" gives "1001_3"; an emptied sequence
    // gives "1001_".
    m_strSubNo = m_strMeterNo + QStringLiteral("_") + m_subXEdit->text();
    m_subNoEdit->setText(m_strSubNo);
}

bool CCliSubEditDlg::refuse(const QString& text, QWidget* focus)
{
    // This always returns false, so OnOK can refuse and return in one statement. A null focus
    // leaves the focus where it is.
    PromptBox(text, this);
    if (focus)
        focus->setFocus();
    return false;
}

void CCliSubEditDlg::OnOK()
{
    // All edits are read into the fields first. A failed check below returns and leaves the dialog
    // open with the texts as typed.
    UpdateData(true);
    if (m_strClientNo.isEmpty())
        return (void)refuse(QStringLiteral("无用户档案不能归档！"));
    if (m_strMeterNo.isEmpty())
        return (void)refuse(QStringLiteral("无主表编号不能归档！"));
    if (m_strSubX.isEmpty())
        return (void)refuse(QStringLiteral("无附表序号不能归档！"));
    // toInt gives 0 for text that is no whole number, so such text also falls to the range check.
    // Both "9" and "abc" are refused.
    const int sequence = m_strSubX.toInt();
    if (sequence < 1 || sequence > 8)
        return (void)refuse(QStringLiteral("附表序号必须是1到8的整数！"));
    if (!m_subXEdit->isReadOnly()) {
        // "01" is sequence 1: the number, not the typed text, names the sub-meter.
        m_strSubX = QString::number(sequence);
        m_strSubNo = m_strMeterNo + QStringLiteral("_") + m_strSubX;
    }
    if (m_strSubNo.isEmpty())
        return (void)refuse(QStringLiteral("无附表序号不能归档！"));
    if (m_strInitPulses.isEmpty())
        return (void)refuse(QStringLiteral("无初始计数不能归档！"));
    if (m_strBaseRead.isEmpty())
        return (void)refuse(QStringLiteral("无基表初值不能归档！"));
    // The first reading of a new sub-meter: a number of the readings' range,
    // never below 0, handed on as read here. A modified sub-meter keeps its stored one.
    const KvNumberField baseRead{QStringLiteral("基表初值"), 0, 99999999, m_baseReadEdit->GetDecimals()};
    if (!m_baseReadEdit->isReadOnly() && !KvTakeNumber(m_strBaseRead, baseRead))
        return (void)refuse(baseRead.Refusal(), m_baseReadEdit);
    if (m_levelCombo->currentIndex() < 0)
        return (void)refuse(QStringLiteral("请选择安装级别！"), m_levelCombo);
    m_strLevel = m_levelCombo->currentText();
    // The superior number is trimmed and checked on a copy. m_strSuperNo takes the trimmed text
    // only after both checks pass.
    QString superNo = m_strSuperNo;
    TrimString(superNo);
    if (const QString refusal = ToolTextRefusal(QStringLiteral("上级表号"), superNo); !refusal.isEmpty())
        return (void)refuse(refusal, m_superNoEdit);
    // The limit counts GBK bytes, not characters: ten Chinese characters already reach 20.
    if (GbkByteLength(superNo) > 20)
        return (void)refuse(QStringLiteral("上级表号长度不应大于20！"), m_superNoEdit);
    m_strSuperNo = superNo;
    if (m_subConstCombo->currentIndex() < 0)
        return (void)refuse(QStringLiteral("请选择脉冲常数！"), m_subConstCombo);
    m_strSubConst = m_subConstCombo->currentText();
    const int price = m_priceCombo->currentIndex();
    // Bounding the index by m_prices refuses -1, the index left when no price was loaded.
    if (price < 0 || price >= m_prices.GetCount())
        return (void)refuse(QStringLiteral("请选择用水性质！"), m_priceCombo);
    m_strPriceNo = m_prices.At(price)->GetPriceNo();
    if (m_readModeCombo->currentIndex() < 0)
        return (void)refuse(QStringLiteral("请选择抄表方式！"), m_readModeCombo);
    m_strReadMode = m_readModeCombo->currentText();
    // The edits are not updated again. The caller reads the checked values from the public
    // members.
    QDialog::accept();
}
