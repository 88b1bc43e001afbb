// A card read at the counter (售电服务, a used top-up card) of a meter with 50
// and with 2,000 paid sales: the database part of the read, that is the wall
// time the read spends in the database layer's engine (each statement's text
// adapted, prepared, stepped and every cell of its rows copied out, from the
// meter found by the card's number to the fees due), beside the same
// statements, as SQLite ran them, prepared and stepped raw on the same warm
// connection with every column of every row read. The card tool is a child
// process whose time belongs to no statement. Each figure is the median of
// nine reads after one read to warm the file, the raw run after each read.
// A third read is of the 50-sale meter on a file that also holds 720,000
// manual fees of other households (a card read loads the household's).
// Prints a line for each size and, last, the ratio of the 2,000-sale read to
// the 50-sale read; `--statements` also prints each statement of a read with
// its time, `--plans` each statement as SQLite ran it with its query plan.
#include "CAdoConnection.h"
#include "CCardToolSim.h"
#include "CCardWriter.h"
#include "CKvDialog.h"
#include "COperator.h"
#include "CSaleDlg.h"
#include "CSqliteEngine.h"
#include "CurrentOperator.h"
#include "KvFreshDatabase.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

const QString kBenchMeter = QStringLiteral("00001234");

// The main connection's engine, timing every call that runs statements: the
// text's adaptation, its prepare, its steps and the copy of its rows. A call
// made inside another (a transaction's begin runs a statement) counts once.
class CTimedSqliteEngine : public CSqliteEngine
{
public:
    using CSqliteEngine::CSqliteEngine;

    struct Call
    {
        QString sql;
        qint64 nanoseconds = 0;
    };
    bool timing = false;
    std::vector<Call> calls;

    qint64 total() const
    {
        qint64 sum = 0;
        for (const Call& call : calls)
            sum += call.nanoseconds;
        return sum;
    }

    int execute(const QString& sql) override
    {
        return timed(sql, [&] { return CSqliteEngine::execute(sql); });
    }
    int executeForRows(const QString& sql, const CDbResult& rows) override
    {
        return timed(sql, [&] { return CSqliteEngine::executeForRows(sql, rows); });
    }
    void query(const QString& sql, CDbResult& result) override
    {
        timed(sql, [&] {
            CSqliteEngine::query(sql, result);
            return 0;
        });
    }
    void queryBlocks(const QString& sql, int rowsPerBlock,
                     const std::function<void(CDbResult& block)>& eachBlock) override
    {
        timed(sql, [&] {
            CSqliteEngine::queryBlocks(sql, rowsPerBlock, eachBlock);
            return 0;
        });
    }

private:
    int m_depth = 0;

    template <typename Run> int timed(const QString& sql, Run run)
    {
        if (!timing || m_depth > 0)
            return run();
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        try {
            const int changed = run();
            calls.push_back({sql, clock.nsecsElapsed()});
            --m_depth;
            return changed;
        } catch (...) {
            calls.push_back({sql, clock.nsecsElapsed()});
            --m_depth;
            throw;
        }
    }
};

// The text of every statement SQLite runs, as it runs it.
int collectStatement(unsigned, void* context, void* statement, void*)
{
    if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement)))
        static_cast<QStringList*>(context)->append(QString::fromUtf8(sql));
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void exec(const QString& sql)
{
    GetMainDatabase()->Execute(sql, QString());
}

// One household with one meter, `sales` paid sales of 50 kWh each with a
// price share and a payment, and a card that shows the last of them; beside
// it `manualFees` manual fees of other households.
void layIn(int sales, int manualFees, CCardToolSim& sim)
{
    CAdoConnection& db = *GetMainDatabase();
    db.BeginTrans();
    exec(QStringLiteral("insert into Operator values('01', '张三', '', '1')"));
    exec(QStringLiteral(
        "insert into Price values('P1', '居民电价', '预付费电价', '', '预付', '元/度', '', '', '正常')"));
    exec(QStringLiteral("insert into PriceVer values(1, 'P1', 0.52, '2020-01-01', '2050-12-31', '01', '2020-01-01')"));
    exec(QStringLiteral("insert into Client values(1, 'C001', '00', '00', '1', '101', '1', '00', '李四', '', "
                        "'李四路1号', '555-C001', 3, '正常', '', '01', '2020-01-01', '2050-12-31', '2020-01-01')"));
    exec(QStringLiteral("insert into PreModel values('M1', 'DDSY', '5(20)A', 4, '预付费电表', '红外遥控卡', '单相', "
                        "20, 5, 1.5, '正常', 1, '否', '否')"));
    exec(KvFormatSql("insert into CliPre values(1, 'C001', '%s', 'M1', 2, 3, 0, 5.5, 2.5, '', '', '800', 30, 20, 0, "
                     "'常闭', '', '正常', '01', '2020-01-01', '2050-12-31', '2020-01-01')",
                     kBenchMeter));
    exec(QStringLiteral("insert into PrePrice values(1, 1, 0, 'P1', 100)"));
    for (int n = 1; n <= sales; ++n) {
        const int key = 100000000 + n;
        exec(KvFormatSql("insert into WrtRecord values(%d, '%s', 1, 50, '800', 30, 20, %d, 1, 50, 0, %d, 0, 0, 0.3, "
                         "0.5, 0.52, 26, 0, 0, 0, '正常充值', '收讫', '01', '2026-12-01 10:00:00')",
                         key, kBenchMeter, n, 50 * n));
        exec(KvFormatSql("insert into WrtPrice values(%d, %d, 1, 100)", key, key));
        exec(KvFormatSql("insert into ClientPay values(%d, %d, %d, 26, 26, '现金', 0, 0, '', '收讫')", key, key, n));
    }
    exec(KvFormatSql("insert into PreLastWrt values('%s', '91234', %d, %d, 50, '800', 30, 20, %d, 0, 0, "
                     "'正常充值', '2026-12-01 10:00:00')",
                     kBenchMeter, 100000000 + sales, sales, 50 * sales));
    exec(QStringLiteral("insert into CliBalance values('C001', 1, 0, 0, 0, '现金', 12.5, 3, '')"));
    exec(QStringLiteral("update SysPara set WrtIndex = %1, WrtPriceIndex = %1, PayIndex = %1").arg(sales + 10));
    // Other households' manual fees, 20 a household, all collected; two of
    // this household's, collected with its first sale.
    if (manualFees > 0)
        exec(KvFormatSql("insert into ManualFee (ManualIndex, MeterNo, WrtNum, WrtIndex, ClientName, ClientNo, "
                         "YearMonth, TotalFee, State, WrtTime, OperatorName) with recursive n(i) as (select 1 union "
                         "all select i + 1 from n where i < %d) select i, printf('M%%07d', i / 20), 1, i + 200000000, "
                         "'王五', printf('U%%07d', i / 20), '2026-11', 10, '已收费', '2026-12-01 10:00:00', '张三' "
                         "from n",
                         manualFees));
    for (int fee = 1; fee <= 2; ++fee)
        exec(KvFormatSql("insert into ManualFee (ManualIndex, MeterNo, WrtNum, WrtIndex, ClientName, ClientNo, "
                         "YearMonth, TotalFee, State, WrtTime, OperatorName) values (%d, '%s', 1, 100000001, '李四', "
                         "'C001', '2026-11', 5, '已收费', '2026-12-01 10:00:00', '张三')",
                         manualFees + fee, kBenchMeter));
    db.CommitTrans();

    CSimCard card;
    card.code = QStringLiteral("04");
    card.meterNo = kBenchMeter;
    card.count = sales;
    card.amount = 50;
    card.use = 50 * sales - 50;
    card.purchase = 50 * sales;
    card.remaining = 50;
    card.limit = 800;
    sim.SetCard(1, card);
}

// The same statements prepared and stepped raw on the program's own
// connection, every column of every row read; seconds.
double runRaw(sqlite3* handle, const std::vector<QByteArray>& statements)
{
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& sql : statements) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
            continue;
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int column = 0; column < columns; ++column) {
                sqlite3_value* value = sqlite3_column_value(statement, column);
                if (sqlite3_value_type(value) == SQLITE_TEXT)
                    sqlite3_value_text(value);
            }
        sqlite3_finalize(statement);
    }
    return timer.nsecsElapsed() / 1e9;
}

struct Result
{
    int statements = 0;
    double program = 0; // seconds in the read's statements
    double raw = 0;     // seconds of the same statements run raw
    double whole = 0;   // seconds of the whole read, the card tool's run and the display included
    bool shown = false; // the read showed the card and allowed the sale
    // Each statement of the read with the median of its time, in seconds,
    // and the plan SQLite runs it by.
    std::vector<std::pair<QString, double>> each;
    QStringList plans;
};

// The plan of a statement as SQLite's EXPLAIN QUERY PLAN tells it, a line a step.
QString planOf(sqlite3* handle, const QByteArray& sql)
{
    QString plan;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, ("explain query plan " + sql).constData(), -1, &statement, nullptr) != SQLITE_OK)
        return plan;
    while (sqlite3_step(statement) == SQLITE_ROW)
        plan += QStringLiteral("      %1\n")
                    .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3))));
    sqlite3_finalize(statement);
    return plan;
}

Result measure(int sales, int manualFees)
{
    CFreshDatabase fresh;
    const QDir built(QStringLiteral(QUILLMER_BUILD_APP_DIR));
    for (const QString& tool : {CCardWriter::SaleToolName(), CCardWriter::TransferToolName()})
        QFile::copy(built.filePath(tool), QDir(fresh.AppDir()).filePath(tool));
    CCardToolSim sim(fresh.AppDir());
    GetCurrentOperator()->SetOperatorNo(QStringLiteral("01"));
    GetCurrentOperator()->SetOperatorName(QStringLiteral("张三"));
    GetCurrentOperator()->SetRights(QVector<int>{111, 117});
    layIn(sales, manualFees, sim);

    // The main connection again, its engine timed.
    CAdoConnection& db = *GetMainDatabase();
    const QString path = db.GetFilePath();
    db.Close();
    auto timedEngine = std::make_unique<CTimedSqliteEngine>(path);
    CTimedSqliteEngine& engine = *timedEngine;
    db.OpenEngine(std::move(timedEngine), 0);

    CRecordingMessageSink sink;
    Result result;
    {
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        dialog.show();
        auto* cardType = dialog.findChild<QComboBox*>(CKvDialog::ControlName(1153));
        cardType->setCurrentIndex(cardType->findText(QStringLiteral("红外遥控卡")));
        auto* read = dialog.findChild<QAbstractButton*>(CKvDialog::ControlName(1135));
        auto* write = dialog.findChild<QAbstractButton*>(CKvDialog::ControlName(1132));
        // The first read warms the file and tells the statements as SQLite runs them.
        QStringList ran;
        sqlite3_trace_v2(engine.handle(), SQLITE_TRACE_STMT, collectStatement, &ran);
        read->click();
        sqlite3_trace_v2(engine.handle(), 0, nullptr, nullptr);
        std::vector<QByteArray> statements;
        for (const QString& sql : ran)
            statements.push_back(sql.toUtf8());
        runRaw(engine.handle(), statements);

        std::vector<double> program;
        std::vector<double> raw;
        std::vector<double> whole;
        std::vector<std::vector<CTimedSqliteEngine::Call>> rounds;
        for (int round = 0; round < 9; ++round) {
            engine.calls.clear();
            engine.timing = true;
            QElapsedTimer clock;
            clock.start();
            read->click();
            whole.push_back(clock.nsecsElapsed() / 1e9);
            engine.timing = false;
            program.push_back(engine.total() / 1e9);
            rounds.push_back(engine.calls);
            raw.push_back(runRaw(engine.handle(), statements));
        }
        result.shown = dialog.m_nCardState == 4 && write->isEnabled();
        if (!result.shown)
            for (const auto& message : sink.Messages())
                std::printf("told: %s\n", qPrintable(message.text));
        result.statements = static_cast<int>(statements.size());
        result.program = median(program);
        result.raw = median(raw);
        result.whole = median(whole);
        for (std::size_t i = 0; i < rounds.front().size(); ++i) {
            std::vector<double> times;
            for (const auto& calls : rounds)
                if (i < calls.size())
                    times.push_back(calls.at(i).nanoseconds / 1e9);
            result.each.emplace_back(rounds.front().at(i).sql, median(times));
        }
        for (const QByteArray& sql : statements)
            result.plans << QString::fromUtf8(sql).simplified().left(150) + u'\n' + planOf(engine.handle(), sql);
    }
    ResetCurrentOperator();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%8s %12s %11s %22s %22s %10s %16s\n", "sales", "manual fees", "statements", "read's database part",
                "same statements raw", "read/raw", "whole read");
    const bool eachStatement = app.arguments().contains(QStringLiteral("--statements"));
    const bool plans = app.arguments().contains(QStringLiteral("--plans"));
    double at50 = 0;
    double at2000 = 0;
    const std::pair<int, int> reads[] = {{50, 0}, {2000, 0}, {50, 720000}};
    for (const auto& [sales, manualFees] : reads) {
        const Result r = measure(sales, manualFees);
        if (eachStatement)
            for (const auto& [sql, seconds] : r.each)
                std::printf("  %8.3f ms  %s\n", seconds * 1e3, qPrintable(sql.simplified().left(150)));
        if (plans)
            for (const QString& plan : r.plans)
                std::printf("%s", qPrintable(plan));
        std::printf("%8d %12d %11d %19.2f ms %19.2f ms %10.2f %13.2f ms%s\n", sales, manualFees, r.statements,
                    r.program * 1e3, r.raw * 1e3, r.raw > 0 ? r.program / r.raw : 0.0, r.whole * 1e3,
                    r.shown ? "" : "  (the card was not shown for sale!)");
        if (manualFees == 0)
            (sales == 50 ? at50 : at2000) = r.program;
    }
    std::printf("ratio of the 2,000-sale read to the 50-sale read: %.2f (target <= 3)\n",
                at50 > 0 ? at2000 / at50 : 0.0);
    return 0;
}
