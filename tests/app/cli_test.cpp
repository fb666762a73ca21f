// The real program started from a shell, where it ends by itself: a bad
// command line, and files that cannot be opened on a machine without a
// display. (With a display, such a file brings up a message box that waits
// for the user; the tests that start the program in their own process answer
// it.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <QFile>
#include <QXmlStreamReader>

#include "tests/support/isolated_settings.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

using testing_support::Finished;
using testing_support::Output;

// Runs the program (the one built, unless another copy is named) with these
// arguments in `folder`, with an environment of only PATH, HOME,
// XDG_CONFIG_HOME and `extra`, and reads what it prints.
Finished RunProgram(const std::vector<std::string>& args, const fs::path& folder, const std::vector<std::string>& extra,
                    Output output = Output::read, const std::string& program = QUORVEX_PROGRAM)
{
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + folder.string(),
                                 "XDG_CONFIG_HOME=" + testing_support::ConfigHome()};
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    return testing_support::RunToEnd({words, env, folder.string(), output});
}

class CommandLine : public ::testing::Test {
protected:
    CommandLine()
    {
        std::string tmpl = (fs::temp_directory_path() / "quorvex-cli-XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            folder = tmpl;
    }
    ~CommandLine() override
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

// ---- A bad command line: the program ends before any window exists ----

struct BadLineCase {
    const char* label;
    std::vector<std::string> args;
    const char* error;
};

class BadCommandLine : public CommandLine, public ::testing::WithParamInterface<BadLineCase> {};

TEST_P(BadCommandLine, EndsWithStatusTwoAndSaysWhatIsWrongInOneLine)
{
    std::ofstream(folder / "a.img");
    std::ofstream(folder / "b.img");
    std::ofstream(folder / "-dash.img");
    const Finished run = RunProgram(GetParam().args, folder, {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("quorvex: ") + GetParam().error + "\nTry 'quorvex --help' for more information.\n");
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(BadLineCase{"UnknownOption", {"--frobnicate"}, "unknown option '--frobnicate'"},
                      BadLineCase{"UnknownOptionBeforeAFile", {"-x", "a.img"}, "unknown option '-x'"},
                      BadLineCase{"SeveralFiles", {"a.img", "b.img"}, "one file at a time, not 2"},
                      BadLineCase{"SeveralFilesAfterDoubleDash", {"--", "a.img", "-dash.img"},
                                  "one file at a time, not 2"},
                      // A name with a leading dash is an option unless "--" comes first.
                      BadLineCase{"LeadingDashWithoutDoubleDash", {"-dash.img"}, "unknown option '-dash.img'"},
                      BadLineCase{"ChartSize", {"--bench", "--chart", "x.svg", "--chart-size", "0x0"},
                                  "'0x0' is not a chart size WxH in pixels, from 200x200 to 10000x10000"},
                      // Two outputs to one file would leave only one of them there.
                      BadLineCase{"OutputAndSaveToOneFile", {"--bench", "--output", "x.json", "--save", "./x.json"},
                                  "--output and --save both write ./x.json: give each output a file of its own"},
                      BadLineCase{"SaveAndResultToOneFile",
                                  {"--bench", "--save", "s.png", "--write-result", "s.png"},
                                  "--save and --write-result both write s.png: give each output a file of its own"},
                      BadLineCase{"ChartOverAFileGivenToOutput",
                                  {"--bench", "--output", "a.img", "--chart", "a.img.svg", "--save", "a.img"},
                                  "--output and --save both write a.img: give each output a file of its own"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- What the program prints must arrive, or it fails ----

struct WriteErrorCase {
    const char* label;
    std::vector<std::string> args;
    Output output;
    const char* error;
};

class WriteError : public CommandLine, public ::testing::WithParamInterface<WriteErrorCase> {};

TEST_P(WriteError, IsReportedAndEndsWithStatusOne)
{
    const WriteErrorCase& c = GetParam();
    const Finished run = RunProgram(c.args, folder, {"QT_QPA_PLATFORM=offscreen"}, c.output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("quorvex: write error: ") + c.error + "\n");
}

const char* const kFull = "No space left on device";
const char* const kClosed = "Bad file descriptor";

INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteError,
    ::testing::Values(WriteErrorCase{"VersionToAFullDevice", {"--version"}, Output::full, kFull},
                      WriteErrorCase{"VersionToAClosedOutput", {"--version"}, Output::closed, kClosed},
                      WriteErrorCase{"HelpToAFullDevice", {"--help"}, Output::full, kFull},
                      WriteErrorCase{"HelpToAClosedOutput", {"--help"}, Output::closed, kClosed},
                      WriteErrorCase{"BenchJsonToAFullDevice", {"--bench", "--repetitions", "2", "--json"},
                                     Output::full, kFull},
                      WriteErrorCase{"BenchTableToAClosedOutput", {"--bench", "--repetitions", "2"},
                                     Output::closed, kClosed}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CommandLine, AClosedOutputThatIsNotWrittenToIsNoError)
{
    const Finished run = RunProgram({"--frobnicate"}, folder, {"QT_QPA_PLATFORM=offscreen"}, Output::closed);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quorvex: unknown option '--frobnicate'\nTry 'quorvex --help' for more information.\n");
}

// ---- No display: a file that cannot be opened still ends the program ----

enum class Make { nothing, folder, fifo, file };

struct UnopenableCase {
    const char* label;
    const char* name;  // relative to the test's folder, where the program runs
    Make make;
    const char* reason;
};

const std::string kLongName(300, 'n');  // longer than any file name may be
const std::vector<std::string> kNoDisplay{};  // no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM

class NoDisplayUnopenableFile : public CommandLine, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(NoDisplayUnopenableFile, EndsWithStatusOneNamingTheFileAndTheReason)
{
    const UnopenableCase& c = GetParam();
    const fs::path path = folder / c.name;
    if (c.make == Make::folder)
        fs::create_directory(path);
    if (c.make == Make::fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // no writer: a blocking open would never return
    }
    // A relative name, so that a leading dash stays leading.
    const Finished run = RunProgram({"--", c.name}, folder, kNoDisplay);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorvex: Cannot open \"" + path.string() + "\": " + c.reason + ".\n");
    EXPECT_EQ(run.out, "") << "no benchmark in place of the file";
}

INSTANTIATE_TEST_SUITE_P(
    Causes, NoDisplayUnopenableFile,
    ::testing::Values(UnopenableCase{"Missing", "missing.img", Make::nothing, "No such file or directory"},
                      UnopenableCase{"Folder", "folder", Make::folder, "Is a directory"},
                      UnopenableCase{"NamedPipe", "pipe", Make::fifo, "Not a regular file"},
                      UnopenableCase{"MissingWithSpaces", "two words.img", Make::nothing, "No such file or directory"},
                      UnopenableCase{"MissingWithANewline", "line\nbreak.img", Make::nothing,
                                     "No such file or directory"},
                      UnopenableCase{"MissingWithALeadingDash", "-dash.img", Make::nothing,
                                     "No such file or directory"},
                      UnopenableCase{"PipeWithALeadingDash", "-pipe", Make::fifo, "Not a regular file"},
                      UnopenableCase{"NameTooLong", kLongName.c_str(), Make::nothing, "File name too long"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CommandLine, NoDisplayAFileWithoutReadPermissionEndsWithStatusOne)
{
    const fs::path path = folder / "secret.img";
    std::ofstream(path) << "private";
    fs::permissions(path, fs::perms::owner_write);
    testing_support::OpenToOthers(folder.string());
    // The build itself may lie where user nobody may not go.
    const testing_support::ProgramCopy program(QUORVEX_PROGRAM);
    if (program.Path().empty())
        GTEST_SKIP() << program.Why();
    EXPECT_UNPRIVILEGED([&] {
        const Finished run = RunProgram({path.string()}, folder, kNoDisplay, Output::read, program.Path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "quorvex: Cannot open \"" + path.string() + "\": Permission denied.\n");
        EXPECT_EQ(run.out, "");
        return true;
    });
}

// ---- Windows on a window system that may not be there ----

// Whether text is the pattern, where '*' stands for any run of characters.
bool Matches(std::string_view text, std::string_view pattern)
{
    const size_t star = pattern.find('*');
    if (star == std::string_view::npos)
        return text == pattern;
    if (!text.starts_with(pattern.substr(0, star)))
        return false;
    text.remove_prefix(star);
    pattern.remove_prefix(star + 1);
    for (size_t skip = 0; skip <= text.size(); ++skip)
        if (Matches(text.substr(skip), pattern))
            return true;
    return false;
}

// A window system Qt cannot start gives one line and status 1, never Qt's
// abort and its advice to reinstall.
struct UnusableCase {
    const char* label;
    std::vector<std::string> env;
    std::vector<std::string> args;
    // The line after "quorvex: ", one of these; '*' stands for Qt's list of
    // platforms. Without Qt's Wayland platform installed, Wayland is one
    // platform Qt does not have.
    std::vector<std::string> messages;
};

class UnusableWindowSystem : public CommandLine, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableWindowSystem, EndsWithStatusOneAndOneLineThatSaysWhy)
{
    const UnusableCase& c = GetParam();
    // As in any session; without it the Wayland library has its own word.
    std::vector<std::string> env = c.env;
    env.push_back("XDG_RUNTIME_DIR=" + folder.string());
    const Finished run = RunProgram(c.args, folder, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::any_of(c.messages.begin(), c.messages.end(), [&](const std::string& message) {
        return Matches(run.err, "quorvex: " + message + "\n");
    })) << run.err;
    EXPECT_EQ(run.out, "");
}

const std::string kNoWayland = "there is no Qt platform \"wayland\" (there are *)";
const std::string kNoCompositor = "cannot connect to the Wayland display \"quorvex-none\"";

// The main window's cases; the lab window starts Qt the same way.
const std::vector<UnusableCase> kUnusableCases{
    UnusableCase{"XDisplayThatIsNotThere", {"DISPLAY=:77"}, {}, {"cannot open the X display \":77\"."}},
    UnusableCase{"XWithoutDisplay", {"QT_QPA_PLATFORM=xcb"}, {}, {"cannot open the X display: DISPLAY is not set."}},
    UnusableCase{"UnknownPlatform", {"QT_QPA_PLATFORM=frobnicate"}, {},
                 {"there is no Qt platform \"frobnicate\" (there are *offscreen*)."}},
    UnusableCase{"UnknownPlatformOnTheCommandLine", {"DISPLAY=:77"}, {"-platform", "frobnicate"},
                 {"there is no Qt platform \"frobnicate\" (there are *)."}},
    // Without a compositor and without an X display.
    UnusableCase{"WaylandOnly", {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=quorvex-none"}, {},
                 {kNoCompositor + ".", kNoWayland + "."}},
    UnusableCase{"WaylandSessionWithoutCompositorOrX", {"WAYLAND_DISPLAY=quorvex-none"}, {},
                 {kNoCompositor + "; cannot open the X display: DISPLAY is not set.",
                  kNoWayland + "; cannot open the X display: DISPLAY is not set."}},
    UnusableCase{"EveryPlatformOfAListFails", {"QT_QPA_PLATFORM=frobnicate;xcb", "DISPLAY=:77"}, {},
                 {"there is no Qt platform \"frobnicate\" (there are *); cannot open the X display \":77\"."}}};

// The same cases with `words` before their own arguments.
std::vector<UnusableCase> UnusableWith(const std::vector<std::string>& words)
{
    std::vector<UnusableCase> cases = kUnusableCases;
    for (UnusableCase& c : cases)
        c.args.insert(c.args.begin(), words.begin(), words.end());
    return cases;
}

INSTANTIATE_TEST_SUITE_P(MainWindow, UnusableWindowSystem, ::testing::ValuesIn(kUnusableCases),
                         [](const auto& info) { return std::string(info.param.label); });
INSTANTIATE_TEST_SUITE_P(LabWindow, UnusableWindowSystem, ::testing::ValuesIn(UnusableWith({"--lab"})),
                         [](const auto& info) { return std::string(info.param.label); });

// A chart needs no display: it is drawn offscreen unless a platform is named,
// and one named that cannot start is said as the windows say it, before the
// run rather than after it.
INSTANTIATE_TEST_SUITE_P(
    ChartOnANamedPlatform, UnusableWindowSystem,
    ::testing::Values(
        UnusableCase{"UnknownPlatform", {"QT_QPA_PLATFORM=frobnicate"}, {"--bench", "--chart", "x.svg"},
                 {"there is no Qt platform \"frobnicate\" (there are *offscreen*)."}},
        UnusableCase{"XOnTheCommandLine", {}, {"--bench", "--chart", "x.svg", "-platform", "xcb"},
                 {"cannot open the X display: DISPLAY is not set."}}),
    [](const auto& info) { return std::string(info.param.label); });

// An X server of the test's own (Xvfb), with no client until the program
// connects; gone with the object.
class XServer {
public:
    // With `endsWithLastClient` the server ends when its last client leaves,
    // where it would otherwise reset.
    explicit XServer(bool endsWithLastClient)
    {
        int fds[2];
        if (::access(kXvfb, X_OK) != 0 || ::pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<const char*> argv{kXvfb, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                                      "1280x1024x24"};
        if (endsWithLastClient)
            argv.push_back("-terminate");
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execv(kXvfb, const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~XServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    static bool Installed() { return ::access(kXvfb, X_OK) == 0; }
    // "DISPLAY=:N", or empty when the server did not start.
    std::string Display() const { return m_display.empty() ? std::string() : "DISPLAY=" + m_display; }

private:
    static constexpr const char* kXvfb = "/usr/bin/Xvfb";
    pid_t m_pid = -1;
    std::string m_display;
};

// The program as a user starts it, quitting as soon as its main window has
// been painted; a start that hangs (on a message box, say) is ended after
// half a minute, with status 124.
Finished StartAndQuit(const fs::path& folder, const std::vector<std::string>& env,
                      const std::vector<std::string>& args = {})
{
    std::vector<std::string> words{"30", QUORVEX_FIRST_PAINT_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    // No session bus: without this libdbus would start one through the X
    // display (and leave a buffer behind, which the sanitizer build reports).
    std::vector<std::string> environment = env;
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    return RunProgram(words, folder, environment, Output::read, "/usr/bin/timeout");
}

#define SKIP_WITHOUT_XVFB()                                                  \
    if (!XServer::Installed())                                               \
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, scripts/install-deps)"

// Qt's connection must be the server's first client: another connection that
// came and went before it would have reset the server (here: ended it), and
// Qt's connection would wait or fail.
TEST_F(CommandLine, OnAnXServerWithNoOtherClientQtsConnectionIsTheFirst)
{
    SKIP_WITHOUT_XVFB();
    for (int start = 0; start < 5; ++start) {
        XServer server(true);
        ASSERT_NE(server.Display(), "");
        const Finished run = StartAndQuit(folder, {server.Display()});
        ASSERT_EQ(run.status, 0) << "start " << start << ": " << run.err;
    }
}

TEST_F(CommandLine, ManyStartsOnAFreshXServerNeverAbort)
{
    SKIP_WITHOUT_XVFB();
    XServer server(false);
    ASSERT_NE(server.Display(), "");
    for (int start = 0; start < 40; ++start) {
        const Finished run = StartAndQuit(folder, {server.Display()});
        ASSERT_EQ(run.status, 0) << "start " << start << ": " << run.err;
    }
}

// Qt's own fallbacks still work: the first platform that starts is used.
TEST_F(CommandLine, APlatformListFallsBackToX)
{
    SKIP_WITHOUT_XVFB();
    for (const char* platform : {"QT_QPA_PLATFORM=wayland;xcb", "QT_QPA_PLATFORM=frobnicate;xcb", "WAYLAND_DISPLAY=quorvex-none"}) {
        XServer server(false);
        ASSERT_NE(server.Display(), "");
        const Finished run = StartAndQuit(folder, {server.Display(), platform});
        EXPECT_EQ(run.status, 0) << platform << ": " << run.err;
    }
}

// Qt's own options work, without display or with one; the program opens the
// file it is given, even one that looks like a Qt option after "--". Its
// recent-file list shows which file that was.
TEST_F(CommandLine, QtsOwnOptionsWorkAndTheFileIsTheProgramsOwn)
{
    const fs::path settings =
        fs::path(testing_support::ConfigHome()) / "Local AppWizard-Generated Applications" / "Quorvex.conf";
    struct Case {
        std::vector<std::string> args;
        const char* file;
    };
    const Case cases[] = {
        {{"-platform", "offscreen", "-style", "fusion", "-reverse", "-qwindowtitle", "Q", "--", "-reverse"}, "-reverse"},
        // Qt's offscreen platform has no use for -display and leaves it.
        {{"-platform", "offscreen", "-display", ":1", "-geometry", "800x600+0+0", "doc.img"}, "doc.img"},
        {{"--platform", "offscreen", "-stylesheet", "-style", "--", "-style"}, "-style"},
    };
    for (const Case& c : cases) {
        std::ofstream(folder / c.file);
        const Finished run = StartAndQuit(folder, kNoDisplay, c.args);
        EXPECT_EQ(run.status, 0) << testing::PrintToString(c.args) << ": " << run.err;
        EXPECT_EQ(run.out, "") << "the windows, not the benchmark";
        const std::string stored = testing_support::Slurp(settings) + "\n";
        EXPECT_NE(stored.find("\nFile1=" + (folder / c.file).string() + "\n"), std::string::npos)
            << testing::PrintToString(c.args) << "\n" << stored;
    }
}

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
