#pragma once
// Where the machine code of each of the four Run commands is in this
// process, for the lab window's Instructions panel.

#include <string>

#include "lab/session/engine.h"

// The routine the command runs: its kernel, and for Run Asm and Run MMX the
// routine that holds the loop, from the loop's own label. An unknown name
// gives an empty span.
lab::CodeSpan CommandCode(const std::string& command);
