// This run against a saved one: verdicts on differences planted in the
// samples, the warnings, and the --fail-above status.

#include <gtest/gtest.h>

#include "lab/report/compare.h"
#include "report_fixture.h"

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

TEST(ComparisonFailAbove, OnlyASignificantSlowdownBeyondTheLimitFails)
{
    const lab::LabResults baseline = MadeRun(1, 1.0);
    const struct {
        double scale, percent;
        int status;
    } cases[] = {{1.2, 10, lab::kSlowerThanAllowedStatus}, {1.2, 25, 0}, {1.0, 0, 0},
                 {0.8, 0, 0},  // faster never fails
                 {1.05, 2, lab::kSlowerThanAllowedStatus}};
    for (const auto& c : cases)
        EXPECT_EQ(lab::FailAboveStatus(lab::Compare(MadeRun(2, c.scale), baseline), c.percent), c.status)
            << "x" << c.scale << " against " << c.percent << "%";
}

TEST(ComparisonFailAbove, ASlowerMedianTheTestDoesNotBearOutPasses)
{
    // Wide samples: this run's median is 10% above the baseline's, but the
    // test cannot tell the two apart.
    lab::LabResults baseline = MadeRun(1, 1.0), current = MadeRun(1, 1.0);
    baseline.kernels[0].timing.samples = {1, 9, 2, 8, 3, 7, 4, 6, 5, 5.5};
    current.kernels[0].timing.samples = {1, 9.5, 2.5, 8, 3, 7, 4, 6.5, 6, 5.5};
    const lab::Comparison c = lab::Compare(current, baseline);
    ASSERT_EQ(c.kernels.size(), 1u);
    ASSERT_GT(c.kernels[0].ratio.value, 1.05);
    EXPECT_EQ(c.kernels[0].verdict, Verdict::same);
    EXPECT_EQ(lab::FailAboveStatus(c, 1), 0);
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
