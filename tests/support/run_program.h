#pragma once
// Runs a program as a shell would, to its end, and keeps what it printed: the
// tests that start quorvex itself from the outside.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

// Where the program's standard output goes: to the test, to a device that is
// always full, or nowhere (closed before the program starts).
enum class Output { read, full, closed };

struct Finished {
    int status = -1;  // the exit status; -1 when it did not exit (a signal, or killed at the limit)
    pid_t pid = -1;
    std::string out, err;
    double seconds = 0;  // from the start to the end of its output
};

struct ProgramRun {
    std::vector<std::string> argv;  // the program first
    std::vector<std::string> env;   // the whole environment
    std::string folder;             // where it runs; empty: here
    Output output = Output::read;
    std::chrono::seconds limit{0};  // killed after this long; 0: no limit
};

Finished RunToEnd(const ProgramRun& run);

}  // namespace testing_support
