/*
 * Gathers this period's readings for a client's sub-meters, turns each into a charged CSubRead and
 * adds it to a batch. The batch is committed to the caller's list only when every sub-meter is
 * settled. TakeReadings either uploads reading cards or has each reading typed. UploadCards fills
 * the main card's fields, plus an attached card's past four sub-meters, and PositionData slices
 * them per position. TakeProgrammerReadings instead walks saved programmer reads. Every path ends
 * in AskSubsidy, whose Again outcome makes its caller build a fresh reading. Any Abandon returns
 * false before Commit.
 */
#include "CSubReadingTaker.h"

#include "CCardWriter.h"
#include "CCliSub.h"
#include "CNumEdit.h"
#include "COperator.h"
#include "CPriceVer.h"
#include "CProgRead.h"
#include "CSubRead.h"
#include "CSubReadingBatch.h"
#include "CSubReadingDlg.h"
#include "CSubSubsidyDlg.h"
#include "CSysPara.h"
#include "CurrentOperator.h"
#include "KvDialogRunner.h"
#include "KvMessage.h"
#include "KvNumberField.h"
#include "KvRights.h"
#include "KvSaleFees.h"
#include "KvUtil.h"
#include "SysGlobals.h"

namespace {

// With no current operator, no right is held.
bool HasRight(int right)
{
    const COperator* op = GetCurrentOperator();
    return op && op->HasRight(right);
}

// Keeps only the day: for example 14:35 on a date becomes 00:00 of that date.
QDateTime DayOf(const QDateTime& value)
{
    return QDateTime(value.date(), QTime(0, 0));
}

} // namespace

CSubReadingTaker::CSubReadingTaker(const Context& context)
    : m_context(context), m_batch(std::make_unique<CSubReadingBatch>())
{
}

CSubReadingTaker::~CSubReadingTaker() = default;

// Skipping a sub-meter is allowed only with the top-up-unread right and outside refund mode.
bool CSubReadingTaker::MayPassOver() const
{
    return HasRight(kRightTopUpUnread) && !m_context.refundMode;
}

bool CSubReadingTaker::TakeReadings(CSubReadList& readings)
{
    CCliSubList& subs = *m_context.subMeters;
    bool upload = false;
    // Card upload is offered only when the system's tell flag is not "是"; otherwise every reading
    // is typed.
    if (GetMainSysPara()->GetTellFlag() != QStringLiteral("是")) {
        // A single sub-meter whose last reading was typed by hand (pulses -1) cannot be uploaded.
        // Confirming goes on to typing, and declining ends the take.
        if (subs.At(0)->GetThisPulses() == -1 && subs.GetCount() == 1) {
            if (AskBox(
                    QStringLiteral("上次是手工录入附表数据，必须先用编程器设置并归档后，才能采用遥控卡上传。继续吗？"),
                    nullptr) != IDYES)
                return false;
        } else if (AskBox(QStringLiteral("请准备附表数据！自动上传附表数据吗？"), m_context.owner) == IDYES) {
            // A card that does not match the meter ends the whole take.
            if (!UploadCards())
                return false;
            upload = true;
        }
    }
    // Done flags per sub-meter: two sub-meters of one position (archive data)
    // are still asked for one by one.
    std::vector<bool> done(static_cast<size_t>(subs.GetCount()), false);
    bool deferred = false;
    // Worked case: with three sub-meters and the second deferred by the card pass, the second pass
    // finds only that one not done, so it alone is typed.
    if (!Pass(upload, done, deferred))
        return false;
    if (upload && deferred && !Pass(false, done, deferred))
        return false;
    m_batch->Commit(readings);
    return true;
}

bool CSubReadingTaker::UploadCards()
{
    // The main card's first field must be the meter number. With meter "12345678", an attached
    // card must begin "92345678": "9" and the last seven characters.
    const QString mismatch = QStringLiteral("抄表卡与购电卡不一致！");
    CCardWriter writer(m_context.port, m_context.owner);
    int count = 0;
    writer.UploadReadingCard();
    writer.GetTransferFields(m_mainCard, count);
    if (m_mainCard.value(0) != m_context.meterNo) {
        PromptBox(mismatch, m_context.owner);
        return false;
    }
    if (m_context.subMeters->GetCount() > 4) {
        PromptBox(QStringLiteral("请准备上传附卡数据！"), m_context.owner);
        writer.UploadReadingCard();
        writer.GetTransferFields(m_attachedCard, count);
        if (m_attachedCard.value(0) != QStringLiteral("9") + m_context.meterNo.right(7)) {
            PromptBox(mismatch, m_context.owner);
            return false;
        }
        // This enables positions 5 to 8 in PositionData.
        m_haveAttached = true;
    }
    return true;
}

// Position 6 gives p 5, which is on the attached card with k 1. Its presence flag is character 1
// of field 1, and its date, pulses and steal flag are fields 5, 6 and 7.
bool CSubReadingTaker::PositionData(const CCliSub& sub, CardPosition& position) const
{
    // A position outside 1 to 8, or on the attached card of a meter that
    // needed none, has no card data.
    bool ok = false;
    const int x = sub.GetSubX().trimmed().toInt(&ok);
    if (!ok || x < 1 || x > 8)
        return false;
    const int p = x - 1;
    if (p >= 4 && !m_haveAttached)
        return false;
    const QStringList& fields = p < 4 ? m_mainCard : m_attachedCard;
    const int k = p < 4 ? p : p - 4;
    const QString presence = fields.value(1);
    // A presence text too short for the position means no data. QStringList::value yields an empty
    // string for a field beyond the list.
    if (k >= presence.size())
        return false;
    position.presence = presence.mid(k, 1);
    position.date = fields.value(2 + 3 * k);
    position.pulses = fields.value(3 + 3 * k);
    position.steal = fields.value(4 + 3 * k);
    return true;
}

bool CSubReadingTaker::Pass(bool upload, std::vector<bool>& done, bool& deferred)
{
    CCliSubList& subs = *m_context.subMeters;
    // Each sub-meter not yet done is visited once. Stored or Skipped marks it done, and Deferred
    // leaves it for the typing pass.
    for (int i = 0; i < subs.GetCount(); ++i) {
        if (done[static_cast<size_t>(i)])
            continue;
        CCliSub& sub = *subs.At(i);
        switch (upload ? ReadFromCard(sub) : TypeReading(sub)) {
        case Stored:
        case Skipped:
            done[static_cast<size_t>(i)] = true;
            break;
        case Deferred:
            deferred = true;
            break;
        case Again: // not returned by the two steps: they enter anew themselves
        case Abandon:
            return false;
        }
    }
    return true;
}

CSubReadingTaker::Outcome CSubReadingTaker::TypeReading(CCliSub& sub)
{
    // The price is looked up once, before the loop; with no valid price the whole take ends.
    Price price;
    if (!PriceOf(sub, price))
        return Abandon;
    // The entry dialog reopens after a declined abandonment, a reading below the last, or Again
    // from AskSubsidy.
    for (;;) {
        CSubReadingDlg dialog(m_context.owner);
        dialog.m_strSubNo = sub.GetSubNo();
        dialog.m_strLastRead = MoneyText(sub.GetThisRead());
        if (RunOperatorDialog(dialog) != IDOK) {
            if (AskBox(QStringLiteral("确实要放弃对该表录入数据吗？"), m_context.owner) != IDYES)
                continue;
            // Either right allows a skip, but never in refund mode.
            if ((HasRight(kRightTopUpUnread) || HasRight(kRightRemoveSub)) && !m_context.refundMode)
                return AskBox(QStringLiteral("是否继续执行其他操作？"), m_context.owner) == IDYES ? Skipped : Abandon;
            return Abandon;
        }
        std::unique_ptr<CSubRead> reading = CSubReadingBatch::NewReading(sub, m_context.wrtNum);
        // Pulses of -1 mark a hand-typed reading, which later blocks card upload for this
        // sub-meter.
        reading->SetThisPulses(-1);
        reading->SetThisRead(CNumEdit::TextToDouble(dialog.m_strThisRead));
        reading->SetStealFlag(0);
        reading->SetReadTime(DayOf(dialog.m_ReadDate));
        // A reading below the last is refused and the entry reopens. Both are scaled by 100 and
        // passed through RoundAmount before comparing.
        if (RoundAmount(reading->GetThisRead() * 100) < RoundAmount(reading->GetLastRead() * 100)) {
            PromptBox(QStringLiteral("本次读数小于上次读数！"), m_context.owner);
            continue;
        }
        const Outcome outcome = AskSubsidy(sub, std::move(reading), QStringLiteral("输入补助量"), price);
        if (outcome != Again)
            return outcome;
    }
}

CSubReadingTaker::Outcome CSubReadingTaker::ReadFromCard(CCliSub& sub)
{
    // A sub-meter typed by hand last time is deferred to the typing pass, or the take ends.
    if (sub.GetThisPulses() == -1) {
        const QString text =
            QStringLiteral("由于附表%1上次抄表是手工录入，必须先用编程器设置并归档后，才能采用遥控卡上传。继续吗？")
                .arg(sub.GetSubNo());
        return AskBox(text, m_context.owner) == IDYES ? Deferred : Abandon;
    }
    CardPosition position;
    // Only a presence flag of "0" means the position holds a reading.
    if (!PositionData(sub, position) || position.presence != QStringLiteral("0")) {
        const QString text = QStringLiteral("在指定的附表位置没有抄表数据！");
        if (MayPassOver())
            return AskBox(text + QStringLiteral("是否继续？"), m_context.owner) == IDYES ? Skipped : Abandon;
        PromptBox(text, m_context.owner);
        return Abandon;
    }
    // The position number is used only in messages.
    const int number = sub.GetSubX().trimmed().toInt();
    const QDateTime readDate = DayOf(ParseDate(position.date.trimmed()));
    const QString dayFormat = QStringLiteral("yyyyMMdd");
    // Comparing yyyyMMdd texts compares the day alone.
    if (readDate.toString(dayFormat) != GetServerDate().toString(dayFormat)) {
        const QString text = QString::asprintf("%d 号附表的抄表日期不是今天！", number);
        if (!MayPassOver()) {
            PromptBox(text, m_context.owner);
            return Abandon;
        }
        if (AskBox(text + QStringLiteral("是否继续？"), m_context.owner) != IDYES)
            return Abandon;
    }
    // The card's counts are read whole or refused by name, as a count below
    // the last one is: "2450abc" or "2450.7" was once charged as 0 pulses.
    int pulses = 0;
    int steal = 0;
    // ReadCardCount has already told the cashier; the sub-meter is skipped if allowed.
    if (!ReadCardCount(number, position.pulses, QStringLiteral("本次脉冲数"), &pulses) ||
        !ReadCardCount(number, position.steal, QStringLiteral("窃电标志"), &steal))
        return MayPassOver() ? Skipped : Abandon;
    // PriceOf runs while price.index is negative. Once a lookup has set a non-negative index, a
    // retry after Again reuses it.
    Price price;
    for (;;) {
        std::unique_ptr<CSubRead> reading = CSubReadingBatch::NewReading(sub, m_context.wrtNum);
        reading->SetThisPulses(pulses);
        reading->SetStealFlag(steal);
        // A count below the last is told and not retried: the sub-meter is skipped or the take
        // ends.
        if (reading->GetThisPulses() < reading->GetLastPulses()) {
            PromptBox(QString::asprintf("%d 号附表的本次脉冲数小于上次脉冲数！", number), nullptr);
            return MayPassOver() ? Skipped : Abandon;
        }
        if (!SetReadingFromPulses(sub, *reading) || (price.index < 0 && !PriceOf(sub, price)))
            return Abandon;
        reading->SetReadTime(readDate);
        const Outcome outcome = AskSubsidy(sub, std::move(reading), QStringLiteral("输入补助量"), price);
        if (outcome != Again)
            return outcome;
    }
}

// Accepts only a whole number from 0 to kMaxCardCount. On failure the message names the position,
// the field, the limit and the raw card text.
bool CSubReadingTaker::ReadCardCount(int number, const QString& text, const QString& name, int* value)
{
    const KvNumberField field{name, 0, kMaxCardCount};
    if (KvReadNumber(text, field, value))
        return true;
    PromptBox(QStringLiteral("%1 号附表的%2不是0到%3之间的整数：\"%4\"")
                  .arg(number)
                  .arg(name, KvShortNumberText(kMaxCardCount), text),
              nullptr);
    return false;
}

CSubReadingTaker::Outcome CSubReadingTaker::AskSubsidy(CCliSub& sub, std::unique_ptr<CSubRead> reading,
                                                       const QString& caption, const Price& price, CProgRead* consumed,
                                                       CProgReadList* from)
{
    // A cancelled dialog with a "yes" to retry returns Again, and this reading is dropped with its
    // unique_ptr.
    CSubSubsidyDlg dialog(m_context.owner, caption);
    dialog.m_strSubNo = sub.GetSubNo();
    dialog.m_strLastRead = MoneyText(reading->GetLastRead());
    dialog.m_strThisRead = MoneyText(reading->GetThisRead());
    // The use is charged as shown, never read back from its read-only field.
    const QString use = MoneyText(reading->GetThisRead() - reading->GetLastRead());
    dialog.m_strUse = use;
    dialog.m_LastReadDate = sub.GetReadDate();
    dialog.m_ThisReadDate = reading->GetReadTime();
    // The household's member count is shown alongside the use.
    dialog.m_strPersons = QString::asprintf("%d", m_context.memberNum);
    if (RunOperatorDialog(dialog) != IDOK)
        return AskBox(QStringLiteral("是否重输？"), m_context.owner) == IDYES ? Again : Abandon;
    // Charges the use as shown and the subsidy as typed at the sub-meter's price. The batch then
    // takes the reading, with the programmer read and its list, which are null for typed or card
    // readings.
    ChargeReading(*reading, CNumEdit::TextToDouble(use), CNumEdit::TextToDouble(dialog.m_strSubsidy),
                  price.index, price.price);
    m_batch->Add(std::move(reading), sub, consumed, from);
    return Stored;
}

bool CSubReadingTaker::PriceOf(const CCliSub& sub, Price& price) const
{
    CPriceVerList prices;
    const CPriceVer* version = prices.FindValidTodayByPriceNo(sub.GetPriceNo());
    // No price version valid today for the sub-meter's price number means it cannot be charged.
    if (!version) {
        PromptBox(QStringLiteral("附表%1的价格今天无效，不能计费！").arg(sub.GetSubNo()), m_context.owner);
        return false;
    }
    price.index = version->GetPriceIndex();
    price.price = version->GetPrice();
    return true;
}

bool CSubReadingTaker::SetReadingFromPulses(const CCliSub& sub, CSubRead& reading) const
{
    double thisRead = 0;
    // A false result is reported as a pulse constant of 0, and the caller gives up.
    if (!ReadingFromPulses(reading.GetLastRead(), reading.GetLastPulses(), reading.GetThisPulses(), sub.GetSubConst(),
                           thisRead)) {
        PromptBox(QStringLiteral("附表%1的脉冲常数为0，不能由脉冲数计算读数！").arg(sub.GetSubNo()), m_context.owner);
        return false;
    }
    reading.SetThisRead(thisRead);
    return true;
}

bool CSubReadingTaker::TakeProgrammerReadings(CSubReadList& readings)
{
    CCliSubList& subs = *m_context.subMeters;
    // Only the first sub-meter's last pulses are checked for a hand-typed entry.
    if (subs.At(0)->GetThisPulses() == -1) {
        PromptBox(QStringLiteral("由于上次抄表是手工录入，必须先用编程器设置并归档。"), m_context.owner);
        return false;
    }
    for (int i = 0; i < subs.GetCount(); ++i) {
        CCliSub& sub = *subs.At(i);
        // Each sub-meter gets its own read list from the batch, so the programmer reads handed to
        // AskSubsidy come from a list the batch holds.
        CProgReadList& progs = m_batch->NewProgReadList();
        progs.LoadBySubNo(sub.GetSubNo());
        // With no saved reads, the top-up-unread right allows going on to the next sub-meter;
        // otherwise the take ends.
        if (progs.GetCount() == 0) {
            const QString text = QStringLiteral("没有附表%1的抄表数据！").arg(sub.GetSubNo());
            if (HasRight(kRightTopUpUnread)) {
                if (AskBox(text + QStringLiteral("是否继续？"), m_context.owner) == IDYES)
                    continue;
                return false;
            }
            PromptBox(text, m_context.owner);
            return false;
        }
        Price price;
        if (!PriceOf(sub, price))
            return false;
        // Each saved programmer read becomes its own reading, and Again rebuilds from the same
        // read.
        for (int r = 0; r < progs.GetCount(); ++r) {
            CProgRead* prog = progs.At(r);
            Outcome outcome = Again;
            while (outcome == Again) {
                std::unique_ptr<CSubRead> reading = CSubReadingBatch::NewReading(sub, m_context.wrtNum);
                reading->SetThisPulses(prog->GetReadPulses());
                reading->SetReadTime(DayOf(prog->GetReadDate()));
                if (!SetReadingFromPulses(sub, *reading))
                    return false;
                outcome = AskSubsidy(sub, std::move(reading), QStringLiteral("输入补助水量"), price, prog, &progs);
            }
            if (outcome == Abandon)
                return false;
        }
    }
    // Reached only when no sub-meter abandoned.
    m_batch->Commit(readings);
    return true;
}
