#pragma once
// The results as CSV (one row a kernel, for spreadsheets) and as a Markdown
// table (for an issue or a pull request).

#include <string>

#include "lab/report/results.h"

namespace lab {

// A header row, then one row a kernel, the machine's name, version, build,
// pinned core and date on each; times in seconds. RFC 4180 quoting.
std::string FormatCsv(const LabResults& results);

// The machine as a short list, then one table row a kernel; the medians on
// each input, and the size sweep, as tables of their own when measured.
std::string FormatMarkdown(const LabResults& results);

}  // namespace lab
