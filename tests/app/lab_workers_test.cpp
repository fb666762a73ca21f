// `quorvex --bench --processes N` on the program's own documents: the rounds
// spread over worker processes of this program, each with the same planes,
// a learner's routine among the subjects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/lab_bench.h"
#include "lab/report/json.h"

namespace {

namespace fs = std::filesystem;

// Goes through the command's own entry point and reads its JSON back, so the sharing out of
// rounds, the merging of the workers' results and the written format are checked in one pass.
TEST(LabWorkers, EveryWorkerTimesEverySubjectOnTheSamePlanes)
{
    std::string pattern = (fs::temp_directory_path() / "quorvex-lab-workers-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the folder's path is taken from it only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;

    LabOptions o;
    o.processes = 3;
    // Six rounds over three processes give each worker two, the figure checked in every WorkerRun.
    o.rounds = 6;
    o.seed = 5;
    o.samples = true;
    o.kernels = {"run-mmx", "avx2", "threaded", "saturating_add"};
    o.userKernels = {EXAMPLE_KERNEL_PATH};
    o.inputs = {"patterns", "random"};
    o.format = LabOptions::Format::json;
    o.output = (folder / "run.json").string();
    testing::internal::CaptureStderr();
    const int status = RunLabBench(o);
    // Capturing ends before the status is asserted, so a failed run shows its own error text.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << err;

    std::stringstream text;
    text << std::ifstream(folder / "run.json").rdbuf();
    const lab::LoadedResults loaded = lab::FromJson(text.str());
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    const lab::LabResults& r = loaded.results;
    ASSERT_EQ(r.workers.size(), 3u);
    for (const lab::WorkerRun& w : r.workers) {
        EXPECT_TRUE(w.ok) << w.failure;
        EXPECT_EQ(w.rounds, 2);
        EXPECT_GT(w.clockMHzBefore, 0);
    }
    EXPECT_EQ(r.rounds, 6);
    EXPECT_EQ(r.seed, 5u);
    ASSERT_EQ(r.inputs.size(), 2u);
    // Inputs keep the order asked for, so index 1 is random, the one whose description has to name
    // the seed.
    EXPECT_NE(r.inputs[1].description.find("seed 5"), std::string::npos) << r.inputs[1].description;
    ASSERT_EQ(r.kernels.size(), 4u);
    for (const lab::KernelResult& k : r.kernels) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.status, lab::KernelResult::Status::correct) << k.detail;
        ASSERT_EQ(k.inputs.size(), 2u);
        for (const lab::InputTiming& t : k.inputs) {
            // One entry per worker: 2 + 2 + 2 makes the six samples expected below, for each
            // subject on each input.
            EXPECT_EQ(t.timing.processSamples, (std::vector<std::size_t>{2, 2, 2})) << t.input;
            EXPECT_EQ(t.timing.processMedians.size(), 3u);
            EXPECT_EQ(t.timing.samples.size(), 6u);
        }
    }
    // Rows follow the order of the request, which puts threaded at index 2.
    EXPECT_FALSE(r.kernels[2].routine.empty()) << "the threads ran the builtin the first worker chose";
    fs::remove_all(folder);
}

}  // namespace
