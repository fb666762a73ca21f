#pragma once
// What the processor is and which instruction sets it offers, for reports.

#include <string>

struct CpuInfo {
    std::string name;  // the processor's brand string, or "unknown processor"
    bool mmx = false;
    bool sse = false;
    bool avx2 = false;
};

CpuInfo DescribeCpu();
