// Built with the flags in KERNEL_FLAGS (see lab/kernels/CMakeLists.txt).

#include <cstring>

#include "lab/kernels/builds.h"

namespace lab::builds {

extern const char OptimiseO0Flags[] = KERNEL_FLAGS;

void OptimiseO0(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
#include "lab/kernels/optimise_loop.inc"
}

}  // namespace lab::builds
