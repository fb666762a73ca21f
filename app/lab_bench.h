#pragma once
// `quorvex --bench`: the measurement lab. The four commands through a
// document's own handlers, timed by its stopwatch, beside the lab's routines,
// the threaded one, the memory floor and a learner's own, each checked before
// it is timed; then the table, JSON, CSV or Markdown, the comparison with a
// saved run, the sweep over plane sizes and the placement of the loops.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lab/session/engine.h"
#include "lab/report/results.h"

struct CRuntimeClass;

using LabOptions = lab::LabOptions;
using lab::kDefaultLabRounds;

inline constexpr int kLabVerifyLimitMs = 2000;  // a routine still checking after this is hung

// The names --kernels takes, in the order of the table, for the routines this
// run would time (user kernels included).
std::vector<std::string> LabSubjectNames(const LabOptions& options);

// The same subjects with whether this machine can run them, and why not.
std::vector<lab::SubjectInfo> LabSubjects(const LabOptions& options);

// Measures what the options ask on a document of this class (CQuorvexDoc or
// one derived from it), reporting to `control`; throws lab::LabFailure for a
// bad request or a file that cannot be read; nothing when cancelled. Writes
// only the sum of --write-result (a failure to is in the results'
// resultNotWritten and warnings); the caller reports.
std::optional<lab::LabResults> MeasureLab(const LabOptions& options, const CRuntimeClass* documentClass,
                                          const lab::RunControl& control);

// The lab as the window sees it: LabSubjects and MeasureLab on CQuorvexDoc.
lab::Engine QuorvexLabEngine();

// Everything `quorvex --bench` does; prints and writes what was asked and
// returns the exit status: 0; 1 for a WRONG result or a file that could not be
// read or written; 2 for a bad request (message on standard error);
// lab::kSlowerThanAllowedStatus for --fail-above.
int RunLabBench(const LabOptions& options);
// The same on a document of another class: CQuorvexDoc or one derived from it.
int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass);
// The same, then `afterReport` on the results once they are printed (the
// chart of --chart); its status is the run's when the run itself succeeded.
int RunLabBench(const LabOptions& options, const std::function<int(const lab::LabResults&)>& afterReport);
int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass,
                const std::function<int(const lab::LabResults&)>& afterReport);
