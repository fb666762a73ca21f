#include <gtest/gtest.h>

#include <QKeySequence>

#include <string>
#include <vector>

#include "framework/objects/standard_ids.h"
#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"
#include "res/resource.h"

namespace {

struct Item {
    const char* text;  // null for a separator
    UINT id;
    bool grayed;
};
constexpr Item kSeparator{nullptr, 0, false};

struct Popup {
    const char* text;
    std::vector<Item> items;
};

const std::vector<Popup> kMainMenu = {
    {"&File",
     {{"&New\tCtrl+N", 57600, false},
      {"&Open...\tCtrl+O", 57601, false},
      kSeparator,
      {"Recent File", 57616, true},
      kSeparator,
      {"E&xit", 57665, false}}},
    {"&View", {{"&Toolbar", 59392, false}, {"&Status Bar", 59393, false}}},
    {"&Help", {{"&About Quorvex...", 57664, false}}},
};

const std::vector<Popup> kImageMenu = {
    {"&File",
     {{"&New\tCtrl+N", 57600, false},
      {"&Open...\tCtrl+O", 57601, false},
      {"&Close", 57602, false},
      {"&Save\tCtrl+S", 57603, false},
      {"Save &As...", 57604, false},
      kSeparator,
      {"Recent File", 57616, true},
      kSeparator,
      {"E&xit", 57665, false}}},
    {"&Edit",
     {{"&Undo\tCtrl+Z", 57643, false},
      kSeparator,
      {"Cu&t\tCtrl+X", 57635, false},
      {"&Copy\tCtrl+C", 57634, false},
      {"&Paste\tCtrl+V", 57637, false}}},
    {"&View", {{"&Toolbar", 59392, false}, {"&Status Bar", 59393, false}}},
    {"&Window",
     {{"&New Window", 57648, false},
      {"&Cascade", 57650, false},
      {"&Tile", 57651, false},
      {"&Arrange Icons", 57649, false}}},
    {"&Help", {{"&About Quorvex...", 57664, false}}},
};

void ExpectMenu(UINT id, const std::vector<Popup>& want)
{
    const MenuResource* menu = AfxLoadMenu(id);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->popups.size(), want.size());
    for (std::size_t p = 0; p < want.size(); ++p) {
        const MenuItem& popup = menu->popups[p];
        SCOPED_TRACE(want[p].text);
        EXPECT_STREQ(popup.text, want[p].text);
        EXPECT_TRUE(popup.IsPopup());
        EXPECT_EQ(popup.id, 0u);
        ASSERT_EQ(popup.items.size(), want[p].items.size());
        for (std::size_t i = 0; i < popup.items.size(); ++i) {
            const MenuItem& got = popup.items[i];
            const Item& item = want[p].items[i];
            SCOPED_TRACE(i);
            EXPECT_FALSE(got.IsPopup());
            EXPECT_EQ(got.IsSeparator(), item.text == nullptr);
            if (item.text) {
                EXPECT_STREQ(got.text, item.text);
            }
            EXPECT_EQ(got.id, item.id);
            EXPECT_EQ(got.IsGrayed(), item.grayed);
        }
    }
}

template <class Visit>
void ForEachCommand(Visit visit)
{
    for (UINT id : {IDR_MAIN, IDR_IMAGE_TYPE})
        for (const MenuItem& popup : AfxLoadMenu(id)->popups)
            for (const MenuItem& item : popup.items)
                if (!item.IsSeparator())
                    visit(item);
}

}  // namespace

TEST(Menus, MainFrameMenuItemByItem)
{
    ExpectMenu(IDR_MAIN, kMainMenu);
}

TEST(Menus, DocumentTypeMenuItemByItem)
{
    ExpectMenu(IDR_IMAGE_TYPE, kImageMenu);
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
