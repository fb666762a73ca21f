// The file commands as the user gives them: File > Open, the recent-file
// entries of the File menu, Save and Save As, on files that cannot be opened
// or written. The user is told which file and why, nothing is lost, no
// temporary file is left, and the program goes on.

#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app_fixture.h"
#include "framework/docview/app.h"
#include "framework/docview/app_start.h"
#include "framework/docview/frame_private.h"
#include "framework/docview/recent_file_list.h"
#include "framework/objects/standard_ids.h"
#include "scripted_user.h"
#include "tests/support/isolated_settings.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

using namespace apptest;
namespace fs = std::filesystem;
using testing_support::NamesIn;
using testing_support::Slurp;

namespace {

// Clicks the item the way a user would, with a mouse event at the centre of its place in the open
// menu. A null item stops only this helper, since ASSERT_NE returns from the function it stands
// in; the test is marked failed, but its caller runs on.
void ClickItem(QMenu& menu, QAction* item)
{
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
}

// Goes through the open File menu, so the command has to be present there as an item as well as be
// handled. An id with no item reaches ClickItem as null and fails there.
void ChooseFromFileMenu(UINT id)
{
    QMenu& file = QuorvexTest::OpenMenu("&File");
    ClickItem(file, QuorvexTest::ItemOf(file, id));
}

// Opens the File menu and picks the n-th recent file (0 first), as listed.
void ChooseRecentFile(int n)
{
    QMenu& file = QuorvexTest::OpenMenu("&File");
    // Entries are numbered from 1, so n = 0 looks for "&1 ". The space at the end matters: without
    // it "&1" would also match an entry that starts with "&10".
    const QString prefix = QStringLiteral("&%1 ").arg(n + 1);
    // Stays null when no visible entry has the number, and ClickItem then fails the test instead
    // of clicking somewhere else.
    QAction* entry = nullptr;
    for (QAction* action : file.actions())
        if (action->isVisible() && action->text().startsWith(prefix))
            entry = action;
    ClickItem(file, entry);
}

// The whole text the user should see, compared exactly. The quotes and the final full stop are
// added here, so a reason is given without them: "Is a directory" for a path /x/folder gives:
// Cannot open "/x/folder": Is a directory.
std::string CannotOpen(const fs::path& path, const std::string& reason)
{
    return "Cannot open \"" + path.string() + "\": " + reason + ".";
}

std::string CannotSave(const fs::path& path, const std::string& reason)
{
    return "Cannot save \"" + path.string() + "\": " + reason + ".";
}

// What stands at the chosen path when the dialog returns it.
enum class Made { nothing, file, folder, fifo };

// Returns void because ASSERT_EQ can be used only in a function that returns nothing.
void MakeAt(const fs::path& path, Made made)
{
    switch (made) {
    case Made::nothing:
        break;
    case Made::file:
        std::ofstream(path) << "contents";
        break;
    case Made::folder:
        fs::create_directory(path);
        break;
    case Made::fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // no writer: opening it must not wait for one
        break;
    }
}

// ---- File > Open ----

struct OpenCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores; the file names with spaces, a newline or a dash therefore need a label apart
    // from them.
    const char* label;
    const char* name;
    Made made;
    // The system's or the program's reason as it appears in the message, without a full stop; it
    // also decides which half of the test's checks is run.
    const char* reason;  // null: it opens
};

class FileOpen : public QuorvexTest, public ::testing::WithParamInterface<OpenCase> {};

// Start leaves one new document open, so a refused file must leave the count of documents at 1 and
// an opened one must bring it to 2. The windows are compared with the number counted just before
// the command.
TEST_P(FileOpen, OpensTheFileOrSaysWhichAndWhyAndTheProgramGoesOn)
{
    const OpenCase& c = GetParam();
    ASSERT_TRUE(Start());
    const fs::path path = Folder() / c.name;
    MakeAt(path, c.made);
    ScriptedUser user;
    user.fileNames = {path.string()};
    const size_t frames = Frames().size();

    Click(ID_FILE_OPEN);
    EXPECT_EQ(user.dialogsShown, 1);
    if (c.reason) {
        EXPECT_EQ(user.Texts(), std::vector<std::string>{CannotOpen(path, c.reason)});
        // The type is part of what is checked: one OK button and the exclamation icon, so a
        // refusal offers no choice.
        EXPECT_EQ(user.messages.at(0).type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(Documents().size(), 1u);
        EXPECT_EQ(Frames().size(), frames);
        // A file that could not be opened must not get onto the list, or the menu would offer an
        // entry that fails again.
        EXPECT_TRUE(RecentFiles().empty());
    } else {
        EXPECT_TRUE(user.messages.empty());
        ASSERT_EQ(Documents().size(), 2u);
        // The title is the name byte for byte: both spaces of "two  words.img" and the newline
        // have to survive the way from the dialog to the document.
        EXPECT_EQ(Documents()[1]->GetTitle().str(), c.name);
        EXPECT_EQ(Frames().size(), frames + 1);
    }
    // Still at work.
    Click(ID_FILE_NEW);
    // A new document brings three windows and an opened file one. From the 3 windows at the start,
    // a refused file gives 3 + 3 = 6 and an opened one 3 + 1 + 3 = 7.
    EXPECT_EQ(Frames().size(), frames + (c.reason ? 3 : 4));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileOpen,
    ::testing::Values(OpenCase{"Missing", "missing.img", Made::nothing, "No such file or directory"},
                      OpenCase{"Folder", "folder", Made::folder, "Is a directory"},
                      OpenCase{"NamedPipe", "pipe", Made::fifo, "Not a regular file"},
                      OpenCase{"Spaces", "two  words.img", Made::file, nullptr},
                      OpenCase{"Newline", "line\nbreak.img", Made::file, nullptr},
                      OpenCase{"LeadingDash", "-dash.img", Made::file, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

using FileCommands = QuorvexTest;

// Permission bits do not stop root, so the part that needs the refusal runs as an unprivileged
// child; otherwise this test would fail wherever the tests are run as root.
TEST_F(FileCommands, OpenAFileWithoutReadPermissionSaysSoAndTheProgramGoesOn)
{
    const fs::path path = MakeFile("secret.img", "private");
    // Replaces all the permission bits, leaving write for the owner alone, so that nobody has the
    // right to read, whichever user the child runs as.
    fs::permissions(path, fs::perms::owner_write);
    fs::permissions(Folder(), fs::perms::all);  // the child makes its screen file here
    // The body returns a bool to report whether it got through. ASSERT macros cannot be used in
    // it, since they return no value, which is why a failed Start is handled with a plain return.
    EXPECT_UNPRIVILEGED([&] {
        if (!Start())
            return false;
        ScriptedUser user;
        user.fileNames = {path.string()};
        Click(ID_FILE_OPEN);
        EXPECT_EQ(user.Texts(), std::vector<std::string>{CannotOpen(path, "Permission denied")});
        EXPECT_EQ(Documents().size(), 1u);
        EXPECT_EQ(Frames().size(), 3u);
        return true;
    });
}

// ---- The recent-file list ----

struct RecentCase {
    const char* label;
    // Called with the file's path after the file has been opened, listed and closed again, and
    // before its entry is picked.
    std::function<void(const fs::path&)> spoil;  // what happens to the file meanwhile
    const char* reason;
};

class RecentFileGoneSince : public QuorvexTest, public ::testing::WithParamInterface<RecentCase> {};

// Two files are opened so that the list has one entry to lose and one to keep. The spoilt file is
// opened last and so stands first, which makes it entry 0 for the first pick; once it is taken
// off, the same pick has to reach the kept file.
TEST_P(RecentFileGoneSince, SaysWhyTakesTheEntryOffTheListAndTheProgramGoesOn)
{
    ASSERT_TRUE(Start());
    const fs::path kept = MakeFile("kept.img"), spoilt = MakeFile("spoilt.img");
    ScriptedUser user;
    user.fileNames = {kept.string(), spoilt.string()};
    Click(ID_FILE_OPEN);
    Click(ID_FILE_OPEN);
    ASSERT_EQ(RecentFiles(), (std::vector<std::string>{spoilt.string(), kept.string()}));
    // Only the result window of each opened file: close them, and the new document.
    for (CMDIChildWnd* frame : Frames())
        CloseFrame(*frame);
    // With no document left, the check after the failed pick can ask for an empty list of
    // documents, and the one after the good pick for exactly one.
    ASSERT_TRUE(WaitFor([] { return Documents().empty(); }));

    GetParam().spoil(spoilt);
    ChooseRecentFile(0);
    EXPECT_EQ(user.Texts(), std::vector<std::string>{CannotOpen(spoilt, GetParam().reason)});
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{kept.string()});
    // The entry has to go from the stored settings as well as from the list in memory, or it would
    // be back when the list is next loaded.
    EXPECT_EQ(StoredRecentFiles(), std::vector<std::string>{kept.string()});

    // The entry left is the first now, and it opens.
    ChooseRecentFile(0);
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents()[0]->GetPathName().str(), kept.string());
    // Still the one message from the spoilt file: opening the kept one added none.
    EXPECT_EQ(user.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RecentFileGoneSince,
    ::testing::Values(RecentCase{"Deleted", [](const fs::path& p) { fs::remove(p); }, "No such file or directory"},
                      RecentCase{"Renamed", [](const fs::path& p) { fs::rename(p, p.string() + ".old"); },
                                 "No such file or directory"},
                      RecentCase{"FolderDeleted",
                                 [](const fs::path& p) {
                                     // Moved into a folder, which then goes.
                                     fs::create_directory(p.parent_path() / "sub");
                                     // The listed path itself names nothing after the move, while
                                     // the folder it lies in is still there; the reason is
                                     // therefore the same as for a deleted file.
                                     fs::rename(p, p.parent_path() / "sub" / "spoilt.img");
                                     fs::remove_all(p.parent_path() / "sub");
                                 },
                                 "No such file or directory"},
                      RecentCase{"NowAFolder",
                                 [](const fs::path& p) {
                                     // The name has to be free first, because a folder cannot be
                                     // made where a file already stands.
                                     fs::remove(p);
                                     fs::create_directory(p);
                                 },
                                 "Is a directory"},
                      RecentCase{"NowANamedPipe",
                                 [](const fs::path& p) {
                                     // Needed for the same reason: mkfifo fails on a name that
                                     // exists, and the old regular file would then simply open.
                                     fs::remove(p);
                                     ::mkfifo(p.c_str(), 0600);
                                 },
                                 "Not a regular file"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Save and Save As ----

struct SaveCase {
    const char* label;
    // Null is for SaveAsOntoAFile only. SaveOntoItsOwnFile makes its file from this and builds a
    // std::string of it, which needs a real string, if an empty one.
    const char* existing;  // what the target holds before; null: no file there
    int answer;            // to the question before replacing a file that is not empty
};

// Save onto the file the document came from.
class SaveOntoItsOwnFile : public QuorvexTest, public ::testing::WithParamInterface<SaveCase> {};

// The opened document is the second, after the one made at the start, hence the index 1. Saving it
// writes an empty file, so an empty target afterwards means that the save took place, and the old
// text means that it did not.
TEST_P(SaveOntoItsOwnFile, AsksBeforeReplacingContentsAndNoKeepsThem)
{
    ASSERT_TRUE(Start());
    const SaveCase& c = GetParam();
    const fs::path file = MakeFile("came-from.img", c.existing);
    ScriptedUser user;
    user.fileNames = {file.string()};
    Click(ID_FILE_OPEN);
    ASSERT_EQ(Documents().size(), 2u);
    user.answer = [&](const ScriptedUser::Message&) { return c.answer; };

    Click(ID_FILE_SAVE);
    const bool asked = std::string(c.existing).size() > 0;
    ASSERT_EQ(user.messages.size(), asked ? 1u : 0u);
    if (asked) {
        EXPECT_EQ(user.messages[0].text, "\"" + file.string() + "\" is not empty.\nReplace it with this document?");
        // MB_DEFBUTTON2 makes No the default button, so pressing Enter without reading keeps the
        // file.
        EXPECT_EQ(user.messages[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    }
    // With "keep me" and No the old text is expected; with "replace me" and Yes, or with a file
    // that was empty to begin with, nothing is.
    EXPECT_EQ(Slurp(file), asked && c.answer == IDNO ? c.existing : "");
    EXPECT_EQ(NamesIn(Folder()), std::vector<std::string>{"came-from.img"});
    EXPECT_EQ(Documents()[1]->GetPathName().str(), file.string());
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveOntoItsOwnFile,
                         ::testing::Values(SaveCase{"Empty", "", IDYES}, SaveCase{"NotEmptyNo", "keep me", IDNO},
                                           SaveCase{"NotEmptyYes", "replace me", IDYES}),
                         [](const auto& info) { return std::string(info.param.label); });

// Save As onto another file.
class SaveAsOntoAFile : public QuorvexTest, public ::testing::WithParamInterface<SaveCase> {};

// Follows one save through everything it may change: the file, the document's path and title, and
// the recent-file list. They must change together or not at all.
TEST_P(SaveAsOntoAFile, AsksBeforeReplacingContentsAndNoLeavesFileAndDocumentAsTheyWere)
{
    ASSERT_TRUE(Start());
    const SaveCase& c = GetParam();
    const fs::path file = Folder() / "target.img";
    // An empty string still makes a file, of no length, while null makes none; these are two
    // separate cases, and neither may lead to a question.
    if (c.existing)
        std::ofstream(file) << c.existing;
    CQuorvexDoc& doc = *Documents().at(0);
    ScriptedUser user;
    user.fileNames = {file.string()};
    user.answer = [&](const ScriptedUser::Message&) { return c.answer; };

    ChooseFromFileMenu(ID_FILE_SAVE_AS);
    EXPECT_EQ(user.dialogsShown, 1);
    // The null check has to come before the first character is read, as the NewFile case has no
    // string.
    const bool asked = c.existing && *c.existing;
    EXPECT_EQ(user.messages.size(), asked ? 1u : 0u);
    // For "keep me" answered No, asked is true and saved false, so path, title and list are
    // expected as before the command. EmptyFile also carries IDNO, yet counts as saved, because
    // its answer should never be called for.
    const bool saved = !asked || c.answer == IDYES;
    EXPECT_EQ(Slurp(file), saved ? "" : c.existing);
    EXPECT_EQ(doc.GetPathName().str(), saved ? file.string() : "");
    EXPECT_EQ(doc.GetTitle().str(), saved ? "target.img" : "Quorve1");
    EXPECT_EQ(RecentFiles(), saved ? std::vector<std::string>{file.string()} : std::vector<std::string>{});
    // Holds in all four cases, as the target either was there before or is made by the save. Any
    // other name would be a file left behind by saving.
    EXPECT_EQ(NamesIn(Folder()), std::vector<std::string>{"target.img"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveAsOntoAFile,
                         ::testing::Values(SaveCase{"NewFile", nullptr, IDYES}, SaveCase{"EmptyFile", "", IDNO},
                                           SaveCase{"NotEmptyNo", "keep me", IDNO},
                                           SaveCase{"NotEmptyYes", "replace me", IDYES}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileCommands, SaveAsCancelledWritesNothing)
{
    ASSERT_TRUE(Start());
    ScriptedUser user;
    // No file name was given to the scripted user, which is how the dialog comes to be cancelled
    // here.
    ChooseFromFileMenu(ID_FILE_SAVE_AS);
    EXPECT_EQ(user.dialogsShown, 1);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_TRUE(NamesIn(Folder()).empty());
    EXPECT_TRUE(Documents().at(0)->GetPathName().IsEmpty());
}

// The folder goes only after the document has been opened from it, so the document keeps a path
// that can no longer be written to.
TEST_F(FileCommands, SaveIntoAFolderDeletedSinceTheDocumentWasOpenedSaysSoAndKeepsTheDocument)
{
    ASSERT_TRUE(Start());
    fs::create_directory(Folder() / "sub");
    const fs::path file = MakeFile("sub/doc.img");
    ScriptedUser user;
    user.fileNames = {file.string()};
    Click(ID_FILE_OPEN);
    ASSERT_EQ(Documents().size(), 2u);
    fs::remove_all(Folder() / "sub");

    Click(ID_FILE_SAVE);
    EXPECT_EQ(user.Texts(), std::vector<std::string>{CannotSave(file, "No such file or directory")});
    EXPECT_TRUE(NamesIn(Folder()).empty());
    EXPECT_EQ(Documents().size(), 2u);
    // The failed save must not clear or change the path; the document still belongs to the file it
    // came from.
    EXPECT_EQ(Documents()[1]->GetPathName().str(), file.string());
    // Save As somewhere that exists still works.
    user.fileNames = {(Folder() / "again.img").string()};
    ChooseFromFileMenu(ID_FILE_SAVE_AS);
    EXPECT_EQ(NamesIn(Folder()), std::vector<std::string>{"again.img"});
}

struct ReadOnlyCase {
    const char* label;
    // Chooses the target too: a new file in a folder of mode 0555, or the existing file of mode
    // 0444 in a folder open to everyone.
    bool folderReadOnly;  // else the file is
};

class SaveWithoutWritePermission : public QuorvexTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(SaveWithoutWritePermission, SaysSoAndLeavesEverythingAsItWas)
{
    const fs::path sub = Folder() / "sub";
    fs::create_directory(sub);
    const fs::path file = sub / "doc.img";
    std::ofstream(file) << "keep me";
    fs::permissions(Folder(), fs::perms::all);  // the child makes its screen file here
    // Files made by the child belong to it; the folder it saves into does not.
    fs::permissions(sub, GetParam().folderReadOnly ? fs::perms(0555) : fs::perms::all);
    // Read-only in both cases. In the ReadOnlyFile case the folder allows writing, and on Linux
    // that alone is enough to rename another file over this one, so the refusal has to come from
    // respect for the file's own mode.
    fs::permissions(file, fs::perms(0444));
    EXPECT_UNPRIVILEGED([&] {
        if (!Start())
            return false;
        ScriptedUser user;
        // Agrees to any question about replacing the file, so that it is the missing permission,
        // not a No, that keeps the contents.
        user.answer = [](const ScriptedUser::Message&) { return IDYES; };
        const fs::path target = GetParam().folderReadOnly ? sub / "new.img" : file;
        user.fileNames = {target.string()};
        ChooseFromFileMenu(ID_FILE_SAVE_AS);
        const std::string refusal = CannotSave(target, "Permission denied");
        // Only the last message is compared, so the check holds whether or not a question about
        // replacing the file came before the refusal.
        EXPECT_EQ(user.Texts().back(), refusal);
        EXPECT_EQ(Slurp(file), "keep me");
        EXPECT_EQ(NamesIn(sub), std::vector<std::string>{"doc.img"});
        EXPECT_TRUE(Documents().at(0)->GetPathName().IsEmpty());
        return true;
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveWithoutWritePermission,
                         ::testing::Values(ReadOnlyCase{"ReadOnlyFolder", true}, ReadOnlyCase{"ReadOnlyFile", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// ---- Names that are bytes ----

TEST_F(FileCommands, ANameThatIsNotUTF8IsShownWithReplacementsAndOpensFromTheStoredList)
{
    // Neither byte is valid UTF-8 where it stands. Each hex escape is followed by a character that
    // is not a hex digit, as it would otherwise take that one in too.
    const std::string name = "caf\xe9 \xff.img";  // Latin-1, as an old disk or archive may hold
    const fs::path file = MakeFile(name);
    ASSERT_TRUE(Start({file.string()}));
    ASSERT_EQ(Documents().size(), 1u);
    // The document keeps the raw bytes; replacement characters belong only in text put on the
    // screen.
    EXPECT_EQ(Documents()[0]->GetTitle().str(), name);
    const QString shown = QString::fromUtf8("caf\xef\xbf\xbd \xef\xbf\xbd.img");  // U+FFFD for each bad byte
    EXPECT_TRUE(WaitFor([&] { return MainWindow().windowTitle() == "Quorvex - " + shown; }))
        << MainWindow().windowTitle().toStdString();
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{file.string()});
    // The stored list must hold the raw bytes as well. A name saved with U+FFFD in it would no
    // longer lead to the file.
    EXPECT_EQ(StoredRecentFiles(), std::vector<std::string>{file.string()});

    for (CMDIChildWnd* frame : Frames())
        CloseFrame(*frame);
    ASSERT_TRUE(WaitFor([] { return Documents().empty(); }));
    // The list as the next start of the program reads it from the settings.
    AfxGetApp()->LoadStdProfileSettings(4);
    ScriptedUser user;
    {
        QMenu& menu = QuorvexTest::OpenMenu("&File");
        QAction* entry = ItemStartingWith(menu, "&1 ");
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->text().endsWith(shown)) << entry->text().toStdString();
        // Closed again because ChooseRecentFile opens the File menu itself.
        menu.close();
    }
    ChooseRecentFile(0);
    EXPECT_TRUE(user.messages.empty()) << (user.messages.empty() ? "" : user.messages[0].text);
    ASSERT_EQ(Documents().size(), 1u);
    // Shows that the entry opens by its stored bytes and not by the text displayed in the menu,
    // which names no file in the folder.
    EXPECT_EQ(Documents()[0]->GetPathName().str(), file.string());
}

// ---- Files of the system ----

class SaveAsOntoAFileOfTheSystem : public QuorvexTest, public ::testing::WithParamInterface<const char*> {};

// There, but taking no new contents: the user is told so, not that it is missing.
TEST_P(SaveAsOntoAFileOfTheSystem, SaysPermissionDenied)
{
    ASSERT_TRUE(Start());
    ScriptedUser user;
    user.answer = [](const ScriptedUser::Message&) { return IDYES; };
    user.fileNames = {GetParam()};
    ChooseFromFileMenu(ID_FILE_SAVE_AS);
    // Exactly one message is expected, so no question may come before it: files under /proc report
    // a size of 0 and count as empty, whatever they give when read.
    EXPECT_EQ(user.Texts(), std::vector<std::string>{CannotSave(GetParam(), "Permission denied")});
    EXPECT_TRUE(Documents().at(0)->GetPathName().IsEmpty());
}

// The paths contain slashes, which a test name may not, so the names are chosen by index. A third
// path would need a name of its own, as a second "Status" would be a duplicate.
INSTANTIATE_TEST_SUITE_P(Files, SaveAsOntoAFileOfTheSystem, ::testing::Values("/proc/version", "/proc/self/status"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Version" : "Status"); });

}  // namespace

namespace {

// ---- Programs that run at once ----

// Runs twice: here, and as other programs over the same settings that each
// open a file, as the only document, and end.
TEST_F(FileCommands, OtherProgramsRecentFilesAreKeptAndListed)
{
    // The branch taken in the other programs. The variable is set only on the command line built
    // below, and returning here keeps them from starting further programs in their turn. A failed
    // Start makes their exit status non-zero, which the waiting test sees.
    if (const char* file = std::getenv("QUORVEX_TEST_OPEN_AND_END")) {
        ASSERT_TRUE(Start({file}));
        framework::EndApplication();
        return;
    }
    ASSERT_TRUE(Start());
    ScriptedUser user;
    const fs::path mine = MakeFile("mine.img"), mineLater = MakeFile("mine-later.img");
    user.fileNames = {mine.string()};
    Click(ID_FILE_OPEN);

    // Programs started at once, while this one runs, each opening one file.
    const ::testing::TestInfo& me = *::testing::UnitTest::GetInstance()->current_test_info();
    // The path of the running test binary itself, so the others can be started whatever the
    // current folder is.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // Starts one program for each file, all in the background, then waits for each by its process
    // id. For two files the shell gets "... & p0=$!; ... & p1=$!; true && wait $p0 && wait $p1".
    // They share this test's settings folder, and the filter makes them run this same test. The
    // paths stand in single quotes, so they must not contain one.
    const auto runOthers = [&](const std::vector<std::string>& files) {
        // Starts as "true" so that every wait can be joined on with && alike, the first one
        // included.
        std::string command, wait = "true";
        for (size_t i = 0; i < files.size(); ++i) {
            command += "QUORVEX_TEST_CONFIG_HOME='" + testing_support::ConfigHome() +
                       "' QUORVEX_TEST_OPEN_AND_END='" + files[i] + "' QUORVEX_TEST_ONE_CASE=1 '" + self +
                       "' --gtest_filter=" + me.test_suite_name() + "." + me.name() + " > /dev/null 2>&1 & p" +
                       std::to_string(i) + "=$!; ";
            wait += " && wait $p" + std::to_string(i);
        }
        const int status = std::system((command + wait).c_str());
        // std::system returns a wait status, not an exit code, so it has to be taken apart. Since
        // wait passes on the status of the program it waited for, the result is 0 only if each of
        // them succeeded.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    std::vector<std::string> theirs;
    for (int i = 0; i < 3; ++i)
        theirs.push_back(MakeFile("theirs" + std::to_string(i) + ".img").string());
    ASSERT_TRUE(runOthers(theirs));

    // The next file this one adds goes first, before theirs; its older one
    // is the fifth and drops off.
    user.fileNames = {mineLater.string()};
    Click(ID_FILE_OPEN);
    const std::vector<std::string> listed = RecentFiles();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], mineLater.string());
    std::vector<std::string> rest(listed.begin() + 1, listed.end());
    // The three ran at the same time, so their order in the list is open. Their names were made in
    // ascending order, so sorting the listed ones is enough to compare them.
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, theirs);

    // One more, then this one ends: its end rewrites nothing of theirs.
    const std::string last = MakeFile("theirs-last.img").string();
    ASSERT_TRUE(runOthers({last}));
    framework::EndApplication();
    // Four entries again: the last file goes in front, the first three of the earlier list move
    // down one place, and listed[3] drops off.
    EXPECT_EQ(StoredRecentFiles(), (std::vector<std::string>{last, listed[0], listed[1], listed[2]}));
}

}  // namespace
