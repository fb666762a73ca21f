#pragma once
// Results made by hand for the report tests: every field set, and set to a
// value no other field has, so that a field swapped or lost shows.

#include <random>

#include "lab/report/results.h"

namespace lab_test {

// A run with every kind of kernel and status, counters, sweep, placement,
// warnings and raw samples.
lab::LabResults FullResults();

// A correct kernel with `n` samples drawn around `median` seconds.
lab::KernelResult TimedKernel(const std::string& name, double median, int n, std::mt19937_64& rng);

// Field by field, with the first difference in `why`.
bool SameResults(const lab::LabResults& a, const lab::LabResults& b, std::string& why);

}  // namespace lab_test
