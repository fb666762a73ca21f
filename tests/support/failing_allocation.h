#pragma once
// A test program that links failing_allocation.cpp has its own operator
// new[]: it counts the live blocks the size of an image plane, and while a
// FailingPlaneAllocation is armed it throws std::bad_alloc for the n-th such
// block, as a full memory would.

#include <cstddef>

namespace testing_support {

// Bytes in one of a document's image planes.
inline constexpr std::size_t kPlaneBytes = 1024 * 1024;

class FailingPlaneAllocation {
public:
    // The n-th (1: the next) new[] of kPlaneBytes from now on fails.
    explicit FailingPlaneAllocation(int n);
    ~FailingPlaneAllocation();
    FailingPlaneAllocation(const FailingPlaneAllocation&) = delete;
    FailingPlaneAllocation& operator=(const FailingPlaneAllocation&) = delete;

    // Whether the failure has happened.
    bool Failed() const;
};

// Blocks of kPlaneBytes taken with new[] and not yet given back.
long LivePlaneBlocks();

}  // namespace testing_support
