/*
 * Maps the Client table to CClient objects. Each client is kept as dated versions under one
 * ClientNo, and the version whose EndDate is 2050-12-31 is the current one. CClientList loads by
 * exact number or by a number or name prefix, replaces versions through KvChangeVersion, and
 * answers whether any client row points at a given block, building, department or operator. Each
 * CClient also caches its balance record, loading it the first time GetBalance or SetBalance needs
 * it.
 */
#include "CClient.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "COperator.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "KvVersionChange.h"
#include "SysGlobals.h"

#include <memory>

// The member count comes from the system parameter's GetMemNum; a new client starts on the server
// date and ends on the current marker.
CClient::CClient()
    : m_MemberNum(GetMainSysPara()->GetMemNum()), m_OperatorNo(GetCurrentOperator()->GetOperatorNo()),
      m_BeginDate(GetServerDate()), m_EndDate(ParseDate(QStringLiteral("2050-12-31"))), m_ModiTime(GetServerTime())
{
}

// Tag constructor for Load: it runs none of the parameter, operator or server date lookups,
// because Load sets every column afterwards.
CClient::CClient(LoadedRow) {}

void CClient::InsertNew()
{
    // The key comes from the ClientIndex system parameter; no fields are checked first.
    m_ClientIndex = GetMainSysPara()->GetIntPara(QStringLiteral("ClientIndex"), 1);
    Insert();
}

void CClient::Insert()
{
    GetMainDatabase()->Execute(
        KvFormatSql(
            QStringLiteral("insert into Client(ClientIndex, ClientNo, BlockNo, BuildingNo, LayerNo, RoomNo, "
                           "Cell, \t\tDepartmentNo, ClientName, ClientId, Addr, Tel, MemberNum, State, Descrip, "
                           "\t\tOperatorNo, BeginDate, EndDate, ModiTime) \t\tvalues(%d, '%s', '%s', '%s', "
                           "'%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', %d, '%s', '%s', '%s', CDate('%s'), "
                           "CDate('%s'), CDate('%s'))"),
            m_ClientIndex, m_ClientNo, m_BlockNo, m_BuildingNo, m_LayerNo, m_RoomNo, m_Cell, m_DepartmentNo,
            m_ClientName, m_ClientId, m_Addr, m_Tel, m_MemberNum, m_State, m_Descrip, m_OperatorNo,
            KvDateText(m_BeginDate.date()), KvDateText(m_EndDate.date()), KvDateText(m_ModiTime)),
        QStringLiteral("向数据库增加用户时发生错误！"));
    // Reached only when Execute returns.
    SetState(StateStored);
}

void CClient::Delete()
{
    // Removes only this version by its key; DeleteAllVersions removes every version by ClientNo.
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from Client where ClientIndex = %d"), m_ClientIndex),
                       QStringLiteral("从数据库删除用户时发生错误！"));
}

void CClient::Update()
{
    // Only the key, EndDate, OperatorNo and ModiTime are passed, with the same message in both
    // message slots.
    KvCloseVersionRow(QStringLiteral("Client"), QStringLiteral("ClientIndex"), m_ClientIndex, m_EndDate, m_OperatorNo,
                      m_ModiTime, QStringLiteral("向数据库更新用户时发生错误！"),
                      QStringLiteral("向数据库更新用户时发生错误！"));
    SetState(StateStored);
}

bool CClient::IsEqual(const CClient& other) const
{
    // Compares the address, identity and contact fields; ClientNo, index, state, operator and
    // dates are ignored.
    return m_BlockNo == other.m_BlockNo && m_BuildingNo == other.m_BuildingNo && m_LayerNo == other.m_LayerNo &&
           m_RoomNo == other.m_RoomNo && m_Cell == other.m_Cell && m_ClientName == other.m_ClientName &&
           m_ClientId == other.m_ClientId && m_Addr == other.m_Addr && m_Tel == other.m_Tel &&
           m_MemberNum == other.m_MemberNum && m_DepartmentNo == other.m_DepartmentNo && m_Descrip == other.m_Descrip;
}

// Loads the balance for m_ClientNo only while the cache is empty. If the client has no balance
// row, the cache stays empty and each call queries again.
CCliBalance* CClient::cachedBalance()
{
    if (m_balance.GetCount() == 0)
        m_balance.LoadByClientNo(m_ClientNo);
    // The returned pointer belongs to m_balance.
    return static_cast<CCliBalance*>(m_balance.GetHead());
}

// Returns 1 and copies the cached balance into out, or returns 0 and leaves out untouched.
int CClient::GetBalance(CCliBalance& out)
{
    const CCliBalance* balance = cachedBalance();
    if (!balance)
        return 0;
    out = *balance;
    return 1;
}

// Overwrites the cached record only and returns 0 when there is none; nothing here writes the
// balance to the database.
int CClient::SetBalance(const CCliBalance& balance)
{
    CCliBalance* cached = cachedBalance();
    if (!cached)
        return 0;
    *cached = balance;
    return 1;
}

QList<CKvObject*>& CClientList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        // Built with the tag constructor, since every column below is set from the row.
        std::unique_ptr<CClient> user(new CClient(CClient::LoadedRow{}));
        user->SetClientIndex(rs.GetFieldInt(QStringLiteral("ClientIndex")));
        user->SetClientNo(rs.GetFieldString(QStringLiteral("ClientNo")));
        user->SetBlockNo(rs.GetFieldString(QStringLiteral("BlockNo")));
        user->SetBuildingNo(rs.GetFieldString(QStringLiteral("BuildingNo")));
        user->SetLayerNo(rs.GetFieldString(QStringLiteral("LayerNo")));
        user->SetRoomNo(rs.GetFieldString(QStringLiteral("RoomNo")));
        user->SetCell(rs.GetFieldString(QStringLiteral("Cell")));
        user->SetDepartmentNo(rs.GetFieldString(QStringLiteral("DepartmentNo")));
        user->SetClientName(rs.GetFieldString(QStringLiteral("ClientName")));
        user->SetClientId(rs.GetFieldString(QStringLiteral("ClientId")));
        user->SetAddr(rs.GetFieldString(QStringLiteral("Addr")));
        user->SetTel(rs.GetFieldString(QStringLiteral("Tel")));
        user->SetMemberNum(rs.GetFieldInt(QStringLiteral("MemberNum")));
        user->SetState(rs.GetFieldString(QStringLiteral("State")));
        user->SetDescrip(rs.GetFieldString(QStringLiteral("Descrip")));
        user->SetOperatorNo(rs.GetFieldString(QStringLiteral("OperatorNo")));
        user->SetBeginDate(rs.GetFieldDateTime(QStringLiteral("BeginDate")));
        user->SetEndDate(rs.GetFieldDateTime(QStringLiteral("EndDate")));
        user->SetModiTime(rs.GetFieldDateTime(QStringLiteral("ModiTime")));
        return user.release();
    });
}

QList<CKvObject*>& CClientList::LoadByNoPrefix(const QString& prefix)
{
    // KvLikeLiteral prepares the prefix for a pattern with backslash as its escape character, and
    // the %% becomes the trailing wildcard. A prefix of A1 thus matches current clients whose
    // number starts with A1.
    return Load(
        KvFormatSql(QStringLiteral("select * from Client where ClientNo like '%s%%' escape '\\' and \t\tEndDate = "
                                   "CDate('2050-12-31') order by ClientNo"),
                    KvLikeLiteral(prefix)));
}

QList<CKvObject*>& CClientList::LoadByNamePrefix(const QString& prefix)
{
    return Load(
        KvFormatSql(QStringLiteral("select * from Client where ClientName like '%s%%' escape '\\' and \t\tEndDate = "
                                   "CDate('2050-12-31') order by ClientNo"),
                    KvLikeLiteral(prefix)));
}

CClient* CClientList::FindByClientNo(const QString& clientNo)
{
    // Only the current version is searched for; the first loaded row is returned, or whatever
    // GetHead gives for an empty list.
    Load(KvFormatSql(QStringLiteral("select * from Client where ClientNo = '%s' and \t\tEndDate = CDate('2050-12-31')"),
                     clientNo));
    return static_cast<CClient*>(GetHead());
}

void CClientList::ChangeVersion(CClient* newRecord, CClient* oldRecord)
{
    KvChangeVersion(*this, newRecord, oldRecord, QStringLiteral("向数据库更新用户时发生位置错误！"));
}

void CClientList::DeleteAllVersions(const QString& clientNo)
{
    // Removes every version of the client, current and closed.
    KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from Client where ClientNo = '%s'"), clientNo),
                       QStringLiteral("从数据库删除用户时发生错误！"));
}

namespace {

bool userRowExists(const QString& sql)
{
    return GetMainDatabase()->RecordExists(sql, QStringLiteral("从数据库读取用户时发生错误！"));
}

} // namespace

bool CClientList::ExistsClientNo(const QString& clientNo)
{
    // Matches a ClientNo in any version, so a number that was used by a closed version still
    // counts as taken.
    return userRowExists(KvFormatSql(QStringLiteral("select ClientNo from Client where ClientNo = '%s'"), clientNo));
}

bool CClientList::ExistsInBlock(const QString& blockNo)
{
    return userRowExists(KvFormatSql(QStringLiteral("select ClientNo from Client where BlockNo = '%s'"), blockNo));
}

bool CClientList::ExistsInBuilding(const QString& blockNo, const QString& buildingNo)
{
    // Both the block and the building must match, since building numbers are checked within their
    // block.
    return userRowExists(KvFormatSql(QStringLiteral("select ClientNo from Client where BlockNo = '%s' and "
                                                    "BuildingNo = '%s'"),
                                     blockNo, buildingNo));
}

bool CClientList::ExistsInDepartment(const QString& departmentNo)
{
    return userRowExists(
        KvFormatSql(QStringLiteral("select ClientNo from Client where DepartmentNo = '%s'"), departmentNo));
}

bool CClientList::ExistsForOperator(const QString& operatorNo)
{
    return userRowExists(
        KvFormatSql(QStringLiteral("select ClientNo from Client where OperatorNo = '%s'"), operatorNo));
}
