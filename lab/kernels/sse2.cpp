// SSE2 PADDUSB, 16 bytes a step; built with KERNEL_FLAGS.

#include <emmintrin.h>

#include "lab/kernels/builds.h"

namespace lab::builds {

extern const char Sse2Flags[] = KERNEL_FLAGS;

void Sse2(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    std::size_t i = 0;
    // Unaligned loads and stores: on current cores they cost nothing extra
    // when the planes happen to be aligned, and the lab also runs them
    // deliberately off a line.
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(x, y));
    }
    for (; i < n; ++i) {
        const int s = a[i] + b[i];
        dst[i] = static_cast<std::uint8_t>(s > 255 ? 255 : s);
    }
}

}  // namespace lab::builds
