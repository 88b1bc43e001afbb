// The receipt of a sale: its number, then the receipt job filled from the
// sale, the payment and the dialog's lists, shown in the print preview.

#include "CSaleDlg.h"

#include "CKvExtList2.h"
#include "COperator.h"
#include "CReceiptDocument.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvSaleDialogSteps.h"
#include "KvSaleReceipt.h"
#include "SysGlobals.h"

void CSaleDlg::PrintReceipt(CWrtRecord& sale, CClientPay& pay)
{
    KvPrintReceipt(this, pay, m_Balance, *static_cast<CReceiptDocument*>(m_pPrintJob), [&] { FillReceipt(sale); });
}

void CSaleDlg::FillReceipt(CWrtRecord& sale)
{
    // The sale paid, which is not the history's last where an older sale
    // of the meter is collected.
    const CWrtRecord& shown = sale;
    const COperator* op = GetCurrentOperator();

    SaleReceiptHeader header;
    header.client = m_pClient;
    header.meter = m_pMeter;
    header.ct = m_typeList->GetItemText(10, 1);
    header.pt = m_typeList->GetItemText(11, 1);
    header.innerMul = m_typeList->GetItemText(1, 1);
    header.operatorName = op ? op->GetOperatorName() : QString();
    header.sale = &shown;
    SumManualFees(header.manualFees);
    header.balance = &m_Balance;
    header.printTime = GetServerTime();
    header.priceName = m_priceList->GetItemCount() > 0 ? m_priceList->GetItemText(0, 0) : QString();

    const QList<QStringList> prices = KvReceiptPriceRows(m_priceList);
    // The list's columns: number, price name, then the reading's cells.
    QList<QStringList> subs;
    for (int row = 0; row < m_subList->GetItemCount(); ++row) {
        QStringList cells;
        for (int column = 2; column <= 9; ++column)
            cells << m_subList->GetItemText(row, column);
        subs << SaleReceiptSubRow(m_subList->GetItemText(row, 0), m_subList->GetItemText(row, 1), cells);
    }
    std::vector<SaleFeeLine> fees;
    CPriceVerList versions;
    for (int row = 0; row < m_feeList->GetItemCount(); ++row) {
        const CKvObject* record = m_feeList->GetRowObject(row);
        SaleFeeLine line;
        if (record && SaleFeeLineOf(*record, versions, line))
            fees.push_back(line);
    }
    auto* receipt = static_cast<CReceiptDocument*>(m_pPrintJob);
    FillSaleReceipt(receipt->Values(), SaleReceiptCommon(header), prices, subs, BuildFeeSummary(fees));
}
