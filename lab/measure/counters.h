#pragma once
// The kernel's event counters around each timed sample, through
// perf_event_open(2): software events where allowed, hardware events where the
// machine has them and the kernel allows them, getrusage(2) otherwise.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lab {

// Per sample; a value is absent where it could not be counted.
struct CounterValues {
    std::optional<double> contextSwitches, migrations;  // software (or getrusage: context switches only)
    std::optional<double> cycles, instructions, branchMisses, l1dMisses;  // hardware
};

// The system calls behind the counters, replaceable so that tests can make
// them refuse (EACCES, EPERM, ENOENT, EOPNOTSUPP, ENOSYS, EMFILE).
struct CounterSystem {
    // Returns a descriptor, or -1 with errno set, as the system call does.
    std::function<int(void* attr, int pid, int cpu, int groupFd, unsigned long flags)> perfEventOpen;
    std::function<int()> paranoidLevel;  // /proc/sys/kernel/perf_event_paranoid, or -99 when unreadable
    // Reads a group's counts, as read(2) does; empty: read(2) itself.
    std::function<long(int fd, void* buffer, std::size_t bytes)> readGroup;
    static CounterSystem Real();
};

class Counters {
public:
    explicit Counters(const CounterSystem& system = CounterSystem::Real());
    ~Counters();

    bool HasSoftware() const;
    bool HasHardware() const;
    // One line for the report when the hardware counters are absent, saying
    // why and how to allow them: "hardware counters refused:
    // perf_event_paranoid is 3; allow them with sudo sysctl
    // kernel.perf_event_paranoid=2", or "no hardware counters: virtual
    // machine (this processor's events are not offered)". Empty when present.
    std::string WhyNoHardware() const;
    // The same for the software counters (then getrusage is used).
    std::string WhyNoSoftware() const;

    void Start();
    CounterValues Stop();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace lab
