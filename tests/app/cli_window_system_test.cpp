// The real program started from a shell on a window system that may not be
// there, or that Qt cannot use: one line and status 1, never Qt's abort.

#include "cli_fixture.h"

namespace {

// ---- Windows on a window system that may not be there ----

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

}  // namespace
