#pragma once
// The results as JSON (docs/bench-json.md), and back: for --json, --save and
// --compare.

#include <atomic>
#include <cstddef>
#include <string>

#include "lab/report/results.h"

namespace lab {

// The marker every file of ours carries in "format".
inline constexpr const char* kResultsFormat = "quorvex-bench";

// The memory the tree of a text being read may take, as its parser counts
// it. A saved run as the lab writes it takes 2.5 times its size (so counted,
// and so measured with malloc), so that a file of the largest size read
// (kMaxResultsFileBytes) fits; the shapes that cost most per byte of text
// ("[[],[],...]", "[{},{},...]") are refused here.
inline constexpr std::size_t kMaxResultsTreeBytes = std::size_t{384} << 20;

// Raw samples (and their counters) are written only when results.samplesIncluded.
std::string ToJson(const LabResults& results);

struct LoadedResults {
    LabResults results;
    // Why the text is not a run of ours, in one line that names the field at
    // fault: "not a Quorvex benchmark file", "schema version 7 is not 2",
    // "truncated", "kernels[3].timing.samples[17] is -1, not a time", ...
    std::string error;
    bool ok() const { return error.empty(); }
};
// Every field is checked for its type and range (no negative time, count or
// size, no number out of range). `cancel`, when raised, stops the reading
// soon; the error is then "cancelled".
LoadedResults FromJson(const std::string& text, const std::atomic<bool>* cancel = nullptr);

}  // namespace lab
