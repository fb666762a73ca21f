#include "processor.h"

#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(QUORVEX_PORTABLE_KERNELS)
#define QUORVEX_X86 1
#include <cpuid.h>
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
        // Per step: MOVQ, MOVQ, PADDUSB, MOVQ; EMMS once after the loop so the
        // caller's floating point works again. The loop starts on a 64-byte
        // line, so its time does not depend on where the linker placed it
        // (started late in a line it ran a third slower); the global label
        // lets the tests check that it does.
        asm volatile(
            ".p2align 6\n"
            ".globl AddSaturateMmxLoop\n"
            "AddSaturateMmxLoop:\n"
            "1:\n\t"
            "movq (%[s]), %%mm0\n\t"
            "movq (%[d]), %%mm1\n\t"
            "paddusb %%mm0, %%mm1\n\t"
            "movq %%mm1, (%[d])\n\t"
            "add $8, %[s]\n\t"
            "add $8, %[d]\n\t"
            "dec %[k]\n\t"
            "jnz 1b\n\t"
            "emms\n\t"
            : [s] "+r"(s), [d] "+r"(d), [k] "+r"(k)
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
    // An 8-bit ADD sets the carry flag when the true sum exceeds 255; without
    // a carry the sum is stored as it is, with one the byte becomes 255.
    // The loop starts on a 64-byte line, like the MMX one: started one byte
    // before a line it ran a third slower.
    asm volatile(
        ".p2align 6\n"
        ".globl AddSaturateAsmLoop\n"
        "AddSaturateAsmLoop:\n"
        "1:\n\t"
        "movb (%[d]), %%al\n\t"
        "addb (%[s]), %%al\n\t"
        "jnc 2f\n\t"
        "movb $0xFF, %%al\n\t"
        "2:\n\t"
        "movb %%al, (%[d])\n\t"
        "inc %[s]\n\t"
        "inc %[d]\n\t"
        "dec %[n]\n\t"
        "jnz 1b\n\t"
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
