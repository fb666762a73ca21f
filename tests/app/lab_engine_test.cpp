// The lab as the window asks for it: the subjects with what this machine
// lacks, progress from the measuring thread, and a cancel that leaves nothing.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "app/lab_bench.h"
#include "core/quorvex_doc.h"
#include "lab/inputs/pictures.h"
#include "lab/kernels/kernel.h"
#include "tests/support/unprivileged.h"

namespace {

TEST(LabEngine, SubjectsAreTheKernelsWithWhatThisMachineLacks)
{
    const lab::Engine engine = QuorvexLabEngine();
    const std::vector<lab::SubjectInfo> subjects = engine.subjects(LabOptions{});
    ASSERT_GE(subjects.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(subjects[i].kind, lab::KernelResult::Kind::command) << subjects[i].name;
    // Each builtin once, unavailable exactly where it cannot run, and then with the reason.
    for (const lab::Kernel& k : lab::BuiltinKernels()) {
        const auto it = std::find_if(subjects.begin(), subjects.end(),
                                     [&](const lab::SubjectInfo& s) { return s.name == k.name; });
        ASSERT_NE(it, subjects.end()) << k.name;
        EXPECT_EQ(it->available, k.fn != nullptr) << k.name;
        EXPECT_EQ(it->why.empty(), it->available) << k.name;
    }
    // The names are the ones the lab reports under, and LabSubjectNames agrees.
    std::vector<std::string> names;
    for (const lab::SubjectInfo& s : subjects)
        names.push_back(s.name);
    EXPECT_EQ(names, LabSubjectNames(LabOptions{}));
}

TEST(LabEngine, ABadRequestIsAFailureNotAResult)
{
    const lab::Engine engine = QuorvexLabEngine();
    LabOptions missing;
    missing.userKernels = {"/nonexistent/kernel.so"};
    EXPECT_THROW(engine.subjects(missing), lab::LabFailure);
    LabOptions unknown;
    unknown.kernels = {"avx3"};
    try {
        engine.measure(unknown, lab::RunControl{});
        ADD_FAILURE() << "an unknown kernel was measured";
    } catch (const lab::LabFailure& f) {
        EXPECT_EQ(f.status, 2);
        EXPECT_NE(f.message.find("avx3"), std::string::npos) << f.message;
    }
}

// The window's run of more threads than the system allows (a limit on user
// nobody's processes) is a failure it shows in words, not an abort.
TEST(LabEngine, ThreadsTheSystemRefusesAreAFailureInWords)
{
    const auto check = [] {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 20;
        if (::setrlimit(RLIMIT_NPROC, &limit) != 0)
            return false;
        LabOptions o;
        o.kernels = {"threaded"};
        o.threads = 1024;
        try {
            QuorvexLabEngine().measure(o, lab::RunControl{});
            ADD_FAILURE() << "1024 threads were measured under a limit of 20";
        } catch (const lab::LabFailure& f) {
            EXPECT_EQ(f.status, 1);
            EXPECT_TRUE(f.message.starts_with("cannot start 1024 threads")) << f.message;
            EXPECT_TRUE(f.message.ends_with(": Resource temporarily unavailable")) << f.message;
        }
        return true;
    };
    EXPECT_UNPRIVILEGED(check);
}

// Progress arrives with the stage and the subject; a cancel raised in the
// middle gives no results at all, not a shortened table.
TEST(LabEngine, CancelInTheMiddleGivesNothing)
{
    const lab::Engine engine = QuorvexLabEngine();
    LabOptions o;
    o.kernels = {"copy", "sse2", "Run Basic"};
    o.rounds = 100000;  // far more than the test would wait for
    std::atomic<bool> cancel{false};
    std::set<std::string> seen;
    int reports = 0;
    lab::RunControl control;
    control.cancel = &cancel;
    control.progress = [&](const std::string& stage, int done, int total, const std::string& subject) {
        // The first of the workers, whose share of the rounds is the first.
        EXPECT_EQ(stage, "worker 1 of " + std::to_string(lab::kDefaultProcesses));
        EXPECT_EQ(total, 100000 / lab::kDefaultProcesses);
        EXPECT_GE(done, 1);
        seen.insert(subject.substr(0, subject.find(" on ")));  // "copy on random": copy
        if (++reports == 30)
            cancel = true;
    };
    EXPECT_FALSE(engine.measure(o, control).has_value());
    EXPECT_EQ(reports, 30);
    EXPECT_EQ(seen, (std::set<std::string>{"copy", "sse2", "Run Basic"}));

    // Not cancelled, the same request (shortened) gives every row.
    o.rounds = 3;
    cancel = false;
    control.progress = {};
    const std::optional<lab::LabResults> r = engine.measure(o, control);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->kernels.size(), 3u);
}

}  // namespace

namespace {

// Unless asked for, the rounds are shared out over the inputs, so that the
// default run of two inputs takes about as long as one input did.
TEST(LabEngine, DefaultRoundsAreSharedOutOverTheInputs)
{
    struct Case {
        std::vector<std::string> inputs;
        int asked, rounds;
    };
    const Case cases[] = {
        {{"random"}, 0, 40},
        {{}, 0, 24},  // patterns and random
        {{"zeros", "full", "random"}, 0, 16},
        {{"zeros", "full", "random", "patterns", "saturate=10"}, 0, 12},
        {{"zeros", "full", "random"}, 5, 5},
    };
    for (const Case& c : cases) {
        LabOptions o;
        o.kernels = {"copy"};
        o.inputs = c.inputs;
        o.rounds = c.asked;
        const std::optional<lab::LabResults> r = QuorvexLabEngine().measure(o, lab::RunControl{});
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->rounds, c.rounds) << c.inputs.size() << " inputs";
        ASSERT_EQ(r->kernels.size(), 1u);
        EXPECT_EQ(r->kernels[0].timing.samples.size(), static_cast<std::size_t>(c.rounds));
    }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> WriteRandomPgm(const fs::path& file, int side, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side);
    for (std::uint8_t& p : pixels)
        p = static_cast<std::uint8_t>(rng());
    std::ofstream out(file, std::ios::binary);
    out << "P5\n" << side << " " << side << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return pixels;
}

// The sum of the pictures is written by the measurement itself, so that the
// window gets it too; a place it cannot go to is said in the results, whose
// figures stand.
TEST(LabEngine, TheMeasurementWritesTheSumOfThePictures)
{
    std::string pattern = (fs::temp_directory_path() / "quorvex-lab-engine-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::vector<std::uint8_t> a = WriteRandomPgm(folder / "a.pgm", 1024, 1);
    const std::vector<std::uint8_t> b = WriteRandomPgm(folder / "b.pgm", 1024, 2);

    LabOptions o;
    o.kernels = {"copy", "sse2"};
    o.rounds = 2;
    o.images = {(folder / "a.pgm").string(), (folder / "b.pgm").string()};
    o.writeResult = (folder / "sum.png").string();
    const std::optional<lab::LabResults> r = MeasureLab(o, RUNTIME_CLASS(CQuorvexDoc), lab::RunControl{});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->resultNotWritten, "");
    ASSERT_TRUE(fs::exists(o.writeResult)) << "written with the measurement, with no report";
    const std::vector<std::uint8_t> sum = lab::ReadPicture(o.writeResult, 1024, 1024).gray;
    ASSERT_EQ(sum.size(), a.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < sum.size(); ++i)
        wrong += sum[i] != std::min(255, a[i] + b[i]);
    EXPECT_EQ(wrong, 0u);

    // A sum whose writing fails (its folder taken away once the run has
    // begun) is said in the results, which are whole.
    fs::create_directory(folder / "out");
    o.writeResult = (folder / "out" / "sum.png").string();
    lab::RunControl takesTheFolder;
    takesTheFolder.progress = [&folder](const std::string&, int, int, const std::string&) {
        std::error_code ec;
        fs::remove_all(folder / "out", ec);
    };
    const std::optional<lab::LabResults> failed = MeasureLab(o, RUNTIME_CLASS(CQuorvexDoc), takesTheFolder);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->resultNotWritten, "cannot write " + o.writeResult + ": No such file or directory");
    EXPECT_NE(std::find(failed->warnings.begin(), failed->warnings.end(), failed->resultNotWritten),
              failed->warnings.end());
    EXPECT_EQ(failed->kernels.size(), 2u);
    fs::remove_all(folder);
}

}  // namespace
