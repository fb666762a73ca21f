#pragma once
// The routines of kernel.h's list, each defined in a translation unit of its
// own; each unit also gives the flags it was built with (KERNEL_FLAGS, set
// by lab/kernels/CMakeLists.txt next to the flags themselves).

#include <cstddef>
#include <cstdint>

namespace lab::builds {

#define LAB_KERNEL_BUILD(fn) \
    void fn(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n); \
    extern const char fn##Flags[];

LAB_KERNEL_BUILD(BasicO0)
LAB_KERNEL_BUILD(OptimiseO0)
#if defined(__x86_64__)
LAB_KERNEL_BUILD(BasicO3V3)
LAB_KERNEL_BUILD(OptimiseO3V3)
LAB_KERNEL_BUILD(OptimiseVectorised)
LAB_KERNEL_BUILD(Sse2)
LAB_KERNEL_BUILD(Avx2)
LAB_KERNEL_BUILD(Avx512bw)
#endif

#undef LAB_KERNEL_BUILD

}  // namespace lab::builds
