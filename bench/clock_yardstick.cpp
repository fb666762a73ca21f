// The machine's own noise, with no lab code: a fixed compute-bound loop and a
// plain copy of a 1024 x 1024 plane, each timed by the clock alone, 40 samples
// of a millisecond or so, the median printed as one line of JSON. Run several
// times in a row beside `quorvex --bench` (bench/repeatability does), it shows
// how far the host alone moves a median between runs.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSamples = 40;
constexpr int kWarmup = 5;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <typename F>
double MedianSeconds(F&& once)
{
    for (int i = 0; i < kWarmup; ++i)
        once();
    std::vector<double> samples;
    for (int i = 0; i < kSamples; ++i) {
        const auto start = Clock::now();
        once();
        samples.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return Median(samples);
}

// A dependent chain of multiply-adds: no memory, no branches worth the name,
// so only the core's clock and the host's interruptions change its time.
std::uint64_t Chain(std::uint64_t x, int steps)
{
    for (int i = 0; i < steps; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        asm volatile("" : "+r"(x));
    }
    return x;
}

}  // namespace

int main()
{
    std::uint64_t sink = 1;
    const double compute = MedianSeconds([&] { sink = Chain(sink, 1 << 19); });

    constexpr std::size_t kPlane = 1024 * 1024;
    constexpr int kCopiesPerSample = 40;  // about 1.5 ms, as the lab's shortest sample
    std::vector<std::uint8_t> from(kPlane, 7), to(kPlane);
    const double copy = MedianSeconds([&] {
                            for (int i = 0; i < kCopiesPerSample; ++i) {
                                std::memcpy(to.data(), from.data(), kPlane);
                                asm volatile("" : : "r"(to.data()) : "memory");
                            }
                        }) /
                        kCopiesPerSample;
    std::printf("{\"compute\": %.9g, \"copy\": %.9g, \"sink\": %llu}\n", compute, copy,
                static_cast<unsigned long long>(sink & 1));
    return 0;
}
