#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "framework/objects/standard_ids.h"
#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"
#include "res/resource.h"
#include "standard_colours.h"
#include "stored_bytes.h"

namespace {

constexpr int kGlyphs = 14;
constexpr QRgb kLightGray = qRgb(192, 192, 192);

QImage Bitmap()
{
    return framework::LoadBitmapImage(IDR_MAIN).convertToFormat(QImage::Format_RGB32);
}

QImage Glyph(int k)  // k from 1
{
    return Bitmap().copy(24 * (k - 1), 0, 24, 24);
}

std::set<QRgb> ColoursOf(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) | 0xFF000000);
    return colours;
}

QRgb Named(const char* name)
{
    for (const NamedColour& c : kStandardColours)
        if (std::string_view(c.name) == name)
            return c.rgb;
    ADD_FAILURE() << "no colour " << name;
    return 0;
}

}  // namespace

// The stored form is what the loader reads: version 1, the glyph size, the
// count, then the items, as little-endian words.
TEST(ToolBar, StoredFormHoldsTheLayoutItemByItem)
{
    const DataResource* toolbar = nullptr;
    for (const DataResource& r : AfxGetResourceHandle()->toolbars)
        if (r.id == IDR_MAIN)
            toolbar = &r;
    ASSERT_NE(toolbar, nullptr);
    const auto word = [&](std::size_t i) { return UINT(toolbar->bytes[2 * i] | toolbar->bytes[2 * i + 1] << 8); };
    ToolBarLayout layout;
    ASSERT_TRUE(AfxLoadToolBarLayout(IDR_MAIN, layout));
    ASSERT_EQ(toolbar->bytes.size(), 8 + 2 * layout.ids.size());
    EXPECT_EQ(word(0), 1u);
    EXPECT_EQ(word(1), 24u);
    EXPECT_EQ(word(2), 24u);
    EXPECT_EQ(word(3), layout.ids.size());
    for (std::size_t i = 0; i < layout.ids.size(); ++i)
        EXPECT_EQ(word(4 + i), layout.ids[i]) << i;
    EXPECT_EQ(layout.nVersion, 1);
    EXPECT_EQ(layout.cxImage, 24);
    EXPECT_EQ(layout.cyImage, 24);
}

// The buttons as users tell them apart, by the tooltip or else the prompt the
// status bar shows ("" for Print, which has neither); "|" is a separator.
TEST(ToolBar, ButtonsInTheirOrder)
{
    std::vector<std::string> shown;
    for (UINT id : restest::ToolBarIds()) {
        const CommandText text = restest::TextOf(id);
        shown.push_back(id == ID_SEPARATOR ? "|" : (text.strTip.IsEmpty() ? text.strPrompt : text.strTip).str());
    }
    const std::vector<std::string> want = {
        "New", "Open",      "Save",         "|",       "Cut", "Copy",         "Paste",
        "|",   "",          "|",            "About",   "|",   "Run Basic",    "Run Optimise",
        "Run Asm", "Run MMX", "|",          "Clear Screen", "Check SSE Available"};
    EXPECT_EQ(shown, want);
}

// A button that is also a menu item has a tooltip, the benchmark buttons
// only their prompt; no command is on two buttons, and separators only part
// groups.
TEST(ToolBar, TooltipsForMenuCommandsNoButtonTwiceNoEmptyGroup)
{
    const std::vector<UINT> ids = restest::ToolBarIds();
    const std::set<UINT> menus = restest::MenuIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_NE(ids.front(), ID_SEPARATOR);
    EXPECT_NE(ids.back(), ID_SEPARATOR);
    std::set<UINT> seen;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == ID_SEPARATOR) {
            EXPECT_NE(ids[i - 1], ID_SEPARATOR) << "two separators at " << i;
            continue;
        }
        EXPECT_TRUE(seen.insert(ids[i]).second) << ids[i] << " twice";
        EXPECT_EQ(!restest::TextOf(ids[i]).strTip.IsEmpty(), menus.contains(ids[i])) << ids[i];
    }
    for (UINT id = ID_RUN_BASIC; id <= ID_RUN_ASM; ++id)
        EXPECT_TRUE(seen.contains(id)) << "no button for benchmark command " << id;
}

TEST(ToolBar, NoToolBarWithTheDocumentTypesId)
{
    ToolBarLayout layout;
    EXPECT_FALSE(AfxLoadToolBarLayout(IDR_IMAGE_TYPE, layout));
    framework::ToolBarResource toolbar;
    EXPECT_FALSE(framework::LoadToolBar(IDR_IMAGE_TYPE, toolbar));
    EXPECT_TRUE(toolbar.buttons.empty());
}

// The k-th button that is not a separator shows the k-th glyph, with the
// light gray face made transparent.
TEST(ToolBar, EachButtonShowsItsGlyph)
{
    framework::ToolBarResource toolbar;
    ASSERT_TRUE(framework::LoadToolBar(IDR_MAIN, toolbar));
    EXPECT_EQ(toolbar.glyphSize, QSize(24, 24));
    const std::vector<UINT> ids = restest::ToolBarIds();
    ASSERT_EQ(toolbar.buttons.size(), ids.size());
    int glyph = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const framework::ToolBarButton& b = toolbar.buttons[i];
        EXPECT_EQ(b.id, ids[i]);
        if (ids[i] == ID_SEPARATOR) {
            EXPECT_TRUE(b.glyph.isNull());
            continue;
        }
        ASSERT_EQ(b.glyph.size(), QSize(24, 24));
        const QImage source = Glyph(++glyph);
        int mismatches = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const QRgb want = source.pixel(x, y) | 0xFF000000;
                const QRgb got = b.glyph.pixel(x, y);
                if (want == kLightGray ? qAlpha(got) != 0 : got != want)
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0);
    }
    EXPECT_EQ(glyph, kGlyphs) << "a glyph for every button";
}

TEST(ToolBarBitmap, FileHeadersDescribeA336By24FourBitBottomUpBitmap)
{
    const auto bmp = AfxFindBitmapFile(IDR_MAIN);
    ASSERT_GE(bmp.size(), 118u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Dword(bmp, 2), bmp.size());  // file size
    const DWORD pixels = Dword(bmp, 10);
    EXPECT_EQ(pixels, 14u + 40u + 16u * 4u);
    EXPECT_EQ(Dword(bmp, 14), 40u);  // BITMAPINFOHEADER
    EXPECT_EQ(Long(bmp, 18), 336);   // width
    EXPECT_EQ(Long(bmp, 22), 24);    // positive height: rows stored bottom-up
    EXPECT_EQ(Word(bmp, 26), 1);     // planes
    EXPECT_EQ(Word(bmp, 28), 4);     // bits per pixel
    EXPECT_EQ(Dword(bmp, 30), 0u);   // BI_RGB
    const DWORD used = Dword(bmp, 46);
    EXPECT_TRUE(used == 0 || used == 16) << used;
    ExpectStandardPalette(bmp, 54);
    const std::size_t stride = 336 / 2;  // a multiple of four already
    EXPECT_EQ(bmp.size(), pixels + stride * 24);
}

TEST(ToolBarBitmap, BottomRowIsStoredFirst)
{
    // Glyph 1's page has its bottom edge in row 21 and nothing in row 23: the
    // first stored row (the bottom one) is all light gray, index 7.
    const auto bmp = AfxFindBitmapFile(IDR_MAIN);
    const std::size_t pixels = Dword(bmp, 10);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(bmp[pixels + i], 0x77) << i;
    const QImage image = Bitmap();
    EXPECT_EQ(image.pixel(4, 21) | 0xFF000000, qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(4, 23) | 0xFF000000, kLightGray);
}

TEST(ToolBarBitmap, QtReadsItAsAFourteenGlyphStrip)
{
    const auto bmp = AfxFindBitmapFile(IDR_MAIN);
    QByteArray data(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), "bmp");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(24 * kGlyphs, 24));
    EXPECT_EQ(image.colorCount(), 16);
    for (int i = 0; i < image.colorCount(); ++i)
        EXPECT_EQ(image.color(i) | 0xFF000000, kStandardColours[i].rgb) << kStandardColours[i].name;
}

TEST(ToolBarBitmap, EveryGlyphIsDrawnOnTheButtonFace)
{
    for (int k = 1; k <= kGlyphs; ++k) {
        SCOPED_TRACE(k);
        const QImage glyph = Glyph(k);
        for (QPoint corner : {QPoint(0, 0), QPoint(23, 0), QPoint(0, 23), QPoint(23, 23)})
            EXPECT_EQ(glyph.pixel(corner) | 0xFF000000, kLightGray);
        const auto colours = ColoursOf(glyph);
        EXPECT_GT(colours.size(), 1u) << "blank glyph";
    }
}

// Each glyph shows the colours that make it what it is, and only the
// letters' black or blue on the letter glyphs.
TEST(ToolBarBitmap, GlyphsCarryTheirColours)
{
    const struct {
        int glyph;
        std::vector<const char*> colours;
        bool only;  // no other colour besides the face
    } cases[] = {
        {1, {"white", "black"}, true},
        {2, {"yellow", "olive", "black"}, true},
        {3, {"olive", "black"}, false},
        {4, {"black", "dark blue"}, true},
        {5, {"white", "black", "dark blue"}, true},
        {6, {"olive", "yellow", "white", "dark blue", "black"}, true},
        {7, {"white", "yellow", "black"}, false},
        {8, {"yellow", "black"}, true},
        {9, {"black"}, true},
        {10, {"black"}, true},
        {11, {"black"}, true},
        {12, {"black"}, true},
        {13, {"blue", "black"}, false},
        {14, {"blue"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyph);
        auto colours = ColoursOf(Glyph(c.glyph));
        colours.erase(kLightGray);
        for (const char* name : c.colours) {
            EXPECT_TRUE(colours.contains(Named(name))) << name;
            colours.erase(Named(name));
        }
        if (c.only) {
            EXPECT_TRUE(colours.empty()) << colours.size() << " other colours";
        }
    }
}

// Letters are drawn with two-pixel strokes: no row crosses a stroke of one pixel.
TEST(ToolBarBitmap, LetterStrokesAreTwoPixelsWide)
{
    for (int k = 9; k <= 12; ++k) {
        SCOPED_TRACE(k);
        const QImage glyph = Glyph(k);
        for (int y = 0; y < 24; ++y) {
            int run = 0;
            for (int x = 0; x <= 24; ++x) {
                const bool ink = x < 24 && (glyph.pixel(x, y) | 0xFF000000) == qRgb(0, 0, 0);
                if (ink) {
                    ++run;
                } else {
                    EXPECT_TRUE(run == 0 || run >= 2) << "row " << y << " ends a stroke at " << x;
                    run = 0;
                }
            }
        }
    }
}
