// What a run's explanation is given for each kernel: its medians on the
// inputs it was right on, its loop's step, the copy of its threads scaled to
// its bytes, the model's word; and the machine's clock, penalty and throughput.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lab/session/explain.h"
#include "lab/session/subject_names.h"

namespace {

using lab::KernelResult;

// Serves both as a byte count and as a pixel count: a plane here is 1024 by 1024 at one byte a
// pixel, so it matches the width and height set in FourRows.
constexpr double kPlane = 1024.0 * 1024.0;

KernelResult Kernel(const std::string& name, KernelResult::Kind kind, double planes, double median, int threads = 1)
{
    KernelResult k;
    k.name = name;
    k.kind = kind;
    k.threads = threads;
    // Traffic is given in planes, so a row of 3 set against a copy of 2 has its bound scaled by
    // 3/2.
    k.bytesMoved = planes * kPlane;
    k.timing.summary.median = median;
    return k;
}

// The tests reach these rows by position: 0 the MMX command, 1 the threads, 2 the copy of one
// thread, 3 the copy of six. A row added or moved here changes what they index.
lab::LabResults FourRows()
{
    lab::LabResults r;
    r.width = r.height = 1024;
    r.inputs = {{"patterns", ""}, {"random", ""}};
    r.kernels = {Kernel("Run MMX", KernelResult::Kind::command, 3, 1e-4),
                 Kernel("threaded", KernelResult::Kind::threaded, 3, 2e-5, 6),
                 Kernel(lab::kFloorName, KernelResult::Kind::floor, 2, 3e-5),
                 Kernel(lab::kThreadedFloorName, KernelResult::Kind::floor, 2, 1.3e-5, 6)};
    KernelResult& mmx = r.kernels[0];
    mmx.inputs = {{"patterns", true, "", {}, std::nullopt}, {"random", true, "", {}, std::nullopt}};
    // The two input medians lie either side of the row's own 1e-4, so a figure taken from the
    // wrong place shows.
    mmx.inputs[0].timing.summary.median = 0.93e-4;
    mmx.inputs[1].timing.summary.median = 1.07e-4;
    return r;
}

// movq mm0,[rsi]; paddusb mm0,[rdi]; movq [rdi],mm0; add rsi,8; add rdi,8; dec rdx; jne; ret
const std::vector<std::uint8_t> kMmxLoop = {0x0f, 0x6f, 0x06, 0x0f, 0xdc, 0x07, 0x0f, 0x7f, 0x07, 0x48, 0x83, 0xc6,
                                            0x08, 0x48, 0x83, 0xc7, 0x08, 0x48, 0xff, 0xca, 0x75, 0xea, 0xc3};

// Follows one decoded loop through ModelOf and WhyKernelOf, then changes the rows in place, so
// each later step relies on the edits before it.
TEST(Explain, AKernelIsGivenItsInputsStepMemoryBoundAndModel)
{
    lab::LabResults r = FourRows();
    r.kernels[0].inputs[1].correct = false;  // wrong on random: not among its times
    lab::SubjectLoop loop;
    loop.code = lab::Disassemble(kMmxLoop.data(), kMmxLoop.size());
    int asked = 0;
    const lab::LoopModelFn model = [&asked](const lab::Disassembly& d) {
        ++asked;
        lab::WhyModel m;
        m.processor = "znver4";
        m.cyclesPerIteration = 1.75;
        // The limit carries the loop's length back out. The indices are inclusive, hence the + 1:
        // from the first movq to the jne is 7 instructions, and the ret stays outside.
        m.limit = d.loop ? std::to_string(d.loop->last - d.loop->first + 1) + " instructions" : "none";
        return m;
    };
    const lab::WhyKernel w = lab::WhyKernelOf(r, r.kernels[0], loop, lab::ModelOf(loop, model));
    EXPECT_EQ(w.pixels, kPlane);
    ASSERT_EQ(w.inputs.size(), 1u);
    EXPECT_EQ(w.inputs[0].name, "patterns");
    EXPECT_EQ(w.inputs[0].medianSeconds, 0.93e-4);
    // Both pointers advance 8 bytes a turn, which is 8 pixels of one byte.
    EXPECT_EQ(w.pixelsPerIteration, 8.0);
    ASSERT_TRUE(w.memoryBoundSeconds);
    EXPECT_DOUBLE_EQ(*w.memoryBoundSeconds, 3e-5 * 1.5) << "the copy of one thread, from two planes to three";

    // A copy timed on the inputs is taken on its quickest, as the kernel is.
    KernelResult& copy = r.kernels[2];
    copy.inputs = {{"patterns", true, "", {}, std::nullopt}, {"random", true, "", {}, std::nullopt}};
    copy.inputs[0].timing.summary.median = 3.3e-5;
    copy.inputs[1].timing.summary.median = 2.9e-5;
    // The quickest copy is the one on random, 2.9e-5, though the kernel itself was wrong there:
    // the bound is 4.35e-5. The model found earlier is passed again, so the model function is not
    // called for this.
    EXPECT_DOUBLE_EQ(*lab::WhyKernelOf(r, r.kernels[0], loop, w.model).memoryBoundSeconds, 2.9e-5 * 1.5);
    // Checked before the threaded row below, whose ModelOf is handed the same counting function.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.model.limit, "7 instructions") << "the model is given the loop";
    EXPECT_EQ(w.model.cyclesPerIteration, 1.75);

    // The threads against the copy of as many threads; one input alone is the run's.
    r.kernels[1].inputs.clear();
    const lab::WhyKernel threads = lab::WhyKernelOf(r, r.kernels[1], loop, lab::ModelOf(loop, model));
    EXPECT_EQ(threads.threads, 6);
    ASSERT_EQ(threads.inputs.size(), 1u);
    // With no inputs of its own the row takes the name of the run's first input, and its overall
    // median as the time.
    EXPECT_EQ(threads.inputs[0].name, "patterns");
    EXPECT_EQ(threads.inputs[0].medianSeconds, 2e-5);
    ASSERT_TRUE(threads.memoryBoundSeconds);
    // 1.95e-5, from the copy of six threads; the copy of one thread would have given 4.35e-5.
    EXPECT_DOUBLE_EQ(*threads.memoryBoundSeconds, 1.3e-5 * 1.5);
}

TEST(Explain, WhatIsMissingIsSaidNotGuessed)
{
    lab::LabResults r = FourRows();
    // The copy of six threads stays in the run and moves to index 2, yet it must not stand in for
    // the missing one when a kernel of one thread is bounded.
    r.kernels.erase(r.kernels.begin() + 2);  // no copy of one thread
    lab::SubjectLoop memcpy;
    // A subject without a loop carries the reason in place of code, and that text ends up in the
    // message expected below.
    memcpy.none = "memcpy of the C library";
    bool asked = false;
    const lab::LoopModelFn model = [&asked](const lab::Disassembly&) {
        asked = true;
        return lab::WhyModel{};
    };
    const lab::WhyKernel w = lab::WhyKernelOf(r, r.kernels[0], memcpy, lab::ModelOf(memcpy, model));
    EXPECT_FALSE(w.pixelsPerIteration);
    EXPECT_EQ(w.noStepWhy, "no loop of its own to read: memcpy of the C library");
    EXPECT_EQ(w.model.failed, w.noStepWhy) << "nor a model";
    EXPECT_FALSE(asked) << "no model of code that is not there";
    EXPECT_FALSE(w.memoryBoundSeconds);
    EXPECT_EQ(w.noMemoryBoundWhy, "the run did not time copy");

    // Code without a loop: a step's reason, and the model not asked.
    const std::vector<std::uint8_t> straight = {0x48, 0x85, 0xc9, 0x74, 0x03, 0x48, 0xff, 0xc0, 0xc3};
    // The only jump in these bytes is a je that goes forward, over the inc to the ret. A jump
    // alone must not be taken for a loop; one has to go back.
    lab::SubjectLoop noLoop;
    noLoop.code = lab::Disassemble(straight.data(), straight.size());
    const lab::WhyKernel none = lab::WhyKernelOf(r, r.kernels[0], noLoop, lab::ModelOf(noLoop, model));
    EXPECT_EQ(none.noStepWhy, "no loop in this routine");
    EXPECT_EQ(none.model.failed, "no loop in its code");
    // The flag is shared with the memcpy case above, so this covers both calls of ModelOf.
    EXPECT_FALSE(asked);
}

TEST(Explain, TheMachineIsTheRunsClockPenaltyAndThroughput)
{
    lab::MachineState m;
    m.clockMHzBefore = 3000;
    m.clockMHzAfter = 3300;
    m.mispredictPenalty = 17.5;
    m.mispredictHow = "17.5 cycles a miss: ...";
    m.throughputBefore = 5.0;
    m.throughputAfter = 4.5;
    lab::WhyMachine w = lab::WhyMachineOf(m);
    // The mean of the two readings, 3000 and 3300.
    EXPECT_EQ(w.clockMHz, 3150);
    EXPECT_EQ(w.penaltyCycles, 17.5);
    EXPECT_EQ(w.penaltyHow, "17.5 cycles a miss: ...");
    EXPECT_EQ(w.throughputBefore, 5.0);
    EXPECT_EQ(w.throughputAfter, 4.5);

    // Zero stands for a reading that was not taken. Averaging it in would give 1500 MHz rather
    // than the 3000 expected below.
    m.clockMHzAfter = 0;
    m.mispredictPenalty = 0;
    m.mispredictHow.clear();
    m.throughputBefore = 0;
    w = lab::WhyMachineOf(m);
    EXPECT_EQ(w.clockMHz, 3000) << "the one clock taken";
    EXPECT_FALSE(w.penaltyCycles);
    EXPECT_EQ(w.penaltyHow, "the penalty was not measured");
    EXPECT_FALSE(w.throughputBefore);
}

}  // namespace

namespace {

// Each share's mispredictions a pixel: its cycles above the kernel's quickest
// share at the run's penalty; none without one.
TEST(Explain, TheSaturationSweepsMispredictionsAreItsExtraCyclesOverThePenalty)
{
    const auto point = [](const char* kernel, int percent, double median) {
        lab::SaturationPoint p;
        p.kernel = kernel;
        p.percent = percent;
        p.summary.median = median;
        return p;
    };
    // The quickest share differs by kernel: 0 percent for Run Asm, 50 for avx2. The baseline must
    // therefore be each kernel's own minimum, not its first point.
    std::vector<lab::SaturationPoint> points = {point("Run Asm", 0, 0.8e-3), point("Run Asm", 50, 3.9e-3),
                                                point("Run Asm", 100, 0.85e-3), point("avx2", 0, 4.1e-5),
                                                point("avx2", 50, 4.0e-5)};
    lab::MachineState m;
    m.clockMHzBefore = 2900;
    m.clockMHzAfter = 3100;
    m.mispredictPenalty = 20;
    lab::EstimateMispredictions(points, kPlane, m);
    // Turns a second of the whole plane into cycles a pixel, at the mean clock of 3000 MHz: about
    // 2861.
    const double cyclesPerSecondPixel = 3000e6 / kPlane;
    const double expected[] = {0, 3.1e-3 * cyclesPerSecondPixel / 20, 0.05e-3 * cyclesPerSecondPixel / 20,
                               0.1e-5 * cyclesPerSecondPixel / 20, 0};
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The quickest share must hold a zero, not be empty: empty is kept for a penalty that is
        // unknown.
        ASSERT_TRUE(points[i].mispredictedPerPixel) << i;
        EXPECT_NEAR(*points[i].mispredictedPerPixel, expected[i], 1e-12) << i;
    }
    // 3.9e-3 less 0.8e-3 is 3.1e-3 s, about 8.87 cycles a pixel, and over a penalty of 20 that is
    // 0.4435.
    EXPECT_NEAR(*points[1].mispredictedPerPixel, 0.4435, 1e-4) << "half the branches of a loop that branches each pixel";

    std::vector<lab::SaturationPoint> unmeasured = {point("Run Asm", 0, 0.8e-3), point("Run Asm", 50, 3.9e-3)};
    // The clocks are still set, so the missing penalty alone must leave the estimate empty rather
    // than divide by zero.
    m.mispredictPenalty = 0;
    lab::EstimateMispredictions(unmeasured, kPlane, m);
    EXPECT_FALSE(unmeasured[1].mispredictedPerPixel);
}

}  // namespace
