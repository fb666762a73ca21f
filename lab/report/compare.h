#pragma once
// This run against a saved one (--save, --compare, --fail-above): each
// kernel's time as a ratio to the baseline's with its interval, and a
// Mann-Whitney U test on the raw samples for the verdict.

#include <optional>
#include <string>
#include <vector>

#include "lab/report/results.h"

namespace lab {

// The exit status of `quorvex --bench --fail-above P` when a kernel got slower
// by more than P percent: apart from 1 (WRONG, files) and 2 (command line).
inline constexpr int kSlowerThanAllowedStatus = 3;

struct KernelComparison {
    enum class Verdict { faster, slower, same };
    std::string name;
    Ratio ratio;             // this run's median time over the baseline's: above 1 is slower
    UTest test;              // this run's samples against the baseline's
    Verdict verdict = Verdict::same;  // at 95% (p < 0.05), else same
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

// kSlowerThanAllowedStatus when some kernel is slower (by the test) and its
// ratio exceeds 1 + percent / 100; else 0.
int FailAboveStatus(const Comparison& comparison, double percent);

}  // namespace lab
