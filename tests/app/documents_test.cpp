// Documents as the user makes, saves, opens and closes them, and the
// recent-file list that remembers the files.

#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <sstream>

#include "app_fixture.h"
#include "framework/docview/app.h"
#include "framework/docview/recent_file_list.h"
#include "framework/objects/standard_ids.h"
#include "res/resource.h"
#include "support/isolated_settings.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {

// Reads in binary, so the bytes come back unchanged. A file that is missing gives an empty string
// just as an empty one does, so a test that cares about the difference has to check that the file
// exists.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Types the file's name into the file dialog and confirms it, as the user does.
void ChooseFile(QFileDialog& dialog, const fs::path& path)
{
    // The name under which Qt's own file dialog keeps its line edit. If it is not found, the
    // ASSERT leaves only this helper, not the test that called it.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // Replaces whatever name the dialog suggested. The path is taken as UTF-8, so this helper is
    // for names that are valid UTF-8.
    name->setText(QString::fromStdString(path.string()));
    QTest::keyClick(name, Qt::Key_Return);
}

// The recent-file entries the File menu shows.
QStringList RecentEntries()
{
    QMenu& file = QuorvexTest::OpenMenu("&File");
    QStringList entries;
    // Recent files are the items whose mnemonic is a digit: "&1 /tmp/a.qvx" is kept, "&New" is
    // not. The size check comes first so that text[1] exists.
    for (const QString& text : QuorvexTest::ItemTexts(file))
        if (text.size() > 1 && text[0] == '&' && text[1].isDigit())
            entries << text;
    // The menu must not stay open, or it would be in the way of the clicks and keys that follow.
    file.close();
    return entries;
}

using DocumentFiles = QuorvexTest;

}  // namespace

// The start makes the first document, the key and the button one more each: three documents with
// three windows each, nine frames.
TEST_F(DocumentFiles, EachFileNewOpensThreeWindowsWithItsSourcesOverTheFirstOnes)
{
    ASSERT_TRUE(Start());
    QTest::keyClick(&MainWindow(), Qt::Key_N, Qt::ControlModifier);
    Click(ID_FILE_NEW);

    const std::vector<CQuorvexDoc*> docs = Documents();
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(Frames().size(), 9u);
    // Stacking order runs from the bottom window to the top one, so a larger index below means
    // nearer to the user.
    const QList<QMdiSubWindow*> stacking =
        static_cast<QMdiArea*>(MainWindow().centralWidget())->subWindowList(QMdiArea::StackingOrder);
    for (size_t i = 0; i < docs.size(); ++i) {
        EXPECT_EQ(docs[i]->GetTitle().str(), "Quorve" + std::to_string(i + 1));
        for (int which : {1, 2}) {
            QMdiSubWindow& source = SubWindow(SourceFrame(*docs[i], which));
            // Measured against the first document each time, so the windows may not drift by a
            // small step with every new document.
            EXPECT_EQ(source.geometry(), SubWindow(SourceFrame(*docs[0], which)).geometry()) << i;
            EXPECT_TRUE(source.isVisible());
            if (i > 0) {  // above those of the document before
                EXPECT_GT(stacking.indexOf(&source), stacking.indexOf(&SubWindow(SourceFrame(*docs[i - 1], which))));
            }
        }
    }
    EXPECT_EQ(MainFrame().MDIGetActive(), &ResultFrame(*docs[2]));
    EXPECT_EQ(MainWindow().windowTitle().toStdString(), "Quorvex - Quorve3");
}

// The document has no file yet, so Save has to ask for a name first. The file stays empty although
// the document holds picture data.
TEST_F(DocumentFiles, SaveWritesAnEmptyFileAndNamesTheDocumentAfterIt)
{
    ASSERT_TRUE(Start());
    const fs::path path = Folder() / "saved.qvx";
    {
        // The block ends this watcher before the one for the second save is set up, so the two
        // never wait for a dialog at the same time.
        WhenModal<QFileDialog> answer([&](QFileDialog& dialog) { ChooseFile(dialog, path); });
        QTest::keyClick(&MainWindow(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(answer.Answered(), 1);
    }
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    CQuorvexDoc& doc = *Documents().at(0);
    EXPECT_EQ(doc.GetTitle().str(), "saved.qvx");
    EXPECT_EQ(doc.GetPathName().str(), path.string());
    // The titles may follow the new name a little later than the document itself, so both are
    // waited for.
    EXPECT_TRUE(WaitFor([&] { return MainWindow().windowTitle() == "Quorvex - saved.qvx"; }));
    EXPECT_TRUE(WaitFor([&] { return SubWindow(ResultFrame(doc)).windowTitle() == "saved.qvx:1"; }));
    EXPECT_EQ(RecentFiles().at(0), path.string());

    // Saved again under its name: no dialog, no question, still empty.
    WhenModal<QWidget> anything([](QWidget& w) { w.close(); });
    Click(ID_FILE_SAVE);
    EXPECT_EQ(anything.Answered(), 0);
    EXPECT_EQ(fs::file_size(path), 0u);
}

struct ReplaceCase {
    const char* label;
    bool opened;  // the document came from the file and is saved back with Save
    std::function<void(QMessageBox&)> answer;
    // Whether the file is expected to be written over, which shows as a size of 0.
    bool replaced;
};

class SaveOverAFile : public QuorvexTest, public ::testing::WithParamInterface<ReplaceCase> {};

// Covers both ways to reach an existing file: Save As from an untitled document, where the file
// dialog comes first, and Save from a document opened from that very file, where only the question
// comes.
TEST_P(SaveOverAFile, AsksFirstWithNoAsTheDefault)
{
    const ReplaceCase& c = GetParam();
    const fs::path path = MakeFile("keep.txt", "keep me\n");
    ASSERT_TRUE(c.opened ? Start({path.string()}) : Start());
    WhenModal<QFileDialog> chosen([&](QFileDialog& dialog) { ChooseFile(dialog, path); });
    std::string question;
    // The buttons belong to the box and may be gone once it closes. After that the two pointers
    // are only compared, never followed.
    QAbstractButton* defaultButton = nullptr;
    QAbstractButton* no = nullptr;
    WhenModal<QMessageBox> asked([&](QMessageBox& box) {
        question = box.text().toStdString();
        defaultButton = box.defaultButton();
        no = box.button(QMessageBox::No);
        EXPECT_NE(box.button(QMessageBox::Yes), nullptr);
        // Comes last because it closes the box; the text and buttons have to be read before.
        c.answer(box);
    });
    if (c.opened)
        QTest::keyClick(&MainWindow(), Qt::Key_S, Qt::ControlModifier);
    else
        Choose("&File", ID_FILE_SAVE_AS);
    // A document that has a file is saved without a file dialog, so there this watcher must have
    // had nothing to answer.
    ASSERT_EQ(chosen.Answered(), c.opened ? 0 : 1);
    ASSERT_EQ(asked.Answered(), 1);
    EXPECT_NE(question.find(path.string()), std::string::npos) << question;
    EXPECT_EQ(defaultButton, no);

    CQuorvexDoc& doc = *Documents().at(0);
    if (c.replaced)
        EXPECT_EQ(fs::file_size(path), 0u);
    else
        EXPECT_EQ(Contents(path), "keep me\n");
    // "Quorve1" remains only when an untitled document's Save As was refused. An opened document
    // has the file's name whatever the answer.
    EXPECT_EQ(doc.GetTitle().str(), c.opened || c.replaced ? "keep.txt" : "Quorve1");
    // Nothing is left behind in the folder: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 2);  // and screen.json
}

// Enter presses the default button, so these cases also show that a hasty Enter keeps the file,
// both for Save As and for Save.
INSTANTIATE_TEST_SUITE_P(
    Answers, SaveOverAFile,
    ::testing::Values(
        ReplaceCase{"EnterKeepsTheFile", false, [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); }, false},
        ReplaceCase{"EscapeKeepsTheFile", false, [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }, false},
        ReplaceCase{"YesReplacesIt", false, [](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); }, true},
        ReplaceCase{"OpenedThenSavedKeepsTheFile", true, [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); },
                    false},
        ReplaceCase{"OpenedThenSavedWithYes", true, [](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); },
                    true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DocumentFiles, OpenTakesAnyFileIntoADocumentWithOnlyItsResultWindow)
{
    ASSERT_TRUE(Start());
    // Neither the size nor the bytes are those of a picture; Open has to accept the file all the
    // same.
    const fs::path path = MakeFile("picture.bmp", std::string(5000, '\x7f'));
    WhenModal<QFileDialog> chosen([&](QFileDialog& dialog) { ChooseFile(dialog, path); });
    Click(ID_FILE_OPEN);
    ASSERT_EQ(chosen.Answered(), 1);

    const std::vector<CQuorvexDoc*> docs = Documents();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[1]->GetTitle().str(), "picture.bmp");
    EXPECT_EQ(docs[1]->m_pSrcView1, nullptr);
    // Three windows of the first document and one of the opened file.
    EXPECT_EQ(Frames().size(), 4u);
    EXPECT_EQ(MainFrame().MDIGetActive(), &ResultFrame(*docs[1]));
    // The opened document has the same second source as a new one: the file's 0x7f bytes do not
    // become its picture.
    EXPECT_EQ(std::vector<BYTE>(docs[1]->m_pSrc2, docs[1]->m_pSrc2 + docs[1]->m_nSize),
              std::vector<BYTE>(docs[0]->m_pSrc2, docs[0]->m_pSrc2 + docs[0]->m_nSize));
    EXPECT_EQ(Contents(path), std::string(5000, '\x7f'));  // opening changes nothing in the file

    // The same file again: its window comes to the front, no second document.
    QMenu& windows = OpenMenu("&Window");
    // Brings the first document to the front, since otherwise the opened file's window would
    // already be active and the check below would prove nothing.
    ClickItem(windows, ItemStartingWith(windows, "&1 Quorve1:1"));
    ASSERT_TRUE(WaitFor([&] { return MainFrame().MDIGetActive() == &ResultFrame(*docs[0]); }));
    WhenModal<QFileDialog> again([&](QFileDialog& dialog) { ChooseFile(dialog, path); });
    Click(ID_FILE_OPEN);
    EXPECT_EQ(Documents().size(), 2u);
    EXPECT_EQ(MainFrame().MDIGetActive(), &ResultFrame(*docs[1]));
}

// Five files go into a list of four, so file1 must drop out and file5 stand first.
TEST_F(DocumentFiles, RecentFilesKeepTheLastFourInTheMenuAndTheSettings)
{
    ASSERT_TRUE(Start());
    std::vector<fs::path> files;
    for (int i = 1; i <= 5; ++i) {
        files.push_back(MakeFile("file" + std::to_string(i) + ".qvx"));
        // Made anew for each file, so that the count of 1 below belongs to this file's dialog
        // alone.
        WhenModal<QFileDialog> chosen([&](QFileDialog& dialog) { ChooseFile(dialog, files.back()); });
        Click(ID_FILE_OPEN);
        ASSERT_EQ(chosen.Answered(), 1) << i;
    }
    const std::vector<std::string> newestFirst{files[4].string(), files[3].string(), files[2].string(),
                                               files[1].string()};
    EXPECT_EQ(RecentFiles(), newestFirst);
    EXPECT_EQ(RecentEntries(), (QStringList{"&1 " + QString::fromStdString(newestFirst[0]),
                                            "&2 " + QString::fromStdString(newestFirst[1]),
                                            "&3 " + QString::fromStdString(newestFirst[2]),
                                            "&4 " + QString::fromStdString(newestFirst[3])}));
    // Where the program's settings live: the company, then the program's name.
    const fs::path stored =
        fs::path(testing_support::ConfigHome()) / "Local AppWizard-Generated Applications" / "Quorvex.conf";
    ASSERT_TRUE(fs::exists(stored));
    // Only shows that the paths are in the file as plain text; their order is checked by
    // StoredRecentFiles below.
    for (const std::string& f : newestFirst)
        EXPECT_NE(Contents(stored).find(f), std::string::npos) << f;
    EXPECT_EQ(StoredRecentFiles(), newestFirst);

    // An entry of the menu opens its file, which moves to the top.
    for (CMDIChildWnd* frame : Frames())
        CloseFrame(*frame);
    ASSERT_TRUE(WaitFor([] { return Documents().empty(); }));
    QMenu& file = OpenMenu("&File");
    // The list is file5, file4, file3, file2, so the third entry is files[2]. Opening it gives
    // file3, file5, file4, file2: the others keep their order.
    ClickItem(file, ItemStartingWith(file, "&3 "));
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents()[0]->GetPathName().str(), files[2].string());
    const std::vector<std::string> reordered{files[2].string(), files[4].string(), files[3].string(),
                                             files[1].string()};
    EXPECT_EQ(RecentFiles(), reordered);
    EXPECT_EQ(StoredRecentFiles(), reordered);
}

// Runs twice: here, and as the next start of the program in a process of its
// own over the same settings, where the File menu lists the same files.
TEST_F(DocumentFiles, TheNextStartListsTheSameRecentFiles)
{
    // Set only by the command below, so this branch is the second process. It returns before the
    // part that starts a process, or each start would make another.
    if (const char* expected = std::getenv("QUORVEX_TEST_EXPECT_RECENT")) {
        ASSERT_TRUE(Start());
        QStringList entries;
        // The paths arrive newest first and separated by colons, so none may contain a colon
        // itself. "a:b" becomes the entries "&1 a" and "&2 b".
        for (const QString& path : QString(expected).split(':'))
            entries << QStringLiteral("&%1 %2").arg(entries.size() + 1).arg(path);
        EXPECT_EQ(RecentEntries(), entries);
        return;
    }
    const fs::path older = MakeFile("older.qvx");
    const fs::path newer = MakeFile("newer.qvx");
    // Opened first, so that newer.qvx, opened after it, must stand above it in the list.
    ASSERT_TRUE(Start({older.string()}));
    {
        WhenModal<QFileDialog> chosen([&](QFileDialog& dialog) { ChooseFile(dialog, newer); });
        Click(ID_FILE_OPEN);
    }
    const ::testing::TestInfo& me = *::testing::UnitTest::GetInstance()->current_test_info();
    // The link names the running test binary itself, whatever folder it was started from.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The child gets the same settings folder and a filter for just this test. Single quotes keep
    // spaces in the paths away from the shell, provided no path holds a single quote.
    const std::string command = "QUORVEX_TEST_CONFIG_HOME='" + testing_support::ConfigHome() +
                                "' QUORVEX_TEST_EXPECT_RECENT='" + newer.string() + ":" + older.string() +
                                "' QUORVEX_TEST_ONE_CASE=1 '" + self + "' --gtest_filter=" +
                                me.test_suite_name() + "." + me.name() + " > /dev/null 2>&1";
    // Passes only if the child ended by itself with status 0; ending by a signal counts as a
    // failure too.
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the next start: " << status;
}

TEST_F(DocumentFiles, ARecentFileThatIsGoneIsReportedAndLeavesTheList)
{
    const fs::path gone = MakeFile("gone.qvx");
    const fs::path kept = MakeFile("kept.qvx");
    ASSERT_TRUE(Start({kept.string()}));
    {
        // Opened after kept.qvx, so the file about to vanish is the first entry.
        WhenModal<QFileDialog> chosen([&](QFileDialog& dialog) { ChooseFile(dialog, gone); });
        Click(ID_FILE_OPEN);
    }
    ASSERT_EQ(RecentFiles(), (std::vector<std::string>{gone.string(), kept.string()}));
    // The document has to be closed first: an entry whose file is still open would only bring its
    // window to the front and never touch the disk.
    CloseFrame(ResultFrame(*Documents().at(1)));
    ASSERT_TRUE(WaitFor([] { return Documents().size() == 1; }));
    fs::remove(gone);

    std::string text;
    WhenModal<QMessageBox> told([&](QMessageBox& box) {
        text = box.text().toStdString();
        box.button(QMessageBox::Ok)->click();
    });
    QMenu& file = OpenMenu("&File");
    QAction* first = ItemStartingWith(file, "&1 ");
    ASSERT_NE(first, nullptr);
    // Makes sure that the entry clicked is the missing file, and not one that would open.
    ASSERT_EQ(first->text().toStdString(), "&1 " + gone.string());
    ClickItem(file, first);

    ASSERT_EQ(told.Answered(), 1);
    EXPECT_NE(text.find(gone.string()), std::string::npos) << text;
    EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
    EXPECT_EQ(Documents().size(), 1u);
    // The list in memory, the stored settings and the menu must all have dropped it, and the
    // remaining file moves up to number 1.
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{kept.string()});
    EXPECT_EQ(StoredRecentFiles(), std::vector<std::string>{kept.string()});
    EXPECT_EQ(RecentEntries(), QStringList{"&1 " + QString::fromStdString(kept.string())});
}

TEST_F(DocumentFiles, FileCloseClosesAllTheDocumentsWindows)
{
    ASSERT_TRUE(Start());
    Click(ID_FILE_NEW);
    // Kept only to be compared after the close, when the document it points to is gone.
    CQuorvexDoc* second = Documents().at(1);
    Choose("&File", ID_FILE_CLOSE);
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_NE(Documents()[0], second);
    // The first document's three windows remain. The closed ones may go a little later than their
    // document, so the count is waited for.
    EXPECT_TRUE(WaitFor([] { return Frames().size() == 3; }));
}

// The file dialog cannot show a name that is not UTF-8 as it is; Save As
// with the name it suggests still saves to the document's own file.
TEST_F(DocumentFiles, SaveAsKeepsTheSuggestedNameThatIsNotUTF8)
{
    // The byte 0xef would have to be followed by continuation bytes, not by "v", and 0xff never
    // occurs in UTF-8, so the name cannot be decoded.
    const std::string name = "na\xefve \xff.qvx";
    const fs::path file = MakeFile(name);
    ASSERT_TRUE(Start({file.string()}));
    {
        WhenModal<QFileDialog> asIs([](QFileDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            // Only Return is pressed and no text is set, because setting one would replace the
            // suggested name this test is about.
            QTest::keyClick(edit, Qt::Key_Return);
        });
        Choose("&File", ID_FILE_SAVE_AS);
        ASSERT_EQ(asIs.Answered(), 1);
    }
    std::vector<std::string> names;
    // Looks at the names really on the disk: saving under a converted name would leave a second
    // file here. The fixture's own screen.json is left out.
    for (const auto& entry : fs::directory_iterator(Folder()))
        if (entry.path().filename() != "screen.json")
            names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{name});
    EXPECT_EQ(Documents().at(0)->GetPathName().str(), file.string());
}
