#pragma once
// What the routines of a run add: three planes of one input in shared memory
// (so that a learner's routine, in its own process, adds these very planes),
// the sum they must give, and the program's own place holding the same
// sources; and how a routine is checked and timed on them.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lab/host/shared_region.h"
#include "lab/inputs/inputs.h"
#include "lab/inputs/pictures.h"
#include "lab/kernels/kernel.h"
#include "lab/kernels/verify.h"
#include "lab/report/results.h"
#include "lab/session/commands.h"

namespace lab {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from);

// Three planes of one size, on 64-byte lines, in one region of shared memory.
struct Planes {
    std::size_t n;
    std::shared_ptr<SharedRegion> region;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> dst, a, b;  // within region, which frees them
    // Seeded random bytes in all three. Throws std::bad_alloc when there is no such memory.
    explicit Planes(std::size_t bytes);
    // All three zeros, to be filled by the caller; throws as the other does.
    struct Blank {};
    Planes(std::size_t bytes, Blank);
    // A plane and a line beyond it, so that the next starts on a line too.
    static std::size_t Stride(std::size_t bytes) { return (bytes + 63) / 64 * 64 + 64; }
    std::uint8_t* At(int plane) const { return region->data() + plane * Stride(n); }
    static void Kept(void*) noexcept {}
};

// One input: its planes, the sum they must give, and the program's place
// that holds them as its sources.
struct InputSet {
    std::string name;
    InputInfo info;
    std::unique_ptr<Planes> planes;
    std::vector<std::uint8_t> want;
    std::unique_ptr<CommandPlanes> program;
};

// The input made on a new place of the program's, whose size it takes.
std::unique_ptr<InputSet> MakeInputSet(const InputRequest& request, const ProgramCommands& commands,
                                       std::uint64_t seed, const std::vector<Picture>& pictures);
// The input made by the same rule at width x height, into `planes` (blank,
// of that size), with `program` (a place of the program's of that size) as
// its place, or none: then the program's commands cannot be checked on it.
// The pictures of images must be of that size. Throws std::bad_alloc.
std::unique_ptr<InputSet> MakeInputSetOn(std::unique_ptr<Planes> planes, std::unique_ptr<CommandPlanes> program,
                                         const InputRequest& request, int width, int height, std::uint64_t seed,
                                         const std::vector<Picture>& pictures);

// "pixel 12 of 1048576: 200 + 100 should be 255, got 44", or empty when the plane is the sum.
std::string FirstDifference(const std::uint8_t* got, const InputSet& in);
ChildVerdict Verdict(const std::string& wrong);
KernelResult::Status StatusOf(const ChildVerdict& verdict);
// A routine on the input's own planes, from a blank result.
std::string CheckKernelOn(KernelFn fn, InputSet& in);
// One run of it there, timed on the steady clock.
std::function<double()> TimeKernelOn(KernelFn fn, InputSet& in);
// One call of `run`, timed on the steady clock.
template <typename Run>
std::function<double()> Timed(Run run)
{
    return [run] {
        const auto start = Clock::now();
        run();
        return Seconds(start);
    };
}

}  // namespace lab
