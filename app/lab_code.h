#pragma once
// Where the machine code of each subject of the lab is in this process, for
// the lab window's Instructions panel.

#include <string>
#include <vector>

#include "lab/session/engine.h"

// The routine that a subject runs: the command's kernel (for Run Asm and Run
// MMX the routine that holds the loop), a builtin's build (even one this
// processor cannot run), for "threaded" the builtin the threads run, for a
// learner's routine its function in its library (userKernels: the --kernel
// requests that loaded it). The copies have no code of their own: the span is
// empty and names the C library's memcpy. An unknown name gives an empty span.
lab::CodeSpan LabSubjectCode(const std::string& subject, const std::vector<std::string>& userKernels);

// Gives the engine its `code`: LabSubjectCode with the --kernel requests of
// the last `subjects` asked for.
void AttachLabCode(lab::Engine& engine);
