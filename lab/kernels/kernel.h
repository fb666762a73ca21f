#pragma once
// A routine the lab times beside the program's own commands: the saturated
// sum dst[i] = min(255, a[i] + b[i]) over n bytes, three planes apart.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lab {

// The C signature a learner's own routine has too (see docs/).
using KernelFn = void (*)(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

struct Kernel {
    std::string name;     // short, unique, for --kernels: "sse2", "avx2", "optimise-O0", ...
    std::string title;    // for a reader: "SSE2 PADDUSB, 16 bytes a step"
    std::string how;      // how it is built: "intrinsics, -msse2", "-O3 -march=x86-64-v3", ...
    KernelFn fn = nullptr;  // null when it cannot run here
    std::string skipped;  // why it cannot run here ("the processor has no AVX-512BW"); empty when it runs
    // The routine this build made, whether or not the processor can run it:
    // its code is there to read all the same. Null where it is not built.
    KernelFn build = nullptr;
};

// The routines built into the lab, always in this order, each present
// whether or not the processor can run it:
//   basic-O0, optimise-O0, basic-O3-v3, optimise-O3-v3, optimise-vectorised,
//   sse2, avx2, avx512bw
// (the Basic and Optimise loops as plain functions of this signature, each
// build in a translation unit of its own with the flags named in `how`).
std::vector<Kernel> BuiltinKernels();

// The builtin of that name, or nothing.
std::optional<Kernel> BuiltinKernel(const std::string& name);

// The plain reference every routine is checked against.
void ReferenceSum(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

// The least any kernel must move: a plain copy of n bytes (memcpy).
void CopyBytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n);

}  // namespace lab
