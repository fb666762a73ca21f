#pragma once
// One run of the lab, behind `quorvex --bench` and the lab window: the
// subjects (the program's commands, the lab's routines, the threaded one, the
// memory floor and a learner's own), each checked on every input before it is
// timed, the rounds, the sweeps, and the figures drawn from the samples. Its
// steps are in run.cpp; the subjects in subjects.cpp, the sweeps in
// sweeps.cpp and the placement of the loops in placement.cpp.

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lab/inputs/inputs.h"
#include "lab/inputs/pictures.h"
#include "lab/kernels/thread_pool.h"
#include "lab/measure/machine.h"
#include "lab/measure/rounds.h"
#include "lab/session/commands.h"
#include "lab/session/engine.h"
#include "lab/session/explain.h"
#include "lab/session/figures.h"
#include "lab/session/planes.h"
#include "lab/session/subject_names.h"
#include "lab/session/user_kernels.h"

namespace lab {

inline constexpr int kLabVerifyLimitMs = 2000;  // a routine still checking after this is hung

// Rounds of the saturation sweep: eleven shares for every kernel.
inline constexpr int kSaturationRounds = 9;

// The shortest sample: a routine quicker than this is run several times in a
// row for each sample, so that one interrupt is not a tenth of its time. Half
// a millisecond left the quick kernels' samples spread 8-12% (MAD) on a shared
// host and their medians moving with it; 1.5 ms brings that to 2-5% for a
// third more time (bench/repeatability).
inline constexpr double kLeastSampleSeconds = 1.5e-3;

// One row of the table while it is being made: the result, how to check it
// on an input's planes and how to time it there.
struct Entry {
    KernelResult result;
    bool timed = false;    // correct everywhere: timed on every input, and in the sweeps
    bool sampled = false;  // timed on every input, whether or not it failed there after
    // How it does on the input's planes: correct, or wrong with the first
    // wrong pixel; a learner's routine, checked in a child, may crash or hang.
    std::function<ChildVerdict(InputSet&)> checkOn;
    std::function<std::function<double()>(InputSet&)> runOn;
    // A routine whose samples are taken in its own process: the subject's
    // takeSample on the input, in place of runOn's function.
    std::function<std::function<std::optional<TakenSample>(int, bool)>(InputSet&)> sampleOn;
    HostedKernel* host = nullptr;  // that routine's process, which says how it failed
    std::string notSwept;          // why the size sweep cannot run it on planes of other sizes, or empty
};

Subject SubjectOn(const Entry& e, InputSet& in, const std::string& name);

// Every subject a run could time, in the table's order, with these routines of one's own.
std::vector<SubjectInfo> SubjectsWith(const ProgramCommands& commands, const std::vector<UserKernel>& user);

class Run {
public:
    Run(const LabOptions& options, const ProgramCommands& commands, const RunControl& control)
        : m_options(options), m_commands(commands), m_control(control)
    {
    }

    // Throws LabFailure for a bad request or a file that cannot be read.
    void Prepare();
    // Nothing when cancelled.
    std::optional<LabResults> Measure();
    // Why a part of the run was left out for want of memory, or empty: the run fails.
    const std::string& ShortOfMemory() const { return m_shortOfMemory; }
    // The saved run --compare names, when it does.
    const std::optional<LabResults>& Baseline() const { return m_baseline; }

private:
    // The steps of Prepare.
    void CheckRequest();
    void ReadFiles();
    void TakeMachine();
    void TakeYardsticks();
    // The steps of Measure.
    int Processes() const;
    std::optional<LabResults> MeasureInWorkers();
    LabResults Begin();
    void AddSubjects();
    void AddCommands();
    void AddBuiltins();
    void ChooseFastest(std::vector<std::pair<const Kernel*, std::function<double()>>> candidates);
    void AddThreaded();
    void AddFloors();
    void AddUserKernels();
    void CheckOnInputs();
    void TimeOnInputs(int rounds, std::uint64_t seed, std::string& countersNote);
    void KeepWhatFailedWhileTimed();
    void SaturationSweep(LabResults& results);
    void Sweep(LabResults& results);
    std::unique_ptr<InputSet> SweepInput(const InputRequest& request, int side, const std::vector<const Entry*>& swept,
                                         bool& noMemory);
    void SweepOn(InputSet& in, int side, const std::vector<const Entry*>& swept, const std::string& stage,
                 std::set<std::string>& said, LabResults& results);
    void Placement(LabResults& results);
    MeasuredRun Measured(LabResults results);
    void WriteResult(LabResults& results);
    void StartModels();
    void ExplainIfAsked(LabResults& results);

    bool Wanted(const std::string& name) const
    {
        return m_options.kernels.empty() ||
               std::find(m_wanted.begin(), m_wanted.end(), ListName(name)) != m_wanted.end();
    }
    // The rounds' report of where they are, as the caller's stage.
    std::function<void(int, int, const std::string&)> StageProgress(const std::string& stage) const;
    RoundsOptions Rounds(int rounds, std::uint64_t seed, const std::string& stage) const;

    const LabOptions& m_options;
    const ProgramCommands& m_commands;
    const RunControl& m_control;
    std::vector<std::string> m_wanted;
    std::vector<UserKernel> m_user;
    std::optional<LabResults> m_baseline;
    std::vector<InputRequest> m_requests;
    std::vector<Picture> m_pictures;
    std::vector<std::unique_ptr<InputSet>> m_inputs;
    std::uint64_t m_seed = 0;
    std::unique_ptr<ThreadPool> m_pool;
    std::vector<Entry> m_entries;
    int m_threads = 1;
    MachineState m_machine;
    KernelFn m_fastestBuiltin = nullptr;
    std::string m_fastestBuiltinName;
    std::vector<std::string> m_warnings;
    std::string m_shortOfMemory;
    LoopModelFn m_model;
    std::future<ModelledLoops> m_models;  // made while the rounds run, with --why
};

// Prepare, then Measure; memory that runs out is a LabFailure.
std::optional<LabResults> PrepareAndMeasure(Run& run);

}  // namespace lab
