// counter_fees: one counter's fee and receipt steps without its windows, for
// the tests of several counters on one main database. It opens the
// connections of the program folder it is given and runs one step:
//
//   counter_fees --folder DIR --generate
//       The quota-fee command: reads FixYearMon, prints "READ <yyyymm>" and
//       waits for a line on its input (a second counter reads it meanwhile),
//       then generates every month still due as the command does, printing
//       "GENERATED <yyyymm>" or, for a month another counter generated
//       meanwhile, "SKIPPED <yyyymm>".
//
//   counter_fees --folder DIR --bill WRTINDEX
//       收据发票 on a paid sale listed without a receipt number: loads its
//       payment, prints "LOADED" and waits for a line on its input (a second
//       counter loads it meanwhile), then numbers it as the list does before
//       printing, and prints "BILL <number>", the number the receipt shows.
//
// Ends with "DONE" and 0; a failure prints "FAILED <text>" and ends with 1.
#include "CClientPay.h"
#include "CKvException.h"
#include "CSysPara.h"
#include "KvCounterSale.h"
#include "KvFixFeeGeneration.h"
#include "KvReceiptCompose.h"
#include "KvTestSupport.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void waitForGo(const char* told)
{
    std::printf("%s\n", told);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

void generateDueMonths()
{
    const int currentMonth = GetServerYearMonth();
    int quotaMonth = GetMainSysPara()->GetIntPara(QStringLiteral("FixYearMon"));
    waitForGo(qPrintable(QStringLiteral("READ %1").arg(quotaMonth)));
    while (currentMonth > quotaMonth) {
        const bool generated = GenerateMonthFixFees(quotaMonth);
        std::printf("%s %d\n", generated ? "GENERATED" : "SKIPPED", quotaMonth);
        const int next = GetMainSysPara()->GetIntPara(QStringLiteral("FixYearMon"));
        if (next <= quotaMonth)
            break;
        quotaMonth = next;
    }
}

void numberBill(int wrtIndex)
{
    CClientPay pay;
    if (!LoadSalePayment(wrtIndex, pay))
        throw CKvException(MissingSaleText());
    waitForGo("LOADED");
    std::printf("BILL %s\n", qPrintable(DrawBillNumber(pay)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("program folder"), QStringLiteral("dir"));
    const QCommandLineOption generate(QStringLiteral("generate"), QStringLiteral("generate the quota months due"));
    const QCommandLineOption bill(QStringLiteral("bill"), QStringLiteral("number the receipt of a paid sale"),
                                  QStringLiteral("wrtindex"));
    parser.addOptions({folder, generate, bill});
    parser.process(app);
    setvbuf(stdout, nullptr, _IOLBF, 0);

    CRecordingMessageSink sink;
    SetAppDirectory(parser.value(folder));
    QString failure;
    if (!OpenCounterConnections(failure)) {
        std::printf("FAILED %s\n", qPrintable(failure.simplified()));
        return 1;
    }
    int code = 0;
    try {
        if (parser.isSet(generate))
            generateDueMonths();
        if (parser.isSet(bill))
            numberBill(parser.value(bill).toInt());
        std::printf("DONE\n");
    } catch (const CKvException& e) {
        std::printf("FAILED %s\n", qPrintable(e.text().simplified()));
        code = 1;
    }
    std::fflush(stdout);
    ReleaseProcessObjects();
    return code;
}
