// The figures of a run from made-up samples: medians planted among outliers
// so that a mean or a wrong sample shows, ratios whose inverse would differ,
// and rows that must not be ranked beside faster ones that may.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lab/session/figures.h"
#include "lab/session/subject_names.h"
#include "lab/session/sweep_floor.h"

namespace {

using lab::KernelResult;

constexpr double kPixels = 1024.0 * 1024.0;
constexpr double kPlane = kPixels;

lab::SubjectTiming Timing(std::vector<double> samples)
{
    lab::SubjectTiming t;
    t.samples = samples;
    t.summary = lab::Summarise(std::move(samples));
    return t;
}

// Around a median of `median`: two far outliers above it and two below, so
// that a mean lies well away from it.
std::vector<double> Around(double median)
{
    return {median * 0.9, median * 40, median, median * 0.95, median * 25};
}

// A row timed on each input with these samples, correct everywhere.
lab::MeasuredRow Row(const std::string& name, KernelResult::Kind kind, double planes,
                     const std::vector<std::vector<double>>& perInput, int threads = 1)
{
    lab::MeasuredRow row;
    row.result.name = name;
    row.result.kind = kind;
    row.result.threads = threads;
    row.result.bytesMoved = planes * kPlane;
    const char* names[] = {"zeros", "full", "patterns", "images"};
    for (std::size_t i = 0; i < perInput.size(); ++i) {
        lab::InputTiming t;
        t.input = names[i];
        t.timing = Timing(perInput[i]);
        row.result.inputs.push_back(t);
    }
    row.timed = true;
    return row;
}

lab::MeasuredRun Measured(std::vector<lab::MeasuredRow> rows, std::size_t inputs = 1)
{
    lab::MeasuredRun run;
    run.results.width = run.results.height = 1024;
    for (std::size_t i = 0; i < inputs; ++i)
        run.results.inputs.push_back({"input " + std::to_string(i), ""});
    run.results.machine.pinnedCpu = 2;
    run.rows = std::move(rows);
    return run;
}

const KernelResult& Find(const lab::LabResults& r, const std::string& name)
{
    for (const KernelResult& k : r.kernels)
        if (k.name == name)
            return k;
    ADD_FAILURE() << "no row " << name;
    return r.kernels.front();
}

// The table of a run of the program's baseline, two sums, a threaded one and
// both floors, each median chosen so that every ratio is a round number.
lab::LabResults Table()
{
    return lab::Figures(Measured({
        Row(lab::kBasicName, KernelResult::Kind::command, 3, {Around(10e-3)}),
        Row("sse2", KernelResult::Kind::builtin, 3, {Around(2e-3)}),
        Row("avx2", KernelResult::Kind::builtin, 3, {Around(1.5e-3)}),
        Row(lab::kThreadedName, KernelResult::Kind::threaded, 3, {Around(0.5e-3)}, 4),
        Row(lab::kFloorName, KernelResult::Kind::floor, 2, {Around(1e-3)}),
        Row(lab::kThreadedFloorName, KernelResult::Kind::floor, 2, {Around(0.25e-3)}, 4),
    }));
}

TEST(Figures, RatesAreAtTheMedian)
{
    const lab::LabResults r = Table();
    const struct {
        const char* row;
        double median, planes;
    } rows[] = {{"Run Basic", 10e-3, 3}, {"sse2", 2e-3, 3}, {"copy", 1e-3, 2}, {"threaded", 0.5e-3, 3}};
    for (const auto& c : rows) {
        const KernelResult& k = Find(r, c.row);
        EXPECT_DOUBLE_EQ(k.timing.summary.median, c.median) << c.row;
        EXPECT_DOUBLE_EQ(k.megapixelsPerSecond, kPixels / c.median / 1e6) << c.row;
        EXPECT_DOUBLE_EQ(k.gigabytesPerSecond, c.planes * kPlane / c.median / 1e9) << c.row;
    }
}

TEST(Figures, RatiosAreToRunBasicAndToTheFloorOfTheSameThreads)
{
    const lab::LabResults r = Table();
    const struct {
        const char* row;
        double vsBasic;
        std::optional<double> vsFloor;  // at equal traffic: the copy's median times 3/2
    } rows[] = {
        {"Run Basic", 1.0, 10e-3 / (1e-3 * 1.5)},
        {"sse2", 5.0, 2e-3 / (1e-3 * 1.5)},
        {"avx2", 10e-3 / 1.5e-3, 1.0},
        {"threaded", 20.0, 0.5e-3 / (0.25e-3 * 1.5)},  // against copy-threads, not copy
        {"copy", 10.0, std::nullopt},                 // a floor is not set against itself
        {"copy-threads", 40.0, std::nullopt},
    };
    for (const auto& c : rows) {
        const KernelResult& k = Find(r, c.row);
        ASSERT_TRUE(k.vsBasic) << c.row;
        EXPECT_NEAR(k.vsBasic->value, c.vsBasic, 1e-9 * c.vsBasic) << c.row;
        EXPECT_LE(k.vsBasic->low, k.vsBasic->value) << c.row;
        EXPECT_GE(k.vsBasic->high, k.vsBasic->value) << c.row;
        ASSERT_EQ(k.vsFloor.has_value(), c.vsFloor.has_value()) << c.row;
        if (!c.vsFloor)
            continue;
        EXPECT_NEAR(k.vsFloor->value, *c.vsFloor, 1e-9 * *c.vsFloor) << c.row;
        // The interval is scaled as the ratio is.
        EXPECT_LE(k.vsFloor->low, k.vsFloor->value) << c.row;
        EXPECT_GE(k.vsFloor->high, k.vsFloor->value) << c.row;
    }
}

// The fastest is a correct kernel of one thread: not a floor, not the
// threads, not one that failed in its process while it was timed.
TEST(Figures, TheFastestIsOneCorrectKernelOfOneThread)
{
    lab::MeasuredRun run = Measured({
        Row(lab::kBasicName, KernelResult::Kind::command, 3, {Around(10e-3)}),
        Row("sse2", KernelResult::Kind::builtin, 3, {Around(2e-3)}),
        Row("crashed later", KernelResult::Kind::user, 3, {Around(0.1e-3)}),
        Row("wrong", KernelResult::Kind::user, 3, {}),
        Row(lab::kThreadedName, KernelResult::Kind::threaded, 3, {Around(0.5e-3)}, 4),
        Row(lab::kFloorName, KernelResult::Kind::floor, 2, {Around(1e-3)}),
    });
    run.rows[2].result.status = KernelResult::Status::crashed;
    run.rows[3].result.status = KernelResult::Status::wrong;
    run.rows[3].timed = false;
    const lab::LabResults r = lab::Figures(std::move(run));
    for (const KernelResult& k : r.kernels)
        EXPECT_EQ(k.fastest, k.name == "sse2") << k.name;
    // Failed while timed: its samples are kept, and nothing is made of them.
    const KernelResult& crashed = Find(r, "crashed later");
    EXPECT_EQ(crashed.timing.samples.size(), 5u);
    EXPECT_EQ(crashed.timing.name, "crashed later");
    EXPECT_FALSE(crashed.vsBasic);
    EXPECT_FALSE(crashed.vsFloor);
    EXPECT_EQ(crashed.gigabytesPerSecond, 0);
    const KernelResult& wrong = Find(r, "wrong");
    EXPECT_EQ(wrong.timing.summary.count, 0u);
    EXPECT_FALSE(wrong.vsBasic);
}

// Without a timed Run Basic or floor there is nothing to set a kernel against.
TEST(Figures, NoBaselineNoRatio)
{
    lab::MeasuredRun run = Measured({
        Row(lab::kBasicName, KernelResult::Kind::command, 3, {}),
        Row("sse2", KernelResult::Kind::builtin, 3, {Around(2e-3)}),
    });
    run.rows[0].result.status = KernelResult::Status::wrong;
    run.rows[0].timed = false;
    const lab::LabResults r = lab::Figures(std::move(run));
    EXPECT_FALSE(Find(r, "sse2").vsBasic);
    EXPECT_FALSE(Find(r, "sse2").vsFloor);
    EXPECT_TRUE(Find(r, "sse2").fastest);
}

TEST(Figures, DataDependenceIsTheSlowestInputOverTheFastest)
{
    struct Case {
        std::vector<double> medians;  // on zeros, full, patterns, images
        std::vector<bool> correct;
        std::optional<double> ratio;
        std::string note;
    };
    const Case cases[] = {
        {{2e-3, 5e-3}, {true, true}, 2.5, "data-dependent: full is 2.5x zeros"},
        {{5e-3, 2e-3}, {true, true}, 2.5, "data-dependent: zeros is 2.5x full"},
        {{1e-3, 1.4e-3}, {true, true}, 1.4, ""},  // not above 1.5: a figure, no words
        {{1e-3, 1e-3, 4e-3}, {true, true, true}, 4.0, "data-dependent: the patterns is 4.0x zeros"},
        {{3e-3, 1e-3, 1e-3, 6e-3}, {true, true, true, true}, 6.0, "data-dependent: the pictures is 6.0x full"},
        {{1e-3, 9e-3, 2e-3}, {true, false, true}, 2.0, "data-dependent: the patterns is 2.0x zeros"},  // wrong on full
        {{1e-3, 9e-3}, {true, false}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> samples;
        for (const double m : c.medians)
            samples.push_back(Around(m));
        lab::MeasuredRow row = Row("k", KernelResult::Kind::builtin, 3, samples);
        for (std::size_t i = 0; i < c.correct.size(); ++i)
            row.result.inputs[i].correct = c.correct[i];
        const lab::LabResults r = lab::Figures(Measured({row}, c.medians.size()));
        const KernelResult& k = r.kernels[0];
        ASSERT_EQ(k.dataDependence.has_value(), c.ratio.has_value()) << c.note;
        if (c.ratio) {
            EXPECT_NEAR(*k.dataDependence, *c.ratio, 1e-12) << c.note;
        }
        EXPECT_EQ(k.dataDependenceNote, c.note);
        // Its time is its first input's, whichever is the fastest.
        EXPECT_DOUBLE_EQ(k.timing.summary.median, c.medians[0]) << c.note;
        EXPECT_EQ(k.timing.samples, Around(c.medians[0])) << c.note;
        EXPECT_EQ(k.inputs.size(), c.medians.size()) << "several inputs: each keeps its time";
    }
}

// A routine that hung or crashed while timed stopped part way through its
// last input: how slow it was there is no property of the data.
TEST(Figures, ARoutineThatFailedWhileTimedIsNotCalledDataDependent)
{
    for (const KernelResult::Status status : {KernelResult::Status::hung, KernelResult::Status::crashed}) {
        lab::MeasuredRow row = Row("k", KernelResult::Kind::user, 3, {Around(1e-3), Around(4e-3)});
        row.result.status = status;
        const lab::LabResults r = lab::Figures(Measured({row}, 2));
        EXPECT_FALSE(r.kernels[0].dataDependence);
        EXPECT_EQ(r.kernels[0].dataDependenceNote, "");
        EXPECT_EQ(r.kernels[0].inputs.size(), 2u) << "its times on each input are kept";
    }
}

TEST(Figures, OneInputKeepsNoTimesPerInput)
{
    const lab::LabResults r = lab::Figures(Measured({Row("k", KernelResult::Kind::builtin, 3, {Around(2e-3)})}, 1));
    EXPECT_TRUE(r.kernels[0].inputs.empty());
    EXPECT_EQ(r.kernels[0].timing.samples, Around(2e-3));
    EXPECT_EQ(r.kernels[0].timing.name, "k");
    EXPECT_FALSE(r.kernels[0].dataDependence);
}

// Counts per pixel are medians of the samples' counts over the pixels of all
// the runs a sample made.
TEST(Figures, CountersArePerPixelAtTheirMedian)
{
    lab::MeasuredRow row = Row("k", KernelResult::Kind::builtin, 3, {Around(2e-3), Around(3e-3)});
    for (lab::InputTiming& t : row.result.inputs) {
        t.timing.runsPerSample = 2;
        const double pixels = 2 * kPixels;
        for (const double perPixel : {1.0, 90.0, 2.0, 1.5, 70.0})
            t.timing.counters.push_back({std::nullopt, std::nullopt, perPixel * pixels, 3 * perPixel * pixels,
                                         0.25 * perPixel * pixels, std::nullopt});
    }
    row.result.inputs[1].timing.counters[2].branchMisses = std::nullopt;  // not counted in one sample
    const lab::LabResults r = lab::Figures(Measured({row}, 2));
    const KernelResult& k = r.kernels[0];
    ASSERT_TRUE(k.cyclesPerPixel && k.instructionsPerPixel && k.ipc && k.branchMissesPerPixel);
    EXPECT_DOUBLE_EQ(*k.cyclesPerPixel, 2.0);
    EXPECT_DOUBLE_EQ(*k.instructionsPerPixel, 6.0);
    EXPECT_DOUBLE_EQ(*k.ipc, 3.0);
    EXPECT_DOUBLE_EQ(*k.branchMissesPerPixel, 0.5);
    EXPECT_FALSE(k.l1dMissesPerPixel) << "not counted at all";
    ASSERT_TRUE(k.inputs[1].branchMissesPerPixel);
    EXPECT_DOUBLE_EQ(*k.inputs[1].branchMissesPerPixel, 0.25 * (1.5 + 70) / 2) << "the median of the four counted";
}

TEST(Figures, TheSweepsPointsAreRatesAndRatiosOfTheirOwn)
{
    lab::MeasuredRun run = Measured({});
    run.results.machine.l1d = 32 * 1024;
    run.results.machine.l2 = 1024 * 1024;
    run.results.machine.l3 = 16 * 1024 * 1024;
    const auto sweep = [](int side, double planes, double median) {
        lab::SweepPoint p;
        p.kernel = "avx2";
        p.side = side;
        p.bytes = planes * side * side;
        p.summary.median = median;
        return p;
    };
    run.results.sweep = {sweep(64, 3, 1e-6), sweep(512, 3, 1e-4), sweep(4096, 2, 1e-2)};
    const auto placed = [](const char* loop, int offset, double median) {
        lab::PlacementPoint p;
        p.loop = loop;
        p.offset = offset;
        p.summary.median = median;
        return p;
    };
    run.results.placement = {placed("Run Asm", 0, 2.0), placed("Run Asm", 1, 3.0), placed("Run MMX", 0, 0.5),
                             placed("Run MMX", 1, 2.0)};
    const lab::LabResults r = lab::Figures(std::move(run));
    const struct {
        const char* level;
        double gigabytesPerSecond;
    } sweeps[] = {{"L1", 3 * 64 * 64 / 1e-6 / 1e9}, {"L2", 3 * 512 * 512 / 1e-4 / 1e9}, {"memory", 2 * 4096.0 * 4096 / 1e-2 / 1e9}};
    ASSERT_EQ(r.sweep.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.sweep[i].level, sweeps[i].level) << i;
        EXPECT_DOUBLE_EQ(r.sweep[i].gigabytesPerSecond, sweeps[i].gigabytesPerSecond) << i;
    }
    // Each loop against its own offset 0.
    const double vsAligned[] = {1.0, 1.5, 1.0, 4.0};
    ASSERT_EQ(r.placement.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(r.placement[i].vsAligned, vsAligned[i]) << i;
}

TEST(Figures, WarningsSayWhatMakesTheTimesDoubtfulThenWhatTheStepsFound)
{
    struct Case {
        const char* what;
        int pinned;
        double before, after;
        bool sanitizer, drifted;
        std::vector<std::string> warnings;
        double throughputBefore = 0, throughputAfter = 0;  // additions a cycle
    };
    const std::string neighbour = " additions a cycle, the clock aside): a neighbour on the same core slows every routine";
    const std::string notPinned = "not pinned to a core: use --cpu N for steadier times";
    const std::string sanitizer = "built with a sanitizer: the times say little about the routines";
    const Case cases[] = {
        {"pinned, steady", 3, 3000, 3100, false, false, {"a step's"}},
        {"not pinned", -1, 3000, 2900, false, false, {notPinned, "a step's"}},
        {"drifted up", 0, 3000, 3151, false, true, {"the clock drifted from 3000 to 3151 MHz during the run", "a step's"}},
        {"drifted down", -1, 3000, 2849.6, true, true,
         {notPinned, "the clock drifted from 3000 to 2850 MHz during the run", sanitizer, "a step's"}},
        {"no clock before", 1, 0, 3000, true, false, {sanitizer, "a step's"}},
        {"throughput fell", 2, 3000, 3010, false, false,
         {"the core's throughput fell 14% during the run (5.12 to 4.40" + neighbour, "a step's"}, 5.12, 4.40},
        {"throughput rose", 2, 3000, 3010, false, false,
         {"the core's throughput rose 6% during the run (4.00 to 4.25" + neighbour, "a step's"}, 4.0, 4.25},
        {"throughput held", 2, 3000, 3010, false, false, {"a step's"}, 4.0, 4.19},
        {"throughput after only", 2, 3000, 3010, false, false, {"a step's"}, 0, 4.19},
    };
    for (const Case& c : cases) {
        lab::MeasuredRun run = Measured({});
        run.results.machine.pinnedCpu = c.pinned;
        run.results.machine.clockMHzBefore = c.before;
        run.results.machine.clockMHzAfter = c.after;
        run.results.machine.sanitizer = c.sanitizer;
        run.results.machine.throughputBefore = c.throughputBefore;
        run.results.machine.throughputAfter = c.throughputAfter;
        run.warnings = {"a step's"};
        const lab::LabResults r = lab::Figures(std::move(run));
        EXPECT_EQ(r.machine.clockDrifted, c.drifted) << c.what;
        EXPECT_EQ(r.warnings, c.warnings) << c.what;
    }
}

}  // namespace

namespace {

// No kernel at any size of the sweep is faster than the copy of the same
// threads moving its bytes at that size and input: one under 0.9 of it is said.
TEST(Figures, ASweepPointUnderTheCopysTimeForItsBytesIsAWrongFigure)
{
    const auto point = [](const std::string& kernel, int side, const char* input, double planes, double median) {
        lab::SweepPoint p;
        p.kernel = kernel;
        p.side = side;
        p.input = input;
        p.bytes = planes * side * side;
        p.summary.median = median;
        return p;
    };
    const std::vector<lab::SweepPoint> sweep = {
        point(lab::kFloorName, 256, "patterns", 2, 1.0e-5),
        point(lab::kThreadedFloorName, 256, "patterns", 2, 0.5e-5),
        point(lab::kFloorName, 1024, "patterns", 2, 1.3e-4),
        point(lab::kFloorName, 16, "patterns", 2, 0.03e-6),  // mostly its call: no bound
        point("avx2", 256, "patterns", 3, 1.1e-5),          // 0.73 of 15 us
        point("avx2", 1024, "patterns", 3, 2.0e-4),         // 1.03 of 195 us
        point("avx2", 256, "random", 3, 0.1e-5),            // no copy on random there
        point("avx2", 16, "patterns", 3, 0.04e-6),          // 0.89 of a copy that is no bound
        point(lab::kThreadedName, 256, "patterns", 3, 0.5e-5),  // 0.67 of the threads' copy, not of one thread's
        point("sse2", 256, "patterns", 3, 1.36e-5),         // 0.91: not under
    };
    EXPECT_EQ(lab::BelowTheMemoryBound(sweep),
              (std::vector<std::string>{
                  "avx2 at 256x256 on patterns: 0.73x the memory bound (copy's time for its bytes there), which no "
                  "kernel beats: a figure is wrong",
                  "threaded at 256x256 on patterns: 0.67x the memory bound (copy-threads's time for its bytes "
                  "there), which no kernel beats: a figure is wrong"}));
}

}  // namespace
