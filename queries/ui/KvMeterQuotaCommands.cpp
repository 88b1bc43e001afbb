/*
 * Runs three query commands from the main frame: the meter query, the quota-fee query and the
 * quota-fee statistics. Each command loops. It shows its condition dialog seeded with the previous
 * round's choices, opens the query on the main database under a wait cursor, and shows the rows in
 * a modal result dialog before going round again. Cancelling the condition dialog ends the
 * command, and so does a query that finds no rows, after a prompt. ShowResultTable and
 * ShowQuotaStat turn a built table into that result dialog.
 */
#include "KvMeterQuotaCommands.h"

#include "CAdoConnection.h"
#include "CMainFrame.h"
#include "CMeterQueryDlg.h"
#include "CQueryResultDlg.h"
#include "CQuotaQueryDlg.h"
#include "CQuotaStatDlg.h"
#include "CWaitCursor.h"
#include "KvMessage.h"
#include "KvMeterQuerySql.h"
#include "KvQuotaQuerySql.h"
#include "KvRecordsetHold.h"
#include "SysGlobals.h"

namespace {

const QString kNothingFound = QStringLiteral("找不到相关数据！");

// Opens a statement on the main connection; its number of rows.
int openCounted(CRecordsetHold& rs, const QString& sql)
{
    // The count comes from the opened recordset, so the statement must be open before
    // GetRecordCount is asked.
    rs->Open(sql);
    return rs->GetRecordCount();
}

// A query command's wait ends before it says that nothing was found.
void nothingFound(CWaitCursor& wait, CMainFrame& frame)
{
    wait.End();
    PromptBox(kNothingFound, &frame);
}

} // namespace

// The dialog caption is "title(caption)". The dialog gets pointers into the table, which lives
// past DoModal because the dialog is local and modal. recordCount only feeds the count text.
void ShowResultTable(CReportTable& table, const CListPrintSettings& settings, const QString& title,
                     const QString& caption, int recordCount)
{
    CQueryResultDlg result(nullptr, QStringLiteral("%1(%2)").arg(title, caption));
    result.SetData(&table.cells, table.rows, &table.titles, table.columns, settings);
    result.SetRecordCountText(QStringLiteral("记录总数：%1").arg(recordCount));
    result.DoModal();
}

void QueryMeters(CMainFrame& frame)
{
    CMeterCondition condition;
    // The condition lives outside the loop, so each new dialog reopens with the last entries.
    for (;;) {
        CMeterQueryDlg dialog(nullptr, QStringLiteral("用户电表查询"));
        dialog.SetMeterCondition(condition);
        if (dialog.DoModal() != IDOK)
            return;
        condition = dialog.GetMeterCondition();
        // One server date feeds both the caption and the SQL, so the two describe the same day.
        const QDateTime today = GetServerDate();
        const QString caption = BuildMeterWhere(condition, today).caption;
        CWaitCursor wait(GetMainDatabase());
        CRecordsetHold rs(GetMainDatabase()->AcquireRecordset());
        const int count = openCounted(rs, MeterQuerySql(condition, today));
        // An empty result ends the whole command, not just this round.
        if (count < 1) {
            nothingFound(wait, frame);
            return;
        }
        CReportTable table = BuildMeterTable(*rs.Get(), count);
        // The count shown is the built table's row count, not the recordset's count.
        ShowResultTable(table, MeterPrintSettings(caption), MeterQueryTitle(), caption, table.rows);
    }
}

void QueryQuotaFees(CMainFrame& frame)
{
    CQuotaCondition condition;
    // The fee selection is kept across rounds like the condition.
    QList<int> selection;
    for (;;) {
        CQuotaQueryDlg dialog(nullptr, QStringLiteral("请选择收费项"));
        dialog.SetQuotaCondition(condition);
        dialog.SetFeeSelection(selection);
        if (dialog.DoModal() != IDOK)
            return;
        condition = dialog.GetQuotaCondition();
        selection = dialog.GetFeeSelection();
        const QStringList feeNames = dialog.GetFeeNames();
        CWaitCursor wait(GetMainDatabase());
        int count = 0;
        // The row count comes back through the pointer. The store is local, and the result dialog
        // is given its address only while it runs modally.
        CReportStore store = ReadQuotaQueryStore(*GetMainDatabase(), condition, feeNames, &count);
        if (count < 1) {
            nothingFound(wait, frame);
            return;
        }
        const QString caption = BuildQuotaQueryWhere(condition).caption;
        CQueryResultDlg result(nullptr, QStringLiteral("%1(%2)").arg(QuotaQueryTitle(), caption));
        // The number of selected fees is passed on to the print settings.
        result.SetData(&store, QuotaQueryPrintSettings(caption, condition.m_paper, int(feeNames.size())));
        result.SetRecordCountText(QStringLiteral("记录总数：%1").arg(count));
        result.DoModal();
    }
}

// Opens the grouping's enumerating statement first, in its own scope so that recordset is released
// before the table is built. If that statement yields no rows, the function returns without any
// prompt. The count shown is the grouped recordset's.
void ShowQuotaStat(const CQuotaStatGrouping& grouping, const QStringList& feeNames, CAdoRecordset& grouped,
                   const QString& title, const QString& caption, int paper)
{
    CWaitCursor wait(GetMainDatabase());
    {
        CRecordsetHold enumerated(GetMainDatabase()->AcquireRecordset());
        if (openCounted(enumerated, grouping.enumerating) < 1)
            return;
    }
    const int count = grouped.GetRecordCount();
    CReportTable table = BuildQuotaStatTable(grouping, ReadQuotaStatRows(grouped, grouping), feeNames);
    ShowResultTable(table, QuotaStatPrintSettings(grouping, caption, paper, int(feeNames.size())), title, caption,
                    count);
}

void StatQuotaFees(CMainFrame& frame)
{
    CQuotaStatCondition condition;
    for (;;) {
        CQuotaStatDlg dialog(nullptr, QStringLiteral("定额收费统计"));
        dialog.SetStatCondition(condition);
        if (dialog.DoModal() != IDOK)
            return;
        condition = dialog.GetStatCondition();
        // An unknown grouping gives no table. The loop reopens the dialog with the condition
        // already kept.
        const CQuotaStatGrouping* grouping = QuotaStatGrouping(condition.m_grouping);
        if (!grouping)
            continue;
        CWaitCursor wait(GetMainDatabase());
        CRecordsetHold grouped(GetMainDatabase()->AcquireRecordset());
        if (openCounted(grouped, QuotaStatSql(condition)) < 1) {
            nothingFound(wait, frame);
            return;
        }
        // The grouped recordset stays held by grouped until this round of the loop ends.
        ShowQuotaStat(*grouping, dialog.GetFeeNames(), *grouped.Get(), grouping->title,
                      BuildQuotaStatWhere(condition).caption, condition.m_paper);
    }
}
