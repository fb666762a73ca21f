// Going from document window to document window: the standard keys that step
// through them and close the active one, and the Window menu's list of them,
// with More Windows past nine.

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

using DocumentWindows = QuorvexTest;

struct KeyCase {
    const char* label;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Either 1 or -1. The test adds 6 before taking the remainder, so a larger step back than 6
    // would break its arithmetic.
    int step;  // through the windows in the order they were opened
};

class StandardKeys : public QuorvexTest, public ::testing::WithParamInterface<KeyCase> {};

// Two documents with three windows each give six frames. The second document's result window,
// frames[3], is active at the start, and each key press has to move the activation by exactly one
// place.
TEST_P(StandardKeys, StepThroughTheWindowsInTheirOrderAndRoundAgain)
{
    ASSERT_TRUE(Start());
    Click(ID_FILE_NEW);
    const std::vector<CMDIChildWnd*> frames = Frames();
    ASSERT_EQ(frames.size(), 6u);
    ASSERT_EQ(MainFrame().MDIGetActive(), frames[3]);
    int at = 3;
    // Seven presses are one more than a full round, so the wrap at the end is crossed in either
    // direction: forward the active index runs 4, 5, 0, 1, 2, 3, 4, backward 2, 1, 0, 5, 4, 3, 2.
    for (int press = 1; press <= 7; ++press) {
        // To the window that has the keyboard, as the user types.
        QWidget* focus = QApplication::focusWidget();
        // The focus widget is looked up anew for each press because it changes with the active
        // window. When nothing has the focus, the main window gets the key.
        QTest::keyClick(focus ? focus : &MainWindow(), GetParam().key, GetParam().modifiers);
        // Adding 6 keeps the left side from going negative, since % in C++ keeps the sign: from
        // window 0 a step of -1 gives (0 - 1 + 6) % 6 = 5.
        at = (at + GetParam().step + 6) % 6;
        // Fatal, as the next press starts from the window this one should have reached.
        ASSERT_TRUE(WaitFor([&] { return MainFrame().MDIGetActive() == frames[at]; }))
            << "press " << press << ": " << SubWindow(*MainFrame().MDIGetActive()).windowTitle().toStdString();
    }
    EXPECT_EQ(Frames().size(), 6u);
}

// Qt reports Tab with Shift held as Key_Backtab, so the last case sends that key and not Key_Tab.
INSTANTIATE_TEST_SUITE_P(
    Keys, StandardKeys,
    ::testing::Values(KeyCase{"CtrlF6", Qt::Key_F6, Qt::ControlModifier, 1},
                      KeyCase{"CtrlTab", Qt::Key_Tab, Qt::ControlModifier, 1},
                      KeyCase{"CtrlShiftF6", Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, -1},
                      KeyCase{"CtrlShiftTab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DocumentWindows, CtrlF4ClosesTheActiveWindowAndTheDocumentWithItsLast)
{
    ASSERT_TRUE(Start());
    Click(ID_FILE_NEW);
    ASSERT_EQ(Documents().size(), 2u);
    // Used only for comparison. The document goes away with its last window in the final round, so
    // this pointer must not be dereferenced after the loop.
    CQuorvexDoc* second = Documents()[1];
    // The counter is the number of windows that should remain after each closing: 5, 4, then 3,
    // when only the first document's windows are left.
    for (size_t left = 5; left >= 3; --left) {
        CMDIChildWnd* active = MainFrame().MDIGetActive();
        ASSERT_NE(active, nullptr);
        ASSERT_EQ(active->GetActiveDocument(), second);
        // Becomes null once the window is destroyed, so the wait below tells a window that is
        // really gone from one that is merely hidden.
        QPointer<QMdiSubWindow> closing = &SubWindow(*active);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &MainWindow(), Qt::Key_F4, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return closing.isNull(); })) << left;
        EXPECT_EQ(Frames().size(), left);
        // The next window in the order they were opened comes up: while any
        // is left, one of the second document's.
        ASSERT_TRUE(WaitFor([&] { return MainFrame().MDIGetActive() != nullptr; }));
    }
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Frames().size(), 3u);
    // A window's own menu still names the key.
    QStringList items;
    // The key is part of the item's text, after a tab character, so the texts are searched and not
    // the shortcuts of the actions.
    for (QAction* action : SubWindow(*Frames()[0]).systemMenu()->actions())
        items << action->text();
    EXPECT_TRUE(items.contains("&Close\tCtrl+F4")) << items.join('|').toStdString();
}

TEST_F(DocumentWindows, TheStandardKeysAreNotInTheAcceleratorTable)
{
    ASSERT_TRUE(Start());
    const std::vector<framework::KeyBinding> bindings = framework::LoadKeyBindings(IDR_MAIN);
    // With an empty table the loop below would compare nothing and the test would pass for the
    // wrong reason.
    ASSERT_FALSE(bindings.empty());
    for (const framework::KeyBinding& binding : bindings)
        for (const QKeySequence& standard :
             {QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab),
              QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6)})
            EXPECT_NE(binding.keys, standard) << binding.keys.toString().toStdString();
}

// The Window menu's own entries: "&1 Quorve1:1" and on, "&More Windows...".
QStringList WindowEntries(QMenu& menu)
{
    // An entry counts when a digit follows its ampersand or when it begins with "&More". This
    // drops the menu's other commands and keeps the order in which the menu shows the entries.
    QStringList entries;
    for (const QString& text : QuorvexTest::ItemTexts(menu))
        if (text.startsWith('&') && (text[1].isDigit() || text.startsWith("&More")))
            entries << text;
    return entries;
}

// Three documents with three windows each make exactly nine, the most the menu lists without More
// Windows. One further window then takes it over the limit.
TEST_F(DocumentWindows, WindowMenuListsNineWindowsThenMoreWindowsOnlyPastNine)
{
    ASSERT_TRUE(Start());
    Click(ID_FILE_NEW);
    Click(ID_FILE_NEW);
    ASSERT_EQ(Frames().size(), 9u);
    QMenu& nine = OpenMenu("&Window");
    EXPECT_EQ(WindowEntries(nine).size(), 9);
    EXPECT_EQ(WindowEntries(nine).back(), "&9 Quorve3:3");
    nine.close();

    Choose("&Window", ID_WINDOW_NEW);
    ASSERT_EQ(Frames().size(), 10u);
    QMenu& ten = OpenMenu("&Window");
    const QStringList entries = WindowEntries(ten);
    ASSERT_EQ(entries.size(), 10);
    // The new window is active, and so takes the ninth place.
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(entries[i].startsWith("&" + QString::number(i + 1) + " ")) << entries[i].toStdString();
        // The number prefix, such as "&9 ", is three characters long, so mid(3) leaves the
        // caption. Places 1 to 8 show frames 0 to 7, and place 9 shows frame 9: frame 8 has given
        // up its place to the new window.
        EXPECT_EQ(entries[i].mid(3), SubWindow(*Frames()[static_cast<size_t>(i < 8 ? i : 9)]).windowTitle());
    }
    EXPECT_EQ(entries[9], "&More Windows...");
    ten.close();
}

struct ListedCase {
    const char* label;
    // Counted from 0, as are the numbers in the list below: 9 is the tenth window.
    size_t active;                // of twelve windows, in the order they were opened
    std::vector<size_t> listed;   // the windows the nine entries name
};

class WindowList : public QuorvexTest, public ::testing::WithParamInterface<ListedCase> {};

// Past nine windows the list shows the first nine, but the active window is
// always among them: in the ninth place when it is not one of the first nine.
TEST_P(WindowList, ShowsTheActiveWindowTickedWhicheverItIs)
{
    ASSERT_TRUE(Start());
    for (int i = 0; i < 3; ++i)
        Click(ID_FILE_NEW);
    const std::vector<CMDIChildWnd*> frames = Frames();
    ASSERT_EQ(frames.size(), 12u);
    frames[GetParam().active]->ActivateFrame();
    // The menu must not be opened before the activation has taken effect, because both the tick
    // and the ninth entry depend on it.
    ASSERT_TRUE(WaitFor([&] { return MainFrame().MDIGetActive() == frames[GetParam().active]; }));

    QMenu& menu = OpenMenu("&Window");
    QStringList expected;
    for (size_t i = 0; i < GetParam().listed.size(); ++i)
        expected << "&" + QString::number(i + 1) + " " + SubWindow(*frames[GetParam().listed[i]]).windowTitle();
    expected << "&More Windows...";
    // The entries are joined into one text, so a missing, extra or misplaced one fails the check
    // and the message shows both lists whole.
    EXPECT_EQ(WindowEntries(menu).join(" | ").toStdString(), expected.join(" | ").toStdString());
    // Every visible ticked item in the menu is collected, so the comparison below fails on a
    // second tick as well as on none.
    QStringList ticked;
    for (QAction* action : menu.actions())
        if (action->isVisible() && action->isChecked())
            ticked << action->text();
    // Turns the active window into its place in the menu: with window 9 active the place is 8, and
    // the ticked text has to be the one that starts with "&9 ".
    const auto at = std::find(GetParam().listed.begin(), GetParam().listed.end(), GetParam().active);
    ASSERT_NE(at, GetParam().listed.end());
    EXPECT_EQ(ticked.join(" | ").toStdString(), expected[static_cast<int>(at - GetParam().listed.begin())].toStdString());
    Shot(menu, std::string("window-list-") + GetParam().label);
    menu.close();
}

// Windows 8 and 9 sit on either side of the limit. Up to 8 the list is simply the first nine; from
// 9 on, window 8 drops out and the active one stands in its place.
INSTANTIATE_TEST_SUITE_P(
    Actives, WindowList,
    ::testing::Values(ListedCase{"Third", 2, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                      ListedCase{"Ninth", 8, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                      ListedCase{"Tenth", 9, {0, 1, 2, 3, 4, 5, 6, 7, 9}},
                      ListedCase{"Eleventh", 10, {0, 1, 2, 3, 4, 5, 6, 7, 10}},
                      ListedCase{"Last", 11, {0, 1, 2, 3, 4, 5, 6, 7, 11}}),
    [](const auto& info) { return std::string(info.param.label); });

struct ListAnswer {
    const char* label;
    // 0 is the last of the twelve windows and 11 the first.
    int row;       // to choose, from the end of the list
    bool confirm;  // OK, else Cancel
    // Return is pressed in the list instead of a button being clicked. Such a case needs confirm
    // set too, since the expected window is chosen by confirm alone.
    bool byEnter;
};

class MoreWindows : public QuorvexTest, public ::testing::WithParamInterface<ListAnswer> {};

TEST_P(MoreWindows, ListsEveryWindowWithTheActiveChosenAndActivatesTheOnePicked)
{
    ASSERT_TRUE(Start());
    for (int i = 0; i < 3; ++i)
        Click(ID_FILE_NEW);
    const std::vector<CMDIChildWnd*> frames = Frames();
    ASSERT_EQ(frames.size(), 12u);
    CMDIChildWnd* active = MainFrame().MDIGetActive();
    ASSERT_EQ(active, frames[9]);
    // Counts back from the end as the dialog's row does: 0 gives frames[11], 1 gives frames[10]
    // and 11 gives frames[0].
    CMDIChildWnd* picked = frames[frames.size() - 1 - static_cast<size_t>(GetParam().row)];

    QStringList listed;
    int current = -1;
    // Has to be in place before the menu item is clicked, because the dialog is modal and is
    // answered while it is up. The variables it fills are declared outside so that they can be
    // checked afterwards.
    WhenModal<QDialog> answer([&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>();
        // A fatal check inside the lambda leaves only the lambda; the test itself goes on.
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        // Read before the row is changed below, as it must show the choice the dialog opened with.
        current = list->currentRow();
        Shot(dialog, "more-windows");
        const int row = list->count() - 1 - GetParam().row;
        list->setCurrentRow(row);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        if (GetParam().byEnter)
            QTest::keyClick(list, Qt::Key_Return);
        else
            buttons->button(GetParam().confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        // A dialog that did not react to the answer is recorded as a failure and then dismissed,
        // since its modal loop would otherwise keep the test from going on.
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the list is still up";
            dialog.reject();
        }
    });
    QMenu& menu = OpenMenu("&Window");
    ClickItem(menu, ItemStartingWith(menu, "&More Windows..."));
    ASSERT_TRUE(WaitFor([&] { return answer.Answered() == 1 && !QApplication::activeModalWidget(); }));

    QStringList captions;
    for (CMDIChildWnd* frame : frames)
        captions << SubWindow(*frame).windowTitle();
    EXPECT_EQ(listed, captions);
    EXPECT_EQ(current, 9);
    // After Cancel the window active before has to stay active, even though another row was
    // selected in the list.
    CMDIChildWnd* expected = GetParam().confirm ? picked : active;
    EXPECT_TRUE(WaitFor([&] { return MainFrame().MDIGetActive() == expected; }))
        << SubWindow(*MainFrame().MDIGetActive()).windowTitle().toStdString();
    EXPECT_EQ(Frames().size(), 12u);
}

// The cancelled case also selects the last row first, so it would fail if the selection alone
// activated a window.
INSTANTIATE_TEST_SUITE_P(Answers, MoreWindows,
                         ::testing::Values(ListAnswer{"OkOnTheLast", 0, true, false},
                                           ListAnswer{"OkOnTheEleventh", 1, true, false},
                                           ListAnswer{"EnterOnTheFirst", 11, true, true},
                                           ListAnswer{"CancelKeepsTheActive", 0, false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
