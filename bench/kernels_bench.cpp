// Each kernel bare, on a document's planes, beside a plain copy of one plane
// and the memory floor of the operation.

#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/memory_floor.h"
#include "core/portable_kernels.h"
#include "core/processor.h"
#include "core/quorvex_doc.h"

namespace {

// Bytes one run moves: two planes read, one written.
void CountTraffic(benchmark::State& state, const CQuorvexDoc& doc, int planes = 3)
{
    // Call after the timing loop, when iterations() holds the final count. The cast comes first so
    // the product is 64-bit: 1,000 runs over three planes of 1,048,576 bytes already pass 3.1
    // billion.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.m_nSize * planes);
    // One byte counts as one pixel, so this rate ignores the plane count and stays comparable with
    // the plain copy's.
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * doc.m_nSize / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_Basic(benchmark::State& state)
{
    // Built before the loop, so setting up the document is not timed.
    CQuorvexDoc doc;
    for (auto _ : state) {
        RunBasicKernel(doc);
        // Makes the compiler treat the result plane as read, so the stores of each run have to be
        // made.
        benchmark::ClobberMemory();
    }
    CountTraffic(state, doc);
}

void BM_Optimise(benchmark::State& state)
{
    CQuorvexDoc doc;
    for (auto _ : state) {
        RunOptimiseKernel(doc);
        benchmark::ClobberMemory();
    }
    CountTraffic(state, doc);
}

template <int (*Kernel)(BYTE*, const BYTE*, int, int)>
void BM_CopyThenKernel(benchmark::State& state)
{
    CQuorvexDoc doc;
    for (auto _ : state) {
        // The kernel adds into its first argument, so each run must start from a fresh first
        // plane; otherwise 100 + 50 would give 150, then 200, on up to 255.
        std::memcpy(doc.m_pDest, doc.m_pSrc1, static_cast<size_t>(doc.m_nSize));
        Kernel(doc.m_pDest, doc.m_pSrc2, doc.m_nWidth, doc.m_nHeight);
        benchmark::ClobberMemory();
    }
    // Counted as three planes like the one-pass floor, although copy and kernel together touch
    // five.
    CountTraffic(state, doc);
}

// The routine alone, adding into the result plane in place (the values
// saturate after a few runs; the routines take the same time for any bytes).
template <int (*Kernel)(BYTE*, const BYTE*, int, int)>
void BM_KernelInPlace(benchmark::State& state)
{
    CQuorvexDoc doc;
    for (auto _ : state) {
        Kernel(doc.m_pDest, doc.m_pSrc2, doc.m_nWidth, doc.m_nHeight);
        benchmark::ClobberMemory();
    }
    CountTraffic(state, doc);
}

void BM_CopyPlane(benchmark::State& state)
{
    CQuorvexDoc doc;
    for (auto _ : state) {
        std::memcpy(doc.m_pDest, doc.m_pSrc1, static_cast<size_t>(doc.m_nSize));
        benchmark::ClobberMemory();
    }
    // One plane read and one written.
    CountTraffic(state, doc, 2);
}

void BM_FloorSse2(benchmark::State& state)
{
    CQuorvexDoc doc;
    for (auto _ : state) {
        AddSaturateSse2(doc.m_pDest, doc.m_pSrc1, doc.m_pSrc2, static_cast<size_t>(doc.m_nSize));
        benchmark::ClobberMemory();
    }
    CountTraffic(state, doc);
}

void BM_FloorAvx2(benchmark::State& state)
{
    // Tested before the loop, since an AVX2 instruction would stop the process on a processor
    // without it.
    if (!HasAvx2()) {
        state.SkipWithError("this processor has no AVX2");
        return;
    }
    CQuorvexDoc doc;
    for (auto _ : state) {
        AddSaturateAvx2(doc.m_pDest, doc.m_pSrc1, doc.m_pSrc2, static_cast<size_t>(doc.m_nSize));
        benchmark::ClobberMemory();
    }
    CountTraffic(state, doc);
}

}  // namespace

BENCHMARK(BM_Basic)->Name("RunBasic/loop");
BENCHMARK(BM_Optimise)->Name("RunOptimise/copy+loop");
BENCHMARK(BM_CopyThenKernel<AddSaturateAsm>)->Name("RunAsm/copy+AddSaturateAsm");
BENCHMARK(BM_CopyThenKernel<AddSaturateMmx>)->Name("RunMMX/copy+AddSaturateMmx");
// Set against the copy+ entries above, these show what the copy adds.
BENCHMARK(BM_KernelInPlace<AddSaturateAsm>)->Name("AddSaturateAsm/alone");
BENCHMARK(BM_KernelInPlace<AddSaturateMmx>)->Name("AddSaturateMmx/alone");
BENCHMARK(BM_CopyPlane)->Name("CopyPlane/memcpy");
BENCHMARK(BM_FloorSse2)->Name("Floor/SSE2-one-pass");
BENCHMARK(BM_FloorAvx2)->Name("Floor/AVX2-one-pass");
