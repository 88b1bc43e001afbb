/*
 * Stores the monthly quota fees of fixed-fee items in FixFee. Rows go in one at a time through
 * InsertNew and Insert, or many through one bound statement. In that case InsertManyText gives the
 * statement, AppendInsertValues adds each record's values to a CDbResult in the same column order,
 * and MarkInserted records the key once the row is stored. After that, rows change only through
 * SetWrtNumAndFinalFee and SetWrtIndex, which write at once and require a changed row. CFixFeeList
 * loads fees by the claim conditions of KvFeeClaim.h and deletes them by client and price.
 */
#include "CFixFee.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CDbResult.h"
#include "CSysPara.h"
#include "KvFeeClaim.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <memory>

CFixFee::CFixFee() : CFixFee(GetServerDate()) {}

CFixFee::CFixFee(const QDateTime& today) : m_BeginDate(today), m_EndDate(AddDays(today, -1)), m_ReadTime(today) {}

// Leaves every date null and every number at its default, since Load fills them from the row.
CFixFee::CFixFee(LoadedRow) {}

void CFixFee::InsertNew()
{
    m_FeeIndex = GetMainSysPara()->GetIntPara(QStringLiteral("FixFeeIndex"), 1);
    Insert();
}

void CFixFee::Insert()
{
    GetMainDatabase()->Execute(InsertColumnsText() + QStringLiteral(" \t\tvalues") + InsertValuesText(),
                               InsertFailedText());
    SetState(StateStored);
}

QString CFixFee::InsertColumnsText()
{
    return QStringLiteral("insert into FixFee(FeeIndex, CliFixIndex, YearMon, WrtNum, WrtIndex, PriceIndex, "
                          "\t\tPrice, PriceUnits, BeginDate, EndDate, Days, PriceFee, FinalFee, ReadTime, State)");
}

QString CFixFee::InsertValuesText() const
{
    // Dates go in as CDate('…') of their day text, so the time of day is dropped; the values must
    // follow InsertColumnsText's order.
    return KvFormatSql(QStringLiteral("(%d, %d, %d, %d, %d, %d, %f, %f, CDate('%s'), CDate('%s'), %d, %f, %f, "
                                      "CDate('%s'), '%s')"),
                       m_FeeIndex, m_CliFixIndex, m_YearMon, m_WrtNum, m_WrtIndex, m_PriceIndex, m_Price, m_PriceUnits,
                       KvDateText(m_BeginDate.date()), KvDateText(m_EndDate.date()), m_Days, m_PriceFee, m_FinalFee,
                       KvDateText(m_ReadTime.date()), m_State);
}

QStringList CFixFee::InsertColumns()
{
    // The same fifteen columns in the same order as InsertColumnsText and AppendInsertValues; the
    // bound insert pairs values with columns by position only.
    return {QStringLiteral("FeeIndex"), QStringLiteral("CliFixIndex"), QStringLiteral("YearMon"),
            QStringLiteral("WrtNum"),   QStringLiteral("WrtIndex"),    QStringLiteral("PriceIndex"),
            QStringLiteral("Price"),    QStringLiteral("PriceUnits"),  QStringLiteral("BeginDate"),
            QStringLiteral("EndDate"),  QStringLiteral("Days"),        QStringLiteral("PriceFee"),
            QStringLiteral("FinalFee"), QStringLiteral("ReadTime"),    QStringLiteral("State")};
}

QString CFixFee::InsertManyText()
{
    const QStringList columns = InsertColumns();
    QStringList marks;
    // One placeholder per column: fifteen columns give fifteen "?" marks.
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("insert into FixFee(%1) values (%2)")
        .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

namespace {

// The stored text of a day: the rows of a month share a few days, whose
// texts are made once.
QByteArray dayText(const QDateTime& time)
{
    // Four slots per thread, filled in turn: the three days a fee stores (BeginDate, EndDate,
    // ReadTime) fit, so a month's rows sharing them make each text once per thread.
    thread_local QDate lastDays[4];
    thread_local QByteArray lastTexts[4];
    thread_local int next = 0;
    const QDate day = time.date();
    for (int i = 0; i < 4; ++i)
        if (lastDays[i] == day && !lastTexts[i].isEmpty())
            return lastTexts[i];
    lastDays[next] = day;
    lastTexts[next] = KvDateText(day).toUtf8();
    // Copied out before next moves on; after slot 3, next wraps to 0 and the oldest day is
    // replaced.
    const QByteArray text = lastTexts[next];
    next = (next + 1) % 4;
    return text;
}

void appendText(CDbResult& rows, const QByteArray& text)
{
    rows.appendText(text.constData(), static_cast<int>(text.size()));
}

} // namespace

void CFixFee::AppendInsertValues(CDbResult& rows) const
{
    // Values go in InsertColumns order: six integers from FeeIndex to PriceIndex, then Price,
    // PriceUnits, BeginDate, EndDate, Days, PriceFee, FinalFee, ReadTime and State.
    for (const int v : {m_FeeIndex, m_CliFixIndex, m_YearMon, m_WrtNum, m_WrtIndex, m_PriceIndex})
        rows.appendInteger(v);
    rows.appendReal(m_Price);
    rows.appendReal(m_PriceUnits);
    appendText(rows, dayText(m_BeginDate));
    appendText(rows, dayText(m_EndDate));
    rows.appendInteger(m_Days);
    rows.appendReal(m_PriceFee);
    rows.appendReal(m_FinalFee);
    appendText(rows, dayText(m_ReadTime));
    appendText(rows, m_State.toUtf8());
    // Counted only after all fifteen values, so rowCount counts whole rows.
    ++rows.rowCount;
}

void CFixFee::MarkInserted(int feeIndex)
{
    m_FeeIndex = feeIndex;
    // No statement runs here, because the many-row insert has already stored the row under the key
    // the caller passes.
    SetState(StateStored);
}

void CFixFee::SetWrtNumAndFinalFee(int wrtNum, double finalFee)
{
    // The fields change before the statement runs: if it throws, this record holds the new values
    // while the row keeps the old ones.
    m_WrtNum = wrtNum;
    m_FinalFee = finalFee;
    // KvExecuteRowChange throws when no row has this FeeIndex, so a fee that was never stored
    // cannot be taken silently.
    KvExecuteRowChange(KvFormatSql(QStringLiteral("update FixFee set WrtNum = %d, FinalFee = %f where FeeIndex = %d"),
                                   m_WrtNum, m_FinalFee, m_FeeIndex),
                       QStringLiteral("向数据库更新定额收费时发生错误！"));
    SetState(StateStored);
}

void CFixFee::SetWrtIndex(int wrtIndex)
{
    m_WrtIndex = wrtIndex;
    KvExecuteRowChange(
        KvFormatSql(QStringLiteral("update FixFee set WrtIndex = %d where FeeIndex = %d"), m_WrtIndex, m_FeeIndex),
        QStringLiteral("向数据库更新定额收费时发生错误！"));
}

QList<CKvObject*>& CFixFeeList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        // LoadedRow skips asking for the server date on each of many rows.
        auto fee = std::make_unique<CFixFee>(CFixFee::LoadedRow{});
        fee->SetFeeIndex(rs.GetFieldInt(QStringLiteral("FeeIndex")));
        fee->SetCliFixIndex(rs.GetFieldInt(QStringLiteral("CliFixIndex")));
        fee->SetYearMon(rs.GetFieldInt(QStringLiteral("YearMon")));
        fee->SetWrtNum(rs.GetFieldInt(QStringLiteral("WrtNum")));
        // Set directly through the friendship, because SetWrtIndex would run an UPDATE for each
        // loaded row.
        fee->m_WrtIndex = rs.GetFieldInt(QStringLiteral("WrtIndex"));
        fee->SetPriceIndex(rs.GetFieldInt(QStringLiteral("PriceIndex")));
        fee->SetPrice(rs.GetFieldDouble(QStringLiteral("Price")));
        fee->SetPriceUnits(rs.GetFieldDouble(QStringLiteral("PriceUnits")));
        fee->SetBeginDate(rs.GetFieldDateTime(QStringLiteral("BeginDate")));
        fee->SetEndDate(rs.GetFieldDateTime(QStringLiteral("EndDate")));
        fee->SetDays(rs.GetFieldInt(QStringLiteral("Days")));
        fee->SetPriceFee(rs.GetFieldDouble(QStringLiteral("PriceFee")));
        fee->SetFinalFee(rs.GetFieldDouble(QStringLiteral("FinalFee")));
        fee->SetReadTime(rs.GetFieldDateTime(QStringLiteral("ReadTime")));
        fee->SetState(rs.GetFieldString(QStringLiteral("State")));
        return fee.release();
    });
}

// Limited to the fees of the user's CliFix items, oldest FeeIndex first: a negative WrtNum with no
// sale holding the fee, or any fee held by a sale that has not settled.
QList<CKvObject*>& CFixFeeList::LoadUnpaid(const QString& clientNo)
{
    // A write number below 0: never bound (-1, or less after an account was
    // opened again with its write numbers shifted down). A fee held by a
    // sale that will never collect it is owed as well: the sale that takes
    // it gives it back first.
    return Load(KvFormatSql(QStringLiteral("select * from FixFee where ((WrtNum < 0 and %s) or %s) and CliFixIndex "
                                           "in \t\t(select CliFixIndex from CliFix where ClientNo = '%s') order by "
                                           "FeeIndex"),
                            KvSqlFragment{KvFeeHeldByNoSale()}, KvSqlFragment{KvFeeHeldByUnsettledSale(clientNo)},
                            clientNo));
}

QList<CKvObject*>& CFixFeeList::LoadByWrtNum(const QString& clientNo, const QString& meterNo, int wrtNum,
                                             KvFeeRows rows)
{
    // A fee held by a sale that will never collect it is owed again without
    // its write number (LoadUnpaid), except to the settlement of its own sale.
    QString where = KvFeeRowsWhere(rows, meterNo, wrtNum);
    // HeldByWrite lists the sale's own fees and so keeps those an unsettled sale holds; every
    // other choice drops them, since LoadUnpaid offers them instead.
    if (rows != KvFeeRows::HeldByWrite)
        where = QStringLiteral("%1 and %2").arg(where, KvFeeNotHeldByUnsettledSale(clientNo));
    return Load(KvFormatSql(QStringLiteral("select * from FixFee where CliFixIndex in \t\t(select "
                                           "CliFixIndex from CliFix where ClientNo = '%s') and %s order by FeeIndex"),
                            clientNo, KvSqlFragment{where}));
}

void CFixFeeList::DeleteByClientPrice(const QString& clientNo, const QString& priceNo)
{
    // Goes through CliFix: every fee of each item the user has at that price is deleted, whatever
    // its WrtNum.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from FixFee where CliFixIndex in \t\t(select "
                                                          "CliFixIndex from CliFix where ClientNo = '%s' \t\tand "
                                                          "PriceNo = '%s')"),
                                           clientNo, priceNo),
                               QStringLiteral("从数据库删除定额收费时发生错误！"));
}
