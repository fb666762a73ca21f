#pragma once
// What a run of the lab is asked to do, and the one way to ask for it: the
// command line (`quorvex --bench`) and the lab window both fill in a
// LabOptions and hand it to an Engine. The window gets its Engine from the
// program, so that it needs nothing of the documents, and its tests can give
// it one that answers at once.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lab/common/failure.h"
#include "lab/inspect/disassembly.h"
#include "lab/inspect/loop_model.h"
#include "lab/report/results.h"

namespace lab {

// Worker processes of a run when --processes is not given: five, so that
// the interval of a median is of five processes, for half as much time
// again as one process took (README, "How sure the figures are").
inline constexpr int kDefaultProcesses = 5;
inline constexpr int kMostProcesses = 64;

struct LabOptions {
    enum class Format { table, json, csv, markdown };
    Format format = Format::table;
    int rounds = 0;                       // 0: the default
    std::vector<std::string> kernels;     // --kernels: the subjects to time; empty: all
    std::vector<std::string> userKernels; // --kernel PATH.so[:SYMBOL]
    int threads = 0;                      // 0: one per core this process may use
    int cpu = -1;                         // --cpu N; -1: not pinned
    std::string output, save, compare;    // files; empty: none (output: standard output)
    double failAbove = -1;                // percent; below 0: not asked
    bool samples = false;                 // raw samples in the JSON
    bool sweep = false, placement = false;
    std::vector<int> sizes;               // --sizes: sides of the sweep's square planes; empty: the default
    // What the kernels add: --inputs names ("patterns", "random", "zeros",
    // "full", "saturate=P", "images"); empty: patterns and random.
    std::vector<std::string> inputs;
    std::vector<std::string> images;      // --images A B: the two pictures of "images"
    std::optional<std::uint64_t> seed;    // --seed N of the random planes; none: chosen and reported
    std::string writeResult;              // --write-result FILE (.png or .pgm): the sum of the pictures
    bool saturationSweep = false;         // --saturation-sweep: saturate=0,10,...,100
    std::string chart;                    // --chart FILE.svg or .png; empty: none
    int chartWidth = 1200, chartHeight = 700;  // --chart-size WxH
    // --processes N: the rounds spread over N fresh worker processes, each
    // timing every subject; 1: all in this process; 0: the default.
    int processes = 0;
    // The builtin the threaded kernel runs; empty: the fastest, chosen by the
    // run. Set by a run for its workers, so that all of them run the same one.
    std::string threadedBuiltin;
    // --why: each kernel's time explained (why.h): its cycles against the
    // model's prediction of its loop and the memory bound, and what a
    // mispredicted branch costs this core.
    bool why = false;
    // Set in a worker process: its run gives its samples, and the run that
    // started it explains them.
    bool inWorker = false;
};

inline constexpr int kDefaultLabRounds = 40;  // on one input

// The rounds when none are asked for: 40 on one input, and on several 48
// shared out (24 each on the default two), at least 12, so that a default run
// stays within about 2.5 s.
inline int DefaultLabRounds(std::size_t inputs)
{
    return inputs <= 1 ? kDefaultLabRounds : std::max(12, static_cast<int>(48 / inputs));
}

// How a run tells where it is, and how it is told to stop. Both may be called
// or read from the thread that measures, never the caller's.
struct RunControl {
    // stage: "measuring", "sweep 256x256 (5 of 9)", "Run Asm placement", ...;
    // done of total: the rounds of that stage; subject: what is being timed.
    std::function<void(const std::string& stage, int done, int total, const std::string& subject)> progress;
    const std::atomic<bool>* cancel = nullptr;  // raised: stop at the next sample
    bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// A subject the lab can time, before anything is measured.
struct SubjectInfo {
    std::string name, title;
    KernelResult::Kind kind = KernelResult::Kind::builtin;
    bool available = true;
    std::string why;  // why not available: "this processor has no AVX-512BW", ...
};

// Where a subject's machine code is in this process, for the Instructions
// panel: empty when it has none of its own (the copy is the C library's).
struct CodeSpan {
    const void* start = nullptr;
    std::size_t size = 0;     // bytes of the routine
    std::string symbol;       // the routine's name in this build
    // The routine's bytes when they are not in this process (a learner's
    // routine, read in its own): start is then its address there, and these
    // are what is listed.
    std::vector<std::uint8_t> bytes = {};
};

struct Engine {
    // The subjects a run with these options could time, in the table's order
    // (a learner's own routines included). Throws LabFailure.
    std::function<std::vector<SubjectInfo>(const LabOptions&)> subjects;
    // Measures what the options ask. Throws LabFailure; nothing when the run
    // was cancelled, so that a part of a run is never taken for a whole one.
    std::function<std::optional<LabResults>(const LabOptions&, const RunControl&)> measure;
    // The machine code of a subject by its name; may be empty. The threaded
    // kernel has none of its own: its results name the builtin it ran
    // (KernelResult::routine), and that is the name to ask for.
    std::function<CodeSpan(const std::string& subject)> code;
    // What the model of the processor predicts for a routine's hot loop
    // (loop_model.h), or why it cannot; empty: the lab has no model. It runs
    // a program of its own, for up to its time limit: never on the GUI thread.
    std::function<LoopModel(const Disassembly&)> model;
};

}  // namespace lab
