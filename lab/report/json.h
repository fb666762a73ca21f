#pragma once
// The results as JSON (docs/bench-json.md), and back: for --json, --save and
// --compare.

#include <string>

#include "lab/report/results.h"

namespace lab {

// The marker every file of ours carries in "format".
inline constexpr const char* kResultsFormat = "quorvex-bench";

// Raw samples (and their counters) are written only when results.samplesIncluded.
std::string ToJson(const LabResults& results);

struct LoadedResults {
    LabResults results;
    std::string error;  // "not a Quorvex benchmark file", "schema version 7 is not 1", "truncated"
    bool ok() const { return error.empty(); }
};
LoadedResults FromJson(const std::string& text);

}  // namespace lab
