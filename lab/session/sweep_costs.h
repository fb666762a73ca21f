#pragma once
// What the data costs a kernel at each size of the sweep: each input's cycles
// a pixel over the kernel's quickest input at that size, and where the small
// sizes' cost is less than the large ones' because a branch predictor learned
// planes that came round again, round after round.
//
// Like Figures(), these read no clock and run nothing: the run's clock and
// penalty are the machine's figures in the results.

#include <string>
#include <vector>

#include "lab/report/results.h"

namespace lab {

// A kernel's cost on an input at its smallest sizes under this share of its
// cost at the largest is said to be learned.
inline constexpr double kLearnedBelow = 0.5;
// Nor is a cost at the largest under this many cycles a pixel: a branchless
// kernel's inputs differ by as much from one short round of the sweep to
// the next, where a mispredicted branch costs ten or twenty.
inline constexpr double kLearnedCostAtLeast = 1;

// Sets extraCyclesPerPixel of each point on an input slower than its
// kernel's quickest at its side, and mispredictedPerPixel where the run
// measured the penalty; none without a clock.
void SweepCosts(LabResults& r);

// For each kernel and input whose cost at the largest working set (the
// sweep's largest side, or the run's own planes where they are larger) is
// over kDataCostAbove of its quickest input's cycles a pixel there and over
// kLearnedCostAtLeast, and whose
// least cost among the smaller half of the sides below it is under
// kLearnedBelow of that: "Run Asm's cost on random falls from 13.7 cycles a
// pixel at 4096x4096 to 2.1 at 64x64: ...". Reads the costs SweepCosts set.
std::vector<std::string> LearnedBranchWarnings(const LabResults& r);

}  // namespace lab
