/*
 * Builds made-up results of a run and compares two sets of results field by field. FullResults
 * joins a machine, kernels and sweeps; ExplainedResults starts from it, adds a kernel and replaces
 * or adds explanations. Each uses a generator with a fixed seed, which the calls of TimedKernel
 * share, so their order is part of the result: a call added or moved changes the samples drawn
 * after it. SameResults walks the structures through the SAME macro and the Same functions, and
 * stops at the first difference with its place in `why`.
 */
#include "lab/report/sample_results.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace lab_sample {

using namespace lab;

// Draws n samples around `median`, each multiplied by a log-normal factor that strays about 3%,
// then takes the summary and the rates from those samples. The summary's median is therefore near
// the one asked for, not equal to it. n has to be at least 1, as the rates divide by that median.
KernelResult TimedKernel(const std::string& name, double median, int n, std::mt19937_64& rng)
{
    KernelResult k;
    k.name = name;
    k.title = "title of " + name;
    k.how = "built for " + name;
    k.kind = KernelResult::Kind::builtin;
    std::lognormal_distribution<double> spread(0, 0.03);
    for (int i = 0; i < n; ++i) {
        k.timing.samples.push_back(median * spread(rng));
        // The two optional values come and go with i, so that present and missing counters mix:
        // sample 0 has neither, sample 1 has both (2001 and 1), sample 2 has the later one and
        // sample 3 the earlier one.
        k.timing.counters.push_back({double(i % 3), double(i % 2), i % 2 ? std::optional<double>(2000.0 + i) : std::nullopt, 1000.0 + i,
                                    i % 3 ? std::optional<double>(i) : std::nullopt, 7.5});
    }
    k.timing.name = name;
    // Varies with n: 41 samples give 4 warm-up runs and 2 runs a sample.
    k.timing.warmupRuns = 3 + n % 5;
    k.timing.runsPerSample = 1 + n % 4;
    k.timing.summary = Summarise(k.timing.samples);
    // Three bytes for each of 1024 x 1024 pixels, the same pixels that the 1.048576 below counts
    // in millions. A median of 4 ms would make about 262 megapixels and 0.79 GB a second.
    k.bytesMoved = 3.0 * 1024 * 1024;
    k.megapixelsPerSecond = 1.048576 / k.timing.summary.median;
    k.gigabytesPerSecond = k.bytesMoved / k.timing.summary.median / 1e9;
    return k;
}

namespace {

// Fixed values, none of them read from the computer this runs on. Other parts of the sample repeat
// some of them, so a change here may need one there.
MachineState SampleMachine()
{
    MachineState m;
    m.processor = "Test Processor @ 3.10GHz";
    m.cores = 12;
    m.allowedCores = 6;
    m.l1d = 49152;
    m.l2 = 1310720;
    m.l3 = 25165824;
    m.governor = "performance";
    m.boost = "off";
    m.clockMHzBefore = 3012.5;
    m.clockMHzAfter = 2901.25;
    // Set by hand, not worked out from the two clocks above.
    m.clockDrifted = true;
    m.loadAverage = 1.75;
    m.kernel = "Linux 6.1.0-18-amd64 x86_64";
    m.compiler = "g++ 12.2.0";
    m.buildType = "RelWithDebInfo";
    m.flags = "-O2 -g -DNDEBUG";
    m.sanitizer = true;
    m.date = "2026-12-22T10:00:00Z";
    m.version = "1.2.3";
    m.pinnedCpu = 3;
    // Plain data: SampleKernels builds its list without looking at these flags.
    m.mmx = true;
    m.sse2 = true;
    m.avx2 = false;
    m.avx512bw = true;
    // From 4.875 to 4.25 is a fall of 12.8%, the 13% that SampleWhy's warning speaks of.
    m.throughputBefore = 4.875;
    m.throughputAfter = 4.25;
    // The penalty behind the extra cycles in SampleWhy, and the 17.5 that AddSweeps divides by;
    // the three have to change together.
    m.mispredictPenalty = 17.5;
    m.mispredictHow = "17.5 cycles a miss: a branch on random bits against the same loop on predictable bits";
    m.modelProcessor = "znver4";
    return m;
}

// Every figure of an explanation, the random input's cost among them.
WhyResult SampleWhy()
{
    WhyResult w;
    w.kernel = "Run Basic";
    w.verdict = WhyVerdict::computeBound;
    w.words = "predicted 3.0 cycles an iteration (a chain of 3 dependent instructions), measured 3.3: at the compute bound";
    w.quickestInput = "patterns";
    // One figure for both, as for a loop that takes one pixel an iteration; the prediction and the
    // memory bound below are paired in the same way.
    w.cyclesPerPixel = w.cyclesPerIteration = 3.3125;
    w.noIterationWhy = "";
    w.predictedCyclesPerIteration = w.predictedCyclesPerPixel = 3.0;
    w.modelProcessor = "znver4";
    w.modelLimit = "a chain of 3 dependent instructions";
    w.memoryCyclesPerPixel = w.memoryCyclesPerIteration = 0.375;
    // The second input's figures fit together: 3.25 + 11.375 = 14.625 cycles, and 0.65 misses at
    // 17.5 cycles each are the 11.375 extra.
    w.inputs = {{"patterns", 3.25, 0, std::nullopt, false, ""},
                {"random", 14.625, 11.375, 0.65, true, "random: +11 cycles a pixel, about 0.65 mispredicted branches a pixel"}};
    // 3.25 measured over 3.0 predicted. The next ratio is the same because the prediction, 3.0, is
    // the higher of the two bounds, the memory's being 0.375.
    w.measuredOverPredicted = 1.0833;
    w.overNearestBound = 1.0833;
    w.warnings = {"the core's throughput fell 13% during the run"};
    return w;
}

// One kernel of each kind and status; Run Basic's time follows the data,
// avx2's does not, and the user routine is wrong on the second input only.
std::vector<KernelResult> SampleKernels(std::mt19937_64& rng)
{
    KernelResult basic = TimedKernel("Run Basic", 4e-3, 41, rng);
    basic.kind = KernelResult::Kind::command;
    // The ratios are written by hand with their low and high ends, so a new median for a kernel
    // does not change them.
    basic.vsBasic = Ratio{1, 0.98, 1.02};
    basic.vsFloor = Ratio{20.5, 19.5, 21.25};
    KernelResult avx2 = TimedKernel("avx2", 2e-4, 41, rng);
    avx2.fastest = true;
    avx2.vsBasic = Ratio{20.25, 19.75, 20.5};
    avx2.cyclesPerPixel = 0.125;
    avx2.instructionsPerPixel = 0.0625;
    avx2.ipc = 0.5;
    avx2.branchMissesPerPixel = 0.0001;
    avx2.l1dMissesPerPixel = 0.015625;
    avx2.timing.disturbed = 2;
    avx2.timing.unreliable = true;
    avx2.timing.why = "spread 18% of the median (MAD)";
    KernelResult threaded = TimedKernel("avx2-threads", 1e-4, 41, rng);
    threaded.kind = KernelResult::Kind::threaded;
    threaded.threads = 6;
    threaded.routine = "avx2";
    // The two processes' shares add up to the 41 samples, and their medians lie 3% to either side
    // of the 1e-4 asked for.
    threaded.timing.processSamples = {19, 22};
    threaded.timing.processMedians = {0.97e-4, 1.03e-4};
    // The standard deviation of the two medians over their mean: (1.03 - 0.97) / sqrt(2) = 0.0424.
    threaded.timing.betweenProcesses = 0.0424;
    threaded.timing.withinProcess = 0.0137;
    KernelResult floor = TimedKernel("copy", 1.5e-4, 41, rng);
    floor.kind = KernelResult::Kind::floor;
    // Two bytes a pixel in place of TimedKernel's three, as the copy's sweep points in AddSweeps
    // have.
    floor.bytesMoved = 2.0 * 1024 * 1024;

    // From here on the kernels are made without TimedKernel: they have no samples and draw nothing
    // from the generator.
    KernelResult wrong;
    wrong.name = "mine.so:sat_add";
    wrong.kind = KernelResult::Kind::user;
    wrong.status = KernelResult::Status::wrong;
    wrong.how = "/tmp/libmine.so";
    wrong.detail = "pixel 1234 of 4099: 200 + 100 should be 255, got 44";
    KernelResult skipped;
    skipped.name = "avx512bw";
    skipped.status = KernelResult::Status::skipped;
    skipped.detail = "the processor has no AVX-512BW";
    KernelResult crashed;
    crashed.name = "crashy";
    crashed.kind = KernelResult::Kind::user;
    crashed.status = KernelResult::Status::crashed;
    crashed.detail = "SIGSEGV";
    KernelResult hung;
    hung.name = "sleepy";
    hung.kind = KernelResult::Kind::user;
    hung.status = KernelResult::Status::hung;
    hung.detail = "still running after 2000 ms";
    // Gives a kernel its two inputs: the patterns reuse the timing it already has, and random gets
    // fresh samples around `slower` times that median. The kernel must come in without inputs,
    // since the ratio is read from places 0 and 1.
    const auto onInputs = [&rng](KernelResult& k, double slower) {
        k.inputs.push_back({"patterns", true, "", k.timing, std::nullopt});
        k.inputs.push_back({"random", true, "", TimedKernel(k.name, k.timing.summary.median * slower, 41, rng).timing,
                            0.375});
        // Taken from the drawn medians, so near `slower` but not equal to it.
        k.dataDependence = k.inputs[1].timing.summary.median / k.inputs[0].timing.summary.median;
    };
    // Comes after the four timed kernels are made, so the random input's samples follow theirs in
    // the generator. The 4.5 is repeated in the note below.
    onInputs(basic, 4.5);
    basic.dataDependenceNote = "data-dependent: random is 4.5x the patterns";
    basic.why = SampleWhy();
    onInputs(avx2, 1.0);
    wrong.inputs = {{"patterns", true, "", {}, std::nullopt},
                    {"random", false, "pixel 7 of 131072: 200 + 100 should be 255, got 44", {}, std::nullopt}};
    // Run Basic has to stay first: ExplainedResults puts Run MMX straight after it by position.
    return {basic, avx2, threaded, floor, wrong, skipped, crashed, hung};
}

// The threads' explanation, for their compute roof on the sweep.
WhyResult ThreadsWhy()
{
    WhyResult w;
    w.kernel = "avx2-threads";
    w.verdict = WhyVerdict::memoryBound;
    w.words = "predicted 264 cycles an iteration (two loads and a store a cycle), measured 288: at the memory bound";
    w.quickestInput = "patterns";
    // The figures share one step of 192 pixels: 288 / 1.5 and 264 / 1.375 both give 192, which is
    // 32 for each of the kernel's six threads.
    w.cyclesPerPixel = 1.5;
    w.cyclesPerIteration = 288;
    w.predictedCyclesPerIteration = 264;
    w.predictedCyclesPerPixel = 1.375;
    w.modelProcessor = "znver4";
    w.modelLimit = "two loads and a store a cycle";
    // Stands in for the memory bound's two figures, which are left unset.
    w.noMemoryWhy = "the run did not time copy-threads";
    w.inputs = {{"patterns", 1.5, 0, std::nullopt, false, ""}};
    return w;
}

// The saturation sweep, the sweep of plane sizes and the placement of a loop.
void AddSweeps(LabResults& r)
{
    // The whole sweep for one kernel, so that the table's widest rows are made.
    for (int percent = 0; percent <= 100; percent += 10)
        r.saturation.push_back({"Run Basic", percent, Summarise({4e-3 * (1 + percent / 25.0), 4.1e-3 * (1 + percent / 25.0)}),
                                percent ? std::optional<double>(0.25) : std::nullopt,
                                percent ? std::optional<double>(0.0625 * (100 - std::abs(50 - percent)) / 50) : std::nullopt});
    // Times that do not follow the percentage, and no branch counts. The loop above does the
    // opposite for Run Basic: its time grows fivefold from 0 to 100 percent, and its mispredicted
    // branches peak in the middle, 0.075 at 10, 0.125 at 50 and 0.0625 at 100, with none recorded
    // at 0.
    for (int percent : {0, 50})
        r.saturation.push_back({"avx2", percent, Summarise({2e-4, 2.1e-4}), std::nullopt});

    // On both inputs, so that the sweep's input is written, read and shown.
    for (const char* input : {"patterns", "random"})
        for (int side : {16, 1024}) {
            SweepPoint p;
            p.kernel = "avx2";
            p.input = input;
            p.side = side;
            p.bytes = 3.0 * side * side;
            p.level = side == 16 ? "L1" : "L3";
            const double slower = input[0] == 'r' ? 1.25 : 1;
            // The last value is the middle one, so the median is 1.5e-6 x side x slower. Time
            // grows with the side but the bytes with its square: on the patterns, 768 bytes in 24
            // microseconds are 0.032 GB/s at side 16, and side 1024 makes 2.048.
            p.summary = Summarise({1e-6 * side * slower, 2e-6 * side * slower, 1.5e-6 * side * slower});
            p.gigabytesPerSecond = p.bytes / p.summary.median / 1e9;
            if (slower > 1)
                p.extraCyclesPerPixel = side == 16 ? 0.40625 : 0.5625;  // the misses left out: a penalty unknown there
            r.sweep.push_back(p);
        }
    // Run Basic, whose cost on random the small planes hide, the threads and
    // the copy, the memory roof; a roof each of the model's prediction but
    // for avx2, which has none.
    struct Swept {
        // One row for each kernel, filled by position: bytes a pixel, then the rates for each
        // input and side, then the extra cycles. A new field has to go into all three rows below
        // at the same place.
        const char* kernel;
        double planes, patterns16, patterns1024, random16, random1024;  // GB/s
        double extra16, extra1024;  // cycles a pixel on random
    };
    for (const Swept& s : {Swept{"Run Basic", 3, 2.75, 2.5, 2.0, 0.75, 1.6875, 9.8125},
                           Swept{"avx2-threads", 3, 1.25, 5.5, 1.125, 5.25, 0.1875, 0.03125},
                           Swept{"copy", 2, 3.5, 2.375, 3.25, 2.25, 0.0625, 0.09375}})
        for (const char* input : {"patterns", "random"})
            for (int side : {16, 1024}) {
                SweepPoint p;
                p.kernel = s.kernel;
                p.input = input;
                p.side = side;
                p.bytes = s.planes * side * side;
                p.level = side == 16 ? "L1" : "L3";
                const bool random = input[0] == 'r', small = side == 16;
                // Here the rate is given and the time follows from it, the other way round from
                // the avx2 points above.
                p.gigabytesPerSecond = random ? (small ? s.random16 : s.random1024) : (small ? s.patterns16 : s.patterns1024);
                // Run Basic on the patterns at side 1024: 3145728 bytes at 2.5 GB/s take 1.26 ms.
                const double median = p.bytes / p.gigabytesPerSecond / 1e9;
                // The exact median is the middle one of the three, so the summary agrees with the
                // rate.
                p.summary = Summarise({median * 0.98, median, median * 1.03});
                if (random) {
                    p.extraCyclesPerPixel = small ? s.extra16 : s.extra1024;
                    // The extra cycles over SampleMachine's penalty of 17.5: 9.8125 makes about
                    // 0.56 misses a pixel.
                    p.mispredictedPerPixel = *p.extraCyclesPerPixel / 17.5;
                }
                r.sweep.push_back(p);
            }
    // Needs the kernels to be in `r` already; with an empty list the threads would get no
    // explanation and so no compute roof. An explanation that is already there is kept.
    for (KernelResult& k : r.kernels)
        if (k.name == "avx2-threads" && !k.why)
            k.why = ThreadsWhy();
    for (int offset : {0, 46}) {
        PlacementPoint p;
        p.loop = "Run MMX";
        p.offset = offset;
        p.summary = Summarise({1e-3 + offset * 1e-5, 1.1e-3 + offset * 1e-5});
        // Set by hand, not worked out from the two summaries.
        p.vsAligned = offset ? 1.25 : 1;
        r.placement.push_back(p);
    }
}

}  // namespace

LabResults FullResults()
{
    // A fixed seed, so that two calls in one program give equal results.
    std::mt19937_64 rng(77);
    LabResults r;
    r.machine = SampleMachine();
    r.width = 512;
    r.height = 256;
    r.rounds = 41;
    r.seed = 0xfedcba9876543210ULL;  // above 2^63: a seed must survive as an unsigned 64-bit number
    r.countersNote = "no hardware counters: virtual machine (this processor's events are not offered)";
    r.warnings = {"not pinned to a core: use --cpu N", "clock drifted 7%"};
    r.samplesIncluded = true;
    // One worker that finished and one that did not; the second gives no throughputs and keeps the
    // defaults. Their 20 and 21 rounds add up to the run's 41.
    r.workers = {{3401.5, 3398.25, 0.75, 20, true, "", 4.5, 4.375},
                 {3377.0, 3366.5, 1.25, 21, false, "ended by signal 11 (Segmentation fault)"}};

    r.inputs = {{"patterns", "the document's two test patterns"}, {"random", "random bytes, seed 5"}};
    // Before AddSweeps, which looks for the threads' kernel in this list.
    r.kernels = SampleKernels(rng);
    AddSweeps(r);
    return r;
}

namespace {

// The fields that the explanations in Explain and ExplainedResults share. Predictions, bounds,
// ratios and inputs stay at their defaults for the caller to fill in.
WhyResult Why(const std::string& kernel, WhyVerdict verdict, std::string words, std::optional<double> perPixel,
              std::optional<double> perIteration)
{
    WhyResult w;
    w.kernel = kernel;
    w.verdict = verdict;
    w.words = std::move(words);
    w.quickestInput = "patterns";
    w.cyclesPerPixel = perPixel;
    w.cyclesPerIteration = perIteration;
    w.modelProcessor = "znver4";
    return w;
}

// A vector loop at the memory bound, one the model is optimistic about, one
// over both bounds, a copy with no loop of its own to model, and a kernel
// that was not timed.
void Explain(std::vector<KernelResult>& kernels)
{
    // Goes by name, and a kernel not named here keeps what it has: Run Basic its explanation from
    // SampleWhy, Run MMX the one from ExplainedResults. The one that AddSweeps gave the threads is
    // replaced.
    for (KernelResult& k : kernels) {
        if (k.name == "avx2") {
            WhyResult w = Why(k.name, WhyVerdict::memoryBound,
                              "predicted 1.5 cycles an iteration (two loads and a store a cycle), measured 6.1: at the "
                              "memory bound, 1.06x the copy's time for the same bytes",
                              0.19, 6.1);
            // A step of 32 pixels: 1.5 / 32 is 0.047, 5.75 / 32 is 0.18 and 6.1 / 32 is 0.19, each
            // rounded.
            w.predictedCyclesPerIteration = 1.5;
            w.predictedCyclesPerPixel = 0.047;
            w.modelLimit = "two loads and a store a cycle";
            w.memoryCyclesPerPixel = 0.18;
            w.memoryCyclesPerIteration = 5.75;
            // 0.19 over 0.047 cycles a pixel. The 1.06x in the words is 6.1 over the memory
            // bound's 5.75.
            w.measuredOverPredicted = 4.04;
            w.inputs = {{"patterns", 0.19, 0, 0.0003, false, ""}, {"random", 0.195, 0.005, 0.0003, false, ""}};
            k.why = w;
        } else if (k.name == "avx2-threads") {
            WhyResult w = Why(k.name, WhyVerdict::unexplained,
                              "predicted 1.5 cycles an iteration, measured 17: 2.6x the memory bound of its threads and "
                              "over the prediction: unexplained (waking the threads?)",
                              0.09, 17.3);
            // Per iteration over per pixel is again about 192 pixels, as in ThreadsWhy.
            w.predictedCyclesPerIteration = 1.5;
            w.predictedCyclesPerPixel = 0.0078;
            w.memoryCyclesPerPixel = 0.035;
            w.memoryCyclesPerIteration = 6.7;
            // 0.09 measured over the memory bound's 0.035 cycles a pixel, the 2.6x of the words.
            w.overNearestBound = 2.57;
            w.inputs = {{"patterns", 0.09, 0, std::nullopt, false, ""}};
            w.noMissesWhy = "not on one input only";
            k.why = w;
        } else if (k.name == "copy") {
            WhyResult w = Why(k.name, WhyVerdict::memoryBound,
                              "the C library's memcpy, no loop of ours to model: at the memory bound", 0.12, std::nullopt);
            // With no loop to count there are no figures per iteration and no prediction; these
            // two texts say why in their place.
            w.noIterationWhy = "the C library's memcpy: no step of ours";
            w.noPredictionWhy = "the C library's memcpy has no loop of ours to model";
            w.memoryCyclesPerPixel = 0.12;
            k.why = w;
        } else if (k.name == "avx512bw") {
            // The kernel was skipped, so neither measured figure is given.
            k.why = Why(k.name, WhyVerdict::none, "not timed: the processor has no AVX-512BW", std::nullopt, std::nullopt);
        }
    }
}

}  // namespace

LabResults ExplainedResults()
{
    LabResults r = FullResults();
    // A generator of its own, so that the samples drawn here leave those of FullResults as they
    // are.
    std::mt19937_64 rng(78);
    KernelResult mmx = TimedKernel("Run MMX", 3e-4, 41, rng);
    mmx.kind = KernelResult::Kind::command;
    mmx.vsBasic = Ratio{13.5, 13.25, 13.75};
    mmx.vsFloor = Ratio{1.33, 1.25, 1.4};
    // The patterns share the kernel's own timing; random takes a second draw, about 3% slower.
    mmx.inputs = {{"patterns", true, "", mmx.timing, std::nullopt},
                  {"random", true, "", TimedKernel("Run MMX", 3.1e-4, 41, rng).timing, std::nullopt}};
    WhyResult w = Why(mmx.name, WhyVerdict::modelOptimistic,
                      "predicted 4.0 cycles an iteration (a chain through the saturating add), measured 7.6: the model "
                      "is optimistic, 1.9x; no memory bound (the copy's time was unreliable)",
                      0.95, 7.6);
    // A step of 8 pixels: 4.0 / 0.5 and 7.6 / 0.95 both give 8. The ratio below is 7.6 / 4.0 =
    // 1.9.
    w.predictedCyclesPerIteration = 4.0;
    w.predictedCyclesPerPixel = 0.5;
    w.modelLimit = "a chain through the saturating add";
    w.noMemoryWhy = "the copy's time was unreliable";
    w.measuredOverPredicted = 1.9;
    // Random costs 0.98 - 0.95 = 0.03 cycles more, which is about 0.0017 misses at 17.5 cycles.
    w.inputs = {{"patterns", 0.95, 0, 0.0, false, ""}, {"random", 0.98, 0.03, 0.0017, false, ""}};
    mmx.why = w;
    // Second place, after Run Basic. The list must hold at least one kernel for this position to
    // exist.
    r.kernels.insert(r.kernels.begin() + 1, mmx);
    Explain(r.kernels);
    return r;
}

namespace {

// Leaves the enclosing function with false at the first difference, so it needs `a`, `b`, `where`
// and `why` in scope there, and no semicolon after it. Floating-point values are compared exactly,
// and a NaN differs even from itself. The message holds the field as it is written: an index shows
// as the letter i, not its number.
#define SAME(field)                                   \
    if (!((a).field == (b).field)) {                  \
        why = where + "." #field " differs";          \
        return false;                                 \
    }

bool Same(const Summary& a, const Summary& b, std::string why_prefix, std::string& why)
{
    // SAME looks for the place under this name.
    const std::string where = why_prefix;
    SAME(count) SAME(min) SAME(max) SAME(median) SAME(mean) SAME(stddev) SAME(mad) SAME(ciLow) SAME(ciHigh)
    return true;
}

bool Same(const std::optional<Ratio>& a, const std::optional<Ratio>& b)
{
    // Once has_value agrees, an empty `a` means that `b` is empty too, so neither is dereferenced
    // without a value.
    return a.has_value() == b.has_value() &&
           (!a || (a->value == b->value && a->low == b->low && a->high == b->high));
}

// Gives no reason of its own; the caller knows the sample's index and words it.
bool Same(const CounterValues& a, const CounterValues& b)
{
    return a.contextSwitches == b.contextSwitches && a.migrations == b.migrations && a.cycles == b.cycles &&
           a.instructions == b.instructions && a.branchMisses == b.branchMisses && a.l1dMisses == b.l1dMisses;
}

bool SameWhy(const WhyResult& a, const WhyResult& b, const std::string& where, std::string& why)
{
    SAME(verdict) SAME(words) SAME(quickestInput) SAME(cyclesPerPixel) SAME(cyclesPerIteration) SAME(noIterationWhy)
    SAME(predictedCyclesPerIteration) SAME(predictedCyclesPerPixel) SAME(modelProcessor) SAME(modelLimit)
    SAME(noPredictionWhy) SAME(memoryCyclesPerPixel) SAME(memoryCyclesPerIteration) SAME(noMemoryWhy)
    SAME(noMissesWhy) SAME(measuredOverPredicted) SAME(overNearestBound) SAME(belowMemory) SAME(warnings)
    SAME(inputs.size())
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
        // The sizes were compared just above, so `b` has an element for each i.
        SAME(inputs[i].input) SAME(inputs[i].cyclesPerPixel) SAME(inputs[i].extraCyclesPerPixel)
        SAME(inputs[i].missesPerPixel) SAME(inputs[i].costs) SAME(inputs[i].words)
    }
    return true;
}

bool Same(const KernelResult& a, const KernelResult& b, const std::string& where, std::string& why)
{
    // Plain fields come first, and among them the number of counters, which the loop further down
    // relies on to index `b`.
    SAME(name) SAME(title) SAME(how) SAME(kind) SAME(status) SAME(detail) SAME(threads) SAME(bytesMoved)
    SAME(megapixelsPerSecond) SAME(gigabytesPerSecond) SAME(fastest) SAME(cyclesPerPixel)
    SAME(instructionsPerPixel) SAME(ipc) SAME(branchMissesPerPixel) SAME(l1dMissesPerPixel)
    SAME(timing.name) SAME(timing.warmupRuns) SAME(timing.runsPerSample) SAME(timing.samples) SAME(timing.disturbed) SAME(timing.unreliable)
    SAME(timing.why) SAME(timing.counters.size()) SAME(routine) SAME(timing.processSamples)
    SAME(timing.processMedians) SAME(timing.betweenProcesses) SAME(timing.withinProcess)
    if (!Same(a.vsFloor, b.vsFloor) || !Same(a.vsBasic, b.vsBasic)) {
        why = where + ": a ratio differs";
        return false;
    }
    for (std::size_t i = 0; i < a.timing.counters.size(); ++i)
        if (!Same(a.timing.counters[i], b.timing.counters[i])) {
            // Built by hand so that the sample's number is in the text, for example
            // "kernels[1].timing.counters[7] differs".
            why = where + ".timing.counters[" + std::to_string(i) + "] differs";
            return false;
        }
    // Whether each side has an explanation is compared before both are dereferenced on the next
    // lines, and the number of inputs before the loop over them.
    SAME(inputs.size()) SAME(dataDependence) SAME(dataDependenceNote) SAME(why.has_value())
    if (a.why && !SameWhy(*a.why, *b.why, where + ".why", why))
        return false;
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
        SAME(inputs[i].input) SAME(inputs[i].correct) SAME(inputs[i].detail) SAME(inputs[i].branchMissesPerPixel)
        SAME(inputs[i].timing.name) SAME(inputs[i].timing.samples)
        if (!Same(a.inputs[i].timing.summary, b.inputs[i].timing.summary, where + ".inputs.summary", why))
            return false;
    }
    // Last, so a difference in the samples is reported before the summary that follows from them.
    return Same(a.timing.summary, b.timing.summary, where + ".timing.summary", why);
}

}  // namespace

bool SameResults(const LabResults& a, const LabResults& b, std::string& why)
{
    std::string where = "results";
    // The lists' lengths are compared here, ahead of the loops below, which run to the length in
    // `a` and index `b` with it.
    SAME(schemaVersion) SAME(width) SAME(height) SAME(rounds) SAME(seed) SAME(countersNote) SAME(warnings)
    SAME(samplesIncluded) SAME(kernels.size()) SAME(sweep.size()) SAME(placement.size())
    SAME(inputs.size()) SAME(saturation.size()) SAME(workers.size())
    for (std::size_t i = 0; i < a.workers.size(); ++i) {
        // The place is still "results" here, so a difference names the field but not which worker;
        // the same holds for the inputs and the saturation points.
        SAME(workers[i].clockMHzBefore) SAME(workers[i].clockMHzAfter) SAME(workers[i].loadAverage)
        SAME(workers[i].rounds) SAME(workers[i].ok) SAME(workers[i].failure) SAME(workers[i].throughputBefore)
        SAME(workers[i].throughputAfter)
    }
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
        SAME(inputs[i].name) SAME(inputs[i].description)
    }
    for (std::size_t i = 0; i < a.saturation.size(); ++i) {
        SAME(saturation[i].kernel) SAME(saturation[i].percent) SAME(saturation[i].branchMissesPerPixel)
        SAME(saturation[i].mispredictedPerPixel)
        if (!Same(a.saturation[i].summary, b.saturation[i].summary, where + ".saturation.summary", why))
            return false;
    }
    where = "machine";
    SAME(machine.processor) SAME(machine.cores) SAME(machine.allowedCores) SAME(machine.l1d) SAME(machine.l2)
    SAME(machine.l3) SAME(machine.governor) SAME(machine.boost) SAME(machine.clockMHzBefore)
    SAME(machine.clockMHzAfter) SAME(machine.clockDrifted) SAME(machine.loadAverage) SAME(machine.kernel)
    SAME(machine.compiler) SAME(machine.buildType) SAME(machine.flags) SAME(machine.sanitizer) SAME(machine.date)
    SAME(machine.version) SAME(machine.pinnedCpu) SAME(machine.mmx) SAME(machine.sse2) SAME(machine.avx2)
    SAME(machine.avx512bw) SAME(machine.throughputBefore) SAME(machine.throughputAfter) SAME(machine.mispredictPenalty)
    SAME(machine.mispredictHow) SAME(machine.modelProcessor)
    for (std::size_t i = 0; i < a.kernels.size(); ++i)
        if (!Same(a.kernels[i], b.kernels[i], "kernels[" + std::to_string(i) + "]", why))
            return false;
    for (std::size_t i = 0; i < a.sweep.size(); ++i) {
        where = "sweep[" + std::to_string(i) + "]";
        // The place set above carries the number that the macro's text lacks: a difference in the
        // third point's bytes reads "sweep[2].sweep[i].bytes differs".
        SAME(sweep[i].kernel) SAME(sweep[i].input) SAME(sweep[i].side) SAME(sweep[i].bytes) SAME(sweep[i].level)
        SAME(sweep[i].gigabytesPerSecond) SAME(sweep[i].extraCyclesPerPixel) SAME(sweep[i].mispredictedPerPixel)
        if (!Same(a.sweep[i].summary, b.sweep[i].summary, where + ".summary", why))
            return false;
    }
    for (std::size_t i = 0; i < a.placement.size(); ++i) {
        where = "placement[" + std::to_string(i) + "]";
        SAME(placement[i].loop) SAME(placement[i].offset) SAME(placement[i].vsAligned)
        if (!Same(a.placement[i].summary, b.placement[i].summary, where + ".summary", why))
            return false;
    }
    // Reached when nothing differed; `why` is then as the caller passed it.
    return true;
}

}  // namespace lab_sample
