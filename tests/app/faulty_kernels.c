/* Routines a learner might get wrong, for the benchmark's tests of --kernel:
   one that wraps instead of saturating, one that crashes, one that never ends. */
#include <stddef.h>
#include <stdint.h>

void wrapping_add(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = (uint8_t)(a[i] + b[i]);
}

void crashing_add(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    (void)dst;
    (void)a;
    (void)b;
    (void)n;
    *(volatile uint8_t*)0 = 1;
}

void hanging_add(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    (void)dst;
    (void)a;
    (void)b;
    (void)n;
    for (;;)
        __asm__ volatile("");
}
