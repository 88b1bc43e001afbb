// The database part of one sale, repeated 1,000 times on a counter of 100,000
// users and 1,000,000 sales (generated once and cached beside the program):
// the pending row with its price shares, the confirmation with the card image
// and two fee links, the payment on the household's balance row read again
// and held, with the final state, and the receipt number drawn on that row
// held again. Before it, the unpaid-sale lookup a write starts with; inside
// the pending row's transaction, before its fees are taken, the release of
// the fees its household's dead sales hold, over fee tables of 720,000 rows
// each (quota fees, other fees, manual items, sub-meter readings, manual
// fees), every row collected by a paid sale. WAL with synchronous=FULL, as
// the program runs; the file carries the planner statistics a counter's
// connection leaves. Each sale is timed through the record classes as the
// write engine runs them and, on a second connection with the program's
// settings, as the same statements in the same transactions (each begun
// BEGIN IMMEDIATE) stepped raw through SQLite; p50 and p99 of both and their
// ratios. With --trace one sale of each way runs untimed and every statement
// either steps is printed; --runs N times N sales instead of 1,000;
// --without-fee-indexes drops the indexes by sale that version 10 added
// (other items, manual items, manual fees), as a file of version 9 is.
#include "CAdoConnection.h"
#include "CCliBalance.h"
#include "CCliPre.h"
#include "CClientPay.h"
#include "CFixFee.h"
#include "CKvException.h"
#include "COperator.h"
#include "CPreLastWrt.h"
#include "CSaleWriteEngine.h"
#include "CSqliteEngine.h"
#include "CSysPara.h"
#include "CWrtPrice.h"
#include "CWrtRecord.h"
#include "CurrentOperator.h"
#include "KvFeeClaim.h"
#include "KvPlannerStatistics.h"
#include "KvSaleGenerator.h"
#include "KvSaleReceipt.h"
#include "KvSchema.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kUsers = 100000;
constexpr int kSales = 1000000;
constexpr int kRuns = 1000;
// The rows of each fee table.
constexpr int kFeeRows = 720000;

QString salesCachePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sales_write_1m.db");
}

// The sales' file with the fee tables filled and the planner statistics.
QString cachePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sales_write_1m_fees.db");
}

QString meterOf(int user)
{
    return QStringLiteral("M%1").arg(user, 8, 10, QLatin1Char('0'));
}
QString clientOf(int user)
{
    return QStringLiteral("%1").arg(user, 8, 10, QLatin1Char('0'));
}

// Every fee table at kFeeRows rows, each row collected by one of the
// generated paid sales (fee n by sale n of the million, its household's), the
// quota fees from key 4 * kRuns + 1 on, above the bench's own; then the
// planner statistics a counter's connection leaves as it closes.
void fillFeeTables(sqlite3* db)
{
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    const char* const inserts[] = {
        "insert into FixFee (FeeIndex, CliFixIndex, YearMon, WrtNum, WrtIndex, PriceIndex, Price, PriceUnits, "
        "FinalFee, State) select ?1 + 4000, ?2, 202301, 1, ?3, 1, 5, 1, 5, '正常'",
        "insert into OtherItem (FeeIndex, ClientNo, PriceName, Days, Price, PriceUnits, FinalFee, WrtIndex, WrtNum) "
        "select ?1, c.ClientNo, '卫生费', 30, 1, 1, 30, ?3, 1 from CliPre c where c.CliPreIndex = ?2",
        "insert into ManItem (ReadIndex, ClientNo, ManNo, LastRead, ThisRead, RealUse, Price, Fee, WrtIndex, WrtNum) "
        "select ?1, c.ClientNo, 'W1', 10, 20, 10, 1.5, 15, ?3, 1 from CliPre c where c.CliPreIndex = ?2",
        "insert into SubRead (ReadIndex, SubNo, CliSubIndex, WrtIndex, WrtNum, LastRead, ThisRead, RealUse, Price, "
        "Fee) values (?1, 'S' || ?2, ?2, ?3, 1, 10, 20, 10, 0.5, 5)",
        "insert into ManualFee (ManualIndex, MeterNo, WrtNum, WrtIndex, ClientNo, YearMonth, TotalFee, State) "
        "select ?1, c.MeterNo, 1, ?3, c.ClientNo, '2023-01', 20, '已收费' from CliPre c where c.CliPreIndex = ?2",
    };
    for (const char* insert : inserts) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, insert, -1, &stmt, nullptr);
        for (int n = 1; n <= kFeeRows; ++n) {
            const int sale = 1 + static_cast<int>(static_cast<long long>(n) * (kSales / kFeeRows) % kSales);
            sqlite3_bind_int(stmt, 1, n);
            sqlite3_bind_int(stmt, 2, GeneratedSaleUser(sale, kUsers));
            sqlite3_bind_int(stmt, 3, sale);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    KvPlannerStatistics::Gather(db);
}

void buildCache()
{
    if (!QFile::exists(salesCachePath()))
        BuildGeneratedSalesFile(salesCachePath(), MillionSalesSpec(kUsers));
    const QString building = cachePath() + QStringLiteral(".part");
    QFile::remove(building);
    QFile::copy(salesCachePath(), building);
    QElapsedTimer took;
    took.start();
    sqlite3* db = nullptr;
    sqlite3_open(building.toUtf8().constData(), &db);
    fillFeeTables(db);
    sqlite3_close(db);
    QFile::rename(building, cachePath());
    std::printf("fee tables of %d rows each filled in %.1f s\n", kFeeRows, took.elapsed() / 1000.0);
}

// Two unpaid quota fees per sale, as the fee loading would list them.
void addFees(sqlite3* db)
{
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (int i = 0; i < 4 * kRuns; ++i) {
        const QByteArray sql = QStringLiteral("insert into FixFee values(%1, 1, 202601, -1, -1, 1, 5, 1, "
                                              "'2026-01-01', '2026-01-31', 31, 5, 5, '2026-02-01', '正常')")
                                   .arg(i + 1)
                                   .toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
}

// One sale through the record classes, as the write engine runs it
// (CSaleWriteEngine: StorePendingRow, ConfirmWrite, StorePaymentOnHeldBalance;
// the receipt number as NumberSaleReceipt draws it). `balance` is the
// household's row and `image` the meter's card image as the card read loaded
// them.
// The statements the unpaid-sale lookup and the fee release of the sale
// being timed step, as the engine prepared them: the raw way steps them in
// turn (collected only while `g_capture` is set).
struct SaleLookups
{
    std::vector<QByteArray> unpaid;
    std::vector<QByteArray> release;
};
std::vector<QByteArray>* g_capture = nullptr;
bool g_printStatements = false;

// Prints every statement a connection steps, marked with whose it is.
int printStatement(unsigned /*type*/, void* who, void* statement, void* /*text*/)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    std::printf("%s: %s\n", static_cast<const char*>(who), sql ? sql : "");
    return 0;
}

// The program's connection: its lookups' statements kept for the raw way
// (the engine's own look at the schema version and its savepoints are its
// part of the work, not the statements').
int keepStatement(unsigned type, void* who, void* statement, void* text)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (g_capture && sql && (sqlite3_strnicmp(sql, "select", 6) == 0 || sqlite3_strnicmp(sql, "update", 6) == 0))
        g_capture->emplace_back(sql);
    return g_printStatements ? printStatement(type, who, statement, text) : 0;
}

void saleThroughRecords(int run, CCliBalance& balance, CPreLastWrt& image, CFixFee& fee1, CFixFee& fee2,
                        SaleLookups& lookups)
{
    const int user = 1 + (run * 7919) % kUsers;
    CCliPre meter;
    meter.SetClientNo(clientOf(user));
    meter.SetMeterNo(meterOf(user));
    // A write starts by looking for the meter's sale still owed.
    g_capture = &lookups.unpaid;
    const bool owed = CSaleWriteEngine::FindUnpaidWrite(meter) != nullptr;
    g_capture = nullptr;
    if (owed)
        throw CKvException(QStringLiteral("a sale of %1 is owed under the bench").arg(meterOf(user)));

    CWrtRecord row;
    row.SetMeterNo(meterOf(user));
    row.SetCliPreIndex(user);
    row.SetWrtValue(100);
    row.SetLimitValue(QStringLiteral("800"));
    row.SetWrtNum(2);
    row.SetAccuBuy(250);
    row.SetAccuRemain(150);
    row.SetBuyValue(100);
    row.SetPrice(0.52);
    row.SetFee(52);
    row.SetFixFee(10);
    row.SetOpMode(QStringLiteral("正常充值"));
    CWrtPrice shares[2];
    shares[0].SetPriceIndex(1);
    shares[0].SetPricePercent(80);
    shares[1].SetPriceIndex(3);
    shares[1].SetPricePercent(20);
    row.SetWrtPrices(shares, 2);
    CAdoConnection& db = *GetMainDatabase();
    {
        // The pending row takes its fees in its own transaction, after the
        // fees its household's dead sales hold are given back.
        CAdoTransaction pending(db);
        row.Save();
        g_capture = &lookups.release;
        KvReleaseFeesOfUnsettledSales(clientOf(user));
        g_capture = nullptr;
        if (!KvClaimFeeForSale(fee1, row) || !KvClaimFeeForSale(fee2, row))
            throw CKvException(QStringLiteral("a fee of the bench was taken already"));
        pending.Commit();
    }
    {
        CAdoTransaction confirmation(db);
        row.ConfirmWritten();
        image.UpdateFromWrtRecord(row);
        KvLinkFeeToSale(fee1, row, QString());
        KvLinkFeeToSale(fee2, row, QString());
        confirmation.Commit();
    }
    CClientPay pay;
    pay.SetPayMode(QStringLiteral("现金"));
    pay.SetWrtIndex(row.GetWrtIndex());
    pay.SetWrtNum(2);
    pay.SetTotFee(62);
    pay.SetRealPay(62);
    pay.SetThisBalance(0);
    pay.SetLastBalance(balance.GetThisBalance());
    {
        CAdoTransaction payment(db);
        CCliBalance current;
        if (CCliBalanceList::LoadHeld(balance.GetClientNo(), current) && !current.SameBalanceAs(balance))
            throw CKvException(QStringLiteral("balance of %1 changed under the bench").arg(balance.GetClientNo()));
        pay.Save();
        balance.SetFromClientPay(pay);
        row.ConfirmPaid();
        payment.Commit();
    }
    NumberSaleReceipt(pay, balance);
}

// The program's key allocator on the file: the counter goes up on the
// connection it is asked on, and the key is the value before.
int drawKey(sqlite3* db, const char* column)
{
    const QByteArray sql = QByteArray("update SysPara set ") + column + " = " + column + " + 1 returning " + column;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    const int value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return value - 1;
}

void exec(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", error, qPrintable(sql));
        sqlite3_free(error);
    }
}

// The household's balance row read inside the payment's and the receipt's
// transactions, as CCliBalanceList::LoadHeld reads it (every column stepped).
double readBalanceRow(sqlite3* db, const QString& client)
{
    const QByteArray sql = QStringLiteral("select * from CliBalance where ClientNo = '%1'").arg(client).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    double balance = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            if (std::strcmp(sqlite3_column_name(stmt, i), "ThisBalance") == 0)
                balance = sqlite3_column_double(stmt, i);
            else
                sqlite3_column_text(stmt, i);
    sqlite3_finalize(stmt);
    return balance;
}

// THE FEE STATEMENTS, the peer's only ones: the pending row takes its fees
// as KvClaimFeeForSale does (a fee held by no sale only), and the
// confirmation links them as KvLinkFeeToSale does (what LinkFeesToSale runs
// for a quota fee read held by no sale); they change with those.
void claimFeesRaw(sqlite3* db, int wrtIndex, int firstFee)
{
    for (int f = 0; f < 2; ++f)
        exec(db, QStringLiteral("update FixFee set WrtNum = 2, FinalFee = 5.000000, WrtIndex = %1 where FeeIndex = %2 "
                                "and (WrtIndex is null or WrtIndex <= 0)")
                     .arg(wrtIndex)
                     .arg(firstFee + f));
}

void linkFeesRaw(sqlite3* db, int wrtIndex, int firstFee)
{
    for (int f = 0; f < 2; ++f)
        exec(db,
             QStringLiteral("update FixFee set WrtIndex = %1 where FeeIndex = %2 and (WrtIndex = %1 or (WrtIndex is "
                            "null or WrtIndex <= 0))")
                 .arg(wrtIndex)
                 .arg(firstFee + f));
}

// The same statements in the same transactions, stepped raw: the pending
// row with its key and its shares' keys drawn inside its transaction, as the
// program draws them on the file; the confirmation; the payment on the
// balance row read again; the receipt number on the balance row read again.
// Every transaction begins as the program's do (BEGIN IMMEDIATE). The card
// image changes only where it holds `image`, as the card read read it.
struct RawImage
{
    int wrtIndex = -1;
    int wrtNum = -1;
    int wrtValue = 0;
};
// CDate(text) on the raw connection, as the program's engine defines it: the
// statements the raw way takes from the program's use it.
void rawCDate(sqlite3_context* context, int /*argc*/, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray text =
        KvDateText(KvParseDateText(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])))))
            .toUtf8();
    sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void execAll(sqlite3* db, const std::vector<QByteArray>& statements)
{
    for (const QByteArray& sql : statements) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", error, sql.constData());
            sqlite3_free(error);
        }
    }
}

void saleRaw(sqlite3* db, int run, int feeIndex, const RawImage& image, const SaleLookups& lookups)
{
    const int user = 1 + (run * 7919) % kUsers;
    const QString meter = meterOf(user);
    const QString client = clientOf(user);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    execAll(db, lookups.unpaid);
    exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    const int wrtIndex = drawKey(db, "WrtIndex") + 100000000;
    exec(db, QStringLiteral("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtValue, LimitValue, AlarmShold, "
                            "CloseShold, WrtNum, TotalMul, BuyValue, FreeValue, AccuBuy, AccuUse, AccuRemain, LWaste, "
                            "TWaste, Price, Fee, PrePay, SubFee, FixFee, OpMode, State, OperatorNo, WrtTime) "
                            "values(%1, '%2', %3, 100, '800', 30, 20, 2, 1, 100, 0, 250, 0.000000, 150.000000, "
                            "0.000000, 0.000000, 0.520000, 52.000000, 0.000000, 0.000000, 10.000000, '正常充值', "
                            "'待写', 'g1', '%4')")
                 .arg(wrtIndex)
                 .arg(meter)
                 .arg(user)
                 .arg(now));
    for (int share = 0; share < 2; ++share)
        exec(db, QStringLiteral("insert into WrtPrice(WrtPriceIndex, WrtIndex, PriceIndex, PricePercent) "
                                "values(%1, %2, %3, %4)")
                     .arg(drawKey(db, "WrtPriceIndex") + 100000000)
                     .arg(wrtIndex)
                     .arg(share ? 3 : 1)
                     .arg(share ? 20 : 80));
    execAll(db, lookups.release);
    claimFeesRaw(db, wrtIndex, feeIndex);
    exec(db, QStringLiteral("COMMIT"));

    exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    exec(
        db,
        QStringLiteral("update WrtRecord set State = '写卡成功' where WrtIndex = %1 and State = '待写'").arg(wrtIndex));
    exec(db, QStringLiteral("update PreLastWrt set WrtIndex = %1, WrtNum = 2, WrtValue = 100, LimitValue = '800', "
                            "AlarmShold = 30, CloseShold = 20, AccuBuy = 250, AccuUse = 0.000000, "
                            "AccuRemain = 150.000000, OpMode = '正常充值', WrtTime = '%2' where MeterNo = '%3' and "
                            "WrtIndex = %4 and WrtNum = %5 and WrtValue = %6")
                 .arg(wrtIndex)
                 .arg(now, meter)
                 .arg(image.wrtIndex)
                 .arg(image.wrtNum)
                 .arg(image.wrtValue));
    linkFeesRaw(db, wrtIndex, feeIndex);
    exec(db, QStringLiteral("COMMIT"));

    exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    const double lastBalance = readBalanceRow(db, client);
    const int payIndex = drawKey(db, "PayIndex") + 100000000;
    exec(db, QStringLiteral("insert into ClientPay(PayIndex, WrtIndex, WrtNum, TotFee, RealPay, PayMode, ThisBalance, "
                            "LastBalance, InvoiceNo, State) values(%1, %2, 2, 62.000000, 62.000000, '现金', "
                            "0.000000, %3, '', '正常')")
                 .arg(payIndex)
                 .arg(wrtIndex)
                 .arg(QString::asprintf("%f", lastBalance)));
    exec(db, QStringLiteral("update CliBalance set PayIndex = %1, WrtNum = 2, TotFee = 62.000000, "
                            "RealPay = 62.000000, PayMode = '现金', ThisBalance = 0.000000, LastBalance = %2, "
                            "InvoiceNo = '' where ClientNo = '%3'")
                 .arg(payIndex)
                 .arg(QString::asprintf("%f", lastBalance), client));
    exec(
        db,
        QStringLiteral("update WrtRecord set State = '收讫' where WrtIndex = %1 and State = '写卡成功'").arg(wrtIndex));
    exec(db, QStringLiteral("COMMIT"));

    exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    readBalanceRow(db, client);
    const QString number = QString::asprintf("%08d", drawKey(db, "InvoiceNo"));
    exec(db, QStringLiteral("update ClientPay set InvoiceNo = '%1' where PayIndex = %2 and (InvoiceNo is null or "
                            "InvoiceNo = '')")
                 .arg(number)
                 .arg(payIndex));
    exec(db, QStringLiteral("update CliBalance set InvoiceNo = '%1' where ClientNo = '%2' and PayIndex = %3")
                 .arg(number, client)
                 .arg(payIndex));
    exec(db, QStringLiteral("COMMIT"));
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[static_cast<size_t>(q * (ms.size() - 1))]; };
    std::printf("%-22s p50 %6.2f ms   p99 %6.2f ms   max %6.2f ms\n", what, at(0.5), at(0.99), ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --trace: one sale each way, every statement printed, nothing timed.
    const QStringList arguments = app.arguments();
    const bool trace = arguments.contains(QStringLiteral("--trace"));
    const qsizetype runsAt = arguments.indexOf(QStringLiteral("--runs"));
    const int asked = runsAt > 0 && runsAt + 1 < arguments.size() ? arguments.at(runsAt + 1).toInt() : kRuns;
    const int runs = trace ? 1 : std::clamp(asked, 1, kRuns);
    if (!QFile::exists(cachePath()))
        buildCache();

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/sale_write_run");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/work"));
    SetAppDirectory(folder);
    QFile::copy(cachePath(), GetLocalDatabasePath());
    {
        sqlite3* db = nullptr;
        sqlite3_open(GetLocalDatabasePath().toUtf8().constData(), &db);
        addFees(db);
        if (arguments.contains(QStringLiteral("--without-fee-indexes")))
            sqlite3_exec(db, "drop index OtherItemSale; drop index ManItemSale; drop index ManualFeeSale;", nullptr,
                         nullptr, nullptr);
        sqlite3_close(db);
    }
    GetLocalDatabase()->Open(0, GetLocalConnectString());
    GetCurrentOperator()->SetOperatorNo(QStringLiteral("g1"));

    CFixFeeList fees;
    fees.Load(QStringLiteral("select * from FixFee where FeeIndex <= %1 order by FeeIndex").arg(4 * kRuns));
    // Each sale's household and meter image as the card read loaded them.
    std::vector<CCliBalance> balances(runs);
    std::vector<CPreLastWrt> images(runs);
    for (int run = 0; run < runs; ++run) {
        CCliBalanceList list;
        if (const CCliBalance* found = list.LoadByClientNo(clientOf(1 + (run * 7919) % kUsers)))
            balances[run] = *found;
        balances[run].SetState(CKvPersistance::StateStored);
        CPreLastWrtList imageList;
        if (const CPreLastWrt* found = imageList.LoadByMeterNo(meterOf(1 + (run * 7919) % kUsers)))
            images[run] = *found;
        else
            images[run].SetMeterNo(meterOf(1 + (run * 7919) % kUsers));
        images[run].SetState(CKvPersistance::StateStored);
    }
    // The raw connection runs with the program's settings (CSqliteEngine).
    sqlite3* raw = nullptr;
    sqlite3_open(GetLocalDatabasePath().toUtf8().constData(), &raw);
    sqlite3_busy_timeout(raw, 5000);
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(raw, "CDate", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, rawCDate, nullptr, nullptr,
                               nullptr);
    auto* engine = dynamic_cast<CSqliteEngine*>(GetMainDatabase()->GetEngine());
    g_printStatements = trace;
    if (engine)
        sqlite3_trace_v2(engine->handle(), SQLITE_TRACE_STMT, keepStatement, const_cast<char*>("record classes"));
    if (trace)
        sqlite3_trace_v2(raw, SQLITE_TRACE_STMT, printStatement, const_cast<char*>("raw"));

    // The two ways take turns, so that both meet the same file and the same
    // load of the machine.
    std::vector<double> records;
    std::vector<double> raws;
    QElapsedTimer timer;
    try {
        for (int run = 0; run < runs; ++run) {
            SaleLookups lookups;
            timer.start();
            saleThroughRecords(run, balances[run], images[run], *fees.At(2 * run), *fees.At(2 * run + 1), lookups);
            records.push_back(timer.nsecsElapsed() / 1e6);
            // The raw way's card read: the image the sale above left.
            const RawImage image{images[run].GetWrtIndex(), images[run].GetWrtNum(), images[run].GetWrtValue()};
            timer.start();
            saleRaw(raw, run, 2 * kRuns + 2 * run + 1, image, lookups);
            raws.push_back(timer.nsecsElapsed() / 1e6);
        }
    } catch (const CKvException& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    sqlite3_close(raw);
    if (engine)
        sqlite3_trace_v2(engine->handle(), 0, nullptr, nullptr);

    if (!trace) {
        std::printf("%d sales on %d users and %d sales, fee tables of %d rows%s, WAL, synchronous=FULL\n", runs, kUsers,
                    kSales, kFeeRows,
                    arguments.contains(QStringLiteral("--without-fee-indexes")) ? " without the indexes by sale" : "");
        report("record classes", records);
        report("raw SQLite", raws);
        std::sort(records.begin(), records.end());
        std::sort(raws.begin(), raws.end());
        const auto at = [](const std::vector<double>& ms, double q) {
            return ms[static_cast<size_t>(q * (ms.size() - 1))];
        };
        std::printf("record classes / raw    p50 %5.2f          p99 %5.2f\n", at(records, 0.5) / at(raws, 0.5),
                    at(records, 0.99) / at(raws, 0.99));
    }
    ReleaseProcessObjects();
    QDir(folder).removeRecursively();
    return 0;
}
