// A card read at the counter (售电服务, a used top-up card) of a meter with 50
// and with 2,000 paid sales: the database part of the read, that is the time
// SQLite spends in the statements the read runs (from the meter found by the
// card's number to the fees due), beside the same statements, as the read ran
// them, stepped raw through SQLite on a connection of their own with every
// column read. The card tool is a child process whose time belongs to no
// statement. Each figure is the median of nine reads after one read to warm
// the file. Prints a line for each size and, last, the ratio of the
// 2,000-sale read to the 50-sale read.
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
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

const QString kBenchMeter = QStringLiteral("00001234");

// The wall time of each statement from its first step to its end (SQLite's
// own profile counts whole milliseconds only), and its text as run.
struct Trace
{
    QElapsedTimer clock;
    QHash<void*, qint64> started;
    qint64 nanoseconds = 0;
    QStringList statements;
};

int traceStatement(unsigned event, void* context, void* statement, void*)
{
    auto* trace = static_cast<Trace*>(context);
    if (event == SQLITE_TRACE_STMT) {
        trace->started.insert(statement, trace->clock.nsecsElapsed());
        return 0;
    }
    trace->nanoseconds += trace->clock.nsecsElapsed() - trace->started.take(statement);
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement))) {
        trace->statements << QString::fromUtf8(sql);
        sqlite3_free(sql);
    }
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
// price share and a payment, and a card that shows the last of them.
void layIn(int sales, CCardToolSim& sim)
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

// The same statements stepped raw on a connection of their own; seconds.
double runRaw(const QString& path, const QStringList& statements)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    QElapsedTimer timer;
    timer.start();
    for (const QString& sql : statements) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                sqlite3_column_text(statement, column);
        sqlite3_finalize(statement);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(raw);
    return seconds;
}

struct Result
{
    int statements = 0;
    double program = 0; // seconds in the read's statements
    double raw = 0;     // seconds of the same statements run raw
    double whole = 0;   // seconds of the whole read, the card tool's run and the display included
    bool shown = false; // the read showed the card and allowed the sale
};

Result measure(int sales)
{
    CFreshDatabase fresh;
    const QDir built(QStringLiteral(QUILLMER_BUILD_APP_DIR));
    for (const QString& tool : {CCardWriter::SaleToolName(), CCardWriter::TransferToolName()})
        QFile::copy(built.filePath(tool), QDir(fresh.AppDir()).filePath(tool));
    CCardToolSim sim(fresh.AppDir());
    GetCurrentOperator()->SetOperatorNo(QStringLiteral("01"));
    GetCurrentOperator()->SetOperatorName(QStringLiteral("张三"));
    GetCurrentOperator()->SetRights(QVector<int>{111, 117});
    layIn(sales, sim);

    CRecordingMessageSink sink;
    Result result;
    {
        CSaleDlg dialog(nullptr, QStringLiteral("售电服务"));
        dialog.show();
        auto* cardType = dialog.findChild<QComboBox*>(CKvDialog::ControlName(1153));
        cardType->setCurrentIndex(cardType->findText(QStringLiteral("红外遥控卡")));
        auto* read = dialog.findChild<QAbstractButton*>(CKvDialog::ControlName(1135));
        auto* write = dialog.findChild<QAbstractButton*>(CKvDialog::ControlName(1132));
        sqlite3* handle = dynamic_cast<CSqliteEngine&>(*GetMainDatabase()->GetEngine()).handle();
        std::vector<double> program;
        std::vector<double> whole;
        Trace trace;
        for (int round = 0; round < 10; ++round) {
            trace.started.clear();
            trace.nanoseconds = 0;
            trace.statements.clear();
            trace.clock.start();
            sqlite3_trace_v2(handle, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, traceStatement, &trace);
            read->click();
            const qint64 elapsed = trace.clock.nsecsElapsed();
            sqlite3_trace_v2(handle, 0, nullptr, nullptr);
            if (round > 0) {
                program.push_back(trace.nanoseconds / 1e9);
                whole.push_back(elapsed / 1e9);
            }
        }
        result.shown = dialog.m_nCardState == 4 && write->isEnabled();
        if (!result.shown)
            for (const auto& message : sink.Messages())
                std::printf("told: %s\n", qPrintable(message.text));
        result.statements = static_cast<int>(trace.statements.size());
        result.program = median(program);
        result.whole = median(whole);
        std::vector<double> raw;
        runRaw(GetMainDatabase()->GetFilePath(), trace.statements);
        for (int round = 0; round < 9; ++round)
            raw.push_back(runRaw(GetMainDatabase()->GetFilePath(), trace.statements));
        result.raw = median(raw);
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
    std::printf("%8s %11s %22s %22s %10s %16s\n", "sales", "statements", "read's database part", "same statements raw",
                "read/raw", "whole read");
    double at50 = 0;
    double at2000 = 0;
    for (const int sales : {50, 2000}) {
        const Result r = measure(sales);
        std::printf("%8d %11d %19.2f ms %19.2f ms %10.2f %13.2f ms%s\n", sales, r.statements, r.program * 1e3,
                    r.raw * 1e3, r.raw > 0 ? r.program / r.raw : 0.0, r.whole * 1e3,
                    r.shown ? "" : "  (the card was not shown for sale!)");
        (sales == 50 ? at50 : at2000) = r.program;
    }
    std::printf("ratio of the 2,000-sale read to the 50-sale read: %.2f (target <= 3)\n",
                at50 > 0 ? at2000 / at50 : 0.0);
    return 0;
}
