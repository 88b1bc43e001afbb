#pragma once

#include <QDateTime>
#include <QString>

class QObject;

// Copies the readings that the meter reader's tool left in the dBASE table
// ReadCB of the program folder into the staging table HandReadRaw, one row a
// reading, each by itself; a row that cannot be staged ends the import there
// and the readings before it stay staged.
class CHandReadImport
{
public:
    static QString TableName() { return QStringLiteral("ReadCB"); }
    // Removes the exchange table before an upload (see RemoveExchangeTable).
    static void RemoveExchangeTable();

    // False after "无法读取抄表数据！" when the tables cannot be opened, and
    // false without a message when the table has no row. A missing or
    // unreadable table, a figure that is no number (or no whole number where
    // a count is read), a meter number holding a control character or a
    // failing insert throws:
    // the text says how many readings were staged before it, from which row
    // on none was, and names the copy of the table kept for them
    // (CExchangeTableCopy, made before the table is read and removed when the
    // import ends whole). Rows of meter "0" are skipped; rows whose reading
    // time cannot be built are not staged and are named in one message.
    static bool ImportReadings(QObject* parent);

    // The reading time of a DATETIM text "yy-mm-dd hh:mm" (any separators at
    // characters 3, 6 and 9): "20yy-mm-dd hh:mm:00". Invalid when the text
    // is shorter than fourteen characters or the built time does not parse.
    static QDateTime ParseReadTime(const QString& text);
    // Strict conversions of the numeric fields: a blank or non-numeric text,
    // and for an integer one with a fraction ("12.7"), throws a text naming
    // the column, the (1-based) row and the text.
    static int ToInteger(const QString& text, const QString& column, int row);
    static double ToNumber(const QString& text, const QString& column, int row);
};
