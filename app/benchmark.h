#pragma once
// The headless benchmark: the four Run commands through a document's own
// command handlers, timed by its stopwatch, repeated and summarised.

#include <string>
#include <vector>

#include "framework/objects/types.h"

struct CommandTiming {
    std::string name;  // "Run Basic", ...
    UINT id = 0;
    double firstMs = 0, minMs = 0, medianMs = 0, maxMs = 0;
    double megapixelsPerSecond = 0;  // at the median
    double speedVsBasic = 0;         // Run Basic's median over this one's
    bool correct = false;            // the result plane was min(255, a + b) every time it was checked:
                                     // after the first and the last timed run, and once on random planes
};

struct BenchmarkReport {
    std::string version;
    std::string cpuName;
    bool mmx = false, sse = false, avx2 = false;
    std::string buildType, compiler, flags;
    int repetitions = 0;
    int width = 0, height = 0;
    std::vector<CommandTiming> commands;

    bool AllCorrect() const;
};

inline constexpr int kDefaultRepetitions = 200;

struct CRuntimeClass;

// Times the four commands on a CQuorvexDoc, made through its class record.
BenchmarkReport RunBenchmark(int repetitions);
// The same on a document of another class: CQuorvexDoc or one derived from it.
BenchmarkReport RunBenchmark(int repetitions, const CRuntimeClass* documentClass);

class CQuorvexDoc;
// Whether the command's handler makes the saturated sum: from a blank result
// plane on the patterns, and on seeded random planes and a random starting
// result (the patterns are restored afterwards).
bool CommandIsCorrect(CQuorvexDoc& doc, UINT id);

// What `quorvex --bench` ends with: 1 when any command's plane was wrong, else 0.
int BenchmarkExitStatus(const BenchmarkReport& report);

std::string FormatTable(const BenchmarkReport& report);
std::string FormatJson(const BenchmarkReport& report);
