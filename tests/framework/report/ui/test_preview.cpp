/*
 * Tests the print preview dialog and its view. It first checks the pure arithmetic of screen page
 * size, fit ratio and zoom ratio, then drives the dialog by clicking its buttons by control id.
 * CPagesJob is a job that draws nothing but counts OnPrint calls and optionally sets a maximum
 * page, so paging and zoom can be checked without content. The receipt tests run the dialog
 * modally under CModalScript with a database-backed CReceiptDocument filled by FillSampleSale, and
 * count the pages of the PDF it prints. The last test uses BetweenPagesOf to open and close a
 * second preview while a print is running.
 */
#include "CKvDC.h"
#include "CKvPreviewView.h"
#include "CPrintInfo.h"
#include "CPrintJob.h"
#include "CPrintPreviewDlg.h"
#include "CReceiptDocument.h"
#include "CScreenMetrics.h"
#include "KvFreshDatabase.h"
#include "KvModalScript.h"
#include "KvPrintTestUtil.h"
#include "KvPrinterPaper.h"

#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// A job of a given number of pages (none set: the job never sets its count).
class CPagesJob : public CPrintJob
{
public:
    explicit CPagesJob(int pages) : m_pages(pages) {}
    bool OnPreparePrinting(CPrintInfo& info) override { return DoPreparePrinting(info); }
    void OnBeginPrinting(CKvDC& dc, CPrintInfo& info) override
    {
        CPrintJob::OnBeginPrinting(dc, info);
        // Only a positive count is applied. A job built with 0 never sets its maximum, and the
        // paging test expects it to show as one page.
        if (m_pages > 0)
            info.SetMaxPage(m_pages);
    }
    void OnPrint(CKvDC& dc, CPrintInfo& info) override
    {
        // Counts every page that is rendered, so tests can tell that painting really reached the
        // job.
        ++m_drawn;
        CPrintJob::OnPrint(dc, info);
    }
    // Draws nothing; the tests look only at page numbers, zoom state and call counts.
    void Draw(CKvDC&) override {}
    int m_drawn = 0;

private:
    int m_pages;
};

// A failed ASSERT here returns only from this helper, so the calling test carries on after it.
void Click(CPrintPreviewDlg& dlg, int id)
{
    auto* button = dlg.findChild<QPushButton*>(CKvDialog::ControlName(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

class PreviewTest : public ::testing::Test
{
protected:
    CRecordingMessageSink sink;
    CTempAppDirectory app;
};

TEST(PreviewArithmetic, PageSizeFitAndZoomRatios)
{
    // An A4 sheet at 600 pixels per inch on a screen of 96, rounded to the nearest.
    EXPECT_EQ(CKvPreviewView::ScreenPageSize(QSize(4960, 7016), 96, 96, 600, 600), QSize(794, 1123));

    // The width limits when the page scaled to the window's height is too wide.
    EXPECT_EQ(CKvPreviewView::CalcScaleRatio(QSize(500, 1000), QSize(794, 1123)), (KvRatio{500, 794}));
    // With a 1000x500 window the height limits: 500/1123 keeps the page's height inside the
    // window, whereas 1000/794 would overflow it.
    EXPECT_EQ(CKvPreviewView::CalcScaleRatio(QSize(1000, 500), QSize(794, 1123)), (KvRatio{500, 1123}));

    // Worked through: a fit of 500:1123 in state 1 gives (500 + 1123) / 2 = 811 by integer
    // division. A fit of 1200:1000 gives (3600 - 1000) / 2 = 1300 in state 1 and 2400 - 1000 =
    // 1400 in state 2. A fit of exactly 1:1 stays 1000:1000.
    const struct
    {
        int state;
        KvRatio fit;
        KvRatio expected;
    } cases[] = {
        {0, {500, 1123}, {500, 1123}},   {1, {500, 1123}, {811, 1123}},   // (n + d) / 2 below 1 : 1
        {2, {500, 1123}, {1, 1}},        {1, {1200, 1000}, {1300, 1000}}, // (3n - d) / 2 above 1 : 1
        {2, {1200, 1000}, {1400, 1000}},                                  // (2n - d) : d
        {2, {1000, 1000}, {1000, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(CKvPreviewView::ZoomRatio(c.state, c.fit), c.expected);
    }
}

TEST_F(PreviewTest, ZoomGoesThroughThreeStatesAndKeepsThePage)
{
    CPagesJob job(3);
    CPrintPreviewDlg dlg;
    dlg.SetPrintJob(&job);
    dlg.EnsureInitialised();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("打印预览"));
    CKvPreviewView* view = dlg.GetView();
    ASSERT_NE(view, nullptr);
    // The view fills the dialog below a strip 40 pixels high.
    EXPECT_EQ(view->geometry(), QRect(0, 40, dlg.width(), dlg.height() - 40));
    EXPECT_EQ(view->GetZoomState(), 0);

    // Moving to page 2 before zooming lets the loop check that zooming keeps the current page.
    Click(dlg, 1082);
    EXPECT_EQ(view->GetCurrentPage(), 2);
    Click(dlg, 1080); // zoom out at state 0: nothing
    EXPECT_EQ(view->GetZoomState(), 0);
    const QRect whole = view->GetPageInfo().rectScreen;

    // The third zoom-in stays at 2, so the state is capped there. The paging scroll bar is hidden
    // in every zoomed state.
    const int expectedStates[] = {1, 2, 2};
    for (int expected : expectedStates) {
        Click(dlg, 1079);
        EXPECT_EQ(view->GetZoomState(), expected);
        EXPECT_EQ(view->GetCurrentPage(), 2);
        EXPECT_FALSE(view->HasPagingScrollBar());
    }
    EXPECT_EQ(view->GetPageInfo().sizeScale, CKvPreviewView::ZoomRatio(2, view->GetPageInfo().sizeZoomOutRatio));
    EXPECT_GT(view->GetPageInfo().rectScreen.width(), whole.width());
    EXPECT_EQ(view->GetPageInfo().rectScreen.topLeft(), QPoint(8, 8));

    // Two zoom-outs return to state 0, which restores the whole-page rectangle and the paging bar,
    // whose value still shows page 2.
    Click(dlg, 1080);
    Click(dlg, 1080);
    EXPECT_EQ(view->GetZoomState(), 0);
    EXPECT_EQ(view->GetPageInfo().rectScreen, whole);
    EXPECT_TRUE(view->HasPagingScrollBar());
    EXPECT_EQ(view->verticalScrollBar()->value(), 2);
}

TEST_F(PreviewTest, PagingStaysInsideTheDocument)
{
    const struct
    {
        const char* name;
        int pages;
        int lastPage;
        bool pagingBar;
    } cases[] = {
        {"one page", 1, 1, false},
        {"three pages", 3, 3, true},
        {"no page count: one page", 0, 1, false},
    };
    // The case with 0 pages has a job that never sets its count; it still ends on page 1 with no
    // paging bar.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPagesJob job(c.pages);
        CPrintPreviewDlg dlg;
        dlg.SetPrintJob(&job);
        dlg.EnsureInitialised();
        CKvPreviewView* view = dlg.GetView();
        EXPECT_EQ(view->HasPagingScrollBar(), c.pagingBar);
        EXPECT_EQ(view->verticalScrollBarPolicy(), c.pagingBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        Click(dlg, 1081);
        EXPECT_EQ(view->GetCurrentPage(), 1) << "no page before the first";
        // Five clicks go past every case's last page, so the clamp at the end is always reached.
        for (int i = 0; i < 5; ++i) {
            Click(dlg, 1082);
            view->grab(); // paints: a page beyond the document's end goes back
        }
        EXPECT_EQ(view->GetCurrentPage(), c.lastPage) << "no page after the last";
        view->grab();
        // A positive count shows that the grab actually painted through OnPrint.
        EXPECT_GT(job.m_drawn, 0);
    }
}

TEST_F(PreviewTest, TheScrollBarTurnsThePagesInTheWholePageView)
{
    CPagesJob job(25);
    CPrintPreviewDlg dlg;
    dlg.SetPrintJob(&job);
    dlg.EnsureInitialised();
    CKvPreviewView* view = dlg.GetView();
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 25);
    EXPECT_EQ(bar->pageStep(), 3); // (25 - 1 + 9) / 10
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->GetCurrentPage(), 2);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step of 3 from page 2 lands on page 5.
    EXPECT_EQ(view->GetCurrentPage(), 5);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view->GetCurrentPage(), 25);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view->GetCurrentPage(), 1);
}

class ReceiptPreviewTest : public FreshDatabaseTest
{
};

TEST_F(ReceiptPreviewTest, AReceiptPrintsFromThePreviewWhichStaysOpen)
{
    SetPrinterPaper(3, 1480, 2100);
    CReceiptDocument doc(db());
    // Two copies give a scroll maximum of 2 and two PDF pages, one receipt per page.
    FillSampleSale(doc, 2);
    CPrintPreviewDlg dlg;
    dlg.SetPrintJob(&doc);

    CModalScript script;
    script.Then([&](QWidget* shown) {
        EXPECT_EQ(shown, &dlg);
        EXPECT_TRUE(dlg.GetView()->HasPagingScrollBar());
        EXPECT_EQ(dlg.GetView()->verticalScrollBar()->maximum(), 2);
        Click(dlg, 1082);
        const QImage second = dlg.GetView()->grab().toImage();
        EXPECT_FALSE(second.isNull());
        Click(dlg, 1078); // print: the preview stays open
        EXPECT_TRUE(dlg.isVisible());
        // Printing wrote exactly one PDF while the preview stayed open.
        EXPECT_EQ(PdfFiles().size(), 1u);
        Click(dlg, 1001);
    });
    // The close click at the end of the script ends the modal loop with IDCANCEL.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(PdfPageCount(doc.GetLastOutputFile()), 2);
    EXPECT_EQ(sink.Messages().size(), 1u) << "where the PDF went";
}

// A print from the preview lets other windows work between its pages: a
// second preview of the same receipts opens and closes meanwhile, and the
// print still prints every receipt.
TEST_F(ReceiptPreviewTest, ASecondPreviewClosedDuringAPrintLeavesThePrintWhole)
{
    SetPrinterPaper(3, 1480, 2100);
    CReceiptDocument doc(db());
    FillSampleSale(doc, 4);
    // A full begin and end of printing outside any preview records how many items the document
    // lays out for four copies. The count is compared at the end to show that the interrupted
    // print left the same item list.
    const size_t items = [&] {
        CPrintInfo info;
        EXPECT_TRUE(doc.OnPreparePrinting(info));
        CKvDC dc(nullptr, KvPageMetrics::Of(*info.m_printer));
        doc.OnBeginPrinting(dc, info);
        doc.OnEndPrinting(dc, info);
        return doc.Items().size();
    }();
    CPrintPreviewDlg first;
    first.SetPrintJob(&doc);
    bool secondShown = false;

    CModalScript script;
    script.Then([&](QWidget*) {
        // At the first page boundary the first preview is closed, and the second preview runs
        // modally inside the print loop; its appearance triggers the script's second step.
        BetweenPagesOf(doc, [&] {
            Click(first, 1001);
            CPrintPreviewDlg second;
            second.SetPrintJob(&doc);
            second.DoModal();
        });
        // The print runs outside the script's own step, which answers the
        // second preview meanwhile.
        QTimer::singleShot(0, [&] { Click(first, 1078); });
    });
    script.Then([&](QWidget* shown) {
        secondShown = true;
        EXPECT_EQ(qobject_cast<CPrintPreviewDlg*>(shown)->GetPrintJob(), &doc);
        // The grab makes the second preview paint the same job while the first print is still
        // partway through.
        shown->grab(); // the second preview draws the job too
        Click(*qobject_cast<CPrintPreviewDlg*>(shown), 1001);
    });
    EXPECT_EQ(first.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Exhausted());
    EXPECT_TRUE(secondShown);
    // Four copies must give four PDF pages even though the second preview drew the job in the
    // middle of the print.
    EXPECT_EQ(PdfPageCount(doc.GetLastOutputFile()), 4);
    EXPECT_EQ(doc.Items().size(), items);
}

} // namespace
