#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/docview/document.h"
#include "framework/objects/archive.h"
#include "framework/platform/file_dialog.h"
#include "framework/platform/message_box.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

namespace {

// A document whose stored form is empty, like the program's.
class EmptyFormDocument : public CDocument {
public:
    // Both start at 0 with each document, so a test reads them as the calls made on that one
    // document.
    int loads = 0, stores = 0;
    // Saving and loading share this one method, told apart by the archive's direction. It writes
    // no bytes, so a successful save leaves a file of size 0.
    void Serialize(CArchive& ar) override { ++(ar.IsLoading() ? loads : stores); }
};

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // Reads from the stream's start to the default-made end iterator. Missing and empty files look
    // the same here, so tests pair it with a check of size or names where that matters.
    return {std::istreambuf_iterator<char>(in), {}};
}

class DocumentFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A case of a table is called "<name>/<label>": one folder, not two.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        // For example ".../Relative" becomes "...-Relative". With the slash kept, the path would
        // name a folder inside another, and TearDown would remove just the inner one.
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::temp_directory_path() / ("quorvex-doc-" + std::to_string(::getpid()) + "-" + name);
        // Starts from nothing even if an earlier process with the same id left files behind, since
        // Listing is compared with exact names.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Both presenters reach the fixture through this and read answer and chosen when called,
        // so a test can change the reply between two saves.
        previousBox = framework::SetMessageBoxPresenter([this](const std::string& text, UINT type) {
            messages.push_back(text);
            types.push_back(type);
            return answer;
        });
        previousDialog = framework::SetFileDialogPresenter([this](CString& name, bool open) {
            suggested.push_back(name.str());
            // No name chosen means the user cancelled: the suggestion is still logged, but name
            // stays untouched.
            if (chosen.empty())
                return false;
            name = chosen.c_str();
            (void)open;
            return true;
        });
    }
    void TearDown() override
    {
        // Put back before the fixture goes away, as the installed lambdas point into it.
        framework::SetMessageBoxPresenter(previousBox);
        framework::SetFileDialogPresenter(previousDialog);
        fs::remove_all(dir);
    }

    // Nothing but the named files is in the folder: no temporary file stays.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // Names come from the iterator in no set order. Only the top level is listed, so a
        // subfolder counts as one name.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Replaces what the file held. The temporary stream flushes and closes at the semicolon, so a
    // following save sees the full size.
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    fs::path dir;
    std::vector<std::string> messages, suggested;
    std::vector<UINT> types;
    int answer = IDOK;
    std::string chosen;
    framework::MessageBoxPresenter previousBox;
    framework::FileDialogPresenter previousDialog;
};

}  // namespace

TEST_F(DocumentFileTest, SaveWritesAnEmptyFileAndNamesTheDocumentAfterIt)
{
    EmptyFormDocument doc;
    const fs::path file = dir / "result.img";
    ASSERT_TRUE(doc.DoSave(file.c_str()));
    EXPECT_EQ(doc.stores, 1);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(doc.GetPathName().str(), file.string());
    EXPECT_EQ(doc.GetTitle().str(), "result.img");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Listing(), std::vector<std::string>{"result.img"});
}

TEST_F(DocumentFileTest, ReplacingANonEmptyFileAsksFirstWithNoAsTheDefault)
{
    const fs::path file = dir / "precious.txt";
    Write(file, "keep me");
    // A mode that a new file would not get under the usual umask of 022, so keeping it takes a
    // deliberate step in the save.
    fs::permissions(file, fs::perms(0640));
    EmptyFormDocument doc;

    answer = IDNO;
    EXPECT_FALSE(doc.DoSave(file.c_str()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(file.string()), std::string::npos);
    // The second button of a Yes/No box is No, so pressing Enter by reflex keeps the file.
    EXPECT_EQ(types[0], MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(Slurp(file), "keep me");
    EXPECT_EQ(doc.stores, 0);

    answer = IDYES;
    EXPECT_TRUE(doc.DoSave(file.c_str()));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));  // mode kept
    EXPECT_EQ(Listing(), std::vector<std::string>{"precious.txt"});
}

TEST_F(DocumentFileTest, AnEmptyFileIsReplacedWithoutAsking)
{
    const fs::path file = dir / "empty";
    Write(file, "");
    EmptyFormDocument doc;
    // Nothing would be lost, so there is no question; answer is still IDOK, which is neither Yes
    // nor No.
    EXPECT_TRUE(doc.DoSave(file.c_str()));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DocumentFileTest, SaveIntoAMissingFolderFailsCleanly)
{
    EmptyFormDocument doc;
    const fs::path file = dir / "gone" / "x.img";
    EXPECT_FALSE(doc.DoSave(file.c_str()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot save \"" + file.string() + "\": No such file or directory.");
    // The path is set by a save that worked, not by the attempt.
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    EXPECT_TRUE(Listing().empty());
}

TEST_F(DocumentFileTest, SaveOntoAFolderFailsAndLeavesItAlone)
{
    EmptyFormDocument doc;
    fs::create_directory(dir / "sub");
    EXPECT_FALSE(doc.DoSave((dir / "sub").c_str()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Is a directory"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    EXPECT_EQ(Listing(), std::vector<std::string>{"sub"});
}

TEST_F(DocumentFileTest, SaveAsAsksForANameAndCancelWritesNothing)
{
    EmptyFormDocument doc;
    doc.SetTitle("Quorve1");
    // A null path asks for a name through the file dialog; chosen is still empty, so the dialog
    // reports a cancel.
    EXPECT_FALSE(doc.DoSave(nullptr));
    ASSERT_EQ(suggested.size(), 1u);
    EXPECT_EQ(suggested[0], "Quorve1");
    EXPECT_TRUE(Listing().empty());

    chosen = (dir / "chosen.img").string();
    EXPECT_TRUE(doc.DoSave(nullptr));
    EXPECT_EQ(doc.GetPathName().str(), chosen);
    EXPECT_EQ(fs::file_size(chosen), 0u);
}

TEST_F(DocumentFileTest, OpenReadsAnyRegularFileThroughSerialize)
{
    for (const std::string& contents : {std::string(), std::string("some bytes\n"), std::string(100000, 'x')}) {
        const fs::path file = dir / "in.img";
        Write(file, contents);
        EmptyFormDocument doc;
        EXPECT_TRUE(doc.OnOpenDocument(file.c_str()));
        // A new document per file, so 1 means one load for this file and not a running total.
        EXPECT_EQ(doc.loads, 1);
        EXPECT_EQ(Slurp(file), contents);  // opening changes nothing
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(DocumentFileTest, OpenRefusesWhatIsNotAReadableRegularFile)
{
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: a blocking open would hang
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        const char* reason;
    };
    // The reasons are the texts shown to the user, word for word. An empty path is reported like a
    // missing file, with nothing between the quotes.
    const Case cases[] = {
        {dir / "missing.img", "No such file or directory"},
        {dir / "folder", "Is a directory"},
        {fifo, "Not a regular file"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        // Each case must give exactly one message, so those of the case before are dropped.
        messages.clear();
        EmptyFormDocument doc;
        EXPECT_FALSE(doc.OnOpenDocument(c.path.c_str()));
        EXPECT_EQ(doc.loads, 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Cannot open \"" + c.path.string() + "\": " + c.reason + ".");
    }
}

// ---- Names as long as the file system takes ----

// The temporary file beside one of these is longer than the name; the save
// must not need a name the file system refuses.
TEST_F(DocumentFileTest, NamesUpToTheLongestTheFolderTakesAreSavedAndReplaced)
{
    // 255 bytes is the longest name on the usual Linux file systems. At 248, a temporary name made
    // by adding 8 or more characters would already be too long, so these lengths cover the stretch
    // where the name fits but a longer one beside it may not.
    for (size_t length = 248; length <= 255; ++length) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        const fs::path file = dir / name;
        EmptyFormDocument fresh;
        // Emptied before the first save so that messages[0] in the failure text belongs to this
        // length, and so that the later count of 1 covers both saves.
        messages.clear();
        ASSERT_TRUE(fresh.DoSave(file.c_str())) << (messages.empty() ? "" : messages[0]);
        EXPECT_EQ(fs::file_size(file), 0u);

        // The file has to hold something again, or the second save would not ask.
        Write(file, "replace me");
        // An unusual mode, unlikely to come about by default.
        fs::permissions(file, fs::perms(0604));
        answer = IDYES;
        EmptyFormDocument again;
        EXPECT_TRUE(again.DoSave(file.c_str()));
        EXPECT_EQ(messages.size(), 1u);  // the question only
        EXPECT_EQ(fs::file_size(file), 0u);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0604));
        EXPECT_EQ(Listing(), std::vector<std::string>{name});
        // Leaves the folder empty for the next length, whose listing must hold one name.
        fs::remove(file);
    }
}

TEST_F(DocumentFileTest, ANameLongerThanTheFolderTakesIsRefusedWithTheReason)
{
    EmptyFormDocument doc;
    // One byte over the limit of 255.
    const fs::path file = dir / std::string(256, 'n');
    EXPECT_FALSE(doc.DoSave(file.c_str()));
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot save \"" + file.string() + "\": File name too long."});
    EXPECT_TRUE(Listing().empty());
}

// ---- Saving through a symbolic link ----

struct LinkCase {
    const char* label;
    const char* link;     // made in the test's folder
    const char* pointTo;  // what the link holds; from "/" on, a name in the test's folder
    const char* target;   // the file saved, relative to the test's folder
};

// Inherits the folder and the presenters, so each row of the table runs in a folder of its own.
class SaveThroughALink : public DocumentFileTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(SaveThroughALink, ReplacesTheFileItPointsToAndKeepsTheLink)
{
    const LinkCase& c = GetParam();
    // Every case gets the same folders and helper links, used or not; the row picks the link to
    // save through and the file it should end at.
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "links");
    // Made before the file it leads to, which is allowed: a link just stores text.
    fs::create_symlink("real/doc.img", dir / "hop");  // for a chain of links
    fs::create_directory_symlink("real", dir / "linked");
    const fs::path target = dir / c.target;
    Write(target, "keep me");
    fs::permissions(target, fs::perms(0640));
    const fs::path link = dir / c.link;
    // "/real/doc.img" becomes the test folder's path followed by that text, an absolute link.
    // Other values are stored as they are, so they are resolved from the folder the link lies in,
    // as with "../real/doc.img" from links.
    const std::string pointTo = c.pointTo[0] == '/' ? dir.string() + c.pointTo : c.pointTo;
    fs::create_symlink(pointTo, link);
    // Called once before the saves and once after. The walk does not enter linked folders, and
    // fs::relative resolves links, so hop is listed as real/doc.img. A link turned into a plain
    // file would show under its own name and change the list.
    const auto before = [&] {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            all.push_back(fs::relative(e.path(), dir).string());
        std::sort(all.begin(), all.end());
        return all;
    };
    const std::vector<std::string> names = before();

    EmptyFormDocument doc;
    answer = IDNO;
    EXPECT_FALSE(doc.DoSave(link.c_str()));
    ASSERT_EQ(messages.size(), 1u);
    // The question names the file that would be replaced.
    EXPECT_EQ(messages[0], "\"" + target.string() + "\" is not empty.\nReplace it with this document?");
    EXPECT_EQ(Slurp(target), "keep me");

    answer = IDYES;
    EXPECT_TRUE(doc.DoSave(link.c_str()));
    EXPECT_EQ(Slurp(target), "");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
    // Asserted because read_symlink throws on something that is not a link.
    ASSERT_TRUE(fs::is_symlink(link));
    // The stored text must be the same, not merely lead to the same file.
    EXPECT_EQ(fs::read_symlink(link), pointTo);
    EXPECT_EQ(before(), names);  // no temporary file, nothing replaced but the target
    EXPECT_EQ(doc.GetPathName().str(), link.string());  // still called by the name it was saved under
}

// The label becomes the end of the test's name, so labels must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Links, SaveThroughALink,
    testing::Values(LinkCase{"Relative", "doc.img", "real/doc.img", "real/doc.img"},
                    LinkCase{"Absolute", "doc.img", "/real/doc.img", "real/doc.img"},
                    LinkCase{"FromAnotherFolder", "links/doc.img", "../real/doc.img", "real/doc.img"},
                    LinkCase{"AChainOfLinks", "doc.img", "hop", "real/doc.img"},
                    LinkCase{"ThroughALinkedFolder", "doc.img", "linked/doc.img", "real/doc.img"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DocumentFileTest, ALinkToAFileNotYetThereMakesTheFileAndKeepsTheLink)
{
    fs::create_directory(dir / "real");
    // The link dangles: its folder exists, the file does not.
    fs::create_symlink("real/new.img", dir / "new.img");
    EmptyFormDocument doc;
    EXPECT_TRUE(doc.DoSave((dir / "new.img").c_str()));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(fs::is_symlink(dir / "new.img"));
    // symlink_status does not follow links, so this shows a real file was made at the far end.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "real" / "new.img")));
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"new.img", "real"}));
}

TEST_F(DocumentFileTest, ALinkThatLeadsToItselfIsRefusedAndKept)
{
    // The link holds its own name, so following it never reaches a file.
    fs::create_symlink("loop.img", dir / "loop.img");
    EmptyFormDocument doc;
    EXPECT_FALSE(doc.DoSave((dir / "loop.img").c_str()));
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot save \"" + (dir / "loop.img").string() +
                                                 "\": Too many levels of symbolic links."});
    EXPECT_TRUE(fs::is_symlink(dir / "loop.img"));
}

// ---- Owner and group of the replaced file ----

TEST_F(DocumentFileTest, TheReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file that belongs to someone else";
    const fs::path file = dir / "theirs.img";
    Write(file, "theirs");
    ASSERT_EQ(::chown(file.c_str(), testing_support::kNobody, testing_support::kNobody), 0);
    fs::permissions(file, fs::perms(0664));
    answer = IDYES;
    EmptyFormDocument doc;
    ASSERT_TRUE(doc.DoSave(file.c_str()));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_uid, testing_support::kNobody);
    EXPECT_EQ(st.st_gid, testing_support::kNobody);
    // The mask also takes in the set-id and sticky bits, so none of those may appear either.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

TEST_F(DocumentFileTest, AFileOfSomeoneElseThatMayBeWrittenIsSavedAndBecomesTheSaversOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file that belongs to someone else";
    // A folder of nobody's, a file of root's that anyone may write.
    ASSERT_EQ(::chown(dir.c_str(), testing_support::kNobody, testing_support::kNobody), 0);
    // Being owned by nobody lets that user add and rename names in the folder, which a replacing
    // save needs; the file itself stays root's.
    testing_support::OpenToOthers(dir.string());
    const fs::path file = dir / "roots.img";
    Write(file, "anyone may write this");
    fs::permissions(file, fs::perms(0666));
    // The save runs inside the lambda; the checks after it look at the disk and not at the
    // document.
    EXPECT_UNPRIVILEGED([&] {
        answer = IDYES;
        EmptyFormDocument doc;
        EXPECT_TRUE(doc.DoSave(file.c_str())) << (messages.empty() ? "" : messages.back());
        return true;
    });
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_uid, testing_support::kNobody);  // nobody may not give it back to root
    // The mode survives even though the owner changes.
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(Listing(), std::vector<std::string>{"roots.img"});
}

// ---- Files that no one may write ----

// Files of the kernel's own file systems: there, but they take no new
// contents, and their folders no new names.
TEST_F(DocumentFileTest, AFileOfTheSystemIsRefusedWithTheRealReason)
{
    // One set of checks for two kinds of user: two files that exist and one name that does not,
    // all refused with the same reason.
    const auto check = [this] {
        for (const char* path : {"/proc/version", "/proc/self/status", "/proc/quorvex-new.img"}) {
            messages.clear();
            EmptyFormDocument doc;
            EXPECT_FALSE(doc.DoSave(path));
            EXPECT_EQ(messages, std::vector<std::string>{"Cannot save \"" + std::string(path) +
                                                         "\": Permission denied."});
        }
        return true;
    };
    check();  // as root, whom permission bits do not stop, when the tests run as root
    EXPECT_UNPRIVILEGED(check);
}
