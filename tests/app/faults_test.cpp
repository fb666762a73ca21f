// The program under faults: an image plane that cannot be allocated while a
// document is made, windows closed in any order, the main window closed with
// documents open, and Exit while a message box is up. Nothing may crash, leak
// or be left half made, and the program goes on working where it can.

#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "app_fixture.h"
#include "framework/docview/app.h"
#include "framework/docview/frame_private.h"
#include "framework/docview/view.h"
#include "framework/objects/standard_ids.h"
#include "res/resource.h"
#include "scripted_user.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/test_files.h"

using namespace apptest;
using testing_support::FailingPlaneAllocation;
using testing_support::LivePlaneBlocks;
using testing_support::NamesIn;
using testing_support::Slurp;

namespace {

constexpr const char* kNoMemory = "There is not enough memory to make a new document.";

// What the program holds: documents, their views, document windows (as the
// main window knows them and as widgets), and image planes.
struct Census {
    size_t documents = 0;
    size_t views = 0;
    size_t frames = 0;
    size_t subWindows = 0;
    long planes = 0;

    static Census Take()
    {
        Census c;
        if (AfxGetApp())
            for (const auto& tmpl : AfxGetApp()->GetDocTemplates())
                for (CDocument* doc : tmpl->GetDocuments()) {
                    ++c.documents;
                    c.views += doc->GetViews().size();
                }
        if (AfxGetMainWnd()) {
            c.frames = QuorvexTest::Frames().size();
            c.subWindows = static_cast<size_t>(QuorvexTest::MainWindow().findChildren<QMdiSubWindow*>().size());
        }
        c.planes = LivePlaneBlocks();
        return c;
    }
    bool operator==(const Census&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Census& c)
{
    return os << c.documents << " documents, " << c.views << " views, " << c.frames << " frames, " << c.subWindows
              << " sub-windows, " << c.planes << " planes";
}

// A new document has three windows, one view each; an opened one has one.
Census Plus(Census c, int newDocuments, int openedDocuments = 0)
{
    c.documents += static_cast<size_t>(newDocuments + openedDocuments);
    c.views += static_cast<size_t>(3 * newDocuments + openedDocuments);
    c.frames += static_cast<size_t>(3 * newDocuments + openedDocuments);
    c.subWindows = c.frames;
    c.planes += 3 * (newDocuments + openedDocuments);
    return c;
}

bool Ended()
{
    return AfxGetMainWnd() == nullptr;
}

// ---- An image plane that cannot be had ----

struct AllocationCase {
    const char* label;
    UINT button;  // File New or File Open
    int plane;    // which of the document's three planes fails
};

class PlaneAllocationFails : public QuorvexTest, public ::testing::WithParamInterface<AllocationCase> {};

TEST_P(PlaneAllocationFails, TellsTheUserLeavesNothingHalfMadeAndTheProgramGoesOn)
{
    ASSERT_TRUE(Start());
    ScriptedUser user;
    user.fileNames = {MakeFile("any.img", "bytes").string()};
    const Census before = Census::Take();
    ASSERT_EQ(before, Plus(Census{}, 1));
    {
        FailingPlaneAllocation failing(GetParam().plane);
        Click(GetParam().button);
        EXPECT_TRUE(failing.Failed());
    }
    EXPECT_EQ(user.Texts(), std::vector<std::string>{kNoMemory});
    QCoreApplication::processEvents();
    EXPECT_EQ(Census::Take(), before);

    // Memory is back: the same command works.
    user.fileNames = {MakeFile("any.img", "bytes").string()};
    Click(GetParam().button);
    EXPECT_EQ(Census::Take(), GetParam().button == ID_FILE_NEW ? Plus(before, 1) : Plus(before, 0, 1));
    EXPECT_EQ(user.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EachPlane, PlaneAllocationFails,
    ::testing::Values(AllocationCase{"NewFirstPlane", ID_FILE_NEW, 1}, AllocationCase{"NewSecondPlane", ID_FILE_NEW, 2},
                      AllocationCase{"NewThirdPlane", ID_FILE_NEW, 3}, AllocationCase{"OpenFirstPlane", ID_FILE_OPEN, 1},
                      AllocationCase{"OpenThirdPlane", ID_FILE_OPEN, 3}),
    [](const auto& info) { return std::string(info.param.label); });

struct StartCase {
    const char* label;
    bool withFile;
    int plane;
};

class PlaneAllocationFailsAtStartUp : public QuorvexTest, public ::testing::WithParamInterface<StartCase> {};

// Without a file the program still comes up, with no document; a file that
// cannot be opened ends it, as any file that cannot be opened does.
TEST_P(PlaneAllocationFailsAtStartUp, SaysSoAndComesUpEmptyOrEndsAsForAFileThatCannotBeOpened)
{
    MakeApplication();
    std::vector<std::string> texts;
    WhenModal<QMessageBox> answer([&](QMessageBox& box) {
        texts.push_back(box.text().toStdString());
        box.button(QMessageBox::Ok)->click();
    });
    std::vector<std::string> args;
    if (GetParam().withFile)
        args.push_back(MakeFile("start.img").string());
    bool started = false;
    {
        FailingPlaneAllocation failing(GetParam().plane);
        started = Start(args);
        EXPECT_TRUE(failing.Failed());
    }
    EXPECT_EQ(texts, std::vector<std::string>{kNoMemory});
    EXPECT_EQ(Census::Take(), Census{});
    if (GetParam().withFile) {
        EXPECT_FALSE(started);
        EXPECT_EQ(MainWindowsShown(), 0);
        return;
    }
    ASSERT_TRUE(started);
    EXPECT_TRUE(MainWindow().isVisible());
    Click(ID_FILE_NEW);
    EXPECT_EQ(Census::Take(), Plus(Census{}, 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaneAllocationFailsAtStartUp,
                         ::testing::Values(StartCase{"NoFileFirstPlane", false, 1}, StartCase{"NoFileThirdPlane", false, 3},
                                           StartCase{"FileSecondPlane", true, 2}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Closing ----

class CloseOrder : public QuorvexTest, public ::testing::WithParamInterface<std::vector<int>> {};

// The windows of one document closed one by one (0 result, 1 and 2 the
// sources), with a second document open: the document lives until its last
// window goes, its commands work from whatever window is left, and the other
// document is untouched.
TEST_P(CloseOrder, TheDocumentGoesWithItsLastWindowInAnyOrder)
{
    ASSERT_TRUE(Start());
    CQuorvexDoc* first = Documents().at(0);
    std::vector<CFrameWnd*> windows{&ResultFrame(*first), &SourceFrame(*first, 1), &SourceFrame(*first, 2)};
    Click(ID_FILE_NEW);
    const Census both = Census::Take();
    ASSERT_EQ(both, Plus(Census{}, 2));

    const std::vector<int>& order = GetParam();
    for (size_t i = 0; i < order.size(); ++i) {
        CloseFrame(*windows[static_cast<size_t>(order[i])]);
        ASSERT_TRUE(WaitFor([&] { return Frames().size() == both.frames - i - 1; }));
        if (i + 1 == order.size())
            break;
        EXPECT_EQ(Documents().size(), 2u);
        // The next window to go is active and serves the document's commands.
        CFrameWnd& next = *windows[static_cast<size_t>(order[i + 1])];
        next.ActivateFrame();
        ASSERT_TRUE(WaitFor([&] { return MainFrame().MDIGetActive() == &next; }));
        first->m_pDest[0] = 7;
        ASSERT_TRUE(framework::RunCommand(MainFrame(), ID_CLEAR_SCREEN));
        EXPECT_EQ(first->m_pDest[0], 0);
    }
    CQuorvexDoc* second = Documents().at(0);
    EXPECT_NE(second, first);
    Census left = Plus(Census{}, 1);
    EXPECT_EQ(Census::Take(), left);
    // The document left works.
    ResultFrame(*second).ActivateFrame();
    ASSERT_TRUE(framework::RunCommand(MainFrame(), ID_RUN_OPTIMISE));
    EXPECT_EQ(second->m_pDest[20], 255);
}

INSTANTIATE_TEST_SUITE_P(AllOrders, CloseOrder,
                         ::testing::Values(std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 1},
                                           std::vector<int>{1, 0, 2}, std::vector<int>{1, 2, 0},
                                           std::vector<int>{2, 0, 1}, std::vector<int>{2, 1, 0}),
                         [](const auto& info) {
                             std::string name = "Close";
                             for (int w : info.param)
                                 name += std::to_string(w);
                             return name;
                         });

struct EndCase {
    const char* label;
    std::function<void()> end;
};

class EndingWithDocumentsOpen : public QuorvexTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndingWithDocumentsOpen, ClosesEveryDocumentAndWindowAndFreesEveryPlane)
{
    ASSERT_TRUE(Start());
    ScriptedUser user;
    user.fileNames = {MakeFile("opened.img").string()};
    Click(ID_FILE_OPEN);
    Click(ID_FILE_NEW);
    Click(ID_RUN_MMX);
    ASSERT_EQ(Census::Take(), Plus(Census{}, 2, 1));

    GetParam().end();
    ASSERT_TRUE(WaitFor(Ended));
    EXPECT_EQ(Census::Take(), Census{});
    EXPECT_TRUE(user.messages.empty());  // closing never asks to save
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndingWithDocumentsOpen,
    ::testing::Values(EndCase{"CloseBox", [] { QuorvexTest::MainWindow().close(); }},
                      EndCase{"ExitFromTheFileMenu",
                              [] {
                                  QMenu& file = QuorvexTest::OpenMenu("&File");
                                  QAction* exit = QuorvexTest::ItemOf(file, ID_APP_EXIT);
                                  ASSERT_NE(exit, nullptr);
                                  QTest::mouseClick(&file, Qt::LeftButton, {}, file.actionGeometry(exit).center());
                              }},
                      EndCase{"ExitCommand", [] { framework::RunCommand(QuorvexTest::MainFrame(), ID_APP_EXIT); }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Exit while a message box is up ----

struct ExitCase {
    const char* label;
    bool exitCommand;  // Exit; else the main window's close box
};

class ExitWhileAMessageIsUp : public QuorvexTest, public ::testing::WithParamInterface<ExitCase> {
protected:
    void End()
    {
        if (GetParam().exitCommand)
            framework::RunCommand(MainFrame(), ID_APP_EXIT);
        else
            MainWindow().close();
        // Whatever the event loop would do meanwhile happens while the box is up.
        QCoreApplication::processEvents();
    }
};

TEST_P(ExitWhileAMessageIsUp, TheSseReportEndsTheProgramOnceAnswered)
{
    ASSERT_TRUE(Start());
    Click(ID_FILE_NEW);
    ScriptedUser user;
    user.answer = [this](const ScriptedUser::Message&) {
        End();
        return IDOK;
    };
    Click(ID_CHECK_SSE);
    EXPECT_EQ(user.Texts(), std::vector<std::string>{"SSE Present"});
    ASSERT_TRUE(WaitFor(Ended));
    EXPECT_EQ(Census::Take(), Census{});
}

TEST_P(ExitWhileAMessageIsUp, TheQuestionBeforeReplacingAFileKeepsTheFileWhenAnsweredNo)
{
    ASSERT_TRUE(Start());
    const std::filesystem::path file = MakeFile("precious.txt", "keep me");
    ScriptedUser user;
    user.fileNames = {file.string()};
    user.answer = [this](const ScriptedUser::Message& m) {
        End();
        return (m.type & 0xF) == MB_YESNO ? IDNO : IDOK;
    };
    ASSERT_TRUE(framework::RunCommand(MainFrame(), ID_FILE_SAVE_AS));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].text.find("is not empty"), std::string::npos);
    ASSERT_TRUE(WaitFor(Ended));
    EXPECT_EQ(Census::Take(), Census{});
    EXPECT_EQ(Slurp(file), "keep me");
}

TEST_P(ExitWhileAMessageIsUp, TheMessageThatAFileCannotBeOpenedEndsTheProgramOnceAnswered)
{
    ASSERT_TRUE(Start());
    ScriptedUser user;
    user.fileNames = {(Folder() / "missing.img").string()};
    user.answer = [this](const ScriptedUser::Message&) {
        End();
        return IDOK;
    };
    Click(ID_FILE_OPEN);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_NE(user.messages[0].text.find("missing.img"), std::string::npos);
    ASSERT_TRUE(WaitFor(Ended));
    EXPECT_EQ(Census::Take(), Census{});
}

TEST_P(ExitWhileAMessageIsUp, TheQuestionBeforeReplacingAFileAnsweredYesSavesThenTheProgramEnds)
{
    ASSERT_TRUE(Start());
    const std::filesystem::path file = MakeFile("precious.txt", "replace me");
    ScriptedUser user;
    user.fileNames = {file.string()};
    user.answer = [this](const ScriptedUser::Message& m) {
        End();
        return (m.type & 0xF) == MB_YESNO ? IDYES : IDOK;
    };
    ASSERT_TRUE(framework::RunCommand(MainFrame(), ID_FILE_SAVE_AS));
    EXPECT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_EQ(NamesIn(Folder()), std::vector<std::string>{"precious.txt"});  // no temporary file
    ASSERT_TRUE(WaitFor(Ended));
    EXPECT_EQ(Census::Take(), Census{});
}

// The box on screen, its owner window asked to close while it is up.
TEST_P(ExitWhileAMessageIsUp, TheBoxOnScreenStaysUntilAnsweredThenTheProgramEnds)
{
    ASSERT_TRUE(Start());
    QPointer<QMessageBox> shown;
    WhenModal<QMessageBox> answer([&](QMessageBox& box) {
        shown = &box;
        End();
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(box.isVisible());
        box.button(QMessageBox::Ok)->click();
    });
    Click(ID_CHECK_SSE);
    EXPECT_EQ(answer.Answered(), 1);
    ASSERT_TRUE(WaitFor(Ended));
    EXPECT_EQ(Census::Take(), Census{});
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitWhileAMessageIsUp,
                         ::testing::Values(ExitCase{"Exit", true}, ExitCase{"CloseBox", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
