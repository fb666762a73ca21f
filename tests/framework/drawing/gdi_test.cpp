/*
 * Draws 8-bit bitmaps built in memory through SetDIBitsToDevice into an off-screen QImage and
 * reads single pixels back. Dib supplies the header, colour table and rows. Paint supplies the
 * device context and a canvas filled beforehand with a marker colour, so that pixels the call must
 * leave alone can be told from drawn ones. Draw covers the common case of the whole bitmap. One
 * test skips the call and runs the gray row converters directly against a computed result.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <functional>
#include <vector>

#include "framework/drawing/dc_private.h"
#include "framework/drawing/gdi.h"
#include "framework/drawing/gdi_private.h"

namespace {

// Magenta has unequal channels, so no gray level can be mistaken for a pixel that was left alone.
constexpr QRgb kUntouched = qRgb(255, 0, 255);

// A bitmap as a caller lays it out: header and colour table in one block,
// rows padded to four bytes.
struct Dib {
    std::vector<BYTE> info;
    std::vector<BYTE> bits;

    // The block has room for 256 table entries whatever colors says, so the entries past a short
    // table are real memory with real colours in them. With a headerSize above 40 the extra header
    // bytes stay zero, because only the plain BITMAPINFOHEADER is copied in.
    Dib(int width, int height, DWORD headerSize = sizeof(BITMAPINFOHEADER), int colors = 256)
        : info(headerSize + 256 * sizeof(RGBQUAD))
    {
        BITMAPINFOHEADER h{};
        h.biSize = headerSize;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = 8;
        h.biCompression = BI_RGB;
        // In a bitmap header, zero colours used means a full table, which is 256 entries at 8 bits
        // per pixel.
        h.biClrUsed = colors == 256 ? 0 : static_cast<DWORD>(colors);
        std::memcpy(info.data(), &h, sizeof h);
        // SetColor finds the table through biSize, so the header must already be in place here.
        // The default table is a gray ramp: byte 50 shows as (50, 50, 50).
        for (int i = 0; i < 256; ++i)
            SetColor(i, static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i));
        // The height is negative for a top-down bitmap, so the size needs its absolute value: 5 x
        // -3 gives 8 * 3 = 24 bytes.
        bits.assign(static_cast<size_t>(Stride() * std::abs(height)), 0);
    }

    // A writable view into info, which lets a test spoil single fields after construction.
    BITMAPINFOHEADER& Header() { return *reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    // One byte per pixel, rounded up to a multiple of four: 4 stays 4, 5 becomes 8 and 37 becomes
    // 40.
    int Stride() const { return (reinterpret_cast<const BITMAPINFOHEADER*>(info.data())->biWidth + 3) / 4 * 4; }
    void SetColor(int i, BYTE r, BYTE g, BYTE b)
    {
        // RGBQUAD stores blue first, hence the reversed order.
        const RGBQUAD q{b, g, r, 0};
        std::memcpy(info.data() + Header().biSize + i * sizeof q, &q, sizeof q);
    }
    // Byte of scan line s (the s-th row in memory), column c.
    BYTE& At(int s, int c) { return bits[static_cast<size_t>(s * Stride() + c)]; }
};

// Draws into a fresh image the way a window paint would and returns it.
QImage Paint(QSize size, const std::function<void(HDC)>& draw)
{
    QImage image(size, QImage::Format_RGB32);
    // The pixels of a new QImage are undefined until it is filled.
    image.fill(kUntouched);
    QPainter painter(&image);
    framework::SetLogicalOrigin(painter, 0, 0);
    draw(framework::HandleOf(&painter));
    return image;
}

int Draw(HDC hdc, Dib& dib, int xDest = 0, int yDest = 0)
{
    const int w = dib.Header().biWidth;
    const int h = std::abs(dib.Header().biHeight);
    return SetDIBitsToDevice(hdc, xDest, yDest, w, h, 0, 0, 0, h, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
}

}  // namespace

TEST(SetDIBitsToDevice, GrayBytesShowAsTheirGrayLevel)
{
    // The values sit at both ends and around 127 and 128, where taking a byte as signed would
    // show.
    Dib dib(6, -1);
    const BYTE values[] = {0, 1, 127, 128, 254, 255};
    for (int c = 0; c < 6; ++c)
        dib.At(0, c) = values[c];
    int drawn = 0;
    // The canvas is two columns and one row larger than the bitmap, so stretching or overrunning
    // it would colour one of the pixels checked last.
    const QImage out = Paint({8, 2}, [&](HDC hdc) { drawn = Draw(hdc, dib); });
    EXPECT_EQ(drawn, 1);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(out.pixel(c, 0), qRgb(values[c], values[c], values[c])) << "column " << c;
    EXPECT_EQ(out.pixel(6, 0), kUntouched) << "drawn unscaled";
    EXPECT_EQ(out.pixel(0, 1), kUntouched);
}

TEST(SetDIBitsToDevice, EveryByteOfALongRowIsConverted)
{
    // Wide enough for the converter's blocks and a remainder after them.
    constexpr int kWidth = 37;
    Dib dib(kWidth, -2);
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < kWidth; ++c)
            dib.At(s, c) = static_cast<BYTE>(7 * c + 100 * s);
    const QImage out = Paint({kWidth, 2}, [&](HDC hdc) { Draw(hdc, dib); });
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < kWidth; ++c) {
            const int v = dib.At(s, c);
            ASSERT_EQ(out.pixel(c, s), qRgb(v, v, v)) << c << "," << s;
        }
}

TEST(SetDIBitsToDevice, EveryFormOfTheGrayConversionAgrees)
{
    // All 256 levels, then a remainder that is no whole block.
    std::vector<BYTE> row(256 + 37);
    // Five is odd, so the first 256 elements take each byte value exactly once. The i / 256 term
    // shifts the tail by one, so it does not simply repeat the start: element 256 holds 1, not 0.
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<BYTE>(i * 5 + i / 256);
    const auto forms = framework::GrayRowConverters();
    // The forms are not compared with one another but each with the same computed pixels, which
    // also catches an error they share.
    EXPECT_GE(forms.size(), 2u);
    for (size_t f = 0; f < forms.size(); ++f) {
        SCOPED_TRACE(f);
        // The full 293 elements are 18 * 16 + 5. The others are one below, at and one above
        // sixteen, and an empty row that must write nothing.
        for (int n : {static_cast<int>(row.size()), 15, 16, 17, 0}) {
            // The extra element keeps out[n] inside the vector even when n is the whole row; the
            // fill value there must survive.
            std::vector<std::uint32_t> out(row.size() + 1, 0x12345678u);
            forms[f](row.data(), out.data(), n);
            // Multiplying by 0x010101 puts the byte into all three channels, so 0x7F becomes
            // 0x7F7F7F; the top byte is opaque alpha.
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[i], 0xFF000000u | row[i] * 0x010101u) << "pixel " << i << " of " << n;
            EXPECT_EQ(out[n], 0x12345678u) << "nothing written past the row";
        }
    }
}

TEST(SetDIBitsToDevice, HeightSignChoosesTheRowOrder)
{
    // Scan lines hold 10, 20 and 30 in memory order. A negative height puts the first of them at
    // the top, a positive one the last.
    struct Case {
        int height;
        BYTE topRow;
    };
    for (const Case& c : {Case{-3, 10}, Case{3, 30}}) {
        SCOPED_TRACE(c.height);
        Dib dib(5, c.height);  // five columns: rows padded to eight bytes
        for (int s = 0; s < 3; ++s) {
            for (int col = 0; col < 5; ++col)
                dib.At(s, col) = static_cast<BYTE>(10 * (s + 1));
            for (int pad = 5; pad < 8; ++pad)
                dib.At(s, pad) = 200;  // padding is never shown
        }
        const QImage out = Paint({8, 4}, [&](HDC hdc) { EXPECT_EQ(Draw(hdc, dib), 3); });
        EXPECT_EQ(qRed(out.pixel(0, 0)), c.topRow);
        EXPECT_EQ(qRed(out.pixel(4, 1)), 20);
        // The outer rows add up to 40, so this is the opposite one: 30 below a top row of 10, and
        // 10 below 30. The middle row is 20 either way.
        EXPECT_EQ(qRed(out.pixel(4, 2)), 40 - c.topRow);
        EXPECT_EQ(out.pixel(5, 0), kUntouched);
        EXPECT_EQ(out.pixel(0, 3), kUntouched);
    }
}

TEST(SetDIBitsToDevice, UsesTheColourTableItIsGiven)
{
    struct Case {
        const char* name;
        DWORD headerSize;  // a larger header moves the table along
        int colors;
    };
    for (const Case& c : {Case{"full table", 40, 256}, Case{"longer header", 52, 256},
                          Case{"short table", 40, 2}}) {
        SCOPED_TRACE(c.name);
        Dib dib(4, -1, c.headerSize, c.colors);
        dib.SetColor(0, 255, 0, 0);
        dib.SetColor(1, 0, 0, 255);
        // Written for the two-colour table as well, where it lies past the declared end: reading
        // it there would show green instead of black.
        dib.SetColor(2, 0, 255, 0);
        dib.At(0, 0) = 0;
        dib.At(0, 1) = 1;
        dib.At(0, 2) = 2;
        const QImage out = Paint({4, 1}, [&](HDC hdc) { Draw(hdc, dib); });
        EXPECT_EQ(out.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(out.pixel(1, 0), qRgb(0, 0, 255));
        // Past a short table a byte shows black, not whatever follows it.
        EXPECT_EQ(out.pixel(2, 0), c.colors > 2 ? qRgb(0, 255, 0) : qRgb(0, 0, 0));
    }
}

TEST(SetDIBitsToDevice, DrawsTheSourceRectangleAndScanLinesAtTheDestination)
{
    // 4 x 4, byte = 10 * scan line + column.
    Dib dib(4, -4);
    for (int s = 0; s < 4; ++s)
        for (int c = 0; c < 4; ++c)
            dib.At(s, c) = static_cast<BYTE>(10 * s + c);
    const int height = 4;

    // The whole bitmap, moved.
    QImage out = Paint({8, 8}, [&](HDC hdc) { EXPECT_EQ(Draw(hdc, dib, 3, 2), height); });
    EXPECT_EQ(qRed(out.pixel(3, 2)), 0);
    EXPECT_EQ(qRed(out.pixel(6, 5)), 33);
    EXPECT_EQ(out.pixel(2, 2), kUntouched);
    EXPECT_EQ(out.pixel(3, 1), kUntouched);

    // A 2 x 2 part of it starting at column 1 of scan line 1.
    out = Paint({8, 8}, [&](HDC hdc) {
        EXPECT_EQ(SetDIBitsToDevice(hdc, 0, 0, 2, 2, 1, 1, 0, height, dib.bits.data(), dib.Info(),
                                    DIB_RGB_COLORS), 2);
    });
    EXPECT_EQ(qRed(out.pixel(0, 0)), 11);
    EXPECT_EQ(qRed(out.pixel(1, 1)), 22);
    EXPECT_EQ(out.pixel(2, 0), kUntouched);
    EXPECT_EQ(out.pixel(0, 2), kUntouched);

    // Only scan line 2 is handed over: the bits start with it.
    out = Paint({8, 8}, [&](HDC hdc) {
        EXPECT_EQ(SetDIBitsToDevice(hdc, 0, 0, 4, 4, 0, 0, 2, 1, &dib.At(2, 0), dib.Info(), DIB_RGB_COLORS), 1);
    });
    EXPECT_EQ(qRed(out.pixel(0, 2)), 20);
    EXPECT_EQ(qRed(out.pixel(3, 2)), 23);
    EXPECT_EQ(out.pixel(0, 1), kUntouched);
    EXPECT_EQ(out.pixel(0, 3), kUntouched);
}

TEST(SetDIBitsToDevice, RefusesWhatItCannotDrawAndDrawsNothing)
{
    // spoil damages the header of a bitmap that was built valid; the flags and colorUse replace
    // arguments of the call instead.
    struct Case {
        const char* name;
        std::function<void(Dib&)> spoil;
        bool nullBits = false;
        bool nullHeader = false;
        bool nullDc = false;
        UINT colorUse = DIB_RGB_COLORS;
    };
    // Each entry breaks one thing in an otherwise drawable 4 x 2 bitmap, so the refusal has one
    // cause. The table length of 257 is just one above the limit.
    const Case cases[] = {
        {"24 bits per pixel", [](Dib& d) { d.Header().biBitCount = 24; }},
        {"1 bit per pixel", [](Dib& d) { d.Header().biBitCount = 1; }},
        {"run-length compressed", [](Dib& d) { d.Header().biCompression = 1; }},
        {"short header", [](Dib& d) { d.Header().biSize = 12; }},
        {"no width", [](Dib& d) { d.Header().biWidth = 0; }},
        {"no height", [](Dib& d) { d.Header().biHeight = 0; }},
        {"table too long", [](Dib& d) { d.Header().biClrUsed = 257; }},
        {"palette indices", [](Dib&) {}, false, false, false, DIB_PAL_COLORS},
        {"no bits", [](Dib&) {}, true},
        {"no header", [](Dib&) {}, false, true},
        {"no device context", [](Dib&) {}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dib dib(4, -2);
        // Byte 128 would show as mid gray, so drawing in spite of a refusal would change the
        // marker colour.
        std::memset(dib.bits.data(), 128, dib.bits.size());
        c.spoil(dib);
        const QImage out = Paint({4, 2}, [&](HDC hdc) {
            // The size is written out rather than taken through Draw, which would read it from the
            // spoiled header.
            EXPECT_EQ(SetDIBitsToDevice(c.nullDc ? nullptr : hdc, 0, 0, 4, 2, 0, 0, 0, 2,
                                        c.nullBits ? nullptr : dib.bits.data(),
                                        c.nullHeader ? nullptr : dib.Info(), c.colorUse),
                      0);
        });
        EXPECT_EQ(out.pixel(0, 0), kUntouched);
        EXPECT_EQ(out.pixel(3, 1), kUntouched);
    }
}

TEST(SetDIBitsToDevice, NothingToDrawOutsideTheBitmap)
{
    Dib dib(4, -4);
    // Columns and lines run from 0 to 3, so 4 is the first value outside in both calls, right at
    // the boundary.
    const QImage out = Paint({4, 4}, [&](HDC hdc) {
        // A rectangle wholly right of the bitmap, and scan lines past its end.
        EXPECT_EQ(SetDIBitsToDevice(hdc, 0, 0, 2, 2, 4, 0, 0, 4, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 0);
        EXPECT_EQ(SetDIBitsToDevice(hdc, 0, 0, 4, 4, 0, 0, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 0);
    });
    EXPECT_EQ(out.pixel(0, 0), kUntouched);
}

TEST(SetDIBitsToDevice, DrawsOnlyInsideThePaintersClip)
{
    Dib dib(4, -4);
    std::memset(dib.bits.data(), 50, dib.bits.size());
    const QImage out = Paint({4, 4}, [&](HDC hdc) {
        // The clip is set on the painter behind the handle, and drawing through the handle must
        // respect it: only the four pixels from (1, 1) to (2, 2) may change.
        framework::PainterOf(hdc)->setClipRect(QRect(1, 1, 2, 2));
        Draw(hdc, dib);
    });
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out.pixel(x, y), QRect(1, 1, 2, 2).contains(x, y) ? qRgb(50, 50, 50) : kUntouched) << x << "," << y;
}

TEST(SetDIBitsToDevice, ScaledDeviceContextScalesTheBitmapInEitherRowOrder)
{
    // A context whose unit is two pixels: the bitmap is mapped, not blitted.
    for (int height : {-2, 2}) {
        SCOPED_TRACE(height);
        Dib dib(2, height);
        dib.At(0, 0) = 10;
        dib.At(0, 1) = 20;
        dib.At(1, 0) = 30;
        dib.At(1, 1) = 40;
        // At two pixels per unit the bitmap covers 4 x 4 of the 5 x 5 canvas, so (4, 4) lies just
        // outside it.
        const QImage out = Paint({5, 5}, [&](HDC hdc) {
            framework::PainterOf(hdc)->scale(2, 2);
            // The result still counts scan lines, 2, not the four device rows they cover.
            EXPECT_EQ(Draw(hdc, dib), 2);
        });
        const int top = height < 0 ? 10 : 30;  // scan line 0 at the top when top-down
        EXPECT_EQ(qRed(out.pixel(0, 0)), top);
        EXPECT_EQ(qRed(out.pixel(1, 1)), top);
        EXPECT_EQ(qRed(out.pixel(3, 1)), top + 10);
        // 40 - top is the first column of the other line and 50 - top its second: 30 and 40 when
        // top is 10, 10 and 20 when it is 30.
        EXPECT_EQ(qRed(out.pixel(0, 3)), 40 - top);
        EXPECT_EQ(qRed(out.pixel(3, 3)), 50 - top);
        EXPECT_EQ(out.pixel(4, 4), kUntouched);
    }
}
