#pragma once
// The screen's size.

#include <string>

#include "types.h"

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// The primary screen's width (SM_CXSCREEN) or height (SM_CYSCREEN) in
// pixels; 0 for anything else or while there is no screen.
int GetSystemMetrics(int nIndex);

// Whether the display the environment names can be reached. False, with the
// reason, when it is an X display that does not answer: the window system
// would otherwise end the process abruptly at the first window.
bool AfxCanReachDisplay(std::string& reason);
