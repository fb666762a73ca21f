#pragma once
// Memory the program no longer uses goes back to the system, not only to the
// allocator: closed documents leave the process as small as before. Not for
// program code.

namespace framework {

// From now on large blocks (a document's planes, a window's pixels) are
// mapped for themselves and unmapped when freed. Left to itself glibc raises
// this threshold once the first such block is freed, and from then on takes
// them from its heap, which it keeps.
void MapLargeBlocks();

// The allocator's free pages go back to the system: called once a document,
// with its windows, has gone.
void ReturnFreePages();

}  // namespace framework
