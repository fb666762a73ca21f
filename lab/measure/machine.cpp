/*
 * Gathers what a report says about the machine and the build, and controls which cores the calling
 * thread runs on. ReadMachineState drives the file-local readers, which ask CPUID, sysfs, libc and
 * the build's macros; a source that cannot be read leaves 0, an empty string or "unknown" instead
 * of raising an error. It takes the first clock reading itself, and RunClockMHz later combines
 * that with the one the caller stores after the run. The affinity functions share only the
 * thread's mask in the kernel, so a pin made before ReadMachineState shows up in allowedCores and
 * pinnedCpu.
 */
#include "lab/measure/machine.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <time.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#ifndef QUORVEX_BUILD_TYPE
#define QUORVEX_BUILD_TYPE "unknown"
#endif
#ifndef QUORVEX_CXX_FLAGS
#define QUORVEX_CXX_FLAGS ""
#endif
#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "unknown"
#endif

namespace lab {

namespace {

// A missing file and an empty first line both give "", which callers take as not known.
std::string ReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return {};
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

std::string Trim(std::string s)
{
    const auto first = s.find_first_not_of(" \t");
    // Blank text has to leave here, since substr throws when its start is npos.
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string BrandString()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    // Leaf 0x80000000 returns the highest extended leaf in a; the brand string occupies 0x80000002
    // to 0x80000004, so all three must exist.
    if (__get_cpuid(0x80000000, &a, &b, &c, &d) && a >= 0x80000004) {
        // Three leaves of four 4-byte registers make 48 characters, and the 49th byte stays zero
        // to end the string.
        char brand[49] = {};
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            unsigned r[4];
            __get_cpuid(0x80000002 + leaf, &r[0], &r[1], &r[2], &r[3]);
            std::memcpy(brand + leaf * 16, r, 16);
        }
        const std::string trimmed = Trim(brand);
        if (!trimmed.empty())
            return trimmed;
    }
#endif
    // Reached on other processors, or when CPUID gives no brand. rfind with position 0 tests for a
    // prefix only.
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0 || line.rfind("Hardware", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos)
                return Trim(line.substr(colon + 1));
        }
    return "unknown";
}

// A missing index is skipped and does not end the search. Level 1 counts only when its type is
// "Data", while levels 2 and 3 also accept a unified cache. A level that is not found keeps its 0,
// which CacheLevelFor passes over.
void ReadCaches(const std::string& cpuRoot, MachineState& m)
{
    for (int index = 0; index < 16; ++index) {
        const std::string dir = cpuRoot + "/cpu0/cache/index" + std::to_string(index) + "/";
        const std::string level = ReadLine(dir + "level");
        if (level.empty())
            continue;
        const std::string type = ReadLine(dir + "type");
        const std::size_t size = ParseCacheSize(ReadLine(dir + "size"));
        if (level == "1" && type == "Data")
            m.l1d = size;
        else if (level == "2" && type != "Instruction")
            m.l2 = size;
        else if (level == "3" && type != "Instruction")
            m.l3 = size;
    }
}

std::string Boost(const std::string& cpuRoot)
{
    const std::string boost = ReadLine(cpuRoot + "/cpufreq/boost");
    if (boost == "1")
        return "on";
    if (boost == "0")
        return "off";
    // intel_pstate says the opposite: no_turbo 1 is boost off.
    const std::string noTurbo = ReadLine(cpuRoot + "/intel_pstate/no_turbo");
    if (noTurbo == "1")
        return "off";
    if (noTurbo == "0")
        return "on";
    return "unknown";
}

std::string UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// GCC announces AddressSanitizer by macro, Clang through __has_feature. That test is nested
// because a preprocessor without __has_feature could not parse its call, even behind a defined()
// on the same line.
bool BuiltWithSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

void ReadProcessorFlags(MachineState& m)
{
#if defined(__x86_64__) || defined(__i386__)
    // The compiler's own check, which also asks the system whether it saves
    // the wide registers (XGETBV) before it reports AVX2 or AVX-512.
    __builtin_cpu_init();
    m.mmx = __builtin_cpu_supports("mmx");
    m.sse2 = __builtin_cpu_supports("sse2");
    m.avx2 = __builtin_cpu_supports("avx2");
    m.avx512bw = __builtin_cpu_supports("avx512bw");
#else
    (void)m;
#endif
}

}  // namespace

// Reads the digits, then scales by the one character after them: "32K" stops at 'K' and gives 32
// << 10 = 32768. An unknown suffix gives 0, the same as no number at all.
std::size_t ParseCacheSize(const std::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a stale error would
    // turn a good size into 0.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno || end == text.c_str())
        return 0;
    switch (*end) {
    case '\0': return value;
    case 'K': return value << 10;
    case 'M': return value << 20;
    case 'G': return value << 30;
    default: return 0;
    }
}

MachineState ReadMachineState()
{
    return ReadMachineState("/sys/devices/system/cpu");
}

MachineState ReadMachineState(const std::string& cpuRoot)
{
    MachineState m;
    m.processor = BrandString();
    m.cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        m.allowedCores = CPU_COUNT(&allowed);
        // A mask of one core counts as pinned, whoever set it; with two or more, pinnedCpu stays
        // -1.
        if (m.allowedCores == 1)
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &allowed))
                    m.pinnedCpu = cpu;
    }
    ReadCaches(cpuRoot, m);
    m.governor = ReadLine(cpuRoot + "/cpu0/cpufreq/scaling_governor");
    if (m.governor.empty())
        m.governor = "unknown";  // virtual machines often have no cpufreq at all
    m.boost = Boost(cpuRoot);
    double load[1];
    if (getloadavg(load, 1) == 1)
        m.loadAverage = load[0];
    utsname names{};
    if (uname(&names) == 0)
        m.kernel = std::string(names.sysname) + " " + names.release + " " + names.machine;
#ifdef __VERSION__
    m.compiler = __VERSION__;
#endif
    m.buildType = QUORVEX_BUILD_TYPE;
    m.flags = QUORVEX_CXX_FLAGS;
    m.sanitizer = BuiltWithSanitizer();
    m.date = UtcNow();
    m.version = QUORVEX_VERSION;
    ReadProcessorFlags(m);
    // Taken last, after the file reads, so that the reading lies close to the run that follows.
    m.clockMHzBefore = MeasureClockMHz();
    return m;
}

double MeasureClockMHz()
{
    // A chain of dependent additions: each waits for the one before, one
    // cycle each on current cores, so adds / time is the clock. The best of
    // a few tries, since the shared machine can take the processor away.
    constexpr long kIterations = 200'000;
    // Must match the number of add instructions in the asm loop below. One attempt makes 200,000 x
    // 10 = 2,000,000 additions; if they take 1 ms, the result is 2000 MHz.
    constexpr double kAddsPerIteration = 10;
    double best = 0;
    for (int attempt = 0; attempt < 7; ++attempt) {
        timespec start{}, stop{};
        clock_gettime(CLOCK_MONOTONIC_RAW, &start);
#if defined(__x86_64__)
        std::uint64_t value = 0;
        long count = kIterations;
        asm volatile(
            "1:\n\t"
            "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
            "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
            "dec %1\n\t"
            "jnz 1b\n\t"
            : "+r"(value), "+r"(count)
            :
            : "cc");
#else
        std::uint64_t value = 0;
        // As many additions as the asm version makes, so one formula serves both.
        for (long i = 0; i < kIterations * 10; ++i) {
            value += 1;
            asm volatile("" : "+r"(value));  // keeps each add, in order
        }
#endif
        clock_gettime(CLOCK_MONOTONIC_RAW, &stop);
        const double seconds = static_cast<double>(stop.tv_sec - start.tv_sec) +
                               static_cast<double>(stop.tv_nsec - start.tv_nsec) * 1e-9;
        // An interval of zero is dropped to avoid dividing by it. If every attempt is dropped, the
        // result is 0, which RunClockMHz treats as not taken.
        if (seconds > 0)
            best = std::max(best, kIterations * kAddsPerIteration / seconds / 1e6);
    }
    return best;
}

double RunClockMHz(const MachineState& machine)
{
    const double before = machine.clockMHzBefore, after = machine.clockMHzAfter;
    // With one reading missing, max picks the other: 3000 and 0 give 3000, where a mean would give
    // 1500.
    return before > 0 && after > 0 ? (before + after) / 2 : std::max(before, after);
}

// Levels are tried from the smallest up and the limit is inclusive: with a 32768-byte L1, 32768
// bytes are "L1" and 32769 go on to the next level. A size of 0 means unknown and is skipped.
std::string CacheLevelFor(std::size_t bytes, const MachineState& machine)
{
    if (machine.l1d && bytes <= machine.l1d)
        return "L1";
    if (machine.l2 && bytes <= machine.l2)
        return "L2";
    if (machine.l3 && bytes <= machine.l3)
        return "L3";
    return "memory";
}

bool PinToCpu(int cpu, std::string& why)
{
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    // The range check comes first because CPU_ISSET and CPU_SET below need an index inside the
    // set.
    if (cpu < 0 || cpu >= CPU_SETSIZE || cpu >= configured) {
        why = "no such core: " + std::to_string(cpu) + " (this machine has cores 0 to " +
              std::to_string(configured - 1) + ")";
        return false;
    }
    // The process's set (its first thread's, which taskset and cpusets
    // restrict), not the calling thread's, which an earlier pin narrowed.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // If the process's mask cannot be read, this is no refusal; sched_setaffinity then decides.
    if (sched_getaffinity(getpid(), sizeof allowed, &allowed) == 0 && !CPU_ISSET(cpu, &allowed)) {
        why = "core " + std::to_string(cpu) + " is not allowed for this process";
        return false;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        why = "core " + std::to_string(cpu) + " cannot be used: " + std::strerror(errno);
        return false;
    }
    why.clear();
    return true;
}

}  // namespace lab

namespace lab {

// With four cores allowed, a cpu among them gives 3, one outside the mask gives 4, and -1 gives 3.
// When the mask cannot be read the answer is 0.
int OtherCores(int cpu)
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0)
        return 0;
    const int all = CPU_COUNT(&mine);
    return cpu >= 0 && cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &mine) ? all : all - 1;
}

// Removes one core from the thread's present mask and never adds any: {0, 1, 2} without 1 becomes
// {0, 2}. Nothing is reported when the mask cannot be read or changed.
void LeaveCpu(int cpu)
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (cpu < 0 || cpu >= CPU_SETSIZE || sched_getaffinity(0, sizeof mine, &mine) != 0)
        return;
    CPU_CLR(cpu, &mine);
    if (CPU_COUNT(&mine) > 0)  // a process held to that core alone stays there
        sched_setaffinity(0, sizeof mine, &mine);
}

}  // namespace lab
