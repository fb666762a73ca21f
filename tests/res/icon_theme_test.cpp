// The icon files that `make install` and the package put in the hicolor
// theme: every size drawn in the icon's sixteen colours with no blurred
// pixel, the enlargements pixel for pixel, and the SVG square for square.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

#include "standard_colours.h"

namespace {

const QString kTheme = QStringLiteral(QUORVEX_ICON_THEME_DIR "/hicolor/");
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QImage Png(int size)
{
    return QImage(kTheme + QStringLiteral("%1x%1/apps/quorvex.png").arg(size)).convertToFormat(QImage::Format_ARGB32);
}

bool IsStandardColour(QRgb pixel)
{
    return std::any_of(kStandardColours.begin(), kStandardColours.end(),
                       [&](const NamedColour& c) { return c.rgb == (pixel | 0xFF000000u); });
}

}  // namespace

TEST(IconTheme, HoldsEverySizeAndTheSvgAndNothingElse)
{
    std::set<QString> expected{QStringLiteral("scalable/apps/quorvex.svg")};
    for (int size : kSizes)
        expected.insert(QStringLiteral("%1x%1/apps/quorvex.png").arg(size));
    std::set<QString> found;
    for (QDirIterator it(kTheme, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        found.insert(QDir(kTheme).relativeFilePath(it.next()));
    EXPECT_EQ(found, expected);
}

class IconThemeSize : public testing::TestWithParam<int> {};

// A copy scaled with smoothing would have colours between the sixteen and
// half-transparent edges.
TEST_P(IconThemeSize, IsDrawnInTheIconsColoursWithoutABlurredPixel)
{
    const int size = GetParam();
    const QImage image = Png(size);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(size, size));
    std::set<QRgb> colours;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_TRUE(qAlpha(pixel) == 0 || qAlpha(pixel) == 255) << x << "," << y;
            if (qAlpha(pixel) == 255) {
                ASSERT_TRUE(IsStandardColour(pixel)) << x << "," << y << " " << std::hex << pixel;
                colours.insert(pixel);
            }
        }
    // Both squares, their border and their overlap, at every size.
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192),
                                       qRgb(255, 255, 255)}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconThemeSize, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<int>& info) { return "Px" + std::to_string(info.param); });

TEST(IconTheme, LargeSizesAreThe32PixelArtEnlargedPixelForPixel)
{
    const QImage art = Png(32);
    for (int size : {64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage image = Png(size);
        const int k = size / 32;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(image.pixel(x, y), art.pixel(x / k, y / k)) << x << "," << y;
    }
}

// The SVG: one 1 x 1 rectangle for each opaque square of the 32 pixel art, in
// its colour, and none where the art is transparent.
TEST(IconTheme, SvgIsThe32PixelArtSquareForSquare)
{
    QFile file(kTheme + QStringLiteral("scalable/apps/quorvex.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(svg.contains(QStringLiteral("viewBox=\"0 0 32 32\"")));
    std::map<std::pair<int, int>, QRgb> rects;
    const QRegularExpression rect(QStringLiteral(
        "<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"1\" height=\"1\" fill=\"#([0-9a-f]{6})\"/>"));
    for (auto it = rect.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        const auto at = std::make_pair(m.captured(1).toInt(), m.captured(2).toInt());
        EXPECT_FALSE(rects.count(at)) << at.first << "," << at.second;
        rects[at] = 0xFF000000u | m.captured(3).toUInt(nullptr, 16);
    }
    EXPECT_EQ(svg.count(QStringLiteral("<rect")), static_cast<int>(rects.size()));
    const QImage art = Png(32);
    std::map<std::pair<int, int>, QRgb> squares;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (qAlpha(art.pixel(x, y)) == 255)
                squares[{x, y}] = art.pixel(x, y);
    EXPECT_EQ(rects, squares);
}
