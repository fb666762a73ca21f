#pragma once
// Why each kernel of a run takes its time (--why): its hot loop found in its
// code, the loop's step and the model's prediction of it, the memory bound
// from the run's own copies, and the penalty of a mispredicted branch the run
// took; Why() makes the figures and the sentence of each.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lab/inspect/disassembly.h"
#include "lab/inspect/loop_model.h"
#include "lab/report/results.h"
#include "lab/session/commands.h"
#include "lab/session/why.h"

namespace lab {

// The model of a hot loop: its prediction, or why there is none.
using LoopModelFn = std::function<WhyModel(const Disassembly&)>;

// The loop a subject runs, as Disassemble finds it in its code
// (SubjectCode): the threads' builtin for the threaded kernel; none for the
// copies, whose code is the C library's.
struct SubjectLoop {
    Disassembly code;
    std::string none;  // why there is no code to read ("memcpy of the C library"), or empty
};
SubjectLoop LoopOf(const ProgramCommands& commands, const KernelResult& k,
                   const std::vector<std::string>& userKernels);

// The model's word on a subject's loop: its prediction, or why there is none
// (no code of its own, code that could not be read, no loop); the model is
// asked only where there is a loop.
WhyModel ModelOf(const SubjectLoop& loop, const LoopModelFn& model);

// Each subject's loop and the model's word on it, by the subject's name:
// made while the rounds run, so that the run does not wait for the model.
struct ModelledLoop {
    SubjectLoop loop;
    WhyModel model;
};
using ModelledLoops = std::map<std::string, ModelledLoop>;
ModelledLoops ModelLoops(const ProgramCommands& commands, const std::vector<std::string>& subjects,
                         const std::vector<std::string>& userKernels, const LoopModelFn& model);

// What Why() is given for one kernel of the run: its medians on the inputs
// it was right on, its step, the copy's time for its bytes, the model's word.
WhyKernel WhyKernelOf(const LabResults& r, const KernelResult& k, const SubjectLoop& loop, const WhyModel& model);
WhyMachine WhyMachineOf(const MachineState& m);

// The model of this machine's loops: LLVM's machine-code analyser, run as a
// child process for each loop (explain_model.cpp), QUORVEX_LLVM_MCA naming
// another program than llvm-mca-19. One that cannot run at all gives its
// first reason for every loop after. Each may be called from any thread.
std::function<LoopModel(const Disassembly&)> MachineLoopModel();
// The same in the words of --why.
LoopModelFn MachineCodeModel();

// Each saturation point's mispredicted branches a pixel, as the cycles above
// its kernel's quickest share cost at the penalty the run measured; none
// without a penalty or a clock.
void EstimateMispredictions(std::vector<SaturationPoint>& points, double pixels, const MachineState& machine);

// Sets `why` of every kernel that was timed, and adds each warning Why()
// gives to the run's: from `ready` where it has the kernel's subject (the
// threaded kernel's is its builtin's), else found and modelled now.
void Explain(LabResults& r, const ProgramCommands& commands, const std::vector<std::string>& userKernels,
             const LoopModelFn& model, const ModelledLoops& ready = {});

}  // namespace lab
