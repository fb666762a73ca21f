#pragma once
// Running another program to its end with a time limit and keeping what it
// printed: an argument vector, never a shell, so that no path or name given
// to it is read as shell words. The program runs in a process group of its
// own, which is ended whole (whatever it started too) once it has ended or
// at the limit.

#include <spawn.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace lab {

struct ChildRun {
    // The program first. A name without a slash is looked for on PATH.
    std::vector<std::string> argv;
    std::string input;                          // its standard input, whole, then its end
    std::chrono::milliseconds limit{5000};      // killed with its group after this long
    std::size_t mostOutput = std::size_t{16} << 20;  // on each of its outputs; killed past it
};

struct ChildResult {
    enum class Ending {
        exited,       // `code` is its exit status
        signalled,    // `code` is the signal that ended it
        timedOut,     // killed at the limit
        tooMuch,      // killed for printing past mostOutput
        notStarted,   // `why` says why (not found, not executable, no resources)
    };
    Ending ending = Ending::notStarted;
    int code = 0;
    std::string out, err;
    std::string why;  // with notStarted: "no program 'x' on PATH", "cannot run /a/b: Permission denied"
};

ChildResult RunChild(const ChildRun& run);

// A spawned child's signals: none blocked, the usual ones at their defaults,
// whatever this process had blocked or ignored.
void SetChildSignals(posix_spawnattr_t& attr);

// How it ended, for a sentence: "exited with status 1", "ended by signal 11
// (Segmentation fault)", "did not end within its time limit and was killed",
// or why it did not start.
std::string DescribeEnding(const ChildResult& result);

}  // namespace lab
