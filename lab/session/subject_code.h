#pragma once
// Where the machine code of each subject of the lab is in this process, for
// the lab window's Instructions panel.

#include <string>
#include <vector>

#include "lab/session/commands.h"
#include "lab/session/engine.h"

namespace lab {

// The routine that holds the address, as far as this build can tell.
CodeSpan CodeAt(const void* address);

// The routine that a subject runs: the program's command's (as the program
// gives it), a builtin's build (even one this processor cannot run), for a
// learner's routine its function in its library (userKernels: the --kernel
// requests that loaded it). The copies have no code of their own: the span is
// empty and names the C library's memcpy. "threaded" has none either: it runs
// the builtin its run chose, whose name the run's results keep (`routine`),
// and that is the subject to ask for. An unknown name gives an empty span.
CodeSpan SubjectCode(const ProgramCommands& commands, const std::string& subject,
                     const std::vector<std::string>& userKernels);

// Gives the engine its `code`: SubjectCode with the --kernel requests of the
// last `subjects` asked for.
void AttachSubjectCode(Engine& engine, const ProgramCommands& commands);

}  // namespace lab
