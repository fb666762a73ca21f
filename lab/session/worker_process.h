#pragma once
// A worker process of a run: the program started again (`--lab-worker`, not
// an option for users) to time every subject in rounds of its own, with its
// own planes, allocation and warm-up, and hand back its results with their
// samples.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lab/report/results.h"
#include "lab/session/commands.h"
#include "lab/session/engine.h"

namespace lab {

// The request of a worker as words of its command line ("rounds=12",
// "kernel=avx2", "image=/a b.png", ...), and back. Only what a worker times
// is in them: no output, no comparison. Reading throws LabFailure (status 2).
std::vector<std::string> WorkerWords(const LabOptions& options);
LabOptions FromWorkerWords(const std::vector<std::string>& words);

// The program a run starts as its workers: none (every run stays in this
// process) until a program that answers --lab-worker names itself
// (/proc/self/exe) or, for a test program, the real one; none in a worker
// itself, which never starts workers of its own.
const std::string& LabWorkerProgram();
void SetLabWorkerProgram(const std::string& path);

// When the command line is `--lab-worker WORDS...`: measures as asked, in
// this process alone, writes the results with their samples as JSON to
// standard output and its progress to standard error, and gives the exit
// status (0, or the failure's with its message on standard error).
// What its run could not do (the sweep's size it had no memory for, the sum
// it could not write) is said on standard error too, for the results.
// Otherwise nothing.
std::optional<int> LabWorkerMain(int argc, char** argv, const ProgramCommands& commands);

// The status of a worker that refused its request: a bad one, which the
// workers after it would refuse too.
inline constexpr int kRefusedStatus = 2;

struct WorkerOutcome {
    std::optional<LabResults> results;  // nothing when it failed or was cancelled
    WorkerRun run;
    bool cancelled = false;
    std::string refusal;        // why it refused the request (status 2, one line of ours), or empty
    std::string shortOfMemory;  // the part of its run it had no memory for, or empty
};

// Starts `program --lab-worker WORDS` in a process group of its own, reports
// its progress (rounds done of its total, the subject), and waits for it at
// most `limitSeconds`: one that is still running then, or when `cancel` is
// raised, is killed with its group. Its failure says how it ended ("ended by
// signal 11 (Segmentation fault)", "exited with status 1: quorvex: ...",
// "still running after 60 s", "gave no results: ...").
WorkerOutcome RunWorkerProcess(const std::string& program, const std::vector<std::string>& words, double limitSeconds,
                               const std::function<void(int done, int total, const std::string& subject)>& progress,
                               const std::atomic<bool>* cancel);

}  // namespace lab
