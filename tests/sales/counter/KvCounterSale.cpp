/*
 * Builds the archive a counter's sales need and runs its sales through the write engine without
 * windows. AddCounterSaleCodes, AddCounterOperator and AddCounterUsers fill a main database, keyed
 * so that several workstations can share it, and OpenCounterConnections opens the program's
 * connections. Each sale entry point picks a write descriptor or a finder and goes through
 * RunCounterSale or SettleCardSale. Those load the host's archive and card, gather fees when
 * feeKind is set, run the engine, and read back what CCounterSaleHost recorded in its overrides.
 * The host's hook functions fire at fixed points of the engine's run, so a test can interleave
 * another counter there.
 */
#include "KvCounterSale.h"

#include "CAdoConnection.h"
#include "CKvException.h"
#include "COperator.h"
#include "CurrentOperator.h"
#include "KvFeeClaim.h"
#include "KvMessage.h"
#include "KvSaleReceipt.h"
#include "KvSaleWriteMembers.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <functional>
#include <memory>

namespace {

// The state word a sale must carry at its receipt for EndCounterSale to count it as paid.
const QString kPaid = QStringLiteral("收讫");

int counterKey(int station, int user)
{
    // One index shared by a user's Client, CliPre and PrePrice rows, unique across workstations
    // while user stays below 1000000: station 3, user 42 gives 3000042.
    return station * 1000000 + user;
}

} // namespace

// Adds one meter type, one price and that price's version at 0.5, all under the code S1 that every
// user's CliPre and PrePrice rows name.
void AddCounterSaleCodes(CAdoConnection& db)
{
    const QString none;
    db.Execute(
        QStringLiteral("insert into PreModel (ModelId, Model, Spec, InnerMul, DevType, CardType, Phase, MaxLimit, "
                       "MinLimit, BaseValue, State, SortIndex, bCt, bPt) values ('S1', 'DDSY', '5(20)A', 1, "
                       "'预付费电表', '红外遥控卡', '单相', 20, 5, 1.5, '正常', 1, '否', '否')"),
        none);
    db.Execute(QStringLiteral("insert into Price (PriceNo, PriceName, PriceType, State) values ('S1', '居民电价', "
                              "'预付费电价', '正常')"),
               none);
    db.Execute(QStringLiteral("insert into PriceVer (PriceIndex, PriceNo, Price, BeginDate, EndDate, OperatorNo, "
                              "ModiTime) values (1, 'S1', 0.5, CDate('2000-01-01'), CDate('2050-12-31'), 'qz', "
                              "CDate('2020-01-01'))"),
               none);
}

void AddCounterOperator(CAdoConnection& db, const QString& operatorNo, int station)
{
    // StationNo is written as two digits, so station 7 gives "07", the same form CounterClientNo
    // puts at the front of each client number.
    db.Execute(KvFormatSql("insert into Operator (OperatorNo, OperatorName, OperatorPw, StationNo) "
                           "values ('%s', '%s', '', '%s')",
                           operatorNo, QStringLiteral("收费员") + operatorNo, QString::asprintf("%02d", station)),
               QString());
}

QString CounterClientNo(int station, int user)
{
    // Two digits of station, then six of user: station 3, user 42 gives "03000042", so numbers of
    // different workstations cannot collide while both values stay in range.
    return QString::asprintf("%02d%06d", station, user);
}

QString CounterMeterNo(int station, int user)
{
    // Prefixes the client number, so station 3, user 42 has meter "M03000042".
    return QStringLiteral("M") + CounterClientNo(station, user);
}

void AddCounterUsers(CAdoConnection& db, int station, int users)
{
    // All the users' rows go in one transaction; Commit is reached only when every insert has
    // succeeded, because an exception from Execute leaves the loop first.
    CAdoTransaction transaction(db);
    for (int user = 1; user <= users; ++user) {
        const int key = counterKey(station, user);
        const QString client = CounterClientNo(station, user);
        const QString meter = CounterMeterNo(station, user);
        // Client, CliPre and PrePrice all take the same key, which is how PrePrice's CliPreIndex
        // finds this user's meter.
        db.Execute(KvFormatSql("insert into Client (ClientIndex, ClientNo, BlockNo, BuildingNo, LayerNo, RoomNo, Cell, "
                               "DepartmentNo, ClientName, ClientId, Addr, Tel, MemberNum, State, Descrip, OperatorNo, "
                               "BeginDate, EndDate, ModiTime) values (%d, '%s', '00', '00', '1', '101', '1', '00', "
                               "'%s', '', '', '', 3, '正常', '', 'qz', CDate('2020-01-01'), CDate('2050-12-31'), "
                               "CDate('2020-01-01'))",
                               key, client, QStringLiteral("住户") + client),
                   QString());
        db.Execute(KvFormatSql("insert into CliPre (CliPreIndex, ClientNo, MeterNo, ModelId, Ct, Pt, PrePayRate, "
                               "TTWaste, TLWaste, MeterLevel, SuperNo, LimitValue, AlarmShold, CloseShold, Pulses, "
                               "OutState, Descrip, State, OperatorNo, BeginDate, EndDate, ModiTime) values (%d, '%s', "
                               "'%s', 'S1', 1, 1, 0, 0, 0, '', '', '800', 30, 20, 0, '常闭', '', '正常', 'qz', "
                               "CDate('2020-01-01'), CDate('2050-12-31'), CDate('2020-01-01'))",
                               key, client, meter),
                   QString());
        db.Execute(KvFormatSql("insert into PrePrice (PrePriceIndex, CliPreIndex, PriceX, PriceNo, PricePercent) "
                               "values (%d, %d, 0, 'S1', 100)",
                               key, key),
                   QString());
        // The last write: write number 1, 50 bought, none used, 50 remaining. LoadSale builds the
        // card image from these values.
        db.Execute(KvFormatSql("insert into PreLastWrt (MeterNo, VNo, WrtIndex, WrtNum, WrtValue, LimitValue, "
                               "AlarmShold, CloseShold, AccuBuy, AccuUse, AccuRemain, OpMode, WrtTime) values ('%s', "
                               "'', 0, 1, 50, '800', 30, 20, 50, 0, 50, '正常充值', CDate('2026-01-01 08:00:00'))",
                               meter),
                   QString());
        db.Execute(KvFormatSql("insert into CliBalance (ClientNo, PayIndex, WrtNum, TotFee, RealPay, PayMode, "
                               "ThisBalance, LastBalance, InvoiceNo) values ('%s', 0, 1, 0, 0, '现金', 0, 0, '')",
                               client),
                   QString());
    }
    transaction.Commit();
}

bool OpenCounterConnections(QString& failure)
{
    try {
        // The local connection opens first. The main one is opened only when it is not already
        // open, as when it is the same connection as the local one.
        GetLocalDatabase()->Open(0, GetLocalConnectString());
        if (!GetMainDatabase()->IsOpen())
            GetMainDatabase()->Open(1, GetServerConnectString());
        return true;
    } catch (const CKvException& e) {
        failure = e.text();
        return false;
    }
}

bool CCounterSaleHost::LoadSale(const QString& clientNo, const QString& meterNo, bool unusedCard)
{
    // When Load finds no current meter, the card and the sold fields keep whatever the previous
    // sale left in them.
    Load(clientNo, meterNo);
    if (!Loaded())
        return false;
    card = SaleCard();
    card.meterNo = meterNo;
    card.count = lastWrt.GetWrtNum();
    card.lastAmount = lastWrt.GetWrtValue();
    card.use = lastWrt.GetAccuUse();
    // With an unused card, the last write is on the card but not yet in the meter, so its amount
    // comes off purchase and remaining. For a freshly added user, 50 bought and 50 remaining
    // become 0 and 0.
    const int notLoaded = unusedCard ? lastWrt.GetWrtValue() : 0;
    card.purchase = lastWrt.GetAccuBuy() - notLoaded;
    card.remaining = lastWrt.GetAccuRemain() - notLoaded;
    card.archiveLimit = SaleMeter().GetLimitValue();
    // Clears what the previous sale's receipt recorded, so EndCounterSale cannot report an earlier
    // sale's index or number.
    soldIndex = 0;
    soldState.clear();
    receiptNo.clear();
    fees.clear();
    return true;
}

int CCounterSaleHost::LoadFees(const QString& kind)
{
    fees.clear();
    const QString clientNo = SaleClient().GetClientNo();
    const QString meterNo = SaleMeter().GetMeterNo();
    // Fees are gathered for the coming write: a card at write number 1 gathers for write 2.
    const int wrtNum = card.count + 1;
    // As the card read: nothing written, the fees of sales that will never
    // collect them offered (the sale gives them back with its row). A new
    // purchase gathers what is owed, as the dialog's fee steps do.
    if (kind != QStringLiteral("quota"))
        return ListFees(kind, wrtNum, KvFeeRows::Owed);
    // Quota fees are the owed rows for that write, followed by every unpaid quota fee of the
    // client, rebound to the same write number and appended.
    fixFees.LoadByWrtNum(clientNo, meterNo, wrtNum, KvFeeRows::Owed);
    CFixFeeList unpaid;
    unpaid.LoadUnpaid(clientNo);
    for (CKvObject* record : unpaid.GetObList()) {
        static_cast<CFixFee*>(record)->SetWrtNum(wrtNum);
        fixFees.AppendRecord(record);
    }
    // The unpaid records now sit in fixFees; emptying unpaid's list before it goes out of scope
    // leaves them listed there alone.
    unpaid.GetObList().clear();
    for (CKvObject* record : fixFees.GetObList())
        fees.push_back({record, static_cast<CFixFee*>(record)->GetFinalFee()});
    return static_cast<int>(fees.size());
}

int CCounterSaleHost::LoadSettledFees(const QString& kind, int wrtNum)
{
    return ListFees(kind, wrtNum, KvFeeRows::HeldByWrite);
}

int CCounterSaleHost::ListFees(const QString& kind, int wrtNum, KvFeeRows rows)
{
    fees.clear();
    const QString clientNo = SaleClient().GetClientNo();
    const QString meterNo = SaleMeter().GetMeterNo();
    // A kind outside the four named ones loads nothing and returns 0.
    if (kind == QStringLiteral("quota")) {
        fixFees.LoadByWrtNum(clientNo, meterNo, wrtNum, rows);
        for (CKvObject* record : fixFees.GetObList())
            fees.push_back({record, static_cast<CFixFee*>(record)->GetFinalFee()});
    } else if (kind == QStringLiteral("other")) {
        otherItems.LoadByClientAndWrtNum(clientNo, meterNo, wrtNum, rows);
        for (CKvObject* record : otherItems.GetObList())
            fees.push_back({record, static_cast<COtherItem*>(record)->GetFinalFee()});
    } else if (kind == QStringLiteral("item")) {
        manItems.LoadByClientAndWrtNum(clientNo, meterNo, wrtNum, rows);
        for (CKvObject* record : manItems.GetObList())
            fees.push_back({record, static_cast<CManItem*>(record)->GetFee()});
    } else if (kind == QStringLiteral("manual")) {
        // Held rows are loaded by write number; any other request takes the manual fees that
        // LoadDue finds due for that write.
        if (rows == KvFeeRows::HeldByWrite)
            manualFees.LoadByClientMeterWrtNum(clientNo, meterNo, wrtNum, true);
        else
            manualFees.LoadDue(clientNo, meterNo, wrtNum);
        for (CKvObject* record : manualFees.GetObList())
            fees.push_back({record, static_cast<CManualFee*>(record)->GetTotalFee()});
    }
    return static_cast<int>(fees.size());
}

void CCounterSaleHost::SumFeeLists(double& subCharges, double& feeCharges) const
{
    // The base's sums come first, then each gathered fee's amount is added to the fee charges, so
    // an empty list changes nothing.
    SaleWriteTestHost::SumFeeLists(subCharges, feeCharges);
    for (const SaleFee& fee : fees)
        feeCharges += fee.amount;
}

bool CCounterSaleHost::ClaimFeesForSale(const CWrtRecord& sale)
{
    // Releases the client's fees held by unsettled sales before any claim is tried.
    KvReleaseFeesOfUnsettledSales(SaleClient().GetClientNo());
    QStringList taken;
    for (auto it = fees.begin(); it != fees.end();) {
        // A fee that cannot be claimed for this sale is dropped from the list and its amount
        // noted. With 12.50 and 3.00 gathered and the second already taken, 12.50 stays, the
        // prompt lists 3.00 and the method returns false.
        if (KvClaimFeeForSale(*it->record, sale)) {
            ++it;
            continue;
        }
        taken << QString::asprintf("%0.2f", it->amount);
        it = fees.erase(it);
    }
    if (taken.isEmpty())
        return true;
    PromptBox(QStringLiteral("下列费用已由其他售电操作收取，本次售电不再收取：") + taken.join(u' '));
    return false;
}

void CCounterSaleHost::TakePaymentByEnergy(double due, double& change, double& paid, const QString& mode)
{
    // The hook runs before the base takes the payment: the point where another counter's sale is
    // made to land.
    if (beforePayment)
        beforePayment();
    SaleWriteTestHost::TakePaymentByEnergy(due, change, paid, mode);
}

void CCounterSaleHost::PrintReceipt(CWrtRecord& sale, CClientPay& pay)
{
    if (beforeReceipt)
        beforeReceipt();
    // The index and state word are copied at this moment, because the history owns the row
    // afterwards; EndCounterSale reads these copies.
    soldIndex = sale.GetWrtIndex();
    soldState = sale.GetStateWord();
    receiptNo = NumberSaleReceipt(pay, balance);
    // The entries in calls are what EndCounterSale reports when a sale stops before its receipt.
    calls << QStringLiteral("receipt");
}

void CCounterSaleHost::LinkFeesToSale(const CWrtRecord& sale)
{
    if (insideConfirmation)
        insideConfirmation();
    SaleWriteTestHost::LinkFeesToSale(sale);
    // As the sales dialog links its lists.
    const QString operatorName = GetCurrentOperator() ? GetCurrentOperator()->GetOperatorName() : QString();
    for (const SaleFee& fee : fees)
        KvLinkFeeToSale(*fee.record, sale, operatorName);
}

namespace {

// What a run or a settlement of the engine left, as the counter reports it.
void EndCounterSale(const CCounterSaleHost& host, const CSaleWriteEngine& engine, CounterSaleResult& result)
{
    result.wrtIndex = host.soldIndex;
    result.receiptNo = host.receiptNo;
    result.settledElsewhere = engine.SettledElsewhere();
    // A sale another counter settled is never a failure. Otherwise the sale fails unless it ended
    // with the paid state word and a receipt number, and the failure lists the host's calls joined
    // by commas.
    if (!result.settledElsewhere && (host.soldState != kPaid || host.receiptNo.isEmpty()))
        result.failure = QStringLiteral("the sale stopped before its receipt: %1").arg(host.calls.join(u','));
}

CounterSaleResult RunCounterSale(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo,
                                 const SaleWriteDescriptor& descriptor, bool unusedCard)
{
    CounterSaleResult result;
    try {
        if (!host.LoadSale(clientNo, meterNo, unusedCard)) {
            result.failure = QStringLiteral("no current meter %1 of user %2").arg(meterNo, clientNo);
            return result;
        }
        // Fees are gathered only when feeKind is set, and afterFees runs right after, before the
        // engine starts.
        if (!host.feeKind.isEmpty()) {
            host.LoadFees(host.feeKind);
            if (host.afterFees)
                host.afterFees();
        }
        CSaleWriteEngine engine(host);
        engine.Run(descriptor);
        EndCounterSale(host, engine, result);
    } catch (const CKvException& e) {
        result.failure = e.text();
    }
    return result;
}

// A card read that finds a sale of the card left unsettled or unpaid (`find`,
// on the sale as loaded; `missing` when there is none) and has the engine
// settle it as the write kind that wrote it (`settle`).
CounterSaleResult SettleCardSale(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo,
                                 const std::function<std::unique_ptr<CWrtRecord>()>& find, const QString& missing,
                                 bool (CSaleWriteEngine::*settle)(std::unique_ptr<CWrtRecord>,
                                                                  const SaleWriteDescriptor&))
{
    CounterSaleResult result;
    try {
        // The card is loaded as used, so find starts from the card totals that already include the
        // meter's last write.
        if (!host.LoadSale(clientNo, meterNo)) {
            result.failure = QStringLiteral("no current meter %1 of user %2").arg(meterNo, clientNo);
            return result;
        }
        // find runs after LoadSale, so it can change and read the card that was just loaded.
        std::unique_ptr<CWrtRecord> row = find();
        if (!row) {
            result.failure = missing;
            return result;
        }
        // The descriptor follows the op mode the row was written with; fees are listed only when
        // that write kind links fees.
        const SaleWriteDescriptor written = SettledWrite(row->GetOpMode());
        // The fees the settled sale took, as the dialog lists them to link.
        if (!host.feeKind.isEmpty() && written.linkFees)
            host.LoadSettledFees(host.feeKind, row->GetWrtNum());
        CSaleWriteEngine engine(host);
        (engine.*settle)(std::move(row), written);
        EndCounterSale(host, engine, result);
    } catch (const CKvException& e) {
        result.failure = e.text();
    }
    return result;
}

} // namespace

CounterSaleResult SettleCounterCard(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo)
{
    // Advances the card by the host's units. With count 1, purchase 50, remaining 50 and units 20,
    // the card becomes count 2, last amount 20, purchase 70 and remaining 70.
    const auto find = [&host] {
        // The card as the other counter's card tool left it.
        host.card.count += 1;
        host.card.lastAmount = host.units;
        host.card.purchase += host.units;
        host.card.remaining += host.units;
        return CSaleWriteEngine::FindUnsettledWrite(host.SaleMeter(), host.SaleLastWrt(), host.card.count,
                                                    host.card.lastAmount);
    };
    return SettleCardSale(host, clientNo, meterNo, find, QStringLiteral("the card carries no unsettled write"),
                          &CSaleWriteEngine::Settle);
}

CounterSaleResult SellCounterTopUp(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo,
                                   bool writeCard, SalePayment payment)
{
    SaleWriteDescriptor descriptor = CSaleWriteEngine::TopUp(payment);
    // Without a card write, both the flag and the card-write call are cleared, so the engine sees
    // neither.
    if (!writeCard) {
        descriptor.writesCard = false;
        descriptor.cardWrite = nullptr;
    }
    return RunCounterSale(host, clientNo, meterNo, descriptor, false);
}

CounterSaleResult RefundCounterCard(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo)
{
    // A used top-up card (state 4): the refund takes the next write number.
    return RunCounterSale(host, clientNo, meterNo, ReturnCardRefundWrite(QStringLiteral("返卡退费"), meterNo, 4),
                          false);
}

CounterSaleResult SellCounterRewrite(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo)
{
    // unusedCard is true, so the card totals exclude the last write that the rewrite replaces.
    return RunCounterSale(host, clientNo, meterNo, ModifyTopUpWrite(SalePayment::Energy), true);
}

CounterSaleResult PayCounterUnpaidWrite(CCounterSaleHost& host, const QString& clientNo, const QString& meterNo)
{
    // The unpaid sale is looked up by meter alone; this finder does not touch the card.
    const auto find = [&host] { return CSaleWriteEngine::FindUnpaidWrite(host.SaleMeter()); };
    return SettleCardSale(host, clientNo, meterNo, find, QStringLiteral("the card carries no unpaid sale"),
                          &CSaleWriteEngine::PayWritten);
}
