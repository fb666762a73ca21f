#pragma once
// The roofs of the sweep: each kernel's compute bound (--why: the model's
// prediction of its hot loop) as a rate in the sweep's unit, and the copies,
// whose curves are the memory roof. Where a kernel's curve leaves its compute
// roof for the memory roof as the working set grows, memory, not its loop,
// sets its time. The chart and the table draw them from here.

#include <string>
#include <vector>

#include "lab/report/results.h"

namespace lab {

struct ComputeRoof {
    std::string kernel;
    double bytesPerPixel = 0;            // of the kernel's sweep points: three planes for a sum
    double clockMHz = 0;                 // the run's
    double predictedCyclesPerPixel = 0;  // the model's, over the loop's step and the threads
    double gigabytesPerSecond = 0;       // bytesPerPixel x the clock / predictedCyclesPerPixel, in 10^9 bytes
};

// Each kernel of the sweep whose `why` predicts its cycles a pixel, in the
// order the sweep first names them; none without the run's clock.
std::vector<ComputeRoof> ComputeRoofs(const LabResults& r);

// For a copy in the sweep, what its curve stands for: "the memory roof", or
// "the threads' memory roof" for the copy over threads; empty for any
// other kernel.
std::string MemoryRoofOf(const LabResults& r, const std::string& kernel);

}  // namespace lab
