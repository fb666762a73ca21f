#pragma once
// What a model of the processor predicts for a routine's hot loop: LLVM's
// machine-code analyser (llvm-mca) run as a program of its own on the loop's
// instructions, its JSON read back. It gives the loop's steady-state cycles
// an iteration, what limits them (a port or unit, the dispatch width, or a
// chain of dependent instructions carried from one iteration to the next),
// and each instruction's latency, throughput and units, for this processor
// or the nearest one LLVM has a model of.
//
// Nothing here runs at start-up: the analyser is started only when a model is
// asked for, and the program works without it (it is only recommended).

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "lab/inspect/disassembly.h"

namespace lab {

struct ModelOptions {
    std::string program = "llvm-mca-19";  // a name is looked for on PATH
    // The -mcpu given to it: "znver4", "skylake". Empty: this machine's, as
    // the analyser names it (its "Host CPU"), else from /proc/cpuinfo.
    std::string processor;
    // LLVM's own decoder, for a loop with bytes Capstone did not decode
    // (Debian 12's Capstone 4 lacks some of AVX-512).
    std::string decoder = "llvm-mc-19";
    // For all of its runs together (version, model, and the chain's when
    // there is one); past it the run is killed with its group.
    std::chrono::milliseconds limit{5000};
    // Iterations simulated: enough that the start (the first iteration's
    // latency, no overlap yet) weighs little in the mean.
    int iterations = 1000;
    // What the analyser's --version printed, when a model before this one
    // read it: it is not asked again (each run of it costs tens of ms).
    std::string versionText;
};

// A processor resource as the model names it ("Zn4FP45") and what it does in
// one iteration: cycles of work, summed over the units of a group.
struct ResourceUse {
    std::string name;
    int units = 1;
    double cycles = 0;
    // How long the group is busy an iteration, the scheduler sharing the
    // work among its units.
    double Busy() const { return cycles / units; }
};

struct ModelledInstruction {
    std::string text;         // as the analyser was given it: "paddusb mm0, qword ptr [rdx + rax]"
    int latency = 0;          // cycles
    double throughput = 0;    // reciprocal throughput: cycles between two issues of it alone
    int uops = 0;
    std::vector<ResourceUse> resources;  // the units it used, cycles an iteration on each group
};

struct LoopLimit {
    enum class Kind { none, resource, dispatch, chain };
    Kind kind = Kind::none;
    // resource: the busiest group.
    ResourceUse resource;
    // dispatch: uops an iteration over the uops dispatched a cycle.
    double uops = 0;
    int width = 0;
    // chain: the loop's instructions on the critical sequence the simulation
    // found (indices into the loop, 0 its first), in loop order.
    std::vector<std::size_t> chain;
    double cycles = 0;   // the bound this limit sets, cycles an iteration
    std::string phrase;  // for a sentence: "Zn4FP45 (2 units), busy 1.50 cycles an iteration"
};

struct LoopModel {
    std::string why;  // why there is no model; empty when there is one
    // The analyser itself could not be used (not found, too old, crashed,
    // hung, or said nothing it could be read by): no other loop would fare
    // better. False where the loop was at fault (an instruction it refused,
    // bytes not decoded, no loop).
    bool analyserFailed = false;

    std::string version;    // LLVM's: "19.1.7"
    std::string versionText;  // what --version printed, for ModelOptions::versionText
    std::string processor;  // the -mcpu it was given: "znver5"
    std::string model;      // the scheduling model it used: "znver4"
    // Why the model is not the processor's own, in words; empty when it is.
    std::string fallback;
    // The loop's bytes were decoded by LLVM's decoder, Capstone not knowing
    // some of them: `instructions` are LLVM's, which may not be the
    // listing's lines one for one.
    bool decodedByLlvm = false;

    // The prediction: the simulated cycles over the iterations simulated,
    // which includes what the block's throughput leaves out (chains carried
    // from one iteration to the next); the block's throughput is the bound
    // of its resources and dispatch alone.
    double cyclesPerIteration = 0;
    double blockThroughput = 0;
    int iterations = 0;
    LoopLimit limit;
    std::vector<ResourceUse> pressure;         // every resource group, an iteration
    std::vector<ModelledInstruction> instructions;  // one for each of the loop's, in order
};

// The loop's instructions [first, last] as assembly the analyser takes:
// Intel syntax, jumps to labels (the backward jump to the loop's head, one
// out of the loop to a label after it). Empty, with the reason, for a loop
// with bytes that were not decoded (ModelLoop then has LLVM decode them), or
// when there is no loop.
std::string LoopAssembly(const Disassembly& d, std::string& why);

LoopModel ModelLoop(const Disassembly& d, const ModelOptions& options = {});

// LLVM's name for an AMD processor from /proc/cpuinfo's text by its family
// and model ("znver4"); empty for another vendor or a family not known here.
std::string ProcessorFromCpuInfo(const std::string& cpuinfo);

}  // namespace lab
