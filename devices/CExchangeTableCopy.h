#pragma once

#include <QString>

// A copy of an exchange table that no later upload replaces
// ("<table>_yyyyMMddhhmmss.dbf" beside it), made before anything of the table
// is opened or staged: whatever stops the import (a row refused, a table that
// cannot be read, the program stopped), the machine's records stay in a file.
// The copy stays unless the import discards it once every record of it is
// staged; an older copy is never touched.
class CExchangeTableCopy
{
public:
    explicit CExchangeTableCopy(const QString& table);
    CExchangeTableCopy(const CExchangeTableCopy&) = delete;
    CExchangeTableCopy& operator=(const CExchangeTableCopy&) = delete;

    // The copy made; empty when there was no table or no copy could be made.
    const QString& Path() const { return m_copy; }
    // Removes the copy made here: nothing of the table needs it.
    void Discard();
    // Where the records not staged are kept, for the operator: the copy, or
    // (when none could be made) the table itself, which must be saved before
    // the next upload replaces it. Empty when there was no table to keep.
    QString WhereKept() const;
    // `why` a failure ended the import, then `notStaged` (what of the upload
    // was not staged) and where it is kept; `why` alone without a table.
    QString FailureText(const QString& why, const QString& notStaged) const;

private:
    QString m_table;
    bool m_hadTable;
    QString m_copy;
};
