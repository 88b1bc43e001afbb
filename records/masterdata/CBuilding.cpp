/*
 * Keeps buildings in Building, keyed by the pair of block number and building number. Insert
 * executes directly, while Delete and Update go through KvExecuteRowChange. The list loads every
 * building, those with neither number '00', or one block's buildings together with the '00'/'00'
 * row. FindBuilding falls back to block '00' when no exact match exists, and the list-member
 * delete and update go through shared helpers.
 */
#include "CBuilding.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvMasterRows.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "SysGlobals.h"

void CBuilding::Insert()
{
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into Building(BlockNo, BuildingNo, BuildingName) values('%s', '%s', '%s')"),
                    m_BlockNo, m_BuildingNo, m_BuildingName),
        QStringLiteral("向数据库增加楼幢时发生错误！"));
    SetState(StateStored);
}

void CBuilding::Delete()
{
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from Building where BlockNo = '%s' and BuildingNo = '%s'"),
                                   m_BlockNo, m_BuildingNo),
                       QStringLiteral("从数据库删除楼幢时发生错误！"));
}

void CBuilding::Update()
{
    // Only the name changes; both numbers form the key.
    KvExecuteRowChange(
        KvFormatSql(
            QStringLiteral("update Building set BuildingName = '%s' where BlockNo = '%s' and BuildingNo = '%s'"),
            m_BuildingName, m_BlockNo, m_BuildingNo),
        QStringLiteral("向数据库更新楼幢时发生错误！"));
    SetState(StateStored);
}

QList<CKvObject*>& CBuildingList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto* building = new CBuilding;
        building->SetBlockNo(rs.GetFieldText(QStringLiteral("BlockNo")));
        building->SetBuildingNo(rs.GetFieldText(QStringLiteral("BuildingNo")));
        building->SetBuildingName(rs.GetFieldText(QStringLiteral("BuildingName")));
        return building;
    });
}

QList<CKvObject*>& CBuildingList::LoadAll()
{
    return Load(QStringLiteral("select * from Building"));
}

QList<CKvObject*>& CBuildingList::LoadWithoutReserved()
{
    // A row is dropped when either of its numbers is '00'.
    return Load(QStringLiteral("select * from Building where BuildingNo <> '00' and BlockNo <> '00'"));
}

QList<CKvObject*>& CBuildingList::LoadByBlock(const QString& blockNo)
{
    // For block '03' this yields the '00'/'00' row and then every building of '03', since the
    // order runs by BlockNo and then BuildingNo.
    return Load(KvFormatSql(QStringLiteral("select * from Building where BlockNo = '%s' or (BlockNo = '00' and "
                                           "BuildingNo = '00') order by BlockNo, BuildingNo"),
                            blockNo));
}

CBuilding* CBuildingList::FindBuilding(const QString& blockNo, const QString& buildingNo)
{
    Load(KvFormatSql(QStringLiteral("select * from Building where BlockNo = '%s' and BuildingNo = '%s'"), blockNo,
                     buildingNo));
    // With no exact match, every building of block '00' is loaded. The first of those is returned,
    // so the result can be a different building from the one asked for.
    if (GetCount() == 0)
        Load(QStringLiteral("select * from Building where BlockNo = '00'"));
    // nullptr only when neither load found a row.
    return GetCount() > 0 ? At(0) : nullptr;
}

void CBuildingList::DeleteRecord(CBuilding* building)
{
    KvDeleteListMember(*this, building, QStringLiteral("从数据库删除楼幢发生位置错误！"));
}

void CBuildingList::UpdateRecord(CBuilding* building)
{
    KvUpdateListMember(*this, building, QStringLiteral("向数据库更新楼幢发生位置错误！"));
}

bool CBuildingList::ExistsBuilding(const QString& blockNo, const QString& buildingNo)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select BuildingNo from Building where BlockNo = '%s' and BuildingNo = '%s'"),
                    blockNo, buildingNo),
        QStringLiteral("从数据库读取楼栋时发生错误！"));
}

// True when the block has at least one building row.
bool CBuildingList::ExistsInBlock(const QString& blockNo)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select BuildingNo from Building where BlockNo = '%s'"), blockNo),
        QStringLiteral("从数据库读取楼栋时发生错误！"));
}
