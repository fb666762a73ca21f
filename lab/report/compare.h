#pragma once
// This run against a saved one (--save, --compare, --fail-above): each
// kernel's time as a ratio to the baseline's with its interval, and a
// Mann-Whitney U test on the raw samples for the verdict.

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

struct KernelComparison {
    enum class Verdict { faster, slower, same };
    std::string name;
    Ratio ratio;             // this run's median time over the baseline's: above 1 is slower
    UTest test;              // this run's samples against the baseline's
    Verdict verdict = Verdict::same;  // at 95% (p < 0.05), else same
    std::size_t rounds = 0, baselineRounds = 0;  // the samples each side has
};

struct Comparison {
    std::vector<KernelComparison> kernels;  // correct in both runs, in this run's order
    std::vector<std::string> warnings;      // another machine, version or build; kernels in one run only
};

// Needs the raw samples of both runs (--save always stores them).
Comparison Compare(const LabResults& current, const LabResults& baseline);

// "faster", "slower", "same"
const char* VerdictName(KernelComparison::Verdict verdict);

// One line a kernel: "avx2   0.98x +- 0.02 of the baseline  p 0.310  same", then the warnings.
std::string FormatComparison(const Comparison& comparison);

// What --fail-above P makes of a comparison. A gate that failed on a median
// alone would fail at random on a noisy machine, so a kernel fails it only
// when the test calls it slower and its ratio exceeds 1 + P / 100: status is
// kSlowerThanAllowedStatus, else 0. A kernel whose median is beyond the limit
// but whose samples are too few or too spread for the test to tell it from
// chance passes, and is named in `untold` ("avx2 is 93% slower, but ...")
// so that the pass is not read as a clean one.
struct FailAboveOutcome {
    int status = 0;
    std::vector<std::string> untold;
};
FailAboveOutcome FailAbove(const Comparison& comparison, double percent);

}  // namespace lab
