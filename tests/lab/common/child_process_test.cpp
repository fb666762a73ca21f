// Another program run to its end: what it printed, how it ended, and nothing
// of it left running, whether it exits, crashes, hangs or floods its output.

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "lab/common/child_process.h"

namespace {

using lab::ChildResult;
using lab::ChildRun;
using Ending = ChildResult::Ending;
using namespace std::chrono_literals;

ChildRun Shell(const std::string& script, std::chrono::milliseconds limit = 5000ms)
{
    ChildRun run;
    run.argv = {"/bin/sh", "-c", script, "sh"};
    run.limit = limit;
    return run;
}

// Whether the process still runs a while after it was killed: gone, or a
// zombie that whoever inherited it has not reaped yet, is ended.
bool StillAlive(pid_t pid)
{
    for (int i = 0; i < 500; ++i) {
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return false;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        if (const auto paren = line.rfind(')'); paren != std::string::npos && line.compare(paren, 3, ") Z") == 0)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(ChildProcess, KeepsWhatItPrintedAndHowItEnded)
{
    struct Case {
        const char* name;
        std::string script;
        Ending ending;
        int code;
        std::string out, err;
        std::string described;
    } cases[] = {
        {"exits", "printf 'to out'; printf 'to err' >&2; exit 3", Ending::exited, 3, "to out", "to err",
         "exited with status 3"},
        {"reads its input", "cat; printf done", Ending::exited, 0, "given\nlines\ndone", "", "exited with status 0"},
        {"crashes", "printf half; kill -SEGV $$", Ending::signalled, SIGSEGV, "half", "",
         "ended by signal 11 (Segmentation fault)"},
        {"hangs", "printf started; exec sleep 30", Ending::timedOut, 0, "started", "",
         "did not end within its time limit and was killed"},
        {"closes its outputs and hangs", "printf started; exec >&- 2>&-; exec sleep 30", Ending::timedOut, 0, "started",
         "", "did not end within its time limit and was killed"},
        {"floods", "exec yes", Ending::tooMuch, 0, "", "", "printed more than it may and was killed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildRun run = Shell(c.script, c.ending == Ending::timedOut ? 300ms : 5000ms);
        run.input = "given\nlines\n";
        run.mostOutput = 1 << 16;
        const ChildResult r = lab::RunChild(run);
        EXPECT_EQ(r.ending, c.ending);
        EXPECT_EQ(lab::DescribeEnding(r), c.described);
        if (c.ending == Ending::exited || c.ending == Ending::signalled) {
            EXPECT_EQ(r.code, c.code);
        }
        if (c.ending == Ending::tooMuch) {
            EXPECT_GT(r.out.size(), run.mostOutput);
        } else {
            EXPECT_EQ(r.out, c.out);
        }
        EXPECT_EQ(r.err, c.err);
    }
}

// A program that is not there, or cannot be run, is told apart from one
// that ran and failed.
TEST(ChildProcess, SaysWhyItDidNotStart)
{
    struct Case {
        std::string program, why;
    } cases[] = {
        {"quorvex-no-such-program", "no program 'quorvex-no-such-program' on PATH"},
        {"/nonexistent/tool", "cannot run /nonexistent/tool: No such file or directory"},
        {"/etc/passwd", "cannot run /etc/passwd: Permission denied"},
        {"", "no program named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        ChildRun run;
        run.argv = {c.program};
        const ChildResult r = lab::RunChild(run);
        EXPECT_EQ(r.ending, Ending::notStarted);
        EXPECT_EQ(r.why, c.why);
        EXPECT_EQ(lab::DescribeEnding(r), c.why);
    }
}

// A name on PATH is found; each argument reaches it as one word, spaces and
// shell characters and all.
TEST(ChildProcess, GivesEachArgumentAsOneWord)
{
    ChildRun run;
    run.argv = {"printf", "[%s]", "a b", "$HOME", "'; exit 1"};
    const ChildResult r = lab::RunChild(run);
    EXPECT_EQ(r.ending, Ending::exited) << lab::DescribeEnding(r);
    EXPECT_EQ(r.out, "[a b][$HOME]['; exit 1]");
}

// A program that ends at once ended by itself: closing its outputs on its
// way out is not taken for the end, and it is never killed for it.
TEST(ChildProcess, AQuickExitIsAnExit)
{
    for (int i = 0; i < 100; ++i) {
        ChildRun run;
        run.argv = {"true"};
        const ChildResult r = lab::RunChild(run);
        ASSERT_EQ(r.ending, Ending::exited) << "run " << i << ": " << lab::DescribeEnding(r);
        ASSERT_EQ(r.code, 0);
    }
}

// What the program started ends with it: after it exits (the grandchild
// holding its output open does not keep the run waiting), and when it is
// killed at its limit.
TEST(ChildProcess, EndsItsWholeGroup)
{
    for (const bool hangs : {false, true}) {
        SCOPED_TRACE(hangs ? "hangs" : "exits");
        const ChildResult r = lab::RunChild(
            Shell(std::string("(sleep 2; echo late) & echo $!; ") + (hangs ? "wait" : "exit 0"), hangs ? 300ms : 5000ms));
        EXPECT_EQ(r.ending, hangs ? Ending::timedOut : Ending::exited);
        EXPECT_EQ(r.out.find("late"), std::string::npos) << "the run ended with the program, not with what it started";
        const pid_t grandchild = static_cast<pid_t>(std::stol(r.out));
        ASSERT_GT(grandchild, 0);
        EXPECT_FALSE(StillAlive(grandchild));
    }
}

}  // namespace
