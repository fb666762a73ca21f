#pragma once
// The byte loop of AddSaturateAsm and the MMX loop of AddSaturateMmx, the same
// instructions, built here so that each starts a chosen number of bytes after
// a 64-byte line: a yardstick for the program's routines, and a way to show
// what the placement of a loop alone does to its time.

#include <cstdint>

enum class LoopKind {
    Byte,  // MOVB, ADDB, JNC, MOVB $0xFF, MOVB, INC, INC, DEC, JNZ per byte
    Mmx,   // MOVQ, MOVQ, PADDUSB, MOVQ, ADD, ADD, DEC, JNZ per 8 bytes, EMMS once
};

// The loops are built at every offset 0..63 from a 64-byte line; these are
// the few that the alignment bench compares.
inline constexpr int kLoopOffsets[] = {0, 16, 32, 48, 56, 63};
inline constexpr int kLineBytes = 64;

// pDest[i] = min(255, pDest[i] + pSrc[i]) for n bytes: n > 0, and for the MMX
// loop a multiple of 8. Where start is not null it gets the address of the
// loop's first instruction.
using PlacedLoop = void (*)(std::uint8_t* pDest, const std::uint8_t* pSrc, std::uintptr_t n, const void** start);

// The loop of that kind starting `offset` bytes after a line, 0 <= offset < 64.
PlacedLoop LoopAt(LoopKind kind, int offset);

// Where the loop's first instruction lies in its 64-byte line, found by
// running it once on a few bytes of its own.
int LineOffsetOf(PlacedLoop loop);
