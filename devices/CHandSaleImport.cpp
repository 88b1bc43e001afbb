#include "CHandSaleImport.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CExchangeTableCopy.h"
#include "CHandRaw.h"
#include "CHandSaleArchive.h"
#include "CKvException.h"
#include "KvExchangeTable.h"
#include "KvMessage.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>

QString CHandSaleImport::TablePath()
{
    return ExchangeTablePath(TableName());
}

void CHandSaleImport::RemoveExchangeTable()
{
    ::RemoveExchangeTable(TableName());
}

int CHandSaleImport::LeadingInteger(const QString& text, bool* inRange)
{
    if (inRange)
        *inRange = true;
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    qlonglong value = match.captured(1).toLongLong(&ok);
    if (!ok) // more digits than a 64-bit number holds
        value = match.captured(1).startsWith(u'-') ? LLONG_MIN : LLONG_MAX;
    if (inRange && (value < INT_MIN || value > INT_MAX))
        *inRange = false;
    return static_cast<int>(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

double CHandSaleImport::LeadingNumber(const QString& text, bool* inRange)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = leading.match(text);
    bool ok = true;
    const double value = match.hasMatch() ? KvParseNumber(match.captured(1), &ok) : 0.0;
    if (inRange)
        *inRange = ok && std::isfinite(value);
    return value;
}

QDateTime CHandSaleImport::ParseOperDate(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{14}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return QDateTime();
    return ParseDate(QStringLiteral("%1-%2-%3 %4:%5:%6")
                         .arg(t.mid(0, 4), t.mid(4, 2), t.mid(6, 2), t.mid(8, 2), t.mid(10, 2), t.mid(12, 2)));
}

namespace {

// At most this many refused rows are listed; the copy holds them all.
constexpr int kListedRefusals = 20;

// The figures of a row, read as the machine wrote them; each one out of range
// is named (row, column, text) and refuses its row: a clamped value would be
// a wrong sale.
class CSaleRowFigures
{
public:
    CSaleRowFigures(const CAdoRecordset& rs, int row) : m_rs(rs), m_row(row) {}

    // A figure that cannot be below zero (the kWh of the sale): a negative one
    // would be a paid sale of a negative amount.
    int Count(const QString& column)
    {
        const int value = Integer(column);
        if (value < 0)
            refuse(column, m_rs.GetFieldText(column), QStringLiteral("为负数"));
        return value;
    }
    // The write time as read: none where it does not parse (staged with the
    // upload's time and named); refused when it lies after `latest` (a date
    // the machine cannot have written, as 2099).
    QDateTime WriteTime(const QString& column, const QDateTime& latest)
    {
        const QString text = m_rs.GetFieldText(column);
        const QDateTime value = CHandSaleImport::ParseOperDate(text);
        if (IsDateValid(value) && value > latest)
            refuse(column, text, QStringLiteral("晚于本次上传时间"));
        return value;
    }
    // The same sale as one recorded, staged or earlier in this upload.
    void Repeats(const QString& what, const QString& sale)
    {
        m_refused << QStringLiteral("售电数据第%1行与%2重复：%3").arg(m_row).arg(what, sale);
    }
    int Integer(const QString& column)
    {
        const QString text = m_rs.GetFieldText(column);
        bool inRange = true;
        const int value = CHandSaleImport::LeadingInteger(text, &inRange);
        if (!inRange)
            refuse(column, text);
        return value;
    }
    double Number(const QString& column)
    {
        const QString text = m_rs.GetFieldText(column);
        bool inRange = true;
        const double value = CHandSaleImport::LeadingNumber(text, &inRange);
        if (!inRange)
            refuse(column, text);
        return value;
    }
    // The meter number as read, refused when it holds a control character:
    // a NUL inside it once cut "12<NUL>34" to the meter 12.
    QString MeterNo(const QString& column, const QString& text)
    {
        if (HoldsControlCharacter(text))
            refuse(column, text, QStringLiteral("含有控制字符"));
        return text;
    }
    // "售电数据第2行的VALCUR超出范围：\"9999999999\"" for each figure refused.
    const QStringList& Refused() const { return m_refused; }

private:
    void refuse(const QString& column, const QString& text, const QString& what = QStringLiteral("超出范围"))
    {
        m_refused << QStringLiteral("售电数据第%1行的%2%3：\"%4\"")
                         .arg(m_row)
                         .arg(column, what, ExchangeTextShown(text.trimmed()));
    }

    const CAdoRecordset& m_rs;
    int m_row;
    QStringList m_refused;
};

// Whether the sale is staged already from an earlier upload, not yet archived.
bool stagedAlready(const QString& meterNo, int wrtNum, int wrtValue, const QDateTime& wrtTime)
{
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(KvFormatSql(
        QStringLiteral("select WrtTime from HandRaw where MeterNo = '%s' and WrtNum = %d and WrtValue = %d"), meterNo,
        wrtNum, wrtValue));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        if (rs->GetFieldDateTime(QStringLiteral("WrtTime")).toSecsSinceEpoch() == wrtTime.toSecsSinceEpoch())
            return true;
    }
    return false;
}

// What the cashier is told of an upload with refused rows: how many sales
// were staged, which rows were not and where they are kept.
QString refusedRowsText(int staged, int refusedRows, const QStringList& refused, const CExchangeTableCopy& copy)
{
    QString text = QStringLiteral("本次上传的售电数据已导入%1条，以下%2条未导入：\n").arg(staged).arg(refusedRows);
    text += QStringList(refused.mid(0, kListedRefusals)).join(u'\n');
    if (refused.size() > kListedRefusals)
        text += QStringLiteral("\n……其余%1项未列出").arg(refused.size() - kListedRefusals);
    const QString kept = copy.WhereKept();
    if (!kept.isEmpty())
        text += QStringLiteral("\n\n未导入的售电数据") + kept;
    return text;
}

} // namespace

bool CHandSaleImport::ImportSales(QObject* parent)
{
    // Made before the table is opened: whatever ends the import (a refused
    // row, a table that cannot be read, the program stopped), the sales the
    // machine has written stay in a file that no later upload replaces.
    CExchangeTableCopy copy(TableName());
    CAdoConnection exchange;
    if (!OpenExchangeFolder(exchange)) {
        PromptBox(QStringLiteral("无法读取售电数据！"), parent);
        return false;
    }

    QStringList untimed;
    QStringList refused;
    int refusedRows = 0;
    int staged = 0;
    try {
        CAdoLease<CAdoRecordset> rs(exchange.AcquireRecordset());
        rs->Open(QStringLiteral("select * from %1").arg(TableName()));
        const int count = rs->GetRecordCount();
        if (count <= 0) {
            copy.Discard(); // it holds no sale
            return false;
        }
        // The machine has written every card of the table already: each good
        // row is staged, in one transaction, and a row out of range is left
        // out and named, never allowed to hold back the others.
        // The machine's clock may run somewhat ahead of the server's; a
        // write time beyond a day ahead is none the machine made.
        const QDateTime latestWrite = GetServerTime().addDays(1);
        QHash<QString, int> seen; // the sales of this upload, by their row
        CAdoTransaction transaction(*GetMainDatabase());
        for (int row = 1; row <= count; ++row, rs->MoveNext()) {
            QString meterNo = rs->GetFieldText(QStringLiteral("BIAOHAO"));
            TrimString(meterNo);
            if (meterNo == QStringLiteral("0"))
                continue;
            CSaleRowFigures figures(*rs, row);
            CHandRaw raw;
            raw.SetMeterNo(figures.MeterNo(QStringLiteral("BIAOHAO"), meterNo));
            raw.SetWrtValue(figures.Count(QStringLiteral("VALCUR")));
            raw.SetWrtNum(figures.Integer(QStringLiteral("TIMES")));
            raw.SetAccuBuy(figures.Integer(QStringLiteral("VALALL")));
            raw.SetAccuUse(figures.Number(QStringLiteral("VALUSED")));
            QDateTime wrtTime = figures.WriteTime(QStringLiteral("OPERDATE"), latestWrite);
            // A sale the machine uploads again (or twice in one upload) is
            // the same sale: one is recorded, and one paid.
            if (figures.Refused().isEmpty() && IsDateValid(wrtTime)) {
                const QString sale = CHandSaleArchive::SaleText(meterNo, raw.GetWrtNum(), raw.GetWrtValue(), wrtTime);
                const QString key = QStringLiteral("%1|%2").arg(sale).arg(wrtTime.toSecsSinceEpoch());
                if (seen.contains(key))
                    figures.Repeats(QStringLiteral("第%1行").arg(seen.value(key)), sale);
                else if (CHandSaleArchive::SaleRecorded(meterNo, raw.GetWrtNum(), raw.GetWrtValue(), wrtTime))
                    figures.Repeats(QStringLiteral("已记录的售电"), sale);
                else if (stagedAlready(meterNo, raw.GetWrtNum(), raw.GetWrtValue(), wrtTime))
                    figures.Repeats(QStringLiteral("已导入待归档的售电"), sale);
                else
                    seen.insert(key, row);
            }
            if (!figures.Refused().isEmpty()) {
                refused << figures.Refused();
                ++refusedRows;
                continue;
            }
            // A sale whose time does not parse is staged with the time of
            // this upload, and named, never dropped.
            if (!IsDateValid(wrtTime)) {
                wrtTime = GetServerTime();
                untimed << meterNo;
            }
            raw.SetAccuRemain(raw.GetAccuBuy() - raw.GetAccuUse());
            raw.SetLimitValue(QStringLiteral("200A"));
            raw.SetAlarmShold(30);
            raw.SetCloseShold(20);
            raw.SetOpMode(QStringLiteral("手持机"));
            raw.SetWrtTime(wrtTime);
            raw.Save();
            ++staged;
        }
        transaction.Commit();
    } catch (const CKvException& e) {
        // Nothing of the upload is staged: the copy holds every sale.
        throw CKvException(copy.FailureText(e.text(), QStringLiteral("本次上传的售电数据均未导入，")));
    }
    exchange.Close();
    if (refusedRows == 0)
        copy.Discard();
    else
        PromptBox(refusedRowsText(staged, refusedRows, refused, copy), parent);
    if (!untimed.isEmpty())
        PromptBox(QStringLiteral("以下电表的售电数据写卡时间无效，已按本次上传时间导入，请核对：%1")
                      .arg(untimed.join(QStringLiteral("、"))),
                  parent);
    // An upload whose every sale was refused has nothing to archive.
    return staged > 0 || refusedRows == 0;
}
