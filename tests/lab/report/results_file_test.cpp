// A saved run is read from a regular file only, without waiting on a pipe,
// and never beyond the largest size a saved run takes, even when the file
// grows while it is read.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "lab/report/results_file.h"
#include "lab/report/sample_results.h"

namespace {

namespace fs = std::filesystem;

class ResultsFile : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quorvex-results-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Path(const char* name) const { return (folder / name).string(); }

    fs::path folder;
};

TEST_F(ResultsFile, ASavedRunIsReadWhole)
{
    const lab::LabResults written = lab_test::FullResults();
    std::ofstream(Path("run.json")) << lab::ToJson(written);
    const lab::LoadedResults read = lab::ReadResultsFile(Path("run.json"));
    ASSERT_TRUE(read.ok()) << read.error;
    std::string why;
    EXPECT_TRUE(lab_test::SameResults(written, read.results, why)) << why;
}

TEST_F(ResultsFile, WhatIsNotARegularFileIsRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo(Path("fifo.json").c_str(), 0600), 0);
    fs::create_directory(Path("folder.json"));
    const struct {
        std::string path, error;
    } cases[] = {
        {Path("missing.json"), "No such file or directory"},
        {Path("folder.json"), "Is a directory"},
        {Path("fifo.json"), "not a regular file"},  // no writer: an open without O_NONBLOCK waits for ever
        {"/dev/zero", "not a regular file"},        // endless
        {"/dev/null", "not a regular file"},
    };
    for (const auto& c : cases) {
        auto reading = std::async(std::launch::async, [&c] { return lab::ReadResultsFile(c.path).error; });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // A writer lets the blocked open go on, so that the test ends.
            const int fd = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << c.path << " was waited on";
            reading.wait();
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        EXPECT_EQ(reading.get(), c.error) << c.path;
    }
}

TEST_F(ResultsFile, AFileLargerThanAnySavedRunIsNotRead)
{
    {
        // Sparse: it takes no room on the disk.
        std::ofstream(Path("huge.json")) << "{";
        fs::resize_file(Path("huge.json"), lab::kMaxResultsFileBytes + 1);
    }
    EXPECT_EQ(lab::ReadResultsFile(Path("huge.json")).error, "larger than 128 MiB, more than a saved run takes");
    // The limit holds while reading too: a file the system says is empty
    // (as files of /proc say) is read no further than the limit.
    ASSERT_EQ(fs::file_size("/proc/self/maps"), 0u);
    EXPECT_EQ(lab::ReadResultsFile("/proc/self/maps", nullptr, 100).error,
              "larger than 100 bytes, more than a saved run takes");
}

// --compare's file: read as any saved run, refused in the words of the
// reader after the file's name.
TEST_F(ResultsFile, ABaselineIsRefusedNamingItsFile)
{
    std::ofstream(Path("other.json")) << R"({"format": "something else"})";
    lab::LabResults base;
    base.width = 640;
    std::ofstream(Path("base.json")) << lab::ToJson(base);
    const struct {
        std::string path, error;
    } cases[] = {
        {Path("missing.json"), "cannot compare with " + Path("missing.json") + ": No such file or directory"},
        {Path("other.json"), "cannot compare with " + Path("other.json") + ": not a Quorvex benchmark file"},
        {"/dev/null", "cannot compare with /dev/null: not a regular file"},
        {Path("base.json"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lab::ReadBaseline(c.path).error, c.error) << c.path;
    EXPECT_EQ(lab::ReadBaseline(Path("base.json")).results.width, 640);
}

TEST_F(ResultsFile, ARaisedCancelStopsTheReading)
{
    std::ofstream(Path("run.json")) << lab::ToJson(lab_test::FullResults());
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(lab::ReadResultsFile(Path("run.json"), &cancel).error, "cancelled");
}

}  // namespace
