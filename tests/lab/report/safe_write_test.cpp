// A report file is written whole or not at all.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lab/report/safe_write.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Drives one function, which writes a text to a path and gives a reason when it fails, through a
// plain write, a replacement, a folder without write permission, an absent folder and a write cut
// short. Besides the result and the reason, the tests look at the disk: what the target holds and,
// by listing the folder, whether something else was left beside it. Each test has its own
// temporary folder, so a listing shows only what that test made.
class SafeWrite : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quorvex-safe-write-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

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
    const std::string text(100000, 'x');
    ASSERT_TRUE(lab::WriteFileSafely(file, text, why)) << why;
    EXPECT_EQ(Read(file), text);
    EXPECT_EQ(Names(), std::vector<std::string>{"run.json"}) << "no temporary file is left";
    // Readable as any file the user writes, not the temporary file's 0600.
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // umask tells the old mask only by setting a new one, so the lambda sets 0 and puts the old
    // value straight back. With a mask of 022 the expected mode is 0666 & ~022 = 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~[] { const mode_t m = umask(0); umask(m); return m; }());
}

TEST_F(SafeWrite, AFolderThatCannotBeWrittenLeavesNothingAndSaysWhy)
{
    const std::string locked = (folder / "locked").string();
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    testing_support::OpenToOthers(folder);
    // The superuser is not held back by a folder's mode of 0555, so the write has to be tried
    // without that privilege.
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
        // Passing the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write return EFBIG, whose text is looked for below.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes against a text of 1 MiB lets the write begin but not finish. The hard limit
        // drops too, and an ordinary process cannot raise it again, so this must stay in the
        // child.
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
        std::string why;
        const bool written = lab::WriteFileSafely(file, std::string(1 << 20, 'y'), why);
        return !written && why.find("File too large") != std::string::npos;
    });
    ASSERT_TRUE(outcome.ran) << outcome.why;
    EXPECT_TRUE(outcome.passed);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"run.json"}) << "no temporary file is left";
}

}  // namespace
