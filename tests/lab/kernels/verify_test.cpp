// VerifyKernel finds the first fault of a wrong routine; VerifyInChild
// survives one that crashes or hangs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "lab/kernels/kernel.h"
#include "lab/kernels/verify.h"

namespace {

using lab::Mismatch;

void OrNotSaturated(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        d[i] = a[i] | b[i];
}

void WrapsAround(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        d[i] = static_cast<std::uint8_t>(a[i] + b[i]);
}

// Sixteen bytes a step and no tail: right only for multiples of 16.
void LeavesTheTailOut(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    lab::ReferenceSum(d, a, b, n & ~std::size_t{15});
}

// Rounds up to a whole step of 16 and writes past n.
void WritesPastTheEnd(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    lab::ReferenceSum(d, a, b, n);
    for (std::size_t i = n; i % 16 != 0; ++i)
        d[i] = 0;
}

void WritesBeforeTheStart(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    lab::ReferenceSum(d, a, b, n);
    d[-1] = 0;
}

// Right only where the planes start on a 16-byte boundary.
void AssumesAlignedPlanes(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    lab::ReferenceSum(d, a, b, n);
    if (reinterpret_cast<std::uintptr_t>(a) % 16 != 0 && n > 0)
        d[0] ^= 1;
}

// Sums into its first input, then copies: right in dst, but a is lost.
void WorksInTheInput(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    auto* inPlace = const_cast<std::uint8_t*>(a);
    lab::ReferenceSum(inPlace, a, b, n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = inPlace[i];
}

struct WrongCase {
    const char* name;
    lab::KernelFn fn;
    Mismatch expected;
};

void PrintTo(const WrongCase& c, std::ostream* os)
{
    *os << c.name;
}

class WrongKernel : public testing::TestWithParam<WrongCase> {};

TEST_P(WrongKernel, IsCaughtAtItsFirstFault)
{
    const auto m = lab::VerifyKernel(GetParam().fn);
    ASSERT_TRUE(m);
    const Mismatch& e = GetParam().expected;
    EXPECT_EQ(m->size, e.size);
    EXPECT_EQ(m->index, e.index);
    EXPECT_EQ(m->guard, e.guard);
    EXPECT_EQ(m->a, e.a);
    EXPECT_EQ(m->b, e.b);
    EXPECT_EQ(m->expected, e.expected);
    EXPECT_EQ(m->got, e.got);
    EXPECT_EQ(m->input, e.input);
}

// The pairs come first: pixel i holds a = i / 256, b = i % 256.
INSTANTIATE_TEST_SUITE_P(Lab, WrongKernel,
                         testing::Values(
                             // 0 + 0 .. all right for a | b until 1 + 1 at pixel 257
                             WrongCase{"or", &OrNotSaturated, {65536, 257, 1, 1, 2, 1, 0}},
                             // 1 + 255 is the first pair whose sum passes 255
                             WrongCase{"wraps", &WrapsAround, {65536, 511, 1, 255, 255, 0, 0}},
                             WrongCase{"past_end", &WritesPastTheEnd, {1, 1, 0, 0, 0xA5, 0, 1}},
                             WrongCase{"before_start", &WritesBeforeTheStart, {65536, 0, 0, 0, 0xA5, 0, -1}},
                             // a held 0 at pixel 1, and 0 + 1 is written there
                             WrongCase{"in_input", &WorksInTheInput, {65536, 1, 0, 0, 0, 1, 0, 'a'}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tail and the alignment faults show on random planes, whose values the
// test cannot know beforehand.
TEST(WrongKernelNoTail, IsCaughtOnTheFirstPlaneWithATail)
{
    const auto m = lab::VerifyKernel(&LeavesTheTailOut);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->size, 1u);
    EXPECT_EQ(m->index, 0u);
    EXPECT_EQ(m->guard, 0);
    EXPECT_EQ(m->expected, std::min(255, m->a + m->b));
    EXPECT_NE(m->got, m->expected);
}

TEST(WrongKernelAlignedOnly, IsCaughtOnThePlanesOffALine)
{
    const auto m = lab::VerifyKernel(&AssumesAlignedPlanes);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->size, 1u);  // the first size with a plane off a line
    EXPECT_EQ(m->index, 0u);
    EXPECT_EQ(m->got, m->expected ^ 1);
}

// A fault committed in one case of the check only: at one size, with dst at
// one offset from a 64-byte line. The rest of the time the routine is right.
struct OneCaseFault {
    enum class Kind { leavesAByte, writesPastTheEnd, writesBeforeTheStart } kind{};
    std::size_t size = 0, offset = 0, position = 0;
};
OneCaseFault g_fault;

void WrongInOneCase(std::uint8_t* d, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    const bool here = n == g_fault.size && reinterpret_cast<std::uintptr_t>(d) % 64 == g_fault.offset;
    const std::uint8_t kept = here && g_fault.kind == OneCaseFault::Kind::leavesAByte ? d[g_fault.position] : 0;
    lab::ReferenceSum(d, a, b, n);
    if (!here)
        return;
    switch (g_fault.kind) {
    case OneCaseFault::Kind::leavesAByte: d[g_fault.position] = kept; break;
    case OneCaseFault::Kind::writesPastTheEnd: d[n] = 0; break;
    case OneCaseFault::Kind::writesBeforeTheStart: d[-1] = 0; break;
    }
}

// Every case of the check as (size, offset of dst from a line): the pairs,
// then each size of random planes with dst at each of its offsets.
std::vector<std::pair<std::size_t, std::size_t>> EveryCase()
{
    std::vector<std::pair<std::size_t, std::size_t>> cases = {{65536, 0}};
    for (std::size_t n : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 4099, 1024 * 1024})
        for (std::size_t offset : {0, 5, 63, 1})
            cases.emplace_back(n, offset);
    return cases;
}

// dst starts each case as noise: a byte left as it was must never happen to
// hold its sum already, wherever it lies, at any size and alignment.
TEST(VerifyKernel, CatchesOneByteLeftUnwrittenAnywhereInEveryCase)
{
    for (const auto& [n, offset] : EveryCase()) {
        std::vector<std::size_t> positions;
        if (n <= 127)
            for (std::size_t p = 0; p < n; ++p)
                positions.push_back(p);
        else
            positions = {0, 1, 63, 64, n / 2, n - 2, n - 1};
        for (std::size_t p : positions) {
            g_fault = {OneCaseFault::Kind::leavesAByte, n, offset, p};
            const auto m = lab::VerifyKernel(&WrongInOneCase);
            ASSERT_TRUE(m) << "byte " << p << " of " << n << " left unwritten, dst at " << offset;
            ASSERT_EQ(m->size, n) << "dst at " << offset;
            ASSERT_EQ(m->index, p) << "of " << n << ", dst at " << offset;
            ASSERT_EQ(m->guard, 0);
            ASSERT_EQ(m->input, 0);
            ASSERT_EQ(m->expected, std::min(255, m->a + m->b));
            ASSERT_NE(m->got, m->expected);
        }
    }
}

TEST(VerifyKernel, CatchesOneByteWrittenJustOutsideThePlaneInEveryCase)
{
    using Kind = OneCaseFault::Kind;
    for (const auto& [n, offset] : EveryCase())
        for (const Kind kind : {Kind::writesPastTheEnd, Kind::writesBeforeTheStart}) {
            g_fault = {kind, n, offset, 0};
            const auto m = lab::VerifyKernel(&WrongInOneCase);
            const char* what = kind == Kind::writesPastTheEnd ? "past the end of " : "before the start of ";
            ASSERT_TRUE(m) << what << n << ", dst at " << offset;
            EXPECT_EQ(m->size, n) << what << n << ", dst at " << offset;
            EXPECT_EQ(m->guard, kind == Kind::writesPastTheEnd ? 1 : -1) << what << n << ", dst at " << offset;
            EXPECT_EQ(m->index, kind == Kind::writesPastTheEnd ? n : 0) << what << n << ", dst at " << offset;
            EXPECT_EQ(m->got, 0);
        }
}

TEST(Describe, NamesThePixelBothInputsWhatItShouldBeAndWhatItGot)
{
    EXPECT_EQ(lab::Describe({4099, 1234, 200, 100, 255, 44, 0}), "pixel 1234 of 4099: 200 + 100 should be 255, got 44");
    EXPECT_EQ(lab::Describe({17, 17, 0, 0, 165, 0, 1}), "byte 1 past the end of 17 was written: should stay 165, got 0");
    EXPECT_EQ(lab::Describe({17, 0, 0, 0, 165, 9, -2}), "byte 2 before the start of 17 was written: should stay 165, got 9");
    EXPECT_EQ(lab::Describe({17, 3, 0, 0, 7, 9, 0, 'b'}), "input plane b was changed at pixel 3 of 17: it held 7, now 9");
}

// A store through a null pointer, left for the processor to fault on rather
// than for the undefined-behaviour checker to report.
__attribute__((no_sanitize("undefined"))) void Crashes(std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                                                       std::size_t)
{
    volatile std::uint8_t* p = nullptr;
    *p = 1;
}

void Hangs(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::size_t)
{
    for (;;)
        asm volatile("");
}

void Aborts(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::size_t)
{
    std::abort();
}

TEST(VerifyInChild, GivesEachVerdict)
{
    using Kind = lab::ChildVerdict::Kind;
    const auto limit = std::chrono::milliseconds(20000);

    const auto right = lab::VerifyInChild(&lab::ReferenceSum, limit);
    EXPECT_EQ(right.kind, Kind::correct) << right.detail;

    const auto wrong = lab::VerifyInChild(&WrapsAround, limit);
    EXPECT_EQ(wrong.kind, Kind::wrong);
    EXPECT_EQ(wrong.detail, "pixel 511 of 65536: 1 + 255 should be 255, got 0");

    const auto segv = lab::VerifyInChild(&Crashes, limit);
    EXPECT_EQ(segv.kind, Kind::crashed);
    EXPECT_EQ(segv.detail, "SIGSEGV");

    const auto abrt = lab::VerifyInChild(&Aborts, limit);
    EXPECT_EQ(abrt.kind, Kind::crashed);
    EXPECT_EQ(abrt.detail, "SIGABRT");
}

// The child leaves without flushing the parent's buffered output, which
// would otherwise be written twice.
TEST(VerifyInChild, LeavesTheParentsBufferedOutputAlone)
{
    const std::string path = testing::TempDir() + "verify-in-child-" + std::to_string(getpid()) + ".txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("once", f);  // still in the buffer at the fork
    EXPECT_EQ(lab::VerifyInChild(&lab::ReferenceSum, std::chrono::milliseconds(20000)).kind,
              lab::ChildVerdict::Kind::correct);
    std::fclose(f);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "once");
    std::remove(path.c_str());
}

TEST(VerifyInChild, KillsAHungRoutineAtTheLimit)
{
    const auto start = std::chrono::steady_clock::now();
    const auto hung = lab::VerifyInChild(&Hangs, std::chrono::milliseconds(200));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(hung.kind, lab::ChildVerdict::Kind::hung);
    EXPECT_EQ(hung.detail, "did not finish within 200 ms");
    EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
