#include "lab/session/explain.h"

#include <algorithm>

#include "lab/inspect/loop_step.h"
#include "lab/session/subject_code.h"
#include "lab/session/subject_names.h"

namespace lab {

namespace {

const KernelResult* Row(const LabResults& r, const std::string& name)
{
    for (const KernelResult& k : r.kernels)
        if (k.name == name && k.status == KernelResult::Status::correct && k.timing.summary.median > 0)
            return &k;
    return nullptr;
}

bool Timed(const KernelResult& k)
{
    return k.status == KernelResult::Status::correct && k.timing.summary.median > 0;
}

}  // namespace

SubjectLoop LoopOf(const ProgramCommands& commands, const KernelResult& k, const std::vector<std::string>& userKernels)
{
    const std::string subject = k.kind == KernelResult::Kind::threaded && !k.routine.empty() ? k.routine : k.name;
    const CodeSpan span = SubjectCode(commands, subject, userKernels);
    SubjectLoop loop;
    if (!span.bytes.empty())
        loop.code = Disassemble(span.bytes.data(), span.bytes.size(),
                                static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(span.start)));
    else if (span.start && span.size)
        loop.code = Disassemble(span.start, span.size);
    else
        loop.none = span.symbol.empty() ? "its code could not be found in this build" : span.symbol;
    return loop;
}

WhyKernel WhyKernelOf(const LabResults& r, const KernelResult& k, const SubjectLoop& loop, const LoopModelFn& model)
{
    WhyKernel w;
    w.name = k.name;
    w.pixels = static_cast<double>(r.width) * r.height;
    w.threads = std::max(1, k.threads);
    if (k.inputs.empty()) {
        if (!r.inputs.empty())
            w.inputs.push_back({r.inputs.front().name, k.timing.summary.median});
    } else {
        for (const InputTiming& in : k.inputs)
            if (in.correct)
                w.inputs.push_back({in.input, in.timing.summary.median});
    }
    if (!loop.none.empty()) {
        w.noStepWhy = "no loop of its own to read: " + loop.none;
        w.model.failed = w.noStepWhy;
    } else if (!loop.code.error.empty()) {
        w.noStepWhy = w.model.failed = "its code could not be read: " + loop.code.error;
    } else {
        const LoopStep step = StepOf(loop.code);
        if (step.bytes)
            w.pixelsPerIteration = static_cast<double>(*step.bytes);
        else
            w.noStepWhy = step.how;
        if (!loop.code.loop)
            w.model.failed = "no loop in its code";
        else if (model)
            w.model = model(loop.code);
        else
            w.model.failed = "no model of the loops was asked for";
    }
    // The copy of the same threads, scaled from its bytes to the kernel's.
    const bool threaded = k.threads > 1 || k.kind == KernelResult::Kind::threaded;
    const char* floorName = threaded ? kThreadedFloorName : kFloorName;
    if (const KernelResult* floor = Row(r, floorName); floor && floor->bytesMoved > 0 && k.bytesMoved > 0)
        w.memoryBoundSeconds = floor->timing.summary.median * k.bytesMoved / floor->bytesMoved;
    else
        w.noMemoryBoundWhy = std::string("the run did not time ") + floorName;
    return w;
}

WhyMachine WhyMachineOf(const MachineState& m)
{
    WhyMachine w;
    w.clockMHz = RunClockMHz(m);
    if (m.mispredictPenalty > 0)
        w.penaltyCycles = m.mispredictPenalty;
    w.penaltyHow = m.mispredictHow.empty() ? "the penalty was not measured" : m.mispredictHow;
    if (m.throughputBefore > 0)
        w.throughputBefore = m.throughputBefore;
    if (m.throughputAfter > 0)
        w.throughputAfter = m.throughputAfter;
    return w;
}

void Explain(LabResults& r, const ProgramCommands& commands, const std::vector<std::string>& userKernels,
             const LoopModelFn& model)
{
    const WhyMachine machine = WhyMachineOf(r.machine);
    for (KernelResult& k : r.kernels) {
        if (!Timed(k))
            continue;
        const SubjectLoop loop = LoopOf(commands, k, userKernels);
        WhyResult why = Why(WhyKernelOf(r, k, loop, model), machine);
        r.warnings.insert(r.warnings.end(), why.warnings.begin(), why.warnings.end());
        if (r.machine.modelProcessor.empty())
            r.machine.modelProcessor = why.modelProcessor;
        k.why = std::move(why);
    }
}

}  // namespace lab
