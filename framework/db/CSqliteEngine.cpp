#include "CSqliteEngine.h"

#include "CKvException.h"
#include "KvPeriodJoin.h"
#include "KvPlannerStatistics.h"
#include "KvSql.h"
#include "KvSqlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <sqlite3.h>

namespace {

// CDate(text) of the Jet dialect: the canonical stored date text, so that text
// order is time order and a date equals the same day at midnight.
void cdateFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QDateTime dt = KvParseDateText(QString::fromUtf8(raw));
    if (!dt.isValid()) {
        sqlite3_result_error(ctx, "CDate: invalid date", -1);
        return;
    }
    const QByteArray text = KvDateText(dt).toUtf8();
    sqlite3_result_text(ctx, text.constData(), text.size(), SQLITE_TRANSIENT);
}

// Registers the Jet-dialect functions the program's SQL uses on a handle.
void registerDialect(sqlite3* db)
{
    sqlite3_create_function_v2(db, "CDate", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, cdateFunction, nullptr,
                               nullptr, nullptr);
}

// How long a statement waits for another program's lock on the file.
constexpr int kBusyWaitMs = 5000;
// A counter's file holds years of sales: 64 MB of pages keep the users,
// meters and prices a query joins to every sale in memory.
constexpr int kCacheKib = 65536;

// Opens a handle with the dialect registered; a failure throws the engine's message.
sqlite3* openHandle(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close(db);
        throw CKvException(CDbEngine::FailureText(CSqliteEngine::FailureReason(code), message));
    }
    registerDialect(db);
    return db;
}

// What SQLite's quick check finds wrong with the file of a handle (its
// first finding), empty when the file is sound.
QString quickCheckProblem(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    QString problem;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr) != SQLITE_OK) {
        problem = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const QString first = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            if (first != QLatin1String("ok"))
                problem = first.isEmpty() ? QStringLiteral("quick_check") : first;
        } else {
            problem = QString::fromUtf8(sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(stmt);
    return problem;
}

} // namespace

CSqliteEngine::CSqliteEngine(const QString& path) : m_path(path)
{
    if (!QFileInfo(path).isFile())
        throw CKvException(missingFileText(path));
    m_db = openHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    try {
        CDbResult ignored;
        query(QStringLiteral("PRAGMA journal_mode=WAL"), ignored);
        execute(QStringLiteral("PRAGMA synchronous=FULL"));
        execute(QStringLiteral("PRAGMA cache_size=-%1").arg(kCacheKib));
        // Reads go through a memory map large enough for years of a
        // counter's sales (a million sales take about 400 MB), which saves a
        // copy of every page a whole-file statistic reads.
        query(QStringLiteral("PRAGMA mmap_size=1073741824"), ignored);
        // Reads the schema, so that a file that is no database fails here.
        query(QStringLiteral("select count(*) from sqlite_master"), ignored);
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

CSqliteEngine::~CSqliteEngine()
{
    close();
}

void CSqliteEngine::close()
{
    if (m_db) {
        // Planner statistics that describe the file, gathered again only
        // where they no longer do (KvPlannerStatistics.h). A file that
        // cannot be written now keeps what it had.
        if (m_gatherStatistics && sqlite3_get_autocommit(m_db)) {
            sqlite3_busy_timeout(m_db, 0);
            KvPlannerStatistics::Gather(m_db);
        }
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

QString CSqliteEngine::FailureReason(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间已满，数据没有写入。请清理磁盘后重新操作。");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral(
                   "数据库文件正被另一个程序使用，本程序等待了%1秒仍不能使用它。请关闭使用它的程序后重新操作。")
            .arg(kBusyWaitMs / 1000);
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件或其所在的文件夹是只读的或不可更改，数据不能写入。请检查文件和文件夹的权限"
                              "和属性。");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return QStringLiteral("数据库文件或其所在的文件夹不能打开（只读或没有访问权限）。请检查文件和文件夹的权限。");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据库文件已损坏！请用最近一次完好的备份恢复数据。");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件时发生磁盘错误，请检查磁盘。");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据与数据库中已有的记录冲突（如编号重复）或不合数据库的规则，没有写入。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足，本次操作没有完成。请关闭其他程序后重新操作。");
    default:
        return QString();
    }
}

QString CSqliteEngine::fileFailureReason(int code, int systemError) const
{
    // The file, its log or its shared-memory file, whichever cannot be written.
    const auto unwritable = [this]() -> QString {
        for (const QString& file : {m_path, m_path + QStringLiteral("-wal"), m_path + QStringLiteral("-shm")}) {
            const QFileInfo info(file);
            if (info.exists() && !info.isWritable())
                return file;
        }
        return QString();
    };
    QString named;
    if ((code & 0xff) == SQLITE_READONLY) {
        named = unwritable();
        if (named.isEmpty())
            named = m_path;
    } else if ((code & 0xff) == SQLITE_IOERR) {
        // A write the system refused (a file made immutable or read-only
        // while open, a file system mounted read-only) fails as a disk
        // error: it is a file that cannot be written, not a faulty disk.
        named = unwritable();
        if (named.isEmpty() && (systemError == EPERM || systemError == EACCES || systemError == EROFS))
            named = m_path;
    }
    if (named.isEmpty())
        return FailureReason(code);
    return FailureReason(SQLITE_READONLY) + QStringLiteral("文件：%1").arg(QDir::toNativeSeparators(named));
}

QString CSqliteEngine::missingFileText(const QString& path)
{
    return QStringLiteral("数据库文件不存在: %1").arg(QDir::toNativeSeparators(path));
}

bool CSqliteEngine::IsToldFailure(const QString& failureText)
{
    if (failureText.startsWith(missingFileText(QString())))
        return true;
    for (int code :
         {SQLITE_FULL, SQLITE_BUSY, SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_CORRUPT, SQLITE_IOERR, SQLITE_NOMEM})
        if (failureText.startsWith(FailureReason(code)))
            return true;
    return false;
}

bool CSqliteEngine::lockWaitIn(const QString& failureText) const
{
    return failureText.contains(FailureReason(SQLITE_BUSY));
}

void CSqliteEngine::fail(sqlite3_stmt* stmt) const
{
    // The message and its code are read before the statement is finalised, which may replace them.
    if (!m_db) {
        sqlite3_finalize(stmt);
        throw CKvException(QStringLiteral("database is closed"));
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    const int code = sqlite3_extended_errcode(m_db);
    const int systemError = sqlite3_system_errno(m_db);
    sqlite3_finalize(stmt);
    throw CKvException(toldFailure(fileFailureReason(code, systemError), message,
                                   (code & 0xff) == SQLITE_CONSTRAINT ? ReasonReach::WithoutCallersWords
                                                                      : ReasonReach::BehindCallersWords));
}

sqlite3_stmt* CSqliteEngine::prepareSingle(const QByteArray& text) const
{
    // A text is one statement: anything after it but blanks, comments and a
    // closing ';' is refused before the first statement runs, so that text
    // joined into a statement can never add a statement of its own.
    const char* end = text.constData() + text.size();
    const char* tail = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &stmt, &tail) != SQLITE_OK)
        fail();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &next, &tail);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) {
            sqlite3_finalize(stmt);
            throw CKvException(QStringLiteral("一次只能执行一条Sql语句"));
        }
    }
    return stmt;
}

int CSqliteEngine::execute(const QString& sql)
{
    if (!m_db)
        fail();
    sqlite3_stmt* stmt = prepareSingle(sql.toUtf8());
    if (!stmt)
        return 0; // only blanks or comments
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(stmt);
    const int changed = sqlite3_changes(m_db);
    sqlite3_finalize(stmt);
    return changed;
}

int CSqliteEngine::executeForRows(const QString& sql, const CDbResult& rows)
{
    if (!m_db)
        fail();
    sqlite3_stmt* stmt = prepareSingle(sql.toUtf8());
    if (!stmt)
        return 0;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(stmt, sqlite3_finalize);
    const int columns = static_cast<int>(rows.columns.size());
    if (columns != sqlite3_bind_parameter_count(stmt))
        throw CKvException(QStringLiteral("Sql语句错误！"));
    int changed = 0;
    for (int row = 0; row < rows.rowCount; ++row) {
        for (int i = 0; i < columns; ++i) {
            const CDbResult::Cell& cell = rows.cell(row, i);
            switch (cell.type()) {
            case CDbResult::Integer:
                sqlite3_bind_int64(stmt, i + 1, cell.integer);
                break;
            case CDbResult::Real:
                sqlite3_bind_double(stmt, i + 1, cell.real);
                break;
            case CDbResult::Text: {
                // The result outlives the step: its bytes need no copy.
                const std::string_view bytes = rows.textBytes(cell);
                sqlite3_bind_text(stmt, i + 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
                break;
            }
            default:
                sqlite3_bind_null(stmt, i + 1);
                break;
            }
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            fail(statement.release());
        changed += sqlite3_changes(m_db);
        sqlite3_reset(stmt);
    }
    return changed;
}

void CSqliteEngine::executeScript(const QString& script)
{
    if (!m_db)
        fail();
    const QByteArray text = script.toUtf8();
    const char* tail = text.constData();
    const char* end = tail + text.size();
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &stmt, &tail) != SQLITE_OK)
            fail();
        if (!stmt)
            continue; // blanks, comments or a lone ';'
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            fail(stmt);
        sqlite3_finalize(stmt);
    }
}

namespace {

// The integer primary key of a table, when it is its only key column.
const char* const kRowidKeyOf = "union all select 1 from pragma_table_info(?1) t where t.pk = 1 "
                                "and t.name = ?2 collate nocase and upper(t.type) = 'INTEGER' "
                                "and (select count(*) from pragma_table_info(?1) where pk > 0) = 1";

// Whether a question about the schema, asked of a table (?1) and a column
// (?2), finds a row.
bool schemaHas(sqlite3* db, const QByteArray& question, const QString& table, const QString& column)
{
    if (!db)
        return false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, question.constData(), question.size(), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    const QByteArray t = table.toUtf8();
    const QByteArray c = column.toUtf8();
    sqlite3_bind_text(stmt, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, c.constData(), c.size(), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

} // namespace

bool CSqliteEngine::leadsIndex(const QString& table, const QString& column) const
{
    static const QByteArray question =
        QByteArray("select 1 from sqlite_master m, pragma_index_info(m.name) i where m.type = 'index' "
                   "and m.tbl_name = ?1 collate nocase and i.seqno = 0 and i.name = ?2 collate nocase ") +
        kRowidKeyOf;
    return schemaHas(m_db, question, table, column);
}

bool CSqliteEngine::isUniqueKey(const QString& table, const QString& column) const
{
    static const QByteArray question =
        QByteArray("select 1 from pragma_index_list(?1) l, pragma_index_info(l.name) i where l.\"unique\" = 1 "
                   "and i.name = ?2 collate nocase and (select count(*) from pragma_index_info(l.name)) = 1 ") +
        kRowidKeyOf;
    return schemaHas(m_db, question, table, column);
}

namespace {

// The integer the first column of a one-row question gives, or -1.
qint64 countOf(sqlite3* db, const QString& question)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = question.toUtf8();
    qint64 count = -1;
    if (sqlite3_prepare_v2(db, text.constData(), text.size(), &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return count;
}

// About the rows of a table, found in one search: its largest row number.
qint64 roughRowsOf(sqlite3* db, const QString& table)
{
    return countOf(db, QStringLiteral("select ifnull(max(rowid), 0) from ") + KvSqlQuotedName(table));
}

// About the rows of the largest of some tables, asked in one statement.
qint64 roughRowsOfLargest(sqlite3* db, const QStringList& tables)
{
    if (tables.size() < 2)
        return tables.isEmpty() ? 0 : roughRowsOf(db, tables.first());
    QStringList each;
    for (const QString& table : tables)
        each << QStringLiteral("(select ifnull(max(rowid), 0) from %1)").arg(KvSqlQuotedName(table));
    return countOf(db, QStringLiteral("select max(") + each.join(QStringLiteral(", ")) + u')');
}

// A statement with the text of its string literals left out: statements of
// one shape (the same tables, terms and order, for another day or user) read
// the same tables once.
QString shapeOf(const QString& sql)
{
    const QVector<int> depth = KvSqlNesting(sql);
    QString shape;
    shape.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size(); ++i)
        if (depth[i] >= 0 || (i > 0 && depth[i - 1] >= 0))
            shape += sql.at(i); // outside a literal, or the quote that opens one
    return shape;
}

} // namespace

bool CSqliteEngine::readingOncePays(const KvLead& lead, const QStringList& onceTables) const
{
    // A lead read whole reaches every sale.
    if (lead.narrowing.isEmpty())
        return true;
    // Reading the tables a sale refers to once costs about what finding them
    // again for as many sales as the largest of them has rows does: a day's
    // or a meter's few sales find theirs one by one, as written.
    const qint64 rows = roughRowsOfLargest(m_db, onceTables);
    if (rows <= 0)
        return false;
    const qint64 reached = countOf(m_db, QStringLiteral("select count(*) from (select 1 from %1 %2 where %3 limit %4)")
                                             .arg(KvSqlQuotedName(lead.table), lead.alias, lead.narrowing)
                                             .arg(rows));
    return reached >= rows;
}

bool CSqliteEngine::fewHouseholds(const KvLead& lead) const
{
    // A fiftieth of the households holds about a fiftieth of the sales:
    // found through their meters, those cost less than reading every sale.
    const qint64 rows = roughRowsOf(m_db, lead.householdTable);
    const qint64 limit = rows / 50 + 1;
    const qint64 found =
        countOf(m_db, QStringLiteral("select count(*) from (select 1 from %1 %2 where %3 limit %4)")
                          .arg(KvSqlQuotedName(lead.householdTable), lead.householdAlias, lead.householdTerms)
                          .arg(limit));
    return found >= 0 && found < limit;
}

bool CSqliteEngine::rememberedAnswer(QHash<QString, bool>& answers,
                                     bool (CSqliteEngine::*question)(const QString&, const QString&) const,
                                     const QString& table, const QString& column) const
{
    const QString key = table.toLower() + u'.' + column.toLower();
    const auto known = answers.constFind(key);
    if (known != answers.constEnd())
        return known.value();
    const bool answer = (this->*question)(table, column);
    answers.insert(key, answer);
    return answer;
}

QString CSqliteEngine::adaptQuery(const QString& sql) const
{
    // A statement asks the schema a few dozen questions: their answers are
    // kept until the schema changes.
    const qint64 version = m_db ? countOf(m_db, QStringLiteral("PRAGMA schema_version")) : -1;
    if (version != m_answersSchemaVersion) {
        m_leadsIndexAnswers.clear();
        m_uniqueKeyAnswers.clear();
        m_onceTablesByShape.clear();
        m_answersSchemaVersion = version;
    }
    const auto indexed = [this](const QString& table, const QString& column) {
        return rememberedAnswer(m_leadsIndexAnswers, &CSqliteEngine::leadsIndex, table, column);
    };
    const auto unique = [this](const QString& table, const QString& column) {
        return rememberedAnswer(m_uniqueKeyAnswers, &CSqliteEngine::isUniqueKey, table, column);
    };
    KvLead lead;
    const QString led = KvLeadingTableFirst(sql, indexed, &lead);
    if (led == sql)
        return sql;
    if (m_db && !lead.householdAlias.isEmpty() && fewHouseholds(lead)) {
        const QString byHouseholds = KvLeadingTableFirst(sql, indexed, nullptr, lead.householdAlias);
        if (byHouseholds != sql)
            return byHouseholds;
    }
    if (!m_db)
        return led;
    // Whether reading once pays is asked before the rewriting, where a
    // statement of the same shape told which tables it reads once: a day's
    // few sales then cost no rewriting they would not run.
    const QString shape = shapeOf(led);
    const auto known = m_onceTablesByShape.constFind(shape);
    const bool shapeKnown = known != m_onceTablesByShape.constEnd();
    if (shapeKnown && (known->isEmpty() || !readingOncePays(lead, *known)))
        return led;
    QStringList onceTables;
    const QString once = KvDimensionTablesOnce(led, unique, KvOnceForm::Materialized, &onceTables);
    if (once == led)
        onceTables.clear();
    if (m_onceTablesByShape.size() >= kShapesKept)
        m_onceTablesByShape.clear();
    m_onceTablesByShape.insert(shape, onceTables);
    if (once == led || (!shapeKnown && !readingOncePays(lead, onceTables)))
        return led;
    // A column the statement names without its table cannot be told apart
    // from the outside: should the rewritten text not prepare, the statement
    // runs as led.
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = once.toUtf8();
    const bool prepares = sqlite3_prepare_v2(m_db, text.constData(), text.size(), &stmt, nullptr) == SQLITE_OK;
    sqlite3_finalize(stmt);
    return prepares ? once : led;
}

void CSqliteEngine::query(const QString& sql, CDbResult& result)
{
    step(sql, result, 0, nullptr);
}

void CSqliteEngine::queryBlocks(const QString& sql, int rowsPerBlock,
                                const std::function<void(CDbResult& block)>& eachBlock)
{
    CDbResult block;
    step(sql, block, std::max(1, rowsPerBlock), &eachBlock);
}

void CSqliteEngine::step(const QString& sql, CDbResult& result, int rowsPerBlock,
                         const std::function<void(CDbResult& block)>* eachBlock)
{
    result.clear();
    if (!m_db)
        fail();
    sqlite3_stmt* stmt = prepareSingle(adaptQuery(sql).toUtf8());
    if (!stmt)
        return;
    // Finalized however the rows end, a caller's exception included.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(stmt, sqlite3_finalize);
    const int columnCount = sqlite3_column_count(stmt);
    for (int i = 0; i < columnCount; ++i)
        result.columns << QString::fromUtf8(sqlite3_column_name(stmt, i));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < columnCount; ++i) {
            // One connection is used from one thread only, so the unprotected
            // value may be read directly (cheaper than the column_* calls).
            sqlite3_value* value = sqlite3_column_value(stmt, i);
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                result.appendInteger(sqlite3_value_int64(value));
                break;
            case SQLITE_FLOAT:
                result.appendReal(sqlite3_value_double(value));
                break;
            case SQLITE_NULL:
                result.appendNull();
                break;
            default: {
                const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(value));
                result.appendText(raw, sqlite3_value_bytes(value));
                break;
            }
            }
        }
        ++result.rowCount;
        if (eachBlock && result.rowCount == rowsPerBlock) {
            const QStringList columns = result.columns;
            (*eachBlock)(result);
            result.clearRows();
            result.columns = columns;
        }
    }
    if (rc != SQLITE_DONE) {
        result.clear();
        fail(statement.release());
    }
    if (eachBlock && result.rowCount > 0)
        (*eachBlock)(result);
}

void CSqliteEngine::begin(int level)
{
    // The outermost transaction takes the write lock at once, so that a
    // read-then-write group cannot be refused half way through.
    execute(level <= 1 ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT %1").arg(SavepointName(level)));
}

void CSqliteEngine::commit(int level)
{
    execute(level <= 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT %1").arg(SavepointName(level)));
}

void CSqliteEngine::setSortMemory(int kib)
{
    // SQLite lets a sort hold as much as the page cache (64 MB); the two are
    // set together.
    execute(QStringLiteral("PRAGMA cache_size=-%1").arg(kib > 0 ? kib : kCacheKib));
}

void CSqliteEngine::setProgressHandler(std::function<void()> handler)
{
    m_progress = std::move(handler);
    if (!m_db)
        return;
    if (!m_progress) {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
        return;
    }
    // About every millisecond of a long statement; the handler itself says
    // how often it acts. Returning 0 lets the statement go on.
    sqlite3_progress_handler(
        m_db, 20000,
        [](void* self) {
            static_cast<CSqliteEngine*>(self)->m_progress();
            return 0;
        },
        this);
    // And as each statement starts: a command of many short statements (a
    // list that looks something up for each of its rows) never reaches the
    // count above in any one of them.
    sqlite3_trace_v2(
        m_db, SQLITE_TRACE_STMT,
        [](unsigned, void* self, void*, void*) {
            static_cast<CSqliteEngine*>(self)->m_progress();
            return 0;
        },
        this);
}

bool CSqliteEngine::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void CSqliteEngine::createFile(const QString& path, const QString& script)
{
    if (QFileInfo::exists(path))
        throw CKvException(QStringLiteral("数据库文件已存在: %1").arg(path));
    sqlite3* db = openHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    char* error = nullptr;
    const QByteArray body =
        (QStringLiteral("PRAGMA journal_mode=WAL;\nBEGIN;\n") + script + QStringLiteral("\nCOMMIT;")).toUtf8();
    if (sqlite3_exec(db, body.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "schema script failed");
        sqlite3_free(error);
        sqlite3_close(db);
        QFile::remove(path);
        throw CKvException(message);
    }
    sqlite3_close(db);
}

namespace {

// Copies the database of `source` into the new file `targetPath` through
// SQLite's online backup (a consistent image, pages of the write-ahead log
// included), then checks the copy; throws the reason of a failure.
// `checked`: the copy is checked as a backup is before anybody trusts it; a
// copy kept as the evidence of what a restore replaced is kept as it is,
// damaged pages and all (a damaged file is what a restore mends).
void copyDatabaseInto(sqlite3* source, const QString& targetPath, bool checked = true)
{
    // A copy that cannot be written is the target's fault, not the database
    // file's: it is told in those words.
    const auto targetFailure = [](int code, const QString& message) {
        switch (code & 0xff) {
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return CDbEngine::FailureText(
                QStringLiteral("不能写入备份文件（文件夹不存在、只读或没有访问权限）。请另选位置。"), message);
        default:
            return CDbEngine::FailureText(CSqliteEngine::FailureReason(code), message);
        }
    };
    sqlite3* target = nullptr;
    const QByteArray name = targetPath.toUtf8();
    if (sqlite3_open_v2(name.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString message = target ? QString::fromUtf8(sqlite3_errmsg(target)) : QStringLiteral("out of memory");
        const int code = target ? sqlite3_extended_errcode(target) : SQLITE_NOMEM;
        sqlite3_close(target);
        throw CKvException(targetFailure(code, message));
    }
    registerDialect(target);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    const int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
    if (backup)
        sqlite3_backup_finish(backup);
    // A failure of the step is told by the target's handle (a full disk) or,
    // where the source failed (a lock, a damaged page), by its code alone.
    const int targetCode = sqlite3_extended_errcode(target);
    const int code = targetCode != SQLITE_OK ? targetCode : rc;
    const QString message = QString::fromUtf8(targetCode != SQLITE_OK ? sqlite3_errmsg(target) : sqlite3_errstr(rc));
    if (rc != SQLITE_DONE) {
        sqlite3_close(target);
        throw CKvException(targetFailure(code, message));
    }
    // The online backup copies pages as they are: a page the file has lost
    // is copied lost. The copy is checked before anybody trusts it.
    const QString damage = checked ? quickCheckProblem(target) : QString();
    sqlite3_close(target);
    if (!damage.isEmpty())
        throw CKvException(CDbEngine::FailureText(CSqliteEngine::FailureReason(SQLITE_CORRUPT), damage));
}

int pageSizeOf(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    int size = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        size = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return size;
}

} // namespace

void CSqliteEngine::backupTo(const QString& targetPath)
{
    if (!m_db)
        fail();
    copyDatabaseInto(m_db, targetPath);
}

void CSqliteEngine::restoreFrom(const QString& sourcePath, const QString& keptPath,
                                const std::function<void()>& beforeCommit)
{
    if (!m_db)
        fail();
    using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
    const Handle source(openHandle(sourcePath, SQLITE_OPEN_READWRITE), &sqlite3_close);
    // Pages are copied as they are, and a file in WAL mode takes pages of
    // its own size only: a copy of another page size is rebuilt in this one.
    const int pageSize = pageSizeOf(m_db);
    if (pageSizeOf(source.get()) != pageSize) {
        const QByteArray rebuild =
            QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA page_size=%1; VACUUM;").arg(pageSize).toUtf8();
        if (sqlite3_exec(source.get(), rebuild.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw CKvException(
                FailureText(FailureReason(sqlite3_extended_errcode(source.get())), sqlite3_errmsg(source.get())));
    }
    sqlite3_backup* restore = sqlite3_backup_init(m_db, "main", source.get(), "main");
    if (!restore)
        fail();
    // The first step copies nothing: it takes the file's write lock (waiting
    // for another program's write as any statement does) and keeps it to the
    // end, so that the copy kept below is exactly what the restore replaces.
    int rc = sqlite3_backup_step(restore, 0);
    if (rc == SQLITE_OK) {
        try {
            const Handle reader(openHandle(m_path, SQLITE_OPEN_READWRITE), &sqlite3_close);
            sqlite3_busy_timeout(reader.get(), kBusyWaitMs);
            copyDatabaseInto(reader.get(), keptPath, false);
            if (beforeCommit)
                beforeCommit();
        } catch (...) {
            sqlite3_backup_finish(restore);
            // Nothing was replaced: the copy of what stays is no evidence.
            QFile::remove(keptPath);
            QFile::remove(keptPath + QStringLiteral("-journal"));
            throw;
        }
        rc = sqlite3_backup_step(restore, -1);
    }
    sqlite3_backup_finish(restore);
    if (rc != SQLITE_DONE) {
        // A failure of the restore's own step keeps the copy of the database
        // it was replacing (the caller names it).
        const int code = sqlite3_extended_errcode(m_db) != SQLITE_OK ? sqlite3_extended_errcode(m_db) : rc;
        const QString message = sqlite3_extended_errcode(m_db) != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                                                            : QString::fromUtf8(sqlite3_errstr(rc));
        throw CKvException(FailureText(FailureReason(code), message));
    }
}
