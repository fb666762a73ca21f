// The yardsticks' arithmetic on planted timings: what a run would report.

#include "lab/measure/yardsticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using lab::CompareThroughput;
using lab::CountPhrase;
using lab::MispredictPenaltyFrom;
using lab::MispredictTimings;
using lab::Throughput;
using lab::ThroughputFrom;
using lab::ThroughputTimings;

// NaN and infinity are planted separately from zero and negative values because they slip past
// different checks: every ordered comparison with NaN is false, so a test such as x <= 0 lets it
// through, and infinity counts as positive.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kMi = 1 << 20;

// 1 Mi branches at 3000 MHz: the predictable loop at one cycle a branch, the
// random one at 1 + missRate * penalty. One pass of each was slowed tenfold
// (the machine took the processor away), which the medians leave out.
MispredictTimings Planted(double penalty, double missRate = 0.5)
{
    MispredictTimings t;
    t.branches = kMi;
    t.clockMHz = 3000;
    t.missRate = missRate;
    // This must agree with clockMHz: 3000 MHz is 3e9 cycles a second. Change one alone and every
    // penalty comes back scaled by the ratio of the two.
    const double cycle = 1 / 3e9;
    const double predictable = kMi * 1.0 * cycle;
    // With penalty 15 and miss rate 0.5 a branch costs 1 + 7.5 = 8.5 cycles, so a pass takes about
    // 2.971 ms against 0.350 ms for the predictable loop. Going back, (8.5 - 1) / 0.5 = 15.
    const double random = kMi * (1 + missRate * penalty) * cycle;
    // Sorted, the factors are 0.99, 1, 1, 1.01 and 10, so the median is exactly the planted time,
    // while a mean would be 2.8 times it. The slow pass stands at a different index in each list.
    t.randomSeconds = {random, random * 10, random * 0.99, random, random * 1.01};
    t.predictableSeconds = {predictable * 1.01, predictable, predictable * 10, predictable, predictable * 0.99};
    return t;
}

TEST(MispredictPenaltyFrom, PlantedPenaltyComesBack)
{
    struct Case { double penalty, missRate; };
    // The random loop costs 8.5, 8.1, 6 and 10 cycles a branch in these cases. A miss rate of 1.0
    // is the upper end of what is accepted; 1.5 is refused further down.
    for (const Case c : {Case{15, 0.5}, Case{14.2, 0.5}, Case{20, 0.25}, Case{9, 1.0}}) {
        SCOPED_TRACE(std::to_string(c.penalty) + " cycles, miss rate " + std::to_string(c.missRate));
        const auto p = MispredictPenaltyFrom(Planted(c.penalty, c.missRate));
        ASSERT_TRUE(p.measured) << p.whyNot;
        EXPECT_TRUE(p.whyNot.empty());
        EXPECT_NEAR(p.cyclesPerMiss, c.penalty, 1e-9);
        EXPECT_NEAR(p.predictableCyclesPerBranch, 1, 1e-12);
        EXPECT_NEAR(p.randomCyclesPerBranch, 1 + c.missRate * c.penalty, 1e-9);
        EXPECT_NEAR(p.predictableNsPerBranch, 1 / 3.0, 1e-12);
        EXPECT_NEAR(p.randomNsPerBranch, (1 + c.missRate * c.penalty) / 3, 1e-9);
        EXPECT_EQ(p.branches, kMi);
        EXPECT_EQ(p.passes, 5);
        EXPECT_EQ(p.clockMHz, 3000);
        EXPECT_EQ(p.missRate, c.missRate);
    }
}

TEST(MispredictPenaltyFrom, PhraseSaysTheFiguresItWasFoundBy)
{
    MispredictTimings t = Planted(14.2);
    EXPECT_EQ(MispredictPenaltyFrom(t).phrase,
              "14.2 cycles a miss: a branch on random bits against the same loop on predictable bits, "
              "1 Mi branches each, at 3000 MHz");
    // Another count and clock: the phrase follows them, and the penalty the
    // clock (the same seconds are more cycles at a faster clock).
    t.branches = 512 * 1024;
    // Planted(14.2) has the loops 7.1 cycles a branch apart at 3000 MHz. At 3300.4 MHz the same
    // time is 14.2 * 3300.4 / 3000 = 15.62 cycles a miss, printed as 15.6. The fraction of the
    // clock shows that the phrase rounds it to whole MHz.
    t.clockMHz = 3300.4;
    // Halved along with the branch count, the seconds keep the time per branch as it was, so only
    // the clock moves the penalty.
    for (double& s : t.randomSeconds)
        s /= 2;
    for (double& s : t.predictableSeconds)
        s /= 2;
    EXPECT_EQ(MispredictPenaltyFrom(t).phrase,
              "15.6 cycles a miss: a branch on random bits against the same loop on predictable bits, "
              "512 Ki branches each, at 3300 MHz");
}

// Whatever went wrong, never a negative, zero or infinite penalty: "not
// measured" and why.
TEST(MispredictPenaltyFrom, TimingsThatShowNoPenaltyAreNotMeasured)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*spoil)(MispredictTimings&);
        const char* reason;  // found in whyNot
    };
    // Each case spoils working timings, so the reason found belongs to that one change. A single
    // pass of zero, negative or infinite time would leave the median of five where it was, so
    // these cases hold only if every pass is checked and not just the median.
    const Case cases[] = {
        {"predictable slower", [](MispredictTimings& t) { std::swap(t.randomSeconds, t.predictableSeconds); },
         "was not slower"},
        {"both alike", [](MispredictTimings& t) { t.randomSeconds = t.predictableSeconds; }, "was not slower"},
        {"a random pass of no time", [](MispredictTimings& t) { t.randomSeconds[2] = 0; }, "random bits was timed at 0 s"},
        {"a predictable pass of no time", [](MispredictTimings& t) { t.predictableSeconds[0] = 0; },
         "predictable bits was timed at 0 s"},
        {"a negative time", [](MispredictTimings& t) { t.predictableSeconds[4] = -1e-3; }, "timed at -0.001 s"},
        {"a time not a number", [](MispredictTimings& t) { t.randomSeconds[0] = kNaN; }, "timed at nan s"},
        {"an infinite time", [](MispredictTimings& t) { t.randomSeconds[1] = kInf; }, "timed at inf s"},
        {"no random passes", [](MispredictTimings& t) { t.randomSeconds.clear(); }, "no pass of the loop on random"},
        {"no predictable passes", [](MispredictTimings& t) { t.predictableSeconds.clear(); }, "no pass of the loop on pred"},
        {"no clock", [](MispredictTimings& t) { t.clockMHz = 0; }, "no clock"},
        {"a negative clock", [](MispredictTimings& t) { t.clockMHz = -3000; }, "no clock"},
        {"a clock not a number", [](MispredictTimings& t) { t.clockMHz = kNaN; }, "no clock"},
        {"an infinite clock", [](MispredictTimings& t) { t.clockMHz = kInf; }, "no clock"},
        {"no branches", [](MispredictTimings& t) { t.branches = 0; }, "no branches"},
        {"no misses assumed", [](MispredictTimings& t) { t.missRate = 0; }, "miss rate"},
        {"more misses than branches", [](MispredictTimings& t) { t.missRate = 1.5; }, "miss rate"},
        {"a miss rate not a number", [](MispredictTimings& t) { t.missRate = kNaN; }, "miss rate"},
        {"a penalty past the largest number",
         [](MispredictTimings& t) {
             // 1e300 s at 3e9 cycles a second is 3e309 cycles, past the largest double (about
             // 1.8e308). Every input is still finite and positive, so only a check on the result
             // catches it. The single branch matters: divided by 1 Mi branches, the figure could
             // fit again.
             t.branches = 1;
             t.randomSeconds.assign(5, 1e300);
         },
         "no finite number of cycles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so one case's damage never reaches the next.
        MispredictTimings t = Planted(15);
        c.spoil(t);
        const auto p = MispredictPenaltyFrom(t);
        EXPECT_FALSE(p.measured);
        EXPECT_EQ(p.cyclesPerMiss, 0);
        EXPECT_NE(p.whyNot.find(c.reason), std::string::npos) << p.whyNot;
        EXPECT_EQ(p.phrase, "not measured: " + p.whyNot);
    }
}

// 24 Mi additions at 3000 MHz, five a cycle: 1.6777 ms a pass. One pass was
// slowed threefold, which the median leaves out.
ThroughputTimings PlantedAdds(double perCycle)
{
    ThroughputTimings t;
    t.adds = 24 * kMi;
    t.chains = 12;
    t.clockMHz = 3000;
    const double pass = static_cast<double>(t.adds) / perCycle / 3e9;
    // Sorted, the factors are 0.98, 1, 1, 1.02 and 3: the median is the planted pass, where a mean
    // would be 1.4 times it and turn five additions a cycle into about 3.6.
    t.seconds = {pass, pass * 3, pass * 0.98, pass * 1.02, pass};
    return t;
}

TEST(ThroughputFrom, PlantedRateComesBackWithItsPhrase)
{
    const Throughput t = ThroughputFrom(PlantedAdds(5));
    ASSERT_TRUE(t.measured) << t.whyNot;
    EXPECT_NEAR(t.addsPerCycle, 5, 1e-9);
    EXPECT_NEAR(t.addsPerNs, 15, 1e-9);
    EXPECT_NEAR(t.nsPerPass, 24.0 * kMi / 15, 1e-6);
    EXPECT_EQ(t.passes, 5);
    EXPECT_EQ(t.chains, 12);
    EXPECT_EQ(t.phrase, "5.00 additions a cycle (15 a ns): 12 independent chains of adds, 24 Mi adds, at 3000 MHz");
    // The same seconds at a faster clock are fewer additions a cycle.
    ThroughputTimings faster = PlantedAdds(5);
    // 15 additions a ns over 3.75 cycles a ns make 4 a cycle. The rate per ns comes from the
    // seconds alone, so the clock must not change it.
    faster.clockMHz = 3750;
    EXPECT_NEAR(ThroughputFrom(faster).addsPerCycle, 4, 1e-9);
    EXPECT_NEAR(ThroughputFrom(faster).addsPerNs, 15, 1e-9);
}

TEST(ThroughputFrom, TimingsWithoutARateAreNotMeasured)
{
    struct Case {
        const char* what;
        void (*spoil)(ThroughputTimings&);
        const char* reason;
    };
    // In the last case 1e-320 is a subnormal number, above zero, so it passes the check on times;
    // dividing 24 Mi additions by it overflows to infinity, which the check on the rate must
    // catch.
    const Case cases[] = {
        {"a pass of no time", [](ThroughputTimings& t) { t.seconds[1] = 0; }, "timed at 0 s"},
        {"a time not a number", [](ThroughputTimings& t) { t.seconds[3] = kNaN; }, "timed at nan s"},
        {"an infinite time", [](ThroughputTimings& t) { t.seconds[0] = kInf; }, "timed at inf s"},
        {"no passes", [](ThroughputTimings& t) { t.seconds.clear(); }, "no pass"},
        {"no clock", [](ThroughputTimings& t) { t.clockMHz = 0; }, "no clock"},
        {"a clock not a number", [](ThroughputTimings& t) { t.clockMHz = kNaN; }, "no clock"},
        {"no additions", [](ThroughputTimings& t) { t.adds = 0; }, "no additions"},
        {"no chains", [](ThroughputTimings& t) { t.chains = 0; }, "no chains"},
        {"a rate past the largest number", [](ThroughputTimings& t) { t.seconds.assign(5, 1e-320); }, "no finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThroughputTimings t = PlantedAdds(5);
        c.spoil(t);
        const Throughput r = ThroughputFrom(t);
        EXPECT_FALSE(r.measured);
        EXPECT_EQ(r.addsPerCycle, 0);
        EXPECT_EQ(r.addsPerNs, 0);
        EXPECT_NE(r.whyNot.find(c.reason), std::string::npos) << r.whyNot;
        EXPECT_EQ(r.phrase, "not measured: " + r.whyNot);
    }
}

TEST(CompareThroughput, SaysHowFarTheYardstickMoved)
{
    struct Case {
        double after;  // additions a cycle; before is 5
        bool moved;
        const char* phrase;
    };
    // The cases put the limit for a move somewhere between 4% and 6%, without fixing it closer. A
    // move is given in whole percent with its direction, while a rate that held shows one decimal
    // and no direction.
    const Case cases[] = {
        {4.4, true, "fell 12%: 5.00 to 4.40 additions a cycle"},  // a neighbour on the core
        {5.35, true, "rose 7%: 5.00 to 5.35 additions a cycle"},
        {4.7, true, "fell 6%: 5.00 to 4.70 additions a cycle"},
        {4.8, false, "held (moved 4.0%): 5.00 to 4.80 additions a cycle"},
        {5.04, false, "held (moved 0.8%): 5.00 to 5.04 additions a cycle"},
    };
    const Throughput before = ThroughputFrom(PlantedAdds(5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        const auto change = CompareThroughput(before, ThroughputFrom(PlantedAdds(c.after)));
        ASSERT_TRUE(change.comparable) << change.whyNot;
        // The change is signed and relative to the rate before: 4.4 / 5 - 1 = -0.12.
        EXPECT_NEAR(change.change, c.after / 5 - 1, 1e-9);
        EXPECT_EQ(change.moved, c.moved);
        EXPECT_EQ(change.phrase, c.phrase);
    }
}

TEST(CompareThroughput, NotComparedWithoutBothTakings)
{
    const Throughput measured = ThroughputFrom(PlantedAdds(5));
    // Timings left at their defaults stand for a yardstick that was not taken, which
    // ThroughputFrom must give back as not measured.
    const Throughput missing = ThroughputFrom(ThroughputTimings{});
    const auto noBefore = CompareThroughput(missing, measured);
    EXPECT_FALSE(noBefore.comparable);
    EXPECT_EQ(noBefore.phrase, "not compared: no yardstick before");
    const auto noAfter = CompareThroughput(measured, missing);
    EXPECT_FALSE(noAfter.comparable);
    EXPECT_EQ(noAfter.phrase, "not compared: no yardstick after");
    EXPECT_EQ(noAfter.change, 0);
    EXPECT_FALSE(noAfter.moved);
    // One marked not measured is not compared, whatever figures it holds.
    Throughput refused = ThroughputFrom(PlantedAdds(4));
    // Only the flag is cleared; the rate of 4 stays, and would read as a fall of 20% if the
    // figures were compared.
    refused.measured = false;
    EXPECT_FALSE(CompareThroughput(measured, refused).comparable);
    EXPECT_FALSE(CompareThroughput(refused, measured).comparable);
}

TEST(CountPhrase, WholeMebiAndKibiByTheirNames)
{
    struct Case { std::int64_t count; const char* phrase; };
    // The larger unit is used only when it divides the count exactly: 1 Mi + 1024 is 1025 * 1024,
    // hence "1025 Ki", while 1025 itself stays a bare number. Zero is a multiple of both units,
    // yet takes neither.
    const Case cases[] = {
        {kMi, "1 Mi"}, {24 * kMi, "24 Mi"}, {512 * 1024, "512 Ki"},
        {kMi + 1024, "1025 Ki"}, {1000, "1000"}, {1025, "1025"}, {0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountPhrase(c.count), c.phrase) << c.count;
}

}  // namespace
