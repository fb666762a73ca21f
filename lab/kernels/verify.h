#pragma once
// Checks a routine against the plain sum before it is ever timed.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lab/kernels/kernel.h"

namespace lab {

// The first pixel where a routine's result differs from min(255, a + b).
struct Mismatch {
    std::size_t size = 0;   // the element count of the planes it was given
    std::size_t index = 0;  // the first differing pixel
    std::uint8_t a = 0, b = 0, expected = 0, got = 0;
    // 0 for a pixel of the plane; for a guard byte that was written, -k for
    // the k-th byte before the plane, +k for the k-th past its end (index n + k - 1).
    int guard = 0;
    // 'a' or 'b' when the routine changed that input plane (index the first
    // changed pixel, expected what it held, got what it holds); 0 otherwise.
    char input = 0;
};

// "pixel 1234 of 4099: 200 + 100 should be 255, got 44"
std::string Describe(const Mismatch& m);

// Runs fn on every pair of byte values and on seeded random planes of many
// sizes (0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 4099, 1024 x 1024,
// and planes that start off a 64-byte line), with guard bytes around dst that
// must stay untouched and dst filled first with noise unlike the sum at every
// pixel, so that any byte left unwritten shows. The first difference, or
// nothing when it is right.
std::optional<Mismatch> VerifyKernel(KernelFn fn);

// Where a check puts its planes and how it calls the routine: in this
// process, or in the routine's own (lab/host).
struct CheckSite {
    // Three buffers of `bytes` each, each on a 64-byte line, that the routine
    // reaches; good until the next call of `buffers`.
    std::function<std::array<std::uint8_t*, 3>(std::size_t bytes)> buffers;
    // One call of the routine on planes within them; false when it did not
    // come back (its process crashed or hung), which ends the check.
    std::function<bool(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)> call;
};
// VerifyKernel through a site: the same planes, the same guards, judged
// here. Nothing also when a call did not come back; then *stopped is set.
std::optional<Mismatch> VerifyAt(const CheckSite& site, bool* stopped);
// The most `bytes` VerifyAt asks `buffers` for.
std::size_t VerifyBufferBytes();

// The same, in a child process (fork), so that a routine that crashes or
// hangs cannot take the lab down with it.
struct ChildVerdict {
    enum class Kind { correct, wrong, crashed, hung } kind = Kind::correct;
    std::string detail;  // for wrong: Describe(mismatch); for crashed: the signal ("SIGSEGV"); for hung: the limit
};
ChildVerdict VerifyInChild(KernelFn fn, std::chrono::milliseconds limit);

// Any check so, in a child: `check` returns what is wrong, or empty when right.
ChildVerdict CheckInChild(const std::function<std::string()>& check, std::chrono::milliseconds limit);

}  // namespace lab
