// The lab's routines bare, beside the memory floor: each built-in routine
// and a plain copy of the same bytes at 1024 x 1024 on one thread, and the
// fastest routine split over the pool at 4096 x 4096 beside the copy split
// over the same threads. Run it pinned for the single-thread figures:
//   taskset -c 2 lab_kernels_bench --benchmark_filter=Single --benchmark_repetitions=9
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// and unpinned for the threaded ones (--benchmark_filter=Split). The check
// each routine passes before it is timed, in this process, is Verify/NAME:
// with the widest routine it is nearly all the check's own cost.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "lab/kernels/kernel.h"
#include "lab/kernels/thread_pool.h"
#include "lab/kernels/verify.h"

namespace {

struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using Plane = std::unique_ptr<std::uint8_t, Free>;

// A plane on a 64-byte line, filled so that every page is really there.
Plane MakePlane(std::size_t n, unsigned seed)
{
    Plane p(static_cast<std::uint8_t*>(std::aligned_alloc(64, (n + 63) / 64 * 64)));
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < n; ++i)
        p.get()[i] = static_cast<std::uint8_t>(rng());
    return p;
}

struct Planes {
    explicit Planes(std::size_t side) : n(side * side), a(MakePlane(n, 1)), b(MakePlane(n, 2)), d(MakePlane(n, 3)) {}
    std::size_t n;
    Plane a, b, d;
};

// Three planes of 112 x 112 are 37 KiB: inside a 48 KiB level 1 data
// cache, where a loop runs as fast as its instructions let it.
constexpr std::size_t kInL1 = 112;

Planes& Image(std::size_t side)
{
    static Planes inL1(kInL1), small(1024), large(4096);
    return side == kInL1 ? inL1 : side == 1024 ? small : large;
}

// The routine bare on planes in L1, called back to back: what --why's
// cycles an iteration with the planes in L1 are set against, without the
// lab's sampling around it.
void InL1(benchmark::State& state, lab::KernelFn fn)
{
    Planes& p = Image(kInL1);
    for (auto _ : state) {
        fn(p.d.get(), p.a.get(), p.b.get(), p.n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.n) * 3);
    state.counters["pixels"] = static_cast<double>(p.n);
}

void Kernel(benchmark::State& state, lab::KernelFn fn)
{
    Planes& p = Image(1024);
    for (auto _ : state) {
        fn(p.d.get(), p.a.get(), p.b.get(), p.n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.n) * 3);
}

void Verify(benchmark::State& state, lab::KernelFn fn)
{
    for (auto _ : state) {
        const bool right = !lab::VerifyKernel(fn);
        benchmark::DoNotOptimize(right);
        if (!right) {
            state.SkipWithError("the routine is wrong");
            break;
        }
    }
}

void Copy(benchmark::State& state)
{
    Planes& p = Image(1024);
    for (auto _ : state) {
        lab::CopyBytes(p.d.get(), p.a.get(), p.n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.n) * 2);
}

// The last runnable routine of the list is the widest the processor has.
lab::KernelFn Widest()
{
    lab::KernelFn widest = &lab::ReferenceSum;
    for (const lab::Kernel& k : lab::BuiltinKernels())
        if (k.fn)
            widest = k.fn;
    return widest;
}

lab::ThreadPool& Pool()
{
    static lab::ThreadPool pool(lab::DefaultThreadCount());
    return pool;
}

void LargeSingle(benchmark::State& state)
{
    Planes& p = Image(4096);
    const lab::KernelFn fn = Widest();
    for (auto _ : state) {
        fn(p.d.get(), p.a.get(), p.b.get(), p.n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.n) * 3);
}

void LargeSplit(benchmark::State& state)
{
    Planes& p = Image(4096);
    const lab::KernelFn fn = Widest();
    for (auto _ : state) {
        lab::RunSplit(Pool(), fn, p.d.get(), p.a.get(), p.b.get(), p.n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.n) * 3);
    state.counters["threads"] = Pool().Size();
}

void LargeCopySplit(benchmark::State& state)
{
    Planes& p = Image(4096);
    for (auto _ : state) {
        lab::CopySplit(Pool(), p.d.get(), p.a.get(), p.n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.n) * 2);
    state.counters["threads"] = Pool().Size();
}

}  // namespace

int main(int argc, char** argv)
{
    for (const lab::Kernel& k : lab::BuiltinKernels())
        if (k.fn)
            benchmark::RegisterBenchmark(("Single/" + k.name).c_str(), &Kernel, k.fn)->Unit(benchmark::kMicrosecond);
    for (const lab::Kernel& k : lab::BuiltinKernels())
        if (k.fn)
            benchmark::RegisterBenchmark(("L1/" + k.name).c_str(), &InL1, k.fn)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("Single/copy", &Copy)->Unit(benchmark::kMicrosecond);
    for (const lab::Kernel& k : lab::BuiltinKernels())
        if (k.fn)
            benchmark::RegisterBenchmark(("Verify/" + k.name).c_str(), &Verify, k.fn)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Split/widest-one-thread-4096", &LargeSingle)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Split/widest-threads-4096", &LargeSplit)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Split/copy-threads-4096", &LargeCopySplit)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
