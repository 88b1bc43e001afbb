/*
 * Builds the SQL, reads the rows and lays out the report tables for quota fees. There are two
 * kinds: a detail list with one line per user and month, and statistics grouped by place,
 * department or user. Both turn a condition into where clauses and a caption with
 * CQueryConditionBuilder. The detail path first checks with QuotaCountSql whether any row matches,
 * then streams QuotaDetailSql through CQuotaQueryTableBuilder, which merges the rows of one user
 * and month into a line with one column per fee name and ends with a total row. The statistics
 * path picks a CQuotaStatGrouping by index, runs QuotaStatSql and folds the rows by group in the
 * same way. Price names outside the given fee list add nothing to cells or totals.
 */
#include "KvQuotaQuerySql.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CQueryConditionBuilder.h"
#include "KvPlaceConditions.h"
#include "KvReportText.h"

namespace {

// Amounts as the lists show them.
QString amountText(double value)
{
    // Every amount cell and total goes through here with 2 decimals.
    return KvFixedText(value, 2);
}

// A fee is collected when the sale that holds it is paid: a sale takes its
// fees with its row, before the card is written, and may never be paid (a
// write that failed, a row left open, a sale abandoned or voided).
void addPaid(CQueryConditionBuilder& b, int paid)
{
    const QString paidSale = QStringLiteral(
        "exists (select w.WrtIndex from WrtRecord w where w.WrtIndex = c.WrtIndex and w.State = '收讫')");
    // The two conditions exclude each other: paid 0 selects the paid clause and its caption, and
    // any other value selects the unpaid ones.
    b.AddFixed(paid == 0, KvSqlFragment{QStringLiteral(" and ") + paidSale}, QStringLiteral("已收费：；"));
    b.AddFixed(paid != 0, KvSqlFragment{QStringLiteral(" and not ") + paidSale}, QStringLiteral("未收费：；"));
}

// The total row: "汇    总", the other leading cells empty, each fee column's total.
void appendTotalRow(CReportTable& table, int leading, const QList<double>& totals)
{
    // Cells are stored row by row, so the row added here has leading cells plus one per total,
    // which equals the column count when totals holds one sum per fee name.
    table.cells << KV_SUMMARY_CAPTION;
    for (int c = 1; c < leading; ++c)
        table.cells << QString();
    for (double total : totals)
        table.cells << amountText(total);
    ++table.rows;
}

// Shared print setup for the detail and statistics reports: all four margins are 100, and the
// paper comes from QuotaPaperMode.
CListPrintSettings quotaSettings(const QString& title, const QString& caption, int paper)
{
    CListPrintSettings settings;
    settings.m_title = title;
    settings.m_subTitle = caption;
    settings.m_paperIndex = QuotaPaperMode(paper);
    settings.m_topMargin = settings.m_bottomMargin = settings.m_leftMargin = settings.m_rightMargin = 100;
    return settings;
}

// Seven groupings, in the order of the index that QuotaStatGrouping takes. Code below reads each
// one's select list, group-by clause, title, leading titles, key fields and label fields. Every
// select list ends with PriceName and the summed FinalFee, which ReadQuotaStatRows reads.
QList<CQuotaStatGrouping> makeGroupings()
{
    // %1 adds extra select columns ending in a comma, and %2 adds the matching group-by columns.
    const QString blockBuilding = QStringLiteral(
        "select a.BlockNo as BlockNo, b.BuildingNo as BuildingNo, %1 \t\tcount(*) as ItemCount from Block a, "
        "Building b, Client c \t\twhere (a.BlockNo = b.BlockNo or b.BlockNo = '00') and a.BlockNo = c.BlockNo and "
        "b.BuildingNo = c.BuildingNo \t\tgroup by a.BlockNo, b.BuildingNo, %2");
    return {
        {QStringLiteral("按小区统计"),
         QStringLiteral("ShowQuotaStatByBlock"),
         QStringLiteral("select a.BlockNo as BlockNo, f.BlockName as BlockName, \t\t\td.PriceName as PriceName, "
                        "sum(c.FinalFee) as FinalFee"),
         QStringLiteral(" group by a.BlockNo, f.BlockName, d.PriceName"),
         QStringLiteral("定额收费统计（按小区）"),
         {QStringLiteral("小区名称")},
         {QStringLiteral("BlockNo")},
         {QStringLiteral("BlockName")},
         QStringLiteral("select BlockNo from Block")},
        {QStringLiteral("按楼幢统计"),
         QStringLiteral("ShowQuotaStatByBuilding"),
         QStringLiteral("select a.BlockNo as BlockNo, f.BlockName as BlockName, a.BuildingNo as BuildingNo, "
                        "\t\t\tg.BuildingName as BuildingName, d.PriceName as PriceName, sum(c.FinalFee) as FinalFee"),
         QStringLiteral(" group by a.BlockNo, f.BlockName, a.BuildingNo, g.BuildingName, d.PriceName"),
         QStringLiteral("定额收费统计（按楼幢）"),
         {QStringLiteral("小区名称"), QStringLiteral("楼宇名称")},
         {QStringLiteral("BlockNo"), QStringLiteral("BuildingNo")},
         {QStringLiteral("BlockName"), QStringLiteral("BuildingName")},
         QStringLiteral("select a.BlockNo as BlockNo, b.BuildingNo as BuildingNo from Block a, Building b \t\twhere "
                        "a.BlockNo = b.BlockNo")},
        {QStringLiteral("按楼层统计"),
         QStringLiteral("ShowQuotaStatByFloor"),
         QStringLiteral("select a.BlockNo as BlockNo, f.BlockName as BlockName, a.BuildingNo as BuildingNo, "
                        "\t\t\tg.BuildingName as BuildingName, a.LayerNo as LayerNo, d.PriceName as PriceName, "
                        "sum(c.FinalFee) as FinalFee"),
         QStringLiteral(" group by a.BlockNo, f.BlockName, a.BuildingNo, g.BuildingName, a.LayerNo, d.PriceName"),
         QStringLiteral("定额收费统计（按楼层）"),
         {QStringLiteral("小区名称"), QStringLiteral("楼幢名称"), QStringLiteral("楼层")},
         {QStringLiteral("BlockNo"), QStringLiteral("BuildingNo"), QStringLiteral("LayerNo")},
         {QStringLiteral("BlockName"), QStringLiteral("BuildingName"), QStringLiteral("LayerNo")},
         blockBuilding.arg(QStringLiteral("c.LayerNo as LayerNo,"), QStringLiteral("c.LayerNo"))},
        {QStringLiteral("按房间统计"),
         QStringLiteral("ShowQuotaStatByRoom"),
         QStringLiteral("select a.BlockNo as BlockNo, f.BlockName as BlockName, a.BuildingNo as BuildingNo, "
                        "\t\t\tg.BuildingName as BuildingName, a.LayerNo as LayerNo, a.RoomNo as RoomNo, d.PriceName "
                        "as PriceName, sum(c.FinalFee) as FinalFee"),
         QStringLiteral(
             " group by a.BlockNo, f.BlockName, a.BuildingNo, g.BuildingName, a.LayerNo, a.RoomNo, d.PriceName"),
         QStringLiteral("定额收费统计（按房间）"),
         {QStringLiteral("小区名称"), QStringLiteral("楼幢名称"), QStringLiteral("楼层"), QStringLiteral("房间")},
         {QStringLiteral("BlockNo"), QStringLiteral("BuildingNo"), QStringLiteral("LayerNo"), QStringLiteral("RoomNo")},
         {QStringLiteral("BlockName"), QStringLiteral("BuildingName"), QStringLiteral("LayerNo"),
          QStringLiteral("RoomNo")},
         blockBuilding.arg(QStringLiteral("c.LayerNo as LayerNo, c.RoomNo as RoomNo,"),
                           QStringLiteral("c.LayerNo, c.RoomNo"))},
        {QStringLiteral("按单元统计"),
         QStringLiteral("ShowQuotaStatByUnit"),
         QStringLiteral("select a.BlockNo as BlockNo, f.BlockName as BlockName, \t\t\t\ta.BuildingNo as BuildingNo, "
                        "g.BuildingName as BuildingName, \t\t\t\ta.Cell as Cell, d.PriceName as PriceName, "
                        "sum(c.FinalFee) as FinalFee"),
         QStringLiteral(" group by a.BlockNo, f.BlockName, a.BuildingNo, g.BuildingName, a.Cell, d.PriceName"),
         QStringLiteral("定额收费统计（按单元）"),
         {QStringLiteral("小区名称"), QStringLiteral("楼幢名称"), QStringLiteral("单元")},
         {QStringLiteral("BlockNo"), QStringLiteral("BuildingNo"), QStringLiteral("Cell")},
         {QStringLiteral("BlockName"), QStringLiteral("BuildingName"), QStringLiteral("Cell")},
         blockBuilding.arg(QStringLiteral("c.Cell as Cell,"), QStringLiteral("c.Cell"))},
        {QStringLiteral("按部门统计"),
         QStringLiteral("ShowQuotaStatByDepartment"),
         QStringLiteral(
             "select a.DepartmentNo as DepartmentNo, h.DepartmentName as DepartmentName, \t\t\t\td.PriceName "
             "as PriceName, sum(c.FinalFee) as FinalFee"),
         QStringLiteral(" group by a.DepartmentNo, h.DepartmentName, d.PriceName"),
         QStringLiteral("定额收费统计（按部门）"),
         {QStringLiteral("部    门")},
         {QStringLiteral("DepartmentNo")},
         {QStringLiteral("DepartmentName")},
         QStringLiteral("select DepartmentNo from Department")},
        {QStringLiteral("按用户统计"),
         QStringLiteral("ShowQuotaStatByUser"),
         QStringLiteral("select a.ClientNo as ClientNo, a.ClientName as ClientName, \t\t\t\td.PriceName as PriceName, "
                        "sum(c.FinalFee) as FinalFee"),
         QStringLiteral(" group by a.ClientNo, a.ClientName, d.PriceName"),
         QStringLiteral("定额收费统计（按用户）"),
         {QStringLiteral("用户代码")},
         {QStringLiteral("ClientNo")},
         {QStringLiteral("ClientNo")},
         QStringLiteral("select distinct ClientNo from Client")},
    };
}

// The grouping columns, in their order, as an order clause.
QString orderOf(const QString& groupBy)
{
    // The leading space in " group by " must be present for the replace to match. Sorting by the
    // grouping columns puts each group's rows next to each other, and both table builders depend
    // on that when they compare a row only with the one before it.
    QString order = groupBy;
    return order.replace(QStringLiteral(" group by "), QStringLiteral(" order by "));
}

double feeOf(const CAdoRecordset& rs)
{
    // A null sum reads as 0.
    return rs.IsFieldNull(QStringLiteral("FinalFee")) ? 0.0 : rs.GetFieldDouble(QStringLiteral("FinalFee"));
}

// A detail row of the current row of the statement, into `row`, whose texts
// keep their memory from row to row.
void readDetailRow(const CAdoRecordset& rs, CQuotaDetailRow& row)
{
    rs.GetFieldText(QStringLiteral("ClientNo"), row.clientNo);
    rs.GetFieldText(QStringLiteral("ClientName"), row.clientName);
    rs.GetFieldText(QStringLiteral("Addr"), row.addr);
    row.yearMon = rs.GetFieldInt(QStringLiteral("YearMon"));
    rs.GetFieldText(QStringLiteral("PriceName"), row.priceName);
    row.finalFee = feeOf(rs);
}

// Stops a read at its first row.
struct CQuotaFirstRowSeen
{
};

// Whether a statement finds a row: it is read up to its first one only.
bool hasFirstRow(CAdoRecordset& rs, const QString& sql)
{
    // The callback throws at the first row to stop the read, and catching that marker means a row
    // was found. Any other exception passes to the caller.
    try {
        rs.ReadEach(sql, [](CAdoRecordset&) { throw CQuotaFirstRowSeen(); }, 1);
    } catch (const CQuotaFirstRowSeen&) {
        return true;
    }
    return false;
}

// User code, name, address and month come before the fee columns.
constexpr int kQuotaLeadingColumns = 4;

// Both statements group what they find in a sort: over every month at a
// million sales some 900,000 fee rows. The file's pages they read come
// through the connection's memory map (most of the file, the neighbours of
// the pages read counted with them), so the sort's own memory is what the
// query may bound: past 8 MB it goes on in a temporary file, which costs it
// no time worth telling. The connection's own limit is given back after.
class CQuotaSortLimit
{
public:
    explicit CQuotaSortLimit(CAdoConnection& db) : m_engine(db.GetEngine())
    {
        // A connection without an engine is left as it is.
        if (m_engine)
            m_engine->setSortMemory(8192);
    }
    // The destructor swallows every exception, since one thrown from a destructor during stack
    // unwinding would end the program.
    ~CQuotaSortLimit()
    {
        // A limit that stays only makes later sorts spill sooner.
        try {
            if (m_engine)
                m_engine->setSortMemory(0);
        } catch (...) {
        }
    }
    CQuotaSortLimit(const CQuotaSortLimit&) = delete;
    CQuotaSortLimit& operator=(const CQuotaSortLimit&) = delete;

private:
    CDbEngine* m_engine;
};

} // namespace

// The period filters on c.ReadTime. Unlike the statistics version, this one matches the full
// client number rather than a prefix, and its caption starts from a different text.
CSaleWhere BuildQuotaQueryWhere(const CQuotaCondition& k)
{
    using P = EPlacePiece;
    CQueryConditionBuilder b(QStringLiteral("时期：全期；"));
    b.AddPeriod(k.m_bPeriod, QStringLiteral("c.ReadTime"), k.m_from, k.m_to);
    AddPlacePieces(b, k,
                   {P::Block, P::Building, P::Floor, P::Room, P::Department, P::ClientName, P::ClientNo, P::Unit});
    addPaid(b, k.m_paid);
    return CSaleWhere{b.Clauses(), b.Caption()};
}

CSaleWhere BuildQuotaStatWhere(const CQuotaCondition& k)
{
    using P = EPlacePiece;
    CQueryConditionBuilder b(QStringLiteral("全期"));
    b.AddPeriod(k.m_bPeriod, QStringLiteral("c.ReadTime"), k.m_from, k.m_to);
    AddPlacePieces(
        b, k, {P::ClientNoPrefix, P::ClientName, P::Block, P::Building, P::Floor, P::Room, P::Unit, P::Department});
    addPaid(b, k.m_paid);
    return CSaleWhere{b.Clauses(), b.Caption()};
}

QString QuotaCountSql(const CQuotaCondition& condition)
{
    // One row per user and month. It serves only to learn whether any fee matches before the
    // heavier detail statement runs.
    return QStringLiteral("select a.ClientNo as ClientNo, c.YearMon as YearMon, count(*) as ItemCount"
                          " from Client a, FixFee c, CliFix e"
                          " where a.ClientNo = e.ClientNo and a.EndDate = CDate('2050-12-31') and \t\t\t"
                          "e.CliFixIndex = c.CliFixIndex") +
           BuildQuotaQueryWhere(condition).clauses.text + QStringLiteral(" group by a.ClientNo, c.YearMon");
}

QString QuotaDetailSql(const CQuotaCondition& condition)
{
    // Fees are summed per user, month and price name and sorted by the same columns. Each
    // user-month therefore arrives in consecutive rows, which is what lets
    // CQuotaQueryTableBuilder::Add merge them into one line.
    const QString groupBy = QStringLiteral(" group by a.ClientNo, a.ClientName, a.Addr, c.YearMon, b.PriceName");
    return QStringLiteral("select a.ClientNo as ClientNo, a.ClientName as ClientName, a.Addr as Addr, \t\t\t"
                          "c.YearMon as YearMon, b.PriceName as PriceName, sum(c.FinalFee) as FinalFee"
                          " from Client a, Price b, FixFee c, PriceVer d, CliFix e"
                          " where a.ClientNo = e.ClientNo and a.EndDate = CDate('2050-12-31') \t\t\t"
                          "and e.CliFixIndex = c.CliFixIndex and c.PriceIndex = d.PriceIndex \t\t\t"
                          "and d.PriceNo = b.PriceNo") +
           BuildQuotaQueryWhere(condition).clauses.text + groupBy + orderOf(groupBy);
}

QString QuotaQueryTitle()
{
    return QStringLiteral("定额收费明细表");
}

QList<CQuotaDetailRow> ReadQuotaDetailRows(CAdoRecordset& rs)
{
    QList<CQuotaDetailRow> rows;
    // Reads from the recordset's current row to its end; positioning it is up to the caller.
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CQuotaDetailRow row;
        readDetailRow(rs, row);
        rows.append(row);
    }
    return rows;
}

CQuotaQueryTableBuilder::CQuotaQueryTableBuilder(const QStringList& feeNames)
    : m_feeNames(feeNames), m_totals(feeNames.size(), 0.0)
{
    // Column titles are the four leading ones followed by one per fee name. m_cells holds the line
    // being built, with one cell per column, and m_totals holds one sum per fee.
    m_store = CReportStore(QStringList{QStringLiteral("用户代码"), QStringLiteral("用户姓名"),
                                       QStringLiteral("用户地址"), QStringLiteral("年  月")} +
                           feeNames);
    for (int c = 0; c < kQuotaLeadingColumns + feeNames.size(); ++c) {
        m_store.AddColumn(CReportStore::EColumnKind::Text);
        m_cells << QString();
    }
}

void CQuotaQueryTableBuilder::startUserMonth(const CQuotaDetailRow& row)
{
    m_cells[0] = row.clientNo;
    m_cells[1] = row.clientName;
    m_cells[2] = row.addr;
    // The month's text is made once for the rows of a month in a row.
    if (!m_started || row.yearMon != m_yearMon) {
        const QString month = QString::number(row.yearMon);
        m_cells[3] = month.left(4) + u'-' + month.right(2);
    }
    // Fee cells reset to "0", so a fee with no row in this month shows 0. m_holds is cleared, so
    // the line is kept only if Add later finds a listed fee.
    for (int f = 0; f < m_feeNames.size(); ++f)
        m_cells[kQuotaLeadingColumns + f] = QStringLiteral("0");
    m_started = true;
    m_holds = false;
    m_yearMon = row.yearMon;
}

// A user-month that got no amount of a ticked item is left out.
void CQuotaQueryTableBuilder::flushUserMonth()
{
    if (!m_holds)
        return;
    for (int c = 0; c < m_cells.size(); ++c)
        m_store.AppendText(c, m_cells[c]);
    m_store.EndRow();
}

void CQuotaQueryTableBuilder::Add(const CQuotaDetailRow& row)
{
    // A new line starts when the client number or the month differs from the line in progress;
    // comparing with m_cells[0] works because startUserMonth stores the client number there. A row
    // whose price name is not a listed fee can still start a line, but that line is dropped unless
    // a listed fee follows.
    if (!m_started || row.clientNo != m_cells[0] || row.yearMon != m_yearMon) {
        flushUserMonth();
        startUserMonth(row);
    }
    const int f = int(m_feeNames.indexOf(row.priceName));
    if (f < 0)
        return;
    m_cells[kQuotaLeadingColumns + f] = amountText(row.finalFee);
    m_totals[f] += row.finalFee;
    m_holds = true;
}

CReportStore CQuotaQueryTableBuilder::Finish()
{
    // Flushes the last line, then appends the total row. m_store is moved out, so Finish must be
    // the builder's last call.
    flushUserMonth();
    m_holds = false;
    // The total row is an ordinary last row: the list keeps its order.
    m_store.AppendText(0, KV_SUMMARY_CAPTION);
    for (int c = 1; c < kQuotaLeadingColumns; ++c)
        m_store.AppendText(c, QString());
    for (int f = 0; f < m_totals.size(); ++f)
        m_store.AppendText(kQuotaLeadingColumns + f, amountText(m_totals[f]));
    m_store.EndRow();
    m_store.Finish();
    return std::move(m_store);
}

CReportTable BuildQuotaQueryTable(const QList<CQuotaDetailRow>& rows, const QStringList& feeNames)
{
    CQuotaQueryTableBuilder builder(feeNames);
    for (const CQuotaDetailRow& row : rows)
        builder.Add(row);
    // Gives the same layout as ReadQuotaQueryStore, from rows already read, converted through
    // ReportTableOf.
    return ReportTableOf(builder.Finish());
}

CReportStore ReadQuotaQueryStore(CAdoConnection& db, const CQuotaCondition& condition, const QStringList& feeNames,
                                 int* detailRows)
{
    *detailRows = 0;
    // The sort limit covers both statements and is released when the function returns.
    const CQuotaSortLimit sortLimit(db);
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    if (!hasFirstRow(*rs, QuotaCountSql(condition)))
        return CReportStore();
    CQuotaQueryTableBuilder builder(feeNames);
    CQuotaDetailRow row; // its texts' memory serves every row
    const int rows = rs->ReadEach(QuotaDetailSql(condition), [&](CAdoRecordset& detail) {
        readDetailRow(detail, row);
        builder.Add(row);
    });
    if (rows < 1)
        return CReportStore();
    *detailRows = rows;
    return builder.Finish();
}

CListPrintSettings QuotaQueryPrintSettings(const QString& caption, int paper, int feeCount)
{
    CListPrintSettings settings = quotaSettings(QuotaQueryTitle(), caption, paper);
    // The widths are 180 for code, 180 for name, 400 for address and 220 for month, then 220 per
    // fee; there is one width per column when feeCount equals the number of fee names.
    settings.m_colWidths = {180, 180, 400, 220};
    for (int f = 0; f < feeCount; ++f)
        settings.m_colWidths << 220;
    return settings;
}

const CQuotaStatGrouping* QuotaStatGrouping(int grouping)
{
    // The list is built on the first call; an index outside 0 to 6 yields null.
    static const QList<CQuotaStatGrouping> groupings = makeGroupings();
    if (grouping < 0 || grouping >= groupings.size())
        return nullptr;
    return &groupings[grouping];
}

QString QuotaStatSql(const CQuotaStatCondition& condition)
{
    // An unknown grouping gives empty text. Otherwise the grouping's select list is joined with
    // the client, fee, price and place tables, and the condition, the group-by clause and the
    // matching order clause are appended.
    const CQuotaStatGrouping* g = QuotaStatGrouping(condition.m_grouping);
    if (!g)
        return QString();
    return g->select +
           QStringLiteral(" from Client a, CliFix b, FixFee c, Price d, PriceVer e, Block f, Building g, Department h"
                          " where a.ClientNo = b.ClientNo and a.EndDate = CDate('2050-12-31') \t\t\t"
                          "and b.CliFixIndex = c.CliFixIndex and c.PriceIndex = e.PriceIndex \t\t\t"
                          "and e.PriceNo = d.PriceNo and a.BlockNo = f.BlockNo \t\t\t"
                          "and a.BuildingNo = g.BuildingNo and a.DepartmentNo = h.DepartmentNo \t\t\t"
                          "and (g.BlockNo = f.BlockNo or g.BlockNo = '00')") +
           BuildQuotaStatWhere(condition).clauses.text + g->groupBy + orderOf(g->groupBy);
}

QList<CQuotaStatRow> ReadQuotaStatRows(CAdoRecordset& rs, const CQuotaStatGrouping& grouping)
{
    QList<CQuotaStatRow> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CQuotaStatRow row;
        // Keys and labels are read in the grouping's field order. A field may be both key and
        // label; LayerNo is one example.
        for (const QString& key : grouping.keyFields)
            row.keys << rs.GetFieldText(key);
        for (const QString& label : grouping.labelFields)
            row.labels << rs.GetFieldText(label);
        row.priceName = rs.GetFieldText(QStringLiteral("PriceName"));
        row.finalFee = feeOf(rs);
        rows.append(row);
    }
    return rows;
}

// A new line starts whenever a row's keys differ from the previous row's, and it shows the labels
// of that first row. Fee cells start as "0.00" and are overwritten by position in the row-major
// cells. Example: with 2 leading columns and 3 fees there are 5 columns, so fee 1 of the second
// line lands at 1*5+2+1 = 8.
CReportTable BuildQuotaStatTable(const CQuotaStatGrouping& grouping, const QList<CQuotaStatRow>& rows,
                                 const QStringList& feeNames)
{
    const int leading = int(grouping.leadingTitles.size());
    CReportTable table;
    table.titles = grouping.leadingTitles + feeNames;
    table.columns = leading + int(feeNames.size());
    QList<double> totals(feeNames.size(), 0.0);

    QStringList previousKey;
    for (const CQuotaStatRow& row : rows) {
        // The table grows by a row for every group that arrives.
        if (table.rows == 0 || row.keys != previousKey) {
            previousKey = row.keys;
            ++table.rows;
            for (int c = 0; c < leading; ++c)
                table.cells << row.labels.value(c);
            for (int f = 0; f < feeNames.size(); ++f)
                table.cells << QStringLiteral("0.00");
        }
        const int f = int(feeNames.indexOf(row.priceName));
        if (f < 0)
            continue;
        table.cells[qsizetype(table.rows - 1) * table.columns + leading + f] = amountText(row.finalFee);
        totals[f] += row.finalFee;
    }
    appendTotalRow(table, leading, totals);
    return table;
}

CListPrintSettings QuotaStatPrintSettings(const CQuotaStatGrouping& grouping, const QString& caption, int paper,
                                          int feeCount)
{
    // 180 per leading column and 220 per fee column.
    CListPrintSettings settings = quotaSettings(grouping.title, caption, paper);
    for (int c = 0; c < grouping.leadingTitles.size(); ++c)
        settings.m_colWidths << 180;
    for (int f = 0; f < feeCount; ++f)
        settings.m_colWidths << 220;
    return settings;
}
