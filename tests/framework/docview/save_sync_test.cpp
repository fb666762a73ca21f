// What a save asks of the disk, in order: the new contents are synced before
// the rename puts them in place, and the folder after it, so that a crash
// leaves the old file or the new one, never an empty one or none. The test
// program's own fsync and rename record the calls the framework makes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "framework/docview/document.h"
#include "framework/objects/archive.h"
#include "framework/platform/message_box.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string>* g_calls = nullptr;  // recording while set

std::string NameOf(int fd)
{
    const fs::path link = "/proc/self/fd/" + std::to_string(fd);
    std::error_code ec;
    const fs::path name = fs::read_symlink(link, ec);
    return ec ? "?" : name.string();
}

bool IsUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

class EmptyFormDocument : public CDocument {
public:
    void Serialize(CArchive&) override {}
};

}  // namespace

extern "C" int fsync(int fd)
{
    if (g_calls)
        g_calls->push_back("fsync " + NameOf(fd));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    if (g_calls)
        g_calls->push_back(std::string("rename ") + from + " -> " + to);
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

namespace {

class SaveSync : public testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "quorvex-sync-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        previous = framework::SetMessageBoxPresenter([](const std::string&, UINT) { return IDYES; });
    }
    void TearDown() override
    {
        g_calls = nullptr;
        framework::SetMessageBoxPresenter(previous);
        fs::remove_all(dir);
    }
    // The calls one save makes.
    std::vector<std::string> Save(const fs::path& file)
    {
        std::vector<std::string> calls;
        EmptyFormDocument doc;
        g_calls = &calls;
        const BOOL saved = doc.DoSave(file.c_str());
        g_calls = nullptr;
        EXPECT_TRUE(saved);
        return calls;
    }
    fs::path dir;
    framework::MessageBoxPresenter previous;
};

}  // namespace

TEST_F(SaveSync, TheContentsAreSyncedThenRenamedIntoPlaceThenTheFolderIsSynced)
{
    // A short name, and the longest the folder takes, of three-byte characters.
    std::string longName;
    while (longName.size() + 3 <= 255)
        longName += "\xe2\x82\xac";  // the euro sign
    for (const std::string& name : {std::string("doc.img"), longName}) {
        SCOPED_TRACE(name.size());
        const fs::path file = dir / name;
        const std::vector<std::string> calls = Save(file);
        ASSERT_EQ(calls.size(), 3u) << testing::PrintToString(calls);
        const std::string temporary = calls[0].substr(std::string("fsync ").size());
        EXPECT_EQ(calls[0], "fsync " + temporary);
        EXPECT_EQ(fs::path(temporary).parent_path(), dir);
        EXPECT_EQ(calls[1], "rename " + temporary + " -> " + file.string());
        EXPECT_EQ(calls[2], "fsync " + dir.string());
        // Where names must be UTF-8 the temporary name must be too.
        const std::string base = fs::path(temporary).filename().string();
        EXPECT_LE(base.size(), 255u);
        EXPECT_TRUE(IsUtf8(base)) << base;
    }
}
