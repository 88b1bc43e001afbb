/*
 * A quota query dialog built on the sale condition dialog. It hides the sale conditions that do
 * not apply and adds a paid or unpaid choice, a paper combo and a checklist of fee items.
 * SetQuotaCondition keeps the full quota condition and passes its place and period to the base
 * dialog. DoDataExchange moves the paid choice, the paper and the fee ticks between the controls
 * and the stored condition. GetQuotaCondition merges the base dialog's place and period back into
 * it.
 */
#include "CQuotaQueryDlg.h"

#include "CKvExtList.h"
#include "KvMessage.h"
#include "KvPlaceConditions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

QStringList unitItems(int count)
{
    // At most ten numerals are used. A count of 6 gives six items, and any count above ten still
    // gives ten.
    const QStringList numerals{"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    QStringList units;
    for (int i = 0; i < count && i < numerals.size(); ++i)
        units << numerals.at(i) + QStringLiteral("单元");
    return units;
}

} // namespace

// Delegates with template 165, six units and four paper sizes.
CQuotaQueryDlg::CQuotaQueryDlg(QWidget* parent, const QString& caption)
    : CQuotaQueryDlg(165, parent, caption, QStringLiteral("查询(&Q)"), 6,
                     {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A4横向"), QStringLiteral("A3横向")})
{
}

CQuotaQueryDlg::CQuotaQueryDlg(int templateId, QWidget* parent, const QString& caption, const QString& okText,
                               int unitCount, const QStringList& papers)
    : CSaleConditionDlg(templateId, parent, caption, QueryCheckIds(), okText, {}, false)
{
    for (ECondition c :
         {MeterNo, UseNature, PayMode, Operator, DevType, CardType, Phase, OpMode, Level, SuperNo, BuyValue})
        HideCondition(c);
    if (auto* format = findChild<QPushButton*>(ControlName(1112)))
        format->hide();
    if (auto* close = findChild<QPushButton*>(ControlName(1001)))
        close->setText(QStringLiteral("取消(&C)"));
    if (auto* units = findChild<QComboBox*>(ControlName(1008))) {
        units->clear();
        units->addItems(unitItems(unitCount));
    }

    // The side column holds the paid radios, the paper combo and the fee list, which takes any
    // extra height. It spans every grid row present at this point, so it must be added after the
    // base layout is built.
    auto* side = new QGridLayout;
    m_paid = new QButtonGroup(this);
    auto* paidRow = new QHBoxLayout;
    const QStringList paidTexts{QStringLiteral("已缴费"), QStringLiteral("未缴费")};
    for (int i = 0; i < paidTexts.size(); ++i) {
        auto* radio = CreateControl<QRadioButton>(1306 + i);
        radio->setText(paidTexts.at(i));
        // Button ids 0 and 1 are the values stored in m_paid.
        m_paid->addButton(radio, i);
        paidRow->addWidget(radio);
    }
    side->addLayout(paidRow, 0, 0, 1, 2);
    side->addWidget(new QLabel(QStringLiteral("纸张："), this), 1, 0);
    m_paperCombo = CreateControl<QComboBox>(1308);
    m_paperCombo->addItems(papers);
    side->addWidget(m_paperCombo, 1, 1);
    m_feeItems = CreateControl<CKvExtList>(1106);
    m_feeItems->setMinimumWidth(260);
    side->addWidget(m_feeItems, 2, 0, 1, 2);
    side->setRowStretch(2, 1);
    Grid()->addLayout(side, 0, 5, Grid()->rowCount(), 1);
}

void CQuotaQueryDlg::SetQuotaCondition(const CQuotaCondition& k)
{
    // The whole condition is kept so that paid and paper, which the base dialog has no field for,
    // survive until DoDataExchange.
    m_quota = k;
    CSaleCondition s;
    CopyPlaceConditions(k, s);
    s.m_bPeriod = k.m_bPeriod;
    s.m_periodFrom = k.m_from;
    s.m_periodTo = k.m_to;
    SetCondition(s);
}

CQuotaCondition CQuotaQueryDlg::GetQuotaCondition() const
{
    const CSaleCondition& s = GetCondition();
    // Starts from the stored condition, so paid and paper as saved by the last
    // DoDataExchange(true) are kept.
    CQuotaCondition k = m_quota;
    CopyPlaceConditions(s, k);
    k.m_bPeriod = s.m_bPeriod;
    k.m_from = s.m_periodFrom;
    k.m_to = s.m_periodTo;
    return k;
}

bool CQuotaQueryDlg::OnInitDialog()
{
    CSaleConditionDlg::OnInitDialog();
    m_feeItems->SetRowHeight(20);
    m_feeItems->LoadCheckBitmaps(158, 159);
    m_feeItems->SetHideChecks(0);
    QPalette palette = m_feeItems->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    m_feeItems->setPalette(palette);
    const QFontMetrics metrics = m_feeItems->fontMetrics();
    const QStringList titles{QStringLiteral("价目代码"), QStringLiteral("价目名称")};
    for (int c = 0; c < titles.size(); ++c)
        m_feeItems->InsertColumn(c, titles.at(c), metrics.horizontalAdvance(titles.at(c)) + 50);
    m_feeItemList.LoadValidOfType(QStringLiteral("定额收费价"));
    for (int i = 0; i < m_feeItemList.GetCount(); ++i) {
        CPriceVer* item = m_feeItemList.At(i);
        const int row = m_feeItems->InsertRow(i, item->GetPriceNo(), item);
        m_feeItems->SetItemText(row, 1, item->GetPriceName());
        // Ticks are restored by position from the last save. value returns 0 past its end, so the
        // first opening shows no ticks.
        m_feeItems->SetCheck(row, m_selection.value(i) == 1 ? 1 : 0);
    }
    return true;
}

bool CQuotaQueryDlg::DoDataExchange(bool save)
{
    // A period that ends before it begins finds nothing: the operator has
    // swapped the two dates and is told so before anything is queried.
    auto* from = findChild<QDateEdit*>(ControlName(1206));
    auto* to = findChild<QDateEdit*>(ControlName(1207));
    // This check runs before the base exchange, so a rejected save changes none of the stored
    // values.
    if (save && CheckBox(Period)->isChecked() && from->date() > to->date()) {
        PromptBox(QStringLiteral("查询时期的起始日期（从）不能晚于截止日期（到）！"), this);
        from->setFocus(Qt::TabFocusReason); // its year part selected, to be typed anew
        return false;
    }
    CSaleConditionDlg::DoDataExchange(save);
    if (!save) {
        // button returns null for any id other than 0 or 1, which leaves both radios unchecked.
        if (QAbstractButton* radio = m_paid->button(m_quota.m_paid))
            radio->setChecked(true);
        m_paperCombo->setCurrentIndex(m_quota.m_paper);
        return true;
    }
    // When no radio is checked, checkedId gives -1, which is stored as 0.
    m_quota.m_paid = m_paid->checkedId() == 1 ? 1 : 0;
    m_quota.m_paper = m_paperCombo->currentIndex();
    // Both lists are rebuilt from scratch: m_selection gets one entry per row in list order,
    // m_feeNames only the names of ticked rows.
    m_selection.clear();
    m_feeNames.clear();
    for (int row = 0; row < m_feeItems->GetItemCount(); ++row) {
        const bool ticked = m_feeItems->GetCheck(row) != 0;
        m_selection << (ticked ? 1 : 0);
        if (ticked)
            m_feeNames << m_feeItems->GetItemText(row, 1);
    }
    return true;
}
