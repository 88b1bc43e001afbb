// The report output of the main frame: query rows laid out by a stored layout.
#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvReportCol.h"
#include "CKvReportForm.h"
#include "CListPrintSettings.h"
#include "CMainFrame.h"
#include "CQueryResultDlg.h"
#include "CReportTable.h"
#include "CWaitCursor.h"
#include "KvDialogRunner.h"
#include "KvMessage.h"
#include "KvReportCatalogues.h"
#include "SysGlobals.h"

namespace {

// What a stored layout gives a report: its headings, the list's column widths
// and paper, and the catalogue of its type; or the message that tells why it
// lays out no report.
struct CReportLayout
{
    QStringList headings;
    CListPrintSettings settings;
    CReportFieldList* catalogue = nullptr;
    QString refusal;
};

CReportLayout ReadReportLayout(CKvReportForm* layout)
{
    CReportLayout laid;
    if (!layout) {
        laid.refusal = QStringLiteral("报表格式类型错误！");
        return laid;
    }
    CKvReportColList columns;
    layout->LoadColumns(columns);
    if (columns.GetCount() == 0) {
        laid.refusal = QStringLiteral("报表格式中没有选中列！");
        return laid;
    }
    for (int i = 0; i < columns.GetCount(); ++i) {
        laid.headings << columns.At(i)->GetColHeader();
        laid.settings.m_colWidths << columns.At(i)->GetColWidth();
    }
    laid.catalogue = GetReportCatalogue(layout->GetReportType());
    if (!laid.catalogue) {
        laid.refusal = QStringLiteral("报表格式类型错误！");
        return laid;
    }
    laid.settings.m_paperIndex = layout->GetPaperSize();
    laid.settings.m_continuousPaper = layout->GetHPaper() == QStringLiteral("是") ? 1 : 0;
    laid.settings.m_paperWidth = layout->GetPaperWidth();
    laid.settings.m_paperLength = layout->GetPaperLength();
    laid.settings.m_topMargin = layout->GetTopOffset();
    laid.settings.m_bottomMargin = layout->GetBottomOffset();
    laid.settings.m_leftMargin = layout->GetLeftOffset();
    laid.settings.m_rightMargin = layout->GetRightOffset();
    laid.settings.m_reserved = 2;
    return laid;
}

} // namespace

void CMainFrame::OutputReport(CAdoRecordset* rs, CKvReportForm* layout, const QString& title, const QString& condition)
{
    // The recordset goes back to its pool whichever way this ends.
    CAdoLease<CAdoRecordset> lease(rs);
    const int recordCount = rs ? rs->GetRecordCount() : 0;
    if (recordCount <= 0) {
        PromptBox(QStringLiteral("找不到相关数据！"), this);
        return;
    }
    CReportLayout laid = ReadReportLayout(layout);
    if (!laid.refusal.isEmpty()) {
        PromptBox(laid.refusal, this);
        return;
    }
    // The rows are laid out under the wait cursor, which the list's dialog ends as it shows.
    CWaitCursor wait;
    CReportStore store = BuildReportStore(*rs, recordCount, laid.headings, *laid.catalogue);
    showReport(store, laid.settings, laid.catalogue, title, condition, recordCount);
}

bool CMainFrame::OutputQueryReport(const QString& sql, CKvReportForm* layout, const QString& title,
                                   const QString& condition)
{
    CReportLayout laid = ReadReportLayout(layout);
    if (!laid.refusal.isEmpty()) {
        // Whether there are rows is told before what is wrong with the layout.
        CAdoRecordset* rs = GetMainDatabase()->AcquireRecordset();
        CAdoLease<CAdoRecordset> lease(rs);
        rs->Open(sql);
        if (rs->GetRecordCount() < 1) {
            PromptBox(QStringLiteral("找不到相关数据！"), this);
            return false;
        }
        PromptBox(laid.refusal, this);
        return true;
    }
    // The rows are laid out while the next ones are read, under the wait
    // cursor, which the list's dialog ends as it shows.
    CWaitCursor wait;
    int rows = 0;
    CReportStore store;
    {
        CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
        store = ReadReportStore(*rs, sql, laid.headings, *laid.catalogue, &rows);
    }
    if (rows < 1) {
        PromptBox(QStringLiteral("找不到相关数据！"), this);
        return false;
    }
    showReport(store, laid.settings, laid.catalogue, title, condition, rows);
    return true;
}

void CMainFrame::showReport(CReportStore& store, CListPrintSettings settings, CReportFieldList* catalogue,
                            const QString& title, const QString& condition, int recordCount)
{
    settings.m_title = title;
    settings.m_subTitle = condition;
    const QString caption = QStringLiteral("%1(%2)").arg(title, condition);
    if (HasDialogRunner())
        CaptureListTable(caption, store.Titles(), store.Cells(), store.ColumnCount());
    CQueryResultDlg dialog(this, caption);
    dialog.SetData(&store, settings);
    dialog.SetCatalogue(catalogue);
    dialog.SetSummaryRow(true);
    dialog.SetRecordCountText(QStringLiteral("记录总数：%1").arg(recordCount));
    RunOperatorDialog(dialog);
}
