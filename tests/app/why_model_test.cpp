// `quorvex --bench --why` as from a shell, with the model of the loops
// missing, broken or stubborn in each way it can be (a stand-in program
// named by QUORVEX_LLVM_MCA): every kernel with a loop gives the one reason,
// every other figure is there, and the run waits for a hanging model once.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

class WhyModel : public testing::Test {
protected:
    WhyModel()
    {
        std::string tmpl = (fs::temp_directory_path() / "quorvex-why-XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            folder = tmpl;
    }
    ~WhyModel() override
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // A stand-in for the analyser: answers --version as LLVM 19 does (or as
    // `version` says), then runs `body` for the model itself.
    std::string StandIn(const std::string& name, const std::string& body,
                        const std::string& version = "Debian LLVM version 19.1.7\\n  Host CPU: znver4")
    {
        const fs::path path = folder / name;
        std::ofstream(path) << "#!/bin/sh\necho \"$1\" >> '" << (folder / (name + ".calls")).string()
                            << "'\ncat >/dev/null\nif [ \"$1\" = --version ]; then printf '" << version
                            << "\\n'; exit 0; fi\n"
                            << body << "\n";
        ::chmod(path.c_str(), 0700);
        return path.string();
    }
    // How often the stand-in was run for a model (and not its version).
    int ModelRuns(const std::string& name) const
    {
        std::ifstream calls(folder / (name + ".calls"));
        int runs = 0;
        for (std::string line; std::getline(calls, line);)
            runs += line == "--json";
        return runs;
    }
    // The run's kernels by name, from its JSON.
    QJsonObject Run(const std::string& model, testing_support::Finished* finished = nullptr)
    {
        std::vector<std::string> words = {QUORVEX_PROGRAM, "--bench",       "--why",   "--json", "--processes", "1",
                                          "--repetitions", "3",             "--inputs", "random", "--kernels",
                                          "run-mmx,avx2,copy"};
        const testing_support::Finished run = testing_support::RunToEnd(
            {words, {"PATH=/usr/bin:/bin", "HOME=" + folder.string(), "QUORVEX_LLVM_MCA=" + model}, "",
             testing_support::Output::read, std::chrono::seconds(60)});
        if (finished)
            *finished = run;
        EXPECT_EQ(run.status, 0) << run.err;
        QJsonObject kernels;
        for (const QJsonValue& k : QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object()["kernels"].toArray())
            kernels[k["name"].toString()] = k["why"];
        return kernels;
    }
    fs::path folder;
};

TEST_F(WhyModel, EachWayItFailsIsOneReasonAndTheOtherFiguresStand)
{
    const struct {
        const char* label;
        std::string program;  // empty: the body below, as a stand-in
        std::string body, version;
        std::string reason;   // what the reason says
        int modelRuns;        // once for an analyser that cannot be used, once a loop for one the loop is refused by
    } cases[] = {
        {"NotInstalled", (folder / "no-such-llvm-mca").string(), "", "", "no-such-llvm-mca", 0},
        {"Crashes", "", "kill -SEGV $$", "", "crashed", 1},
        {"OlderLlvm", "", "exit 0", "Debian LLVM version 14.0.6", "older than", 0},
        {"SaysNothingUseful", "", "echo 'not json'", "", "", 1},
        {"RejectsTheLoop", "", "echo 'error: invalid instruction mnemonic' >&2; exit 1", "", "invalid instruction", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string program =
            c.program.empty() ? StandIn(c.label, c.body, c.version.empty() ? "Debian LLVM version 19.1.7\\n  Host CPU: znver4"
                                                                          : c.version)
                              : c.program;
        const QJsonObject why = Run(program);
        const QString reason = why["Run MMX"]["no_prediction_why"].toString();
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_TRUE(reason.contains(QString::fromStdString(c.reason))) << reason.toStdString();
        EXPECT_EQ(why["avx2"]["no_prediction_why"].toString(), reason) << "one reason, for each loop";
        for (const char* kernel : {"Run MMX", "avx2"}) {
            const QJsonObject w = why[kernel].toObject();
            EXPECT_FALSE(w.contains("predicted_cycles_per_pixel")) << kernel;
            EXPECT_GT(w["cycles_per_pixel"].toDouble(), 0) << kernel;
            if (std::string(kernel) == "Run MMX")  // hand-written: its step is 8 in any build, a sanitizer's too
                EXPECT_GT(w["cycles_per_iteration"].toDouble(), 0) << kernel << ": the step is read without the model";
            EXPECT_GT(w["memory_cycles_per_pixel"].toDouble(), 0) << kernel;
            EXPECT_NE(w["verdict"].toString(), "none") << kernel;
            EXPECT_TRUE(w["words"].toString().contains(reason)) << w["words"].toString().toStdString();
        }
        EXPECT_EQ(ModelRuns(c.label), c.modelRuns);
    }
}

// A model that never answers is waited for once, to its limit, and that
// reason given to every loop after it.
TEST_F(WhyModel, OneThatHangsIsWaitedForOnce)
{
    testing_support::Finished run;
    const QJsonObject why = Run(StandIn("hangs", "exec sleep 60"), &run);
    const QString reason = why["Run MMX"]["no_prediction_why"].toString();
    EXPECT_TRUE(reason.contains("did not finish within")) << reason.toStdString();
    EXPECT_EQ(why["avx2"]["no_prediction_why"].toString(), reason);
    EXPECT_EQ(ModelRuns("hangs"), 1) << "not a wait a kernel";
}

}  // namespace
