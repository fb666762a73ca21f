#include "lab/session/run.h"

#include <chrono>
#include <new>
#include <system_error>

#include "lab/common/safe_write.h"
#include "lab/measure/counters.h"
#include "lab/measure/yardsticks.h"
#include "lab/report/results_file.h"
#include "lab/report/table.h"
#include "lab/session/explain.h"

namespace lab {

namespace {

// Each output of the run, checked once before a minute of measuring rather
// than found unwritable after it: the sum of the pictures must be a picture
// by its name, and each must be a place that can be written.
void CheckOutputs(const LabOptions& o)
{
    const struct {
        const std::string& path;
        bool picture;
    } outputs[] = {{o.writeResult, true}, {o.output, false}, {o.save, false}, {o.chart, false}};
    for (const auto& out : outputs) {
        if (out.path.empty())
            continue;
        if (out.picture && !IsPictureName(out.path))
            throw LabFailure{2, "--write-result " + out.path + ": the name must end in .png or .pgm"};
        std::string why;
        if (!CanWriteOutput(out.path, why))
            throw LabFailure{1, why};
    }
}

}  // namespace

Subject SubjectOn(const Entry& e, InputSet& in, const std::string& name)
{
    Subject subject{name, e.runOn(in), {}};
    if (e.sampleOn)
        subject.takeSample = e.sampleOn(in);
    return subject;
}

std::optional<LabResults> PrepareAndMeasure(Run& run)
{
    // Memory that runs out where the run cannot go on without it is a failure
    // of the run said in a line, status 1, in the shell and in the window alike.
    try {
        run.Prepare();
        return run.Measure();
    } catch (const std::bad_alloc&) {
        throw LabFailure{1, "not enough memory for this run"};
    }
}

void Run::Prepare()
{
    CheckRequest();
    ReadFiles();
    StartModels();
    TakeMachine();
    if (Processes() > 1)
        return;  // each worker starts the learner's routines it times
    // After the pin: a routine's process keeps the core of the thread that
    // starts it, the one that measures.
    std::string error;
    StartUserKernels(m_user, &error, m_control.cancel);
    if (!error.empty())
        throw LabFailure{2, error};
}

// The names asked for, the outputs and the inputs, before anything is read or run.
void Run::CheckRequest()
{
    std::string error;
    m_user = NameUserKernels(m_options.userKernels, &error);
    if (!error.empty())
        throw LabFailure{2, error};
    if (!m_options.kernels.empty()) {
        if (std::string unknown = UnknownKernel(SubjectsWith(m_commands, m_user), m_options.kernels); !unknown.empty())
            throw LabFailure{2, std::move(unknown)};
        for (const std::string& name : m_options.kernels)
            m_wanted.push_back(ListName(name));
    }
    if (!m_options.compare.empty()) {
        LoadedResults loaded = ReadBaseline(m_options.compare);
        if (!loaded.ok())
            throw LabFailure{1, loaded.error};
        m_baseline = std::move(loaded.results);
    }
    CheckOutputs(m_options);
    // Pictures given without "images" among the inputs are added to them.
    std::vector<std::string> inputs = m_options.inputs;
    if (!m_options.images.empty() && std::find(inputs.begin(), inputs.end(), "images") == inputs.end()) {
        if (inputs.empty())
            inputs = {"patterns", "random"};
        inputs.push_back("images");
    }
    m_requests = ParseInputs(inputs, m_options.images);
}

// The seed and the pictures, at the size of the program's planes.
void Run::ReadFiles()
{
    m_seed = m_options.seed ? *m_options.seed
                            : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (!m_options.images.empty()) {
        const std::unique_ptr<CommandPlanes> probe = m_commands.makePlanes();
        for (const std::string& path : m_options.images)
            m_pictures.push_back(ReadPicture(path, probe->Width(), probe->Height()));
    }
}

// The machine's state, the threads and the core the run is held to.
void Run::TakeMachine()
{
    // Before the pin, so that the allowed cores are the process's own.
    m_machine = ReadMachineState();
    // The pool before the pin: its threads keep the cores this process may
    // use, and only the calling thread is held to the one asked for.
    m_threads = m_options.threads > 0 ? m_options.threads : DefaultThreadCount();
    if (Wanted(kThreadedName) || Wanted(kThreadedFloorName)) {
        try {
            m_pool = std::make_unique<ThreadPool>(m_threads);
        } catch (const std::system_error& e) {  // a limit on processes or memory
            throw LabFailure{1, e.what()};
        }
    }
    if (m_options.cpu >= 0) {
        std::string why;
        if (!PinToCpu(m_options.cpu, why))
            throw LabFailure{2, "cannot pin to cpu " + std::to_string(m_options.cpu) + ": " + why};
    }
    if (Processes() == 1)
        TakeYardsticks();
}

// On the core the rounds run on, after the pin: its throughput, and what a
// mispredicted branch costs it where the run is to say why each kernel takes
// its time. Workers take their own.
void Run::TakeYardsticks()
{
    m_machine.throughputBefore = YardstickAddsPerCycle(m_machine.clockMHzBefore);
    if (!m_options.why)
        return;
    const MispredictPenalty penalty = MeasureMispredictPenalty(m_machine.clockMHzBefore);
    m_machine.mispredictPenalty = penalty.measured ? penalty.cyclesPerMiss : 0;
    m_machine.mispredictHow = penalty.phrase;
}

std::optional<LabResults> Run::Measure()
{
    if (Processes() > 1)
        return MeasureInWorkers();
    LabResults r = Begin();
    AddSubjects();
    CheckOnInputs();
    TimeOnInputs(r.rounds, r.seed, r.countersNote);
    if (m_control.Cancelled())
        return std::nullopt;
    KeepWhatFailedWhileTimed();
    if (m_options.saturationSweep && !m_control.Cancelled())
        SaturationSweep(r);
    if (m_options.sweep && !m_control.Cancelled())
        Sweep(r);
    if (m_options.placement && !m_control.Cancelled())
        Placement(r);
    if (m_control.Cancelled())
        return std::nullopt;
    r.machine.clockMHzAfter = MeasureClockMHz();
    r.machine.throughputAfter = YardstickAddsPerCycle(r.machine.clockMHzAfter);
    LabResults figures = Figures(Measured(std::move(r)));
    WriteResult(figures);
    ExplainIfAsked(figures);
    return figures;
}

// The model of each subject's loop, where the run is to say why each kernel
// takes its time (here, not in a worker): on a thread of its own, started
// before the pin so that it and the analyser's processes run on the other
// cores while the rounds run on the one asked for; after the rounds where
// the process has no other core.
void Run::StartModels()
{
    if (!m_options.why || m_options.inWorker)
        return;
    m_model = MachineCodeModel();
    if (OtherCores(m_options.cpu) == 0)
        return;  // it would share the rounds' one core: after them, then
    std::vector<std::string> subjects;
    for (const SubjectInfo& s : SubjectsWith(m_commands, m_user))
        if (s.available && Wanted(s.name))
            subjects.push_back(s.name);
    m_models = std::async(std::launch::async, [this, subjects] {
        if (m_options.cpu >= 0)
            LeaveCpu(m_options.cpu);
        return ModelLoops(m_commands, subjects, m_options.userKernels, m_model);
    });
}

// Why each kernel takes its time, where the run is to say: here, or in the
// run that started this one as its worker.
void Run::ExplainIfAsked(LabResults& r)
{
    if (!m_options.why || m_options.inWorker || m_control.Cancelled())
        return;
    Explain(r, m_commands, m_options.userKernels, m_model, m_models.valid() ? m_models.get() : ModelledLoops{});
}

// The run's own description, and its inputs made.
LabResults Run::Begin()
{
    LabResults r;
    r.machine = m_machine;
    r.machine.pinnedCpu = m_options.cpu;
    r.rounds = m_options.rounds > 0 ? m_options.rounds : DefaultLabRounds(m_requests.size());
    r.seed = m_seed;
    r.samplesIncluded = m_options.samples;
    for (const InputRequest& request : m_requests) {
        m_inputs.push_back(MakeInputSet(request, m_commands, m_seed, m_pictures));
        r.inputs.push_back(m_inputs.back()->info);
    }
    r.width = m_inputs.front()->program->Width();
    r.height = m_inputs.front()->program->Height();
    return r;
}

void Run::AddSubjects()
{
    AddCommands();
    AddBuiltins();
    AddThreaded();
    AddFloors();
    AddUserKernels();
}

// Every routine that passed its own check is checked again on each input's
// planes: one wrong there is WRONG, and the input says where.
void Run::CheckOnInputs()
{
    for (Entry& e : m_entries) {
        KernelResult& k = e.result;
        const bool checked = k.status == KernelResult::Status::correct;
        for (const std::unique_ptr<InputSet>& in : m_inputs) {
            InputTiming t;
            t.input = in->name;
            const ChildVerdict verdict = checked ? e.checkOn(*in) : ChildVerdict{};
            t.detail = checked ? verdict.detail : "not checked: " + std::string(StatusName(k.status));
            t.correct = checked && verdict.kind == ChildVerdict::Kind::correct;
            if (checked && !t.correct && k.status == KernelResult::Status::correct) {
                k.status = StatusOf(verdict);
                k.detail = "on " + in->name + ": " + t.detail;
            }
            k.inputs.push_back(std::move(t));
        }
        e.timed = k.status == KernelResult::Status::correct;
    }
}

// A subject for each kernel on each input, all in the same rounds, so that
// the machine's drift falls on every input alike.
void Run::TimeOnInputs(int rounds, std::uint64_t seed, std::string& countersNote)
{
    std::vector<Subject> subjects;
    std::vector<std::pair<Entry*, std::size_t>> timed;
    for (Entry& e : m_entries) {
        if (!e.timed)
            continue;
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            const std::string name = m_inputs.size() > 1 ? e.result.name + " on " + m_inputs[i]->name : e.result.name;
            subjects.push_back(SubjectOn(e, *m_inputs[i], name));
            timed.emplace_back(&e, i);
        }
    }
    Counters counters;
    RoundsOptions ro = Rounds(rounds, seed, "measuring");
    ro.minSampleSeconds = kLeastSampleSeconds;
    ro.counters = &counters;
    const std::vector<SubjectTiming> timings = MeasureRounds(subjects, ro);
    for (std::size_t j = 0; j < timed.size() && j < timings.size(); ++j) {
        timed[j].first->result.inputs[timed[j].second].timing = timings[j];
        timed[j].first->sampled = true;
    }
    countersNote = counters.WhyNoHardware();
    if (const std::string soft = counters.WhyNoSoftware(); !soft.empty())
        m_warnings.push_back(soft);
}

// A routine that failed in its process while timed keeps the samples it
// gave, and is neither ranked nor compared.
void Run::KeepWhatFailedWhileTimed()
{
    for (Entry& e : m_entries) {
        if (!e.timed || !e.host || e.host->state() != HostedKernel::State::failed)
            continue;
        std::size_t samples = 0;
        for (const InputTiming& t : e.result.inputs)
            samples += t.timing.samples.size();
        e.result.status = StatusOf(e.host->Failure());
        e.result.detail = FailureText(*e.host) + ", after " + std::to_string(samples) + " samples";
        e.timed = false;
    }
}

MeasuredRun Run::Measured(LabResults results)
{
    MeasuredRun run;
    run.results = std::move(results);
    for (Entry& e : m_entries)
        run.rows.push_back({std::move(e.result), e.sampled});
    m_entries.clear();
    run.warnings = m_warnings;
    return run;
}

// Run Basic's result plane on the pictures, or on the first input without
// them. Written with the measurement, so that the window has it as well as
// the command line.
void Run::WriteResult(LabResults& r)
{
    if (m_options.writeResult.empty())
        return;
    InputSet* in = m_inputs.front().get();
    for (const std::unique_ptr<InputSet>& set : m_inputs)
        if (set->name == "images")
            in = set.get();
    std::string why = "cannot write " + m_options.writeResult + ": the program has no " + kBasicName;
    for (std::size_t i = 0; i < m_commands.commands.size(); ++i)
        if (m_commands.commands[i].name == kBasicName) {
            in->program->Run(i);
            if (WritePicture(m_options.writeResult, in->program->Result(), in->program->Width(),
                             in->program->Height(), why))
                return;
        }
    r.resultNotWritten = why;
    r.warnings.push_back(why);
}

std::function<void(int, int, const std::string&)> Run::StageProgress(const std::string& stage) const
{
    if (!m_control.progress)
        return {};
    const RunControl* control = &m_control;
    return [control, stage](int round, int rounds, const std::string& subject) {
        control->progress(stage, round, rounds, subject);
    };
}

RoundsOptions Run::Rounds(int rounds, std::uint64_t seed, const std::string& stage) const
{
    RoundsOptions ro;
    ro.rounds = rounds;
    ro.seed = seed;
    ro.progress = StageProgress(stage);
    ro.cancel = m_control.cancel;
    return ro;
}

}  // namespace lab
