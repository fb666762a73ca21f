#include "lab/measure/counters.h"

#include <gtest/gtest.h>
#include <linux/perf_event.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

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

TEST(Counters, RealParanoidLevelIsRead)
{
    const int level = CounterSystem::Real().paranoidLevel();
    EXPECT_TRUE(level == -99 || (level >= -1 && level <= 4)) << level;
}

}  // namespace
