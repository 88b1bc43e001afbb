/*
 * Stores meter models in table PreModel and loads them into a CPreModelList, which orders them by
 * SortIndex, CardType and ModelId. ModelId is the key for Update, Delete and the lookups, and
 * InsertNew refuses a model without one. The list's UpdateRecord and RemoveRecord accept only
 * their own members and set a state on the model before calling Save. SaveOrder renumbers the
 * offered models and withdraws the others inside one transaction, and LoadOffered leaves out rows
 * whose SortIndex is 10000.
 */
#include "CPreModel.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

void CPreModel::InsertNew()
{
    // Checked before any write, because every other statement here finds the row by ModelId.
    if (m_ModelId.isEmpty())
        throw CKvException(QStringLiteral("向数据库添加表型发生错误！"));
    Insert();
}

void CPreModel::Insert()
{
    // Text columns are quoted and numeric ones go through %d and %f; the tabs inside the literal
    // are only whitespace in the statement.
    GetMainDatabase()->Execute(
        KvFormatSql(
            QStringLiteral("insert into PreModel(ModelId, Model, Spec, InnerMul, DevType, \t\t\tCardType, "
                           "Phase, MaxLimit, MinLimit, BaseValue, State, SortIndex, bCt, bPt) \t\t\tvalues('%s', "
                           "'%s', '%s', %d, '%s', '%s', '%s', %f, %f, %f, '%s', %d, '%s', '%s')"),
            m_ModelId, m_Model, m_Spec, m_InnerMul, m_DevType, m_CardType, m_Phase, m_MaxLimit, m_MinLimit, m_BaseValue,
            m_State, m_SortIndex, m_bCt, m_bPt),
        QStringLiteral("向数据库增加表型时发生错误！"));
    SetState(StateStored);
}

void CPreModel::Delete()
{
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from PreModel where ModelId = '%s'"), m_ModelId),
                       QStringLiteral("从数据库删除表型时发生错误！"));
}

void CPreModel::Update()
{
    // ModelId appears only in the where clause, so Update never changes the id itself.
    KvExecuteRowChange(
        KvFormatSql(QStringLiteral("update PreModel set Model = '%s', Spec = '%s', InnerMul = %d, DevType = '%s', "
                                   "\t\t\tCardType = '%s', Phase = '%s', MaxLimit = %f, MinLimit = %f, BaseValue = %f, "
                                   "\t\t\tState = '%s', SortIndex = %d, bCt = '%s', bPt = '%s' where ModelId = '%s'"),
                    m_Model, m_Spec, m_InnerMul, m_DevType, m_CardType, m_Phase, m_MaxLimit, m_MinLimit, m_BaseValue,
                    m_State, m_SortIndex, m_bCt, m_bPt, m_ModelId),
        QStringLiteral("向数据库更新表型发生错误!"));
    SetState(StateStored);
}

QList<CKvObject*>& CPreModelList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto model = std::make_unique<CPreModel>();
        model->SetModelId(rs.GetFieldString(QStringLiteral("ModelId")));
        model->SetModel(rs.GetFieldString(QStringLiteral("Model")));
        model->SetSpec(rs.GetFieldString(QStringLiteral("Spec")));
        model->SetInnerMul(rs.GetFieldInt(QStringLiteral("InnerMul")));
        model->SetDevType(rs.GetFieldString(QStringLiteral("DevType")));
        model->SetCardType(rs.GetFieldString(QStringLiteral("CardType")));
        model->SetPhase(rs.GetFieldString(QStringLiteral("Phase")));
        model->SetMaxLimit(rs.GetFieldDouble(QStringLiteral("MaxLimit")));
        model->SetMinLimit(rs.GetFieldDouble(QStringLiteral("MinLimit")));
        model->SetBaseValue(rs.GetFieldDouble(QStringLiteral("BaseValue")));
        model->SetStateWord(rs.GetFieldString(QStringLiteral("State")));
        model->SetSortIndex(rs.GetFieldInt(QStringLiteral("SortIndex")));
        model->SetbCt(rs.GetFieldString(QStringLiteral("bCt")));
        model->SetbPt(rs.GetFieldString(QStringLiteral("bPt")));
        return model.release();
    });
}

QList<CKvObject*>& CPreModelList::LoadAll()
{
    return Load(QStringLiteral("select * from PreModel order by SortIndex, CardType, ModelId"));
}

QList<CKvObject*>& CPreModelList::LoadOffered()
{
    return Load(
        QStringLiteral("select * from PreModel where SortIndex <> 10000 order by SortIndex, CardType, ModelId"));
}

CPreModel* CPreModelList::FindByModelId(const QString& modelId)
{
    // The exact-match query fills the list, and the result is null when no row has the id.
    Load(KvFormatSql(QStringLiteral("select * from PreModel where ModelId = '%s'"), modelId));
    return GetCount() > 0 ? At(0) : nullptr;
}

bool CPreModelList::ModelIdExists(const QString& modelId)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select ModelId from PreModel where ModelId = '%s'"), modelId),
        QStringLiteral("从数据库读取表型时发生错误！"));
}

void CPreModelList::UpdateRecord(CPreModel* model)
{
    // A model from another list throws here, before anything is written.
    if (!Contains(model))
        throw CKvException(QStringLiteral("向数据库更新表型发生位置错误！"));
    model->SetState(CKvPersistance::StateChanged);
    model->Save();
}

void CPreModelList::RemoveRecord(CPreModel* model)
{
    if (!Contains(model))
        throw CKvException(QStringLiteral("从数据库删除表型发生位置错误！"));
    // Save runs before Remove: if Save throws, Remove is skipped and the model stays in the list.
    model->SetState(CKvPersistance::StateDelete);
    model->Save();
    Remove(model);
}

void CPreModelList::SaveOrder(const QList<CPreModel*>& withdrawn, const QList<CPreModel*>& offered)
{
    // The transaction covers every save below, and Commit is reached only if each one returns; if
    // one throws, the models still hold their new SortIndex in memory.
    CAdoTransaction transaction(*GetMainDatabase());
    for (CPreModel* model : withdrawn)
        model->SetSortIndex(CPreModel::NotOffered);
    // Offered models are numbered by position: a list A, B, C gets 0, 1 and 2, so LoadAll and
    // LoadOffered return them in that order.
    for (int i = 0; i < offered.size(); ++i)
        offered.at(i)->SetSortIndex(i);
    // Withdrawn models are saved first, then the offered ones.
    for (const QList<CPreModel*>* side : {&withdrawn, &offered}) {
        for (CPreModel* model : *side) {
            model->SetState(CKvPersistance::StateChanged);
            model->Save();
        }
    }
    transaction.Commit();
}
