#include "lab/common/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace lab {

namespace {

// Its input in a file of memory alone: the child reads it as a regular
// file, at its own pace, and there is no file left to remove, nor a pipe to
// write into that could end this process with SIGPIPE when it stops reading.
int InputFile(const std::string& input)
{
    const int fd = memfd_create("child-input", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}


int Spawn(const ChildRun& run, int input, int out, int err, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);  // a group of its own, ended whole
    SetChildSignals(attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> args = run.argv;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int error = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return error;
}

std::string NotStarted(const std::string& program, int error)
{
    if (error == ENOENT && program.find('/') == std::string::npos)
        return "no program '" + program + "' on PATH";
    return "cannot run " + program + ": " + std::strerror(error);
}

// Reads both outputs until they are closed, or the child has ended and what
// it wrote is read (something it started may hold them open after it), or
// until the limit; then ends its group and reaps it.
void Collect(pid_t pid, int out, int err, const ChildRun& run, ChildResult& result)
{
    const auto deadline = std::chrono::steady_clock::now() + run.limit;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int status = 0;
    bool ended = false;
    result.ending = ChildResult::Ending::exited;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (!ended && std::chrono::steady_clock::now() > deadline) {
            result.ending = ChildResult::Ending::timedOut;
            break;
        }
        if (result.out.size() > run.mostOutput || result.err.size() > run.mostOutput) {
            result.ending = ChildResult::Ending::tooMuch;
            break;
        }
        const bool drained = ended;
        if (!ended)
            ended = waitpid(pid, &status, WNOHANG) == pid;
        if (poll(fds, 2, ended ? 0 : 20) < 0 && errno != EINTR)
            break;
        bool read = false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                read = true;
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        if (drained && !read)
            break;
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    // Outputs closed is not ended: it may close them and go on, or be on its
    // way out, which a kill now would turn into a death by signal.
    while (!ended && result.ending == ChildResult::Ending::exited) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended && std::chrono::steady_clock::now() > deadline)
            result.ending = ChildResult::Ending::timedOut;
        else if (!ended)
            usleep(2000);
    }
    kill(-pid, SIGKILL);  // whatever it started, and it too when it is past its time
    if (!ended)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    if (result.ending != ChildResult::Ending::exited)
        return;
    if (WIFSIGNALED(status)) {
        result.ending = ChildResult::Ending::signalled;
        result.code = WTERMSIG(status);
    } else {
        result.code = WEXITSTATUS(status);
    }
}

}  // namespace

void SetChildSignals(posix_spawnattr_t& attr)
{
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
                        SIGTRAP, SIGALRM, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
}

ChildResult RunChild(const ChildRun& run)
{
    ChildResult result;
    if (run.argv.empty() || run.argv[0].empty()) {
        result.why = "no program named";
        return result;
    }
    const int input = InputFile(run.input);
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if (input < 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        result.why = std::string("cannot start ") + run.argv[0] + ": " + std::strerror(errno);
        for (const int fd : {input, out[0], out[1], err[0], err[1]})
            if (fd >= 0)
                close(fd);
        return result;
    }
    pid_t pid = -1;
    const int error = Spawn(run, input, out[1], err[1], pid);
    for (const int fd : {input, out[1], err[1]})
        close(fd);
    if (error != 0) {
        close(out[0]);
        close(err[0]);
        result.why = NotStarted(run.argv[0], error);
        return result;
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    Collect(pid, out[0], err[0], run, result);
    return result;
}

std::string DescribeEnding(const ChildResult& result)
{
    switch (result.ending) {
    case ChildResult::Ending::exited:
        return "exited with status " + std::to_string(result.code);
    case ChildResult::Ending::signalled: {
        const char* name = strsignal(result.code);
        return "ended by signal " + std::to_string(result.code) + (name ? std::string(" (") + name + ")" : "");
    }
    case ChildResult::Ending::timedOut:
        return "did not end within its time limit and was killed";
    case ChildResult::Ending::tooMuch:
        return "printed more than it may and was killed";
    case ChildResult::Ending::notStarted:
        break;
    }
    return result.why;
}

}  // namespace lab
