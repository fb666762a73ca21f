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
#include "lab/report/why_result.h"

namespace lab {

inline constexpr int kResultsSchemaVersion = 2;  // docs/bench-json.md

// One kernel on one input (--inputs): the planes it added and how it did.
struct InputTiming {
    std::string input;           // "patterns", "random", "zeros", "full", "saturate=50", "images"
    bool correct = true;         // checked on these very planes before it was timed
    std::string detail;          // the first wrong pixel when not correct
    SubjectTiming timing;        // empty unless correct
    std::optional<double> branchMissesPerPixel;
};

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
    // Its time on each input, in the order of LabResults::inputs; `timing`
    // above is its time on the first. Empty when only one input was added.
    std::vector<InputTiming> inputs;
    std::optional<double> dataDependence;  // the slowest input's median over the fastest's
    std::string dataDependenceNote;        // "data-dependent: random is 4.6x the patterns", or empty
    // The builtin the threaded kernel ran, by its name ("avx2"): chosen once,
    // by the run, and shown as it. Empty for the other kernels.
    std::string routine;
    // Why it takes its time (--why): its cycles against the model's prediction
    // of its loop and the memory bound; absent when not asked.
    std::optional<WhyResult> why;
};

// What one input was: its name as --inputs takes it, and in words (the seed,
// the share that saturates, the pictures and how they were made to fit).
struct InputInfo {
    std::string name, description;
};

// One point of --saturation-sweep: a kernel on random planes in which
// `percent` of the sums exceed 255.
struct SaturationPoint {
    std::string kernel;
    int percent = 0;
    Summary summary;
    std::optional<double> branchMissesPerPixel;
    // With --why: the cycles a pixel above the kernel's quickest share, over
    // the penalty of a mispredicted branch the run measured: the branches a
    // pixel that would cost as much, where no counter counts them.
    std::optional<double> mispredictedPerPixel;
};

struct SweepPoint {
    std::string kernel;
    std::string input;           // what it added there, as InputTiming's: made at this size by the same rule
    int side = 0;                // planes of side x side pixels
    double bytes = 0;            // working set: three planes
    std::string level;           // "L1", "L2", "L3", "memory"
    Summary summary;
    double gigabytesPerSecond = 0;
    // On an input slower than the kernel's quickest at this size: its cycles
    // a pixel over that input's, at the run's clock (absent without one), and
    // those over the penalty of a mispredicted branch where the run measured
    // it: the misses a pixel that would cost as much.
    std::optional<double> extraCyclesPerPixel, mispredictedPerPixel;
};

struct PlacementPoint {
    std::string loop;            // "Run Asm" or "Run MMX"
    int offset = 0;              // bytes after a 64-byte line, 0..63
    Summary summary;
    double vsAligned = 1;        // median over offset 0's
};

// One worker process of a run spread over several (--processes): the
// machine as it found it, and how it ended.
struct WorkerRun {
    double clockMHzBefore = 0, clockMHzAfter = 0;
    double loadAverage = 0;
    int rounds = 0;              // the rounds it was asked for on each input
    bool ok = true;              // it gave its samples; when not, none of them are in the run
    std::string failure;         // why not: "ended by signal 11 (Segmentation fault)", "still running after 20 s"
    double throughputBefore = 0, throughputAfter = 0;  // additions a cycle, as the machine's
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
    std::vector<InputInfo> inputs;       // what the kernels added, in order; the first is `timing`'s
    std::vector<SaturationPoint> saturation;
    bool samplesIncluded = false;  // raw samples are in timing.samples for the JSON (--samples)
    // The worker processes the rounds were spread over, in order; empty when
    // the run was measured in this process alone (--processes 1).
    std::vector<WorkerRun> workers;
    // Why the sum of --write-result was not written, or empty. It is among the
    // warnings too; this copy, never saved, tells the caller the run failed.
    std::string resultNotWritten;

    bool AllCorrect() const;     // no kernel WRONG, crashed or hung
};

// The kinds and statuses by name, one an enumerator in its order: the words
// the JSON writes and reads (docs/bench-json.md).
inline constexpr const char* kKindNames[] = {"command", "builtin", "threaded", "floor", "user"};
inline constexpr const char* kStatusNames[] = {"correct", "wrong", "skipped", "crashed", "hung"};

// As the table, CSV and Markdown show them: the JSON's words, but for a wrong
// result, "WRONG", that stands out in a column of "correct".
const char* KindName(KernelResult::Kind kind);        // "command", "builtin", ...
const char* StatusName(KernelResult::Status status);  // "correct", "WRONG", "skipped", "crashed", "hung"

}  // namespace lab
