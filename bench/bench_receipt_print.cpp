// Printing every receipt (收据发票 → 打印全部): n and 4n sample receipts
// printed side by side, round after round, into the PDF file a machine
// without a printer prints to. Prints the time and the file size of a page
// of each, and their ratios: a page of a long print should cost what a page
// of a short one does (target: both ratios at most 1.30).
#include "CReceiptDocument.h"
#include "KvFreshDatabase.h"
#include "KvPrintTestUtil.h"
#include "KvPrinterPaper.h"
#include "KvReceiptLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct PageCost
{
    double milliseconds = 1e300;
    double kilobytes = 0;
};

// One print of `receipts` receipts; the fastest round is kept (the machine is
// shared, and other work only ever adds time).
void PrintOnce(CAdoConnection& db, int receipts, PageCost& best)
{
    CReceiptDocument doc(db);
    FillSampleSale(doc, receipts);
    QElapsedTimer timer;
    timer.start();
    if (!doc.PrintDirect(true)) {
        std::fprintf(stderr, "the print of %d receipts failed\n", receipts);
        std::exit(1);
    }
    const double ms = timer.nsecsElapsed() / 1e6 / receipts;
    const QString file = doc.GetLastOutputFile();
    best.milliseconds = std::min(best.milliseconds, ms);
    best.kilobytes = QFileInfo(file).size() / 1024.0 / receipts;
    QFile::remove(file);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    CRecordingMessageSink sink;
    CFreshDatabase fresh;
    int width = 0;
    int length = 0;
    LoadReportPageSize(fresh.Db(), CReceiptDocument::ReceiptLayoutId, width, length);
    SetPrinterPaper(3, static_cast<short>(std::abs(length) / 10), static_cast<short>(std::abs(width) / 10));

    PageCost shortPrint;
    PageCost longPrint;
    for (int round = 0; round < rounds; ++round) {
        PrintOnce(fresh.Db(), n, shortPrint);
        PrintOnce(fresh.Db(), 4 * n, longPrint);
    }
    std::printf("%d receipts: %.2f ms and %.1f KB a page; %d receipts: %.2f ms and %.1f KB a page\n", n,
                shortPrint.milliseconds, shortPrint.kilobytes, 4 * n, longPrint.milliseconds, longPrint.kilobytes);
    std::printf("a page of %d receipts against a page of %d: time %.2f, size %.2f (target at most 1.30 each; "
                "fastest of %d rounds)\n",
                4 * n, n, longPrint.milliseconds / shortPrint.milliseconds, longPrint.kilobytes / shortPrint.kilobytes,
                rounds);
    return 0;
}
