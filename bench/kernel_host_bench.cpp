// A learner's routine timed in its own process against the very same routine
// timed in this one: the same planes (shared memory), the same rounds
// (lab::MeasureRounds, interleaved, in a fresh order each round, samples of
// at least 1.5 ms), the same clock and the same loop. The medians must agree
// within 3% for the lab's times of a learner's routine to be true.
//
//   taskset -c 5 build/bench/kernel_host_bench [ROUNDS]
//
// Pin it (taskset): the routine's process inherits the core, as the lab's
// does under --cpu. The routine is docs/example-kernel.c, built as the
// README says (-O2) and built for speed (-O3 -march=x86-64-v3), so that both a
// slow and a quick routine are seen.

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lab/host/hosted_kernel.h"
#include "lab/host/shared_region.h"
#include "lab/kernels/user_kernel.h"
#include "lab/measure/rounds.h"
#include "lab/measure/stats.h"

namespace {

constexpr std::size_t kPixels = 1024 * 1024;
constexpr double kLeastSampleSeconds = 1.5e-3;  // as the lab's rounds
constexpr double kAgreeWithin = 0.03;

struct Outcome {
    std::string what;
    double inProcess = 0, hosted = 0;
    lab::Ratio ratio;
};

std::optional<Outcome> Compare(const std::string& library, const std::string& what, int rounds, double least)
{
    const lab::LoadedKernel here = lab::LoadUserKernel(library);
    if (!here.ok()) {
        std::fprintf(stderr, "kernel_host_bench: %s\n", here.error.c_str());
        return std::nullopt;
    }
    lab::HostedKernel hosted(lab::NameUserKernel(library), lab::HostLimits{});
    if (hosted.state() != lab::HostedKernel::State::ready) {
        std::fprintf(stderr, "kernel_host_bench: %s: %s%s\n", library.c_str(), hosted.Refusal().c_str(),
                     hosted.Failure().detail.c_str());
        return std::nullopt;
    }
    // One input's planes, as the lab lays them out: three on 64-byte lines in one shared region.
    const std::size_t stride = kPixels + 64;
    lab::SharedRegion region(3 * stride);
    std::uint8_t* dst = region.data();
    std::uint8_t* a = dst + stride;
    std::uint8_t* b = a + stride;
    std::mt19937_64 rng(42);
    for (std::size_t i = 0; i < kPixels; ++i) {
        a[i] = static_cast<std::uint8_t>(rng());
        b[i] = static_cast<std::uint8_t>(rng());
    }
    const lab::KernelFn fn = here.kernel.fn;
    std::vector<lab::Subject> subjects(2);
    subjects[0].name = "in this process";
    subjects[0].runOnce = [fn, dst, a, b] {
        const auto start = std::chrono::steady_clock::now();
        fn(dst, a, b, kPixels);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    subjects[1].name = "in its own process";
    subjects[1].takeSample = [&](int runs, bool count) {
        return hosted.Sample(region, dst, a, b, kPixels, runs, count, "timed");
    };
    lab::RoundsOptions options;
    options.rounds = rounds;
    options.seed = 7;
    options.minSampleSeconds = least;
    lab::Counters counters;
    options.counters = &counters;
    const std::vector<lab::SubjectTiming> t = lab::MeasureRounds(subjects, options);
    if (t[1].stopped) {
        std::fprintf(stderr, "kernel_host_bench: %s failed: %s\n", library.c_str(), hosted.Failure().detail.c_str());
        return std::nullopt;
    }
    Outcome o;
    o.what = what + (least > 0 ? ", " + std::to_string(t[0].runsPerSample) + " runs a sample"
                               : std::string(", one run a sample"));
    o.inProcess = t[0].summary.median;
    o.hosted = t[1].summary.median;
    o.ratio = lab::RatioOfMedians(t[1].samples, t[0].samples);
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = lab::KernelHostMain(argc, argv))
        return *status;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 400;
    cpu_set_t set;
    CPU_ZERO(&set);
    const bool pinned = sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1;
    std::printf("A learner's routine timed in its own process and in this one: %d interleaved rounds, 1024 x 1024 "
                "pixels%s\n",
                rounds, pinned ? ", pinned to one core" : " (not pinned: run it under taskset -c N)");
    std::printf("%-48s %14s %14s %22s\n", "routine", "here ms", "own process ms", "own / here (95%)");
    bool agree = true;
    const std::pair<const char*, const char*> libraries[] = {{EXAMPLE_KERNEL_O2, "example-kernel.c -O2"},
                                                             {EXAMPLE_KERNEL_V3, "example-kernel.c -O3 x86-64-v3"}};
    for (const auto& [library, what] : libraries)
        for (const double least : {kLeastSampleSeconds, 0.0}) {
            const std::optional<Outcome> o = Compare(library, what, rounds, least);
            if (!o)
                return 1;
            const bool within = std::abs(o->ratio.value - 1) <= kAgreeWithin;
            agree = agree && within;
            std::printf("%-48s %14.4f %14.4f %8.4f [%.4f, %.4f] %s\n", o->what.c_str(), o->inProcess * 1e3,
                        o->hosted * 1e3, o->ratio.value, o->ratio.low, o->ratio.high, within ? "agree" : "DIFFER");
        }
    std::printf("%s within %.0f%%\n", agree ? "All agree" : "Some differ by more than", kAgreeWithin * 100);
    return agree ? 0 : 1;
}
