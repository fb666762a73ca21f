#pragma once
// The screen's size.

#include "framework/objects/types.h"

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// The primary screen's width (SM_CXSCREEN) or height (SM_CYSCREEN) in
// pixels; 0 for anything else or while there is no screen.
int GetSystemMetrics(int nIndex);
