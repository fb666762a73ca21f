// Comparing a run with a saved baseline of many samples: the ratio of the
// medians with its bootstrap interval and the Mann-Whitney test, as
// `quorvex --bench --compare` and the lab window's Compare With do. A million
// samples in each run must compare in well under a second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "lab/report/compare.h"

namespace {

// One kernel with n samples around `median` seconds, spread as timings are:
// mostly near the median, a long tail above it, and many ties at the clock's
// resolution.
lab::LabResults RunOf(std::size_t n, double median, unsigned seed)
{
    lab::LabResults r;
    lab::KernelResult k;
    k.name = "avx2";
    std::mt19937_64 rng(seed);
    std::lognormal_distribution<double> spread(0, 0.05);
    k.timing.samples.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        k.timing.samples.push_back(std::round(median * spread(rng) * 1e8) / 1e8);
    r.kernels.push_back(std::move(k));
    return r;
}

void CompareSamples(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const lab::LabResults now = RunOf(n, 100e-6, 1), baseline = RunOf(n, 102e-6, 2);
    for (auto _ : state) {
        const lab::Comparison c = lab::Compare(now, baseline);
        benchmark::DoNotOptimize(c.kernels.front().test.p);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(2 * n));
}
BENCHMARK(CompareSamples)->Arg(1000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
