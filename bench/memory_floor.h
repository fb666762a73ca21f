#pragma once
// What the machine can do at best for the operation: one pass that reads two
// planes and writes one, with the widest unsigned saturating vector add.

#include <cstddef>

#include "framework/objects/types.h"

// dest[i] = min(255, a[i] + b[i]) with 16-byte SSE2 vectors.
void AddSaturateSse2(BYTE* dest, const BYTE* a, const BYTE* b, std::size_t n);
// The same with 32-byte AVX2 vectors; only where HasAvx2() says so.
void AddSaturateAvx2(BYTE* dest, const BYTE* a, const BYTE* b, std::size_t n);
bool HasAvx2();
