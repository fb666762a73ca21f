/*
 * Builds and frees the bitmap header for 8-bit gray pixels, with a palette that maps each pixel
 * value to the same gray level.
 */
#include "gray_dib.h"

namespace {
constexpr int kGrayEntries = 256;
constexpr std::size_t kHeaderBytes = sizeof(BITMAPINFOHEADER) + kGrayEntries * sizeof(RGBQUAD);
static_assert(kHeaderBytes == 1064);
}  // namespace

BITMAPINFO* NewGrayDibHeader()
{
    auto* pBmi = reinterpret_cast<BITMAPINFO*>(new BYTE[kHeaderBytes]);
    BITMAPINFOHEADER& h = pBmi->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = 0;
    h.biHeight = 0;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = BI_RGB;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    // At 8 bits per pixel, zero means all 256 table entries are in use.
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    // The table runs on past the one entry the struct declares.
    RGBQUAD* colors = pBmi->bmiColors;
    for (int i = 0; i < kGrayEntries; ++i) {
        const auto v = static_cast<BYTE>(i);
        colors[i] = {v, v, v, 0};
    }
    return pBmi;
}

void DeleteGrayDibHeader(BITMAPINFO* pBmi)
{
    // The block came from new BYTE[], so it must go back through the same type; null does nothing.
    delete[] reinterpret_cast<BYTE*>(pBmi);
}
