#pragma once
// A learner's routine in a process of its own: the program started again
// (/proc/self/exe --kernel-host) in a process group of its own, its standard
// input /dev/null and its output kept apart, the library loaded there and
// the routine called there on planes in shared memory. The lab keeps the
// judging: it fills the planes, reads the result and checks it itself, and
// gives every request a time limit. A routine that crashes, hangs or exits
// ends only its own process, which is then ended with its whole group.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lab/host/protocol.h"
#include "lab/host/shared_region.h"
#include "lab/kernels/user_kernel.h"
#include "lab/kernels/verify.h"
#include "lab/measure/rounds.h"

namespace lab {

// How long the routine's process is given, for each thing it is asked.
struct HostLimits {
    // Starting the program and loading the library: the start takes 20-60 ms
    // here, so a library whose constructor has not come back after 5 s never will.
    std::chrono::milliseconds load{5000};
    // The whole check, and each call on an input's planes: the lab's own
    // limit for a check (kLabVerifyLimitMs), 50 times what an -O0 loop takes
    // on the largest plane of the check.
    std::chrono::milliseconds check{2000};
    // A sample: this, plus sampleSlack times the runs at the slowest run seen
    // so far, so that a sample of 40 quick runs is not cut at 1 s and a hung
    // one is found within about a second; 20 times is beyond any burst of
    // the host seen on these machines (2x at most).
    std::chrono::milliseconds sample{1000};
    double sampleSlack = 20;

    // These; QUORVEX_KERNEL_LIMIT_MS=N (for tests) sets load, check and
    // sample to N ms.
    static HostLimits FromEnvironment();
};

// The program that is the routine's host: /proc/self/exe, unless a test
// names another (a test program that does not itself answer --kernel-host).
void SetKernelHostProgram(const std::string& path);
const std::string& KernelHostProgram();

// The routine's machine code as its process has it, for the Instructions panel.
struct HostedCode {
    std::uint64_t address = 0;  // where the routine is in its own process
    std::string symbol;         // as that process's symbol tables name it
    std::vector<std::uint8_t> bytes;  // empty when its extent is unknown
};

class HostedKernel {
public:
    enum class State { ready, refused, failed };

    // Starts the process and loads `named` (NameUserKernel's, ok) there.
    // `cancel`, when raised, ends any wait at once (a window that closes).
    HostedKernel(const LoadedKernel& named, const HostLimits& limits, const std::atomic<bool>* cancel = nullptr);
    ~HostedKernel();
    HostedKernel(const HostedKernel&) = delete;
    HostedKernel& operator=(const HostedKernel&) = delete;

    State state() const { return m_state; }
    const LoadedKernel& named() const { return m_named; }
    // refused: the library could not be loaded or has no such symbol, in the
    // words LoadUserKernel uses; a bad request, not a fault of the routine.
    const std::string& Refusal() const { return m_refusal; }
    // failed: crashed ("SIGSEGV"), hung ("did not finish within 2000 ms") or
    // "exited with status 0"; while doing what: "loading the library",
    // "its check", "its check on random", "timed on random".
    const ChildVerdict& Failure() const { return m_failure; }
    const std::string& FailedWhile() const { return m_failedWhile; }
    // The end of what it printed, on one line, at most about 160 characters.
    std::string Printed() const;
    const HostedCode& Code() const { return m_code; }
    pid_t pid() const { return m_pid; }

    // VerifyKernel's check, the planes in shared memory and judged here.
    ChildVerdict Verify();
    // One call on planes within `region`; false when it failed.
    bool Call(const SharedRegion& region, std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n,
              const std::string& what);
    // The region unmapped in its process, where it was shared: the size
    // sweep's planes, each size's, would otherwise stay there to its end.
    // False when it failed.
    bool Forget(const SharedRegion& region, const std::string& what);
    // One sample taken in its process, as Subject::takeSample asks.
    std::optional<TakenSample> Sample(const SharedRegion& region, std::uint8_t* dst, const std::uint8_t* a,
                                      const std::uint8_t* b, std::size_t n, int runs, bool count, const std::string& what);
    // Ends its process and every process of its group, and reaps it.
    void End();

private:
    void Start();
    bool Spawn(const std::string& what);  // its process, or failed
    void Load(const std::string& what);   // the library in it: ready, refused or failed
    bool Share(const SharedRegion& region, const std::string& what);
    // Sends a request and waits for its answer within `limit`; none when the
    // process failed meanwhile (then ended, and the failure said).
    std::optional<host::Message> Ask(host::Kind kind, const std::string& payload, std::chrono::nanoseconds limit,
                                     const std::string& what, int fd = -1);
    std::optional<host::Message> Await(std::chrono::nanoseconds limit, const std::string& what);
    bool Receive();  // what has come on the socket; false when it is closed
    // True when it failed: it ended (`ended`), or closed its socket (`closed`) and ended or not.
    bool Ended(bool ended, bool closed, const std::string& what);
    // Its group killed and it reaped, its end made the failure; false when it could not be reaped.
    bool Reap(const std::string& what);
    void Fail(ChildVerdict::Kind kind, const std::string& detail, const std::string& what);
    void FailFromStatus(int status, const std::string& what);
    void Drain();

    LoadedKernel m_named;
    HostLimits m_limits;
    const std::atomic<bool>* m_cancel;
    State m_state = State::failed;
    std::string m_refusal;
    ChildVerdict m_failure;
    std::string m_failedWhile;
    HostedCode m_code;
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_socket = -1, m_output = -1, m_pidfd = -1;
    host::Incoming m_incoming;
    std::string m_printed;          // the last few KiB of its output
    std::map<std::uint64_t, bool> m_shared;  // regions its process has mapped
    double m_slowestRun = 0;        // seconds, of any call or run seen
    std::unique_ptr<SharedRegion> m_checkRegion;
};

// The routine's process: serves the lab on `socket` until it closes. What
// `quorvex --kernel-host FD PARENT` runs; the exit status.
int ServeKernelHost(int socket, pid_t parent);
// The whole of such a process's main when argv asks for it: argv[1] is
// "--kernel-host". Nothing otherwise.
std::optional<int> KernelHostMain(int argc, char** argv);

}  // namespace lab
