/*
 * Asks the processor through CPUID for its brand string and for MMX, SSE and AVX2 support. On
 * other architectures the name stays "unknown processor" and the flags false.
 */
#include "cpu_info.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

std::string Trimmed(std::string s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

CpuInfo DescribeCpu()
{
    CpuInfo info;
    info.name = "unknown processor";
#if defined(__x86_64__) || defined(__i386__)
    unsigned regs[12] = {};
    // The highest extended leaf must reach 0x80000004, because the name is spread over three
    // leaves, 0x80000002 to 0x80000004.
    if (__get_cpuid(0x80000000u, &regs[0], &regs[1], &regs[2], &regs[3]) && regs[0] >= 0x80000004u) {
        // Three leaves of 16 bytes fill 48; the zeroed 49th ends the string.
        char brand[49] = {};
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            unsigned r[4];
            __get_cpuid(0x80000002u + leaf, &r[0], &r[1], &r[2], &r[3]);
            std::memcpy(brand + leaf * 16, r, sizeof r);
        }
        if (std::string name = Trimmed(brand); !name.empty())
            info.name = name;
    }
    __builtin_cpu_init();
    info.mmx = __builtin_cpu_supports("mmx");
    info.sse = __builtin_cpu_supports("sse");
    info.avx2 = __builtin_cpu_supports("avx2");
#endif
    return info;
}
