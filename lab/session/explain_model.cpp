#include "lab/session/explain.h"

namespace lab {

LoopModelFn MachineCodeModel()
{
    return [](const Disassembly&) {
        WhyModel m;
        m.failed = "no model of the loops in this build";
        return m;
    };
}

}  // namespace lab
