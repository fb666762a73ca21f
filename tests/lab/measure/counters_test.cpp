#include "lab/measure/counters.h"

#include <gtest/gtest.h>
#include <linux/perf_event.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using lab::Counters;
using lab::CounterSystem;

int OpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// The real system call for software events; `hardwareErrno` (and, when set,
// `softwareErrno`) refuse the others, as a kernel does.
CounterSystem Refusing(int hardwareErrno, int softwareErrno = 0, int paranoid = 3)
{
    CounterSystem real = CounterSystem::Real();
    CounterSystem s;
    s.perfEventOpen = [real, hardwareErrno, softwareErrno](void* attr, int pid, int cpu, int group, unsigned long flags) {
        const auto* a = static_cast<const perf_event_attr*>(attr);
        const int refusal = a->type == PERF_TYPE_SOFTWARE ? softwareErrno : hardwareErrno;
        if (refusal) {
            errno = refusal;
            return -1;
        }
        return real.perfEventOpen(attr, pid, cpu, group, flags);
    };
    s.paranoidLevel = [paranoid] { return paranoid; };
    return s;
}

bool SoftwareCountersHere()
{
    Counters probe(Refusing(ENOENT));
    return probe.HasSoftware();
}

// Gives the processor away so that the thread is switched out at least once.
void SwitchOut()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

struct Refusal {
    int error;
    const char* line;
};

class CounterRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(CounterRefusal, NamesTheReasonAndSoftwareStillCounts)
{
    const int before = OpenDescriptors();
    {
        Counters counters(Refusing(GetParam().error, 0, 3));
        EXPECT_FALSE(counters.HasHardware());
        EXPECT_EQ(counters.WhyNoHardware(), GetParam().line);
        counters.Start();
        SwitchOut();
        const auto v = counters.Stop();
        EXPECT_FALSE(v.cycles);
        EXPECT_FALSE(v.instructions);
        EXPECT_FALSE(v.l1dMisses);
        EXPECT_TRUE(v.contextSwitches);  // perf's or getrusage's
        if (counters.HasSoftware()) {
            EXPECT_TRUE(counters.WhyNoSoftware().empty());
            EXPECT_TRUE(v.migrations);
        }
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryErrno, CounterRefusal, testing::Values(
    Refusal{EACCES, "hardware counters refused: perf_event_paranoid is 3; allow them with: "
                    "sudo sysctl kernel.perf_event_paranoid=2 (or give CAP_PERFMON)"},
    Refusal{EPERM, "hardware counters refused: perf_event_paranoid is 3; allow them with: "
                   "sudo sysctl kernel.perf_event_paranoid=2 (or give CAP_PERFMON)"},
    Refusal{ENOENT, "no hardware counters: virtual machine or a processor whose events the kernel does not offer"},
    Refusal{EOPNOTSUPP, "no hardware counters: virtual machine or a processor whose events the kernel does not offer"},
    Refusal{ENOSYS, "no performance events in this kernel"},
    Refusal{EMFILE, "no hardware counters: out of file descriptors"}));

TEST(Counters, RefusedSoftwareFallsBackToGetrusage)
{
    const int before = OpenDescriptors();
    {
        Counters counters(Refusing(ENOENT, EACCES, 4));
        EXPECT_FALSE(counters.HasSoftware());
        EXPECT_FALSE(counters.HasHardware());
        EXPECT_NE(counters.WhyNoSoftware().find("software counters refused: perf_event_paranoid is 4"), std::string::npos)
            << counters.WhyNoSoftware();
        EXPECT_NE(counters.WhyNoSoftware().find("getrusage"), std::string::npos);
        counters.Start();
        SwitchOut();
        const auto v = counters.Stop();
        ASSERT_TRUE(v.contextSwitches);
        EXPECT_GE(*v.contextSwitches, 1);
        EXPECT_FALSE(v.migrations);
        // Without a switch the next sample counts none.
        counters.Start();
        const auto quiet = counters.Stop();
        ASSERT_TRUE(quiet.contextSwitches);
        EXPECT_EQ(*quiet.contextSwitches, 0);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(Counters, RealSoftwareCountersCountASwitch)
{
    if (!SoftwareCountersHere())
        GTEST_SKIP() << "software events refused here";
    const int before = OpenDescriptors();
    {
        Counters counters;  // the real system: hardware may or may not be there
        ASSERT_TRUE(counters.HasSoftware());
        EXPECT_EQ(counters.HasHardware(), counters.WhyNoHardware().empty());
        counters.Start();
        SwitchOut();
        const auto switched = counters.Stop();
        ASSERT_TRUE(switched.contextSwitches);
        EXPECT_GE(*switched.contextSwitches, 1);
        ASSERT_TRUE(switched.migrations);
        // Counts start again from zero: a short busy stretch has no switch
        // (tried a few times, since the shared machine may preempt one).
        bool quietSeen = false;
        for (int i = 0; i < 20 && !quietSeen; ++i) {
            counters.Start();
            const auto quiet = counters.Stop();
            quietSeen = quiet.contextSwitches && *quiet.contextSwitches == 0;
        }
        EXPECT_TRUE(quietSeen);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// Hardware events stood in for by software ones the kernel here has (task
// clock for cycles, page faults for instructions), the other two refused:
// the group holds the two that opened, in order, and the rest stay absent.
TEST(Counters, HardwareGroupWithMembersTheMachineLacks)
{
    if (!SoftwareCountersHere())
        GTEST_SKIP() << "software events refused here";
    CounterSystem real = CounterSystem::Real();
    CounterSystem s = real;
    int leader = -1;
    std::vector<int> groups;
    s.perfEventOpen = [&](void* attr, int pid, int cpu, int group, unsigned long flags) {
        perf_event_attr a = *static_cast<const perf_event_attr*>(attr);
        if (a.type == PERF_TYPE_SOFTWARE)
            return real.perfEventOpen(attr, pid, cpu, group, flags);
        groups.push_back(group);
        EXPECT_TRUE(a.exclude_kernel && a.exclude_hv);
        EXPECT_EQ(a.read_format, PERF_FORMAT_GROUP | PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING);
        EXPECT_EQ(flags, static_cast<unsigned long>(PERF_FLAG_FD_CLOEXEC));
        if (a.type == PERF_TYPE_HARDWARE && (a.config == PERF_COUNT_HW_CPU_CYCLES || a.config == PERF_COUNT_HW_INSTRUCTIONS)) {
            a.type = PERF_TYPE_SOFTWARE;
            a.config = a.config == PERF_COUNT_HW_CPU_CYCLES ? PERF_COUNT_SW_TASK_CLOCK : PERF_COUNT_SW_PAGE_FAULTS;
            a.exclude_kernel = 0;
            const int fd = real.perfEventOpen(&a, pid, cpu, group, flags);
            if (leader < 0)
                leader = fd;
            return fd;
        }
        errno = a.type == PERF_TYPE_HW_CACHE ? ENOENT : EOPNOTSUPP;
        return -1;
    };
    const int before = OpenDescriptors();
    {
        Counters counters(s);
        ASSERT_TRUE(counters.HasHardware());
        EXPECT_TRUE(counters.WhyNoHardware().empty());
        ASSERT_EQ(groups.size(), 4u);
        EXPECT_EQ(groups[0], -1);  // the leader
        for (std::size_t i = 1; i < groups.size(); ++i)
            EXPECT_EQ(groups[i], leader) << "member " << i << " not in the leader's group";
        counters.Start();
        std::vector<char> touched(1 << 22);
        for (std::size_t i = 0; i < touched.size(); i += 4096)
            touched[i] = 1;  // page faults, and task clock running
        const auto v = counters.Stop();
        ASSERT_TRUE(v.cycles);
        EXPECT_GT(*v.cycles, 1000);  // nanoseconds of task clock
        ASSERT_TRUE(v.instructions);
        EXPECT_GE(*v.instructions, 100);  // at least one fault a page, most of 1024
        EXPECT_LT(*v.instructions, *v.cycles);
        EXPECT_FALSE(v.branchMisses);
        EXPECT_FALSE(v.l1dMisses);
        EXPECT_TRUE(v.contextSwitches);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(Counters, RealParanoidLevelIsRead)
{
    const int level = CounterSystem::Real().paranoidLevel();
    EXPECT_TRUE(level == -99 || (level >= -1 && level <= 4)) << level;
}

}  // namespace

// A hardware group that the kernel had on the processor for only part of the
// time it was enabled counted only that part: each count is scaled up by
// enabled / running; one that never ran counted nothing and is absent, not 0.
TEST(Counters, MultiplexedGroupsAreScaledAndUnscheduledOnesAbsent)
{
    struct Case {
        std::uint64_t enabled, running;
        std::size_t words;  // what the read returns, in 64-bit words
        double scale;       // expected; 0: absent
    };
    const Case cases[] = {
        {1000, 1000, 7, 1.0},  // counted all along
        {1000, 250, 7, 4.0},   // a quarter of the time
        {900, 600, 7, 1.5},
        {1000, 0, 7, 0},       // never scheduled
        {0, 0, 7, 1.0},        // enabled for no time at all: the counts as they are
        {1000, 1000, 2, 0},    // a short read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("enabled " + std::to_string(c.enabled) + ", running " + std::to_string(c.running) + ", " +
                     std::to_string(c.words) + " words");
        CounterSystem real = CounterSystem::Real();
        CounterSystem s = real;
        int leader = -1;
        s.perfEventOpen = [&](void* attr, int pid, int cpu, int group, unsigned long flags) {
            if (static_cast<const perf_event_attr*>(attr)->type == PERF_TYPE_SOFTWARE)
                return real.perfEventOpen(attr, pid, cpu, group, flags);
            const int fd = ::dup(STDERR_FILENO);  // a descriptor to close; the counts come from readGroup
            if (leader < 0)
                leader = fd;
            return fd;
        };
        s.readGroup = [&](int fd, void* buffer, std::size_t bytes) -> long {
            if (fd != leader)
                return real.readGroup(fd, buffer, bytes);
            // nr, time enabled, time running, cycles, instructions, branch misses, L1d misses
            const std::uint64_t words[] = {4, c.enabled, c.running, 8000, 6000, 40, 12};
            const std::size_t n = std::min(bytes, c.words * sizeof(std::uint64_t));
            std::memcpy(buffer, words, n);
            return static_cast<long>(n);
        };
        Counters counters(s);
        ASSERT_TRUE(counters.HasHardware());
        counters.Start();
        const lab::CounterValues v = counters.Stop();
        if (c.scale == 0) {
            EXPECT_FALSE(v.cycles || v.instructions || v.branchMisses || v.l1dMisses);
            continue;
        }
        ASSERT_TRUE(v.cycles && v.instructions && v.branchMisses && v.l1dMisses);
        EXPECT_DOUBLE_EQ(*v.cycles, 8000 * c.scale);
        EXPECT_DOUBLE_EQ(*v.instructions, 6000 * c.scale);
        EXPECT_DOUBLE_EQ(*v.branchMisses, 40 * c.scale);
        EXPECT_DOUBLE_EQ(*v.l1dMisses, 12 * c.scale);
    }
}
