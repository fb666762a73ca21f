#pragma once
// The state of the machine a run was measured on, for every report.

#include <cstddef>
#include <string>

namespace lab {

struct MachineState {
    std::string processor;        // brand string
    int cores = 0;                // online logical processors
    int allowedCores = 0;         // those this process may run on
    std::size_t l1d = 0, l2 = 0, l3 = 0;  // bytes, from /sys/devices/system/cpu/cpu0/cache; 0 when unknown
    std::string governor;         // cpufreq scaling governor, or "unknown"
    std::string boost;            // "on", "off" or "unknown"
    double clockMHzBefore = 0, clockMHzAfter = 0;  // by a dependent-add loop
    bool clockDrifted = false;    // before and after differ by more than 5%
    // Independent additions a cycle on the run's core before and after it
    // (yardsticks.h): a neighbour on the same physical core lowers them and
    // leaves the clock alone. 0 when not taken.
    double throughputBefore = 0, throughputAfter = 0;
    // What a mispredicted branch costs this core, in cycles, and how that was
    // found (or why not); taken once a run when its time is explained.
    double mispredictPenalty = 0;
    std::string mispredictHow;
    std::string modelProcessor;   // the processor the model of the loops took this one for; "" when not asked
    double loadAverage = 0;       // one minute
    std::string kernel;           // uname: sysname release machine
    std::string compiler;         // the compiler this build was made with (__VERSION__)
    std::string buildType, flags; // of this build
    bool sanitizer = false;       // built with AddressSanitizer or UndefinedBehaviorSanitizer
    std::string date;             // ISO 8601, UTC
    std::string version;          // Quorvex's
    int pinnedCpu = -1;           // the core the run was pinned to, -1 when not pinned
    bool mmx = false, sse2 = false, avx2 = false, avx512bw = false;
};

// Everything but the clock after the run, which the caller measures with
// MeasureClockMHz once the run is over.
MachineState ReadMachineState();
// The same with the caches, governor and boost read from `cpuRoot` (a tree
// laid out as /sys/devices/system/cpu), so that tests can give a fake one.
MachineState ReadMachineState(const std::string& cpuRoot);

// "32K", "1024K", "32M" (sysfs' cache sizes) in bytes; 0 when unreadable.
std::size_t ParseCacheSize(const std::string& text);

// The core clock in MHz, by timing a chain of dependent additions.
double MeasureClockMHz();

// The clock of the run's cycle figures: the mean of the clock before and
// after, or the one taken alone; 0 when neither was.
double RunClockMHz(const MachineState& machine);

// Cache level that holds `bytes` of working set: "L1", "L2", "L3" or "memory".
std::string CacheLevelFor(std::size_t bytes, const MachineState& machine);

// Pins the calling thread to one core (sched_setaffinity). False, with the
// reason, when the core does not exist or may not be used.
bool PinToCpu(int cpu, std::string& why);

// Keeps the calling thread (and what it starts) off one core, where it may
// run on others: work beside a run that must not share the run's core.
void LeaveCpu(int cpu);
// The cores the calling thread may run on besides `cpu` (besides the one
// it runs on, when `cpu` is -1).
int OtherCores(int cpu);

}  // namespace lab
