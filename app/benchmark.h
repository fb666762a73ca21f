#pragma once
// The program's four Run commands as the benchmark times them: through a
// document's own command handlers, each run timed by the document's
// stopwatch, and checked before they are timed.

#include "framework/objects/types.h"
#include "lab/session/commands.h"
#include "res/resource.h"

class CQuorvexDoc;
struct CRuntimeClass;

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

// The four commands as the lab is given them, each input's planes in a
// document of this class (CQuorvexDoc or one derived from it), made as the
// document template makes documents: through the class record. Throws
// lab::LabFailure for a class that is not a CQuorvexDoc.
lab::ProgramCommands BenchCommands(const CRuntimeClass* documentClass);
