#pragma once
// Two facts about the core a run is timed on, found by timing code (these
// virtual machines have no hardware counters): what a mispredicted branch
// costs, and how many independent additions the core does a cycle. The
// second, taken before and after a run, shows a neighbour on the same
// physical core (SMT), which lowers it while the clock stays where it was.
//
// The arithmetic from raw timings to figures is kept apart from the loops so
// that it can be given planted timings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lab {

// ---- The branch misprediction penalty ----

// One measurement's raw timings: the same loop over random and over
// predictable bits, timed in turn, `passes` times each.
struct MispredictTimings {
    std::vector<double> randomSeconds, predictableSeconds;  // one a pass
    std::int64_t branches = 0;  // conditional branches in one pass of either loop
    double clockMHz = 0;        // the core clock measured alongside
    double missRate = 0.5;      // assumed share of the random loop's branches mispredicted
};

struct MispredictPenalty {
    bool measured = false;
    std::string whyNot;  // when not measured: the reason, for the report
    double cyclesPerMiss = 0;
    double randomNsPerBranch = 0, predictableNsPerBranch = 0;  // medians of the passes
    double randomCyclesPerBranch = 0, predictableCyclesPerBranch = 0;
    std::int64_t branches = 0;  // a pass, each loop
    int passes = 0;             // each loop
    double clockMHz = 0;
    double missRate = 0;  // assumed
    // "14.2 cycles a miss: a branch on random bits against the same loop on
    // predictable bits, 1 Mi branches each, at 3300 MHz", or "not measured: "
    // and the reason.
    std::string phrase;
};

// The penalty from raw timings: the medians' difference over the branches
// mispredicted, in cycles of the clock given. Not measured, with the reason,
// when a time or the clock is zero, negative or not finite, or when the
// random loop was not the slower.
MispredictPenalty MispredictPenaltyFrom(const MispredictTimings& timings);

// Times the loops over 1 Mi branches (128 KiB of bits), at the clock given
// or, with none, at one measured by MeasureClockMHz. "Not measured on this
// processor" where the loops (x86-64 assembly) cannot run.
MispredictPenalty MeasureMispredictPenalty();
MispredictPenalty MeasureMispredictPenalty(double clockMHz);

// The loops' bits, 64 a word, the lowest first. Random: from a seeded
// generator, far more than a predictor's history reaches. Predictable: as
// many set bits as `random` has, laid out 0101... and then a run of the
// rest, so that a history of two branches predicts all but one.
std::vector<std::uint64_t> RandomBranchBits(std::size_t words, std::uint64_t seed);
std::vector<std::uint64_t> PredictableBranchBits(const std::vector<std::uint64_t>& random);

// The loop itself: one conditional branch a bit, taken over an addition
// when the bit is clear. Returns the additions done, that is the set bits
// the branches saw; -1 where the loop cannot run (not x86-64).
std::int64_t RunBranchLoop(const std::uint64_t* words, std::size_t count);

// ---- The throughput yardstick ----

struct ThroughputTimings {
    std::vector<double> seconds;  // one a pass
    std::int64_t adds = 0;        // additions in one pass
    int chains = 0;               // independent chains they are spread over
    double clockMHz = 0;
};

struct Throughput {
    bool measured = false;
    std::string whyNot;
    double addsPerCycle = 0;   // at the clock below, from the median pass
    double addsPerNs = 0;
    double nsPerPass = 0;      // median
    std::int64_t adds = 0;     // a pass
    int chains = 0;
    int passes = 0;
    double clockMHz = 0;
    // "5.87 additions a cycle (19.4 a ns): 12 independent chains of adds,
    // 24 Mi adds, at 3300 MHz", or "not measured: " and the reason.
    std::string phrase;
};

Throughput ThroughputFrom(const ThroughputTimings& timings);

// Times the chains, at the clock given or at one measured by MeasureClockMHz.
Throughput MeasureThroughput();
Throughput MeasureThroughput(double clockMHz);

// The chains' loop, `iterations` times: each of kAddChains chains added to
// kAddsPerChainStep times an iteration. Returns each chain's additions; all
// -1 where the loop cannot run (not x86-64).
inline constexpr int kAddChains = 12;
inline constexpr int kAddsPerChainStep = 4;
std::array<std::int64_t, kAddChains> RunAddChains(std::int64_t iterations);

// The yardstick's additions a cycle at the clock given; 0 where it could not
// be taken.
double YardstickAddsPerCycle(double clockMHz);

// Two takings of the yardstick, as a report says it: the change in additions
// a cycle, and whether it moved by more than the clock may (5%).
struct ThroughputChange {
    bool comparable = false;
    std::string whyNot;
    double change = 0;  // after / before - 1
    bool moved = false;
    // "fell 12%: 5.87 to 5.17 additions a cycle", "rose 7%: ...", "held
    // (moved 0.8%): ...", or "not compared: " and the reason.
    std::string phrase;
};
inline constexpr double kThroughputMoveLimit = 0.05;
ThroughputChange CompareThroughput(const Throughput& before, const Throughput& after);

// A count of branches or adds as a phrase says it: "1 Mi", "512 Ki", "1000".
std::string CountPhrase(std::int64_t count);

}  // namespace lab
