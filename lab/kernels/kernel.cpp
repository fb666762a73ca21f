#include "lab/kernels/kernel.h"

#include <cstring>

#include "lab/kernels/builds.h"
#include "lab/kernels/cpu_features.h"

namespace lab {

std::vector<Kernel> BuiltinKernels()
{
    std::vector<Kernel> k;
    k.push_back({"basic-O0", "Basic's loop, unoptimised", builds::BasicO0Flags, &builds::BasicO0, ""});
    k.push_back({"optimise-O0", "Optimise's loop, unoptimised", builds::OptimiseO0Flags, &builds::OptimiseO0, ""});
#if defined(__x86_64__)
    const CpuFeatures& cpu = ProcessorFeatures();
    const std::string v3 = cpu.missingV3.empty() ? "" : "the processor is not x86-64-v3 (no " + cpu.missingV3 + ")";
    k.push_back({"basic-O3-v3", "Basic's loop for x86-64-v3", builds::BasicO3V3Flags, v3.empty() ? &builds::BasicO3V3 : nullptr, v3});
    k.push_back({"optimise-O3-v3", "Optimise's loop for x86-64-v3", builds::OptimiseO3V3Flags,
                 v3.empty() ? &builds::OptimiseO3V3 : nullptr, v3});
    k.push_back({"optimise-vectorised", "Optimise's loop, vectorised by the compiler",
                 std::string("__restrict planes, ") + builds::OptimiseVectorisedFlags, &builds::OptimiseVectorised, ""});
    k.push_back({"sse2", "SSE2 PADDUSB, 16 bytes a step", std::string("intrinsics, ") + builds::Sse2Flags,
                 cpu.sse2 ? &builds::Sse2 : nullptr, cpu.sse2 ? "" : "the processor has no SSE2"});
    k.push_back({"avx2", "AVX2 VPADDUSB, 32 bytes a step", std::string("intrinsics, ") + builds::Avx2Flags,
                 cpu.avx2 ? &builds::Avx2 : nullptr, cpu.whyNoAvx2});
    k.push_back({"avx512bw", "AVX-512BW VPADDUSB, 64 bytes a step", std::string("intrinsics, ") + builds::Avx512bwFlags,
                 cpu.avx512bw ? &builds::Avx512bw : nullptr, cpu.whyNoAvx512bw});
#else
    const std::string notX86 = "built for a processor that is not x86";
    k.push_back({"basic-O3-v3", "Basic's loop for x86-64-v3", "-O3 -march=x86-64-v3", nullptr, notX86});
    k.push_back({"optimise-O3-v3", "Optimise's loop for x86-64-v3", "-O3 -march=x86-64-v3", nullptr, notX86});
    k.push_back({"optimise-vectorised", "Optimise's loop, vectorised by the compiler", "__restrict planes, -O3", nullptr, notX86});
    k.push_back({"sse2", "SSE2 PADDUSB, 16 bytes a step", "intrinsics, -msse2", nullptr, notX86});
    k.push_back({"avx2", "AVX2 VPADDUSB, 32 bytes a step", "intrinsics, -mavx2", nullptr, notX86});
    k.push_back({"avx512bw", "AVX-512BW VPADDUSB, 64 bytes a step", "intrinsics, -mavx512bw", nullptr, notX86});
#endif
    return k;
}

void ReferenceSum(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned s = unsigned{a[i]} + b[i];
        dst[i] = static_cast<std::uint8_t>(s > 255 ? 255 : s);
    }
}

void CopyBytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n)
{
    if (n != 0)
        std::memcpy(dst, src, n);
}

}  // namespace lab
