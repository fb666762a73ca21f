// The yardsticks' loops and bits, and what the real measurements return on
// any machine. Nothing here depends on how fast the machine is.

#include "lab/measure/yardsticks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using lab::MeasureMispredictPenalty;
using lab::MeasureThroughput;
using lab::PredictableBranchBits;
using lab::RandomBranchBits;
using lab::RunAddChains;
using lab::RunBranchLoop;

using Bits = std::vector<std::uint64_t>;

constexpr std::size_t kWords = 16 * 1024;  // the measurement's 1 Mi bits

std::int64_t SetBits(const Bits& bits)
{
    std::int64_t n = 0;
    for (std::uint64_t w : bits)
        n += std::popcount(w);
    return n;
}

bool Bit(const Bits& bits, std::size_t i)
{
    return (bits[i / 64] >> (i % 64)) & 1;
}

// The share of bits equal to the bit `lag` places before them.
double Agreement(const Bits& bits, std::size_t lag)
{
    const std::size_t total = 64 * bits.size();
    std::size_t same = 0;
    for (std::size_t i = lag; i < total; ++i)
        same += Bit(bits, i) == Bit(bits, i - lag);
    return static_cast<double>(same) / static_cast<double>(total - lag);
}

bool OnX86_64()
{
    return RunBranchLoop(nullptr, 0) == 0;
}

// About half the bits set (the standard deviation of the share over 1 Mi
// bits is 0.0005), at every place of a word too, and no bit foretold by one
// any distance before it: not bit by bit, nor word by word up to 4096 words
// (a quarter of the bits).
TEST(RandomBranchBits, HalfSetAndNotPeriodic)
{
    const Bits bits = RandomBranchBits(kWords, 1);
    ASSERT_EQ(bits.size(), kWords);
    EXPECT_NEAR(static_cast<double>(SetBits(bits)) / (64.0 * kWords), 0.5, 0.005);
    // Each of the loop's 64 branches sees one place of every word: none may
    // lean (the standard deviation over 16 Ki words is 0.004).
    for (int place = 0; place < 64; ++place) {
        std::size_t set = 0;
        for (std::uint64_t w : bits)
            set += (w >> place) & 1;
        EXPECT_NEAR(static_cast<double>(set) / kWords, 0.5, 0.03) << "bit " << place << " of the words";
    }
    for (std::size_t lag = 1; lag <= 130; ++lag)
        EXPECT_NEAR(Agreement(bits, lag), 0.5, 0.005) << "a lag of " << lag << " bits";
    for (std::size_t lag = 1; lag <= kWords / 4; ++lag) {
        std::int64_t differ = 0;
        for (std::size_t w = lag; w < kWords; ++w)
            differ += std::popcount(bits[w] ^ bits[w - lag]);
        const double share = static_cast<double>(differ) / (64.0 * static_cast<double>(kWords - lag));
        ASSERT_NEAR(share, 0.5, 0.01) << "a lag of " << lag << " words";
    }
}

TEST(RandomBranchBits, ASeedGivesItsOwnBitsEveryTime)
{
    EXPECT_EQ(RandomBranchBits(64, 3), RandomBranchBits(64, 3));
    EXPECT_NE(RandomBranchBits(64, 3), RandomBranchBits(64, 4));
}

// As many taken branches as on the random bits, and every bit but the one
// where the alternation gives way to the run foretold by the bit two before.
TEST(PredictableBranchBits, SameSetBitsPredictedByTwoBefore)
{
    struct Case {
        const char* what;
        Bits random;
    };
    const Case cases[] = {
        {"the measurement's bits", RandomBranchBits(kWords, 1)},
        {"more set than clear", {~0ULL, ~0ULL, 0x0F0F0F0F0F0F0F0FULL, 1}},
        {"more clear than set", {0, 0, 0x00000000FFFFFFFFULL, 0x8000000000000000ULL}},
        {"exactly half", {0xFFFFFFFF00000000ULL, 0x00000000FFFFFFFFULL}},
        {"all set", {~0ULL, ~0ULL, ~0ULL}},
        {"none set", {0, 0}},
        {"a word", {0x123456789ABCDEF0ULL}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bits predictable = PredictableBranchBits(c.random);
        ASSERT_EQ(predictable.size(), c.random.size());
        EXPECT_EQ(SetBits(predictable), SetBits(c.random));
        int foretoldWrong = 0;
        for (std::size_t i = 2; i < 64 * predictable.size(); ++i)
            foretoldWrong += Bit(predictable, i) != Bit(predictable, i - 2);
        EXPECT_LE(foretoldWrong, 1);
    }
}

// The loop branches on every bit: the additions it skips over are exactly
// the clear bits, whatever their order.
TEST(RunBranchLoop, AddsOncePerSetBit)
{
    if (!OnX86_64())
        GTEST_SKIP() << "the loop is x86-64 assembly";
    const Bits random = RandomBranchBits(kWords, 5);
    const Bits cases[] = {random, PredictableBranchBits(random), {~0ULL}, {0, 0, 0}, {1, 0x8000000000000000ULL, 6}};
    for (const Bits& bits : cases)
        EXPECT_EQ(RunBranchLoop(bits.data(), bits.size()), SetBits(bits));
}

TEST(RunAddChains, EveryChainAddsEveryIteration)
{
    if (!OnX86_64())
        GTEST_SKIP() << "the loop is x86-64 assembly";
    for (std::int64_t iterations : {0, 1, 7, 1000})
        for (std::int64_t chain : RunAddChains(iterations))
            EXPECT_EQ(chain, iterations * lab::kAddsPerChainStep) << iterations << " iterations";
}

// On any machine: a finite, positive penalty by its phrase, or a reason.
TEST(MeasureMispredictPenalty, AFinitePenaltyOrAReason)
{
    const auto p = MeasureMispredictPenalty();
    if (!OnX86_64()) {
        EXPECT_FALSE(p.measured);
        EXPECT_EQ(p.phrase, "not measured on this processor: the loops are x86-64 assembly");
        return;
    }
    EXPECT_GE(p.branches, 1 << 20);  // 128 KiB of bits, past any predictor's history
    EXPECT_GE(p.passes, 3);
    EXPECT_EQ(p.missRate, 0.5);
    if (p.measured) {
        EXPECT_TRUE(std::isfinite(p.cyclesPerMiss));
        EXPECT_GT(p.cyclesPerMiss, 0);
        EXPECT_GT(p.randomNsPerBranch, p.predictableNsPerBranch);
        EXPECT_NE(p.phrase.find(" cycles a miss: "), std::string::npos) << p.phrase;
    } else {
        EXPECT_EQ(p.cyclesPerMiss, 0);
        EXPECT_FALSE(p.whyNot.empty());
    }
}

TEST(MeasureMispredictPenalty, CountsCyclesByTheClockGiven)
{
    const auto p = MeasureMispredictPenalty(2500);
    EXPECT_EQ(p.clockMHz, 2500);
    if (p.measured) {
        EXPECT_NE(p.phrase.find("at 2500 MHz"), std::string::npos) << p.phrase;
    }
    for (double clock : {0.0, -1.0, std::nan("")}) {
        const auto none = MeasureMispredictPenalty(clock);
        EXPECT_FALSE(none.measured);
        EXPECT_EQ(none.cyclesPerMiss, 0);
        EXPECT_EQ(none.whyNot, OnX86_64() ? "no clock to count cycles by" : "the loops are x86-64 assembly");
    }
}

TEST(MeasureThroughput, AFiniteRateOrAReason)
{
    const auto t = MeasureThroughput();
    if (!OnX86_64()) {
        EXPECT_FALSE(t.measured);
        EXPECT_EQ(t.phrase, "not measured on this processor: the loops are x86-64 assembly");
        return;
    }
    EXPECT_EQ(t.chains, lab::kAddChains);
    EXPECT_GT(t.adds, 0);
    EXPECT_EQ(t.adds % (lab::kAddChains * lab::kAddsPerChainStep), 0);
    if (t.measured) {
        EXPECT_TRUE(std::isfinite(t.addsPerCycle));
        EXPECT_GT(t.addsPerCycle, 0);
        EXPECT_GT(t.addsPerNs, 0);
    } else {
        EXPECT_FALSE(t.whyNot.empty());
    }
    const auto given = MeasureThroughput(2500);
    EXPECT_EQ(given.clockMHz, 2500);
    for (double clock : {0.0, -1.0, std::nan("")}) {
        const auto none = MeasureThroughput(clock);
        EXPECT_FALSE(none.measured);
        EXPECT_EQ(none.addsPerCycle, 0);
        EXPECT_EQ(none.whyNot, OnX86_64() ? "no clock to count cycles by" : "the loops are x86-64 assembly");
    }
}

}  // namespace
