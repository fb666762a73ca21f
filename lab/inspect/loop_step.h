#pragma once
// How far a routine's hot loop moves through the planes each time round, read
// from its machine code: the constant step of the pointers or the index it
// addresses them by. A sum of bytes moves one pixel a byte, so the step in
// bytes is the loop's pixels an iteration.

#include <cstdint>
#include <optional>
#include <string>

#include "lab/inspect/disassembly.h"

namespace lab {

struct LoopStep {
    std::optional<std::int64_t> bytes;  // pixels an iteration; none when the code does not say
    std::string how;                    // "rsi and rdi move 8 bytes", or why there is no step
};

// The rule, in order: the registers the loop addresses memory by that it
// moves by a constant (add, sub, inc, dec, or lea of itself); failing those,
// a register it counts by a constant without addressing by it (a count of
// pixels that an address is computed from); failing that, a counter kept in
// memory, as an unoptimised build keeps it. Steps that disagree (16 on one
// pointer, 32 on another) give none, with both in `how`.
LoopStep StepOf(const Disassembly& d);

}  // namespace lab
