#include "KvSchema.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "CSqliteEngine.h"
#include "KvSchemaScripts.h"
#include "KvServerConfig.h"
#include "KvSql.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <span>
#include <vector>

namespace {

// What a failed step of the schema is told as, before the engine's reason.
QString SchemaUpgradeWords()
{
    return QStringLiteral("升级数据库时发生错误！");
}

// One step of the schema: the statements that bring a file of version - 1 to
// `version`. Steps only add (tables, columns, indexes) or move rows; they never
// drop what holds data.
struct VersionStep
{
    int version;
    const char* sql; // a script, run through the script runner
    // A seed file (name without extension) whose statements the step runs as
    // well; such a seed inserts only the rows that are missing.
    const char* seed = nullptr;
    // A step that looks at the file first.
    void (*run)(CAdoConnection& db) = nullptr;
};

// The helper library's ManualFee statement before its text columns compared
// without regard to case.
QString BinaryManualFeeStatement()
{
    return ManualFeeCreateStatement().remove(QStringLiteral(" collate nocase"));
}

// Version 2: ManualFee's codes compare without regard to case, as every other
// table's do. Only the table the helper library made is rebuilt (same columns,
// same order, every row); a table of another shape is not ours to change.
void RebuildManualFeeWithoutCase(CAdoConnection& db)
{
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(
        QStringLiteral("select sql from sqlite_master where type = 'table' and name = 'ManualFee' collate nocase"));
    if (rs->IsEOF())
        return;
    QString stored = rs->GetFieldText(QStringLiteral("sql"));
    if (stored.startsWith(QStringLiteral("CREATE TABLE ")))
        stored.replace(0, 12, QStringLiteral("create table"));
    if (stored != BinaryManualFeeStatement())
        return;
    db.ExecuteScript(QStringLiteral("alter table ManualFee rename to ManualFeeBinary;\n") + ManualFeeCreateStatement() +
                         QStringLiteral(";\ninsert into ManualFee select * from ManualFeeBinary;\n"
                                        "drop table ManualFeeBinary;"),
                     SchemaUpgradeWords());
}

// The columns of receipt layout 1 that say how it looks, table by table.
const struct
{
    const char* table;
    const char* columns;
} kReceiptLayoutColumns[] = {
    {"KvReport", "KvPageWidth, KvPageLength"},
    {"KvLine", "KvLeft, KvTop, KvRight, KvBottom, LineWidth, LineType"},
    {"KvText", "KvLeft, KvTop, KvRight, KvBottom, KvText, BkMode, nHeight, lfHeight, lfWidth, lfEscapement, "
               "lfOrientation, lfWeight, lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, "
               "lfClipPrecision, lfQuality, lfPitchAndFamily, lfFaceName"},
    {"KvField", "KvLeft, KvTop, KvRight, KvBottom, KvFieldName, KvCaption, KvFieldType, KvRankNo, KvPriceNo, "
                "KvMeterNo, KvMonthNo, BkMode, nHeight, lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight, "
                "lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality, "
                "lfPitchAndFamily, lfFaceName"},
};

// The SHA-256 of receipt layout 1 as the file holds it: every row of its four
// tables, whatever their order in the file. Null when a table is missing.
QByteArray ReceiptLayoutFingerprint(CAdoConnection& db)
{
    QByteArray text;
    for (const auto& part : kReceiptLayoutColumns) {
        const QString table = QString::fromUtf8(part.table);
        if (!DatabaseHasTable(db, table))
            return QByteArray();
        const QStringList columns = QString::fromUtf8(part.columns).split(QStringLiteral(", "));
        QStringList rows;
        CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
        rs->Open(QStringLiteral("select %1 from %2 where ReportId = 1").arg(columns.join(QStringLiteral(", ")), table));
        for (; !rs->IsEOF(); rs->MoveNext()) {
            QStringList row;
            for (const QString& column : columns)
                row << (rs->IsFieldNull(column) ? QStringLiteral("\\N") : rs->GetFieldText(column));
            rows << row.join(u'\x1f');
        }
        rows.sort();
        text += table.toUtf8() + '\n' + rows.join(u'\n').toUtf8() + '\n';
    }
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

// The fingerprint of receipt layout 1 exactly as versions 3 to 6 shipped it.
const char kShippedReceiptLayoutBefore7[] = "3c5e9b18d76fa06c506610532db3242cd664e59d88e2429fa859d43e74420018";

// Version 7: the receipt layout places every value a receipt is filled with.
// A file whose layout 1 is still the one shipped before gets the new one; a
// layout an administrator changed is his and stays as it is.
void ReplaceUntouchedReceiptLayout(CAdoConnection& db)
{
    if (ReceiptLayoutFingerprint(db) != kShippedReceiptLayoutBefore7)
        return;
    db.ExecuteScript(QStringLiteral("delete from KvLine where ReportId = 1;\n"
                                    "delete from KvText where ReportId = 1;\n"
                                    "delete from KvField where ReportId = 1;\n"
                                    "delete from KvReport where ReportId = 1;\n") +
                         QString::fromUtf8(KvSeedSqlText("seed_receipt")),
                     SchemaUpgradeWords());
}

// Version 8: the columns of the stored layouts as shipped before were too
// narrow for ordinary values (a 10-digit user code, "居民生活用电", a sale time
// to the second, a statistic's year totals); the widths now shipped hold them
// on the same paper. A layout is changed only while its paper, its margins and
// every column of it are still as shipped: one an administrator set up stays
// his, whatever part of it he changed.
struct ColumnWidths
{
    const char* heading;
    int before; // as shipped up to version 7
    int now;
};

// The paper and margins a layout shipped with (lengths in 0.1 mm); version 8
// keeps them.
struct LayoutPaper
{
    const char* landscape; // bHPaper
    int size;
    int length;
    int width;
    int left, right, top, bottom;
};

// A4 across (the sale and sub-meter details, the sale statistic by user
// meter) and A4 upright (the sub-meter statistics).
constexpr LayoutPaper kA4Across{"否", 3, 2100, 2970, 100, 100, 100, 100};
constexpr LayoutPaper kA4Upright{"否", 0, 2970, 2100, 100, 100, 100, 100};

struct LayoutWidths
{
    const char* reportType;
    LayoutPaper paper;
    std::vector<ColumnWidths> columns; // in position order
};

// A sub-meter statistic: its grouping columns, then the totals every one of
// them shares.
LayoutWidths SubReadStatWidths(const char* reportType, std::vector<ColumnWidths> grouping)
{
    grouping.insert(grouping.end(), {{"记录数", 150, 150},
                                     {"购买量", 170, 180},
                                     {"补助量", 170, 180},
                                     {"实用量", 170, 180},
                                     {"合计金额", 200, 200}});
    return {reportType, kA4Upright, std::move(grouping)};
}

const std::vector<LayoutWidths>& LayoutsWidenedIn8()
{
    static const std::vector<LayoutWidths> layouts{
        {"售电记录明细表",
         kA4Across,
         {{"用户代码", 200, 220},
          {"用户姓名", 200, 200},
          {"电表编号", 200, 200},
          {"用电性质", 200, 230},
          {"购买电量", 170, 160},
          {"单 价", 140, 140},
          {"电  费", 170, 160},
          {"附表收费", 170, 160},
          {"物业收费", 170, 160},
          {"总金额", 170, 160},
          {"实收金额", 170, 160},
          {"本次余额", 170, 160},
          {"付款方式", 150, 160},
          {"写卡时间", 340, 350},
          {"操作员", 150, 150}}},
        {"售电记录统计表_按用户电表",
         kA4Across,
         {{"用户代码", 200, 210},
          {"用户姓名", 200, 200},
          {"电表编号", 200, 200},
          {"记录数", 150, 150},
          {"实购电量", 170, 170},
          {"补助电量", 170, 170},
          {"电  费", 200, 200},
          {"附表收费", 200, 200},
          {"物业收费", 200, 200},
          {"总金额", 200, 200},
          {"实收金额", 200, 200}}},
        {"附表抄收明细表",
         kA4Across,
         {{"用户代码", 200, 210},
          {"用户姓名", 200, 200},
          {"附表编号", 250, 250},
          {"计量类别", 200, 200},
          {"收费性质", 200, 230},
          {"上次读数", 170, 170},
          {"本次读数", 170, 170},
          {"实际用量", 170, 170},
          {"单 价", 150, 150},
          {"金 额", 170, 170},
          {"抄表日期", 200, 200},
          {"操作员", 150, 150}}},
        SubReadStatWidths("附表抄收统计表_按小区", {{"小区名称", 250, 250}}),
        SubReadStatWidths("附表抄收统计表_按单元",
                          {{"小区名称", 250, 250}, {"楼幢名称", 250, 250}, {"单元", 150, 150}}),
        SubReadStatWidths("附表抄收统计表_按楼幢", {{"小区名称", 250, 250}, {"楼幢名称", 250, 250}}),
        SubReadStatWidths("附表抄收统计表_按部门", {{"部门", 250, 250}}),
        SubReadStatWidths("附表抄收统计表_按楼层",
                          {{"小区名称", 250, 250}, {"楼幢名称", 250, 250}, {"楼层", 150, 150}}),
        SubReadStatWidths("附表抄收统计表_按安装级别", {{"安装级别", 200, 200}}),
        SubReadStatWidths("附表抄收统计表_按房号",
                          {{"小区名称", 250, 250}, {"楼幢名称", 250, 250}, {"楼层", 150, 150}, {"房号", 150, 150}}),
        SubReadStatWidths("附表抄收统计表_按上级表号", {{"上级表号", 200, 200}}),
        SubReadStatWidths("附表抄收统计表_按用户", {{"用户代码", 200, 210}, {"用户姓名", 200, 200}}),
        SubReadStatWidths("附表抄收统计表_按用户电表",
                          {{"用户代码", 200, 210}, {"用户姓名", 200, 200}, {"电表编号", 200, 200}}),
        SubReadStatWidths("附表抄收统计表_按附表",
                          {{"用户代码", 200, 210}, {"用户姓名", 200, 200}, {"附表编号", 250, 250}}),
        SubReadStatWidths("附表抄收统计表_按操作员", {{"操作员", 200, 200}}),
        SubReadStatWidths("附表抄收统计表_按计量类别", {{"计量类别", 200, 200}}),
        SubReadStatWidths("附表抄收统计表_按收费性质", {{"计量类别", 200, 200}, {"收费性质", 250, 250}}),
    };
    return layouts;
}

// Gives every layout of a type in KvWidthStep the new widths when its paper
// and margins are those of KvPaperStep and its columns exactly those of the
// step (heading, position and old width), no more and no fewer. Written for
// both engines (the server holds the layouts in the network edition).
const char kWidenUntouchedLayouts[] =
    "update KvReportCol set ColWidth = (select w.NewWidth from KvWidthStep w, KvReportForm f "
    "where f.ReportId = KvReportCol.ReportId and w.ReportType = f.ReportType and w.ColX = KvReportCol.ColX) "
    "where ReportId in (select f.ReportId from KvReportForm f "
    "where exists (select 1 from KvPaperStep p where p.ReportType = f.ReportType and p.bHPaper = f.bHPaper "
    "and p.PaperSize = f.PaperSize and p.PaperLength = f.PaperLength and p.PaperWidth = f.PaperWidth "
    "and p.LeftOffset = f.LeftOffset and p.RightOffset = f.RightOffset and p.TopOffset = f.TopOffset "
    "and p.BottomOffset = f.BottomOffset) "
    "and (select count(*) from KvReportCol c where c.ReportId = f.ReportId) = "
    "(select count(*) from KvWidthStep w where w.ReportType = f.ReportType) "
    "and not exists (select 1 from KvReportCol c where c.ReportId = f.ReportId and not exists "
    "(select 1 from KvWidthStep w where w.ReportType = f.ReportType and w.ColHeader = c.ColHeader "
    "and w.ColX = c.ColX and w.OldWidth = c.ColWidth)));\n";

void WidenUntouchedLayouts(CAdoConnection& db)
{
    QString script = QStringLiteral("create temp table KvWidthStep (ReportType text, ColHeader text, ColX integer, "
                                    "OldWidth integer, NewWidth integer);\n"
                                    "create temp table KvPaperStep (ReportType text, bHPaper text, PaperSize integer, "
                                    "PaperLength integer, PaperWidth integer, LeftOffset integer, "
                                    "RightOffset integer, TopOffset integer, BottomOffset integer);\n");
    for (const LayoutWidths& layout : LayoutsWidenedIn8()) {
        const LayoutPaper& paper = layout.paper;
        script +=
            KvFormatSql(QStringLiteral("insert into KvPaperStep values ('%s', '%s', %d, %d, %d, %d, %d, %d, %d);\n"),
                        layout.reportType, paper.landscape, paper.size, paper.length, paper.width, paper.left,
                        paper.right, paper.top, paper.bottom);
        for (int x = 0; x < static_cast<int>(layout.columns.size()); ++x) {
            const ColumnWidths& column = layout.columns[x];
            script += KvFormatSql(QStringLiteral("insert into KvWidthStep values ('%s', '%s', %d, %d, %d);\n"),
                                  layout.reportType, column.heading, x, column.before, column.now);
        }
    }
    script += QString::fromUtf8(kWidenUntouchedLayouts);
    script += QStringLiteral("drop table KvPaperStep;\ndrop table KvWidthStep;\n");
    db.ExecuteScript(script, SchemaUpgradeWords());
}

// Version 9: a sale has one payment at most, whoever takes it, kept by the
// database itself: a unique index over the payment's sale in place of the
// plain one. A database that already holds a sale paid twice keeps both
// payments as they are (they are evidence) and the plain index; the start-up
// tells the administrator (PaymentsPerSaleProblem) and makes the unique index
// once he has settled them.
const char kOnePaymentPerSale[] = "ClientPayOnePerSale";

bool DatabaseHasIndex(CAdoConnection& db, const QString& name)
{
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    if (db.GetServerFlag() == 1)
        rs->Open(KvFormatSql("select indexname from pg_indexes where schemaname = current_schema() and "
                             "lower(indexname) = lower('%s')",
                             name));
    else
        rs->Open(
            KvFormatSql("select name from sqlite_master where type = 'index' and name = '%s' collate nocase", name));
    return !rs->IsEOF();
}

// The sales that hold more than one payment, in key order.
QStringList SalesPaidTwice(CAdoConnection& db)
{
    QStringList sales;
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(QStringLiteral("select WrtIndex from ClientPay where WrtIndex is not null group by WrtIndex "
                            "having count(*) > 1 order by WrtIndex"));
    for (; !rs->IsEOF(); rs->MoveNext())
        sales << rs->GetFieldText(QStringLiteral("WrtIndex"));
    return sales;
}

// Makes the unique index where the payments allow it; false when a sale
// holds more than one payment (nothing changed then).
bool MakeOnePaymentPerSale(CAdoConnection& db)
{
    if (!DatabaseHasTable(db, QStringLiteral("ClientPay")) ||
        DatabaseHasIndex(db, QString::fromLatin1(kOnePaymentPerSale)))
        return true;
    if (!SalesPaidTwice(db).isEmpty())
        return false;
    db.ExecuteScript(QStringLiteral("drop index if exists ClientPaySale;\n"
                                    "create unique index %1 on ClientPay(WrtIndex);\n")
                         .arg(QString::fromLatin1(kOnePaymentPerSale)),
                     QString());
    return true;
}

void StepOnePaymentPerSale(CAdoConnection& db)
{
    MakeOnePaymentPerSale(db);
}

// Version 1 is the first kept version. A file made before versions were kept
// already holds its tables (ManualFee is the helper library's own step), so the
// step only records the number.
// Numbers need not follow each other: a file runs every step above its version.
// A release takes a new version when it changes a table or an index, and also
// when it changes what counters do on shared rows (a sale's state, a fee's
// holder, a payment, a balance, a card image, a key), with a step that may
// change no table: a counter refuses a database newer than itself, so one of
// the release before never works beside this release's in its older ways.
// Version 10: the sale's fee release and the fee links find a sale's fees by
// their sale (WrtIndex) in every fee table, inside the sale's transaction,
// without reading the tables whole; a card read finds the household's manual
// fees by its user code and a remote payment's hold starts from the payment's
// rows. Also what keeps the counters of the release before (version 9) off:
// this release decides a sale row's open state, a remote payment's hold and a
// refund's payout in ways those counters do not keep.
const char kFeesBySaleIndexes[] = "create index if not exists FixFeeSale on FixFee(WrtIndex);"
                                  "create index if not exists OtherItemSale on OtherItem(WrtIndex);"
                                  "create index if not exists ManItemSale on ManItem(WrtIndex);"
                                  "create index if not exists SubReadSale on SubRead(WrtIndex);"
                                  "create index if not exists ManualFeeSale on ManualFee(WrtIndex);"
                                  "create index if not exists ManualFeeClient on ManualFee(ClientNo);"
                                  "create index if not exists WrtRemotePayPayment on WrtRemotePay(PayIndex);";

constexpr VersionStep kVersionSteps[] = {
    {1, ""},
    {2, "", nullptr, RebuildManualFeeWithoutCase},
    // Receipt layout 1, which the receipts are printed from.
    {3, "", "seed_receipt"},
    // The meter types a fresh installation ships with.
    {4, "", "seed_meter_types"},
    // The stored report layouts, one per report type, and ReportIndex above their keys.
    {5, "", "seed_reports"},
    // The sale queries reach a meter's sales and a user's building by these.
    {6, "create index if not exists WrtRecordMeterRow on WrtRecord(CliPreIndex);"
        "create index if not exists BuildingNumber on Building(BuildingNo);"},
    {7, "", nullptr, ReplaceUntouchedReceiptLayout},
    {8, "", nullptr, WidenUntouchedLayouts},
    // One payment per sale, and the remote payment of a sale by remote
    // payment kept with its pending row.
    {9, "create table if not exists WrtRemotePay (WrtIndex integer primary key, PayIndex integer, Amount float);",
     nullptr, StepOnePaymentPerSale},
    {10, kFeesBySaleIndexes},
};

// The sessions of this release on the server carry its version in their name.
static_assert(kVersionSteps[std::size(kVersionSteps) - 1].version == kKvReleaseSchemaVersion);

// The steps that concern the tables of a counter's local file in the network
// edition (its SysPara row and the receipt layout); the others are the server's.
const VersionStep kLocalVersionSteps[] = {
    {7, "", nullptr, ReplaceUntouchedReceiptLayout},
};

// The steps of the network edition's server: those of the main tables. The
// rebuild of ManualFee (2) concerns the file only (the server's text columns
// always compared without regard to case) and the receipt layout (3, 7) lives
// in each counter's file. Every statement here runs on both engines.
const VersionStep kServerVersionSteps[] = {
    {4, "", "seed_meter_types"},
    {5, "", "seed_reports"},
    {6, "create index if not exists WrtRecordMeterRow on WrtRecord(CliPreIndex);"
        "create index if not exists BuildingNumber on Building(BuildingNo);"},
    {8, "", nullptr, WidenUntouchedLayouts},
    // One payment per sale, and the remote payment of a sale by remote
    // payment kept with its pending row.
    // Also what keeps the counters of the release before (version 8) off a
    // server this release has used: they share its rows in ways those
    // counters do not keep (a sale's state changed only from the state it
    // was read in, a fee taken with the pending row, a month claimed inside
    // its transaction).
    {9, "create table if not exists WrtRemotePay (WrtIndex integer primary key, PayIndex integer, Amount float);",
     nullptr, StepOnePaymentPerSale},
    {10, kFeesBySaleIndexes},
};

// The schema's own CREATE statements (tables and their indexes) of the tables a
// seed writes into, made to leave what a file already holds: a seed added in a
// later version then also fills a file that lacks one of its tables. On the
// server they are translated as its installation translates them.
QString CreateSeedTablesScript(const QString& seed, bool server)
{
    QSet<QString> tables;
    static const QRegularExpression insertInto(QStringLiteral("(?:insert\\s+into|update)\\s+(\\w+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    for (auto it = insertInto.globalMatch(seed); it.hasNext();)
        tables.insert(it.next().captured(1).toLower());
    static const QRegularExpression createOf(
        QStringLiteral("^\\s*create\\s+(table|index)\\s+(\\w+)(?:\\s+on\\s+(\\w+))?"),
        QRegularExpression::CaseInsensitiveOption);
    // The schema holds CREATE statements and comments only.
    static const QRegularExpression comment(QStringLiteral("--[^\\n]*"));
    QString schema = QString::fromUtf8(KvSchemaSqlText());
    schema.remove(comment);
    QString script;
    const QStringList statements = schema.split(u';', Qt::SkipEmptyParts);
    for (const QString& statement : statements) {
        const QString code = statement.trimmed();
        const QRegularExpressionMatch m = createOf.match(code);
        if (!m.hasMatch())
            continue;
        const bool isTable = m.captured(1).compare(QStringLiteral("table"), Qt::CaseInsensitive) == 0;
        const QString table = (isTable ? m.captured(2) : m.captured(3)).toLower();
        if (!tables.contains(table))
            continue;
        QString guarded = code;
        guarded.insert(m.capturedEnd(1), QStringLiteral(" if not exists"));
        script += (server ? ServerCreateStatement(guarded) : guarded) + QStringLiteral(";\n");
    }
    return script;
}

// Whether a table of the open database holds a column of this name, whatever
// the case of either name.
bool TableHasColumn(CAdoConnection& db, const QString& table, const QString& column)
{
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    if (db.GetServerFlag() == 1)
        rs->Open(KvFormatSql("select column_name from information_schema.columns where table_schema = "
                             "current_schema() and lower(table_name) = lower('%s') and lower(column_name) = "
                             "lower('%s')",
                             table, column));
    else
        rs->Open(
            KvFormatSql("select name from pragma_table_info('%s') where name = '%s' collate nocase", table, column));
    return !rs->IsEOF();
}

// The statements of a step that apply to the file: an index is only added to
// a table the file holds with the columns it indexes (a file without the
// table gets it, with its indexes, from the schema when the table is first
// needed; a table of another shape is not ours to index).
QString StepStatementsFor(CAdoConnection& db, const QString& sql)
{
    static const QRegularExpression indexOn(QStringLiteral("^create\\s+index\\s+.*?\\bon\\s+(\\w+)\\s*\\(([^)]*)\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString script;
    const QStringList statements = sql.split(u';', Qt::SkipEmptyParts);
    for (const QString& statement : statements) {
        const QString code = statement.trimmed();
        if (code.isEmpty())
            continue;
        const QRegularExpressionMatch m = indexOn.match(code);
        if (m.hasMatch()) {
            const QString table = m.captured(1);
            if (!DatabaseHasTable(db, table))
                continue;
            const QStringList columns = m.captured(2).split(u',');
            if (!std::ranges::all_of(columns, [&](const QString& c) { return TableHasColumn(db, table, c.trimmed()); }))
                continue;
        }
        script += code + QStringLiteral(";\n");
    }
    return script;
}

// Records the version of an open database: the file's header, or the
// server's KvSchemaVersion row (made here for a server installed before it
// kept one).
void RecordSchemaVersion(CAdoConnection& db, int version)
{
    if (db.GetServerFlag() == 1) {
        db.ExecuteScript(QStringLiteral("create table if not exists KvSchemaVersion (Version integer);\n"
                                        "delete from KvSchemaVersion;\n"
                                        "insert into KvSchemaVersion values (%1);\n")
                             .arg(version),
                         SchemaUpgradeWords());
        return;
    }
    db.Execute(KvFormatSql(QStringLiteral("PRAGMA user_version = %d"), version), SchemaUpgradeWords());
}

// Runs the steps above `version` and records CurrentSchemaVersion(), all in one
// transaction (all or nothing).
int RunVersionSteps(CAdoConnection& db, int version, std::span<const VersionStep> steps)
{
    CAdoTransaction transaction(db);
    for (const VersionStep& step : steps) {
        if (step.version <= version)
            continue;
        const QString sql = StepStatementsFor(db, QString::fromUtf8(step.sql));
        if (!sql.isEmpty())
            db.ExecuteScript(sql, SchemaUpgradeWords());
        if (step.run)
            step.run(db);
        if (step.seed) {
            const QString seed = QString::fromUtf8(KvSeedSqlText(step.seed));
            const QString tables = CreateSeedTablesScript(seed, db.GetServerFlag() == 1);
            if (!tables.isEmpty())
                db.ExecuteScript(tables, SchemaUpgradeWords());
            db.ExecuteScript(seed, SchemaUpgradeWords());
        }
    }
    RecordSchemaVersion(db, CurrentSchemaVersion());
    transaction.Commit();
    return CurrentSchemaVersion();
}

} // namespace

int CurrentSchemaVersion()
{
    return kVersionSteps[std::size(kVersionSteps) - 1].version;
}

// The newest version whose step concerns the server: a step that only
// changes a counter's own file (the receipt layout) leaves a server of the
// version before it as good as one installed at the newest.
int ServerSchemaVersion()
{
    return kServerVersionSteps[std::size(kServerVersionSteps) - 1].version;
}

QString ServerVersionProblem(CAdoConnection& server)
{
    const int version = ReadSchemaVersion(server);
    if (version > CurrentSchemaVersion())
        return QStringLiteral("业务数据库服务器上的数据库版本(%1)高于本程序的版本(%2)，本软件不能启动！\n\n"
                              "请使用与服务器数据库版本相同的程序。")
            .arg(version)
            .arg(CurrentSchemaVersion());
    if (version >= ServerSchemaVersion())
        return QString();
    return QStringLiteral("业务数据库服务器上的数据库版本(%1)低于本程序的版本(%2)，本软件不能启动！\n\n"
                          "请使用与服务器数据库版本相同的程序，或请管理员按说明升级服务器数据库。")
        .arg(version)
        .arg(ServerSchemaVersion());
}

QString FileVersionProblem(CAdoConnection& file)
{
    const int version = ReadSchemaVersion(file);
    if (version <= CurrentSchemaVersion())
        return QString();
    return QStringLiteral("数据库的版本(%1)高于本程序的版本(%2)，本软件不能启动！\n\n请使用与数据库版本相同的程序。")
        .arg(version)
        .arg(CurrentSchemaVersion());
}

QString PaymentsPerSaleProblem(CAdoConnection& db)
{
    if (!DatabaseHasTable(db, QStringLiteral("ClientPay")) ||
        DatabaseHasIndex(db, QString::fromLatin1(kOnePaymentPerSale)))
        return QString();
    CAdoTransaction transaction(db);
    // Counters starting at once make the index once.
    if (db.GetServerFlag() == 1)
        LockServerInstallation(db);
    const bool made = MakeOnePaymentPerSale(db);
    transaction.Commit();
    if (made)
        return QString();
    QStringList sales = SalesPaidTwice(db);
    const qsizetype shown = 10;
    const QString more = sales.size() > shown ? QStringLiteral("等%1笔").arg(sales.size()) : QString();
    sales = sales.mid(0, shown);
    // The way out, in the statements the administrator runs with the tool of
    // the engine at hand (both engines take them as written).
    const QString tool =
        db.GetServerFlag() == 1
            ? QStringLiteral("在服务器上以本系统的登录执行 psql -d qrdb")
            : QStringLiteral("在程序文件夹中执行 sqlite3 work/Qrdb.db");
    return QStringLiteral("数据库中有售电记录收款不止一次（售电记录号：%1%2），每笔售电只收款一次的约束未能建立！\n\n"
                          "这些付款记录均已保留，本软件照常工作，售电和收款不受影响。\n\n"
                          "处理方法：先备份数据库，再%3，\n"
                          "查找重复的付款：\n"
                          "select * from ClientPay where WrtIndex in (select WrtIndex from ClientPay "
                          "group by WrtIndex having count(*) > 1) order by WrtIndex, PayIndex;\n"
                          "核对后删除每笔售电多出的付款（付款记录号即 PayIndex）：\n"
                          "delete from ClientPay where PayIndex = 付款记录号;\n"
                          "处理后重新启动本软件即建立该约束，本提示不再出现。")
        .arg(sales.join(QStringLiteral("、")), more, tool);
}

QString ManualFeeCreateStatement()
{
    // Concatenated piece by piece, nothing added between the pieces.
    // Text columns compare without regard to case, as the rest of the schema's do.
    return QStringLiteral("create table ManualFee (") + QStringLiteral("ManualIndex int primary key, ") +
           QStringLiteral("MeterNo Varchar(20) collate nocase, ") + QStringLiteral("WrtNum int, ") +
           QStringLiteral("WrtIndex int, ") + QStringLiteral("ClientName Varchar(100) collate nocase, ") +
           QStringLiteral("Department Varchar(20) collate nocase, ") +
           QStringLiteral("ClientNo Varchar(20) collate nocase, ") +
           QStringLiteral("YearMonth Varchar(20) collate nocase, ") + QStringLiteral("SubRead float, ") +
           QStringLiteral("ElecRead float, ") + QStringLiteral("SubFee float, ") + QStringLiteral("ElecFee float, ") +
           QStringLiteral("TenementArea float, ") + QStringLiteral("Fee float, ") + QStringLiteral("TotalFee float, ") +
           QStringLiteral("TeneFee float, ") + QStringLiteral("State Varchar(20) collate nocase, ") +
           QStringLiteral("WrtTime DateTime, ") + QStringLiteral("OperatorName Varchar(20) collate nocase)");
}

QString ManualFeeIndexStatements()
{
    return QStringLiteral("create index if not exists ManualFeeSale on ManualFee(WrtIndex);\n"
                          "create index if not exists ManualFeeClient on ManualFee(ClientNo);\n");
}

QString FreshDatabaseScript(const QDateTime& now)
{
    if (!now.isValid())
        throw CKvException(QStringLiteral("the creation time of the database is not valid"));
    const QDate today = now.date();
    QString script = QString::fromUtf8(KvSchemaSqlText());
    script += QStringLiteral("\n");
    script += QString::fromUtf8(KvSeedSqlText());
    script += QStringLiteral("\n");
    // The values a fresh installation takes from the clock: the quota month is
    // the current month, the last backup is today at midnight.
    script += KvFormatSql(QStringLiteral("update SysPara set FixYearMon = %d, LastBackDate = CDate('%s');\n"),
                          today.year() * 100 + today.month(), KvDateText(today));
    script += KvFormatSql(QStringLiteral("PRAGMA user_version = %d;\n"), CurrentSchemaVersion());
    return script;
}

void CreateFreshDatabase(const QString& path, const QDateTime& now)
{
    // The script is complete before the file is touched; createFile refuses an
    // existing file and removes its own file again when the script fails.
    CSqliteEngine::createFile(path, FreshDatabaseScript(now));
}

int ReadSchemaVersion(CAdoConnection& db)
{
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    if (db.GetServerFlag() == 1) {
        if (!DatabaseHasTable(db, QStringLiteral("KvSchemaVersion")))
            return 0;
        rs->Open(QStringLiteral("select max(Version) as Version from KvSchemaVersion"));
        return rs->IsEOF() || rs->IsFieldNull(QStringLiteral("Version")) ? 0
                                                                         : rs->GetFieldInt(QStringLiteral("Version"));
    }
    rs->Open(QStringLiteral("PRAGMA user_version"));
    if (rs->IsEOF())
        return 0;
    return rs->GetFieldInt(QStringLiteral("user_version"));
}

int UpdateSchemaVersion(CAdoConnection& db)
{
    const int version = ReadSchemaVersion(db);
    const int current = CurrentSchemaVersion();
    if (version >= current)
        return version;
    if (db.GetServerFlag() == 1) {
        UpgradeServerDatabase(db);
        return ReadSchemaVersion(db);
    }
    return RunVersionSteps(db, version, kVersionSteps);
}

QString ServerUpgradeProblem(CAdoConnection& server)
{
    if (server.GetServerFlag() != 1 || !IsServerInstalled(server) || ReadSchemaVersion(server) >= ServerSchemaVersion())
        return QString();
    // The sessions of other logins show only their login and program; the
    // server's own processes have no login.
    CAdoLease<CAdoRecordset> rs(server.AcquireRecordset());
    rs->Open(KvFormatSql("select coalesce(host(client_addr), '') as Address, coalesce(to_char(backend_start, "
                         "'YYYY-MM-DD HH24:MI:SS'), '') as Started, coalesce(usename, '') as LoginName, "
                         "coalesce(application_name, '') as Program from pg_stat_activity where datname = "
                         "current_database() and pid <> pg_backend_pid() and usesysid is not null and "
                         "coalesce(backend_type, 'client backend') = 'client backend' and "
                         "coalesce(application_name, '') <> '%s' order by backend_start, pid",
                         KvServerSessionName()));
    QStringList sessions;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const QString started = rs->GetFieldText(QStringLiteral("Started"));
        const QString address = rs->GetFieldText(QStringLiteral("Address"));
        const QString program = rs->GetFieldText(QStringLiteral("Program"));
        QString session = started.isEmpty()
                              ? QStringLiteral("登录名 %1 的连接（地址和连接时间不可见）")
                                    .arg(rs->GetFieldText(QStringLiteral("LoginName")))
                              : QStringLiteral("地址 %1，连接时间 %2")
                                    .arg(address.isEmpty() ? QStringLiteral("服务器本机") : address, started);
        if (!program.isEmpty())
            session += QStringLiteral("，程序 %1").arg(program);
        sessions << session;
    }
    if (sessions.isEmpty())
        return QString();
    return QStringLiteral("业务数据库服务器上的数据库需要从版本%1升级到版本%2，但还有其他程序连接着该数据库：\n\n%3\n\n"
                          "这些多半是旧版本的售电机：数据库升级后，它们在重新启动前仍按旧的规则售电。"
                          "数据库没有升级，本软件不能启动！\n\n"
                          "请先关闭所有售电机上的本软件（以及其他连接该数据库的程序），再启动一台新版本的售电机，"
                          "由它升级数据库，然后再启动其他售电机。")
        .arg(ReadSchemaVersion(server))
        .arg(CurrentSchemaVersion())
        .arg(sessions.join(u'\n'));
}

bool UpgradeServerDatabase(CAdoConnection& server)
{
    // Read first without the lock: a server that is up to date (every start
    // but the first of a new version) costs no lock.
    if (!IsServerInstalled(server) || ReadSchemaVersion(server) >= ServerSchemaVersion())
        return false;
    CAdoTransaction transaction(server);
    // Another counter of the new version starting at the same moment waits
    // here, then finds the server brought up.
    LockServerInstallation(server);
    const int version = ReadSchemaVersion(server);
    if (version >= ServerSchemaVersion()) {
        transaction.Commit();
        return false;
    }
    // Counters of an older release still connected would go on selling in
    // their older ways on the upgraded tables.
    const QString others = ServerUpgradeProblem(server);
    if (!others.isEmpty())
        throw CKvServerInUse(others);
    RunVersionSteps(server, version, kServerVersionSteps);
    transaction.Commit();
    return true;
}

int UpdateLocalNetworkSchemaVersion(CAdoConnection& local)
{
    const int version = ReadSchemaVersion(local);
    if (version >= CurrentSchemaVersion() || local.GetServerFlag() == 1)
        return version;
    return RunVersionSteps(local, version, kLocalVersionSteps);
}
