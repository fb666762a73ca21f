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
    struct State {
        std::mutex mutex;
        ModelOptions options = Options();
        std::string unusable;  // why the analyser cannot be used, once found
    };
    auto state = std::make_shared<State>();
    return [state](const Disassembly& d) {
        ModelOptions options;
        {
            std::lock_guard lock(state->mutex);
            if (!state->unusable.empty()) {
                LoopModel m;
                m.why = state->unusable;
                m.analyserFailed = true;
                return m;
            }
            options = state->options;
        }
        LoopModel m = ModelLoop(d, options);
        std::lock_guard lock(state->mutex);
        if (!m.why.empty() && m.analyserFailed)
            state->unusable = m.why;
        else if (state->options.versionText.empty())
            state->options.versionText = m.versionText;  // asked once
        return m;
    };
}

LoopModelFn MachineCodeModel()
{
    return [model = MachineLoopModel()](const Disassembly& d) { return AsWhy(model(d)); };
}

}  // namespace lab
