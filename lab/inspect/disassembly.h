#pragma once
// A routine's machine code decoded at run time (Capstone), and the loop a
// learner looks for in it: where it starts and where that is in its 64-byte
// line, since the place of a loop in a line alone can change its time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lab {

inline constexpr int kCodeLineBytes = 64;

struct Instruction {
    std::uint64_t address = 0;  // where it is in this process
    std::size_t size = 0;       // bytes
    std::string bytes;          // "0f b6 07"
    std::string mnemonic;       // "movzx"; ".byte" for a byte that is no instruction
    std::string operands;       // "eax, byte ptr [rdi]"
};

// The hot loop: instructions [first, last] of the listing, last being the
// backward jump to first.
struct HotLoop {
    std::size_t first = 0, last = 0;
    std::uint64_t start = 0;  // the address of its first instruction
    int lineOffset = 0;       // start % 64
};

struct Disassembly {
    std::vector<Instruction> instructions;
    std::optional<HotLoop> loop;  // none when the routine has no loop
    // Bytes listed as ".byte": an instruction this Capstone does not know
    // (Debian 12's 4.0 lacks some of AVX-512), after which the next few may
    // be misread until the decoder falls in step again.
    std::size_t undecoded = 0;
    std::string error;            // why nothing could be decoded; empty when it could
};

// Decodes `size` bytes at `code` as this processor's instructions, at their
// own addresses; a byte that starts no instruction is listed as ".byte" and
// skipped. The hot loop is chosen by one rule: of the innermost loops (a
// jump back to an address within the routine, with no other such loop inside
// it), the one with no call inside, then the one working on the widest vector
// registers (zmm, ymm, xmm, then MMX), then the first in address order.
Disassembly Disassemble(const void* code, std::size_t size);
// The same for a copy of code that runs at `address` elsewhere (in another
// process): listed at the addresses it has there.
Disassembly Disassemble(const void* code, std::size_t size, std::uint64_t address);

// One line an instruction: a mark for the loop's lines ("> "), the address,
// its offset in its 64-byte line, the bytes, the instruction.
std::string FormatListing(const Disassembly& d);

// Where the loop is, for a reader: "loop at 0x401000, offset 0 in its 64-byte
// line (starts a line)", or why there is none.
std::string DescribeLoop(const Disassembly& d);

}  // namespace lab
