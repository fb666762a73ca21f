#pragma once
// The program's version, as the About box and the version block give it.

inline constexpr const char* kQuorvexVersion = "1.0.0.1";
