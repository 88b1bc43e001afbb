/*
 * Shows two amounts, due and paid, in read-only fields. DoDataExchange moves m_strDue and
 * m_strPaid into the fields. Because neither field can be edited, reading them back returns the
 * same text that was put in.
 */
#include "CPayConfirmDlg.h"

#include "KvFieldExchange.h"
#include "KvPaymentLayout.h"

#include <QLineEdit>

CPayConfirmDlg::CPayConfirmDlg(QWidget* parent, const QString& caption) : CKvDialog(192, parent, caption)
{
    m_due = CreateControl<QLineEdit>(1163);
    m_due->setReadOnly(true);
    m_paid = CreateControl<QLineEdit>(1164);
    m_paid->setReadOnly(true);
    KvLayOutPaymentDialog(*this, {{QStringLiteral("应付款："), m_due, QStringLiteral("元")},
                                  {QStringLiteral("交款额："), m_paid, QStringLiteral("元")}});
}

CPayConfirmDlg::~CPayConfirmDlg() = default;

bool CPayConfirmDlg::DoDataExchange(bool saveAndValidate)
{
    KvExchangeText(saveAndValidate, m_due, m_strDue);
    KvExchangeText(saveAndValidate, m_paid, m_strPaid);
    return true;
}
