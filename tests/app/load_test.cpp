// The program under a bounded load: two hundred documents made and closed, and
// ten thousand commands over several open documents, sent the way the
// toolbar sends them. Every result is right, nothing leaks, and the memory in
// use ends within a few MiB of where it stood after the first documents; so
// it does after fifty documents open at once have all been closed. Nothing
// here is timed.

#include <QCoreApplication>
#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <unistd.h>

#include "app_fixture.h"
#include "display/quorvex_view.h"
#include "framework/docview/frame_private.h"
#include "framework/docview/view.h"
#include "framework/objects/standard_ids.h"
#include "res/resource.h"
#include "scripted_user.h"
#include "tests/support/failing_allocation.h"

using namespace apptest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // freed memory is held back on purpose: resident size says nothing
#else
constexpr bool kSanitized = false;
#endif

constexpr long kMiB = 1024 * 1024;

long ResidentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Lets the event loop paint and delete what it has queued.
void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool Send(UINT id)
{
    return framework::RunCommand(QuorvexTest::MainFrame(), id);
}

void Activate(CFrameWnd& frame)
{
    frame.ActivateFrame();
    ASSERT_EQ(QuorvexTest::MainFrame().MDIGetActive(), &frame);
}

// What a document's result plane should hold.
enum class Result { cleared, sum };

bool Holds(const CQuorvexDoc& doc, Result result)
{
    for (int i = 0; i < doc.m_nSize; ++i) {
        const int expected = result == Result::sum ? std::min(255, doc.m_pSrc1[i] + doc.m_pSrc2[i]) : 0;
        if (doc.m_pDest[i] != expected)
            return false;
    }
    return true;
}

std::vector<CFrameWnd*> FramesOf(const CDocument& doc)
{
    std::vector<CFrameWnd*> frames;
    for (CView* view : doc.GetViews())
        if (CFrameWnd* frame = AfxGetParentFrame(view); std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    return frames;
}

using Load = QuorvexTest;
constexpr size_t kOpen = 4;

// Two hundred documents, each made with File New and closed with File Close
// while several others stay open; one in ten is run first. The memory in use
// is taken once the first ones have come and gone.
void MakeAndCloseDocuments(long& residentAtFirst)
{
    for (int made = 0; made < 200; ++made) {
        if (made == 10) {
            Settle();
            residentAtFirst = ResidentBytes();
        }
        ASSERT_TRUE(Send(ID_FILE_NEW));
        CQuorvexDoc* oldest = QuorvexTest::Documents().front();
        Activate(*FramesOf(*oldest).back());
        if (made % 10 == 0) {
            ASSERT_TRUE(Send(ID_RUN_MMX));
        }
        ASSERT_TRUE(Send(ID_FILE_CLOSE));
        ASSERT_EQ(QuorvexTest::Documents().size(), kOpen);
        if (made % 20 == 0)
            Settle();
    }
}

// Ten thousand commands, each from a window of some document: what each
// document's result should hold after them, and how many SSE reports were
// asked for.
void SendRandomCommands(std::map<const CQuorvexDoc*, Result>& expected, size_t& sseReports)
{
    const UINT kCommands[] = {ID_RUN_BASIC,       ID_RUN_OPTIMISE, ID_RUN_ASM,    ID_RUN_MMX,
                              ID_CLEAR_SCREEN,    ID_CHECK_SSE,    ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
                              ID_WINDOW_CASCADE,  ID_WINDOW_TILE_HORZ, ID_WINDOW_NEW, ID_WINDOW_ARRANGE};
    std::mt19937 random(20240101);
    for (int n = 0; n < 10000; ++n) {
        CQuorvexDoc* doc = QuorvexTest::Documents()[random() % kOpen];
        const std::vector<CFrameWnd*> frames = FramesOf(*doc);
        Activate(*frames[random() % frames.size()]);
        UINT id = kCommands[random() % std::size(kCommands)];
        if (id == ID_WINDOW_NEW && frames.size() >= 5) {
            // Enough windows on this one: close one of them instead.
            QuorvexTest::CloseFrame(*frames.back());
            Settle();
            continue;
        }
        ASSERT_TRUE(Send(id)) << id;
        if (id == ID_CHECK_SSE)
            ++sseReports;
        if (id == ID_CLEAR_SCREEN)
            expected[doc] = Result::cleared;
        else if (id == ID_RUN_BASIC || id == ID_RUN_OPTIMISE || id == ID_RUN_ASM || id == ID_RUN_MMX)
            expected[doc] = Result::sum;
        if (n % 50 == 0)
            Settle();
    }
}

// Back to the documents' own windows only, and the bars as they were.
void CloseTheNewWindows()
{
    for (CQuorvexDoc* doc : QuorvexTest::Documents()) {
        const std::vector<CFrameWnd*> frames = FramesOf(*doc);
        for (size_t i = 3; i < frames.size(); ++i)
            QuorvexTest::CloseFrame(*frames[i]);
    }
    ASSERT_TRUE(WaitFor([&] { return QuorvexTest::Frames().size() == 3 * kOpen; }));
    for (UINT bar : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR})  // a bar's id is its toggle's
        if (!QuorvexTest::MainFrame().GetControlBar(bar)->IsWindowVisible()) {
            ASSERT_TRUE(Send(bar));
        }
    Settle();
}

TEST_F(Load, DocumentsComeAndGoAndMixedCommandsLeaveNothingBehind)
{
    ASSERT_TRUE(Start());
    ScriptedUser user;  // answers the SSE report
    while (Documents().size() < kOpen)
        ASSERT_TRUE(Send(ID_FILE_NEW));
    for (UINT id : {ID_RUN_BASIC, ID_RUN_OPTIMISE, ID_RUN_ASM, ID_RUN_MMX, ID_CLEAR_SCREEN})
        ASSERT_TRUE(Send(id));

    long residentAtFirst = 0;
    ASSERT_NO_FATAL_FAILURE(MakeAndCloseDocuments(residentAtFirst));
    Settle();
    EXPECT_EQ(testing_support::LivePlaneBlocks(), static_cast<long>(3 * kOpen));
    // Qt caches the pixmaps it draws a window's icon with, by icon: windows
    // that share one icon per kind of window keep that cache from growing
    // with every window ever made.
    std::set<qint64> icons;
    for (CMDIChildWnd* frame : Frames())
        icons.insert(SubWindow(*frame).windowIcon().cacheKey());
    EXPECT_LE(icons.size(), 2u) << "result windows and source windows";

    std::map<const CQuorvexDoc*, Result> expected;
    for (CQuorvexDoc* doc : Documents())
        expected[doc] = Result::cleared;
    size_t sseReports = 0;
    ASSERT_NO_FATAL_FAILURE(SendRandomCommands(expected, sseReports));
    Settle();
    EXPECT_EQ(user.messages.size(), sseReports);
    ASSERT_EQ(Documents().size(), kOpen);
    for (CQuorvexDoc* doc : Documents())
        EXPECT_TRUE(Holds(*doc, expected[doc]));

    ASSERT_NO_FATAL_FAILURE(CloseTheNewWindows());
    EXPECT_EQ(testing_support::LivePlaneBlocks(), static_cast<long>(3 * kOpen));
    const long residentAtEnd = ResidentBytes();
    std::printf("resident: %.1f MiB after the first documents, %.1f MiB at the end\n",
                static_cast<double>(residentAtFirst) / kMiB, static_cast<double>(residentAtEnd) / kMiB);
    if (!kSanitized) {
        EXPECT_LT(residentAtEnd - residentAtFirst, 4 * kMiB);
    }
}

// Fifty documents open at once (150 MiB of planes), then all closed: their
// memory goes back to the system, not only to the allocator. A document has
// come and gone before, as in any session: the allocator has seen a plane
// freed (glibc then takes blocks of a plane's size from its heap, which it
// keeps, unless told otherwise).
TEST_F(Load, ClosedDocumentsGiveTheirMemoryBack)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Send(ID_FILE_NEW));
    ASSERT_TRUE(Send(ID_FILE_CLOSE));
    Settle();
    ASSERT_EQ(Documents().size(), 1u);
    const long before = ResidentBytes();
    for (int made = 0; made < 50; ++made)
        ASSERT_TRUE(Send(ID_FILE_NEW));
    Settle();
    ASSERT_EQ(Documents().size(), 51u);
    const long open = ResidentBytes();
    while (Documents().size() > 1) {
        Activate(*FramesOf(*Documents().back()).front());
        ASSERT_TRUE(Send(ID_FILE_CLOSE));
    }
    Settle();
    EXPECT_EQ(testing_support::LivePlaneBlocks(), 3);
    const long after = ResidentBytes();
    std::printf("resident: %.1f MiB before, %.1f MiB with 51 documents, %.1f MiB after\n",
                static_cast<double>(before) / kMiB, static_cast<double>(open) / kMiB,
                static_cast<double>(after) / kMiB);
    // About 2 MiB stays (Qt's caches); the planes alone would be 150 MiB, and
    // the heap the fifty documents' windows spread over about 10 MiB.
    if (!kSanitized) {
        EXPECT_LT(after - before, 5 * kMiB);
    }
}

}  // namespace
