#pragma once
// The lab on a program's commands, as the program starts it: the subjects a
// run could time, one measurement, and the engine the lab window is given.

#include <optional>
#include <string>
#include <vector>

#include "lab/session/commands.h"
#include "lab/session/engine.h"

namespace lab {

// The subjects with whether this machine can run them, and why not. Each
// learner's routine is loaded in its own process, which ends when they are
// listed. Throws LabFailure for a library that cannot be loaded.
std::vector<SubjectInfo> LabSubjects(const LabOptions& options, const ProgramCommands& commands);

// Their names as --kernels takes them, in the order of the table; nothing is loaded.
std::vector<std::string> LabSubjectNames(const LabOptions& options, const ProgramCommands& commands);

// Measures what the options ask, reporting to `control`; throws LabFailure
// for a bad request or a file that cannot be read; nothing when cancelled.
// Writes only the sum of --write-result (a failure to is in the results'
// resultNotWritten and warnings); the caller reports.
std::optional<LabResults> MeasureLab(const LabOptions& options, const ProgramCommands& commands,
                                     const RunControl& control);

// LabSubjects, MeasureLab and each subject's code, on these commands, and
// the model of their loops (MachineLoopModel).
Engine MakeEngine(const ProgramCommands& commands);

}  // namespace lab
