#pragma once
// This run against a saved one (--save, --compare, --fail-above): each
// kernel's time as a ratio to the baseline's with its interval, and a test
// for the verdict. Measured in one process each, the test is a Mann-Whitney U
// test on the raw samples; where either run was spread over worker processes,
// the process is the unit, and the test is Welch's t-test on the logs of the
// processes' medians (docs/bench-json.md, "Saving and comparing").

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lab/report/results.h"

namespace lab {

// The exit status of `quorvex --bench --fail-above P` when a kernel got slower,
// by the test and by more than P percent: apart from 1 (WRONG, files) and 2
// (command line).
inline constexpr int kSlowerThanAllowedStatus = 3;

// Welch's t-test of the mean log of this run's process medians against the
// baseline's. A side of one process stands for its median with the spread of
// its samples' interval, and with the spread between the other side's
// processes, which its one process is a draw of.
struct ProcessTest {
    double t = 0;             // above 0: this run is slower
    double degrees = 0;       // Welch-Satterthwaite, rounded down, at least 1
    double error = 0;         // the standard error of the log of the ratio
    double p = 1;             // two-sided, Student's t at `degrees`
};

struct KernelComparison {
    enum class Verdict { faster, slower, same };
    std::string name;
    Ratio ratio;             // this run's median time over the baseline's: above 1 is slower
    UTest test;              // this run's samples against the baseline's; not made when byProcess
    Verdict verdict = Verdict::same;  // at 95% (p < 0.05), else same
    std::size_t rounds = 0, baselineRounds = 0;  // the samples each side has
    // When either side was spread over worker processes (two or more
    // processMedians), the process is the unit: `processTest` gave the
    // verdict and the ratio's interval, and `test` is left empty.
    bool byProcess = false;
    std::size_t processes = 1, baselineProcesses = 1;  // each side's; 1 for one process
    ProcessTest processTest;

    double p() const { return byProcess ? processTest.p : test.p; }  // of the test that gave the verdict
};

struct Comparison {
    std::vector<KernelComparison> kernels;  // correct in both runs, in this run's order
    std::vector<std::string> warnings;      // another machine, version or build; kernels in one run only
};

// Needs the raw samples of both runs (--save always stores them).
Comparison Compare(const LabResults& current, const LabResults& baseline);

// "faster", "slower", "same"
const char* VerdictName(KernelComparison::Verdict verdict);

// One line a kernel: "avx2   0.98x +- 0.02 of the baseline  p 0.310  same", then the
// warnings. A comparison by process says over how many: "p 0.310 over 5 and 3
// processes" (this run's, then the baseline's).
std::string FormatComparison(const Comparison& comparison);

// What --fail-above P makes of a comparison. A gate that failed on a median
// alone would fail at random on a noisy machine, so a kernel fails it only
// when the test calls it slower and its ratio exceeds 1 + P / 100: status is
// kSlowerThanAllowedStatus, else 0. A kernel whose median is beyond the limit
// but whose samples are too few or too spread for the test to tell it from
// chance passes, and is named in `untold` ("avx2 is 93% slower, but ...")
// so that the pass is not read as a clean one. The test is whichever gave the
// verdict: on the samples, or on the processes.
struct FailAboveOutcome {
    int status = 0;
    std::vector<std::string> untold;
};
FailAboveOutcome FailAbove(const Comparison& comparison, double percent);

// The two-sided p of Student's t at `t` for `degrees` degrees of freedom (at
// least 1): exact, by the finite series of its distribution at whole degrees.
double StudentTwoSidedP(double t, std::size_t degrees);

}  // namespace lab
