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

enum class WhyVerdict {
    none,               // no cycles: no clock, or not timed (words say which)
    belowMemoryBound,   // under kBelowMemoryBound of the memory bound: a figure is wrong
    memoryBound,        // within kWhyAgreeWithin of the memory bound, and it is the nearer or the higher bound
    computeBound,       // within kWhyAgreeWithin of the prediction either way
    modelPessimistic,   // the prediction over kWhyAgreeWithin of the measurement: the kernel beats it
    modelOptimistic,    // the measurement over kWhyAgreeWithin of the prediction, with no memory bound to tell more
    unexplained,        // over kWhyAgreeWithin of the memory bound and of the prediction, where there is one
    noBound,            // neither bound known
};

// One input's cost over the quickest input.
struct WhyInputCost {
    std::string input;
    double cyclesPerPixel = 0;       // median seconds x clock Hz / pixels
    double extraCyclesPerPixel = 0;  // cyclesPerPixel less the quickest input's
    // extraCyclesPerPixel / the penalty, when the penalty is known: the
    // mispredicted branches a pixel that would cost as much.
    std::optional<double> missesPerPixel;
    bool costs = false;  // extra over kDataCostAbove of the quickest's cycles a pixel
    // When it costs: "random: +5.1 cycles a pixel, about 0.45 mispredicted
    // branches a pixel at 11.3 cycles a miss", or with "(no miss penalty: why)".
    std::string words;
};

// Every cycle figure is at the core's clock, on the wall: a kernel of n
// threads takes its cycles a pixel from its wall time, and its cycles an
// iteration are one thread's (cycles a pixel x step x threads). Figures in
// cycles are absent without a clock.
struct WhyResult {
    std::string kernel;
    WhyVerdict verdict = WhyVerdict::none;
    std::string quickestInput;                  // the input of the least median
    // Measured, on the quickest input: median x clock / pixels, and that
    // times the step and the threads where the step is known.
    std::optional<double> cyclesPerPixel, cyclesPerIteration;
    std::string noIterationWhy;                 // the step's reason, when there is none
    // The compute bound: the model's cycles an iteration, and over the step
    // and the threads its cycles a pixel (none without the step).
    std::optional<double> predictedCyclesPerIteration, predictedCyclesPerPixel;
    std::string modelProcessor, modelLimit;
    std::string noPredictionWhy;                // the model's reason, when it gave no figure
    // The memory bound: the copy's seconds in the same cycles a pixel, and an iteration.
    std::optional<double> memoryCyclesPerPixel, memoryCyclesPerIteration;
    std::string noMemoryWhy;
    // Each input the kernel was timed on, in the order given; the quickest's extra is 0.
    std::vector<WhyInputCost> inputs;
    std::string noMissesWhy;                    // the penalty's reason, when it was not measured
    // Measured over predicted, where both are known in cycles a pixel: over 1
    // the model is optimistic, under 1 pessimistic.
    std::optional<double> measuredOverPredicted;
    // Unexplained: the measurement over the nearest (highest) bound known.
    std::optional<double> overNearestBound;
    // The yardstick's after over before, less 1, when both were taken.
    std::optional<double> throughputMoved;
    bool belowMemory = false;                   // under kBelowMemoryBound of the memory bound
    // The sentence: what the prediction and the measurement are, which bound
    // the time sits on, the model's distance from it when over
    // kWhyAgreeWithin, the missing figures' reasons, each input that costs,
    // and the yardstick's move when over kThroughputMovedAbove.
    std::string words;
    std::vector<std::string> warnings;          // "avx2: 0.62x its memory bound, ...": a wrong figure
};

WhyResult Why(const WhyKernel& kernel, const WhyMachine& machine);

// A figure for people: two significant figures under 1 ("0.45", "0.025"),
// one decimal to 100 ("1.7", "11.3"), whole above.
std::string WhyNumber(double value);

}  // namespace lab
