#include "KvBackup.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "CSqliteEngine.h"
#include "KvEdition.h"
#include "KvSchema.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QString stamp(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyMMddHHmm"));
}

bool samePath(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    const QString left = first.exists() ? first.canonicalFilePath() : first.absoluteFilePath();
    const QString right = second.exists() ? second.canonicalFilePath() : second.absoluteFilePath();
    return left == right;
}

// Removes the write-ahead log, shared-memory and rollback journal files of a database file.
void removeLogFiles(const QString& path)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

void removeDatabaseFile(const QString& path)
{
    QFile::remove(path);
    removeLogFiles(path);
}

// work/Qrdb<stamp>.replaced.db, or with "_2", "_3", ... after the stamp when a
// restore of the same minute kept one already: a kept database (or its log) is
// never overwritten.
QString keptDatabasePath(const QString& folder, const QString& stamp)
{
    const QDir dir(folder);
    const auto taken = [](const QString& path) {
        return QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral("-wal"));
    };
    QString path = dir.filePath(QStringLiteral("Qrdb%1.replaced.db").arg(stamp));
    for (int n = 2; taken(path); ++n)
        path = dir.filePath(QStringLiteral("Qrdb%1_%2.replaced.db").arg(stamp).arg(n));
    return path;
}

// Whether a table exists and how many rows it holds (-1: no such table).
int rowCount(CAdoConnection& db, const QString& table)
{
    if (!DatabaseHasTable(db, table))
        return -1;
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(QStringLiteral("select count(*) as n from %1").arg(table));
    return rs->GetFieldInt(QStringLiteral("n"));
}

// The tables a file must hold to stand in for the local database. The
// stand-alone edition's file is the whole database: operators to log in with
// and the report layouts, beside the parameter row. A network counter's own
// file holds only the counter's tables (its parameter row and the receipt
// layout it prints with), and is no database for a stand-alone counter.
bool holdsTheProgramsTables(CAdoConnection& db)
{
    if (rowCount(db, QStringLiteral("SysPara")) != 1)
        return false;
    if (KvIsNetworkEdition()) {
        const QStringList& tables = LocalTableNames();
        return std::all_of(tables.begin(), tables.end(),
                           [&](const QString& table) { return rowCount(db, table) >= 0; });
    }
    return rowCount(db, QStringLiteral("Operator")) > 0 && rowCount(db, QStringLiteral("KvReportForm")) >= 0 &&
           rowCount(db, QStringLiteral("KvReportCol")) >= 0;
}

// What the open local database holds that the database file `candidate`
// lacks, in the operator's words: the sales and the payments whose keys it
// does not have (how many, the last write's time, their money). Empty when
// it lacks none, and for a network counter, whose file holds no sales.
QString salesTheCandidateLacks(CAdoConnection& db, const QString& candidate)
{
    if (KvIsNetworkEdition() || !DatabaseHasTable(db, QStringLiteral("WrtRecord")))
        return QString();
    db.Execute(KvFormatSql(QStringLiteral("attach database '%s' as candidate"), candidate), QString());
    QStringList lines;
    try {
        CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
        rs->Open(QStringLiteral("select count(*) as n, max(WrtTime) as LastTime, sum(coalesce(Fee, 0) + "
                                "coalesce(PrePay, 0) + coalesce(SubFee, 0) + coalesce(FixFee, 0)) as Amount from "
                                "main.WrtRecord w where not exists (select * from candidate.WrtRecord c where "
                                "c.WrtIndex = w.WrtIndex)"));
        if (rs->GetFieldInt(QStringLiteral("n")) > 0)
            lines << QStringLiteral("售电记录%1笔，最后一笔写卡时间%2，售电金额合计%3元")
                         .arg(rs->GetFieldInt(QStringLiteral("n")))
                         .arg(rs->GetFieldDateTime(QStringLiteral("LastTime"))
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         .arg(rs->GetFieldDouble(QStringLiteral("Amount")), 0, 'f', 2);
        rs->Open(QStringLiteral("select count(*) as n, sum(coalesce(RealPay, 0)) as Amount from main.ClientPay p "
                                "where not exists (select * from candidate.ClientPay c where c.PayIndex = "
                                "p.PayIndex)"));
        if (rs->GetFieldInt(QStringLiteral("n")) > 0)
            lines << QStringLiteral("收款记录%1笔，收款合计%2元")
                         .arg(rs->GetFieldInt(QStringLiteral("n")))
                         .arg(rs->GetFieldDouble(QStringLiteral("Amount")), 0, 'f', 2);
    } catch (...) {
        db.Execute(QStringLiteral("detach database candidate"), QString());
        throw;
    }
    db.Execute(QStringLiteral("detach database candidate"), QString());
    return lines.join(u'\n');
}

// What the kept copy of a database lacks that a restore of `candidate` would
// drop (salesTheCandidateLacks), read on a connection of its own that
// leaves the copy as it was made.
QString keptLacks(const QString& kept, const QString& candidate)
{
    CAdoConnection copy;
    copy.Open(0, QStringLiteral("Data Source=%1").arg(kept));
    if (auto* engine = dynamic_cast<CSqliteEngine*>(copy.GetEngine()))
        engine->leavePlannerStatistics();
    const QString lacking = salesTheCandidateLacks(copy, candidate);
    copy.Close();
    return lacking;
}

} // namespace

QString DefaultBackupPath(const QDateTime& now)
{
    return QDir(GetAppDirectory()).filePath(QStringLiteral("backup/Qrdb%1.db").arg(stamp(now)));
}

void RemoveUnfinishedCopies()
{
    // Only names a backup or a restore gives its copy while it is made: a
    // finished backup (Qrdb<stamp>.db) is never one of them.
    const QDir app(GetAppDirectory());
    const QDir backups(app.filePath(QStringLiteral("backup")));
    const QStringList parts = backups.entryList({QStringLiteral("*.db.part"), QStringLiteral("*.db.part-journal"),
                                                 QStringLiteral("*.db.part-wal"), QStringLiteral("*.db.part-shm")},
                                                QDir::Files | QDir::Hidden);
    for (const QString& name : parts)
        QFile::remove(backups.filePath(name));
    removeDatabaseFile(GetLocalDatabasePath() + QStringLiteral(".restoring"));
}

bool BackupDatabase(CAdoConnection& db, const QString& target, QString* failure)
{
    auto* engine = dynamic_cast<CSqliteEngine*>(db.GetEngine());
    if (!engine || !engine->isOpen() || target.isEmpty() || samePath(target, engine->path()))
        return false;
    RemoveUnfinishedCopies();
    const QString part = target + QStringLiteral(".part");
    removeDatabaseFile(part);
    try {
        engine->backupTo(part);
    } catch (const CKvException& e) {
        removeDatabaseFile(part);
        if (failure)
            *failure = e.text();
        return false;
    } catch (...) {
        removeDatabaseFile(part);
        return false;
    }
    // The copy's own journal, should closing it have left one.
    removeLogFiles(part);
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        removeDatabaseFile(part);
        return false;
    }
    removeLogFiles(target);
    if (!QFile::rename(part, target)) {
        removeDatabaseFile(part);
        return false;
    }
    return true;
}

bool IsRestorableDatabase(const QString& path)
{
    try {
        CAdoConnection candidate;
        candidate.Open(0, QStringLiteral("Data Source=%1").arg(path));
        bool sound = false;
        {
            CAdoLease<CAdoRecordset> rs(candidate.AcquireRecordset());
            rs->Open(QStringLiteral("PRAGMA integrity_check"));
            sound =
                !rs->IsEOF() && rs->GetRecordCount() == 1 && rs->GetFieldValue(0).toString() == QStringLiteral("ok");
        }
        sound = sound && holdsTheProgramsTables(candidate);
        candidate.Close();
        return sound;
    } catch (...) {
        return false;
    }
}

bool RestoreDatabase(const QString& source, QString* failure, const KvRestoreQuestion& agree)
{
    const auto fail = [failure](const QString& why) {
        if (failure)
            *failure = why;
        return false;
    };
    const QString live = GetLocalDatabasePath();
    if (source.isEmpty())
        return fail(QString());
    if (samePath(source, live))
        return fail(QStringLiteral("所选文件就是正在使用的数据库文件，不能用它恢复。"));
    // The chosen file itself is never opened: the check runs on a copy, which
    // the restore then copies into the open database.
    const QString staged = live + QStringLiteral(".restoring");
    RemoveUnfinishedCopies();
    if (!CopyFileReplace(source, staged)) {
        removeDatabaseFile(staged);
        return fail(QStringLiteral("无法把所选文件复制到文件夹%1中：磁盘空间可能不足，或文件夹不允许写入。")
                        .arg(QDir::toNativeSeparators(QFileInfo(live).path())));
    }
    if (!IsRestorableDatabase(staged)) {
        removeDatabaseFile(staged);
        return fail(QStringLiteral("所选文件不是本系统完好的数据库备份：文件已损坏，或不是本系统的数据库。"));
    }

    const QString kept = keptDatabasePath(QFileInfo(live).path(), stamp(GetServerTime()));
    // Sales the backup lacks are gone from the queries and the receipt list
    // after the restore: they are named, and the restore waits for a yes.
    QString lacking;
    // A database that cannot be read is what a restore mends: what it would
    // drop is then not named, but asked for all the same.
    bool lackingNamed = true;
    if (agree) {
        try {
            lacking = salesTheCandidateLacks(*GetLocalDatabase(), staged);
        } catch (const CKvException& e) {
            lackingNamed = false;
            if (!agree(QStringLiteral("当前数据库中的售电记录无法读出，不能列出恢复后将删除的记录：\n%1\n\n"
                                      "被替换的数据库将保留为：\n%2\n\n是否继续恢复？")
                           .arg(e.text(), QDir::toNativeSeparators(kept)))) {
                removeDatabaseFile(staged);
                if (failure)
                    failure->clear();
                return false;
            }
        }
        if (!lacking.isEmpty() && !agree(QStringLiteral("当前数据库中的以下记录不在所选备份中，恢复后将从数据库中删除，"
                                                        "售电查询、收据发票等处不再有这些记录：\n\n%1\n\n"
                                                        "被替换的数据库将保留为：\n%2\n\n是否继续恢复？")
                                             .arg(lacking, QDir::toNativeSeparators(kept)))) {
            removeDatabaseFile(staged);
            if (failure)
                failure->clear();
            return false;
        }
    }
    // The restore goes through the open database, never around it: another
    // program on the same file (another program folder's link to it, an
    // entry program) reads the restored rows from its next statement on
    // instead of writing on into a file set aside.
    QString reason;
    auto* engine = dynamic_cast<CSqliteEngine*>(GetLocalDatabase()->GetEngine());
    if (!engine || !engine->isOpen()) {
        reason = QStringLiteral("数据库没有打开。");
    } else {
        // What the restore drops is what was named: the database as it is
        // replaced (the kept copy, made under the file's write lock) lacks
        // nothing more of the backup than when the question was asked.
        const auto asNamed = [&] {
            if (agree && lackingNamed && keptLacks(kept, staged) != lacking)
                throw CKvException(QStringLiteral("询问之后，其他程序又在数据库中记录了售电或收款，本次没有恢复。"
                                                  "请重新恢复，以便确认将被删除的全部记录。"));
        };
        try {
            engine->restoreFrom(staged, kept, asNamed);
        } catch (const CKvException& e) {
            reason = e.text();
        }
    }
    removeDatabaseFile(staged);
    // The restore's own step failed after the copy was kept: the copy stays,
    // named, as what the database held before it.
    if (!reason.isEmpty() && QFileInfo::exists(kept))
        reason += QStringLiteral("\n恢复前的数据库保留为：%1").arg(QDir::toNativeSeparators(kept));
    GetLocalDatabase()->Close();
    if (GetMainDatabase() != GetLocalDatabase())
        GetMainDatabase()->Close();
    if (!reason.isEmpty())
        return fail(QStringLiteral("无法恢复正在使用的数据库文件%1，数据没有改变。\n%2")
                        .arg(QDir::toNativeSeparators(live), reason));
    return true;
}
