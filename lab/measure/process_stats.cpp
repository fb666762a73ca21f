#include "lab/measure/process_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace lab {

namespace {

constexpr int kResamples = 2000;
constexpr std::uint64_t kSeed = 0x7072'6f63'6573'7365ULL;

// The processes' samples, each list sorted, and all of them in one sorted
// list, so that the median of any resample of whole processes is found by a
// search over values instead of by making the resample.
struct Pool {
    std::vector<std::vector<double>> sorted;
    std::vector<double> all;
};

Pool MakePool(const SamplesByProcess& samples)
{
    Pool pool;
    for (const std::vector<double>& list : samples) {
        if (list.empty())
            continue;
        pool.sorted.push_back(list);
        std::sort(pool.sorted.back().begin(), pool.sorted.back().end());
        pool.all.insert(pool.all.end(), list.begin(), list.end());
    }
    std::sort(pool.all.begin(), pool.all.end());
    return pool;
}

// The k-th smallest (from 1) of the samples of every process p taken weight[p]
// times: the smallest value at or below which at least k of them lie.
double WeightedKth(const Pool& pool, const std::vector<unsigned>& weight, std::size_t k)
{
    std::size_t low = 0, high = pool.all.size() - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const double value = pool.all[middle];
        std::size_t count = 0;
        for (std::size_t p = 0; p < pool.sorted.size(); ++p)
            if (weight[p])
                count += weight[p] * static_cast<std::size_t>(
                    std::upper_bound(pool.sorted[p].begin(), pool.sorted[p].end(), value) - pool.sorted[p].begin());
        if (count >= k)
            high = middle;
        else
            low = middle + 1;
    }
    return pool.all[low];
}

double WeightedMedian(const Pool& pool, const std::vector<unsigned>& weight)
{
    std::size_t n = 0;
    for (std::size_t p = 0; p < pool.sorted.size(); ++p)
        n += weight[p] * pool.sorted[p].size();
    if (n % 2)
        return WeightedKth(pool, weight, (n + 1) / 2);
    return (WeightedKth(pool, weight, n / 2) + WeightedKth(pool, weight, n / 2 + 1)) / 2;
}

double MedianOfSorted(const std::vector<double>& sorted)
{
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double StandardDeviation(const std::vector<double>& values)
{
    if (values.size() < 2)
        return 0;
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= static_cast<double>(values.size());
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

// Resamples of whole processes, P of P with replacement, from one seed: the
// same draws for every subject of a run, so that a ratio resamples both of its
// subjects' processes alike.
class ProcessDraws {
public:
    explicit ProcessDraws(std::size_t processes) : m_weight(processes) {}

    const std::vector<unsigned>& Next()
    {
        std::fill(m_weight.begin(), m_weight.end(), 0u);
        for (std::size_t i = 0; i < m_weight.size(); ++i)
            ++m_weight[static_cast<std::size_t>(m_rng() % m_weight.size())];
        return m_weight;
    }

private:
    std::mt19937_64 m_rng{kSeed};
    std::vector<unsigned> m_weight;
};

// The half-width h of the interval around log(estimate), from the logs of
// the resampled estimates (see the header).
double HalfWidth(const std::vector<double>& logs, std::size_t processes)
{
    const double p = static_cast<double>(processes);
    const double error = StandardDeviation(logs) * std::sqrt(p / (p - 1));
    return StudentT975(processes - 1) * std::sqrt(2.0) * error;
}

}  // namespace

double StudentT975(std::size_t degrees)
{
    static constexpr double kTable[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                        2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                        2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    if (degrees == 0)
        degrees = 1;
    if (degrees <= std::size(kTable))
        return kTable[degrees - 1];
    // Beyond 30 the first terms of the series in 1/degrees are within 0.001.
    const double d = static_cast<double>(degrees);
    return 1.959964 + 2.372 / d + 2.82 / (d * d);
}

ProcessSummary SummariseByProcess(const SamplesByProcess& samples)
{
    ProcessSummary s;
    const Pool pool = MakePool(samples);
    s.processes = pool.sorted.size();
    s.samples = pool.all.size();
    if (s.samples == 0)
        return s;
    // The median of every sample is the resamples' median with each process
    // taken once.
    s.median = WeightedMedian(pool, std::vector<unsigned>(s.processes, 1u));

    std::vector<double> medians, spreads;
    for (const std::vector<double>& list : pool.sorted) {
        const double median = MedianOfSorted(list);
        medians.push_back(median);
        std::vector<double> deviations;
        for (double x : list)
            deviations.push_back(std::fabs(x - median));
        std::sort(deviations.begin(), deviations.end());
        if (median != 0)
            spreads.push_back(1.4826 * MedianOfSorted(deviations) / median);
    }
    if (!spreads.empty()) {
        std::sort(spreads.begin(), spreads.end());
        s.within = MedianOfSorted(spreads);
    }
    if (s.processes == 1 || s.median <= 0 || pool.all.front() <= 0) {
        const Summary one = Summarise(pool.all);
        s.low = one.ciLow;
        s.high = one.ciHigh;
        if (s.processes > 1 && s.median != 0)
            s.between = StandardDeviation(medians) / s.median;
        return s;
    }
    s.between = StandardDeviation(medians) / s.median;

    ProcessDraws draws(s.processes);
    std::vector<double> logs;
    logs.reserve(kResamples);
    for (int i = 0; i < kResamples; ++i)
        logs.push_back(std::log(WeightedMedian(pool, draws.Next())));
    const double h = HalfWidth(logs, s.processes);
    s.low = s.median * std::exp(-h);
    s.high = s.median * std::exp(h);
    return s;
}

Ratio RatioByProcess(const SamplesByProcess& numerator, const SamplesByProcess& denominator)
{
    const Pool top = MakePool(numerator), bottom = MakePool(denominator);
    if (top.sorted.size() != bottom.sorted.size() || top.sorted.size() < 2 || top.all.front() <= 0 ||
        bottom.all.front() <= 0)
        return RatioOfMedians(top.all, bottom.all);
    Ratio r;
    const std::vector<unsigned> once(top.sorted.size(), 1u);
    r.value = WeightedMedian(top, once) / WeightedMedian(bottom, once);
    ProcessDraws draws(top.sorted.size());
    std::vector<double> logs;
    logs.reserve(kResamples);
    for (int i = 0; i < kResamples; ++i) {
        const std::vector<unsigned>& weight = draws.Next();
        logs.push_back(std::log(WeightedMedian(top, weight) / WeightedMedian(bottom, weight)));
    }
    const double h = HalfWidth(logs, top.sorted.size());
    r.low = r.value * std::exp(-h);
    r.high = r.value * std::exp(h);
    return r;
}

}  // namespace lab
