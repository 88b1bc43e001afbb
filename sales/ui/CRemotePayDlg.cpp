/*
 * Shows a read-only amount field labelled with its unit and copies its text into and out of
 * m_strAmount; the exchange never rejects input, so the dialog always accepts.
 */
#include "CRemotePayDlg.h"

#include "KvFieldExchange.h"
#include "KvPaymentLayout.h"

#include <QLineEdit>

CRemotePayDlg::CRemotePayDlg(QWidget* parent, const QString& caption) : CKvDialog(191, parent, caption)
{
    m_amount = CreateControl<QLineEdit>(1164);
    m_amount->setReadOnly(true);
    KvLayOutPaymentDialog(*this, {{QStringLiteral("付款额："), m_amount, QStringLiteral("元")}});
}

CRemotePayDlg::~CRemotePayDlg() = default;

bool CRemotePayDlg::DoDataExchange(bool saveAndValidate)
{
    KvExchangeText(saveAndValidate, m_amount, m_strAmount);
    return true;
}
