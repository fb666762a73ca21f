#pragma once
// Statistics of timing samples, robust to the outliers a shared machine makes.

#include <cstddef>
#include <utility>
#include <vector>

namespace lab {

struct Summary {
    std::size_t count = 0;
    double min = 0, max = 0, median = 0, mean = 0;
    double stddev = 0;  // sample standard deviation (n - 1); 0 for fewer than two samples
    double mad = 0;     // median absolute deviation from the median, unscaled
    double ciLow = 0, ciHigh = 0;  // 95% confidence interval of the median, from order statistics
};

// Empty samples give a Summary with count 0 and zeros elsewhere.
Summary Summarise(std::vector<double> samples);

// The 1-based ranks j, k of the order statistics Summarise takes as the 95%
// interval of the median of n samples (1 and n when n is too small).
std::pair<std::size_t, std::size_t> MedianConfidenceRanks(std::size_t n);

// A ratio of two medians with its 95% interval: "13.2x +- 0.4".
struct Ratio {
    double value = 0, low = 0, high = 0;
};
// median(numerator) / median(denominator), the interval by a seeded bootstrap
// of both sample sets (the same inputs always give the same interval).
// The bootstrap draws each resample's median from the order statistics of the
// sorted samples, so it costs a sort and no more, whatever their number.
Ratio RatioOfMedians(const std::vector<double>& numerator, const std::vector<double>& denominator);
// The same of samples already sorted in ascending order.
Ratio RatioOfSortedMedians(const std::vector<double>& numerator, const std::vector<double>& denominator);

// Mann-Whitney U test of two independent samples (normal approximation with
// tie correction, two-sided).
struct UTest {
    double u = 0;  // U of the first sample
    double z = 0;
    double p = 1;  // two-sided
};
UTest MannWhitney(const std::vector<double>& first, const std::vector<double>& second);
// The same of samples already sorted in ascending order: ranked in one merge.
UTest MannWhitneySorted(const std::vector<double>& first, const std::vector<double>& second);

}  // namespace lab
