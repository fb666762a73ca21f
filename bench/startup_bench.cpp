// Start-up time: Quorvex from process start to its first painted main window
// (with its new document's three windows), against a bare Qt program that shows
// a QMainWindow. Both run as whole processes, in turn, on the same platform;
// the figure to quote is the ratio of the medians.
//
//   startup_bench [ROUNDS]    (QT_QPA_PLATFORM=offscreen unless a display is set)

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double RunSeconds(const std::string& program)
{
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        std::perror(program.c_str());
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto stop = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", program.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(stop - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string dir = std::string(argv[0]).substr(0, std::string(argv[0]).rfind('/') + 1);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The program's settings go to a folder of their own, not the user's.
    char config[] = "/tmp/quorvex-startup-XXXXXX";
    if (mkdtemp(config))
        setenv("XDG_CONFIG_HOME", config, 1);

    const char* programs[] = {"startup_quorvex", "startup_bare", "startup_bare_text"};
    for (const char* p : programs)
        RunSeconds(dir + p);  // warm the file cache for all
    std::vector<double> times[3];
    for (int i = 0; i < rounds; ++i)
        for (int k = 0; k < 3; ++k)
            times[k].push_back(RunSeconds(dir + programs[k]));
    const double q = Median(times[0]), b = Median(times[1]), t = Median(times[2]);
    std::printf("Start to first painted main window, %d rounds (platform %s), medians:\n", rounds,
                std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "default");
    std::printf("  Quorvex, with its three document windows  %7.1f ms\n", q * 1e3);
    std::printf("  bare QMainWindow                          %7.1f ms   Quorvex / bare      %5.2f\n", b * 1e3,
                q / b);
    std::printf("  bare QMainWindow with a menu and text     %7.1f ms   Quorvex / with text %5.2f\n", t * 1e3,
                q / t);
    return 0;
}
