// The lab window with the real lab and a learner's routine that goes wrong:
// Add Kernel of a library that crashes or hangs as it loads says so and
// leaves the window as it was; closing the window while a routine hangs in
// its own process ends that process.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/lab_bench.h"
#include "lab/host/hosted_kernel.h"
#include "lab/kernels/kernel.h"
#include "lab/session/subject_code.h"
#include "lab/session/worker_process.h"
#include "lab/window/lab_window.h"
#include "tests/support/message_box_text.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Slurp(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// This process's routines' own processes still running: `--kernel-host FD
// PARENT` with this process as the parent, not a zombie.
int HostsLeft()
{
    int left = 0;
    DIR* proc = ::opendir("/proc");
    while (const dirent* e = proc ? ::readdir(proc) : nullptr) {
        const std::string dir = std::string("/proc/") + e->d_name;
        const std::string cmdline = Slurp(dir + "/cmdline");
        const std::string parent = std::string("--kernel-host") + '\0' + "3" + '\0' + std::to_string(::getpid()) + '\0';
        if (cmdline.find(parent) == std::string::npos)
            continue;
        const std::string stat = Slurp(dir + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z')
            ++left;
    }
    if (proc)
        ::closedir(proc);
    return left;
}

QStringList Subjects(lab::LabWindow& w)
{
    QStringList names;
    for (QCheckBox* b : w.findChildren<QCheckBox*>())
        if (b->property("subject").isValid())
            names << b->text();
    return names;
}

class LabWindowKernel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program is the routine's host and a run's worker; this test
        // program is neither.
        lab::SetKernelHostProgram(QUORVEX_PROGRAM);
        lab::SetLabWorkerProgram(QUORVEX_PROGRAM);
        ::setenv("QUORVEX_KERNEL_LIMIT_MS", "300", 1);
    }
    void TearDown() override
    {
        ::unsetenv("QUORVEX_KERNEL_LIMIT_MS");
        EXPECT_EQ(HostsLeft(), 0) << "every routine's process is ended";
    }
};

TEST_F(LabWindowKernel, ALibraryThatCrashesOrHangsAsItLoadsIsNotAddedAndTheWindowStays)
{
    const struct {
        const char* library;
        const char* says;
    } cases[] = {{"constructor-crashes.so", "crashed: SIGSEGV while loading the library"},
                 {"constructor-exits.so", "crashed: exited with status 0 while loading the library"},
                 {"constructor-hangs.so", "hung: did not finish within 300 ms while loading the library"}};
    lab::LabWindow window(QuorvexLabEngine());
    window.show();
    const QStringList before = Subjects(window);
    ASSERT_FALSE(before.isEmpty());
    for (const auto& c : cases) {
        const QString library = QStringLiteral(CONSTRUCTOR_LIBRARY_FOLDER "/") + QString::fromLatin1(c.library);
        const auto start = Clock::now();
        EXPECT_FALSE(window.AddKernel(library, {})) << c.library;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << c.library << ": the wait is bounded";
        EXPECT_EQ(testing_support::TextOfMessageBoxAndClose(window),
                  QStringLiteral("Cannot use %1: %2.").arg(library, QString::fromLatin1(c.says)));
        EXPECT_EQ(Subjects(window), before) << c.library;
        EXPECT_TRUE(window.Request().userKernels.empty()) << c.library;
    }
    // A right one is added all the same.
    ASSERT_TRUE(window.AddKernel(QStringLiteral(EXAMPLE_KERNEL_PATH), {}));
    EXPECT_TRUE(Subjects(window).contains(QStringLiteral("saturating_add")));
}

TEST_F(LabWindowKernel, ClosingTheWindowWhileARoutineHangsEndsItsProcess)
{
    // Long enough that only the closing can end the wait.
    ::setenv("QUORVEX_KERNEL_LIMIT_MS", "60000", 1);
    lab::LabOptions options;
    options.kernels = {"copy", "hanging_add"};
    options.rounds = 3;
    options.processes = 1;  // the routine's process a child of this one, to be counted
    options.userKernels = {std::string(FAULTY_KERNELS_PATH) + ":hanging_add"};
    {
        lab::LabWindow window(QuorvexLabEngine(), options);
        window.show();
        window.Run();
        // Its check hangs in its own process.
        ASSERT_TRUE(QTest::qWaitFor([] { return HostsLeft() == 1; }, 10000));
        QTest::qWait(200);
        ASSERT_TRUE(window.Measuring());
        const auto start = Clock::now();
        window.close();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "closing does not wait out the limit";
        EXPECT_FALSE(window.Measuring());
        EXPECT_EQ(HostsLeft(), 0);
    }
}

// The threaded row shows the code of the builtin its run ran, as the results
// name it, not of one chosen again.
TEST_F(LabWindowKernel, TheThreadedRowShowsTheBuiltinItsRunRan)
{
    lab::LabOptions options;
    options.kernels = {"threaded"};
    options.rounds = 1;
    options.inputs = {"random"};
    lab::LabWindow window(QuorvexLabEngine(), options);
    window.show();
    window.Run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Shown() && !window.Measuring(); }, 30000));
    ASSERT_EQ(window.Shown()->kernels.size(), 1u);
    const std::string ran = window.Shown()->kernels[0].routine;
    const std::optional<lab::Kernel> builtin = lab::BuiltinKernel(ran);
    ASSERT_TRUE(builtin && builtin->fn) << ran;
    auto* table = window.findChild<QTableView*>(QStringLiteral("results"));
    ASSERT_TRUE(table);
    table->setCurrentIndex(table->model()->index(0, 0));
    QLabel* header = nullptr;
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->accessibleName() == QStringLiteral("Hot loop"))
            header = label;
    ASSERT_TRUE(header);
    const std::string symbol = lab::CodeAt(reinterpret_cast<const void*>(builtin->fn)).symbol;
    ASSERT_FALSE(symbol.empty());
    EXPECT_TRUE(header->text().startsWith(QString::fromStdString("threaded: " + symbol + ", ")))
        << header->text().toStdString();
}

}  // namespace
