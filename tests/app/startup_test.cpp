// Starting the program: without a file, with a file, with one that cannot be
// opened, and where the source windows go on screens of several sizes.

#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <sys/stat.h>

#include "app_fixture.h"
#include "display/mini_view.h"
#include "display/quorvex_view.h"
#include "framework/docview/app.h"
#include "framework/docview/recent_file_list.h"
#include "framework/objects/standard_ids.h"
#include "framework/resources/resources_qt.h"
#include "gui_support.h"
#include "res/resource.h"

using namespace apptest;

namespace {

using StartUp = QuorvexTest;

// The caption is read from the Qt window around the frame, not from the frame object, so the
// checks compare what the title bar holds. The fixture's helper is named through its class because
// this is a free function.
std::string TitleOf(const CFrameWnd& frame)
{
    return QuorvexTest::SubWindow(frame).windowTitle().toStdString();
}

}  // namespace

TEST_F(StartUp, WithoutAFileShowsTheMainWindowWithItsBarsAndOneNewDocumentInThreeWindows)
{
    ASSERT_TRUE(Start());
    QMainWindow& main = MainWindow();
    EXPECT_TRUE(main.isVisible());
    // The main caption carries the document's name alone, while the captions of the document
    // windows, checked further down, add a number: "Quorve1" here, "Quorve1:1" to "Quorve1:3"
    // there.
    EXPECT_EQ(main.windowTitle().toStdString(), "Quorvex - Quorve1");

    QToolBar& bar = ToolBar();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_FALSE(bar.isFloating());
    EXPECT_EQ(main.toolBarArea(&bar), Qt::TopToolBarArea);
    EXPECT_TRUE(bar.isMovable());
    EXPECT_TRUE(bar.isFloatable());
    EXPECT_EQ(bar.allowedAreas(), Qt::AllToolBarAreas);

    CStatusBar& status = StatusBar();
    EXPECT_TRUE(status.IsWindowVisible());
    EXPECT_EQ(main.statusBar(), gui::WidgetOf(status));
    // Fatal because panes 0 to 3 are indexed right after it.
    ASSERT_EQ(status.GetCount(), 4);
    // No keyboard lock is known on this platform: the indicators stay blank.
    EXPECT_EQ(status.GetPaneText(0).str(), "Ready");
    for (int pane = 1; pane < 4; ++pane)
        EXPECT_EQ(status.GetPaneText(pane).str(), "") << pane;

    const std::vector<CQuorvexDoc*> docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    CQuorvexDoc& doc = *docs[0];
    EXPECT_EQ(doc.GetTitle().str(), "Quorve1");
    EXPECT_TRUE(doc.GetPathName().IsEmpty());

    const std::vector<CMDIChildWnd*> frames = Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], &ResultFrame(doc));
    EXPECT_EQ(frames[1], &SourceFrame(doc, 1));
    EXPECT_EQ(frames[2], &SourceFrame(doc, 2));
    EXPECT_EQ(doc.m_pSrcView1->m_strTitle.str(), "Src Image 1");
    EXPECT_EQ(doc.m_pSrcView2->m_strTitle.str(), "Src Image 2");
    // Pointers are compared, not pixels: each source view has to show the document's own plane,
    // and a view with an equal copy would fail here.
    EXPECT_EQ(doc.m_pSrcView1->m_pBits, doc.m_pSrc1);
    EXPECT_EQ(doc.m_pSrcView2->m_pBits, doc.m_pSrc2);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(SubWindow(*frames[i]).isVisible()) << i;
        EXPECT_EQ(TitleOf(*frames[i]), "Quorve1:" + std::to_string(i + 1));
    }
    // The program's icon on the main window and the source windows, the
    // document type's on the result window.
    const auto sameIcon = [](const QIcon& shown, UINT id) {
        // QIcon has no comparison of its own, so both icons are rendered at 16 by 16 and their
        // pixels compared. The null check comes first because two missing icons would both render
        // to null images and count as equal.
        return !shown.isNull() && shown.pixmap(16, 16).toImage() == framework::LoadIcon(id).pixmap(16, 16).toImage();
    };
    EXPECT_TRUE(sameIcon(main.windowIcon(), IDR_MAIN));
    EXPECT_TRUE(sameIcon(SubWindow(*frames[0]).windowIcon(), IDR_IMAGE_TYPE));
    EXPECT_TRUE(sameIcon(SubWindow(*frames[1]).windowIcon(), IDR_MAIN));
    EXPECT_TRUE(sameIcon(SubWindow(*frames[2]).windowIcon(), IDR_MAIN));
    // Shows that the two icon resources really differ at this size. If they looked alike, the four
    // checks above could not tell a window with the wrong icon from one with the right one.
    EXPECT_FALSE(sameIcon(SubWindow(*frames[0]).windowIcon(), IDR_MAIN));

    // The result window is finished last, after its document opened the
    // source windows, and so it is the active one.
    EXPECT_EQ(MainFrame().MDIGetActive(), frames[0]);

    // What the source windows really painted: their planes, unscaled, below the caption.
    CMiniView* sources[] = {doc.m_pSrcView1, doc.m_pSrcView2};
    // Painting happens in the event loop some time after Start returns, so the test polls a pixel
    // of the second source window before it takes the pictures it compares.
    ASSERT_TRUE(WaitFor([&] { return gui::Gray(gui::OnScreen(*sources[1]), 200, 100) == 100; }));
    const QImage first = gui::OnScreen(*sources[0]);
    // The first plane changes along a row: 255 at column 20 and 0 at column 25. In the second
    // plane the value follows the row, 100 in row 100 and 150 in row 150, so a shifted or scaled
    // picture gives other numbers.
    EXPECT_EQ(gui::Gray(first, 20, 100), 255);
    EXPECT_EQ(gui::Gray(first, 25, 100), 0);
    EXPECT_EQ(gui::Gray(gui::OnScreen(*sources[1]), 200, 150), 150);
}

struct FileCase {
    const char* name;
    const char* contents;
};

class StartUpWithAFile : public QuorvexTest, public ::testing::WithParamInterface<FileCase> {};

// The counterpart of the start without a file: the same planes are set up, but the document has
// one window instead of three and takes its title from the file name without the folder.
TEST_P(StartUpWithAFile, OpensOnlyTheResultWindowOfADocumentNamedAfterTheFile)
{
    const std::filesystem::path file = MakeFile(GetParam().name, GetParam().contents);
    ASSERT_TRUE(Start({file.string()}));
    EXPECT_TRUE(MainWindow().isVisible());

    const std::vector<CQuorvexDoc*> docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0]->GetTitle().str(), GetParam().name);
    EXPECT_EQ(docs[0]->GetPathName().str(), file.string());
    // A null view pointer is how the document says that a source window is not open. Code that
    // runs on a document opened from a file has to expect it.
    EXPECT_EQ(docs[0]->m_pSrcView1, nullptr);
    EXPECT_EQ(docs[0]->m_pSrcView2, nullptr);
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0], &ResultFrame(*docs[0]));
    EXPECT_EQ(TitleOf(*Frames()[0]), GetParam().name);
    EXPECT_EQ(MainWindow().windowTitle().toStdString(), std::string("Quorvex - ") + GetParam().name);
    // The same patterns as a new document: nothing is read from the file.
    EXPECT_EQ(docs[0]->m_pSrc1[20], 255);
    // The planes are 1024 bytes wide, so index 100 * 1024 is the first pixel of row 100, which
    // holds 100 just as it does in a new document.
    EXPECT_EQ(docs[0]->m_pSrc2[100 * 1024], 100);
    EXPECT_EQ(docs[0]->m_pDest[0], 0);

    CRecentFileList* recent = AfxGetApp()->GetRecentFileList();
    // Guards the access to entry 0, where the file just opened has to stand.
    ASSERT_GE(recent->GetCount(), 1);
    EXPECT_EQ((*recent)[0].str(), file.string());
}

// The cases are named by index because the file names contain dots, and GoogleTest accepts only
// letters, digits and underscores in a test name.
INSTANTIATE_TEST_SUITE_P(AnyFile, StartUpWithAFile,
                         ::testing::Values(FileCase{"empty.qvx", ""}, FileCase{"notes.txt", "some bytes\n"}),
                         [](const auto& info) { return info.index == 0 ? "Empty" : "NotEmpty"; });

enum class Made { nothing, folder, fifo };

struct UnopenableCase {
    const char* label;
    const char* name;    // under the test's folder
    Made made;           // what is there under the name
    const char* reason;  // what the message gives as the cause
};

class StartUpWithAnUnopenableFile : public QuorvexTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(StartUpWithAnUnopenableFile, FailsWithoutShowingTheMainWindowAndSaysWhy)
{
    const std::filesystem::path path = Folder() / GetParam().name;
    // For Made::nothing neither branch runs, and the path stays without anything behind it.
    if (GetParam().made == Made::folder)
        std::filesystem::create_directory(path);
    if (GetParam().made == Made::fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // with no writer, opening it must not wait for one
    }

    MakeApplication();
    std::string text;
    QMessageBox::StandardButtons buttons;
    // Set up before Start, because the message is modal and comes up inside that call: without
    // something to press OK, Start would not return. The text and buttons are copied out before
    // the click, while the box is still there to be read.
    WhenModal<QMessageBox> answer([&](QMessageBox& box) {
        text = box.text().toStdString();
        buttons = box.standardButtons();
        box.button(QMessageBox::Ok)->click();
    });
    ::testing::internal::CaptureStderr();
    const bool started = Start({path.string()});
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(started);
    EXPECT_EQ(MainWindowsShown(), 0);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // Fatal because an empty text would be found in any output, and the check against stderr below
    // would then pass without a message having been shown.
    ASSERT_EQ(answer.Answered(), 1);
    EXPECT_EQ(buttons, QMessageBox::Ok);
    EXPECT_NE(text.find(path.string()), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
    // The whole text of the message box has to appear on stderr too, so the cause can also be read
    // where the program was started.
    EXPECT_NE(printed.find(text), std::string::npos) << printed;
    // Nothing is left open.
    EXPECT_TRUE(AfxGetApp()->GetDocTemplates().front()->GetDocuments().empty());
}

// The first two reasons are the system's own wording for ENOENT and EISDIR. A named pipe exists
// and is no folder, so it has a reason of its own.
INSTANTIATE_TEST_SUITE_P(Causes, StartUpWithAnUnopenableFile,
                         ::testing::Values(UnopenableCase{"Missing", "missing.qvx", Made::nothing,
                                                          "No such file or directory"},
                                           UnopenableCase{"Folder", "folder", Made::folder, "Is a directory"},
                                           UnopenableCase{"NamedPipe", "pipe", Made::fifo, "Not a regular file"}),
                         [](const auto& info) { return std::string(info.param.label); });

struct PlacementCase {
    Screen screen;
    QRect first;
    QRect second;
};

class SourceWindowPlacement : public QuorvexTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SourceWindowPlacement, StacksTheTwoSourceWindowsInTheRightThirdOfTheScreen)
{
    // The empty argument list matters: only a document started without a file opens the source
    // windows that are measured here.
    ASSERT_TRUE(Start({}, GetParam().screen));
    CQuorvexDoc& doc = *Documents().at(0);
    // Outer geometry of the frames in the document area, as the user sees them.
    EXPECT_EQ(SubWindow(SourceFrame(doc, 1)).geometry(), GetParam().first);
    EXPECT_EQ(SubWindow(SourceFrame(doc, 2)).geometry(), GetParam().second);
}

// On 1280 x 1024 the left edge is 2 * 1280 / 3 = 853, and the area is 1264 wide, which leaves 1264
// - 853 = 411 of the full 426. Each window is 1024 / 3 = 341 high, so the second begins at 341,
// directly below the first. The division comes last: 2 * (1280 / 3) would give 852.
INSTANTIATE_TEST_SUITE_P(
    Screens, SourceWindowPlacement,
    // A third of the screen wide, less what would stick out past the area,
    // which is 16 pixels narrower than the screen.
    ::testing::Values(PlacementCase{{1280, 1024}, {853, 0, 411, 341}, {853, 341, 411, 341}},
                      PlacementCase{{1920, 1080}, {1280, 0, 624, 360}, {1280, 360, 624, 360}},
                      PlacementCase{{1024, 768}, {682, 0, 326, 256}, {682, 256, 326, 256}}),
    [](const auto& info) {
        return std::to_string(info.param.screen.width) + "x" + std::to_string(info.param.screen.height);
    });

struct EndCase {
    const char* label;
    std::function<void()> end;
};

class ShutDown : public QuorvexTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ShutDown, ClosesEveryDocumentWithTheMainWindow)
{
    ASSERT_TRUE(Start());
    // A second document is needed to show that all of them are closed and not just the active one.
    Click(ID_FILE_NEW);
    ASSERT_EQ(Documents().size(), 2u);
    // A QPointer turns null when its object is destroyed, so it can be asked about the window
    // afterwards, where a plain pointer would dangle.
    QPointer<QMainWindow> main = &MainWindow();
    GetParam().end();
    // The window may be deleted only once the event loop runs again, hence the wait. The checks
    // below depend on it having happened.
    EXPECT_TRUE(WaitFor([&] { return main.isNull(); }));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_TRUE(AfxGetApp()->GetDocTemplates().front()->GetDocuments().empty());
}

// One way sends the exit command through the menu, the other closes the main window directly. Both
// have to end in the same state.
INSTANTIATE_TEST_SUITE_P(
    Ways, ShutDown,
    ::testing::Values(EndCase{"FileExit", [] { QuorvexTest::Choose("&File", ID_APP_EXIT); }},
                      EndCase{"CloseBox", [] { QuorvexTest::MainWindow().close(); }}),
    [](const auto& info) { return std::string(info.param.label); });
