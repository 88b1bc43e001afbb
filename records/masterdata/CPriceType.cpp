/*
 * Stores price types in table PriceType, each a type name with a report title, and lists the four
 * built-in type names. Insert writes only those two columns, while Delete and Update find the row
 * by TypeIndex, which loaded rows carry.
 */
#include "CPriceType.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

QStringList CPriceType::BuiltInTypes()
{
    // Two of these names are the types that CPriceVerList::LoadValidExceptPrepaidAndQuota leaves
    // out.
    return {QStringLiteral("预付费电价"), QStringLiteral("一卡抄水价"), QStringLiteral("一卡抄气价"),
            QStringLiteral("定额收费价")};
}

void CPriceType::InsertNew()
{
    Insert();
}

void CPriceType::Insert()
{
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into PriceType(PriceType, ReportTitle) \t\tvalues('%s', '%s')"), m_PriceType,
                    m_ReportTitle),
        QStringLiteral("向数据库增加价目类型时发生错误！"));
    SetState(StateStored);
}

void CPriceType::Delete()
{
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from PriceType where TypeIndex = %d"), m_TypeIndex),
                       QStringLiteral("从数据库删除价目类型时发生错误！"));
}

void CPriceType::Update()
{
    // Both text columns are rewritten, and TypeIndex stays the key.
    KvExecuteRowChange(KvFormatSql(QStringLiteral("update PriceType set PriceType = '%s', ReportTitle = '%s' "
                                                  "where TypeIndex = %d"),
                                   m_PriceType, m_ReportTitle, m_TypeIndex),
                       QStringLiteral("向数据库更新价目类型时发生错误！"));
    SetState(StateStored);
}

QList<CKvObject*>& CPriceTypeList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto type = std::make_unique<CPriceType>();
        type->SetTypeIndex(rs.GetFieldInt(QStringLiteral("TypeIndex")));
        type->SetPriceType(rs.GetFieldString(QStringLiteral("PriceType")));
        type->SetReportTitle(rs.GetFieldString(QStringLiteral("ReportTitle")));
        return type.release();
    });
}

QList<CKvObject*>& CPriceTypeList::LoadAll()
{
    return Load(QStringLiteral("select * from PriceType"));
}
