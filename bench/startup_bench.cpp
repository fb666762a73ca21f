// Start-up time: Quorvex from process start to its first painted main window
// (with its new document's three windows), against a plain Qt program with the
// same widgets, glyphs and images (startup_same_widgets), and, as a floor, a
// bare QMainWindow. All run as whole processes, in turn, on the same platform;
// the figure to quote is the ratio of the medians.
//
//   startup_bench [ROUNDS]          on the display that is set, else offscreen
//   startup_bench --xvfb [ROUNDS]   on an Xvfb server of its own
//
// With --xvfb the bench keeps a connection of its own to the server while the
// programs run: a server whose last client leaves resets itself, and each
// program would pay for that reset.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    return pid;
}

// The program being timed, ended by the alarm if it never paints.
volatile pid_t g_running = -1;

void EndRunning(int)
{
    if (g_running > 0)
        kill(g_running, SIGKILL);
}

// Whole process, its output dropped (Qt's notes about the platform).
double RunSeconds(const std::string& program)
{
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn({program}, &quiet);
    g_running = pid;
    alarm(30);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const auto stop = std::chrono::steady_clock::now();
    alarm(0);
    g_running = -1;
    posix_spawn_file_actions_destroy(&quiet);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed; run it alone to see why\n", program.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(stop - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// An Xvfb server on a free display, which it names on a pipe once it accepts
// clients; the bench then connects and stays connected.
struct Xvfb {
    pid_t pid = -1;
    Display* connection = nullptr;
    std::string display;

    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                     "1920x1080x24"},
                    &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The whole line: the server ends if it cannot write its newline.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        display = ":" + number;
        connection = XOpenDisplay(display.c_str());
        return connection != nullptr;
    }

    ~Xvfb()
    {
        if (connection)
            XCloseDisplay(connection);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// At namespace scope, so that an exit on a failed run also ends the server.
Xvfb g_server;

// Interrupted: the program being timed and the server end with the bench.
void EndAll(int sig)
{
    EndRunning(sig);
    if (g_server.pid > 0)
        kill(g_server.pid, SIGTERM);
    _exit(128 + sig);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string self = argv[0];
    const std::string dir = self.substr(0, self.rfind('/') + 1);
    bool xvfb = false;
    int rounds = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--xvfb") == 0)
            xvfb = true;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }

    struct sigaction alarmed = {};
    alarmed.sa_handler = EndRunning;
    sigaction(SIGALRM, &alarmed, nullptr);
    struct sigaction interrupted = {};
    interrupted.sa_handler = EndAll;
    sigaction(SIGINT, &interrupted, nullptr);
    sigaction(SIGTERM, &interrupted, nullptr);

    Xvfb& server = g_server;
    if (xvfb) {
        if (!server.Start()) {
            std::fprintf(stderr, "startup_bench: could not start Xvfb (Debian package xvfb)\n");
            return 1;
        }
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    // The program's settings go to a folder of their own, not the user's.
    char config[] = "/tmp/quorvex-startup-XXXXXX";
    if (mkdtemp(config))
        setenv("XDG_CONFIG_HOME", config, 1);

    const char* programs[] = {"startup_quorvex", "startup_same_widgets", "startup_bare"};
    constexpr int kPrograms = 3;
    for (const char* p : programs)
        RunSeconds(dir + p);  // warm the file cache for all
    std::vector<double> times[kPrograms];
    // Each round starts with the next program, so none is always first.
    for (int i = 0; i < rounds; ++i)
        for (int k = 0; k < kPrograms; ++k) {
            const int p = (i + k) % kPrograms;
            times[p].push_back(RunSeconds(dir + programs[p]));
        }
    const double q = Median(times[0]), same = Median(times[1]), bare = Median(times[2]);
    std::printf("Start to first painted main window, %d rounds (platform %s%s%s), medians:\n", rounds,
                std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "default",
                xvfb ? ", Xvfb " : "", xvfb ? server.display.c_str() : "");
    std::printf("  Quorvex, with its three document windows    %7.1f ms\n", q * 1e3);
    std::printf("  plain Qt program with the same widgets      %7.1f ms   Quorvex / same widgets %5.2f\n",
                same * 1e3, q / same);
    std::printf("  bare QMainWindow                            %7.1f ms   Quorvex / bare         %5.2f\n",
                bare * 1e3, q / bare);
    return 0;
}
