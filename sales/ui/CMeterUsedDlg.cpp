/*
 * Asks for the reading already used on a meter and hands it back as text in m_strUsed. The
 * constructor builds one number field with confirm and cancel buttons. OnInitDialog sets the
 * field's decimals and focus. OnOK reads the field through DoDataExchange, refuses an empty or
 * out-of-range reading, and closes with IDOK only after both checks pass, so a caller should read
 * m_strUsed only after an IDOK result.
 */
#include "CMeterUsedDlg.h"

#include "CNumEdit.h"
#include "KvMessage.h"
#include "KvNumberCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CMeterUsedDlg::CMeterUsedDlg(QWidget* parent, const QString& caption) : CKvDialog(198, parent, caption)
{
    m_used = CreateControl<CNumEdit>(1158);
    auto* ok = CreateControl<QPushButton>(1000);
    ok->setText(QStringLiteral("确认(&O)"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = CreateControl<QPushButton>(1021);
    cancel->setText(QStringLiteral("取消(&C)"));
    BindClose(cancel);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("表上已用电量："), this));
    row->addWidget(m_used);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

CMeterUsedDlg::~CMeterUsedDlg() = default;

bool CMeterUsedDlg::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    // These decimals are also the limit for the check in OnOK, which reads them back through
    // GetDecimals.
    m_used->SetDecimals(10);
    m_used->setFocus();
    return true;
}

void CMeterUsedDlg::OnOK()
{
    UpdateData(true);
    // Trimming applies only to this test; m_strUsed keeps any blanks the operator typed.
    if (m_strUsed.trimmed().isEmpty()) {
        PromptBox(QStringLiteral("请输入表底读数！"), this);
        m_used->setFocus();
        return;
    }
    // The reading is stored and sent to the carrier as read here: a lone sign
    // or point is no reading of 0, nor is a figure below 0 or beyond the field.
    if (!KvCheckNumberFields(
            this, {{m_strUsed, {QStringLiteral("表上已用电量"), 0, kMaxReading, m_used->GetDecimals()}, m_used}}))
        return;
    EndDialog(IDOK);
}

bool CMeterUsedDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_strUsed = m_used->text();
    else
        m_used->setText(m_strUsed);
    return true;
}
