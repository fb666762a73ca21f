/*
 * Starts a program in a forked child with its output on two pipes, gathers both until they end,
 * then reaps the child and reports its status and time. Failing to make the pipes or to fork
 * returns a default Finished, with pid -1; a program that cannot be started shows as exit status
 * 127.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

namespace {

// The pointers lead into the strings' own storage, so the words must outlive the result and stay
// unchanged. The closing null is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> p;
    for (std::string& s : words)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

Finished RunToEnd(const ProgramRun& request)
{
    std::vector<std::string> words = request.argv, env = request.env;
    std::vector<char*> argv = Pointers(words), envp = Pointers(env);
    int out[2], err[2];
    if (words.empty() || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (request.output == Output::full) {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, 1);
            ::close(full);
        } else if (request.output == Output::closed) {
            ::close(1);
        }
        if (request.folder.empty() || ::chdir(request.folder.c_str()) == 0)
            ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Finished run;
    run.pid = pid;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    bool killed = false;
    // Both pipes are polled together, so a child that fills one while the other is quiet does not
    // stall. The 200 ms timeout lets the limit be checked even when nothing is printed.
    for (int open = 2; open > 0;) {
        if (request.limit.count() > 0 && !killed && Clock::now() - start > request.limit) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        if (::poll(fds, 2, 200) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips a negative descriptor, so the ended pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace testing_support
