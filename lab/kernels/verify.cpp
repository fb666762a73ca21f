#include "lab/kernels/verify.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cerrno>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

namespace lab {

namespace {

constexpr std::size_t kGuard = 64;           // bytes watched on each side of dst
constexpr std::uint8_t kGuardByte = 0xA5;    // neither 0 nor 255, nor a likely sum

std::uint8_t Expected(std::uint8_t a, std::uint8_t b)
{
    return static_cast<std::uint8_t>(std::min(255, a + b));
}

// One call of the routine on planes of n bytes whose starts lie the given
// offsets after a 64-byte line. dst starts as noise, so that a byte left
// unwritten shows. Nothing either when the call did not come back (*stopped).
std::optional<Mismatch> Check(const CheckSite& site, const std::vector<std::uint8_t>& a,
                              const std::vector<std::uint8_t>& b, std::size_t offA, std::size_t offB, std::size_t offD,
                              std::mt19937& rng, bool* stopped)
{
    const std::size_t n = a.size();
    const std::size_t span = n + 2 * kGuard + 64;
    // Planes of their own, 64-byte aligned, so that the offsets are offsets from a line.
    const std::array<std::uint8_t*, 3> buffers = site.buffers(span);
    std::uint8_t* pa = buffers[0] + kGuard + offA;
    std::uint8_t* pb = buffers[1] + kGuard + offB;
    std::uint8_t* pd = buffers[2] + kGuard + offD;
    std::copy(a.begin(), a.end(), pa);
    std::copy(b.begin(), b.end(), pb);
    std::fill(pd - kGuard, pd, kGuardByte);
    for (std::size_t i = 0; i < n; ++i)
        pd[i] = static_cast<std::uint8_t>(rng());
    std::fill(pd + n, pd + n + kGuard, kGuardByte);

    if (!site.call(pd, pa, pb, n)) {
        *stopped = true;
        return std::nullopt;
    }

    Mismatch m;
    m.size = n;
    for (std::size_t g = kGuard; g > 0; --g)
        if (pd[-static_cast<std::ptrdiff_t>(g)] != kGuardByte) {
            m.guard = -static_cast<int>(g);
            m.expected = kGuardByte;
            m.got = pd[-static_cast<std::ptrdiff_t>(g)];
            return m;
        }
    for (std::size_t i = 0; i < n; ++i)
        if (pd[i] != Expected(a[i], b[i])) {  // the inputs as given, whatever fn did to them
            m.index = i;
            m.a = a[i];
            m.b = b[i];
            m.expected = Expected(a[i], b[i]);
            m.got = pd[i];
            return m;
        }
    for (std::size_t g = 0; g < kGuard; ++g)
        if (pd[n + g] != kGuardByte) {
            m.index = n + g;
            m.guard = static_cast<int>(g) + 1;
            m.expected = kGuardByte;
            m.got = pd[n + g];
            return m;
        }
    // The lab reuses its planes round after round: a routine that works in
    // an input plane would be timed on other inputs each round.
    for (const auto& [name, before, after] : {std::tuple{'a', a.data(), pa}, std::tuple{'b', b.data(), pb}})
        for (std::size_t i = 0; i < n; ++i)
            if (after[i] != before[i]) {
                m.input = name;
                m.index = i;
                m.expected = before[i];
                m.got = after[i];
                return m;
            }
    return std::nullopt;
}

}  // namespace

std::string Describe(const Mismatch& m)
{
    const auto num = [](auto v) { return std::to_string(static_cast<unsigned long long>(v)); };
    if (m.input)
        return std::string("input plane ") + m.input + " was changed at pixel " + num(m.index) + " of " + num(m.size) +
               ": it held " + num(m.expected) + ", now " + num(m.got);
    if (m.guard < 0)
        return "byte " + std::to_string(-m.guard) + " before the start of " + num(m.size) +
               " was written: should stay " + num(m.expected) + ", got " + num(m.got);
    if (m.guard > 0)
        return "byte " + std::to_string(m.guard) + " past the end of " + num(m.size) + " was written: should stay " +
               num(m.expected) + ", got " + num(m.got);
    return "pixel " + num(m.index) + " of " + num(m.size) + ": " + num(m.a) + " + " + num(m.b) + " should be " +
           num(m.expected) + ", got " + num(m.got);
}

std::size_t VerifyBufferBytes()
{
    return 1024 * 1024 + 2 * kGuard + 64;
}

std::optional<Mismatch> VerifyKernel(KernelFn fn)
{
    // Buffers of this process, each aligned within its own vector.
    auto storage = std::make_shared<std::array<std::vector<std::uint8_t>, 3>>();
    CheckSite site;
    site.buffers = [storage](std::size_t bytes) {
        std::array<std::uint8_t*, 3> out{};
        for (std::size_t i = 0; i < 3; ++i) {
            std::vector<std::uint8_t>& v = (*storage)[i];
            v.assign(bytes + 64, 0);
            const auto p = reinterpret_cast<std::uintptr_t>(v.data());
            out[i] = v.data() + ((64 - p % 64) % 64);
        }
        return out;
    };
    site.call = [fn](std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
        fn(dst, a, b, n);
        return true;
    };
    bool stopped = false;
    return VerifyAt(site, &stopped);
}

std::optional<Mismatch> VerifyAt(const CheckSite& site, bool* stopped)
{
    *stopped = false;
    std::mt19937 rng(20261222);

    // Every pair of byte values, once each.
    {
        std::vector<std::uint8_t> a(65536), b(65536);
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = static_cast<std::uint8_t>(i >> 8);
            b[i] = static_cast<std::uint8_t>(i);
        }
        if (auto m = Check(site, a, b, 0, 0, 0, rng, stopped); m || *stopped)
            return m;
    }

    // Random planes: the sizes around each vector width, an odd size and a
    // whole image; each with the planes on a line and off it.
    static constexpr std::size_t kSizes[] = {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 4099, 1024 * 1024};
    struct Offsets {
        std::size_t a, b, d;
    };
    static constexpr Offsets kOffsets[] = {{0, 0, 0}, {1, 3, 5}, {33, 17, 63}, {0, 8, 1}};
    for (std::size_t n : kSizes) {
        std::vector<std::uint8_t> a(n), b(n);
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = static_cast<std::uint8_t>(rng());
            b[i] = static_cast<std::uint8_t>(rng());
        }
        for (const Offsets& o : kOffsets)
            if (auto m = Check(site, a, b, o.a, o.b, o.d, rng, stopped); m || *stopped)
                return m;
    }
    return std::nullopt;
}

ChildVerdict VerifyInChild(KernelFn fn, std::chrono::milliseconds limit)
{
    return CheckInChild(
        [fn] {
            const std::optional<Mismatch> m = VerifyKernel(fn);
            return m ? Describe(*m) : std::string();
        },
        limit);
}

ChildVerdict CheckInChild(const std::function<std::string()>& check, std::chrono::milliseconds limit)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {ChildVerdict::Kind::crashed, std::string("could not start a child: ") + std::strerror(errno)};
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {ChildVerdict::Kind::crashed, std::string("could not start a child: ") + std::strerror(errno)};
    }
    if (pid == 0) {
        // The child: its verdict down the pipe, then _exit, so that none of
        // the parent's atexit handlers run and none of its stdio is flushed twice.
        close(fds[0]);
        // A fault ends the child by its signal, whatever handlers the parent
        // had set up (a sanitizer's, for one), so that the parent can name it.
        for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP}) {
            struct sigaction dfl = {};
            dfl.sa_handler = SIG_DFL;
            sigemptyset(&dfl.sa_mask);
            sigaction(signal, &dfl, nullptr);
        }
        const std::string wrong = check();
        const std::string text = wrong.empty() ? "C" : "W" + wrong;
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t w = write(fds[1], text.data() + done, text.size() - done);
            if (w <= 0)
                break;
            done += static_cast<std::size_t>(w);
        }
        _exit(0);
    }
    close(fds[1]);

    std::string text;
    bool hung = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            hung = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            continue;
        char buf[512];
        const ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;  // the child closed its end: finished or died
        text.append(buf, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (hung)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (hung)
        return {ChildVerdict::Kind::hung, "did not finish within " + std::to_string(limit.count()) + " ms"};
    if (WIFSIGNALED(status)) {
        const char* abbrev = sigabbrev_np(WTERMSIG(status));
        return {ChildVerdict::Kind::crashed,
                abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(WTERMSIG(status))};
    }
    if (!text.empty() && text[0] == 'W')
        return {ChildVerdict::Kind::wrong, text.substr(1)};
    if (text == "C")
        return {ChildVerdict::Kind::correct, ""};
    return {ChildVerdict::Kind::crashed,
            "the check ended without a verdict (exit status " + std::to_string(WEXITSTATUS(status)) + ")"};
}

}  // namespace lab
