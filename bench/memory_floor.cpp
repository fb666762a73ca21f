/*
 * Adds two byte planes with saturation, a whole vector at a time through unaligned loads and
 * stores, then leaves the remainder to a scalar loop.
 */
#include "memory_floor.h"

#include <algorithm>
#include <immintrin.h>

namespace {
void Tail(BYTE* dest, const BYTE* a, const BYTE* b, std::size_t from, std::size_t n)
{
    // The sum is an int, so 200 + 100 clamps to 255 instead of wrapping to 44.
    for (std::size_t i = from; i < n; ++i)
        dest[i] = static_cast<BYTE>(std::min(255, a[i] + b[i]));
}
}  // namespace

void AddSaturateSse2(BYTE* dest, const BYTE* a, const BYTE* b, std::size_t n)
{
    std::size_t i = 0;
    // With n = 37 this stops at i = 32, leaving five bytes to Tail.
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_adds_epu8(x, y));
    }
    Tail(dest, a, b, i, n);
}

// The attribute enables AVX2 code for this function alone.
__attribute__((target("avx2"))) void AddSaturateAvx2(BYTE* dest, const BYTE* a, const BYTE* b, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), _mm256_adds_epu8(x, y));
    }
    Tail(dest, a, b, i, n);
}

bool HasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
