#pragma once

#include "CDbEngine.h"

#include <QHash>

struct KvLead;
struct sqlite3;
struct sqlite3_stmt;

// The embedded engine: one SQLite file in WAL mode with synchronous=FULL.
// The Jet functions the program's SQL uses (CDate) are registered on the handle.
class CSqliteEngine : public CDbEngine
{
public:
    // Opens an existing file; a missing or unreadable file throws CKvException.
    explicit CSqliteEngine(const QString& path);
    ~CSqliteEngine() override;

    void close() override;
    bool isOpen() const override { return m_db != nullptr; }
    int execute(const QString& sql) override;
    int executeForRows(const QString& sql, const CDbResult& rows) override;
    void executeScript(const QString& script) override;
    void query(const QString& sql, CDbResult& result) override;
    void queryBlocks(const QString& sql, int rowsPerBlock,
                     const std::function<void(CDbResult& block)>& eachBlock) override;
    void begin(int level) override;
    void commit(int level) override;
    bool inTransaction() const override;
    void setProgressHandler(std::function<void()> handler) override;
    void setSortMemory(int kib) override;
    bool lockWaitIn(const QString& failureText) const override;

    // The reason of a failure of SQLite's (extended) result code in the
    // operator's words: a full disk, a file another program holds (after the
    // wait for it), a read-only file or folder, a damaged file, no memory
    // left, a row that breaks a constraint (told only where the caller has
    // no words of its own); empty for the other codes, whose engine message
    // is kept as it is.
    static QString FailureReason(int code);
    // Whether a text this engine threw begins with such a reason, or says
    // that the file does not exist.
    static bool IsToldFailure(const QString& failureText);

    sqlite3* handle() const { return m_db; }
    // Closes without gathering the planner statistics: for a short-lived
    // connection beside the program's own, which gathers them as it closes.
    void leavePlannerStatistics() { m_gatherStatistics = false; }

    // The text a query runs as: a household, a period or else the table
    // that grows with the years drives the join, the tables a sale refers to
    // then read once where the lead reaches as many sales as they have rows
    // (KvPeriodJoin.h), or the users first where conditions on them leave
    // few; anything else as written.
    QString adaptQuery(const QString& sql) const;
    // Whether an index of the table, or its integer primary key, begins with the column.
    bool leadsIndex(const QString& table, const QString& column) const;
    // Whether the column alone is a unique key of the table (its integer
    // primary key or a unique index of that column only).
    bool isUniqueKey(const QString& table, const QString& column) const;
    const QString& path() const { return m_path; }

    // Creates a new database file from a schema script; fails when the file exists.
    static void createFile(const QString& path, const QString& script);

    // Copies the open database into a new file through SQLite's online
    // backup, then checks the copy: a copy that fails SQLite's quick check
    // throws the damaged file's text (the open file itself is damaged).
    void backupTo(const QString& targetPath);
    // Puts the content of the database file `sourcePath` in place of this
    // one's through SQLite's online backup, in one transaction on this file:
    // every connection open on it, in this program or another, reads the
    // restored rows from its next statement on, and none goes on writing
    // into a file set aside. The database as it was is first copied to the
    // new file `keptPath` (as it is, unchecked), with the file's write
    // lock already held: no other program's write comes between the copy
    // and the restore. `beforeCommit`, when given, runs once the copy is
    // kept, the lock still held; a throw from it abandons the restore. A
    // failure throws its reason; one before the restore's own step changes
    // nothing and removes the copy, one of that step keeps it (a source of
    // another page size may have been rebuilt in this one's).
    void restoreFrom(const QString& sourcePath, const QString& keptPath,
                     const std::function<void()>& beforeCommit = {});

private:
    // Whether a statement led as `lead` reaches enough rows for the tables a
    // sale refers to to be read once rather than found again for each.
    bool readingOncePays(const KvLead& lead, const QStringList& onceTables) const;
    // Whether the literal equalities on a household table of a statement
    // the sales lead leave few households (a building's, not a district's).
    bool fewHouseholds(const KvLead& lead) const;
    // The answer to a question about the schema, asked once per schema version.
    bool rememberedAnswer(QHash<QString, bool>& answers,
                          bool (CSqliteEngine::*question)(const QString&, const QString&) const, const QString& table,
                          const QString& column) const;
    // Prepares the one statement of a text (null for blanks only); a second
    // statement throws and nothing is run.
    sqlite3_stmt* prepareSingle(const QByteArray& text) const;
    // FailureReason of a failure of the handle, except that a file that
    // cannot be written is named: SQLite's read-only codes, and a disk error
    // where the system refused the write (`systemError`) or the file, its
    // log or its shared-memory file cannot be written.
    QString fileFailureReason(int code, int systemError) const;
    // "数据库文件不存在: <path>".
    static QString missingFileText(const QString& path);
    // Throws the handle's last message, finalising the failed statement first.
    [[noreturn]] void fail(sqlite3_stmt* stmt = nullptr) const;
    // Steps a query into the result: every row, or with `eachRow` one row at a time.
    // Reads the rows into `result`, or with `eachBlock` hands them on every `rowsPerBlock` rows.
    void step(const QString& sql, CDbResult& result, int rowsPerBlock,
              const std::function<void(CDbResult& block)>* eachBlock);

    sqlite3* m_db = nullptr;
    bool m_gatherStatistics = true;
    QString m_path;
    std::function<void()> m_progress;
    mutable QHash<QString, bool> m_leadsIndexAnswers;
    mutable QHash<QString, bool> m_uniqueKeyAnswers;
    // The tables statements of a shape read once (none: nothing is), kept
    // with the schema's answers; at most kShapesKept shapes.
    static constexpr int kShapesKept = 256;
    mutable QHash<QString, QStringList> m_onceTablesByShape;
    mutable qint64 m_answersSchemaVersion = -1;
};
