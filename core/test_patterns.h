#pragma once
// The document's two test patterns, drawn into planes given by the caller, so
// that the lab adds exactly what a document holds. No framework type here: the
// lab includes it too.

#include <cstddef>
#include <cstdint>
#include <cstring>

// lines: white vertical lines one pixel wide, ten pixels apart, from the left
// edge, on black. bands: bands of 256 rows, each from black at its top to
// white at its bottom. Each plane is width x height bytes, row 0 first.
inline void DrawTestPatterns(std::uint8_t* lines, std::uint8_t* bands, int width, int height)
{
    const auto w = static_cast<std::size_t>(width);
    std::memset(lines, 0, w * static_cast<std::size_t>(height));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; c += 10)
            lines[static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c)] = 255;
    for (int r = 0; r < height; ++r)
        std::memset(bands + static_cast<std::size_t>(r) * w, r % 256, w);
}
