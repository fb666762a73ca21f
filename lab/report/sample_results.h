#pragma once
// A made-up run with every kind of row, for charts, benches and tests: every
// field set, and set to a value no other field has, so that a field swapped
// or lost shows. What a test needs otherwise it makes from this one.

#include <random>

#include "lab/report/results.h"

namespace lab_sample {

// A run with every kind of kernel and status, counters, sweep, placement,
// warnings and raw samples.
lab::LabResults FullResults();

// FullResults with more of its kernels explained (--why), and Run MMX: one
// of each verdict the Why chart draws, a bound absent, a kernel not timed.
lab::LabResults ExplainedResults();

// A correct kernel with `n` samples drawn around `median` seconds.
lab::KernelResult TimedKernel(const std::string& name, double median, int n, std::mt19937_64& rng);

// Field by field, with the first difference in `why`.
bool SameResults(const lab::LabResults& a, const lab::LabResults& b, std::string& why);

}  // namespace lab_sample

// The names the tests know them by.
namespace lab_test {
using lab_sample::ExplainedResults;
using lab_sample::FullResults;
using lab_sample::SameResults;
using lab_sample::TimedKernel;
}  // namespace lab_test
