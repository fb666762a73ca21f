// What the placement of a loop alone does to its time: the byte loop of Run
// Asm and the MMX loop of Run MMX, the same instructions, started at several
// offsets from a 64-byte line, timed in interleaved rounds on a document's
// planes; beside them the program's own routines. Pin it to one core:
//
//   taskset -c 3 loop_alignment_bench [ROUNDS]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lab/kernels/placed_loops.h"
#include "core/processor.h"
#include "core/quorvex_doc.h"
#include "framework/system/clock.h"

// The first instructions of the program's loops, marked in their assembly.
extern "C" const unsigned char AddSaturateAsmLoop[];
extern "C" const unsigned char AddSaturateMmxLoop[];

namespace {

struct Candidate {
    std::string name;
    int lineOffset;
    PlacedLoop placed;                                 // a loop of this bench, or
    int (*routine)(BYTE*, const BYTE*, int, int);      // the program's routine
    std::vector<double> seconds;
};

double Seconds()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// The loop alone on the command's bytes: the first source copied into the
// result plane outside the timed span, then the second added to it.
double TimeOnce(CQuorvexDoc& doc, const Candidate& c)
{
    std::memcpy(doc.m_pDest, doc.m_pSrc1, static_cast<size_t>(doc.m_nSize));
    const double start = Seconds();
    if (c.placed)
        c.placed(doc.m_pDest, doc.m_pSrc2, static_cast<std::uintptr_t>(doc.m_nSize), nullptr);
    else
        c.routine(doc.m_pDest, doc.m_pSrc2, doc.m_nWidth, doc.m_nHeight);
    return Seconds() - start;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Compare(CQuorvexDoc& doc, const char* title, LoopKind kind, int (*routine)(BYTE*, const BYTE*, int, int),
             const unsigned char* routineLoop, int rounds)
{
    std::vector<Candidate> candidates;
    for (int offset : kLoopOffsets) {
        const PlacedLoop loop = LoopAt(kind, offset);
        candidates.push_back({"loop at +" + std::to_string(offset), LineOffsetOf(loop), loop, nullptr, {}});
    }
    candidates.push_back(
        {"the program's", static_cast<int>(reinterpret_cast<std::uintptr_t>(routineLoop) % 64), nullptr, routine, {}});

    for (const Candidate& c : candidates)  // warm-up
        TimeOnce(doc, c);
    // Each round starts with the next candidate, so none is always first.
    const std::size_t n = candidates.size();
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < n; ++i) {
            Candidate& c = candidates[(r + i) % n];
            c.seconds.push_back(TimeOnce(doc, c));
        }

    const double aligned = Median(candidates.front().seconds);
    std::printf("\n%s, %d interleaved rounds, medians:\n", title, rounds);
    std::printf("  %-16s %12s %10s %14s\n", "", "line offset", "ms", "vs at +0");
    for (const Candidate& c : candidates) {
        const double m = Median(c.seconds);
        std::printf("  %-16s %12d %10.4f %14.3f\n", c.name.c_str(), c.lineOffset, m * 1e3, m / aligned);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    CQuorvexDoc doc;
    Compare(doc, "Run Asm's byte loop", LoopKind::Byte, &AddSaturateAsm, AddSaturateAsmLoop, rounds);
    Compare(doc, "Run MMX's loop", LoopKind::Mmx, &AddSaturateMmx, AddSaturateMmxLoop, rounds);
    return 0;
}
