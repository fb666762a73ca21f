#include "processor.h"

#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(QUORVEX_PORTABLE_KERNELS)
#define QUORVEX_X86 1
#include <cpuid.h>

#include "core/processor_loops.h"
#endif

namespace {

// Element counts are taken in 64 bits so that no product of int arguments overflows.
std::int64_t ElementCount(int nWidth, int nHeight)
{
    return static_cast<std::int64_t>(nWidth) * nHeight;
}

void AddSaturateBytes(BYTE* pDest, const BYTE* pSrc, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        const int s = pDest[i] + pSrc[i];
        pDest[i] = static_cast<BYTE>(s > 255 ? 255 : s);
    }
}

}  // namespace

int AddSaturateMmx(BYTE* pDest, const BYTE* pSrc, int nWidth, int nHeight)
{
    const std::int64_t n = ElementCount(nWidth, nHeight);
    if (n <= 0)
        return 1;
    std::uintptr_t k = static_cast<std::uint64_t>(n) >> 3;  // whole groups of eight
    BYTE* d = pDest;
    const BYTE* s = pSrc;
#ifdef QUORVEX_X86
    if (k != 0) {
        // The loop (core/processor_loops.h) starts on a 64-byte line, so its time does not depend on where the linker placed it
        // (started late in a line it ran a third slower); the global label
        // lets the tests check that it does.
        asm volatile(
            ".p2align 6\n"
            ".globl AddSaturateMmxLoop\n"
            "AddSaturateMmxLoop:\n"
            QUORVEX_MMX_LOOP
            : [s] "+r"(s), [d] "+r"(d), [n] "+r"(k)
            :
            : "mm0", "mm1", "memory", "cc");
    }
#else
    AddSaturateBytes(d, s, static_cast<std::int64_t>(k) * 8);
    d += k * 8;
    s += k * 8;
#endif
    AddSaturateBytes(d, s, n & 7);  // the tail that no whole group covers
    return 1;
}

int AddSaturateAsm(BYTE* pDest, const BYTE* pSrc, int nWidth, int nHeight)
{
    const std::int64_t n = ElementCount(nWidth, nHeight);
    if (n <= 0)
        return 1;
#ifdef QUORVEX_X86
    std::uintptr_t count = static_cast<std::uint64_t>(n);
    BYTE* d = pDest;
    const BYTE* s = pSrc;
    // The loop (core/processor_loops.h) starts on a 64-byte line, like the MMX one: started one byte
    // before a line it ran a third slower.
    asm volatile(
        ".p2align 6\n"
        ".globl AddSaturateAsmLoop\n"
        "AddSaturateAsmLoop:\n"
        QUORVEX_BYTE_LOOP
        : [s] "+r"(s), [d] "+r"(d), [n] "+r"(count)
        :
        : "al", "memory", "cc");
#else
    AddSaturateBytes(pDest, pSrc, n);
#endif
    return 1;
}

int IsSseAvailable()
{
#ifdef QUORVEX_X86
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    return (edx >> 25) & 1;
#else
    return 0;
#endif
}
