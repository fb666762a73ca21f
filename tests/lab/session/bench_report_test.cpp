// A run of the lab on a program of the test's own: two commands on small
// planes, one right and one that wraps, so that the lab is seen to need
// nothing of the real program; and a run that is stopped before it is
// measured, which is said and fails rather than being reported.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lab/report/json.h"
#include "lab/session/bench_report.h"
#include "lab/session/session.h"
#include "lab/session/subject_names.h"

namespace {

constexpr int kSide = 64;

// Command 0 is the saturated sum, command 1 the sum that wraps.
class TestPlanes final : public lab::CommandPlanes {
public:
    int Width() const override { return kSide; }
    int Height() const override { return kSide; }
    void SetSources(const std::uint8_t* a, const std::uint8_t* b) override
    {
        m_a.assign(a, a + kSide * kSide);
        m_b.assign(b, b + kSide * kSide);
    }
    void ClearResult() override { std::fill(m_dest.begin(), m_dest.end(), 0); }
    bool Run(std::size_t index) override
    {
        for (std::size_t i = 0; i < m_dest.size(); ++i) {
            const int sum = m_a[i] + m_b[i];
            m_dest[i] = static_cast<std::uint8_t>(index == 0 ? std::min(255, sum) : sum);
        }
        return index < 2;
    }
    double Elapsed() const override { return 1e-3; }
    const std::uint8_t* Result() const override { return m_dest.data(); }
    bool SelfCheck(std::size_t index) override { return index == 0; }

private:
    std::vector<std::uint8_t> m_a, m_b, m_dest = std::vector<std::uint8_t>(kSide * kSide);
};

lab::ProgramCommands TestProgram()
{
    lab::ProgramCommands program;
    program.commands = {{lab::kBasicName, "the test's sum", {}}, {"Run Wrap", "a sum that wraps", {}}};
    program.makePlanes = [] { return std::make_unique<TestPlanes>(); };
    return program;
}

TEST(LabSession, TimesAProgramsCommandsBesideTheLabsOwn)
{
    lab::LabOptions o;
    o.kernels = {"Run Basic", "run-wrap", "sse2"};
    o.rounds = 3;
    o.inputs = {"random"};
    const std::optional<lab::LabResults> r = lab::MeasureLab(o, TestProgram(), lab::RunControl{});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->width, kSide) << "the program's planes";
    ASSERT_EQ(r->kernels.size(), 3u);
    const lab::KernelResult& basic = r->kernels[0];
    EXPECT_EQ(basic.status, lab::KernelResult::Status::correct);
    EXPECT_EQ(basic.timing.samples, std::vector<double>(3, 1e-3)) << "timed by the program's own stopwatch";
    ASSERT_TRUE(r->kernels[2].vsBasic) << "set against the program's Run Basic";
    EXPECT_EQ(r->kernels[1].status, lab::KernelResult::Status::wrong);
    EXPECT_EQ(r->kernels[1].timing.summary.count, 0u);
}

TEST(LabSession, ARunStoppedBeforeItIsMeasuredIsSaidAndFails)
{
    lab::LabOptions o;
    o.kernels = {"copy"};
    o.rounds = 3;
    const std::atomic<bool> cancel{true};
    bool reported = false;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = lab::RunBench(
        o, TestProgram(), [&reported](const lab::LabResults&) {
            reported = true;
            return 0;
        }, &cancel);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "no report";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "quorvex: the run was stopped before it was measured: nothing to report\n");
    EXPECT_FALSE(reported);
}

// The builtin the threaded row ran is in its saved run; a run saved before
// that was written still reads, naming none.
TEST(LabSession, TheThreadedRowKeepsTheBuiltinItRan)
{
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("quorvex-session-" + std::to_string(::getpid()) + ".json");
    lab::LabOptions o;
    o.kernels = {"threaded"};
    o.rounds = 1;
    o.inputs = {"random"};
    o.threads = 2;
    o.format = lab::LabOptions::Format::json;
    o.output = file.string();
    ASSERT_EQ(lab::RunBench(o, TestProgram()), 0);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    fs::remove(file);
    const lab::LoadedResults saved = lab::FromJson(text.str());
    ASSERT_TRUE(saved.ok()) << saved.error;
    ASSERT_EQ(saved.results.kernels.size(), 1u);
    const lab::KernelResult& threaded = saved.results.kernels[0];
    ASSERT_NE(threaded.routine, "");
    EXPECT_EQ(threaded.title, threaded.routine + " over 2 threads");

    // Its line taken out: the field is not the object's last, so what is left is JSON.
    std::string older = text.str();
    const std::size_t line = older.rfind('\n', older.find("\"routine\":"));
    older.erase(line, older.find('\n', line + 1) - line);
    ASSERT_EQ(older.find("\"routine\""), std::string::npos);
    const lab::LoadedResults read = lab::FromJson(older);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.results.kernels[0].routine, "");
}

}  // namespace
