#pragma once
// What the lab found of why a kernel takes its time (lab/session/why.h makes
// it): a part of the kernel's results, written and read with them.

#include <optional>
#include <string>
#include <vector>

namespace lab {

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

// The verdicts' names as the JSON writes them, in the order of WhyVerdict.
inline constexpr const char* kWhyVerdictNames[] = {"none",         "below_memory_bound", "memory_bound",
                                                   "compute_bound", "model_pessimistic", "model_optimistic",
                                                   "unexplained",  "no_bound"};

}  // namespace lab
