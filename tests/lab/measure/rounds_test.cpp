#include "lab/measure/rounds.h"

#include <gtest/gtest.h>
#include <linux/perf_event.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <thread>

namespace {

using lab::MeasureRounds;
using lab::RoundsOptions;
using lab::Subject;

// Subjects that return preset times (cycling through their list) and write
// their name into a shared log when run.
struct Fakes {
    std::vector<std::string> log;
    std::vector<Subject> subjects;

    void Add(const std::string& name, std::vector<double> times)
    {
        subjects.push_back({name, [this, name, times, next = std::size_t{0}]() mutable {
                                log.push_back(name);
                                return times[next++ % times.size()];
                            }});
    }
};

RoundsOptions Quick(int rounds, std::uint64_t seed = 7)
{
    RoundsOptions o;
    o.rounds = rounds;
    o.warmupMin = 0;
    o.warmupMax = 0;
    o.seed = seed;
    return o;
}

std::vector<std::vector<std::string>> Rounds(const std::vector<std::string>& log, std::size_t perRound)
{
    std::vector<std::vector<std::string>> rounds;
    for (std::size_t i = 0; i + perRound <= log.size(); i += perRound)
        rounds.emplace_back(log.begin() + static_cast<std::ptrdiff_t>(i), log.begin() + static_cast<std::ptrdiff_t>(i + perRound));
    return rounds;
}

Fakes FiveSteady()
{
    Fakes f;
    for (const char* name : {"a", "b", "c", "d", "e"})
        f.Add(name, {1.0});
    return f;
}

TEST(MeasureRounds, EachSubjectOnceARoundInOrdersThatChange)
{
    Fakes f = FiveSteady();
    const auto timings = MeasureRounds(f.subjects, Quick(40));
    ASSERT_EQ(f.log.size(), 5u * 40);
    const auto rounds = Rounds(f.log, 5);
    std::map<std::vector<std::string>, int> orders;
    for (const auto& round : rounds) {
        auto sorted = round;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
        ++orders[round];
    }
    // 120 orders of five: forty rounds in one order, or only a few, is no shuffle.
    EXPECT_GT(orders.size(), 20u);
    ASSERT_EQ(timings.size(), 5u);
    for (const auto& t : timings) {
        EXPECT_EQ(t.samples.size(), 40u);
        EXPECT_EQ(t.summary.count, 40u);
        EXPECT_FALSE(t.unreliable) << t.why;
    }
    EXPECT_EQ(timings[2].name, "c");  // in the subjects' order, whatever the rounds' order
}

TEST(MeasureRounds, TheSeedReproducesTheOrder)
{
    Fakes first = FiveSteady(), again = FiveSteady(), other = FiveSteady();
    MeasureRounds(first.subjects, Quick(10, 42));
    MeasureRounds(again.subjects, Quick(10, 42));
    MeasureRounds(other.subjects, Quick(10, 43));
    EXPECT_EQ(first.log, again.log);
    EXPECT_NE(first.log, other.log);
}

TEST(MeasureRounds, WarmUpRunsAreNotSamplesAndStopAtTheCap)
{
    Fakes f;
    // Never settles: every run takes twice as long as the one before.
    f.Add("restless", {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096});
    // Settles at once: the second run is within 5% of the first.
    f.Add("steady", {3.0, 3.0, 3.0, 3.0, 3.0, 3.0, 3.0, 3.0, 9.0});
    RoundsOptions o = Quick(8);
    o.warmupMin = 3;
    o.warmupMax = 12;
    o.settle = 0.05;
    const auto timings = MeasureRounds(f.subjects, o);
    EXPECT_EQ(timings[0].warmupRuns, 12);
    EXPECT_EQ(timings[1].warmupRuns, 3);  // at least warmupMin, though it settled on its second
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "restless"), 12 + 8);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "steady"), 3 + 8);
    EXPECT_EQ(timings[0].samples.size(), 8u);
    ASSERT_EQ(timings[1].samples.size(), 8u);
    // Warm-up took the steady subject's first three times; the rounds go on from its fourth.
    const std::vector<double> expected = {3.0, 3.0, 3.0, 3.0, 3.0, 9.0, 3.0, 3.0};
    EXPECT_EQ(timings[1].samples, expected);
}

TEST(MeasureRounds, ShortRunsAreTimedSeveralInARowAndTheirMeanIsTheSample)
{
    Fakes f;
    // 40 us a run, with every fourth run 120 us: a sample of four runs is 60 us.
    f.Add("short", {40e-6, 40e-6, 40e-6, 120e-6});
    // Long enough alone: one run a sample.
    f.Add("long", {2e-3});
    RoundsOptions o = Quick(5);
    o.warmupMin = 4;
    o.warmupMax = 4;
    o.minSampleSeconds = 150e-6;  // the warm-up's last runs say 40 us: four runs make 160 us
    const auto timings = MeasureRounds(f.subjects, o);
    EXPECT_EQ(timings[0].runsPerSample, 4);
    EXPECT_EQ(timings[1].runsPerSample, 1);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "short"), 4 + 5 * (1 + 4));  // one untimed run a sample
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "long"), 4 + 5);
    ASSERT_EQ(timings[0].samples.size(), 5u);
    for (double t : timings[0].samples)
        EXPECT_NEAR(t, 60e-6, 1e-12);  // seconds a run, not a sample's sum
    EXPECT_EQ(timings[1].samples, std::vector<double>(5, 2e-3));
}

// A quick routine's first run after another subject pays for that subject's
// caches; a sample of it begins with one untimed run, so that its mean is of
// warm runs whichever subject came before it and however many runs it takes.
TEST(MeasureRounds, ASampleOfSeveralRunsStartsWithAnUntimedOne)
{
    std::vector<std::string> log;
    std::vector<Subject> subjects;
    for (const char* name : {"quick", "other"})
        subjects.push_back({name, [&log, name = std::string(name)] {
                                const bool warm = !log.empty() && log.back() == name;
                                log.push_back(name);
                                if (name == "other")
                                    return 1e-3;
                                return warm ? 40e-6 : 100e-6;
                            }});
    RoundsOptions o = Quick(6);
    o.warmupMin = 3;
    o.warmupMax = 3;
    o.minSampleSeconds = 150e-6;  // four runs of 40 us
    const auto timings = MeasureRounds(subjects, o);
    ASSERT_EQ(timings[0].runsPerSample, 4);
    ASSERT_EQ(timings[0].samples.size(), 6u);
    for (double t : timings[0].samples)
        EXPECT_NEAR(t, 40e-6, 1e-12);
    // One run a sample is long enough alone, and a second would double its cost.
    EXPECT_EQ(timings[1].runsPerSample, 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "other"), 3 + 6);
    EXPECT_EQ(std::count(log.begin(), log.end(), "quick"), 3 + 6 * (1 + 4));
}

TEST(MeasureRounds, WideSpreadIsUnreliableWithTheReason)
{
    Fakes f;
    f.Add("wild", {1.0, 1.5, 0.6, 2.0, 1.0, 0.7});
    f.Add("calm", {1.0, 1.01, 0.99, 1.0});
    const auto timings = MeasureRounds(f.subjects, Quick(60));
    EXPECT_TRUE(timings[0].unreliable);
    EXPECT_NE(timings[0].why.find("% of the median (MAD)"), std::string::npos) << timings[0].why;
    EXPECT_EQ(timings[0].why.rfind("spread ", 0), 0u) << timings[0].why;
    EXPECT_FALSE(timings[1].unreliable) << timings[1].why;
    EXPECT_TRUE(timings[1].why.empty());
}

TEST(MeasureRounds, ProgressNamesEveryRun)
{
    Fakes f = FiveSteady();
    RoundsOptions o = Quick(3);
    std::vector<std::string> seen;
    o.progress = [&seen](int round, int rounds, const std::string& subject) {
        EXPECT_EQ(rounds, 3);
        seen.push_back(std::to_string(round) + subject);
    };
    MeasureRounds(f.subjects, o);
    ASSERT_EQ(seen.size(), 15u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], std::to_string(i / 5 + 1) + f.log[i]);
}

// Counters whose software events are refused count context switches through
// getrusage: a subject that sleeps in every other run is switched out there.
TEST(MeasureRounds, SamplesWithASwitchAreDisturbed)
{
    lab::CounterSystem refusing;
    refusing.perfEventOpen = [](void*, int, int, int, unsigned long) {
        errno = ENOENT;
        return -1;
    };
    refusing.paranoidLevel = [] { return 2; };
    lab::Counters counters(refusing);

    std::vector<Subject> subjects;
    int runs = 0;
    subjects.push_back({"sleeper", [&runs] {
                            if (runs++ % 2)
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                            return 1.0;
                        }});
    RoundsOptions o = Quick(20);
    o.counters = &counters;
    const auto timings = MeasureRounds(subjects, o);
    ASSERT_EQ(timings[0].counters.size(), 20u);
    EXPECT_GE(timings[0].disturbed, 10);
    EXPECT_LE(timings[0].disturbed, 20);
    EXPECT_TRUE(timings[0].unreliable);
    EXPECT_NE(timings[0].why.find(" of 20 samples disturbed"), std::string::npos) << timings[0].why;
}

// A subject that takes its samples elsewhere (a learner's routine in its own
// process) is asked once a sample, for the runs the warm-up chose, with the
// counts it took; one that fails keeps the samples it gave and is not asked
// again, while the others go on.
TEST(MeasureRounds, ASampleTakenElsewhereIsAskedOnceAndAFailureStopsOnlyThatSubject)
{
    lab::CounterSystem refusing;
    refusing.perfEventOpen = [](void*, int, int, int, unsigned long) {
        errno = ENOENT;
        return -1;
    };
    refusing.paranoidLevel = [] { return 2; };
    lab::Counters counters(refusing);

    struct Asked {
        int runs;
        bool count;
    };
    const struct {
        const char* what;
        int failAt;        // the call that fails; 0: none
        std::size_t kept;  // samples kept
    } cases[] = {{"never fails", 0, 6}, {"fails in the warm-up", 2, 0}, {"fails at its third sample", 4 + 3, 2}};
    for (const auto& c : cases) {
        std::vector<Asked> asked;
        Fakes f;
        f.Add("here", {1e-3});
        Subject elsewhere{"elsewhere", {}};
        elsewhere.takeSample = [&asked, &c](int runs, bool count) -> std::optional<lab::TakenSample> {
            asked.push_back({runs, count});
            if (static_cast<int>(asked.size()) == c.failAt)
                return std::nullopt;
            lab::TakenSample t;
            t.seconds = 40e-6;
            t.counters.contextSwitches = asked.size() % 2 ? 1 : 0;  // every other sample disturbed
            return t;
        };
        f.subjects.push_back(elsewhere);
        RoundsOptions o = Quick(6);
        o.warmupMin = 4;
        o.warmupMax = 4;
        o.minSampleSeconds = 150e-6;
        o.counters = &counters;
        const auto timings = MeasureRounds(f.subjects, o);
        const lab::SubjectTiming& t = timings[1];
        EXPECT_EQ(t.stopped, c.failAt != 0) << c.what;
        EXPECT_EQ(t.samples.size(), c.kept) << c.what;
        EXPECT_EQ(timings[0].samples.size(), 6u) << c.what << ": the others go on";
        EXPECT_FALSE(timings[0].stopped) << c.what;
        const std::size_t warmup = std::min<std::size_t>(4, asked.size());
        for (std::size_t i = 0; i < asked.size(); ++i) {
            // The warm-up asks for one uncounted run at a time, the samples for four counted.
            EXPECT_EQ(asked[i].runs, i < warmup ? 1 : 4) << c.what << ", call " << i;
            EXPECT_EQ(asked[i].count, i >= warmup) << c.what << ", call " << i;
        }
        EXPECT_EQ(asked.size(), c.failAt ? static_cast<std::size_t>(c.failAt) : 4u + 6u) << c.what << ": not asked again";
        EXPECT_EQ(t.counters.size(), c.kept) << c.what;
        if (c.failAt == 0) {
            EXPECT_EQ(t.disturbed, 3) << c.what;
        }
    }
}

}  // namespace

// A cancel raised while a subject runs ends the rounds before the next
// sample, in the warm-up as in the rounds, with what was taken so far.
TEST(MeasureRounds, CancelStopsAtTheNextSample)
{
    struct Case {
        int warmup;       // warm-up runs per subject
        int cancelAfter;  // runs of either subject before the flag goes up
    };
    for (const Case c : {Case{0, 7}, Case{0, 1}, Case{20, 5}}) {
        SCOPED_TRACE("warm-up " + std::to_string(c.warmup) + ", cancel after run " + std::to_string(c.cancelAfter));
        std::atomic<bool> cancel{false};
        int runs = 0;
        std::vector<Subject> subjects;
        for (const char* name : {"a", "b"})
            subjects.push_back({name, [&] {
                                    if (++runs == c.cancelAfter)
                                        cancel = true;
                                    return 1e-3;
                                }});
        RoundsOptions o = Quick(1000);
        o.warmupMin = c.warmup;
        o.warmupMax = c.warmup;
        o.settle = 0;  // every warm-up run is made
        o.cancel = &cancel;
        const std::vector<lab::SubjectTiming> t = MeasureRounds(subjects, o);
        EXPECT_EQ(runs, c.cancelAfter);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].samples.size() + t[1].samples.size() + t[0].warmupRuns + t[1].warmupRuns,
                  static_cast<std::size_t>(c.cancelAfter));
    }
}
