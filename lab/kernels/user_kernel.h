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

// The routine's name, title and path from its request, and whether the file
// is there, without loading it: no code of the library runs. fn stays null.
LoadedKernel NameUserKernel(const std::string& request);
// The request NameUserKernel reads back as this path and symbol (the default
// symbol when empty): "PATH:SYMBOL", or PATH alone for the default symbol,
// unless a colon in its file's name would be read as the symbol's start.
std::string KernelRequest(const std::string& path, const std::string& symbol);
// The symbol a named (or loaded) routine is looked up by.
std::string KernelSymbol(const LoadedKernel& named);
// The name of a routine whose symbol alone would be another's: its file's
// name and the symbol, "mine.so:saturating_add". NameUserKernel gives it to a
// symbol that is a builtin's name; the lab to two libraries of one symbol.
std::string QualifiedKernelName(const LoadedKernel& named);

// Loads the routine (dlopen RTLD_NOW | RTLD_LOCAL, dlsym): its library's
// constructors run in this process, and it stays loaded for the life of the
// process. The lab calls it only in a routine's own process (lab/host).
LoadedKernel LoadUserKernel(const std::string& request);

}  // namespace lab
