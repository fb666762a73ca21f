/*
 * Checks the program's icons at three levels: the raw bytes of the stored icon file, the QImage
 * objects decoded from it, and the QIcon built for display. The parameterised tests take an icon
 * id and run once for each id instantiated near the end. A last test asks all three loaders for an
 * id that has no icon and expects an empty result from each.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>

#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"
#include "res/resource.h"
#include "standard_colours.h"
#include "stored_bytes.h"

namespace {

class Icons : public testing::TestWithParam<UINT> {};

// Counts fully transparent pixels when the flag is true and all others when it is false, so a
// partly transparent pixel counts as opaque.
int CountAlpha(const QImage& image, bool transparent)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (qAlpha(image.pixel(x, y)) == 0) == transparent;
    return n;
}

}  // namespace

// An icon file: its directory, then per image a header, the palette, 4-bit
// pixels and the 1-bit mask, bottom row first.
TEST_P(Icons, FileHoldsA32And16PixelSixteenColourImage)
{
    const auto ico = AfxFindIconFile(GetParam());
    // The 6-byte header and two 16-byte entries, 38 bytes, must be present before the fields below
    // are read.
    ASSERT_GE(ico.size(), 6u + 2 * 16u);
    EXPECT_EQ(Word(ico, 0), 0);  // reserved
    EXPECT_EQ(Word(ico, 2), 1);  // an icon
    ASSERT_EQ(Word(ico, 4), 2);  // two images
    const int sizes[] = {32, 16};
    for (int i = 0; i < 2; ++i) {
        const int n = sizes[i];
        SCOPED_TRACE(n);
        const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
        EXPECT_EQ(ico[entry + 0], n);   // width
        EXPECT_EQ(ico[entry + 1], n);   // height
        EXPECT_EQ(ico[entry + 2], 16);  // colours
        EXPECT_EQ(Word(ico, entry + 4), 1);
        EXPECT_EQ(Word(ico, entry + 6), 4);
        const DWORD size = Dword(ico, entry + 8);
        const DWORD at = Dword(ico, entry + 12);
        // Widened to size_t before adding so that a large offset and size cannot wrap around and
        // pass the check.
        ASSERT_LE(std::size_t{at} + size, ico.size());
        // Two 4-bit pixels share a byte. The 32 pixel image takes 16 * 32 = 512 bytes plus a 128
        // byte mask, and with header and palette 744 in all; the 16 pixel image takes 128 + 64 and
        // 296 in all.
        const std::size_t xorBytes = static_cast<std::size_t>(n) / 2 * n;
        const std::size_t andBytes = 4 * static_cast<std::size_t>(n);  // rows padded to 32 bits
        EXPECT_EQ(size, 40 + 16 * 4 + xorBytes + andBytes);
        EXPECT_EQ(Dword(ico, at), 40u);
        EXPECT_EQ(Long(ico, at + 4), n);
        // The header's height covers both bitmaps stacked, so the 32 pixel image stores 64.
        EXPECT_EQ(Long(ico, at + 8), 2 * n);  // pixels and mask
        EXPECT_EQ(Word(ico, at + 12), 1);
        EXPECT_EQ(Word(ico, at + 14), 4);
        EXPECT_EQ(Dword(ico, at + 16), 0u);  // BI_RGB
        ExpectStandardPalette(ico, at + 40);
    }
}

TEST_P(Icons, QtReadsBothImagesWithTransparentSurroundings)
{
    const auto images = framework::LoadIconImages(GetParam());
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].size(), QSize(32, 32));
    EXPECT_EQ(images[1].size(), QSize(16, 16));
    for (const QImage& image : images) {
        SCOPED_TRACE(image.width());
        EXPECT_GT(CountAlpha(image, true), 0);
        // More than a quarter must be drawn, over 256 pixels of the large image and over 64 of the
        // small one, so a nearly blank decode fails.
        EXPECT_GT(CountAlpha(image, false), image.width() * image.height() / 4);
        EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 0);  // bottom-left corner
    }
}

TEST_P(Icons, BecomeAQIconWithBothSizes)
{
    // Qt needs a QGuiApplication before pixmaps can be made. One is created only if none exists,
    // and the offscreen platform is chosen only when the environment names no other, so the test
    // runs without a display.
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "res_tests";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);  // lives as long as the process
    }
    const QIcon icon = framework::LoadIcon(GetParam());
    ASSERT_FALSE(icon.isNull());
    const auto sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}

INSTANTIATE_TEST_SUITE_P(AppAndDocument, Icons, testing::Values(IDR_MAIN, IDR_IMAGE_TYPE));

TEST(IconsMissing, AnotherIdGivesNothing)
{
    EXPECT_TRUE(AfxFindIconFile(IDD_ABOUT).empty());
    EXPECT_TRUE(framework::LoadIconImages(IDD_ABOUT).empty());
    EXPECT_TRUE(framework::LoadIcon(IDD_ABOUT).isNull());
}
