/* Libraries that go wrong before their routine is ever called, built once for
   each HOSTILE_* below: their constructor crashes, calls exit(0), never
   returns, or prints. The routine itself is right (and, in the printing one,
   prints on every call too). */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* Where a store faults, read at run time so that the compiler cannot know. */
uint8_t* volatile nowhere;

__attribute__((constructor)) static void on_load(void)
{
#if defined(HOSTILE_CRASHES)
    *nowhere = 1;
#elif defined(HOSTILE_EXITS)
    exit(0);
#elif defined(HOSTILE_HANGS)
    for (;;)
        __asm__ volatile("");
#elif defined(HOSTILE_PRINTS)
    printf("{\"hello\": \"from the constructor\"\n");
    fprintf(stderr, "a word on standard error\n");
#endif
}

void saturating_add(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
#if defined(HOSTILE_PRINTS)
    printf("adding %zu bytes]\n", n);
#endif
    for (size_t i = 0; i < n; ++i) {
        const unsigned sum = (unsigned)a[i] + b[i];
        dst[i] = sum > 255 ? 255 : (uint8_t)sum;
    }
}
