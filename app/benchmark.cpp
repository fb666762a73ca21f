#include "benchmark.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "app/cpu_info.h"
#include "core/quorvex_doc.h"
#include "res/resource.h"
#include "res/version.h"

#ifndef QUORVEX_BUILD_TYPE
#define QUORVEX_BUILD_TYPE "unknown"
#endif
#ifndef QUORVEX_CXX_FLAGS
#define QUORVEX_CXX_FLAGS ""
#endif

namespace {

struct Command {
    const char* name;
    UINT id;
};

constexpr Command kCommands[] = {
    {"Run Basic", ID_RUN_BASIC},
    {"Run Optimise", ID_RUN_OPTIMISE},
    {"Run Asm", ID_RUN_ASM},
    {"Run MMX", ID_RUN_MMX},
};

bool IsSaturatedSum(const BYTE* dest, const BYTE* a, const BYTE* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (dest[i] != std::min(255, a[i] + b[i]))
            return false;
    return true;
}

bool IsSaturatedSum(const CQuorvexDoc& doc)
{
    return IsSaturatedSum(doc.m_pDest, doc.m_pSrc1, doc.m_pSrc2, doc.m_nSize);
}

// Two sources and a starting result plane, all seeded random bytes: the same
// every run, so a WRONG can be looked into.
struct RandomPlanes {
    std::vector<BYTE> src1, src2, dest;
    explicit RandomPlanes(int n) : src1(static_cast<size_t>(n)), src2(src1.size()), dest(src1.size())
    {
        std::mt19937 rng(20240601);
        for (std::vector<BYTE>* plane : {&src1, &src2, &dest})
            for (BYTE& b : *plane)
                b = static_cast<BYTE>(rng());
    }
};

// The patterns are a poor check alone: the first holds only 0 and 255, where
// a | b, max(a, b) and more agree with the sum. So each command runs once more
// on random planes, which are then replaced by the patterns again. A random
// result plane to start from shows a command that leaves out its copy.
bool SumsRandomPlanes(CQuorvexDoc& doc, UINT id, const RandomPlanes& planes)
{
    const auto n = static_cast<size_t>(doc.m_nSize);
    const std::vector<BYTE> pattern1(doc.m_pSrc1, doc.m_pSrc1 + n), pattern2(doc.m_pSrc2, doc.m_pSrc2 + n);
    std::memcpy(doc.m_pSrc1, planes.src1.data(), n);
    std::memcpy(doc.m_pSrc2, planes.src2.data(), n);
    std::memcpy(doc.m_pDest, planes.dest.data(), n);
    const bool handled = doc.OnCmdMsg(id);
    // Against the planes the command was given, so that it cannot pass by changing a source.
    const bool correct = handled && IsSaturatedSum(doc.m_pDest, planes.src1.data(), planes.src2.data(), doc.m_nSize);
    std::memcpy(doc.m_pSrc1, pattern1.data(), n);
    std::memcpy(doc.m_pSrc2, pattern2.data(), n);
    return correct;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

CommandTiming TimeCommand(CQuorvexDoc& doc, const Command& command, int repetitions)
{
    CommandTiming t;
    t.name = command.name;
    t.id = command.id;
    // Start from a blank plane so that a kernel that wrote nothing is caught.
    doc.OnCmdMsg(ID_CLEAR_SCREEN);

    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(repetitions));
    bool correct = true;
    for (int i = 0; i < repetitions; ++i) {
        doc.OnCmdMsg(command.id);
        ms.push_back(doc.m_timer.m_dElapsed * 1000.0);
        if (i == 0 || i == repetitions - 1)
            correct = correct && IsSaturatedSum(doc);
    }
    t.correct = correct;
    t.firstMs = ms.front();
    t.minMs = *std::min_element(ms.begin(), ms.end());
    t.maxMs = *std::max_element(ms.begin(), ms.end());
    t.medianMs = Median(ms);
    const double pixels = static_cast<double>(doc.m_nWidth) * doc.m_nHeight;
    t.megapixelsPerSecond = t.medianMs > 0 ? pixels / (t.medianMs * 1000.0) : 0;
    return t;
}

std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string Printf(const char* format, auto... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

const char* YesNo(bool b)
{
    return b ? "yes" : "no";
}

}  // namespace

bool BenchmarkReport::AllCorrect() const
{
    return std::all_of(commands.begin(), commands.end(), [](const CommandTiming& c) { return c.correct; });
}

bool CommandIsCorrect(CQuorvexDoc& doc, UINT id)
{
    doc.OnCmdMsg(ID_CLEAR_SCREEN);
    const bool onPatterns = doc.OnCmdMsg(id) && IsSaturatedSum(doc);
    return SumsRandomPlanes(doc, id, RandomPlanes(doc.m_nSize)) && onPatterns;
}

BenchmarkReport RunBenchmark(int repetitions)
{
    return RunBenchmark(repetitions, RUNTIME_CLASS(CQuorvexDoc));
}

BenchmarkReport RunBenchmark(int repetitions, const CRuntimeClass* documentClass)
{
    if (!documentClass->IsDerivedFrom(RUNTIME_CLASS(CQuorvexDoc)))
        throw std::invalid_argument("the benchmark needs a kind of CQuorvexDoc");

    BenchmarkReport report;
    report.version = kQuorvexVersion;
    const CpuInfo cpu = DescribeCpu();
    report.cpuName = cpu.name;
    report.mmx = cpu.mmx;
    report.sse = cpu.sse;
    report.avx2 = cpu.avx2;
    report.buildType = QUORVEX_BUILD_TYPE;
    report.compiler = "g++ " __VERSION__;
    report.flags = QUORVEX_CXX_FLAGS;
    report.repetitions = repetitions;

    // Made as the document template makes documents: through the class record.
    std::unique_ptr<CQuorvexDoc> doc(static_cast<CQuorvexDoc*>(documentClass->CreateObject()));
    report.width = doc->m_nWidth;
    report.height = doc->m_nHeight;
    for (const Command& command : kCommands)
        report.commands.push_back(TimeCommand(*doc, command, repetitions));
    // After all the timed runs, so that each command's first run is still its first.
    const RandomPlanes planes(doc->m_nSize);
    for (CommandTiming& t : report.commands)
        t.correct = SumsRandomPlanes(*doc, t.id, planes) && t.correct;

    const double basic = report.commands.front().medianMs;
    for (CommandTiming& t : report.commands)
        t.speedVsBasic = t.medianMs > 0 ? basic / t.medianMs : 0;
    return report;
}

int BenchmarkExitStatus(const BenchmarkReport& report)
{
    return report.AllCorrect() ? 0 : 1;
}

std::string FormatTable(const BenchmarkReport& r)
{
    std::string out;
    out += Printf("Quorvex %s benchmark: %d x %d pixels, %d runs of each command\n", r.version.c_str(),
                  r.width, r.height, r.repetitions);
    out += Printf("Processor: %s (MMX %s, SSE %s, AVX2 %s)\n", r.cpuName.c_str(), YesNo(r.mmx),
                  YesNo(r.sse), YesNo(r.avx2));
    out += Printf("Build: %s, %s, flags: %s\n\n", r.buildType.c_str(), r.compiler.c_str(),
                  r.flags.empty() ? "(none)" : r.flags.c_str());
    out += Printf("%-13s %10s %10s %10s %10s %10s %9s  %s\n", "command", "first ms", "min ms", "median ms",
                  "max ms", "Mpixel/s", "vs Basic", "result");
    for (const CommandTiming& t : r.commands)
        out += Printf("%-13s %10.3f %10.3f %10.3f %10.3f %10.1f %8.2fx  %s\n", t.name.c_str(), t.firstMs,
                      t.minMs, t.medianMs, t.maxMs, t.megapixelsPerSecond, t.speedVsBasic,
                      t.correct ? "correct" : "WRONG");
    return out;
}

std::string FormatJson(const BenchmarkReport& r)
{
    std::string out = "{\n";
    out += "  \"version\": " + JsonString(r.version) + ",\n";
    out += "  \"processor\": " + JsonString(r.cpuName) + ",\n";
    out += Printf("  \"mmx\": %s, \"sse\": %s, \"avx2\": %s,\n", r.mmx ? "true" : "false",
                  r.sse ? "true" : "false", r.avx2 ? "true" : "false");
    out += "  \"build_type\": " + JsonString(r.buildType) + ",\n";
    out += "  \"compiler\": " + JsonString(r.compiler) + ",\n";
    out += "  \"flags\": " + JsonString(r.flags) + ",\n";
    out += Printf("  \"width\": %d, \"height\": %d, \"repetitions\": %d,\n", r.width, r.height,
                  r.repetitions);
    out += "  \"commands\": [\n";
    for (size_t i = 0; i < r.commands.size(); ++i) {
        const CommandTiming& t = r.commands[i];
        out += "    {\"name\": " + JsonString(t.name);
        out += Printf(", \"id\": %u, \"first_ms\": %.6f, \"min_ms\": %.6f, \"median_ms\": %.6f, "
                      "\"max_ms\": %.6f, \"mpixels_per_s\": %.3f, \"speed_vs_basic\": %.4f, "
                      "\"correct\": %s}",
                      t.id, t.firstMs, t.minMs, t.medianMs, t.maxMs, t.megapixelsPerSecond, t.speedVsBasic,
                      t.correct ? "true" : "false");
        out += i + 1 < r.commands.size() ? ",\n" : "\n";
    }
    out += "  ],\n";
    out += Printf("  \"all_correct\": %s\n}\n", r.AllCorrect() ? "true" : "false");
    return out;
}
