/*
 * Stores the manually read sub-meter charges kept in ManItem. A row can be deleted by ReadIndex,
 * or linked to a sale by writing its WrtIndex at once. CManItemList turns any query into records,
 * and LoadByClientAndWrtNum builds that query from the client number and a where-fragment from
 * KvFeeRowsOrReleasedWhere.
 */
#include "CManItem.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvFeeClaim.h"
#include "KvSalesRows.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

// The server date stays as the read time whenever the loader finds ReadTime null, because the
// loader only overwrites it for a non-null column.
CManItem::CManItem() : m_ReadTime(GetServerDate()) {}

void CManItem::Delete()
{
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from ManItem where ReadIndex = %d"), m_ReadIndex),
                               QStringLiteral("从数据库删除手工收费项目时发生错误！"));
}

void CManItem::SetWrtIndex(int wrtIndex)
{
    m_WrtIndex = wrtIndex;
    // The member is set before the statement runs, so if Execute fails the object already holds
    // the new index even though the row does not.
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("update ManItem set WrtIndex = %d where ReadIndex = %d"), m_WrtIndex, m_ReadIndex),
        QStringLiteral("向数据库更新手工收费项目时发生错误！"));
}

QList<CKvObject*>& CManItemList::Load(const QString& sql)
{
    // Outside programs write these rows and may leave columns empty: an empty
    // column keeps a new record's value instead of failing the whole sale.
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto item = std::make_unique<CManItem>();
        // A missing key becomes -1, the same as the field default, so such a row looks like a
        // record that was never stored.
        item->SetReadIndex(GetFieldIntOr(rs, QStringLiteral("ReadIndex"), -1));
        item->SetClientNo(rs.GetFieldText(QStringLiteral("ClientNo")));
        item->SetManNo(rs.GetFieldText(QStringLiteral("ManNo")));
        item->SetLastRead(GetFieldDoubleOr(rs, QStringLiteral("LastRead")));
        item->SetThisRead(GetFieldDoubleOr(rs, QStringLiteral("ThisRead")));
        item->SetRealUse(GetFieldDoubleOr(rs, QStringLiteral("RealUse")));
        if (!rs.IsFieldNull(QStringLiteral("ReadTime")))
            item->SetReadTime(rs.GetFieldDateTime(QStringLiteral("ReadTime")));
        item->SetFreeValue(GetFieldDoubleOr(rs, QStringLiteral("FreeValue")));
        item->SetBuyValue(GetFieldDoubleOr(rs, QStringLiteral("BuyValue")));
        item->SetPriceName(rs.GetFieldText(QStringLiteral("PriceName")));
        item->SetPrice(GetFieldDoubleOr(rs, QStringLiteral("Price")));
        item->SetFee(GetFieldDoubleOr(rs, QStringLiteral("Fee")));
        // This assigns the field directly, because the public SetWrtIndex would also run an UPDATE
        // for every row loaded.
        item->m_WrtIndex = GetFieldIntOr(rs, QStringLiteral("WrtIndex"), -1);
        item->SetWrtNum(GetFieldIntOr(rs, QStringLiteral("WrtNum"), -1));
        return item.release();
    });
}

QList<CKvObject*>& CManItemList::LoadByClientAndWrtNum(const QString& clientNo, const QString& meterNo, int wrtNum,
                                                       KvFeeRows rows)
{
    // Example: client "C1", meter "M1" and write number 5 give "select * from ManItem where
    // ClientNo = 'C1' and …", where the tail comes from KvFeeRowsOrReleasedWhere for those values
    // and `rows`.
    return Load(KvFormatSql(QStringLiteral("select * from ManItem where ClientNo = '%s' and %s"), clientNo,
                            KvSqlFragment{KvFeeRowsOrReleasedWhere(rows, clientNo, meterNo, wrtNum)}));
}
