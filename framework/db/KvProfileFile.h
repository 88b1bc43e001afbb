#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLockFile;

// The outcome of a write of a profile: made, or not made for a reason said in
// Chinese. A setting that was not stored is always told to the operator, so
// every caller looks at it.
class [[nodiscard]] KvProfileWrite
{
public:
    KvProfileWrite() = default; // made
    static KvProfileWrite Failed(const QString& path, const QString& reason);

    bool IsMade() const { return m_reason.isEmpty(); }
    explicit operator bool() const { return IsMade(); }
    const QString& Path() const { return m_path; }
    const QString& Reason() const { return m_reason; }
    // What a window says: the file and the reason.
    QString Text() const;

private:
    QString m_path;
    QString m_reason;
};

// One of the program's INI files (Quillmer.ini, win.ini), read and written
// by the program's own rules. Section and key names are found without regard
// to case; lines beginning with ';' or '#' are comments. A value is read as
// it stands after the '=', the blanks around it left out (Password=@@ab is
// "@@ab"); a value in double quotes is what stands between them, with \\ for
// a backslash and \" for a double quote. The program writes a value in
// quotes where it begins or ends with a blank or holds a comma, ';', '#', a
// backslash or a double quote (which another INI reader would take for a
// list, a comment or an escape), else as it is.
//
// A change rewrites the line of its entry alone: every other line stays byte
// for byte as it was (comments, order, blanks, the quoting of values the
// program did not change, line ends, a byte-order mark).
//
// A file that is not UTF-8 (one saved by a Windows editor) is read as GBK, and
// a line the program adds to it is written in GBK too. A file holding lines
// of both is read line by line, each in its own encoding, and a changed line
// is written in the encoding it had.
class CKvProfileFile
{
public:
    // Reads the file; a missing or unreadable file reads as empty.
    explicit CKvProfileFile(const QString& path);

    // The text after the '=' of the first entry of the key in the first
    // section of the name, the blanks around it left out; none without one.
    std::optional<QString> RawValue(const QString& section, const QString& key) const;
    // The value of that entry (ValueOf its raw text); none without one.
    std::optional<QString> Value(const QString& section, const QString& key) const;

    // Gives the entry the value: its line rewritten (the key and the '=' as
    // they stand), else a line added at the end of the section, else the
    // section added at the end of the file. The file is written only when
    // the value read changes, in one step (a failed write leaves the file as
    // it was), under a lock shared with every other program writing it: a
    // lock another program holds is waited for a few seconds at most; one
    // whose holder has ended is taken over at once. A write not made says why.
    KvProfileWrite SetValue(const QString& section, const QString& key, const QString& value);

    // How long a save waits for another program's lock before it gives up.
    static constexpr int LockWaitMs = 3000;
    // What runs about ten times a second while a save waits for that lock (the
    // wait cursor keeps the windows painted with it); an empty one: nothing.
    static void SetLockWaitHandler(std::function<void()> handler);

    // A raw value as the program reads it.
    static QString ValueOf(const QString& raw);
    // A value as the program writes it after the '=' (a line break, which an
    // entry cannot hold, written as a blank).
    static QString WrittenValue(const QString& value);

private:
    struct Entry
    {
        qsizetype sectionLine = -1; // the line of the section's header; -1: no such section
        qsizetype line = -1;        // the line of the entry; -1: no such entry
        qsizetype sectionEnd = -1;  // the line after the section's last entry (or its header)
    };
    Entry find(const QString& section, const QString& key) const;
    bool isGbkLine(const QByteArray& line) const;
    QString lineText(QByteArray line) const;
    static QByteArray encoded(const QString& text, bool gbk);
    KvProfileWrite save() const;
    static bool takeLock(QLockFile& lock);
    static std::function<void()>& lockWaitHandler();

    QString m_path;
    // The lines of the file, each without its '\n' (a '\r' before it kept).
    QList<QByteArray> m_lines;
    bool m_endsWithNewline = true;
    bool m_gbk = false; // the file is not UTF-8: its plain lines and new lines are GBK
    // The lines that are only GBK or only UTF-8 are all GBK: a line valid in
    // both is GBK too.
    bool m_otherLinesGbk = false;
};
