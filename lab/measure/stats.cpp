#include "lab/measure/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>

namespace lab {

namespace {

double MedianOfSorted(const std::vector<double>& sorted)
{
    const std::size_t n = sorted.size();
    if (n == 0)
        return 0;
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return MedianOfSorted(values);
}

// Ranks (1-based) j <= k of the order statistics x(j), x(k) that hold the
// median with at least 95% confidence, whatever the distribution: the number
// of samples below the median is B(n, 1/2), so [x(j), x(n+1-j)] misses it with
// probability 2 P(B <= j-1). For n up to 50 j is the largest rank with
// 2 P(B <= j-1) <= 0.05, summed exactly; above, the normal approximation
// j = n/2 - 1.96 sqrt(n)/2, k = 1 + n/2 + 1.96 sqrt(n)/2, both rounded.
// Samples too few for 95% (n < 6) get the whole range.
std::pair<std::size_t, std::size_t> MedianRanks(std::size_t n)
{
    if (n <= 50) {
        double cumulative = 0;  // P(B <= i)
        double term = std::pow(0.5, static_cast<double>(n));  // P(B = 0)
        std::size_t j = 1;
        for (std::size_t i = 0; i < n; ++i) {
            cumulative += term;
            if (2 * cumulative > 0.05)
                break;
            j = i + 1;  // 2 P(B <= j-1), j-1 = i, is still at most 0.05
            term *= static_cast<double>(n - i) / static_cast<double>(i + 1);
        }
        return {j, n + 1 - j};
    }
    const double half = 1.96 * std::sqrt(static_cast<double>(n)) / 2;
    const double nd = static_cast<double>(n);
    auto j = static_cast<std::size_t>(std::lround(nd / 2 - half));
    auto k = static_cast<std::size_t>(std::lround(1 + nd / 2 + half));
    return {std::max<std::size_t>(j, 1), std::min(k, n)};
}

}  // namespace

std::pair<std::size_t, std::size_t> MedianConfidenceRanks(std::size_t n)
{
    return MedianRanks(n);
}

Summary Summarise(std::vector<double> samples)
{
    Summary s;
    s.count = samples.size();
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    s.min = samples.front();
    s.max = samples.back();
    s.median = MedianOfSorted(samples);
    s.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(n);
    if (n > 1) {
        double squares = 0;
        for (double x : samples)
            squares += (x - s.mean) * (x - s.mean);
        s.stddev = std::sqrt(squares / static_cast<double>(n - 1));
    }
    std::vector<double> deviations;
    deviations.reserve(n);
    for (double x : samples)
        deviations.push_back(std::fabs(x - s.median));
    s.mad = MedianOf(std::move(deviations));
    const auto [j, k] = MedianRanks(n);
    s.ciLow = samples[j - 1];
    s.ciHigh = samples[k - 1];
    return s;
}

Ratio RatioOfMedians(const std::vector<double>& numerator, const std::vector<double>& denominator)
{
    Ratio r;
    if (numerator.empty() || denominator.empty())
        return r;
    const double bottom = MedianOf(denominator);
    r.value = bottom != 0 ? MedianOf(numerator) / bottom : 0;
    r.low = r.high = r.value;

    // A fixed seed and our own reduction of the generator's words (not a
    // library distribution, whose algorithm is the library's choice), so the
    // same inputs give the same interval everywhere.
    constexpr int kResamples = 2000;
    std::mt19937_64 rng(0x5175'6f72'7665'7821ULL);
    auto resampledMedian = [&rng](const std::vector<double>& from, std::vector<double>& into) {
        into.resize(from.size());
        for (double& x : into)
            x = from[rng() % from.size()];
        std::nth_element(into.begin(), into.begin() + into.size() / 2, into.end());
        double upper = into[into.size() / 2];
        if (into.size() % 2)
            return upper;
        double lower = *std::max_element(into.begin(), into.begin() + into.size() / 2);
        return (lower + upper) / 2;
    };
    std::vector<double> ratios, scratch;
    ratios.reserve(kResamples);
    for (int i = 0; i < kResamples; ++i) {
        const double top = resampledMedian(numerator, scratch);
        const double under = resampledMedian(denominator, scratch);
        if (under != 0)
            ratios.push_back(top / under);
    }
    if (ratios.empty())
        return r;
    std::sort(ratios.begin(), ratios.end());
    // Percentile interval: the 2.5th and 97.5th percentiles of the resampled ratios.
    const auto at = [&ratios](double q) {
        auto i = static_cast<std::size_t>(q * static_cast<double>(ratios.size() - 1) + 0.5);
        return ratios[std::min(i, ratios.size() - 1)];
    };
    r.low = std::min(at(0.025), r.value);
    r.high = std::max(at(0.975), r.value);
    return r;
}

UTest MannWhitney(const std::vector<double>& first, const std::vector<double>& second)
{
    UTest t;
    const std::size_t n1 = first.size(), n2 = second.size(), n = n1 + n2;
    if (n1 == 0 || n2 == 0)
        return t;
    // Both samples ranked together; tied values share the mean of their ranks.
    std::vector<std::pair<double, int>> all;
    all.reserve(n);
    for (double x : first)
        all.emplace_back(x, 0);
    for (double x : second)
        all.emplace_back(x, 1);
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double rankSumFirst = 0, tieTerm = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t end = i;
        while (end < n && all[end].first == all[i].first)
            ++end;
        const double rank = (static_cast<double>(i + 1) + static_cast<double>(end)) / 2;
        for (std::size_t m = i; m < end; ++m)
            if (all[m].second == 0)
                rankSumFirst += rank;
        const double tied = static_cast<double>(end - i);
        tieTerm += tied * tied * tied - tied;
        i = end;
    }
    const double d1 = static_cast<double>(n1), d2 = static_cast<double>(n2), dn = static_cast<double>(n);
    t.u = rankSumFirst - d1 * (d1 + 1) / 2;
    const double mean = d1 * d2 / 2;
    const double variance = d1 * d2 / 12 * ((dn + 1) - tieTerm / (dn * (dn - 1)));
    if (variance <= 0)
        return t;  // every value equal: nothing tells the samples apart
    // Continuity correction: |U - mean| is moved half a step towards 0.
    const double distance = std::max(std::fabs(t.u - mean) - 0.5, 0.0);
    t.z = std::copysign(distance / std::sqrt(variance), t.u - mean);
    t.p = std::min(1.0, std::erfc(std::fabs(t.z) / std::sqrt(2.0)));
    return t;
}

}  // namespace lab
