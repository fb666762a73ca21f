#pragma once
// The end of a program that writes to standard output: what it printed must
// have arrived, or it says so and fails, as other command-line programs do.

#include <string_view>

namespace framework {

// Writes `text` to standard output. A write that fails there (a full disk,
// a closed pipe) is remembered with its reason for CloseStandardOutput, which
// could no longer tell it once the buffer has been emptied in the middle.
void PutStandardOutput(std::string_view text);

// Flushes and closes standard output. Returns `status` when everything that
// was written arrived; otherwise prints "quorvex: write error: <reason>" on
// standard error and returns 1. A standard output that was closed from the
// start is an error only when something was written to it.
int CloseStandardOutput(int status);

}  // namespace framework
