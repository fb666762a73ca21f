// A run's files as the lab window reads and writes them: saved with its
// samples whatever the results say, read back and compared the right way
// round, and the table's format told by the name's extension.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lab/report/json.h"
#include "lab/report/run_files.h"
#include "lab/report/sample_results.h"
#include "lab/report/text_formats.h"

namespace {

namespace fs = std::filesystem;

// Takes runs through the disk and back: results built in memory are written to a temporary folder,
// then read again and held against the originals or against the text the formatting functions give
// for them. The fixture gives each test a folder of its own, made before the body and removed
// after it, with helpers that turn a bare name into a path there and a file into a string. The
// check of extensions touches no files and so stands outside the fixture.
class RunFiles : public testing::Test {
protected:
    // mkdtemp overwrites the Xs in the buffer it is given, so the pattern must be a writable
    // string, and folder is taken from it only afterwards. A fatal failure here keeps the test
    // body from running.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quorvex-run-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Path(const char* name) const { return (folder / name).string(); }
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
};

TEST(TableFormat, IsToldByTheExtensionOfTheFilesNameInAnyCase)
{
    using lab::TableFormat;
    // Only the last extension of the last path component counts: runs.csv/table has none, and
    // table.csv.bak ends in .bak.
    const struct {
        const char* path;
        std::optional<TableFormat> format;
    } cases[] = {
        {"table.csv", TableFormat::csv},         {"out/TABLE.CSV", TableFormat::csv},
        {"table.md", TableFormat::markdown},     {"table.Markdown", TableFormat::markdown},
        {"table.gif", std::nullopt},             {"table", std::nullopt},
        {"runs.csv/table", std::nullopt},        {"table.csv.bak", std::nullopt},
        {"table.", std::nullopt},                {"/tmp/a.md/b.csv", TableFormat::csv},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lab::TableFormatOf(c.path), c.format) << c.path;
}

TEST_F(RunFiles, ARunIsSavedWithItsSamplesAndItsTableAsAsked)
{
    lab::LabResults r = lab_sample::FullResults();
    r.samplesIncluded = false;
    std::string why;
    ASSERT_TRUE(lab::WriteRunFile(r, Path("run.json"), why)) << why;
    const lab::LoadedResults saved = lab::FromJson(ReadAll(Path("run.json")));
    ASSERT_TRUE(saved.ok()) << saved.error;
    r.samplesIncluded = true;  // a baseline needs them
    EXPECT_TRUE(lab_sample::SameResults(saved.results, r, why)) << why;

    ASSERT_TRUE(lab::WriteTableFile(r, lab::TableFormat::csv, Path("table.csv"), why)) << why;
    EXPECT_EQ(ReadAll(Path("table.csv")), lab::FormatCsv(r));
    ASSERT_TRUE(lab::WriteTableFile(r, lab::TableFormat::markdown, Path("table.md"), why)) << why;
    EXPECT_EQ(ReadAll(Path("table.md")), lab::FormatMarkdown(r));
    EXPECT_FALSE(lab::WriteTableFile(r, lab::TableFormat::csv, Path("missing/table.csv"), why));
    EXPECT_NE(why.find("missing/table.csv"), std::string::npos) << why;
}

// Opened, the run read is compared with the baseline given; read as the
// baseline, the run given is compared with it. The baseline here took twice
// as long, so the two ways round give opposite verdicts.
TEST_F(RunFiles, ARunReadIsComparedTheWayRoundItIsRead)
{
    const lab::LabResults now = lab_sample::FullResults();
    lab::LabResults slower = now;
    // Only the samples are doubled. The stored summaries keep their old values, so a difference
    // between the two comparisons has to come from the samples.
    for (lab::KernelResult& k : slower.kernels)
        for (double& s : k.timing.samples)
            s *= 2;
    std::string why;
    ASSERT_TRUE(lab::WriteRunFile(slower, Path("slower.json"), why)) << why;
    const struct {
        lab::ReadAs as;
        lab::Comparison expected;
    } cases[] = {
        {lab::ReadAs::run, lab::Compare(slower, now)},
        {lab::ReadAs::baseline, lab::Compare(now, slower)},
    };
    // Without this the loop could pass with the two runs swapped, as both expected texts would be
    // the same.
    ASSERT_NE(lab::FormatComparison(cases[0].expected), lab::FormatComparison(cases[1].expected));
    for (const auto& c : cases) {
        const lab::ReadRun read = lab::ReadRunFile(Path("slower.json"), c.as, &now);
        ASSERT_TRUE(read.read) << read.error;
        EXPECT_EQ(read.read->kernels[0].timing.samples, slower.kernels[0].timing.samples);
        ASSERT_TRUE(read.comparison);
        EXPECT_EQ(lab::FormatComparison(*read.comparison), lab::FormatComparison(c.expected));
    }
    EXPECT_FALSE(lab::ReadRunFile(Path("slower.json"), lab::ReadAs::run, nullptr).comparison) << "nothing to compare with";

    // A baseline is given here, yet a file that cannot be read yields neither a run nor a
    // comparison, just the system's words for the error.
    const lab::ReadRun missing = lab::ReadRunFile(Path("missing.json"), lab::ReadAs::run, &now);
    EXPECT_EQ(missing.error, "No such file or directory");
    EXPECT_FALSE(missing.read);
    EXPECT_FALSE(missing.comparison);
}

}  // namespace
