/*
 * Writes and reads ClientPay rows, one per sale's payment and keyed by PayIndex, on the main
 * connection and inside the caller's transaction. InsertNew draws the key and inserts the row.
 * Update must find its row. StoreFirstInvoiceNo sets the receipt number only where none is stored,
 * so counters numbering one payment at once end up with a single number. CClientPayList loads rows
 * into new records and deletes them by sale or by a user's meter.
 */
#include "CClientPay.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "CSysPara.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

void CClientPay::InsertNew()
{
    if (m_WrtIndex == -1)
        throw CKvException(QStringLiteral("向数据库增加用户支付时发生错误！"));
    // Example: a value of 5 from the counter gives PayIndex 100000005.
    m_PayIndex = GetMainSysPara()->GetIntPara(QStringLiteral("PayIndex"), 1) + 100000000;
    Insert();
}

void CClientPay::Insert()
{
    GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("insert into ClientPay(PayIndex, WrtIndex, WrtNum, TotFee, RealPay, "
                                   "\t\tPayMode, ThisBalance, LastBalance, InvoiceNo, State) "
                                   "\t\tvalues(%d, %d, %d, %f, %f, '%s', %f, %f, '%s', '%s')"),
                    m_PayIndex, m_WrtIndex, m_WrtNum, m_TotFee, m_RealPay, m_PayMode, m_ThisBalance, m_LastBalance,
                    m_InvoiceNo, m_State),
        QStringLiteral("向数据库增加用户支付时发生错误！"));
    SetState(StateStored);
}

void CClientPay::Delete()
{
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from ClientPay where PayIndex = %d"), m_PayIndex),
                               QStringLiteral("从数据库删除用户支付时发生错误！"));
}

void CClientPay::Update()
{
    const QString failed = QStringLiteral("向数据库更新用户余额时发生错误");
    // No row changed is a failure: the receipt numbering relies on this row.
    const int changed = GetMainDatabase()->Execute(
        KvFormatSql(QStringLiteral("update ClientPay set WrtIndex = %d, WrtNum = %d, \t\tTotFee = %f, RealPay = %f, "
                                   "\t\tPayMode = '%s', ThisBalance = %f, LastBalance = %f, InvoiceNo = '%s', "
                                   "\t\tState = '%s' where PayIndex = %d"),
                    m_WrtIndex, m_WrtNum, m_TotFee, m_RealPay, m_PayMode, m_ThisBalance, m_LastBalance, m_InvoiceNo,
                    m_State, m_PayIndex),
        failed);
    // PayIndex is the key, so zero changed rows means the row is gone; that is thrown with the
    // same text as a failed statement.
    if (changed == 0)
        throw CKvException(failed);
    SetState(StateStored);
}

QString CClientPay::ReceiptNoFailedText(const QString& number)
{
    return QStringLiteral("向数据库保存收据号%1时发生错误！").arg(number);
}

QString CClientPay::StoreFirstInvoiceNo(const QString& number)
{
    CAdoConnection& db = *GetMainDatabase();
    // The where clause matches only a row with no receipt number yet, so of two counters racing
    // only the first changes a row; exactly one changed row means this number is the one stored.
    if (db.Execute(KvFormatSql(QStringLiteral("update ClientPay set InvoiceNo = '%s' where PayIndex = %d and "
                                              "(InvoiceNo is null or InvoiceNo = '')"),
                               number, m_PayIndex),
                   ReceiptNoFailedText(number)) == 1) {
        m_InvoiceNo = number;
        return number;
    }
    // Otherwise another counter stored a number first, or the row is gone, and reading the row
    // back tells which. Example: this counter offers R101 after another stored R100; the update
    // changes nothing, and R100 is returned and kept.
    CAdoLease<CAdoRecordset> rs(db.AcquireRecordset());
    rs->Open(KvFormatSql(QStringLiteral("select InvoiceNo from ClientPay where PayIndex = %d"), m_PayIndex));
    // No row: the result is empty and m_InvoiceNo is left as it was.
    if (rs->IsEOF())
        return QString();
    m_InvoiceNo = rs->GetFieldText(QStringLiteral("InvoiceNo"));
    return m_InvoiceNo;
}

QList<CKvObject*>& CClientPayList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto pay = std::make_unique<CClientPay>();
        pay->SetPayIndex(rs.GetFieldInt(QStringLiteral("PayIndex")));
        pay->SetWrtIndex(rs.GetFieldInt(QStringLiteral("WrtIndex")));
        pay->SetWrtNum(rs.GetFieldInt(QStringLiteral("WrtNum")));
        pay->SetTotFee(rs.GetFieldDouble(QStringLiteral("TotFee")));
        pay->SetRealPay(rs.GetFieldDouble(QStringLiteral("RealPay")));
        pay->SetPayMode(rs.GetFieldString(QStringLiteral("PayMode")));
        pay->SetThisBalance(rs.GetFieldDouble(QStringLiteral("ThisBalance")));
        pay->SetLastBalance(rs.GetFieldDouble(QStringLiteral("LastBalance")));
        pay->SetInvoiceNo(rs.GetFieldString(QStringLiteral("InvoiceNo")));
        pay->SetState(rs.GetFieldString(QStringLiteral("State")));
        return pay.release();
    });
}

CClientPay* CClientPayList::LoadByWrtIndex(int wrtIndex)
{
    Load(KvFormatSql(QStringLiteral("select * from ClientPay where WrtIndex = %d"), wrtIndex));
    return static_cast<CClientPay*>(GetHead());
}

void CClientPayList::DeleteByWrtIndex(int wrtIndex)
{
    // Removes every payment of that sale, not only one.
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from ClientPay where WrtIndex = %d"), wrtIndex),
                               QStringLiteral("从数据库删除用户缴费记录时发生错误！"));
}

void CClientPayList::DeleteByClientMeter(const QString& clientNo, const QString& meterNo)
{
    // The user's meter is found through the sales: WrtRecord rows whose CliPreIndex belongs to a
    // CliPre row with that ClientNo and MeterNo; all their payments are deleted.
    GetMainDatabase()->Execute(
        KvFormatSql(
            QStringLiteral("delete from ClientPay where WrtIndex in (select a.WrtIndex from WrtRecord a, CliPre b "
                           "where a.CliPreIndex = b.CliPreIndex and b.ClientNo = '%s' and b.MeterNo = '%s')"),
            clientNo, meterNo),
        QStringLiteral("从数据库删除用户缴费记录时发生错误！"));
}
