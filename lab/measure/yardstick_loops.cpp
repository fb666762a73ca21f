// The yardsticks' loops, in x86-64 assembly so that the compiler can neither
// turn the branch into a conditional move nor fold the additions, and their
// timing. The figures are made from the timings by yardsticks.cpp.

#include "lab/measure/machine.h"
#include "lab/measure/yardsticks.h"

#include <time.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace lab {

namespace {

// 1 Mi branches, 128 KiB of bits: far past any predictor's history, and at
// some 15 cycles a miss about 3 ms a pass on random bits.
constexpr std::size_t kBranchWords = 16 * 1024;
constexpr std::uint64_t kBranchSeed = 0x9e3779b97f4a7c15ULL;
// 512 Ki iterations of 48 additions: about 1.5 ms at six a cycle.
constexpr std::int64_t kAddIterations = 512 * 1024;
// Timed passes after one untimed pass that brings the clock up and the code
// and bits into the caches; medians of them.
constexpr int kPasses = 5;

#if !defined(__x86_64__)
constexpr const char* kNoLoops = "the loops are x86-64 assembly";
#endif

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename F>
double SecondsOf(F&& once)
{
    const double start = Now();
    once();
    return Now() - start;
}

std::uint64_t SplitMix64(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

std::vector<std::uint64_t> RandomBranchBits(std::size_t words, std::uint64_t seed)
{
    std::vector<std::uint64_t> bits(words);
    for (std::uint64_t& word : bits)
        word = SplitMix64(seed);
    return bits;
}

std::vector<std::uint64_t> PredictableBranchBits(const std::vector<std::uint64_t>& random)
{
    std::uint64_t set = 0;
    for (std::uint64_t word : random)
        set += static_cast<std::uint64_t>(std::popcount(word));
    const std::uint64_t total = 64 * static_cast<std::uint64_t>(random.size());
    const std::uint64_t pairs = std::min(set, total - set);  // each one clear bit, one set
    const std::uint64_t rest = set > total - set ? ~0ULL : 0;  // the run after them
    std::vector<std::uint64_t> bits(random.size());
    for (std::size_t w = 0; w < bits.size(); ++w) {
        const std::uint64_t first = 64 * static_cast<std::uint64_t>(w);
        const std::uint64_t alternating = 2 * pairs > first ? 2 * pairs - first : 0;  // bits of this word
        const std::uint64_t mask = alternating >= 64 ? ~0ULL : (1ULL << alternating) - 1;
        bits[w] = (0xAAAAAAAAAAAAAAAAULL & mask) | (rest & ~mask);
    }
    return bits;
}

std::int64_t RunBranchLoop(const std::uint64_t* words, std::size_t count)
{
#if defined(__x86_64__)
    if (count == 0)
        return 0;
    std::uint64_t added = 0, word = 0;
    // Each bit shifted into the carry and branched on: a real jnc each time,
    // over one addition, 64 a word unrolled so that the only other branch is
    // the loop's, taken every time but the last.
    asm volatile(
        ".p2align 6\n"
        "1:\n\t"
        "mov (%[p]), %[word]\n\t"
        "add $8, %[p]\n\t"
        ".rept 64\n\t"
        "shr $1, %[word]\n\t"
        "jnc 2f\n\t"
        "add $1, %[added]\n"
        "2:\n\t"
        ".endr\n\t"
        "dec %[n]\n\t"
        "jnz 1b\n\t"
        : [p] "+r"(words), [n] "+r"(count), [added] "+r"(added), [word] "+r"(word)
        :
        : "cc", "memory");
    return static_cast<std::int64_t>(added);
#else
    (void)words;
    (void)count;
    return -1;
#endif
}

std::array<std::int64_t, kAddChains> RunAddChains(std::int64_t iterations)
{
    std::array<std::int64_t, kAddChains> c{};
#if defined(__x86_64__)
    if (iterations <= 0)
        return c;
    static_assert(kAddChains == 12 && kAddsPerChainStep == 4, "the assembly below is written for these");
    // Twelve chains, each add waiting only for the one before it in its own
    // chain: more independent work than any core has ALUs for.
    asm volatile(
        ".p2align 6\n"
        "1:\n\t"
        ".rept 4\n\t"
        "add $1, %[c0]\n\tadd $1, %[c1]\n\tadd $1, %[c2]\n\tadd $1, %[c3]\n\t"
        "add $1, %[c4]\n\tadd $1, %[c5]\n\tadd $1, %[c6]\n\tadd $1, %[c7]\n\t"
        "add $1, %[c8]\n\tadd $1, %[c9]\n\tadd $1, %[c10]\n\tadd $1, %[c11]\n\t"
        ".endr\n\t"
        "dec %[n]\n\t"
        "jnz 1b\n\t"
        : [n] "+r"(iterations), [c0] "+r"(c[0]), [c1] "+r"(c[1]), [c2] "+r"(c[2]), [c3] "+r"(c[3]),
          [c4] "+r"(c[4]), [c5] "+r"(c[5]), [c6] "+r"(c[6]), [c7] "+r"(c[7]), [c8] "+r"(c[8]),
          [c9] "+r"(c[9]), [c10] "+r"(c[10]), [c11] "+r"(c[11])
        :
        : "cc");
#else
    (void)iterations;
    c.fill(-1);
#endif
    return c;
}

MispredictPenalty MeasureMispredictPenalty()
{
    return MeasureMispredictPenalty(MeasureClockMHz());
}

MispredictPenalty MeasureMispredictPenalty(double clockMHz)
{
#if defined(__x86_64__)
    const std::vector<std::uint64_t> random = RandomBranchBits(kBranchWords, kBranchSeed);
    const std::vector<std::uint64_t> predictable = PredictableBranchBits(random);
    MispredictTimings t;
    t.branches = static_cast<std::int64_t>(64 * kBranchWords);
    t.clockMHz = clockMHz;
    if (!(clockMHz > 0 && std::isfinite(clockMHz)))
        return MispredictPenaltyFrom(t);  // not measured, for want of a clock: no need to time the loops
    volatile std::int64_t sink = 0;  // the loops' results are used
    // In turn, so that a change of clock or a neighbour falls on both alike.
    for (int pass = 0; pass <= kPasses; ++pass) {
        const double r = SecondsOf([&] { sink = RunBranchLoop(random.data(), random.size()); });
        const double p = SecondsOf([&] { sink = RunBranchLoop(predictable.data(), predictable.size()); });
        if (pass == 0)
            continue;  // the warm-up
        t.randomSeconds.push_back(r);
        t.predictableSeconds.push_back(p);
    }
    (void)sink;
    return MispredictPenaltyFrom(t);
#else
    MispredictPenalty p;
    p.clockMHz = clockMHz;
    p.whyNot = kNoLoops;
    p.phrase = std::string("not measured on this processor: ") + kNoLoops;
    return p;
#endif
}

Throughput MeasureThroughput()
{
    return MeasureThroughput(MeasureClockMHz());
}

Throughput MeasureThroughput(double clockMHz)
{
#if defined(__x86_64__)
    ThroughputTimings t;
    t.adds = kAddIterations * kAddChains * kAddsPerChainStep;
    t.chains = kAddChains;
    t.clockMHz = clockMHz;
    if (!(clockMHz > 0 && std::isfinite(clockMHz)))
        return ThroughputFrom(t);
    volatile std::int64_t sink = 0;
    for (int pass = 0; pass <= kPasses; ++pass) {
        const double s = SecondsOf([&] { sink = RunAddChains(kAddIterations)[0]; });
        if (pass > 0)
            t.seconds.push_back(s);
    }
    (void)sink;
    return ThroughputFrom(t);
#else
    Throughput r;
    r.clockMHz = clockMHz;
    r.whyNot = kNoLoops;
    r.phrase = std::string("not measured on this processor: ") + kNoLoops;
    return r;
#endif
}

}  // namespace lab

namespace lab {

double YardstickAddsPerCycle(double clockMHz)
{
    const Throughput t = MeasureThroughput(clockMHz);
    return t.measured ? t.addsPerCycle : 0;
}

}  // namespace lab
