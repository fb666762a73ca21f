// The sweep's roofs from planted results: each kernel's compute roof is its
// sweep's bytes a pixel times the run's clock over the model's predicted
// cycles a pixel, and only where there is a prediction; the copies' curves
// are the memory roof.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lab/report/roofs.h"

namespace {

lab::KernelResult Kernel(const std::string& name, lab::KernelResult::Kind kind, std::optional<double> predicted,
                         int threads = 1)
{
    lab::KernelResult k;
    k.name = name;
    k.kind = kind;
    k.threads = threads;
    if (predicted) {
        k.why.emplace();
        k.why->predictedCyclesPerPixel = *predicted > 0 ? predicted : std::nullopt;
    }
    return k;
}

lab::LabResults Swept(double before, double after)
{
    using Kind = lab::KernelResult::Kind;
    lab::LabResults r;
    r.machine.clockMHzBefore = before;
    r.machine.clockMHzAfter = after;
    r.kernels = {
        Kernel("sse2", Kind::builtin, 0.6875),
        Kernel("Run Asm", Kind::command, 0),  // explained, but the model gave no figure
        Kernel("avx2", Kind::builtin, 0.4375),
        Kernel("Run MMX", Kind::command, std::nullopt),  // not explained
        Kernel("avx512bw", Kind::builtin, 0.3125),       // predicted, but not swept
        Kernel("copy", Kind::floor, std::nullopt),
        Kernel("copy-threads", Kind::floor, std::nullopt, 6),
    };
    // avx2 first, at two sizes and inputs: a roof a kernel, in the sweep's order.
    for (const char* kernel : {"avx2", "Run Asm", "sse2", "Run MMX", "copy", "copy-threads"})
        for (int side : {64, 512})
            for (const char* input : {"patterns", "random"}) {
                lab::SweepPoint p;
                p.kernel = kernel;
                p.input = input;
                p.side = side;
                p.bytes = (std::string(kernel).starts_with("copy") ? 2.0 : 3.0) * side * side;
                r.sweep.push_back(p);
            }
    return r;
}

TEST(Roofs, EachPredictedKernelsComputeRoofIsItsBytesAtTheClockOverItsPredictedCycles)
{
    const struct Case {
        const char* what;
        double before, after;
        double clockMHz;  // the run's: the mean, or the one taken
    } cases[] = {{"both clocks", 2871.5, 3044.25, 2957.875}, {"after only", 0, 3044.25, 3044.25}, {"none", 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<lab::ComputeRoof> roofs = lab::ComputeRoofs(Swept(c.before, c.after));
        if (c.clockMHz == 0) {
            EXPECT_TRUE(roofs.empty()) << "no roof without a clock";
            continue;
        }
        const struct {
            const char* kernel;
            double predicted;
        } expected[] = {{"avx2", 0.4375}, {"sse2", 0.6875}};
        ASSERT_EQ(roofs.size(), std::size(expected)) << "none without a prediction, nor for a kernel not swept";
        for (std::size_t i = 0; i < roofs.size(); ++i) {
            EXPECT_EQ(roofs[i].kernel, expected[i].kernel);
            EXPECT_DOUBLE_EQ(roofs[i].bytesPerPixel, 3);
            EXPECT_DOUBLE_EQ(roofs[i].clockMHz, c.clockMHz);
            EXPECT_DOUBLE_EQ(roofs[i].predictedCyclesPerPixel, expected[i].predicted);
            EXPECT_NEAR(roofs[i].gigabytesPerSecond, 3 * c.clockMHz * 1e6 / expected[i].predicted / 1e9, 1e-12);
        }
    }
}

TEST(Roofs, TheCopiesCurvesAreTheMemoryRoof)
{
    const lab::LabResults r = Swept(2871.5, 3044.25);
    EXPECT_EQ(lab::MemoryRoofOf(r, "copy"), "the memory roof");
    EXPECT_EQ(lab::MemoryRoofOf(r, "copy-threads"), "the threads' memory roof");
    for (const char* other : {"avx2", "Run MMX", "nowhere"})
        EXPECT_EQ(lab::MemoryRoofOf(r, other), "") << other;
}

}  // namespace
