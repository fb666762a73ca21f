// What LLVM's model of the processor (llvm-mca) predicts for the hot loop of
// Run Asm, Run MMX and each of the lab's builtin routines in this build: the
// cycles an iteration, what limits them, and the model used. Not a test: it
// needs llvm-mca-19, and says so when it is missing.
//   loop_model_bench [--mcpu NAME] [--program PATH] [--instructions]

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "lab/inspect/disassembly.h"
#include "lab/inspect/loop_model.h"
#include "lab/inspect/routine.h"
#include "lab/kernels/kernel.h"

// The global labels at the head of the two loops (core/processor.cpp).
extern "C" const unsigned char AddSaturateAsmLoop[];
extern "C" const unsigned char AddSaturateMmxLoop[];

namespace {

struct Subject {
    std::string name;
    const void* address;
};

void Show(const Subject& s, const lab::ModelOptions& options, bool instructions)
{
    const std::optional<lab::Routine> r = lab::RoutineAt(s.address);
    if (!r) {
        std::printf("%-20s no routine found\n", s.name.c_str());
        return;
    }
    const lab::Disassembly d = lab::Disassemble(r->start, r->size);
    const lab::LoopModel m = lab::ModelLoop(d, options);
    if (!m.why.empty()) {
        std::printf("%-20s no model: %s\n", s.name.c_str(), m.why.c_str());
        return;
    }
    std::printf("%-20s %6.2f cycles/iteration (block throughput %.2f), %zu instructions%s, limit: %s\n",
                s.name.c_str(), m.cyclesPerIteration, m.blockThroughput, m.instructions.size(),
                m.decodedByLlvm ? " (decoded by LLVM)" : "", m.limit.phrase.c_str());
    if (!m.limit.chain.empty()) {
        std::printf("%-20s chain:", "");
        for (const std::size_t i : m.limit.chain)
            std::printf(" %zu", i);
        std::printf("\n");
    }
    if (!instructions)
        return;
    for (const lab::ModelledInstruction& i : m.instructions) {
        std::printf("%24s lat %2d rthr %5.2f uops %d  %-44s", "", i.latency, i.throughput, i.uops, i.text.c_str());
        for (const lab::ResourceUse& u : i.resources)
            std::printf(" %s:%.2f", u.name.c_str(), u.cycles);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    lab::ModelOptions options;
    bool instructions = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mcpu") && i + 1 < argc)
            options.processor = argv[++i];
        else if (!std::strcmp(argv[i], "--program") && i + 1 < argc)
            options.program = argv[++i];
        else if (!std::strcmp(argv[i], "--instructions"))
            instructions = true;
        else {
            std::fprintf(stderr, "usage: %s [--mcpu NAME] [--program PATH] [--instructions]\n", argv[0]);
            return 2;
        }
    }
    std::vector<Subject> subjects{{"Run Asm", AddSaturateAsmLoop}, {"Run MMX", AddSaturateMmxLoop}};
    for (const lab::Kernel& k : lab::BuiltinKernels())
        if (k.build)
            subjects.push_back({k.name, reinterpret_cast<const void*>(k.build)});
    bool named = false;
    for (const Subject& s : subjects) {
        if (!named) {
            const std::optional<lab::Routine> r = lab::RoutineAt(s.address);
            if (r) {
                const lab::LoopModel m = lab::ModelLoop(lab::Disassemble(r->start, r->size), options);
                if (m.why.empty()) {
                    std::printf("llvm-mca of LLVM %s, processor %s, model %s%s%s\n\n", m.version.c_str(),
                                m.processor.c_str(), m.model.c_str(), m.fallback.empty() ? "" : ": ",
                                m.fallback.c_str());
                    named = true;
                }
            }
        }
        Show(s, options, instructions);
    }
    return 0;
}
