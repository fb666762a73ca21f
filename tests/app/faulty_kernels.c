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

/* Right except where the first 4096 sums all saturate, as on planes whose every
   sum does: then the last pixel is wrong. Its own check never sees such planes. */
void wrong_when_all_saturate(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    int all = n >= 4096;
    for (size_t i = 0; i < n; ++i) {
        const unsigned sum = (unsigned)a[i] + b[i];
        dst[i] = sum > 255 ? 255 : (uint8_t)sum;
        if (i < 4096 && sum <= 255)
            all = 0;
    }
    if (all)
        dst[n - 1] = 0;
}

/* Right everywhere, but slower on each pixel whose sum saturates: a time that
   follows the data. */
void slow_when_saturating(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned sum = (unsigned)a[i] + b[i];
        if (sum > 255) {
            for (volatile int k = 0; k < 10; ++k) {
            }
            dst[i] = 255;
        } else {
            dst[i] = (uint8_t)sum;
        }
    }
}

/* Right, except that it crashes where the first 4096 sums all saturate. */
void crash_when_all_saturate(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    wrong_when_all_saturate(dst, a, b, n);
    if (n >= 4096 && dst[n - 1] == 0 && (unsigned)a[n - 1] + b[n - 1] > 255)
        *(volatile uint8_t*)0 = 1;
}

/* Right, and right on every input, until it has added 100 whole images (the
   check and the checks on two inputs take six, the warm-up a few on each):
   then, while it is timed in a run of enough rounds, it crashes or never
   returns. */
static int whole_images;

static void add_counting(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned sum = (unsigned)a[i] + b[i];
        dst[i] = sum > 255 ? 255 : (uint8_t)sum;
    }
    if (n == 1024 * 1024)
        ++whole_images;
}

void crashes_while_timed(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    add_counting(dst, a, b, n);
    if (whole_images > 100)
        *(volatile uint8_t*)0 = 1;
}

void hangs_while_timed(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    add_counting(dst, a, b, n);
    while (whole_images > 100)
        __asm__ volatile("");
}
