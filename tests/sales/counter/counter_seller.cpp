// counter_seller: one counter selling without its windows, for the tests of
// several counters on one main database. It opens the connections of the
// program folder it is given (its own local file; the main database that file
// names), logs an operator in and sells one ordinary top-up by kWh to each of
// its users in turn through the sales dialog's write engine, the card written
// by the card tool stand-in of its folder.
//
//   counter_seller --folder DIR --operator NO [--password PW] --station N
//                  --first U --count N [--client NO] [--no-card]
//                  [--units N] [--rewrite | --pay-unpaid | --remote]
//                  [--hold-in-confirmation | --hold-before-payment |
//                   --hold-before-receipt] [--fees KIND [--hold-after-fees]]
//                  [--fail-confirmation | --fail-payment]
//                  [--hold-at-retry | --give-up]
//                  [--settle | --pay-unpaid] [--users-of N] [--hold-at-settle]
//                  [--refund] [--hold-at-breakdown]
//
// Prints "SOLD <client> <WrtIndex> <receipt>" per sale, after a line
// "TOLD <text>" for each message the sale showed, then "DONE <n>", and ends
// with 0; the first failure prints "FAILED <what>: <text>" and ends with 1. A
// sale another counter settled meanwhile prints "LOST <client>" in place of
// "SOLD" (after its TOLD lines).
// --remote sells on the household's remote payment 7 of 60.00 (no payment
// library in the folder: its confirmation fails and is told).
// --client sells every meter to that user (a household with meters of
// several workstations' numbers). --units sells that many kWh (80 without).
// --rewrite sells each as a rewrite (修改充值) of the meter's unused top-up
// card, the one its last sale at this counter left in the reader, every
// question answered Yes. --pay-unpaid reads each card again and pays the
// sale it carries that was written and recorded but never paid.
// --hold-in-confirmation prints "HOLD" inside
// the first sale's confirmation transaction and waits there for a line on its
// input (a test cuts the connection meanwhile); --hold-before-payment and
// --hold-before-receipt do so when the first sale's payment is asked for and
// before its receipt is numbered (another counter sells meanwhile). --fees
// gathers the household's fees of that kind (quota, other, item, manual) for
// each sale after its card read and charges them with it; --hold-after-fees
// waits once they are gathered for the first sale.
// --fail-confirmation fails the first sale's confirmation once, after its card
// was written; the retry question is then answered Yes, after "HOLD" and a
// line on the input with --hold-at-retry, or No with --give-up (the row stays
// pending). --fail-payment fails the first sale's payment once, the card
// written and the sale recorded: the main database is read-only to this
// counter from the moment the payment is asked for until the retry question
// is answered, as above (given up, the sale stays "写卡成功" unpaid). A retry
// question asked a second time in a sale is answered No.
// --settle reads each user's card as another counter left it after
// such a failure, the meter's next write of --units kWh on it, and settles
// that write (--users-of: the workstation whose users these are, when not
// this one); --hold-at-settle prints "HOLD" when the settlement (or with
// --pay-unpaid the payment) is offered and waits for a line before answering
// Yes.
// --refund buys back each user's card (返卡退费) as the card read leaves it
// after the meter's last sale, and pays the refund out; a sale's options
// (--fail-payment, --give-up) act on it as on a sale. --hold-at-breakdown
// prints "HOLD" when the first breakdown is asked (the write's checks passed,
// nothing stored) and waits for a line before answering Yes (another counter
// refunds the card, or pays the sale a rewrite replaces, meanwhile).
#include "CAdoConnection.h"
#include "KvCounterSale.h"
#include "KvLogin.h"
#include "KvTestSupport.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace {

int fail(const QString& what, const QString& text, const CRecordingMessageSink& sink)
{
    QString told = text;
    if (!sink.Texts().isEmpty())
        told += QStringLiteral(" [") + sink.Texts().join(QStringLiteral(" | ")) + QStringLiteral("]");
    std::printf("FAILED %s: %s\n", qPrintable(what), qPrintable(told.simplified()));
    std::fflush(stdout);
    ReleaseProcessObjects();
    return 1;
}

// Makes the main database read-only to this counter, or writable again: a
// write then fails as on a read-only file.
void MakeMainReadOnly(bool readOnly)
{
    CAdoConnection& db = *GetMainDatabase();
    if (db.GetServerFlag() == 1)
        db.Execute(readOnly ? QStringLiteral("set session characteristics as transaction read only")
                            : QStringLiteral("set session characteristics as transaction read write"),
                   QString());
    else
        db.Execute(readOnly ? QStringLiteral("PRAGMA query_only = 1") : QStringLiteral("PRAGMA query_only = 0"),
                   QString());
}

// Answers every box with its default button, as the recording sink does;
// the first box whose text holds a held text prints "HOLD" and waits for a
// line on the input before it is answered, and one that holds a declined text
// is answered No. `beforeAnswer` sees each text just before its answer.
class CHoldingSink : public CRecordingMessageSink
{
public:
    QStringList held;
    QStringList declined;
    std::function<void(const QString&)> beforeAnswer;

    int Show(QObject* parent, const QString& caption, const QString& text, int style) override
    {
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (!text.contains(held.at(i)))
                continue;
            held.removeAt(i);
            std::printf("HOLD\n");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
            break;
        }
        for (const QString& word : declined) {
            if (text.contains(word)) {
                QueueAnswer(IDNO);
                break;
            }
        }
        if (beforeAnswer)
            beforeAnswer(text);
        return CRecordingMessageSink::Show(parent, caption, text, style);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("program folder"), QStringLiteral("dir"));
    const QCommandLineOption operatorNo(QStringLiteral("operator"), QStringLiteral("operator code"),
                                        QStringLiteral("no"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("password"), QStringLiteral("pw"));
    const QCommandLineOption station(QStringLiteral("station"), QStringLiteral("workstation"), QStringLiteral("n"));
    const QCommandLineOption first(QStringLiteral("first"), QStringLiteral("first user"), QStringLiteral("u"), "1");
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("sales"), QStringLiteral("n"), "1");
    const QCommandLineOption noCard(QStringLiteral("no-card"), QStringLiteral("write no card"));
    const QCommandLineOption household(QStringLiteral("client"), QStringLiteral("the user of every meter"),
                                       QStringLiteral("no"));
    const QCommandLineOption hold(QStringLiteral("hold-in-confirmation"),
                                  QStringLiteral("wait inside the first confirmation"));
    const QCommandLineOption holdPayment(QStringLiteral("hold-before-payment"),
                                         QStringLiteral("wait at the first payment"));
    const QCommandLineOption holdReceipt(QStringLiteral("hold-before-receipt"),
                                         QStringLiteral("wait before the first receipt"));
    const QCommandLineOption units(QStringLiteral("units"), QStringLiteral("kWh a sale"), QStringLiteral("n"), "80");
    const QCommandLineOption rewrite(QStringLiteral("rewrite"), QStringLiteral("rewrite the unused card"));
    const QCommandLineOption remote(QStringLiteral("remote"),
                                    QStringLiteral("sell on the household's remote payment 7 of 60.00"));
    const QCommandLineOption payUnpaid(QStringLiteral("pay-unpaid"), QStringLiteral("pay the card's unpaid sale"));
    const QCommandLineOption feeKind(QStringLiteral("fees"), QStringLiteral("the kind of fees gathered"),
                                     QStringLiteral("kind"));
    const QCommandLineOption holdFees(QStringLiteral("hold-after-fees"),
                                      QStringLiteral("wait once the first sale's fees are gathered"));
    const QCommandLineOption failConfirmation(QStringLiteral("fail-confirmation"),
                                              QStringLiteral("fail the first confirmation once"));
    const QCommandLineOption failPayment(QStringLiteral("fail-payment"),
                                         QStringLiteral("fail the first payment's storing once"));
    const QCommandLineOption holdRetry(QStringLiteral("hold-at-retry"), QStringLiteral("wait at the retry question"));
    const QCommandLineOption giveUp(QStringLiteral("give-up"), QStringLiteral("answer No to the retry question"));
    const QCommandLineOption settle(QStringLiteral("settle"), QStringLiteral("settle the write the card carries"));
    const QCommandLineOption usersOf(QStringLiteral("users-of"), QStringLiteral("the workstation of the users"),
                                     QStringLiteral("n"));
    const QCommandLineOption holdSettle(QStringLiteral("hold-at-settle"),
                                        QStringLiteral("wait when the settlement is offered"));
    const QCommandLineOption refund(QStringLiteral("refund"), QStringLiteral("buy each card back"));
    const QCommandLineOption holdBreakdown(QStringLiteral("hold-at-breakdown"),
                                           QStringLiteral("wait when the first breakdown is asked"));
    parser.addOptions({refund, holdBreakdown});
    parser.addOptions(
        {folder,    operatorNo, password, station,     first,       count,   household, noCard,           units,
         rewrite,   payUnpaid,  hold,     holdPayment, holdReceipt, feeKind, holdFees,  failConfirmation, failPayment,
         holdRetry, giveUp,     settle,   usersOf,     holdSettle,  remote});
    parser.process(app);
    setvbuf(stdout, nullptr, _IOLBF, 0);

    // Every box is answered with its default button: Yes to the breakdown.
    CHoldingSink sink;
    const QString retry = QStringLiteral("是否重试？");
    if (parser.isSet(holdRetry))
        sink.held << retry;
    if (parser.isSet(giveUp))
        sink.declined << retry;
    if (parser.isSet(holdSettle))
        sink.held << (parser.isSet(payUnpaid) ? QStringLiteral("是否现在收款？")
                                              : QStringLiteral("是否确认该次写卡并收款？"));
    // A rewrite asks "继续吗？" of the unused card before its breakdown.
    if (parser.isSet(holdBreakdown))
        sink.held << (parser.isSet(refund) ? QStringLiteral("继续吗？") : QStringLiteral("本次购电量为"));
    SetAppDirectory(parser.value(folder));
    QString failure;
    if (!OpenCounterConnections(failure))
        return fail(QStringLiteral("connect"), failure, sink);
    if (!LoginOperator(parser.value(operatorNo), parser.value(password)))
        return fail(QStringLiteral("login"), KvLoginFailedText(), sink);

    CCounterSaleHost host;
    // Each hold waits once, in the first sale.
    const auto holdOnce = [](bool holding) {
        return [holding]() mutable {
            if (!holding)
                return;
            holding = false;
            std::printf("HOLD\n");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
        };
    };
    host.units = parser.value(units).toInt();
    if (parser.isSet(remote))
        host.money = 60;
    host.insideConfirmation = holdOnce(parser.isSet(hold));
    if (parser.isSet(failConfirmation)) {
        // Inside the confirmation's transaction, the card written.
        host.insideConfirmation = [failing = true]() mutable {
            if (!failing)
                return;
            failing = false;
            throw CKvException(QStringLiteral("确认写卡成功发生错误！"));
        };
    }
    host.beforePayment = holdOnce(parser.isSet(holdPayment));
    if (parser.isSet(failPayment)) {
        // Read-only from the first payment on, writable again once the
        // cashier is asked whether to retry it.
        host.atPayment = [failing = true]() mutable {
            if (failing)
                MakeMainReadOnly(true);
            failing = false;
        };
    }
    // A failure made here happens once: a retry question asked again in a sale
    // is answered No (a counter gives up rather than retry for ever).
    sink.beforeAnswer = [&sink, retry, mend = parser.isSet(failPayment)](const QString& text) mutable {
        if (!text.contains(retry))
            return;
        if (mend)
            MakeMainReadOnly(false);
        mend = false;
        if (!sink.Texts().filter(retry).isEmpty())
            sink.QueueAnswer(IDNO);
    };
    host.beforeReceipt = holdOnce(parser.isSet(holdReceipt));
    host.feeKind = parser.value(feeKind);
    host.afterFees = holdOnce(parser.isSet(holdFees));
    const int stationNo = parser.isSet(usersOf) ? parser.value(usersOf).toInt() : parser.value(station).toInt();
    const int from = parser.value(first).toInt();
    const int sales = parser.value(count).toInt();
    for (int user = from; user < from + sales; ++user) {
        const QString clientNo = parser.isSet(household) ? parser.value(household) : CounterClientNo(stationNo, user);
        sink.Clear();
        const QString meterNo = CounterMeterNo(stationNo, user);
        CounterSaleResult sale;
        if (parser.isSet(payUnpaid))
            sale = PayCounterUnpaidWrite(host, clientNo, meterNo);
        else if (parser.isSet(settle))
            sale = SettleCounterCard(host, clientNo, meterNo);
        else if (parser.isSet(refund))
            sale = RefundCounterCard(host, clientNo, meterNo);
        else if (parser.isSet(rewrite))
            sale = SellCounterRewrite(host, clientNo, meterNo);
        else
            sale = SellCounterTopUp(host, clientNo, meterNo, !parser.isSet(noCard),
                                    parser.isSet(remote) ? SalePayment::Remote : SalePayment::Energy);
        if (!sale.failure.isEmpty())
            return fail(clientNo, sale.failure, sink);
        for (const QString& text : sink.Texts())
            std::printf("TOLD %s\n", qPrintable(text.simplified()));
        if (sale.settledElsewhere)
            std::printf("LOST %s\n", qPrintable(clientNo));
        else
            std::printf("SOLD %s %d %s\n", qPrintable(clientNo), sale.wrtIndex, qPrintable(sale.receiptNo));
        if (!host.feeKind.isEmpty())
            std::printf("FEES %d\n", static_cast<int>(host.fees.size()));
    }
    std::printf("DONE %d\n", sales);
    ReleaseProcessObjects();
    return 0;
}
