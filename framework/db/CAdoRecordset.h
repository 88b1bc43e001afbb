#pragma once

#include "CDbResult.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

class CAdoConnection;

// A pooled query object holding the whole result of its last Open (a static
// client-side cursor). Fields of the current row are read by column name,
// without regard to case.
class CAdoRecordset
{
public:
    explicit CAdoRecordset(CAdoConnection* owner);

    // Converts the statement in place (the owner's dialect step) and runs it.
    void Open(QString& sql);
    void Open(const QString& sql);
    // Rows from the current one to the end, counted by stepping; the cursor is
    // on the first row afterwards.
    int GetRecordCount();
    // Reads a query's rows once, forward, and hands each to `eachRow` as the
    // current row of a recordset of its own. `eachRow` runs on a second thread
    // while the next rows are read (on this one where the process has one
    // core), in the order of the rows, and a few blocks of rows are held at a
    // time; so it must not use the connection, nor anything of the window.
    // Its first exception ends the reading and is thrown here, as is the
    // query's. The recordset is closed afterwards.
    // Returns the number of rows.
    // Rows a block: enough that handing one on costs nothing beside its
    // rows, few enough that the waiting blocks stay small.
    static constexpr int kRowsPerBlock = 2048;
    int ReadEach(const QString& sql, const std::function<void(CAdoRecordset& rs)>& eachRow,
                 int rowsPerBlock = kRowsPerBlock);
    void MoveFirst();
    void MoveNext();
    void Close();
    void Release();

    bool IsOpen() const { return m_open; }
    bool IsBOF() const { return !m_open || m_result.rowCount == 0 || m_row < 0; }
    bool IsEOF() const { return !m_open || m_result.rowCount == 0 || m_row >= m_result.rowCount; }
    bool IsInUse() const { return m_inUse; }
    void SetInUse(bool inUse) { m_inUse = inUse; }

    int GetFieldCount() const { return static_cast<int>(m_result.columns.size()); }
    QString GetFieldName(int index) const { return m_result.columns.value(index); }
    // The index of a column, or -1.
    int FindField(const QString& name) const;

    // The raw value of the current row (an invalid QVariant for NULL).
    QVariant GetFieldValue(const QString& name) const;
    QVariant GetFieldValue(int index) const;
    // The stored value of a column of the current row, for a reader that
    // converts many cells itself (with the ValueTo* conversions below).
    const CDbResult::Cell& GetFieldCell(int index) const;
    bool IsFieldNull(const QString& name) const;

    // Typed reads: a NULL raises the database error, as a typed read of a
    // NULL field does. A value stored as the type read is taken here, in
    // line; any other goes through the conversions below.
    QString GetFieldString(const QString& name) const
    {
        const CDbResult::Cell& value = currentNotNull(name);
        return value.type() == CDbResult::Text ? m_result.text(value) : ValueToText(value);
    }
    int GetFieldInt(const QString& name) const
    {
        const CDbResult::Cell& value = currentNotNull(name);
        if (value.type() == CDbResult::Integer && value.integer == static_cast<int>(value.integer))
            return static_cast<int>(value.integer);
        return ValueToInt(value);
    }
    double GetFieldDouble(const QString& name) const
    {
        const CDbResult::Cell& value = currentNotNull(name);
        return value.type() == CDbResult::Real ? value.real : ValueToDouble(value);
    }
    QDateTime GetFieldDateTime(const QString& name) const;
    // The NULL-tolerant read: NULL gives the empty text.
    QString GetFieldText(const QString& name) const;
    // The same text written into `buffer`, which keeps its memory from row
    // to row (see ValueToText).
    const QString& GetFieldText(const QString& name, QString& buffer) const
    {
        return ValueToText(current(name), buffer);
    }

    // Conversions shared by the readers (a value of another stored type is
    // converted, as the engine would).
    QString ValueToText(const CDbResult::Cell& value) const;
    // The same text written into `buffer`, which keeps its memory from cell
    // to cell: a reader of many cells makes no string of its own for each.
    const QString& ValueToText(const CDbResult::Cell& value, QString& buffer) const;
    int ValueToInt(const CDbResult::Cell& value) const;
    double ValueToDouble(const CDbResult::Cell& value) const;
    QDateTime ValueToDateTime(const CDbResult::Cell& value) const;

private:
    const CDbResult::Cell& current(const QString& name) const
    {
        if (!m_open || static_cast<unsigned>(m_row) >= static_cast<unsigned>(m_result.rowCount)) [[unlikely]]
            throwNoCurrentRow(name);
        const int index = indexOf(name);
        if (index < 0) [[unlikely]]
            throwNoField(name);
        return m_result.cell(m_row, index);
    }
    [[noreturn]] static void throwNoCurrentRow(const QString& name);
    [[noreturn]] static void throwNoField(const QString& name);
    const CDbResult::Cell& currentNotNull(const QString& name) const
    {
        const CDbResult::Cell& value = current(name);
        if (value.type() == CDbResult::Null) [[unlikely]]
            throwNull(name);
        return value;
    }
    [[noreturn]] static void throwNull(const QString& name);

    // Column indexes of names given as string literals, whose text lives as
    // long as the program: reading a row by name then costs no comparisons.
    // The entries are found by the address of the text, each mostly in the
    // slot that address leads to (in line, whatever order the fields are
    // read in), else in one of the slots after it. Only a text that nothing
    // can write is kept (KvIsLastingText): a name made over a buffer (as
    // QString::fromRawData makes one) may be another name at the same
    // address by its next read, and is searched for each time.
    struct LiteralIndex
    {
        const QChar* text = nullptr; // null: a free slot
        qsizetype size = 0;
        int index = -1;
    };
    static constexpr int kLiteralSlotBits = 6;
    static constexpr int kLiteralSlots = 1 << kLiteralSlotBits;
    static constexpr int kLiteralsKept = kLiteralSlots / 2; // so that a free slot comes soon after a name's own
    // The literals of a function lie next to each other: the high bits of
    // the address times a large odd number spread them over the slots.
    static int literalSlot(const QChar* text)
    {
        const std::uint64_t spread = std::uint64_t(reinterpret_cast<std::uintptr_t>(text)) * 0x9e3779b97f4a7c15u;
        return static_cast<int>(spread >> (64 - kLiteralSlotBits));
    }
    int indexOf(const QString& name) const
    {
        if (!name.data_ptr().isMutable()) {
            const LiteralIndex& e = m_literalIndexes[literalSlot(name.constData())];
            if (e.text == name.constData() && e.size == name.size())
                return e.index;
        }
        return indexOfSearched(name);
    }
    int indexOfSearched(const QString& name) const;
    // Empties the entries: the columns of the next result are not those of the last.
    void forgetLiterals();

    CAdoConnection* m_owner;
    mutable LiteralIndex m_literalIndexes[kLiteralSlots];
    mutable int m_literalCount = 0; // slots taken
    bool m_inUse = false;
    bool m_open = false;
    int m_row = 0;
    CDbResult m_result;
};
