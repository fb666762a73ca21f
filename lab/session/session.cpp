/*
 * Joins a program's own commands with the lab's builtins and a learner's routines, to list them as
 * subjects or to measure them. MakeEngine wraps both operations as callables that hold their own
 * copy of the commands.
 */
#include "lab/session/session.h"

#include "lab/session/explain.h"
#include "lab/session/run.h"
#include "lab/session/subject_code.h"

namespace lab {

std::vector<SubjectInfo> LabSubjects(const LabOptions& options, const ProgramCommands& commands)
{
    // One that fails while loading is listed as not available, saying how it failed.
    std::string error;
    std::vector<UserKernel> user = NameUserKernels(options.userKernels, &error);
    // Processes are started only once the requests could be named; an error from either step ends
    // in the same LabFailure with code 2.
    if (error.empty())
        StartUserKernels(user, &error, nullptr);
    if (!error.empty())
        throw LabFailure{2, error};
    return SubjectsWith(commands, user);
}

std::vector<std::string> LabSubjectNames(const LabOptions& options, const ProgramCommands& commands)
{
    std::vector<std::string> names;
    for (const SubjectInfo& s : SubjectsWith(commands, NameUserKernels(options.userKernels, nullptr)))
        names.push_back(s.name);
    return names;
}

std::optional<LabResults> MeasureLab(const LabOptions& options, const ProgramCommands& commands,
                                     const RunControl& control)
{
    Run run(options, commands, control);
    return PrepareAndMeasure(run);
}

Engine MakeEngine(const ProgramCommands& commands)
{
    Engine engine;
    engine.subjects = [commands](const LabOptions& options) { return LabSubjects(options, commands); };
    engine.measure = [commands](const LabOptions& options, const RunControl& control) {
        return MeasureLab(options, commands, control);
    };
    // Must come after engine.subjects is set: it moves that callable out and wraps it to remember
    // the last requests.
    AttachSubjectCode(engine, commands);
    engine.model = MachineLoopModel();
    return engine;
}

}  // namespace lab
