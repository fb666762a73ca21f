/*
 * Builds the table of kernels the lab can time and holds the plain sum and copy they are measured
 * against. Each entry pairs a routine with the text that says how it was built, and
 * ProcessorFeatures decides whether it may be called here. BuiltinKernel looks a name up in a
 * freshly built table.
 */
#include "lab/kernels/kernel.h"

#include <cstring>

#include "lab/kernels/builds.h"
#include "lab/kernels/cpu_features.h"

namespace lab {

std::vector<Kernel> BuiltinKernels()
{
    // name, title, how, the build, and why it cannot run here (empty: it runs).
    std::vector<Kernel> k;
    // `whyNot` alone decides whether a kernel runs: any text leaves fn null, while `build` keeps
    // the routine so its code can still be read.
    const auto add = [&k](const char* name, const char* title, std::string how, KernelFn build, std::string whyNot) {
        k.push_back({name, title, std::move(how), whyNot.empty() ? build : nullptr, whyNot, build});
    };
    add("basic-O0", "Basic's loop, unoptimised", builds::BasicO0Flags, &builds::BasicO0, "");
    add("optimise-O0", "Optimise's loop, unoptimised", builds::OptimiseO0Flags, &builds::OptimiseO0, "");
#if defined(__x86_64__)
    const CpuFeatures& cpu = ProcessorFeatures();
    // With AVX2 and FMA missing this reads "the processor is not x86-64-v3 (no AVX2, FMA)"; with
    // nothing missing it is empty and both v3 loops run.
    const std::string v3 = cpu.missingV3.empty() ? "" : "the processor is not x86-64-v3 (no " + cpu.missingV3 + ")";
    add("basic-O3-v3", "Basic's loop for x86-64-v3", builds::BasicO3V3Flags, &builds::BasicO3V3, v3);
    add("optimise-O3-v3", "Optimise's loop for x86-64-v3", builds::OptimiseO3V3Flags, &builds::OptimiseO3V3, v3);
    // Built for baseline x86-64, so there is no feature to test.
    add("optimise-vectorised", "Optimise's loop, vectorised by the compiler",
        std::string("__restrict planes, ") + builds::OptimiseVectorisedFlags, &builds::OptimiseVectorised, "");
    add("sse2", "SSE2 PADDUSB, 16 bytes a step", std::string("intrinsics, ") + builds::Sse2Flags, &builds::Sse2,
        cpu.sse2 ? "" : "the processor has no SSE2");
    add("avx2", "AVX2 VPADDUSB, 32 bytes a step", std::string("intrinsics, ") + builds::Avx2Flags, &builds::Avx2,
        cpu.avx2 ? "" : cpu.whyNoAvx2);
    add("avx512bw", "AVX-512BW VPADDUSB, 64 bytes a step", std::string("intrinsics, ") + builds::Avx512bwFlags,
        &builds::Avx512bw, cpu.avx512bw ? "" : cpu.whyNoAvx512bw);
#else
    // builds.h declares these six routines only for x86-64, so their flags are spelled out here
    // and `build` is null as well. The names and their order must match the branch above.
    const std::string notX86 = "built for a processor that is not x86";
    add("basic-O3-v3", "Basic's loop for x86-64-v3", "-O3 -march=x86-64-v3", nullptr, notX86);
    add("optimise-O3-v3", "Optimise's loop for x86-64-v3", "-O3 -march=x86-64-v3", nullptr, notX86);
    add("optimise-vectorised", "Optimise's loop, vectorised by the compiler", "__restrict planes, -O3", nullptr, notX86);
    add("sse2", "SSE2 PADDUSB, 16 bytes a step", "intrinsics, -msse2", nullptr, notX86);
    add("avx2", "AVX2 VPADDUSB, 32 bytes a step", "intrinsics, -mavx2", nullptr, notX86);
    add("avx512bw", "AVX-512BW VPADDUSB, 64 bytes a step", "intrinsics, -mavx512bw", nullptr, notX86);
#endif
    return k;
}

std::optional<Kernel> BuiltinKernel(const std::string& name)
{
    // The temporary vector lives until the loop ends, so moving an element out of it is enough; no
    // reference into it survives.
    for (Kernel& k : BuiltinKernels())
        if (k.name == name)
            return std::move(k);
    return std::nullopt;
}

void ReferenceSum(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // The sum is formed in unsigned, where 200 + 100 is 300 and is clamped to 255; in eight
        // bits it would wrap to 44.
        const unsigned s = unsigned{a[i]} + b[i];
        dst[i] = static_cast<std::uint8_t>(s > 255 ? 255 : s);
    }
}

void CopyBytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n)
{
    // memcpy requires valid pointers even for zero bytes, so an empty plane with null pointers
    // must not reach it.
    if (n != 0)
        std::memcpy(dst, src, n);
}

}  // namespace lab
