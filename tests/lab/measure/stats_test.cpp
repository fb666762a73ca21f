#include "lab/measure/stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using lab::MannWhitney;
using lab::MedianConfidenceRanks;
using lab::RatioOfMedians;
using lab::Summarise;

// {1, 2, 3, 4, 100}: sorted already; median the third, 3. Deviations from it
// 2, 1, 0, 1, 97, sorted 0, 1, 1, 2, 97: MAD 1. Mean 110 / 5 = 22.
// Squares about the mean 441 + 400 + 361 + 324 + 6084 = 7610, / (n - 1) =
// 1902.5, sd = 43.6177. Five samples are too few for a 95% interval from
// order statistics (2 / 2^5 > 0.05): the whole range.
TEST(Summarise, OddCountWithAnOutlier)
{
    const auto s = Summarise({4, 100, 1, 3, 2});
    EXPECT_EQ(s.count, 5u);
    EXPECT_EQ(s.min, 1);
    EXPECT_EQ(s.max, 100);
    EXPECT_EQ(s.median, 3);
    EXPECT_EQ(s.mad, 1);
    EXPECT_DOUBLE_EQ(s.mean, 22);
    EXPECT_NEAR(s.stddev, 43.617657, 1e-6);
    EXPECT_EQ(s.ciLow, 1);
    EXPECT_EQ(s.ciHigh, 100);
}

// {7, 1, 5, 3}: sorted 1, 3, 5, 7; median (3 + 5) / 2 = 4. Deviations 3, 1,
// 1, 3: MAD (1 + 3) / 2 = 2. Mean 4; squares 9 + 1 + 1 + 9 = 20, / 3: sd
// sqrt(20 / 3) = 2.5820.
TEST(Summarise, EvenCountTakesTheMeanOfTheMiddleTwo)
{
    const auto s = Summarise({7, 1, 5, 3});
    EXPECT_EQ(s.median, 4);
    EXPECT_EQ(s.mad, 2);
    EXPECT_DOUBLE_EQ(s.mean, 4);
    EXPECT_NEAR(s.stddev, 2.581989, 1e-6);
}

TEST(Summarise, EmptyAndSingle)
{
    const auto empty = Summarise({});
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(empty.median, 0);
    const auto one = Summarise({2.5});
    EXPECT_EQ(one.median, 2.5);
    EXPECT_EQ(one.stddev, 0);
    EXPECT_EQ(one.ciLow, 2.5);
    EXPECT_EQ(one.ciHigh, 2.5);
}

// The ranks of the median's 95% interval against the binomial tables:
// n = 10: P(B(10,1/2) <= 1) = 11/1024, 2x = 0.021; <= 2 is 56/1024, 2x = 0.109:
// ranks 2 and 9. n = 20: 2 P(B <= 5) = 0.041, 2 P(B <= 6) = 0.115: ranks 6
// and 15. n = 100 (normal approximation): 50 -+ 1.96 * 10 / 2 = 40.2 and
// 1 + 59.8: ranks 40 and 61, as the tables give.
TEST(Summarise, MedianIntervalRanksMatchBinomialTables)
{
    struct Case { std::size_t n, j, k; };
    for (const Case c : {Case{10, 2, 9}, Case{20, 6, 15}, Case{100, 40, 61}, Case{6, 1, 6}, Case{5, 1, 5}}) {
        const auto [j, k] = MedianConfidenceRanks(c.n);
        EXPECT_EQ(j, c.j) << "n = " << c.n;
        EXPECT_EQ(k, c.k) << "n = " << c.n;
        // The interval is made of those order statistics: samples 1..n give j and k.
        std::vector<double> samples;
        for (std::size_t i = c.n; i >= 1; --i)
            samples.push_back(static_cast<double>(i));
        const auto s = Summarise(samples);
        EXPECT_EQ(s.ciLow, static_cast<double>(c.j)) << "n = " << c.n;
        EXPECT_EQ(s.ciHigh, static_cast<double>(c.k)) << "n = " << c.n;
    }
}

std::vector<double> Noisy(double centre, double spread, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-spread, spread);
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(centre * (1 + noise(rng)));
    return v;
}

TEST(RatioOfMedians, KnownRatioInsideANarrowInterval)
{
    const auto slow = Noisy(13.2, 0.02, 201, 1);
    const auto fast = Noisy(1.0, 0.02, 201, 2);
    const auto r = RatioOfMedians(slow, fast);
    EXPECT_NEAR(r.value, 13.2, 13.2 * 0.01);
    EXPECT_LE(r.low, r.value);
    EXPECT_GE(r.high, r.value);
    EXPECT_LT(r.low, 13.2 * 1.01);
    EXPECT_GT(r.high, 13.2 * 0.99);
    EXPECT_LT(r.high - r.low, 13.2 * 0.02);
    EXPECT_GT(r.high - r.low, 0);
    // Seeded: the same samples give the same interval.
    const auto again = RatioOfMedians(slow, fast);
    EXPECT_EQ(r.low, again.low);
    EXPECT_EQ(r.high, again.high);
}

TEST(RatioOfMedians, ExactRatioAndDeterministic)
{
    // Every sample of the numerator is three times one of the denominator.
    const std::vector<double> b = {1, 2, 3, 4, 5, 6, 7};
    const std::vector<double> a = {3, 6, 9, 12, 15, 18, 21};
    const auto r = RatioOfMedians(a, b);
    EXPECT_DOUBLE_EQ(r.value, 3);
    const auto again = RatioOfMedians(a, b);
    EXPECT_EQ(r.low, again.low);
    EXPECT_EQ(r.high, again.high);
    // Wider spread gives a wider interval than the noisy case above, but
    // still holds the ratio.
    EXPECT_LT(r.low, 3);
    EXPECT_GT(r.high, 3);
}

// The interval drawn from the order statistics is the interval a plain
// bootstrap gives, which makes each resample and takes its median: the same
// percentiles to within the bootstrap's own scatter, for odd and even counts
// and for samples with many ties.
TEST(RatioOfMedians, TheIntervalIsThatOfAPlainBootstrap)
{
    const auto plain = [](const std::vector<double>& top, const std::vector<double>& bottom) {
        std::mt19937_64 rng(99);
        const auto median = [&rng](const std::vector<double>& from) {
            std::vector<double> v(from.size());
            for (double& x : v)
                x = from[rng() % from.size()];
            std::sort(v.begin(), v.end());
            const std::size_t n = v.size();
            return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        };
        std::vector<double> ratios;
        for (int i = 0; i < 20000; ++i)
            ratios.push_back(median(top) / median(bottom));
        std::sort(ratios.begin(), ratios.end());
        return std::pair(ratios[500], ratios[19500]);
    };
    const auto ticks = [](std::vector<double> v, double tick) {
        for (double& x : v)
            x = std::round(x / tick) * tick;
        return v;
    };
    const struct {
        const char* what;
        std::vector<double> top, bottom;
    } cases[] = {
        {"odd counts", Noisy(2.0, 0.05, 31, 11), Noisy(1.0, 0.05, 41, 12)},
        {"even counts", Noisy(2.0, 0.05, 30, 13), Noisy(1.0, 0.05, 40, 14)},
        {"two samples each", {1.0, 3.0}, {1.0, 2.0}},
        // Six 1s and fourteen 3s: a resample's median is 1 with odds 1.7%,
        // 2 (the mean of the middle two) with 3.1%, so the interval starts
        // at 2, not 1.
        {"middle values far apart", {1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, {1, 1, 1, 1}},
        {"ties at the clock's tick", ticks(Noisy(2.0, 0.05, 60, 15), 0.05), ticks(Noisy(1.0, 0.05, 61, 16), 0.05)},
    };
    for (const auto& c : cases) {
        const auto [low, high] = plain(c.top, c.bottom);
        const auto r = RatioOfMedians(c.top, c.bottom);
        const double width = high - low;
        EXPECT_NEAR(r.low, std::min(low, r.value), 0.06 * width) << c.what;
        EXPECT_NEAR(r.high, std::max(high, r.value), 0.06 * width) << c.what;
    }
}

// Worked by hand. First {1.1, 2.0, 3.5, 3.5, 6.0, 7.2, 8.0, 9.1}, second
// {3.5, 4.0, 5.0, 10, 11, 12.5, 13, 14, 15}. Ranked together: 1.1:1, 2.0:2,
// the three 3.5s share ranks 3..5 -> 4, 4.0:6, 5.0:7, 6.0:8, 7.2:9, 8.0:10,
// 9.1:11, the rest of the second 12..17. R1 = 1+2+4+4+8+9+10+11 = 49,
// U1 = 49 - 8*9/2 = 13. Mean n1 n2 / 2 = 36. One tie of t = 3: sum t^3 - t = 24.
// sigma^2 = 72/12 * (18 - 24/(17*16)) = 107.4706, sigma = 10.3668.
// z = -(|13 - 36| - 0.5) / 10.3668 = -2.1704, p = erfc(2.1704 / sqrt 2) = 0.02998.
TEST(MannWhitney, HandWorkedSamplesWithATie)
{
    const auto t = MannWhitney({1.1, 2.0, 3.5, 3.5, 6.0, 7.2, 8.0, 9.1},
                               {3.5, 4.0, 5.0, 10, 11, 12.5, 13, 14, 15});
    EXPECT_DOUBLE_EQ(t.u, 13);
    EXPECT_NEAR(t.z, -2.170390, 1e-5);
    EXPECT_NEAR(t.p, 0.029977, 1e-5);
    // Swapped, U is the other sample's: n1 n2 - U, z changes sign, p stays.
    const auto swapped = MannWhitney({3.5, 4.0, 5.0, 10, 11, 12.5, 13, 14, 15},
                                     {1.1, 2.0, 3.5, 3.5, 6.0, 7.2, 8.0, 9.1});
    EXPECT_DOUBLE_EQ(swapped.u, 72 - 13);
    EXPECT_NEAR(swapped.z, 2.170390, 1e-5);
    EXPECT_NEAR(swapped.p, t.p, 1e-12);
}

TEST(MannWhitney, AllEqualSamplesCannotBeToldApart)
{
    const auto t = MannWhitney(std::vector<double>(20, 1.5), std::vector<double>(30, 1.5));
    EXPECT_EQ(t.p, 1);
    EXPECT_EQ(t.z, 0);
}

TEST(MannWhitney, ShiftedSamplesAreClearlyDifferent)
{
    const auto t = MannWhitney(Noisy(1.0, 0.05, 50, 3), Noisy(1.2, 0.05, 50, 4));
    EXPECT_LT(t.p, 0.001);
    EXPECT_EQ(t.u, 0);  // every first sample is below every second
    const auto same = MannWhitney(Noisy(1.0, 0.05, 50, 5), Noisy(1.0, 0.05, 50, 6));
    EXPECT_GT(same.p, 0.05);
}

}  // namespace
