/*
 * Works out, for each timed row of a finished run, what Why() needs to say where its time goes. A
 * subject's code span is disassembled, the loop found in it goes to the model callback, and the
 * row's medians, the loop's step and the copy's time are joined with the machine's figures. A
 * subject already in the table made by ModelLoops skips the disassembly and the model. A step that
 * cannot be done throws nothing here: its reason travels on as text in place of the figure.
 */
#include "lab/session/explain.h"

#include <algorithm>

#include "lab/inspect/loop_step.h"
#include "lab/session/subject_code.h"
#include "lab/session/subject_names.h"

namespace lab {

namespace {

// A correct row with a median of 0 counts as untimed, so neither Row nor Explain takes it.
bool Timed(const KernelResult& k)
{
    return k.status == KernelResult::Status::correct && k.timing.summary.median > 0;
}

const KernelResult* Row(const LabResults& r, const std::string& name)
{
    for (const KernelResult& k : r.kernels)
        if (k.name == name && Timed(k))
            return &k;
    return nullptr;
}

// The subject whose code a kernel runs: the threads run their builtin's.
std::string SubjectOf(const KernelResult& k)
{
    // A threaded row that names no routine falls back to its own name.
    return k.kind == KernelResult::Kind::threaded && !k.routine.empty() ? k.routine : k.name;
}

// Why there is no code to read a step or a model from; empty when there is.
std::string Unreadable(const SubjectLoop& loop)
{
    // Tested first because LoopOf fills `none` only when it disassembled nothing, and `code` then
    // holds no result to judge.
    if (!loop.none.empty())
        return "no loop of its own to read: " + loop.none;
    if (!loop.code.error.empty())
        return "its code could not be read: " + loop.code.error;
    return {};
}

// The copy on its quickest input, as the kernel is taken on its own: the
// median of all its inputs would set a kernel's luckiest input against the
// copy's middling one.
double QuickestMedian(const KernelResult& k)
{
    // Zero means no input taken yet. With correct inputs at 4 ms and 3 ms and a wrong one at 2 ms,
    // the answer is 3 ms.
    double quickest = 0;
    for (const InputTiming& in : k.inputs)
        if (in.correct && in.timing.summary.median > 0 && (quickest == 0 || in.timing.summary.median < quickest))
            quickest = in.timing.summary.median;
    // Rows of a run with one input have had their per-input times cleared by Figures, so the row's
    // own median stands in.
    return quickest > 0 ? quickest : k.timing.summary.median;
}

}  // namespace

SubjectLoop LoopOf(const ProgramCommands& commands, const KernelResult& k, const std::vector<std::string>& userKernels)
{
    const CodeSpan span = SubjectCode(commands, SubjectOf(k), userKernels);
    SubjectLoop loop;
    // Bytes held in the span are the ones read, with `start` passed along only as a number;
    // otherwise the code is read in place. With neither, the span's symbol serves as the reason,
    // or a fixed text if that is empty, so `none` is then never empty.
    if (!span.bytes.empty())
        loop.code = Disassemble(span.bytes.data(), span.bytes.size(),
                                static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(span.start)));
    else if (span.start && span.size)
        loop.code = Disassemble(span.start, span.size);
    else
        loop.none = span.symbol.empty() ? "its code could not be found in this build" : span.symbol;
    return loop;
}

WhyModel ModelOf(const SubjectLoop& loop, const LoopModelFn& model)
{
    WhyModel m;
    // The earliest obstacle gives the reason. The callback is tested before use because calling an
    // empty std::function throws.
    if (const std::string why = Unreadable(loop); !why.empty())
        m.failed = why;
    else if (!loop.code.loop)
        m.failed = "no loop in its code";
    else if (model)
        m = model(loop.code);
    else
        m.failed = "no model of the loops was asked for";
    return m;
}

ModelledLoops ModelLoops(const ProgramCommands& commands, const std::vector<std::string>& subjects,
                         const std::vector<std::string>& userKernels, const LoopModelFn& model)
{
    ModelledLoops loops;
    for (const std::string& name : subjects) {
        // A name is enough: with no routine set, SubjectOf gives the name back whatever the kind,
        // so the key matches what Explain looks up.
        KernelResult k;
        k.name = name;
        ModelledLoop& m = loops[name];
        m.loop = LoopOf(commands, k, userKernels);
        m.model = ModelOf(m.loop, model);
    }
    return loops;
}

WhyKernel WhyKernelOf(const LabResults& r, const KernelResult& k, const SubjectLoop& loop, const WhyModel& model)
{
    WhyKernel w;
    w.name = k.name;
    w.pixels = static_cast<double>(r.width) * r.height;
    w.threads = std::max(1, k.threads);
    // Figures clears the per-input times of a run with one input, so the row's median is put back
    // here under that input's name.
    if (k.inputs.empty()) {
        if (!r.inputs.empty())
            w.inputs.push_back({r.inputs.front().name, k.timing.summary.median});
    } else {
        for (const InputTiming& in : k.inputs)
            if (in.correct)
                w.inputs.push_back({in.input, in.timing.summary.median});
    }
    w.model = model;
    if (const std::string why = Unreadable(loop); !why.empty()) {
        w.noStepWhy = why;
    } else {
        const LoopStep step = StepOf(loop.code);
        // The step in bytes is taken as the count of pixels, one byte to a pixel.
        if (step.bytes)
            w.pixelsPerIteration = static_cast<double>(*step.bytes);
        else
            w.noStepWhy = step.how;
    }
    // The copy of the same threads, scaled from its bytes to the kernel's.
    const bool threaded = k.threads > 1 || k.kind == KernelResult::Kind::threaded;
    const char* floorName = threaded ? kThreadedFloorName : kFloorName;
    // A copy that moves 2 planes in 2 ms gives a kernel that moves 3 planes a bound of 3 ms. Both
    // byte counts must be above zero, the copy's because it divides.
    if (const KernelResult* floor = Row(r, floorName); floor && floor->bytesMoved > 0 && k.bytesMoved > 0)
        w.memoryBoundSeconds = QuickestMedian(*floor) * k.bytesMoved / floor->bytesMoved;
    else
        w.noMemoryBoundWhy = std::string("the run did not time ") + floorName;
    return w;
}

WhyMachine WhyMachineOf(const MachineState& m)
{
    WhyMachine w;
    w.clockMHz = RunClockMHz(m);
    // A penalty of zero leaves the optional empty, which is what EstimateMispredictions tests
    // before dividing by it.
    if (m.mispredictPenalty > 0)
        w.penaltyCycles = m.mispredictPenalty;
    w.penaltyHow = m.mispredictHow.empty() ? "the penalty was not measured" : m.mispredictHow;
    if (m.throughputBefore > 0)
        w.throughputBefore = m.throughputBefore;
    if (m.throughputAfter > 0)
        w.throughputAfter = m.throughputAfter;
    return w;
}

void EstimateMispredictions(std::vector<SaturationPoint>& points, double pixels, const MachineState& m)
{
    const WhyMachine machine = WhyMachineOf(m);
    if (!machine.penaltyCycles || machine.clockMHz <= 0 || pixels <= 0)
        return;
    for (SaturationPoint& p : points) {
        // Starts from the point's own median and only goes down, so the extra is never negative,
        // and a point with a median of 0 gets 0.
        double quickest = p.summary.median;
        for (const SaturationPoint& q : points)
            if (q.kernel == p.kernel && q.summary.median > 0)
                quickest = std::min(quickest, q.summary.median);
        // With 1.2 ms against 1.0 ms at 4000 MHz over 1,000,000 pixels, the extra is 800,000
        // cycles, or 0.8 a pixel; a penalty of 16 cycles makes that 0.05 mispredictions a pixel.
        const double extra = (p.summary.median - quickest) * machine.clockMHz * 1e6 / pixels;
        p.mispredictedPerPixel = extra / *machine.penaltyCycles;
    }
}

void Explain(LabResults& r, const ProgramCommands& commands, const std::vector<std::string>& userKernels,
             const LoopModelFn& model, const ModelledLoops& ready)
{
    EstimateMispredictions(r.saturation, static_cast<double>(r.width) * r.height, r.machine);
    const WhyMachine machine = WhyMachineOf(r.machine);
    for (KernelResult& k : r.kernels) {
        if (!Timed(k))
            continue;
        ModelledLoop found;
        // Looked up by subject, not by row name, so a threaded row shares its builtin's entry.
        if (const auto it = ready.find(SubjectOf(k)); it != ready.end()) {
            found = it->second;
        } else {
            found.loop = LoopOf(commands, k, userKernels);
            found.model = ModelOf(found.loop, model);
        }
        WhyResult why = Why(WhyKernelOf(r, k, found.loop, found.model), machine);
        r.warnings.insert(r.warnings.end(), why.warnings.begin(), why.warnings.end());
        // The first processor name that is not empty stands for the whole run.
        if (r.machine.modelProcessor.empty())
            r.machine.modelProcessor = why.modelProcessor;
        // Moved last, as the warnings and the processor are read from it above.
        k.why = std::move(why);
    }
}

}  // namespace lab
