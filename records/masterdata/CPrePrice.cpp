/*
 * Keeps the price shares of a meter in table PrePrice; each row ties a CliPre meter, a PriceX
 * slot, a price code and a percentage. A share finds its meter as the owner record of the list
 * that holds it, so InsertNew works only on a share appended to a meter's list. The list loads a
 * meter's shares in key order, tells whether any share uses a price code, and deletes all shares
 * of a client's meter.
 */
#include "CPrePrice.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CCliPre.h"
#include "CKvException.h"
#include "CSysPara.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

void CPrePrice::InsertNew()
{
    const CKvObjectList* list = GetList();
    // A share that is in no list, or in a list whose owner is not a CCliPre, leaves meter null.
    const auto* meter = list ? dynamic_cast<const CCliPre*>(list->GetOwnerRecord()) : nullptr;
    // A meter with index -1 or a share with PriceX -1 also throws, before the key is read.
    if (!meter || meter->GetCliPreIndex() == -1 || m_PriceX == -1)
        throw CKvException(QStringLiteral("向数据库增加电表电价发生错误!"));
    m_PrePriceIndex = GetMainSysPara()->GetIntPara(QStringLiteral("PrePriceIndex"), 1);
    // The share takes the meter's index, replacing whatever CliPreIndex it held.
    m_CliPreIndex = meter->GetCliPreIndex();
    Insert();
}

void CPrePrice::Insert()
{
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into PrePrice(PrePriceIndex, CliPreIndex, PriceX, PriceNo, PricePercent) "
                                   "\t\t\tvalues(%d, %d, %d, '%s', %d)"),
                    m_PrePriceIndex, m_CliPreIndex, m_PriceX, m_PriceNo, m_PricePercent),
        QStringLiteral("向数据库增加电表电价时发生错误！"));
    SetState(StateStored);
}

void CPrePrice::Delete()
{
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from PrePrice where PrePriceIndex = %d"), m_PrePriceIndex),
                       QStringLiteral("从数据库删除电表电价时发生错误！"));
}

QList<CKvObject*>& CPrePriceList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto share = std::make_unique<CPrePrice>();
        share->SetPrePriceIndex(rs.GetFieldInt(QStringLiteral("PrePriceIndex")));
        share->SetCliPreIndex(rs.GetFieldInt(QStringLiteral("CliPreIndex")));
        share->SetPriceX(rs.GetFieldInt(QStringLiteral("PriceX")));
        share->SetPriceNo(rs.GetFieldString(QStringLiteral("PriceNo")));
        share->SetPricePercent(rs.GetFieldInt(QStringLiteral("PricePercent")));
        return share.release();
    });
}

QList<CKvObject*>& CPrePriceList::LoadByCliPreIndex(int cliPreIndex)
{
    return Load(KvFormatSql(QStringLiteral("select * from PrePrice where CliPreIndex = %d order by PrePriceIndex"),
                            cliPreIndex));
}

bool CPrePriceList::PriceNoInUse(const QString& priceNo)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select * from PrePrice where PriceNo = '%s'"), priceNo),
        QStringLiteral("从数据库读取电表价目时发生错误！"));
}

void CPrePriceList::DeleteForMeter(const QString& clientNo, const QString& meterNo)
{
    // The meter is found by client and meter number through CliPre, so the shares of every CliPre
    // row with that pair are deleted.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from PrePrice where CliPreIndex in \t\t(select "
                                                          "CliPreIndex from CliPre where ClientNo = '%s' and "
                                                          "MeterNo = '%s')"),
                                           clientNo, meterNo),
                               QStringLiteral("从数据库删除电表价目时发生错误！"));
}
