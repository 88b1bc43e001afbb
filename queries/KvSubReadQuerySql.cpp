/*
 * Builds the SQL text and captions for the sub-meter reading reports: a detail query, a grouped
 * statistics query in fourteen grouping modes, and the balance sum and detail. BuildSubReadWhere
 * turns a condition into extra AND clauses plus a caption. SubReadFromWhereText supplies the joins
 * shared by both reading queries. SubReadQuerySql and SubReadStatSql combine these with their own
 * column lists. The statistics mode is a position in kModes, so an out-of-range mode produces no
 * statement.
 */
#include "KvSubReadQuerySql.h"

#include "CQueryConditionBuilder.h"

#include <cmath>

namespace {

// Each entry is found by its position, not by its leading number. Each entry pairs its grouping
// columns with a group by naming the same columns, since every non-aggregate select column must
// appear in the group by. Adding a mode means adding an entry here and a matching
// kSubReadStatModeCount.
const CSubReadStatMode kModes[kSubReadStatModeCount] = {
    {1070, "按小区统计", "a.BlockNo as BlockNo, q.BlockName as BlockName", "group by a.BlockNo, q.BlockName",
     "附表抄收统计（按小区）", "附表抄收统计表_按小区"},
    {1066, "按单元统计",
     "a.BlockNo as BlockNo, q.BlockName as BlockName, a.BuildingNo as BuildingNo, r.BuildingName as BuildingName, "
     "a.Cell as Cell",
     "group by a.BlockNo, q.BlockName, a.BuildingNo, r.BuildingName, a.Cell", "附表抄收统计（按单元）",
     "附表抄收统计表_按单元"},
    {1071, "按楼幢统计",
     "a.BlockNo as BlockNo, q.BlockName as BlockName, a.BuildingNo as BuildingNo, r.BuildingName as BuildingName",
     "group by a.BlockNo, q.BlockName, a.BuildingNo, r.BuildingName", "附表抄收统计（按楼幢）",
     "附表抄收统计表_按楼幢"},
    {1067, "按部门统计", "a.DepartmentNo as DepartmentNo, s.DepartmentName as DepartmentName",
     "group by a.DepartmentNo, s.DepartmentName", "附表抄收统计（按部门）", "附表抄收统计表_按部门"},
    {1072, "按楼层统计",
     "a.BlockNo as BlockNo, q.BlockName as BlockName, a.BuildingNo as BuildingNo, r.BuildingName as BuildingName, "
     "a.LayerNo as LayerNo",
     "group by a.BlockNo, q.BlockName, a.BuildingNo, r.BuildingName, a.LayerNo", "附表抄收统计（按楼层）",
     "附表抄收统计表_按楼层"},
    {1068, "按安装级别统计", "c.MeterLevel as MeterLevel", "group by c.MeterLevel", "附表抄收统计（按安装级别）",
     "附表抄收统计表_按安装级别"},
    {1065, "按房间统计",
     "a.BlockNo as BlockNo, q.BlockName as BlockName, a.BuildingNo as BuildingNo, r.BuildingName as BuildingName, "
     "a.LayerNo as LayerNo, a.RoomNo as RoomNo",
     "group by a.BlockNo, q.BlockName, a.BuildingNo, r.BuildingName, a.LayerNo, a.RoomNo", "附表抄收统计（按房号）",
     "附表抄收统计表_按房号"},
    {1069, "按上级表号统计", "c.SuperNo as SuperNo", "group by c.SuperNo", "附表抄收统计（按上级表号）",
     "附表抄收统计表_按上级表号"},
    {1090, "按用户统计", "a.ClientNo as ClientNo, a.ClientName as ClientName", "group by a.ClientNo, a.ClientName",
     "附表抄收统计（按用户）", "附表抄收统计表_按用户"},
    {1091, "按电表统计", "a.ClientNo as ClientNo, a.ClientName as ClientName, c.MeterNo as MeterNo",
     "group by a.ClientNo, a.ClientName, c.MeterNo", "附表抄收统计（按电表）", "附表抄收统计表_按用户电表"},
    {1092, "按附表统计", "a.ClientNo as ClientNo, a.ClientName as ClientName, d.SubNo as SubNo",
     "group by a.ClientNo, a.ClientName, d.SubNo", "附表抄收统计（按附表）", "附表抄收统计表_按附表"},
    {1232, "按操作员统计", "g.OperatorNo as OperatorNo, h.OperatorName as OperatorName",
     "group by g.OperatorNo, h.OperatorName", "附表抄收统计（按操作员）", "附表抄收统计表_按操作员"},
    {1093, "按计量类别统计", "e.PriceType as PriceType", "group by e.PriceType", "附表抄收统计（按计量类别）",
     "附表抄收统计表_按计量类别"},
    {1094, "按收费性质统计", "e.PriceType as PriceType, e.PriceNo as PriceNo, e.PriceName as PriceName",
     "group by e.PriceType, e.PriceNo, e.PriceName", "附表抄收统计（按收费性质）", "附表抄收统计表_按收费性质"},
};

// These aggregates are appended after the grouping columns. The sums ignore NULL values, so a
// group holding only NULLs gets a NULL sum.
const char* const kSubStatTotals = "count(*) as ItemCount, sum(d.BuyValue) as BuyValue, sum(d.FreeValue) as FreeValue, "
                                "sum(d.RealUse) as RealUse, sum(d.Fee) as Fee";

// Unlike the statistics text, this one includes the select keyword. The embedded tab characters
// are only whitespace to the SQL.
const char* const kQueryColumns =
    "select a.ClientNo as ClientNo, a.ClientName as ClientName, a.Addr as Addr, a.Tel as Tel,"
    "\t\t\td.SubNo as SubNo, e.PriceType as PriceType, e.PriceName as PriceName, d.LastRead as LastRead,"
    "\t\t\td.ThisRead as ThisRead, d.RealUse as RealUse, d.BuyValue as BuyValue, d.FreeValue as FreeValue,"
    "\t\t\td.Price as Price, d.Fee as Fee, d.ReadTime as ReadTime, h.OperatorName as OperatorName";

} // namespace

CSubReadWhere BuildSubReadWhere(const CSubReadCondition& k, ESubReadCaptionStyle style)
{
    // The two styles differ only in the caption prefix, the label of the fee nature and the order
    // of four clauses.
    const bool stat = style == ESubReadCaptionStyle::Statistics;
    CQueryConditionBuilder b(stat ? QStringLiteral("全期；") : QStringLiteral("时期：全期；"));
    b.AddPeriod(k.m_bPeriod, QStringLiteral("d.ReadTime"), k.m_periodFrom, k.m_periodTo);
    // Client and meter numbers are prefix matches. The SQL gets the value after KvLikeLiteral,
    // followed by a trailing percent with backslash as the escape, while the caption shows the
    // value as typed.
    b.AddText(k.m_bClientNo, QStringLiteral(" and a.ClientNo like '%s%%' escape '\\'"), KvLikeLiteral(k.m_clientNo),
              QStringLiteral("用户代码："), k.m_clientNo);
    b.AddText(k.m_bClientName, QStringLiteral(" and a.ClientName = '%s'"), k.m_clientName, QStringLiteral("用户姓名："),
              k.m_clientName);
    b.AddText(k.m_bMeterNo, QStringLiteral(" and c.MeterNo like '%s%%' escape '\\'"), KvLikeLiteral(k.m_meterNo),
              QStringLiteral("电表编号："), k.m_meterNo);
    // These four clauses are wrapped as lambdas so that each style can add them in its own order.
    // That order sets both the clause text and the order of the caption parts.
    const auto category = [&] {
        b.AddText(k.m_bCategory, QStringLiteral(" and e.PriceType = '%s'"), k.m_category, QStringLiteral("计量类别："),
                  k.m_category);
    };
    const auto feeNature = [&] {
        // The SQL filters by price number while the caption shows the price name. Operator, block,
        // building and department below split value and caption the same way.
        b.AddText(k.m_bFeeNature, QStringLiteral(" and e.PriceNo = '%s'"), k.m_priceNo,
                  stat ? QStringLiteral("用电性质：") : QStringLiteral("收费性质："), k.m_priceName);
    };
    const auto subNo = [&] {
        b.AddText(k.m_bSubNo, QStringLiteral(" and d.SubNo = '%s'"), k.m_subNo, QStringLiteral("附表编号："),
                  k.m_subNo);
    };
    const auto operatorNo = [&] {
        b.AddText(k.m_bOperator, QStringLiteral(" and g.OperatorNo = '%s'"), k.m_operatorNo, QStringLiteral("操作员："),
                  k.m_operatorName);
    };
    // Statistics order: fee nature, sub number, operator, category. The detail style puts category
    // first.
    if (stat) {
        feeNature();
        subNo();
        operatorNo();
        category();
    } else {
        category();
        feeNature();
        subNo();
        operatorNo();
    }
    b.AddText(k.m_bBlock, QStringLiteral(" and a.BlockNo = '%s'"), k.m_blockNo, QStringLiteral("小区："), k.m_blockName,
              QString());
    b.AddText(k.m_bBuilding, QStringLiteral(" and a.BuildingNo = '%s'"), k.m_buildingNo, QStringLiteral("楼幢："),
              k.m_buildingName, QString());
    b.AddText(k.m_bFloor, QStringLiteral(" and a.LayerNo = '%s'"), k.m_floor, QStringLiteral("楼层："), k.m_floor,
              QString());
    // The room condition takes a from/to pair on a.RoomNo instead of a single value.
    b.AddRoom(k.m_bRoom, QStringLiteral("a.RoomNo"), k.m_roomFrom, k.m_roomTo, QStringLiteral("房间："));
    b.AddText(k.m_bUnit, QStringLiteral(" and a.Cell = '%s'"), k.m_unit, QStringLiteral("单元："), k.m_unit, QString());
    b.AddText(k.m_bDepartment, QStringLiteral(" and a.DepartmentNo = '%s'"), k.m_departmentNo, QStringLiteral("部门："),
              k.m_departmentName, QString());
    b.AddText(k.m_bLevel, QStringLiteral(" and c.MeterLevel = '%s'"), k.m_level, QStringLiteral("安装级别："),
              k.m_level, QString());
    b.AddText(k.m_bSuperNo, QStringLiteral(" and c.SuperNo = '%s'"), k.m_superNo, QStringLiteral("上级表号："),
              k.m_superNo, QString());
    return CSubReadWhere{b.Clauses(), b.Caption()};
}

// Joins each reading to its write record, sub-meter, client, price version, price, operator and
// place tables. It keeps only write records in the state named in the text and clients whose
// EndDate equals the fixed end date given here. Callers append their AND clauses directly after
// the last condition.
QString SubReadFromWhereText()
{
    return QStringLiteral(" from Client a, CliSub c, SubRead d, Price e, PriceVer f,"
                          "\t\t\tWrtRecord g, Operator h, Block q, Building r, Department s"
                          " where d.WrtIndex = g.WrtIndex and g.State = '收讫'"
                          "\t\t\tand d.CliSubIndex = c.CliSubIndex and a.ClientNo = c.ClientNo"
                          " and a.EndDate = CDate('2050-12-31')"
                          "\t\t\tand d.PriceIndex = f.PriceIndex and f.PriceNo = e.PriceNo"
                          "\t\t\tand g.OperatorNo = h.OperatorNo and q.BlockNo = a.BlockNo"
                          "\t\t\tand r.BuildingNo = a.BuildingNo and s.DepartmentNo = a.DepartmentNo"
                          "\t\t\tand (r.BlockNo = q.BlockNo or r.BlockNo = '00')");
}

// Detail rows are ordered by write record, then by sub number, so the readings of one write stay
// together.
QString SubReadQuerySql(const CSubReadCondition& condition)
{
    const CSubReadWhere where = BuildSubReadWhere(condition, ESubReadCaptionStyle::Query);
    return QString::fromUtf8(kQueryColumns) + SubReadFromWhereText() + where.clauses.text +
           QStringLiteral(" order by g.WrtIndex, d.SubNo");
}

QString SubReadReportType()
{
    return QStringLiteral("附表抄收明细表");
}

QString SubReadReportName()
{
    return QStringLiteral("水量水费明细表");
}

// Returns null for a negative mode or one at or past kSubReadStatModeCount; mode 0 is the first
// entry.
const CSubReadStatMode* SubReadStatMode(int mode)
{
    if (mode < 0 || mode >= kSubReadStatModeCount)
        return nullptr;
    return &kModes[mode];
}

QString SubReadStatSql(const CSubReadStatCondition& condition)
{
    // An unknown mode gives an empty string instead of a query, so the caller must test for it
    // before running anything.
    const CSubReadStatMode* m = SubReadStatMode(condition.m_mode);
    if (!m)
        return QString();
    const CSubReadWhere where = BuildSubReadWhere(condition, ESubReadCaptionStyle::Statistics);
    // The statement is assembled in this order: select, grouping columns, a comma, the totals, the
    // shared from/where, the condition clauses, then the mode's group by. The added space keeps
    // group by apart from the last clause.
    return QStringLiteral("select ") + QString::fromUtf8(m->columns) + QStringLiteral(", ") +
           QString::fromUtf8(kSubStatTotals) + SubReadFromWhereText() + where.clauses.text + QStringLiteral(" ") +
           QString::fromUtf8(m->groupBy);
}

QString BalanceSumSql()
{
    // Sums every row of CliBalance without joining Client.
    return QStringLiteral("select sum(ThisBalance) as ThisBalance from CliBalance");
}

QString BalanceDetailSql()
{
    // An inner join, so a client without a CliBalance row is not listed.
    return QStringLiteral("select a.ClientNo as ClientNo, a.ClientName as ClientName, b.ThisBalance as ThisBalance "
                          "\t\t\tfrom Client a, CliBalance b where a.EndDate = CDate('2050-12-31') and a.ClientNo = "
                          "b.ClientNo");
}

QString BalanceReportType()
{
    return QStringLiteral("余额明细表");
}

QString BalanceTotalMessage(double total)
{
    // Rounded to cents first, so that a total a hair below zero shows 0.00.
    const double cents = std::round(total * 100.0) / 100.0;
    // Example: a total of -0.001 rounds to -0.0. Comparing that with 0.0 is true, so 0.0 is passed
    // and the message shows 0.00 instead of -0.00.
    return QString::asprintf("当前余额总额是：%0.2f", cents == 0.0 ? 0.0 : cents);
}
