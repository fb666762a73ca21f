// This run against a saved one: verdicts on differences planted in the
// samples, the warnings, and the --fail-above status.

#include <gtest/gtest.h>

#include "lab/report/compare.h"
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

}  // namespace
