/*
 * Opens a scroll view over a 400 by 300 area at chosen window sizes and checks its scroll bars,
 * client size, scroll limits and drawing origin. Each test calls Open first, since the helpers
 * reach the bars and the client area through the view it creates. Scroll positions are read back
 * directly, but the drawing origin is known only after a render has made the view paint. Expected
 * sizes are worked out from the style's bar thickness, so they hold whatever style is in use.
 */
#include <gtest/gtest.h>

#include <QStyle>

#include "framework/docview/scroll_view.h"
#include "gui_support.h"

namespace {

// Records the origin that each paint's device context was given.
class OriginView : public CScrollView {
public:
    void OnDraw(CDC* pDC) override { origin = pDC->GetViewportOrg(); }
    // Scrolling gives origins of zero or less, so this starting value cannot pass for the result
    // of a paint.
    POINT origin{1, 1};
};

constexpr SIZE kTotal{400, 300};

struct ScrollViewTest : ::testing::Test {
    OriginView* view = nullptr;

    void Open(int cx, int cy)
    {
        view = new OriginView;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_VISIBLE, {0, 0, cx, cy}, nullptr, 0));
        view->SetScrollSizes(MM_TEXT, kTotal);
        ASSERT_TRUE(gui::ShowAndWait(*view));
    }
    void Close()
    {
        // TearDown closes again after a test that closed its own views, so the pointer is cleared
        // and a second call does nothing.
        if (view)
            view->DestroyWindow();  // deletes the view
        view = nullptr;
    }
    void TearDown() override { Close(); }

    QScrollBar& Horizontal() { return *gui::ScrollAreaOf(*view)->horizontalScrollBar(); }
    QScrollBar& Vertical() { return *gui::ScrollAreaOf(*view)->verticalScrollBar(); }
    static int Bar() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }
    SIZE Client()
    {
        RECT rc;
        view->GetClientRect(&rc);
        return {rc.right, rc.bottom};
    }
};

}  // namespace

TEST_F(ScrollViewTest, BarsShowExactlyWhereTheWindowIsSmallerThanTheArea)
{
    struct Case {
        int cx, cy;
        bool horizontal, vertical;
    };
    // Half a bar is too little to make up for a whole one. With bars of 16, a window of 408 by 299
    // needs the vertical bar for its height; that leaves 408 - 16 = 392 columns for an area of
    // 400, so the horizontal bar appears too.
    const int half = Bar() / 2;
    const Case cases[] = {
        {400, 300, false, false},
        {600, 500, false, false},
        {399, 500, true, false},
        {600, 299, false, true},
        {399, 299, true, true},
        // One bar takes so much room that the other is needed too.
        {400 + half, 299, true, true},
        {399, 300 + half, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "x" << c.cy);
        Open(c.cx, c.cy);
        EXPECT_EQ(Horizontal().isVisible(), c.horizontal);
        EXPECT_EQ(Vertical().isVisible(), c.vertical);
        const SIZE client = Client();
        EXPECT_EQ(client.cx, c.cx - (c.vertical ? Bar() : 0)) << "bars are not client area";
        EXPECT_EQ(client.cy, c.cy - (c.horizontal ? Bar() : 0));
        // The far corner of the area can be scrolled to the client's corner, no further.
        view->ScrollToPosition({5000, 5000});
        const POINT far = view->GetScrollPosition();
        // With bars of 16, the 399 by 299 window has a client area of 383 by 283, so the furthest
        // position is 17, 17. Where the whole area fits, the difference is zero or negative and
        // the position stays at 0.
        EXPECT_EQ(far.x, std::max<LONG>(0, kTotal.cx - client.cx));
        EXPECT_EQ(far.y, std::max<LONG>(0, kTotal.cy - client.cy));
        Close();
    }
}

TEST_F(ScrollViewTest, DrawingOriginIsTheAreasTopLeftCorner)
{
    Open(200, 150);
    gui::Render(*view);
    EXPECT_EQ(view->origin.x, 0);
    EXPECT_EQ(view->origin.y, 0);
    view->ScrollToPosition({30, 20});
    gui::Render(*view);
    // The origin is the scroll position negated: area point 30, 20 then lands on the client's top
    // left corner.
    EXPECT_EQ(view->origin.x, -30);
    EXPECT_EQ(view->origin.y, -20);
}

TEST_F(ScrollViewTest, ResizingShowsAndHidesTheBars)
{
    Open(200, 150);
    view->ScrollToPosition({50, 50});
    ASSERT_TRUE(Horizontal().isVisible() && Vertical().isVisible());
    view->SetWindowPos(nullptr, 0, 0, 600, 500, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_FALSE(Horizontal().isVisible());
    EXPECT_FALSE(Vertical().isVisible());
    EXPECT_EQ(view->GetScrollPosition().x, 0) << "all of the area is in view again";
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    // Only the height is short now: 200 rows for 300. The vertical bar takes its width from 600
    // columns, which still leaves more than the 400 needed.
    view->SetWindowPos(nullptr, 0, 0, 600, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_FALSE(Horizontal().isVisible());
    EXPECT_TRUE(Vertical().isVisible());
}

TEST_F(ScrollViewTest, PageAndLineStepsDefaultToTheVisiblePart)
{
    Open(200, 150);
    const SIZE client = Client();
    EXPECT_EQ(Horizontal().pageStep(), client.cx);
    EXPECT_EQ(Vertical().pageStep(), client.cy);
    EXPECT_EQ(Horizontal().singleStep(), client.cx / 10);
    // Page and line sizes given explicitly replace the defaults taken from the client area, each
    // axis using its own member: 50 across for the page, 4 down for the line.
    view->SetScrollSizes(MM_TEXT, kTotal, SIZE{50, 40}, SIZE{5, 4});
    EXPECT_EQ(Horizontal().pageStep(), 50);
    EXPECT_EQ(Vertical().singleStep(), 4);
}
