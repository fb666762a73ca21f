// Each Run command as the toolbar gives it (dispatched by id, timed by the
// document's own stopwatch) against the same work timed bare with the same
// counter: what the command adds to the span it reports. For Run Asm and Run
// MMX the bare work is the copy and the same loop built by this bench on a
// 64-byte line of its own, so the ratio also shows whether the program's loop
// is placed as well. Pin it to one core: taskset -c 3 commands_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lab/kernels/placed_loops.h"
#include "core/portable_kernels.h"
#include "core/quorvex_doc.h"
#include "framework/system/clock.h"
#include "res/resource.h"

namespace {

// A document's plane is 1024 x 1024 bytes, whole groups of eight: the MMX
// routine's byte tail has nothing to do, so the loop is all of its work.
template <LoopKind Kind>
void CopyThenAlignedLoop(CQuorvexDoc& doc)
{
    static const PlacedLoop loop = LoopAt(Kind, 0);
    std::memcpy(doc.m_pDest, doc.m_pSrc1, static_cast<size_t>(doc.m_nSize));
    loop(doc.m_pDest, doc.m_pSrc2, static_cast<std::uintptr_t>(doc.m_nSize), nullptr);
}

struct Variant {
    const char* name;
    UINT id;
    void (*bare)(CQuorvexDoc&);
};

const Variant kVariants[] = {
    {"RunBasic", ID_RUN_BASIC, &RunBasicKernel},
    {"RunOptimise", ID_RUN_OPTIMISE, &RunOptimiseKernel},
    {"RunAsm", ID_RUN_ASM, &CopyThenAlignedLoop<LoopKind::Byte>},
    {"RunMMX", ID_RUN_MMX, &CopyThenAlignedLoop<LoopKind::Mmx>},
};

double CommandSeconds(CQuorvexDoc& doc, const Variant& v)
{
    doc.OnCmdMsg(v.id);
    return doc.m_timer.m_dElapsed;
}

double BareSeconds(CQuorvexDoc& doc, const Variant& v)
{
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    v.bare(doc);
    QueryPerformanceCounter(&stop);
    return static_cast<double>(stop.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void BM_Command(benchmark::State& state, const Variant& v)
{
    CQuorvexDoc doc;
    for (auto _ : state)
        state.SetIterationTime(CommandSeconds(doc, v));
}

void BM_Bare(benchmark::State& state, const Variant& v)
{
    CQuorvexDoc doc;
    for (auto _ : state) {
        state.SetIterationTime(BareSeconds(doc, v));
        benchmark::ClobberMemory();
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Command and bare runs taken in turn, so a drift of the machine's speed
// falls on both alike; the ratio of the medians is the figure to quote.
void PrintInterleavedRatios(int rounds)
{
    std::printf("\nCommand span against the same work bare, %d interleaved rounds\n", rounds);
    std::printf("(bare Run Asm and Run MMX: the copy and the loop at line offset %d and %d):\n",
                LineOffsetOf(LoopAt(LoopKind::Byte, 0)), LineOffsetOf(LoopAt(LoopKind::Mmx, 0)));
    std::printf("%-12s %14s %14s %8s\n", "command", "command ms", "bare ms", "ratio");
    CQuorvexDoc doc;
    for (const Variant& v : kVariants) {
        std::vector<double> command, bare;
        for (int i = 0; i < rounds; ++i) {
            // Each goes first in every other round.
            if (i % 2 == 0)
                command.push_back(CommandSeconds(doc, v));
            bare.push_back(BareSeconds(doc, v));
            if (i % 2 == 1)
                command.push_back(CommandSeconds(doc, v));
        }
        const double c = Median(command), b = Median(bare);
        std::printf("%-12s %14.4f %14.4f %8.3f\n", v.name, c * 1e3, b * 1e3, c / b);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    for (const Variant& v : kVariants) {
        benchmark::RegisterBenchmark((std::string(v.name) + "/command").c_str(), BM_Command, v)->UseManualTime();
        benchmark::RegisterBenchmark((std::string(v.name) + "/bare").c_str(), BM_Bare, v)->UseManualTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintInterleavedRatios(400);
    return 0;
}
