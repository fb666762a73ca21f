#pragma once
// What the processor and the operating system let the lab's routines use,
// from CPUID and XGETBV: an instruction set counts only when the system also
// saves its registers on a task switch.

#include <string>

namespace lab {

struct CpuFeatures {
    bool x86 = false;
    bool sse2 = false;
    bool avx2 = false;      // AVX2, with the AVX state saved by the system
    bool avx512bw = false;  // AVX-512F and BW, with the AVX-512 state saved
    std::string missingV3;  // what x86-64-v3 needs that is missing: "AVX2, FMA"; empty when all is there
    std::string whyNoAvx2;      // empty when avx2
    std::string whyNoAvx512bw;  // empty when avx512bw
};

// Read once and kept.
const CpuFeatures& ProcessorFeatures();

}  // namespace lab
