/*
 * Runs a routine in a child process, so that a crash or hang there becomes a ChildVerdict instead
 * of ending the lab. Construction spawns the host program and loads the routine; Call, Sample and
 * Verify then send requests through Ask and wait in Await, which also watches the child's output,
 * its end, the time limit and the cancel flag. Operands lie in shared memory that Share announces
 * to the child. Failures of the child meet in Fail, which keeps the first reason, sets
 * State::failed and calls End; the child is not started again afterwards.
 */
#include "lab/host/hosted_kernel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lab/common/child_process.h"

extern char** environ;

namespace lab {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kKeptOutput = 4096;   // bytes of its output kept for a message
constexpr std::size_t kShownOutput = 160;   // characters of it shown
constexpr auto kPollSlice = std::chrono::milliseconds(50);  // how often a wait looks at `cancel`
constexpr const char* kInsideHost = "QUORVEX_KERNEL_HOST";  // set in a routine's own process

std::string& HostProgram()
{
    // By default the lab runs its own executable a second time; the arguments built in SpawnHost
    // tell that process to act as the host.
    static std::string program = "/proc/self/exe";
    return program;
}

std::string Milliseconds(std::chrono::nanoseconds d)
{
    // The cast cuts off fractions: 1.9 ms is shown as "1 ms".
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

std::string SignalName(int signal)
{
    // Signal 11 gives "SIGSEGV"; a number without an abbreviation, such as a real-time signal,
    // gives "signal 40".
    const char* abbrev = sigabbrev_np(signal);
    return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(signal);
}

// A descriptor moved above the standard three and the one the child is
// given, so that the spawn's dup2 onto 1, 2 and 3 never meets itself.
int Above(int fd)
{
    // A negative descriptor passes through, so a failed open stays recognizable. Descriptor 4
    // becomes the lowest free one from 10 up, close-on-exec like the original.
    if (fd < 0 || fd > 9)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

// The lab's environment, with the mark of a routine's own process first.
std::vector<std::string> HostEnvironment()
{
    // A lookup that takes the first match finds this entry even if the inherited environment
    // already has the name.
    std::vector<std::string> environment{std::string(kInsideHost) + "=1"};
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    return environment;
}

// Starts the host program on `socket` (its descriptor 3) with its output
// and error to `output`, in a group of its own; the error number of the
// spawn, or 0.
int SpawnHost(int socket, int output, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child. The copies made by dup2 lose close-on-exec and
    // survive into the host program, while the lab's originals close there.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    posix_spawn_file_actions_adddup2(&actions, socket, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own, so that it and whatever it starts end together.
    posix_spawnattr_setpgroup(&attr, 0);
    SetChildSignals(attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // These strings and the environment vector own the memory that argv and envp point into, so
    // they must stay unchanged until posix_spawn returns.
    std::string program = HostProgram(), option = "--kernel-host", fd = "3", parent = std::to_string(::getpid());
    char* argv[] = {program.data(), option.data(), fd.data(), parent.data(), nullptr};
    std::vector<std::string> environment = HostEnvironment();
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int err = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return err;
}

}  // namespace

HostLimits HostLimits::FromEnvironment()
{
    HostLimits limits;
    if (const char* text = std::getenv("QUORVEX_KERNEL_LIMIT_MS")) {
        char* end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        // The whole text must be a positive number: "250" sets all three limits to 250 ms, while
        // "250ms", "0" and "-5" leave the defaults.
        if (end != text && *end == '\0' && ms > 0)
            limits.load = limits.check = limits.sample = std::chrono::milliseconds(ms);
    }
    return limits;
}

void SetKernelHostProgram(const std::string& path)
{
    // Takes effect for kernels started from now on, since the path is read at each spawn.
    HostProgram() = path;
}

const std::string& KernelHostProgram()
{
    return HostProgram();
}

// Construction does not report failure itself: the outcome is in m_state afterwards. The cancel
// flag may be null; otherwise it must outlive this object, because Await reads it through the
// pointer.
HostedKernel::HostedKernel(const LoadedKernel& named, const HostLimits& limits, const std::atomic<bool>* cancel)
    : m_named(named), m_limits(limits), m_cancel(cancel)
{
    Start();
}

HostedKernel::~HostedKernel()
{
    End();
}

void HostedKernel::Start()
{
    const std::string loading = "loading the library";
    // A routine's process never starts another: a program named as the host
    // that is not one (and so runs as itself) cannot start them without end.
    if (std::getenv(kInsideHost)) {
        Fail(ChildVerdict::Kind::crashed, "could not start its process: this is a routine's own process", loading);
        return;
    }
    if (Spawn(loading))
        Load(loading);
}

bool HostedKernel::Spawn(const std::string& what)
{
    int sv[2], out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        Fail(ChildVerdict::Kind::crashed, std::string("could not start its process: ") + std::strerror(errno), what);
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        Fail(ChildVerdict::Kind::crashed, std::string("could not start its process: ") + std::strerror(errno), what);
        ::close(sv[0]);
        ::close(sv[1]);
        return false;
    }
    // The lab's ends go into members before the spawn, so that Fail, through End, closes them if
    // the spawn goes wrong. The child's ends stay local and are closed here in either case; kept
    // open, they would hide the child's closing of the socket and pipe.
    m_socket = Above(sv[0]);
    const int theirs = Above(sv[1]);
    m_output = Above(out[0]);
    const int theirOutput = Above(out[1]);
    pid_t pid = -1;
    const int err = SpawnHost(theirs, theirOutput, pid);
    ::close(theirs);
    ::close(theirOutput);
    if (err != 0) {
        Fail(ChildVerdict::Kind::crashed, "could not start its process: " + std::string(std::strerror(err)), what);
        return false;
    }
    // Set only after a successful spawn, because End sends signals to this number and to its
    // group.
    m_pid = pid;
    // Readable when it ends, even while something it started holds its socket open.
    m_pidfd = Above(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return true;
}

void HostedKernel::Load(const std::string& what)
{
    host::Writer w;
    w.Text(KernelRequest(m_named.kernel.how, KernelSymbol(m_named)));
    const std::optional<host::Message> answer = Ask(host::Kind::load, w.str(), m_limits.load, what);
    if (!answer)
        return;
    host::Reader r(answer->payload);
    // A refusal is an answer, not a crash: it is kept in m_refusal, no failure is recorded, and
    // the process is ended because it has nothing to run.
    if (answer->kind == host::Kind::refused) {
        m_refusal = r.Text();
        m_state = State::refused;
        End();
        return;
    }
    if (answer->kind != host::Kind::loaded) {
        Fail(ChildVerdict::Kind::crashed, "sent what is no answer", what);
        return;
    }
    m_code.symbol = r.Text();
    m_code.address = r.U64();
    const std::string bytes = r.Text();
    m_code.bytes.assign(bytes.begin(), bytes.end());
    m_state = State::ready;
}

// Takes what the child has printed without waiting for more. The descriptor is a blocking one, so
// a poll with no timeout comes before each read; at the end of the output it is closed and set to
// -1.
void HostedKernel::Drain()
{
    if (m_output < 0)
        return;
    char buffer[4096];
    for (;;) {
        pollfd p{m_output, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
            return;
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(m_output);
            m_output = -1;
            return;
        }
        m_printed.append(buffer, static_cast<std::size_t>(n));
        // Trimming waits until twice the kept size, so that not every read shifts the text. With
        // 8000 bytes held, 500 more make 8500, which is over 8192, and the last 4096 stay.
        if (m_printed.size() > 2 * kKeptOutput)
            m_printed.erase(0, m_printed.size() - kKeptOutput);
    }
}

// Makes one line of the kept output: trailing blanks go, line breaks and tabs become spaces and
// other control characters question marks. Of longer text the last 160 characters are shown after
// "...".
std::string HostedKernel::Printed() const
{
    std::string text = m_printed;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
        else if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    if (text.size() > kShownOutput)
        text = "..." + text.substr(text.size() - kShownOutput);
    return text;
}

std::optional<host::Message> HostedKernel::Ask(host::Kind kind, const std::string& payload,
                                               std::chrono::nanoseconds limit, const std::string& what, int fd)
{
    // After a failure, a refusal or End there is no process to ask, and the reason recorded
    // earlier stands.
    if (m_pid < 0)
        return std::nullopt;
    if (!host::Send(m_socket, kind, payload, fd)) {
        // Its end is closed: it has ended, or is ending.
        pollfd dying{m_pidfd, POLLIN, 0};
        // A dying child gets 200 ms to be seen dead, so that Reap can report its real exit status
        // or signal. If that does not work out, the closed connection itself becomes the reason.
        if (m_pidfd < 0 || ::poll(&dying, 1, 200) <= 0 || !Reap(what))
            Fail(ChildVerdict::Kind::crashed, "closed its connection to the lab", what);
        return std::nullopt;
    }
    return Await(limit, what);
}

std::optional<host::Message> HostedKernel::Await(std::chrono::nanoseconds limit, const std::string& what)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // One read can bring in more than one message, so those already buffered are taken before
        // any waiting.
        if (std::optional<host::Message> m = m_incoming.Next())
            return m;
        if (m_incoming.Broken()) {
            Fail(ChildVerdict::Kind::crashed, "sent what is no answer", what);
            return std::nullopt;
        }
        if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
            // Cancelling uses the hung verdict, and Fail ends the child, so the kernel cannot be
            // used after a cancelled run.
            Fail(ChildVerdict::Kind::hung, "stopped: the run was cancelled", what);
            return std::nullopt;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            Fail(ChildVerdict::Kind::hung, "did not finish within " + Milliseconds(limit), what);
            return std::nullopt;
        }
        // poll passes over descriptors of -1, which is what m_output is after its end and m_pidfd
        // when none could be opened.
        pollfd p[3] = {{m_socket, POLLIN, 0}, {m_output, POLLIN, 0}, {m_pidfd, POLLIN, 0}};
        const auto slice = std::min<Clock::duration>(left, kPollSlice);
        // Rounded up, so that the last 0.3 ms wait 1 ms instead of spinning with a timeout of 0.
        // With 2 s left the slice of 50 ms applies, which bounds the delay in noticing a cancel.
        const int wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count());
        if (::poll(p, 3, wait) < 0 && errno != EINTR) {
            Fail(ChildVerdict::Kind::crashed, std::string("cannot wait for it: ") + std::strerror(errno), what);
            return std::nullopt;
        }
        if (p[1].revents)
            Drain();
        const bool closed = (p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !Receive();
        // Looked at before the child's end: an answer sent just before it exited still counts, and
        // the next request finds the process gone.
        if (std::optional<host::Message> m = m_incoming.Next())
            return m;
        if (Ended(p[2].revents & POLLIN, closed, what))
            return std::nullopt;
    }
}

// False means the connection is closed or broken. Having nothing to read yet, or being
// interrupted, is no error and returns true.
bool HostedKernel::Receive()
{
    char buffer[65536];
    const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
        m_incoming.Append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        return false;
    return true;
}

bool HostedKernel::Ended(bool ended, bool closed, const std::string& what)
{
    // Ended, or closed its socket: how it ended.
    if (closed && !ended) {
        // Give a process that is dying a moment to be seen dead.
        pollfd dying{m_pidfd, POLLIN, 0};
        // Without a pidfd the end cannot be watched, so it is taken as given; the kill in Reap
        // then makes sure that waitpid returns.
        ended = m_pidfd < 0 || (::poll(&dying, 1, 200) > 0 && (dying.revents & POLLIN));
        if (!ended) {
            Fail(ChildVerdict::Kind::crashed, "closed its connection to the lab", what);
            return true;
        }
    }
    if (ended && !Reap(what))
        Fail(ChildVerdict::Kind::crashed, "ended", what);
    return ended;
}

// Call it once the child is known or taken to be ending. For one already dead the kill does not
// change the status, so the verdict shows how it really ended; a living one would be reported as
// killed by SIGKILL.
bool HostedKernel::Reap(const std::string& what)
{
    // The group first, while the dead leader still holds its number.
    ::kill(-m_pid, SIGKILL);
    Drain();
    int status = 0;
    if (::waitpid(m_pid, &status, 0) != m_pid)
        return false;
    // Set before FailFromStatus, because that leads through Fail into End, which must not wait for
    // the same process a second time.
    m_reaped = true;
    FailFromStatus(status, what);
    return true;
}

void HostedKernel::FailFromStatus(int status, const std::string& what)
{
    if (WIFSIGNALED(status))
        Fail(ChildVerdict::Kind::crashed, SignalName(WTERMSIG(status)), what);
    else
        Fail(ChildVerdict::Kind::crashed, "exited with status " + std::to_string(WEXITSTATUS(status)), what);
}

void HostedKernel::Fail(ChildVerdict::Kind kind, const std::string& detail, const std::string& what)
{
    // The first failure wins: later ones are mostly consequences of it, such as requests to a
    // process already ended. The clean-up below runs either way.
    if (m_state != State::failed || m_failure.detail.empty()) {
        m_failure = {kind, detail};
        m_failedWhile = what;
    }
    m_state = State::failed;
    End();
}

void HostedKernel::End()
{
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        if (!m_reaped) {
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        // Read after the process is gone, so that its last words are in m_printed before the pipe
        // is closed.
        Drain();
        // Together with the descriptors set to -1 this makes a second End do nothing, which
        // matters because the destructor calls it again after a failure or refusal.
        m_pid = -1;
        m_reaped = true;
    }
    for (int* fd : {&m_socket, &m_output, &m_pidfd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

bool HostedKernel::Share(const SharedRegion& region, const std::string& what)
{
    // Each region is announced once and remembered by its id until Forget; the descriptor travels
    // with the request so that the child can map the same memory.
    if (m_shared.count(region.id()))
        return true;
    host::Writer w;
    w.U64(region.id()).U64(region.size());
    const std::optional<host::Message> answer = Ask(host::Kind::share, w.str(), m_limits.check, what, region.fd());
    if (!answer)
        return false;
    if (answer->kind != host::Kind::done) {
        host::Reader r(answer->payload);
        Fail(ChildVerdict::Kind::crashed, answer->kind == host::Kind::refused ? r.Text() : "sent what is no answer",
             what);
        return false;
    }
    m_shared[region.id()] = true;
    return true;
}

bool HostedKernel::Forget(const SharedRegion& region, const std::string& what)
{
    // A region that was never shared counts as forgotten while the kernel is ready; in any other
    // state the result is false.
    if (m_state != State::ready || !m_shared.count(region.id()))
        return m_state == State::ready;
    host::Writer w;
    w.U64(region.id());
    const std::optional<host::Message> answer = Ask(host::Kind::forget, w.str(), m_limits.check, what);
    if (!answer)
        return false;
    if (answer->kind != host::Kind::done) {
        Fail(ChildVerdict::Kind::crashed, "sent what is no answer", what);
        return false;
    }
    m_shared.erase(region.id());
    return true;
}

bool HostedKernel::Call(const SharedRegion& region, std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b,
                        std::size_t n, const std::string& what)
{
    // Operands outside the region are turned down here without a request, and the kernel stays
    // ready.
    if (m_state != State::ready || !region.Holds(dst, n) || !region.Holds(a, n) || !region.Holds(b, n))
        return false;
    if (!Share(region, what))
        return false;
    host::Writer w;
    // Offsets are sent because the child may map the region at another address, where the lab's
    // pointers mean nothing.
    w.U64(region.id()).U64(region.OffsetOf(dst)).U64(region.OffsetOf(a)).U64(region.OffsetOf(b)).U64(n);
    // Started after Share, so that announcing a region is not counted. The time includes the round
    // trip, and its maximum feeds the limit in Sample.
    const auto start = Clock::now();
    const std::optional<host::Message> answer = Ask(host::Kind::call, w.str(), m_limits.check, what);
    if (!answer)
        return false;
    if (answer->kind != host::Kind::done) {
        Fail(ChildVerdict::Kind::crashed, "sent what is no answer", what);
        return false;
    }
    m_slowestRun = std::max(m_slowestRun, std::chrono::duration<double>(Clock::now() - start).count());
    return true;
}

std::optional<TakenSample> HostedKernel::Sample(const SharedRegion& region, std::uint8_t* dst, const std::uint8_t* a,
                                                const std::uint8_t* b, std::size_t n, int runs, bool count,
                                                const std::string& what)
{
    if (m_state != State::ready || !region.Holds(dst, n) || !region.Holds(a, n) || !region.Holds(b, n))
        return std::nullopt;
    if (!Share(region, what))
        return std::nullopt;
    host::Writer w;
    w.U64(region.id()).U64(region.OffsetOf(dst)).U64(region.OffsetOf(a)).U64(region.OffsetOf(b)).U64(n);
    w.U64(static_cast<std::uint64_t>(std::max(runs, 1))).U64(count);
    // The untimed run counts too.
    const double expected = (std::max(runs, 1) + (runs > 1)) * m_slowestRun;
    const auto limit = m_limits.sample + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::duration<double>(m_limits.sampleSlack * expected));
    const std::optional<host::Message> answer = Ask(host::Kind::sample, w.str(), limit, what);
    if (!answer)
        return std::nullopt;
    host::Reader r(answer->payload);
    TakenSample taken;
    // The fields are read in the order in which the host writes them, and the sample is given out
    // only if both the kind and the reader's state are right.
    taken.seconds = r.F64();
    CounterValues& c = taken.counters;
    c.contextSwitches = r.Optional();
    c.migrations = r.Optional();
    c.cycles = r.Optional();
    c.instructions = r.Optional();
    c.branchMisses = r.Optional();
    c.l1dMisses = r.Optional();
    if (answer->kind != host::Kind::sampled || !r.ok()) {
        Fail(ChildVerdict::Kind::crashed, "sent what is no answer", what);
        return std::nullopt;
    }
    m_slowestRun = std::max(m_slowestRun, taken.seconds);
    return taken;
}

ChildVerdict HostedKernel::Verify()
{
    const std::string what = "its check";
    if (m_state != State::ready)
        return m_failure;
    // Rounds up to whole blocks of 64 bytes: 100 gives 128, and 128 stays 128. Each of the three
    // planes then starts at a multiple of 64 within the region.
    const std::size_t stride = (VerifyBufferBytes() + 63) / 64 * 64;
    try {
        if (!m_checkRegion)
            m_checkRegion = std::make_unique<SharedRegion>(3 * stride);
    } catch (const std::bad_alloc&) {
        // Lack of memory in the lab gives a verdict but leaves the kernel's state as it was, so a
        // later check can still run.
        return {ChildVerdict::Kind::crashed, "no memory to share the planes of its check"};
    }
    SharedRegion& region = *m_checkRegion;
    // The whole check within one limit, as when it ran in one child.
    const auto deadline = Clock::now() + m_limits.check;
    const HostLimits saved = m_limits;
    CheckSite site;
    site.buffers = [&region, stride](std::size_t) {
        return std::array<std::uint8_t*, 3>{region.data(), region.data() + stride, region.data() + 2 * stride};
    };
    site.call = [&](std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Each call gets what remains of the whole check: with a limit of 5000 ms and 4900 ms
        // gone, 100 ms. The minimum of 1 ms keeps the limit positive once the deadline has passed.
        m_limits.check = std::max(left, std::chrono::milliseconds(1));
        const bool ok = Call(region, dst, a, b, n, what);
        // Await names the shortened limit it was given, here 100 ms; the message is rewritten to
        // name the limit of the whole check.
        if (!ok && m_failure.kind == ChildVerdict::Kind::hung && m_failedWhile == what)
            m_failure.detail = "did not finish within " + Milliseconds(saved.check);
        return ok;
    };
    bool stopped = false;
    const std::optional<Mismatch> m = VerifyAt(site, &stopped);
    // Restored before any return, or later calls would inherit the remainder of this check as
    // their limit.
    m_limits = saved;
    // A stopped check compared no further, so the child's failure is the verdict; otherwise it is
    // the mismatch found, if there is one.
    if (stopped)
        return m_failure;
    return m ? ChildVerdict{ChildVerdict::Kind::wrong, Describe(*m)} : ChildVerdict{};
}

}  // namespace lab
