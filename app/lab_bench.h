#pragma once
// `quorvex --bench` and the lab window on the program's own documents: the
// lab (lab/session) given the four Run commands, run through a document's own
// handlers and timed by its stopwatch.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lab/report/results.h"
#include "lab/session/engine.h"

struct CRuntimeClass;

using LabOptions = lab::LabOptions;
using lab::kDefaultLabRounds;

// The names --kernels takes, in the order of the table, for the routines this
// run would time (user kernels included).
std::vector<std::string> LabSubjectNames(const LabOptions& options);

// The same subjects with whether this machine can run them, and why not.
std::vector<lab::SubjectInfo> LabSubjects(const LabOptions& options);

// Measures what the options ask on a document of this class (CQuorvexDoc or
// one derived from it), reporting to `control`; throws lab::LabFailure for a
// bad request or a file that cannot be read; nothing when cancelled.
std::optional<lab::LabResults> MeasureLab(const LabOptions& options, const CRuntimeClass* documentClass,
                                          const lab::RunControl& control);

// The program started again as a run's worker process (--lab-worker) on
// CQuorvexDoc: its exit status; nothing for any other command line.
std::optional<int> LabWorker(int argc, char** argv);

// The lab as the window sees it, on CQuorvexDoc.
lab::Engine QuorvexLabEngine();

// Everything `quorvex --bench` does (lab::RunBench) on CQuorvexDoc, or on a
// document of another class derived from it; then `afterReport` on the
// results once they are printed (the chart of --chart).
int RunLabBench(const LabOptions& options);
int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass);
int RunLabBench(const LabOptions& options, const std::function<int(const lab::LabResults&)>& afterReport);
int RunLabBench(const LabOptions& options, const CRuntimeClass* documentClass,
                const std::function<int(const lab::LabResults&)>& afterReport);
