#pragma once
// `quorvex --bench`: a run of the lab on the program's commands, reported as
// the options ask (table, JSON, CSV or Markdown, to standard output or a
// file), compared with a saved run, and saved.

#include <atomic>
#include <functional>

#include "lab/session/commands.h"
#include "lab/session/engine.h"

namespace lab {

// Measures what the options ask, prints and writes what was asked and returns
// the exit status: 0; 1 for a WRONG result, a file that could not be read or
// written, or a run that measured nothing; 2 for a bad request (message on
// standard error); kSlowerThanAllowedStatus for --fail-above. Then
// `afterReport` on the results once they are printed (the chart of --chart);
// its status is the run's when the run itself succeeded. A run stopped by
// `cancel` before it was measured is said and fails.
int RunBench(const LabOptions& options, const ProgramCommands& commands,
             const std::function<int(const LabResults&)>& afterReport = {},
             const std::atomic<bool>* cancel = nullptr);

}  // namespace lab
