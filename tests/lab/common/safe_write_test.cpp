// A report file is written whole or not at all.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "lab/common/safe_write.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a new folder of its own and removes it with everything in it afterwards, so that
// a look at its names shows exactly what the writer left behind.
class SafeWrite : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so it needs a string of its own that it may change.
        std::string pattern = (fs::temp_directory_path() / "quorvex-safe-write-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // Names come in whatever order the folder yields them. Hidden files are included, so a
    // forgotten temporary file shows up here.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // A file that cannot be opened reads as empty text, the same as an empty file.
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder;
};

TEST_F(SafeWrite, WritesTheWholeTextAndReplacesAnOldFile)
{
    const fs::path file = folder / "run.json";
    std::string why;
    ASSERT_TRUE(lab::WriteFileSafely(file, "old", why)) << why;
    // Longer than the old text and of one letter, so that a partial write or a rest of the old
    // file would make the comparison fail.
    const std::string text(100000, 'x');
    ASSERT_TRUE(lab::WriteFileSafely(file, text, why)) << why;
    EXPECT_EQ(Read(file), text);
    EXPECT_EQ(Names(), std::vector<std::string>{"run.json"}) << "no temporary file is left";
    // Readable as any file the user writes, not the temporary file's 0600.
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The umask can only be read by setting it, so the lambda sets 0 and puts the old value back
    // at once. With a umask of 022 the expected mode is 0666 & ~022 = 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~[] { const mode_t m = umask(0); umask(m); return m; }());
}

TEST_F(SafeWrite, AFolderThatCannotBeWrittenLeavesNothingAndSaysWhy)
{
    const std::string locked = (folder / "locked").string();
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    // mkdtemp makes the folder for its owner alone. Without this another user would already fail
    // at the outer folder and not at the locked one.
    testing_support::OpenToOthers(folder);
    // Permission bits do not stop root, so the write has to be tried without privileges for the
    // refusal to show.
    EXPECT_UNPRIVILEGED([locked] {
        std::string why;
        const bool written = lab::WriteFileSafely(locked + "/run.json", "{}", why);
        return !written && why == "cannot write " + locked + "/run.json: Permission denied";
    });
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(SafeWrite, AFolderThatIsNotThereSaysWhy)
{
    std::string why;
    EXPECT_FALSE(lab::WriteFileSafely((folder / "missing" / "run.json").string(), "{}", why));
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

TEST_F(SafeWrite, AWriteThatFailsHalfwayLeavesTheOldFileAndNoPart)
{
    const fs::path file = folder / "run.json";
    std::string why;
    ASSERT_TRUE(lab::WriteFileSafely(file, "old", why)) << why;
    // A limit on the size of files makes the write fail after it has begun,
    // as a full disk would.
    const auto outcome = testing_support::RunInChild([file] {
        // The default action of this signal ends the process. Ignored, it lets the write return
        // with the error "File too large", which the writer can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The text is 1 MiB and the limit 4096 bytes, so the text cannot be written whole. The
        // limit is set in a child process because it would otherwise hold for all later tests.
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
        std::string why;
        const bool written = lab::WriteFileSafely(file, std::string(1 << 20, 'y'), why);
        return !written && why.find("File too large") != std::string::npos;
    });
    ASSERT_TRUE(outcome.ran) << outcome.why;
    EXPECT_TRUE(outcome.passed);
    // Looked at from the parent, after the child has ended: the old text must have survived the
    // failed write.
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"run.json"}) << "no temporary file is left";
}

// ---- Whatever stands at the path: written into or through, never replaced ----

// Reads everything a reader of a pipe, FIFO or socket gets, on a thread of its own.
std::future<std::string> ReadAllOf(int fd)
{
    // Takes over the descriptor and closes it when done. A read gives 0 only after the last
    // writing end is closed, so a writer left open anywhere would keep the future waiting.
    return std::async(std::launch::async, [fd] {
        std::string got;
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
        ::close(fd);
        return got;
    });
}

// One kind of thing that can stand at an output path, and what a write to it must lead to. An
// empty path from make means that it could not be set up, and the test is skipped.
struct StandingCase {
    const char* label;
    // Makes what stands at the path; returns the path to write and, through
    // `received`, what the other end got, once written.
    std::function<std::string(const fs::path& folder, std::function<std::string()>& received)> make;
    bool written;           // whether the write succeeds
    // An @ in the text stands for the path, which is known only once make has run.
    const char* why;        // the reason when it does not
    mode_t typeAfter;       // what must stand at the path afterwards (S_IFCHR, ...); 0: not looked at
};

class WhatStandsAtThePath : public SafeWrite, public testing::WithParamInterface<StandingCase> {};

TEST_P(WhatStandsAtThePath, IsWrittenThroughAndStaysWhatItWas)
{
    const StandingCase& c = GetParam();
    std::function<std::string()> received;
    // Has to come before the write: it creates what stands at the path and, where there is another
    // end, starts the reader.
    const std::string path = c.make(folder, received);
    if (path.empty())
        GTEST_SKIP() << "could not be made here";
    // Over 200000 bytes are more than a pipe holds by default on Linux, so the write only gets
    // through while the other end is reading.
    const std::string text = "{\"kernels\": []}\n" + std::string(200000, 'k');
    std::string why;
    EXPECT_EQ(lab::WriteFileSafely(path, text, why), c.written) << why;
    if (!c.written) {
        // For /dev/full the pattern becomes "/dev/full: write error: No space left on device".
        EXPECT_EQ(why, std::string(c.why).replace(std::string(c.why).find('@'), 1, path));
    } else if (received) {
        // Waits for the reader to finish. It may be called just once, as a future gives up its
        // value on the first get.
        EXPECT_EQ(received(), text) << "the reader at the other end gets the whole text";
    }
    struct stat st {};
    if (c.typeAfter != 0) {
        // lstat looks at the entry itself and does not follow a link, so a device or FIFO replaced
        // by something else is noticed.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << "nothing stands at " << path << " any more";
        EXPECT_EQ(st.st_mode & S_IFMT, c.typeAfter);
    }
    for (const std::string& name : Names())
        EXPECT_EQ(name.find(".XXXXXX"), std::string::npos);
    // A leading dot is taken as the mark of a temporary file; none of the cases makes such a name
    // itself.
    for (const std::string& name : Names())
        EXPECT_NE(name.front(), '.') << "a temporary file is left: " << name;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WhatStandsAtThePath,
    testing::Values(
        StandingCase{"FullDevice",
                     [](const fs::path&, auto&) { return std::string("/dev/full"); },
                     false, "@: write error: No space left on device", S_IFCHR},
        StandingCase{"NullDevice", [](const fs::path&, auto&) { return std::string("/dev/null"); }, true, "",
                     S_IFCHR},
        StandingCase{"Fifo",
                     [](const fs::path& folder, std::function<std::string()>& received) {
                         const std::string fifo = (folder / "fifo").string();
                         if (::mkfifo(fifo.c_str(), 0600) != 0)
                             return std::string();
                         // Open for reading before the write, so that the writer's open does
                         // not wait; the reader stops at the writer's close, or after ten
                         // seconds when nobody writes.
                         const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                         // std::function needs a callable that can be copied and a future can only
                         // be moved, so the lambda holds it through a shared pointer.
                         auto got = std::make_shared<std::future<std::string>>(std::async(std::launch::async, [reader] {
                             std::string text;
                             for (pollfd p{reader, POLLIN, 0}; ::poll(&p, 1, 10000) > 0;) {
                                 char buffer[65536];
                                 const ssize_t n = ::read(reader, buffer, sizeof buffer);
                                 // EAGAIN only means that no data is there yet, so the loop polls
                                 // again. A read of 0, after the writer has closed, or another
                                 // error ends it.
                                 if (n <= 0 && !(n < 0 && errno == EAGAIN))
                                     break;
                                 if (n > 0)
                                     text.append(buffer, static_cast<size_t>(n));
                             }
                             ::close(reader);
                             return text;
                         }));
                         received = [got] { return got->get(); };
                         return fifo;
                     },
                     true, "", S_IFIFO},
        StandingCase{"Socket",
                     [](const fs::path& folder, std::function<std::string()>& received) {
                         const std::string name = (folder / "socket").string();
                         const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
                         sockaddr_un address{};
                         address.sun_family = AF_UNIX;
                         // The address starts as all zeros and the copy leaves the last byte
                         // alone, so the name stays terminated even when it is cut short.
                         std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
                         // bind creates the entry in the folder, and listen runs before the path
                         // is handed out, so a connection can be made even before the thread
                         // reaches accept.
                         if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                             ::listen(listener, 1) != 0)
                             return std::string();
                         auto got = std::make_shared<std::future<std::string>>(std::async(std::launch::async, [listener] {
                             // Ten seconds at most, when nobody connects.
                             pollfd p{listener, POLLIN, 0};
                             const int peer = ::poll(&p, 1, 10000) > 0 ? ::accept(listener, nullptr, nullptr) : -1;
                             ::close(listener);
                             // The accepted connection is read to its end on a further thread, and
                             // this one waits for it; with no connection the text is empty.
                             return peer < 0 ? std::string() : ReadAllOf(peer).get();
                         }));
                         received = [got] { return got->get(); };
                         return name;
                     },
                     true, "", S_IFSOCK},
        StandingCase{"DescriptorOfAPipe",
                     [](const fs::path&, std::function<std::string()>& received) {
                         int ends[2];
                         if (::pipe2(ends, O_CLOEXEC) != 0)
                             return std::string();
                         auto got = std::make_shared<std::future<std::string>>(ReadAllOf(ends[0]));
                         const int writer = ends[1];
                         // The writer's end is closed once written, so that the reader sees the end.
                         received = [got, writer] {
                             ::close(writer);
                             return got->get();
                         };
                         // The path names a descriptor of this very process. Its type is not
                         // looked at afterwards, since received has closed the descriptor by then
                         // and the path is gone.
                         return "/dev/fd/" + std::to_string(writer);
                     },
                     true, "", 0},
        StandingCase{"Folder",
                     [](const fs::path& folder, auto&) {
                         // The folder is a real entry in the test's own folder, so the check on
                         // its type also shows that the failed write has not replaced it.
                         fs::create_directory(folder / "out");
                         return (folder / "out").string();
                     },
                     false, "cannot write @: Is a directory", S_IFDIR}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SafeWrite, ThroughALinkTheFileIsReplacedKeepingItsModeAndTheLinkStays)
{
    const fs::path file = folder / "real.json", link = folder / "link.json";
    std::ofstream(file) << "old";
    // 0640 differs from what a new file gets under the usual umask of 022, namely 0644, so a file
    // made anew without taking over the mode would be noticed.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // The target is relative and counts from the folder the link is in, not from the working
    // directory.
    fs::create_symlink("real.json", link);
    std::string why;
    ASSERT_TRUE(lab::WriteFileSafely(link, "new", why)) << why;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask 07777 takes in the set-id and sticky bits as well, so none of them may have been
    // added.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A signal that ends the program while an output is written removes the
// temporary file. The size limit makes the write itself raise the signal.
TEST_F(SafeWrite, ASignalThatEndsTheProgramMidWriteLeavesNoTemporaryFile)
{
    const fs::path file = folder / "run.json";
    std::ofstream(file) << "old";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignored signals stay ignored across a fork, so the default action is set explicitly;
        // otherwise the write would merely fail and the child would live on.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        // Going past 65536 of the 1048576 bytes raises the signal. Should the call return all the
        // same, the child leaves with status 0 and the parent's WIFSIGNALED check fails.
        lab::WriteFileSafely(file, std::string(1 << 20, 'y'), why);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal ended the writer";
    // The program must still end by the signal itself, so that whoever waits for it sees the true
    // cause, even if a handler has cleaned up first.
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"run.json"}) << "no temporary file is left";
}

// ---- Checked before a run: an output that cannot be written is refused at once ----

struct CheckCase {
    const char* label;
    std::function<std::string(const fs::path& folder)> make;  // the path to check
    const char* why;  // empty: it can be written
};

class OutputCheck : public SafeWrite, public testing::WithParamInterface<CheckCase> {};

TEST_P(OutputCheck, RefusesWhatCannotBeWrittenAndLeavesNothing)
{
    const std::string path = GetParam().make(folder);
    // Taken after make has run, so that a file the case itself puts there does not count as left
    // behind.
    const std::vector<std::string> before = Names();
    std::string why;
    const bool can = lab::CanWriteOutput(path, why);
    // An empty reason in the case stands for a path that can be written, so one field holds both
    // the expected answer and the expected text.
    EXPECT_EQ(can, *GetParam().why == '\0') << why;
    if (!can) {
        EXPECT_EQ(why, "cannot write " + path + ": " + GetParam().why);
    }
    EXPECT_EQ(Names(), before) << "the check leaves nothing behind";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OutputCheck,
    testing::Values(
        CheckCase{"NewFile", [](const fs::path& f) { return (f / "run.json").string(); }, ""},
        CheckCase{"OldFile",
                  [](const fs::path& f) {
                      // The stream is a temporary, so the file is written and closed at the end of
                      // this statement, before the path is checked.
                      std::ofstream(f / "run.json") << "old";
                      return (f / "run.json").string();
                  },
                  ""},
        CheckCase{"Folder", [](const fs::path& f) { return f.string(); }, "Is a directory"},
        CheckCase{"MissingFolder", [](const fs::path& f) { return (f / "no" / "run.json").string(); },
                  "No such file or directory"},
        // /proc's folders look writable to root and take no new file.
        CheckCase{"FolderThatTakesNoFile", [](const fs::path&) { return std::string("/proc/run.json"); },
                  "Permission denied"},
        CheckCase{"Device", [](const fs::path&) { return std::string("/dev/null"); }, ""},
        CheckCase{"StandardOutput", [](const fs::path&) { return std::string("/dev/stdout"); }, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SafeWrite, AFileThatMayNotBeWrittenIsRefusedBeforehand)
{
    const std::string file = (folder / "run.json").string();
    std::ofstream(file) << "old";
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    testing_support::OpenToOthers(folder);
    // Anyone may now create and rename files in the folder, so a refusal can only come from the
    // file's own mode 0444. Replacing the file would be possible here, and the check has to refuse
    // nonetheless.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_UNPRIVILEGED([file] {
        std::string why;
        return !lab::CanWriteOutput(file, why) && why == "cannot write " + file + ": Permission denied";
    });
}

// ---- Two outputs to one place ----

struct SharedCase {
    // Two output paths and whether they lead to the same place. The paths are made in the test's
    // folder, since some cases need files or links there.
    const char* label;
    std::function<std::pair<std::string, std::string>(const fs::path& folder)> make;
    bool shared;
};

class SharedOutputs : public SafeWrite, public testing::WithParamInterface<SharedCase> {};

TEST_P(SharedOutputs, AreFoundHoweverTheyAreSpelt)
{
    const auto [a, b] = GetParam().make(folder);
    // The empty --chart stands for an option that was not given and must not be reported. On a
    // match the message names both options and spells the path as the later one does.
    const std::string found = lab::SharedOutput({{"--output", a}, {"--chart", ""}, {"--save", b}});
    EXPECT_EQ(found, GetParam().shared ? "--output and --save both write " + b : "") << a << " and " << b;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SharedOutputs,
    testing::Values(
        SharedCase{"SameNewName", [](const fs::path& f) { return std::pair{(f / "x").string(), (f / "x").string()}; },
                   true},
        SharedCase{"SpeltTwoWays",
                   [](const fs::path& f) { return std::pair{(f / "x").string(), (f / "." / "x").string()}; }, true},
        SharedCase{"LinkAndItsFileNotYetThere",
                   [](const fs::path& f) {
                       // The link points at a file that does not exist yet, so there is nothing to
                       // compare by identity; the link's target has to be followed by name.
                       fs::create_symlink("x", f / "link");
                       return std::pair{(f / "link").string(), (f / "x").string()};
                   },
                   true},
        SharedCase{"HardLinks",
                   [](const fs::path& f) {
                       std::ofstream(f / "x") << "old";
                       // Two different names for one file, with no link to follow. Comparing
                       // resolved paths would miss this; only the identity of the file shows it.
                       fs::create_hard_link(f / "x", f / "y");
                       return std::pair{(f / "x").string(), (f / "y").string()};
                   },
                   true},
        SharedCase{"StandardOutputTwoWays",
                   [](const fs::path&) { return std::pair{std::string("/dev/stdout"), std::string("/dev/fd/1")}; },
                   true},
        SharedCase{"TwoFiles",
                   [](const fs::path& f) { return std::pair{(f / "x").string(), (f / "y").string()}; }, false},
        SharedCase{"AFileAndOneNotYetThere",
                   [](const fs::path& f) {
                       // Only x exists, so one side has a file identity and the other has none;
                       // that must not be taken for a match.
                       std::ofstream(f / "x") << "old";
                       return std::pair{(f / "x").string(), (f / "y").string()};
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
