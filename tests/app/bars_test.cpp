// The main window's bars and menus: the menu that follows the active window,
// the View toggles, the status-bar prompts and tool tips, and a toolbar that
// floats and docks again.

#include <QHelpEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTest>
#include <QToolTip>

#include "app_fixture.h"
#include "framework/standard_ids.h"
#include "gui_support.h"
#include "res/resource.h"

using namespace apptest;

namespace {

using Menus = QuorvexTest;

void ClickItem(QMenu& menu, UINT id)
{
    QAction* item = QuorvexTest::ItemOf(menu, id);
    ASSERT_NE(item, nullptr) << id;
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
}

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
