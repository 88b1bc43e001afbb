#include "KvProfileFile.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>

namespace {

const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// A line's text for reading: without a byte-order mark, a '\r' and the blanks around it.
QString profileLineText(QByteArray line)
{
    if (line.startsWith(kByteOrderMark))
        line.remove(0, kByteOrderMark.size());
    return QString::fromUtf8(line).trimmed();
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

CKvProfileFile::CKvProfileFile(const QString& path) : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    if (content.isEmpty())
        return;
    m_lines = content.split('\n');
    // The split leaves an empty last line after a final '\n'.
    m_endsWithNewline = content.endsWith('\n');
    if (m_endsWithNewline)
        m_lines.removeLast();
}

CKvProfileFile::Entry CKvProfileFile::find(const QString& section, const QString& key) const
{
    Entry found;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString text = profileLineText(m_lines[i]);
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
    const QString text = profileLineText(m_lines[entry.line]);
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

bool CKvProfileFile::SetValue(const QString& section, const QString& key, const QString& value)
{
    if (Value(section, key) == value)
        return true;
    // Another process of the program may write the file at the same moment:
    // the change is made on the file as it is now.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.lock())
        return false;
    *this = CKvProfileFile(m_path);
    const Entry entry = find(section, key);
    const QByteArray written = WrittenValue(value).toUtf8();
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
        m_lines.insert(entry.sectionEnd, key.toUtf8() + '=' + written + end);
    } else {
        endLastLine();
        m_lines << '[' + section.toUtf8() + ']' + end << key.toUtf8() + '=' + written + end;
    }
    return save();
}

bool CKvProfileFile::save() const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray content = m_lines.join('\n');
    if (m_endsWithNewline && !m_lines.isEmpty())
        content += '\n';
    file.write(content);
    return file.commit();
}
