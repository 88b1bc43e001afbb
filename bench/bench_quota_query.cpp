// The quota fee query (定额查询) over every month of the benchmarks' counter:
// the file of 1,000,000 sales of 20,000 users that bench_sale_queries makes
// (made here the same way when it is missing), with two quota items a user
// and 24 months of their fees, 15 of every 16 user-months collected by a paid
// sale. Made once and kept beside the program as quota_1m.db.
//
// The program's part, from the statements to the store its list shows, is
// timed beside its two statements stepped raw as the layer runs them (every
// column of every row read as text), in turn, several rounds, medians
// compared; the peak memory is taken before the list dialog is made, after
// a first read that runs before anything else in the process, then the
// dialog's own time. The statements stepped raw have their peak taken in a
// process of their own (--raw-peak). --rounds N for another number of rounds (5);
// --as-before adds the former way (both results held whole, the detail rows
// copied, the table built as texts) for a comparison in the same minute.
// The first line names the cores the run may use (`taskset -c N` for one).
#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CQueryResultDlg.h"
#include "CSqliteEngine.h"
#include "KvQuotaQuerySql.h"
#include "KvBenchMachine.h"
#include "KvSaleGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

QString besideProgram(const char* name)
{
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name);
}

// Two quota items for every user and 24 months of their fees, as the month's
// generation leaves them: the fees of a user-month held by one of the
// counter's paid sales, one user-month in 16 by none (not yet collected).
void addQuotaMonths(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    BenchExecOrExit(db, "PRAGMA journal_mode = WAL; PRAGMA cache_size = -512000; begin");
    BenchExecOrExit(db, "insert into Price (PriceNo, PriceName, PriceType, PriceCycle, BalMode, Unit, MonthlyBegin, BalDay, "
                   "State) values ('Q1', '物业费', '定额收费价', '', '', '平方米', '', '', '正常'), "
                   "('Q2', '卫生费', '定额收费价', '', '', '户', '', '', '正常');"
                   "insert into PriceVer (PriceIndex, PriceNo, Price, BeginDate, EndDate, OperatorNo, ModiTime) values "
                   "(900001, 'Q1', 2.5, '2000-01-01', '2050-12-31', 'qz', '2020-12-01 09:00:00'), "
                   "(900002, 'Q2', 12, '2000-01-01', '2050-12-31', 'qz', '2020-12-01 09:00:00');"
                   "insert into CliFix (CliFixIndex, ClientNo, PriceNo, Units, BeginDate, EndDate, LastTermEndDate, "
                   "OperatorNo, ModiTime, State) select 2 * ClientIndex - 1, ClientNo, 'Q1', 60 + ClientIndex % 50, "
                   "'2020-12-01', '2050-12-31', '2022-12-31', 'qz', '2020-12-01 09:00:00', '正常' from Client "
                   "union all select 2 * ClientIndex, ClientNo, 'Q2', 1, '2020-12-01', '2050-12-31', '2022-12-31', "
                   "'qz', '2020-12-01 09:00:00', '正常' from Client;"
                   "update SysPara set CliFixIndex = (select max(CliFixIndex) + 1 from CliFix);");
    BenchExecOrExit(db,
               "insert into FixFee (CliFixIndex, YearMon, WrtNum, WrtIndex, PriceIndex, Price, PriceUnits, "
               "BeginDate, EndDate, Days, PriceFee, FinalFee, ReadTime, State) "
               "with recursive m(k) as (select 0 union all select k + 1 from m where k < 23), "
               "f(CliFixIndex, UserIndex, PriceIndex, Price, Units) as (select CliFixIndex, (CliFixIndex + 1) / 2, "
               "case PriceNo when 'Q1' then 900001 else 900002 end, case PriceNo when 'Q1' then 2.5 else 12 end, "
               "Units from CliFix) "
               "select f.CliFixIndex, 202101 + k / 12 * 100 + k % 12, 1, "
               "case when (f.UserIndex + k) % 16 = 0 then null else 1 + (f.UserIndex * 7919 + k * 104729) % 1000000 "
               "end, f.PriceIndex, f.Price, f.Units, date('2021-01-01', '+' || k || ' months'), "
               "date('2021-01-01', '+' || (k + 1) || ' months', '-1 day'), 30, f.Price * f.Units, "
               "f.Price * f.Units, date('2021-01-01', '+' || k || ' months'), '正常' from m, f "
               "order by k, f.CliFixIndex");
    BenchExecOrExit(db, "commit; PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
}

// Seconds to step every row of a statement, each column read as text.
double rawSeconds(sqlite3* db, const QString& sql, int* rows)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), sqlite3_errmsg(db));
        std::exit(2);
    }
    *rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sqlite3_column_text(stmt, c);
        ++*rows;
    }
    sqlite3_finalize(stmt);
    return timer.nsecsElapsed() / 1e9;
}

// The process's resident memory now, as /proc gives it: its own (anonymous)
// and the file's pages it maps, in MB.
QString residentNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    QStringList parts;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:") || line.startsWith("RssFile:"))
            parts << QStringLiteral("%1 %2 MB")
                         .arg(QString::fromLatin1(line.left(line.indexOf(':'))))
                         .arg(line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024, 0, 'f',
                              0);
    return parts.join(QStringLiteral(", "));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The former way: the count's rows and the detail rows held whole, the
// detail rows copied, the table built as texts and handed to the list as cells.
double asBefore(CAdoConnection& db, const CQuotaCondition& condition, const QStringList& feeNames, int* rows)
{
    QElapsedTimer timer;
    timer.start();
    {
        CAdoLease<CAdoRecordset> userMonths(db.AcquireRecordset());
        userMonths->Open(QuotaCountSql(condition));
        userMonths->GetRecordCount();
    }
    CAdoLease<CAdoRecordset> detail(db.AcquireRecordset());
    detail->Open(QuotaDetailSql(condition));
    *rows = detail->GetRecordCount();
    const CReportTable table = BuildQuotaQueryTable(ReadQuotaDetailRows(*detail), feeNames);
    const CReportStore store = CReportStore::FromCells(table.cells, table.rows, table.titles, table.columns);
    detail->Close();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    const qsizetype roundsAt = args.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt >= 0 && roundsAt + 1 < args.size() ? std::max(1, args[roundsAt + 1].toInt()) : 5;
    const bool withBefore = args.contains(QStringLiteral("--as-before"));

    const QString sales = besideProgram("sales_1m.db");
    const QString quota = besideProgram("quota_1m.db");
    if (!QFile::exists(quota)) {
        if (!QFile::exists(sales))
            BuildGeneratedSalesFile(sales, MillionSalesSpec());
        const QString building = quota + QStringLiteral(".building");
        QFile::remove(building);
        QFile::copy(sales, building);
        QElapsedTimer timer;
        timer.start();
        addQuotaMonths(building);
        QFile::rename(building, quota);
        std::printf("added 24 months of quota fees in %.1f s -> %s\n", timer.nsecsElapsed() / 1e9, qPrintable(quota));
        // The peak memory measured is the query's alone: a process of its own.
        return QProcess::execute(QCoreApplication::applicationFilePath(), args.mid(1));
    }
    const bool rawPeakOnly = args.contains(QStringLiteral("--raw-peak"));
    const QString path = quota + QStringLiteral(".run.db");
    if (!rawPeakOnly) {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        QFile::copy(quota, path);
    }

    CAdoConnection db;
    db.Open(0, path);
    auto* engine = dynamic_cast<CSqliteEngine*>(db.GetEngine());
    sqlite3* raw = engine->handle();
    int coreCount = 0;
    const QString cores = BenchAllowedCores(&coreCount);

    CQuotaCondition condition; // every month, the collected fees
    const QStringList feeNames{QStringLiteral("物业费"), QStringLiteral("卫生费")};
    const QString countRun = engine->adaptQuery(QuotaCountSql(condition));
    const QString detailRun = engine->adaptQuery(QuotaDetailSql(condition));
    int countRows = 0;
    int detailRows = 0;
    if (rawPeakOnly) {
        // What the statements alone leave: the file's pages they read through
        // the connection's map, and their sorts.
        rawSeconds(raw, countRun, &countRows);
        rawSeconds(raw, detailRun, &detailRows);
        std::printf("peak memory of the statements stepped raw in a process of their own %.0f MB (now %s)\n",
                    BenchPeakMegabytes(), qPrintable(residentNow()));
        return 0;
    }
    std::printf("quota query, every month, collected, two items; on %d core%s (%s)\n", coreCount,
                coreCount == 1 ? "" : "s", qPrintable(cores));

    std::printf("memory with the file opened: %s\n", qPrintable(residentNow()));
    // The peak memory before the list dialog is made, of the first read in
    // the process (the former way's with --as-before).
    int shownCount = 0;
    double peakBeforeList = 0;
    if (withBefore) {
        int rows = 0;
        asBefore(db, condition, feeNames, &rows);
    } else {
        ReadQuotaQueryStore(db, condition, feeNames, &shownCount);
    }
    peakBeforeList = BenchPeakMegabytes();
    std::printf("peak memory after the first read %.0f MB (now %s)\n", peakBeforeList, qPrintable(residentNow()));
    QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--raw-peak")});
    // Every figure with the statements' pages already in the connection's cache.
    rawSeconds(raw, countRun, &countRows);
    rawSeconds(raw, detailRun, &detailRows);

    std::vector<double> ours, counts, details, before;
    int storeRows = 0;
    for (int round = 0; round < rounds; ++round) {
        // The former way first in each round, in turn with the program's.
        if (withBefore) {
            int rows = 0;
            before.push_back(asBefore(db, condition, feeNames, &rows));
        }
        {
            QElapsedTimer timer;
            timer.start();
            const CReportStore store = ReadQuotaQueryStore(db, condition, feeNames, &shownCount);
            ours.push_back(timer.nsecsElapsed() / 1e9);
            storeRows = store.RowCount();
        }
        counts.push_back(rawSeconds(raw, countRun, &countRows));
        details.push_back(rawSeconds(raw, detailRun, &detailRows));
        std::printf("  round %d: program %.3f s, count statement %.3f s, detail statement %.3f s%s\n", round + 1,
                    ours.back(), counts.back(), details.back(),
                    withBefore ? qPrintable(QString::asprintf(", as before %.3f s", before.back())) : "");
    }

    // The list dialog made on the store, as the command shows it.
    QElapsedTimer timer;
    timer.start();
    CReportStore store = ReadQuotaQueryStore(db, condition, feeNames, &shownCount);
    const double read = timer.nsecsElapsed() / 1e9;
    timer.restart();
    {
        CQueryResultDlg list(nullptr, QuotaQueryTitle());
        list.SetData(&store, QuotaQueryPrintSettings(QString(), 0, int(feeNames.size())));
        list.SetRecordCountText(QStringLiteral("记录总数：%1").arg(shownCount));
        list.EnsureInitialised();
    }
    const double dialog = timer.nsecsElapsed() / 1e9;

    const double program = median(ours);
    const double statements = median(counts) + median(details);
    std::printf("%d detail rows (%d user-months counted), %d list rows; medians of %d rounds: program %.3f s, "
                "statements %.3f s (count %.3f s, detail %.3f s): program / statements %.2f, program / detail "
                "statement %.2f\n",
                detailRows, countRows, storeRows, rounds, program, statements, median(counts), median(details),
                program / statements, program / median(details));
    if (withBefore)
        std::printf("as before: %.3f s, %.2f times the statements\n", median(before), median(before) / statements);
    std::printf("peak memory before the list dialog %.0f MB (%s); the list dialog made in %.3f s (after a "
                "read of %.3f s), peak memory %.0f MB\n",
                peakBeforeList, withBefore ? "the former way's" : "the program's", dialog, read, BenchPeakMegabytes());
    return 0;
}
