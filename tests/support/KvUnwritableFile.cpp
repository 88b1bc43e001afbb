/*
 * Makes one file unwritable in one of six ways and reverses that way again. The constructor
 * applies the way and records in m_made whether it worked. Undo, also run by the destructor,
 * reverts only when m_made is set and clears it first. Permission-based ways are skipped for root.
 * The immutable ways run chattr as a child process and depend on its exit code.
 */
#include "KvUnwritableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

namespace {

bool runChattr(const QString& flag, const QString& path)
{
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {flag, path});
    // True only if chattr finishes within 10 seconds and exits normally with code 0. A missing
    // chattr, or a file system without the flag, gives false.
    return chattr.waitForFinished(10000) && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

std::vector<CUnwritableFile::Way> CUnwritableFile::AllWays()
{
    return {ReadOnlyFile, ReadOnlyFolder, ImmutableFile, ImmutableFolder, LockIsFolder, PathIsFolder};
}

const char* CUnwritableFile::Name(Way way)
{
    switch (way) {
    case ReadOnlyFile:
        return "a read-only file";
    case ReadOnlyFolder:
        return "a read-only folder";
    case ImmutableFile:
        return "an immutable file";
    case ImmutableFolder:
        return "an immutable folder";
    case LockIsFolder:
        return "a folder in place of the lock file";
    case PathIsFolder:
        return "a folder in place of the file";
    }
    // Reached only for a value outside the enum.
    return "";
}

CUnwritableFile::CUnwritableFile(const QString& path, Way way) : m_path(path), m_way(way)
{
    const bool root = geteuid() == 0;
    switch (way) {
    case ReadOnlyFile:
        m_made = !root && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        break;
    case ReadOnlyFolder:
        // Owner read and execute only: files already in the folder can still be opened, but no new
        // file, such as the lock file, can be created.
        m_made = !root && QFile::setPermissions(folderOf(path), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        break;
    case ImmutableFile:
        m_made = runChattr(QStringLiteral("+i"), path);
        break;
    case ImmutableFolder:
        m_made = runChattr(QStringLiteral("+i"), folderOf(path));
        break;
    case LockIsFolder:
        m_made = QDir().mkdir(path + QStringLiteral(".lock"));
        break;
    case PathIsFolder:
        // An existing file is removed so the folder can take its name. Undo removes only the
        // folder and does not bring the file back.
        m_made = (!QFile::exists(path) || QFile::remove(path)) && QDir().mkdir(path);
        break;
    }
}

CUnwritableFile::~CUnwritableFile()
{
    Undo();
}

void CUnwritableFile::Undo()
{
    if (!m_made)
        return;
    // Cleared before reverting, so a revert that fails is not tried again by the destructor.
    m_made = false;
    switch (m_way) {
    case ReadOnlyFile:
        // Sets owner read and write, not whatever bits the file had before.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        break;
    case ReadOnlyFolder:
        QFile::setPermissions(folderOf(m_path),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        break;
    case ImmutableFile:
        runChattr(QStringLiteral("-i"), m_path);
        break;
    case ImmutableFolder:
        runChattr(QStringLiteral("-i"), folderOf(m_path));
        break;
    case LockIsFolder:
        QDir().rmdir(m_path + QStringLiteral(".lock"));
        break;
    case PathIsFolder:
        QDir().rmdir(m_path);
        break;
    }
}
