#include "app/lab_code.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/portable_kernels.h"
#include "core/processor.h"
#include "lab/inspect/routine.h"
#include "lab/kernels/builds.h"
#include "lab/kernels/kernel.h"
#include "lab/kernels/user_kernel.h"

#if defined(__x86_64__) || defined(__i386__)
// The global labels at the head of the two loops (core/processor.cpp).
extern "C" const unsigned char AddSaturateAsmLoop[];
extern "C" const unsigned char AddSaturateMmxLoop[];
#endif

namespace {

lab::CodeSpan SpanOf(const void* address)
{
    const std::optional<lab::Routine> r = lab::RoutineAt(address);
    if (!r)  // neither a symbol nor the call-frame table covers it
        return {address, 0, ""};
    return {r->start, r->size, r->name};
}

template <typename Fn>
const void* CodeAddress(Fn* fn)
{
    return reinterpret_cast<const void*>(fn);
}

// Every build of the builtin list by name, whether or not this processor can
// run it: its code is there to read all the same.
lab::KernelFn BuildNamed(const std::string& name)
{
    static const std::pair<const char*, lab::KernelFn> builds[] = {
        {"basic-O0", &lab::builds::BasicO0},
        {"optimise-O0", &lab::builds::OptimiseO0},
#if defined(__x86_64__)
        {"basic-O3-v3", &lab::builds::BasicO3V3},
        {"optimise-O3-v3", &lab::builds::OptimiseO3V3},
        {"optimise-vectorised", &lab::builds::OptimiseVectorised},
        {"sse2", &lab::builds::Sse2},
        {"avx2", &lab::builds::Avx2},
        {"avx512bw", &lab::builds::Avx512bw},
#endif
    };
    for (const auto& [buildName, fn] : builds)
        if (name == buildName)
            return fn;
    return nullptr;
}

// The builtin the threaded kernel runs: as the lab chooses it, the fastest of
// those that run here on a quick look (five runs each on one mebibyte).
lab::KernelFn FastestBuiltin()
{
    static std::once_flag once;
    static lab::KernelFn fastest = nullptr;
    std::call_once(once, [] {
        constexpr std::size_t n = 1 << 20;
        std::vector<std::uint8_t> dst(n), a(n), b(n);
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = static_cast<std::uint8_t>(i * 7);
            b[i] = static_cast<std::uint8_t>(i * 13 + 5);
        }
        double best = 0;
        for (const lab::Kernel& k : lab::BuiltinKernels()) {
            if (!k.fn)
                continue;
            std::vector<double> times;
            for (int i = 0; i < 5; ++i) {
                const auto start = std::chrono::steady_clock::now();
                k.fn(dst.data(), a.data(), b.data(), n);
                times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            std::nth_element(times.begin(), times.begin() + 2, times.end());
            if (!fastest || times[2] < best) {
                best = times[2];
                fastest = k.fn;
            }
        }
    });
    return fastest;
}

// A learner's routine by the name the lab gives it: its symbol, or
// "file.so:symbol" where two libraries give the same one.
lab::KernelFn UserKernelNamed(const std::string& subject, const std::vector<std::string>& requests)
{
    for (const std::string& request : requests) {
        const lab::LoadedKernel loaded = lab::LoadUserKernel(request);  // loaded already: the same library again
        if (!loaded.ok())
            continue;
        const std::string& how = loaded.kernel.how;
        const std::size_t slash = how.rfind('/');
        const std::string file = how.substr(slash == std::string::npos ? 0 : slash + 1);
        if (subject == loaded.kernel.name || subject == file + ":" + loaded.kernel.name)
            return loaded.kernel.fn;
    }
    return nullptr;
}

}  // namespace

lab::CodeSpan LabSubjectCode(const std::string& subject, const std::vector<std::string>& userKernels)
{
    if (subject == "Run Basic")
        return SpanOf(CodeAddress(&RunBasicKernel));
    if (subject == "Run Optimise")
        return SpanOf(CodeAddress(&RunOptimiseKernel));
#if defined(__x86_64__) || defined(__i386__)
    if (subject == "Run Asm")
        return SpanOf(AddSaturateAsmLoop);
    if (subject == "Run MMX")
        return SpanOf(AddSaturateMmxLoop);
#else
    if (subject == "Run Asm")
        return SpanOf(CodeAddress(&AddSaturateAsm));
    if (subject == "Run MMX")
        return SpanOf(CodeAddress(&AddSaturateMmx));
#endif
    if (subject == "copy" || subject == "copy-threads")
        return {nullptr, 0, "memcpy of the C library"};
    if (subject == "threaded") {
        const lab::KernelFn fn = FastestBuiltin();
        return fn ? SpanOf(CodeAddress(fn)) : lab::CodeSpan{};
    }
    if (const lab::KernelFn fn = BuildNamed(subject))
        return SpanOf(CodeAddress(fn));
    if (const lab::KernelFn fn = UserKernelNamed(subject, userKernels))
        return SpanOf(CodeAddress(fn));
    return {};
}

void AttachLabCode(lab::Engine& engine)
{
    auto requests = std::make_shared<std::vector<std::string>>();
    engine.subjects = [subjects = std::move(engine.subjects), requests](const lab::LabOptions& options) {
        *requests = options.userKernels;
        return subjects(options);
    };
    engine.code = [requests](const std::string& subject) { return LabSubjectCode(subject, *requests); };
}
