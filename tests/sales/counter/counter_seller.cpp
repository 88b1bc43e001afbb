// counter_seller: one counter selling without its windows, for the tests of
// several counters on one main database. It opens the connections of the
// program folder it is given (its own local file; the main database that file
// names), logs an operator in and sells one ordinary top-up by kWh to each of
// its users in turn through the sales dialog's write engine, the card written
// by the card tool stand-in of its folder.
//
//   counter_seller --folder DIR --operator NO [--password PW] --station N
//                  --first U --count N [--client NO] [--no-card]
//                  [--units N] [--rewrite | --pay-unpaid]
//                  [--hold-in-confirmation | --hold-before-payment |
//                   --hold-before-receipt] [--fees KIND [--hold-after-fees]]
//
// Prints "SOLD <client> <WrtIndex> <receipt>" per sale, after a line
// "TOLD <text>" for each message the sale showed, then "DONE <n>", and ends
// with 0; the first failure prints "FAILED <what>: <text>" and ends with 1.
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
#include "KvCounterSale.h"
#include "KvLogin.h"
#include "KvTestSupport.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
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
    const QCommandLineOption payUnpaid(QStringLiteral("pay-unpaid"), QStringLiteral("pay the card's unpaid sale"));
    const QCommandLineOption feeKind(QStringLiteral("fees"), QStringLiteral("the kind of fees gathered"),
                                     QStringLiteral("kind"));
    const QCommandLineOption holdFees(QStringLiteral("hold-after-fees"),
                                      QStringLiteral("wait once the first sale's fees are gathered"));
    parser.addOptions({folder, operatorNo, password, station, first, count, household, noCard, units, rewrite,
                       payUnpaid, hold, holdPayment, holdReceipt, feeKind, holdFees});
    parser.process(app);
    setvbuf(stdout, nullptr, _IOLBF, 0);

    // Every box is answered with its default button: Yes to the breakdown.
    CRecordingMessageSink sink;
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
    host.insideConfirmation = holdOnce(parser.isSet(hold));
    host.beforePayment = holdOnce(parser.isSet(holdPayment));
    host.beforeReceipt = holdOnce(parser.isSet(holdReceipt));
    host.feeKind = parser.value(feeKind);
    host.afterFees = holdOnce(parser.isSet(holdFees));
    const int stationNo = parser.value(station).toInt();
    const int from = parser.value(first).toInt();
    const int sales = parser.value(count).toInt();
    for (int user = from; user < from + sales; ++user) {
        const QString clientNo = parser.isSet(household) ? parser.value(household) : CounterClientNo(stationNo, user);
        sink.Clear();
        const QString meterNo = CounterMeterNo(stationNo, user);
        CounterSaleResult sale;
        if (parser.isSet(payUnpaid))
            sale = PayCounterUnpaidWrite(host, clientNo, meterNo);
        else if (parser.isSet(rewrite))
            sale = SellCounterRewrite(host, clientNo, meterNo);
        else
            sale = SellCounterTopUp(host, clientNo, meterNo, !parser.isSet(noCard));
        if (!sale.failure.isEmpty())
            return fail(clientNo, sale.failure, sink);
        for (const QString& text : sink.Texts())
            std::printf("TOLD %s\n", qPrintable(text.simplified()));
        std::printf("SOLD %s %d %s\n", qPrintable(clientNo), sale.wrtIndex, qPrintable(sale.receiptNo));
        if (!host.feeKind.isEmpty())
            std::printf("FEES %d\n", static_cast<int>(host.fees.size()));
    }
    std::printf("DONE %d\n", sales);
    ReleaseProcessObjects();
    return 0;
}
