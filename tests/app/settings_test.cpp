// The per-user settings file in every bad state it can be found in: the
// program starts as usual, keeps what it can use of the recent-file list,
// says nothing alarming, and never spoils a file it could not read.

#include <QMessageBox>
#include <QPushButton>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "app_fixture.h"
#include "framework/docview/app.h"
#include "framework/docview/app_start.h"
#include "framework/docview/recent_file_list.h"
#include "framework/objects/standard_ids.h"
#include "scripted_user.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

using namespace apptest;
namespace fs = std::filesystem;
using testing_support::Slurp;

namespace {

fs::path SettingsFolder()
{
    return fs::path(testing_support::ConfigHome()) / "Local AppWizard-Generated Applications";
}

fs::path SettingsFile()
{
    return SettingsFolder() / "Quorvex.conf";
}

// What the settings hold besides a good entry: /ok.img.
const std::string kGoodEntry = "[Recent%20File%20List]\nFile1=/ok.img\n";

std::string Garbage(size_t bytes)
{
    std::mt19937 random(2024);
    std::string s(bytes, '\0');
    for (char& c : s)
        c = static_cast<char>(random());
    return s;
}

std::string HugeButSound(size_t bytes)
{
    std::string s = kGoodEntry + "[Clutter]\n";
    const std::string line = "key=" + std::string(96, 'v') + "\n";
    for (size_t n = 0; s.size() < bytes; ++n)
        s += "k" + std::to_string(n) + line;
    return s;
}

struct SettingsCase {
    const char* label;
    std::function<void()> make;  // leaves the settings file in its bad state
    std::vector<std::string> recent;
    bool kept;  // the file is left as it was, whatever the program does
};

void Write(const std::string& contents)
{
    fs::create_directories(SettingsFolder());
    std::ofstream(SettingsFile(), std::ios::binary) << contents;
}

class BadSettings : public QuorvexTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(BadSettings, TheProgramStartsWithWhatItCanUseAndSaysNothing)
{
    GetParam().make();
    const std::string before = fs::is_regular_file(SettingsFile()) ? Slurp(SettingsFile()) : "";
    const fs::file_type kind = fs::symlink_status(SettingsFile()).type();
    MakeApplication();
    WhenModal<QMessageBox> alarm([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(Start());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(alarm.Answered(), 0);
    EXPECT_EQ(printed.find("quorvex:"), std::string::npos) << printed;
    EXPECT_EQ(RecentFiles(), GetParam().recent);
    EXPECT_EQ(Documents().size(), 1u);

    // A file opened and the program ended: the list is written where it can be.
    ScriptedUser user;
    const fs::path opened = MakeFile("opened.img");
    user.fileNames = {opened.string()};
    Click(ID_FILE_OPEN);
    EXPECT_EQ(RecentFiles().at(0), opened.string());
    framework::EndApplication();
    EXPECT_TRUE(user.messages.empty());
    if (GetParam().kept) {
        EXPECT_EQ(fs::symlink_status(SettingsFile()).type(), kind);
        EXPECT_EQ(fs::is_regular_file(SettingsFile()) ? Slurp(SettingsFile()) : "", before);
    } else {
        CRecentFileList stored(4);
        stored.ReadList();
        ASSERT_GE(stored.GetCount(), 1);
        EXPECT_EQ(stored[0].str(), opened.string());
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, BadSettings,
    ::testing::Values(
        SettingsCase{"RandomBytes", [] { Write(Garbage(64 * 1024)); }, {}, false},
        SettingsCase{"NotIni", [] { Write("\x01\x02 not ini ===\n[[[\n" + kGoodEntry + "File2\n=\n"); }, {"/ok.img"},
                     false},
        SettingsCase{"EntriesThatAreNotPaths",
                     [] {
                         Write("[Recent%20File%20List]\nFile1=relative/name.img\nFile2=@Variant(\\0\\0\\0\\x7f)\n"
                               "File3=/ok.img\nFile4=/a, /b\nFile5=/fifth.img\n");
                     },
                     {"/ok.img"}, false},
        SettingsCase{"AnEntryTooLongForAPath",
                     [] { Write("[Recent%20File%20List]\nFile1=/" + std::string(100000, 'x') + "\nFile2=/ok.img\n"); },
                     {"/ok.img"}, false},
        // Tens of megabytes are not the program's doing: the file is left alone.
        SettingsCase{"Huge", [] { Write(HugeButSound(24 * 1024 * 1024)); }, {}, true},
        SettingsCase{"LargeButSensible", [] { Write(HugeButSound(512 * 1024)); }, {"/ok.img"}, false},
        SettingsCase{"AFolder", [] { fs::create_directories(SettingsFile()); }, {}, true},
        SettingsCase{"ANamedPipe",
                     [] {
                         fs::create_directories(SettingsFolder());
                         ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0600), 0);  // no writer: reading would wait
                     },
                     {}, true},
        SettingsCase{"ALinkToNowhere",
                     [] {
                         fs::create_directories(SettingsFolder());
                         fs::create_symlink("/nonexistent/Quorvex.conf", SettingsFile());
                     },
                     {}, true}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Permissions: the checks run as a user the file's mode holds back ----

struct PermissionCase {
    const char* label;
    fs::perms file;                // mode of the settings file, which belongs to nobody but this test's user
    std::vector<std::string> recent;
};

class SettingsWithoutPermission : public QuorvexTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(SettingsWithoutPermission, TheProgramStartsSaysNothingAndLeavesTheFileAlone)
{
    const std::string contents = "[General]\nmine=precious\n" + kGoodEntry;
    Write(contents);
    fs::permissions(SettingsFile(), GetParam().file);
    fs::permissions(SettingsFolder(), fs::perms(0755));  // nothing new may be made beside it either
    testing_support::OpenToOthers(SettingsFolder().string());
    fs::permissions(Folder(), fs::perms::all);  // the child makes its screen file here
    EXPECT_UNPRIVILEGED([&] {
        MakeApplication();
        WhenModal<QMessageBox> alarm([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
        if (!Start())
            return false;
        EXPECT_EQ(alarm.Answered(), 0);
        EXPECT_EQ(RecentFiles(), GetParam().recent);
        ScriptedUser user;
        user.fileNames = {MakeFile("opened.img").string()};
        Click(ID_FILE_OPEN);
        EXPECT_EQ(RecentFiles().size(), GetParam().recent.size() + 1);  // kept for this run
        framework::EndApplication();
        EXPECT_TRUE(user.messages.empty());
        return true;
    });
    EXPECT_EQ(Slurp(SettingsFile()), contents);
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsWithoutPermission,
                         ::testing::Values(PermissionCase{"Unreadable", fs::perms::none, {}},
                                           PermissionCase{"ReadOnly", fs::perms(0444), {"/ok.img"}}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
