#include <gtest/gtest.h>

#include <QSettings>
#include <QVariant>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/docview/recent_file_list.h"
#include "framework/platform/settings.h"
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
    std::string SettingsFile() const { return testing_support::ConfigHome() + "/Quorvex Tests/Recent.conf"; }
};

}  // namespace

TEST_F(RecentFileListTest, NewestFirstNoDuplicatesAtMostFour)
{
    CRecentFileList list(4);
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

// ---- Names are bytes ----

namespace {

// Every byte a name may hold, and sequences that are not UTF-8: a lone
// continuation byte, an overlong '/', a surrogate, a cut character.
std::vector<std::string> AwkwardNames()
{
    std::string everyByte = "/";
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r')
            everyByte += static_cast<char>(b);
    return {everyByte, "/home/u/caf\xe9.img", "/home/u/\x80\xc0\xaf\xed\xa0\x80 and \xe2\x82",
            "/home/u/caf\xc3\xa9 \xe2\x82\xac.img"};
}

}  // namespace

TEST_F(RecentFileListTest, NamesComeBackByteForByte)
{
    const std::vector<std::string> names = AwkwardNames();
    {
        CRecentFileList list(4);
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            list.Add(it->c_str());
        list.WriteList();
    }
    CRecentFileList again(4);
    again.ReadList();
    EXPECT_EQ(Entries(again), names);
}

TEST_F(RecentFileListTest, UTF8NamesAreStoredAsTextAsBeforeOthersAsBytes)
{
    {
        CRecentFileList list(4);
        list.Add("/home/u/caf\xe9.img");
        list.Add("/home/u/caf\xc3\xa9.img");
        list.WriteList();
    }
    // As an older version of the program reads them: only text is a name.
    QSettings stored(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
    EXPECT_EQ(stored.value("Recent File List/File1"), QVariant(QString::fromUtf8("/home/u/caf\xc3\xa9.img")));
    EXPECT_EQ(stored.value("Recent File List/File2").typeId(), QMetaType::QByteArray);
}

TEST_F(RecentFileListTest, NamesAsOlderVersionsStoredThemAreRead)
{
    std::filesystem::create_directories(testing_support::ConfigHome() + "/Quorvex Tests");
    // Text in UTF-8, and as Qt 5 escaped what is not ASCII.
    std::ofstream(SettingsFile()) << "[Recent%20File%20List]\nFile1=/home/u/caf\xc3\xa9.img\n"
                                     "File2=/home/u/na\\xefve.img\nFile3=/plain.img\n";
    CRecentFileList list(4);
    list.ReadList();
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/home/u/caf\xc3\xa9.img", "/home/u/na\xc3\xafve.img",
                                                       "/plain.img"}));
}

// Another program stores a list as long as the one read before, and the file
// system gives its file the same time of change (its clock moves in steps of
// milliseconds): the list is read anew all the same.
TEST_F(RecentFileListTest, AListStoredAgainWithinOneTickIsReadAnew)
{
    {
        CRecentFileList list(4);
        list.Add("/home/u/one.img");
        list.WriteList();
    }
    CRecentFileList first(4);
    first.ReadList();
    ASSERT_EQ(Entries(first), std::vector<std::string>{"/home/u/one.img"});
    struct stat before;
    ASSERT_EQ(::stat(SettingsFile().c_str(), &before), 0);
    {
        // As the other program: a list of the same length.
        CRecentFileList other(4);
        other.ReadList();
        other.Remove(0);
        other.Add("/home/u/two.img");
        other.WriteList();
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, SettingsFile().c_str(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(::stat(SettingsFile().c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    CRecentFileList again(4);
    again.ReadList();
    EXPECT_EQ(Entries(again), std::vector<std::string>{"/home/u/two.img"});
}

// ---- Programs that run at once ----

namespace {

pid_t Fork(const std::function<bool()>& child)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(child() ? 0 : 1);  // none of the parent's test run ends here
    return pid;
}

bool EndedWell(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Ten programs each add a file at the same moment. Each builds on what the
// ones before it stored: one after another, they find 0, 1, 2, 3, then four
// files (the list keeps four), and the list left has four of the ten files.
// A reader meanwhile never finds the list shorter than it was: the file is
// never found half written.
TEST_F(RecentFileListTest, ProgramsAddingAtOnceKeepEachOthersFiles)
{
    constexpr int kWriters = 10;
    int go[2], counts[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(counts), 0);
    const auto awaitStart = [&] {
        ::close(go[1]);
        char c;
        return ::read(go[0], &c, 1) == 0;  // the start: the parent closes its end
    };
    std::vector<std::string> files;
    std::vector<pid_t> writers;
    for (int i = 0; i < kWriters; ++i) {
        files.push_back("/home/u/file" + std::to_string(i) + ".img");
        writers.push_back(Fork([&, i] {
            if (!awaitStart())
                return false;
            CRecentFileList list(4);
            list.ReadList();  // empty, or with what some stored already
            list.Add(files[static_cast<size_t>(i)].c_str());
            list.WriteList();
            const char found = static_cast<char>('0' + list.GetCount() - 1);
            return list.GetCount() >= 1 && list[0].str() == files[static_cast<size_t>(i)] &&
                   ::write(counts[1], &found, 1) == 1;
        }));
    }
    const pid_t reader = Fork([&] {
        if (!awaitStart())
            return false;
        int longest = 0;
        for (int round = 0; round < 5000 && longest < 4; ++round) {
            CRecentFileList list(4);
            list.ReadList();
            if (list.GetCount() < longest)
                return false;
            longest = list.GetCount();
        }
        return true;
    });
    ::close(go[0]);
    ::close(counts[1]);
    ::close(go[1]);  // all start
    for (pid_t pid : writers)
        EXPECT_TRUE(EndedWell(pid));
    EXPECT_TRUE(EndedWell(reader)) << "the reader found the list shorter than before";
    std::string found(kWriters + 1, '\0');
    found.resize(static_cast<size_t>(std::max<ssize_t>(0, ::read(counts[0], found.data(), found.size()))));
    ::close(counts[0]);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, "0123333333");  // how many files each found before its own

    CRecentFileList left(4);
    left.ReadList();
    ASSERT_EQ(left.GetCount(), 4);
    for (const std::string& file : Entries(left))
        EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file;
}

// Settings kept elsewhere, say with the user's other dotfiles, and linked
// into place: the file is written, the link stays.
TEST_F(RecentFileListTest, SettingsThatAreALinkAreWrittenWhereTheLinkPoints)
{
    namespace fs = std::filesystem;
    const fs::path elsewhere = fs::path(testing_support::ConfigHome()) / "dotfiles";
    fs::create_directories(elsewhere);
    fs::create_directories(fs::path(SettingsFile()).parent_path());
    std::ofstream(elsewhere / "Recent.conf") << "[General]\nmine=kept\n";
    fs::create_symlink(elsewhere / "Recent.conf", SettingsFile());
    {
        CRecentFileList list(4);
        list.Add("/home/u/one.img");
        list.WriteList();
    }
    EXPECT_TRUE(fs::is_symlink(SettingsFile()));
    CRecentFileList again(4);
    again.ReadList();
    EXPECT_EQ(Entries(again), std::vector<std::string>{"/home/u/one.img"});
    QSettings target(QString::fromStdString((elsewhere / "Recent.conf").string()), QSettings::IniFormat);
    EXPECT_EQ(target.value("mine").toString(), "kept");
    EXPECT_EQ(target.value("Recent File List/File1").toString(), "/home/u/one.img");
}
