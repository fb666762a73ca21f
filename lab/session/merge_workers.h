#pragma once
// A run spread over worker processes, made one: each worker timed every
// subject in rounds of its own, and the run's figures take the process as
// the unit where it must (lab/measure/process_stats.h).

#include <optional>
#include <vector>

#include "lab/report/results.h"

namespace lab {

// What worker i gave: its results (with their samples), or nothing when it
// failed, and how it went. The first worker that gave results describes the
// run (its machine, inputs, the table's rows, the sweeps it alone measured);
// each row's samples are every worker's, in order, with how many each took
// and each one's median, the interval the processes' (SummariseByProcess),
// and the figures drawn again from them. A subject that failed in one
// worker has that status and detail in the whole. A worker that failed is
// said in the warnings, and its samples are not in the run. Throws
// LabFailure (status 1) when no worker gave results.
LabResults MergeWorkers(const std::vector<std::optional<LabResults>>& parts, std::vector<WorkerRun> runs);

// One subject's timings from several processes as one, in process order; a
// process that took no samples is left out.
SubjectTiming MergeTimings(const std::vector<const SubjectTiming*>& parts);

}  // namespace lab
