#include "CReportTable.h"

#include "CAdoRecordset.h"
#include "CKvException.h"
#include "CReportField.h"
#include "CReportStore.h"
#include "KvGbk.h"
#include "KvReportText.h"
#include "KvSql.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace {

// How a layout column's cells are made, decided once for the whole table
// from its field's type: comparing the type's text for every cell cost more
// than making the cell.
enum class ECellForm
{
    None, // no field of that caption, or a type without a form: empty cells
    Text,
    Whole,
    Fixed,
    DateTime,
    Date,
};

ECellForm FormOf(const CReportField* field)
{
    if (!field)
        return ECellForm::None;
    const QString type = field->GetType();
    if (type == KV_CHAR)
        return ECellForm::Text;
    if (type == KV_LONG)
        return ECellForm::Whole;
    if (type == KV_FLOAT)
        return ECellForm::Fixed;
    if (type == KV_DT)
        return ECellForm::DateTime;
    if (type == KV_D)
        return ECellForm::Date;
    return ECellForm::None;
}

// The store column of a field: its values kept in their own type.
CReportStore::EColumnKind KindOf(const CReportField* field)
{
    if (!field)
        return CReportStore::EColumnKind::Text;
    const QString& type = field->GetType();
    if (type == KV_LONG)
        return CReportStore::EColumnKind::Integer;
    if (type == KV_FLOAT)
        return CReportStore::EColumnKind::Fixed;
    if (type == KV_DT)
        return CReportStore::EColumnKind::DateTime;
    return CReportStore::EColumnKind::Text;
}

// A layout column resolved once for the whole table: the form of its cells,
// the recordset column it reads and, when summed, its sum so far.
struct ResolvedColumn
{
    ECellForm form = ECellForm::None;
    int decimals = 0;
    bool summed = false;
    int source = -1;
    double sum = 0;
    // A summed number's value as its shown text reads back, by the number's
    // bits: the same amounts recur from sale to sale. At most kShownKept
    // amounts are kept, so that a list of a million different amounts does
    // not hold a second copy of them.
    static constexpr size_t kShownKept = 4096;
    std::unordered_map<quint64, double> shown;

    double ShownValue(double number)
    {
        const quint64 bits = std::bit_cast<quint64>(number);
        const auto known = shown.find(bits);
        if (known != shown.end())
            return known->second;
        // The sums are those of the texts shown, as the reader adds them up.
        const double value = KvAtof(KvFixedText(number, decimals));
        if (shown.size() < kShownKept)
            shown.emplace(bits, value);
        return value;
    }
};

// Appends the cell of the current row's value by the column's form; NULL
// gives an empty cell. A text that is no number, in a number column, raises
// the recordset's conversion error, as a typed read of it would, rather than
// showing as 0. The number shown is returned for the column's sum.
double AppendCell(CReportStore& store, int c, ResolvedColumn& column, const CAdoRecordset& rs, QString& text)
{
    const CDbResult::Cell& value = rs.GetFieldCell(column.source);
    if (value.type() == CDbResult::Null) {
        store.AppendNull(c);
        return 0;
    }
    switch (column.form) {
    case ECellForm::Text:
        store.AppendText(c, rs.ValueToText(value, text));
        break;
    case ECellForm::Whole: {
        const int number = static_cast<int>(std::llround(rs.ValueToDouble(value)));
        store.AppendNumber(c, number);
        return number;
    }
    case ECellForm::Fixed: {
        const double number = rs.ValueToDouble(value);
        store.AppendNumber(c, number);
        return column.summed ? column.ShownValue(number) : 0;
    }
    case ECellForm::DateTime:
    case ECellForm::Date:
        store.AppendText(c, KvReportDateText(rs.ValueToText(value, text), column.form == ECellForm::DateTime));
        break;
    case ECellForm::None:
        store.AppendNull(c);
        break;
    }
    return 0;
}

// Lays rows out into a store, a row at a time, by the catalogue fields of the
// headings; the columns are found in the first row's recordset.
class CReportStoreBuilder
{
public:
    CReportStoreBuilder(const QStringList& headings, const CReportFieldList& catalogue) : m_store(headings)
    {
        m_columns.resize(static_cast<size_t>(headings.size()));
        m_fields.resize(static_cast<size_t>(headings.size()));
        for (qsizetype c = 0; c < headings.size(); ++c) {
            const CReportField* field = catalogue.FindByCaption(headings.at(c));
            m_store.AddColumn(KindOf(field), field ? field->GetDecimals() : 0);
            m_fields[static_cast<size_t>(c)] = field;
            if (!field)
                continue; // no field to format it: the cells stay empty
            ResolvedColumn& column = m_columns[static_cast<size_t>(c)];
            column.form = FormOf(field);
            column.decimals = field->GetDecimals();
            column.summed = field->IsSummed() && (column.form == ECellForm::Whole || column.form == ECellForm::Fixed);
        }
    }

    void Reserve(int rows) { m_store.Reserve(rows); }

    // The current row of a recordset. A field whose column the recordset
    // lacks throws the recordset's error.
    void AddRow(const CAdoRecordset& rs)
    {
        if (!m_resolved)
            resolve(rs);
        const int columnCount = static_cast<int>(m_columns.size());
        for (int c = 0; c < columnCount; ++c) {
            ResolvedColumn& column = m_columns[static_cast<size_t>(c)];
            if (column.source < 0) {
                m_store.AppendNull(c);
                continue;
            }
            const double shown = AppendCell(m_store, c, column, rs, m_text);
            if (column.summed)
                column.sum += shown;
        }
        m_store.EndRow();
    }

    // The store with its summary row: the sums of the summed columns.
    CReportStore Finish()
    {
        QStringList summary;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const ResolvedColumn& column = m_columns[c];
            QString text;
            if (c == 0)
                text = KV_SUMMARY_CAPTION;
            if (column.summed)
                text = KvFixedText(column.sum, column.form == ECellForm::Whole ? 0 : column.decimals);
            summary << text;
        }
        m_store.SetSummaryRow(summary);
        m_store.Finish();
        return std::move(m_store);
    }

private:
    void resolve(const CAdoRecordset& rs)
    {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const CReportField* field = m_fields[c];
            if (!field)
                continue;
            m_columns[c].source = rs.FindField(field->GetColumnName());
            if (m_columns[c].source < 0)
                throw CKvException(QStringLiteral("找不到字段: %1").arg(field->GetColumnName()));
        }
        m_resolved = true;
    }

    CReportStore m_store;
    std::vector<ResolvedColumn> m_columns;
    std::vector<const CReportField*> m_fields;
    bool m_resolved = false;
    QString m_text; // a cell's text, its memory kept from cell to cell
};

// Rows a block when a report's rows are read forward: a day's few hundred
// rows are laid out while the last ones are still read.
constexpr int kReportRowsPerBlock = 128;

} // namespace

CReportStore BuildReportStore(CAdoRecordset& rs, int recordCount, const QStringList& headings,
                              const CReportFieldList& catalogue)
{
    CReportStoreBuilder builder(headings, catalogue);
    builder.Reserve(recordCount);
    for (int r = 0; r < recordCount; ++r) {
        builder.AddRow(rs);
        rs.MoveNext();
    }
    return builder.Finish();
}

CReportStore ReadReportStore(CAdoRecordset& rs, const QString& sql, const QStringList& headings,
                             const CReportFieldList& catalogue, int* rows)
{
    CReportStoreBuilder builder(headings, catalogue);
    *rows = rs.ReadEach(
        sql, [&](CAdoRecordset& row) { builder.AddRow(row); }, kReportRowsPerBlock);
    return builder.Finish();
}

CReportTable ReportTableOf(const CReportStore& store)
{
    CReportTable table;
    table.titles = store.Titles();
    table.columns = store.ColumnCount();
    table.rows = store.RowCount();
    table.cells = store.Cells();
    return table;
}

CReportTable BuildReportTable(CAdoRecordset& rs, int recordCount, const QStringList& headings,
                              const CReportFieldList& catalogue)
{
    return ReportTableOf(BuildReportStore(rs, recordCount, headings, catalogue));
}

void SortReportRows(QStringList& cells, int rows, int columns, int column, bool numeric, bool keepLastRow)
{
    if (column < 0 || column >= columns || rows <= 0)
        return;
    CReportStore store = CReportStore::FromCells(cells, rows, QStringList(), columns);
    store.SortRows(column, numeric, keepLastRow);
    cells = store.Cells();
}
