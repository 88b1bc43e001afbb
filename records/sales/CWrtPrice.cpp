/*
 * Persists the price shares of a sale as rows of WrtPrice. A share learns its sale through the
 * list that holds it: InsertNew asks that list for its owner record, takes the owner's WrtIndex,
 * draws its own key and then inserts. Load turns each row into a share through LoadRows, and
 * LoadByWrtIndex uses it to read one sale's shares in key order. DeleteByClientMeter removes the
 * shares of every sale made on that client's meter rows.
 */
#include "CWrtPrice.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "CSysPara.h"
#include "CWrtRecord.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

void CWrtPrice::InsertNew()
{
    CKvObjectList* list = GetList();
    // The dynamic_cast yields null when the list has no owner or the owner is not a sale, and a
    // share outside any list has no owner at all; both cases throw before a key is drawn.
    const auto* owner = list ? dynamic_cast<const CWrtRecord*>(list->GetOwnerRecord()) : nullptr;
    if (!owner || owner->GetWrtIndex() == -1)
        throw CKvException(QStringLiteral("向数据库增加写卡电价发生错误！"));
    // The key is the counter value offset by 100000000, so a counter value of 5 gives the key
    // 100000005.
    m_WrtPriceIndex = GetMainSysPara()->GetIntPara(QStringLiteral("WrtPriceIndex"), 1) + 100000000;
    m_WrtIndex = owner->GetWrtIndex();
    Insert();
}

void CWrtPrice::Insert()
{
    const QString sql =
        KvFormatSql(QStringLiteral("insert into WrtPrice(WrtPriceIndex, WrtIndex, PriceIndex, PricePercent) "
                                   "\t\t\tvalues(%d, %d, %d, %d)"),
                    m_WrtPriceIndex, m_WrtIndex, m_PriceIndex, m_PricePercent);
    GetMainDatabase()->Execute(sql, QStringLiteral("向数据库增加售电电价时发生错误！"));
    // Marks the share as stored only after Execute returns, so a failed insert leaves its earlier
    // save state in place.
    SetState(StateStored);
}

void CWrtPrice::Delete()
{
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("delete from WrtPrice where WrtPriceIndex = %d"), m_WrtPriceIndex),
        QStringLiteral("从数据库删除售电电价时发生错误！"));
}

QList<CKvObject*>& CWrtPriceList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto share = std::make_unique<CWrtPrice>();
        share->SetWrtPriceIndex(rs.GetFieldInt(QStringLiteral("WrtPriceIndex")));
        share->SetWrtIndex(rs.GetFieldInt(QStringLiteral("WrtIndex")));
        share->SetPriceIndex(rs.GetFieldInt(QStringLiteral("PriceIndex")));
        share->SetPricePercent(rs.GetFieldInt(QStringLiteral("PricePercent")));
        return share.release();
    });
}

QList<CKvObject*>& CWrtPriceList::LoadByWrtIndex(int wrtIndex)
{
    return Load(
        KvFormatSql(QStringLiteral("select * from WrtPrice where WrtIndex = %d order by WrtPriceIndex"), wrtIndex));
}

// The subquery joins WrtRecord to CliPre, so only the shares of sales whose CliPre row matches
// both the client and the meter are deleted.
void CWrtPriceList::DeleteByClientMeter(const QString& clientNo, const QString& meterNo)
{
    GetMainDatabase()->Execute(
        KvFormatSql(
            QStringLiteral("delete from WrtPrice where WrtIndex in (select a.WrtIndex from WrtRecord a, CliPre b "
                           "where a.CliPreIndex = b.CliPreIndex and b.ClientNo = '%s' and b.MeterNo = '%s')"),
            clientNo, meterNo),
        QStringLiteral("从数据库删除售电价目记录时发生错误！"));
}
