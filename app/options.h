#pragma once
// The program's own command-line options, read before any window exists.
// Qt's own options ("-style fusion", "-reverse", ...) are left to Qt.

#include <string>
#include <vector>

#include "app/lab_bench.h"

struct Options {
    // manPage: the man page's list of options, for the build (a flag --help does not list).
    enum class Mode { windows, bench, lab, help, version, manPage, error };
    Mode mode = Mode::windows;
    LabOptions lab;  // the benchmark's request (the lab window's first one); rounds 0: the lab's default
    std::vector<std::string> files;  // operands: documents to open
    bool windowSystemNamed = false;  // Qt's -platform or -display is given
    std::string error;               // for Mode::error: one line, without the program name
};

Options ParseOptions(int argc, const char* const* argv);

std::string UsageText();
// The OPTIONS section's items of the man page, in roff, from the same table as
// UsageText; the build writes them into docs/quorvex.1.in.
std::string ManPageOptions();
std::string VersionText();
