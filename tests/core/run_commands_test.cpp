// The four Run commands, sent to a document as the toolbar sends them: what
// they leave in the result plane, on planes where a wrong operation shows, and
// what lies inside the span their stopwatch times.
//
// The two test patterns are a poor check on their own: the first holds only 0
// and 255, so a | b, max(a, b) and many more give the same picture as the
// saturated sum. These tests use every pair of bytes and random planes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/quorvex_doc.h"
#include "counting_view.h"
#include "fake_clock.h"
#include "res/resource.h"

namespace {

using Plane = std::vector<BYTE>;

struct RunCommand {
    const char* name;
    UINT id;
};

const RunCommand kRunCommands[] = {
    {"Basic", ID_RUN_BASIC},
    {"Optimise", ID_RUN_OPTIMISE},
    {"Asm", ID_RUN_ASM},
    {"Mmx", ID_RUN_MMX},
};

void PrintTo(const RunCommand& c, std::ostream* os)
{
    *os << c.name;
}

Plane Copy(const BYTE* p, int n)
{
    return {p, p + n};
}

Plane SaturatedSum(const Plane& a, const Plane& b)
{
    Plane sum(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        sum[i] = static_cast<BYTE>(std::min(255, a[i] + b[i]));
    return sum;
}

Plane RandomPlane(int n, std::mt19937& rng)
{
    Plane p(static_cast<size_t>(n));
    for (BYTE& b : p)
        b = static_cast<BYTE>(rng());
    return p;
}

// Whether `plane` (`width` bytes a row) holds `expected`; on a difference it
// names the first byte that differs and how many do, rather than printing
// a million bytes.
testing::AssertionResult Holds(const BYTE* plane, const Plane& expected, int width)
{
    size_t first = expected.size(), differ = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (plane[i] != expected[i]) {
            first = std::min(first, i);
            ++differ;
        }
    }
    if (differ == 0)
        return testing::AssertionSuccess();
    const auto w = static_cast<size_t>(width);
    return testing::AssertionFailure() << differ << " of " << expected.size() << " bytes differ; the first at row "
                                       << first / w << ", column " << first % w << " holds "
                                       << int(plane[first]) << ", not " << int(expected[first]);
}

// Gives the document planes of another size, made as its constructor makes them.
void Resize(CQuorvexDoc& doc, int width, int height)
{
    doc.m_nWidth = width;
    doc.m_nHeight = height;
    doc.AllocatePlanes();
}

// Puts two source planes and a starting result plane into the document.
void Put(CQuorvexDoc& doc, const Plane& a, const Plane& b, const Plane& dest)
{
    std::memcpy(doc.m_pSrc1, a.data(), a.size());
    std::memcpy(doc.m_pSrc2, b.data(), b.size());
    std::memcpy(doc.m_pDest, dest.data(), dest.size());
}

class RunCommandTest : public testing::TestWithParam<RunCommand> {};

}  // namespace

TEST_P(RunCommandTest, GivesTheSaturatedSumOfEveryPairOfBytes)
{
    CQuorvexDoc doc;
    ASSERT_GE(doc.m_nSize, 65536);
    // Each of the 65536 pairs at sixteen places, the first byte running fastest.
    Plane a(static_cast<size_t>(doc.m_nSize)), b(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<BYTE>(i);
        b[i] = static_cast<BYTE>(i >> 8);
    }
    Put(doc, a, b, Plane(a.size(), 0xA5));
    ASSERT_TRUE(doc.OnCmdMsg(GetParam().id));
    EXPECT_TRUE(Holds(doc.m_pDest, SaturatedSum(a, b), doc.m_nWidth));
    EXPECT_TRUE(Holds(doc.m_pSrc1, a, doc.m_nWidth)) << "the first source is left alone";
    EXPECT_TRUE(Holds(doc.m_pSrc2, b, doc.m_nWidth)) << "the second source is left alone";
}

TEST_P(RunCommandTest, GivesTheSaturatedSumOfThePatternsEveryTime)
{
    CQuorvexDoc doc;
    const Plane src1 = Copy(doc.m_pSrc1, doc.m_nSize), src2 = Copy(doc.m_pSrc2, doc.m_nSize);
    const Plane expected = SaturatedSum(src1, src2);
    ASSERT_TRUE(doc.OnCmdMsg(GetParam().id));
    EXPECT_TRUE(Holds(doc.m_pDest, expected, doc.m_nWidth));
    // Again, and after a different command: no accumulation.
    std::memset(doc.m_pDest, 0x7F, doc.m_nSize);
    doc.OnCmdMsg(GetParam().id);
    EXPECT_TRUE(Holds(doc.m_pDest, expected, doc.m_nWidth));
    doc.OnCmdMsg(GetParam().id == ID_RUN_BASIC ? ID_RUN_OPTIMISE : ID_RUN_BASIC);
    doc.OnCmdMsg(GetParam().id);
    EXPECT_TRUE(Holds(doc.m_pDest, expected, doc.m_nWidth));
    doc.OnCmdMsg(ID_CLEAR_SCREEN);
    doc.OnCmdMsg(GetParam().id);
    EXPECT_TRUE(Holds(doc.m_pDest, expected, doc.m_nWidth));
    EXPECT_TRUE(Holds(doc.m_pSrc1, src1, doc.m_nWidth));
    EXPECT_TRUE(Holds(doc.m_pSrc2, src2, doc.m_nWidth));
}

// The span the stopwatch times holds the copy (where there is one) and the
// kernel, and nothing of the redraw. The counter is read at Start and at Stop;
// at each read the test notes what the result plane holds and how many updates
// the views have had.
TEST_P(RunCommandTest, TimesTheCopyAndTheKernelAndNotTheRedraw)
{
    struct Moment {
        Plane dest;
        int updates;
    };
    FakeClock clock(1000, 0, 125);
    CQuorvexDoc doc;
    std::mt19937 rng(7);
    const Plane a = RandomPlane(doc.m_nSize, rng), b = RandomPlane(doc.m_nSize, rng);
    // Neither the copy of the first source nor the sum: a write before Start shows.
    const Plane sentinel = RandomPlane(doc.m_nSize, rng);
    Put(doc, a, b, sentinel);
    CountingView first, second;
    doc.AddView(&first);
    doc.AddView(&second);
    std::vector<Moment> moments;
    clock.onRead = [&] { moments.push_back({Copy(doc.m_pDest, doc.m_nSize), first.updates + second.updates}); };

    ASSERT_TRUE(doc.OnCmdMsg(GetParam().id));
    doc.RemoveView(&first);
    doc.RemoveView(&second);

    ASSERT_EQ(moments.size(), 2u) << "the counter is read once at Start and once at Stop";
    EXPECT_TRUE(Holds(moments[0].dest.data(), sentinel, doc.m_nWidth))
        << "at Start the result plane holds neither the copy nor the sum yet";
    EXPECT_EQ(moments[0].updates, 0) << "no view is updated before Start";
    EXPECT_TRUE(Holds(moments[1].dest.data(), SaturatedSum(a, b), doc.m_nWidth))
        << "at Stop the result plane holds the whole sum";
    EXPECT_EQ(moments[1].updates, 0) << "the redraw lies outside the timed span";
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(second.updates, 1);
    EXPECT_EQ(doc.m_timer.m_dElapsed, 0.125) << "the time is the span between the two reads";
}

INSTANTIATE_TEST_SUITE_P(Commands, RunCommandTest, testing::ValuesIn(kRunCommands),
                         [](const testing::TestParamInfo<RunCommand>& info) { return info.param.name; });

// ---- Planes of other sizes: the tails of the eight-byte steps, and tiny planes ----

namespace {

struct PlaneSize {
    int width, height;
};

const PlaneSize kPlaneSizes[] = {
    {1, 1},   {7, 1},    {1, 7},     {8, 1},    {9, 1},    {1, 15},   {3, 5},     {4, 4},
    {13, 17}, {17, 13},  {1023, 1},  {1, 1025}, {33, 31},  {1000, 999}, {1024, 1024},
};

void PrintTo(const PlaneSize& s, std::ostream* os)
{
    *os << s.width << " x " << s.height;
}

class RunCommandOnPlaneSize : public testing::TestWithParam<std::tuple<RunCommand, PlaneSize>> {};

}  // namespace

TEST_P(RunCommandOnPlaneSize, GivesTheSaturatedSumOfRandomPlanes)
{
    const auto& [command, size] = GetParam();
    CQuorvexDoc doc;
    Resize(doc, size.width, size.height);
    ASSERT_EQ(doc.m_nSize, size.width * size.height);
    std::mt19937 rng(static_cast<unsigned>(size.width * 7919 + size.height));
    // Small planes hold few pairs, so they get more rounds.
    const int rounds = doc.m_nSize < 64 ? 64 : 3;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Plane a = RandomPlane(doc.m_nSize, rng), b = RandomPlane(doc.m_nSize, rng);
        Put(doc, a, b, RandomPlane(doc.m_nSize, rng));
        ASSERT_TRUE(doc.OnCmdMsg(command.id));
        ASSERT_TRUE(Holds(doc.m_pDest, SaturatedSum(a, b), doc.m_nWidth));
        ASSERT_TRUE(Holds(doc.m_pSrc1, a, doc.m_nWidth)) << "the first source is left alone";
        ASSERT_TRUE(Holds(doc.m_pSrc2, b, doc.m_nWidth)) << "the second source is left alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RunCommandOnPlaneSize,
                         testing::Combine(testing::ValuesIn(kRunCommands), testing::ValuesIn(kPlaneSizes)),
                         [](const auto& info) {
                             const PlaneSize& size = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(size.width) + "x" + std::to_string(size.height);
                         });
