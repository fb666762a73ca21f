#pragma once
// The extent of a function found from the call-frame table that the unwinder
// uses (.eh_frame_hdr and .eh_frame), which a stripped program keeps: every
// function compiled with call-frame information has one entry giving its
// first byte and its length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace lab {

// Memory it is safe to read: the loaded segments of one object.
struct MemoryRange {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;  // one past the last byte
};

struct CodeRange {
    std::uintptr_t start = 0;
    std::size_t size = 0;
};

// The function holding `address` by the table whose header (the
// PT_GNU_EH_FRAME segment) is at `header`; nothing when no entry covers it or
// the table uses an encoding not read here. Reads nothing outside `readable`.
std::optional<CodeRange> CallFrameRangeAt(std::uintptr_t header, std::uintptr_t address,
                                          const std::vector<MemoryRange>& readable);

}  // namespace lab
