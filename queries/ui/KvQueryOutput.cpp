/*
 * Loads the report layouts of the given type and passes the first one, together with the SQL,
 * title and caption, to the main frame's query report output, returning its result.
 */
#include "KvQueryOutput.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvReportForm.h"
#include "CMainFrame.h"
#include "CWaitCursor.h"
#include "KvMessage.h"
#include "KvRecordsetHold.h"
#include "SysGlobals.h"

bool OutputQueryReport(CMainFrame& frame, const QString& sql, const QString& reportType, const QString& title,
                       const QString& caption)
{
    // Until the list of rows is shown.
    CWaitCursor wait(GetMainDatabase());
    CKvReportFormList layouts;
    layouts.LoadByType(reportType);
    return frame.OutputQueryReport(sql, static_cast<CKvReportForm*>(layouts.GetHead()), title, caption);
}
