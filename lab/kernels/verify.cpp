#include "lab/kernels/verify.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>

namespace lab {

namespace {

constexpr std::size_t kGuard = 64;           // bytes watched on each side of dst
constexpr std::uint8_t kGuardByte = 0xA5;    // neither 0 nor 255, nor a likely sum

std::uint8_t Expected(std::uint8_t a, std::uint8_t b)
{
    return static_cast<std::uint8_t>(std::min(255, a + b));
}

// Seeded random bytes, eight from each 64-bit word of a splitmix64 sequence:
// the check wants many of them and no particular distribution beyond "any
// byte value, unforeseeable to the routine".
class RandomBytes {
public:
    explicit RandomBytes(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Word()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    void Fill(std::uint8_t* p, std::size_t n)
    {
        for (; n >= 8; p += 8, n -= 8) {
            const std::uint64_t w = Word();
            std::memcpy(p, &w, 8);
        }
        if (n > 0) {
            const std::uint64_t w = Word();
            std::memcpy(p, &w, n);
        }
    }

    // Random bytes in p, each different from the one in `unlike` at the same
    // place, so that a byte the routine leaves unwritten never passes for its sum.
    void FillUnlike(std::uint8_t* p, const std::uint8_t* unlike, std::size_t n)
    {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t u;
            std::memcpy(&u, unlike + i, 8);
            const std::uint64_t w = Unlike(Word(), u);
            std::memcpy(p + i, &w, 8);
        }
        if (i < n) {
            std::uint64_t u = 0;
            std::memcpy(&u, unlike + i, n - i);
            const std::uint64_t w = Unlike(Word(), u);
            std::memcpy(p + i, &w, n - i);
        }
    }

private:
    // w with the top bit flipped in each byte that equals its byte of u.
    static std::uint64_t Unlike(std::uint64_t w, std::uint64_t u)
    {
        constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        // A byte's top bit of ((x & kLow7) + kLow7) is set when its low seven
        // bits are not all zero, and no carry leaves the byte; with x's own
        // top bit, it marks the bytes of x that are not zero.
        const std::uint64_t x = w ^ u;
        return w ^ (~(((x & kLow7) + kLow7) | x) & kHigh);
    }

    std::uint64_t m_state;
};

// Planes of up to `bytes` each, on 64-byte lines, in one piece of memory
// taken from the system. The check runs in a new child each time, where each
// 4 KiB page of its planes would cost a fault of its own, more than all the
// check's own work on that page: the piece is offered for huge pages, which
// take a fault for 2 MiB. Where the system has none it is plain memory.
class PlaneBlock {
public:
    PlaneBlock(std::size_t planes, std::size_t bytes) : m_stride((bytes + 63) / 64 * 64)
    {
        m_length = planes * m_stride + kHuge;
        void* p = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        m_map = static_cast<std::uint8_t*>(p);
        const auto at = reinterpret_cast<std::uintptr_t>(m_map);
        m_first = m_map + (kHuge - at % kHuge) % kHuge;
        madvise(m_first, planes * m_stride, MADV_HUGEPAGE);  // a hint: no harm when refused
    }
    ~PlaneBlock() { munmap(m_map, m_length); }
    PlaneBlock(const PlaneBlock&) = delete;
    PlaneBlock& operator=(const PlaneBlock&) = delete;

    std::uint8_t* Plane(std::size_t i) const { return m_first + i * m_stride; }
    std::size_t Bytes() const { return m_stride; }

private:
    static constexpr std::size_t kHuge = 2 * 1024 * 1024;
    std::size_t m_stride, m_length;
    std::uint8_t* m_map;
    std::uint8_t* m_first;
};

// The inputs of one size and the sum they must give.
struct Case {
    std::size_t n = 0;
    std::uint8_t *a, *b, *want;

    explicit Case(const PlaneBlock& block) : a(block.Plane(0)), b(block.Plane(1)), want(block.Plane(2)) {}

    void Sum()
    {
        // Whole blocks of 64 bytes first, a loop the compiler makes vector
        // code of at -O2 (it does not for a loop of any length).
        std::size_t i = 0;
        for (; i + 64 <= n; i += 64)
            SumBlock(want + i, a + i, b + i);
        for (; i < n; ++i)
            want[i] = Expected(a[i], b[i]);
    }

private:
    static void SumBlock(std::uint8_t* __restrict w, const std::uint8_t* __restrict pa,
                         const std::uint8_t* __restrict pb)
    {
        for (std::size_t j = 0; j < 64; ++j)
            w[j] = Expected(pa[j], pb[j]);
    }
};

// The first place where p and q differ among n bytes, or n.
std::size_t FirstDiffering(const std::uint8_t* p, const std::uint8_t* q, std::size_t n)
{
    if (n == 0 || std::memcmp(p, q, n) == 0)
        return n;
    return static_cast<std::size_t>(std::mismatch(p, p + n, q).first - p);
}

// The guards and the pixels of dst after the call, then its inputs: the
// first that is not as it must be.
std::optional<Mismatch> Judge(const Case& c, const std::uint8_t* pa, const std::uint8_t* pb, const std::uint8_t* pd)
{
    const std::size_t n = c.n;
    Mismatch m;
    m.size = n;
    for (std::size_t g = kGuard; g > 0; --g)
        if (pd[-static_cast<std::ptrdiff_t>(g)] != kGuardByte) {
            m.guard = -static_cast<int>(g);
            m.expected = kGuardByte;
            m.got = pd[-static_cast<std::ptrdiff_t>(g)];
            return m;
        }
    // Against the inputs as given, whatever the routine did to them.
    if (const std::size_t i = FirstDiffering(pd, c.want, n); i < n) {
        m.index = i;
        m.a = c.a[i];
        m.b = c.b[i];
        m.expected = c.want[i];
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
    for (const auto& [name, before, after] : {std::tuple{'a', c.a, pa}, std::tuple{'b', c.b, pb}})
        if (const std::size_t i = FirstDiffering(after, before, n); i < n) {
            m.input = name;
            m.index = i;
            m.expected = before[i];
            m.got = after[i];
            return m;
        }
    return std::nullopt;
}

// One call of the routine on planes of n bytes whose starts lie the given
// offsets after a 64-byte line. dst starts as noise, so that a byte left
// unwritten shows. Nothing either when the call did not come back (*stopped).
std::optional<Mismatch> Check(const CheckSite& site, const Case& c, std::size_t offA, std::size_t offB,
                              std::size_t offD, RandomBytes& rng, bool* stopped)
{
    const std::size_t n = c.n;
    const std::size_t span = n + 2 * kGuard + 64;
    // Planes of their own, 64-byte aligned, so that the offsets are offsets from a line.
    const std::array<std::uint8_t*, 3> buffers = site.buffers(span);
    std::uint8_t* pa = buffers[0] + kGuard + offA;
    std::uint8_t* pb = buffers[1] + kGuard + offB;
    std::uint8_t* pd = buffers[2] + kGuard + offD;
    std::copy(c.a, c.a + n, pa);
    std::copy(c.b, c.b + n, pb);
    std::fill(pd - kGuard, pd, kGuardByte);
    rng.FillUnlike(pd, c.want, n);
    std::fill(pd + n, pd + n + kGuard, kGuardByte);

    if (!site.call(pd, pa, pb, n)) {
        *stopped = true;
        return std::nullopt;
    }
    return Judge(c, pa, pb, pd);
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
    // Planes of this process, of the most any call asks for.
    auto block = std::make_shared<PlaneBlock>(3, VerifyBufferBytes());
    CheckSite site;
    site.buffers = [block](std::size_t bytes) {
        if (bytes > block->Bytes())
            throw std::length_error("the check asked for planes larger than VerifyBufferBytes()");
        return std::array<std::uint8_t*, 3>{block->Plane(0), block->Plane(1), block->Plane(2)};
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
    RandomBytes rng(20261222);
    static constexpr std::size_t kWhole = 1024 * 1024;
    const PlaneBlock block(3, kWhole);
    Case c(block);

    // Every pair of byte values, once each.
    c.n = 65536;
    for (std::size_t i = 0; i < c.n; ++i) {
        c.a[i] = static_cast<std::uint8_t>(i >> 8);
        c.b[i] = static_cast<std::uint8_t>(i);
    }
    c.Sum();
    if (auto m = Check(site, c, 0, 0, 0, rng, stopped); m || *stopped)
        return m;

    // Random planes: the sizes around each vector width, an odd size and a
    // whole image; each with the planes on a line and off it, and each time
    // new noise in dst.
    static constexpr std::size_t kSizes[] = {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 4099, kWhole};
    struct Offsets {
        std::size_t a, b, d;
    };
    static constexpr Offsets kOffsets[] = {{0, 0, 0}, {1, 3, 5}, {33, 17, 63}, {0, 8, 1}};
    for (std::size_t n : kSizes) {
        c.n = n;
        rng.Fill(c.a, n);
        rng.Fill(c.b, n);
        c.Sum();
        for (const Offsets& o : kOffsets)
            if (auto m = Check(site, c, o.a, o.b, o.d, rng, stopped); m || *stopped)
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
