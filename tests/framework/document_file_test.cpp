/*
 * Runs CDocument's save and open against real files, with the message box and file dialog replaced
 * by presenters that log what they are given and answer from the fixture's fields. A test
 * therefore sets answer or chosen before it calls DoSave, and reads messages, types and suggested
 * afterwards. The document's Serialize only counts its calls, so the counters show whether a save
 * or load got as far as the contents, while the test folder shows what reached the disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/archive.h"
#include "framework/document.h"
#include "framework/file_dialog.h"
#include "framework/message_box.h"

namespace fs = std::filesystem;

namespace {

// A document whose stored form is empty, like the program's.
class EmptyFormDocument : public CDocument {
public:
    int loads = 0, stores = 0;
    // The conditional yields one of the two counters itself, so the single increment lands on the
    // right one. Nothing is put into the archive, which is why a saved file has 0 bytes.
    void Serialize(CArchive& ar) override { ++(ar.IsLoading() ? loads : stores); }
};

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // The empty braces are the end-of-stream iterator. A file that cannot be opened also reads as
    // an empty string, so an empty result alone does not prove that the file exists.
    return {std::istreambuf_iterator<char>(in), {}};
}

class DocumentFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test processes that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("quorvex-doc-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of this name; removing one that isn't
        // there is no error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Installing a presenter hands back the one before it, which TearDown needs.
        previousBox = framework::SetMessageBoxPresenter([this](const std::string& text, UINT type) {
            messages.push_back(text);
            types.push_back(type);
            return answer;
        });
        previousDialog = framework::SetFileDialogPresenter([this](CString& name, bool open) {
            suggested.push_back(name.str());
            if (chosen.empty())
                return false;
            // The name goes both ways: it comes in as the suggestion, logged above, and leaves as
            // the choice.
            name = chosen.c_str();
            (void)open;
            return true;
        });
    }
    void TearDown() override
    {
        // The presenters installed in SetUp hold this fixture's address, so they must be gone
        // before it is destroyed.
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
        // A directory iterator gives no fixed order; sorting lets tests compare with a plain list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next line runs.
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

    fs::path dir;
    std::vector<std::string> messages, suggested;
    std::vector<UINT> types;
    int answer = IDOK;
    // Empty stands for a cancelled file dialog.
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
    // With the common umask of 022 a new file would get 0644, so 0640 after the save shows the old
    // mode was carried over.
    fs::permissions(file, fs::perms(0640));
    EmptyFormDocument doc;

    answer = IDNO;
    EXPECT_FALSE(doc.DoSave(file.c_str()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(file.string()), std::string::npos);
    EXPECT_EQ(types[0], MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(Slurp(file), "keep me");
    // Refusing comes before Serialize, so the document is not even asked for its contents.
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
    // A failed save must not give the document the name it failed to reach.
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
    // With no path to save to, the title is what the dialog is offered as a name.
    doc.SetTitle("Quorve1");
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
    // Serialize reads none of these bytes, so opening must also succeed when contents are left
    // over.
    for (const std::string& contents : {std::string(), std::string("some bytes\n"), std::string(100000, 'x')}) {
        const fs::path file = dir / "in.img";
        Write(file, contents);
        EmptyFormDocument doc;
        EXPECT_TRUE(doc.OnOpenDocument(file.c_str()));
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
    const Case cases[] = {
        {dir / "missing.img", "No such file or directory"},
        {dir / "folder", "Is a directory"},
        {fifo, "Not a regular file"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        // The log outlives a case; without this the count of 1 would hold for the first case
        // alone.
        messages.clear();
        EmptyFormDocument doc;
        EXPECT_FALSE(doc.OnOpenDocument(c.path.c_str()));
        EXPECT_EQ(doc.loads, 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Cannot open \"" + c.path.string() + "\": " + c.reason + ".");
    }
}
