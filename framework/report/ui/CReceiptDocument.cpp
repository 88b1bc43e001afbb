#include "CReceiptDocument.h"

#include "CKvDC.h"
#include "CLayoutItem.h"
#include "CPrintInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Half a point in 0.01 mm, rounded up.
constexpr int kHalfPoint = 18;

} // namespace

CReceiptDocument::CReceiptDocument(CAdoConnection& localDb, QWidget* owner) : CPrintJob(owner), m_db(localDb) {}

void CReceiptDocument::SetReceiptCount(int n)
{
    m_values.SetReceiptCount(n);
    m_pageCount = m_values.GetReceiptCount();
}

bool CReceiptDocument::OnPreparePrinting(CPrintInfo& info)
{
    return DoPreparePrinting(info);
}

void CReceiptDocument::BuildItems()
{
    m_items.clear();
    m_copyItems.clear();
    m_copyStep = 0;
    const int copies = m_values.GetReceiptCount();
    if (copies < 1)
        return;
    int pageWidth = 0;
    int pageLength = 0;
    LoadReportPageSize(m_db, ReceiptLayoutId, pageWidth, pageLength);

    // Built fields, texts, lines; each new item goes to the head of the list,
    // so lines are drawn first and the fields last, over them.
    std::vector<std::unique_ptr<CLayoutItem>> built;
    std::vector<int> copyOf; // the copy of each built item
    const auto place = [&](CLayoutItem& item, int left, int top, int right, int bottom, int copy) {
        copyOf.push_back(copy);
        item.m_left = left;
        item.m_right = right;
        item.m_top = top + copy * pageLength;
        item.m_bottom = bottom + copy * pageLength;
    };
    const std::vector<KvFieldRow> fields = LoadReportFields(m_db, ReceiptLayoutId);
    for (int k = 0; k < copies; ++k) {
        for (const KvFieldRow& row : fields) {
            auto item = std::make_unique<CFieldItem>();
            place(*item, row.left, row.top, row.right, row.bottom, k);
            item->m_caption = row.caption;
            item->m_fieldType = row.fieldType;
            item->m_rankNo = row.rankNo;
            item->m_priceNo = row.priceNo;
            item->m_monthNo = row.monthNo;
            item->m_meterNo = row.meterNo;
            item->m_bkMode = row.bkMode;
            item->m_height = row.height;
            item->m_font = row.font;
            item->m_text = m_values.FieldText(k, row);
            built.push_back(std::move(item));
        }
    }
    const std::vector<KvTextRow> texts = LoadReportTexts(m_db, ReceiptLayoutId);
    for (int k = 0; k < copies; ++k) {
        for (const KvTextRow& row : texts) {
            auto item = std::make_unique<CTextItem>();
            place(*item, row.left, row.top, row.right, row.bottom, k);
            item->m_bkMode = row.bkMode;
            item->m_height = row.height;
            item->m_text = row.text;
            item->m_font = row.font;
            built.push_back(std::move(item));
        }
    }
    const std::vector<KvLineRow> lines = LoadReportLines(m_db, ReceiptLayoutId);
    for (int k = 0; k < copies; ++k) {
        for (const KvLineRow& row : lines) {
            auto item = std::make_unique<CLineItem>();
            place(*item, row.left, row.top, row.right, row.bottom, k);
            item->m_width = row.lineWidth;
            item->m_kind = row.lineType;
            built.push_back(std::move(item));
        }
    }
    std::reverse(built.begin(), built.end());
    std::reverse(copyOf.begin(), copyOf.end());
    m_items = std::move(built);
    m_copyStep = pageLength;
    m_copyItems.assign(copies, {});
    for (size_t i = 0; i < copyOf.size(); ++i)
        m_copyItems[copyOf[i]].push_back(i);
}

std::pair<int, int> CReceiptDocument::CopiesOnSheet(const CKvDC& dc) const
{
    const int copies = static_cast<int>(m_copyItems.size());
    if (!dc.IsPrinting() || m_copyStep == 0 || copies < 1)
        return {0, copies - 1};
    // Every copy is the first one m_copyStep lower per copy: the rows the
    // first copy's items reach, moved, tell which copies the sheet shows.
    if (m_copyItems.front().empty())
        return {0, -1};
    KvVerticalSpan reach{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    for (size_t i : m_copyItems.front()) {
        const KvVerticalSpan span = m_items[i]->Reach(dc);
        reach.bottom = std::min(reach.bottom, span.bottom);
        reach.top = std::max(reach.top, span.top);
    }
    // The sheet, from its top edge to its bottom edge, with a millimetre to spare.
    const int offsetY = dc.GetDeviceCaps(PHYSICALOFFSETY);
    const double sheetTop = dc.DPtoLP(QPoint(0, -offsetY)).y() + 100;
    const double sheetBottom = dc.DPtoLP(QPoint(0, dc.GetDeviceCaps(PHYSICALHEIGHT) - offsetY)).y() - 100;
    // Copy k reaches the sheet when reach.bottom + k * step <= sheetTop and
    // reach.top + k * step >= sheetBottom.
    const double a = (sheetTop - reach.bottom) / m_copyStep;
    const double b = (sheetBottom - reach.top) / m_copyStep;
    const double first = std::max(0.0, std::ceil(std::min(a, b)));
    const double last = std::min(double(copies - 1), std::floor(std::max(a, b)));
    if (last < first)
        return {0, -1};
    return {static_cast<int>(first), static_cast<int>(last)};
}

void CReceiptDocument::OnBeginPrinting(CKvDC& dc, CPrintInfo& info)
{
    CPrintJob::OnBeginPrinting(dc, info);
    dc.SetMapMode(MM_HIMETRIC);
    // The unprintable edge of the printer, as lengths.
    const int ox = dc.DeviceToLogicalX(dc.GetDeviceCaps(PHYSICALOFFSETX));
    const int oy = dc.DeviceToLogicalY(dc.GetDeviceCaps(PHYSICALOFFSETY));
    m_topMargin = m_leftMargin = m_rightMargin = m_bottomMargin = 0;
    info.SetMaxPage(m_values.GetReceiptCount());

    BuildItems();
    // Stored positions are measured from the paper's edge, the printer draws
    // from its printable corner; the receipt also sits 3 mm up and left.
    for (const auto& item : m_items)
        item->Offset(-(300 + ox), 300 + oy);
}

void CReceiptDocument::OnPrepareDC(CKvDC& dc, CPrintInfo& info)
{
    CPrintJob::OnPrepareDC(dc, info);
    if (!dc.IsPrinting())
        return;
    dc.SetMapMode(MM_HIMETRIC);
    // Page p shows the stretch of the drawing p - 1 paper lengths down. The
    // receipt printers set the paper to the layout's length, which a printer
    // keeping its paper in whole points makes up to half a point longer (148
    // mm is 420 pt, 148.17 mm): stepping by that would move every receipt
    // further up its sheet, 0.17 mm a page. The layout's length is the step.
    int length = dc.DeviceToLogicalY(dc.GetDeviceCaps(PHYSICALHEIGHT));
    const int layoutLength = std::abs(m_copyStep);
    if (layoutLength > 0 && std::abs(length - layoutLength) <= kHalfPoint)
        length = layoutLength;
    dc.SetWindowOrg(0, -(info.m_nCurPage - 1) * length);
}

void CReceiptDocument::Draw(CKvDC& dc)
{
    dc.SetMapMode(MM_HIMETRIC);
    // Only the copies the page shows: drawing the others, off the sheet, would
    // make every page cost as much as the whole document.
    const auto [first, last] = CopiesOnSheet(dc);
    if (first == 0 && last == static_cast<int>(m_copyItems.size()) - 1) {
        for (const auto& item : m_items)
            item->Draw(dc);
        return;
    }
    std::vector<size_t> shown;
    for (int copy = first; copy <= last; ++copy)
        shown.insert(shown.end(), m_copyItems[copy].begin(), m_copyItems[copy].end());
    std::sort(shown.begin(), shown.end()); // in the drawing order of the whole document
    for (size_t i : shown)
        m_items[i]->Draw(dc);
}

void CReceiptDocument::OnEndPrinting(CKvDC& dc, CPrintInfo& info)
{
    CPrintJob::OnEndPrinting(dc, info);
    ReleaseGraphics();
}
