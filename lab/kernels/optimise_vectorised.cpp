// The Optimise loop over three planes that the compiler is told do not
// overlap (__restrict), built at -O3 for the baseline x86-64 (SSE2 only), so
// that GCC vectorises it by itself. objdump -d of this file's object (GCC 12)
// shows the main loop 16 bytes a step: two MOVDQU loads, the bytes widened
// to words (PUNPCKLBW/PUNPCKHBW), PADDW, the clamp as PSUBUSW, PCMPEQW and
// masks, PACKUSWB back to bytes, one MOVUPS store; a scalar loop for the
// tail. GCC does not see the clamped sum as PADDUSB, hence the widening.

#include "lab/kernels/builds.h"

namespace lab::builds {

extern const char OptimiseVectorisedFlags[] = KERNEL_FLAGS;

void OptimiseVectorised(std::uint8_t* __restrict dst, const std::uint8_t* __restrict a,
                        const std::uint8_t* __restrict b, std::size_t n)
{
    std::uint8_t* __restrict d = dst;
    const std::uint8_t* __restrict p = b;
    const std::uint8_t* __restrict q = a;
    const std::uint8_t* const end = b + n;
    while (p < end) {
        int s = *q + *p;
        if (s > 255)
            s = 255;
        *d = static_cast<std::uint8_t>(s);
        ++p;
        ++q;
        ++d;
    }
}

}  // namespace lab::builds
