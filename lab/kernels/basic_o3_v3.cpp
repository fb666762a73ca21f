// Built with the flags in KERNEL_FLAGS (see lab/kernels/CMakeLists.txt).

#include "lab/kernels/builds.h"

namespace lab::builds {

extern const char BasicO3V3Flags[] = KERNEL_FLAGS;

void BasicO3V3(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
#include "lab/kernels/basic_loop.inc"
}

}  // namespace lab::builds
