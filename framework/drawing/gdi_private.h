#pragma once
// The forms of the gray-row conversion, so that tests can check each one the
// processor can run, not only the one it picks. Not for program code.

#include <cstdint>
#include <vector>

namespace framework {

// Turns n gray bytes into opaque 0xFFvvvvvv pixels.
using GrayRowConverter = void (*)(const std::uint8_t* src, std::uint32_t* dst, int n);

// Every form this processor can run, the one in use first.
std::vector<GrayRowConverter> GrayRowConverters();

}  // namespace framework
