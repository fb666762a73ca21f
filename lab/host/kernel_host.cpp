// The routine's own process: `quorvex --kernel-host FD PARENT`. It loads the
// library, maps the planes the lab shares and calls the routine on them when
// asked; everything it is asked comes from the lab over the socket FD, and
// everything it answers goes back there. Its standard output and error are
// the lab's to keep apart.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "lab/host/hosted_kernel.h"
#include "lab/host/protocol.h"
#include "lab/host/shared_region.h"
#include "lab/inspect/routine.h"
#include "lab/measure/counters.h"

namespace lab {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMostCodeBytes = 1u << 16;  // of a routine's code sent for listing

struct Planes {
    std::uint8_t* dst = nullptr;
    const std::uint8_t* a = nullptr;
    const std::uint8_t* b = nullptr;
    std::size_t n = 0;
};

// The planes a call or a sample names, if they lie within a region it has.
bool Locate(host::Reader& r, const std::map<std::uint64_t, std::unique_ptr<MappedRegion>>& regions, Planes& p)
{
    const std::uint64_t id = r.U64(), d = r.U64(), a = r.U64(), b = r.U64(), n = r.U64();
    const auto found = regions.find(id);
    if (!r.ok() || found == regions.end())
        return false;
    const std::size_t size = found->second->size();
    for (const std::uint64_t offset : {d, a, b})
        if (n > size || offset > size - n)
            return false;
    std::uint8_t* base = found->second->data();
    p = {base + d, base + a, base + b, static_cast<std::size_t>(n)};
    return true;
}

bool Refuse(int socket, const std::string& why)
{
    host::Writer w;
    w.Text(why);
    return host::Send(socket, host::Kind::refused, w.str());
}

// The process made the routine's host: false when the lab that started it
// has gone already.
bool BecomeHost(int socket, pid_t parent)
{
    // Ended with the lab, whatever the routine is doing then.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        return false;
    // Nothing of the lab's but its socket; and a program the routine runs
    // gets no way to the lab.
    if (socket == 3)
        ::close_range(4, ~0u, 0);
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    // A fault ends this process by its signal, for the lab to name, whatever
    // handlers the program set up (a sanitizer's, for one).
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP}) {
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(signal, &dfl, nullptr);
    }
    // What the routine prints arrives before a crash can lose it.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return true;
}

// Seconds a run of `runs` in a row.
double SecondsARun(KernelFn fn, const Planes& p, int runs)
{
    double t = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        fn(p.dst, p.a, p.b, p.n);
        t += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return t / runs;
}

// What the routine's process holds from one request to the next: the
// routine, the regions of planes mapped, the counters once asked for.
class Host {
public:
    explicit Host(int socket) : m_socket(socket) {}

    // Answers one request. A descriptor that came with it is closed once its
    // region is mapped, and -1 left in `fd`; any other is the caller's to
    // close. False when the answer could not be sent.
    bool Answer(const host::Message& m, int& fd)
    {
        host::Reader r(m.payload);
        switch (m.kind) {
        case host::Kind::load: return Load(r);
        case host::Kind::share: return Share(r, fd);
        case host::Kind::call: return Call(r);
        case host::Kind::sample: return Sample(r);
        case host::Kind::forget: return Forget(r);
        default: return Refuse(m_socket, "no such request");
        }
    }

private:
    bool Load(host::Reader& r)
    {
        const LoadedKernel k = LoadUserKernel(r.Text());
        if (!k.ok())
            return Refuse(m_socket, k.error);
        m_fn = k.kernel.fn;
        host::Writer w;
        const std::optional<Routine> routine = RoutineAt(reinterpret_cast<const void*>(m_fn));
        std::string bytes;
        if (routine && routine->size > 0)
            bytes.assign(static_cast<const char*>(routine->start), std::min(routine->size, kMostCodeBytes));
        w.Text(routine ? routine->name : KernelSymbol(k));
        w.U64(reinterpret_cast<std::uintptr_t>(routine ? routine->start : reinterpret_cast<const void*>(m_fn)));
        w.Text(bytes);
        return host::Send(m_socket, host::Kind::loaded, w.str());
    }

    bool Share(host::Reader& r, int& fd)
    {
        const std::uint64_t id = r.U64(), bytes = r.U64();
        if (fd < 0 || !r.ok())
            return Refuse(m_socket, "no planes came with the request");
        std::string why;
        auto region = std::make_unique<MappedRegion>(fd, static_cast<std::size_t>(bytes), why);
        ::close(fd);
        fd = -1;
        if (!region->data())
            return Refuse(m_socket, why);
        m_regions[id] = std::move(region);
        return host::Send(m_socket, host::Kind::done, {});
    }

    bool Forget(host::Reader& r)
    {
        const std::uint64_t id = r.U64();
        if (!r.ok())
            return Refuse(m_socket, "no such planes");
        m_regions.erase(id);
        return host::Send(m_socket, host::Kind::done, {});
    }

    bool Call(host::Reader& r)
    {
        Planes p;
        if (!m_fn || !Locate(r, m_regions, p))
            return Refuse(m_socket, "no such planes");
        m_fn(p.dst, p.a, p.b, p.n);
        return host::Send(m_socket, host::Kind::done, {});
    }

    bool Sample(host::Reader& r)
    {
        Planes p;
        const bool located = m_fn && Locate(r, m_regions, p);
        const int runs = static_cast<int>(std::clamp<std::uint64_t>(r.U64(), 1, 1u << 20));
        const bool count = r.U64() != 0;
        if (!located || !r.ok())
            return Refuse(m_socket, "no such planes");
        if (count && !m_counters)
            m_counters = std::make_unique<Counters>();
        // The loop of the lab's rounds (lab/measure/rounds.cpp), here.
        if (runs > 1)
            m_fn(p.dst, p.a, p.b, p.n);
        if (count)
            m_counters->Start();
        const double t = SecondsARun(m_fn, p, runs);
        CounterValues v;
        if (count)
            v = m_counters->Stop();
        host::Writer w;
        w.F64(t)
            .Optional(v.contextSwitches)
            .Optional(v.migrations)
            .Optional(v.cycles)
            .Optional(v.instructions)
            .Optional(v.branchMisses)
            .Optional(v.l1dMisses);
        return host::Send(m_socket, host::Kind::sampled, w.str());
    }

    int m_socket;
    KernelFn m_fn = nullptr;
    std::map<std::uint64_t, std::unique_ptr<MappedRegion>> m_regions;
    std::unique_ptr<Counters> m_counters;
};

}  // namespace

int ServeKernelHost(int socket, pid_t parent)
{
    if (!BecomeHost(socket, parent))
        return 1;
    Host served(socket);
    host::Message m;
    int fd = -1;
    while (host::Receive(socket, m, &fd)) {
        const bool sent = served.Answer(m, fd);
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        if (!sent)
            break;
    }
    return 0;
}

std::optional<int> KernelHostMain(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--kernel-host") != 0)
        return std::nullopt;
    if (argc != 4) {
        std::fputs("quorvex: --kernel-host is how the lab starts a routine's own process, not an option to use\n",
                   stderr);
        return 2;
    }
    return ServeKernelHost(std::atoi(argv[2]), static_cast<pid_t>(std::atoi(argv[3])));
}

}  // namespace lab
