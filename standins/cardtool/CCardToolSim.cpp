/*
 * Simulates a card reader tool and the meters it writes for, keeping all state as text files in
 * one folder. Each reader port has a key=value file holding the card in it plus any queued
 * reading-card replies; each meter has its own file of figures. A run of the sale or transfer tool
 * first takes one line from a scenario file, works out the regular reply, then lets that line
 * replace the reply and decide whether a write is saved. Every run appends a line to a log.
 * InsertCard and UseEnergy move cards and energy through the meter files between runs.
 */
#include "CCardToolSim.h"

#include "KvGbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace {

// The reply text carries its own double quotes; ParseForced builds the same quoted form for the
// words it knows.
const QString kOk = QStringLiteral("\"OK!\"");
const QString kFail = QStringLiteral("\"FAIL!\"");
const QString kBadCommand = QStringLiteral("ERROR:命令格式错误");

using KeyValues = QMap<QString, QString>;

// A file that cannot be opened gives an empty map. Each line splits at its first '=', so a value
// may hold further '=' signs. Keys are trimmed and lower-cased; lines with no '=' or with '='
// first are skipped, and a repeated key keeps its last value.
KeyValues ReadKeyValues(const QString& path)
{
    KeyValues values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        const int eq = line.indexOf(u'=');
        if (eq > 0)
            values.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return values;
}

// QMap iterates in key order, so the file comes out sorted by key, not in insertion order. If the
// file cannot be opened, the write is dropped without any signal.
void WriteKeyValues(const QString& path, const KeyValues& values)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QString text;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += it.key() + u'=' + it.value() + u'\n';
    file.write(text.toUtf8());
}

// The leading number of a command field: "200A" and "800%" give 200 and 800.
int LeadingNumber(const QString& text)
{
    // One optional sign, then digits. Anything else stops the scan, so "A200" or a lone "-" gives
    // an empty prefix and toInt returns 0.
    int end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    while (end < text.size() && text[end].isDigit())
        ++end;
    return text.left(end).toInt();
}

// Pads on the left with zeros to eight characters: "1234" becomes "00001234". Longer text is
// returned unchanged.
QString MeterText(const QString& text)
{
    return text.size() >= 8 ? text : QString(8 - text.size(), u'0') + text;
}

// Only "1" or "true" in any case count as true; "yes" or "2" are false.
bool ToBool(const QString& value)
{
    return value == QStringLiteral("1") || value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

// What a write does to the card, one row per family and op (README.md shows
// the same table).
enum class MeterRule
{
    Command, // the command's meter number
    Zeros,   // "00000000"
    Keep,
};
enum class CountRule
{
    Zero,
    Keep,
    Next,              // +1
    NextUnlessPending, // +1, but kept on a card whose code is in `pending`
    // Takes the count parsed from the extra field that only infrared op 14 carries.
    FromCommand,
};
enum class AmountRule
{
    Command,
    Zero,
    Keep,
};
enum class FigureRule
{
    Zero,         // use, purchase and remaining 0
    Keep,         // the meter's figures as the card last brought them back
    AddAmount,    // purchase and remaining + amount
    ReplaceOrAdd, // on a pending card the old amount is replaced, else AddAmount
    Open,         // purchase and remaining = amount, use 0
    Restart,      // 0, and the meter starts its figures anew with this card
};
enum class SettingRule
{
    Command, // limit, alarm, cut-off (and pulses, output state) from the command
    Clear,
    Keep,
};

// One row per write op. fieldCount is the exact number of fields after the op that ApplyWrite
// demands. code is the card code stamped after the write, and pending lists, separated by spaces,
// the card codes that make the pending-dependent rules apply.
struct Effect
{
    int family;
    const char* op;
    int fieldCount;
    const char* code;
    MeterRule meter;
    CountRule count;
    AmountRule amount;
    FigureRule figures;
    SettingRule settings;
    const char* pending; // codes of a top-up not yet in the meter
};

using M = MeterRule;
using C = CountRule;
using A = AmountRule;
using F = FigureRule;
using S = SettingRule;

// Read (op 01) and IC op 20 have no row; RunSaleTool answers them before a row is looked up.
const Effect kEffects[] = {
    // infrared
    {1, "00", 0, "00", M::Zeros, C::Zero, A::Zero, F::Zero, S::Clear, ""},                          // 清卡
    {1, "02", 5, "01", M::Command, C::Zero, A::Command, F::Zero, S::Command, ""},                   // 开户写卡
    {1, "03", 5, "03", M::Command, C::NextUnlessPending, A::Command, F::Keep, S::Command, "03 06"}, // 充值写卡
    {1, "04", 5, "05", M::Command, C::Zero, A::Zero, F::Zero, S::Command, ""},                      // 写补卡
    {1, "05", 5, "07", M::Command, C::Keep, A::Zero, F::Keep, S::Command, ""},                      // 取消授权
    {1, "06", 5, "08", M::Command, C::Zero, A::Zero, F::Zero, S::Command, ""},                      // 写设置卡
    {1, "07", 2, "10", M::Zeros, C::Zero, A::Command, F::Zero, S::Clear, ""},                       // 写应急卡
    {1, "08", 0, "11", M::Zeros, C::Zero, A::Zero, F::Zero, S::Clear, ""},                          // 写退费卡
    {1, "09", 0, "12", M::Zeros, C::Zero, A::Zero, F::Zero, S::Clear, ""},                          // 写清表卡
    {1, "13", 5, "03", M::Command, C::NextUnlessPending, A::Command, F::Restart, S::Command, "03"}, // 续用充值
    {1, "14", 6, "05", M::Command, C::FromCommand, A::Command, F::Zero, S::Command, ""},            // 补卡充值
    {1, "15", 5, "17", M::Command, C::Zero, A::Zero, F::Zero, S::Command, ""},                      // 写超级卡
    {1, "16", 7, "08", M::Command, C::Zero, A::Zero, F::Zero, S::Command, ""}, // 写设置卡 (controller)
    {1, "17", 0, "02", M::Keep, C::Keep, A::Keep, F::Keep, S::Keep, ""},       // 写已用卡
    // IC
    {2, "00", 0, "00", M::Zeros, C::Zero, A::Zero, F::Zero, S::Clear, ""},                               // 清卡
    {2, "02", 5, "01", M::Command, C::Zero, A::Command, F::Open, S::Command, ""},                        // 开户写卡
    {2, "03", 5, "03", M::Command, C::Next, A::Command, F::AddAmount, S::Command, ""},                   // 充值写卡
    {2, "04", 5, "03", M::Command, C::NextUnlessPending, A::Command, F::ReplaceOrAdd, S::Command, "03"}, // 修改充值
    {2, "05", 5, "07", M::Command, C::Keep, A::Zero, F::Keep, S::Command, ""},                           // 取消授权
    {2, "07", 5, "03", M::Command, C::Next, A::Command, F::AddAmount, S::Command, ""},                   // 增容充值
};

// Linear search; returns the first matching row, or nullptr for an unknown family or op.
const Effect* FindEffect(int family, const QString& op)
{
    for (const Effect& e : kEffects) {
        if (e.family == family && op == QLatin1String(e.op))
            return &e;
    }
    return nullptr;
}

// The values of a write command after the op code.
struct CommandValues
{
    QString meterNo;
    int count = 0;
    int amount = 0;
    int limit = 0;
    int alarm = 0;
    int cutOff = 0;
    int pulses = 0;
    int outState = 0;
};

// Fields come in a fixed order: meter number, then (for infrared op 14 only) count, then amount,
// limit, alarm, cut-off, pulses and output state. Fields that are missing leave their value at 0.
// For example, family 1 op 03 with "1234","500","100","20","10" gives meter "00001234", amount
// 500, limit 100, alarm 20, cut-off 10 and pulses 0.
CommandValues ParseCommand(int family, const QString& op, const QStringList& f)
{
    CommandValues v;
    if (f.isEmpty())
        return v;
    v.meterNo = MeterText(f[0]);
    int next = 1;
    if (family == 1 && op == QStringLiteral("14"))
        v.count = LeadingNumber(f[next++]);
    if (next < f.size())
        v.amount = LeadingNumber(f[next++]);
    if (next < f.size())
        v.limit = LeadingNumber(f[next++]);
    if (next < f.size())
        v.alarm = LeadingNumber(f[next++]);
    if (next < f.size())
        v.cutOff = LeadingNumber(f[next++]);
    if (next < f.size())
        v.pulses = LeadingNumber(f[next++]);
    if (next < f.size())
        v.outState = LeadingNumber(f[next++]);
    return v;
}

// Port 3 gives "CardSimReader3.ini" in the folder.
QString ReaderPath(const QString& folder, int port)
{
    return QDir(folder).filePath(QStringLiteral("CardSimReader%1.ini").arg(port));
}

} // namespace

// Keys are matched in any case. An unknown key returns false and changes nothing, which lets the
// reader file's "readingN" entries pass through Card untouched. Numbers that do not parse become
// 0.
bool CSimCard::Set(const QString& key, const QString& value)
{
    const QString k = key.toLower();
    if (k == QStringLiteral("present"))
        present = ToBool(value);
    else if (k == QStringLiteral("family"))
        family = value.toInt();
    else if (k == QStringLiteral("code"))
        code = value;
    else if (k == QStringLiteral("meter"))
        meterNo = MeterText(value);
    else if (k == QStringLiteral("count"))
        count = value.toInt();
    else if (k == QStringLiteral("amount"))
        amount = value.toInt();
    else if (k == QStringLiteral("use"))
        use = value.toDouble();
    else if (k == QStringLiteral("purchase"))
        purchase = value.toDouble();
    else if (k == QStringLiteral("remaining"))
        remaining = value.toDouble();
    else if (k == QStringLiteral("limit"))
        limit = value.toInt();
    else if (k == QStringLiteral("alarm"))
        alarm = value.toInt();
    else if (k == QStringLiteral("cutoff"))
        cutOff = value.toInt();
    else if (k == QStringLiteral("pulses"))
        pulses = value.toInt();
    else if (k == QStringLiteral("outstate"))
        outState = value.toInt();
    else if (k == QStringLiteral("restart"))
        restart = ToBool(value);
    else if (k == QStringLiteral("field0"))
        field0 = value;
    else if (k == QStringLiteral("field9"))
        field9 = value;
    else
        return false;
    return true;
}

// Same scheme as CSimCard::Set for the five meter keys.
bool CSimMeter::Set(const QString& key, const QString& value)
{
    const QString k = key.toLower();
    if (k == QStringLiteral("count"))
        count = value.toInt();
    else if (k == QStringLiteral("purchase"))
        purchase = value.toDouble();
    else if (k == QStringLiteral("use"))
        use = value.toDouble();
    else if (k == QStringLiteral("remaining"))
        remaining = value.toDouble();
    else if (k == QStringLiteral("lastamount"))
        lastAmount = value.toInt();
    else
        return false;
    return true;
}

CCardToolSim::CCardToolSim(const QString& folder) : m_folder(folder) {}

QString CCardToolSim::FilePath(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

// A value within 1e-9 of a whole number prints with no decimals: 40.0 gives "40". Anything else is
// rounded to two decimals and its trailing zeros are cut: 12.5 gives "12.50", then "12.5".
QString CCardToolSim::NumberText(double value)
{
    if (std::fabs(value - std::round(value)) < 1e-9)
        return QString::number(static_cast<long long>(std::llround(value)));
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

// Starts from a default card and applies every key in the port file, so a missing file gives the
// default card.
CSimCard CCardToolSim::Card(int port) const
{
    CSimCard card;
    const KeyValues values = ReadKeyValues(ReaderPath(m_folder, port));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        card.Set(it.key(), it.value());
    return card;
}

// Keeps only the "readingN" entries and drops every other key, so stray keys vanish. It then
// writes every card field in full.
void CCardToolSim::SetCard(int port, const CSimCard& card)
{
    KeyValues values = ReadKeyValues(ReaderPath(m_folder, port));
    for (auto it = values.begin(); it != values.end();) {
        if (it.key().startsWith(QStringLiteral("reading")))
            ++it;
        else
            it = values.erase(it);
    }
    values.insert(QStringLiteral("present"), card.present ? QStringLiteral("1") : QStringLiteral("0"));
    values.insert(QStringLiteral("family"), QString::number(card.family));
    values.insert(QStringLiteral("code"), card.code);
    values.insert(QStringLiteral("meter"), card.meterNo);
    values.insert(QStringLiteral("count"), QString::number(card.count));
    values.insert(QStringLiteral("amount"), QString::number(card.amount));
    values.insert(QStringLiteral("use"), NumberText(card.use));
    values.insert(QStringLiteral("purchase"), NumberText(card.purchase));
    values.insert(QStringLiteral("remaining"), NumberText(card.remaining));
    values.insert(QStringLiteral("limit"), QString::number(card.limit));
    values.insert(QStringLiteral("alarm"), QString::number(card.alarm));
    values.insert(QStringLiteral("cutoff"), QString::number(card.cutOff));
    values.insert(QStringLiteral("pulses"), QString::number(card.pulses));
    values.insert(QStringLiteral("outstate"), QString::number(card.outState));
    values.insert(QStringLiteral("restart"), card.restart ? QStringLiteral("1") : QStringLiteral("0"));
    values.insert(QStringLiteral("field0"), card.field0);
    values.insert(QStringLiteral("field9"), card.field9);
    WriteKeyValues(ReaderPath(m_folder, port), values);
}

// Collects reading1, reading2 and so on, up to the first missing number; an entry after a gap is
// never returned.
QStringList CCardToolSim::ReadingCards(int port) const
{
    const KeyValues values = ReadKeyValues(ReaderPath(m_folder, port));
    QStringList cards;
    for (int i = 1; values.contains(QStringLiteral("reading%1").arg(i)); ++i)
        cards << values.value(QStringLiteral("reading%1").arg(i));
    return cards;
}

// The card is read before the file is rewritten so it can be restored afterwards. All old readingN
// entries are removed and the new replies are numbered from 1. If the file had no card yet,
// SetCard writes the default card so the file holds both parts.
void CCardToolSim::SetReadingCards(int port, const QStringList& replies)
{
    const CSimCard card = Card(port);
    KeyValues values = ReadKeyValues(ReaderPath(m_folder, port));
    for (auto it = values.begin(); it != values.end();)
        it = it.key().startsWith(QStringLiteral("reading")) ? values.erase(it) : std::next(it);
    for (int i = 0; i < replies.size(); ++i)
        values.insert(QStringLiteral("reading%1").arg(i + 1), replies[i]);
    WriteKeyValues(ReaderPath(m_folder, port), values);
    if (!values.contains(QStringLiteral("code")))
        SetCard(port, card); // keep the file whole: a card and its reading cards
}

// k indexes positions as given. A set position gets presence "0", while a position never set shows
// "1" in Reply.
void CSimReadingCard::SetReading(int k, const QString& date, int pulsesRead, int stealFlag)
{
    positions[k].presence = QStringLiteral("0");
    positions[k].date = date;
    positions[k].pulses = pulsesRead;
    positions[k].steal = stealFlag;
}

// An attached card shows "9" followed by the last seven characters of the meter number: "12345678"
// gives "92345678".
QString CSimReadingCard::CardNumber() const
{
    return attached ? QStringLiteral("9") + meterNo.right(7) : meterNo;
}

// The layout is "RD:<number>;<one presence character per position>;" followed by date, pulses and
// steal for each position, then a closing "0;".
QString CSimReadingCard::Reply() const
{
    QStringList fields{QStringLiteral("RD:") + CardNumber()};
    QString presence;
    for (const Position& position : positions)
        presence += position.presence.isEmpty() ? QStringLiteral("1") : position.presence.left(1);
    fields << presence;
    for (const Position& position : positions)
        fields << position.date << QString::number(position.pulses) << QString::number(position.steal);
    fields << QStringLiteral("0");
    return fields.join(u';') + u';';
}

// Appends to the end of the queue that RunTransferTool hands out from the front.
void CCardToolSim::AddReadingCard(int port, const CSimReadingCard& card)
{
    SetReadingCards(port, ReadingCards(port) << card.Reply());
}

// The file name uses the padded number, so "1234" and "00001234" share one meter file. A missing
// file gives a default meter.
CSimMeter CCardToolSim::Meter(const QString& meterNo) const
{
    CSimMeter meter;
    const KeyValues values = ReadKeyValues(FilePath(QStringLiteral("CardSimMeter%1.ini").arg(MeterText(meterNo))));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        meter.Set(it.key(), it.value());
    return meter;
}

// Rebuilds the whole file from the five fields; any other keys in it are lost.
void CCardToolSim::SetMeter(const QString& meterNo, const CSimMeter& meter)
{
    KeyValues values;
    values.insert(QStringLiteral("count"), QString::number(meter.count));
    values.insert(QStringLiteral("purchase"), NumberText(meter.purchase));
    values.insert(QStringLiteral("use"), NumberText(meter.use));
    values.insert(QStringLiteral("remaining"), NumberText(meter.remaining));
    values.insert(QStringLiteral("lastamount"), QString::number(meter.lastAmount));
    WriteKeyValues(FilePath(QStringLiteral("CardSimMeter%1.ini").arg(MeterText(meterNo))), values);
}

// Each later tool run consumes one line from the front of this file through BeginRun.
void CCardToolSim::QueueReply(const QString& scenarioLine)
{
    QFile file(FilePath(QStringLiteral("CardSimScenario.txt")));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((scenarioLine + u'\n').toUtf8());
}

QStringList CCardToolSim::PendingReplies() const
{
    QFile file(FilePath(QStringLiteral("CardSimScenario.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Blank lines are dropped, so they never use up a run.
    lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
    return lines;
}

// Returns the first non-blank line trimmed, or an empty string when none is left. The file is
// rewritten with the remaining lines, which also removes any blank lines.
QString CCardToolSim::TakeScenarioLine()
{
    QStringList lines = PendingReplies();
    if (lines.isEmpty())
        return QString();
    const QString first = lines.takeFirst().trimmed();
    QFile file(FilePath(QStringLiteral("CardSimScenario.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        for (const QString& l : lines)
            file.write((l + u'\n').toUtf8());
    }
    return first;
}

QStringList CCardToolSim::Log() const
{
    QFile file(FilePath(QStringLiteral("CardSim.log")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The final newline leaves an empty last element, which is removed.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void CCardToolSim::AppendLog(const QString& line) const
{
    QFile file(FilePath(QStringLiteral("CardSim.log")));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((line + u'\n').toUtf8());
}

// A setting card (code 08) answers with field0, code, meter, limit, 0, alarm, cut-off, pulses,
// limit and output state. Any other card answers with field0, code, meter, count, amount, use,
// purchase, remaining, limit and field9. Every field, including the last, is followed by ';'.
QString CCardToolSim::ReadReply(const CSimCard& card)
{
    QStringList f;
    if (card.code == QStringLiteral("08")) {
        // A setting card carries its limit, alarm and cut-off instead of figures.
        f << card.field0 << card.code << card.meterNo << QString::number(card.limit) << QStringLiteral("0")
          << QString::number(card.alarm) << QString::number(card.cutOff) << QString::number(card.pulses)
          << QString::number(card.limit) << QString::number(card.outState);
    } else {
        f << card.field0 << card.code << card.meterNo << QString::number(card.count) << QString::number(card.amount)
          << NumberText(card.use) << NumberText(card.purchase) << NumberText(card.remaining)
          << QString::number(card.limit) << card.field9;
    }
    return f.join(u';') + u';';
}

// Line writes GBK text with CRLF, and Torn writes it with no line end. Empty matches neither
// branch and leaves the file truncated to zero bytes. A file that cannot be opened returns false.
bool CCardToolSim::WriteReplyFile(const QString& path, const CSimReply& reply)
{
    if (reply.kind == CSimReply::None)
        return true; // whatever an earlier run left stays
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (reply.kind == CSimReply::Line)
        file.write(GbkEncode(reply.line) + "\r\n");
    else if (reply.kind == CSimReply::Torn)
        file.write(GbkEncode(reply.line));
    return true;
}

// Changes only the given card object; RunSaleTool decides whether to save it. An unknown op or a
// wrong field count returns false before anything changes.
bool CCardToolSim::ApplyWrite(int family, const QString& op, const QStringList& fields, CSimCard& card) const
{
    const Effect* e = FindEffect(family, op);
    if (!e || fields.size() != e->fieldCount)
        return false;
    const CommandValues v = ParseCommand(family, op, fields);
    // Checked against the card's code before the write replaces it.
    const bool pending = QString::fromLatin1(e->pending).split(u' ', Qt::SkipEmptyParts).contains(card.code);
    // Captured before the amount rule overwrites it, because ReplaceOrAdd needs the old amount.
    // For example, an IC op 04 on a card of code 03 with amount 200, purchase 500 and remaining
    // 300, given a command amount of 250, keeps the count and ends with purchase 550, remaining
    // 350 and amount 250.
    const int oldAmount = card.amount;

    switch (e->meter) {
    case M::Command:
        card.meterNo = v.meterNo;
        break;
    case M::Zeros:
        card.meterNo = QStringLiteral("00000000");
        break;
    case M::Keep:
        break;
    }
    switch (e->count) {
    case C::Zero:
        card.count = 0;
        break;
    case C::Keep:
        break;
    case C::Next:
        card.count += 1;
        break;
    case C::NextUnlessPending:
        card.count += pending ? 0 : 1;
        break;
    case C::FromCommand:
        card.count = v.count;
        break;
    }
    switch (e->amount) {
    case A::Command:
        card.amount = v.amount;
        break;
    case A::Zero:
        card.amount = 0;
        break;
    case A::Keep:
        break;
    }
    // Cleared on every write, so only a Restart row leaves a card that makes the meter start its
    // figures anew.
    card.restart = false;
    switch (e->figures) {
    case F::Zero:
        card.use = card.purchase = card.remaining = 0;
        break;
    case F::Keep:
        break;
    case F::AddAmount:
        card.purchase += v.amount;
        card.remaining += v.amount;
        break;
    case F::ReplaceOrAdd: {
        const int taken = pending ? oldAmount : 0;
        card.purchase += v.amount - taken;
        card.remaining += v.amount - taken;
        break;
    }
    case F::Open:
        card.use = 0;
        card.purchase = card.remaining = v.amount;
        break;
    case F::Restart:
        card.use = card.purchase = card.remaining = 0;
        card.restart = true;
        break;
    }
    switch (e->settings) {
    case S::Command:
        card.limit = v.limit;
        card.alarm = v.alarm;
        card.cutOff = v.cutOff;
        card.pulses = v.pulses;
        card.outState = v.outState;
        break;
    case S::Clear:
        card.limit = card.alarm = card.cutOff = card.pulses = card.outState = 0;
        break;
    case S::Keep:
        break;
    }
    // Set last so that the pending check above still saw the previous code.
    card.code = QString::fromLatin1(e->code);
    card.family = family;
    card.present = true;
    return true;
}

namespace {

// A forced reply of the scenario, applied over what the tool would answer.
struct Forced
{
    // active is false when the run had no scenario line. write decides whether a successful write
    // is saved while the forced reply is in effect.
    bool active = false;
    CSimReply reply;
    bool write = false;
};

// An empty line returns an inactive result, so the regular reply stands. The trailing option is
// looked for only when there is more than one word. The known reply words set write true, except
// FAIL!. Every other form leaves write false unless "write" is appended.
Forced ParseForced(const QString& line, const QString& regular)
{
    Forced f;
    if (line.isEmpty())
        return f;
    f.active = true;
    // A trailing "write" or "nowrite" overrides whether the card changes,
    // also after a raw text of several words.
    QString text = line.trimmed();
    const QString option = text.section(u' ', -1);
    const bool overridden =
        text.contains(u' ') && (option == QStringLiteral("write") || option == QStringLiteral("nowrite"));
    if (overridden)
        text = text.section(u' ', 0, -2);
    const QString word = text.section(u' ', 0, 0);
    static const QStringList words = {QStringLiteral("OK!"), QStringLiteral("FAIL!"), QStringLiteral("ALARM!"),
                                      QStringLiteral("TIMEOUT!")};
    if (words.contains(word)) {
        f.reply.line = u'"' + word + u'"';
        f.write = word != QStringLiteral("FAIL!");
    } else if (text.contains(QStringLiteral("ERROR"))) {
        f.reply.line = text;
    } else if (word == QStringLiteral("RAW")) {
        // Drops "RAW" and the space after it; the rest, spaces included, goes out as given.
        f.reply.line = text.mid(4);
    } else if (word == QStringLiteral("TORN")) {
        f.reply.kind = CSimReply::Torn;
        // Takes the first half of the regular reply, at least one character: a 5-character
        // "\"OK!\"" gives its first 2 characters.
        f.reply.line = regular.left(std::max<qsizetype>(1, regular.size() / 2));
    } else if (word == QStringLiteral("EMPTY")) {
        f.reply.kind = CSimReply::Empty;
    } else if (word == QStringLiteral("NOFILE")) {
        f.reply.kind = CSimReply::None;
    } else {
        f.reply.line = text; // anything else goes out as it is
    }
    if (overridden)
        f.write = option == QStringLiteral("write");
    return f;
}

// Text used in the log line; it marks the non-line kinds by name.
QString Describe(const CSimReply& reply)
{
    switch (reply.kind) {
    case CSimReply::Line:
        return reply.line;
    case CSimReply::Torn:
        return QStringLiteral("TORN ") + reply.line;
    case CSimReply::Empty:
        return QStringLiteral("EMPTY");
    case CSimReply::None:
        return QStringLiteral("NOFILE");
    }
    return QString();
}

} // namespace

// The scenario line is consumed on every run, even when ReaderNo.dat is missing. The machine name
// is the file's bytes decoded from GBK, or "-" when the file is absent.
CCardToolSim::RunStart CCardToolSim::BeginRun()
{
    RunStart start;
    QFile readerNo(FilePath(QStringLiteral("ReaderNo.dat")));
    start.haveReaderNo = readerNo.open(QIODevice::ReadOnly);
    start.machine = start.haveReaderNo ? GbkDecode(readerNo.readAll()) : QStringLiteral("-");
    start.scenario = TakeScenarioLine();
    return start;
}

// The arguments are "0", family, "1", port, op, then the op's fields. The regular reply is worked
// out in full, including a trial write on a copy of the card; only then may the scenario line
// replace it.
CSimReply CCardToolSim::RunSaleTool(const QStringList& args)
{
    const RunStart start = BeginRun();

    CSimReply regular;
    bool isWrite = false;
    CSimCard card;
    int port = 0;
    if (!start.haveReaderNo) {
        regular.line = QStringLiteral("ERROR:找不到ReaderNo.dat");
    } else if (args.size() < 5 || args[0] != QStringLiteral("0") || args[2] != QStringLiteral("1")) {
        regular.line = kBadCommand;
    } else {
        const int family = args[1].toInt();
        port = args[3].toInt();
        const QString op = args[4];
        const QStringList fields = args.mid(5);
        // Loaded before the op is checked, so a read uses the same card that a write would change.
        card = Card(port);
        if (op == QStringLiteral("01") && fields.isEmpty() && (family == 1 || family == 2)) {
            // A read with no card present answers with an error line instead of FAIL.
            regular.line = card.present ? ReadReply(card) : QStringLiteral("ERROR:卡座内无卡");
        } else if (family == 2 && op == QStringLiteral("20") && fields.isEmpty()) {
            regular.line = kOk;
        } else if (!card.present) {
            regular.line = kFail;
        } else if (ApplyWrite(family, op, fields, card)) {
            regular.line = kOk;
            isWrite = true;
        } else {
            regular.line = kBadCommand;
        }
    }

    const Forced forced = ParseForced(start.scenario, regular.line);
    const CSimReply reply = forced.active ? forced.reply : regular;
    // The write is saved only when the regular path succeeded and no forced reply says otherwise;
    // isWrite is reset so the log marks only saved writes.
    if (isWrite && (!forced.active || forced.write))
        SetCard(port, card);
    else
        isWrite = false;
    AppendLog(
        QStringLiteral("Tarlisk [%1] %2 => %3%4")
            .arg(start.machine, args.join(u' '), Describe(reply), isWrite ? QStringLiteral(" (written)") : QString()));
    return reply;
}

// Takes exactly four arguments: three "0" and the port. It hands out the first queued reading-card
// reply and removes it only while others remain, so the last reply repeats on every later run. The
// removal happens even when a forced reply replaces what is returned.
CSimReply CCardToolSim::RunTransferTool(const QStringList& args)
{
    const RunStart start = BeginRun();

    CSimReply regular;
    if (!start.haveReaderNo) {
        regular.line = QStringLiteral("ERROR:找不到ReaderNo.dat");
    } else if (args.size() != 4 || args[0] != QStringLiteral("0") || args[1] != QStringLiteral("0") ||
               args[2] != QStringLiteral("0")) {
        regular.line = kBadCommand;
    } else {
        const int port = args[3].toInt();
        QStringList cards = ReadingCards(port);
        if (cards.isEmpty()) {
            regular.line = QStringLiteral("ERROR:无抄表卡");
        } else {
            regular.line = cards.first();
            if (cards.size() > 1) {
                cards.removeFirst();
                SetReadingCards(port, cards);
            }
        }
    }
    const Forced forced = ParseForced(start.scenario, regular.line);
    const CSimReply reply = forced.active ? forced.reply : regular;
    AppendLog(QStringLiteral("Membrel [%1] %2 => %3").arg(start.machine, args.join(u' '), Describe(reply)));
    return reply;
}

// Moves a card into the meter. Codes change 01 to 02, 03 to 04, 14 to 13 and 05 to 06. Codes 02,
// 04, 06 and 13 are taken unchanged; any other code is refused and nothing is saved.
QString CCardToolSim::InsertCard(int port)
{
    CSimCard card = Card(port);
    if (!card.present)
        return QStringLiteral("no card");
    CSimMeter meter = Meter(card.meterNo);
    const QString code = card.code;
    // Loads only a card that is newer than the meter, or one marked restart. For example, a meter
    // with count 2, purchase 100 and remaining 40 that takes a card with count 3 and amount 50
    // ends with purchase 150, remaining 90, count 3 and last amount 50. The same card inserted
    // again adds nothing.
    const auto load = [&]() {
        if (card.restart) {
            meter.purchase = card.amount;
            meter.use = 0;
            meter.remaining = card.amount;
        } else if (card.count > meter.count) {
            meter.purchase += card.amount;
            meter.remaining += card.amount;
        } else {
            return; // a write the meter has loaded before
        }
        meter.count = card.count;
        meter.lastAmount = card.amount;
    };
    if (code == QStringLiteral("01")) {
        // A new account: the meter starts from the opening amount.
        meter.count = card.count;
        meter.purchase = meter.remaining = card.amount;
        meter.use = 0;
        meter.lastAmount = card.amount;
        card.code = QStringLiteral("02");
    } else if (code == QStringLiteral("03") || code == QStringLiteral("14")) {
        load();
        card.code = code == QStringLiteral("03") ? QStringLiteral("04") : QStringLiteral("13");
    } else if (code == QStringLiteral("05")) {
        // A replacement card that carries an amount and a newer count loads like a top-up;
        // otherwise it is brought in line with the meter.
        if (card.amount > 0 && card.count > meter.count) {
            load();
        } else if (card.family == 1) {
            // An infrared replacement card reads one write ahead of the meter.
            card.count = meter.count + 1;
            card.amount = 0;
        } else {
            card.count = meter.count;
            card.amount = meter.lastAmount;
        }
        card.code = QStringLiteral("06");
    } else if (code != QStringLiteral("02") && code != QStringLiteral("04") && code != QStringLiteral("06") &&
               code != QStringLiteral("13")) {
        return QStringLiteral("the meter does not take a card of code %1").arg(code);
    }
    // An infrared card brings the meter's figures back; an IC card already
    // carries its own (its writes add the amount at once), so the meter
    // changes only its code. Only an IC replacement card reads level with the
    // meter, as above.
    if (card.family != 2 || code == QStringLiteral("05")) {
        card.use = meter.use;
        card.purchase = meter.purchase;
        card.remaining = meter.remaining;
    }
    card.restart = false;
    // Both files are saved even when nothing loaded, so the card's new code is kept.
    SetMeter(card.meterNo, meter);
    SetCard(port, card);
    return QStringLiteral("card %1 -> %2, meter %3 count %4 purchase %5 use %6 remaining %7")
        .arg(code, card.code, card.meterNo)
        .arg(meter.count)
        .arg(NumberText(meter.purchase), NumberText(meter.use), NumberText(meter.remaining));
}

double CCardToolSim::UseEnergy(const QString& meterNo, double kWh)
{
    CSimMeter meter = Meter(meterNo);
    // The amount is limited to between 0 and what remains: asking 8 kWh of a meter with 5
    // remaining takes 5 and leaves 0. A negative request takes 0. The return value is the amount
    // actually taken.
    const double taken = std::clamp(kWh, 0.0, meter.remaining);
    meter.use += taken;
    meter.remaining -= taken;
    SetMeter(meterNo, meter);
    return taken;
}
