// The size sweep through the lab's engine, in this process: the subjects and
// the inputs it takes, and what it leaves out and why.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/benchmark.h"
#include "app/lab_bench.h"
#include "core/quorvex_doc.h"
#include "lab/inputs/pictures.h"
#include "lab/kernels/kernel.h"
#include "lab/session/session.h"
#include "res/resource.h"

namespace {

// A document whose Run Asm is right on planes of its own size, and on
// smaller ones too unless the whole first row saturates: right on every
// input at 1024 x 1024, wrong on "full" at the sweep's small sides.
class CWrongWhenSmallAndFullDoc : public CQuorvexDoc {
    DECLARE_DYNCREATE(CWrongWhenSmallAndFullDoc)
protected:
    void OnRunAsmSmallFull()
    {
        m_timer.Start();
        bool all = true;
        for (int i = 0; i < m_nSize; ++i) {
            const int sum = m_pSrc1[i] + m_pSrc2[i];
            m_pDest[i] = static_cast<BYTE>(std::min(255, sum));
            all = all && (i >= m_nWidth || sum > 255);
        }
        if (all && m_nSize < 1024 * 1024)
            m_pDest[0] = 0;
        m_timer.Stop();
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CWrongWhenSmallAndFullDoc, CQuorvexDoc)

const AFX_MSGMAP* CWrongWhenSmallAndFullDoc::GetThisMessageMap()
{
    return msgmap::Table<CWrongWhenSmallAndFullDoc, CQuorvexDoc>({
        msgmap::Command(ID_RUN_ASM, &CWrongWhenSmallAndFullDoc::OnRunAsmSmallFull),
    });
}

using Point = std::tuple<std::string, std::string, int>;  // kernel, input, side

std::set<Point> Points(const lab::LabResults& r)
{
    std::set<Point> points;
    for (const lab::SweepPoint& p : r.sweep)
        points.insert({p.kernel, p.input, p.side});
    return points;
}

bool Said(const lab::LabResults& r, const std::string& words)
{
    return std::any_of(r.warnings.begin(), r.warnings.end(),
                       [&](const std::string& w) { return w.find(words) != std::string::npos; });
}

// A short sweep measured here, in this process.
LabOptions Sweep(std::vector<int> sizes, std::vector<std::string> inputs, std::vector<std::string> kernels)
{
    LabOptions o;
    o.processes = 1;
    o.rounds = 3;
    o.seed = 11;
    o.sweep = true;
    o.sizes = std::move(sizes);
    o.inputs = std::move(inputs);
    o.kernels = std::move(kernels);
    return o;
}

bool Available(const char* name)
{
    for (const lab::Kernel& k : lab::BuiltinKernels())
        if (k.name == name)
            return k.fn != nullptr;
    return false;
}

TEST(SizeSweep, TimesEachKernelAskedOnEachInputAtEachSizeAndNothingElse)
{
    if (!Available("avx2"))
        GTEST_SKIP() << "this processor has no AVX2";
    const std::optional<lab::LabResults> r =
        QuorvexLabEngine().measure(Sweep({16, 64}, {"patterns", "random"}, {"avx2", "copy"}), lab::RunControl{});
    ASSERT_TRUE(r);
    std::set<Point> expected;
    for (const char* kernel : {"avx2", "copy"})
        for (const char* input : {"patterns", "random"})
            for (const int side : {16, 64})
                expected.insert({kernel, input, side});
    EXPECT_EQ(Points(*r), expected);
    ASSERT_EQ(r->sweep.size(), expected.size()) << "each point once";
    for (const lab::SweepPoint& p : r->sweep) {
        EXPECT_EQ(p.bytes, (p.kernel == "copy" ? 2.0 : 3.0) * p.side * p.side) << p.kernel;
        EXPECT_GT(p.summary.median, 0) << p.kernel;
    }
}

// Every subject the run timed runs at any size: the four commands on
// planes of the program's of each size, the builtins, the threads, the copies.
TEST(SizeSweep, WithoutKernelsTakesEverySubjectThatWasTimed)
{
    const std::optional<lab::LabResults> r = QuorvexLabEngine().measure(Sweep({16}, {"zeros"}, {}), lab::RunControl{});
    ASSERT_TRUE(r);
    std::set<std::string> timed, swept;
    for (const lab::KernelResult& k : r->kernels)
        if (k.status == lab::KernelResult::Status::correct)
            timed.insert(k.name);
    for (const lab::SweepPoint& p : r->sweep) {
        swept.insert(p.kernel);
        EXPECT_EQ(p.input, "zeros");
    }
    EXPECT_EQ(swept, timed);
    for (const char* command : {"Run Basic", "Run Optimise", "Run Asm", "Run MMX", "threaded", "copy-threads"})
        EXPECT_TRUE(swept.count(command)) << command;
}

// A kernel wrong on an input at a size is not swept on it there, and the
// warning says so; on the other input it is.
TEST(SizeSweep, AKernelWrongOnAnInputIsNotSweptOnIt)
{
    const std::optional<lab::LabResults> r = MeasureLab(Sweep({16}, {"random", "full"}, {"run-asm", "copy"}),
                                                        RUNTIME_CLASS(CWrongWhenSmallAndFullDoc), lab::RunControl{});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->kernels.front().status, lab::KernelResult::Status::correct) << "right at the program's own size";
    EXPECT_EQ(Points(*r), (std::set<Point>{{"Run Asm", "random", 16}, {"copy", "random", 16}, {"copy", "full", 16}}));
    EXPECT_TRUE(Said(*r, "the sweep leaves out Run Asm on full: it is WRONG at 16x16: pixel 0 of 256")) << ::testing::PrintToString(r->warnings);
}

// A program whose planes have one size has its commands left out, with the reason.
TEST(SizeSweep, CommandsOfAProgramWithPlanesOfOneSizeAreLeftOutWithTheReason)
{
    lab::ProgramCommands commands = BenchCommands(RUNTIME_CLASS(CQuorvexDoc));
    commands.makePlanesOfSize = {};
    const std::optional<lab::LabResults> r =
        lab::MeasureLab(Sweep({16}, {"random"}, {"run-mmx", "copy"}), commands, lab::RunControl{});
    ASSERT_TRUE(r);
    EXPECT_EQ(Points(*r), (std::set<Point>{{"copy", "random", 16}}));
    EXPECT_TRUE(Said(*r, "the sweep leaves out Run MMX: the program runs its commands on planes of one size only"))
        << ::testing::PrintToString(r->warnings);
}

// Two pictures are scaled to each side, as to the program's planes.
TEST(SizeSweep, ThePicturesAreScaledToEachSize)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "quorvex-sweep-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    std::vector<std::uint8_t> gray(40 * 30);
    for (std::size_t i = 0; i < gray.size(); ++i)
        gray[i] = static_cast<std::uint8_t>(i * 7);
    LabOptions o = Sweep({16, 32}, {"images"}, {"Run Basic", "copy"});
    for (const char* name : {"a.pgm", "b.pgm"}) {
        std::string why;
        ASSERT_TRUE(lab::WritePicture((folder / name).string(), gray.data(), 40, 30, why)) << why;
        o.images.push_back((folder / name).string());
    }
    const std::optional<lab::LabResults> r = QuorvexLabEngine().measure(o, lab::RunControl{});
    fs::remove_all(folder);
    ASSERT_TRUE(r);
    EXPECT_EQ(Points(*r), (std::set<Point>{{"Run Basic", "images", 16}, {"Run Basic", "images", 32},
                                           {"copy", "images", 16}, {"copy", "images", 32}}))
        << ::testing::PrintToString(r->warnings);
}

}  // namespace
