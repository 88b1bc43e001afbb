/*
 * Stores departments in table Department and reads them back into a CDepartmentList. Every query
 * helper of the list goes through Load, which has LoadRows run the statement on the main database
 * and build one CDepartment per row from the DepartmentNo and DepartmentName columns. Insert and
 * Update mark the object stored once their statement returns; Delete leaves its state alone.
 */
#include "CDepartment.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "KvMasterRows.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "SysGlobals.h"

void CDepartment::Insert()
{
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into Department(DepartmentNo, DepartmentName) values('%s', '%s')"),
                    m_DepartmentNo, m_DepartmentName),
        QStringLiteral("向数据库增加部门时发生错误！"));
    SetState(StateStored);
}

void CDepartment::Delete()
{
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from Department where DepartmentNo = '%s'"), m_DepartmentNo),
                       QStringLiteral("从数据库删除部门时发生错误！"));
}

void CDepartment::Update()
{
    // The code is the key, so changing the code in memory changes which row is updated: an object
    // read as "01" and then given the code "02" renames department "02", not "01".
    KvExecuteRowChange(
        KvFormatSql(QStringLiteral("update Department set DepartmentName = '%s' where DepartmentNo = '%s'"),
                    m_DepartmentName, m_DepartmentNo),
        QStringLiteral("向数据库更新部门时发生错误！"));
    SetState(StateStored);
}

QList<CKvObject*>& CDepartmentList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto* department = new CDepartment;
        department->SetDepartmentNo(rs.GetFieldText(QStringLiteral("DepartmentNo")));
        department->SetDepartmentName(rs.GetFieldText(QStringLiteral("DepartmentName")));
        return department;
    });
}

QList<CKvObject*>& CDepartmentList::LoadAll()
{
    return Load(QStringLiteral("select * from Department"));
}

QList<CKvObject*>& CDepartmentList::LoadWithoutReserved()
{
    // The reserved "00" row is left out here; LoadAll keeps it.
    return Load(QStringLiteral("select * from Department where DepartmentNo <> '00'"));
}

QList<CKvObject*>& CDepartmentList::LoadLike(const QString& pattern)
{
    // '%' and '_' act as wildcards and a backslash stands for itself, on the
    // file and on the server alike: the server's LIKE would otherwise take the
    // backslash as its escape (a code ending in one is an error there).
    QString escaped = pattern;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    return Load(
        KvFormatSql(QStringLiteral("select * from Department where DepartmentNo like '%s' escape '\\'"), escaped));
}

CDepartment* CDepartmentList::FindByDepartmentNo(const QString& departmentNo)
{
    LoadLike(departmentNo);
    // The query has no order by, so the database decides which match comes first: the pattern 0_
    // may return 01 or 02.
    return GetCount() > 0 ? At(0) : nullptr;
}

void CDepartmentList::DeleteRecord(CDepartment* department)
{
    KvDeleteListMember(*this, department, QStringLiteral("从数据库删除部门发生位置错误！"));
}

void CDepartmentList::UpdateRecord(CDepartment* department)
{
    KvUpdateListMember(*this, department, QStringLiteral("向数据库更新部门发生位置错误！"));
}

bool CDepartmentList::ExistsDepartmentNo(const QString& departmentNo)
{
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(
        KvFormatSql(QStringLiteral("select DepartmentNo from Department where DepartmentNo = '%s'"), departmentNo));
    // Any row count from one up gives true, so duplicate codes also count as existing.
    return rs->GetRecordCount() >= 1;
}
