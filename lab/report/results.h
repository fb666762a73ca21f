#pragma once
// One run of the lab: what was measured, on what, and how it came out. The
// table, JSON, CSV, Markdown, the comparison and the charts all read this one
// object; nothing is recomputed apart.

#include <optional>
#include <string>
#include <vector>

#include "lab/measure/machine.h"
#include "lab/measure/rounds.h"
#include "lab/measure/stats.h"

namespace lab {

inline constexpr int kResultsSchemaVersion = 1;  // docs/bench-json.md

struct KernelResult {
    enum class Kind { command, builtin, threaded, floor, user };
    enum class Status { correct, wrong, skipped, crashed, hung };
    std::string name, title, how;
    Kind kind = Kind::builtin;
    Status status = Status::correct;
    std::string detail;          // why skipped, the first wrong pixel, the signal, ...
    int threads = 1;
    SubjectTiming timing;        // empty unless correct
    double bytesMoved = 0;       // per run: three planes for a sum, two for a copy
    double megapixelsPerSecond = 0, gigabytesPerSecond = 0;  // at the median
    std::optional<Ratio> vsFloor;  // median over the floor's of the same thread count
    std::optional<Ratio> vsBasic;  // Run Basic's median over this one's
    bool fastest = false;        // the fastest correct single-thread kernel
    // Hardware counters per pixel, medians over the samples, where counted.
    std::optional<double> cyclesPerPixel, instructionsPerPixel, ipc, branchMissesPerPixel, l1dMissesPerPixel;
};

struct SweepPoint {
    std::string kernel;
    int side = 0;                // planes of side x side pixels
    double bytes = 0;            // working set: three planes
    std::string level;           // "L1", "L2", "L3", "memory"
    Summary summary;
    double gigabytesPerSecond = 0;
};

struct PlacementPoint {
    std::string loop;            // "Run Asm" or "Run MMX"
    int offset = 0;              // bytes after a 64-byte line, 0..63
    Summary summary;
    double vsAligned = 1;        // median over offset 0's
};

struct LabResults {
    int schemaVersion = kResultsSchemaVersion;
    MachineState machine;
    int width = 1024, height = 1024;
    int rounds = 0;
    std::uint64_t seed = 0;
    std::string countersNote;    // why counters are absent, or empty
    std::vector<std::string> warnings;  // "not pinned to a core: use --cpu N", "clock drifted 7%", ...
    std::vector<KernelResult> kernels;
    std::vector<SweepPoint> sweep;
    std::vector<PlacementPoint> placement;
    bool samplesIncluded = false;  // raw samples are in timing.samples for the JSON (--samples)

    bool AllCorrect() const;     // no kernel WRONG
};

}  // namespace lab
