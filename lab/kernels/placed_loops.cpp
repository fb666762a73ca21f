#include "lab/kernels/placed_loops.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "core/processor_loops.h"

namespace {

// The padding that puts the loop's first instruction Offset bytes after a
// line is long NOPs, run once per call, as is the LEA that finds the start.
// One template a loop, made for each offset 0..63 below: the assembler's
// .p2align and .nops place each copy.

template <int Offset>
void ByteLoop(std::uint8_t* d, const std::uint8_t* s, std::uintptr_t n, const void** start)
{
    const void* first;
    asm volatile(
        "lea 1f(%%rip), %[first]\n\t"
        ".p2align 6\n\t"
        ".nops %c[offset]\n"
        QUORVEX_BYTE_LOOP
        : [s] "+r"(s), [d] "+r"(d), [n] "+r"(n), [first] "=&r"(first)
        : [offset] "i"(Offset)
        : "al", "memory", "cc");
    if (start)
        *start = first;
}

template <int Offset>
void MmxLoop(std::uint8_t* d, const std::uint8_t* s, std::uintptr_t n, const void** start)
{
    std::uintptr_t k = n >> 3;
    const void* first;
    asm volatile(
        "lea 1f(%%rip), %[first]\n\t"
        ".p2align 6\n\t"
        ".nops %c[offset]\n"
        QUORVEX_MMX_LOOP
        : [s] "+r"(s), [d] "+r"(d), [n] "+r"(k), [first] "=&r"(first)
        : [offset] "i"(Offset)
        : "mm0", "mm1", "memory", "cc");
    if (start)
        *start = first;
}

template <std::size_t... I>
constexpr std::array<PlacedLoop, sizeof...(I)> ByteLoops(std::index_sequence<I...>)
{
    return {&ByteLoop<static_cast<int>(I)>...};
}

template <std::size_t... I>
constexpr std::array<PlacedLoop, sizeof...(I)> MmxLoops(std::index_sequence<I...>)
{
    return {&MmxLoop<static_cast<int>(I)>...};
}

constexpr auto kIndices = std::make_index_sequence<kLineBytes>();
constexpr auto kByteLoops = ByteLoops(kIndices);
constexpr auto kMmxLoops = MmxLoops(kIndices);

}  // namespace

PlacedLoop LoopAt(LoopKind kind, int offset)
{
    if (offset < 0 || offset >= kLineBytes)
        std::abort();  // a caller asked for a placement that is not built
    return kind == LoopKind::Byte ? kByteLoops[offset] : kMmxLoops[offset];
}

int LineOffsetOf(PlacedLoop loop)
{
    std::uint8_t dest[8] = {}, src[8] = {};
    const void* first = nullptr;
    loop(dest, src, sizeof dest, &first);
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(first) % 64);
}
