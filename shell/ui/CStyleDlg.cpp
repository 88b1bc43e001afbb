/*
 * Dialog with three radio buttons for the three styles. The buttons get the group ids 0, 1 and 2
 * in the order they are created, and m_styleChoice holds that id. OK applies the chosen style and
 * closes the dialog only when the choice has been stored. When storing fails, the message is shown
 * and the dialog stays open.
 */
#include "CStyleDlg.h"

#include "KvMessage.h"
#include "KvSkin.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CStyleDlg::CStyleDlg(QWidget* parent, const QString& caption) : CKvDialog(203, parent, caption)
{
    m_group = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    const struct
    {
        int id;
        const char* text;
    } radios[] = {{1089, "默认风格"}, {1091, "备选风格1"}, {1160, "备选风格2"}};
    int choice = 0;
    for (const auto& radio : radios) {
        auto* button = CreateControl<QRadioButton>(radio.id);
        button->setText(QString::fromUtf8(radio.text));
        // The group id, not the control id, is the value exchanged with m_styleChoice.
        m_group->addButton(button, choice++);
        layout->addWidget(button);
    }

    auto* ok = CreateControl<QPushButton>(1000);
    ok->setText(QStringLiteral("确认(&O)"));
    auto* cancel = CreateControl<QPushButton>(1021);
    cancel->setText(QStringLiteral("取消(&C)"));
    // Cancel is the default button, so pressing Enter closes the dialog without changing the
    // style.
    cancel->setDefault(true);
    BindConfirm(ok);
    BindClose(cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

bool CStyleDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_styleChoice = m_group->checkedId(); // -1 when none is checked
    } else if (QAbstractButton* button = m_group->button(m_styleChoice)) {
        button->setChecked(true);
    }
    return true;
}

void CStyleDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    const KvProfileWrite stored = ApplyStyleChoice(m_styleChoice);
    if (!stored) {
        PromptBox(QStringLiteral("风格的") + stored.Text(), this);
        return;
    }
    // Closes the dialog directly, after the choice has been stored by the steps above.
    QDialog::accept();
}
