// The pool runs every share once per Run, however often it is asked, and the
// split sum equals the plain one.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "lab/kernels/thread_pool.h"
#include "tests/support/unprivileged.h"

namespace {

TEST(ThreadPool, RunsEveryShareExactlyOnceManyTimesInARow)
{
    for (int threads : {1, 2, 3, 8}) {
        lab::ThreadPool pool(threads);
        ASSERT_EQ(pool.Size(), threads);
        std::vector<std::atomic<int>> runs(threads);
        std::atomic<int> wrongCount{0};
        constexpr int kRounds = 2000;
        for (int round = 0; round < kRounds; ++round) {
            pool.Run([&](int index, int count) {
                if (count != threads)
                    ++wrongCount;
                ++runs[index];
            });
            // Run has returned: every share of this round is already counted.
            for (int i = 0; i < threads; ++i)
                ASSERT_EQ(runs[i].load(), round + 1) << threads << " threads, share " << i << ", round " << round;
        }
        EXPECT_EQ(wrongCount.load(), 0);
    }
}

// Under a limit on processes (root is not held to one: the child is user
// nobody), a pool larger than the limit is refused in words, having stopped
// the threads that did start: a thread left running ends the process.
TEST(ThreadPool, MoreThreadsThanTheSystemAllowsAreRefusedAndTheStartedOnesStopped)
{
    const auto check = [] {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 8;  // this process and seven threads
        if (::setrlimit(RLIMIT_NPROC, &limit) != 0)
            return false;
        try {
            lab::ThreadPool pool(1024);
            ADD_FAILURE() << "1024 threads started under a limit of 8";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again) << e.what();
            EXPECT_TRUE(std::string(e.what()).starts_with("cannot start 1024 threads")) << e.what();
            EXPECT_TRUE(std::string(e.what()).ends_with(": Resource temporarily unavailable")) << e.what();
        }
        return true;
    };
    EXPECT_UNPRIVILEGED(check);
}

TEST(ThreadPool, DefaultIsOneThreadPerCoreThisProcessMayUse)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(lab::DefaultThreadCount(), CPU_COUNT(&set));
}

void Sum(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    lab::ReferenceSum(d, a, b, n);
}

TEST(RunSplit, EqualsThePlainSumForSizesTheThreadsDoNotDivide)
{
    std::mt19937 rng(11);
    for (int threads : {1, 3, 4, 7}) {
        lab::ThreadPool pool(threads);
        for (std::size_t n : {0u, 1u, 63u, 65u, 1000u, 4097u, 100003u}) {
            std::vector<std::uint8_t> a(n + 1), b(n + 1), d(n + 64, 0xEE), want(n + 1);
            for (std::size_t i = 0; i < n; ++i) {
                a[i] = static_cast<std::uint8_t>(rng());
                b[i] = static_cast<std::uint8_t>(rng());
            }
            lab::ReferenceSum(want.data(), a.data(), b.data(), n);
            lab::RunSplit(pool, &Sum, d.data(), a.data(), b.data(), n);
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(d[i], want[i]) << threads << " threads, n=" << n << ", i=" << i;
            for (std::size_t i = n; i < d.size(); ++i)
                ASSERT_EQ(d[i], 0xEE) << "written past n=" << n;

            std::vector<std::uint8_t> copy(n + 64, 0xEE);
            lab::CopySplit(pool, copy.data(), a.data(), n);
            ASSERT_TRUE(std::equal(a.begin(), a.begin() + n, copy.begin())) << threads << " threads, n=" << n;
            ASSERT_EQ(copy[n], 0xEE);
        }
    }
}

std::atomic<int> gOffLine{0};
void RecordsLines(std::uint8_t* d, const std::uint8_t*, const std::uint8_t*, std::size_t)
{
    if (reinterpret_cast<std::uintptr_t>(d) % 64 != 0)
        ++gOffLine;
}

TEST(RunSplit, SharesStartOnLines)
{
    alignas(64) static std::uint8_t plane[3 * 100003];
    lab::ThreadPool pool(7);
    lab::RunSplit(pool, &RecordsLines, plane, plane, plane, 100003);
    EXPECT_EQ(gOffLine.load(), 0);
}

}  // namespace
