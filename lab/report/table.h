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

// "13.20x +- 0.40": a ratio and the half-width of its interval.
std::string FormatRatio(const Ratio& ratio);

// Helpers of the text reports.
const char* StatusName(KernelResult::Status status);  // "correct", "WRONG", "skipped", "crashed", "hung"
const char* KindName(KernelResult::Kind kind);        // "command", "builtin", ...

}  // namespace lab
