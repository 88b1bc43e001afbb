/*
 * An operator account and how it is written to the Operator and Permission tables of the main
 * database. The password is either typed or already stored, and that choice decides whether it is
 * hashed when saved. Insert and Update write the Operator row and then the operator's Permission
 * rows inside one transaction. Their failures are turned into a CKvException that carries a
 * message from the connection, and the state becomes stored only after the commit. ExistsHeld
 * checks that an operator number exists and, on a server, locks that row.
 */
#include "COperator.h"

#include "CAdoCommand.h"
#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "KvPassword.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <algorithm>

void COperator::SetOperatorPw(const QString& password)
{
    m_operatorPw = password;
    // Marks the password as typed, so passwordToStore hashes it when it is saved.
    m_pwTyped = true;
}

void COperator::SetStoredPw(const QString& stored)
{
    m_operatorPw = stored;
    // A value taken from the table is marked as not typed, so it is saved as it stands.
    m_pwTyped = false;
}

bool COperator::HasRight(int id) const
{
    return m_rights.contains(id);
}

void COperator::GetRights(int* buffer, int& count) const
{
    // A table with duplicate Permission rows must not overrun the caller's buffer.
    count = std::min(static_cast<int>(m_rights.size()), MaxRights);
    // The buffer must hold at least MaxRights ints; any rights beyond that are left out.
    std::copy_n(m_rights.cbegin(), count, buffer);
}

void COperator::SetRights(const int* ids, int count)
{
    m_rights.clear();
    // A count of zero or less leaves the operator with no rights.
    if (count > 0)
        m_rights = QVector<int>(ids, ids + count);
}

QString COperator::passwordToStore() const
{
    // A typed password is at most 8 bytes, so a value that is already a hash
    // came from the table (copied over by a caller) and must not be hashed again.
    if (!m_pwTyped || KvIsPasswordHash(m_operatorPw))
        return m_operatorPw;
    return KvHashPassword(m_operatorPw);
}

void COperator::writePermissions(CAdoCommand& command) const
{
    // One row per right, so a right listed twice is inserted twice.
    for (int id : m_rights)
        command.Execute(KvFormatSql(QStringLiteral("insert into Permission(OperatorNo, MenuId) values('%s', %d)"),
                                    m_operatorNo, id));
}

void COperator::Insert()
{
    CAdoConnection& db = *GetMainDatabase();
    try {
        // Hash before the transaction: the slow step holds no lock.
        const QString password = passwordToStore();
        CAdoLease<CAdoCommand> command(db.AcquireCommand());
        CAdoTransaction transaction(db);
        command->Execute(
            KvFormatSql(QStringLiteral("insert into Operator(OperatorNo, OperatorName, OperatorPw, StationNo) "
                                       "values('%s', '%s', '%s', '%s')"),
                        m_operatorNo, m_operatorName, password, m_stationNo));
        writePermissions(*command);
        transaction.Commit();
    } catch (const CKvException& e) {
        // Both the Operator row and the Permission rows were written in one transaction that was
        // not committed; the state stays as it was.
        throw CKvException(db.FailureText(QStringLiteral("向数据库增加操作员时发生错误！"), e.text()));
    }
    // Reached only after the commit.
    SetState(StateStored);
}

void COperator::Update()
{
    CAdoConnection& db = *GetMainDatabase();
    try {
        const QString password = passwordToStore();
        CAdoLease<CAdoCommand> command(db.AcquireCommand());
        CAdoTransaction transaction(db);
        // An operator whose row is gone is a failure, and no Permission rows
        // may be written for it: the transaction is rolled back.
        if (command->Execute(KvFormatSql(QStringLiteral("update Operator set OperatorName = '%s', StationNo = '%s', "
                                                        "OperatorPw = '%s' where OperatorNo = '%s'"),
                                         m_operatorName, m_stationNo, password, m_operatorNo)) == 0)
            throw CKvException(QString());
        // The rights are replaced as a whole: all of the operator's rows are deleted, then the
        // current list is written again.
        command->Execute(KvFormatSql(QStringLiteral("delete from Permission where OperatorNo = '%s'"), m_operatorNo));
        writePermissions(*command);
        transaction.Commit();
    } catch (const CKvException& e) {
        throw CKvException(db.FailureText(QStringLiteral("修改密码失败！"), e.text()));
    }
    SetState(StateStored);
}

void COperator::Delete()
{
    // This has no wrapping: a failure propagates with the connection's own text, and the state is
    // left unchanged.
    CAdoConnection& db = *GetMainDatabase();
    CAdoLease<CAdoCommand> command(db.AcquireCommand());
    CAdoTransaction transaction(db);
    // Permission rows go first, within the same transaction as the Operator row.
    command->Execute(KvFormatSql(QStringLiteral("delete from Permission where OperatorNo = '%s'"), m_operatorNo));
    command->Execute(KvFormatSql(QStringLiteral("delete from Operator where OperatorNo = '%s'"), m_operatorNo));
    transaction.Commit();
}

bool COperator::ExistsHeld(const QString& operatorNo, bool forDeletion)
{
    CAdoConnection& db = *GetMainDatabase();
    QString sql = KvFormatSql(QStringLiteral("select OperatorNo from Operator where OperatorNo = '%s'"), operatorNo);
    // Only a server connection gets a lock clause: an exclusive one when the row is to be deleted,
    // a shared one otherwise. Under the usual SQL rules that lock lasts until the surrounding
    // transaction ends.
    if (db.GetServerFlag() != 0)
        sql += forDeletion ? QStringLiteral(" for update") : QStringLiteral(" for share");
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(sql);
    // True when a matching row was read.
    return !rs->IsEOF();
}
