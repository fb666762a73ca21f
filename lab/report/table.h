#pragma once
// The results as a table for a terminal, readable at 100 columns.

#include <string>

#include "lab/report/results.h"

namespace lab {

inline constexpr std::size_t kTableWidth = 100;

// The machine in a header, one row a kernel (times in ms, rates, the ratio to
// Run Basic, correct / WRONG / skipped / crashed / hung, the fastest marked),
// the details of rows that need them, the counters or why they are absent, the
// warnings, and the sweep and placement when measured. No line is wider than
// kTableWidth.
std::string FormatTable(const LabResults& results);

// Words wrapped to kTableWidth, each line after the first indented so.
std::string WrapText(const std::string& text, const std::string& indent);

// A ratio and the half-width of its interval. In ASCII for the text table,
// whose columns are counted in bytes and which is read in any terminal
// ("13.20x +- 0.40"); with the signs of the lab window's table and charts
// ("13.20× ± 0.40", UTF-8).
enum class RatioSigns { ascii, typographic };
std::string FormatRatio(const Ratio& ratio, RatioSigns signs = RatioSigns::ascii);

// A kernel's cell on one input (`timing` null where it has none) in the
// per-input tables: its median when timed there; else why not in the words
// of its status ("WRONG", "crashed", "hung", "skipped") when the kernel
// failed, even on inputs it was never run on; else empty (correct there, not
// timed). The median is for the caller to print.
bool TimedOnInput(const InputTiming* timing);
const char* UntimedOnInput(const KernelResult& kernel, const InputTiming* timing);
// Listed in the per-input tables: every kernel with times on the inputs, and
// every one that failed, so that none is left out for having none.
bool ListedByInput(const KernelResult& kernel);

}  // namespace lab
