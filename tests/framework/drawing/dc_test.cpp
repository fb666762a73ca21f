/*
 * Writes text through a device context onto a mid-gray image in memory and judges the result by
 * its pixels, with no window involved. Written does the drawing; Box and Changed reduce the image
 * to the rectangle that was touched, so tests can compare position and extent without knowing the
 * font's glyphs. The last test uses a context with no output attached.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "framework/drawing/gdi.h"
#include "gui_support.h"

namespace {

// Neither the black of the text nor the white of its cell, so both stand out from the ground.
constexpr int kMid = 128;

// The bounding box of the pixels of one colour, or of all that differ from
// the mid-gray ground; an empty rect when there are none.
QRect Box(const QImage& image, const std::function<bool(QRgb)>& match)
{
    // A default QRect is null, and uniting it with a pixel gives just that pixel, so the first
    // match starts the box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

QRect Changed(const QImage& image)
{
    return Box(image, [](QRgb c) { return c != qRgb(kMid, kMid, kMid); });
}

// Text written on a mid-gray image with the context's defaults.
QImage Written(LPCTSTR text, int count, QPoint origin = {0, 0}, BOOL* result = nullptr)
{
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(qRgb(kMid, kMid, kMid));
    QPainter painter(&image);
    framework::SetLogicalOrigin(painter, 0, 0);
    CDC dc;
    dc.Attach(framework::HandleOf(&painter));
    dc.SetViewportOrg(origin.x(), origin.y());
    const BOOL ok = dc.TextOut(10, 10, text, count);
    if (result)
        *result = ok;
    // The handle stands for the local painter, which dc does not own, so dc lets go of it before
    // either is destroyed.
    dc.Detach();
    return image;
}

}  // namespace

TEST(TextOut, BlackTextOnAnOpaqueWhiteCellFromTheTopLeft)
{
    BOOL ok = FALSE;
    const QImage out = Written("Time = 0.500ms", 14, {0, 0}, &ok);
    EXPECT_TRUE(ok);
    // The cell is the white background; a glyph's edge may reach past it.
    const QRect cell = Box(out, [](QRgb c) { return c == qRgb(255, 255, 255); });
    EXPECT_EQ(cell.topLeft(), QPoint(10, 10));
    EXPECT_GT(cell.width(), 40);
    EXPECT_GT(cell.height(), 6);
    int white = 0, black = 0, other = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const int g = gui::Gray(out, x, y);
            if (g == 255)
                ++white;
            else if (g == 0)
                ++black;
            else if (g == kMid)
                FAIL() << "background shows through at " << x << "," << y;
            else
                ++other;  // antialiased edges: gray, never coloured
            // gui::Gray gives -1 for a pixel whose channels differ, which colour-fringed glyph
            // edges would produce.
            ASSERT_NE(g, -1) << "colour at " << x << "," << y;
        }
    }
    EXPECT_GT(white, black);
    EXPECT_GT(black, 10);
}

TEST(TextOut, WritesTheGivenNumberOfBytes)
{
    const QRect all = Changed(Written("Time = 0.500ms", 14));
    const QRect part = Changed(Written("Time = 0.500ms", 4));
    EXPECT_EQ(part.topLeft(), all.topLeft());
    EXPECT_LT(part.width(), all.width() / 2);
    // The count decides where the text ends: four bytes of the longer string cover the same box as
    // the whole of "Time".
    EXPECT_EQ(Changed(Written("Time", 4)), part);
    // A count of zero draws nothing, not even the white cell, while a negative count is refused
    // with FALSE.
    EXPECT_TRUE(Changed(Written("x", 0)).isEmpty());
    BOOL ok = TRUE;
    Written("x", -1, {0, 0}, &ok);
    EXPECT_FALSE(ok);
}

TEST(TextOut, FollowsTheViewportOrigin)
{
    // The shift puts the text at 6, 17, still inside the image, so the box is moved rather than
    // clipped.
    const QRect moved = Changed(Written("Src Image 1", 11, {-4, 7}));
    const QRect plain = Changed(Written("Src Image 1", 11));
    EXPECT_EQ(moved, plain.translated(-4, 7));
}

TEST(TextOut, NeedsAnOutput)
{
    CDC dc;
    EXPECT_FALSE(dc.TextOut(0, 0, "x", 1));
    // SetViewportOrg returns the origin it replaces, here the initial 0, and the new one is kept
    // even with no output attached.
    EXPECT_EQ(dc.SetViewportOrg(3, 4).x, 0);
    EXPECT_EQ(dc.GetViewportOrg().y, 4);
}
