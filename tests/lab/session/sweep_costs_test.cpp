// What the data costs a kernel at each size of the sweep, from planted
// points: each input over the kernel's quickest at the same side, at the
// run's clock, in mispredicted branches where the penalty is known; and the
// warning where the small planes' cost falls below half of the large ones'.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lab/session/figures.h"

namespace {

lab::SweepPoint Point(const std::string& kernel, const std::string& input, int side, double median)
{
    lab::SweepPoint p;
    p.kernel = kernel;
    p.input = input;
    p.side = side;
    p.bytes = 3.0 * side * side;
    p.summary.median = median;
    return p;
}

lab::MeasuredRun SweptRun(double before, double after, double penalty, std::vector<lab::SweepPoint> sweep)
{
    lab::MeasuredRun run;
    run.results.width = run.results.height = 1024;
    run.results.inputs = {{"patterns", ""}, {"random", ""}, {"full", ""}};
    run.results.machine.pinnedCpu = 1;
    run.results.machine.clockMHzBefore = before;
    run.results.machine.clockMHzAfter = after;
    run.results.machine.mispredictPenalty = penalty;
    run.results.sweep = std::move(sweep);
    return run;
}

// The quickest input is another at each side, so that a cost taken over the
// first input, or over one side's quickest, shows; the clock is the mean of
// before and after, which neither alone is.
TEST(SweepCosts, EachInputsCyclesAPixelOverTheQuickestAtItsSideAndTheMissesTheyStandFor)
{
    const std::vector<lab::SweepPoint> points = {
        Point("Run Asm", "patterns", 64, 7.25e-6),   Point("Run Asm", "random", 64, 31.5e-6),
        Point("Run Asm", "full", 64, 9.75e-6),       Point("Run Asm", "patterns", 256, 0.212e-3),
        Point("Run Asm", "random", 256, 0.93e-3),    Point("Run Asm", "full", 256, 0.1375e-3),
        Point("avx2", "patterns", 64, 0.61e-6),  // swept on one input: nothing to set against
    };
    const struct Case {
        const char* what;
        double before, after, penalty;
        bool costs, misses;
    } cases[] = {
        {"clock and penalty", 2871.5, 3044.25, 17.25, true, true},
        {"no penalty", 2871.5, 3044.25, 0, true, false},
        {"a clock after only", 0, 3044.25, 17.25, true, true},
        {"no clock", 0, 0, 17.25, false, false},
    };
    // Side, the quickest's median and the point's, as planted above.
    const struct {
        int side;
        double quickest, median;
    } expected[] = {{64, 7.25e-6, 7.25e-6}, {64, 7.25e-6, 31.5e-6}, {64, 7.25e-6, 9.75e-6},
                    {256, 0.1375e-3, 0.212e-3}, {256, 0.1375e-3, 0.93e-3}, {256, 0.1375e-3, 0.1375e-3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const lab::LabResults r = lab::Figures(SweptRun(c.before, c.after, c.penalty, points));
        ASSERT_EQ(r.sweep.size(), points.size());
        const double clockHz = (c.before > 0 ? (c.before + c.after) / 2 : c.after) * 1e6;
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const lab::SweepPoint& p = r.sweep[i];
            const bool quickest = expected[i].median == expected[i].quickest;
            ASSERT_EQ(p.extraCyclesPerPixel.has_value(), c.costs && !quickest) << p.input << " at " << p.side;
            ASSERT_EQ(p.mispredictedPerPixel.has_value(), c.misses && !quickest) << p.input << " at " << p.side;
            if (!p.extraCyclesPerPixel)
                continue;
            const double extra = (expected[i].median - expected[i].quickest) * clockHz / (p.side * p.side);
            EXPECT_NEAR(*p.extraCyclesPerPixel, extra, 1e-9 * extra) << p.input << " at " << p.side;
            if (p.mispredictedPerPixel) {
                EXPECT_NEAR(*p.mispredictedPerPixel, extra / c.penalty, 1e-9 * extra) << p.input << " at " << p.side;
            }
        }
        EXPECT_FALSE(r.sweep.back().extraCyclesPerPixel) << "one input";
    }
}

constexpr double kClockMHz = 2500;

// A point whose cycles a pixel are `cycles` at the clock above.
lab::SweepPoint Cycles(const std::string& input, int side, double cycles)
{
    return Point("Run Asm", input, side, cycles * side * side / (kClockMHz * 1e6));
}

// The kernel quick on the patterns at every side, and on random `extra`
// cycles a pixel slower at the sides 16 to 4096 (or as many as given).
std::vector<lab::SweepPoint> Random(const std::vector<double>& extra)
{
    std::vector<lab::SweepPoint> points;
    int side = 16;
    for (const double e : extra) {
        points.push_back(Cycles("patterns", side, 2.25));
        points.push_back(Cycles("random", side, 2.25 + e));
        side *= 4;
    }
    return points;
}

// The run's own row at 1024 x 1024, on the patterns and on random.
lab::MeasuredRow RunRow(double extra)
{
    lab::MeasuredRow row;
    row.result.name = "Run Asm";
    row.result.bytesMoved = 3.0 * 1024 * 1024;
    for (const auto& [input, cycles] : {std::pair{"patterns", 2.25}, std::pair{"random", 2.25 + extra}}) {
        lab::InputTiming t;
        t.input = input;
        t.timing.samples = {cycles * 1024 * 1024 / (kClockMHz * 1e6)};
        t.timing.summary = lab::Summarise(t.timing.samples);
        row.result.inputs.push_back(t);
    }
    row.timed = true;
    return row;
}

const std::string kLearns =
    ": a branch predictor learns the branches of planes that come round again; the larger planes' figure is that "
    "of branches it cannot learn";

TEST(SweepCosts, ACostThatFallsOnTheSmallPlanesIsSaidToBeLearned)
{
    const struct Case {
        const char* what;
        std::vector<double> extra;             // on random at 16, 64, 256, 1024, 4096
        std::optional<double> runExtra;        // at the run's 1024 x 1024
        std::vector<std::string> warnings;
    } cases[] = {
        {"falls at the small sides", {2.6, 2.1, 6.3, 11.9, 13.7}, {}, {"Run Asm's cost on random falls from 13.7 cycles a pixel at 4096x4096 to 2.1 at 64x64" + kLearns}},
        {"just under half", {6.8, 7.3, 9, 12, 13.7}, {}, {"Run Asm's cost on random falls from 13.7 cycles a pixel at 4096x4096 to 6.8 at 16x16" + kLearns}},
        {"just over half", {6.9, 7.3, 9, 12, 13.7}, {}, {}},
        {"flat", {12.9, 13.1, 13.4, 13.9, 13.7}, {}, {}},
        // Low only among the large sides: the caches', not the predictor's.
        {"low at a large side", {13.1, 12.8, 13.3, 4.2, 13.7}, {}, {}},
        // Under a tenth of the quickest's cycles at the largest: no cost to learn.
        {"no cost at the largest", {0.01, 0.02, 0.1, 0.2, 0.22}, {}, {}},
        // Over a tenth of the quickest's, but under a cycle a pixel: the rounds' noise.
        {"under a cycle at the largest", {0.1, 0.05, 0.2, 0.5, 0.96}, {}, {}},
        {"a cycle at the largest", {0.1, 0.05, 0.2, 0.5, 1.04}, {}, {"Run Asm's cost on random falls from 1.0 cycles a pixel at 4096x4096 to 0.05 at 64x64" + kLearns}},
        // The sweep stops short of the run's planes: those are the largest.
        {"the run's planes larger", {1.1, 0.9, 4.0}, 12.5, {"Run Asm's cost on random falls from 12.5 cycles a pixel at 1024x1024 to 0.90 at 64x64" + kLearns}},
        {"the run's planes smaller", {2.6, 2.1, 6.3, 11.9, 13.7}, 1.5, {"Run Asm's cost on random falls from 13.7 cycles a pixel at 4096x4096 to 2.1 at 64x64" + kLearns}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lab::MeasuredRun run = SweptRun(kClockMHz, kClockMHz, 0, Random(c.extra));
        if (c.runExtra)
            run.rows.push_back(RunRow(*c.runExtra));
        run.warnings = {"a step's"};
        std::vector<std::string> warnings = c.warnings;
        warnings.push_back("a step's");
        EXPECT_EQ(lab::Figures(std::move(run)).warnings, warnings);
    }
}

}  // namespace
