/*
 * Edits a sub-meter's last reading: the read date, the pulse count and the read amount, with the
 * sub-meter number shown read-only. DoDataExchange copies the date and the three texts between the
 * controls and the members. OnOK requires both numbers and range-checks them before closing
 * through the base OnOK.
 */
#include "CSubLastReadDlg.h"

#include "KvDatePicker.h"
#include "KvFieldExchange.h"
#include "KvMessage.h"
#include "KvNumberCheck.h"
#include "KvSaleDialogButtons.h"
#include "SysGlobals.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CSubLastReadDlg::CSubLastReadDlg(QWidget* parent, const QString& caption)
    : CKvDialog(220, parent, caption), m_LastReadDate(GetServerTime())
{
    m_date = CreateControl<QDateTimeEdit>(1276);
    KvMakeDatePicker(m_date);
    m_pulses = CreateControl<QLineEdit>(1271);
    m_read = CreateControl<QLineEdit>(1187);
    m_subNo = CreateControl<QLineEdit>(1185);
    // The number is only shown, but its text still travels through DoDataExchange.
    m_subNo->setReadOnly(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("附表编号："), m_subNo);
    form->addRow(QStringLiteral("上次抄表日："), m_date);
    form->addRow(QStringLiteral("上次脉冲数："), m_pulses);
    form->addRow(QStringLiteral("上次抄量："), m_read);

    QHBoxLayout* buttons = MakeConfirmCancelRow(*this, QStringLiteral("确认(&O)"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

bool CSubLastReadDlg::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    // Focus starts on the read amount, the first value to enter.
    m_read->setFocus();
    SetInitDone(1);
    return true;
}

bool CSubLastReadDlg::DoDataExchange(bool saveAndValidate)
{
    // The picker's full date-time is kept, not only its day.
    if (saveAndValidate)
        m_LastReadDate = m_date->dateTime();
    else
        m_date->setDateTime(m_LastReadDate);
    KvExchangeText(saveAndValidate, m_pulses, m_strLastPulses);
    KvExchangeText(saveAndValidate, m_read, m_strLastRead);
    KvExchangeText(saveAndValidate, m_subNo, m_strSubNo);
    return true;
}

void CSubLastReadDlg::OnOK()
{
    UpdateData(true);
    // The read amount is checked before the pulses, so when both are empty the read amount is the
    // one named.
    if (m_strLastRead.isEmpty()) {
        PromptBox(QStringLiteral("请输入上次抄数！"), this);
        m_read->setFocus();
        return;
    }
    if (m_strLastPulses.isEmpty()) {
        PromptBox(QStringLiteral("请输入上次脉冲数！"), this);
        m_pulses->setFocus();
        return;
    }
    // The archive takes them as read here: a text that is not wholly a number
    // of its field's range is refused by name, never stored as 0, cut or inf.
    if (!KvCheckNumberFields(this, {{m_strLastRead, {QStringLiteral("上次抄量"), 0, 99999999, 4}, m_read},
                                    {m_strLastPulses, {QStringLiteral("上次脉冲数"), 0, 99999999}, m_pulses}}))
        return;
    // The base OnOK is reached only when both fields are filled and in range.
    CKvDialog::OnOK();
}
