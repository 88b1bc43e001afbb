/*
 * Keeps one image per meter in PreLastWrt of the last card written, keyed by MeterNo.
 * UpdateFromWrtRecord copies a sale's card figures and runs an UPDATE that matches only the image
 * this record read (WrtIndex, WrtNum, WrtValue). If that changes nothing while the meter's row
 * exists, it restores the read image and throws; if no row exists, it inserts one. MovedElsewhere
 * then lets a caller compare the stored row with the image kept. CPreLastWrtList loads by query,
 * finds rows by meter number or VNo, tests existence and deletes by meter.
 */
#include "CPreLastWrt.h"

#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CKvException.h"
#include "CWrtRecord.h"
#include "KvSalesRows.h"
#include "KvSql.h"
#include "SysGlobals.h"

#include <memory>

CPreLastWrt::CPreLastWrt() : m_WrtTime(GetServerTime()) {}

QString CPreLastWrt::MakeVNo(const QString& meterNo)
{
    // Example: "0012345678" gives "9" + "2345678" = "92345678". QString::right returns the whole
    // string when it is shorter than seven characters, so "123" gives "9123".
    return QStringLiteral("9") + meterNo.right(7);
}

void CPreLastWrt::SetMeterNo(const QString& value)
{
    m_MeterNo = value;
    // VNo follows every meter change. Load calls SetVNo right after this, so the stored VNo is the
    // one that ends up in a loaded record.
    m_VNo = MakeVNo(value);
}

void CPreLastWrt::UpdateFromWrtRecord(const CWrtRecord& sale)
{
    // The image as this record read it: the row changes only where it still
    // holds that image.
    const CPreLastWrt read = *this;
    m_WrtIndex = sale.GetWrtIndex();
    m_WrtNum = sale.GetWrtNum();
    m_WrtValue = sale.GetWrtValue();
    m_LimitValue = sale.GetLimitValue();
    m_AlarmShold = sale.GetAlarmShold();
    m_CloseShold = sale.GetCloseShold();
    m_AccuBuy = sale.GetAccuBuy();
    m_AccuUse = sale.GetAccuUse();
    m_AccuRemain = sale.GetAccuRemain();
    m_OpMode = sale.GetOpMode();
    m_WrtTime = sale.GetWrtTime();
    // A default image (a meter without an image row yet) names no meter: the
    // sale's does, and its row is then inserted.
    if (m_MeterNo.isEmpty())
        SetMeterNo(sale.GetMeterNo());
    // Passing `read` makes updateRow add the three-field match, so the return value is 0 when the
    // row has moved or when it does not exist.
    const int updated = updateRow(&read);
    // Another write of the meter moved its image since it was read here: an
    // older write never takes its place.
    if (updated == 0 && CPreLastWrtList::ExistsMeterNo(m_MeterNo)) {
        // The whole-object assignment below also copies base members, so the save state and meter
        // number are taken first and put back after it.
        const int state = GetState();
        const QString meterNo = m_MeterNo;
        *this = read;
        // Still the image of its meter: MovedElsewhere then finds the row the
        // later write made.
        if (m_MeterNo.isEmpty())
            SetMeterNo(meterNo);
        SetState(state);
        throw CKvException(MovedSinceText());
    }
    // `updated` tells InsertUnlessUpdated whether the UPDATE already wrote the row.
    InsertUnlessUpdated(*this, m_MeterNo, updated);
}

QString CPreLastWrt::MovedSinceText()
{
    return QStringLiteral("该表的卡在读卡之后已由其他写卡操作写入，最近写卡数据已经改变！");
}

bool CPreLastWrt::MovedElsewhere() const
{
    // A fresh list reads the current row. Any CKvException, such as a failed read, yields false,
    // so checking for a conflict cannot itself throw.
    try {
        CPreLastWrtList images;
        const CPreLastWrt* now = images.LoadByMeterNo(m_MeterNo);
        return now && !now->SameImageAs(*this);
    } catch (const CKvException&) {
        return false;
    }
}

bool CPreLastWrt::SameImageAs(const CPreLastWrt& other) const
{
    // These are the same three fields that updateRow's condition tests. Example: images (10, 3,
    // 500) and (10, 3, 480) differ because WrtValue differs, and the other fields are never
    // compared.
    return m_WrtIndex == other.m_WrtIndex && m_WrtNum == other.m_WrtNum && m_WrtValue == other.m_WrtValue;
}

void CPreLastWrt::InsertNew()
{
    // An empty key is refused before any SQL runs.
    if (m_MeterNo.isEmpty())
        throw CKvException(QStringLiteral("向数据库增加最近写卡数据时发生错误！"));
    Insert();
}

void CPreLastWrt::Insert()
{
    // VNo is recomputed from the meter number, so a value set through SetVNo is never written.
    m_VNo = MakeVNo(m_MeterNo);
    GetMainDatabase()->Execute(
        KvFormatSql(
            QStringLiteral("insert into PreLastWrt(MeterNo, VNo, WrtIndex, WrtNum, WrtValue, "
                           "\t\t\tLimitValue, AlarmShold, CloseShold, AccuBuy, AccuUse, AccuRemain, OpMode, WrtTime) "
                           "\t\t\tvalues('%s', '%s', %d, %d, %d, '%s', %d, %d, %d, %f, %f, '%s', CDate('%s'))"),
            m_MeterNo, m_VNo, m_WrtIndex, m_WrtNum, m_WrtValue, m_LimitValue, m_AlarmShold, m_CloseShold, m_AccuBuy,
            m_AccuUse, m_AccuRemain, m_OpMode, KvDateText(m_WrtTime)),
        QStringLiteral("向数据库增加最近写卡数据时发生错误！"));
    SetState(StateStored);
}

void CPreLastWrt::Delete()
{
    GetMainDatabase()->Execute(KvFormatSql(QStringLiteral("delete from PreLastWrt where MeterNo = '%s'"), m_MeterNo),
                               QStringLiteral("从数据库删除最近写卡数据时发生错误！"));
}

int CPreLastWrt::updateRow(const CPreLastWrt* read)
{
    // Example: a read image of (10, 3, 500) appends " and WrtIndex = 10 and WrtNum = 3 and
    // WrtValue = 500". With no image the fragment is empty and the UPDATE matches on MeterNo
    // alone.
    const QString heldAsRead = read
                                   ? KvFormatSql(QStringLiteral(" and WrtIndex = %d and WrtNum = %d and WrtValue = %d"),
                                                 read->m_WrtIndex, read->m_WrtNum, read->m_WrtValue)
                                   : QString();
    // The count Execute returns is passed back as the number of rows changed.
    return GetMainDatabase()->Execute(
        KvFormatSql(
            QStringLiteral("update PreLastWrt set WrtIndex = %d, WrtNum = %d, WrtValue = %d, "
                           "\t\t\tLimitValue = '%s', AlarmShold = %d, CloseShold = %d, AccuBuy = %d, AccuUse = %f, "
                           "\t\t\tAccuRemain = %f, OpMode = '%s', "
                           "\t\t\tWrtTime = CDate('%s') where MeterNo = '%s'%s"),
            m_WrtIndex, m_WrtNum, m_WrtValue, m_LimitValue, m_AlarmShold, m_CloseShold, m_AccuBuy, m_AccuUse,
            m_AccuRemain, m_OpMode, KvDateText(m_WrtTime), m_MeterNo, KvSqlFragment{heldAsRead}),
        QStringLiteral("向数据库更新最近写卡数据时发生错误!"));
}

void CPreLastWrt::Update()
{
    // No read image is passed, so this overwrites whatever image the row holds, and the returned
    // count is not checked.
    updateRow();
    SetState(StateStored);
}

QList<CKvObject*>& CPreLastWrtList::Load(const QString& sql)
{
    return LoadRows(*GetMainDatabase(), sql, [](const CAdoRecordset& rs) {
        auto image = std::make_unique<CPreLastWrt>();
        image->SetMeterNo(rs.GetFieldString(QStringLiteral("MeterNo")));
        image->SetVNo(rs.GetFieldString(QStringLiteral("VNo")));
        image->SetWrtIndex(rs.GetFieldInt(QStringLiteral("WrtIndex")));
        image->SetWrtNum(rs.GetFieldInt(QStringLiteral("WrtNum")));
        image->SetWrtValue(rs.GetFieldInt(QStringLiteral("WrtValue")));
        image->SetLimitValue(rs.GetFieldString(QStringLiteral("LimitValue")));
        image->SetAlarmShold(rs.GetFieldInt(QStringLiteral("AlarmShold")));
        image->SetCloseShold(rs.GetFieldInt(QStringLiteral("CloseShold")));
        image->SetAccuBuy(rs.GetFieldInt(QStringLiteral("AccuBuy")));
        image->SetAccuUse(rs.GetFieldDouble(QStringLiteral("AccuUse")));
        image->SetAccuRemain(rs.GetFieldDouble(QStringLiteral("AccuRemain")));
        image->SetOpMode(rs.GetFieldString(QStringLiteral("OpMode")));
        image->SetWrtTime(rs.GetFieldDateTime(QStringLiteral("WrtTime")));
        return image.release();
    });
}

CPreLastWrt* CPreLastWrtList::LoadByMeterNo(const QString& meterNo)
{
    Load(KvFormatSql(QStringLiteral("select * from PreLastWrt where MeterNo = '%s'"), meterNo));
    // This is the first loaded row, or null when the meter has none; the pointer comes from this
    // list's contents.
    return static_cast<CPreLastWrt*>(GetHead());
}

QString CPreLastWrtList::FindMeterNoByVNo(const QString& vNo)
{
    CPreLastWrtList list;
    // VNo keeps only seven characters of the meter number, so meters such as "A0012345678" and
    // "B0012345678" share "92345678". The query has no ORDER BY, so which of them comes first is
    // up to the database.
    list.Load(KvFormatSql(QStringLiteral("select * from PreLastWrt where VNo = '%s'"), vNo));
    const CPreLastWrt* first = static_cast<const CPreLastWrt*>(list.GetHead());
    return first ? first->GetMeterNo() : QString();
}

bool CPreLastWrtList::ExistsMeterNo(const QString& meterNo)
{
    return GetMainDatabase()->RecordExists(
        KvFormatSql(QStringLiteral("select MeterNo from PreLastWrt where MeterNo = '%s'"), meterNo),
        QStringLiteral("从数据库读取电表写卡记录时发生错误！"));
}

void CPreLastWrtList::DeleteByMeterNo(const QString& meterNo)
{
    CPreLastWrt image;
    // A temporary record with only MeterNo set is enough, because Delete keys on MeterNo alone.
    image.SetMeterNo(meterNo);
    image.Delete();
}
