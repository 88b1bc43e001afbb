/*
 * Reads operators from the Operator table, each with the right ids from its Permission rows, and
 * adds, removes and logs in operators. Load builds one COperator per row and reads that operator's
 * rights through a second recordset. FindByNo, and VerifyLogin through it, use the first object
 * the list holds after a filtered Load. Add and Remove go through the operator's persistence state
 * and Save, then change the list. VerifyLogin checks the typed password and workstation against
 * the stored row, and then copies the stored record into the current operator.
 */
#include "COperatorList.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvPassword.h"
#include "KvSql.h"
#include "SysGlobals.h"

QList<CKvObject*>& COperatorList::Load(const QString& sql)
{
    CAdoConnection& db = *GetMainDatabase();
    // One rights recordset is leased for the whole load and reopened for each operator row.
    CAdoLease<CAdoRecordset> rights(db.AcquireRecordset());
    return LoadRows(db, sql, [&](const CAdoRecordset& rs) -> CKvObject* {
        auto* op = new COperator;
        op->SetOperatorNo(rs.GetFieldText(QStringLiteral("OperatorNo")));
        op->SetOperatorName(rs.GetFieldText(QStringLiteral("OperatorName")));
        op->SetStoredPw(rs.GetFieldText(QStringLiteral("OperatorPw")));
        op->SetStationNo(rs.GetFieldText(QStringLiteral("StationNo")));
        QVector<int> ids;
        try {
            rights->Open(KvFormatSql(QStringLiteral("select MenuId from Permission where OperatorNo = '%s'"),
                                     op->GetOperatorNo()));
            for (; !rights->IsEOF(); rights->MoveNext())
                ids.append(rights->GetFieldInt(QStringLiteral("MenuId")));
        } catch (...) {
            // If reading the rights fails, LoadRows never receives the half-built operator, so it
            // is freed here before the failure is passed on.
            delete op;
            throw;
        }
        op->SetRights(ids);
        return op;
    });
}

QList<CKvObject*>& COperatorList::LoadAll()
{
    return Load(QStringLiteral("select * from Operator"));
}

COperator* COperatorList::FindByNo(const QString& operatorNo)
{
    Load(KvFormatSql(QStringLiteral("select * from Operator where OperatorNo = '%s'"), operatorNo));
    // Returns nullptr when the query found no row.
    return GetCount() > 0 ? At(0) : nullptr;
}

bool COperatorList::Exists(const QString& operatorNo)
{
    CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
    rs->Open(KvFormatSql(QStringLiteral("select OperatorNo from Operator where OperatorNo = '%s'"), operatorNo));
    return !rs->IsEOF();
}

bool COperatorList::Add(const QString& operatorNo, const QString& operatorName, const QString& stationNo,
                        const QVector<int>& rights)
{
    auto* op = new COperator;
    op->SetOperatorNo(operatorNo);
    op->SetOperatorName(operatorName);
    op->SetStationNo(stationNo);
    // The default password is set as a typed password, so it is hashed when the record is written.
    op->SetOperatorPw(DefaultPassword());
    op->SetRights(rights);
    // The code is a key typed by the user, so the operator is saved as already keyed.
    op->SetState(CKvPersistance::StateNewKeyed);
    try {
        op->Save();
    } catch (...) {
        // A failed save leaves the list unchanged, because only a saved operator is added to it.
        delete op;
        throw;
    }
    return CKvObjectList::Add(op);
}

bool COperatorList::Remove(COperator* op)
{
    // If the delete fails, Save throws and the operator stays in the list.
    op->SetState(CKvPersistance::StateDelete);
    op->Save();
    return CKvObjectList::Remove(op);
}

bool COperatorList::VerifyLogin()
{
    COperator& current = *GetCurrentOperator();
    const COperator* found = FindByNo(current.GetOperatorNo());
    if (!found)
        return false;
    const COperator& stored = *found;
    // The stored form may be a hash or a legacy plain value.
    if (!KvVerifyPassword(stored.GetOperatorPw(), current.GetOperatorPw()))
        return false;
    if (GetEdition() == QStringLiteral("网络版") && stored.GetOperatorNo() != QStringLiteral("qz")) {
        // The local station number is padded to two digits, so 1 becomes "01", to compare with the
        // stored text.
        const QString station = QString::asprintf("%02d", GetLocalSysPara()->GetIntPara(QStringLiteral("StationNo")));
        if (stored.GetStationNo() != station)
            return false;
    }

    if (!KvIsPasswordHash(stored.GetOperatorPw())) {
        // A password from before hashing: now that it is known to be right,
        // store its hash instead. Should the write fail, the plain value still
        // works and is replaced at the next login.
        try {
            GetMainDatabase()->Execute(
                KvFormatSql(QStringLiteral("update Operator set OperatorPw = '%s' where OperatorNo = '%s'"),
                            KvHashPassword(current.GetOperatorPw()), stored.GetOperatorNo()),
                QStringLiteral("向数据库更新操作员时发生错误！"));
        } catch (const CKvException&) {
        }
    }

    // The stored code, not the typed one: "QZ" logs in as qz, and every record
    // written afterwards carries the code the operator is stored under.
    current.SetOperatorNo(stored.GetOperatorNo());
    current.SetOperatorName(stored.GetOperatorName());
    current.SetStationNo(stored.GetStationNo());
    // The rights are replaced as well, so the current operator holds only the stored ids.
    current.SetRights(stored.DuplicateRights());
    return true;
}
