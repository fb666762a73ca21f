// The model of the loops a run explains and the Instructions panel shows:
// LLVM's machine-code analyser, one run of it a loop. Where it cannot run at
// all (not installed, too old, it crashes, hangs or says nothing useful of
// its version) the first loop's reason stands for every loop after, so that
// a missing or broken analyser costs one wait, not one a kernel.

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "lab/inspect/loop_model.h"
#include "lab/session/explain.h"

namespace lab {

namespace {

// The analyser to run: QUORVEX_LLVM_MCA names another, as EDITOR names an
// editor (a test's stand-in, or an LLVM installed elsewhere).
ModelOptions Options()
{
    ModelOptions o;
    if (const char* program = std::getenv("QUORVEX_LLVM_MCA"); program && *program)
        o.program = program;
    return o;
}

WhyModel AsWhy(const LoopModel& m)
{
    WhyModel w;
    w.failed = m.why;
    w.processor = m.model.empty() ? m.processor : m.model;
    if (!m.fallback.empty())
        w.processor += " (" + m.fallback + ")";
    w.cyclesPerIteration = m.cyclesPerIteration;
    w.limit = m.limit.phrase;
    return w;
}

}  // namespace

std::function<LoopModel(const Disassembly&)> MachineLoopModel()
{
    struct Unusable {
        std::mutex mutex;
        std::string why;
    };
    auto unusable = std::make_shared<Unusable>();
    const ModelOptions options = Options();
    return [unusable, options](const Disassembly& d) {
        {
            std::lock_guard lock(unusable->mutex);
            if (!unusable->why.empty()) {
                LoopModel m;
                m.why = unusable->why;
                m.analyserFailed = true;
                return m;
            }
        }
        LoopModel m = ModelLoop(d, options);
        if (!m.why.empty() && m.analyserFailed) {
            std::lock_guard lock(unusable->mutex);
            unusable->why = m.why;
        }
        return m;
    };
}

LoopModelFn MachineCodeModel()
{
    return [model = MachineLoopModel()](const Disassembly& d) { return AsWhy(model(d)); };
}

}  // namespace lab
