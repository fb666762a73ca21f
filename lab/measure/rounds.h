#pragma once
// Timing several subjects fairly: warm-up until times settle, then rounds in
// which every subject runs once, in a fresh random order each round.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lab/measure/counters.h"
#include "lab/measure/stats.h"

namespace lab {

// Something timed: one run, returning its time in seconds. A described
// command returns the span its own stopwatch measured; a kernel is timed by
// the caller's wrapper around one call.
// A sample taken elsewhere: its runs' mean in seconds, and what was counted
// around them when asked.
struct TakenSample {
    double seconds = 0;
    CounterValues counters;
};

struct Subject {
    std::string name;
    std::function<double()> runOnce;
    // When set, a whole sample is taken by this instead of runOnce: a
    // learner's routine in its own process, which runs the same loop there
    // (`runs` runs in a row, one untimed run before them when runs > 1, each
    // timed on the steady clock; counted around the timed runs when `count`).
    // Nothing when the routine failed: it is not run again, and the samples
    // it gave are kept.
    std::function<std::optional<TakenSample>(int runs, bool count)> takeSample = {};
};

struct RoundsOptions {
    int rounds = 200;
    int warmupMin = 3, warmupMax = 50;  // warm-up runs per subject: at least / at most
    double settle = 0.05;               // warm-up ends when a run's time is within this share of the last one's median
    std::uint64_t seed = 1;             // of the order of each round; reported
    // A sample shorter than this (judged by the warm-up) is made of as many
    // runs in a row as it takes, and their mean is the sample: one run of tens
    // of microseconds is at the mercy of every interrupt. Such a sample starts
    // with one untimed run, so that it times warm runs whichever subject came
    // before it in the round. 0: one run a sample.
    double minSampleSeconds = 0;
    Counters* counters = nullptr;       // counted around every timed sample, when given
    std::function<void(int round, int rounds, const std::string& subject)> progress;  // may be empty
    // Raised (from any thread): the rounds stop at the next sample, and what
    // was measured so far is returned; the caller knows it asked.
    const std::atomic<bool>* cancel = nullptr;
};

struct SubjectTiming {
    std::string name;
    int warmupRuns = 0;                 // not in the statistics
    int runsPerSample = 1;              // runs in a row that make one sample
    std::vector<double> samples;        // seconds a run (a sample's mean), in the order taken
    std::vector<CounterValues> counters;  // one per sample, when counted
    int disturbed = 0;                  // samples with a context switch or migration
    Summary summary;
    bool stopped = false;               // its takeSample failed: no more samples after those here
    bool unreliable = false;
    std::string why;                    // why it is unreliable: "spread 18% of the median (MAD)", "31 of 200 samples disturbed"
    // With the rounds spread over worker processes: how many of `samples`,
    // in order, each process took (the first process's first), and each
    // one's median; both empty when every sample is this process's.
    std::vector<std::size_t> processSamples;
    std::vector<double> processMedians;
    // The spread of the processes' medians, and within one process, as
    // shares of the median (ProcessSummary); 0 with one process.
    double betweenProcesses = 0, withinProcess = 0;
};

std::vector<SubjectTiming> MeasureRounds(std::vector<Subject>& subjects, const RoundsOptions& options);

// Its summary of its samples, and whether it is unreliable and why: a spread
// (MAD) above 10% of the median, or more than 10% of its samples disturbed.
void JudgeTiming(SubjectTiming& timing);

}  // namespace lab
