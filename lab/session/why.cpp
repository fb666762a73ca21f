/*
 * Turns a kernel's times into cycles a pixel, finds which bound the quickest input's time sits on,
 * and puts that into one sentence. Measured has to run first: PerIteration scales its figures by
 * the loop's step, and Verdict reads only figures a pixel. The sentence comes last, since it takes
 * the verdict and the ratios as already set. A figure that cannot be had stays empty, with its
 * reason in a string beside it that the sentence repeats.
 */
#include "lab/session/why.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lab/report/why_table.h"

namespace lab {

namespace {

// What a kernel under its memory bound means.
constexpr const char* kWrongFigure = "which no kernel beats: a figure is wrong (the bytes counted or the clock)";

std::string Times(double ratio)
{
    return WhyNumber(ratio) + "x";
}

// "no memory bound: the copy was not timed", or the words alone without a reason.
std::string WithReason(const std::string& what, const std::string& why)
{
    return why.empty() ? what : what + ": " + why;
}

// Cycles a pixel, an input's and the quickest's, and each input's cost over it.
void Measured(const WhyKernel& k, const WhyMachine& m, WhyResult& r)
{
    const WhyInput* quickest = nullptr;
    for (const WhyInput& in : k.inputs)
        if (in.medianSeconds > 0 && (!quickest || in.medianSeconds < quickest->medianSeconds))
            quickest = &in;
    // Leaving here keeps cyclesPerPixel empty, which is what makes Verdict say none and keeps
    // Sentence from being called.
    if (!quickest || m.clockMHz <= 0 || k.pixels <= 0)
        return;
    // At 5000 MHz and a million pixels this is 5000, so a run of 0.1 ms is 0.5 cycles a pixel.
    const double cyclesPerSecondPerPixel = m.clockMHz * 1e6 / k.pixels;
    const bool penalty = m.penaltyCycles && *m.penaltyCycles > 0;
    if (!penalty)
        r.noMissesWhy = m.penaltyHow;
    r.quickestInput = quickest->name;
    const double fastest = quickest->medianSeconds * cyclesPerSecondPerPixel;
    r.cyclesPerPixel = fastest;
    for (const WhyInput& in : k.inputs) {
        if (in.medianSeconds <= 0)
            continue;
        WhyInputCost cost;
        cost.input = in.name;
        cost.cyclesPerPixel = in.medianSeconds * cyclesPerSecondPerPixel;
        cost.extraCyclesPerPixel = cost.cyclesPerPixel - fastest;
        if (penalty)
            cost.missesPerPixel = cost.extraCyclesPerPixel / *m.penaltyCycles;
        // With the quickest at 0.5 cycles a pixel, an input at 0.8 costs 0.3 more, over the 0.05
        // allowed, and is told; at a penalty of 15 cycles that is 0.02 misses a pixel. The
        // quickest input is listed too, with an extra of 0, so it is not told as a cost.
        cost.costs = cost.extraCyclesPerPixel > kDataCostAbove * fastest;
        if (cost.costs) {
            cost.words = in.name + ": +" + WhyNumber(cost.extraCyclesPerPixel) + " cycles a pixel";
            if (cost.missesPerPixel)
                cost.words += ", about " + WhyNumber(*cost.missesPerPixel) + " mispredicted branches a pixel at " +
                              WhyNumber(*m.penaltyCycles) + " cycles a miss";
            else
                cost.words += " (" + WithReason("no miss penalty", m.penaltyHow) + ")";
        }
        r.inputs.push_back(cost);
    }
    // Scaled by the same factor as the measurement, so the ratio of the two is that of their
    // seconds and does not hang on the clock.
    if (k.memoryBoundSeconds && *k.memoryBoundSeconds > 0)
        r.memoryCyclesPerPixel = *k.memoryBoundSeconds * cyclesPerSecondPerPixel;
}

// The figures an iteration, of one thread, where the step is known.
void PerIteration(const WhyKernel& k, WhyResult& r)
{
    r.modelProcessor = k.model.processor;
    r.modelLimit = k.model.limit;
    // A model that ran but gave 0 cycles counts as no prediction, as later divisions need it above
    // 0.
    if (k.model.failed.empty() && k.model.cyclesPerIteration > 0)
        r.predictedCyclesPerIteration = k.model.cyclesPerIteration;
    else
        r.noPredictionWhy = k.model.failed.empty() ? "the model gave no cycles" : k.model.failed;
    if (!k.memoryBoundSeconds || *k.memoryBoundSeconds <= 0)
        r.noMemoryWhy = k.noMemoryBoundWhy;
    if (!k.pixelsPerIteration || *k.pixelsPerIteration <= 0) {
        r.noIterationWhy = k.noStepWhy;
        return;
    }
    // The threads each do an iteration at the same time, so one iteration's time covers all their
    // pixels. At 32 pixels a step and 4 threads that is 128: a prediction of 4 cycles an iteration
    // is 0.03125 a pixel, and 0.05 measured is 6.4 an iteration.
    const double pixelsPerThreadIteration = *k.pixelsPerIteration * std::max(k.threads, 1);
    if (r.predictedCyclesPerIteration)
        r.predictedCyclesPerPixel = *r.predictedCyclesPerIteration / pixelsPerThreadIteration;
    if (r.cyclesPerPixel)
        r.cyclesPerIteration = *r.cyclesPerPixel * pixelsPerThreadIteration;
    if (r.memoryCyclesPerPixel)
        r.memoryCyclesPerIteration = *r.memoryCyclesPerPixel * pixelsPerThreadIteration;
}

// Which bound the quickest input's time sits on: see WhyVerdict.
WhyVerdict Verdict(const WhyResult& r)
{
    if (!r.cyclesPerPixel)
        return WhyVerdict::none;
    const double measured = *r.cyclesPerPixel;
    const std::optional<double> memory = r.memoryCyclesPerPixel, compute = r.predictedCyclesPerPixel;
    // The distance is taken on a log scale, so that half a bound and twice a bound are equally far
    // from it.
    const auto apart = [measured](double bound) { return std::abs(std::log(measured / bound)); };
    // Tested before the memory bound's own case, whose upper limit alone would let these times in
    // as well.
    if (memory && measured < kBelowMemoryBound * *memory)
        return WhyVerdict::belowMemoryBound;
    // Where both bounds are within reach, a prediction below the memory bound gives way to it;
    // otherwise the nearer one wins. With memory at 1.0, a prediction of 1.2 and 1.3 measured, the
    // prediction is nearer and the next test takes it.
    if (memory && measured <= kWhyAgreeWithin * *memory &&
        (!compute || *compute < *memory || apart(*memory) <= apart(*compute)))
        return WhyVerdict::memoryBound;
    if (compute && measured <= kWhyAgreeWithin * *compute && *compute <= kWhyAgreeWithin * measured)
        return WhyVerdict::computeBound;
    if (compute && *compute > kWhyAgreeWithin * measured)
        return WhyVerdict::modelPessimistic;
    // What gets this far is more than kWhyAgreeWithin times slower than each bound there is.
    if (memory)
        return WhyVerdict::unexplained;
    return compute ? WhyVerdict::modelOptimistic : WhyVerdict::noBound;
}

// The model's distance from the measurement, plainly.
std::string ModelApart(double measuredOverPredicted)
{
    if (measuredOverPredicted > 1)
        return "the model is " + Times(measuredOverPredicted) + " optimistic here";
    return "the model is " + Times(1 / measuredOverPredicted) + " pessimistic here: the kernel beats its prediction";
}

// A missing ratio counts as 1, so this is false without a prediction; VerdictWords relies on that
// before it reads the ratio.
bool Apart(const WhyResult& r)
{
    const double ratio = r.measuredOverPredicted.value_or(1);
    return ratio > kWhyAgreeWithin || ratio * kWhyAgreeWithin < 1;
}

// What the sentence says of the bound the time sits on.
std::string VerdictWords(const WhyResult& r, const std::string& memoryInUnit)
{
    // Needs a verdict other than none, as only then is there a measured figure. Each case reads
    // just the figures Verdict required for choosing it.
    const double measured = *r.cyclesPerPixel;
    switch (r.verdict) {
    case WhyVerdict::belowMemoryBound:
        return Times(measured / *r.memoryCyclesPerPixel) + " the memory bound of " + memoryInUnit + ", " + kWrongFigure +
               ", not the kernel that fast";
    case WhyVerdict::memoryBound:
        return "at the memory bound of " + memoryInUnit + (Apart(r) ? "; " + ModelApart(*r.measuredOverPredicted) : "");
    case WhyVerdict::computeBound: {
        // A ratio of 0.9 gives 10%. At or above the prediction the figure is 0 or negative, and
        // nothing is added.
        const long under = std::lround((1 - *r.measuredOverPredicted) * 100);
        return "at the compute bound" + (under >= 1 ? ", beating the prediction by " + std::to_string(under) + "%" : "");
    }
    case WhyVerdict::modelPessimistic:
    case WhyVerdict::modelOptimistic:
        return ModelApart(*r.measuredOverPredicted);
    case WhyVerdict::unexplained: {
        // An unexplained time is above both bounds, so the nearest is the larger one; without a
        // prediction it is the memory bound.
        const bool memoryNearest = !r.predictedCyclesPerPixel || *r.memoryCyclesPerPixel >= *r.predictedCyclesPerPixel;
        const std::string share = "unexplained: " + Times(*r.overNearestBound) + " the nearest bound, ";
        if (!memoryNearest)
            return share + "the model's prediction";
        // The memory bound over the prediction: how far the model is, then the share.
        const std::string model = r.predictedCyclesPerPixel ? ModelApart(*r.measuredOverPredicted) + "; " : "";
        return model + share + "the memory bound";
    }
    case WhyVerdict::noBound:
        return "no bound to set it against";
    case WhyVerdict::none:
        break;
    }
    return "";
}

// The sentence: the figures, the verdict, the missing figures' reasons, the
// data's costs and the yardstick.
std::string Sentence(const WhyResult& r)
{
    // Once the step is known, each figure a pixel has its twin an iteration, so inUnit can read
    // the twin. Choosing the unit once keeps every figure of the comparison in the same one.
    const bool perIteration = r.cyclesPerIteration.has_value();
    const auto inUnit = [&](double perPixel, std::optional<double> perIterationFigure) {
        return WhyNumber(perIteration ? *perIterationFigure : perPixel);
    };
    const std::string unit = perIteration ? " cycles an iteration" : " cycles a pixel";
    const std::string limit = r.modelLimit.empty() ? "" : " (" + r.modelLimit + ")";
    std::string words;
    // A prediction a pixel exists only where the step is known, so the unit here is an iteration
    // and fits the model's own figure.
    if (r.predictedCyclesPerPixel)
        words = "predicted " + WhyNumber(*r.predictedCyclesPerIteration) + unit + limit + ", measured " +
                inUnit(*r.cyclesPerPixel, r.cyclesPerIteration);
    else
        words = "measured " + inUnit(*r.cyclesPerPixel, r.cyclesPerIteration) + unit;
    const std::string memory = r.memoryCyclesPerPixel ? inUnit(*r.memoryCyclesPerPixel, r.memoryCyclesPerIteration) : "";
    words += ": " + VerdictWords(r, memory);
    // A prediction an iteration without one a pixel means the loop's step is missing: the model's
    // figure is still told, with why it cannot be compared.
    if (!r.predictedCyclesPerIteration)
        words += "; " + WithReason("no prediction", r.noPredictionWhy);
    else if (!r.predictedCyclesPerPixel)
        words += "; " + WithReason("the model's " + WhyNumber(*r.predictedCyclesPerIteration) + " cycles an iteration" +
                                       limit + " cannot be set against it without the loop's step",
                                   r.noIterationWhy);
    if (!r.memoryCyclesPerPixel)
        words += "; " + WithReason("no memory bound", r.noMemoryWhy);
    for (const WhyInputCost& cost : r.inputs)
        if (cost.costs)
            words += "; " + cost.words;
    return words;
}

// A move either way counts: from 100 to 93 is -0.07, told as 7%. Empty when a yardstick is missing
// or the move is small.
std::string Moved(const WhyResult& r)
{
    if (!r.throughputMoved || std::abs(*r.throughputMoved) <= kThroughputMovedAbove)
        return "";
    return "the core's throughput moved " + std::to_string(std::lround(std::abs(*r.throughputMoved) * 100)) +
           "% during the run: cycles measured may be off by as much";
}

}  // namespace

WhyResult Why(const WhyKernel& kernel, const WhyMachine& machine)
{
    WhyResult r;
    r.kernel = kernel.name;
    Measured(kernel, machine, r);
    PerIteration(kernel, r);
    if (r.cyclesPerPixel && r.predictedCyclesPerPixel)
        r.measuredOverPredicted = *r.cyclesPerPixel / *r.predictedCyclesPerPixel;
    if (machine.throughputBefore && machine.throughputAfter && *machine.throughputBefore > 0)
        r.throughputMoved = *machine.throughputAfter / *machine.throughputBefore - 1;
    r.verdict = Verdict(r);
    if (r.verdict == WhyVerdict::none) {
        const bool timed = std::any_of(kernel.inputs.begin(), kernel.inputs.end(),
                                       [](const WhyInput& in) { return in.medianSeconds > 0; });
        // Tells the first lack that applies: no time, then no pixels; what remains of Measured's
        // reasons to give up is the clock.
        r.words = !timed               ? "no cycles: not timed on any input"
                  : kernel.pixels <= 0 ? "no cycles: no pixels"
                                       : "no cycles: the core's clock is not known";
    } else {
        // Set before Sentence, which reads it for this verdict. The memory bound is there whenever
        // the verdict is unexplained; a missing prediction counts as 0 and so loses to it.
        if (r.verdict == WhyVerdict::unexplained)
            r.overNearestBound =
                *r.cyclesPerPixel / std::max(*r.memoryCyclesPerPixel, r.predictedCyclesPerPixel.value_or(0));
        r.belowMemory = r.verdict == WhyVerdict::belowMemoryBound;
        if (r.belowMemory)
            r.warnings.push_back(kernel.name + ": " + Times(*r.cyclesPerPixel / *r.memoryCyclesPerPixel) +
                                 " its memory bound, " + kWrongFigure);
        r.words = Sentence(r);
    }
    // Added after either branch, so a kernel without cycles carries the caveat too.
    const std::string moved = Moved(r);
    if (!moved.empty())
        r.words += "; " + moved;
    return r;
}

}  // namespace lab
