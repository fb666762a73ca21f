/*
 * Replaces array forms of operator new and delete so that a test can count plane-sized blocks and
 * make one of them fail. The news go through Take and the deletes through Give, which must stay
 * paired because Give reads the header that Take wrote. The counters are shared by the whole
 * process, so arming a failure affects whichever code allocates next.
 */
#include "failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Each block carries its size in front, so delete[] knows what it gives back.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::atomic<long> g_livePlanes{0};
std::atomic<int> g_countdown{0};  // 0: not armed
std::atomic<bool> g_failed{false};

void* Take(std::size_t size)
{
    // Other sizes leave the countdown alone. Armed with 2, the first plane block lowers it to 1
    // and succeeds, the second reaches 0 and throws; 0 also disarms it, so later ones go through.
    if (size == testing_support::kPlaneBytes && g_countdown.load() > 0 && --g_countdown == 0) {
        g_failed = true;
        throw std::bad_alloc();
    }
    void* block = std::malloc(size + kHeader);
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    if (size == testing_support::kPlaneBytes)
        ++g_livePlanes;
    // The header is as wide as the strictest fundamental alignment, so the address past it stays
    // as well aligned as malloc's.
    return static_cast<char*>(block) + kHeader;
}

void Give(void* p) noexcept
{
    if (!p)
        return;
    void* block = static_cast<char*>(p) - kHeader;
    if (*static_cast<std::size_t*>(block) == testing_support::kPlaneBytes)
        --g_livePlanes;
    std::free(block);
}

}  // namespace

void* operator new[](std::size_t size)
{
    return Take(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Take(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete[](void* p) noexcept
{
    Give(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Give(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    Give(p);
}

namespace testing_support {

FailingPlaneAllocation::FailingPlaneAllocation(int n)
{
    g_failed = false;
    g_countdown = n;
}

FailingPlaneAllocation::~FailingPlaneAllocation()
{
    g_countdown = 0;
}

bool FailingPlaneAllocation::Failed() const
{
    return g_failed;
}

long LivePlaneBlocks()
{
    return g_livePlanes;
}

}  // namespace testing_support
