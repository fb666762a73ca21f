#include "precision_timer.h"

#include <cstdint>

#include "framework/system/clock.h"

CPrecisionTimer::CPrecisionTimer()
{
    m_bAvailable = QueryPerformanceFrequency(&m_liFrequency);
    m_dElapsed = 0.0;
    // A Stop before any Start measures from zero rather than from garbage.
    m_liStart.QuadPart = 0;
}

CPrecisionTimer::~CPrecisionTimer() = default;

BOOL CPrecisionTimer::Start()
{
    if (!m_bAvailable)
        return FALSE;
    return QueryPerformanceCounter(&m_liStart);
}

double CPrecisionTimer::Stop()
{
    if (!m_bAvailable)
        return 0.0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Two's-complement difference: well defined even if the counter wrapped.
    const auto ticks = static_cast<LONGLONG>(static_cast<std::uint64_t>(now.QuadPart) -
                                             static_cast<std::uint64_t>(m_liStart.QuadPart));
    m_dElapsed = static_cast<double>(ticks) / static_cast<double>(m_liFrequency.QuadPart);
    return m_dElapsed;
}
