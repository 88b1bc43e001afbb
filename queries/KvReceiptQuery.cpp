/*
 * Turns rows of the receipt query into the receipt list. ReceiptQuerySql builds the statement from
 * the sale conditions. ReadReceiptSaleRow maps one recordset row into a CReceiptSaleRow, where a
 * NULL number becomes an empty optional. CReceiptStoreBuilder appends each row to a 28-column
 * CReportStore while keeping running sums, and Finish adds the total row and hands the store over.
 * ReadReceiptStore feeds rows straight from a recordset, while BuildReceiptStore and
 * BuildReceiptTable use rows already read. The alias list here, ReceiptColumnTitles, the builder's
 * shape table and the order of Add all follow EReceiptColumn.
 */
#include "KvReceiptQuery.h"

#include "CAdoRecordset.h"
#include "KvReportText.h"
#include "KvSaleQuerySql.h"

#include <cmath>

namespace {

// ReadReceiptSaleRow fetches each column by its alias, so renaming an alias here needs the same
// change there. ReceiptQuerySql adds the select keyword and the FROM part.
const char* const kReceiptColumns =
    "a.ClientNo as ClientNo, a.ClientName as ClientName, "
    "a.Addr as Addr, a.Tel as Tel, b.MeterNo as MeterNo, b.ModelId as ModelId, "
    "b.Ct as Ct, b.Pt as Pt, g.InnerMul as InnerMul, c.WrtValue as WrtValue, "
    "c.BuyValue as BuyValue, c.FreeValue as FreeValue, c.LWaste as LWaste, c.WrtIndex as WrtIndex, "
    "c.TWaste as TWaste, c.Price as Price, c.Fee as Fee, c.PrePay as PrePay, e.PriceName as PriceName, "
    "d.PayMode as PayMode, d.ThisBalance as ThisBalance, d.TotFee as TotFee, "
    "d.LastBalance as LastBalance, d.RealPay as RealPay, d.InvoiceNo as InvoiceNo, "
    "c.OpMode as OpMode, c.WrtTime as WrtTime, h.OperatorName as OperatorName";

// NULL becomes nullopt rather than 0, so the builder writes a NULL cell and the sums skip the
// value.
std::optional<int> optInt(const CAdoRecordset& rs, const QString& name)
{
    if (rs.IsFieldNull(name))
        return std::nullopt;
    return rs.GetFieldInt(name);
}

// Same rule for the floating columns, such as the losses and the amounts.
std::optional<double> optDouble(const CAdoRecordset& rs, const QString& name)
{
    if (rs.IsFieldNull(name))
        return std::nullopt;
    return rs.GetFieldDouble(name);
}

// A sum shown to `decimals` places, rounded there first so that the binary
// error of a long addition never shows in the last place.
QString sumText(double sum, int decimals)
{
    // Only 1 and 2 are passed here; any other count is scaled by 100. Example: 0.1 + 0.2 adds to
    // 0.30000000000000004, which times 100 rounds to 30 and divides back to 0.3, shown as 0.30.
    const double scale = decimals == 1 ? 10.0 : 100.0;
    return KvFixedText(std::round(sum * scale) / scale, decimals);
}

} // namespace

// The where clauses come from the shared sale builder in the receipt style. Ordering by the sale
// key keeps the rows of one sale, one per price share, next to each other.
QString ReceiptQuerySql(const CSaleCondition& condition)
{
    const CSaleWhere where = BuildSaleWhere(condition, ESaleCaptionStyle::ReceiptQuery);
    return QStringLiteral("select ") + QString::fromUtf8(kReceiptColumns) + SaleFromWhereText() + where.clauses.text +
           QStringLiteral(" order by c.WrtIndex");
}

// Built from the same conditions as the statement, so the caption names exactly the filters that
// were applied.
QString ReceiptListCaption(const CSaleCondition& condition)
{
    const CSaleWhere where = BuildSaleWhere(condition, ESaleCaptionStyle::ReceiptQuery);
    return QStringLiteral("%1(%2)").arg(SaleRecordReportType(), where.caption);
}

QStringList ReceiptColumnTitles()
{
    // The order matches EReceiptColumn. The two empty titles belong to the hidden total fee and
    // sale key.
    return {"票据编号", "电表编号", "型    别", "CT",       "PT",       "内部倍率", "写卡电量",
            "购买电量", "补助电量", "线损电量", "变损电量", "单  价",   "金  额",   "预提金额",
            "用电性质", "付款方式", "上次余额", "实付金额", "本次余额", "用户代码", "用户姓名",
            "用户地址", "用户电话", "写卡时间", "操作员",   "操作方式", "",         ""};
}

bool IsReceiptNumericColumn(int column)
{
    // Example: column 11 (unit price) is numeric. Columns 14 and 15 fall between the two ranges
    // and sort as text, and the hidden columns 26 and 27 also return false.
    return (column >= RcCt && column <= RcPrePay) || (column >= RcLastBalance && column <= RcThisBalance);
}

void ReadReceiptSaleRow(const CAdoRecordset& rs, CReceiptSaleRow& row)
{
    // Texts are read into the row's existing strings. Each number replaces its whole optional, so
    // a NULL that follows a value leaves no stale number behind.
    rs.GetFieldText(QStringLiteral("InvoiceNo"), row.invoiceNo);
    rs.GetFieldText(QStringLiteral("MeterNo"), row.meterNo);
    rs.GetFieldText(QStringLiteral("ModelId"), row.modelId);
    row.ct = optInt(rs, QStringLiteral("Ct"));
    row.pt = optInt(rs, QStringLiteral("Pt"));
    row.innerMul = optInt(rs, QStringLiteral("InnerMul"));
    row.wrtValue = optInt(rs, QStringLiteral("WrtValue"));
    row.buyValue = optInt(rs, QStringLiteral("BuyValue"));
    row.freeValue = optInt(rs, QStringLiteral("FreeValue"));
    row.lWaste = optDouble(rs, QStringLiteral("LWaste"));
    row.tWaste = optDouble(rs, QStringLiteral("TWaste"));
    row.price = optDouble(rs, QStringLiteral("Price"));
    row.fee = optDouble(rs, QStringLiteral("Fee"));
    row.prePay = optDouble(rs, QStringLiteral("PrePay"));
    rs.GetFieldText(QStringLiteral("PriceName"), row.priceName);
    rs.GetFieldText(QStringLiteral("PayMode"), row.payMode);
    row.lastBalance = optDouble(rs, QStringLiteral("LastBalance"));
    row.realPay = optDouble(rs, QStringLiteral("RealPay"));
    row.thisBalance = optDouble(rs, QStringLiteral("ThisBalance"));
    rs.GetFieldText(QStringLiteral("ClientNo"), row.clientNo);
    rs.GetFieldText(QStringLiteral("ClientName"), row.clientName);
    rs.GetFieldText(QStringLiteral("Addr"), row.addr);
    rs.GetFieldText(QStringLiteral("Tel"), row.tel);
    // A NULL write time clears the day explicitly; otherwise a reused row would keep the previous
    // sale's day.
    if (!rs.IsFieldNull(QStringLiteral("WrtTime"))) {
        // The time is read into the day's own memory, which then takes the day.
        rs.GetFieldText(QStringLiteral("WrtTime"), row.wrtDay);
        row.wrtDay = KvReportDateText(row.wrtDay, false);
    } else
        row.wrtDay.clear();
    rs.GetFieldText(QStringLiteral("OperatorName"), row.operatorName);
    rs.GetFieldText(QStringLiteral("OpMode"), row.opMode);
    row.totFee = optDouble(rs, QStringLiteral("TotFee"));
    row.wrtIndex = optInt(rs, QStringLiteral("WrtIndex"));
}

// Each call starts from an empty row, so nothing carries over from earlier rows.
CReceiptSaleRow ReadReceiptSaleRow(const CAdoRecordset& rs)
{
    CReceiptSaleRow row;
    ReadReceiptSaleRow(rs, row);
    return row;
}

std::vector<CReceiptSaleRow> ReadReceiptSaleRows(CAdoRecordset& rs)
{
    std::vector<CReceiptSaleRow> rows;
    // Moves the recordset to EOF, so it is spent afterwards. An empty or already exhausted
    // recordset yields an empty vector.
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.push_back(ReadReceiptSaleRow(rs));
    return rows;
}

// The store gets its titles first. The loop then declares one column per entry of kShapes, in
// EReceiptColumn order.
CReceiptStoreBuilder::CReceiptStoreBuilder() : m_store(ReceiptColumnTitles())
{
    using Kind = CReportStore::EColumnKind;
    struct Shape
    {
        Kind kind;
        int decimals;
    };
    // Losses have one decimal, the unit price four, amounts two, and kWh and ratios none. The
    // hidden total fee is a two-decimal amount and the sale key an integer.
    static constexpr Shape kShapes[ReceiptColumnCount] = {
        {Kind::Text, 0},    {Kind::Text, 0},    {Kind::Text, 0},    {Kind::Integer, 0}, {Kind::Integer, 0},
        {Kind::Integer, 0}, {Kind::Integer, 0}, {Kind::Integer, 0}, {Kind::Integer, 0}, {Kind::Fixed, 1},
        {Kind::Fixed, 1},   {Kind::Fixed, 4},   {Kind::Fixed, 2},   {Kind::Fixed, 2},   {Kind::Text, 0},
        {Kind::Text, 0},    {Kind::Fixed, 2},   {Kind::Fixed, 2},   {Kind::Fixed, 2},   {Kind::Text, 0},
        {Kind::Text, 0},    {Kind::Text, 0},    {Kind::Text, 0},    {Kind::Text, 0},    {Kind::Text, 0},
        {Kind::Text, 0},    {Kind::Fixed, 2},   {Kind::Integer, 0},
    };
    for (const Shape& shape : kShapes)
        m_store.AddColumn(shape.kind, shape.decimals);
}

void CReceiptStoreBuilder::Add(const CReceiptSaleRow& r)
{
    // Serves both optional<int> and optional<double>. A present value goes in as a double and an
    // empty one as a NULL cell.
    const auto number = [this](int column, const auto& value) {
        if (value)
            m_store.AppendNumber(column, static_cast<double>(*value));
        else
            m_store.AppendNull(column);
    };
    // Every column gets exactly one cell before EndRow closes the row.
    m_store.AppendText(RcInvoiceNo, r.invoiceNo);
    m_store.AppendText(RcMeterNo, r.meterNo);
    m_store.AppendText(RcModelId, r.modelId);
    number(RcCt, r.ct);
    number(RcPt, r.pt);
    number(RcInnerMul, r.innerMul);
    number(RcWrtValue, r.wrtValue);
    number(RcBuyValue, r.buyValue);
    number(RcFreeValue, r.freeValue);
    number(RcLWaste, r.lWaste);
    number(RcTWaste, r.tWaste);
    number(RcPrice, r.price);
    number(RcFee, r.fee);
    number(RcPrePay, r.prePay);
    m_store.AppendText(RcPriceName, r.priceName);
    m_store.AppendText(RcPayMode, r.payMode);
    number(RcLastBalance, r.lastBalance);
    number(RcRealPay, r.realPay);
    number(RcThisBalance, r.thisBalance);
    m_store.AppendText(RcClientNo, r.clientNo);
    m_store.AppendText(RcClientName, r.clientName);
    m_store.AppendText(RcAddr, r.addr);
    m_store.AppendText(RcTel, r.tel);
    m_store.AppendText(RcWrtTime, r.wrtDay);
    m_store.AppendText(RcOperatorName, r.operatorName);
    m_store.AppendText(RcOpMode, r.opMode);
    number(RcTotFee, r.totFee);
    number(RcWrtIndex, r.wrtIndex);
    m_store.EndRow();

    // The kWh sums are whole numbers; the amounts add in double and are
    // rounded to cents only when shown, so the total row has exact cents.
    m_buy += r.buyValue.value_or(0);
    m_free += r.freeValue.value_or(0);
    m_lWaste += r.lWaste.value_or(0);
    m_tWaste += r.tWaste.value_or(0);
    m_fee += r.fee.value_or(0);
    m_prePay += r.prePay.value_or(0);
    // Balances are summed like the amounts. The unit price, the ratios and the total fee get no
    // sum.
    m_last += r.lastBalance.value_or(0);
    m_real += r.realPay.value_or(0);
    m_balance += r.thisBalance.value_or(0);
}

CReportStore CReceiptStoreBuilder::Finish()
{
    // Every column starts empty, so the total row has exactly ReceiptColumnCount cells. Only the
    // caption and nine sums are filled.
    QStringList total;
    for (int c = 0; c < ReceiptColumnCount; ++c)
        total << QString();
    total[RcInvoiceNo] = KV_SUMMARY_CAPTION;
    // The kWh sums are long long and print without decimals.
    total[RcBuyValue] = QString::number(m_buy);
    total[RcFreeValue] = QString::number(m_free);
    total[RcLWaste] = sumText(m_lWaste, 1);
    total[RcTWaste] = sumText(m_tWaste, 1);
    total[RcFee] = sumText(m_fee, 2);
    total[RcPrePay] = sumText(m_prePay, 2);
    total[RcLastBalance] = sumText(m_last, 2);
    total[RcRealPay] = sumText(m_real, 2);
    total[RcThisBalance] = sumText(m_balance, 2);
    // The total row is set before the store is finished. After the move below, the builder's store
    // is no longer usable, so Add and Finish must not be called again.
    m_store.SetSummaryRow(total);
    m_store.Finish();
    return std::move(m_store);
}

CReportStore ReadReceiptStore(CAdoRecordset& rs, const QString& sql, int* sales)
{
    CReceiptStoreBuilder builder;
    CReceiptSaleRow read; // its texts' memory serves every row
    *sales = rs.ReadEach(sql, [&](CAdoRecordset& row) {
        ReadReceiptSaleRow(row, read);
        builder.Add(read);
    });
    return builder.Finish();
}

// Gives the same store as ReadReceiptStore, but for rows already in memory, such as those from
// ReadReceiptSaleRows.
CReportStore BuildReceiptStore(const std::vector<CReceiptSaleRow>& rows)
{
    CReceiptStoreBuilder builder;
    for (const CReceiptSaleRow& row : rows)
        builder.Add(row);
    return builder.Finish();
}

CReportTable BuildReceiptTable(const std::vector<CReceiptSaleRow>& rows)
{
    // ReportTableOf converts the finished store, total row included.
    return ReportTableOf(BuildReceiptStore(rows));
}
