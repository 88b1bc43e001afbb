#include "CPgEngine.h"

#include "CKvException.h"
#include "KvPeriodJoin.h"
#include "KvServerConfig.h"
#include "KvSumsFirst.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>
#include <string_view>
#include <vector>

namespace {

// Type oids of the built-in types a result column may have.
constexpr Oid kBool = 16;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;
constexpr Oid kDate = 1082;
constexpr Oid kTimestamp = 1114;
constexpr Oid kTimestampTz = 1184;

enum class Kind
{
    Integer,
    Real,
    Date,
    Text
};

Kind kindOf(Oid type)
{
    switch (type) {
    case kBool:
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
        return Kind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return Kind::Real;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        return Kind::Date;
    default:
        return Kind::Text;
    }
}

// A date or time stamp as the server writes it (ISO: "2026-12-10",
// "2026-12-10 08:30:00[.ffffff][+zz]") in the canonical stored form.
void appendCanonicalDate(CDbResult& result, const char* value, int bytes)
{
    if (bytes >= 19) {
        const bool midnight = std::string_view(value + 10, 9) == " 00:00:00";
        result.appendText(value, midnight ? 10 : 19);
        return;
    }
    result.appendText(value, bytes);
}

// How long a connection may take to be made, in seconds.
constexpr int kConnectTimeoutSeconds = 10;

// Connects as PQconnectdbParams does, within kConnectTimeoutSeconds, but with
// the failures in the verbose form: only that carries the SQLSTATE of a
// connection the server refused (a wrong password, too many connections).
// The connection is returned whatever its state; null without memory.
pg_conn* connectVerbosely(const char* const* keys, const char* const* values)
{
    PGconn* conn = PQconnectStartParams(keys, values, 0);
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        return conn;
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kConnectTimeoutSeconds);
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break; // still connecting: the caller finds the connection not made
        pollfd socket{PQsocket(conn), static_cast<short>(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&socket, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0)
            polling = PQconnectPoll(conn);
    }
    return conn;
}

// The SQLSTATE in a verbose failure text of libpq ("FATAL:  28P01: …"), empty
// when it holds none.
QByteArray sqlstateIn(const QString& verboseText)
{
    static const QRegularExpression state(QStringLiteral(":  ([0-9A-Z]{5}): "));
    return state.match(verboseText).captured(1).toLatin1();
}

// A verbose failure text as the default form has it: without the SQLSTATE
// and the server's source location.
QString withoutVerboseParts(const QString& verboseText)
{
    static const QRegularExpression state(QStringLiteral("(:  )[0-9A-Z]{5}: "));
    static const QRegularExpression location(QStringLiteral("\\n?LOCATION:[^\\n]*"));
    return QString(verboseText).replace(state, QStringLiteral("\\1")).remove(location).trimmed();
}

} // namespace

QString CPgEngine::ConnectFailureReason(const QByteArray& sqlstate)
{
    // Refused at the connection, 55000 is a database closed to connections
    // (ALTER DATABASE … ALLOW_CONNECTIONS false); in a statement it means
    // other things.
    if (sqlstate == "55000")
        return QStringLiteral("业务数据库服务器上本软件的数据库目前不接受连接（服务器的管理员关闭了它的连接，如在维护"
                              "或恢复数据库时）。请稍后重试，或请服务器的管理员重新允许连接该数据库。");
    return FailureReason(sqlstate);
}

QString CPgEngine::FailureReason(const QByteArray& sqlstate)
{
    const QByteArray kind = sqlstate.left(2);
    if (kind == "28")
        return QStringLiteral(
            "业务数据库服务器拒绝了登录：登录名或密码不正确，或不允许本机用此登录名登录。请核对程序文件夹中 "
            "Quillmer.ini 的 [Server] 段的 Login 和 Password，或请服务器的管理员检查。");
    if (sqlstate == "53100")
        return QStringLiteral("业务数据库服务器的磁盘空间已满，数据没有写入。请服务器的管理员清理磁盘后重新操作。");
    if (sqlstate == "53200")
        return QStringLiteral(
            "业务数据库服务器内存不足，本次操作没有完成。请稍后重新操作，或请服务器的管理员检查服务器。");
    if (sqlstate == "53300")
        return QStringLiteral(
            "连接业务数据库服务器的工作站太多，服务器不再接受新的连接。请稍后重新操作，或请服务器的管理员"
            "增加允许的连接数。");
    if (kind == "53")
        return QStringLiteral("业务数据库服务器的资源（磁盘、内存或连接数）不足，本次操作没有完成。请服务器的管理员检查"
                              "服务器后重新操作。");
    if (sqlstate == "40P01")
        return QStringLiteral("本次操作与其他工作站的操作互相等待（死锁），服务器已撤销本次操作。请重新操作。");
    if (sqlstate == "40001")
        return QStringLiteral("本次操作与其他工作站的操作同时修改了相同的数据，服务器已撤销本次操作。请重新操作。");
    if (kind == "40")
        return QStringLiteral("业务数据库服务器撤销了本次操作。请重新操作。");
    if (sqlstate == "55P03")
        return QStringLiteral("等待其他工作站正在修改的数据超时，本次操作没有完成。请稍后重新操作。");
    if (sqlstate == "57014")
        return QStringLiteral("业务数据库服务器上的语句执行超时或被取消，本次操作没有完成。请稍后重新操作。");
    if (sqlstate == "57P01" || sqlstate == "57P02" || sqlstate == "57P03")
        return QStringLiteral("业务数据库服务器正在关闭、重新启动或尚未启动完成，本次操作没有完成。请稍后重新操作。");
    if (kind == "57")
        return QStringLiteral("业务数据库服务器的管理员中止了本次操作。请稍后重新操作。");
    if (sqlstate == "08001")
        return QStringLiteral("连接不上业务数据库服务器：服务器没有运行、服务器名称或端口不对，或网络不通。请检查"
                              "网络和服务器，核对服务器名称后重试。");
    if (kind == "08")
        return QStringLiteral("与业务数据库服务器的连接出错，本次操作没有完成。请检查网络和服务器后重新操作。");
    if (kind == "3D")
        return QStringLiteral("业务数据库服务器上没有本软件的数据库：服务器名称不对，或服务器的管理员尚未建立它。"
                              "请核对服务器名称，或请服务器的管理员建立数据库。");
    if (sqlstate == "22001")
        return QStringLiteral("数据太长，超出了数据库中该项允许的长度，没有写入。请缩短后重新操作。");
    if (sqlstate == "22003")
        return QStringLiteral("数值超出了数据库中该项允许的范围，没有写入。请核对数值后重新操作。");
    if (kind == "22")
        return QStringLiteral("数据不合数据库中该项的类型、格式或范围，本次操作没有完成。请核对数据后重新操作。");
    if (sqlstate == "25006")
        return QStringLiteral("业务数据库服务器只允许读取（只读事务，或备用服务器），数据没有写入。请服务器的管理员"
                              "检查服务器后重新操作。");
    if (kind == "25")
        return QStringLiteral(
            "本次操作所在的事务已不能执行它（如事务中前面的语句已失败），服务器没有执行。请重新操作。");
    if (kind == "23")
        return QStringLiteral("数据与数据库中已有的记录冲突（如编号重复）或不合数据库的规则，没有写入。");
    return QString();
}

QMap<QString, QString> CPgEngine::ConnectPairs(const QString& connectString)
{
    QMap<QString, QString> pairs;
    const int n = connectString.size();
    int i = 0;
    while (i < n) {
        const int eq = connectString.indexOf(u'=', i);
        const int semicolon = connectString.indexOf(u';', i);
        if (eq < 0 || (semicolon >= 0 && semicolon < eq)) {
            // A part without a value.
            if (semicolon < 0)
                break;
            i = semicolon + 1;
            continue;
        }
        const QString key = connectString.mid(i, eq - i).trimmed().toLower();
        int start = eq + 1;
        while (start < n && connectString[start] == u' ')
            ++start;
        QString value;
        if (start < n && connectString[start] == u'{') {
            // A braced value holds any character; "}}" stands for "}".
            int p = start + 1;
            while (p < n) {
                if (connectString[p] == u'}') {
                    if (p + 1 < n && connectString[p + 1] == u'}') {
                        value += u'}';
                        p += 2;
                        continue;
                    }
                    break;
                }
                value += connectString[p++];
            }
            const int end = connectString.indexOf(u';', p);
            i = end < 0 ? n : end + 1;
        } else {
            const int end = connectString.indexOf(u';', start);
            value = connectString.mid(start, end < 0 ? -1 : end - start).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!key.isEmpty())
            pairs.insert(key, value);
    }
    return pairs;
}

QMap<QString, QString> CPgEngine::LibpqParams(const QString& connectString)
{
    const QMap<QString, QString> pairs = ConnectPairs(connectString);
    QString server = pairs.value(QStringLiteral("server"));
    if (server.isEmpty())
        server = pairs.value(QStringLiteral("data source"));
    if (server.isEmpty())
        throw CKvException(QStringLiteral("the connection string names no server"));
    QMap<QString, QString> params;
    const KvServerAddress address = KvSplitServerName(server); // "host,port", "[fe80::1],5432"
    params.insert(QStringLiteral("host"), address.host);
    if (server.contains(u',')) // as before: "host," hands libpq an empty port
        params.insert(QStringLiteral("port"), address.port);
    const QString database = pairs.value(QStringLiteral("database"), pairs.value(QStringLiteral("initial catalog")));
    if (!database.isEmpty())
        params.insert(QStringLiteral("dbname"), database);
    // The login and its password come from the connection string alone: left
    // empty, libpq would take them from the environment (PGUSER, PGPASSWORD),
    // a password file or the name of the operating-system user.
    const QString user = pairs.value(QStringLiteral("uid"), pairs.value(QStringLiteral("user id")));
    const QString password = pairs.value(QStringLiteral("pwd"), pairs.value(QStringLiteral("password")));
    if (user.isEmpty() || password.isEmpty())
        throw CKvException(QStringLiteral("the connection string names no login or no password"));
    params.insert(QStringLiteral("user"), user);
    params.insert(QStringLiteral("password"), password);
    return params;
}

CPgEngine::CPgEngine(const QString& connectString) : m_connectString(connectString)
{
    QMap<QString, QString> params = LibpqParams(connectString);
    params.insert(QStringLiteral("passfile"), QStringLiteral("/dev/null"));
    params.insert(QStringLiteral("client_encoding"), QStringLiteral("UTF8"));
    // Taken by libpq where it connects again itself (reopen()).
    params.insert(QStringLiteral("connect_timeout"), QString::number(kConnectTimeoutSeconds));
    params.insert(QStringLiteral("application_name"), KvServerSessionName());
    // A statement gives up after the layer's command timeout of 120 seconds
    // (a lock another counter never releases fails instead of hanging). The
    // settings the dialect relies on are pinned once connected (pinSession):
    // settings sent from the environment (PGTZ, PGDATESTYLE) would override
    // these options.
    params.insert(QStringLiteral("options"), QStringLiteral("-c statement_timeout=120s"));
    std::vector<QByteArray> keys, values;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        keys.push_back(it.key().toUtf8());
        values.push_back(it.value().toUtf8());
    }
    std::vector<const char*> keyPtrs, valuePtrs;
    for (size_t i = 0; i < keys.size(); ++i) {
        keyPtrs.push_back(keys[i].constData());
        valuePtrs.push_back(values[i].constData());
    }
    keyPtrs.push_back(nullptr);
    valuePtrs.push_back(nullptr);
    m_conn = connectVerbosely(keyPtrs.data(), valuePtrs.data());
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        QString verbose =
            m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("out of memory");
        if (verbose.isEmpty())
            verbose = QStringLiteral("timeout expired");
        close();
        // A server that was never reached gives libpq's text without a code.
        QByteArray sqlstate = sqlstateIn(verbose);
        if (sqlstate.isEmpty())
            sqlstate = "08001";
        const QString text = FailureText(ConnectFailureReason(sqlstate), withoutVerboseParts(verbose));
        // A refused login is refused again at every try, whatever the
        // server's name: it is told as the server's refusal.
        if (sqlstate.startsWith("28"))
            throw CPgSessionRefused(text);
        throw CPgServerNotReached(text);
    }
    PQsetErrorVerbosity(m_conn, PQERRORS_DEFAULT);
    // The server's notices ("already exists, skipping") are not for the operator.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    try {
        pinSession();
    } catch (...) {
        close();
        throw;
    }
}

void CPgEngine::pinSession()
{
    // Whatever the server, the database or the environment set: dates read
    // back as "YYYY-MM-DD HH:MM:SS"; a backslash in a quoted text is an
    // ordinary character (the formatting helper doubles quotes only, so with
    // escapes on a text ending in a backslash would end its literal early);
    // and every counter's "now" is the server's own clock in the server's own
    // time zone (log_timezone: a client cannot change it), not the zone of
    // the counter's environment. Doubles come as their shortest exact text (a
    // database set to 0, the default before PostgreSQL 12, would give 15
    // digits, and a row read and saved again would lose its last ones).
    //
    // A sale relies on its transactions as well, whatever the server, the
    // database or the login set as their defaults: read committed (under
    // serializable, sales of different households that meet on the shared
    // parameter row fail), read-write (a read-only default lets the counter
    // start and fails every sale at its first key), and a lock waited for as
    // long as a statement may run (a lock time-out would fail a payment
    // waiting for another counter's payment of the household after its card
    // was written). A server that refuses them, or whose transactions stay
    // otherwise (a standby in recovery is read-only), is refused here with its
    // reason rather than failing a sale later.
    const auto refuse = [this](pg_result* result, const QString& reason) {
        PQclear(result);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw CKvException(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        throw CPgSessionRefused(
            QStringLiteral("业务数据库服务器不接受售电所需的会话设置（读已提交、可读写、不限锁等待），"
                           "本软件不能使用它！\n\n%1")
                .arg(reason));
    };
    pg_result* pinned = PQexec(m_conn, "select set_config('DateStyle', 'ISO, YMD', false), "
                                       "set_config('standard_conforming_strings', 'on', false), "
                                       "set_config('extra_float_digits', '3', false), "
                                       "set_config('TimeZone', current_setting('log_timezone'), false), "
                                       "set_config('default_transaction_isolation', 'read committed', false), "
                                       "set_config('default_transaction_read_only', 'off', false), "
                                       "set_config('lock_timeout', '0', false)");
    if (!pinned || PQresultStatus(pinned) != PGRES_TUPLES_OK)
        refuse(pinned, QString::fromUtf8(pinned ? PQresultErrorMessage(pinned) : PQerrorMessage(m_conn)).trimmed());
    PQclear(pinned);
    // What a transaction begun now gets.
    pg_result* effective =
        PQexec(m_conn, "select current_setting('transaction_isolation') || ', transaction_read_only = ' || "
                       "current_setting('transaction_read_only') || ', lock_timeout = ' || "
                       "current_setting('lock_timeout')");
    if (!effective || PQresultStatus(effective) != PGRES_TUPLES_OK || PQntuples(effective) != 1)
        refuse(effective,
               QString::fromUtf8(effective ? PQresultErrorMessage(effective) : PQerrorMessage(m_conn)).trimmed());
    const QString settings = QString::fromUtf8(PQgetvalue(effective, 0, 0));
    if (settings != QLatin1String("read committed, transaction_read_only = off, lock_timeout = 0"))
        refuse(effective, settings);
    PQclear(effective);
}

std::unique_ptr<CDbEngine> CPgEngine::openSibling() const
{
    return std::make_unique<CPgEngine>(m_connectString);
}

CPgEngine::~CPgEngine()
{
    close();
}

void CPgEngine::close()
{
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

bool CPgEngine::isOpen() const
{
    // A connection the server ended (restart, killed backend) counts as
    // closed, so that the next Open connects again.
    return m_conn != nullptr && PQstatus(m_conn) == CONNECTION_OK;
}

void CPgEngine::fail(pg_result* result) const
{
    QString message;
    QByteArray sqlstate;
    if (result && PQresultErrorMessage(result)[0] != '\0') {
        message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        sqlstate = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    } else if (m_conn) {
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    } else {
        message = QStringLiteral("database is closed");
    }
    PQclear(result);
    throw CKvException(
        toldFailure(FailureReason(sqlstate), message,
                    sqlstate.startsWith("23") ? ReasonReach::WithoutCallersWords : ReasonReach::BehindCallersWords));
}

pg_result* CPgEngine::checked(pg_result* result) const
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        fail(result);
    return result;
}

namespace {

// What the operator is told when the server cannot be reached; the driver's
// own text follows for whoever looks into it.
QString connectionLostText(const QString& driverText, bool transactionLost)
{
    const QString text =
        transactionLost
            ? QStringLiteral("与业务数据库的连接已断开，本次操作没有完成，已全部撤销。请检查网络和服务器后重新操作。")
            : QStringLiteral("连接业务数据库失败！请检查网络和服务器是否正常，然后重新操作。");
    return driverText.isEmpty() ? text : QStringLiteral("%1\n(%2)").arg(text, driverText);
}

bool succeeded(pg_result* result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
}

} // namespace

void CPgEngine::reopen()
{
    // Only the verbose form carries the SQLSTATE of a server that refuses the
    // new connection (too many connections, the database gone).
    PQsetErrorVerbosity(m_conn, PQERRORS_VERBOSE);
    PQreset(m_conn);
    PQsetErrorVerbosity(m_conn, PQERRORS_DEFAULT);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw CKvException(ReopenFailureText(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
    pinSession();
}

QString CPgEngine::ReopenFailureText(const QString& verboseText)
{
    // A server not reached (no code, or a broken connection) is told as a
    // lost server; one that answered with its refusal, by that refusal, as
    // the start-up tells it.
    const QByteArray sqlstate = sqlstateIn(verboseText);
    const QString reason = sqlstate.startsWith("08") ? QString() : ConnectFailureReason(sqlstate);
    const QString driverText = withoutVerboseParts(verboseText);
    if (reason.isEmpty())
        return connectionLostText(driverText, false);
    return QStringLiteral("连接业务数据库失败！") + FailureText(reason, driverText);
}

pg_result* CPgEngine::run(const QByteArray& text, bool single)
{
    if (!m_conn)
        fail(nullptr);
    const auto send = [&] {
        // The extended protocol takes exactly one statement: a text with a
        // second one is refused before anything of it runs, so text joined
        // into a statement can never add a statement of its own. The simple
        // protocol (scripts) runs every statement of the text in turn and
        // stops at the first failure.
        return single ? PQexecParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
                      : PQexec(m_conn, text.constData());
    };
    // A connection found broken holds no transaction any more (the caller
    // has been told when it broke): it is opened again first.
    if (PQstatus(m_conn) != CONNECTION_OK)
        reopen();
    const bool outsideTransaction = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    pg_result* result = send();
    if (succeeded(result) || PQstatus(m_conn) == CONNECTION_OK)
        return checked(result);
    // The server closed the connection (restart, ended session, network).
    const QString driverText = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    PQclear(result);
    // Inside a transaction the server has rolled it back with the
    // connection: the statements before this one are gone, so nothing may
    // go on as if they had run.
    if (!outsideTransaction)
        throw CKvException(connectionLostText(driverText, true));
    // On its own the statement is tried once more on a new connection.
    reopen();
    result = send();
    if (!succeeded(result) && PQstatus(m_conn) != CONNECTION_OK) {
        const QString again = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        PQclear(result);
        throw CKvException(connectionLostText(again, false));
    }
    return checked(result);
}

namespace {

// Whether a statement may change the tables or their indexes.
bool changesSchema(const QString& sql)
{
    static const QRegularExpression definition(QStringLiteral(R"(^\s*(create|drop|alter)\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    return definition.match(sql).hasMatch();
}

// Whether the server refused a statement's text (a name it does not know, a
// syntax or a feature it lacks), not the rows it met while running.
bool refusedText(pg_result* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state && (std::string_view(state).substr(0, 2) == "42" || std::string_view(state).substr(0, 2) == "0A");
}

} // namespace

const CPgEngine::Catalogue* CPgEngine::catalogue()
{
    if (m_catalogue)
        return &*m_catalogue;
    // Asked in a doomed transaction the question would fail like any statement.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        return nullptr;
    // The tables the statements name unqualified: those of the search path.
    // An expression index (no column first) or a partial one (not every row)
    // answers neither question.
    static const QByteArray indexes = "select lower(t.relname), lower(a.attname), i.indisunique and i.indnkeyatts = 1 "
                                      "from pg_index i join pg_class t on t.oid = i.indrelid "
                                      "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0] "
                                      "where i.indisvalid and i.indpred is null and pg_table_is_visible(t.oid) "
                                      "and t.relnamespace <> 'pg_catalog'::regnamespace";
    static const QByteArray integers =
        "select lower(t.relname), lower(a.attname) from pg_attribute a "
        "join pg_class t on t.oid = a.attrelid "
        "where a.atttypid in ('int2'::regtype, 'int4'::regtype) and a.attnum > 0 "
        "and not a.attisdropped and t.relkind in ('r', 'p', 'v', 'm') "
        "and pg_table_is_visible(t.oid) and t.relnamespace <> 'pg_catalog'::regnamespace";
    // Tables changed since they were made but never analysed: autovacuum
    // has not come round yet after a bulk load, or is turned off.
    static const QByteArray unanalysed = "select lower(t.relname), quote_ident(t.relname) from pg_stat_user_tables s "
                                         "join pg_class t on t.oid = s.relid where s.last_analyze is null "
                                         "and s.last_autoanalyze is null and s.n_mod_since_analyze > 0 "
                                         "and pg_table_is_visible(t.oid)";
    const auto keyOf = [](PGresult* rows, int r) {
        return QString::fromUtf8(PQgetvalue(rows, r, 0)) + u'.' + QString::fromUtf8(PQgetvalue(rows, r, 1));
    };
    Catalogue catalogue;
    PGresult* rows = run(indexes, true);
    for (int r = 0; r < PQntuples(rows); ++r) {
        catalogue.leading.insert(keyOf(rows, r));
        if (PQgetvalue(rows, r, 2)[0] == 't')
            catalogue.unique.insert(keyOf(rows, r));
    }
    PQclear(rows);
    rows = run(integers, true);
    for (int r = 0; r < PQntuples(rows); ++r)
        catalogue.smallIntegers.insert(keyOf(rows, r));
    PQclear(rows);
    rows = run(unanalysed, true);
    for (int r = 0; r < PQntuples(rows); ++r)
        catalogue.unanalysed.insert(QString::fromUtf8(PQgetvalue(rows, r, 0)),
                                    QString::fromUtf8(PQgetvalue(rows, r, 1)));
    PQclear(rows);
    m_catalogue = std::move(catalogue);
    return &*m_catalogue;
}

bool CPgEngine::leadsIndex(const QString& table, const QString& column)
{
    const Catalogue* known = catalogue();
    return known && known->leading.contains(table.toLower() + u'.' + column.toLower());
}

bool CPgEngine::isUniqueKey(const QString& table, const QString& column)
{
    const Catalogue* known = catalogue();
    return known && known->unique.contains(table.toLower() + u'.' + column.toLower());
}

bool CPgEngine::sumsToBigint(const QString& table, const QString& column)
{
    const Catalogue* known = catalogue();
    return known && known->smallIntegers.contains(table.toLower() + u'.' + column.toLower());
}

QString CPgEngine::adaptQuery(const QString& sql)
{
    const QString led = KvLeadingTableFirst(
        sql, [this](const QString& table, const QString& column) { return leadsIndex(table, column); });
    if (led == sql)
        return sql;
    // Only the reading once pays on the server: it plans a list of tables in
    // its own order whatever order the list is written in.
    const QString once = KvDimensionTablesOnce(
        led, [this](const QString& table, const QString& column) { return isUniqueKey(table, column); },
        KvOnceForm::Inlined);
    if (once == led)
        return sql;
    return KvSumsFirst(
        once, [this](const QString& table, const QString& column) { return isUniqueKey(table, column); },
        [this](const QString& table, const QString& column) { return sumsToBigint(table, column); });
}

QString CPgEngine::textToRun(const QString& sql)
{
    const QString adapted = adaptQuery(sql);
    if (adapted != sql)
        gatherStatisticsFor(sql);
    return adapted;
}

void CPgEngine::gatherStatisticsFor(const QString& sql)
{
    // Inside a transaction a failed analyse would doom the caller's work.
    if (!m_catalogue || m_catalogue->unanalysed.isEmpty() || !m_conn || PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return;
    static const QRegularExpression word(QStringLiteral("\\w+"));
    QSet<QString> words;
    for (auto it = word.globalMatch(sql); it.hasNext();)
        words.insert(it.next().captured().toLower());
    QStringList tables;
    for (auto it = m_catalogue->unanalysed.begin(); it != m_catalogue->unanalysed.end();) {
        if (words.contains(it.key())) {
            tables << it.value();
            it = m_catalogue->unanalysed.erase(it);
        } else {
            ++it;
        }
    }
    if (tables.isEmpty())
        return;
    // Statistics only make the plan: a table the login may not analyse (the
    // server warns and goes on) or any other failure leaves the statement to
    // run as it would have.
    PQclear(PQexec(m_conn, "analyze " + tables.join(QStringLiteral(", ")).toUtf8()));
}

pg_result* CPgEngine::runAdapted(const QByteArray& adapted, const QByteArray& written)
{
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        return run(written, true);
    // Inside a transaction a refused text would doom the caller's
    // transaction: the attempt runs under a savepoint of its own.
    const bool inTransaction = PQtransactionStatus(m_conn) != PQTRANS_IDLE;
    if (inTransaction)
        PQclear(run("SAVEPOINT kv_adapted", true));
    pg_result* result = PQexecParams(m_conn, adapted.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (succeeded(result)) {
        if (inTransaction)
            PQclear(run("RELEASE SAVEPOINT kv_adapted", true));
        return result;
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // As run() does: the statement is tried again on a new connection
        // outside a transaction; inside one, the operator is told.
        const QString driverText = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        PQclear(result);
        if (inTransaction)
            throw CKvException(connectionLostText(driverText, true));
        return run(written, true);
    }
    // An error of the rows (a timeout, a value out of range) would have met
    // the statement as written as well: it is the caller's, as is the doomed
    // transaction.
    if (!refusedText(result))
        fail(result);
    PQclear(result);
    if (inTransaction) {
        PQclear(run("ROLLBACK TO SAVEPOINT kv_adapted", true));
        PQclear(run("RELEASE SAVEPOINT kv_adapted", true));
    }
    return run(written, true);
}

int CPgEngine::execute(const QString& sql)
{
    if (changesSchema(sql))
        m_catalogue.reset();
    PGresult* result = run(sql.toUtf8(), true);
    const int changed = std::atoi(PQcmdTuples(result));
    PQclear(result);
    return changed;
}

void CPgEngine::executeScript(const QString& script)
{
    m_catalogue.reset();
    PQclear(run(script.toUtf8(), false));
}

namespace {

// The kinds of a result's columns; their names become the result's columns.
std::vector<Kind> readColumns(const PGresult* rows, CDbResult& result)
{
    const int columnCount = PQnfields(rows);
    std::vector<Kind> kinds;
    kinds.reserve(static_cast<size_t>(columnCount));
    for (int i = 0; i < columnCount; ++i) {
        result.columns << QString::fromUtf8(PQfname(rows, i));
        kinds.push_back(kindOf(PQftype(rows, i)));
    }
    return kinds;
}

// Appends row `r` of `rows` to the result in the embedded engine's form.
void appendRow(const PGresult* rows, int r, const std::vector<Kind>& kinds, CDbResult& result)
{
    const int columnCount = static_cast<int>(kinds.size());
    for (int i = 0; i < columnCount; ++i) {
        if (PQgetisnull(rows, r, i)) {
            result.appendNull();
            continue;
        }
        const char* value = PQgetvalue(rows, r, i);
        const int bytes = PQgetlength(rows, r, i);
        switch (kinds[static_cast<size_t>(i)]) {
        case Kind::Integer:
            if (value[0] == 't' || value[0] == 'f')
                result.appendInteger(value[0] == 't' ? 1 : 0);
            else
                result.appendInteger(std::strtoll(value, nullptr, 10));
            break;
        case Kind::Real: {
            // Not strtod: the program runs under the user's locale, whose
            // decimal separator may be a comma; the server writes a '.'.
            double number = 0;
            std::from_chars(value, value + bytes, number);
            result.appendReal(number);
            break;
        }
        case Kind::Date:
            appendCanonicalDate(result, value, bytes);
            break;
        case Kind::Text:
            result.appendText(value, bytes);
            break;
        }
    }
    ++result.rowCount;
}

} // namespace

void CPgEngine::query(const QString& sql, CDbResult& result)
{
    result.clear();
    // A text the rewrite got wrong (a column the statement names without its
    // table cannot be told apart from the outside) must not fail the
    // operator: the server refuses it and the statement runs as written.
    const QString adapted = textToRun(sql);
    PGresult* rows = adapted == sql ? run(sql.toUtf8(), true) : runAdapted(adapted.toUtf8(), sql.toUtf8());
    const std::vector<Kind> kinds = readColumns(rows, result);
    const int rowCount = PQntuples(rows);
    for (int r = 0; r < rowCount; ++r)
        appendRow(rows, r, kinds, result);
    PQclear(rows);
}

CPgEngine::StreamEnd CPgEngine::streamRows(const QByteArray& text, int rowsPerBlock,
                                           const std::function<void(CDbResult& block)>& eachBlock, bool mayBeRefused)
{
    if (!PQsendQueryParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
        if (PQstatus(m_conn) != CONNECTION_OK)
            return StreamEnd::Lost;
        fail(nullptr);
    }
    // One PGresult a row, freed as soon as its row is converted: the rows
    // held are those of the block, not the whole result.
    PQsetSingleRowMode(m_conn);
    using Rows = std::unique_ptr<PGresult, void (*)(PGresult*)>;
    CDbResult block;
    std::vector<Kind> kinds;
    bool described = false;
    bool anyRow = false;
    Rows failure(nullptr, PQclear);
    const auto handOn = [&] {
        const QStringList columns = block.columns;
        eachBlock(block);
        block.clearRows();
        block.columns = columns;
    };
    try {
        while (PGresult* next = PQgetResult(m_conn)) {
            Rows rows(next, PQclear);
            const ExecStatusType status = PQresultStatus(next);
            if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
                // After a failure the server sends nothing but the end of
                // the statement; the first failure is the one to report.
                if (!succeeded(next) && !failure)
                    failure = std::move(rows);
                continue;
            }
            if (!described) {
                kinds = readColumns(next, block);
                described = true;
            }
            const int rowCount = PQntuples(next);
            for (int r = 0; r < rowCount; ++r) {
                anyRow = true;
                appendRow(next, r, kinds, block);
                if (block.rowCount == rowsPerBlock)
                    handOn();
            }
        }
    } catch (...) {
        abandonStatement();
        throw;
    }
    if (failure) {
        if (PQstatus(m_conn) != CONNECTION_OK)
            return StreamEnd::Lost;
        // The server refuses a text before it produces a row.
        if (mayBeRefused && !anyRow && refusedText(failure.get()))
            return StreamEnd::Refused;
        // The rows after the last block handed on end with the statement.
        fail(failure.release());
    }
    if (block.rowCount > 0)
        handOn();
    return StreamEnd::Done;
}

void CPgEngine::abandonStatement()
{
    // Reading the rest of a long result could take as long as the statement
    // itself: the server is asked to stop it, and what it sent meanwhile is
    // read and dropped until the connection is ready for the next statement.
    if (PQstatus(m_conn) == CONNECTION_OK) {
        if (PGcancel* cancel = PQgetCancel(m_conn)) {
            char error[256];
            PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
        }
    }
    while (PGresult* rest = PQgetResult(m_conn))
        PQclear(rest);
}

void CPgEngine::queryBlocks(const QString& sql, int rowsPerBlock,
                            const std::function<void(CDbResult& block)>& eachBlock)
{
    const QString adapted = textToRun(sql);
    if (!m_conn)
        fail(nullptr);
    // As run() does: a connection found broken is opened again first.
    if (PQstatus(m_conn) != CONNECTION_OK)
        reopen();
    const PGTransactionStatusType before = PQtransactionStatus(m_conn);
    const bool outsideTransaction = before == PQTRANS_IDLE;
    // Inside a transaction the statement runs under a savepoint of its own:
    // an adapted text the server refuses, or a statement cancelled because
    // the caller stopped taking its rows, would otherwise doom the caller's
    // transaction. A failure of the statement itself dooms it as anywhere.
    const bool underSavepoint = before == PQTRANS_INTRANS;
    if (underSavepoint)
        PQclear(run("SAVEPOINT kv_stream", true));
    bool handedOn = false;
    bool callerFailed = false;
    const auto handOn = [&](CDbResult& block) {
        handedOn = true;
        try {
            eachBlock(block);
        } catch (...) {
            callerFailed = true;
            throw;
        }
    };
    const QByteArray written = sql.toUtf8();
    const int perBlock = std::max(1, rowsPerBlock);
    try {
        StreamEnd end = StreamEnd::Refused;
        if (adapted != sql && before != PQTRANS_INERROR) {
            end = streamRows(adapted.toUtf8(), perBlock, handOn, true);
            if (end == StreamEnd::Refused && underSavepoint)
                PQclear(run("ROLLBACK TO SAVEPOINT kv_stream", true));
        }
        if (end == StreamEnd::Refused)
            end = streamRows(written, perBlock, handOn, false);
        if (end == StreamEnd::Lost) {
            // Inside a transaction the server has rolled it back with the
            // connection; on its own the statement is tried once more, unless
            // rows of it were handed on already: they cannot be taken back.
            const QString driverText = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            if (!outsideTransaction || handedOn)
                throw CKvException(connectionLostText(driverText, !outsideTransaction));
            reopen();
            if (streamRows(written, perBlock, handOn, false) == StreamEnd::Lost)
                throw CKvException(connectionLostText(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), false));
        }
        if (underSavepoint)
            PQclear(run("RELEASE SAVEPOINT kv_stream", true));
    } catch (...) {
        // The caller's transaction goes on as it was before the statement. Should
        // the server not take even that, the transaction stays doomed and
        // its commit fails.
        if (underSavepoint && callerFailed && PQstatus(m_conn) == CONNECTION_OK)
            PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT kv_stream; RELEASE SAVEPOINT kv_stream"));
        throw;
    }
}

void CPgEngine::begin(int level)
{
    execute(level <= 1 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT %1").arg(SavepointName(level)));
}

void CPgEngine::commit(int level)
{
    if (level <= 1) {
        if (m_conn && PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
            // A statement of the group failed: the server has doomed it, and a
            // COMMIT would end it as a rollback that looks like success.
            execute(QStringLiteral("ROLLBACK"));
            throw CKvException(QStringLiteral("a statement of the transaction failed; it was rolled back"));
        }
        execute(QStringLiteral("COMMIT"));
        return;
    }
    execute(QStringLiteral("RELEASE SAVEPOINT %1").arg(SavepointName(level)));
}

bool CPgEngine::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool CPgEngine::connectionLost() const
{
    // A connection found broken is opened again only at the next statement.
    return m_conn != nullptr && PQstatus(m_conn) != CONNECTION_OK;
}
