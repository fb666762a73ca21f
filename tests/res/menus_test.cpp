#include <gtest/gtest.h>

#include <QKeySequence>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "framework/objects/standard_ids.h"
#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"
#include "res/resource.h"

using restest::MenuCommands;

namespace {

// The captions users see, popup by popup; "-" is a separator.
struct Popup {
    const char* text;
    std::vector<const char*> items;
};

const std::vector<Popup> kMainMenu = {
    {"&File", {"&New\tCtrl+N", "&Open...\tCtrl+O", "-", "Recent File", "-", "E&xit"}},
    {"&View", {"&Toolbar", "&Status Bar"}},
    {"&Help", {"&About Quorvex..."}},
};

const std::vector<Popup> kImageMenu = {
    {"&File",
     {"&New\tCtrl+N", "&Open...\tCtrl+O", "&Close", "&Save\tCtrl+S", "Save &As...", "-", "Recent File", "-",
      "E&xit"}},
    {"&Edit", {"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}},
    {"&View", {"&Toolbar", "&Status Bar"}},
    {"&Window", {"&New Window", "&Cascade", "&Tile", "&Arrange Icons"}},
    {"&Help", {"&About Quorvex..."}},
};

void ExpectCaptions(UINT id, const std::vector<Popup>& want)
{
    const MenuResource* menu = AfxLoadMenu(id);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->popups.size(), want.size());
    for (std::size_t p = 0; p < want.size(); ++p) {
        const MenuItem& popup = menu->popups[p];
        SCOPED_TRACE(want[p].text);
        EXPECT_STREQ(popup.text, want[p].text);
        EXPECT_TRUE(popup.IsPopup());
        ASSERT_EQ(popup.items.size(), want[p].items.size());
        for (std::size_t i = 0; i < popup.items.size(); ++i) {
            const MenuItem& got = popup.items[i];
            EXPECT_FALSE(got.IsPopup()) << i;
            if (std::string_view(want[p].items[i]) == "-") {
                EXPECT_TRUE(got.IsSeparator()) << i;
            } else {
                EXPECT_STREQ(got.text, want[p].items[i]);
            }
        }
    }
}

template <class Visit>
void ForEachCommand(Visit visit)
{
    for (UINT menu : {IDR_MAIN, IDR_IMAGE_TYPE})
        for (const MenuItem* item : MenuCommands(menu))
            visit(*item);
}

// The letter after the '&' of a label, lower case; 0 when it has none.
char Mnemonic(std::string_view label)
{
    const auto amp = label.find('&');
    return amp == std::string_view::npos || amp + 1 >= label.size()
               ? 0
               : static_cast<char>(std::tolower(static_cast<unsigned char>(label[amp + 1])));
}

}  // namespace

TEST(Menus, CaptionsOfTheMainFrameMenu)
{
    ExpectCaptions(IDR_MAIN, kMainMenu);
}

TEST(Menus, CaptionsOfTheDocumentTypeMenu)
{
    ExpectCaptions(IDR_IMAGE_TYPE, kImageMenu);
}

TEST(Menus, LabelsSplitAtTheTab)
{
    const MenuItem& open = AfxLoadMenu(IDR_MAIN)->popups[0].items[1];
    EXPECT_EQ(open.Label(), "&Open...");
    EXPECT_EQ(open.AcceleratorLabel(), "Ctrl+O");
    const MenuItem& exit = AfxLoadMenu(IDR_MAIN)->popups[0].items[5];
    EXPECT_EQ(exit.Label(), "E&xit");
    EXPECT_EQ(exit.AcceleratorLabel(), "");
}

// The status bar shows an item's prompt while the item is highlighted.
TEST(Menus, EveryItemHasAPrompt)
{
    ForEachCommand([](const MenuItem& item) {
        EXPECT_FALSE(restest::TextOf(item.id).strPrompt.IsEmpty()) << item.text;
    });
}

// Separators carry no command; every other item one of its own.
TEST(Menus, EveryItemSendsACommandOfItsOwnInItsMenu)
{
    for (UINT menu : {IDR_MAIN, IDR_IMAGE_TYPE}) {
        std::set<UINT> seen;
        for (const MenuItem& popup : AfxLoadMenu(menu)->popups) {
            EXPECT_EQ(popup.id, 0u) << popup.text;
            for (const MenuItem& item : popup.items) {
                if (item.IsSeparator()) {
                    EXPECT_EQ(item.id, 0u);
                    continue;
                }
                EXPECT_NE(item.id, 0u) << item.text;
                EXPECT_TRUE(seen.insert(item.id).second) << item.text << " repeats a command of menu " << menu;
            }
        }
    }
}

// An item of the same caption is the same command in both menus, and a
// command has one caption.
TEST(Menus, ACaptionIsOneCommandInEveryMenu)
{
    std::map<std::string, UINT> idOf;
    std::map<UINT, std::string> captionOf;
    ForEachCommand([&](const MenuItem& item) {
        const auto [byCaption, newCaption] = idOf.emplace(item.text, item.id);
        EXPECT_EQ(byCaption->second, item.id) << item.text;
        const auto [byId, newId] = captionOf.emplace(item.id, item.text);
        EXPECT_EQ(byId->second, item.text) << item.id;
    });
}

// With a document open, every command of the menu without one is still there.
TEST(Menus, TheDocumentMenuKeepsEveryCommandOfTheMainMenu)
{
    std::set<UINT> document;
    for (const MenuItem* item : MenuCommands(IDR_IMAGE_TYPE))
        document.insert(item->id);
    for (const MenuItem* item : MenuCommands(IDR_MAIN))
        EXPECT_TRUE(document.contains(item->id)) << item->text;
}

// Alt and a letter choose one item: no two items of a popup, and no two
// popups of a bar, share a letter.
TEST(Menus, MnemonicsAreUniqueWithinAPopupAndTheBar)
{
    for (UINT menu : {IDR_MAIN, IDR_IMAGE_TYPE}) {
        std::set<char> bar;
        for (const MenuItem& popup : AfxLoadMenu(menu)->popups) {
            EXPECT_TRUE(bar.insert(Mnemonic(popup.Label())).second) << popup.text;
            std::set<char> letters;
            for (const MenuItem& item : popup.items) {
                if (const char letter = Mnemonic(item.Label()); letter != 0) {
                    EXPECT_TRUE(letters.insert(letter).second) << item.text << " in " << popup.text;
                }
            }
        }
    }
}

// Only the recent-file placeholder is grayed: it stands until there are files.
TEST(Menus, OnlyTheRecentFilePlaceholderIsGrayed)
{
    ForEachCommand([](const MenuItem& item) { EXPECT_EQ(item.IsGrayed(), item.id == ID_FILE_MRU_FILE1) << item.text; });
}

TEST(Menus, NoItemSendsABenchmarkCommand)
{
    ForEachCommand([](const MenuItem& item) {
        EXPECT_TRUE(item.id < ID_RUN_BASIC || item.id > ID_RUN_ASM) << item.text;
    });
}

// A label that names keys promises that those keys send the item's command.
TEST(Menus, AcceleratorLabelsMatchTheAcceleratorTable)
{
    const auto bindings = framework::LoadKeyBindings(IDR_MAIN);
    int labelled = 0;
    ForEachCommand([&](const MenuItem& item) {
        if (item.AcceleratorLabel().empty())
            return;
        ++labelled;
        const QKeySequence keys = QKeySequence::fromString(
            QString::fromUtf8(item.AcceleratorLabel().data(), item.AcceleratorLabel().size()),
            QKeySequence::PortableText);
        bool found = false;
        for (const auto& b : bindings)
            found |= b.keys == keys && b.id == item.id;
        EXPECT_TRUE(found) << item.text;
    });
    EXPECT_EQ(labelled, 9);  // New and Open, then New, Open, Save and the four Edit commands
}

TEST(Menus, NoMenuWithAnotherId)
{
    EXPECT_EQ(AfxLoadMenu(IDD_ABOUT), nullptr);
    EXPECT_EQ(AfxLoadMenu(130), nullptr);
}
