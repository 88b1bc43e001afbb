#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class CAdoConnection;

// Copies of the program's database file and the way back from one.

// backup/Qrdb<yymmddHHMM>.db in the program folder, for the given time.
QString DefaultBackupPath(const QDateTime& now);

// Writes a consistent copy of the open database to `target` through SQLite's
// online backup (a byte copy of the open file would miss pages still in its
// write-ahead log). The copy is made beside the target and renamed over it, so
// a failure leaves an existing target as it was. False on any failure, also
// when the target is the open database file itself. The copy is checked
// (SQLite's quick check) before it takes the target's name: a copy of a
// damaged file is never kept as a backup. `failure`, when given, receives
// the reason of a failure the engine told (a full disk, a damaged file).
bool BackupDatabase(CAdoConnection& db, const QString& target, QString* failure = nullptr);

// Removes what a backup or a restore stopped half way (killed, the disk
// full) left: backup/*.db.part with its journal, work/Qrdb.db.restoring with
// its -wal/-shm. Finished backups are never touched.
void RemoveUnfinishedCopies();

// Whether a file can stand in for the program's database: it opens as one,
// passes SQLite's integrity check and holds the program's tables (the
// parameter row; in the stand-alone edition also an operator and the report
// layout tables, in the network edition the receipt layout tables of the
// counter's own file).
bool IsRestorableDatabase(const QString& path);

// Puts the content of `source` in place of the local database's. The source
// is copied into the work folder and checked there first; a file that is no
// sound database of this program is refused before anything changes. The
// content is then restored through the open database itself, in one
// transaction (CSqliteEngine::restoreFrom), so that every program open on the
// file goes on with the restored rows; the database as it was is kept as
// work/Qrdb<yymmddHHMM>.replaced.db (Qrdb<yymmddHHMM>_2.replaced.db, ... when
// that name is taken: a kept file is never overwritten). The local connection
// is closed afterwards, restored or not. False on any failure, the database
// as it was; `failure`, when given, receives what failed, in the operator's
// words.
//
// With `agree` given, a backup that lacks sales or payments the database
// holds (a backup older than the day's last sales) is restored only when
// `agree` says yes to the question that names them (how many, the last
// write's time, their money) and the file the database is kept as; a no
// returns false with an empty `failure`, nothing changed and the connection
// open.
using KvRestoreQuestion = std::function<bool(const QString& question)>;
bool RestoreDatabase(const QString& source, QString* failure = nullptr, const KvRestoreQuestion& agree = {});
