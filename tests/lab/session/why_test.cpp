// The explanation of a kernel's time from planted figures: a clock and a
// miss penalty that are no round numbers, and times made from cycles so that
// a wrong clock, step, thread count or bound shows in the figures and the words.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lab/report/why_table.h"
#include "lab/session/why.h"

namespace {

using lab::WhyVerdict;

// Seconds() turns cycles into seconds with this clock and Machine() hands the same clock to
// lab::Why, so the planted cycles come back whatever its value. The two must go on sharing it.
constexpr double kClockMHz = 3217;
constexpr double kPixels = 1024.0 * 1024.0;
const std::string kLimit = "two loads and a store a cycle";

// The seconds a run of kPixels takes at this many cycles a pixel.
double Seconds(double cyclesPerPixel)
{
    // Cycles for the whole run over cycles a second. At 1.7 / 32 = 0.053125 cycles a pixel,
    // 1048576 pixels are 55705.6 cycles, which at 3217 MHz take about 17.3 microseconds.
    return cyclesPerPixel * kPixels / (kClockMHz * 1e6);
}

lab::WhyMachine Machine()
{
    // The throughput before and after is left unset here, so the sentence on a moved core never
    // joins the words unless a test plants both figures itself.
    lab::WhyMachine m;
    m.clockMHz = kClockMHz;
    m.penaltyCycles = 12.4;
    m.penaltyHow = "a branch on random bits against one always taken";
    return m;
}

// A kernel on one input, its figures in cycles an iteration of one thread
// (a pixel without a step); no prediction means the model failed, no memory
// bound that the copy was not timed.
struct Planted {
    // Pixels one iteration of one thread moves; empty when the loop's step is unknown, and then
    // `measured` and `memory` are read as cycles a pixel.
    std::optional<double> step;
    int threads;
    double measured;
    std::optional<double> predicted, memory;
};

lab::WhyKernel Kernel(const Planted& p)
{
    // Pixels the whole kernel finishes while one thread makes one iteration. With a step of 32 on
    // 4 threads that is 128, so 1.7 cycles an iteration are planted as 1.7 / 128 = 0.0133 cycles a
    // pixel of wall time, and lab::Why has to bring the threads back in to find 1.7 again.
    const double perPixel = p.step ? *p.step * p.threads : 1;
    lab::WhyKernel k;
    k.name = "avx2";
    k.pixels = kPixels;
    k.threads = p.threads;
    k.pixelsPerIteration = p.step;
    // Given even when the step is known, as is the reason for a missing memory bound below. The
    // whole words are compared, so a reason given beside a figure that is there fails the case.
    k.noStepWhy = "the hot loop was not found";
    k.inputs = {{"patterns", Seconds(p.measured / perPixel)}};
    if (p.memory)
        k.memoryBoundSeconds = Seconds(*p.memory / perPixel);
    k.noMemoryBoundWhy = "the copy was not timed at this working set";
    k.model.processor = "znver4";
    k.model.limit = kLimit;
    // Either the cycles or the reason for their absence is planted, never both; a test that wants
    // a model that ran without giving cycles has to change both fields afterwards.
    if (p.predicted)
        k.model.cyclesPerIteration = *p.predicted;
    else
        k.model.failed = "llvm-mca is not installed";
    return k;
}

struct VerdictCase {
    const char* what;
    // Braced in the order step, threads, measured, predicted, memory. The last four are plain
    // numbers side by side, so two swapped ones still compile.
    Planted planted;
    WhyVerdict verdict;
    // Compared whole, so the rounding of the figures and the order of the clauses are held as
    // firmly as the verdict.
    std::string words;
};

// A table of the verdicts, each with the sentence it must give.
std::vector<VerdictCase> VerdictCases()
{
    const std::string predicted = "predicted ";
    const std::string loads = " cycles an iteration (" + kLimit + "), measured ";
    // The ratios decide. In the first case 1.7 is 1.13x the prediction and 1.42x the memory bound,
    // so the nearer one, the prediction, names the verdict. Nearness does not help a prediction
    // that lies under the memory bound: 1.78 is 1.05x its prediction of 1.7 and 0.94x the bound of
    // 1.9, and is still memory bound. Cases come in pairs around the limits, such as 0.93x the
    // memory bound, which is accepted, and 0.64x, which is called a wrong figure.
    return {
        {"at the compute bound: within 1.5x of both, nearer the prediction", {32, 1, 1.7, 1.5, 1.2}, WhyVerdict::computeBound,
         predicted + "1.5" + loads + "1.7: at the compute bound"},
        {"under the prediction, within 1.5x: it beats it", {32, 1, 1.6, 1.9, 0.7}, WhyVerdict::computeBound,
         predicted + "1.9" + loads + "1.6: at the compute bound, beating the prediction by 16%"},
        {"the threads' wall time, one thread's iteration", {32, 4, 1.7, 1.5, 0.4}, WhyVerdict::computeBound,
         predicted + "1.5" + loads + "1.7: at the compute bound"},
        {"at the memory bound, the model far under it", {32, 1, 2.3, 0.55, 1.9}, WhyVerdict::memoryBound,
         predicted + "0.55" + loads + "2.3: at the memory bound of 1.9; the model is 4.2x optimistic here"},
        {"at the memory bound, nearer it than the higher prediction", {32, 1, 2.1, 2.6, 2.0}, WhyVerdict::memoryBound,
         predicted + "2.6" + loads + "2.1: at the memory bound of 2.0"},
        {"at the memory bound, nearer the prediction under it", {32, 1, 1.78, 1.7, 1.9}, WhyVerdict::memoryBound,
         predicted + "1.7" + loads + "1.8: at the memory bound of 1.9"},
        {"at the memory bound, beating the prediction by over 1.5x", {32, 1, 1.07, 1.74, 0.95}, WhyVerdict::memoryBound,
         predicted + "1.7" + loads +
             "1.1: at the memory bound of 0.95; the model is 1.6x pessimistic here: the kernel beats its prediction"},
        {"just over 0.9x the memory bound: no wrong figure", {32, 1, 1.02, 0.5, 1.1}, WhyVerdict::memoryBound,
         predicted + "0.50" + loads + "1.0: at the memory bound of 1.1; the model is 2.0x optimistic here"},
        {"the model pessimistic", {32, 1, 1.9, 3.3, 0.8}, WhyVerdict::modelPessimistic,
         predicted + "3.3" + loads + "1.9: the model is 1.7x pessimistic here: the kernel beats its prediction"},
        {"the model optimistic, no memory bound to say more", {32, 1, 1.3, 0.76, std::nullopt}, WhyVerdict::modelOptimistic,
         predicted + "0.76" + loads +
             "1.3: the model is 1.7x optimistic here; no memory bound: the copy was not timed at this working set"},
        {"unexplained, the memory bound the nearest", {32, 1, 2.3, 0.45, 0.7}, WhyVerdict::unexplained,
         predicted + "0.45" + loads +
             "2.3: the model is 5.1x optimistic here; unexplained: 3.3x the nearest bound, the memory bound"},
        {"unexplained, just over 1.5x the memory bound", {32, 1, 1.62, 0.45, 1.0}, WhyVerdict::unexplained,
         predicted + "0.45" + loads +
             "1.6: the model is 3.6x optimistic here; unexplained: 1.6x the nearest bound, the memory bound"},
        {"unexplained, the prediction the nearest", {32, 1, 2.6, 1.1, 0.7}, WhyVerdict::unexplained,
         predicted + "1.1" + loads + "2.6: unexplained: 2.4x the nearest bound, the model's prediction"},
        {"the model failed", {32, 1, 2.3, std::nullopt, 0.7}, WhyVerdict::unexplained,
         "measured 2.3 cycles an iteration: unexplained: 3.3x the nearest bound, the memory bound; "
         "no prediction: llvm-mca is not installed"},
        {"no step: a pixel's cycles, the prediction beside them", {std::nullopt, 1, 0.23, 1.5, 0.19}, WhyVerdict::memoryBound,
         "measured 0.23 cycles a pixel: at the memory bound of 0.19; the model's 1.5 cycles an iteration (" + kLimit +
             ") cannot be set against it without the loop's step: the hot loop was not found"},
        {"no bound at all", {32, 1, 2.3, std::nullopt, std::nullopt}, WhyVerdict::noBound,
         "measured 2.3 cycles an iteration: no bound to set it against; no prediction: llvm-mca is not installed; "
         "no memory bound: the copy was not timed at this working set"},
        {"faster than its memory bound", {32, 1, 0.7, 0.5, 1.1}, WhyVerdict::belowMemoryBound,
         predicted + "0.50" + loads +
             "0.70: 0.64x the memory bound of 1.1, which no kernel beats: a figure is wrong (the bytes counted or "
             "the clock), not the kernel that fast"},
    };
}

TEST(Why, TheVerdictAndItsWords)
{
    for (const VerdictCase& c : VerdictCases()) {
        const Planted& p = c.planted;
        const lab::WhyResult r = lab::Why(Kernel(p), Machine());
        EXPECT_EQ(r.verdict, c.verdict) << c.what;
        EXPECT_EQ(r.words, c.words) << c.what;
        // The flag and the warning must come with this verdict and with no other, so both are
        // checked in every case, the empty list included. The warning names the kernel, which the
        // words do not.
        const bool below = c.verdict == WhyVerdict::belowMemoryBound;
        EXPECT_EQ(r.belowMemory, below) << c.what;
        EXPECT_EQ(r.warnings, below ? std::vector<std::string>{"avx2: 0.64x its memory bound, which no kernel beats: a "
                                                              "figure is wrong (the bytes counted or the clock)"}
                                    : std::vector<std::string>{})
            << c.what;
        // The figures the words were made of.
        const double perPixel = p.step ? *p.step * p.threads : 1;
        // An ASSERT, because the next line dereferences the figure. It ends the test at the first
        // case without one, so the later cases are then not tried.
        ASSERT_TRUE(r.cyclesPerPixel) << c.what;
        EXPECT_NEAR(*r.cyclesPerPixel, p.measured / perPixel, 1e-9) << c.what;
        EXPECT_EQ(r.cyclesPerIteration.has_value(), p.step.has_value()) << c.what;
        if (p.step) {
            EXPECT_NEAR(*r.cyclesPerIteration, p.measured, 1e-9) << c.what;
        }
        // Compared exactly, since the model's cycles are passed on without going through seconds;
        // a failed model must leave this empty and not zero.
        EXPECT_EQ(r.predictedCyclesPerIteration, p.predicted) << c.what;
        // A pixel's share of the prediction needs both the prediction and the step: 1.5 cycles
        // over 32 pixels on 4 threads are 1.5 / 128 = 0.0117.
        EXPECT_EQ(r.predictedCyclesPerPixel.has_value(), p.predicted && p.step) << c.what;
        if (r.predictedCyclesPerPixel) {
            EXPECT_NEAR(*r.predictedCyclesPerPixel, *p.predicted / perPixel, 1e-12) << c.what;
        }
        // The memory bound is known by the pixel from its seconds alone. Only the figure by the
        // iteration, checked below, needs the step as well.
        EXPECT_EQ(r.memoryCyclesPerPixel.has_value(), p.memory.has_value()) << c.what;
        if (p.memory) {
            EXPECT_NEAR(*r.memoryCyclesPerPixel, *p.memory / perPixel, 1e-9) << c.what;
        }
        EXPECT_EQ(r.memoryCyclesPerIteration.has_value(), p.memory && p.step) << c.what;
        if (r.memoryCyclesPerIteration) {
            EXPECT_NEAR(*r.memoryCyclesPerIteration, *p.memory, 1e-9) << c.what;
        }
        // The distance to the nearest bound is given only where no bound explains the time. With
        // no bound at all there is nothing to divide by, and it must be empty there too.
        EXPECT_EQ(r.overNearestBound.has_value(), c.verdict == WhyVerdict::unexplained) << c.what;
    }
}

// Without a prediction, every figure the run itself gave is still there.
TEST(Why, AFailedModelLeavesTheMeasuredFiguresAndTheMemoryBound)
{
    lab::WhyKernel k = Kernel({16, 1, 2.3, std::nullopt, 0.7});
    // A second input 1.4 times as slow as the first. Its extra cost is 0.4 x 2.3 / 16 = 0.0575
    // cycles a pixel, which needs the clock and the quickest input but no model.
    k.inputs.push_back({"random", Seconds(2.3 * 1.4 / 16)});
    const lab::WhyResult r = lab::Why(k, Machine());
    EXPECT_EQ(r.noPredictionWhy, "llvm-mca is not installed");
    EXPECT_FALSE(r.predictedCyclesPerIteration);
    EXPECT_FALSE(r.predictedCyclesPerPixel);
    EXPECT_FALSE(r.measuredOverPredicted);
    // The processor the model was asked about is kept although the model failed.
    EXPECT_EQ(r.modelProcessor, "znver4");
    ASSERT_TRUE(r.cyclesPerIteration && r.memoryCyclesPerIteration && r.overNearestBound);
    EXPECT_NEAR(*r.cyclesPerIteration, 2.3, 1e-9);
    EXPECT_NEAR(*r.memoryCyclesPerIteration, 0.7, 1e-9);
    EXPECT_NEAR(*r.overNearestBound, 2.3 / 0.7, 1e-9);
    ASSERT_EQ(r.inputs.size(), 2u);
    EXPECT_NEAR(r.inputs[1].extraCyclesPerPixel, 2.3 * 0.4 / 16, 1e-9);
    // Misses come from the machine's penalty, so a failed model must not take them away.
    EXPECT_TRUE(r.inputs[1].missesPerPixel);

    // A model that ran and gave no cycles gave no prediction either.
    k.model.failed.clear();
    // Zero cycles with no failure told must count as no prediction; taken as a figure, it would be
    // the divisor of measured over predicted. The verdict stays unexplained because 2.3 is still
    // 3.3x the memory bound of 0.7.
    k.model.cyclesPerIteration = 0;
    const lab::WhyResult none = lab::Why(k, Machine());
    EXPECT_FALSE(none.predictedCyclesPerIteration);
    EXPECT_EQ(none.noPredictionWhy, "the model gave no cycles");
    EXPECT_EQ(none.verdict, WhyVerdict::unexplained);
}

TEST(Why, NoStepLeavesTheIterationOutWithItsReason)
{
    const lab::WhyResult r = lab::Why(Kernel({std::nullopt, 1, 0.23, 1.5, 0.19}), Machine());
    EXPECT_FALSE(r.cyclesPerIteration);
    EXPECT_FALSE(r.memoryCyclesPerIteration);
    EXPECT_FALSE(r.predictedCyclesPerPixel);
    EXPECT_FALSE(r.measuredOverPredicted) << "cycles an iteration and a pixel are not to be set side by side";
    EXPECT_EQ(r.noIterationWhy, "the hot loop was not found");
    // The prediction is still reported in its own unit, though it cannot be turned into cycles a
    // pixel.
    EXPECT_EQ(r.predictedCyclesPerIteration, 1.5);
}

// A loop on the carry flag: quick on zeros, a little slower on the patterns,
// five times slower on random planes, where the branch goes either way.
lab::WhyKernel CarryLoop()
{
    lab::WhyKernel k;
    k.name = "Run Asm";
    k.pixels = kPixels;
    // At one pixel an iteration both units give the same number, so the 1.37 a pixel checked below
    // is the "measured 1.4" of the words.
    k.pixelsPerIteration = 1;
    // The quickest input is neither first nor last, and an untimed one with 0 seconds stands
    // before it. Taking the first input, or the smallest number without leaving out zeros, would
    // name the wrong input as quickest.
    k.inputs = {{"patterns", Seconds(1.43)},
                {"random", Seconds(5 * 1.37)},
                {"images", 0},  // not timed: wrong on it
                {"zeros", Seconds(1.37)},
                {"saturate=50", Seconds(1.6)}};
    k.memoryBoundSeconds = Seconds(0.31);
    k.model.limit = "a taken branch a cycle";
    k.model.cyclesPerIteration = 1.2;
    return k;
}

TEST(Why, EachInputsCostOverTheQuickestInMispredictedBranches)
{
    const lab::WhyResult r = lab::Why(CarryLoop(), Machine());
    EXPECT_EQ(r.quickestInput, "zeros");
    ASSERT_TRUE(r.cyclesPerPixel);
    // The kernel's own figure is that of its quickest input, 1.37, not the 1.43 of the first.
    EXPECT_NEAR(*r.cyclesPerPixel, 1.37, 1e-9);
    const struct {
        const char* input;
        double cycles, extra;
        // Whether the cost is large enough for the words. Here 0.06 over 1.37 is 4% and is left
        // out, while 0.23 over 1.37 is 17% and is told.
        bool costs;
    } inputs[] = {{"patterns", 1.43, 0.06, false},  // under a tenth of the quickest's: not in words
                  {"random", 6.85, 5.48, true},
                  {"zeros", 1.37, 0, false},
                  {"saturate=50", 1.6, 0.23, true}};
    // Five inputs were given and the untimed one is dropped, the rest keeping their order, so
    // "zeros" moves up to index 2. The loop below relies on that.
    ASSERT_EQ(r.inputs.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const lab::WhyInputCost& cost = r.inputs[i];
        EXPECT_EQ(cost.input, inputs[i].input);
        EXPECT_NEAR(cost.cyclesPerPixel, inputs[i].cycles, 1e-9) << cost.input;
        EXPECT_NEAR(cost.extraCyclesPerPixel, inputs[i].extra, 1e-9) << cost.input;
        // Even the quickest input has a figure, 0 / 12.4 = 0; empty is kept for a penalty that is
        // not known. For random it is 5.48 / 12.4 = 0.44.
        ASSERT_TRUE(cost.missesPerPixel) << cost.input;
        EXPECT_NEAR(*cost.missesPerPixel, inputs[i].extra / 12.4, 1e-9) << cost.input;
        EXPECT_EQ(cost.costs, inputs[i].costs) << cost.input;
        EXPECT_EQ(cost.words.empty(), !inputs[i].costs) << cost.input;
    }
    EXPECT_LT(*r.inputs[0].missesPerPixel, 0.05);
    EXPECT_EQ(r.inputs[1].words, "random: +5.5 cycles a pixel, about 0.44 mispredicted branches a pixel at 12.4 cycles a miss");
    // The verdict comes first, then the inputs that cost, in the order given. The patterns have a
    // cost in the figures but none in this sentence.
    EXPECT_EQ(r.words,
              "predicted 1.2 cycles an iteration (a taken branch a cycle), measured 1.4: at the compute bound; "
              "random: +5.5 cycles a pixel, about 0.44 mispredicted branches a pixel at 12.4 cycles a miss; "
              "saturate=50: +0.23 cycles a pixel, about 0.019 mispredicted branches a pixel at 12.4 cycles a miss");
}

TEST(Why, WithoutAPenaltyTheCostIsInCyclesWithTheReason)
{
    lab::WhyMachine m = Machine();
    m.penaltyCycles.reset();
    // With the penalty gone, the same field that told how it was taken tells why there is none,
    // and it must reach both the input's words and noMissesWhy.
    m.penaltyHow = "the two branch loops timed alike";
    const lab::WhyResult r = lab::Why(CarryLoop(), m);
    ASSERT_EQ(r.inputs.size(), 4u);
    for (const lab::WhyInputCost& cost : r.inputs)
        EXPECT_FALSE(cost.missesPerPixel) << cost.input;
    EXPECT_EQ(r.inputs[1].words, "random: +5.5 cycles a pixel (no miss penalty: the two branch loops timed alike)");
    EXPECT_EQ(r.noMissesWhy, "the two branch loops timed alike");
    EXPECT_EQ(lab::Why(CarryLoop(), Machine()).noMissesWhy, "") << "measured: no reason to give";
}

TEST(Why, AMovedYardstickIsSaid)
{
    const struct {
        std::optional<double> before, after;
        // The change relative to the figure before: 880 / 1000 - 1 = -0.12. It is empty if either
        // end is missing.
        std::optional<double> moved;
        // The words drop the sign, so a rise and a fall read alike. A move of 4.3% either way adds
        // nothing and one of 6.1% does, so the figure can be there while the sentence is not.
        std::string said;
    } cases[] = {
        {1000, 880, -0.12, "; the core's throughput moved 12% during the run: cycles measured may be off by as much"},
        {1000, 1061, 0.061, "; the core's throughput moved 6% during the run: cycles measured may be off by as much"},
        {1000, 1043, 0.043, ""},
        {1000, 957, -0.043, ""},
        {std::nullopt, 880, std::nullopt, ""},
        {1000, std::nullopt, std::nullopt, ""},
    };
    const std::string words = "predicted 1.5 cycles an iteration (" + kLimit + "), measured 1.7: at the compute bound";
    for (const auto& c : cases) {
        lab::WhyMachine m = Machine();
        m.throughputBefore = c.before;
        m.throughputAfter = c.after;
        const lab::WhyResult r = lab::Why(Kernel({32, 1, 1.7, 1.5, 1.2}), m);
        EXPECT_EQ(r.throughputMoved.has_value(), c.moved.has_value()) << c.said;
        if (c.moved) {
            EXPECT_NEAR(*r.throughputMoved, *c.moved, 1e-12) << c.said;
        }
        EXPECT_EQ(r.words, words + c.said);
        EXPECT_EQ(r.verdict, WhyVerdict::computeBound) << "the verdict stands; the words say how far to trust it";
    }
}

TEST(Why, NoCyclesWithoutAClockOrATime)
{
    lab::WhyMachine noClock = Machine();
    // A clock of zero stands for one that is not known. Everything made from seconds then has to
    // be empty, the memory bound and the inputs' costs included.
    noClock.clockMHz = 0;
    lab::WhyResult r = lab::Why(Kernel({32, 1, 1.7, 1.5, 1.2}), noClock);
    EXPECT_EQ(r.verdict, WhyVerdict::none);
    EXPECT_EQ(r.words, "no cycles: the core's clock is not known");
    EXPECT_FALSE(r.cyclesPerPixel);
    EXPECT_FALSE(r.memoryCyclesPerPixel);
    EXPECT_TRUE(r.inputs.empty());
    ASSERT_TRUE(r.predictedCyclesPerPixel) << "the prediction needs no clock";
    EXPECT_DOUBLE_EQ(*r.predictedCyclesPerPixel, 1.5 / 32);

    lab::WhyKernel untimed = Kernel({32, 1, 1.7, 1.5, 1.2});
    untimed.inputs = {{"patterns", 0}};
    r = lab::Why(untimed, Machine());
    EXPECT_EQ(r.verdict, WhyVerdict::none);
    EXPECT_EQ(r.words, "no cycles: not timed on any input");
    // An untimed kernel has no time to set against its bound; a time of zero taken as measured
    // would lie below it and raise a false alarm.
    EXPECT_FALSE(r.belowMemory);
}

TEST(Why, NumbersForPeople)
{
    // Two significant digits under one, one decimal from there to a hundred, whole numbers above.
    // The form is chosen after rounding: 0.994 gives 0.99 but 0.996 gives 1.0, and 99.94 gives
    // 99.9 but 99.97 gives 100.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0"},        {0.45, "0.45"},   {0.025, "0.025"}, {0.0996, "0.10"}, {0.994, "0.99"},
                 {0.996, "1.0"},  {1.74, "1.7"},    {11.3, "11.3"},   {99.94, "99.9"}, {99.97, "100"},
                 {123.4, "123"},  {-0.45, "-0.45"}, {-5.12, "-5.1"}};
    for (const auto& c : cases)
        EXPECT_EQ(lab::WhyNumber(c.value), c.text) << c.value;
}

}  // namespace
