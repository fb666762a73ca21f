#pragma once
// The header that lays a gray plane out as an 8-bit device-independent bitmap.

#include "framework/drawing/gdi.h"

// A new header with a 256-entry gray ramp (entry i is (i, i, i)), width and
// height 0: header and table in one block of 1064 bytes.
BITMAPINFO* NewGrayDibHeader();
void DeleteGrayDibHeader(BITMAPINFO* pBmi);
