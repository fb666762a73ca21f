#pragma once
// A learner's own routine, loaded from a shared library: --kernel PATH.so[:SYMBOL].

#include <string>

#include "lab/kernels/kernel.h"

namespace lab {

inline constexpr const char* kDefaultKernelSymbol = "saturating_add";

struct LoadedKernel {
    Kernel kernel;      // name: the symbol, or "file.so:symbol" where names would clash; how: the path
    std::string error;  // why it could not be loaded: missing file, not a shared library, no such symbol
    bool ok() const { return error.empty(); }
};

// Loads the routine (dlopen RTLD_NOW | RTLD_LOCAL, dlsym). The library stays
// loaded for the life of the process.
LoadedKernel LoadUserKernel(const std::string& request);

}  // namespace lab
