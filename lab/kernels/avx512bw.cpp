// AVX-512BW VPADDUSB, 64 bytes a step, the tail under a mask; built with
// KERNEL_FLAGS, called only when CPUID and XGETBV say the processor and the
// system have AVX-512BW.

#include <immintrin.h>

#include "lab/kernels/builds.h"

namespace lab::builds {

extern const char Avx512bwFlags[] = KERNEL_FLAGS;

void Avx512bw(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(a + i);
        const __m512i y = _mm512_loadu_si512(b + i);
        _mm512_storeu_si512(dst + i, _mm512_adds_epu8(x, y));
    }
    if (i < n) {
        // A masked load and store touch only the bytes left, so no byte past n.
        const __mmask64 m = (1ull << (n - i)) - 1;  // n - i < 64 here
        const __m512i x = _mm512_maskz_loadu_epi8(m, a + i);
        const __m512i y = _mm512_maskz_loadu_epi8(m, b + i);
        _mm512_mask_storeu_epi8(dst + i, m, _mm512_adds_epu8(x, y));
    }
    _mm256_zeroupper();
}

}  // namespace lab::builds
