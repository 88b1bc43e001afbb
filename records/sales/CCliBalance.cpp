/*
 * Keeps each user's CliBalance row, one per ClientNo, in step with payments. SetFromClientPay and
 * AddToBalance change the fields and write them at once, inserting the row when the user has none.
 * No method here opens a transaction of its own. CCliBalanceList reads rows into new records.
 * LoadHeld reads one row inside a transaction, under a row lock on a server, so that AddToBalance
 * adds onto the value stored; SameBalanceAs then tells whether the row still holds what was read.
 */
#include "CCliBalance.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CClientPay.h"
#include "CKvException.h"
#include "KvSalesRows.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

void CCliBalance::SetFromClientPay(const CClientPay& pay)
{
    m_PayIndex = pay.GetPayIndex();
    m_WrtNum = pay.GetWrtNum();
    m_TotFee = pay.GetTotFee();
    m_RealPay = pay.GetRealPay();
    m_PayMode = pay.GetPayMode();
    m_ThisBalance = pay.GetThisBalance();
    m_LastBalance = pay.GetLastBalance();
    m_InvoiceNo = pay.GetInvoiceNo();
    // updateRow() is an argument, so the UPDATE has run and its changed-row count is known before
    // InsertUnlessUpdated is entered; a count of zero is the user without a row that gets an
    // insert.
    InsertUnlessUpdated(*this, m_ClientNo, updateRow());
}

void CCliBalance::SetInvoiceNoOf(const CClientPay& pay)
{
    m_InvoiceNo = pay.GetInvoiceNo();
    // PayIndex is matched as well, so a row a later payment has taken over changes nothing, and no
    // changed row is no error here; the record's own InvoiceNo is set either way.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("update CliBalance set InvoiceNo = '%s' "
                                                          "where ClientNo = '%s' and PayIndex = %d"),
                                           m_InvoiceNo, m_ClientNo, pay.GetPayIndex()),
                               QStringLiteral("向数据库更新用户余额时发生错误!"));
}

void CCliBalance::AddToBalance(double amount)
{
    m_ThisBalance += amount;
    InsertUnlessUpdated(*this, m_ClientNo, updateRow());
}

bool CCliBalance::SameBalanceAs(const CCliBalance& other) const
{
    // Compared as the row stores them ("%f"): a balance computed here and one
    // read back from the row differ below that.
    return m_PayIndex == other.m_PayIndex &&
           QString::asprintf("%f", m_ThisBalance) == QString::asprintf("%f", other.m_ThisBalance);
}

void CCliBalance::InsertNew()
{
    // ClientNo is the key and comes from no counter, so an empty one is refused before anything is
    // written.
    if (m_ClientNo.isEmpty())
        throw CKvException(QStringLiteral("向数据库增加用户余额发生错误！"));
    Insert();
}

void CCliBalance::Insert()
{
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into CliBalance(ClientNo, PayIndex, WrtNum, TotFee, RealPay, "
                                   "\t\tPayMode, ThisBalance, LastBalance, InvoiceNo) "
                                   "\t\tvalues('%s', %d, %d, %f, %f, '%s', %f, %f, '%s')"),
                    m_ClientNo, m_PayIndex, m_WrtNum, m_TotFee, m_RealPay, m_PayMode, m_ThisBalance, m_LastBalance,
                    m_InvoiceNo),
        QStringLiteral("向数据库增加用户余额时发生错误！"));
    SetState(StateStored);
}

void CCliBalance::Delete()
{
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from CliBalance where ClientNo = '%s'"), m_ClientNo),
                               QStringLiteral("从数据库删除用户余额时发生错误！"));
}

int CCliBalance::updateRow()
{
    return GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("update CliBalance set PayIndex = %d, WrtNum = %d, TotFee = %f, RealPay = %f, "
                                   "\t\tPayMode = '%s', ThisBalance = %f, LastBalance = %f, InvoiceNo = '%s' "
                                   "where ClientNo = '%s'"),
                    m_PayIndex, m_WrtNum, m_TotFee, m_RealPay, m_PayMode, m_ThisBalance, m_LastBalance, m_InvoiceNo,
                    m_ClientNo),
        QStringLiteral("向数据库更新用户余额时发生错误!"));
}

void CCliBalance::Update()
{
    updateRow();
    SetState(StateStored);
}

QList<CKvObject*>& CCliBalanceList::Load(const QString& sql)
{
    // Each row becomes a new record; release passes the pointer on to LoadRows, so the unique_ptr
    // frees it only if a field read throws first.
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto balance = std::make_unique<CCliBalance>();
        balance->SetClientNo(rs.GetFieldString(QStringLiteral("ClientNo")));
        balance->SetPayIndex(rs.GetFieldInt(QStringLiteral("PayIndex")));
        balance->SetWrtNum(rs.GetFieldInt(QStringLiteral("WrtNum")));
        balance->SetPayMode(rs.GetFieldString(QStringLiteral("PayMode")));
        balance->SetTotFee(rs.GetFieldDouble(QStringLiteral("TotFee")));
        balance->SetRealPay(rs.GetFieldDouble(QStringLiteral("RealPay")));
        balance->SetThisBalance(rs.GetFieldDouble(QStringLiteral("ThisBalance")));
        balance->SetLastBalance(rs.GetFieldDouble(QStringLiteral("LastBalance")));
        balance->SetInvoiceNo(rs.GetFieldString(QStringLiteral("InvoiceNo")));
        return balance.release();
    });
}

CCliBalance* CCliBalanceList::LoadByClientNo(const QString& clientNo)
{
    Load(KvFormatSql(QStringLiteral("select * from CliBalance where ClientNo = '%s'"), clientNo));
    return static_cast<CCliBalance*>(GetHead());
}

bool CCliBalanceList::LoadHeld(const QString& clientNo, CCliBalance& row)
{
    CAdoConnection& db = *GetMainDatabase();
    // Outside a transaction the row would not stay held until the write, so the read is refused.
    if (db.GetTransDepth() == 0)
        throw CKvException(QStringLiteral("读取用户余额时发生错误！"));
    QString sql = KvFormatSql(QStringLiteral("select * from CliBalance where ClientNo = '%s'"), clientNo);
    // Only a server (a nonzero flag) takes the row lock; the file database's write transaction
    // already holds everything.
    if (db.GetServerFlag() != 0)
        sql += QStringLiteral(" for update");
    CCliBalanceList list;
    try {
        list.Load(sql);
    } catch (const CKvException& e) {
        // The row is read to be updated: a failure here is the update's.
        throw CKvException(db.FailureText(QStringLiteral("向数据库更新用户余额时发生错误!"), e.text()));
    }
    const auto* found = static_cast<const CCliBalance*>(list.GetHead());
    if (!found)
        return false;
    // Copied out of a local list that dies on return, and marked stored because it is the row as
    // the database holds it now.
    row = *found;
    row.SetState(CKvPersistance::StateStored);
    return true;
}

void CCliBalanceList::DeleteByClientNo(const QString& clientNo)
{
    // Delete matches on ClientNo alone, so a record carrying only that key is enough.
    CCliBalance balance;
    balance.SetClientNo(clientNo);
    balance.Delete();
}
