/*
 * Builds 16-bit and 32-bit values byte by byte, so the result doesn't depend on the host's byte
 * order.
 */
#pragma once
// Reading the little-endian fields of stored files.

#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/objects/types.h"

inline WORD Word(std::span<const BYTE> bytes, std::size_t at)
{
    return static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
}

inline DWORD Dword(std::span<const BYTE> bytes, std::size_t at)
{
    // Low word first: bytes 40, 0, 0, 0 give 40.
    return Word(bytes, at) | (static_cast<DWORD>(Word(bytes, at + 2)) << 16);
}

inline std::int32_t Long(std::span<const BYTE> bytes, std::size_t at)
{
    return static_cast<std::int32_t>(Dword(bytes, at));
}
