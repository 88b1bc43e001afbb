#include "CHandReadImport.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CExchangeTableCopy.h"
#include "CHandReadRaw.h"
#include "CKvException.h"
#include "KvExchangeTable.h"
#include "KvMessage.h"
#include "KvSql.h"
#include "KvUtil.h"

#include <QRegularExpression>
#include <climits>
#include <cmath>

namespace {

// The tool writes the time as "yy-mm-dd hh:mm".
constexpr int kReadTimeLength = 14;

// What of an upload an import ended at `row` (0 before the first) did not
// stage, when `staged` readings before it did.
QString notStagedText(int row, int staged)
{
    if (staged == 0)
        return QStringLiteral("本次上传的抄表数据均未导入，");
    return QStringLiteral("本次上传的抄表数据已导入%1条，请再次上传以归档；第%2行起的抄表数据未导入，")
        .arg(staged)
        .arg(row);
}

// "抄表数据第2行的ZONGM不是有效的数字：\"12x\"".
[[noreturn]] void refuseField(const QString& text, const QString& column, int row, const QString& what)
{
    throw CKvException(
        QStringLiteral("抄表数据第%1行的%2%3：\"%4\"").arg(row).arg(column, what, ExchangeTextShown(text)));
}

[[noreturn]] void refuseFigure(const QString& text, const QString& column, int row)
{
    refuseField(text, column, row, QStringLiteral("不是有效的数字"));
}

} // namespace

void CHandReadImport::RemoveExchangeTable()
{
    ::RemoveExchangeTable(TableName());
}

QDateTime CHandReadImport::ParseReadTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < kReadTimeLength)
        return QDateTime();
    return ParseDate(QStringLiteral("20") + t.mid(0, 2) + u'-' + t.mid(3, 2) + u'-' + t.mid(6, 2) + u' ' + t.right(5) +
                     QStringLiteral(":00"));
}

double CHandReadImport::ToNumber(const QString& text, const QString& column, int row)
{
    // Written out as the tool writes its figures: a sign, digits and at most
    // one point. "1e3" is no reading of 1000, "0x10" none of 16.
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!plain.match(text.trimmed()).hasMatch())
        refuseFigure(text, column, row);
    bool ok = false;
    const double value = KvParseNumber(text, &ok);
    if (!ok || !std::isfinite(value))
        refuseFigure(text, column, row);
    return value;
}

int CHandReadImport::ToInteger(const QString& text, const QString& column, int row)
{
    // Read whole: "12.7" is no count of 12 or 13.
    const double value = ToNumber(text, column, row);
    if (value != std::trunc(value))
        refuseField(text, column, row, QStringLiteral("不是整数"));
    if (value < INT_MIN || value > INT_MAX)
        refuseFigure(text, column, row);
    return static_cast<int>(value);
}

bool CHandReadImport::ImportReadings(QObject* parent)
{
    // Made before the table is opened: whatever ends the import, the readings
    // it did not stage stay in a file that no later upload replaces.
    CExchangeTableCopy copy(TableName());
    CAdoConnection exchange;
    if (!OpenExchangeFolder(exchange)) {
        PromptBox(QStringLiteral("无法读取抄表数据！"), parent);
        return false;
    }

    QStringList skipped;
    int row = 0; // the row being imported, from 1
    int staged = 0;
    try {
        CAdoLease<CAdoRecordset> rs(exchange.AcquireRecordset());
        rs->Open(QStringLiteral("select * from %1").arg(TableName()));
        const int count = rs->GetRecordCount();
        if (count <= 0) {
            copy.Discard(); // it holds no reading
            return false;
        }
        // Each reading is staged by itself: a row that fails ends the import
        // there and the readings before it stay staged for the archive.
        for (row = 1; row <= count; ++row, rs->MoveNext()) {
            QString meterNo = rs->GetFieldText(QStringLiteral("HWNO"));
            TrimString(meterNo);
            if (meterNo == QStringLiteral("0"))
                continue;
            if (HoldsControlCharacter(meterNo))
                refuseField(meterNo, QStringLiteral("HWNO"), row, QStringLiteral("含有控制字符"));
            CHandReadRaw raw;
            // The record writes its meter number as given: pad it here.
            raw.SetMeterNo(meterNo.rightJustified(8, u'0'));
            const QDateTime readTime = ParseReadTime(rs->GetFieldText(QStringLiteral("DATETIM")));
            if (!IsDateValid(readTime)) {
                skipped << raw.GetMeterNo();
                continue;
            }
            raw.SetReadTime(readTime);
            raw.SetAccuBuy(ToInteger(rs->GetFieldText(QStringLiteral("ZONGM")), QStringLiteral("ZONGM"), row));
            raw.SetAccuRemain(ToNumber(rs->GetFieldText(QStringLiteral("SHENG")), QStringLiteral("SHENG"), row));
            raw.SetAccuUse(ToNumber(rs->GetFieldText(QStringLiteral("LEIJI")), QStringLiteral("LEIJI"), row));
            raw.Save();
            ++staged;
        }
    } catch (const CKvException& e) {
        throw CKvException(copy.FailureText(e.text(), notStagedText(row, staged)));
    }
    exchange.Close();
    copy.Discard();
    if (!skipped.isEmpty())
        PromptBox(QStringLiteral("以下电表的抄表时间无效，未导入：%1").arg(skipped.join(QStringLiteral("、"))), parent);
    return true;
}
