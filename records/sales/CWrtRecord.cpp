/*
 * Stores card-write sales with their price shares and moves a sale's state word from waiting to
 * written or transferred, then to paid or void. Every state change writes only the word, and only
 * over m_StoredState, the word the row held when this record read or last stored it, so a change
 * made meanwhile by another counter makes the write fail. Shares of a sale read from the table are
 * loaded lazily by readShares. Insert and Delete read them first, so the shares are saved or
 * deleted in the same transaction as the sale. Deleting sales hands their fees back through the
 * KvFeeClaim helpers.
 */
#include "CWrtRecord.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CClientPay.h"
#include "CKvException.h"
#include "COperator.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvFeeClaim.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

namespace {

const QString kWaiting = QStringLiteral("待写");
const QString kWritten = QStringLiteral("写卡成功");
const QString kTransferred = QStringLiteral("补值成功");
const QString kPaid = QStringLiteral("收讫");

// A sale row's fields; its price shares are read when asked for.
std::unique_ptr<CWrtRecord> ReadSaleRow(const CAdoRecordset& rs)
{
    auto r = std::make_unique<CWrtRecord>();
    // The shares are only flagged here; readShares loads them later with whatever WrtIndex the
    // record holds at that time.
    r->SetSharesUnread();
    r->SetWrtIndex(rs.GetFieldInt(QStringLiteral("WrtIndex")));
    r->SetMeterNo(rs.GetFieldString(QStringLiteral("MeterNo")));
    r->SetCliPreIndex(rs.GetFieldInt(QStringLiteral("CliPreIndex")));
    r->SetWrtValue(rs.GetFieldInt(QStringLiteral("WrtValue")));
    r->SetLimitValue(rs.GetFieldString(QStringLiteral("LimitValue")));
    r->SetAlarmShold(rs.GetFieldInt(QStringLiteral("AlarmShold")));
    r->SetCloseShold(rs.GetFieldInt(QStringLiteral("CloseShold")));
    r->SetWrtNum(rs.GetFieldInt(QStringLiteral("WrtNum")));
    r->SetTotalMul(rs.GetFieldInt(QStringLiteral("TotalMul")));
    r->SetBuyValue(rs.GetFieldInt(QStringLiteral("BuyValue")));
    r->SetFreeValue(rs.GetFieldInt(QStringLiteral("FreeValue")));
    r->SetAccuBuy(rs.GetFieldInt(QStringLiteral("AccuBuy")));
    r->SetAccuUse(rs.GetFieldDouble(QStringLiteral("AccuUse")));
    r->SetAccuRemain(rs.GetFieldDouble(QStringLiteral("AccuRemain")));
    r->SetLWaste(rs.GetFieldDouble(QStringLiteral("LWaste")));
    r->SetTWaste(rs.GetFieldDouble(QStringLiteral("TWaste")));
    r->SetPrice(rs.GetFieldDouble(QStringLiteral("Price")));
    r->SetFee(rs.GetFieldDouble(QStringLiteral("Fee")));
    r->SetPrePay(rs.GetFieldDouble(QStringLiteral("PrePay")));
    r->SetSubFee(rs.GetFieldDouble(QStringLiteral("SubFee")));
    r->SetFixFee(rs.GetFieldDouble(QStringLiteral("FixFee")));
    r->SetOpMode(rs.GetFieldString(QStringLiteral("OpMode")));
    r->SetState(rs.GetFieldString(QStringLiteral("State")));
    // The stored word starts as the word that was read, so the first Update is conditioned on the
    // row still holding it.
    r->SetStoredStateWord(r->GetStateWord());
    r->SetOperatorNo(rs.GetFieldString(QStringLiteral("OperatorNo")));
    r->SetWrtTime(rs.GetFieldDateTime(QStringLiteral("WrtTime")));
    return r;
}

} // namespace

// A new sale starts in the waiting word and is stamped with the current operator and the server
// time.
CWrtRecord::CWrtRecord()
    : m_State(kWaiting), m_OperatorNo(GetCurrentOperator()->GetOperatorNo()), m_WrtTime(GetServerTime())
{
    // Setting the owner lets each share's InsertNew find this sale and take its WrtIndex.
    m_prices.SetOwnerRecord(this);
}

void CWrtRecord::InsertNew()
{
    if (m_MeterNo.isEmpty() || m_OpMode.isEmpty())
        throw CKvException(QStringLiteral("向数据库添加售电记录发生错误！"));
    // Shares still in the table are those of the key the record was read with.
    readShares();
    // The key uses the same counter-plus-100000000 scheme as the shares, so a counter value of 7
    // gives WrtIndex 100000007.
    m_WrtIndex = GetMainSysPara()->GetIntPara(QStringLiteral("WrtIndex"), 1) + 100000000;
    Insert();
}

void CWrtRecord::Insert()
{
    CAdoConnection* db = GetMainDatabase();
    const QString sql = KvFormatSql(
        QStringLiteral("insert into WrtRecord(WrtIndex, MeterNo, CliPreIndex, WrtValue, LimitValue, AlarmShold, "
                       "\t\tCloseShold, WrtNum, TotalMul, BuyValue, FreeValue, AccuBuy, AccuUse, AccuRemain, "
                       "\t\tLWaste, TWaste, Price, Fee, PrePay, SubFee, FixFee, OpMode, State, OperatorNo, WrtTime) "
                       "\t\tvalues(%d, '%s', %d, %d, '%s', %d, %d, %d, %d, %d, %d, %d, %f, %f, "
                       "\t\t%f, %f, %f, %f, %f, %f, %f, '%s', '%s', '%s', CDate('%s'))"),
        m_WrtIndex, m_MeterNo, m_CliPreIndex, m_WrtValue, m_LimitValue, m_AlarmShold, m_CloseShold, m_WrtNum,
        m_TotalMul, m_BuyValue, m_FreeValue, m_AccuBuy, m_AccuUse, m_AccuRemain, m_LWaste, m_TWaste, m_Price, m_Fee,
        m_PrePay, m_SubFee, m_FixFee, m_OpMode, m_State, m_OperatorNo, KvDateText(m_WrtTime));

    // Inside InsertNew this is already done and the flag makes the call a no-op; a direct caller
    // of Insert still needs lazily held shares loaded before their states are recorded.
    readShares();
    // A share saved inside a transaction that is then rolled back must be saved
    // again by a retry, so the shares' states are put back on failure.
    QList<int> shareStates;
    for (const CKvObject* object : m_prices.GetObList())
        shareStates << static_cast<const CWrtPrice*>(object)->GetState();
    QString reason;
    try {
        // The sale row and every share save run inside one transaction, and the stored word and
        // save state change only after Commit succeeds.
        CAdoTransaction transaction(*db);
        db->Execute(sql, QStringLiteral("向数据库增加售电记录时发生错误！"));
        for (CKvObject* object : m_prices.GetObList())
            static_cast<CWrtPrice*>(object)->Save();
        transaction.Commit();
        // The inserted word becomes the condition for the next Update.
        m_StoredState = m_State;
        SetState(StateStored);
        return;
    } catch (const CKvException& e) {
        reason = e.text();
    } catch (...) {
    }
    // Save states are restored by position, and the loop is bounded by both counts, so a list that
    // changed size is restored only up to the shorter length.
    for (int i = 0; i < shareStates.size() && i < m_prices.GetCount(); ++i)
        m_prices.At(i)->SetState(shareStates.at(i));
    // A failure that is not a CKvException reaches this line with an empty reason.
    throw CKvException(db->FailureText(QStringLiteral("向数据库增加写卡记录发生错误！"), reason));
}

// Deletion order is payments, then shares, then the released fees, and the sale row last; every
// failure inside the block is rethrown as one deletion failure text.
void CWrtRecord::Delete()
{
    CAdoConnection* db = GetMainDatabase();
    try {
        CAdoTransaction transaction(*db);
        CClientPayList::DeleteByWrtIndex(m_WrtIndex);
        // Reading the shares first makes sure that lazily held shares are also marked and deleted.
        readShares();
        for (CKvObject* object : m_prices.GetObList()) {
            auto* share = static_cast<CWrtPrice*>(object);
            share->SetState(StateDelete);
            share->Save();
        }
        // The fees the sale took are owed again.
        KvReleaseFeesOfSale(m_WrtIndex);
        // A pending row that is no longer there was settled elsewhere: not a removal.
        if (db->Execute(KvFormatSql(QStringLiteral("delete from WrtRecord where WrtIndex = %d"), m_WrtIndex),
                        QStringLiteral("从数据库删除售电记录时发生错误！")) != 1)
            throw CKvException(QStringLiteral("向数据库删除售电记录发生错误！"));
        // The row-count failure thrown just above is caught by the handler below and rewrapped
        // with the database's failure text.
        transaction.Commit();
    } catch (const CKvException& e) {
        throw CKvException(db->FailureText(QStringLiteral("向数据库删除售电记录发生错误！"), e.text()));
    } catch (...) {
        throw CKvException(QStringLiteral("向数据库删除售电记录发生错误！"));
    }
}

// Example: a row read as kWritten and now set to kPaid changes only if the row still holds
// kWritten; if another counter already paid or voided it, zero rows change and this throws.
void CWrtRecord::Update()
{
    const QString failed = QStringLiteral("更新写卡记录失败！");
    // No row changed: the sale was never saved or was deleted meanwhile, or
    // another counter settled or voided it since it was read here. Reporting
    // it stored would confirm or pay a sale a second time, or record a
    // payment against nothing.
    if (GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("update WrtRecord set State = '%s' where WrtIndex = %d "
                                                              "and State = '%s'"),
                                               m_State, m_WrtIndex, m_StoredState),
                                   failed) == 0)
        throw CKvException(failed);
    // The stored word moves on only after a successful write, so a failed write keeps the old
    // condition for a retry.
    m_StoredState = m_State;
    SetState(StateStored);
}

bool CWrtRecord::ChangedElsewhere() const
{
    try {
        CAdoLease<CAdoRecordset> rs(GetMainDatabase()->AcquireRecordset());
        rs->Open(KvFormatSql(QStringLiteral("select State from WrtRecord where WrtIndex = %d"), m_WrtIndex));
        // A missing row (EOF) counts as unchanged, and so does any read that throws a
        // CKvException, caught below.
        return !rs->IsEOF() && rs->GetFieldString(QStringLiteral("State")) != m_StoredState;
    } catch (const CKvException&) {
        return false;
    }
}

void CWrtRecord::writeState(const QString& word, const QString& refused)
{
    // A record that was never stored has no row to change; saving it as
    // changed would skip its insert for good.
    if (GetState() == StateNew || GetState() == StateNewKeyed)
        throw CKvException(refused);
    // The word is set before the save state is marked changed, so the write that Save triggers
    // carries the new word.
    m_State = word;
    SetState(StateChanged);
    Save();
}

void CWrtRecord::ConfirmWritten()
{
    // A sale that is already written, transferred or paid cannot be confirmed again.
    if (m_State == kPaid || m_State == kWritten || m_State == kTransferred)
        throw CKvException(QStringLiteral("确认写卡成功发生错误！"));
    // Example: OpMode 补卡补值 or 补卡补值2 yields kTransferred; any other OpMode yields kWritten.
    const bool transfer = m_OpMode == QStringLiteral("补卡补值") || m_OpMode == QStringLiteral("补卡补值2");
    writeState(transfer ? kTransferred : kWritten, QStringLiteral("确认写卡成功发生错误！"));
}

void CWrtRecord::ConfirmPaid()
{
    // Only a sale in kWritten can be paid, so a kTransferred sale is refused here.
    if (m_State != kWritten)
        throw CKvException(QStringLiteral("收讫发生错误！"));
    writeState(kPaid, QStringLiteral("收讫发生错误！"));
}

void CWrtRecord::SetVoid()
{
    // No word is checked here; a concurrent change is caught only by the conditional write in
    // Update.
    writeState(QStringLiteral("作废"), QStringLiteral("更新写卡记录失败！"));
}

CWrtPrice* CWrtRecord::appendShare(const CWrtPrice& from)
{
    // The copy carries only the price index and percent; its key and WrtIndex are filled in when
    // it is inserted under this sale.
    auto* share = new CWrtPrice;
    share->SetPriceIndex(from.GetPriceIndex());
    share->SetPricePercent(from.GetPricePercent());
    m_prices.AppendRecord(share);
    return share;
}

void CWrtRecord::readShares() const
{
    if (!m_sharesUnread)
        return;
    // If LoadByWrtIndex throws, the flag stays set and the next ask tries again.
    m_prices.LoadByWrtIndex(m_WrtIndex);
    m_sharesUnread = false;
}

void CWrtRecord::SetWrtPrices(const CWrtPrice* shares, int count)
{
    m_prices.Clear();
    // Clearing the flag stops a later lazy read from replacing the shares set here; a count of 0
    // leaves the sale with no shares.
    m_sharesUnread = false;
    for (int i = 0; i < count; ++i)
        appendShare(shares[i]);
}

void CWrtRecord::SetPriceList(const CWrtPriceList* source)
{
    m_prices.Clear();
    m_sharesUnread = false;
    if (!source)
        return;
    for (const CKvObject* object : source->GetObList()) {
        const auto* from = static_cast<const CWrtPrice*>(object);
        // Unlike SetWrtPrices, each copy also keeps the WrtIndex of its source share.
        appendShare(*from)->SetWrtIndex(from->GetWrtIndex());
    }
}

bool CWrtRecord::GetClientPay(CClientPay& pay) const
{
    CClientPayList list;
    // Only the first payment that LoadByWrtIndex finds is copied into `pay`.
    const CClientPay* found = list.LoadByWrtIndex(m_WrtIndex);
    if (!found)
        return false;
    pay = *found;
    return true;
}

QList<CKvObject*>& CWrtRecordList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) { return ReadSaleRow(rs).release(); });
}

CWrtRecord* CWrtRecordList::LoadByWrtIndex(int wrtIndex)
{
    Load(KvFormatSql(QStringLiteral("select * from WrtRecord where WrtIndex = %d"), wrtIndex));
    // Returns the first loaded sale, which is the single row matching this key.
    return static_cast<CWrtRecord*>(GetHead());
}

QList<CKvObject*>& CWrtRecordList::LoadMeterHistory(const QString& clientNo, const QString& meterNo,
                                                    QHash<int, QString>* payModes)
{
    // The sales with the pay mode of their payment in one statement.
    const QString sales =
        KvFormatSql(QStringLiteral("w.MeterNo = '%s' and w.WrtNum >= 0 and \t\t(w.State = '收讫' or w.State = "
                                   "'写卡成功') and w.CliPreIndex in \t\t(select CliPreIndex from CliPre where "
                                   "ClientNo = '%s')"),
                    meterNo, clientNo);
    // The map is cleared first, so it holds only entries for the sales loaded by this call.
    if (payModes)
        payModes->clear();
    // The left join keeps sales that have no payment; for those HistoryPayIndex is null and they
    // get no map entry.
    LoadRows(*GetMainDatabase(),
             QStringLiteral("select w.*, p.PayIndex as HistoryPayIndex, p.PayMode as HistoryPayMode from WrtRecord w "
                            "left join ClientPay p on p.WrtIndex = w.WrtIndex where %1 \t\torder by w.WrtIndex")
                 .arg(sales),
             [payModes](const CAdoRecordset& rs) {
                 std::unique_ptr<CWrtRecord> r = ReadSaleRow(rs);
                 if (payModes && !rs.IsFieldNull(QStringLiteral("HistoryPayIndex")))
                     payModes->insert(r->GetWrtIndex(), rs.GetFieldString(QStringLiteral("HistoryPayMode")));
                 return r.release();
             });
    return GetObList();
}

void CWrtRecordList::DeleteRecord(CWrtRecord* record)
{
    // Only a record held in this list may be deleted through it.
    if (!Contains(record))
        throw CKvException(QStringLiteral("从数据库删除售电记录发生位置错误！"));
    record->SetState(CKvPersistance::StateDelete);
    // If Save throws, Remove is never reached and the record stays in the list.
    record->Save();
    Remove(record);
}

void CWrtRecordList::UpdateState(CWrtRecord* record, const QString& state)
{
    if (!Contains(record))
        throw CKvException(QStringLiteral("向数据库更新售电记录发生位置错误！"));
    // The first call sets the state word through the QString overload; the second sets the save
    // state through the base class overload.
    record->SetState(state);
    record->SetState(CKvPersistance::StateChanged);
    record->Save();
}

namespace {

// The remote payments the sales `saleRows` (a where-text on WrtRecord) hold go
// with them: left behind, one would hold its payment for a sale that is no more.
void DeleteRemotePaysOfSales(const QString& saleRows)
{
    GetMainDatabase()->Execute(
        KvFormatSql(
            QStringLiteral("delete from WrtRemotePay where WrtIndex in (select WrtIndex from WrtRecord where %s)"),
            KvSqlFragment{saleRows}),
        QStringLiteral("从数据库删除售电记录时发生错误！"));
}

} // namespace

void CWrtRecordList::DeleteByCliPreIndex(int cliPreIndex)
{
    CAdoConnection* db = GetMainDatabase();
    const QString words = QStringLiteral("从数据库删除售电记录时发生错误！");
    CAdoTransaction transaction(*db);
    // Each later statement selects the sale keys through WrtRecord, so releasing fees, remote
    // payments, payments and shares must all happen before the sale rows themselves are deleted.
    const QString meterRow = KvFormatSql(QStringLiteral("CliPreIndex = %d"), cliPreIndex);
    KvReleaseFeesOfUnpaidSales(meterRow);
    DeleteRemotePaysOfSales(meterRow);
    db->Execute(KvFormatSql(QStringLiteral("delete from ClientPay where WrtIndex in "
                                           "\t\t\t(select WrtIndex from WrtRecord where CliPreIndex = %d)"),
                            cliPreIndex),
                words);
    db->Execute(KvFormatSql(QStringLiteral("delete from WrtPrice where WrtIndex in "
                                           "\t\t\t(select WrtIndex from WrtRecord where CliPreIndex = %d)"),
                            cliPreIndex),
                words);
    db->Execute(KvFormatSql(QStringLiteral("delete from WrtRecord where CliPreIndex = %d"), cliPreIndex), words);
    transaction.Commit();
}

void CWrtRecordList::DeleteByClientMeter(const QString& clientNo, const QString& meterNo)
{
    const QString meterRows = KvFormatSql(
        QStringLiteral("CliPreIndex in (select CliPreIndex from CliPre where ClientNo = '%s' and MeterNo = '%s')"),
        clientNo, meterNo);
    // The fees and remote payments are handled before the sale rows go, because both statements
    // find their sales through WrtRecord.
    KvReleaseFeesOfUnpaidSales(meterRows);
    DeleteRemotePaysOfSales(meterRows);
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from WrtRecord where CliPreIndex in "
                                                          "\t\t(select CliPreIndex from CliPre where ClientNo = '%s' "
                                                          "and MeterNo = '%s')"),
                                           clientNo, meterNo),
                               QStringLiteral("从数据库删除售电记录时发生错误！"));
}

bool CWrtRecordList::ExistsForOperator(const QString& operatorNo)
{
    // True when any sale row names this operator.
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select WrtIndex from WrtRecord where OperatorNo = '%s'"), operatorNo),
        QStringLiteral("从数据库读取售电记录时发生错误！"));
}
