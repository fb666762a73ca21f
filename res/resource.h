#pragma once
// The program's own resource and command ids.

#include "framework/objects/types.h"

inline constexpr UINT IDD_ABOUT = 100;
inline constexpr UINT IDR_MAIN = 128;
inline constexpr UINT IDR_IMAGE_TYPE = 129;

// The benchmark commands: toolbar buttons only.
inline constexpr UINT ID_RUN_BASIC = 0xEF20;     // 61216
inline constexpr UINT ID_RUN_OPTIMISE = 0xEF21;  // 61217
inline constexpr UINT ID_RUN_MMX = 0xEF22;       // 61218
inline constexpr UINT ID_CLEAR_SCREEN = 0xEF23;  // 61219
inline constexpr UINT ID_CHECK_SSE = 0xEF24;     // 61220
inline constexpr UINT ID_RUN_ASM = 0xEF25;       // 61221
