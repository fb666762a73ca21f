// This run against a saved one: verdicts on differences planted in the
// samples and in the processes that took them, the warnings, and the
// --fail-above status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lab/measure/process_stats.h"
#include "lab/report/compare.h"
#include "lab/report/json.h"
#include "lab/report/sample_results.h"

namespace {

using Verdict = lab::KernelComparison::Verdict;

lab::LabResults MadeRun(std::uint64_t seed, double scale)
{
    std::mt19937_64 rng(seed);
    lab::LabResults r;
    r.machine.processor = "Test Processor";
    r.machine.version = "1.2.3";
    r.kernels.push_back(lab_test::TimedKernel("avx2", 2e-4 * scale, 60, rng));
    return r;
}

struct Planted {
    double scale;  // this run's times over the baseline's
    Verdict verdict;
    int atLeast;   // of kPairs pairs of runs
};

constexpr int kPairs = 20;

class Comparison : public testing::TestWithParam<Planted> {};

TEST_P(Comparison, FindsThePlantedDifference)
{
    // Fresh draws for both runs, so that "same" is not just two equal lists;
    // at 95% one pair in twenty of equal runs may be called different.
    int agreed = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        const lab::LabResults baseline = MadeRun(100 + pair, 1.0);
        const lab::LabResults current = MadeRun(200 + pair, GetParam().scale);
        const lab::Comparison c = lab::Compare(current, baseline);
        ASSERT_EQ(c.kernels.size(), 1u);
        ASSERT_TRUE(c.warnings.empty());
        const lab::KernelComparison& k = c.kernels[0];
        agreed += k.verdict == GetParam().verdict;
        EXPECT_NEAR(k.ratio.value, GetParam().scale, 0.03);
        EXPECT_LE(k.ratio.low, k.ratio.value);
        EXPECT_GE(k.ratio.high, k.ratio.value);
    }
    EXPECT_GE(agreed, GetParam().atLeast) << lab::VerdictName(GetParam().verdict) << " at x" << GetParam().scale;
}

INSTANTIATE_TEST_SUITE_P(Planted, Comparison,
                         testing::Values(Planted{1.0, Verdict::same, kPairs - 3}, Planted{1.2, Verdict::slower, kPairs},
                                         Planted{0.8, Verdict::faster, kPairs}, Planted{1.05, Verdict::slower, kPairs},
                                         Planted{0.95, Verdict::faster, kPairs}));

// --fail-above on comparisons made up: the ratio and the verdict as given.
struct GateCase {
    const char* label;
    double ratio, percent;
    Verdict verdict;
    int status;
    const char* untold;  // what is said of a pass the test could not bear out, or nullptr
};

lab::Comparison OneKernel(double ratio, Verdict verdict)
{
    lab::KernelComparison k;
    k.name = "avx2";
    k.ratio = {ratio, ratio * 0.9, ratio * 1.1};
    k.test.p = verdict == Verdict::same ? 0.1 : 0.001;
    k.verdict = verdict;
    k.rounds = k.baselineRounds = 3;
    lab::Comparison c;
    c.kernels.push_back(k);
    return c;
}

TEST(ComparisonFailAbove, FailsASlowdownBeyondTheLimitThatTheTestBearsOutAndSaysOfOneItCannot)
{
    const GateCase cases[] = {
        {"beyond and slower", 1.2, 10, Verdict::slower, lab::kSlowerThanAllowedStatus, nullptr},
        {"beyond but same", 1.93, 10, Verdict::same, 0,
         "avx2 is 93% slower, but 3 rounds against the baseline's 3 cannot tell it from chance (p 0.100): not "
         "failed; give more --repetitions"},
        {"slower within", 1.05, 10, Verdict::slower, 0, nullptr},
        {"same within", 1.05, 10, Verdict::same, 0, nullptr},
        {"slower at the limit", 1.10, 10, Verdict::slower, 0, nullptr},
        {"faster", 0.5, 0, Verdict::faster, 0, nullptr},
        {"any slowdown at 0%", 1.01, 0, Verdict::slower, lab::kSlowerThanAllowedStatus, nullptr},
    };
    for (const GateCase& c : cases) {
        const lab::FailAboveOutcome gate = lab::FailAbove(OneKernel(c.ratio, c.verdict), c.percent);
        EXPECT_EQ(gate.status, c.status) << c.label;
        if (c.untold) {
            ASSERT_EQ(gate.untold.size(), 1u) << c.label;
            EXPECT_EQ(gate.untold[0], c.untold) << c.label;
        } else {
            EXPECT_TRUE(gate.untold.empty()) << c.label << ": " << gate.untold.front();
        }
    }
}

TEST(ComparisonFailAbove, ThreeRoundsAThirdAsFastPassTheGateWithWordsAndEnoughRoundsFailIt)
{
    // What a baseline whose times were cut to a third gives: with three
    // samples a side the test can never reach p < 0.05.
    const auto runs = [](int n) {
        std::mt19937_64 rng(7);
        lab::LabResults baseline, current;
        current.kernels.push_back(lab_test::TimedKernel("avx2", 6e-4, n, rng));
        baseline.kernels.push_back(lab_test::TimedKernel("avx2", 2e-4, n, rng));
        return lab::Compare(current, baseline);
    };
    const lab::Comparison three = runs(3);
    ASSERT_EQ(three.kernels.size(), 1u);
    EXPECT_EQ(three.kernels[0].verdict, Verdict::same);
    const lab::FailAboveOutcome passed = lab::FailAbove(three, 10);
    EXPECT_EQ(passed.status, 0);
    ASSERT_EQ(passed.untold.size(), 1u);
    EXPECT_NE(passed.untold[0].find("3 rounds against the baseline's 3 cannot tell it from chance"), std::string::npos)
        << passed.untold[0];
    const lab::FailAboveOutcome failed = lab::FailAbove(runs(10), 10);
    EXPECT_EQ(failed.status, lab::kSlowerThanAllowedStatus);
    EXPECT_TRUE(failed.untold.empty());
}

TEST(ComparisonWarnings, AnotherMachineVersionOrKernelSetIsSaid)
{
    const lab::LabResults current = MadeRun(2, 1.0);
    lab::LabResults baseline = MadeRun(1, 1.0);
    baseline.machine.processor = "Other Processor";
    baseline.machine.version = "1.0.0";
    baseline.kernels.push_back(baseline.kernels[0]);
    baseline.kernels.back().name = "sse2";
    const lab::Comparison c = lab::Compare(current, baseline);
    const std::string text = lab::FormatComparison(c);
    for (const char* said : {"another processor ('Other Processor'", "another version of Quorvex ('1.0.0'",
                             "sse2 is in the baseline but not in this run"})
        EXPECT_NE(text.find(said), std::string::npos) << said << " not in\n" << text;
    ASSERT_EQ(c.kernels.size(), 1u) << "the kernels both runs have are still compared";
}

TEST(ComparisonWarnings, ABaselineWithoutSamplesIsSaidNotGuessed)
{
    lab::LabResults baseline = MadeRun(1, 1.0);
    baseline.kernels[0].timing.samples.clear();
    const lab::Comparison c = lab::Compare(MadeRun(2, 1.5), baseline);
    EXPECT_TRUE(c.kernels.empty());
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_NE(c.warnings[0].find("no raw samples in the baseline"), std::string::npos) << c.warnings[0];
}

// Runs spread over worker processes. Process p's samples are `median` x
// exp(shift[p] + within x a normal draw): the shifts are planted as given, so
// that the spread between processes is known, not drawn.

// A normal draw of our own (Box-Muller on the generator's words), so that the
// same seed makes the same runs with any library.
double Normal(std::mt19937_64& rng)
{
    const double u = (static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53;
    const double v = (static_cast<double>(rng() >> 11) + 0.5) * 0x1p-53;
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
}

constexpr double kWithin = 0.01;    // each sample's own spread, on the log scale
constexpr int kPerProcess = 40;

// A run of one kernel in processes shifted by `shifts` (one shift: one
// process, recorded as a run without workers is).
lab::LabResults InProcesses(const std::vector<double>& shifts, double median, std::uint64_t seed,
                            int perProcess = kPerProcess, double within = kWithin)
{
    std::mt19937_64 rng(seed);
    lab::LabResults r;
    r.machine.processor = "Test Processor";
    r.machine.version = "1.2.3";
    lab::KernelResult k = lab_test::TimedKernel("avx2", median, 0, rng);
    lab::SamplesByProcess lists;
    for (double shift : shifts) {
        lists.emplace_back();
        for (int i = 0; i < perProcess; ++i)
            lists.back().push_back(median * std::exp(shift + within * Normal(rng)));
        k.timing.samples.insert(k.timing.samples.end(), lists.back().begin(), lists.back().end());
    }
    k.timing.summary = lab::Summarise(k.timing.samples);
    k.megapixelsPerSecond = 1.048576 / k.timing.summary.median;
    k.gigabytesPerSecond = k.bytesMoved / k.timing.summary.median / 1e9;
    if (shifts.size() >= 2) {
        for (const std::vector<double>& list : lists) {
            k.timing.processSamples.push_back(list.size());
            k.timing.processMedians.push_back(lab::Summarise(list).median);
        }
        const lab::ProcessSummary s = lab::SummariseByProcess(lists);
        k.timing.betweenProcesses = s.between;
        k.timing.withinProcess = s.within;
        r.workers.resize(shifts.size());
        for (lab::WorkerRun& w : r.workers)
            w.rounds = perProcess;
    }
    r.rounds = static_cast<int>(k.timing.samples.size());
    r.kernels.push_back(std::move(k));
    return r;
}

// Five processes 3% apart on the log scale: their medians' standard
// deviation is 4.7%, and that of the difference of two runs' means 3%.
const std::vector<double> kFive = {-0.06, 0.03, 0, -0.03, 0.06};
const std::vector<double> kThree = {0.06, -0.06, 0};
const std::vector<double> kOne = {0};

// As a run of one process records it: the same samples, no processes.
lab::LabResults WithoutProcesses(lab::LabResults r)
{
    r.workers.clear();
    for (lab::KernelResult& k : r.kernels) {
        k.timing.processSamples.clear();
        k.timing.processMedians.clear();
        k.timing.betweenProcesses = k.timing.withinProcess = 0;
    }
    return r;
}

// The middle process's shift: the pooled median's, when the processes are
// further apart than their samples spread.
double Middle(std::vector<double> shifts)
{
    std::sort(shifts.begin(), shifts.end());
    return shifts[shifts.size() / 2];
}

struct ByProcessCase {
    const char* label;
    std::vector<double> now, then;  // the processes' shifts of this run and of the baseline
    double scale;                   // this run's median time over the baseline's
    Verdict verdict;
};

TEST(ComparisonByProcess, CallsADifferenceOnlyBeyondTheSpreadBetweenProcesses)
{
    const ByProcessCase cases[] = {
        {"3% apart, inside the spread", kFive, kFive, 1.03, Verdict::same},
        {"4% apart, 3 processes against 5", kThree, kFive, 1.04, Verdict::same},
        {"25% slower", kFive, kFive, 1.25, Verdict::slower},
        {"20% faster", kFive, kFive, 0.80, Verdict::faster},
        {"20% slower, 3 processes against 5", kThree, kFive, 1.20, Verdict::slower},
        // A process lands anywhere in the spread, and one alone is not told
        // from the others by its own samples' interval.
        {"a baseline of one process at the slow end", kFive, {0.08}, 1.0, Verdict::same},
        {"this run in one process, 30% slower", kOne, kFive, 1.30, Verdict::slower},
        {"this run in one process, 25% faster", kOne, kFive, 0.75, Verdict::faster},
    };
    std::uint64_t seed = 10;
    for (const ByProcessCase& c : cases) {
        const lab::LabResults current = InProcesses(c.now, 2e-4 * c.scale, ++seed);
        const lab::LabResults baseline = InProcesses(c.then, 2e-4, ++seed);
        const lab::Comparison compared = lab::Compare(current, baseline);
        ASSERT_EQ(compared.kernels.size(), 1u) << c.label;
        const lab::KernelComparison& k = compared.kernels[0];
        EXPECT_TRUE(k.byProcess) << c.label;
        EXPECT_EQ(k.processes, c.now.size()) << c.label;
        EXPECT_EQ(k.baselineProcesses, c.then.size()) << c.label;
        EXPECT_EQ(k.verdict, c.verdict) << c.label << ": p " << k.p() << ", t " << k.processTest.t << " on "
                                        << k.processTest.degrees << " degrees";
        const double planted = c.scale * std::exp(Middle(c.now) - Middle(c.then));
        EXPECT_NEAR(k.ratio.value, planted, 0.03 * planted) << c.label << ": the ratio of the medians";
        EXPECT_LT(k.ratio.low, k.ratio.value) << c.label;
        EXPECT_GT(k.ratio.high, k.ratio.value) << c.label;
        EXPECT_EQ(k.ratio.low > 1 || k.ratio.high < 1, k.verdict != Verdict::same)
            << c.label << ": the interval [" << k.ratio.low << ", " << k.ratio.high << "] and the verdict disagree";
        const std::string over = " over " + std::to_string(c.now.size()) + " and " + std::to_string(c.then.size()) +
                                 " processes  " + lab::VerdictName(c.verdict) + "\n";
        EXPECT_NE(lab::FormatComparison(compared).find(over), std::string::npos)
            << c.label << ":\n" << lab::FormatComparison(compared);
    }
}

// The fault mended: the samples of five processes are not five times the
// samples of one. Taken as one process's, two runs 3% apart, inside the
// spread between their processes, are told apart with certainty.
TEST(ComparisonByProcess, TheSamplesTestCallsASpreadBetweenProcessesADifference)
{
    const lab::LabResults current = InProcesses(kFive, 2.06e-4, 1), baseline = InProcesses(kFive, 2e-4, 2);
    const lab::KernelComparison byProcess = lab::Compare(current, baseline).kernels.at(0);
    EXPECT_EQ(byProcess.verdict, Verdict::same) << "p " << byProcess.p();
    EXPECT_GT(byProcess.p(), 0.2);

    const lab::KernelComparison pooled =
        lab::Compare(WithoutProcesses(current), WithoutProcesses(baseline)).kernels.at(0);
    EXPECT_FALSE(pooled.byProcess);
    EXPECT_EQ(pooled.verdict, Verdict::slower);
    EXPECT_LT(pooled.test.p, 1e-6);
    EXPECT_EQ(pooled.test.p,
              lab::MannWhitney(current.kernels[0].timing.samples, baseline.kernels[0].timing.samples).p);
    EXPECT_EQ(byProcess.test.p, 1) << "no samples' test is made for a comparison by process";
}

// What the verdict and the interval promise: of two runs of the same machine
// in three processes each, their shifts drawn, about 95% are called the same
// and have intervals that hold 1. With so few processes only Student's t
// keeps that; the normal's 1.96 holds it less often, and the samples' test
// calls barely a quarter of them the same.
TEST(ComparisonByProcess, EqualRunsOfThreeProcessesAreCalledSameAsOftenAsTheLevelSays)
{
    constexpr int kTrials = 400;
    std::mt19937_64 shifts(20261225);
    const auto drawn = [&shifts] {
        std::vector<double> s;
        for (int p = 0; p < 3; ++p)
            s.push_back(0.05 * Normal(shifts));
        return s;
    };
    int same = 0, held = 0, sameByTheSamples = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const lab::LabResults current = InProcesses(drawn(), 2e-4, 1000 + trial, 20);
        const lab::LabResults baseline = InProcesses(drawn(), 2e-4, 5000 + trial, 20);
        const lab::KernelComparison k = lab::Compare(current, baseline).kernels.at(0);
        same += k.verdict == Verdict::same;
        held += k.ratio.low <= 1 && 1 <= k.ratio.high;
        sameByTheSamples +=
            lab::Compare(WithoutProcesses(current), WithoutProcesses(baseline)).kernels.at(0).verdict == Verdict::same;
    }
    const auto share = [](int n) { return static_cast<double>(n) / kTrials; };
    std::printf("same %.3f, interval held 1 %.3f, same by the samples %.3f\n", share(same), share(held),
                share(sameByTheSamples));
    EXPECT_GE(share(same), 0.92);
    EXPECT_LE(share(same), 0.995) << "a test that never tells says nothing";
    EXPECT_GE(share(held), 0.92);
    EXPECT_LE(share(held), 0.995);
    EXPECT_LT(share(sameByTheSamples), 0.5);
}

// A side of one process brings the spread of its own samples: twelve noisy
// samples do not pin its median down, however close the other side's
// processes are to one another.
TEST(ComparisonByProcess, TheSamplesOfAProcessAloneBringTheirOwnSpread)
{
    const std::vector<double> close = {-0.002, 0.001, 0, -0.001, 0.002};
    const lab::LabResults noisy = InProcesses(kOne, 2.1e-4, 11, 12, 0.1);
    const lab::LabResults steady = InProcesses(kOne, 2.1e-4, 12, 200, 0.01);
    const lab::LabResults baseline = InProcesses(close, 2e-4, 13);
    const lab::KernelComparison k = lab::Compare(noisy, baseline).kernels.at(0);
    EXPECT_EQ(k.verdict, Verdict::same) << "p " << k.p();
    EXPECT_GT(k.ratio.high / k.ratio.low, 1.1) << "[" << k.ratio.low << ", " << k.ratio.high << "]";
    EXPECT_EQ(lab::Compare(steady, baseline).kernels.at(0).verdict, Verdict::slower);
}

TEST(ComparisonByProcess, RunsWithoutProcessesAreComparedByTheirSamples)
{
    const lab::LabResults one = InProcesses(kOne, 2e-4, 3), alsoOne = InProcesses(kOne, 2e-4, 4);
    const lab::KernelComparison k = lab::Compare(one, alsoOne).kernels.at(0);
    EXPECT_FALSE(k.byProcess);
    EXPECT_EQ(k.processes, 1u);
    EXPECT_EQ(k.baselineProcesses, 1u);
    EXPECT_EQ(k.p(), k.test.p);
    EXPECT_EQ(k.test.p, lab::MannWhitney(one.kernels[0].timing.samples, alsoOne.kernels[0].timing.samples).p);
    // Two processes on one side are enough to take the process as the unit.
    EXPECT_TRUE(lab::Compare(one, InProcesses({0, 0.01}, 2e-4, 5)).kernels.at(0).byProcess);
    EXPECT_TRUE(lab::Compare(InProcesses({0, 0.01}, 2e-4, 6), one).kernels.at(0).byProcess);
}

// The line of each kind of comparison, word for word.
TEST(ComparisonByProcess, TheLineSaysOverHowManyProcessesAndOtherwiseNothingNew)
{
    lab::Comparison samples = OneKernel(1.25, Verdict::slower);
    lab::Comparison processes = samples;
    processes.kernels[0].byProcess = true;
    processes.kernels[0].processes = 5;
    processes.kernels[0].baselineProcesses = 3;
    processes.kernels[0].processTest.p = 0.0123;
    EXPECT_EQ(lab::FormatComparison(samples),
              "Compared with the baseline (time ratio: this run's median over the baseline's)\n"
              "  avx2                      1.25x +- 0.12  p 0.001  slower\n");
    EXPECT_EQ(lab::FormatComparison(processes),
              "Compared with the baseline (time ratio: this run's median over the baseline's)\n"
              "  avx2                      1.25x +- 0.12  p 0.012 over 5 and 3 processes  slower\n");
}

struct ProcessGateCase {
    const char* label;
    std::vector<double> now, then;
    double scale;
    int status;
    const char* untold;  // a part of what is said of a pass the test could not bear out, or nullptr
};

TEST(ComparisonByProcess, FailAboveFailsOnlyWhatTheProcessesBearOut)
{
    const std::vector<double> wide = {-0.3, 0.15, 0, -0.15, 0.3};
    const ProcessGateCase cases[] = {
        {"20% slower, processes 3% apart", kFive, kFive, 1.2, lab::kSlowerThanAllowedStatus, nullptr},
        {"20% slower, processes 15% apart", wide, wide, 1.2, 0,
         "% slower, but 5 processes against the baseline's 5 cannot tell it from chance (p 0."},
        {"20% slower in one process, the baseline's 15% apart", kOne, wide, 1.2, 0,
         "% slower, but 1 process against the baseline's 5 cannot tell it from chance (p 0."},
        {"5% slower, within the limit", kFive, kFive, 1.05, 0, nullptr},
    };
    std::uint64_t seed = 40;
    for (const ProcessGateCase& c : cases) {
        const lab::LabResults current = InProcesses(c.now, 2e-4 * c.scale, ++seed);
        const lab::Comparison compared = lab::Compare(current, InProcesses(c.then, 2e-4, ++seed));
        const lab::FailAboveOutcome gate = lab::FailAbove(compared, 10);
        EXPECT_EQ(gate.status, c.status) << c.label;
        if (!c.untold) {
            EXPECT_TRUE(gate.untold.empty()) << c.label << ": " << gate.untold.front();
            continue;
        }
        ASSERT_EQ(gate.untold.size(), 1u) << c.label;
        EXPECT_NE(gate.untold[0].find(c.untold), std::string::npos) << c.label << ": " << gate.untold[0];
        EXPECT_NE(gate.untold[0].find("not failed; give more --processes"), std::string::npos) << gate.untold[0];
    }
}

// A baseline is a file: what is compared once it is read back must be what
// was compared in memory, with each kind of side.
TEST(ComparisonByProcess, ASavedRunComparesAsItDidInMemory)
{
    const lab::LabResults runs[] = {InProcesses(kFive, 2.1e-4, 7), InProcesses(kOne, 2e-4, 8),
                                    InProcesses(kThree, 2.6e-4, 9)};
    for (const lab::LabResults& current : runs)
        for (const lab::LabResults& inMemory : runs) {
            lab::LabResults toSave = inMemory;
            toSave.samplesIncluded = true;
            const lab::LoadedResults saved = lab::FromJson(lab::ToJson(toSave));
            ASSERT_TRUE(saved.ok()) << saved.error;
            const lab::Comparison expected = lab::Compare(current, inMemory);
            const lab::Comparison read = lab::Compare(current, saved.results);
            ASSERT_EQ(read.kernels.size(), 1u);
            EXPECT_EQ(read.kernels[0].byProcess, expected.kernels[0].byProcess);
            EXPECT_EQ(read.kernels[0].baselineProcesses, expected.kernels[0].baselineProcesses);
            EXPECT_EQ(read.kernels[0].p(), expected.kernels[0].p());
            EXPECT_EQ(lab::FormatComparison(read), lab::FormatComparison(expected));
        }
}

TEST(StudentTwoSidedP, IsTheLevelAtTheTablesQuantileAndExactWhereKnown)
{
    for (std::size_t degrees : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u, 30u, 31u, 60u, 1000u})
        EXPECT_NEAR(lab::StudentTwoSidedP(lab::StudentT975(degrees), degrees), 0.05, 0.0005) << degrees;
    const struct {
        double t;
        std::size_t degrees;
        double p;
    } known[] = {
        {0, 4, 1},
        {1, 1, 0.5},                          // Cauchy: atan(1) is a quarter of pi
        {-1, 1, 0.5},
        {2, 2, 1 - 2 / std::sqrt(6.0)},       // two degrees: |t| / sqrt(2 + t^2)
        {1, 3, 1 - 2 / M_PI * (M_PI / 6 + std::sqrt(3.0) / 4)},
        {3, 1000000u, std::erfc(3 / std::sqrt(2.0))},  // the normal's, to within 1e-6
    };
    for (const auto& k : known)
        EXPECT_NEAR(lab::StudentTwoSidedP(k.t, k.degrees), k.p, 1e-6) << k.t << " on " << k.degrees;
}

}  // namespace
