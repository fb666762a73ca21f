/*
 * Runs a check in a forked child, dropping root first where asked, and turns the child's exit
 * status into a ChildOutcome. RunWithoutPrivileges and RunInChild differ in whether RunForked may
 * drop privileges. ProgramCopy builds on the first of them and on OpenToOthers: it copies a
 * program, opens the folder, then tries in such a child whether the copy may be run.
 */
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <iostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Exit statuses of the child.
constexpr int kPassed = 0;
constexpr int kFailed = 1;
// Kept apart from kFailed so that the parent can tell a situation that could not be made (ran is
// false) from a check that failed.
constexpr int kCannotDrop = 3;

[[noreturn]] void EndChild(int status)
{
    // _exit flushes nothing itself, so messages still buffered by the check would be lost without
    // these calls.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);  // no static destructors: they belong to the parent's test run
}

ChildOutcome RunForked(const std::function<bool()>& check, bool dropPrivileges)
{
    // Text still buffered here would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return {false, false, std::string("cannot fork: ") + std::strerror(errno)};
    if (pid == 0) {
        if (dropPrivileges) {
            // Groups first: once the user is nobody, it may change nothing.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                std::fprintf(stderr, "cannot become user %u: %s\n", kNobody, std::strerror(errno));
                EndChild(kCannotDrop);
            }
            if (::setuid(0) == 0) {  // privileges that come back were never gone
                std::fprintf(stderr, "user %u could become root again\n", kNobody);
                EndChild(kCannotDrop);
            }
        }
        bool passed = false;
        try {
            passed = check();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the check threw: %s\n", e.what());
        }
        // gtest records the child's failures in the child's own memory, out of the parent's sight,
        // so the exit status has to carry them.
        EndChild(passed && !::testing::Test::HasFailure() ? kPassed : kFailed);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return {false, false, std::string("cannot wait for the child: ") + std::strerror(errno)};
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop)
        return {false, false, "this root process cannot become user nobody (65534) to make permission bits count"};
    // A crash counts as a check that ran and failed, not as one that could not be run.
    if (WIFSIGNALED(status))
        return {true, false, std::string("the child ended on signal ") + std::to_string(WTERMSIG(status))};
    return {true, WIFEXITED(status) && WEXITSTATUS(status) == kPassed, {}};
}

}  // namespace

ChildOutcome RunWithoutPrivileges(const std::function<bool()>& check)
{
    return RunForked(check, ::geteuid() == 0);
}

ChildOutcome RunInChild(const std::function<bool()>& check)
{
    return RunForked(check, false);
}

void OpenToOthers(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path();
    std::error_code ec;
    // Climbs from the folder to just below the temporary folder: if that is /tmp, then /tmp/a/b
    // opens b and then a, and leaves /tmp itself alone.
    for (fs::path p = fs::absolute(folder); !p.empty() && p != top && p != p.root_path(); p = p.parent_path()) {
        const fs::perms now = fs::status(p, ec).permissions();
        if (!ec)
            fs::permissions(p, now | fs::perms::others_read | fs::perms::others_exec, ec);
    }
}

ProgramCopy::ProgramCopy(const std::string& program)
{
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "quorvex-program-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        why_ = "cannot make a folder for a copy of " + program + ": " + std::strerror(errno);
        return;
    }
    // Set before the copying, so that the destructor removes the folder even when a later step
    // fails.
    folder_ = tmpl;
    const fs::path copy = fs::path(folder_) / fs::path(program).filename();
    std::error_code ec;
    fs::copy_file(program, copy, ec);
    if (!ec)
        fs::permissions(copy, fs::perms(0755), ec);
    if (ec) {
        why_ = "cannot copy " + program + " to " + folder_ + ": " + ec.message();
        return;
    }
    // mkdtemp makes the folder with mode 0700, which would shut out the unprivileged user.
    OpenToOthers(folder_);
    const ChildOutcome runs = RunWithoutPrivileges([&] { return ::access(copy.c_str(), X_OK) == 0; });
    if (!runs.ran)
        why_ = runs.why;
    else if (!runs.passed)
        why_ = "the unprivileged child may not run " + copy.string() +
               " (a temporary folder closed to others, or one mounted noexec?)";
    else
        path_ = copy.string();
}

ProgramCopy::~ProgramCopy()
{
    std::error_code ec;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ec);
}

}  // namespace testing_support
