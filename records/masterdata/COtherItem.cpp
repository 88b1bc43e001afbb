/*
 * Reads a user's other-fee items from OtherItem, links an item to a sale by writing its WrtIndex
 * at once, and tells whether OtherFee rows name a user or a price code. The list's Load builds
 * each item through its setters but sets WrtIndex on the field directly, so loading runs no update
 * statements.
 */
#include "COtherItem.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvFeeClaim.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <memory>

// Members are initialised in declaration order, so m_EndDate is computed from an m_BeginDate that
// is already set: a begin of day D gives an end of D minus one, a period that ends before it
// starts until loaded dates replace it. GetServerDate is called once for each of two members.
COtherItem::COtherItem()
    : m_BeginDate(GetServerDate()), m_EndDate(AddDays(m_BeginDate, -1)), m_ReadTime(GetServerDate())
{
}

void COtherItem::SetWrtIndex(int wrtIndex)
{
    m_WrtIndex = wrtIndex;
    // The row is found by FeeIndex alone, and the member is assigned before the statement runs.
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("update OtherItem set WrtIndex = %d where FeeIndex = %d"), m_WrtIndex, m_FeeIndex),
        QStringLiteral("向数据库更新其他收费项目时发生错误！"));
}

QList<CKvObject*>& COtherItemList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto item = std::make_unique<COtherItem>();
        item->SetFeeIndex(rs.GetFieldInt(QStringLiteral("FeeIndex")));
        item->SetClientNo(rs.GetFieldString(QStringLiteral("ClientNo")));
        item->SetPriceName(rs.GetFieldString(QStringLiteral("PriceName")));
        item->SetBeginDate(rs.GetFieldDateTime(QStringLiteral("BeginDate")));
        item->SetEndDate(rs.GetFieldDateTime(QStringLiteral("EndDate")));
        item->SetDays(rs.GetFieldInt(QStringLiteral("Days")));
        item->SetPrice(rs.GetFieldDouble(QStringLiteral("Price")));
        item->SetPriceUnits(rs.GetFieldDouble(QStringLiteral("PriceUnits")));
        item->SetFinalFee(rs.GetFieldDouble(QStringLiteral("FinalFee")));
        item->SetReadTime(rs.GetFieldDateTime(QStringLiteral("ReadTime")));
        // Going through SetWrtIndex here would run one update for every loaded row.
        item->m_WrtIndex = rs.GetFieldInt(QStringLiteral("WrtIndex"));
        item->SetWrtNum(rs.GetFieldInt(QStringLiteral("WrtNum")));
        return item.release();
    });
}

QList<CKvObject*>& COtherItemList::LoadByClientAndWrtNum(const QString& clientNo, const QString& meterNo, int wrtNum,
                                                         KvFeeRows rows)
{
    // The row condition from KvFeeRowsOrReleasedWhere goes in unquoted after "and", as SQL text.
    return Load(KvFormatSql(QStringLiteral("select * from OtherItem where ClientNo = '%s' and %s"), clientNo,
                            KvSqlFragment{KvFeeRowsOrReleasedWhere(rows, clientNo, meterNo, wrtNum)}));
}

bool ExistsOtherFeeOfClient(const QString& clientNo)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select FeeIndex from OtherFee where ClientNo = '%s'"), clientNo),
        QStringLiteral("从数据库读取其他收费时发生错误！"));
}

bool ExistsOtherFeeOfPrice(const QString& priceNo)
{
    // The subquery covers every PriceVer row of the code, so a fee on any version of the price,
    // current or closed, counts.
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select PriceIndex from OtherFee where PriceIndex in (select PriceIndex from "
                                   "PriceVer where PriceNo = '%s')"),
                    priceNo),
        QStringLiteral("从数据库读取其他收费时发生错误！"));
}
