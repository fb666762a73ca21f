#pragma once
// The program's own command-line options, read before any window exists.
// Qt's own options ("-style fusion", "-reverse", ...) are left to Qt.

#include <string>
#include <vector>

#include "app/lab_bench.h"

struct Options {
    enum class Mode { windows, bench, lab, help, version, error };
    Mode mode = Mode::windows;
    int repetitions = 0;  // rounds of the benchmark; the default when not given
    bool json = false;
    LabOptions lab;       // the benchmark's request (the lab window's first one), repetitions and json included
    std::vector<std::string> files;  // operands: documents to open
    bool windowSystemNamed = false;  // Qt's -platform or -display is given
    std::string error;               // for Mode::error: one line, without the program name
};

Options ParseOptions(int argc, const char* const* argv);

std::string UsageText();
std::string VersionText();
