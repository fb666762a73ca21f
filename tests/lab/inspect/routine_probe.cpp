// Prints the routine lab::RoutineAt finds at a few addresses of this
// program: at the entry of each of some functions, in their middle, at
// their last byte and just after it, and in data. Built twice, as is and
// stripped, so that a test can hold the stripped build's answers against the
// symbols' ones. Its one argument is where to look for debug files.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "lab/inspect/routine.h"
#include "lab/kernels/builds.h"
#include "lab/kernels/placed_loops.h"

namespace {

[[gnu::noinline]] int Small(int x)
{
    asm volatile("" : "+r"(x));
    return x + 1;
}

[[gnu::noinline]] unsigned Looping(const unsigned char* p, int n)
{
    unsigned sum = 0;
    for (int i = 0; i < n; ++i) {
        asm volatile("" : "+r"(sum));
        sum = sum * 31 + p[i];
    }
    return sum;
}

const unsigned char kData[64] = {1, 2, 3};

std::uintptr_t Base()
{
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&Base), &info);
    return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

// "what: start size name", the start counted from where the program was
// loaded so that two runs compare.
const char* debugDirectory = lab::kDebugDirectory;

void Print(const char* what, const void* address)
{
    const std::optional<lab::Routine> r = lab::RoutineAt(address, debugDirectory);
    if (!r) {
        std::printf("%s: none\n", what);
        return;
    }
    std::printf("%s: %#jx %zu \"%s\"\n", what, static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(r->start) - Base()),
                r->size, r->name.c_str());
}

void PrintRoutine(const char* what, const void* entry)
{
    Print(what, entry);
    const std::optional<lab::Routine> r = lab::RoutineAt(entry);
    if (!r)
        return;
    const auto* first = static_cast<const std::uint8_t*>(entry);
    std::printf("  middle of ");
    Print(what, first + r->size / 2);
    std::printf("  last byte of ");
    Print(what, first + r->size - 1);
    std::printf("  just after ");  // the next routine or the padding before it
    Print(what, first + r->size);
}

template <typename Fn>
const void* Code(Fn* fn)
{
    return reinterpret_cast<const void*>(fn);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        debugDirectory = argv[1];
    PrintRoutine("Small", Code(&Small));
    PrintRoutine("Looping", Code(&Looping));
    PrintRoutine("Print", Code(&Print));
    PrintRoutine("BasicO0", Code(&lab::builds::BasicO0));
    PrintRoutine("OptimiseO0", Code(&lab::builds::OptimiseO0));
#if defined(__x86_64__)
    PrintRoutine("BasicO3V3", Code(&lab::builds::BasicO3V3));
    PrintRoutine("Avx2", Code(&lab::builds::Avx2));
    for (const int offset : {0, 17, 63}) {
        char what[32];
        std::snprintf(what, sizeof what, "ByteLoop<%d>", offset);
        PrintRoutine(what, Code(LoopAt(LoopKind::Byte, offset)));
        std::snprintf(what, sizeof what, "MmxLoop<%d>", offset);
        PrintRoutine(what, Code(LoopAt(LoopKind::Mmx, offset)));
    }
#endif
    Print("data", kData);
    // Keep the functions called so that none is folded away.
    return Small(0) + static_cast<int>(Looping(kData, 3)) == 0 ? 1 : 0;
}
