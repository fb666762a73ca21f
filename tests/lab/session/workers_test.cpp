// A run spread over worker processes: the samples made one with the process
// as the unit, a worker that fails, and the words a worker is asked by.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "lab/common/failure.h"
#include "lab/report/json.h"
#include "lab/session/figures.h"
#include "lab/session/merge_workers.h"
#include "lab/session/worker_process.h"
#include "lab/session/workers.h"

namespace {

using lab::KernelResult;
using lab::LabResults;
using lab::WorkerRun;

// A worker's results: Run Basic at 1 ms and "flat" at 0.1 ms, each sample
// times exp(within x noise), and the whole process times exp(shift).
LabResults Worker(double shift, double within, std::mt19937_64& rng, int samples = 12)
{
    // Made anew for each worker while the generator is passed by reference, so successive workers
    // draw on from one stream and do not repeat the same noise.
    std::normal_distribution<double> noise(0, 1);
    LabResults r;
    r.rounds = samples;
    r.machine.clockMHzBefore = 3000 + 10 * shift;
    r.machine.clockMHzAfter = 3001;
    r.machine.pinnedCpu = 3;
    r.inputs = {{"patterns", "the document's two test patterns"}};
    // The order fixes the indices the tests use: kernels[0] is Run Basic and kernels[1] is "flat",
    // ten times as quick.
    for (const auto& [name, median] : {std::pair{"Run Basic", 1e-3}, std::pair{"flat", 1e-4}}) {
        KernelResult k;
        k.name = name;
        // Three bytes for each pixel of a 1024 x 1024 plane. No rate, ratio or fastest mark is set
        // here, so those checked after a merge were made by it.
        k.bytesMoved = 3.0 * 1024 * 1024;
        k.timing.name = name;
        // The shift is common to both subjects and to every sample of the process, while the noise
        // is drawn afresh. A shift of 0.08 makes all the times 1.083 times as long, and the
        // exponential keeps them above zero.
        for (int i = 0; i < samples; ++i)
            k.timing.samples.push_back(median * std::exp(shift + within * noise(rng)));
        k.timing.summary = lab::Summarise(k.timing.samples);
        r.kernels.push_back(k);
    }
    return r;
}

std::vector<std::optional<LabResults>> Workers(double between, double within, int count = 5)
{
    // A fixed seed, so the thresholds in the tests meet the same numbers on each run. The draws
    // are made even where a factor is 0, so two calls with the same count differ only in which of
    // the draws take effect.
    std::mt19937_64 rng(2026);
    std::normal_distribution<double> shift(0, 1);
    std::vector<std::optional<LabResults>> parts;
    for (int i = 0; i < count; ++i)
        parts.emplace_back(Worker(between * shift(rng), within, rng));
    return parts;
}

double HalfWidth(const KernelResult& k)
{
    // Half the interval as a share of the median, so subjects of different speed can be compared:
    // an interval from 0.9 to 1.1 around 1.0 gives 0.1.
    return (k.timing.summary.ciHigh - k.timing.summary.ciLow) / 2 / k.timing.summary.median;
}

TEST(MergeWorkers, APlantedShiftBetweenProcessesWidensTheIntervalAndOneWithinDoesNot)
{
    // The second argument holds one report for each part, matched by index. Left at their defaults
    // they stand for workers that ended well.
    const LabResults between = lab::MergeWorkers(Workers(0.08, 0.0), std::vector<WorkerRun>(5));
    const LabResults within = lab::MergeWorkers(Workers(0.0, 0.08), std::vector<WorkerRun>(5));
    for (const LabResults* r : {&between, &within}) {
        ASSERT_EQ(r->kernels.size(), 2u);
        const KernelResult& basic = r->kernels[0];
        EXPECT_EQ(basic.timing.samples.size(), 60u);
        // How many of the joined samples came from each process, here five twelves. Without these
        // lengths the 60 samples could not be told apart by process again.
        EXPECT_EQ(basic.timing.processSamples, (std::vector<std::size_t>(5, 12)));
        EXPECT_EQ(basic.timing.processMedians.size(), 5u);
        EXPECT_EQ(r->rounds, 60);
        EXPECT_EQ(r->workers.size(), 5u);
    }
    const KernelResult& shifted = between.kernels[0];
    const KernelResult& noisy = within.kernels[0];
    EXPECT_GT(shifted.timing.betweenProcesses, 0.03);
    // Exactly zero, because with no noise planted the twelve samples of a process are the same
    // number.
    EXPECT_EQ(shifted.timing.withinProcess, 0);
    // A ceiling and not zero: the medians of twelve noisy samples differ a little from process to
    // process even when no shift was planted.
    EXPECT_LT(noisy.timing.betweenProcesses, 0.03);
    EXPECT_GT(noisy.timing.withinProcess, 0.05);
    // Both runs have 60 samples of similar spread. An interval that treated them as 60 independent
    // ones would come out about alike for the two; only one that takes the process as the unit
    // tells them apart.
    EXPECT_GT(HalfWidth(shifted), 3 * HalfWidth(noisy))
        << "the interval of processes shifted apart must be wider than that of noise within each";
    EXPECT_LE(shifted.timing.summary.ciLow, shifted.timing.summary.median);
    EXPECT_GE(shifted.timing.summary.ciHigh, shifted.timing.summary.median);
}

// The two subjects share each process's shift: their ratio is sure even
// where each time is not, and it is drawn again from the merged samples.
TEST(MergeWorkers, ARatioOfSubjectsTimedInTheSameProcessesLosesTheirCommonShift)
{
    const LabResults r = lab::MergeWorkers(Workers(0.2, 0.005), std::vector<WorkerRun>(5));
    const KernelResult& flat = r.kernels[1];
    ASSERT_TRUE(flat.vsBasic);
    // Run Basic's time over that of "flat", 1 ms / 0.1 ms = 10. The shift multiplies both times of
    // a process, so it cancels in the ratio.
    EXPECT_NEAR(flat.vsBasic->value, 10, 0.2);
    // The ratio is held to within 2% while the subject's own interval, checked next, is wider than
    // 10%. A ratio made from the two separate intervals could not meet both.
    EXPECT_LT((flat.vsBasic->high - flat.vsBasic->low) / 2 / flat.vsBasic->value, 0.02);
    EXPECT_GT(HalfWidth(flat), 0.1);
    EXPECT_TRUE(flat.fastest);
    // 1024 x 1024 pixels are 1.048576 megapixels. The rate has to follow the merged median, not
    // that of one worker.
    EXPECT_NEAR(flat.megapixelsPerSecond, 1.048576 / flat.timing.summary.median, 1e-6);
}

// Workers that ran a sample as a different number of runs count cycles of
// the same routine: the run's counts a pixel are of one run, whichever worker.
TEST(MergeWorkers, CountsOfSamplesOfDifferentLengthsAreCountsOfOneRunEach)
{
    std::vector<std::optional<LabResults>> parts = Workers(0.02, 0.01, 3);
    const double pixels = 1024.0 * 1024;
    // Different for each worker, so counts that are added up or averaged without being divided by
    // the worker's own number of runs miss the planted figures.
    const int runs[] = {3, 7, 5};
    for (std::size_t w = 0; w < parts.size(); ++w) {
        lab::SubjectTiming& t = parts[w]->kernels[0].timing;
        t.runsPerSample = runs[w];
        for (std::size_t i = 0; i < t.samples.size(); ++i) {
            lab::CounterValues c;
            // A counter covers the whole sample, so a sample of 7 runs counts seven times the
            // cycles of one. Divided by its runs and by the pixels, each worker's count gives 2.7
            // again.
            c.cycles = 2.7 * pixels * runs[w];
            c.branchMisses = 0.45 * pixels * runs[w];
            c.contextSwitches = static_cast<double>(i % 2);  // judged a sample, not a run
            t.counters.push_back(c);
        }
    }
    const LabResults r = lab::MergeWorkers(parts, std::vector<WorkerRun>(3));
    const lab::SubjectTiming& t = r.kernels[0].timing;
    EXPECT_DOUBLE_EQ(*lab::PerPixel(t, &lab::CounterValues::cycles, pixels), 2.7);
    EXPECT_DOUBLE_EQ(*lab::PerPixel(t, &lab::CounterValues::branchMisses, pixels), 0.45);
    ASSERT_EQ(t.counters.size(), 36u);
    // Sample 13 is the second worker's sample 1, after the first worker's twelve, and odd samples
    // were given one switch. It must still read 1 and not 1 / 7, so the merge may not scale this
    // counter by the runs.
    EXPECT_EQ(*t.counters[13].contextSwitches, 1.0);
}

TEST(MergeWorkers, AWorkerThatFailedIsSaidAndItsSamplesAreLeftOut)
{
    std::vector<std::optional<LabResults>> parts = Workers(0.05, 0.01, 3);
    // A worker without results is an empty place in the list, not a shorter list: its index still
    // has to match its report and gives the number in the warning.
    parts[1].reset();
    std::vector<WorkerRun> runs(3);
    runs[1].ok = false;
    runs[1].failure = "ended by signal 11 (Segmentation fault)";
    const LabResults r = lab::MergeWorkers(parts, runs);
    // Two workers of twelve samples remain, and the rounds are counted from those as well. The
    // list of workers further down still has three entries, with the failed one among them.
    EXPECT_EQ(r.kernels[0].timing.samples.size(), 24u);
    EXPECT_EQ(r.kernels[0].timing.processSamples.size(), 2u);
    EXPECT_EQ(r.rounds, 24);
    ASSERT_EQ(r.workers.size(), 3u);
    EXPECT_FALSE(r.workers[1].ok);
    // Workers are counted from 1 in the words, so index 1 is "worker 2 of 3".
    EXPECT_NE(std::find(r.warnings.begin(), r.warnings.end(),
                        "worker 2 of 3 ended by signal 11 (Segmentation fault): its samples are left out"),
              r.warnings.end());

    std::vector<std::optional<LabResults>> none(2);
    std::vector<WorkerRun> failed(2);
    failed[0].ok = failed[1].ok = false;
    failed[0].failure = "exited with status 1: quorvex: out of memory";
    try {
        lab::MergeWorkers(none, failed);
        // Reached only if the merge returned. With nothing to merge it must throw, and the message
        // quotes the failure of the first worker.
        FAIL() << "a run with no samples at all was made";
    } catch (const lab::LabFailure& f) {
        EXPECT_EQ(f.status, 1);
        EXPECT_EQ(f.message, "no worker process gave its samples: the first exited with status 1: quorvex: out of memory");
    }
}

// A subject wrong in one worker is wrong in the run.
TEST(MergeWorkers, ASubjectThatFailedInOneWorkerFailedInTheRun)
{
    std::vector<std::optional<LabResults>> parts = Workers(0.05, 0.01, 3);
    KernelResult& flat = parts[2]->kernels[1];
    // Only the last of three workers saw the crash, and its process is still reported as having
    // ended well. The subject's status has to be gathered from all the parts, not taken from the
    // first.
    flat.status = KernelResult::Status::crashed;
    flat.detail = "SIGSEGV while timed on patterns, after 3 samples";
    const LabResults r = lab::MergeWorkers(parts, std::vector<WorkerRun>(3));
    EXPECT_EQ(r.kernels[1].status, KernelResult::Status::crashed);
    EXPECT_EQ(r.kernels[1].detail, "SIGSEGV while timed on patterns, after 3 samples");
    EXPECT_FALSE(r.kernels[1].vsBasic) << "a subject that failed is not compared";
}

TEST(WorkerPlan, TheRoundsAreSharedOutWholeAndNoWorkerGetsNone)
{
    const struct {
        int total, processes;
        // The remainder goes one each to the first workers: 24 over 5 is 4 with 4 left, so four
        // get 5 and the last gets 4. With fewer rounds than processes the list is shorter than
        // asked: 3 over 5 gives three workers.
        std::vector<int> shares;
    } cases[] = {
        {24, 5, {5, 5, 5, 5, 4}}, {25, 5, {5, 5, 5, 5, 5}}, {7, 3, {3, 2, 2}},
        {3, 5, {1, 1, 1}},        {10, 1, {10}},           {1, 64, {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lab::ShareRounds(c.total, c.processes), c.shares) << c.total << " over " << c.processes;
}

// A routine that crashed or hung is not handed to the workers after; one
// that was wrong is, as is everything else.
TEST(WorkerPlan, ARoutineThatCrashedOrHungIsLeftOutOfTheWorkersAfter)
{
    // The options know a routine by library and name, while a result row has only the name. The
    // list of routines is what links the two when a failed row has to be found among the options.
    const auto routine = [](const std::string& library, const std::string& name) {
        lab::UserKernel u;
        u.request = library + ":" + name;
        u.named.kernel.name = name;
        return u;
    };
    const std::vector<lab::UserKernel> user = {routine("/k/a.so", "crashes"), routine("/k/b.so", "wrong"),
                                               routine("/k/c.so", "hangs"), routine("/k/d.so", "right")};
    LabResults part;
    const auto row = [&part](const std::string& name, KernelResult::Kind kind, KernelResult::Status status) {
        KernelResult k;
        k.name = name;
        k.kind = kind;
        k.status = status;
        part.kernels.push_back(k);
    };
    row("avx2", KernelResult::Kind::builtin, KernelResult::Status::correct);
    row("crashes", KernelResult::Kind::user, KernelResult::Status::crashed);
    row("wrong", KernelResult::Kind::user, KernelResult::Status::wrong);
    row("hangs", KernelResult::Kind::user, KernelResult::Status::hung);
    row("right", KernelResult::Kind::user, KernelResult::Status::correct);

    lab::LabOptions asked;
    asked.userKernels = {"/k/a.so:crashes", "/k/b.so:wrong", "/k/c.so:hangs", "/k/d.so:right"};
    // Names that choose what to time are a second list to clear: left in, "crashes" would be asked
    // of a later worker that no longer gets that routine. "right" is not in this list and must not
    // be added.
    asked.kernels = {"avx2", "crashes", "hangs", "wrong"};
    lab::LeaveOutFailedRoutines(asked, part, user);
    EXPECT_EQ(asked.userKernels, (std::vector<std::string>{"/k/b.so:wrong", "/k/d.so:right"}));
    EXPECT_EQ(asked.kernels, (std::vector<std::string>{"avx2", "wrong"}));
}

TEST(WorkerWords, EveryPartOfAWorkersRequestComesBack)
{
    lab::LabOptions o;
    o.rounds = 7;
    // The top bit is set, so a seed read back as a signed 64-bit number would not survive.
    o.seed = 0xfedcba9876543210ULL;
    o.cpu = 3;
    o.threads = 5;
    o.kernels = {"run-basic", "avx2"};
    // A space and an equals sign inside the path: the words have the form key=value, so only the
    // first equals sign may part them, and a blank may not split one word in two.
    o.userKernels = {"/tmp/my lib=1.so:add"};
    o.inputs = {"patterns", "saturate=30"};
    o.images = {"/pictures/a b.png", "/pictures/c=d.jpg"};
    o.threadedBuiltin = "sse2";
    o.sizes = {16, 64};
    o.sweep = o.placement = o.saturationSweep = true;
    o.writeResult = "/tmp/sum.png";
    o.why = true;
    const lab::LabOptions back = lab::FromWorkerWords(lab::WorkerWords(o));
    EXPECT_EQ(back.rounds, 7);
    EXPECT_EQ(back.seed, o.seed) << "every worker adds the same planes in the same order of rounds";
    EXPECT_EQ(back.cpu, 3);
    EXPECT_EQ(back.threads, 5);
    EXPECT_EQ(back.kernels, o.kernels);
    EXPECT_EQ(back.userKernels, o.userKernels);
    EXPECT_EQ(back.inputs, o.inputs);
    EXPECT_EQ(back.images, o.images);
    EXPECT_EQ(back.threadedBuiltin, "sse2");
    EXPECT_EQ(back.sizes, o.sizes);
    EXPECT_TRUE(back.sweep && back.placement && back.saturationSweep);
    EXPECT_EQ(back.writeResult, "/tmp/sum.png");
    // This field and the next ones do not simply copy the request: they hold what any worker
    // needs, whatever was asked.
    EXPECT_EQ(back.processes, 1) << "a worker starts no workers of its own";
    EXPECT_TRUE(back.why) << "it takes the penalty";
    EXPECT_TRUE(back.inWorker) << "and leaves the explaining to the run that started it";
    // The samples were not asked for either, but the merge joins the raw samples of the workers
    // and has nothing to work on without them.
    EXPECT_TRUE(back.samples);
    // A value that is no number, a negative seed and an unknown key must each be refused with an
    // exception, not skipped or wrapped round.
    EXPECT_THROW(lab::FromWorkerWords({"rounds=many"}), lab::LabFailure);
    EXPECT_THROW(lab::FromWorkerWords({"seed=-1"}), lab::LabFailure);
    EXPECT_THROW(lab::FromWorkerWords({"output=/etc/passwd"}), lab::LabFailure);
}

// Only a program that says it answers --lab-worker is started as a worker,
// and never by a worker: a program that did not answer it would run as
// itself, and one that started workers in its workers would never end.
TEST(WorkerProgram, IsNamedByTheProgramAndNoneInAWorker)
{
    // The name is shared by the whole test process, so it is kept and put back at the end for the
    // tests that run after.
    const std::string before = lab::LabWorkerProgram();
    lab::SetLabWorkerProgram("/usr/bin/quorvex");
    EXPECT_EQ(lab::LabWorkerProgram(), "/usr/bin/quorvex");
    ::setenv("QUORVEX_LAB_WORKER", "1", 1);
    // The variable wins over the name that was set, which is how a worker is kept from starting
    // others. It is unset again at once, or later tests would find themselves in a worker.
    EXPECT_EQ(lab::LabWorkerProgram(), "");
    ::unsetenv("QUORVEX_LAB_WORKER");
    lab::SetLabWorkerProgram(before);
}

// Stand-ins for the program as a worker: a script that ends as each case asks.
class WorkerProcess : public testing::Test {
protected:
    std::string Script(const std::string& body)
    {
        // The process id keeps test programs running side by side apart. Within one test the path
        // stays the same, so a second script replaces the first and must not be written while that
        // one still runs.
        const std::string path = testing::TempDir() + "worker-" + std::to_string(::getpid()) + ".sh";
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before anything runs it.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0700);
        m_paths.push_back(path);
        return path;
    }
    ~WorkerProcess() override
    {
        // The same path may be listed several times; removing it again fails without harm. Being
        // in the destructor, this also runs after a failed ASSERT.
        for (const std::string& p : m_paths)
            std::remove(p.c_str());
    }

private:
    std::vector<std::string> m_paths;
};

TEST_F(WorkerProcess, OneThatDiesHangsOrSaysNothingUsefulIsReportedSo)
{
    const struct {
        const char* body;
        // Seconds the worker may run. The message gives whole seconds, so the limit of 0.3 reads
        // "after 0 s".
        double limit;
        std::string failure;
        // Filled only when the status is 2 and the line begins with the program's own prefix,
        // which is then cut off. Status 2 with "Aborted", or status 1 with a line of ours, stays
        // an ordinary failure of the worker.
        std::string refusal;  // a request refused in one line of ours: the run's failure
    } cases[] = {
        {"echo 'quorvex: out of memory' >&2; kill -SEGV $$", 30, "ended by signal 11 (Segmentation fault): quorvex: out of memory", ""},
        {"echo 'quorvex: cannot pin to cpu 99' >&2; exit 2", 30, "exited with status 2: quorvex: cannot pin to cpu 99",
         "cannot pin to cpu 99"},
        {"echo 'Aborted' >&2; exit 2", 30, "exited with status 2: Aborted", ""},
        {"echo 'quorvex: out of memory' >&2; exit 1", 30, "exited with status 1: quorvex: out of memory", ""},
        {"sleep 30", 0.3, "still running after 0 s", ""},
        {"echo 'not json'", 30, "gave no results: not a Quorvex benchmark file", ""},
        // Told that it is a worker, so that it starts none of its own.
        {"echo \"worker $QUORVEX_LAB_WORKER\" >&2; exit 1", 30, "exited with status 1: worker 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        int reports = 0;
        const lab::WorkerOutcome o = lab::RunWorkerProcess(
            Script(c.body), {"rounds=1"}, c.limit, [&reports](int, int, const std::string&) { ++reports; }, nullptr);
        EXPECT_FALSE(o.results);
        EXPECT_FALSE(o.run.ok);
        // Only the beginning is compared, so text after the expected words does not matter; a
        // failure shorter than expected still does not match.
        EXPECT_EQ(o.run.failure.substr(0, c.failure.size()), c.failure);
        EXPECT_EQ(o.refusal, c.refusal);
        // Ordinary lines on the error stream must not be taken for progress.
        EXPECT_EQ(reports, 0);
    }
}

// What the worker's run could not do is said beside its results, and kept
// out of what it printed.
TEST_F(WorkerProcess, WhatItsRunCouldNotDoComesWithItsResults)
{
    std::mt19937_64 rng(1);
    const std::string json = testing::TempDir() + "worker-results-" + std::to_string(::getpid()) + ".json";
    // Real results written as JSON, which the script prints as its output in place of a benchmark
    // run.
    std::ofstream(json) << lab::ToJson(Worker(0, 0.01, rng));
    // Lines on the error stream that start with the \036 byte are messages: a key, a tab, then the
    // text. The plain line among them must not upset the reading, and the JSON goes to standard
    // output apart from them.
    const lab::WorkerOutcome o = lab::RunWorkerProcess(
        Script("printf '\\036short-of-memory\\tnot enough memory for a 16384 x 16384 plane\\n' >&2\n"
               "printf '\\036not-written\\tcannot write /x/sum.png: No such file or directory\\n' >&2\n"
               "echo 'a line of its own' >&2; cat " + json),
        {}, 30, {}, nullptr);
    // Removed before the checks, so a failed ASSERT leaves no file behind.
    std::remove(json.c_str());
    ASSERT_TRUE(o.results) << o.run.failure;
    EXPECT_TRUE(o.run.ok);
    EXPECT_EQ(o.shortOfMemory, "not enough memory for a 16384 x 16384 plane");
    // The two messages end in different places: the shortage of memory stays with the outcome,
    // while the file that was not written is entered in the results themselves.
    EXPECT_EQ(o.results->resultNotWritten, "cannot write /x/sum.png: No such file or directory");
    EXPECT_EQ(o.results->kernels.size(), 2u);
}

TEST_F(WorkerProcess, ItsProgressIsReportedAndWhatItStartedEndsWithIt)
{
    const std::string pidFile = testing::TempDir() + "worker-child-" + std::to_string(::getpid());
    // The sleep goes on after the script has exited, and it inherits the script's output streams.
    // A runner that only waited for those to close would be held up for a minute. The script notes
    // the sleep's process id so the test can look for it.
    const std::string script = Script("sleep 60 & echo $! > " + pidFile +
                                      "\nprintf '\\036progress\\t3\\t8\\tavx2\\n' >&2; exit 3");
    std::vector<std::tuple<int, int, std::string>> said;
    const lab::WorkerOutcome o = lab::RunWorkerProcess(
        script, {}, 30, [&said](int done, int total, const std::string& s) { said.emplace_back(done, total, s); },
        nullptr);
    EXPECT_EQ(o.run.failure, "exited with status 3");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], std::make_tuple(3, 8, std::string("avx2")));
    pid_t child = 0;
    std::ifstream(pidFile) >> child;
    std::remove(pidFile.c_str());
    // Stays 0 if the script never wrote the file; without this check the test would look for a
    // process that was never started and find it gone.
    ASSERT_GT(child, 0);
    // Gone, or a zombie that nobody has reaped yet: killed either way.
    const auto alive = [child] {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The state letter follows the command name, as in "123 (sleep) S". The last bracket is
        // sought because a name may hold brackets itself, and the letter stands two places after
        // it. A process that is gone has no such file, so the text is empty and counts as not
        // alive.
        const std::size_t paren = text.rfind(')');
        return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
    };
    // A killed process may take a moment to go, so it is looked for up to 100 times, 10 ms apart,
    // for about a second in all.
    for (int i = 0; i < 100 && alive(); ++i)
        ::usleep(10000);
    EXPECT_FALSE(alive()) << "the worker's own child outlived it";
}

}  // namespace
