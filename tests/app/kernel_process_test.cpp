// A learner's routine that goes wrong at each stage (its library's
// constructor crashes, exits, hangs; the routine, right in its check, crashes
// or hangs while it is timed; it prints; it forks a child that sleeps), run
// through `quorvex --bench --kernel` as from a shell: one line names the
// routine and what happened, the rest of the run is reported, the status is
// the run's, the run ends soon, and no process of the routine is left.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The limits the routine's process is given in these runs: a hang is found
// in well under a second.
constexpr const char* kLimitMs = "400";
constexpr int kRounds = 60;

using testing_support::Finished;

// Runs the program with these arguments and environment, for at most a minute.
Finished RunQuorvex(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<std::string> words{QUORVEX_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    return testing_support::RunToEnd({words, env, "", testing_support::Output::read, std::chrono::seconds(60)});
}

std::string Slurp(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A process that is there and not a zombie (which only waits for its parent to reap it).
bool Alive(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return false;
    const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The routine's processes a run started and left behind: `--kernel-host FD
// PARENT` with that run as the parent.
std::vector<pid_t> HostsOf(pid_t parent)
{
    std::vector<pid_t> left;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return left;
    while (const dirent* e = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0)
            continue;
        std::string cmdline = Slurp(fs::path("/proc") / e->d_name / "cmdline");
        std::vector<std::string> words;
        std::stringstream split(cmdline);
        for (std::string w; std::getline(split, w, '\0');)
            words.push_back(w);
        if (words.size() == 4 && words[1] == "--kernel-host" && words[3] == std::to_string(parent) && Alive(pid))
            left.push_back(pid);
    }
    ::closedir(proc);
    return left;
}

struct Case {
    const char* label;
    std::string library;  // as --kernel takes it
    bool json;
    int status;
    const char* result;   // its status in the table and the JSON
    std::vector<std::string> details;  // what its line says, in order
};

class KernelProcess : public ::testing::TestWithParam<Case> {
protected:
    KernelProcess()
    {
        std::string tmpl = (fs::temp_directory_path() / "quorvex-kernel-XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            folder = tmpl;
    }
    ~KernelProcess() override
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

// Where each of the details is found in `line`, in order.
bool SaysInOrder(const std::string& line, const std::vector<std::string>& details)
{
    std::size_t at = 0;
    for (const std::string& d : details) {
        at = line.find(d, at);
        if (at == std::string::npos)
            return false;
        at += d.size();
    }
    return true;
}

// The lines that start so, each with the lines indented under it (a long
// line of the table goes on so).
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start)
{
    std::vector<std::string> lines;
    std::stringstream split(text);
    bool in = false;
    for (std::string line; std::getline(split, line);) {
        if (in && line.rfind("    ", 0) == 0) {
            lines.back() += " " + line.substr(4);
            continue;
        }
        in = line.rfind(start, 0) == 0;
        if (in)
            lines.push_back(line);
    }
    return lines;
}

TEST_P(KernelProcess, IsReportedAndTheRunGoesOnAndNothingIsLeft)
{
    const Case& c = GetParam();
    const fs::path childFile = folder / "child.pid";
    // Rounds enough for the routines that fail while timed to fail then, all
    // in one process: they count their calls, and fail past 100 whole images.
    // On two inputs 60 rounds are 120 timed calls even where a sample is one
    // run (a busy machine): the count no longer hangs on the sample's length.
    std::vector<std::string> args = {"--bench", "--repetitions", std::to_string(kRounds), "--processes", "1",
                                     "--kernels", "avx2", "--kernel", c.library};
    if (c.json)
        args.push_back("--json");
    const Finished run = RunQuorvex(args, {"PATH=/usr/bin:/bin", "HOME=" + folder.string(),
                                    std::string("QUORVEX_KERNEL_LIMIT_MS=") + kLimitMs,
                                    "QUORVEX_TEST_CHILD_FILE=" + childFile.string()});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_LT(run.seconds, 20) << "the run ends soon";
    const std::string name = "saturating_add";
    const std::string symbol = c.library.substr(c.library.rfind(':') == std::string::npos ? c.library.size()
                                                                                          : c.library.rfind(':') + 1);
    const std::string kernel = symbol.empty() ? name : symbol;

    if (c.json) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << "standard output is the JSON alone:\n" << run.out;
        QJsonObject avx2, mine;
        for (const QJsonValue& k : doc.object()["kernels"].toArray()) {
            if (k["name"].toString() == "avx2")
                avx2 = k.toObject();
            if (k["name"].toString().toStdString() == kernel)
                mine = k.toObject();
        }
        EXPECT_EQ(avx2["status"].toString(), "correct") << "the run went on";
        EXPECT_EQ(avx2["timing"].toObject()["summary"].toObject()["count"].toInt(), kRounds);
        EXPECT_EQ(mine["status"].toString().toStdString(), c.result);
        EXPECT_TRUE(SaysInOrder(mine["detail"].toString().toStdString(), c.details)) << mine["detail"].toString().toStdString();
        if (c.status != 0) {
            // The JSON stays one document: the line that names the routine goes to standard error.
            const std::vector<std::string> lines = LinesStartingWith(run.err, "quorvex: " + kernel + " ");
            ASSERT_EQ(lines.size(), 1u) << run.err;
            EXPECT_TRUE(SaysInOrder(lines[0], c.details)) << lines[0];
        }
        if (std::string(c.label).find("WhileTimed") != std::string::npos) {
            EXPECT_GT(mine["timing"].toObject()["summary"].toObject()["count"].toInt(), 0)
                << "the samples it gave are kept";
        }
    } else {
        EXPECT_EQ(LinesStartingWith(run.out, "  avx2 ").size() + LinesStartingWith(run.out, "* avx2 ").size(), 2u)
            << "its row in the table and on the inputs:\n"
            << run.out;
        const std::vector<std::string> rows = LinesStartingWith(run.out, "  " + kernel + " ");
        ASSERT_FALSE(rows.empty()) << run.out;
        EXPECT_NE(rows[0].find(c.result), std::string::npos) << rows[0];
        if (c.status != 0) {
            const std::vector<std::string> lines = LinesStartingWith(run.out, kernel + ": ");
            ASSERT_EQ(lines.size(), 1u) << run.out;
            EXPECT_TRUE(SaysInOrder(lines[0], c.details)) << lines[0];
        }
        EXPECT_EQ(run.out.find("from the constructor"), std::string::npos) << "what it printed is kept apart";
        EXPECT_EQ(run.out.find("adding "), std::string::npos) << "what it printed is kept apart";
    }
    EXPECT_EQ(HostsOf(run.pid), std::vector<pid_t>{}) << "its process is ended";
    if (fs::exists(childFile)) {
        const pid_t child = static_cast<pid_t>(std::atoi(Slurp(childFile).c_str()));
        ASSERT_GT(child, 0);
        // Killed with its group when the run ended; its reaping by init may take a moment.
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (Alive(child) && Clock::now() < until)
            ::usleep(10000);
        EXPECT_FALSE(Alive(child)) << "the child it forked is ended too";
    }
    EXPECT_EQ(fs::exists(childFile), std::string(c.label).find("Forks") != std::string::npos);
}

// A routine's own process never starts another: a program named as the host
// that is not one would otherwise start copies of itself without end.
TEST_F(KernelProcess, ARoutinesOwnProcessStartsNoOther)
{
    const Finished run = RunQuorvex({"--bench", "--repetitions", "3", "--kernels", "avx2", "--kernel", EXAMPLE_KERNEL_PATH},
                                    {"PATH=/usr/bin:/bin", "HOME=" + folder.string(), "QUORVEX_KERNEL_HOST=1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("saturating_add: could not start its process: this is a routine's own process"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(HostsOf(run.pid), std::vector<pid_t>{});
}

// A learner's routine runs at any size in its process: the sweep shares it
// planes of each size, on each input, as it does the lab's own routines.
TEST_F(KernelProcess, ALearnersRoutineIsSweptOnPlanesOfEachSizeOnEachInput)
{
    const Finished run = RunQuorvex({"--bench", "--repetitions", "3", "--processes", "1", "--sweep", "--sizes", "16,64",
                                     "--inputs", "patterns,random", "--kernels", "copy", "--kernel",
                                     EXAMPLE_KERNEL_PATH, "--json"},
                                    {"PATH=/usr/bin:/bin", "HOME=" + folder.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    std::set<std::string> points;
    for (const QJsonValue p : doc.object()["sweep"].toArray())
        points.insert(p["kernel"].toString().toStdString() + " on " + p["input"].toString().toStdString() + " at " +
                      std::to_string(p["side"].toInt()));
    std::set<std::string> expected;
    for (const char* kernel : {"saturating_add", "copy"})
        for (const char* input : {"patterns", "random"})
            for (const char* side : {"16", "64"})
                expected.insert(std::string(kernel) + " on " + input + " at " + side);
    EXPECT_EQ(points, expected) << run.out;
    EXPECT_EQ(HostsOf(run.pid), std::vector<pid_t>{});
}

std::string Constructor(const char* what)
{
    return std::string(CONSTRUCTOR_LIBRARY_FOLDER) + "/constructor-" + what + ".so";
}

std::vector<Case> Cases()
{
    const std::string faulty = FAULTY_KERNELS_PATH;
    const std::string limit = std::string("did not finish within ") + kLimitMs + " ms";
    const std::vector<Case> each = {
        {"ConstructorCrashes", Constructor("crashes"), false, 1, "crashed", {"SIGSEGV while loading the library"}},
        {"ConstructorExits", Constructor("exits"), false, 1, "crashed", {"exited with status 0 while loading the library"}},
        {"ConstructorHangs", Constructor("hangs"), false, 1, "hung", {limit + " while loading the library"}},
        {"CrashesInItsCheck", faulty + ":crashing_add", false, 1, "crashed", {"SIGSEGV"}},
        {"CrashesWhileTimed", faulty + ":crashes_while_timed", false, 1, "crashed",
         {"SIGSEGV while timed on ", ", after ", " samples"}},
        {"HangsWhileTimed", faulty + ":hangs_while_timed", false, 1, "hung",
         {"did not finish within ", " ms while timed on ", ", after ", " samples"}},
        {"Prints", Constructor("prints"), false, 0, "correct", {""}},
        {"Forks", FORKING_KERNEL_PATH, false, 0, "correct", {""}},
    };
    std::vector<Case> cases;
    for (const bool json : {false, true})
        for (Case c : each) {
            c.json = json;
            cases.push_back(c);
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stages, KernelProcess, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.label) + (info.param.json ? "Json" : "Table");
});

}  // namespace
