/*
 * Opens real windows on a document and compares what they paint, pixel by pixel, with images drawn
 * without the views. Bytes go from the document's planes through a view's OnDraw into a QImage,
 * while Expected draws the same plane and text straight onto a device context. ViewsTest holds the
 * document and the list of open windows, and destroys those windows before the document goes. A
 * result view needs its initial update before it paints, and a source view needs a plane bound to
 * it. Probe adds a paint count and a look at the bitmap header to either kind.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "core/quorvex_doc.h"
#include "display/mini_view.h"
#include "display/quorvex_view.h"
#include "framework/objects/create_context.h"
#include "gui_support.h"
#include "res/resource.h"

namespace {

// Width and height of a new document's planes; the byte at a row and column is at row * kSide +
// column.
constexpr int kSide = 1024;

// A view of the program's that also counts its paints and shows its header.
template <class View>
class Probe : public View {
public:
    void OnDraw(CDC* pDC) override
    {
        ++draws;
        View::OnDraw(pDC);
    }
    // The base class depends on the template parameter, so the member is found only through
    // this->.
    const BITMAPINFO* Header() const { return this->m_pBmi; }
    int draws = 0;
};

using ResultView = Probe<CQuorvexView>;
using SourceView = Probe<CMiniView>;

std::string TimeText(double seconds)
{
    // Seconds become milliseconds with three decimals: 0.125 gives "Time = 125.000ms".
    CString s;
    s.Format("Time = %.3fms", seconds * 1000.0);
    return s.str();
}

// How a plane with a line of text over it looks, built independently of the
// views: a gray bitmap at logical (0, 0), the text at (10, 10).
QImage Expected(const BYTE* plane, const std::string& text, QSize client, QPoint scroll = {0, 0})
{
    // BITMAPINFO declares room for a single colour, so the header and the full table share one
    // buffer of 40 + 256 * 4 = 1064 bytes, with the table straight after the header.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    // The negative height makes the plane's first row the top one; a positive height would turn
    // the picture upside down.
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    *h = {sizeof(BITMAPINFOHEADER), kSide, -kSide, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    // Entry i is gray level i, so a plane byte is shown as its own value.
    for (int i = 0; i < 256; ++i)
        table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    // Scrolling moves the origin the other way: with a scroll of (5, 3) the image starts at (-5,
    // -3), and its pixel (5, 3) lands in the client's corner.
    return gui::Drawn(client, -scroll, [&](CDC& dc) {
        SetDIBitsToDevice(dc.m_hDC, 0, 0, kSide, kSide, 0, 0, 0, kSide, plane,
                          reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
        dc.TextOut(10, 10, text.c_str(), static_cast<int>(text.size()));
    });
}

QSize ClientSize(const CWnd& wnd)
{
    RECT rc;
    wnd.GetClientRect(&rc);
    return {rc.right, rc.bottom};
}

class ViewsTest : public ::testing::Test {
protected:
    // Source views point into this document's planes, so it must outlive them. It does, because
    // TearDown runs before the fixture's members are destroyed.
    CQuorvexDoc doc;

    // Opens a top-level window of cx x cy pixels with a new view of the document.
    template <class View>
    View* Open(int cx = 1100, int cy = 1100, bool initialUpdate = true)
    {
        CCreateContext context;
        context.m_pCurrentDoc = &doc;
        // As in MFC, a view with a window goes when that window is destroyed, so callers close it
        // and do not delete it.
        auto* view = new View;
        EXPECT_TRUE(view->Create(nullptr, nullptr, WS_VISIBLE, {0, 0, cx, cy}, nullptr, 0, &context));
        if (initialUpdate)
            view->OnInitialUpdate();
        EXPECT_TRUE(gui::ShowAndWait(*view));
        m_open.push_back(view);
        return view;
    }

    SourceView* OpenSource(BYTE* plane, const char* title, int cx = 1100, int cy = 1100)
    {
        SourceView* view = Open<SourceView>(cx, cy);
        view->m_strTitle = title;
        // The view borrows the plane: later writes to it show at the next paint, and calling
        // AllocatePlanes would leave this pointer behind on freed memory.
        view->m_pBits = plane;
        return view;
    }

    void Close(CWnd* view)
    {
        // The view leaves the list first, or TearDown would destroy it a second time through a
        // dead pointer.
        std::erase(m_open, view);
        view->DestroyWindow();
    }

    void TearDown() override
    {
        // This also closes the windows of a test that an ASSERT ended early.
        for (CWnd* view : m_open)
            view->DestroyWindow();
    }

private:
    std::vector<CWnd*> m_open;
};

}  // namespace

TEST(ViewRecords, BothViewsAreMadeFromTheirRecords)
{
    struct Case {
        const CRuntimeClass* record;
        const char* name;
    };
    for (const Case& c : {Case{RUNTIME_CLASS(CQuorvexView), "CQuorvexView"}, Case{RUNTIME_CLASS(CMiniView), "CMiniView"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.record->m_lpszClassName, c.name);
        EXPECT_EQ(c.record->m_wSchema, 0xFFFFu);
        EXPECT_EQ(c.record->m_pBaseClass, RUNTIME_CLASS(CScrollView));
        CObject* object = c.record->CreateObject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetRuntimeClass(), c.record);
        EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CView)));
        delete object;  // it never had a window
    }
}

TEST_F(ViewsTest, EachByteShowsAsItsGrayLevel)
{
    // Both ends and the middle of the range are here, so an inverted or rescaled table, or bytes
    // read as signed, would show at one of them.
    const BYTE levels[] = {0, 1, 127, 128, 254, 255};
    for (int i = 0; i < 6; ++i)
        doc.m_pDest[500 * kSide + 100 + i] = levels[i];
    ResultView* view = Open<ResultView>();
    const QImage shown = gui::Render(*view);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shown.pixel(100 + i, 500), qRgb(levels[i], levels[i], levels[i])) << int(levels[i]);
}

TEST_F(ViewsTest, SourceViewsShowTheirPlaneUnscaledWithTheCaption)
{
    SourceView* bands = OpenSource(doc.m_pSrc2, "Src Image 2");
    SourceView* lines = OpenSource(doc.m_pSrc1, "Src Image 1");
    const QImage shownBands = gui::Render(*bands);
    const QImage shownLines = gui::Render(*lines);

    // The band pattern: row 0 at the top, black to white in 256 rows, again.
    for (int row : {0, 1, 128, 255, 256, 511, 512, 767, 768, 1023})
        EXPECT_EQ(gui::Gray(shownBands, 600, row), row % 256) << "row " << row;
    // The line pattern: every tenth column from the left edge.
    for (int col : {0, 10, 500, 1020})
        EXPECT_EQ(gui::Gray(shownLines, col, 600), 255) << "column " << col;
    // Column 1020 holds the last line, so the columns after it are black up to the edge.
    for (int col : {1, 9, 1021, 1023})
        EXPECT_EQ(gui::Gray(shownLines, col, 600), 0) << "column " << col;
    // Beyond the plane the window is its plain background; no scroll bars.
    EXPECT_EQ(gui::Gray(shownBands, 1050, 600), 255);
    // The client is larger than the 1024 rows of the plane, so row 1050 shows background, which is
    // white.
    EXPECT_EQ(gui::Gray(shownBands, 600, 1050), 255);
    EXPECT_FALSE(gui::ScrollAreaOf(*bands)->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(gui::ScrollAreaOf(*bands)->verticalScrollBar()->isVisible());

    // Comparing whole images covers the caption too, and every pixel that the samples above skip.
    EXPECT_EQ(shownBands, Expected(doc.m_pSrc2, "Src Image 2", shownBands.size()));
    EXPECT_EQ(shownLines, Expected(doc.m_pSrc1, "Src Image 1", shownLines.size()));
}

TEST_F(ViewsTest, ResultViewWritesTheLastTimeWithThreeDecimals)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "Time = 0.000ms"},
        {0.0005, "Time = 0.500ms"},
        {0.25, "Time = 250.000ms"},
        {0.0123456, "Time = 12.346ms"},
    };
    ResultView* view = Open<ResultView>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // TimeText is checked against fixed text here, because other tests build their expected
        // pictures from it. The last case shows the rounding: 12.3456 becomes 12.346.
        EXPECT_EQ(TimeText(c.seconds), c.text);
        // The time is set by hand, so no command is needed and the view has to read it afresh at
        // each paint.
        doc.m_timer.m_dElapsed = c.seconds;
        const QImage shown = gui::Render(*view);
        EXPECT_EQ(shown, Expected(doc.m_pDest, c.text, shown.size()));
        CString fewer;
        // The same time with two decimals must give another picture. If it did not, the equality
        // above would prove nothing about the text.
        fewer.Format("Time = %.2fms", c.seconds * 1000.0);
        EXPECT_NE(shown, Expected(doc.m_pDest, fewer.str(), shown.size())) << "the comparison sees the text";

        // The text stands over the (black) image from (10, 10) on, on white.
        EXPECT_EQ(gui::Gray(shown, 10, 10), 255);
        // One pixel to the left of the text cell, and one above it, the black plane still shows,
        // which fixes the cell's corner at (10, 10).
        EXPECT_EQ(gui::Gray(shown, 9, 10), 0);
        EXPECT_EQ(gui::Gray(shown, 10, 9), 0);
    }
}

TEST_F(ViewsTest, NothingIsPaintedWithoutAPlane)
{
    struct Case {
        const char* name;
        CView* view;
    };
    SourceView* unbound = Open<SourceView>(300, 200);
    unbound->m_strTitle = "Src Image 1";  // a caption alone is not drawn
    const Case cases[] = {
        {"source view before its plane is bound", unbound},
        {"result view before its initial update", Open<ResultView>(300, 200, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage shown = gui::Render(*c.view);
        // A painted plane of zeros would be black, so a white window can only mean that no plane
        // was drawn.
        QImage blank(shown.size(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        EXPECT_EQ(shown, blank);
    }
}

TEST_F(ViewsTest, ScrolledImageAndTextMoveTogether)
{
    // The sum varies along both rows and columns, so an error in either scroll offset shows.
    ASSERT_TRUE(doc.OnCmdMsg(ID_RUN_MMX));
    ResultView* view = Open<ResultView>(300, 200);
    EXPECT_TRUE(gui::ScrollAreaOf(*view)->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(gui::ScrollAreaOf(*view)->verticalScrollBar()->isVisible());
    const QSize client = ClientSize(*view);
    EXPECT_LT(client.width(), 300) << "the bars take their room";
    const std::string text = TimeText(doc.m_timer.m_dElapsed);

    // A little way in: the text is still partly in view, moved with the image.
    view->ScrollToPosition({5, 3});
    QImage shown = gui::Render(*view);
    EXPECT_EQ(shown, Expected(doc.m_pDest, text, client, {5, 3}));
    // The corner (10, 10) less the scroll (5, 3) is (5, 7) in the window.
    EXPECT_EQ(gui::Gray(shown, 5, 7), 255) << "the text cell starts at (10, 10) of the image";
    // Window pixel (100, 150) plus the scroll is column 105, row 153. That column holds no line,
    // so the value is 153.
    EXPECT_EQ(gui::Gray(shown, 100, 150), doc.m_pDest[153 * kSide + 105]);

    // Far in: only the image, and the text out of sight with its corner.
    view->ScrollToPosition({600, 700});
    shown = gui::Render(*view);
    // The window's corner shows row 700, column 600, which is a line and so 255; the pixel to its
    // right is 700 % 256 = 188.
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x)
            ASSERT_EQ(gui::Gray(shown, x, y), doc.m_pDest[(y + 700) * kSide + x + 600]) << x << "," << y;
}

TEST_F(ViewsTest, EveryViewKeepsItsOwnHeader)
{
    ResultView* views[3] = {Open<ResultView>(200, 200), Open<ResultView>(300, 300), Open<ResultView>(400, 400)};
    EXPECT_NE(views[0]->Header(), views[1]->Header());
    EXPECT_NE(views[1]->Header(), views[2]->Header());
    EXPECT_NE(views[0]->Header(), views[2]->Header());
    ASSERT_TRUE(doc.OnCmdMsg(ID_RUN_BASIC));
    for (ResultView* v : views)
        gui::Render(*v);

    // The views that go take their own headers along, and only those.
    Close(views[0]);
    // Two views are closed before the third paints again. If they shared a header, the third would
    // now be drawing from one already freed.
    Close(views[1]);
    const QImage shown = gui::Render(*views[2]);
    EXPECT_EQ(shown, Expected(doc.m_pDest, TimeText(doc.m_timer.m_dElapsed), shown.size()));
    const BITMAPINFO* header = views[2]->Header();
    EXPECT_EQ(header->bmiHeader.biSize, 40u);
    EXPECT_EQ(header->bmiHeader.biWidth, kSide);
    EXPECT_EQ(header->bmiHeader.biHeight, -kSide);
    const RGBQUAD* colors = header->bmiColors;
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(colors[i].rgbRed == i && colors[i].rgbGreen == i && colors[i].rgbBlue == i &&
                    colors[i].rgbReserved == 0) << i;
}

// After a command of the document every window of it paints again, and the
// result window shows the new plane and time on screen.
class CommandRepaintTest : public ViewsTest, public ::testing::WithParamInterface<UINT> {};

TEST_P(CommandRepaintTest, EveryViewOfTheDocumentRepaints)
{
    ResultView* result = Open<ResultView>(400, 300);
    SourceView* sources[2] = {OpenSource(doc.m_pSrc1, "Src Image 1", 300, 200),
                              OpenSource(doc.m_pSrc2, "Src Image 2", 300, 200)};
    // The comparison uses the plane as it is at the moment of the call, so the screen matches only
    // after a repaint has caught up with the document.
    const auto shows = [&](const std::string& text) {
        const QImage screen = gui::OnScreen(*result);
        return screen == Expected(doc.m_pDest, text, screen.size());
    };
    ASSERT_TRUE(doc.OnCmdMsg(ID_RUN_MMX));  // a time and an image that the command must replace
    const std::string before = TimeText(doc.m_timer.m_dElapsed);
    // Painting comes later through the event loop, so the test waits for the picture rather than
    // looking once.
    ASSERT_TRUE(gui::WaitFor([&] { return shows(before); }));
    // Paints still queued are handled before the counts are taken; otherwise a late one could pass
    // for the repaint of the command under test.
    QApplication::processEvents();
    const int draws[3] = {result->draws, sources[0]->draws, sources[1]->draws};

    const UINT id = GetParam();
    if (id != ID_RUN_MMX) {
        // All the run commands leave the same sum, so without this a different run would replace
        // the picture with an equal one.
        ASSERT_TRUE(doc.OnCmdMsg(ID_CLEAR_SCREEN));  // so that a run visibly changes the image
    }
    ASSERT_TRUE(doc.OnCmdMsg(id));
    EXPECT_TRUE(gui::WaitFor([&] {
        // More paints than before is all that is asked, since Qt may merge or add repaints and an
        // exact count would not hold.
        return result->draws > draws[0] && sources[0]->draws > draws[1] && sources[1]->draws > draws[2];
    }));
    const std::string after = TimeText(doc.m_timer.m_dElapsed);
    EXPECT_TRUE(gui::WaitFor([&] { return shows(after); }));
    if (id == ID_CLEAR_SCREEN) {
        EXPECT_EQ(after, before) << "clearing keeps the last time";
        EXPECT_EQ(gui::Gray(gui::OnScreen(*result), 200, 200), 0);
    } else {
        EXPECT_EQ(gui::Gray(gui::OnScreen(*result), 200, 200), 255);  // column 200 of the sum
        // Column 205 holds no line, so row 200 shows its own value, 200.
        EXPECT_EQ(gui::Gray(gui::OnScreen(*result), 205, 200), 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandRepaintTest,
                         ::testing::Values(ID_RUN_BASIC, ID_RUN_OPTIMISE, ID_RUN_ASM, ID_RUN_MMX, ID_CLEAR_SCREEN),
                         [](const ::testing::TestParamInfo<UINT>& info) {
                             // gtest needs a distinct name for each case. Any command without a
                             // case here is named ClearScreen, so one added to the list above
                             // needs its own.
                             switch (info.param) {
                             case ID_RUN_BASIC: return std::string("RunBasic");
                             case ID_RUN_OPTIMISE: return std::string("RunOptimise");
                             case ID_RUN_ASM: return std::string("RunAsm");
                             case ID_RUN_MMX: return std::string("RunMmx");
                             default: return std::string("ClearScreen");
                             }
                         });

TEST_F(ViewsTest, PartialRepaintOfAChildViewRedrawsOnlyWhatWasAskedFor)
{
    // A view inside another window, away from its corner, as in a frame.
    CWnd frame;
    ASSERT_TRUE(frame.Create(nullptr, nullptr, WS_VISIBLE, {0, 0, 500, 400}, nullptr, 0));
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    auto* view = new SourceView;
    // The rectangle gives edges and not a size: the view is 400 wide and 300 high, which leaves
    // room for the area examined below.
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, {30, 20, 430, 320}, &frame, 1, &context));
    view->OnInitialUpdate();
    view->m_pBits = doc.m_pDest;
    ASSERT_TRUE(gui::ShowAndWait(frame));
    // Until the plane of zeros is on screen the window may still be white. Waiting for black fixes
    // the old value that the untouched pixels must keep.
    ASSERT_TRUE(gui::WaitFor([&] { return gui::Gray(gui::OnScreen(*view), 200, 200) == 0; }));

    // Writing to the plane asks for no paint, so the screen stays at 0 until the repaint below.
    std::fill(doc.m_pDest, doc.m_pDest + kSide * kSide, BYTE{90});
    // A part of the view repaints, say when another window uncovers it.
    const QRect part(100, 120, 50, 40);
    // In Qt, repaint paints at once and clips to the rectangle, so there is nothing to wait for
    // before reading the screen.
    gui::ClientOf(*view)->repaint(part);
    const QImage screen = gui::OnScreen(*view);
    // The scan reaches 20 pixels beyond the part on every side: the part covers columns 100 to 149
    // and rows 120 to 159, the scan columns 80 to 169 and rows 100 to 179. A repaint that spilled
    // over would leave 90 where 0 is expected.
    for (int y = 100; y < 180; ++y)
        for (int x = 80; x < 170; ++x)
            ASSERT_EQ(gui::Gray(screen, x, y), part.contains(x, y) ? 90 : 0) << x << "," << y;
}
