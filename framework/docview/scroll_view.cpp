/*
 * Scrolls a drawing larger than its window, using a Qt scroll area whose bars count device pixels.
 * SetScrollSizes keeps the sizes in the view and passes them to the widget, which decides what
 * bars show and how far they run; sizes set before the widget exists reach it in CreateWidget.
 * Moving a bar repaints the viewport, and that paint calls OnPrepareDC, which shifts the origin by
 * the bars' values. The scroll position is held in the bars alone.
 */
#include "framework/docview/scroll_view.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "framework/docview/view_private.h"
#include "framework/drawing/dc.h"
#include "framework/windows/wnd_private.h"

IMPLEMENT_DYNAMIC(CScrollView, CView)

const SIZE CScrollView::sizeDefault = {0, 0};

namespace {

using framework::ToDevice;

// The scroll bars count device pixels, as the view's drawing does.
class ScrollViewWidget : public framework::Hosted<QAbstractScrollArea> {
public:
    explicit ScrollViewWidget(QWidget* parent) : Hosted(parent)
    {
        framework::SetViewBackground(*viewport());
        setFrameShape(QFrame::NoFrame);
    }

    void SetSizes(SIZE total, SIZE page, SIZE line)
    {
        m_total = total;
        m_page = page;
        m_line = line;
        UpdateBars();
    }

    QPoint Position() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

    // The bars clamp each value to their range, and a value that changes brings the repaint
    // through scrollContentsBy.
    void ScrollTo(QPoint pt)
    {
        horizontalScrollBar()->setValue(pt.x());
        verticalScrollBar()->setValue(pt.y());
    }

protected:
    // Qt delivers the viewport's paint events here, so the painter must be opened on the viewport,
    // not on this widget.
    void paintEvent(QPaintEvent*) override
    {
        if (owner)
            framework::PaintView(static_cast<CView&>(*owner), *viewport());
    }

    // Receives the viewport's resizes too.
    void resizeEvent(QResizeEvent*) override { UpdateBars(); }

    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    // A bar shows exactly when the window, less the other bar where that one
    // shows, is smaller than the area in its direction.
    void UpdateBars()
    {
        // Changing a bar's policy lays the area out again and can resize the viewport, which leads
        // back here through resizeEvent; the flag stops that recursion.
        if (m_updating)
            return;
        m_updating = true;
        // Measured without regard to the bars showing now, so the choice below cannot flip back
        // and forth with its own result.
        const QRect inside = contentsRect().marginsRemoved(viewportMargins());
        const int width = ToDevice(inside.width(), this);
        const int height = ToDevice(inside.height(), this);
        const int bar = ToDevice(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), this);
        bool horizontal = m_total.cx > width;
        bool vertical = m_total.cy > height;
        // One bar takes room from the other direction. With a 500 x 300 area, a 400 x 310 window
        // and 16-pixel bars, only the width overflows at first; then 300 > 310 - 16 turns on the
        // vertical bar too.
        if (horizontal && !vertical)
            vertical = m_total.cy > height - bar;
        if (vertical && !horizontal)
            horizontal = m_total.cx > width - bar;
        setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);

        const int clientWidth = width - (vertical ? bar : 0);
        const int clientHeight = height - (horizontal ? bar : 0);
        SetBar(*horizontalScrollBar(), m_total.cx, clientWidth, m_page.cx, m_line.cx);
        SetBar(*verticalScrollBar(), m_total.cy, clientHeight, m_page.cy, m_line.cy);
        m_updating = false;
    }

    // A page or line of 0 selects the default: a client of 384 gives a page of 384 and a line of
    // 38. The floors of 1 keep both steps usable in a tiny window. Narrowing the range also pulls
    // the current value back inside it.
    static void SetBar(QScrollBar& bar, int total, int client, int page, int line)
    {
        const int visible = std::max(client, 1);
        const int pageStep = page > 0 ? page : visible;
        bar.setRange(0, std::max(0, total - client));
        bar.setPageStep(pageStep);
        bar.setSingleStep(line > 0 ? line : std::max(1, pageStep / 10));
    }

    SIZE m_total{0, 0};
    SIZE m_page{0, 0};
    SIZE m_line{0, 0};
    bool m_updating = false;
};

ScrollViewWidget* AreaOf(const CWnd* wnd)
{
    return static_cast<ScrollViewWidget*>(framework::WndAccess::Widget(wnd));
}

}  // namespace

const AFX_MSGMAP* CScrollView::GetThisMessageMap()
{
    return msgmap::Table<CScrollView, CView>();
}

CScrollView::CScrollView() = default;

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = {std::max<LONG>(0, sizeTotal.cx), std::max<LONG>(0, sizeTotal.cy)};
    m_pageLog = {std::max<LONG>(0, sizePage.cx), std::max<LONG>(0, sizePage.cy)};
    m_lineLog = {std::max<LONG>(0, sizeLine.cx), std::max<LONG>(0, sizeLine.cy)};
    ApplySizes();
    Invalidate(TRUE);
}

void CScrollView::ApplySizes()
{
    if (ScrollViewWidget* area = AreaOf(this))
        area->SetSizes(m_totalLog, m_pageLog, m_lineLog);
}

POINT CScrollView::GetScrollPosition() const
{
    const ScrollViewWidget* area = AreaOf(this);
    if (!area)
        return {0, 0};
    const QPoint pos = area->Position();
    return {pos.x(), pos.y()};
}

void CScrollView::ScrollToPosition(POINT pt)
{
    if (ScrollViewWidget* area = AreaOf(this))
        area->ScrollTo({pt.x, pt.y});
}

void CScrollView::OnPrepareDC(CDC* pDC)
{
    CView::OnPrepareDC(pDC);
    const POINT pos = GetScrollPosition();
    // Scrolled to (30, 50), the origin becomes (-30, -50), so logical (30, 50) lands on the
    // viewport's top-left pixel.
    pDC->SetViewportOrg(-pos.x, -pos.y);
}

QWidget* CScrollView::CreateWidget(QWidget* pParent)
{
    auto* area = new ScrollViewWidget(pParent);
    area->SetSizes(m_totalLog, m_pageLog, m_lineLog);
    return area;
}

QWidget* CScrollView::ClientWidget() const
{
    return AreaOf(this)->viewport();
}
