/*
 * Checks the sweep for times too short to be true. Each kernel's point is set against the plain
 * copy at the same side and input, scaled to the bytes the kernel moves, and a warning is made
 * when it falls too far below that bound.
 */
#include "lab/session/sweep_floor.h"

#include <cstdio>

#include "lab/session/subject_names.h"
#include "lab/session/why.h"

namespace lab {

std::vector<std::string> BelowTheMemoryBound(const std::vector<SweepPoint>& sweep)
{
    std::vector<std::string> warnings;
    for (const SweepPoint& p : sweep) {
        // Written as !(x > 0) so that a NaN is passed over as well as zero.
        if (p.kernel == kFloorName || p.kernel == kThreadedFloorName || !(p.summary.median > 0) || !(p.bytes > 0))
            continue;
        // Threads are held to the threaded copy, since one thread's copy would not bound them.
        const std::string floorName = p.kernel == kThreadedName ? kThreadedFloorName : kFloorName;
        for (const SweepPoint& floor : sweep) {
            if (floor.kernel != floorName || floor.side != p.side || floor.input != p.input ||
                !(floor.summary.median >= kShortestBoundingCopy) || !(floor.bytes > 0))
                continue;
            // A copy of 2 MB in 10 ms bounds a kernel moving 3 MB at 15 ms; a median of 12 ms is
            // then a share of 0.8.
            const double bound = floor.summary.median * p.bytes / floor.bytes;
            const double share = p.summary.median / bound;
            if (share < kBelowMemoryBound) {
                char text[256];
                std::snprintf(text, sizeof text,
                              "%s at %dx%d on %s: %.2fx the memory bound (%s's time for its bytes there), which no "
                              "kernel beats: a figure is wrong",
                              p.kernel.c_str(), p.side, p.side, p.input.c_str(), share, floorName.c_str());
                warnings.push_back(text);
            }
        }
    }
    return warnings;
}

}  // namespace lab
