#include <gtest/gtest.h>

#include <QKeySequence>

#include "framework/objects/virtual_keys.h"
#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"
#include "res/resource.h"

namespace {

struct Key {
    BYTE flags;
    WORD key;
    UINT id;
    const char* keys;  // as Qt names them
};

const Key kMainAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'N', 57600, "Ctrl+N"},
    {FVIRTKEY | FCONTROL, 'O', 57601, "Ctrl+O"},
    {FVIRTKEY | FCONTROL, 'S', 57603, "Ctrl+S"},
    {FVIRTKEY | FCONTROL, 'Z', 57643, "Ctrl+Z"},
    {FVIRTKEY | FCONTROL, 'X', 57635, "Ctrl+X"},
    {FVIRTKEY | FCONTROL, 'C', 57634, "Ctrl+C"},
    {FVIRTKEY | FCONTROL, 'V', 57637, "Ctrl+V"},
    {FVIRTKEY | FALT, 0x08, 57643, "Alt+Backspace"},
    {FVIRTKEY | FSHIFT, 0x2E, 57635, "Shift+Del"},
    {FVIRTKEY | FCONTROL, 0x2D, 57634, "Ctrl+Ins"},
    {FVIRTKEY | FSHIFT, 0x2D, 57637, "Shift+Ins"},
    {FVIRTKEY, 0x75, 57680, "F6"},
    {FVIRTKEY | FSHIFT, 0x75, 57681, "Shift+F6"},
};

}  // namespace

TEST(Accelerators, MainTableEntryByEntry)
{
    const AcceleratorTableResource* table = AfxLoadAccelerators(IDR_MAIN);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->entries.size(), std::size(kMainAccelerators));
    for (std::size_t i = 0; i < table->entries.size(); ++i) {
        SCOPED_TRACE(kMainAccelerators[i].keys);
        EXPECT_EQ(table->entries[i].flags, kMainAccelerators[i].flags);
        EXPECT_EQ(table->entries[i].key, kMainAccelerators[i].key);
        EXPECT_EQ(table->entries[i].id, kMainAccelerators[i].id);
    }
}

TEST(Accelerators, BecomeTheKeySequencesTheyName)
{
    const auto bindings = framework::LoadKeyBindings(IDR_MAIN);
    ASSERT_EQ(bindings.size(), std::size(kMainAccelerators));
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        SCOPED_TRACE(kMainAccelerators[i].keys);
        EXPECT_EQ(bindings[i].keys.toString(QKeySequence::PortableText).toStdString(), kMainAccelerators[i].keys);
        EXPECT_EQ(bindings[i].id, kMainAccelerators[i].id);
    }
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
