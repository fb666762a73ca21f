#include <gtest/gtest.h>

#include <QKeySequence>

#include <algorithm>
#include <set>
#include <string>

#include "commands.h"
#include "framework/objects/standard_ids.h"
#include "framework/objects/virtual_keys.h"
#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"
#include "res/resource.h"

namespace {

const AcceleratorTableResource& MainTable()
{
    const AcceleratorTableResource* table = AfxLoadAccelerators(IDR_MAIN);
    if (!table)
        throw std::logic_error("no accelerator table IDR_MAIN");
    return *table;
}

std::string Named(const Accelerator& a)
{
    return framework::KeySequence(a).toString(QKeySequence::PortableText).toStdString();
}

}  // namespace

// A key does what an item or a button does; the two pane keys step through
// the document windows, as the framework's frame does for them.
TEST(Accelerators, EveryKeyReachesACommand)
{
    const std::set<UINT> menus = restest::MenuIds();
    const std::vector<UINT> buttons = restest::ToolBarIds();
    ASSERT_FALSE(MainTable().entries.empty());
    for (const Accelerator& a : MainTable().entries) {
        const bool reached = menus.contains(a.id) || std::count(buttons.begin(), buttons.end(), a.id) > 0 ||
                             a.id == ID_NEXT_PANE || a.id == ID_PREV_PANE;
        EXPECT_TRUE(reached) << Named(a) << " sends " << a.id;
        EXPECT_FALSE(restest::TextOf(a.id).strPrompt.IsEmpty()) << Named(a);
    }
}

// A key no menu label names is a second key for a command whose label names
// its first (Alt+Backspace beside Ctrl+Z), or one of the pane keys.
TEST(Accelerators, UnlabelledKeysAreSecondKeysOfLabelledCommands)
{
    std::set<UINT> labelled;
    for (UINT menu : {IDR_MAIN, IDR_IMAGE_TYPE})
        for (const MenuItem* item : restest::MenuCommands(menu))
            if (!item->AcceleratorLabel().empty())
                labelled.insert(item->id);
    int seconds = 0;
    for (const Accelerator& a : MainTable().entries) {
        if (a.id == ID_NEXT_PANE || a.id == ID_PREV_PANE)
            continue;
        EXPECT_TRUE(labelled.contains(a.id)) << Named(a) << " sends a command no label names keys for";
        seconds += labelled.contains(a.id) ? 1 : 0;
    }
    EXPECT_GT(seconds, static_cast<int>(labelled.size())) << "the Edit commands have second keys";
}

// Each entry is a key Qt can bind, and no two entries claim the same key.
TEST(Accelerators, EveryKeyIsOneQtBindsAndNoneIsTakenTwice)
{
    std::set<std::string> keys;
    for (const Accelerator& a : MainTable().entries) {
        EXPECT_TRUE(a.flags & FVIRTKEY) << a.key;
        const std::string name = Named(a);
        EXPECT_FALSE(name.empty()) << a.key;
        EXPECT_TRUE(keys.insert(name).second) << name << " twice";
    }
    EXPECT_EQ(framework::LoadKeyBindings(IDR_MAIN).size(), MainTable().entries.size());
}

// The kinds of entry the program's table holds become the keys they name.
TEST(Accelerators, BecomeTheKeySequencesTheyName)
{
    const struct {
        Accelerator entry;
        const char* keys;
    } cases[] = {
        {{FVIRTKEY | FCONTROL, 'N', 1}, "Ctrl+N"},
        {{FVIRTKEY | FALT, VK_BACK, 1}, "Alt+Backspace"},
        {{FVIRTKEY | FSHIFT, VK_DELETE, 1}, "Shift+Del"},
        {{FVIRTKEY | FCONTROL, VK_INSERT, 1}, "Ctrl+Ins"},
        {{FVIRTKEY | FSHIFT, VK_INSERT, 1}, "Shift+Ins"},
        {{FVIRTKEY, VK_F6, 1}, "F6"},
        {{FVIRTKEY | FSHIFT, VK_F6, 1}, "Shift+F6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Named(c.entry), c.keys);
}

TEST(Accelerators, NoKeyForAnotherId)
{
    EXPECT_EQ(AfxLoadAccelerators(IDR_IMAGE_TYPE), nullptr);
    EXPECT_TRUE(framework::LoadKeyBindings(IDR_IMAGE_TYPE).empty());
}

TEST(Accelerators, KeysWithoutAQtNameGiveAnEmptySequence)
{
    EXPECT_TRUE(framework::KeySequence({FVIRTKEY, 0xFF, 1}).isEmpty());
    EXPECT_TRUE(framework::KeySequence({FCONTROL, 'N', 1}).isEmpty());  // a character, not a virtual key
}
