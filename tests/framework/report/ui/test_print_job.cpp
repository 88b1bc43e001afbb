/*
 * Tests direct printing of a job that goes to a PDF file in the program folder. The tests check
 * which pages are printed, the paper size the job picks up, what happens when printing is started
 * again while a job runs, and how failures are reported. CRecordingJob hooks the job's stages to
 * record each page number and the status window's labels, and can run a callback per page.
 * CFileSizeLimit lowers the process's file-size limit to imitate a full disk. The fixture's
 * message sink collects what the job tells the operator, and the tests compare those captions and
 * texts.
 */
#include "CKvDC.h"
#include "CKvException.h"
#include "CPrintInfo.h"
#include "CPrintJob.h"
#include "CPrintStatusDlg.h"
#include "KvPrintTestUtil.h"
#include "KvPrinterPaper.h"
#include "KvTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// A job that records the pages it is asked to print and what the status
// window shows meanwhile.
class CRecordingJob : public CPrintJob
{
public:
    std::vector<int> pages;
    QStringList status;
    // Applied in OnBeginPrinting after the base call, so it replaces whatever page count the base
    // set; NoPageLimit yields a single page.
    int maxPage = CPrintInfo::NoPageLimit; // as set when printing begins
    int fromPage = 0;                      // 0: the whole range
    int toPage = 0;
    std::function<void(int page)> onPage;
    QSizeF paperMillimetres;

    bool OnPreparePrinting(CPrintInfo& info) override
    {
        if (!DoPreparePrinting(info))
            return false;
        // Zero leaves the range DoPreparePrinting chose; a set value is applied after it, so it
        // wins.
        if (fromPage)
            info.SetFromPage(fromPage);
        if (toPage)
            info.SetToPage(toPage);
        return true;
    }
    void OnBeginPrinting(CKvDC& dc, CPrintInfo& info) override
    {
        CPrintJob::OnBeginPrinting(dc, info);
        info.SetMaxPage(maxPage);
        // Pixels over pixels per inch, times 25.4, gives millimetres: 4961 pixels at 600 per inch
        // is 4961 * 25.4 / 600 ≈ 210.0 mm.
        paperMillimetres =
            QSizeF(m_physicalWidth * 25.4 / m_pixelsPerInchX, m_physicalHeight * 25.4 / m_pixelsPerInchY);
    }
    // Lines drawn on every page after "page".
    QStringList lines;
    void Draw(CKvDC& dc) override
    {
        dc.GetPainter()->drawText(100, 100, QStringLiteral("page"));
        for (int i = 0; i < lines.size(); ++i)
            dc.GetPainter()->drawText(100, 200 + 60 * i, lines[i]);
    }
    void OnPrint(CKvDC& dc, CPrintInfo& info) override
    {
        pages.push_back(info.m_nCurPage);
        // Read while the page prints, so it catches the status window as it stands for that page,
        // as "document|page".
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<CPrintStatusDlg*>(w); dlg && dlg->isVisible())
                status << dlg->findChild<QLabel*>("documentName")->text() + "|" +
                              dlg->findChild<QLabel*>("pageNumber")->text();
        // Runs before the base OnPrint, so a throw here leaves the page recorded in pages but
        // never drawn; that is why the failure test expects {1, 2}.
        if (onPage)
            onPage(info.m_nCurPage);
        CPrintJob::OnPrint(dc, info);
    }
};

// While it lives, no file of this process grows beyond a size, as on a disk
// that fills: a write past it fails.
class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        // Only the soft limit is lowered. With SIGXFSZ ignored, a write past the limit fails with
        // an error instead of ending the process.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        // The old limit is restored before the old handler, so no oversized write can meet the
        // default action of SIGXFSZ in between.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

class PrintJobTest : public ::testing::Test
{
protected:
    // Every message the job reports lands here; the tests check their count, caption and text.
    CRecordingMessageSink sink;
    CTempAppDirectory app;
};

TEST_F(PrintJobTest, PagesPrintedFollowTheRangeOfTheJob)
{
    const struct
    {
        const char* name;
        int maxPage;
        int from;
        int to;
        std::vector<int> expected;
    } cases[] = {
        {"no page count: one page", CPrintInfo::NoPageLimit, 0, 0, {1}},
        {"page count 3", 3, 0, 0, {1, 2, 3}},
        {"a range given backwards", 3, 3, 1, {3, 2, 1}},
        {"a range beyond the end is cut", 2, 0, 9, {1, 2}},
    };
    // Each case uses a fresh job and removes its output afterwards, so the next case starts with
    // none of this case's files.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingJob job;
        job.maxPage = c.maxPage;
        job.fromPage = c.from;
        job.toPage = c.to;
        EXPECT_TRUE(job.PrintDirect(true));
        EXPECT_EQ(job.pages, c.expected);
        EXPECT_EQ(PdfPageCount(job.GetLastOutputFile()), static_cast<int>(c.expected.size()));
        ASSERT_FALSE(job.status.isEmpty());
        // The first status entry names the first page printed, for example page 3 for the
        // backwards range.
        EXPECT_EQ(job.status.first(), QStringLiteral("报表1|第 %1 页").arg(c.expected.front()));
        QFile::remove(job.GetLastOutputFile());
    }
}

TEST_F(PrintJobTest, TheJobTakesThePaperSetLast)
{
    // Sizes are in tenths of a millimetre, length then width: 1480 and 2100 give 148 mm by 210 mm.
    ASSERT_TRUE(SetPrinterPaper(3, 1480, 2100));
    CRecordingJob job;
    ASSERT_TRUE(job.PrintDirect(true));
    EXPECT_NEAR(job.paperMillimetres.width(), 210.0, 0.5);
    EXPECT_NEAR(job.paperMillimetres.height(), 148.0, 0.5);

    // The length of a layout, stored downward, gives the same paper.
    ASSERT_TRUE(SetPrinterPaper(3, -1480, 2100));
    CRecordingJob again;
    ASSERT_TRUE(again.PrintDirect(true));
    EXPECT_NEAR(again.paperMillimetres.height(), 148.0, 0.5);
    // Puts the paper back to kind 1 so that later tests do not inherit this paper.
    SetPrinterPaper(1, 0, 0);
}

TEST_F(PrintJobTest, PrintingAgainWhileTheJobPrintsDoesNothing)
{
    CRecordingJob job;
    job.maxPage = 2;
    std::vector<bool> inner;
    // The page loop lets other windows work: a second print command arrives.
    job.onPage = [&](int) { inner.push_back(job.PrintDirect(true)); };
    EXPECT_TRUE(job.PrintDirect(true));
    EXPECT_EQ(inner, (std::vector<bool>{false, false}));
    EXPECT_EQ(job.pages, (std::vector<int>{1, 2}));
    EXPECT_EQ(PdfFiles().size(), 1u) << "one document, no second run";
    EXPECT_FALSE(job.IsPrinting());
}

TEST_F(PrintJobTest, AFailedPageStopsTheDocumentAndSaysSo)
{
    CRecordingJob job;
    job.maxPage = 3;
    job.onPage = [](int page) {
        if (page == 2)
            throw CKvException(QStringLiteral("读取数据失败"));
    };
    EXPECT_FALSE(job.PrintDirect(true));
    EXPECT_EQ(job.pages, (std::vector<int>{1, 2}));
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(sink.Messages()[0].text, QStringLiteral("打印第 2 页时出错，打印已中止！\n读取数据失败"));
    EXPECT_TRUE(PdfFiles().isEmpty()) << "no half document is left behind";
    EXPECT_TRUE(job.GetLastOutputFile().isEmpty());
}

TEST_F(PrintJobTest, ADocumentThatCannotStartPrintsNothingAndSaysSo)
{
    // The program folder is a file: no document can be written there.
    const QString notAFolder = app.FilePath("file");
    QFile file(notAFolder);
    // A plain file stands where the program folder should be, so the job cannot create its
    // document there.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SetAppDirectory(notAFolder);
    CRecordingJob job;
    EXPECT_FALSE(job.PrintDirect(true));
    // Restored straight after the call, before any expectation, so later code writes into the real
    // folder.
    SetAppDirectory(app.Path());
    EXPECT_TRUE(job.pages.empty());
    EXPECT_EQ(sink.Texts(), QStringList{"无法开始打印作业！"});
}

TEST_F(PrintJobTest, AFileThatWasNotWrittenWholeIsToldAsAFailedPrintAndRemoved)
{
    const struct
    {
        const char* name;
        rlim_t room;
    } cases[] = {
        {"nothing written", 0},
        {"cut short", 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.Clear();
        CRecordingJob job;
        job.maxPage = 3;
        bool printed = true;
        {
            // The limit ends with this block, so the checks and removals below run without it;
            // room 0 lets nothing be written, and 1500 bytes cuts the file short.
            CFileSizeLimit full(c.room);
            printed = job.PrintDirect(true);
        }
        EXPECT_FALSE(printed);
        // All three pages still pass through OnPrint, because the short file is found only when
        // the document is finished.
        EXPECT_EQ(job.pages, (std::vector<int>{1, 2, 3}));
        ASSERT_EQ(sink.Messages().size(), 1u);
        EXPECT_EQ(sink.Messages()[0].caption, QStringLiteral("警告"));
        EXPECT_TRUE(sink.Messages()[0].text.startsWith(QStringLiteral("打印失败：没有安装打印机，打印到文件时")))
            << sink.Messages()[0].text.toStdString();
        EXPECT_TRUE(sink.Messages()[0].text.contains(QStringLiteral("报表1_")));
        EXPECT_TRUE(PdfFiles().isEmpty()) << "the file this print made is removed";
        EXPECT_TRUE(job.GetLastOutputFile().isEmpty());
    }
    // A document of many pages meets the full disk part way: the page it
    // stopped at is said with the reason, and no part of it is left.
    {
        sink.Clear();
        CRecordingJob job;
        job.maxPage = 400;
        // Enough on every page that the writer's buffer reaches the disk before the end.
        for (int line = 0; line < 40; ++line)
            job.lines << QStringLiteral("第 %1 行 %2").arg(line).arg(QString(60, u'x'));
        bool printed = true;
        {
            CFileSizeLimit full(1500);
            printed = job.PrintDirect(true);
        }
        EXPECT_FALSE(printed);
        ASSERT_EQ(sink.Messages().size(), 1u);
        const QString text = sink.Messages()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("打印第 "))) << text.toStdString();
        EXPECT_LT(job.pages.size(), 400u) << "the print stopped at the page the disk refused";
        EXPECT_TRUE(text.contains(QStringLiteral("打印到文件时文件没有写入完整")) &&
                    text.contains(QStringLiteral("报表1_")) && text.contains(QStringLiteral("磁盘空间")))
            << text.toStdString();
        EXPECT_TRUE(PdfFiles().isEmpty());
    }
    // With room the same job prints and says where.
    sink.Clear();
    // Runs after the limit is lifted, so the same three-page job now completes and says where its
    // file went.
    CRecordingJob job;
    job.maxPage = 3;
    EXPECT_TRUE(job.PrintDirect(true));
    EXPECT_EQ(PdfPageCount(job.GetLastOutputFile()), 3);
    EXPECT_TRUE(sink.Texts().value(0).startsWith(QStringLiteral("没有安装打印机，已打印到文件：")));
}

} // namespace
