/*
 * Drives the external card tools and checks what they report. Each operation builds a command of
 * family, a constant 1, the port, and an operation code with its fields. RunTool runs the sale or
 * transfer tool and reads the first line of its reply file. Read replies are split on semicolons
 * into m_fields, with the meter number padded. Each write goes through Write and CheckWriteResult,
 * and an uncertain reply can lead to the read-back loop in VerifyWrite, which compares the card
 * with the WriteMark. m_replyLine is shared state: it holds kError after a failed or erroring run,
 * and the read, check and read-back steps all test it.
 */
#include "CCardWriter.h"

#include "CKvException.h"
#include "CSysPara.h"
#include "KvGbk.h"
#include "KvMessage.h"
#include "KvSql.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QDir>
#include <QFile>

namespace {

// The reply words are compared whole, quotes included, with the reply line, while kError is
// searched for anywhere in a reply and also marks a run that gave no usable line.
const QString kReplyOk = QStringLiteral("\"OK!\"");
const QString kReplyFail = QStringLiteral("\"FAIL!\"");
const QString kReplyAlarm = QStringLiteral("\"ALARM!\"");
const QString kReplyTimeout = QStringLiteral("\"TIMEOUT!\"");
const QString kError = QStringLiteral("ERROR");
// The meter number of the special cards, whose read-back checks no meter.
const QString kAnyMeter = QStringLiteral("-");

// The card code that the read-back of a write must find, by family and label;
// empty for a label the family does not know.
QString ExpectedCode(int family, const QString& label)
{
    struct Entry
    {
        const char* label;
        const char* code;
    };
    static const Entry infrared[] = {
        {"清卡", "00"},     {"开户写卡", "01"}, {"充值写卡", "03"}, {"写补卡", "05"},   {"取消授权", "07"},
        {"写设置卡", "08"}, {"写应急卡", "10"}, {"写退费卡", "11"}, {"写清表卡", "12"}, {"续用充值", "03"},
        {"补卡充值", "05"}, {"写超级卡", "17"}, {"写已用卡", "02"},
    };
    static const Entry ic[] = {
        {"清卡", "00"},     {"开户写卡", "01"}, {"取消授权", "07"},
        {"充值写卡", "03"}, {"修改充值", "03"}, {"增容充值", "03"},
    };
    // The search is linear and the first matching label wins; no match gives an empty code, which
    // tells ReadBackMismatch to skip the code check for that label.
    const auto find = [&label](const auto& table) {
        for (const Entry& e : table) {
            if (label == QString::fromUtf8(e.label))
                return QString::fromLatin1(e.code);
        }
        return QString();
    };
    return family == CCardWriter::Infrared ? find(infrared) : find(ic);
}

QString PaddedMeter(const QString& meterNo)
{
    // Both the meter field read back and the meter a write expects pass through this, so
    // ReadBackMismatch compares them in the same form.
    return KvFormatText("%08s", meterNo);
}

// The fields of a card read that show what a write put on the card.
constexpr int kCountField = 3;  // 写卡次数; a setting card's limit
constexpr int kAmountField = 4; // 充值数据; an emergency card's energy
constexpr int kAlarmField = 5;  // a setting card's alarm threshold
constexpr int kCutOffField = 6; // a setting card's cut-off threshold
constexpr int kPulsesField = 7; // a setting card's pulse constant
// Only the extended setting card checks this field, its output state.
constexpr int kOutStateField = 9;

// Whether a read field holds the whole number: an empty or unreadable field
// holds none.
bool FieldHolds(const QString& field, int value)
{
    // The field is trimmed and read as a number, so " 0030 " holds 30; an empty or non-numeric
    // field fails the conversion and holds nothing, not zero.
    bool ok = false;
    const double read = field.trimmed().toDouble(&ok);
    return ok && read == value;
}

} // namespace

// The field lists are sized at construction, so indexes 1 and 2 can be read before any read has
// run.
CCardWriter::CCardWriter(int port, QObject* owner)
    : m_fields(FieldCount), m_transferFields(TransferFieldCount), m_port(port), m_owner(owner)
{
    // Written by path: the program folder becomes the current directory only
    // when a tool runs.
    QFile file(QDir(GetAppDirectory()).filePath(ReaderFileName()));
    // The reader file receives the machine code in GBK bytes between double quotes, rewritten each
    // time a writer is made.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write('"' + GbkEncode(GetLocalSysPara()->GetMachineCode()) + '"');
}

CCardWriter::~CCardWriter() = default;

void CCardWriter::GetFields(QStringList& fields, int& count) const
{
    // The count is always the fixed size, whatever the reply held, because SplitFields fills every
    // slot.
    fields = m_fields;
    count = FieldCount;
}

void CCardWriter::GetTransferFields(QStringList& fields, int& count) const
{
    fields = m_transferFields;
    count = TransferFieldCount;
}

QStringList CCardWriter::SplitFields(const QString& reply, int maxFields)
{
    // Only fields closed by a semicolon are taken: "a;b;c" with room for ten gives "a", "b" and
    // eight empty strings, and "c" is dropped. Fields past maxFields are ignored.
    QStringList fields(maxFields);
    QString rest = reply;
    for (int i = 0; i < maxFields; ++i) {
        const int end = rest.indexOf(u';');
        if (end < 0)
            break;
        fields[i] = rest.left(end);
        rest.remove(0, end + 1);
    }
    return fields;
}

void CCardWriter::SplitReply()
{
    m_fields = SplitFields(m_replyLine, FieldCount);
    m_fields[2] = PaddedMeter(m_fields[2]);
}

void CCardWriter::SplitTransferReply()
{
    m_transferFields = SplitFields(m_transferReplyLine, TransferFieldCount);
    // The first three characters of the transfer reply's first field are dropped before the rest
    // is padded as a meter number.
    m_transferFields[0] = PaddedMeter(m_transferFields[0].mid(3));
}

QString CCardWriter::SaleCommand(int family, const QString& opAndFields) const
{
    // RunSaleTool adds "0 " in front, and section 3 of this command (family, 1, port, operation)
    // is the operation code it tests for the handshake.
    return KvFormatText("%d %d %d ", family, 1, m_port) + opAndFields;
}

CCardWriter::ToolReply CCardWriter::RunTool(const QString& toolName, const QString& arguments, const QString& replyFile)
{
    const QDir folder(GetAppDirectory());
    // The tools run with the program folder as the current directory.
    QDir::setCurrent(folder.path());
    const QString replyPath = folder.filePath(replyFile);
    // A reply left over from an earlier run must never answer this one.
    if (QFile::exists(replyPath) && !QFile::remove(replyPath))
        throw CKvException(QStringLiteral("无法删除接口数据文件: %1!").arg(QDir::toNativeSeparators(replyPath)));
    // The arguments are kept only in m_lastArguments; nothing in this file reads them back.
    m_lastArguments = arguments;
    RunProgramAndWait(folder.filePath(toolName), arguments);
    ToolReply reply;
    if (!QFile::exists(replyPath)) {
        reply.missing = QStringLiteral("找不到接口数据文件: %1!").arg(QDir::toNativeSeparators(replyPath));
        return reply;
    }
    // One line's worth: a reply without a line end is never read whole.
    QFile file(replyPath);
    QByteArray content;
    // A failed open leaves the content empty, so it gets the same message as an empty file.
    if (file.open(QIODevice::ReadOnly))
        content = file.read(MaxReplyBytes);
    if (content.isEmpty()) {
        reply.missing = QStringLiteral("打开接口数据文件失败！");
        return reply;
    }
    const qsizetype end = content.indexOf('\n');
    // Only the first line counts; a trailing carriage return is cut so a CRLF file matches the
    // quoted reply words.
    QByteArray line = end < 0 ? content : content.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    reply.line = GbkDecode(line);
    return reply;
}

QString CCardWriter::ShownReply(const QString& reply)
{
    if (reply.size() <= ShownReplyChars)
        return reply;
    // Never half a character of two code units.
    const int cut = reply.at(ShownReplyChars - 1).isHighSurrogate() ? ShownReplyChars - 1 : ShownReplyChars;
    return reply.left(cut) + QStringLiteral("…");
}

bool CCardWriter::RunSaleTool(const QString& command)
{
    // A throwing RunTool leaves kError here, so callers treat that run like an error reply.
    m_replyLine = kError; // what a run that throws leaves behind
    const ToolReply reply = RunTool(SaleToolName(), QStringLiteral("0 ") + command, SaleReplyFileName());
    m_noReply = reply.missing;
    if (!m_noReply.isEmpty()) {
        // The line is cleared, not left at kError, so CheckWriteResult reaches its missing-reply
        // branch before its kError branch.
        m_replyLine.clear();
        return false;
    }
    if (reply.line.contains(kError)) {
        // The tool's own words, except for the handshake, which only tests the port.
        if (command.section(u' ', 3, 3) != QStringLiteral("20"))
            PromptBoxStr(ShownReply(reply.line), m_owner);
        // An error reply still returns true with m_replyLine left at kError; false means only that
        // no reply file was found.
        return true;
    }
    m_replyLine = reply.line;
    return true;
}

void CCardWriter::RunTransferTool(const QString& command)
{
    m_transferReplyLine = kError;
    const ToolReply reply = RunTool(TransferToolName(), QStringLiteral("0 0 0 ") + command, TransferReplyFileName());
    // Unlike the sale tool, a missing transfer reply throws instead of returning.
    if (!reply.missing.isEmpty())
        throw CKvException(reply.missing);
    if (reply.line.contains(kError)) {
        PromptBoxStr(ShownReply(reply.line), m_owner);
        return;
    }
    m_transferReplyLine = reply.line;
}

bool CCardWriter::ReadFields(int family)
{
    // The fields are emptied first, so a failed or erroring read never leaves the previous card's
    // fields behind.
    m_fields = QStringList(FieldCount);
    if (!RunSaleTool(SaleCommand(family, QStringLiteral("01"))))
        return false;
    if (m_replyLine != kError)
        SplitReply();
    return true;
}

void CCardWriter::Read(int family)
{
    if (ReadFields(family))
        return;
    m_replyLine = kError;
    throw CKvException(m_noReply);
}

void CCardWriter::ReadCard()
{
    Read(Infrared);
}

void CCardWriter::ReadIcCard()
{
    Read(Ic);
}

int CCardWriter::TestPort()
{
    m_fields = QStringList(FieldCount);
    if (!RunSaleTool(SaleCommand(Ic, QStringLiteral("20")))) {
        m_replyLine = kError;
        throw CKvException(m_noReply);
    }
    // Only the exact OK reply counts; any other reply, an error included, returns 0, while a
    // missing reply throws.
    return m_replyLine == kReplyOk ? 1 : 0;
}

void CCardWriter::UploadReadingCard()
{
    m_transferFields = QStringList(TransferFieldCount);
    RunTransferTool(KvFormatText("%d", m_port));
    if (m_transferReplyLine != kError)
        SplitTransferReply();
}

int CCardWriter::Write(int family, const QString& opAndFields, const WriteMark& mark, QString& result, bool hasAmount,
                       int amount)
{
    // The range 0 to 9999 matches the four-digit amount field; a rejected amount returns 0 before
    // the tool runs.
    if (hasAmount && (amount < 0 || amount > 9999)) {
        PromptBoxStr(QStringLiteral("写卡量超出有效值范围！"), m_owner);
        return 0;
    }
    m_writeReplyLine.clear();
    RunSaleTool(SaleCommand(family, opAndFields));
    // The write's own reply is kept here because the read-back in VerifyWrite overwrites
    // m_replyLine.
    m_writeReplyLine = m_replyLine;
    return CheckWriteResult(family, mark, result);
}

CCardWriter::ShownFigures CCardWriter::TopUpFigures(int amount) const
{
    ShownFigures figures{{kAmountField, amount}};
    // A negative m_expectedCount leaves the write count unchecked, and only the amount is
    // compared.
    if (m_expectedCount >= 0)
        figures.append({kCountField, m_expectedCount});
    return figures;
}

// Returns 1 when the card is known written and 0 otherwise; ALARM, TIMEOUT, a missing reply and an
// unknown reply ask the operator and may read the card back.
int CCardWriter::CheckWriteResult(int family, const WriteMark& mark, QString& result)
{
    if (m_replyLine == kReplyOk) {
        PromptBoxStr(QStringLiteral("写卡成功！"), m_owner);
        result = QStringLiteral("写卡成功");
        return 1;
    }
    if (m_replyLine == kReplyFail) {
        PromptBoxStr(QStringLiteral("写卡未成功！请检查串口连接是否正常。"), m_owner);
        result = QStringLiteral("写卡失败");
        return 0;
    }
    QString question;
    if (m_replyLine == kReplyAlarm) {
        result = QStringLiteral("应答信号错误");
        question = QStringLiteral("写卡后没有收到正确应答，\n\n可能是移卡太快！是否再次读卡以确认？");
    } else if (m_replyLine == kReplyTimeout) {
        result = QStringLiteral("无应答信号");
        question =
            family == Infrared
                ? QStringLiteral("在规定时间内没有收到写卡机应答信号！\n\n可能是没有按购电按钮，或串口连接有故障！"
                                 "是否再次读卡以确认？")
                : QStringLiteral("在规定时间内没有收到写卡机应答信号！\n\n可能是串口连接有故障！是否再次读卡以确认？");
    } else if (!m_noReply.isEmpty()) {
        // The tool may have written the card and then failed before its reply
        // was whole (it crashed, or the disk filled): only the card can tell.
        result = QStringLiteral("未知错误");
        question = QStringLiteral("%1\n\n写卡机没有留下应答，该卡可能已写入！\n\n是否再次读卡以确认？").arg(m_noReply);
    } else if (m_replyLine == kError) {
        // The tool said the write failed, in its own words the run step showed.
        result = QStringLiteral("未知错误");
        // The error words were already shown by RunSaleTool, so no read-back is offered.
        return 0;
    } else {
        // A reply of no known word may follow a write that reached the card:
        // only the card itself can tell.
        result = QStringLiteral("未知错误");
        question = QStringLiteral("写卡机的应答无法识别，该卡可能已写入！\n\n是否再次读卡以确认？");
    }
    // Only IDNO ends here; any other answer starts the read-back.
    if (AskBoxStr(question, m_owner) == IDNO)
        return 0;
    return VerifyWrite(family, mark, result);
}

// An empty result means the card matches. The checks run in order: a failed read, the card code,
// the meter, then each written figure. For a top-up of 50 on meter 1234, field 1 must be 03, field
// 2 the padded 1234 and field 4 must hold 50.
QString CCardWriter::ReadBackMismatch(int family, const WriteMark& mark) const
{
    if (m_replyLine == kError)
        return QStringLiteral("是否继续读卡？");
    const QString code = ExpectedCode(family, mark.label);
    if (!code.isEmpty() && m_fields[1] != code)
        return QStringLiteral("写后读卡状态不符，是否继续读卡？");
    // Cards written with kAnyMeter skip the meter check.
    if (mark.meterNo != kAnyMeter && m_fields[2] != PaddedMeter(mark.meterNo))
        return QStringLiteral("写后读卡卡号不符，是否继续读卡？");
    // A card of the right code and meter that does not carry the figures just
    // written is the card as it was: a top-up card not yet used reads 03 of
    // the same meter whether or not a rewrite reached it.
    for (const ShownFigure& figure : mark.figures) {
        if (!FieldHolds(m_fields[figure.field], figure.value))
            return QStringLiteral("写后读卡状态不符，是否继续读卡？");
    }
    return QString();
}

// The loop ends only on a match or a No; each pass reads the card again.
int CCardWriter::VerifyWrite(int family, const WriteMark& mark, QString& result)
{
    for (;;) {
        // A read that leaves no reply is a failed read, not the end of the
        // read-back.
        if (!ReadFields(family)) {
            PromptBoxStr(m_noReply, m_owner);
            // A failed read is treated as an error read, so the next check asks whether to read
            // again.
            m_replyLine = kError;
        }
        const QString question = ReadBackMismatch(family, mark);
        if (question.isEmpty()) {
            result = QStringLiteral("写卡成功");
            PromptBoxStr(result, m_owner);
            return 1;
        }
        if (AskBoxStr(question, m_owner) == IDNO)
            return 0;
    }
}

// Infrared operations.

int CCardWriter::ClearCard()
{
    QString result;
    return Write(Infrared, QStringLiteral("00"),
                 {QStringLiteral("清卡"), QStringLiteral("00000000"), {{kCountField, 0}, {kAmountField, 0}}}, result);
}

int CCardWriter::WriteOpenCard(const QString& meterNo, int amount, QString& result)
{
    // The fixed 200, 30 and 20 fill the limit place, marked with an A, and the alarm and cut-off
    // places that WriteSettingCard fills from its arguments.
    return Write(Infrared, KvFormatText("02 %08s %04d %03dA %03d %02d", meterNo, amount, 200, 30, 20),
                 {QStringLiteral("开户写卡"), meterNo, {{kCountField, 0}, {kAmountField, amount}}}, result, true,
                 amount);
}

int CCardWriter::WriteRechargeCard(const QString& meterNo, int amount, QString& result)
{
    return Write(Infrared, KvFormatText("03 %08s %04d %03dA %03d %02d", meterNo, amount, 200, 30, 20),
                 {QStringLiteral("充值写卡"), meterNo, TopUpFigures(amount)}, result, true, amount);
}

int CCardWriter::WriteReplacementCard(const QString& meterNo, QString& result)
{
    // The read-back expects code 05 with zero count and zero amount.
    return Write(Infrared, KvFormatText("04 %8s %04d %03dA %03d %02d", meterNo, 0, 200, 30, 20),
                 {QStringLiteral("写补卡"), meterNo, {{kCountField, 0}, {kAmountField, 0}}}, result);
}

int CCardWriter::WriteCancelCard(const QString& meterNo, QString& result)
{
    return Write(Infrared, KvFormatText("05 %8s %04d %03dA %03d %02d", meterNo, 0, 200, 30, 20),
                 {QStringLiteral("取消授权"), meterNo, {{kAmountField, 0}}}, result);
}

int CCardWriter::WriteSettingCard(const QString& meterNo, int limit, int alarm, int cutOff, QString& result)
{
    return Write(
        Infrared, KvFormatText("06 %8s %04d %03dA %03d %02d", meterNo, 0, limit, alarm, cutOff),
        {QStringLiteral("写设置卡"), meterNo, {{kCountField, limit}, {kAlarmField, alarm}, {kCutOffField, cutOff}}},
        result);
}

int CCardWriter::WriteEmergencyCard(int energy)
{
    QString result;
    // The meter place is all zeros and the meter is not checked; only the code 10 and the energy
    // in the amount field are.
    return Write(Infrared, KvFormatText("07 00000000 %d", energy),
                 {QStringLiteral("写应急卡"), kAnyMeter, {{kAmountField, energy}}}, result);
}

int CCardWriter::WriteRefundCard()
{
    QString result;
    return Write(Infrared, QStringLiteral("08"), {QStringLiteral("写退费卡"), kAnyMeter, {}}, result);
}

int CCardWriter::WriteClearMeterCard()
{
    QString result;
    return Write(Infrared, QStringLiteral("09"), {QStringLiteral("写清表卡"), kAnyMeter, {}}, result);
}

int CCardWriter::WriteContinueCard(const QString& meterNo, int amount, QString& result)
{
    return Write(Infrared, KvFormatText("13 %08s %04d %03dA %03d %02d", meterNo, amount, 200, 30, 20),
                 {QStringLiteral("续用充值"), meterNo, TopUpFigures(amount)}, result, true, amount);
}

int CCardWriter::WriteReplacementRecharge(const QString& meterNo, int writeCount, int amount, QString& result)
{
    // This operation alone carries the write count as its own field, and the read-back expects
    // that count on the card.
    return Write(Infrared, KvFormatText("14 %08s %03d %04d %03dA %03d %02d", meterNo, writeCount, amount, 200, 30, 20),
                 {QStringLiteral("补卡充值"), meterNo, {{kCountField, writeCount}, {kAmountField, amount}}}, result,
                 true, amount);
}

int CCardWriter::WriteSuperCard()
{
    QString result;
    // The meter place is all nines and no figure is checked, only the code 17.
    return Write(Infrared, QStringLiteral("15 99999999 0000 200A 030 20"), {QStringLiteral("写超级卡"), kAnyMeter, {}},
                 result);
}

int CCardWriter::WriteSettingCardEx(const QString& meterNo, int alarm, int cutOff, int pulses, int outState,
                                    QString& result)
{
    // The limit place is fixed at 200, and the read-back expects 200 in the count field, where a
    // setting card keeps its limit.
    return Write(Infrared,
                 KvFormatText("16 %8s %04d %03dA %03d %02d %04d %1d", meterNo, 0, 200, alarm, cutOff, pulses, outState),
                 {QStringLiteral("写设置卡"),
                  meterNo,
                  {{kCountField, 200},
                   {kAlarmField, alarm},
                   {kCutOffField, cutOff},
                   {kPulsesField, pulses},
                   {kOutStateField, outState}}},
                 result);
}

int CCardWriter::WriteUsedCard(const QString& meterNo)
{
    QString result;
    // Only the code 02 and the meter are checked on read-back.
    return Write(Infrared, QStringLiteral("17"), {QStringLiteral("写已用卡"), meterNo, {}}, result);
}

// IC operations.

int CCardWriter::ClearIcCard()
{
    QString result;
    return Write(Ic, QStringLiteral("00"),
                 {QStringLiteral("清卡"), QStringLiteral("00000000"), {{kCountField, 0}, {kAmountField, 0}}}, result);
}

int CCardWriter::WriteIcOpenCard(const QString& meterNo, int amount, int limit, int alarm, int cutOff, QString& result)
{
    // IC commands mark the limit place with a percent sign where infrared commands use an A.
    return Write(Ic, KvFormatText("02 %08s %04d %03d%% %03d %02d", meterNo, amount, limit, alarm, cutOff),
                 {QStringLiteral("开户写卡"), meterNo, {{kCountField, 0}, {kAmountField, amount}}}, result, true,
                 amount);
}

int CCardWriter::WriteIcRechargeCard(const QString& meterNo, int amount, int alarm, int cutOff, QString& result)
{
    // IC top-ups fix the limit at 800 and take alarm and cut-off from the caller.
    return Write(Ic, KvFormatText("03 %08s %04d %03d%% %03d %02d", meterNo, amount, 800, alarm, cutOff),
                 {QStringLiteral("充值写卡"), meterNo, TopUpFigures(amount)}, result, true, amount);
}

int CCardWriter::WriteIcModifyCard(const QString& meterNo, int amount, int alarm, int cutOff, QString& result)
{
    return Write(Ic, KvFormatText("04 %08s %04d %03d%% %03d %02d", meterNo, amount, 800, alarm, cutOff),
                 {QStringLiteral("修改充值"), meterNo, TopUpFigures(amount)}, result, true, amount);
}

int CCardWriter::WriteIcCancelCard(const QString& meterNo, QString& result)
{
    return Write(Ic, KvFormatText("05 %8s %04d %03d%% %03d %02d", meterNo, 0, 800, 30, 20),
                 {QStringLiteral("取消授权"), meterNo, {{kAmountField, 0}}}, result);
}

int CCardWriter::WriteIcCapacityCard(const QString& meterNo, int amount, int limit, QString& result)
{
    // The command uses operation 07, but the read-back expects code 03, as for every IC top-up
    // label.
    return Write(Ic, KvFormatText("07 %08s %04d %03d%% %03d %02d", meterNo, amount, limit, 30, 20),
                 {QStringLiteral("增容充值"), meterNo, TopUpFigures(amount)}, result, true, amount);
}
