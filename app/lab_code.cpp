#include "app/lab_code.h"

#include <algorithm>
#include <map>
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
#include "app/lab_session.h"
#include "lab/host/hosted_kernel.h"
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
// "file.so:symbol" where two libraries give the same one. Its code is read in
// a process of its own, which loads the library: nothing of it runs here.
lab::CodeSpan UserKernelCode(const std::string& subject, const std::vector<std::string>& requests)
{
    for (const lab_session::UserKernel& user : lab_session::NameUserKernels(requests, nullptr)) {
        if (subject != user.named.kernel.name)
            continue;
        const lab::HostedKernel host(user.named, lab::HostLimits::FromEnvironment());
        if (host.state() != lab::HostedKernel::State::ready)
            return {};
        const lab::HostedCode& code = host.Code();
        lab::CodeSpan span{reinterpret_cast<const void*>(static_cast<std::uintptr_t>(code.address)),
                           code.bytes.size(), code.symbol};
        span.bytes = code.bytes;
        return span;
    }
    return {};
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
    return UserKernelCode(subject, userKernels);
}

void AttachLabCode(lab::Engine& engine)
{
    // A learner's routine is read once for each request: its process is
    // started again only for a library not yet read.
    struct State {
        std::mutex mutex;
        std::vector<std::string> requests;
        std::map<std::pair<std::string, std::string>, lab::CodeSpan> read;  // (subject, its request) -> code
    };
    auto state = std::make_shared<State>();
    engine.subjects = [subjects = std::move(engine.subjects), state](const lab::LabOptions& options) {
        {
            std::lock_guard lock(state->mutex);
            state->requests = options.userKernels;
        }
        return subjects(options);
    };
    engine.code = [state](const std::string& subject) {
        std::vector<std::string> requests;
        {
            std::lock_guard lock(state->mutex);
            requests = state->requests;
        }
        for (const lab_session::UserKernel& user : lab_session::NameUserKernels(requests, nullptr)) {
            if (user.named.kernel.name != subject)
                continue;
            const auto key = std::make_pair(subject, user.request);
            {
                std::lock_guard lock(state->mutex);
                if (const auto found = state->read.find(key); found != state->read.end())
                    return found->second;
            }
            const lab::CodeSpan span = LabSubjectCode(subject, requests);
            std::lock_guard lock(state->mutex);
            return state->read[key] = span;
        }
        return LabSubjectCode(subject, requests);
    };
}
