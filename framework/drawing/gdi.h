#pragma once
// Geometry and device-independent bitmaps, and drawing such a bitmap.

#include "framework/objects/types.h"

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// A device context's output handle: stands for the painter of one paint.
struct HDC__;
using HDC = HDC__*;

// Mapping modes: MM_TEXT is the only one, one logical unit per device pixel,
// y growing downwards.
inline constexpr int MM_TEXT = 1;

// Bitmap header. The field layout is the stored one (40 bytes, no padding), so
// a header built in memory can be handed around as raw bytes.
struct BITMAPINFOHEADER {
    DWORD biSize;           // bytes in this header: 40
    LONG biWidth;           // pixels per row
    LONG biHeight;          // rows; negative means the first row in memory is the top one
    WORD biPlanes;          // 1
    WORD biBitCount;        // bits per pixel
    DWORD biCompression;    // BI_RGB
    DWORD biSizeImage;      // may be 0 for BI_RGB
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;        // colour entries; 0 means all 2^biBitCount
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

// A header followed by its colour table. The table really runs on past the one
// entry declared here; callers allocate header and table in one block.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

inline constexpr DWORD BI_RGB = 0;        // uncompressed
inline constexpr UINT DIB_RGB_COLORS = 0; // the colour table holds literal RGB values
inline constexpr UINT DIB_PAL_COLORS = 1; // palette indices: not supported

// Draws part of a device-independent bitmap unscaled onto a device context.
//
// The source rectangle is w x h pixels at (xSrc, ySrc), counted in scan lines
// from the first row in memory, and lands with its top-left corner at
// (xDest, yDest) in logical units. lpvBits holds cLines scan lines starting at
// scan line uStartScan; only the part of the rectangle that they cover is drawn.
// Rows are padded to a multiple of four bytes. Supported: 8 bits per pixel,
// BI_RGB, DIB_RGB_COLORS, top-down and bottom-up. The bits are drawn where they
// lie, without being copied.
//
// Returns the number of scan lines drawn, or 0 when nothing could be drawn
// (a missing argument or a header it does not support).
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                      UINT uStartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                      UINT fuColorUse);
