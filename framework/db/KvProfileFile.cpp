#include "KvProfileFile.h"

#include "KvGbk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

namespace {

const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// Another program's save takes milliseconds: a lock file older than this
// whose holder no longer holds it (an empty one a crash left, or one of an
// ended program) is taken over. A holder still running keeps its lock
// however old: it holds the file locked too, and such a file is never taken.
constexpr int kProfileStaleLockMs = 1000;

// How often a save waiting for a lock lets the windows repaint.
constexpr qint64 kLockWaitStepMs = 100;

bool isUtf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    Q_UNUSED(text)
    return !decoder.hasError();
}

bool isGbkText(const QByteArray& bytes)
{
    return !GbkDecode(bytes).contains(QChar::ReplacementCharacter);
}

bool isPlainAscii(const QByteArray& bytes)
{
    return std::ranges::all_of(bytes, [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

QString nativeProfilePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Why the lock of a profile could not be taken.
QString profileLockFailure(const QLockFile& lock, const QString& lockPath)
{
    const QFileInfo info(lockPath);
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        if (info.exists() && !info.isFile())
            return QStringLiteral("它的锁文件 %1 不是一个文件").arg(nativeProfilePath(lockPath));
        return QStringLiteral("另一个程序正在保存这个文件（锁文件 %1），等待%2秒后仍未结束")
            .arg(nativeProfilePath(lockPath))
            .arg(CKvProfileFile::LockWaitMs / 1000);
    default:
        if (lock.error() == QLockFile::PermissionError || !QFileInfo(info.absolutePath()).isWritable())
            return QStringLiteral("不能在文件夹 %1 中建立锁文件 %2（文件夹只读或没有写入权限）")
                .arg(nativeProfilePath(info.absolutePath()), info.fileName());
        return QStringLiteral("不能建立锁文件 %1").arg(nativeProfilePath(lockPath));
    }
}

// Why a profile could not be written; the system's own words after a reason it
// does not make plain.
QString profileSaveFailure(const QString& path, const QSaveFile& file, bool opened)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("这个路径是一个文件夹");
    if (!opened && info.exists() && !info.isWritable())
        return QStringLiteral("文件不可写入（只读，或被设为不可更改）");
    QString reason;
    if (!opened)
        reason = QStringLiteral("不能在文件夹 %1 中写入（文件夹只读或没有写入权限）")
                     .arg(nativeProfilePath(info.absolutePath()));
    else if (file.error() == QFileDevice::RenameError)
        reason = QStringLiteral("文件不能被替换（被设为不可更改，或文件夹只读）");
    else
        reason = QStringLiteral("写入失败（磁盘可能已满）");
    const QString system = file.errorString();
    return system.isEmpty() ? reason : QStringLiteral("%1（%2）").arg(reason, system);
}

// The name of a section header "[name]", none for any other line.
std::optional<QString> sectionNameOf(const QString& text)
{
    if (!text.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = text.indexOf(u']');
    return (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed();
}

bool isProfileComment(const QString& text)
{
    return text.startsWith(u';') || text.startsWith(u'#');
}

} // namespace

KvProfileWrite KvProfileWrite::Failed(const QString& path, const QString& reason)
{
    KvProfileWrite failed;
    failed.m_path = path;
    failed.m_reason = reason.isEmpty() ? QStringLiteral("原因不明") : reason;
    return failed;
}

QString KvProfileWrite::Text() const
{
    return QStringLiteral("设置未能保存到文件 %1：%2。").arg(nativeProfilePath(m_path), m_reason);
}

CKvProfileFile::CKvProfileFile(const QString& path) : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    if (content.isEmpty())
        return;
    const bool marked = content.startsWith(kByteOrderMark);
    m_gbk = !marked && !isUtf8Text(content);
    m_lines = content.split('\n');
    // The split leaves an empty last line after a final '\n'.
    m_endsWithNewline = content.endsWith('\n');
    if (m_endsWithNewline)
        m_lines.removeLast();
    // The encoding of the lines that can be told apart (a line that is only
    // valid GBK, or only valid UTF-8), where they are all of one: a file
    // holding both kinds (or marked as UTF-8) keeps reading a line valid in
    // both as UTF-8.
    int gbkOnly = 0;
    int utf8Only = 0;
    for (qsizetype i = 0; i < m_lines.size() && !marked; ++i) {
        if (isPlainAscii(m_lines[i]))
            continue;
        if (!isUtf8Text(m_lines[i]))
            ++gbkOnly;
        else if (!isGbkText(m_lines[i]))
            ++utf8Only;
    }
    m_otherLinesGbk = gbkOnly > 0 && utf8Only == 0;
}

// Whether a line is kept in GBK. Administrators edit one file with several
// editors, so one file can hold UTF-8 lines and GBK lines: each line that is
// not plain ASCII is read in its own encoding. Short GBK text can be valid
// UTF-8 as well ("说" is CB B5, UTF-8's "˵"): such a line takes the encoding
// of the file's lines that are only one of the two. A plain ASCII line reads
// alike in both and takes the file's.
bool CKvProfileFile::isGbkLine(const QByteArray& line) const
{
    if (isPlainAscii(line))
        return m_gbk;
    if (!isUtf8Text(line))
        return true;
    return m_otherLinesGbk && isGbkText(line);
}

// A line's text for reading: without a byte-order mark, a '\r' and the blanks around it.
QString CKvProfileFile::lineText(QByteArray line) const
{
    if (line.startsWith(kByteOrderMark))
        line.remove(0, kByteOrderMark.size());
    return (isGbkLine(line) ? GbkDecode(line) : QString::fromUtf8(line)).trimmed();
}

QByteArray CKvProfileFile::encoded(const QString& text, bool gbk)
{
    return gbk ? GbkEncode(text) : text.toUtf8();
}

CKvProfileFile::Entry CKvProfileFile::find(const QString& section, const QString& key) const
{
    Entry found;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString text = lineText(m_lines[i]);
        if (const std::optional<QString> name = sectionNameOf(text)) {
            if (found.sectionLine >= 0)
                break; // the end of the section
            if (name->compare(section, Qt::CaseInsensitive) == 0) {
                found.sectionLine = i;
                found.sectionEnd = i + 1;
            }
            continue;
        }
        const qsizetype eq = text.indexOf(u'=');
        if (found.sectionLine < 0 || isProfileComment(text) || eq <= 0)
            continue;
        found.sectionEnd = i + 1;
        if (text.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            found.line = i;
            return found;
        }
    }
    return found;
}

std::optional<QString> CKvProfileFile::RawValue(const QString& section, const QString& key) const
{
    const Entry entry = find(section, key);
    if (entry.line < 0)
        return std::nullopt;
    const QString text = lineText(m_lines[entry.line]);
    return text.mid(text.indexOf(u'=') + 1).trimmed();
}

std::optional<QString> CKvProfileFile::Value(const QString& section, const QString& key) const
{
    const std::optional<QString> raw = RawValue(section, key);
    return raw ? std::optional<QString>(ValueOf(*raw)) : std::nullopt;
}

QString CKvProfileFile::ValueOf(const QString& raw)
{
    if (raw.size() < 2 || !raw.startsWith(u'"') || !raw.endsWith(u'"'))
        return raw;
    QString value;
    const QString inner = raw.mid(1, raw.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\\' && i + 1 < inner.size() && (inner[i + 1] == u'\\' || inner[i + 1] == u'"'))
            ++i;
        value += inner[i];
    }
    return value;
}

QString CKvProfileFile::WrittenValue(const QString& value)
{
    QString text = value;
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    const bool quoted = text != text.trimmed() || text.contains(u',') || text.contains(u';') || text.contains(u'#') ||
                        text.contains(u'\\') || text.contains(u'"');
    if (!quoted)
        return text;
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

void CKvProfileFile::SetLockWaitHandler(std::function<void()> handler)
{
    lockWaitHandler() = std::move(handler);
}

std::function<void()>& CKvProfileFile::lockWaitHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Waits for the lock in short steps, so that the handler can keep the
// windows painted the whole time it waits.
bool CKvProfileFile::takeLock(QLockFile& lock)
{
    if (lock.tryLock(0))
        return true;
    QElapsedTimer waited;
    waited.start();
    for (qint64 left = LockWaitMs; left > 0; left = LockWaitMs - waited.elapsed()) {
        if (const std::function<void()>& handler = lockWaitHandler())
            handler();
        if (lock.tryLock(static_cast<int>(std::min<qint64>(left, kLockWaitStepMs))))
            return true;
    }
    return false;
}

KvProfileWrite CKvProfileFile::SetValue(const QString& section, const QString& key, const QString& value)
{
    if (Value(section, key) == value)
        return {};
    // Another process of the program may write the file at the same moment:
    // the change is made on the file as it is now.
    const QString lockPath = m_path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    lock.setStaleLockTime(kProfileStaleLockMs);
    if (!takeLock(lock))
        return KvProfileWrite::Failed(m_path, profileLockFailure(lock, lockPath));
    *this = CKvProfileFile(m_path);
    const Entry entry = find(section, key);
    // A changed line keeps its own encoding; a new line takes the file's.
    QByteArray lineBytes = entry.line >= 0 ? m_lines[entry.line] : QByteArray();
    if (lineBytes.startsWith(kByteOrderMark))
        lineBytes.remove(0, kByteOrderMark.size());
    const bool gbk = entry.line >= 0 ? isGbkLine(lineBytes) : m_gbk;
    // A line kept in GBK stays in GBK: a character it cannot hold would be
    // stored as a '?' that reads back as another value.
    if (gbk) {
        const QString unheld = GbkFirstUnheld(entry.line >= 0 ? value : section + key + value);
        if (!unheld.isEmpty())
            return KvProfileWrite::Failed(
                m_path, QStringLiteral("文件以GBK编码保存，不能写入字符%1").arg(GbkCharacterName(unheld)));
    }
    const QByteArray written = encoded(WrittenValue(value), gbk);
    const bool crlf = !m_lines.isEmpty() && m_lines.first().endsWith('\r');
    const QByteArray end = crlf ? QByteArrayLiteral("\r") : QByteArray();
    // A line added after a last line without its line end gives it one.
    const auto endLastLine = [&] {
        if (!m_endsWithNewline && !m_lines.isEmpty())
            m_lines.last() += end;
        m_endsWithNewline = true;
    };
    if (entry.line >= 0) {
        // The key, the '=' and the blanks after it as they stand.
        QByteArray& line = m_lines[entry.line];
        qsizetype start = line.indexOf('=') + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        line = line.left(start) + written + (line.endsWith('\r') ? QByteArrayLiteral("\r") : QByteArray());
    } else if (entry.sectionLine >= 0) {
        if (entry.sectionEnd == m_lines.size())
            endLastLine();
        m_lines.insert(entry.sectionEnd, encoded(key, gbk) + '=' + written + end);
    } else {
        endLastLine();
        m_lines << '[' + encoded(section, gbk) + ']' + end << encoded(key, gbk) + '=' + written + end;
    }
    return save();
}

KvProfileWrite CKvProfileFile::save() const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return KvProfileWrite::Failed(m_path, profileSaveFailure(m_path, file, false));
    QByteArray content = m_lines.join('\n');
    if (m_endsWithNewline && !m_lines.isEmpty())
        content += '\n';
    file.write(content);
    if (!file.commit())
        return KvProfileWrite::Failed(m_path, profileSaveFailure(m_path, file, true));
    return {};
}
