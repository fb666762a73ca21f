// The document windows inside the main window: Cascade, where the framework
// places new windows, the area's scroll bars for windows that reach past it,
// and a document's windows on a screen scaled by two. (Stepping through them
// and their list: window_list_test.cpp.)

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolBar>
#include <QTest>

#include "app_fixture.h"
#include "display/quorvex_view.h"
#include "framework/objects/standard_ids.h"
#include "framework/objects/window_styles.h"
#include "framework/resources/resources_qt.h"
#include "gui_support.h"
#include "res/resource.h"
#include "scripted_user.h"

using namespace apptest;

namespace {

QMdiArea& Area()
{
    return *static_cast<QMdiArea*>(QuorvexTest::MainWindow().centralWidget());
}

// Where document windows can be seen whole, in the coordinates of their geometry.
QRect Room()
{
    return Area().viewport()->rect();
}

std::string Describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Every document window whose outer frame is not wholly inside the area, by caption.
std::vector<std::string> WindowsOutside()
{
    std::vector<std::string> outside;
    for (CMDIChildWnd* frame : QuorvexTest::Frames()) {
        QMdiSubWindow& sub = QuorvexTest::SubWindow(*frame);
        if (!Room().contains(sub.geometry()))
            outside.push_back(sub.windowTitle().toStdString() + " at " + Describe(sub.geometry()) + " in " +
                              Describe(Room()));
    }
    return outside;
}

// What a caption takes: from the window's top edge down to its client, so
// that the next window's caption begins just below this one's.
int CaptionHeightOf(const QMdiSubWindow& sub)
{
    return sub.widget()->geometry().top();
}

using DocumentWindows = QuorvexTest;

}  // namespace

TEST_F(DocumentWindows, CascadeOverlapsUsableWindowsEachOneCaptionFurtherWithTheActiveOnTop)
{
    ASSERT_TRUE(Start());
    Click(ID_FILE_NEW);
    Choose("&Window", ID_WINDOW_NEW);
    ASSERT_EQ(Frames().size(), 7u);
    CMDIChildWnd* active = MainFrame().MDIGetActive();
    // A maximized window takes part too, at its normal size.
    SubWindow(*active).showMaximized();

    Choose("&Window", ID_WINDOW_CASCADE);
    EXPECT_FALSE(SubWindow(*active).isMaximized());
    const QList<QMdiSubWindow*> stacked = Area().subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stacked.size(), 7);
    const int caption = CaptionHeightOf(*stacked[0]);
    EXPECT_GE(caption, 12);
    for (int i = 0; i < stacked.size(); ++i) {
        const QRect g = stacked[i]->geometry();
        SCOPED_TRACE(stacked[i]->windowTitle().toStdString() + " at " + Describe(g));
        EXPECT_EQ(g.topLeft(), QPoint(i * caption, i * caption));
        EXPECT_GE(g.width() * 3, Room().width() * 2);
        EXPECT_LE(g.width() * 4, Room().width() * 3);
        EXPECT_GE(g.height() * 3, Room().height() * 2);
        EXPECT_LE(g.height() * 4, Room().height() * 3);
        // The image area below the caption is there to be seen.
        EXPECT_GE(stacked[i]->widget()->height(), g.height() - 2 * caption);
    }
    EXPECT_TRUE(WindowsOutside().empty());
    EXPECT_EQ(MainFrame().MDIGetActive(), active);
    EXPECT_EQ(stacked.back(), &SubWindow(*active));
    Shot(MainWindow(), "cascade");
}

struct CascadeCase {
    const char* label;
    const char* scaleFactor;  // QT_SCALE_FACTOR, or none
    Screen screen;
    int newDocuments;   // File New after the start
    size_t active;      // in the order the windows were opened
    bool lowered;       // the active window put at the bottom of the stack first
    bool fits;          // whether the whole stack fits in the area
};

class Cascade : public QuorvexTest, public ::testing::WithParamInterface<CascadeCase> {};

// However many windows there are, the active one ends last and on top, and
// every window's caption shows below the one behind it, none covered by a
// window above it. Windows shrink to keep the stack in the area; when even
// small windows cannot, the stack reaches past it and the area scrolls.
TEST_P(Cascade, PutsTheActiveWindowOnTopWithEveryCaptionInSight)
{
    if (GetParam().scaleFactor)
        qputenv("QT_SCALE_FACTOR", GetParam().scaleFactor);
    ASSERT_TRUE(Start({}, GetParam().screen));
    for (int i = 0; i < GetParam().newDocuments; ++i)
        Click(ID_FILE_NEW);
    const std::vector<CMDIChildWnd*> frames = Frames();
    ASSERT_EQ(frames.size(), 3u * static_cast<size_t>(GetParam().newDocuments + 1));
    CMDIChildWnd* active = frames.at(GetParam().active);
    active->ActivateFrame();
    ASSERT_TRUE(WaitFor([&] { return MainFrame().MDIGetActive() == active; }));
    if (GetParam().lowered) {
        active->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ASSERT_EQ(Area().subWindowList(QMdiArea::StackingOrder).front(), &SubWindow(*active));
        ASSERT_EQ(MainFrame().MDIGetActive(), active);
    }
    Shot(MainWindow(), std::string("cascade-before-") + GetParam().label);

    Choose("&Window", ID_WINDOW_CASCADE);
    EXPECT_EQ(MainFrame().MDIGetActive(), active);
    const QList<QMdiSubWindow*> stacked = Area().subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(static_cast<size_t>(stacked.size()), frames.size());
    EXPECT_EQ(stacked.back(), &SubWindow(*active)) << stacked.back()->windowTitle().toStdString();
    const int caption = CaptionHeightOf(*stacked[0]);
    for (int i = 0; i < stacked.size(); ++i) {
        const QRect g = stacked[i]->geometry();
        SCOPED_TRACE(stacked[i]->windowTitle().toStdString() + " at " + Describe(g));
        EXPECT_EQ(g.topLeft(), QPoint(i * caption, i * caption));
        EXPECT_EQ(g.size(), stacked[0]->size());
        // Its caption, with the buttons at its right end, under no window above it.
        const QRect strip(g.topLeft(), QSize(g.width(), caption));
        for (int above = i + 1; above < stacked.size(); ++above)
            EXPECT_FALSE(strip.intersects(stacked[above]->geometry())) << "under " << above;
        // Some of the image shows under the caption.
        EXPECT_GE(stacked[i]->widget()->height(), 2 * caption);
        EXPECT_GE(stacked[i]->widget()->width(), 4 * caption);
    }
    if (GetParam().fits) {
        EXPECT_TRUE(WindowsOutside().empty()) << ::testing::PrintToString(WindowsOutside());
    } else {
        // The area scrolls down and across to the last window, whole.
        QScrollBar& down = *Area().verticalScrollBar();
        QScrollBar& across = *Area().horizontalScrollBar();
        ASSERT_TRUE(WaitFor([&] { return down.isVisible() && across.isVisible(); }));
        down.setValue(down.maximum());
        across.setValue(across.maximum());
        EXPECT_TRUE(WaitFor([&] { return Room().contains(stacked.back()->geometry()); }))
            << Describe(stacked.back()->geometry()) << " in " << Describe(Room());
    }
    Shot(MainWindow(), std::string("cascade-") + GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Stacks, Cascade,
                         ::testing::Values(CascadeCase{"TwelveScaled", "2", {1280, 1024}, 3, 4, false, true},
                                           CascadeCase{"TwelveScaledNewestActive", "2", {1280, 1024}, 3, 9, false, true},
                                           CascadeCase{"TwelveScaledActiveAtTheBottom", "2", {1280, 1024}, 3, 10, true, true},
                                           CascadeCase{"TwelveDevicePixelRatio", nullptr, {1280, 1024, 2}, 3, 11, false, true},
                                           CascadeCase{"FifteenSmall", nullptr, {800, 600}, 4, 0, false, true},
                                           CascadeCase{"FifteenSmallScaled", "2", {800, 600}, 4, 14, false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

struct PlacementStep {
    const char* label;
    std::function<void(QuorvexTest&, ScriptedUser&)> act;
};

// Each step puts windows where the framework chooses; after each, every
// document window is wholly inside the main window's area.
class FrameworkPlacement : public QuorvexTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(FrameworkPlacement, KeepsEveryNewWindowWhollyInsideTheArea)
{
    ASSERT_TRUE(Start({}, GetParam()));
    ScriptedUser user;
    const PlacementStep steps[] = {
        {"start", [](QuorvexTest&, ScriptedUser&) {}},
        {"File New", [](QuorvexTest&, ScriptedUser&) { Click(ID_FILE_NEW); }},
        {"File New again", [](QuorvexTest&, ScriptedUser&) { Click(ID_FILE_NEW); }},
        {"Window New", [](QuorvexTest&, ScriptedUser&) { Choose("&Window", ID_WINDOW_NEW); }},
        {"File Open",
         [](QuorvexTest& t, ScriptedUser& u) {
             u.fileNames = {t.MakeFile("opened.img").string()};
             Click(ID_FILE_OPEN);
         }},
        {"recent file",
         [](QuorvexTest& t, ScriptedUser& u) {
             u.fileNames = {t.MakeFile("other.img").string()};
             Click(ID_FILE_OPEN);
             // The first file again, from the list, once its window is gone.
             for (CMDIChildWnd* frame : Frames())
                 if (SubWindow(*frame).windowTitle() == "opened.img")
                     CloseFrame(*frame);
             ASSERT_TRUE(WaitFor([] { return Frames().size() == 11u; }));
             QMenu& file = OpenMenu("&File");
             ClickItem(file, ItemStartingWith(file, "&2 "));
         }},
        {"Window New twice",
         [](QuorvexTest&, ScriptedUser&) {
             Choose("&Window", ID_WINDOW_NEW);
             Choose("&Window", ID_WINDOW_NEW);
         }},
    };
    size_t before = 0;
    for (const PlacementStep& step : steps) {
        step.act(*this, user);
        SCOPED_TRACE(step.label);
        EXPECT_GT(Frames().size(), before);
        before = Frames().size();
        EXPECT_TRUE(WindowsOutside().empty()) << ::testing::PrintToString(WindowsOutside());
    }
    EXPECT_EQ(Frames().size(), 14u);
    Shot(MainWindow(), "placement-" + std::to_string(GetParam().width));
}

INSTANTIATE_TEST_SUITE_P(Screens, FrameworkPlacement,
                         ::testing::Values(Screen{800, 600}, Screen{1024, 768}, Screen{1280, 1024}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(DocumentWindows, ANewWindowStartsWhereNoOtherDoesOneCaptionFurther)
{
    ASSERT_TRUE(Start({}, {1024, 768}));
    Click(ID_FILE_NEW);
    Choose("&Window", ID_WINDOW_NEW);
    const std::vector<CMDIChildWnd*> frames = Frames();
    ASSERT_EQ(frames.size(), 7u);
    const int caption = CaptionHeightOf(SubWindow(*frames[0]));
    // The result windows of the two documents, then the second one's new window.
    EXPECT_EQ(SubWindow(*frames[0]).pos(), QPoint(0, 0));
    EXPECT_EQ(SubWindow(*frames[3]).pos(), QPoint(caption, caption));
    EXPECT_EQ(SubWindow(*frames[6]).pos(), QPoint(2 * caption, 2 * caption));
    for (CMDIChildWnd* frame : {frames[0], frames[3], frames[6]}) {
        EXPECT_EQ(SubWindow(*frame).width(), Room().width() * 2 / 3);
        EXPECT_EQ(SubWindow(*frame).height(), Room().height() * 2 / 3);
    }
}

struct ScaledCase {
    const char* label;
    const char* scaleFactor;  // QT_SCALE_FACTOR, or none
    Screen screen;            // in device pixels when scaled by the factor
};

class ScaledStart : public QuorvexTest, public ::testing::WithParamInterface<ScaledCase> {};

TEST_P(ScaledStart, ADocumentsThreeWindowsDoNotOverlapAndTheResultShowsItsTimeWhole)
{
    if (GetParam().scaleFactor)
        qputenv("QT_SCALE_FACTOR", GetParam().scaleFactor);
    ASSERT_TRUE(Start({}, GetParam().screen));
    ASSERT_EQ(MainWindow().devicePixelRatio(), 2.0);
    CQuorvexDoc& doc = *Documents().at(0);
    const QRect result = SubWindow(ResultFrame(doc)).geometry();
    const QRect first = SubWindow(SourceFrame(doc, 1)).geometry();
    const QRect second = SubWindow(SourceFrame(doc, 2)).geometry();
    SCOPED_TRACE("result " + Describe(result) + ", sources " + Describe(first) + " and " + Describe(second));
    EXPECT_FALSE(result.intersects(first));
    EXPECT_FALSE(result.intersects(second));
    EXPECT_FALSE(first.intersects(second));
    EXPECT_TRUE(WindowsOutside().empty()) << ::testing::PrintToString(WindowsOutside());
    // The sources keep to the right-hand third of the screen, one under the other.
    const QRect screen = MainWindow().screen()->geometry();
    EXPECT_NEAR(first.left(), screen.width() * 2 / 3, 1);
    EXPECT_EQ(second.left(), first.left());
    EXPECT_EQ(second.top(), first.bottom() + 1);

    // "Time = 0.000ms" from its first letter: its white box starts ten device
    // pixels in, inside the area.
    CView& view = *ResultFrame(doc).GetActiveView();
    QWidget* client = gui::ClientOf(view);
    EXPECT_GE(client->mapTo(&Area(), QPoint(0, 0)).x(), 0);
    const QImage shown = gui::Render(view);
    EXPECT_EQ(gui::Gray(shown, 10, 12), 255);
    EXPECT_EQ(gui::Gray(shown, 5, 12), 0) << "black left of the text";
    Shot(MainWindow(), std::string("scaled-") + GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledStart,
                         ::testing::Values(ScaledCase{"ScaleFactor", "2", {1280, 1024}},
                                           ScaledCase{"DevicePixelRatio", nullptr, {1280, 1024, 2}},
                                           ScaledCase{"SmallScaleFactor", "2", {1024, 768}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DocumentWindows, InASmallMainWindowNewWindowsShrinkToTheAreaAndStayInside)
{
    ASSERT_TRUE(Start());
    MainWindow().resize(400, 240);
    ASSERT_TRUE(WaitFor([] { return Room().width() <= 400 && Room().height() < 200; })) << Describe(Room());
    // The first document's windows, placed for the larger window, now reach
    // past the area, which scrolls to them: new windows keep clear of its bars.
    ASSERT_TRUE(WaitFor([] {
        return Area().horizontalScrollBar()->isVisible() && Area().verticalScrollBar()->isVisible();
    }));
    Click(ID_FILE_NEW);
    Choose("&Window", ID_WINDOW_NEW);
    ASSERT_EQ(Frames().size(), 7u);
    const std::vector<CMDIChildWnd*> frames = Frames();
    // The first document's windows were placed for the larger window; the
    // second document's and the new window for this one.
    for (size_t i = 3; i < frames.size(); ++i) {
        const QRect g = SubWindow(*frames[i]).geometry();
        EXPECT_TRUE(Room().contains(g)) << SubWindow(*frames[i]).windowTitle().toStdString() << " at " << Describe(g)
                                        << " in " << Describe(Room());
    }
    // The source windows, a third of the screen wide, are cut to the area.
    CQuorvexDoc& second = *Documents().at(1);
    EXPECT_EQ(SubWindow(SourceFrame(second, 1)).width(), Room().width());
    Shot(MainWindow(), "small");
}

// The close button of a document window, in the area's viewport.
QRect CloseButtonOf(const QMdiSubWindow& sub)
{
    QStyleOptionTitleBar option;
    option.initFrom(&sub);
    option.titleBarFlags = sub.windowFlags();
    option.subControls = QStyle::SC_All;
    const int caption = CaptionHeightOf(sub);
    option.rect = QRect(0, 0, sub.width(), caption);
    const QRect button = sub.style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, &sub);
    return button.translated(sub.pos());
}

// Every document window's frame, together.
QRect AllWindows()
{
    QRect all;
    for (CMDIChildWnd* frame : QuorvexTest::Frames())
        all |= QuorvexTest::SubWindow(*frame).geometry();
    return all;
}

class DockedSideways : public QuorvexTest, public ::testing::WithParamInterface<Qt::ToolBarArea> {};

// A toolbar docked on the left or right takes room from the area, so that the
// source windows placed at the screen's right-hand third reach past it: the
// area scrolls to them, as far as the farthest window reaches and no further.
TEST_P(DockedSideways, TheAreaScrollsToEveryWindowItsToolbarPushedOut)
{
    qputenv("QT_SCALE_FACTOR", "2");
    ASSERT_TRUE(Start({}, {1280, 1024}));
    Shot(MainWindow(), std::string("docked-before-") + (GetParam() == Qt::LeftToolBarArea ? "left" : "right"));
    const int wide = Room().width();
    MainWindow().addToolBar(GetParam(), &ToolBar());
    ASSERT_TRUE(WaitFor([&] { return Room().width() < wide; })) << Describe(Room());
    ASSERT_FALSE(Room().contains(AllWindows())) << Describe(AllWindows()) << " in " << Describe(Room());

    Shot(MainWindow(), std::string("docked-") + (GetParam() == Qt::LeftToolBarArea ? "left" : "right"));

    QScrollBar& across = *Area().horizontalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return across.isVisible(); }));
    across.setValue(across.minimum());
    ASSERT_TRUE(WaitFor([&] { return AllWindows().left() == 0; })) << Describe(AllWindows());
    across.setValue(across.maximum());
    ASSERT_TRUE(WaitFor([&] { return AllWindows().right() == Room().right(); }))
        << Describe(AllWindows()) << " in " << Describe(Room());

    CQuorvexDoc& doc = *Documents().at(0);
    for (int which : {1, 2}) {
        const QMdiSubWindow& source = SubWindow(SourceFrame(doc, which));
        EXPECT_TRUE(Room().contains(CloseButtonOf(source)))
            << which << ": " << Describe(CloseButtonOf(source)) << " in " << Describe(Room());
    }
    // Up and down too, when a window reaches below the area.
    if (QScrollBar& down = *Area().verticalScrollBar(); AllWindows().height() > Room().height()) {
        ASSERT_TRUE(down.isVisible());
        down.setValue(down.maximum());
        EXPECT_TRUE(WaitFor([&] { return AllWindows().bottom() == Room().bottom(); })) << Describe(AllWindows());
    }
    Shot(MainWindow(), std::string("docked-scrolled-") + (GetParam() == Qt::LeftToolBarArea ? "left" : "right"));
}

INSTANTIATE_TEST_SUITE_P(Sides, DockedSideways, ::testing::Values(Qt::LeftToolBarArea, Qt::RightToolBarArea),
                         [](const auto& info) {
                             return std::string(info.param == Qt::LeftToolBarArea ? "Left" : "Right");
                         });
