/*
 * Keeps priced items in three tables. Price holds one item per PriceNo with its name, type, cycle,
 * unit and balance settings; PriceVer holds dated versions of an item with the price; RankPrice
 * holds tiers keyed by a version's PriceIndex. A CPriceVer combines an item with one version and
 * owns that version's tiers in m_tiers. Insert writes the item, the version and the tiers inside
 * KvWriteWithChildren, Delete removes them starting with the tiers, and Update only closes the
 * version. The list reads the join of PriceVer and Price from Sql2 plus appended conditions, and
 * gives every version copies of its tiers.
 */
#include "CPriceVer.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "COperator.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvRowWrite.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "KvVersionChange.h"
#include "SysGlobals.h"

#include <QHash>
#include <memory>

namespace {

// The end date the constructor gives a new version.
const QString kLatestEnd = QStringLiteral("2050-12-31");

QString todayText()
{
    // The server's date as day text, so "valid today" follows the server clock.
    return KvDateText(GetServerDate());
}

} // namespace

// A new version starts today, ends at kLatestEnd, and carries the current operator and the server
// time.
CPriceVer::CPriceVer()
    : m_BeginDate(GetServerDate()), m_EndDate(ParseDate(kLatestEnd)),
      m_OperatorNo(GetCurrentOperator()->GetOperatorNo()), m_ModiTime(GetServerTime())
{
    m_tiers.SetOwnerRecord(this);
}

void CPriceVer::InsertNew()
{
    // Both the code and the name are required before the key is read.
    if (m_PriceNo.isEmpty() || m_PriceName.isEmpty())
        throw CKvException(QStringLiteral("向数据库添加价目时发生错误！"));
    m_PriceIndex = GetMainSysPara()->GetIntPara(QStringLiteral("PriceIndex"), 1);
    Insert();
}

void CPriceVer::Insert()
{
    CAdoConnection* db = GetMainDatabase();
    KvWriteWithChildren(m_tiers, QStringLiteral("向数据库增加价目时发生错误！"), [&] {
        // When m_State equals the literal here, a new Price row is inserted with every item
        // column. Any other state rewrites the name, type, cycle and unit of the existing item and
        // keeps its BalMode, MonthlyBegin, BalDay and State.
        if (m_State == QStringLiteral("正常")) {
            db->Execute(KvFormatSql(QStringLiteral("insert into Price(PriceNo, PriceName, PriceType, PriceCycle, "
                                                   "BalMode, \t\t\t\tUnit, MonthlyBegin, BalDay, State) \t\t\t\t"
                                                   "values('%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s')"),
                                    m_PriceNo, m_PriceName, m_PriceType, m_PriceCycle, m_BalMode, m_Unit,
                                    m_MonthlyBegin, m_BalDay, m_State),
                        QStringLiteral("向数据库增加价目时发生错误！"));
        } else {
            // The item of a new version must exist: an update that finds no
            // row would store a version without its item.
            KvExecuteRowChange(
                KvFormatSql(QStringLiteral("update Price set PriceName = '%s', PriceType = '%s', "
                                           "PriceCycle = '%s', \t\t\t\tUnit = '%s' where PriceNo = '%s'"),
                            m_PriceName, m_PriceType, m_PriceCycle, m_Unit, m_PriceNo),
                QStringLiteral("向数据库增加价目时发生错误！"));
        }
        // Begin and end dates are written from their date part only, so any time of day is
        // dropped.
        db->Execute(KvFormatSql(QStringLiteral("insert into PriceVer(PriceIndex, PriceNo, Price, BeginDate, EndDate, "
                                               "OperatorNo, ModiTime) \t\t\tvalues(%d, '%s', %f, CDate('%s'), "
                                               "CDate('%s'), '%s', CDate('%s'))"),
                                m_PriceIndex, m_PriceNo, m_Price, KvDateText(m_BeginDate.date()),
                                KvDateText(m_EndDate.date()), m_OperatorNo, KvDateText(m_ModiTime)),
                    QStringLiteral("向数据库增加价目时发生错误！"));
        // The tiers are saved after the version row they belong to, inside the same wrapper.
        m_tiers.SaveAll();
    });
    SetState(StateStored);
}

void CPriceVer::Delete()
{
    KvWriteWithChildren(m_tiers, QStringLiteral("向数据库删除价目时发生错误！"), [&] {
        // Tiers go first, then the version; the last statement then drops every Price row that no
        // version refers to any more, for any code. A code with versions 5 and 6 keeps its item
        // when 5 is deleted and loses it when 6 is deleted too.
        m_tiers.DeleteAll();
        KvExecuteRowChange(KvFormatSql(QStringLiteral("delete from PriceVer where PriceIndex = %d"), m_PriceIndex),
                           QStringLiteral("从数据库删除价目时发生错误！"));
        GetMainDatabase()->Execute(
            QStringLiteral("delete from Price where PriceNo not in (select PriceNo from PriceVer)"),
            QStringLiteral("从数据库删除价目时发生错误！"));
    });
}

void CPriceVer::Update()
{
    // Only the end date, operator and modification time are passed with the key, so the price,
    // begin date, item fields and tiers stay as stored.
    KvCloseVersionRow(QStringLiteral("PriceVer"), QStringLiteral("PriceIndex"), m_PriceIndex, m_EndDate, m_OperatorNo,
                      m_ModiTime, QStringLiteral("向数据库更新价目时发生错误！"),
                      QStringLiteral("向数据库更新价目时发生错误！"));
    SetState(StateStored);
}

void CPriceVer::SetTiers(const CRankPrice* tiers, int count)
{
    // The old tiers are cleared first. Each element is copied, so the caller keeps its array, and
    // a count of 0 leaves the version with no tiers without reading the pointer. Every copy is
    // marked new.
    m_tiers.Clear();
    for (int i = 0; i < count; ++i) {
        auto* tier = new CRankPrice(tiers[i]);
        tier->SetState(StateNew);
        m_tiers.AppendRecord(tier);
    }
}

bool CPriceVer::IsSame(const CPriceVer& other) const
{
    // BalMode, MonthlyBegin, BalDay and State are not compared, nor are the end date, operator,
    // modification time and PriceIndex.
    if (m_PriceNo != other.m_PriceNo || m_PriceName != other.m_PriceName || m_PriceType != other.m_PriceType ||
        m_PriceCycle != other.m_PriceCycle || m_Unit != other.m_Unit)
        return false;
    // Prices are compared in hundredths after RoundAmount, so two prices that round to the same
    // number of hundredths count as equal.
    if (RoundAmount(m_Price * 100) != RoundAmount(other.m_Price * 100))
        return false;
    if (m_BeginDate.isValid() != other.m_BeginDate.isValid() || m_BeginDate != other.m_BeginDate)
        return false;
    if (m_tiers.GetCount() != other.m_tiers.GetCount())
        return false;
    // Tiers are compared by position, so the same tiers in another order count as different.
    for (int i = 0; i < m_tiers.GetCount(); ++i) {
        const CRankPrice* a = m_tiers.At(i);
        const CRankPrice* b = other.m_tiers.At(i);
        if (a->GetPriceIndex() != b->GetPriceIndex() || a->GetRankX() != b->GetRankX() ||
            a->GetRankPrice() != b->GetRankPrice() || a->GetThreshold() != b->GetThreshold())
            return false;
    }
    return true;
}

CPriceVerList::CPriceVerList()
{
    // The base query of every loader; each appended condition starts with " and" or " order by",
    // so it continues the where clause.
    SetSql2(QStringLiteral("select a.PriceIndex as PriceIndex, a.PriceNo as PriceNo, a.Price as Price, "
                           "\t\ta.BeginDate as BeginDate, a.EndDate as EndDate, a.OperatorNo as OperatorNo, "
                           "\t\ta.ModiTime as ModiTime, b.PriceName as PriceName, b.PriceType as PriceType, "
                           "\t\tb.PriceCycle as PriceCycle, b.BalMode as BalMode, b.Unit as Unit, "
                           "\t\tb.MonthlyBegin as MonthlyBegin, b.BalDay as BalDay, b.State as State "
                           "\t\tfrom PriceVer a, Price b where a.PriceNo = b.PriceNo"));
}

QList<CKvObject*>& CPriceVerList::Load(const QString& sql)
{
    // All tiers are read once; each version takes those of its key, in order.
    QHash<int, QList<const CRankPrice*>> tiersByVersion;
    CRankPriceList allTiers;
    // An empty statement skips reading the tiers.
    if (!sql.isEmpty()) {
        allTiers.LoadAll();
        for (const CKvObject* object : allTiers.GetObList()) {
            const auto* tier = static_cast<const CRankPrice*>(object);
            tiersByVersion[tier->GetPriceIndex()].append(tier);
        }
    }
    return LoadRows(*GetMainDatabase(), sql, [&tiersByVersion](const CAdoRecordset& rs) {
        auto version = std::make_unique<CPriceVer>();
        version->SetPriceIndex(rs.GetFieldInt(QStringLiteral("PriceIndex")));
        version->SetPriceNo(rs.GetFieldString(QStringLiteral("PriceNo")));
        version->SetPrice(rs.GetFieldDouble(QStringLiteral("Price")));
        version->SetBeginDate(rs.GetFieldDateTime(QStringLiteral("BeginDate")));
        version->SetEndDate(rs.GetFieldDateTime(QStringLiteral("EndDate")));
        version->SetOperatorNo(rs.GetFieldString(QStringLiteral("OperatorNo")));
        version->SetModiTime(rs.GetFieldDateTime(QStringLiteral("ModiTime")));
        version->SetPriceName(rs.GetFieldString(QStringLiteral("PriceName")));
        version->SetPriceType(rs.GetFieldString(QStringLiteral("PriceType")));
        version->SetPriceCycle(rs.GetFieldString(QStringLiteral("PriceCycle")));
        version->SetBalMode(rs.GetFieldString(QStringLiteral("BalMode")));
        version->SetUnit(rs.GetFieldString(QStringLiteral("Unit")));
        version->SetMonthlyBegin(rs.GetFieldString(QStringLiteral("MonthlyBegin")));
        version->SetBalDay(rs.GetFieldString(QStringLiteral("BalDay")));
        version->SetState(rs.GetFieldString(QStringLiteral("State")));
        for (const CRankPrice* from : tiersByVersion.value(version->GetPriceIndex())) {
            // The tiers are copied because allTiers, the list that holds them, is a local that is
            // destroyed when Load returns.
            auto* tier = new CRankPrice(*from);
            // Copies are marked stored because they match rows already in RankPrice.
            tier->SetState(CKvPersistance::StateStored);
            version->GetTiers().AppendRecord(tier);
        }
        return version.release();
    });
}

QList<CKvObject*>& CPriceVerList::loadWhere(const QString& conditions)
{
    return Load(GetSql2() + conditions);
}

QList<CKvObject*>& CPriceVerList::LoadAll()
{
    // Versions are grouped by code, and a code's versions come in PriceIndex order.
    return loadWhere(QStringLiteral(" order by a.PriceNo, PriceIndex"));
}

QList<CKvObject*>& CPriceVerList::LoadValidOfType(const QString& priceType)
{
    // todayText is called once for each placeholder, and each call reads the server date.
    return loadWhere(KvFormatSql(QStringLiteral(" and BeginDate <= CDate('%s') and \t\tEndDate >= CDate('%s') "
                                                "and PriceType = '%s' order by a.PriceNo"),
                                 todayText(), todayText(), priceType));
}

QList<CKvObject*>& CPriceVerList::LoadValidExceptPrepaidAndQuota()
{
    // The two excluded type names are among those that CPriceType::BuiltInTypes lists.
    return loadWhere(KvFormatSql(QStringLiteral(" and BeginDate <= CDate('%s') and \t\tEndDate >= CDate('%s') "
                                                "and PriceType <> '预付费电价' and PriceType <> '定额收费价' "
                                                "order by a.PriceNo"),
                                 todayText(), todayText()));
}

QList<CKvObject*>& CPriceVerList::LoadValidToday()
{
    return loadWhere(KvFormatSql(QStringLiteral(" and  BeginDate <= CDate('%s') and \t\tEndDate >= CDate('%s')"),
                                 todayText(), todayText()));
}

CPriceVer* CPriceVerList::FindValidByPriceNo(const QString& priceNo, const QDateTime& date)
{
    const QString day = KvDateText(date.date());
    // A version is valid on the day when its begin date is on or before it and its end date on or
    // after it; both ends are included.
    loadWhere(KvFormatSql(QStringLiteral(" and Begindate <= CDate('%s') and \t\tEndDate >= CDate('%s') and "
                                         "a.PriceNo = '%s'"),
                          day, day, priceNo));
    // The query has no order by, so when several versions match, the database decides which one
    // comes first.
    return static_cast<CPriceVer*>(GetHead());
}

CPriceVer* CPriceVerList::FindValidTodayByPriceNo(const QString& priceNo)
{
    LoadValidToday();
    // Loads every version valid today and searches them in memory, leaving the whole set in the
    // list.
    return FindLoadedByPriceNo(priceNo);
}

CPriceVer* CPriceVerList::FindValidTodayByPriceName(const QString& priceName)
{
    LoadValidToday();
    // Returns the first version, in load order, whose name matches exactly.
    for (int i = 0; i < GetCount(); ++i)
        if (At(i)->GetPriceName() == priceName)
            return At(i);
    return nullptr;
}

CPriceVer* CPriceVerList::FindByPriceIndex(int priceIndex)
{
    loadWhere(KvFormatSql(QStringLiteral(" and PriceIndex = %d"), priceIndex));
    return static_cast<CPriceVer*>(GetHead());
}

CPriceVer* CPriceVerList::FindLoadedByPriceNo(const QString& priceNo) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (At(i)->GetPriceNo() == priceNo)
            return At(i);
    return nullptr;
}

void CPriceVerList::AddVersion(CPriceVer* newVersion, CPriceVer* oldVersion)
{
    KvChangeVersion(*this, newVersion, oldVersion, QStringLiteral("向数据库更新用户价目发生位置错误！"),
                    KvOldVersion::ReplaceIfPending);
}

void CPriceVerList::DeleteByPriceNo(const QString& priceNo)
{
    CAdoConnection* db = GetMainDatabase();
    const QString words = QStringLiteral("从数据库删除价目时发生错误！");
    // Tiers, versions and the item are deleted in that order inside one transaction, and Commit
    // runs only if all three statements return.
    CAdoTransaction transaction(*db);
    db->Execute(KvFormatSql(QStringLiteral("delete from RankPrice where PriceIndex in \t\t\t(select PriceIndex "
                                           "from PriceVer where PriceNo = '%s')"),
                            priceNo),
                words);
    db->Execute(KvFormatSql(QStringLiteral("delete from PriceVer where PriceNo = '%s'"), priceNo), words);
    db->Execute(KvFormatSql(QStringLiteral("delete from Price where PriceNo = '%s'"), priceNo), words);
    transaction.Commit();
}

bool CPriceVerList::PriceNoExists(const QString& priceNo)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select PriceNo from Price where PriceNo = '%s'"), priceNo),
        QStringLiteral("从数据库读取价目时发生错误！"));
}

bool CPriceVerList::ExistsForOperator(const QString& operatorNo)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select PriceIndex from PriceVer where OperatorNo = '%s'"), operatorNo),
        QStringLiteral("从数据库读取价目时发生错误！"));
}

// Looks in Price, the item table, because that is where PriceType is held.
bool CPriceVerList::PriceTypeInUse(const QString& priceType)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select PriceType from Price where PriceType = '%s'"), priceType),
        QStringLiteral("从数据库读取价目时发生错误！"));
}
