#pragma once
// Statistics of samples taken in several processes, the process the unit.
// A process is not a sample of the machine: where its planes and code land in
// memory and in the caches' sets, the clock it ran at and a neighbour on its
// core shift every sample it takes alike. An interval made of one process's
// samples leaves that out, and the next run's median falls outside it far
// more often than it says.

#include <cstddef>
#include <vector>

#include "lab/measure/stats.h"

namespace lab {

// One subject's samples, a list for each process that took them.
using SamplesByProcess = std::vector<std::vector<double>>;

struct ProcessSummary {
    std::size_t processes = 0;  // with at least one sample
    std::size_t samples = 0;
    double median = 0;          // of every sample together
    // 95% interval for the median of the next run with as many processes:
    // median x exp(-/+ h). With one process, the order-statistic interval of
    // its samples (Summarise), which leaves the spread between processes out.
    double low = 0, high = 0;
    // The spread between processes, as a share of the median: the standard
    // deviation of the processes' medians over the median (0 with one).
    double between = 0;
    // The spread within a process, as a share of its median: the median over
    // processes of 1.4826 MAD / median, the robust standard deviation.
    double within = 0;
};

// Empty lists are left out; no samples at all give zeros.
//
// The interval: h = t(P-1) sqrt(2) s, where s is the standard error of the
// log of the median, found by resampling whole processes (P of P, with
// replacement; within-process samples are kept as they are, since resampling
// them as well counts their spread twice) and widened by sqrt(P / (P-1)) for
// the bootstrap's known shortfall with few groups; t(P-1) is Student's 97.5%
// point for P-1 degrees of freedom, and sqrt(2) makes it an interval for the
// next run's median, which has a spread of its own, rather than for the true
// one. Seeded: the same samples give the same interval.
ProcessSummary SummariseByProcess(const SamplesByProcess& samples);

// median(numerator) / median(denominator) of two subjects timed in the same
// processes (list p of each from process p), its interval by resampling the
// processes for both at once, as above: what a process shifts both by (a
// slow clock) cancels in the ratio. Lists of different counts of processes,
// or one process, give the ratio with the interval of RatioOfMedians.
Ratio RatioByProcess(const SamplesByProcess& numerator, const SamplesByProcess& denominator);

// Student's t distribution's 97.5% point for `degrees` degrees of freedom
// (at least 1).
double StudentT975(std::size_t degrees);

}  // namespace lab
