// The real program's outputs started from a shell: charts drawn without a
// display, outputs refused before the run, devices written into, and
// resources that run out.

#include "cli_fixture.h"

namespace {

// ---- --chart: a picture of the run, drawn without a display ----

const std::vector<std::string> kChartRun = {"--bench", "--kernels", "copy,avx2,sse2", "--repetitions", "3"};

std::vector<std::string> ChartRun(std::vector<std::string> more)
{
    std::vector<std::string> args = kChartRun;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(CommandLine, ChartIsWrittenAfterTheRunWithoutADisplay)
{
    const Finished run = RunProgram(ChartRun({"--chart", "x.svg"}), folder, {});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("avx2"), std::string::npos) << "the table is printed as ever";
    QFile file(QString::fromStdString((folder / "x.svg").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList texts;
    bool svg = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("svg"))
            svg = true;
        else if (xml.isStartElement() && xml.name() == QLatin1String("text"))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(svg);
    for (const char* kernel : {"copy", "avx2", "sse2"})
        EXPECT_TRUE(texts.contains(kernel)) << kernel << " in " << texts.join(", ").toStdString();
    EXPECT_FALSE(texts.filter(QString::fromUtf8("× floor")).isEmpty()) << texts.join(", ").toStdString();
}

TEST_F(CommandLine, ChartAsPngHasTheSizeAsked)
{
    const Finished run = RunProgram(ChartRun({"--chart", "x.png", "--chart-size", "640x360"}), folder, {});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream png(folder / "x.png", std::ios::binary);
    unsigned char header[24] = {};
    png.read(reinterpret_cast<char*>(header), sizeof header);
    ASSERT_EQ(std::string_view(reinterpret_cast<char*>(header) + 1, 3), "PNG");
    const auto word = [&](int at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    EXPECT_EQ(word(16), 640);
    EXPECT_EQ(word(20), 360);
}

// ---- Outputs: refused before the run when they cannot be written ----

struct UnwritableCase {
    const char* label;
    std::vector<std::string> args;
    const char* error;
};

class UnwritableOutput : public CommandLine, public ::testing::WithParamInterface<UnwritableCase> {};

// A million rounds would take hours: the refusal comes before any of them.
TEST_P(UnwritableOutput, IsRefusedBeforeTheRunInOneLine)
{
    fs::create_directory(folder / "folder");
    std::vector<std::string> args = {"--bench", "--kernels", "sse2", "--repetitions", "1000000"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    // As a desktop session has it, so that Qt, which draws the charts, has nothing to say of its own.
    const Finished run = RunProgram(args, folder, {"XDG_RUNTIME_DIR=" + folder.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("quorvex: ") + GetParam().error + "\n");
    EXPECT_EQ(run.out, "") << "no table: nothing was measured";
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, UnwritableOutput,
    ::testing::Values(
        UnwritableCase{"OutputIsAFolder", {"--output", "folder"}, "cannot write folder: Is a directory"},
        UnwritableCase{"SaveInAMissingFolder", {"--save", "missing/run.json"},
                       "cannot write missing/run.json: No such file or directory"},
        UnwritableCase{"ResultInAFolderThatTakesNoFile", {"--write-result", "/proc/sum.png"},
                       "cannot write /proc/sum.png: Permission denied"},
        UnwritableCase{"ChartInAMissingFolder", {"--chart", "missing/x.svg"},
                       "cannot write missing/x.svg: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.label); });

// Devices and standard output are written into, as a shell's redirection would.
TEST_F(CommandLine, OutputToADeviceIsWrittenIntoAndItsErrorsReported)
{
    const std::vector<std::string> run = {"--bench", "--kernels", "sse2", "--repetitions", "2", "--json"};
    auto with = [&run](std::vector<std::string> more) {
        std::vector<std::string> args = run;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const Finished full = RunProgram(with({"--output", "/dev/full"}), folder, {});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "quorvex: /dev/full: write error: No space left on device\n");
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is still a device";

    const Finished out = RunProgram(with({"--output", "/dev/stdout"}), folder, {});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out.rfind("{", 0), 0u) << out.out.substr(0, 80);
    EXPECT_NE(out.out.find("\"sse2\""), std::string::npos);
}

// ---- Resources that run out: one line of ours and status 1, never an abort ----

// A run under limits that prlimit sets: allowed values that meet the limit.
struct LimitCase {
    const char* label;
    std::vector<std::string> limits;  // prlimit's options
    std::vector<std::string> args;
    const char* line;                 // the one line on standard error, after "quorvex: "; '*' any run
    const char* printed;              // on standard output still; empty: nothing
    bool asNobody;                    // root is not held to a limit on processes
};

class ResourceLimit : public CommandLine, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ResourceLimit, EndsWithStatusOneAndOneLineOfOurs)
{
    const LimitCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (!c.asNobody)
        GTEST_SKIP() << "the address sanitizer maps its own memory: a limit on the address space stops it first";
#endif
    const char* const prlimit = "/usr/bin/prlimit";
    if (::access(prlimit, X_OK) != 0)
        GTEST_SKIP() << prlimit << " is not installed";
    const auto check = [&](const std::string& program) {
        std::vector<std::string> args = c.limits;
        args.push_back("--");
        args.push_back(program);
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Qt wants a runtime folder of the user's own, as in any session.
        const Finished run = RunProgram(args, folder, {"XDG_RUNTIME_DIR=" + folder.string()}, Output::read, prlimit);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(Matches(run.err, std::string("quorvex: ") + c.line + "\n")) << run.err;
        if (*c.printed)
            EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
        else
            EXPECT_EQ(run.out, "");
        return true;
    };
    if (!c.asNobody) {
        check(QUORVEX_PROGRAM);
        return;
    }
    testing_support::OpenToOthers(folder.string());
    fs::permissions(folder, fs::perms::all);  // nobody's runtime folder and working folder
    const testing_support::ProgramCopy program(QUORVEX_PROGRAM);
    if (program.Path().empty())
        GTEST_SKIP() << program.Why();
    EXPECT_UNPRIVILEGED([&] { return check(program.Path()); });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceLimit,
    ::testing::Values(
        // The pool's threads beyond the processes user nobody may have.
        LimitCase{"ThreadsBeyondTheProcessLimit", {"--nproc=60"},
                  {"--bench", "--threads", "1024", "--kernels", "threaded"},
                  "cannot start 1024 threads*: Resource temporarily unavailable", "", true},
        // Three planes of 256 MB in 700 MB: the sweep's other size and the
        // table are reported, and the run fails.
        LimitCase{"SweepPlanesBeyondTheAddressSpace", {"--as=716800000"},
                  {"--bench", "--repetitions", "3", "--sweep", "--sizes", "64,16384"},
                  "not enough memory for a 16384 x 16384 plane (the sweep needs three of 256 MB)", "64x64", false},
        // 381 MB of pixels in 450 MB: no QPainter warnings, no file.
        LimitCase{"ChartBeyondTheAddressSpace", {"--as=450000000"},
                  {"--bench", "--kernels", "copy", "--repetitions", "3", "--chart", "x.png", "--chart-size",
                   "10000x10000"},
                  "cannot write x.png: not enough memory for a 10000 x 10000 chart (381 MB as pixels)", "copy",
                  false}),
    [](const auto& info) { return std::string(info.param.label); });

// A baseline given to the lab's window that cannot be used is refused as
// --bench refuses it, in one line and with status 1, and no window opens:
// the program ends by itself.
TEST_F(CommandLine, TheLabWindowRefusesABaselineItCannotUseBeforeItOpens)
{
    ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
    std::ofstream(folder / "range.json") << R"({"format": "quorvex-bench", "schema_version": 2, "width": 1e400})";
    const struct {
        const char* file;
        std::string error;
    } cases[] = {
        {"pipe.json", "not a regular file"},
        {"range.json", "width is 1e400, a number out of range"},
        {"missing.json", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const Finished run = RunProgram({"--lab", "--compare", c.file}, folder, {"QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.err, std::string("quorvex: cannot compare with ") + c.file + ": " + c.error + "\n");
    }
}

// A name in --kernels that no routine has ends `--lab` as it ends `--bench`:
// the same one line and status 2, and no window opens.
TEST_F(CommandLine, TheLabWindowRefusesAnUnknownKernelAsTheBenchDoes)
{
    const Finished bench = RunProgram({"--bench", "--kernels", "sse2,nosuch"}, folder, {});
    // A window that opened would wait for its user: it is ended at the limit.
    const Finished window = testing_support::RunToEnd(
        {{QUORVEX_PROGRAM, "--lab", "--kernels", "sse2,nosuch"},
         {"PATH=/usr/bin:/bin", "HOME=" + folder.string(), "XDG_CONFIG_HOME=" + testing_support::ConfigHome(),
          "QT_QPA_PLATFORM=offscreen"},
         folder.string(), Output::read, std::chrono::seconds(20)});
    EXPECT_EQ(bench.status, 2);
    EXPECT_EQ(window.status, 2);
    EXPECT_TRUE(window.err.starts_with("quorvex: unknown kernel 'nosuch' in --kernels; known: run-basic, ")) << window.err;
    EXPECT_EQ(std::count(window.err.begin(), window.err.end(), '\n'), 1) << window.err;
    EXPECT_EQ(window.err, bench.err);
}

}  // namespace
