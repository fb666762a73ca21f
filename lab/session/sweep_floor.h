#pragma once
// The memory bound at every size of the sweep: no kernel moves its bytes
// faster than the plain copy moves as many at the same size, input and
// threads, so one under kBelowMemoryBound of it there is a wrong figure (the
// bytes counted, a size's planes), never a real speed.

#include <string>
#include <vector>

#include "lab/report/results.h"

namespace lab {

// A copy shorter than this is mostly the call (memcpy choosing its routine by
// the size, a few tens of ns), not memory: a kernel of three small planes
// beats it, and it is no bound there (a 512-byte copy took 30 ns here, where
// the 768 bytes of avx2 took 40).
inline constexpr double kShortestBoundingCopy = 2e-6;

// A warning for each sweep point under kBelowMemoryBound of the copy's time
// for its bytes (copy, or copy-threads for the threads) at its size and
// input; none where the copy was not swept there or took under
// kShortestBoundingCopy.
std::vector<std::string> BelowTheMemoryBound(const std::vector<SweepPoint>& sweep);

}  // namespace lab
