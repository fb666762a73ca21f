#pragma once
// The headless benchmark: the four Run commands through a document's own
// command handlers, timed by its stopwatch, repeated and summarised.

#include <string>
#include <vector>

#include "framework/types.h"

struct CommandTiming {
    std::string name;  // "Run Basic", ...
    UINT id = 0;
    double firstMs = 0, minMs = 0, medianMs = 0, maxMs = 0;
    double megapixelsPerSecond = 0;  // at the median
    double speedVsBasic = 0;         // Run Basic's median over this one's
    bool correct = false;            // the result plane was min(255, a + b) every time it was checked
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

BenchmarkReport RunBenchmark(int repetitions);

std::string FormatTable(const BenchmarkReport& report);
std::string FormatJson(const BenchmarkReport& report);
