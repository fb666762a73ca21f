#pragma once
// Why a kernel takes the time it takes: its measured time in cycles, set
// against the two bounds the lab knows of, and said in one sentence.
//
// The bounds:
// - the compute bound is the model's prediction of the hot loop (llvm-mca):
//   cycles an iteration on one core with every load in L1 and every branch
//   foreseen. It is a prediction, not a floor: a kernel may beat it, and the
//   sentence then says so;
// - the memory bound is the plain copy's time for the kernel's bytes, at the
//   same working set and threads. It is physical: a kernel faster than
//   kBelowMemoryBound of it means a wrong figure (the bytes counted, the
//   clock), never a real speed, and is flagged.
//
// Both are set against the kernel's quickest input, the one its data costs
// least on, so that no data cost is left to explain its time there: over
// kWhyAgreeWithin of the memory bound and of the prediction, where there is
// one, it is unexplained. What another input
// takes above it is that data's cost, told in mispredicted branches where
// this core's penalty for one was measured.
//
// Cycles are seconds x the clock: a wrong clock makes every cycle figure
// wrong by as much, and the throughput yardstick taken before and after the
// run tells whether the core kept its pace.
//
// Like Figures(), Why() reads no clock and runs nothing: the same figures
// always give the same explanation, and a test can plant them.

#include <optional>
#include <string>
#include <vector>

#include "lab/report/why_result.h"

namespace lab {

// Two figures within this factor either way are said to agree: the
// measurement is at a bound, the model near the measurement.
inline constexpr double kWhyAgreeWithin = 1.5;
// A kernel under this share of its memory bound is flagged.
inline constexpr double kBelowMemoryBound = 0.9;
// An input's extra cycles a pixel are told in words above this share of the
// quickest input's cycles a pixel.
inline constexpr double kDataCostAbove = 0.1;
// The throughput yardstick moving by more than this share between before and
// after the run is said in the sentence.
inline constexpr double kThroughputMovedAbove = 0.05;

// What the model made of the kernel's hot loop.
struct WhyModel {
    std::string failed;              // why it gave no figure ("llvm-mca is not installed"); empty when it ran
    std::string processor;           // the processor it modelled: "znver4"
    double cyclesPerIteration = 0;   // one pass of the hot loop, on one core
    std::string limit;               // what limits the loop, as a phrase: "two loads and a store a cycle"
};

// The core the kernels ran on.
struct WhyMachine {
    double clockMHz = 0;                  // its clock during the run; 0 when not known
    std::optional<double> penaltyCycles;  // what one mispredicted branch costs it, measured
    std::string penaltyHow;               // how that was measured, or why there is no figure
    // A fixed loop's throughput (any one unit) before and after the run.
    std::optional<double> throughputBefore, throughputAfter;
};

// The kernel's median on one input, among those it was timed and right on.
struct WhyInput {
    std::string name;          // "patterns", "random", ...
    double medianSeconds = 0;  // one run; 0 or less: not timed
};

struct WhyKernel {
    std::string name;
    double pixels = 0;   // a run's
    int threads = 1;     // the model's loop runs on each at once
    std::optional<double> pixelsPerIteration;  // the hot loop's step, when known
    std::string noStepWhy;                     // why it is not
    std::vector<WhyInput> inputs;
    // The copy's time for this kernel's bytes, at the same working set and threads.
    std::optional<double> memoryBoundSeconds;
    std::string noMemoryBoundWhy;
    WhyModel model;
};

WhyResult Why(const WhyKernel& kernel, const WhyMachine& machine);


}  // namespace lab
