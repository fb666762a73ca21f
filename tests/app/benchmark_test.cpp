/*
 * Exercises RunLabBench from end to end: what it measures, what it refuses, and the status and
 * message it gives back. A test fills a LabOptions through Short, passes it to Run, which captures
 * standard error, and then parses run.json with Read to look at the figures. Derived document
 * classes are handed over as runtime classes, so that a wrong handler or a vanishing folder can be
 * planted in an otherwise ordinary run. Files go into a temporary folder made afresh for each
 * test. The one state that outlives a test is g_folderToTake, which must be cleared by whoever
 * sets it.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <tuple>

#include "app/benchmark.h"
#include "app/lab_bench.h"
#include "lab/inputs/pictures.h"
#include "lab/report/compare.h"
#include "lab/report/json.h"
#include "lab/report/table.h"
#include "core/quorvex_doc.h"
#include "res/resource.h"

namespace {

// A document whose Run Basic adds with a | b and whose Run Optimise takes
// max(a, b), each timed as the real ones are. On the patterns, whose first
// source holds only 0 and 255, both give the very picture of the sum.
class CPatternOnlyDoc : public CQuorvexDoc {
    DECLARE_DYNCREATE(CPatternOnlyDoc)
protected:
    // With a at 0 the result is b and with a at 255 it is 255, just as the capped sum gives. Other
    // bytes show the difference: 1 | 1 is 1, where the sum is 2.
    void OnRunBasicOr() { Run([](BYTE a, BYTE b) { return static_cast<BYTE>(a | b); }); }
    // Agrees with the capped sum in the same two cases, a at 0 or at 255, but max(100, 100) is 100
    // where the sum is 200.
    void OnRunOptimiseMax() { Run([](BYTE a, BYTE b) { return std::max(a, b); }); }
    DECLARE_MESSAGE_MAP()

private:
    // Takes a plain function pointer, which the two lambdas convert to because they capture
    // nothing. A lambda with a capture would not compile here.
    void Run(BYTE (*op)(BYTE, BYTE))
    {
        m_timer.Start();
        for (int i = 0; i < m_nSize; ++i)
            m_pDest[i] = op(m_pSrc1[i], m_pSrc2[i]);
        m_timer.Stop();
        // Comes after the timer has stopped, so that telling the views is not counted in the
        // routine's time.
        UpdateAllViews(nullptr, 0, nullptr);
    }
};

// Supplies the runtime class behind RUNTIME_CLASS(CPatternOnlyDoc), through which a document can
// be made without naming its type. Dynamic creation needs a constructor without arguments.
IMPLEMENT_DYNCREATE(CPatternOnlyDoc, CQuorvexDoc)

// A document whose Run Asm is right except on planes whose whole first row
// saturates, where it leaves the first pixel 0: right on the patterns and on
// random planes, wrong on the input "full".
class CWrongWhenFullDoc : public CQuorvexDoc {
    DECLARE_DYNCREATE(CWrongWhenFullDoc)
protected:
    void OnRunAsmFull()
    {
        m_timer.Start();
        // Stays true only if each pixel of the first row sums to more than 255. Pixels from
        // m_nWidth on cannot clear it, and a sum of exactly 255, such as 255 + 0, does.
        bool all = true;
        for (int i = 0; i < m_nSize; ++i) {
            // Added as int so that the excess survives until the cap: 200 + 100 is 300 here and
            // becomes 255, where a byte would have wrapped to 44.
            const int sum = m_pSrc1[i] + m_pSrc2[i];
            m_pDest[i] = static_cast<BYTE>(std::min(255, sum));
            all = all && (i >= m_nWidth || sum > 255);
        }
        // Has to follow the loop, which would otherwise write the right value, 255, over the
        // planted 0. The fault is thus a single pixel, at index 0.
        if (all)
            m_pDest[0] = 0;
        m_timer.Stop();
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CWrongWhenFullDoc, CQuorvexDoc)

// A document whose making takes a folder away, as another program might
// while a run goes on: the folder is there when the run's outputs are checked
// and gone when they are written.
std::filesystem::path g_folderToTake;
// The deletion sits in the constructor because that runs when the benchmark makes its document, a
// moment the test cannot reach from outside RunLabBench.
class CFolderTakingDoc : public CQuorvexDoc {
    DECLARE_DYNCREATE(CFolderTakingDoc)
public:
    CFolderTakingDoc()
    {
        // With no folder set the class behaves as a plain CQuorvexDoc. Making a second document is
        // harmless too, since remove_all on a path that is already gone just removes nothing.
        if (!g_folderToTake.empty())
            std::filesystem::remove_all(g_folderToTake);
    }
};
IMPLEMENT_DYNCREATE(CFolderTakingDoc, CQuorvexDoc)

const AFX_MSGMAP* CWrongWhenFullDoc::GetThisMessageMap()
{
    // Only Run Asm is replaced. Naming CQuorvexDoc as the base leaves the other commands to its
    // own table.
    return msgmap::Table<CWrongWhenFullDoc, CQuorvexDoc>({
        msgmap::Command(ID_RUN_ASM, &CWrongWhenFullDoc::OnRunAsmFull),
    });
}

const AFX_MSGMAP* CPatternOnlyDoc::GetThisMessageMap()
{
    // Run Asm and Run MMX are left out on purpose of the test below, which expects those two to be
    // correct through the base class while the two listed here are wrong.
    return msgmap::Table<CPatternOnlyDoc, CQuorvexDoc>({
        msgmap::Command(ID_RUN_BASIC, &CPatternOnlyDoc::OnRunBasicOr),
        msgmap::Command(ID_RUN_OPTIMISE, &CPatternOnlyDoc::OnRunOptimiseMax),
    });
}

}  // namespace

// ---- quorvex --bench: the lab ----

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and the helpers to make options, run them and read the results.
// The folder is made before the test body and deleted after it, with whatever the run left there.
class LabBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters in place, so the pattern must
        // be a modifiable string and is copied to folder only after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "quorvex-lab-bench-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // A short run written as JSON to a file and read back.
    LabOptions Short(std::vector<std::string> kernels) const
    {
        LabOptions o;
        // The source of the 5u expected as a sample count in many tests below.
        o.rounds = 5;
        o.kernels = std::move(kernels);
        o.format = LabOptions::Format::json;
        // One fixed name, so a second run in the same test overwrites the first one's report. Read
        // it before running again if both are needed.
        o.output = (folder / "run.json").string();
        return o;
    }
    static lab::LabResults Read(const fs::path& file)
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const lab::LoadedResults loaded = lab::FromJson(text.str());
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one. After a parse failure the caller still gets
        // loaded.results, and its own checks will probably fail as well.
        EXPECT_TRUE(loaded.ok()) << loaded.error;
        return loaded.results;
    }
    // The status and what was said on standard error.
    static std::pair<int, std::string> Run(const LabOptions& o, const CRuntimeClass* doc = RUNTIME_CLASS(CQuorvexDoc))
    {
        ::testing::internal::CaptureStderr();
        const int status = RunLabBench(o, doc);
        // Fetching the text also ends the capture, so it must happen once for each capture begun,
        // whatever the status was.
        return {status, ::testing::internal::GetCapturedStderr()};
    }
    // Returns a pointer into r, which must outlive it, or null if no kernel has that name. Callers
    // assert on it before reading through it.
    static const lab::KernelResult* Find(const lab::LabResults& r, const std::string& name)
    {
        for (const lab::KernelResult& k : r.kernels)
            if (k.name == name)
                return &k;
        return nullptr;
    }

    fs::path folder;
};

// The figures themselves are tested on made-up samples (tests/lab/session).
TEST_F(LabBench, TimesTheChosenKernelsAndGivesEachItsFigures)
{
    // Kernels may be asked for by the option spelling, "run-basic", or by the display name, "Run
    // MMX"; the report uses the display name for commands.
    const auto [status, err] = Run(Short({"run-basic", "Run MMX", "avx2", "copy"}));
    ASSERT_EQ(status, 0) << err;
    const lab::LabResults r = Read(folder / "run.json");
    // Fatal, because the next lines index into the vector.
    ASSERT_EQ(r.kernels.size(), 4u);
    EXPECT_EQ(r.kernels[0].name, "Run Basic");
    EXPECT_EQ(r.kernels[0].kind, lab::KernelResult::Kind::command);
    for (const lab::KernelResult& k : r.kernels) {
        EXPECT_EQ(k.status, lab::KernelResult::Status::correct) << k.name;
        EXPECT_EQ(k.timing.summary.count, 5u) << k.name;
        EXPECT_GT(k.timing.summary.median, 0) << k.name;
        ASSERT_TRUE(k.vsBasic) << k.name;
        EXPECT_GT(k.gigabytesPerSecond, 0) << k.name;
    }
    const lab::KernelResult* copy = Find(r, "copy");
    ASSERT_TRUE(copy);
    // Two bytes for each pixel of a 1024 x 1024 plane, 2097152 in all. An add is counted at three
    // bytes a pixel, as the sweep test shows.
    EXPECT_EQ(copy->bytesMoved, 2.0 * 1024 * 1024);
    EXPECT_TRUE(Find(r, "avx2")->vsFloor);
    // Exactly one kernel carries the mark, so a tie must not give it to two and a run with correct
    // kernels must not leave it out.
    EXPECT_EQ(std::count_if(r.kernels.begin(), r.kernels.end(), [](const auto& k) { return k.fastest; }), 1);
    EXPECT_FALSE(r.warnings.empty()) << "not pinned";
    EXPECT_FALSE(r.machine.processor.empty());
}

TEST_F(LabBench, TimesTheFourCommandsInToolbarOrderThroughTheirHandlers)
{
    // Asked for in the reverse of the order expected back, so that a report that merely echoed the
    // request would fail.
    const auto [status, err] = Run(Short({"run-mmx", "run-asm", "run-optimise", "run-basic"}));
    ASSERT_EQ(status, 0) << err;
    const lab::LabResults r = Read(folder / "run.json");
    ASSERT_EQ(r.kernels.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const lab::KernelResult& k = r.kernels[i];
        EXPECT_EQ(k.name, kBenchCommands[i].name) << "toolbar order, whatever the order asked";
        EXPECT_EQ(k.kind, lab::KernelResult::Kind::command);
        EXPECT_EQ(k.status, lab::KernelResult::Status::correct) << k.name;
        const lab::Summary& s = k.timing.summary;
        // A minimum above zero also shows that the handler really started and stopped the
        // document's timer.
        EXPECT_GT(s.min, 0.0) << k.name;
        EXPECT_LE(s.min, s.median);
        EXPECT_LE(s.median, s.max);
        EXPECT_GE(k.timing.warmupRuns, 3) << "warm-up runs first, outside the statistics";
        EXPECT_GT(k.megapixelsPerSecond, 0.0);
    }
    EXPECT_EQ(r.width, 1024);
    EXPECT_EQ(r.height, 1024);
    EXPECT_EQ(r.rounds, 5);
}

TEST_F(LabBench, ACommandRightOnlyOnThePatternsIsWrongAndNotRanked)
{
    const auto [status, err] = Run(Short({"run-basic", "run-optimise", "run-asm", "run-mmx"}),
                                   RUNTIME_CLASS(CPatternOnlyDoc));
    EXPECT_EQ(status, 1);
    const lab::LabResults r = Read(folder / "run.json");
    ASSERT_EQ(r.kernels.size(), 4u);
    // The default inputs are patterns and random. The patterns cannot tell a | b from the sum, so
    // this verdict has to come from the random planes.
    EXPECT_EQ(r.kernels[0].status, lab::KernelResult::Status::wrong) << "Run Basic with a | b";
    EXPECT_EQ(r.kernels[1].status, lab::KernelResult::Status::wrong) << "Run Optimise with max(a, b)";
    EXPECT_EQ(r.kernels[2].status, lab::KernelResult::Status::correct);
    EXPECT_EQ(r.kernels[3].status, lab::KernelResult::Status::correct);
    // A wrong routine may well be the quickest, so it must be kept out of the ranking however it
    // would have timed.
    EXPECT_FALSE(r.kernels[0].fastest || r.kernels[1].fastest);
    EXPECT_EQ(r.kernels[0].timing.summary.count, 0u) << "a wrong routine is not timed";
    EXPECT_FALSE(r.AllCorrect());
    const std::string table = lab::FormatTable(r);
    // Matches the padding of the row exactly, so a change to the table's column widths breaks this
    // line. The dash stands where a timed routine would have a figure.
    EXPECT_NE(table.find("Run Basic              1         -"), std::string::npos) << table;
    EXPECT_NE(lab::ToJson(r).find("\"all_correct\": false"), std::string::npos);
}

// Runs a table of requests that must each fail with one line on standard error. Status 2 goes with
// a request that cannot be accepted as given, including an unusable kernel library; status 1 goes
// with an output that cannot be written, or a baseline or picture that cannot be used.
TEST_F(LabBench, BadRequestsSayWhyAndLeaveNoFile)
{
    struct Case {
        const char* what;
        LabOptions options;
        int status;
        std::string message;
    };
    LabOptions unknown = Short({"avx2", "avx3"});
    LabOptions missingLibrary = Short({"avx2"});
    missingLibrary.userKernels = {(folder / "missing.so").string()};
    LabOptions notALibrary = Short({"avx2"});
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before any run looks at it. The other small files here rely on the same thing.
    std::ofstream(folder / "text.so") << "not a library";
    notALibrary.userKernels = {(folder / "text.so").string()};
    LabOptions unwritable = Short({"avx2"});
    unwritable.output = (folder / "no such folder" / "run.json").string();
    LabOptions notOurs = Short({"avx2"});
    std::ofstream(folder / "other.json") << R"({"name": "other"})";
    notOurs.compare = (folder / "other.json").string();
    LabOptions pipe = Short({"avx2"});
    pipe.compare = (folder / "pipe.json").string();
    ::mkfifo(pipe.compare.c_str(), 0600);  // no writer: opened without waiting, refused
    LabOptions outOfRange = Short({"avx2"});
    // Format and schema version are made valid, the version by taking the current constant, so
    // that the reader gets as far as rounds. 1e400 is beyond the largest double, about 1.8e308.
    std::ofstream(folder / "range.json") << R"({"format": "quorvex-bench", "schema_version": )"
                                         << lab::kResultsSchemaVersion << R"(, "rounds": 1e400})";
    outOfRange.compare = (folder / "range.json").string();
    LabOptions unknownInput = Short({"avx2"});
    unknownInput.inputs = {"patterns", "noise"};
    LabOptions tooSaturated = Short({"avx2"});
    tooSaturated.inputs = {"saturate=150"};
    LabOptions imagesWithout = Short({"avx2"});
    imagesWithout.inputs = {"images"};
    LabOptions onePicture = Short({"avx2"});
    // a.pgm is not created: the number of pictures is what is refused, and the message says
    // nothing of the file.
    onePicture.images = {(folder / "a.pgm").string()};
    LabOptions notAPicture = Short({"avx2"});
    std::ofstream(folder / "text.png") << "not a picture";
    // The same file serves for both, so the count is right and the reading fails on the first,
    // which the message must name.
    notAPicture.images = {(folder / "text.png").string(), (folder / "text.png").string()};
    LabOptions resultNotAPicture = Short({"avx2"});
    resultNotAPicture.writeResult = (folder / "sum.jpg").string();
    // The messages are beginnings only, since the remainder may be a list of known names or text
    // from the system. Those that end in a newline are compared whole.
    const Case cases[] = {
        {"unknown kernel", unknown, 2, "quorvex: unknown kernel 'avx3' in --kernels; known: run-basic, "},
        {"missing library", missingLibrary, 2, "quorvex: cannot use --kernel " + missingLibrary.userKernels[0] + ": "},
        {"not a library", notALibrary, 2, "quorvex: cannot use --kernel " + notALibrary.userKernels[0] + ": "},
        {"unwritable output", unwritable, 1, "quorvex: cannot write " + unwritable.output + ": No such file"},
        {"baseline not ours", notOurs, 1,
         "quorvex: cannot compare with " + notOurs.compare + ": not a Quorvex benchmark file"},
        {"baseline a pipe", pipe, 1, "quorvex: cannot compare with " + pipe.compare + ": not a regular file\n"},
        {"baseline out of range", outOfRange, 1,
         "quorvex: cannot compare with " + outOfRange.compare + ": rounds is 1e400, a number out of range\n"},
        {"unknown input", unknownInput, 2, "quorvex: unknown input 'noise' in --inputs; known: patterns, "},
        {"share above 100", tooSaturated, 2, "quorvex: 'saturate=150' in --inputs: saturate= takes a whole percent"},
        {"images without pictures", imagesWithout, 2, "quorvex: the input 'images' needs --images A B"},
        {"one picture", onePicture, 2, "quorvex: --images takes two pictures, not 1"},
        {"not a picture", notAPicture, 1,
         "quorvex: cannot read the picture " + notAPicture.images[0] + ": it is not a picture in a format"},
        {"result not a picture", resultNotAPicture, 2,
         "quorvex: --write-result " + resultNotAPicture.writeResult + ": the name must end in .png or .pgm"},
    };
    for (const Case& c : cases) {
        const auto [status, err] = Run(c.options);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_TRUE(err.starts_with(c.message)) << c.what << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": one line";
        // The cases share one folder, so a report left by one of them would make the later ones
        // fail here too. The first case named is the one to look at.
        EXPECT_FALSE(fs::exists(folder / "run.json")) << c.what;
    }
}

TEST_F(LabBench, AUserKernelThatIsWrongCrashesOrHangsIsNamedAndTheRunGoesOn)
{
    LabOptions o = Short({"avx2"});
    const std::string faulty = FAULTY_KERNELS_PATH;
    // A user kernel is a library path with an optional ":symbol". The last entry names no symbol
    // and is reported as saturating_add.
    o.userKernels = {faulty + ":wrapping_add", faulty + ":crashing_add", faulty + ":hanging_add", EXAMPLE_KERNEL_PATH};
    const auto [status, err] = Run(o);
    // Status 1 is still accompanied by a complete report, which is what the rest of the test
    // reads.
    EXPECT_EQ(status, 1) << "a WRONG routine: " << err;
    const lab::LabResults r = Read(folder / "run.json");
    const struct {
        // Each row pairs a kernel with the verdict and a piece of its detail: the first bad pixel
        // for a wrong result, the signal for a crash, and the time limit for a hang.
        const char* name;
        lab::KernelResult::Status status;
        const char* detail;
    } rows[] = {{"wrapping_add", lab::KernelResult::Status::wrong, "should be 255, got "},
                {"crashing_add", lab::KernelResult::Status::crashed, "SIGSEGV"},
                {"hanging_add", lab::KernelResult::Status::hung, "2000 ms"},
                {"saturating_add", lab::KernelResult::Status::correct, ""}};
    for (const auto& row : rows) {
        const lab::KernelResult* k = Find(r, row.name);
        ASSERT_TRUE(k) << row.name;
        EXPECT_EQ(k->kind, lab::KernelResult::Kind::user);
        EXPECT_EQ(k->status, row.status) << row.name << ": " << k->detail;
        EXPECT_NE(k->detail.find(row.detail), std::string::npos) << row.name << ": " << k->detail;
        // Only a correct kernel has samples. One that failed its check must report none rather
        // than the few it may have finished.
        EXPECT_EQ(k->timing.summary.count, row.status == lab::KernelResult::Status::correct ? 5u : 0u) << row.name;
    }
    ASSERT_TRUE(Find(r, "avx2"));
    EXPECT_EQ(Find(r, "avx2")->timing.summary.count, 5u) << "the builtins are timed all the same";
}

TEST_F(LabBench, SweepAndPlacementCoverWhatWasAsked)
{
    LabOptions o = Short({"avx2", "threaded"});
    o.sweep = o.placement = true;
    // Two kernels on two default inputs at these two sides make the 8 points expected below.
    o.sizes = {16, 512};
    const auto [status, err] = Run(o);
    ASSERT_EQ(status, 0) << err;
    const lab::LabResults r = Read(folder / "run.json");
    // The kernels asked for, on each of the default inputs, at each side.
    ASSERT_EQ(r.sweep.size(), 8u);
    // Duplicates collapse in a set. With exactly 8 points reported and the 8 expected combinations
    // all found, no point can be repeated or missing.
    std::set<std::tuple<std::string, std::string, int>> points;
    for (const lab::SweepPoint& p : r.sweep) {
        EXPECT_TRUE(p.side == 16 || p.side == 512) << p.side;
        // Three planes of side x side bytes, the two sources and the destination: 768 bytes at
        // side 16 and 786432 at side 512.
        EXPECT_EQ(p.bytes, 3.0 * p.side * p.side) << p.kernel;
        EXPECT_FALSE(p.level.empty()) << p.kernel;
        EXPECT_GT(p.gigabytesPerSecond, 0) << p.kernel;
        points.insert({p.kernel, p.input, p.side});
    }
    for (const char* kernel : {"avx2", "threaded"})
        for (const char* input : {"patterns", "random"})
            for (const int side : {16, 512})
                EXPECT_TRUE(points.count({kernel, input, side})) << kernel << " on " << input << " at " << side;
    // Both loops at every offset of a line, each against its own offset 0.
    ASSERT_EQ(r.placement.size(), 2u * 64);
    for (std::size_t i = 0; i < r.placement.size(); ++i) {
        const lab::PlacementPoint& p = r.placement[i];
        // Points come grouped by loop, then by rising offset. Index 70, for instance, is Run MMX
        // at offset 6.
        EXPECT_EQ(p.loop, i < 64 ? "Run Asm" : "Run MMX");
        EXPECT_EQ(p.offset, static_cast<int>(i % 64));
        EXPECT_GT(p.summary.median, 0);
        EXPECT_GT(p.vsAligned, 0);
    }
}

TEST_F(LabBench, FailAboveGivesItsOwnStatusWhenAKernelGotSlower)
{
    // In one process, so that scaling the samples scales all the run says of them.
    LabOptions first = Short({"avx2", "run-mmx"});
    first.processes = 1;
    first.save = (folder / "base.json").string();
    ASSERT_EQ(Run(first).first, 0);
    lab::LabResults baseline = Read(folder / "base.json");
    // The rest of the test works by scaling these samples, so an empty list would make the
    // comparisons below mean nothing.
    ASSERT_FALSE(baseline.kernels[0].timing.samples.empty()) << "--save keeps the samples";

    LabOptions again = Short({"avx2", "run-mmx"});
    // More rounds than the baseline's five, to give the comparison enough samples to call a real
    // difference.
    again.rounds = 15;
    again.processes = 1;
    again.compare = first.save;
    // A percentage: the run fails when a kernel is found more than 50% slower than the baseline.
    again.failAbove = 50;
    // The baseline as if it had been ten times as slow, then ten times as
    // fast: far enough apart that a busy machine cannot change the verdict.
    const auto scaled = [&](double factor) {
        // Starts from a fresh copy, so the factors do not build up: the second call gives a tenth
        // of the measured times, not ten times a tenth. The baseline is held by reference, so the
        // trimming further down is seen by the last call. The file rewritten is the one
        // again.compare names.
        lab::LabResults b = baseline;
        for (lab::KernelResult& k : b.kernels)
            for (double& s : k.timing.samples)
                s *= factor;
        std::ofstream(folder / "base.json") << lab::ToJson(b);
    };
    scaled(10);
    EXPECT_EQ(Run(again).first, 0) << "faster than the baseline";
    // The new run now takes about ten times the baseline, some 900% slower and far above the 50%
    // allowed.
    scaled(0.1);
    const auto [status, err] = Run(again);
    EXPECT_EQ(status, lab::kSlowerThanAllowedStatus);
    EXPECT_NE(err.find("avx2"), std::string::npos) << "the comparison of the JSON run goes to standard error";
    EXPECT_NE(err.find("slower"), std::string::npos) << err;
    // Three rounds against three of the same tenfold cut: the test cannot
    // say "slower" of so few, so the gate passes, and says why.
    for (lab::KernelResult& k : baseline.kernels)
        k.timing.samples.resize(std::min<std::size_t>(k.timing.samples.size(), 3));
    again.rounds = 3;
    scaled(0.1);
    const auto [few, fewErr] = Run(again);
    // The slowdown is as large as before; only the number of rounds has changed. Status 0 together
    // with the messages below shows that size alone does not trip the gate.
    EXPECT_EQ(few, 0) << fewErr;
    EXPECT_NE(fewErr.find("quorvex: avx2 is "), std::string::npos) << fewErr;
    EXPECT_NE(fewErr.find("% slower, but 3 rounds against the baseline's 3 cannot tell it from chance"),
              std::string::npos)
        << fewErr;
}

}  // namespace

// ---- the inputs ----

namespace {

// A binary PGM of width x height of seeded bytes; its pixels.
std::vector<std::uint8_t> WritePgm(const fs::path& file, int width, int height, unsigned seed)
{
    // The cast comes before the product, so the multiplication is done in size_t and not in int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    std::uint32_t x = seed;
    for (std::uint8_t& p : pixels) {
        // A linear congruential step that wraps modulo 2^32, giving the same picture for the same
        // seed everywhere. The low bits of such a generator repeat after short periods, so the top
        // eight are used. Seed 1 gives 60 as its first pixel.
        x = x * 1664525u + 1013904223u;
        p = static_cast<std::uint8_t>(x >> 24);
    }
    std::ofstream out(file, std::ios::binary);
    // The P5 header: size, then the largest value, 255, meaning one byte a pixel. Exactly one
    // whitespace character may stand between it and the pixels, and binary mode keeps the bytes
    // from being translated.
    out << "P5\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return pixels;
}

// Finds a kernel's entry for one input, or null if it has none. The test below reads through the
// result directly, so it asks only for inputs it put in the request. The pointer is into k.
const lab::InputTiming* On(const lab::KernelResult& k, const std::string& input)
{
    for (const lab::InputTiming& t : k.inputs)
        if (t.input == input)
            return &t;
    return nullptr;
}

}  // namespace

TEST_F(LabBench, EveryKernelIsCheckedOnEachInputAndIsWrongWhereItIsWrong)
{
    LabOptions o = Short({"run-asm", "avx2"});
    o.userKernels = {std::string(FAULTY_KERNELS_PATH) + ":wrong_when_all_saturate",
                     std::string(FAULTY_KERNELS_PATH) + ":crash_when_all_saturate"};
    // The planted routines are right on the first two inputs and wrong on the third, so a check
    // that stopped after the first input would pass them.
    o.inputs = {"patterns", "random", "full"};
    o.seed = 9;
    const auto [status, err] = Run(o, RUNTIME_CLASS(CWrongWhenFullDoc));
    EXPECT_EQ(status, 1) << err;
    const lab::LabResults r = Read(folder / "run.json");
    ASSERT_EQ(r.inputs.size(), 3u);
    EXPECT_EQ(r.inputs[2].name, "full");
    EXPECT_EQ(r.seed, 9u);
    EXPECT_NE(r.inputs[1].description.find("seed 9"), std::string::npos) << r.inputs[1].description;
    const struct {
        const char* kernel;
        // The planes hold 1024 x 1024 = 1048576 pixels. The command spoils the first, index 0, and
        // the user kernel the last, index 1048575, so a comparison that skipped either end would
        // be caught.
        lab::KernelResult::Status status;
        const char* detail;  // of what it did on full
    } planted[] = {{"Run Asm", lab::KernelResult::Status::wrong, "pixel 0 of 1048576"},
                   {"wrong_when_all_saturate", lab::KernelResult::Status::wrong, "pixel 1048575 of 1048576"},
                   {"crash_when_all_saturate", lab::KernelResult::Status::crashed, "SIGSEGV"}};
    for (const auto& p : planted) {
        const lab::KernelResult* k = Find(r, p.kernel);
        ASSERT_TRUE(k) << p.kernel;
        EXPECT_EQ(k->status, p.status) << p.kernel;
        // A result of 0 means the detail begins with this text. The kernel's own detail is
        // prefixed with the input's name, while the entry for that input carries the bare text.
        EXPECT_EQ(k->detail.find(std::string("on full: ") + p.detail), 0u) << k->detail;
        ASSERT_EQ(k->inputs.size(), 3u);
        EXPECT_TRUE(On(*k, "patterns")->correct) << p.kernel << ": " << On(*k, "patterns")->detail;
        EXPECT_TRUE(On(*k, "random")->correct) << p.kernel << ": " << On(*k, "random")->detail;
        EXPECT_FALSE(On(*k, "full")->correct) << p.kernel;
        EXPECT_EQ(On(*k, "full")->detail.find(p.detail), 0u) << On(*k, "full")->detail;
        EXPECT_EQ(k->timing.summary.count, 0u) << "a wrong routine is not timed";
    }
    // The control: a correct kernel in the same run is still timed, with the full five rounds on
    // each of the three inputs.
    const lab::KernelResult* avx2 = Find(r, "avx2");
    ASSERT_TRUE(avx2);
    EXPECT_EQ(avx2->status, lab::KernelResult::Status::correct);
    for (const lab::InputTiming& t : avx2->inputs) {
        EXPECT_TRUE(t.correct) << t.input;
        EXPECT_EQ(t.timing.summary.count, 5u) << t.input;
    }
}

TEST_F(LabBench, AKernelWhoseTimeFollowsTheDataIsMarkedDataDependent)
{
    LabOptions o = Short({"avx2"});
    o.userKernels = {std::string(FAULTY_KERNELS_PATH) + ":slow_when_saturating"};
    // The two extremes for a kernel that slows down on saturating sums, so that the ratio between
    // its times is as wide as possible.
    o.inputs = {"zeros", "full"};
    const auto [status, err] = Run(o);
    ASSERT_EQ(status, 0) << err;
    const lab::LabResults r = Read(folder / "run.json");
    const lab::KernelResult* slow = Find(r, "slow_when_saturating");
    ASSERT_TRUE(slow);
    ASSERT_TRUE(slow->dataDependence);
    // A ratio of times, held in an optional that is asserted first. The bound of 3 leaves room for
    // noise on a busy machine.
    EXPECT_GT(*slow->dataDependence, 3.0);
    EXPECT_TRUE(slow->dataDependenceNote.starts_with("data-dependent: full is ")) << slow->dataDependenceNote;
    EXPECT_NE(lab::FormatTable(r).find("slow_when_saturating: " + slow->dataDependenceNote), std::string::npos);
}

TEST_F(LabBench, TheSaturationSweepTimesEachKernelAtEachShare)
{
    LabOptions o = Short({"copy"});
    o.userKernels = {std::string(FAULTY_KERNELS_PATH) + ":slow_when_saturating"};
    o.inputs = {"zeros"};
    o.saturationSweep = true;
    const auto [status, err] = Run(o);
    ASSERT_EQ(status, 0) << err;
    const lab::LabResults r = Read(folder / "run.json");
    // Two kernels at eleven shares each, 0 to 100 percent in steps of 10.
    ASSERT_EQ(r.saturation.size(), 22u);
    std::vector<double> slow;
    for (const lab::SaturationPoint& p : r.saturation)
        if (p.kernel == "slow_when_saturating") {
            // slow.size() is the number of points already seen, so the third must be at 20
            // percent. This is what lets the index below stand for the share: slow[5] is 50
            // percent.
            EXPECT_EQ(p.percent, static_cast<int>(slow.size()) * 10);
            slow.push_back(p.summary.median);
        }
    ASSERT_EQ(slow.size(), 11u);
    // Slower as more sums saturate; at 50% the branch is also at its least predictable.
    EXPECT_GT(slow[10], 3 * slow[0]);
    EXPECT_GT(slow[5], 3 * slow[0]);
    EXPECT_TRUE(r.kernels[0].inputs.empty()) << "one input: no per-input times";
}

TEST_F(LabBench, PicturesAreAnInputAndTheirSumIsWritten)
{
    const fs::path a = folder / "a.pgm", b = folder / "b.pgm";
    WritePgm(a, 1024, 1024, 1);
    // A different size from the first on purpose: one picture goes in as it is and the other has
    // to be scaled, and the description must tell which was which.
    WritePgm(b, 300, 200, 2);
    LabOptions o = Short({"run-basic"});
    o.images = {a.string(), b.string()};
    // Both formats are lossless, so the written sum can be compared byte for byte.
    for (const char* name : {"sum.pgm", "sum.png"}) {
        o.writeResult = (folder / name).string();
        const auto [status, err] = Run(o);
        ASSERT_EQ(status, 0) << err;
        const lab::LabResults r = Read(folder / "run.json");
        ASSERT_EQ(r.inputs.size(), 3u) << "added to patterns and random";
        EXPECT_EQ(r.inputs[2].name, "images");
        EXPECT_NE(r.inputs[2].description.find(a.string() + " 1024x1024 as it is"), std::string::npos)
            << r.inputs[2].description;
        EXPECT_NE(r.inputs[2].description.find(b.string() + " 300x200 scaled to 1024x1024 (smooth)"), std::string::npos)
            << r.inputs[2].description;
        // Expected values come from reading the pictures back at the run's size with the lab's own
        // reader, so b is scaled in the same way as in the run. The bytes given to WritePgm would
        // not do, as b has only 300 x 200 of them.
        const std::vector<std::uint8_t> pa = lab::ReadPicture(a.string(), 1024, 1024).gray;
        const std::vector<std::uint8_t> pb = lab::ReadPicture(b.string(), 1024, 1024).gray;
        const std::vector<std::uint8_t> sum = lab::ReadPicture(o.writeResult, 1024, 1024).gray;
        ASSERT_EQ(sum.size(), pa.size());
        // Counted and checked once, so a bad sum gives one failure and not up to a million.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < sum.size(); ++i)
            wrong += sum[i] != std::min(255, pa[i] + pb[i]);
        EXPECT_EQ(wrong, 0u) << name;
    }
}

// Found unwritable only once measured: the report is still made, and the run fails.
// A sum whose writing fails after the run (its folder taken away while the
// run went on) fails the run but keeps the report.
TEST_F(LabBench, ASumThatCannotBeWrittenFailsTheRunButKeepsTheReport)
{
    // Has to exist when the run begins, or the output would be refused early and the late failure
    // would not be reached.
    fs::create_directory(folder / "out");
    LabOptions o = Short({"copy"});
    o.writeResult = (folder / "out" / "sum.png").string();
    g_folderToTake = folder / "out";
    const auto [status, err] = Run(o, RUNTIME_CLASS(CFolderTakingDoc));
    // Done before the assertions, since a fatal one would leave the test with the path still set
    // for later documents.
    g_folderToTake.clear();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "quorvex: cannot write " + o.writeResult + ": No such file or directory\n");
    ASSERT_TRUE(fs::exists(folder / "run.json")) << "the report is written";
    const lab::LabResults r = Read(folder / "run.json");
    EXPECT_EQ(r.kernels.size(), 1u);
    // The failure is recorded in the report as well as on standard error, so someone who has only
    // the JSON can learn that the sum is missing.
    EXPECT_NE(std::find_if(r.warnings.begin(), r.warnings.end(),
                           [&](const std::string& w) { return w.starts_with("cannot write " + o.writeResult); }),
              r.warnings.end());
}

// One that cannot be written at all is refused before anything is measured.
TEST_F(LabBench, ASumIntoAFolderIsRefusedBeforeTheRun)
{
    // A directory with the very name of the output has a valid ending and an existing parent, so
    // only an attempt to open it as a file can find the problem.
    fs::create_directory(folder / "sum.png");
    LabOptions o = Short({"copy"});
    o.writeResult = (folder / "sum.png").string();
    const auto [status, err] = Run(o);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "quorvex: cannot write " + o.writeResult + ": Is a directory\n");
    EXPECT_FALSE(fs::exists(folder / "run.json")) << "nothing was measured";
}
