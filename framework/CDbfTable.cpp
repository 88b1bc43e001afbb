/*
 * Wraps a shapelib DBF handle as a table read and written as text. Open checks the file both
 * before and after the library opens it, and Create builds a GBK table of character and numeric
 * fields. Reads take a field's raw bytes and decode them from GBK; writes choose the library call
 * by field type and by whether the text is a number. The object owns the handle and closes it in
 * its destructor. Each failure is thrown as a CKvException that names the file.
 */
#include "CDbfTable.h"

#include "CKvException.h"
#include "KvGbk.h"
#include "KvSql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <shapefil.h>

namespace {

// Turns the untyped handle stored in the object back into the library's type.
DBFHandle dbf(void* handle)
{
    return static_cast<DBFHandle>(handle);
}

QByteArray fileName(const QString& path)
{
    // The library takes a byte path, so the path gets native separators and the file-system
    // encoding.
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

} // namespace

CDbfTable::CDbfTable(void* handle, QString path) : m_handle(handle), m_path(std::move(path)) {}

CDbfTable::~CDbfTable()
{
    DBFClose(dbf(m_handle));
}

QString CDbfTable::PathOf(const QString& folder, const QString& table)
{
    return QDir(folder).filePath(table + QStringLiteral(".dbf"));
}

std::unique_ptr<CDbfTable> CDbfTable::Open(const QString& path)
{
    // The file comes from an outside tool: say what is wrong with it, not
    // only that it could not be read.
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo file(path);
    // The missing and the empty file are checked before the library opens it, so each gets its own
    // message.
    if (!file.exists())
        throw CKvException(QStringLiteral("找不到数据表: %1").arg(shown));
    if (file.size() == 0)
        throw CKvException(QStringLiteral("数据表文件是空的: %1").arg(shown));
    DBFHandle handle = DBFOpen(fileName(path).constData(), "rb");
    if (!handle)
        throw CKvException(QStringLiteral("数据表文件已损坏或不是dBASE表: %1").arg(shown));
    // The handle is owned from here on: a throw below closes it through the destructor.
    std::unique_ptr<CDbfTable> table(new CDbfTable(handle, path));
    // A header that promises more records than the file holds: a file cut
    // short, or one that is no table at all.
    const qint64 needed = qint64(handle->nHeaderLength) + qint64(handle->nRecords) * handle->nRecordLength;
    // With a 65-byte header and 3 records of 20 bytes, 125 bytes are needed, and a 100-byte file
    // throws. The product is taken in 64 bits so a large record count cannot overflow, and a
    // negative count is shown as 0.
    if (handle->nRecords < 0 || file.size() < needed)
        throw CKvException(
            QStringLiteral("数据表文件不完整（应有%1条记录）: %2").arg(qMax(handle->nRecords, 0)).arg(shown));
    return table;
}

std::unique_ptr<CDbfTable> CDbfTable::Create(const QString& path, const QList<Field>& fields)
{
    // Any existing file is removed first, so the table is replaced rather than opened.
    QFile::remove(path);
    // Language driver 0x4D: GBK.
    DBFHandle handle = DBFCreateEx(fileName(path).constData(), "LDID/77");
    if (!handle)
        throw CKvException(QStringLiteral("无法建立数据表: %1").arg(QDir::toNativeSeparators(path)));
    // The handle is owned before the fields are added, so a failing field closes it.
    std::unique_ptr<CDbfTable> table(new CDbfTable(handle, path));
    for (const Field& field : fields) {
        // Any type but 'N' becomes a character field.
        const char type = field.type == 'N' ? 'N' : 'C';
        if (DBFAddNativeFieldType(handle, field.name.toLatin1().constData(), type, field.width, field.decimals) < 0)
            throw CKvException(QStringLiteral("无法建立数据表: %1").arg(QDir::toNativeSeparators(path)));
    }
    return table;
}

QStringList CDbfTable::FieldNames() const
{
    QStringList names;
    for (int i = 0; i < FieldCount(); ++i) {
        // The zeroed buffer keeps one byte for the terminating NUL.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf(m_handle), i, name, nullptr, nullptr);
        names << QString::fromLatin1(name);
    }
    return names;
}

int CDbfTable::FieldCount() const
{
    return DBFGetFieldCount(dbf(m_handle));
}

int CDbfTable::RecordCount() const
{
    return DBFGetRecordCount(dbf(m_handle));
}

bool CDbfTable::IsDeleted(int record) const
{
    return DBFIsRecordDeleted(dbf(m_handle), record) != 0;
}

QString CDbfTable::ReadText(int record, int field) const
{
    // The field's bytes as the file holds them: the library's text ends at a
    // NUL, which would make "12<NUL>34" the meter "12". Only the padding
    // after the text goes, blanks or the NULs some tools write there.
    DBFHandle handle = dbf(m_handle);
    // A field number out of range and a record that cannot be read give the same error; the record
    // is shown counting from 1.
    const char* tuple = field >= 0 && field < handle->nFields ? DBFReadTuple(handle, record) : nullptr;
    if (!tuple)
        throw CKvException(
            QStringLiteral("读取数据表第%1条记录时发生错误: %2").arg(record + 1).arg(QDir::toNativeSeparators(m_path)));
    QByteArray bytes(tuple + handle->panFieldOffset[field], handle->panFieldSize[field]);
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.chop(1);
    // trimmed also drops leading blanks and any whitespace left at either end after decoding.
    return GbkDecode(bytes).trimmed();
}

QList<QStringList> CDbfTable::ReadRows() const
{
    QList<QStringList> rows;
    const int fields = FieldCount();
    // Deleted records are skipped, so a row's index in the result can differ from its record
    // number.
    for (int r = 0; r < RecordCount(); ++r) {
        if (IsDeleted(r))
            continue;
        QStringList row;
        for (int f = 0; f < fields; ++f)
            row << ReadText(r, f);
        rows << row;
    }
    return rows;
}

int CDbfTable::AppendRecord(const QStringList& texts)
{
    // The current record count is the index just past the last record, so writing there appends.
    const int record = RecordCount();
    for (int f = 0; f < FieldCount(); ++f)
        writeText(record, f, texts.value(f));
    return record;
}

void CDbfTable::writeText(int record, int field, const QString& text)
{
    int width = 0;
    int decimals = 0;
    const DBFFieldType type = DBFGetFieldInfo(dbf(m_handle), field, nullptr, &width, &decimals);
    bool number = false;
    const double value = KvParseNumber(text.trimmed(), &number);
    bool written = false;
    // A character field gets the GBK bytes of the text. A numeric field gets a double when
    // KvParseNumber reads the trimmed text as a number; otherwise, as with "abc", it gets the raw
    // bytes.
    if (type == FTString)
        written = DBFWriteStringAttribute(dbf(m_handle), record, field, GbkEncode(text).constData()) != 0;
    else if (number)
        written = DBFWriteDoubleAttribute(dbf(m_handle), record, field, value) != 0;
    else
        return WriteRaw(record, field, GbkEncode(text));
    if (!written)
        throw CKvException(QStringLiteral("写数据表时发生错误: %1").arg(QDir::toNativeSeparators(m_path)));
}

void CDbfTable::WriteRaw(int record, int field, const QByteArray& bytes)
{
    QByteArray text = bytes; // the call takes a writable pointer
    if (!DBFWriteAttributeDirectly(dbf(m_handle), record, field, text.data()))
        throw CKvException(QStringLiteral("写数据表时发生错误: %1").arg(QDir::toNativeSeparators(m_path)));
}

void CDbfTable::MarkDeleted(int record, bool deleted)
{
    // The library takes the flag as 1 or 0; a failed mark throws.
    if (!DBFMarkRecordDeleted(dbf(m_handle), record, deleted ? 1 : 0))
        throw CKvException(QStringLiteral("写数据表时发生错误: %1").arg(QDir::toNativeSeparators(m_path)));
}
