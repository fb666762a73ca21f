#pragma once
// The program's four Run commands as the benchmark times them: through a
// document's own command handlers, each run timed by the document's
// stopwatch, and checked before they are timed.

#include "framework/objects/types.h"
#include "res/resource.h"

class CQuorvexDoc;

struct BenchCommand {
    const char* name;   // as the toolbar's tip says it: "Run Basic", ...
    const char* title;  // what it is, for the reports
    UINT id;
};

// In toolbar order.
inline constexpr BenchCommand kBenchCommands[] = {
    {"Run Basic", "the nested loops of Run Basic", ID_RUN_BASIC},
    {"Run Optimise", "the pointer loop of Run Optimise", ID_RUN_OPTIMISE},
    {"Run Asm", "the byte loop on the carry flag of Run Asm", ID_RUN_ASM},
    {"Run MMX", "the PADDUSB loop of Run MMX", ID_RUN_MMX},
};

// Whether the command's handler makes the saturated sum: from a blank result
// plane on the patterns, and on seeded random planes and a random starting
// result (the patterns are put back afterwards).
bool CommandIsCorrect(CQuorvexDoc& doc, UINT id);
