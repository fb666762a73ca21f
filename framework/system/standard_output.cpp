#include "framework/system/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdio_ext.h>

namespace framework {

namespace {

int g_writeError = 0;  // the reason of the first write to standard output that failed

}  // namespace

void PutStandardOutput(std::string_view text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && g_writeError == 0)
        g_writeError = errno;
}

int CloseStandardOutput(int status)
{
    // A write that failed while the buffer was emptied early leaves its mark
    // in ferror; the rest shows when the last of the buffer is written out.
    const bool pending = __fpending(stdout) != 0;
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stdout) != 0;
    const int error = errno != 0 ? errno : g_writeError;
    // Closed before the program started, with nothing written: nothing lost.
    if (!failedBefore && (!closeFailed || (!pending && error == EBADF)))
        return status;
    if (error != 0)
        std::fprintf(stderr, "quorvex: write error: %s\n", std::strerror(error));
    else
        std::fputs("quorvex: write error\n", stderr);
    return 1;
}

}  // namespace framework
