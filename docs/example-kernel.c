/* A routine of your own for `quorvex --bench --kernel ./example-kernel.so`:
 * the saturated sum of two planes as a plain loop. Build it with
 *
 *   gcc -O2 -shared -fPIC -o example-kernel.so docs/example-kernel.c
 *
 * The lab checks it against its own sum before it times it. */
#include <stddef.h>
#include <stdint.h>

void saturating_add(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        unsigned s = (unsigned)a[i] + b[i];
        dst[i] = (uint8_t)(s > 255 ? 255 : s);
    }
}
