#pragma once
// The figures of a run, drawn from what it measured and from nothing else:
// no clock is read and no routine is run, so that the same samples always
// give the same figures, and a test can give made-up ones.

#include <optional>
#include <string>
#include <vector>

#include "lab/report/results.h"

namespace lab {

// A kernel whose slowest input takes this many times its fastest is data-dependent.
inline constexpr double kDataDependentAbove = 1.5;

// One row of the table as the run left it: what it is and how it was checked
// (name, title, how, kind, threads, bytesMoved, status, detail, and on each
// input whether it was right), and where it was timed its samples on each
// input, in inputs[i].timing.
struct MeasuredRow {
    KernelResult result;
    bool timed = false;  // timed on every input; ranked and compared only while its status is correct
};

struct MeasuredRun {
    // The run without its rows: the machine (with the clock after the run),
    // the planes' size, the inputs, rounds, seed, the counters' note, and the
    // points of the sweeps as they were timed.
    LabResults results;
    std::vector<MeasuredRow> rows;
    std::vector<std::string> warnings;  // what the run's steps found, said after the figures' own
};

// The results with every figure:
// - each timed row's time (its first input's), its data dependence (the
//   slowest input's median over the fastest's, with words above
//   kDataDependentAbove), its branch misses per pixel on each input;
// - each row timed and correct: megapixels and gigabytes a second at the
//   median; Run Basic's median over its own (vsBasic) and its median over the
//   floor of its thread count at equal traffic (vsFloor), both with their
//   intervals; the counters per pixel; the fastest single-thread kernel that
//   is not a floor;
// - no per-input times when the run had one input;
// - the sweep's gigabytes a second and cache level, and each input's cost
//   over the quickest at each size (sweep_costs.h); the placement's time
//   over its loop's offset 0;
// - whether the clock drifted, and the warnings: not pinned, the drift, a
//   sanitizer build, a data cost the small planes' repeating hides, then the
//   steps'.
LabResults Figures(MeasuredRun run);

// Hardware counts per pixel: the median over the samples where counted; a
// sample counts all of its runs.
std::optional<double> PerPixel(const SubjectTiming& t, std::optional<double> CounterValues::*field, double pixels);

}  // namespace lab
