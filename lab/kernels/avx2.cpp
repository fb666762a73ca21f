// AVX2 VPADDUSB, 32 bytes a step; built with KERNEL_FLAGS, called only when
// CPUID and XGETBV say the processor and the system have AVX2.

#include <immintrin.h>

#include "lab/kernels/builds.h"

namespace lab::builds {

extern const char Avx2Flags[] = KERNEL_FLAGS;

void Avx2(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    std::size_t i = 0;
    // Two vectors a step, so that the loop's own instructions do not limit it.
    for (; i + 64 <= n; i += 64) {
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 32));
        const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_adds_epu8(x0, y0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), _mm256_adds_epu8(x1, y1));
    }
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_adds_epu8(x, y));
    }
    for (; i < n; ++i) {
        const int s = a[i] + b[i];
        dst[i] = static_cast<std::uint8_t>(s > 255 ? 255 : s);
    }
    _mm256_zeroupper();  // no penalty for SSE code the caller runs next
}

}  // namespace lab::builds
