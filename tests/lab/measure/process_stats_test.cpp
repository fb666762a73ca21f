#include "lab/measure/process_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

using lab::ProcessSummary;
using lab::SamplesByProcess;
using lab::SummariseByProcess;

// Made-up runs: process p's samples are 1 ms x exp(b_p + e), b_p the
// process's shift (sd `between`) and e each sample's own (sd `within`), both
// normal on the log scale. Our own Box-Muller on the generator's words, so
// the same seed gives the same runs with any library.
class MadeRuns {
public:
    explicit MadeRuns(std::uint64_t seed) : m_rng(seed) {}

    double Normal()
    {
        const double u = (static_cast<double>(m_rng() >> 11) + 0.5) * 0x1p-53;
        const double v = (static_cast<double>(m_rng() >> 11) + 0.5) * 0x1p-53;
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
    }

    SamplesByProcess Run(int processes, int samples, double between, double within, double scale = 1)
    {
        SamplesByProcess run(processes);
        for (auto& list : run) {
            const double shift = between * Normal();
            for (int i = 0; i < samples; ++i)
                list.push_back(scale * std::exp(shift + within * Normal()));
        }
        return run;
    }

private:
    std::mt19937_64 m_rng;
};

double RelativeHalfWidth(const ProcessSummary& s)
{
    return (s.high - s.low) / 2 / s.median;
}

TEST(SummariseByProcess, AShiftBetweenProcessesWidensTheIntervalAndOneWithinDoesNot)
{
    MadeRuns made(1);
    const SamplesByProcess shifted = made.Run(6, 10, 0.05, 0);   // between, none within
    const SamplesByProcess noisy = made.Run(6, 10, 0, 0.05);     // within, none between
    const ProcessSummary a = SummariseByProcess(shifted), b = SummariseByProcess(noisy);

    EXPECT_EQ(a.processes, 6u);
    EXPECT_EQ(a.samples, 60u);
    EXPECT_NEAR(a.between, 0.05, 0.025);
    EXPECT_EQ(a.within, 0);
    EXPECT_LT(b.between, 0.025);
    EXPECT_NEAR(b.within, 0.05, 0.02);
    EXPECT_GT(RelativeHalfWidth(a), 3 * RelativeHalfWidth(b))
        << "between: [" << a.low << ", " << a.high << "], within: [" << b.low << ", " << b.high << "]";
    EXPECT_LE(a.low, a.median);
    EXPECT_GE(a.high, a.median);

    const ProcessSummary again = SummariseByProcess(shifted);
    EXPECT_EQ(again.low, a.low) << "the same samples give the same interval";
    EXPECT_EQ(again.high, a.high);
}

// What the interval promises: run after run, the next run's median falls in
// this run's interval about 95% of the time, when the processes differ more
// than the samples within one do. An interval of the samples alone, taken as
// if from one process, holds it far less often.
TEST(SummariseByProcess, TheIntervalHoldsTheNextRunsMedianAsOftenAsItSays)
{
    MadeRuns made(20261225);
    constexpr int kTrials = 400;
    int held = 0, heldByOneProcess = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        const SamplesByProcess run = made.Run(5, 8, 0.05, 0.02);
        const SamplesByProcess next = made.Run(5, 8, 0.05, 0.02);
        const ProcessSummary s = SummariseByProcess(run);
        const double nextMedian = SummariseByProcess(next).median;
        held += s.low <= nextMedian && nextMedian <= s.high;

        std::vector<double> pooled;
        for (const auto& list : run)
            pooled.insert(pooled.end(), list.begin(), list.end());
        const lab::Summary one = lab::Summarise(pooled);
        heldByOneProcess += one.ciLow <= nextMedian && nextMedian <= one.ciHigh;
    }
    const double coverage = static_cast<double>(held) / kTrials;
    std::printf("coverage %.3f, one process %.3f\n", coverage, static_cast<double>(heldByOneProcess) / kTrials);
    EXPECT_GE(coverage, 0.90);
    EXPECT_LE(coverage, 0.995) << "an interval that always holds says nothing";
    EXPECT_LT(static_cast<double>(heldByOneProcess) / kTrials, 0.7);
}

TEST(SummariseByProcess, OneProcessGivesItsOwnSamplesInterval)
{
    MadeRuns made(3);
    SamplesByProcess run = made.Run(1, 30, 0, 0.05);
    run.push_back({});  // a process that took nothing is left out
    const ProcessSummary s = SummariseByProcess(run);
    const lab::Summary one = lab::Summarise(run.front());
    EXPECT_EQ(s.processes, 1u);
    EXPECT_EQ(s.median, one.median);
    EXPECT_EQ(s.low, one.ciLow);
    EXPECT_EQ(s.high, one.ciHigh);
    EXPECT_EQ(s.between, 0);

    const ProcessSummary none = SummariseByProcess({{}, {}});
    EXPECT_EQ(none.samples, 0u);
    EXPECT_EQ(none.median, 0);
}

// Two subjects timed in the same processes: a process's slow clock slows both,
// and their ratio is sure even where each one's time is not.
TEST(RatioByProcess, AShiftBothSubjectsShareInAProcessCancels)
{
    MadeRuns made(4);
    SamplesByProcess top = made.Run(5, 8, 0.2, 0.005, 3.0);
    SamplesByProcess bottom = top;
    for (std::size_t p = 0; p < bottom.size(); ++p)
        for (double& x : bottom[p])
            x = x / 3.0 * std::exp(0.005 * made.Normal());
    const lab::Ratio r = lab::RatioByProcess(top, bottom);
    EXPECT_NEAR(r.value, 3.0, 0.03);
    EXPECT_LT((r.high - r.low) / 2 / r.value, 0.02) << "[" << r.low << ", " << r.high << "]";
    EXPECT_LE(r.low, r.value);
    EXPECT_GE(r.high, r.value);
    EXPECT_GT(RelativeHalfWidth(SummariseByProcess(top)), 0.1);
}

}  // namespace
