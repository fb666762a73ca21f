/*
 * Works out compute roofs for the sweep's kernels from their predicted cycles, and names the
 * memory roof for a kernel of kind floor. Both functions look the kernel up by name through Row,
 * where the first match counts.
 */
#include "lab/report/roofs.h"

#include <algorithm>

#include "lab/measure/machine.h"

namespace lab {

namespace {

const KernelResult* Row(const LabResults& r, const std::string& name)
{
    const auto row = std::find_if(r.kernels.begin(), r.kernels.end(), [&](const KernelResult& k) { return k.name == name; });
    return row == r.kernels.end() ? nullptr : &*row;
}

}  // namespace

std::vector<ComputeRoof> ComputeRoofs(const LabResults& r)
{
    std::vector<ComputeRoof> roofs;
    const double clockMHz = RunClockMHz(r.machine);
    if (clockMHz <= 0)
        return roofs;
    for (const SweepPoint& p : r.sweep) {
        // The first usable point of a kernel makes its roof and later ones are passed over. A side
        // of 0 would divide by zero below.
        if (p.side <= 0 || std::any_of(roofs.begin(), roofs.end(), [&](const ComputeRoof& roof) { return roof.kernel == p.kernel; }))
            continue;
        const KernelResult* k = Row(r, p.kernel);
        if (!k || !k->why || !k->why->predictedCyclesPerPixel || *k->why->predictedCyclesPerPixel <= 0)
            continue;
        ComputeRoof roof;
        roof.kernel = p.kernel;
        // The sweep's own bytes a pixel, so that the roof is in its curve's unit.
        roof.bytesPerPixel = p.bytes / (static_cast<double>(p.side) * p.side);
        roof.clockMHz = clockMHz;
        roof.predictedCyclesPerPixel = *k->why->predictedCyclesPerPixel;
        // Cycles a second over cycles a pixel, times bytes: 3 bytes at 3000 MHz and 1.5 cycles a
        // pixel make 6 GB/s.
        roof.gigabytesPerSecond = roof.bytesPerPixel * clockMHz * 1e6 / roof.predictedCyclesPerPixel / 1e9;
        roofs.push_back(roof);
    }
    return roofs;
}

std::string MemoryRoofOf(const LabResults& r, const std::string& kernel)
{
    const KernelResult* k = Row(r, kernel);
    if (!k || k->kind != KernelResult::Kind::floor)
        return {};
    return k->threads > 1 ? "the threads' memory roof" : "the memory roof";
}

}  // namespace lab
