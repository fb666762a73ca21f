#pragma once
// Checks that need permission bits to hold. Root reads and writes whatever it
// likes, so as root such a check runs in a child process that has become the
// user nobody first; as anyone else it runs in a child process as that user.
// The child reports through its exit status; what it prints (gtest's failure
// messages included) goes to the test's output.

#include <functional>
#include <string>

namespace testing_support {

// The user and group a root test process drops to.
inline constexpr unsigned kNobody = 65534;

struct ChildOutcome {
    bool ran = false;     // false: the situation could not be made; `why` says why
    bool passed = false;  // the check returned true and no gtest assertion failed in the child
    std::string why;
};

// Runs `check` in a forked child that permission bits hold back, and waits for
// it. Make what the child must reach open to others (see OpenToOthers) first.
// Fork before any QApplication exists: the child may make its own.
ChildOutcome RunWithoutPrivileges(const std::function<bool()>& check);

// Runs `check` in a forked child as this user, for a check that changes
// something of the whole process (resource limits, signal dispositions).
ChildOutcome RunInChild(const std::function<bool()>& check);

// Lets other users into a folder (and every folder above it up to the
// temporary folder) to look up and read names, so a check as nobody reaches
// the files the test made.
void OpenToOthers(const std::string& folder);

// A copy of a program, in a temporary folder of its own, that the
// unprivileged child may run. The build may lie where no other user may look
// (a checkout in root's home, mode 0700), yet the program does not depend on
// where it lies: it reads nothing beside itself. The folder goes with the object.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::string& program);
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    // The copy; empty when it could not be made or the child could not run it.
    const std::string& Path() const { return path_; }
    // Why Path() is empty.
    const std::string& Why() const { return why_; }

private:
    std::string folder_, path_, why_;
};

}  // namespace testing_support

// In a test: runs the check without privileges, skips with the reason when that
// cannot be arranged, and fails when the check failed.
#define EXPECT_UNPRIVILEGED(check)                                                  \
    do {                                                                            \
        const auto outcome_ = ::testing_support::RunWithoutPrivileges(check);       \
        if (!outcome_.ran)                                                          \
            GTEST_SKIP() << outcome_.why;                                           \
        EXPECT_TRUE(outcome_.passed) << "the check failed in the unprivileged child"; \
    } while (false)
