// On a screen that scales by two, one byte of a bitmap is still one device
// pixel, and window geometry and scrolling count device pixels too.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <cstdlib>
#include <vector>

#include "framework/docview/scroll_view.h"
#include "gui_support.h"

namespace {

// Before the application starts: the scale is fixed then.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

constexpr int kSide = 64;

// The gray expected at column x, row y. The largest value is 63 + 3 * 63 = 252, so the cast never
// wraps and no bitmap pixel is 255: white is left to mean background or the cell behind text.
BYTE Byte(int x, int y)
{
    return static_cast<BYTE>(x + 3 * y);
}

// Draws a 64 x 64 top-down gray bitmap with a line of text over it.
class PlaneView : public CScrollView {
public:
    // One buffer holds the header and, right behind it, a colour table of 256 entries, the full
    // range of an 8-bit index. Rows of 64 bytes are already a multiple of four, so they need no
    // padding.
    PlaneView() : m_bits(kSide * kSide), m_info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD))
    {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                m_bits[y * kSide + x] = Byte(x, y);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(m_info.data());
        *h = {sizeof(BITMAPINFOHEADER), kSide, -kSide, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
        auto* table = reinterpret_cast<RGBQUAD*>(m_info.data() + sizeof(BITMAPINFOHEADER));
        // Entry i is gray i, so the byte stored for a pixel is also the gray that gui::Gray reads
        // back from the screen.
        for (int i = 0; i < 256; ++i)
            table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    }
    void OnDraw(CDC* pDC) override
    {
        SetDIBitsToDevice(pDC->m_hDC, 0, 0, kSide, kSide, 0, 0, 0, kSide, m_bits.data(),
                          reinterpret_cast<const BITMAPINFO*>(m_info.data()), DIB_RGB_COLORS);
        if (withText)
            pDC->TextOut(10, 10, "Src", 3);
    }
    bool withText = false;

private:
    std::vector<BYTE> m_bits;
    std::vector<BYTE> m_info;
};

struct ScaledTest : ::testing::Test {
    PlaneView* view = new PlaneView;

    void SetUp() override
    {
        ASSERT_TRUE(kScaled);
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_VISIBLE, {0, 0, 200, 160}, nullptr, 0));
        view->SetScrollSizes(MM_TEXT, SIZE{300, 100});
        ASSERT_TRUE(gui::ShowAndWait(*view));
        // Without this check, a run in which the scale did not take effect would compare at one to
        // one and prove nothing about scaling.
        ASSERT_EQ(gui::WidgetOf(*view)->devicePixelRatio(), 2.0);
    }
    void TearDown() override { view->DestroyWindow(); }
};

}  // namespace

TEST_F(ScaledTest, OneByteIsOneDevicePixel)
{
    const QImage shown = gui::Render(*view);
    RECT rc;
    view->GetClientRect(&rc);
    EXPECT_EQ(shown.width(), rc.right);
    EXPECT_EQ(shown.height(), rc.bottom);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            ASSERT_EQ(gui::Gray(shown, x, y), Byte(x, y)) << x << "," << y;
    EXPECT_EQ(gui::Gray(shown, kSide, 0), 255) << "background past the bitmap";
    EXPECT_EQ(gui::Gray(shown, 0, kSide), 255);
}

TEST_F(ScaledTest, GeometryAndScrollingCountDevicePixels)
{
    RECT rc;
    view->GetClientRect(&rc);
    // 200 wide for an area 300 wide: a horizontal bar, which 100 rows do not need.
    EXPECT_TRUE(gui::ScrollAreaOf(*view)->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(gui::ScrollAreaOf(*view)->verticalScrollBar()->isVisible());
    EXPECT_EQ(rc.right, 200);
    view->ScrollToPosition({10, 0});
    EXPECT_EQ(view->GetScrollPosition().x, 10);
    const QImage shown = gui::Render(*view);
    // Scrolled by 10, column 0 of the window shows bitmap column 10, and column 53 shows 63, the
    // bitmap's last. Column 54 is already background.
    EXPECT_EQ(gui::Gray(shown, 0, 5), Byte(10, 5));
    EXPECT_EQ(gui::Gray(shown, 53, 5), Byte(63, 5));
    EXPECT_EQ(gui::Gray(shown, 54, 5), 255);
}

TEST_F(ScaledTest, TextReadsAsLargeAsTheSystemsText)
{
    view->withText = true;
    const QImage shown = gui::Render(*view);
    QRect cell;
    // Only the bitmap's own square is searched, because the background beyond it is white too and
    // would be taken for the text cell. Text reaching past column 63 is cut off there, which
    // leaves the checked corner and height as they are.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)  // the bitmap holds no white
            if (shown.pixel(x, y) == qRgb(255, 255, 255))
                cell |= QRect(x, y, 1, 1);
    EXPECT_EQ(cell.topLeft(), QPoint(10, 10));
    // Font metrics count unscaled pixels, hence the factor of two; the two pixels either way leave
    // room for rounding.
    const int systemHeight = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).height();
    EXPECT_GE(cell.height(), systemHeight * 2 - 2) << "in device pixels, twice the unscaled height";
    EXPECT_LE(cell.height(), systemHeight * 2 + 2);
}
