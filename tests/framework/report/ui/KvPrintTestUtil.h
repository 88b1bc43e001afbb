/*
 * Shared helpers for the print tests. An inline variable's initializer sets CUPS_SERVER to a
 * socket path that does not exist, and PdfFiles and PdfPageCount then inspect the PDF files that
 * printing writes into the program folder. BetweenPagesOf polls the event loop until a job reports
 * it is printing, then runs an action once, so a test can act in the middle of a print.
 * FillSampleSale gives every copy of a receipt document the same sale, except for the common value
 * at index 35, which carries the copy's number.
 */
#pragma once

#include "CPrintJob.h"
#include "CReceiptDocument.h"
#include "KvUtil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <functional>

// The print tests print into PDF files: they hide any printer of the machine
// from the printing system before the first look-up.
inline const bool kNoPrinterForTests = [] {
    // The lambda runs while the inline variable is initialized, so including the header is enough;
    // the returned true only gives the variable a value.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    return true;
}();

// Runs an action the first time the job's print lets other windows work
// between its pages.
inline void BetweenPagesOf(const CPrintJob& job, std::function<void()> action)
{
    // The timer has no parent. It frees itself with deleteLater once the action has run.
    auto* poll = new QTimer;
    // An interval of 0 fires on every pass of the event loop, so the check runs as soon as the
    // print loop processes events between pages.
    poll->setInterval(0);
    // The job is captured by reference, so it must outlive the polling. The action is copied into
    // the lambda.
    QObject::connect(poll, &QTimer::timeout, [poll, &job, action] {
        if (!job.IsPrinting())
            return;
        // Stopping before the action matters: if the action opens a modal dialog, its nested event
        // loop would otherwise fire the timer again and run the action a second time.
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start();
}

// The PDF files in the program folder.
inline QStringList PdfFiles()
{
    // Lists only regular files directly in the folder, sorted by name.
    return QDir(GetAppDirectory()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

// The pages of a PDF file as the writer stores them.
inline int PdfPageCount(const QString& path)
{
    QFile file(path);
    // A result of -1 tells a missing or unreadable file apart from a PDF with zero pages.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Latin-1 maps each byte to one character, so binary streams do not break the text and the
    // ASCII keys can still be matched.
    const QString text = QString::fromLatin1(file.readAll());
    // Matches "/Type /Page" with any whitespace before the name, and the lookahead rejects
    // "/Pages". For example, one "/Type /Pages" plus two "/Type/Page" entries count as 2.
    return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))));
}

// The receipt of a sample sale, as the sale fills it, copy k numbered k + 1.
inline void FillSampleSale(CReceiptDocument& doc, int copies)
{
    // The count is set first so that the copy indices 0 to copies - 1 written below exist.
    doc.SetReceiptCount(copies);
    const QStringList common = {"张晓明",
                                "0100230017",
                                "绿园小区 3 栋 2 单元 501",
                                "13800138000",
                                "20080123456",
                                "DDSY102",
                                "1",
                                "1",
                                "1",
                                "1",
                                "操作员甲",
                                "售电服务",
                                "200",
                                "200",
                                "0",
                                "200",
                                "0.0",
                                "0.0",
                                "居民生活用电",
                                "0.5880",
                                "117.60",
                                "0.00",
                                "0.00",
                                "0.00",
                                "117.60",
                                "2026-12-10",
                                "12.00",
                                "150.60",
                                AmountToCapitals(150.60, 0),
                                "0.00",
                                "0.00",
                                "150.60",
                                "操作员甲",
                                "2026-12-10 09:30",
                                "现金",
                                "00000012",
                                "",
                                "",
                                "",
                                "",
                                "",
                                ""};
    for (int k = 0; k < copies; ++k) {
        for (int j = 0; j < common.size(); ++j)
            doc.SetCommonValue(k, j, common[j]);
        // This must come after the loop over common so that it replaces the value there: copy 0
        // ends in "_1", copy 1 in "_2".
        doc.SetCommonValue(k, 35, QStringLiteral("00000012_%1").arg(k + 1));
        // Each copy gets one price row (row 0) of four columns, and one sub row below it.
        const QStringList price = {"01", "居民生活用电", "0.5880", "100%"};
        for (int c = 0; c < price.size(); ++c)
            doc.SetPriceValue(k, 0, c, price[c]);
        const QStringList sub = {"S0012001", "1520", "1586", "66", "0", "66", "居民", "0.5880", "38.81", "2026-12-01"};
        for (int c = 0; c < sub.size(); ++c)
            doc.SetSubValue(k, 0, c, sub[c]);
        // Two fee rows, 0 and 1, set only columns 0, 3, 6, 7 and 8; the other columns are left as
        // the document holds them.
        doc.SetFeeValue(k, 0, 0, QStringLiteral("卫生费"));
        doc.SetFeeValue(k, 0, 3, QStringLiteral("15.00"));
        doc.SetFeeValue(k, 0, 6, QStringLiteral("2026-10-01"));
        doc.SetFeeValue(k, 0, 7, QStringLiteral("2026-12-31"));
        doc.SetFeeValue(k, 0, 8, QStringLiteral("92"));
        doc.SetFeeValue(k, 1, 0, QStringLiteral("路灯费"));
        doc.SetFeeValue(k, 1, 3, QStringLiteral("6.00"));
        doc.SetFeeValue(k, 1, 6, QStringLiteral("2026-12-01"));
        doc.SetFeeValue(k, 1, 7, QStringLiteral("2026-12-31"));
        doc.SetFeeValue(k, 1, 8, QStringLiteral("31"));
    }
}
