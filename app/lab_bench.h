#pragma once
// `quorvex --bench`: the measurement lab. The four commands through a
// document's own handlers, timed by its stopwatch, beside the lab's routines,
// the threaded one, the memory floor and a learner's own, each checked before
// it is timed; then the table, JSON, CSV or Markdown, the comparison with a
// saved run, the sweep over plane sizes and the placement of the loops.

#include <string>
#include <vector>

#include "lab/report/results.h"

struct CRuntimeClass;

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
};

inline constexpr int kDefaultLabRounds = 40;
inline constexpr int kLabVerifyLimitMs = 2000;  // a routine still checking after this is hung

// The names --kernels takes, in the order of the table, for the routines this
// run would time (user kernels included).
std::vector<std::string> LabSubjectNames(const LabOptions& options);

// Everything `quorvex --bench` does; prints and writes what was asked and
// returns the exit status: 0; 1 for a WRONG result or a file that could not be
// read or written; 2 for a bad request (message on standard error);
// lab::kSlowerThanAllowedStatus for --fail-above.
int RunLabBench(const LabOptions& options);
// The same on a document of another class: CQuorvexDoc or one derived from it.
int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass);
