/*
 * Counts context switches, migrations, cycles, instructions, branch misses and L1 data read misses
 * for the calling thread through Linux perf events. The constructor opens one software and one
 * hardware group; Start resets and enables them, and Stop disables them, reads each in one go and
 * fills a CounterValues. The system calls for opening and reading go through a CounterSystem, so a
 * caller can substitute its own. A group that cannot open leaves a reason as text, and context
 * switches then come from getrusage. Start must come before Stop, on the thread that built the
 * object.
 */
#include "lab/measure/counters.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace lab {

CounterSystem CounterSystem::Real()
{
    // The raw syscall is used because glibc has no wrapper for perf_event_open.
    CounterSystem s;
    s.perfEventOpen = [](void* attr, int pid, int cpu, int groupFd, unsigned long flags) {
        return static_cast<int>(syscall(SYS_perf_event_open, attr, pid, cpu, groupFd, flags));
    };
    s.paranoidLevel = [] {
        std::ifstream in("/proc/sys/kernel/perf_event_paranoid");
        // -99 stands for "unreadable"; -1 would not do, since it is a real level of this setting.
        int level = -99;
        if (!(in >> level))
            return -99;
        return level;
    };
    s.readGroup = [](int fd, void* buffer, std::size_t bytes) { return static_cast<long>(read(fd, buffer, bytes)); };
    return s;
}

namespace {

enum class Field { ContextSwitches, Migrations, Cycles, Instructions, BranchMisses, L1dMisses };

// The type and config pair goes to the kernel as it is; field says which member of CounterValues
// receives the count.
struct EventKind {
    std::uint32_t type;
    std::uint64_t config;
    Field field;
};

// One perf group: a leader and the members that opened, in the order the
// kernel reports their counts.
struct Group {
    // The leader's descriptor is also the first in fds, so Close must not close it separately. A
    // copy shares the descriptors, and only one copy may be closed.
    int leader = -1;
    std::vector<int> fds;
    std::vector<Field> fields;
    int error = 0;  // errno of the leader's refusal

    void Close()
    {
        for (int fd : fds)
            close(fd);
        fds.clear();
        fields.clear();
        leader = -1;
    }
};

// Opens the events in order, and the first becomes the leader. If the first is refused the whole
// group is given up, so the event that matters most belongs at the front.
Group OpenGroup(const CounterSystem& system, const std::vector<EventKind>& events, bool userOnly)
{
    Group g;
    for (const EventKind& e : events) {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = e.type;
        attr.config = e.config;
        attr.disabled = g.leader < 0 ? 1 : 0;  // the group starts as its leader does
        attr.exclude_kernel = userOnly;
        attr.exclude_hv = userOnly;
        // This format fixes the layout StopGroup reads: a count, two times, then the values.
        attr.read_format = PERF_FORMAT_GROUP | PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
        // Cleared so that an opener which fails without setting errno is reported as ENOENT, not
        // as some older error.
        errno = 0;
        // Pid 0 with cpu -1 follows the calling thread on whichever processor it runs.
        const int fd = system.perfEventOpen(&attr, 0, -1, g.leader, PERF_FLAG_FD_CLOEXEC);
        if (fd < 0) {
            if (g.leader < 0) {
                g.error = errno ? errno : ENOENT;
                return g;  // without a leader there is no group
            }
            continue;  // a member this machine lacks: its value stays absent
        }
        if (g.leader < 0)
            g.leader = fd;
        // Both lists grow together, so position i in one matches i in the other. If Instructions
        // is refused, fields holds Cycles, BranchMisses, L1dMisses, and buffer[4] is the branch
        // misses.
        g.fds.push_back(fd);
        g.fields.push_back(e.field);
    }
    return g;
}

void StartGroup(const Group& g)
{
    if (g.leader < 0)
        return;
    ioctl(g.leader, PERF_EVENT_IOC_RESET, PERF_IOC_FLAG_GROUP);
    ioctl(g.leader, PERF_EVENT_IOC_ENABLE, PERF_IOC_FLAG_GROUP);
}

void Assign(CounterValues& v, Field f, double value)
{
    switch (f) {
    case Field::ContextSwitches: v.contextSwitches = value; break;
    case Field::Migrations: v.migrations = value; break;
    case Field::Cycles: v.cycles = value; break;
    case Field::Instructions: v.instructions = value; break;
    case Field::BranchMisses: v.branchMisses = value; break;
    case Field::L1dMisses: v.l1dMisses = value; break;
    }
}

void StopGroup(const Group& g, const CounterSystem& system, CounterValues& v)
{
    if (g.leader < 0)
        return;
    ioctl(g.leader, PERF_EVENT_IOC_DISABLE, PERF_IOC_FLAG_GROUP);
    // nr, time enabled, time running, then one value for each member.
    std::vector<std::uint64_t> buffer(3 + g.fds.size());
    const std::size_t bytes = buffer.size() * sizeof(std::uint64_t);
    const long got = system.readGroup ? system.readGroup(g.leader, buffer.data(), bytes)
                                      : static_cast<long>(read(g.leader, buffer.data(), bytes));
    // The signed comparison also catches a failed read of -1; the values then stay absent.
    if (got < static_cast<long>(3 * sizeof(std::uint64_t)))
        return;
    // The smaller of the two counts keeps the loop inside both buffer and fields.
    const std::uint64_t count = std::min<std::uint64_t>(buffer[0], g.fds.size());
    const std::uint64_t enabled = buffer[1], running = buffer[2];
    // When the kernel multiplexed the group it counted only part of the time.
    // A group that never got onto the processor counted nothing: absent, not 0.
    if (running == 0 && enabled > 0)
        return;
    // Enabled for 10 ms but running for 4 ms gives a scale of 2.5, so a raw 1000 is reported as an
    // estimated 2500.
    const double scale = running > 0 && running < enabled ? static_cast<double>(enabled) / static_cast<double>(running) : 1.0;
    for (std::uint64_t i = 0; i < count; ++i)
        Assign(v, g.fields[i], static_cast<double>(buffer[3 + i]) * scale);
}

std::string Reason(const char* what, int error, int paranoid)
{
    const std::string level = paranoid == -99 ? std::string("unknown") : std::to_string(paranoid);
    switch (error) {
    case EACCES:
    case EPERM:
        return std::string(what) + " counters refused: perf_event_paranoid is " + level +
               "; allow them with: sudo sysctl kernel.perf_event_paranoid=2 (or give CAP_PERFMON)";
    case ENOENT:
    case EOPNOTSUPP:
        return std::string("no ") + what +
               " counters: virtual machine or a processor whose events the kernel does not offer";
    case ENOSYS:
        return "no performance events in this kernel";
    case EMFILE:
        return std::string("no ") + what + " counters: out of file descriptors";
    default:
        return std::string("no ") + what + " counters: " + std::strerror(error);
    }
}

long RusageSwitches()
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return -1;
    // Voluntary and involuntary switches together, for this thread alone, as the perf group would
    // count them.
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

}  // namespace

struct Counters::State {
    CounterSystem system;
    Group software, hardware;
    std::string whyNoSoftware, whyNoHardware;
    // -1 means no reading was taken, and Stop then leaves the switches absent.
    long rusageAtStart = -1;
};

Counters::Counters(const CounterSystem& system) : m_state(std::make_unique<State>())
{
    m_state->system = system;
    const int paranoid = system.paranoidLevel ? system.paranoidLevel() : -99;
    // The kernel is not excluded here, because switches and migrations happen inside it.
    m_state->software = OpenGroup(system,
        {{PERF_TYPE_SOFTWARE, PERF_COUNT_SW_CONTEXT_SWITCHES, Field::ContextSwitches},
         {PERF_TYPE_SOFTWARE, PERF_COUNT_SW_CPU_MIGRATIONS, Field::Migrations}},
        false);
    if (m_state->software.leader < 0)
        m_state->whyNoSoftware = Reason("software", m_state->software.error, paranoid) +
                                 "; context switches from getrusage, migrations not counted";
    // Cache, operation and result each take their own byte: 0 | 0 << 8 | 1 << 16 gives 0x10000.
    constexpr std::uint64_t kL1dReadMiss = PERF_COUNT_HW_CACHE_L1D | (PERF_COUNT_HW_CACHE_OP_READ << 8) |
                                           (PERF_COUNT_HW_CACHE_RESULT_MISS << 16);
    // User mode only, which the kernel grants at stricter paranoid levels than counting itself.
    m_state->hardware = OpenGroup(system,
        {{PERF_TYPE_HARDWARE, PERF_COUNT_HW_CPU_CYCLES, Field::Cycles},
         {PERF_TYPE_HARDWARE, PERF_COUNT_HW_INSTRUCTIONS, Field::Instructions},
         {PERF_TYPE_HARDWARE, PERF_COUNT_HW_BRANCH_MISSES, Field::BranchMisses},
         {PERF_TYPE_HW_CACHE, kL1dReadMiss, Field::L1dMisses}},
        true);
    if (m_state->hardware.leader < 0)
        m_state->whyNoHardware = Reason("hardware", m_state->hardware.error, paranoid);
}

Counters::~Counters()
{
    m_state->software.Close();
    m_state->hardware.Close();
}

bool Counters::HasSoftware() const { return m_state->software.leader >= 0; }
bool Counters::HasHardware() const { return m_state->hardware.leader >= 0; }
std::string Counters::WhyNoHardware() const { return m_state->whyNoHardware; }
std::string Counters::WhyNoSoftware() const { return m_state->whyNoSoftware; }

void Counters::Start()
{
    if (!HasSoftware())
        m_state->rusageAtStart = RusageSwitches();
    // Hardware starts last and stops first, so the calls that handle the software group fall
    // outside its counts.
    StartGroup(m_state->software);
    StartGroup(m_state->hardware);
}

CounterValues Counters::Stop()
{
    CounterValues v;
    StopGroup(m_state->hardware, m_state->system, v);
    StopGroup(m_state->software, m_state->system, v);
    if (!HasSoftware() && m_state->rusageAtStart >= 0) {
        const long now = RusageSwitches();
        if (now >= 0)
            v.contextSwitches = static_cast<double>(now - m_state->rusageAtStart);
    }
    return v;
}

}  // namespace lab
