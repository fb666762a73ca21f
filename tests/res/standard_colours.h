/*
 * Holds the sixteen colours as one shared table and a check that compares a stored palette with it
 * entry by entry. The position in the table is the palette index, so reordering it changes what
 * the check demands.
 */
#pragma once
// The sixteen standard colours in palette order, as bitmaps and icons must
// store them.

#include <QColor>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

struct NamedColour {
    const char* name;
    QRgb rgb;
};

inline const std::array<NamedColour, 16> kStandardColours{{
    {"black", qRgb(0, 0, 0)},
    {"dark red", qRgb(128, 0, 0)},
    {"dark green", qRgb(0, 128, 0)},
    {"olive", qRgb(128, 128, 0)},
    {"dark blue", qRgb(0, 0, 128)},
    {"dark magenta", qRgb(128, 0, 128)},
    {"teal", qRgb(0, 128, 128)},
    {"light gray", qRgb(192, 192, 192)},
    {"gray", qRgb(128, 128, 128)},
    {"red", qRgb(255, 0, 0)},
    {"green", qRgb(0, 255, 0)},
    {"yellow", qRgb(255, 255, 0)},
    {"blue", qRgb(0, 0, 255)},
    {"magenta", qRgb(255, 0, 255)},
    {"cyan", qRgb(0, 255, 255)},
    {"white", qRgb(255, 255, 255)},
}};

// Reads a 16-entry palette of blue, green, red, reserved quadruples.
template <class Bytes>
void ExpectStandardPalette(const Bytes& bytes, std::size_t at)
{
    for (std::size_t i = 0; i < kStandardColours.size(); ++i) {
        SCOPED_TRACE(kStandardColours[i].name);
        const QRgb want = kStandardColours[i].rgb;
        // Stored bytes run blue first, the reverse of the qRgb arguments: dark blue, index 4, must
        // be 128, 0, 0, 0 starting at byte at + 16.
        EXPECT_EQ(bytes[at + 4 * i + 0], qBlue(want));
        EXPECT_EQ(bytes[at + 4 * i + 1], qGreen(want));
        EXPECT_EQ(bytes[at + 4 * i + 2], qRed(want));
        EXPECT_EQ(bytes[at + 4 * i + 3], 0);
    }
}
