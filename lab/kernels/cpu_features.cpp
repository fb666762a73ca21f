/*
 * Reads the CPUID feature bits and, through XGETBV, which register states the system saves, and
 * combines them into flags with a reason for each missing AVX set. Detect does the work in one of
 * two forms, for x86 or for anything else, and ProcessorFeatures keeps its result for the life of
 * the process.
 */
#include "lab/kernels/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <vector>

namespace lab {

namespace {

// {"AVX2", "FMA"} gives "AVX2, FMA"; an empty list gives "".
std::string Join(const std::vector<const char*>& names)
{
    std::string s;
    for (const char* name : names)
        s += (s.empty() ? "" : ", ") + std::string(name);
    return s;
}

#if defined(__x86_64__) || defined(__i386__)

// XGETBV is valid only where CPUID says the system enabled it (OSXSAVE).
unsigned long long Xcr0()
{
    unsigned eax, edx;
    // ECX = 0 selects XCR0; the result comes back in two halves, EDX high and EAX low.
    asm volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

CpuFeatures Detect()
{
    CpuFeatures f;
    f.x86 = true;
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaves above the processor's maximum do not give meaningful bits, so leaf 7 and the extended
    // leaf are each read only after a check; otherwise their bits stay 0 and count as missing.
    const unsigned maxLeaf = __get_cpuid_max(0, nullptr);
    __cpuid(1, a, b, c, d);
    const unsigned ecx1 = c, edx1 = d;
    unsigned ebx7 = 0;
    if (maxLeaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        ebx7 = b;
    }
    unsigned ecxExt = 0;
    if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000001) {
        __cpuid(0x80000001, a, b, c, d);
        ecxExt = c;
    }
    const bool osxsave = ecx1 & (1u << 27);
    // XGETBV faults when OSXSAVE is clear; 0 then makes both state tests below fail.
    const unsigned long long xcr0 = osxsave ? Xcr0() : 0;
    const bool ymmSaved = (xcr0 & 0x6) == 0x6;      // SSE and AVX state
    // An XCR0 of 0x7 passes the 0x6 test but not 0xE6: AVX2 may be used, AVX-512 not.
    const bool zmmSaved = (xcr0 & 0xE6) == 0xE6;    // and opmask, ZMM0-15 high, ZMM16-31

    f.sse2 = edx1 & (1u << 26);
    const bool avx = ecx1 & (1u << 28);
    const bool avx2 = ebx7 & (1u << 5);
    const bool avx512f = ebx7 & (1u << 16);
    const bool avx512bw = ebx7 & (1u << 30);

    f.avx2 = avx && avx2 && ymmSaved;
    // A lack in the processor is reported ahead of one in the system, so the text names the system
    // only when the instructions exist.
    if (!avx2 || !avx)
        f.whyNoAvx2 = "the processor has no AVX2";
    else if (!ymmSaved)
        f.whyNoAvx2 = "the system does not save the AVX state (XGETBV)";

    f.avx512bw = avx512f && avx512bw && zmmSaved;
    if (!avx512f || !avx512bw)
        f.whyNoAvx512bw = "the processor has no AVX-512BW";
    else if (!zmmSaved)
        f.whyNoAvx512bw = "the system does not save the AVX-512 state (XGETBV)";

    std::vector<const char*> missing;
    // This entry also stands for missing AVX or an unsaved AVX state.
    if (!(avx && avx2 && ymmSaved))
        missing.push_back("AVX2");
    if (!(ebx7 & (1u << 3)))
        missing.push_back("BMI1");
    if (!(ebx7 & (1u << 8)))
        missing.push_back("BMI2");
    if (!(ecx1 & (1u << 12)))
        missing.push_back("FMA");
    if (!(ecx1 & (1u << 29)))
        missing.push_back("F16C");
    if (!(ecxExt & (1u << 5)))
        missing.push_back("LZCNT");
    if (!(ecx1 & (1u << 22)))
        missing.push_back("MOVBE");
    f.missingV3 = Join(missing);
    return f;
}

#else

CpuFeatures Detect()
{
    CpuFeatures f;
    // Must not be empty, since empty means that nothing is missing.
    f.missingV3 = "an x86 processor";
    f.whyNoAvx2 = f.whyNoAvx512bw = "not an x86 processor";
    return f;
}

#endif

}  // namespace

const CpuFeatures& ProcessorFeatures()
{
    // Initialised on the first call, once even if several threads arrive together.
    static const CpuFeatures features = Detect();
    return features;
}

}  // namespace lab
