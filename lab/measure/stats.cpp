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

namespace {

// The bootstrap's draws, from a fixed seed and our own arithmetic on the
// generator's words (not a library distribution, whose algorithm is the
// library's choice), so the same inputs give the same interval everywhere.
class Draws {
public:
    Draws() : m_rng(0x5175'6f72'7665'7821ULL) {}

    // Uniform on (0, 1), never 0 or 1.
    double Uniform() { return (static_cast<double>(m_rng() >> 11) + 0.5) * 0x1p-53; }

    // Standard normal, by Marsaglia's polar method.
    double Normal()
    {
        for (;;) {
            const double u = 2 * Uniform() - 1, v = 2 * Uniform() - 1;
            const double s = u * u + v * v;
            if (s > 0 && s < 1)
                return u * std::sqrt(-2 * std::log(s) / s);
        }
    }

    // Gamma(shape, 1) for shape >= 1, by Marsaglia and Tsang's method.
    double Gamma(double shape)
    {
        const double d = shape - 1.0 / 3, c = 1 / std::sqrt(9 * d);
        for (;;) {
            const double x = Normal();
            const double t = 1 + c * x;
            if (t <= 0)
                continue;
            const double v = t * t * t;
            if (std::log(Uniform()) < 0.5 * x * x + d - d * v + d * std::log(v))
                return d * v;
        }
    }

    double Beta(double a, double b)
    {
        const double x = Gamma(a);
        return x / (x + Gamma(b));
    }

private:
    std::mt19937_64 m_rng;
};

// The median of a resample of `sorted` (as many values, drawn with
// replacement), without making the resample: a draw is sorted[floor(n U)]
// for a uniform U, so the resample's m-th smallest is sorted[floor(n U(m))],
// where U(m), the m-th smallest of n uniforms, is Beta(m, n + 1 - m); the
// next one up is the smallest of the n - m uniforms above U(m). Each resample
// costs a few draws instead of n, so a million samples bootstrap at once.
double ResampledMedian(const std::vector<double>& sorted, Draws& draws)
{
    const std::size_t n = sorted.size();
    const double dn = static_cast<double>(n);
    const auto at = [&sorted, n, dn](double u) { return sorted[std::min(static_cast<std::size_t>(dn * u), n - 1)]; };
    const std::size_t m = n % 2 ? (n + 1) / 2 : n / 2;
    const double u = draws.Beta(static_cast<double>(m), static_cast<double>(n + 1 - m));
    if (n % 2)
        return at(u);
    const double above = u + (1 - u) * -std::expm1(std::log(draws.Uniform()) / static_cast<double>(n - m));
    return (at(u) + at(above)) / 2;
}

}  // namespace

namespace {

std::vector<double> Sorted(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace

Ratio RatioOfMedians(const std::vector<double>& numerator, const std::vector<double>& denominator)
{
    return RatioOfSortedMedians(Sorted(numerator), Sorted(denominator));
}

Ratio RatioOfSortedMedians(const std::vector<double>& top, const std::vector<double>& bottom)
{
    Ratio r;
    if (top.empty() || bottom.empty())
        return r;
    const double under = MedianOfSorted(bottom);
    r.value = under != 0 ? MedianOfSorted(top) / under : 0;
    r.low = r.high = r.value;

    constexpr int kResamples = 2000;
    Draws draws;
    std::vector<double> ratios;
    ratios.reserve(kResamples);
    for (int i = 0; i < kResamples; ++i) {
        const double a = ResampledMedian(top, draws);
        const double b = ResampledMedian(bottom, draws);
        if (b != 0)
            ratios.push_back(a / b);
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
    return MannWhitneySorted(Sorted(first), Sorted(second));
}

UTest MannWhitneySorted(const std::vector<double>& first, const std::vector<double>& second)
{
    UTest t;
    const std::size_t n1 = first.size(), n2 = second.size(), n = n1 + n2;
    if (n1 == 0 || n2 == 0)
        return t;
    // Both samples ranked together by merging them; tied values share the
    // mean of their ranks.
    double rankSumFirst = 0, tieTerm = 0;
    std::size_t i = 0, j = 0, ranked = 0;
    while (ranked < n) {
        // One value is taken whatever it is, so that the walk always moves on.
        const bool fromFirst = j == n2 || (i < n1 && !(second[j] < first[i]));
        const double value = fromFirst ? first[i++] : second[j++];
        std::size_t inFirst = fromFirst ? 1 : 0, inSecond = fromFirst ? 0 : 1;
        while (i < n1 && first[i] == value)
            ++i, ++inFirst;
        while (j < n2 && second[j] == value)
            ++j, ++inSecond;
        const std::size_t tied = inFirst + inSecond;
        const double rank = (static_cast<double>(ranked + 1) + static_cast<double>(ranked + tied)) / 2;
        rankSumFirst += static_cast<double>(inFirst) * rank;
        const double dt = static_cast<double>(tied);
        tieTerm += dt * dt * dt - dt;
        ranked += tied;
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
