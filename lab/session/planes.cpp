/*
 * Builds the planes that a run's routines add, with the reference sum for each input, and checks
 * and times routines on them. MakeInputSet takes its size from a new program place and passes it
 * to MakeInputSetOn, which fills the sources and computes the wanted sum. CheckKernelOn runs a
 * routine and FirstDifference compares its plane with that sum. Checks and timings on one input
 * write the same dst, so they must not overlap.
 */
#include "lab/session/planes.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace lab {

namespace {

std::shared_ptr<SharedRegion> Share(std::size_t bytes)
{
    // Three strides, one per plane: for 100 bytes each is 128 + 64 = 192, so 576 in all.
    return std::make_shared<SharedRegion>(3 * Planes::Stride(bytes));
}

}  // namespace

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// n and region are declared before the pointers, so At can use both here; Kept frees nothing, as
// the region owns the bytes.
Planes::Planes(std::size_t bytes) : n(bytes), region(Share(bytes)), dst(At(0), &Kept), a(At(1), &Kept), b(At(2), &Kept)
{
    // The fixed seed gives the same bytes for the same size every time; one generator runs through
    // dst, a, then b, so their order matters.
    std::mt19937_64 rng(20240601);
    for (std::uint8_t* p : {dst.get(), a.get(), b.get()})
        for (std::size_t i = 0; i < n; ++i)
            p[i] = static_cast<std::uint8_t>(rng());
}

Planes::Planes(std::size_t bytes, Blank)
    : n(bytes), region(Share(bytes)), dst(At(0), &Kept), a(At(1), &Kept), b(At(2), &Kept)
{
}

std::unique_ptr<InputSet> MakeInputSet(const InputRequest& request, const ProgramCommands& commands,
                                       std::uint64_t seed, const std::vector<Picture>& pictures)
{
    std::unique_ptr<CommandPlanes> program = commands.makePlanes();
    const int width = program->Width(), height = program->Height();
    // Widened before multiplying: 65536 x 32768 would overflow an int.
    auto planes = std::make_unique<Planes>(static_cast<std::size_t>(width) * height, Planes::Blank{});
    return MakeInputSetOn(std::move(planes), std::move(program), request, width, height, seed, pictures);
}

std::unique_ptr<InputSet> MakeInputSetOn(std::unique_ptr<Planes> planes, std::unique_ptr<CommandPlanes> program,
                                         const InputRequest& request, int width, int height, std::uint64_t seed,
                                         const std::vector<Picture>& pictures)
{
    auto in = std::make_unique<InputSet>();
    in->name = request.name;
    in->program = std::move(program);
    in->planes = std::move(planes);
    const std::size_t n = in->planes->n;
    {
        // Freed once copied in: at the sweep's largest sides each plane counts.
        const InputPlanes made = MakeInput(request, width, height, seed, pictures);
        in->info = {made.name, made.description};
        std::memcpy(in->planes->a.get(), made.a.data(), n);
        std::memcpy(in->planes->b.get(), made.b.data(), n);
    }
    // After the copies, so that the program is given filled planes.
    if (in->program)
        in->program->SetSources(in->planes->a.get(), in->planes->b.get());
    in->want.resize(n);
    ReferenceSum(in->want.data(), in->planes->a.get(), in->planes->b.get(), n);
    return in;
}

std::string FirstDifference(const std::uint8_t* got, const InputSet& in)
{
    const Planes& p = *in.planes;
    const std::uint8_t* want = in.want.data();
    // Nearly always right: memcmp answers that at the speed of memory, where
    // std::mismatch goes one byte at a time.
    if (p.n == 0 || std::memcmp(got, want, p.n) == 0)
        return {};
    const auto [mine, theirs] = std::mismatch(got, got + p.n, want);
    if (mine == got + p.n)
        return {};
    Mismatch m;
    m.size = p.n;
    m.index = static_cast<std::size_t>(mine - got);
    m.a = p.a.get()[m.index];
    m.b = p.b.get()[m.index];
    m.expected = *theirs;
    m.got = *mine;
    return Describe(m);
}

ChildVerdict Verdict(const std::string& wrong)
{
    return wrong.empty() ? ChildVerdict{} : ChildVerdict{ChildVerdict::Kind::wrong, wrong};
}

KernelResult::Status StatusOf(const ChildVerdict& verdict)
{
    switch (verdict.kind) {
    case ChildVerdict::Kind::correct: return KernelResult::Status::correct;
    case ChildVerdict::Kind::wrong: return KernelResult::Status::wrong;
    case ChildVerdict::Kind::crashed: return KernelResult::Status::crashed;
    case ChildVerdict::Kind::hung: return KernelResult::Status::hung;
    }
    return KernelResult::Status::wrong;
}

std::string CheckKernelOn(KernelFn fn, InputSet& in)
{
    Planes& p = *in.planes;
    // Clears the last routine's sum, which could otherwise pass for this one's.
    std::memset(p.dst.get(), 0, p.n);
    fn(p.dst.get(), p.a.get(), p.b.get(), p.n);
    return FirstDifference(p.dst.get(), in);
}

std::function<double()> TimeKernelOn(KernelFn fn, InputSet& in)
{
    // The returned function keeps this bare pointer, so the input's planes must outlive it.
    Planes* p = in.planes.get();
    return Timed([fn, p] { fn(p->dst.get(), p->a.get(), p->b.get(), p->n); });
}

}  // namespace lab
