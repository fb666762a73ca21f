/* A right routine that, at its first call, starts a child which sleeps for a
   minute holding everything its parent had open (the socket to the lab, the
   output). The child writes its process id to the file named by
   QUORVEX_TEST_CHILD_FILE, for the test to look for it afterwards. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void saturating_add(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n)
{
    static int forked;
    if (!forked) {
        forked = 1;
        if (fork() == 0) {
            const char* file = getenv("QUORVEX_TEST_CHILD_FILE");
            FILE* f = file ? fopen(file, "w") : NULL;
            if (f) {
                fprintf(f, "%d\n", (int)getpid());
                fclose(f);
            }
            sleep(60);
            _exit(0);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const unsigned sum = (unsigned)a[i] + b[i];
        dst[i] = sum > 255 ? 255 : (uint8_t)sum;
    }
}
