/*
 * Checks what is read about the machine a measurement runs on, and how threads are moved between
 * its cores. The fixture writes a small cpu tree to a temporary folder and hands its root to
 * ReadMachineState, so cache sizes, governor and boost have known answers; a further test reads
 * the real machine and can only check ranges and formats. The tests that change affinity do so on
 * short-lived threads or in a forked child, because a narrowed mask left on the main thread would
 * carry over into later tests.
 */
#include "lab/measure/machine.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using lab::CacheLevelFor;
using lab::MachineState;
using lab::ParseCacheSize;
using lab::PinToCpu;
using lab::ReadMachineState;

// A cpu tree in a temporary folder, laid out as /sys/devices/system/cpu.
class FakeCpuTree : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/quorvex-cpu-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Ends the text with a newline, as sysfs files do; the exact comparisons below hold only if
    // the reader strips it.
    void Write(const std::string& relative, const std::string& text)
    {
        const fs::path path = m_root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text << "\n";
    }
    void Cache(int index, const char* level, const char* type, const char* size)
    {
        const std::string dir = "cpu0/cache/index" + std::to_string(index) + "/";
        Write(dir + "level", level);
        Write(dir + "type", type);
        Write(dir + "size", size);
    }

    fs::path m_root;
};

TEST_F(FakeCpuTree, CachesWithoutGovernor)
{
    // The instruction cache is on level 1 too, and larger: not the L1d.
    Cache(0, "1", "Data", "48K");
    Cache(1, "1", "Instruction", "64K");
    Cache(2, "2", "Unified", "2048K");
    Cache(3, "3", "Unified", "32768K");
    Write("intel_pstate/no_turbo", "1");
    const MachineState m = ReadMachineState(m_root.string());
    EXPECT_EQ(m.l1d, 48u * 1024);
    EXPECT_EQ(m.l2, 2048u * 1024);
    EXPECT_EQ(m.l3, 32768u * 1024);
    EXPECT_EQ(m.governor, "unknown");
    EXPECT_EQ(m.boost, "off");  // no_turbo 1
}

TEST_F(FakeCpuTree, GovernorAndBoost)
{
    Cache(0, "1", "Data", "32K");
    Write("cpu0/cpufreq/scaling_governor", "performance");
    // Opposite sense to no_turbo: 1 here means on, while 1 there means off.
    Write("cpufreq/boost", "1");
    const MachineState m = ReadMachineState(m_root.string());
    EXPECT_EQ(m.l1d, 32u * 1024);
    EXPECT_EQ(m.l2, 0u);  // absent: unknown
    EXPECT_EQ(m.l3, 0u);
    EXPECT_EQ(m.governor, "performance");
    EXPECT_EQ(m.boost, "on");
}

TEST_F(FakeCpuTree, NothingThereIsUnknown)
{
    // The root exists but is empty: missing files give 0 or "unknown", not a failure.
    const MachineState m = ReadMachineState(m_root.string());
    EXPECT_EQ(m.l1d, 0u);
    EXPECT_EQ(m.governor, "unknown");
    EXPECT_EQ(m.boost, "unknown");
}

TEST(ParseCacheSize, Units)
{
    struct Case { const char* text; std::size_t bytes; };
    // A bare number is bytes; no digits, or a suffix that isn't known, gives 0, so "12Q" is not
    // read as 12.
    for (const Case c : {Case{"32K", 32u << 10}, Case{"1024K", 1024u << 10}, Case{"32M", 32u << 20},
                         Case{"512", 512}, Case{"", 0}, Case{"K", 0}, Case{"12Q", 0}})
        EXPECT_EQ(ParseCacheSize(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(MachineState, ThisMachine)
{
    const MachineState m = ReadMachineState();
    EXPECT_FALSE(m.processor.empty());
    EXPECT_GE(m.cores, 1);
    EXPECT_GE(m.allowedCores, 1);
    EXPECT_LE(m.allowedCores, m.cores);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(m.kernel.rfind("Linux ", 0), 0u) << m.kernel;
    EXPECT_FALSE(m.compiler.empty());
    EXPECT_FALSE(m.buildType.empty());
    EXPECT_EQ(m.version, "1.0.0.1");
    // 2026-12-22T11:06:43Z
    ASSERT_EQ(m.date.size(), 20u) << m.date;
    // The size check above guards these indexes: 10 characters of date, T, 8 of time and Z make
    // 20.
    EXPECT_EQ(m.date[4], '-');
    EXPECT_EQ(m.date[10], 'T');
    EXPECT_EQ(m.date.back(), 'Z');
#if defined(__x86_64__)
    EXPECT_TRUE(m.sse2);  // every x86-64 processor has it
#endif
    EXPECT_GT(m.clockMHzBefore, 0);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(m.sanitizer);  // this test is built as the library is
#else
    EXPECT_FALSE(m.sanitizer);
#endif
}

TEST(MeasureClockMHz, AboutOneAddACycle)
{
    // Current processors run between a few hundred MHz and about 6 GHz; a
    // chain the compiler folded or ran in parallel would show far more.
    const double mhz = lab::MeasureClockMHz();
    EXPECT_GT(mhz, 300);
    // For instance, a chain run four adds at a time at 3 GHz would read about 12000.
    EXPECT_LT(mhz, 7000);
}

TEST(CacheLevelFor, BySize)
{
    MachineState m;
    m.l1d = 48 << 10;
    m.l2 = 2 << 20;
    m.l3 = 32 << 20;
    struct Case { std::size_t bytes; const char* level; };
    // Each size is an inclusive limit: 49152 bytes still fit L1, 49153 go to L2.
    for (const Case c : {Case{1, "L1"}, Case{48 << 10, "L1"}, Case{(48 << 10) + 1, "L2"}, Case{2 << 20, "L2"},
                         Case{3 << 20, "L3"}, Case{32 << 20, "L3"}, Case{(32 << 20) + 1, "memory"}})
        EXPECT_EQ(CacheLevelFor(c.bytes, m), c.level) << c.bytes;
    // Sizes left at 0 mean unknown, so even 100 bytes fit no level.
    MachineState unknown;
    EXPECT_EQ(CacheLevelFor(100, unknown), "memory");
}

// Pinning changes the calling thread only: each case runs on a thread of
// its own, or in a child whose whole process is narrowed to one core.
TEST(PinToCpu, PinsToAnAllowedCoreAndRefusesOthers)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = -1, second = -1;
    // Walking down leaves the lowest allowed core in first and the next in second: with 2, 5 and 7
    // allowed, first ends as 2 and second as 5. With one core second stays -1.
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            second = first;
            first = cpu;
        }
    std::thread([first, second] {
        std::string why;
        ASSERT_TRUE(PinToCpu(first, why)) << why;
        EXPECT_TRUE(why.empty());
        // The thread must already be on the core when PinToCpu returns.
        EXPECT_EQ(sched_getcpu(), first);
        if (second >= 0) {
            ASSERT_TRUE(PinToCpu(second, why)) << why;  // a pinned thread may move to another allowed core
            EXPECT_EQ(sched_getcpu(), second);
        }
    }).join();
    std::thread([] {
        std::string why;
        EXPECT_FALSE(PinToCpu(100000, why));
        EXPECT_EQ(why.rfind("no such core: 100000", 0), 0u) << why;
        EXPECT_FALSE(PinToCpu(-1, why));
        EXPECT_EQ(why.rfind("no such core: -1", 0), 0u) << why;
    }).join();
    if (second < 0)
        GTEST_SKIP() << "one core allowed here: no core to refuse";
    // The child reports through its exit code and leaves by _exit, so the test framework's own
    // exit work is not run twice.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        sched_setaffinity(0, sizeof one, &one);  // the process as taskset -c would leave it
        std::string why;
        // The kernel would let a thread widen its mask again, so the refusal has to come from
        // PinToCpu's own check.
        if (PinToCpu(second, why))
            _exit(10);
        if (why != "core " + std::to_string(second) + " is not allowed for this process")
            _exit(11);
        _exit(PinToCpu(first, why) ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code means something only if the child ended by exiting, not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: pinned to a core outside the process's set, 11: wrong reason, 12: refused its own core";
}

}  // namespace

namespace {

// Work beside a run leaves the run's core to it, on every other core the
// thread may use; a thread held to that core alone stays where it is.
TEST(LeaveCpu, KeepsTheThreadOffTheCoreOnEveryOtherItMayUse)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int count = CPU_COUNT(&allowed);
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            first = cpu;
    std::thread([&] {
        // With four cores allowed both calls give 3: either the named core or, for -1, the one in
        // use is taken off.
        EXPECT_EQ(lab::OtherCores(first), count - 1);
        EXPECT_EQ(lab::OtherCores(-1), count - 1) << "besides the one it runs on";
        lab::LeaveCpu(first);
        cpu_set_t now;
        CPU_ZERO(&now);
        ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
        if (count > 1) {
            EXPECT_FALSE(CPU_ISSET(first, &now));
            EXPECT_EQ(CPU_COUNT(&now), count - 1);
            // The mask no longer holds first, so nothing more is subtracted.
            EXPECT_EQ(lab::OtherCores(first), count - 1) << "it is off that core now";
        } else {
            EXPECT_TRUE(CPU_ISSET(first, &now)) << "its one core kept";
        }
    }).join();
    // Builds the one-core case by hand, so it is tested on machines with many cores too.
    std::thread([first] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(lab::OtherCores(first), 0) << "as under taskset -c";
        lab::LeaveCpu(first);
        cpu_set_t now;
        CPU_ZERO(&now);
        ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
        EXPECT_TRUE(CPU_ISSET(first, &now));
    }).join();
}

}  // namespace
