/*
 * Checks the recent file list: its order, its limit, what it refuses, and its way through the
 * settings file and back. The fixture names the settings and deletes their folder before each
 * test, so no entries are left over from an earlier one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/recent_file_list.h"
#include "framework/settings.h"
#include "tests/support/isolated_settings.h"

namespace {

std::vector<std::string> Entries(const CRecentFileList& list)
{
    std::vector<std::string> v;
    for (int i = 0; i < list.GetCount(); ++i)
        v.push_back(list[i].str());
    return v;
}

class RecentFileListTest : public testing::Test {
protected:
    void SetUp() override
    {
        framework::SetSettingsNames("Quorvex Tests", "Recent");
        std::filesystem::remove_all(testing_support::ConfigHome() + "/Quorvex Tests");
    }
    // Folder and file name repeat the two names given in SetUp and must change together with them.
    std::string SettingsFile() const { return testing_support::ConfigHome() + "/Quorvex Tests/Recent.conf"; }
};

}  // namespace

TEST_F(RecentFileListTest, NewestFirstNoDuplicatesAtMostFour)
{
    CRecentFileList list(4);
    // After five additions /a has dropped out and the list is /e, /d, /c, /b. Adding /c again
    // moves it to the front instead of pushing /b out.
    for (const char* f : {"/a", "/b", "/c", "/d", "/e", "/c"})
        list.Add(f);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/c", "/e", "/d", "/b"}));
    list.Remove(1);
    list.Remove(9);  // out of range: nothing
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/c", "/d", "/b"}));
}

TEST_F(RecentFileListTest, KeptAcrossRunsInTheUsersSettingsFolder)
{
    {
        // This list is gone before the next one reads, so the entries can come only from the file.
        CRecentFileList list(4);
        list.Add("/home/u/one.img");
        list.Add("/home/u/two words.img");
        list.WriteList();
    }
    EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
    CRecentFileList again(4);
    again.ReadList();
    EXPECT_EQ(Entries(again), (std::vector<std::string>{"/home/u/two words.img", "/home/u/one.img"}));
}

TEST_F(RecentFileListTest, BadSettingsGiveAShorterListAndNoComplaint)
{
    std::filesystem::create_directories(testing_support::ConfigHome() + "/Quorvex Tests");
    // File1 is not absolute, File3 is a broken value and File4 repeats File2, which leaves one
    // entry. The temporary stream closes at the end of the statement, so the text is on disk
    // before ReadList.
    std::ofstream(SettingsFile()) << "[Recent%20File%20List]\nFile1=relative/path\nFile2=/ok\nFile3=@Variant(garbage\n"
                                     "File4=/ok\n\x01\x02 not ini at all ===\n";
    CRecentFileList list(4);
    list.ReadList();
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/ok"}));
}

TEST_F(RecentFileListTest, NotAPathIsNeverAdded)
{
    CRecentFileList list(4);
    for (const char* f : {"", "relative", "/with\nnewline"})
        list.Add(f);
    list.Add(nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}
