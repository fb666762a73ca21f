// The main window's bars and menus: the menu that follows the active window,
// the View toggles, the status-bar prompts (greyed items' too) and tool tips,
// the buttons' names, and a toolbar that floats in a small window of its own,
// wraps into rows there and docks again.

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTest>
#include <QToolTip>
#include <set>

#include "app_fixture.h"
#include "framework/docview/floating_toolbar.h"
#include "framework/objects/standard_ids.h"
#include "gui_support.h"
#include "res/resource.h"

using namespace apptest;

namespace {

using Menus = QuorvexTest;

}  // namespace

TEST_F(Menus, MenuBarFollowsWhetherADocumentWindowIsActive)
{
    ASSERT_TRUE(Start());
    const QStringList withDocument{"&File", "&Edit", "&View", "&Window", "&Help"};
    const QStringList withoutDocument{"&File", "&View", "&Help"};
    EXPECT_EQ(MenuTitles(), withDocument);

    for (CMDIChildWnd* frame : Frames())
        CloseFrame(*frame);
    ASSERT_TRUE(WaitFor([&] { return MenuTitles() == withoutDocument; })) << MenuTitles().join(',').toStdString();
    QMenu& file = OpenMenu("&File");
    EXPECT_EQ(ItemTexts(file), (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "Recent File", "E&xit"}));
    EXPECT_FALSE(ItemOf(file, ID_FILE_MRU_FILE1)->isEnabled());  // no recent file yet
    ClickItem(file, ID_FILE_NEW);
    ASSERT_EQ(Documents().size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return MenuTitles() == withDocument; })) << MenuTitles().join(',').toStdString();

    // The benchmark commands are on the toolbar only.
    for (const QString& title : withDocument) {
        QMenu& menu = OpenMenu(title);
        for (UINT id : {ID_RUN_BASIC, ID_RUN_OPTIMISE, ID_RUN_ASM, ID_RUN_MMX, ID_CLEAR_SCREEN, ID_CHECK_SSE})
            EXPECT_EQ(ItemOf(menu, id), nullptr) << title.toStdString() << " " << id;
        menu.close();
    }
}

struct ToggleCase {
    const char* label;
    UINT item;
    UINT bar;
};

class ViewToggle : public QuorvexTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ViewToggle, HidesAndShowsTheBarAndShowsItsStateChecked)
{
    ASSERT_TRUE(Start());
    CControlBar* bar = MainFrame().GetControlBar(GetParam().bar);
    ASSERT_NE(bar, nullptr);
    QWidget* widget = gui::WidgetOf(*bar);
    EXPECT_TRUE(widget->isVisible());
    const auto itemState = [&] {
        QMenu& view = OpenMenu("&View");
        QAction* item = ItemOf(view, GetParam().item);
        EXPECT_TRUE(item && item->isEnabled() && item->isCheckable());
        return std::pair<QMenu*, bool>(&view, item && item->isChecked());
    };
    for (bool shownBefore : {true, false}) {
        const auto [view, checked] = itemState();
        EXPECT_EQ(checked, shownBefore);
        ClickItem(*view, GetParam().item);
        EXPECT_TRUE(WaitFor([&] { return widget->isVisible() != shownBefore; })) << shownBefore;
    }
    const auto [view, checked] = itemState();
    EXPECT_TRUE(checked);
    view->close();
    // The main window's other bar stays as it was.
    const UINT other = GetParam().bar == AFX_IDW_TOOLBAR ? AFX_IDW_STATUS_BAR : AFX_IDW_TOOLBAR;
    EXPECT_TRUE(MainFrame().GetControlBar(other)->IsWindowVisible());
}

INSTANTIATE_TEST_SUITE_P(Bars, ViewToggle,
                         ::testing::Values(ToggleCase{"Toolbar", ID_VIEW_TOOLBAR, AFX_IDW_TOOLBAR},
                                           ToggleCase{"StatusBar", ID_VIEW_STATUS_BAR, AFX_IDW_STATUS_BAR}),
                         [](const auto& info) { return std::string(info.param.label); });

struct PromptCase {
    const char* label;
    UINT id;
    const char* prompt;
    const char* tip;  // empty: no tool tip at all
};

class ButtonHelp : public QuorvexTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(ButtonHelp, RestingOnAButtonShowsItsPromptAndTipUntilThePointerLeaves)
{
    ASSERT_TRUE(Start());
    CStatusBar& status = StatusBar();
    QToolButton& button = ButtonWidget(GetParam().id);
    ASSERT_EQ(status.GetPaneText(0).str(), "Ready");

    QTest::mouseMove(&button, button.rect().center());
    EXPECT_TRUE(WaitFor([&] { return status.GetPaneText(0).str() == GetParam().prompt; }))
        << status.GetPaneText(0).str();

    if (*GetParam().tip) {
        EXPECT_TRUE(WaitFor([&] { return QToolTip::isVisible(); }));
        EXPECT_EQ(QToolTip::text().toStdString(), GetParam().tip);
    } else {
        // What resting asks the button for, now rather than after a delay.
        QHelpEvent help(QEvent::ToolTip, button.rect().center(), button.mapToGlobal(button.rect().center()));
        QCoreApplication::sendEvent(&button, &help);
        EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
    }

    // Away from the toolbar, into the empty part of the document area.
    QWidget* area = MainWindow().centralWidget();
    QTest::mouseMove(area, QPoint(area->width() / 2, area->height() - 10));
    EXPECT_TRUE(WaitFor([&] { return status.GetPaneText(0).str() == "Ready"; })) << status.GetPaneText(0).str();
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonHelp,
                         ::testing::Values(PromptCase{"RunBasic", ID_RUN_BASIC, "Run Basic", ""},
                                           PromptCase{"New", ID_FILE_NEW, "Create a new document", "New"},
                                           PromptCase{"About", ID_APP_ABOUT,
                                                      "Display program information, version number and copyright",
                                                      "About"}),
                         [](const auto& info) { return std::string(info.param.label); });

namespace {

// Every button of the toolbar: the name a screen reader gives it, and its
// tool tip (empty: none).
struct ButtonName {
    UINT id;
    const char* name;
    const char* tip;
};
constexpr ButtonName kButtonNames[] = {
    {ID_FILE_NEW, "New", "New"},
    {ID_FILE_OPEN, "Open", "Open"},
    {ID_FILE_SAVE, "Save", "Save"},
    {ID_EDIT_CUT, "Cut", "Cut"},
    {ID_EDIT_COPY, "Copy", "Copy"},
    {ID_EDIT_PASTE, "Paste", "Paste"},
    {ID_FILE_PRINT, "", ""},  // the program has no string for it
    {ID_APP_ABOUT, "About", "About"},
    {ID_RUN_BASIC, "Run Basic", ""},
    {ID_RUN_OPTIMISE, "Run Optimise", ""},
    {ID_RUN_ASM, "Run Asm", ""},
    {ID_RUN_MMX, "Run MMX", ""},
    {ID_CLEAR_SCREEN, "Clear Screen", ""},
    {ID_CHECK_SSE, "Check SSE Available", ""},
};

// Checks the names and tips of the buttons that `button` finds for each command.
void ExpectNamesAndTips(const std::function<QToolButton&(UINT)>& button)
{
    for (const ButtonName& expected : kButtonNames) {
        QToolButton& b = button(expected.id);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&b);
        ASSERT_NE(accessible, nullptr) << expected.id;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), expected.name) << expected.id;
        EXPECT_EQ(b.toolTip().toStdString(), expected.tip) << expected.id;
    }
}

}  // namespace

using ToolBarButtons = QuorvexTest;

TEST_F(ToolBarButtons, AreNamedAfterTheirCommandsWithTipsOnlyWhereTheProgramGivesThem)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(static_cast<size_t>(ToolBar().actions().size() - 5), std::size(kButtonNames)) << "and 5 separators";
    ExpectNamesAndTips([](UINT id) -> QToolButton& { return ButtonWidget(id); });
}

namespace {

// Drags the toolbar by its grip to a point of the main window and drops it there.
void DragToolBar(QToolBar& bar, QPoint to)
{
    QStyleOptionToolBar option;
    option.initFrom(&bar);
    option.features = QStyleOptionToolBar::Movable;
    option.state |= bar.orientation() == Qt::Horizontal ? QStyle::State_Horizontal : QStyle::State_None;
    const QPoint grip = bar.style()->subElementRect(QStyle::SE_ToolBarHandle, &option, &bar).center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, grip);
    const QPoint global = QuorvexTest::MainWindow().mapToGlobal(to);
    // In steps, as a hand moves, so the bar comes loose and follows.
    for (int step = 1; step <= 4; ++step) {
        const QPoint from = bar.mapToGlobal(grip);
        QTest::mouseMove(&bar, bar.mapFromGlobal(from + (global - from) * step / 4));
    }
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.mapFromGlobal(global));
}

// Drags the floating toolbar's window by its grip to a point of the main window.
void DragWindowGrip(QWidget& window, QPoint to)
{
    const QPoint grip = dynamic_cast<framework::FloatingToolBar&>(window).GripRect().center();
    const QPoint from = window.mapToGlobal(grip);
    const QPoint global = QuorvexTest::MainWindow().mapToGlobal(to);
    QTest::mousePress(&window, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(&window, window.mapFromGlobal(from + (global - from) * step / 4));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, window.mapFromGlobal(global));
}

// Where the toolbar's buttons are in the window that shows them, in the
// bar's order.
std::vector<QRect> ButtonPlaces()
{
    std::vector<QRect> places;
    for (QAction* action : QuorvexTest::ToolBar().actions())
        if (!action->isSeparator())
            places.push_back(QuorvexTest::ButtonWidget(action->property("quorvexCommandId").toUInt()).geometry());
    return places;
}

int Rows(const std::vector<QRect>& places)
{
    std::set<int> tops;
    for (const QRect& r : places)
        tops.insert(r.top());
    return static_cast<int>(tops.size());
}

// Every button whole inside the window, left to right and row after row.
bool AllShownInOrder(const QWidget& window)
{
    const std::vector<QRect> places = ButtonPlaces();
    for (size_t i = 0; i < places.size(); ++i) {
        if (!window.rect().contains(places[i]))
            return false;
        if (i > 0 && !(places[i].top() == places[i - 1].top() ? places[i].left() > places[i - 1].right()
                                                                : places[i].top() > places[i - 1].bottom()))
            return false;
    }
    return true;
}

// The marks between groups of buttons show only between two buttons of a
// row, never at a row's start or end.
bool SeparatorsOnlyBetweenButtons(const QWidget& window)
{
    const std::vector<QRect> buttons = ButtonPlaces();
    for (const QWidget* w : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<const QToolButton*>(w) || w->geometry().isEmpty())
            continue;
        const QRect mark = w->geometry();
        const auto beside = [&](bool left) {
            return std::any_of(buttons.begin(), buttons.end(), [&](const QRect& b) {
                return b.top() == mark.top() && (left ? b.right() < mark.left() : b.left() > mark.right());
            });
        };
        if (!beside(true) || !beside(false))
            return false;
    }
    return true;
}

// The main window with the floating toolbar's window over it.
QPixmap WithFloatingWindow(QWidget& window)
{
    QMainWindow& main = QuorvexTest::MainWindow();
    QPixmap shot = main.grab();
    QPainter painter(&shot);
    painter.drawPixmap(main.mapFromGlobal(window.mapToGlobal(QPoint(0, 0))), window.grab());
    return shot;
}

// Drags the docked toolbar off into the document area; the floating window
// it then shows in.
QWidget* Float()
{
    QMainWindow& main = QuorvexTest::MainWindow();
    DragToolBar(QuorvexTest::ToolBar(), main.centralWidget()->geometry().center());
    QWidget* window = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        window = QuorvexTest::FloatingToolBarWindow();
        return window && window->isVisible() && !QuorvexTest::ToolBar().isVisible();
    }));
    return window;
}

}  // namespace

using ToolBarFloating = QuorvexTest;

TEST_F(ToolBarFloating, FloatsInAToolWindowWhoseButtonsPromptWorkAndWrapIntoRows)
{
    ASSERT_TRUE(Start());
    QMainWindow& main = MainWindow();
    QWidget* floating = Float();
    ASSERT_NE(floating, nullptr);
    QWidget& window = *floating;
    // A small window of the main window's, with a caption and a close box.
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.parentWidget(), &main);
    EXPECT_EQ(window.windowType(), Qt::Tool);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.windowTitle().toStdString(), "Toolbar");
    EXPECT_TRUE(MainFrame().IsCommandChecked(ID_VIEW_TOOLBAR));
    // The document area takes the room the bar had, right below the menu.
    EXPECT_TRUE(WaitFor([&] { return main.centralWidget()->y() <= main.menuBar()->geometry().bottom() + 1; }))
        << main.centralWidget()->y();

    // At first in one row, as it was docked.
    EXPECT_EQ(Rows(ButtonPlaces()), 1);
    EXPECT_TRUE(AllShownInOrder(window));
    EXPECT_TRUE(SeparatorsOnlyBetweenButtons(window));
    EXPECT_EQ(static_cast<int>(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size()),
              ToolBar().actions().size())
        << "a button or a mark for each of the bar's";
    Shot(WithFloatingWindow(window), "toolbar-floating");

    // Its buttons prompt in the main window's status bar, and work.
    QToolButton& basic = ButtonWidget(ID_RUN_BASIC);
    ASSERT_EQ(basic.window(), &window);
    // To the window itself: this platform would find the main window under
    // the point, as it keeps no order of windows.
    QTest::mouseMove(window.windowHandle(), basic.mapTo(&window, basic.rect().center()));
    EXPECT_TRUE(WaitFor([&] { return StatusBar().GetPaneText(0).str() == "Run Basic"; }))
        << StatusBar().GetPaneText(0).str();
    // The pointer leaves the button, and the window: this platform tells the
    // button nothing of it, so the test does as a window system would.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&basic, &leave);
    EXPECT_TRUE(WaitFor([&] { return StatusBar().GetPaneText(0).str() == "Ready"; }))
        << StatusBar().GetPaneText(0).str();
    Click(ID_RUN_BASIC);
    EXPECT_GT(Documents().at(0)->m_timer.m_dElapsed, 0.0);
    ExpectNamesAndTips([](UINT id) -> QToolButton& { return ButtonWidget(id); });

    // Narrower, the buttons wrap into rows and the window grows to hold them.
    const int oneRow = window.height();
    window.resize(window.width() / 3, window.height());
    EXPECT_TRUE(WaitFor([&] { return Rows(ButtonPlaces()) >= 3 && AllShownInOrder(window); }))
        << Rows(ButtonPlaces()) << " rows, " << window.width() << "x" << window.height();
    EXPECT_GE(window.height(), 2 * oneRow);
    EXPECT_TRUE(SeparatorsOnlyBetweenButtons(window));
    Shot(WithFloatingWindow(window), "toolbar-floating-rows");
    // Taller, it takes as many rows as that height holds, and their width.
    window.resize(window.sizeHint());
    ASSERT_TRUE(WaitFor([&] { return Rows(ButtonPlaces()) == 1; }));
    const int oneRowWidth = window.width();
    window.resize(window.width(), 4 * oneRow);
    EXPECT_TRUE(WaitFor([&] { return Rows(ButtonPlaces()) >= 3 && AllShownInOrder(window); }))
        << Rows(ButtonPlaces()) << " rows, " << window.width() << "x" << window.height();
    EXPECT_LE(window.height(), 4 * oneRow);
    EXPECT_LT(window.width(), oneRowWidth / 2);
    // And as narrow as it goes, one button a row.
    window.resize(1, window.height());
    EXPECT_TRUE(WaitFor([&] {
        return Rows(ButtonPlaces()) == static_cast<int>(ButtonPlaces().size()) && AllShownInOrder(window);
    })) << Rows(ButtonPlaces()) << " rows, " << window.width() << "x" << window.height();
    EXPECT_TRUE(SeparatorsOnlyBetweenButtons(window));
}

TEST_F(ToolBarFloating, ItsCloseBoxHidesTheToolbarAndViewToolbarShowsItFloatingAgain)
{
    ASSERT_TRUE(Start());
    QWidget* window = Float();
    ASSERT_NE(window, nullptr);
    const QPoint at = window->pos();
    window->close();
    EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); }));
    EXPECT_FALSE(ToolBar().isVisible());
    {
        QMenu& view = OpenMenu("&View");
        QAction* item = ItemOf(view, ID_VIEW_TOOLBAR);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isChecked());
        ClickItem(view, item);
    }
    EXPECT_TRUE(WaitFor([&] { return window->isVisible(); }));
    EXPECT_EQ(window->pos(), at);
    EXPECT_FALSE(ToolBar().isVisible()) << "it floats still";
    QMenu& view = OpenMenu("&View");
    EXPECT_TRUE(ItemOf(view, ID_VIEW_TOOLBAR)->isChecked());
    ClickItem(view, ID_VIEW_TOOLBAR);
    EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); })) << "View > Toolbar hides it too";
}

using ToolBarDocking = QuorvexTest;

TEST_F(ToolBarDocking, OffersNoMenuOfItsOwn)
{
    ASSERT_TRUE(Start());
    // The right button on the bar, as on the bar's empty end, opens nothing:
    // the toolbar is shown and hidden by View > Toolbar alone.
    QToolBar& bar = ToolBar();
    const QPoint end(bar.width() - 3, bar.height() / 2);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, end, bar.mapToGlobal(end));
    QCoreApplication::sendEvent(&bar, &menu);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

TEST_F(ToolBarDocking, DocksAgainOnEverySideByTheGripOfItsWindow)
{
    ASSERT_TRUE(Start());
    QMainWindow& main = MainWindow();
    QToolBar& bar = ToolBar();
    const QRect inside = main.centralWidget()->geometry();
    const struct {
        Qt::ToolBarArea area;
        QPoint at;
    } sides[] = {
        {Qt::LeftToolBarArea, {inside.left() + 2, inside.center().y()}},
        {Qt::BottomToolBarArea, {inside.center().x(), inside.bottom() - 2}},
        {Qt::RightToolBarArea, {inside.right() - 2, inside.center().y()}},
        {Qt::TopToolBarArea, {inside.center().x(), inside.top() + 2}},
    };
    for (const auto& side : sides) {
        QWidget* window = Float();
        ASSERT_NE(window, nullptr) << side.area;
        DragWindowGrip(*window, side.at);
        EXPECT_TRUE(WaitFor([&] { return !bar.isFloating() && main.toolBarArea(&bar) == side.area; }))
            << side.area << " " << bar.isFloating() << " " << main.toolBarArea(&bar);
        EXPECT_TRUE(bar.isVisible());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(bar.orientation(), side.area == Qt::LeftToolBarArea || side.area == Qt::RightToolBarArea
                                         ? Qt::Vertical
                                         : Qt::Horizontal);
        EXPECT_TRUE(MainFrame().IsCommandChecked(ID_VIEW_TOOLBAR));
    }
    // Let go away from every side, it floats in its window again, where it was let go.
    QWidget* window = Float();
    ASSERT_NE(window, nullptr);
    const QPoint to = inside.center() + QPoint(-100, 50);
    DragWindowGrip(*window, to);
    EXPECT_TRUE(WaitFor([&] { return window->isVisible() && !bar.isVisible(); }));
    EXPECT_LT((window->mapToGlobal(dynamic_cast<framework::FloatingToolBar&>(*window).GripRect().center()) -
               main.mapToGlobal(to)).manhattanLength(), 30);
}

struct MenuPromptCase {
    const char* label;
    const char* menu;
    UINT id;
    const char* prompt;
    bool greyed;
};

class MenuItemHelp : public QuorvexTest, public ::testing::WithParamInterface<MenuPromptCase> {};

// Greyed items prompt as the others do, highlighted by the pointer or by the
// arrow keys.
TEST_P(MenuItemHelp, AHighlightedItemShowsItsPromptUntilTheMenuCloses)
{
    ASSERT_TRUE(Start());
    CStatusBar& status = StatusBar();
    const auto closes = [&](QMenu& menu) {
        QTest::keyClick(&menu, Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return !menu.isVisible() && status.GetPaneText(0).str() == "Ready"; }))
            << status.GetPaneText(0).str();
    };

    QMenu& menu = OpenMenu(GetParam().menu);
    QAction* item = ItemOf(menu, GetParam().id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->isEnabled(), !GetParam().greyed);
    QTest::mouseMove(&menu, menu.actionGeometry(item).center());
    EXPECT_TRUE(WaitFor([&] { return status.GetPaneText(0).str() == GetParam().prompt; }))
        << "pointer: " << status.GetPaneText(0).str();
    closes(menu);

    OpenMenu(GetParam().menu);
    ASSERT_EQ(menu.activeAction(), nullptr);
    for (int step = 0; step < menu.actions().size() && menu.activeAction() != item; ++step)
        QTest::keyClick(&menu, Qt::Key_Down);
    ASSERT_EQ(menu.activeAction(), item) << "the arrow keys never reach it";
    EXPECT_TRUE(WaitFor([&] { return status.GetPaneText(0).str() == GetParam().prompt; }))
        << "keys: " << status.GetPaneText(0).str();
    // It looks highlighted: its row differs from the same row with no item
    // highlighted.
    const QRect row = menu.actionGeometry(item);
    const QImage highlighted = menu.grab(row).toImage();
    Shot(menu, std::string("menu-") + GetParam().label);
    menu.setActiveAction(nullptr);
    EXPECT_NE(menu.grab(row).toImage(), highlighted);
    closes(menu);
}

INSTANTIATE_TEST_SUITE_P(
    Items, MenuItemHelp,
    ::testing::Values(
        MenuPromptCase{"New", "&File", ID_FILE_NEW, "Create a new document", false},
        MenuPromptCase{"About", "&Help", ID_APP_ABOUT, "Display program information, version number and copyright",
                       false},
        MenuPromptCase{"StatusBar", "&View", ID_VIEW_STATUS_BAR, "Show or hide the status bar", false},
        MenuPromptCase{"Tile", "&Window", ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles", false},
        MenuPromptCase{"RecentFileWhenNone", "&File", ID_FILE_MRU_FILE1, "Open this document", true},
        MenuPromptCase{"Undo", "&Edit", ID_EDIT_UNDO, "Undo the last action", true},
        MenuPromptCase{"Cut", "&Edit", ID_EDIT_CUT, "Cut the selection and put it on the Clipboard", true},
        MenuPromptCase{"Copy", "&Edit", ID_EDIT_COPY, "Copy the selection and put it on the Clipboard", true},
        MenuPromptCase{"Paste", "&Edit", ID_EDIT_PASTE, "Insert Clipboard contents", true}),
    [](const auto& info) { return std::string(info.param.label); });
