/*
 * Checks the lookups in a program's resource module, namely strings, toolbars, bitmaps and icons,
 * and the turning of accelerators into key sequences. The fixture holds a module built in memory:
 * AddBitmap and AddToolBar fill it, Install makes it the current one, and TearDown takes it away
 * again. Parsing that needs no module is tested by direct calls. Several failing cases start with
 * an output that already holds something, to show that a miss clears it.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <vector>

#include "framework/objects/virtual_keys.h"
#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"

namespace {

// Resources of a program under test, installed for one test at a time.
class Resources : public testing::Test {
protected:
    // The current handle is the address of a fixture member, so it must be reset before the
    // fixture is destroyed; otherwise the next test would start with a dangling module.
    void TearDown() override { AfxSetResourceHandle(nullptr); }

    void Install() { AfxSetResourceHandle(&module); }

    // A 4-bit bitmap with `glyphs` glyphs of 16 x 15 pixels, each filled with
    // a colour of its own on the button face.
    void AddBitmap(UINT id, int glyphs)
    {
        QImage image(16 * glyphs, 15, QImage::Format_Indexed8);
        // Index 0 is the button face that fills the background; 1 to 3 are the glyph colours.
        image.setColorTable({qRgb(192, 192, 192), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
        image.fill(0);
        // Glyph k takes colour 1 + k % 3: red, green, blue, then red again. The block covers x 4
        // to 11 and y 4 to 10 of each cell, so the centre (8, 7) shows the colour and the corners
        // stay face.
        for (int k = 0; k < glyphs; ++k)
            for (int y = 4; y < 11; ++y)
                for (int x = 4; x < 12; ++x)
                    image.setPixel(16 * k + x, y, static_cast<uint>(1 + k % 3));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "BMP"));
        // The bytes, the entry and the list are members rather than locals, so they live as long
        // as the module does. Each is filled before the next is made from it.
        bitmapBytes.assign(buffer.data().begin(), buffer.data().end());
        bitmaps = {{id, bitmapBytes}};
        module.bitmaps = bitmaps;
    }

    void AddToolBar(UINT id, std::vector<BYTE> bytes)
    {
        toolbarBytes = std::move(bytes);
        toolbars = {{id, toolbarBytes}};
        module.toolbars = toolbars;
    }

    // The text before the first newline is the prompt and the next field is the tip. The entries
    // cover a prompt alone, both, and an empty prompt followed by a tip and a third field that
    // belongs to neither.
    static constexpr StringResource strings[] = {
        {7, "Prompt only"},
        {9, "Do the thing\nThing"},
        {11, "\nBase\nType"},
    };
    ResourceModule module{.language = 0x0409, .strings = strings};
    std::vector<BYTE> bitmapBytes, toolbarBytes;
    std::vector<DataResource> bitmaps, toolbars;
};

// The stored form of a 16 x 15 toolbar: two buttons, a separator, one button.
const std::vector<BYTE> kThreeButtons = {1, 0, 16, 0, 15, 0, 4, 0, 0x10, 0, 0x11, 0, 0, 0, 0x12, 0};

}  // namespace

TEST_F(Resources, WithoutAModuleEveryLookupMisses)
{
    // Filled beforehand, so the check for an empty string proves that a miss clears it.
    CString s("unset");
    EXPECT_FALSE(AfxLoadString(7, s));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(AfxLoadString(7).IsEmpty());
    CommandText text;
    EXPECT_FALSE(AfxLoadCommandText(9, text));
    EXPECT_EQ(AfxLoadMenu(128), nullptr);
    EXPECT_EQ(AfxLoadAccelerators(128), nullptr);
    EXPECT_EQ(AfxLoadDialogTemplate(100), nullptr);
    EXPECT_EQ(AfxLoadVersionInfo(), nullptr);
    ToolBarLayout layout;
    EXPECT_FALSE(AfxLoadToolBarLayout(128, layout));
    EXPECT_TRUE(AfxFindBitmapFile(128).empty());
    EXPECT_TRUE(AfxFindIconFile(128).empty());
    EXPECT_TRUE(framework::LoadBitmapImage(128).isNull());
    framework::ToolBarResource toolbar;
    EXPECT_FALSE(framework::LoadToolBar(128, toolbar));
    EXPECT_TRUE(framework::LoadIconImages(128).empty());
    EXPECT_TRUE(framework::LoadIcon(128).isNull());
    EXPECT_TRUE(framework::LoadKeyBindings(128).empty());
}

TEST_F(Resources, StringsByIdAndMissingIds)
{
    Install();
    const struct {
        UINT id;
        bool found;
        const char* text;
        const char* prompt;
        const char* tip;
    } cases[] = {
        {7, true, "Prompt only", "Prompt only", ""},
        {9, true, "Do the thing\nThing", "Do the thing", "Thing"},
        {11, true, "\nBase\nType", "", "Base"},
        {8, false, "", "", ""},
        {0, false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CString s("unset");
        EXPECT_EQ(AfxLoadString(c.id, s), c.found);
        EXPECT_EQ(s, c.text);
        CommandText text{"unset", "unset"};
        EXPECT_EQ(AfxLoadCommandText(c.id, text), c.found);
        EXPECT_EQ(text.strPrompt, c.prompt);
        EXPECT_EQ(text.strTip, c.tip);
    }
}

TEST(ExtractSubString, FieldsBetweenSeparators)
{
    // Fields are counted from 0, and an empty field still counts: text ending in a separator has
    // an empty last field, and empty text has one field. An index past the end, a negative index
    // or null text fails and leaves the target empty.
    const struct {
        const char* full;
        int index;
        TCHAR separator;
        BOOL found;
        const char* field;
    } cases[] = {
        {"a\nb\nc", 0, '\n', TRUE, "a"},
        {"a\nb\nc", 2, '\n', TRUE, "c"},
        {"a\nb\nc", 3, '\n', FALSE, ""},
        {"\n\nx", 1, '\n', TRUE, ""},
        {"a\n", 1, '\n', TRUE, ""},
        {"", 0, '\n', TRUE, ""},
        {"a|b", 1, '|', TRUE, "b"},
        {"a", -1, '\n', FALSE, ""},
        {nullptr, 0, '\n', FALSE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.full ? c.full : "(null)") << " #" << c.index);
        CString field("unset");
        EXPECT_EQ(AfxExtractSubString(field, c.full, c.index, c.separator), c.found);
        EXPECT_EQ(field, c.field);
    }
}

TEST(ParseToolBar, RejectsMalformedStoredForms)
{
    // The stored form is a row of 16-bit words: version, glyph width, glyph height, count, then
    // one id for each item. The length must fit the count exactly. The odd case has a count of 0
    // and one stray byte after a complete header.
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than the header", {1, 0, 16, 0, 15, 0}},
        {"odd length", {1, 0, 16, 0, 15, 0, 0, 0, 0}},
        {"version 2", {2, 0, 16, 0, 15, 0, 0, 0}},
        {"fewer ids than its count", {1, 0, 16, 0, 15, 0, 2, 0, 0x10, 0}},
        {"more ids than its count", {1, 0, 16, 0, 15, 0, 1, 0, 0x10, 0, 0x11, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolBarLayout layout;
        // A value that no case contains, so the 0 expected below shows that a failed parse resets
        // the layout.
        layout.nVersion = 9;
        EXPECT_FALSE(AfxParseToolBar(c.bytes, layout));
        EXPECT_EQ(layout.nVersion, 0);
        EXPECT_TRUE(layout.ids.empty());
    }
}

TEST(ParseToolBar, ReadsLittleEndianWords)
{
    ToolBarLayout layout;
    // The low byte comes first: 0x20, 0xEF reads as 0xEF20 and 0x18, 0 as 24. The final id 0 is a
    // separator and keeps its place in the list.
    ASSERT_TRUE(AfxParseToolBar(std::vector<BYTE>{1, 0, 0x18, 0, 0x10, 0, 2, 0, 0x20, 0xEF, 0, 0}, layout));
    EXPECT_EQ(layout.nVersion, 1);
    EXPECT_EQ(layout.cxImage, 24);
    EXPECT_EQ(layout.cyImage, 16);
    EXPECT_EQ(layout.ids, (std::vector<UINT>{0xEF20, 0}));
}

TEST_F(Resources, ToolBarButtonsTakeGlyphsInOrderSkippingSeparators)
{
    AddBitmap(5, 3);
    AddToolBar(5, kThreeButtons);
    Install();
    framework::ToolBarResource toolbar;
    ASSERT_TRUE(framework::LoadToolBar(5, toolbar));
    EXPECT_EQ(toolbar.glyphSize, QSize(16, 15));
    // The loop below indexes four buttons, so a wrong count has to stop the test here.
    ASSERT_EQ(toolbar.buttons.size(), 4u);
    // The separator uses up no glyph, so the fourth item, 0x12, gets the third glyph, which is
    // blue.
    const struct {
        UINT id;
        QRgb centre;  // 0: a separator
    } want[] = {{0x10, qRgb(255, 0, 0)}, {0x11, qRgb(0, 255, 0)}, {0, 0}, {0x12, qRgb(0, 0, 255)}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& b = toolbar.buttons[i];
        EXPECT_EQ(b.id, want[i].id);
        // qRgb sets alpha to 255, so 0 can never be a real colour and is free to mark the
        // separator.
        if (!want[i].centre) {
            EXPECT_TRUE(b.glyph.isNull());
            continue;
        }
        ASSERT_EQ(b.glyph.size(), QSize(16, 15));
        EXPECT_EQ(b.glyph.pixel(8, 7), want[i].centre);
        EXPECT_EQ(qAlpha(b.glyph.pixel(0, 0)), 0);  // the face shows through
        EXPECT_EQ(qAlpha(b.glyph.pixel(15, 14)), 0);
    }
}

TEST_F(Resources, ToolBarFailsWithoutEnoughGlyphs)
{
    // The toolbar has three buttons besides its separator, so it needs three glyphs under its own
    // id. Each case misses that in a different way.
    const struct {
        const char* what;
        int glyphs;  // 0: no bitmap
        UINT bitmapId;
    } cases[] = {
        {"no bitmap", 0, 5},
        {"bitmap with another id", 3, 6},
        {"two glyphs for three buttons", 2, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared in each round, because AddBitmap is skipped when there are no glyphs and would
        // leave the previous bitmap in place.
        module.bitmaps = {};
        if (c.glyphs)
            AddBitmap(c.bitmapId, c.glyphs);
        AddToolBar(5, kThreeButtons);
        Install();
        framework::ToolBarResource toolbar;
        EXPECT_FALSE(framework::LoadToolBar(5, toolbar));
        // Failure must not hand back a partly filled toolbar, even when two of the three glyphs
        // were there.
        EXPECT_TRUE(toolbar.buttons.empty());
    }
}

// Reading an icon's images needs no application; making the icon's pixmaps
// would, so without one the icon is null rather than a crash.
TEST_F(Resources, IconImagesWithoutAnApplicationButNoIcon)
{
    // The test depends on a process in which no application object exists; one made elsewhere
    // would defeat the check on the null icon at the end.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgb(255, 0, 0));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "ICO"));
    // The copy and the entry made from it are locals, so they last through both lookups below.
    const std::vector<BYTE> bytes(buffer.data().begin(), buffer.data().end());
    const DataResource icon[] = {{3, bytes}};
    module.icons = icon;
    Install();
    const auto images = framework::LoadIconImages(3);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_TRUE(framework::LoadIcon(3).isNull());
}

TEST_F(Resources, UnreadableBitmapIsNull)
{
    // Starts with the letters of a BMP file and then breaks off, so the failure comes from the
    // content and not from an unknown signature.
    static constexpr BYTE junk[] = {'B', 'M', 1, 2, 3};
    const DataResource bitmap[] = {{5, junk}};
    module.bitmaps = bitmap;
    Install();
    EXPECT_TRUE(framework::LoadBitmapImage(5).isNull());
}

TEST(KeySequence, VirtualKeysAndModifiers)
{
    // The cases cover letters, digits, both ends of the function keys and named keys. VK_PRIOR and
    // VK_NEXT are the page keys. With two modifiers, Ctrl is written before Shift.
    const struct {
        Accelerator accel;
        const char* keys;
    } cases[] = {
        {{FVIRTKEY | FCONTROL, 'A', 1}, "Ctrl+A"},
        {{FVIRTKEY | FCONTROL | FSHIFT, '7', 1}, "Ctrl+Shift+7"},
        {{FVIRTKEY | FALT, VK_F1, 1}, "Alt+F1"},
        {{FVIRTKEY, VK_F24, 1}, "F24"},
        {{FVIRTKEY, VK_RETURN, 1}, "Return"},
        {{FVIRTKEY, VK_ESCAPE, 1}, "Esc"},
        {{FVIRTKEY | FSHIFT, VK_TAB, 1}, "Shift+Tab"},
        {{FVIRTKEY, VK_PRIOR, 1}, "PgUp"},
        {{FVIRTKEY, VK_NEXT, 1}, "PgDown"},
        {{FVIRTKEY, VK_HOME, 1}, "Home"},
        {{FVIRTKEY, VK_END, 1}, "End"},
        {{FVIRTKEY, VK_LEFT, 1}, "Left"},
        {{FVIRTKEY, VK_DOWN, 1}, "Down"},
        {{FVIRTKEY, VK_SPACE, 1}, "Space"},
    };
    // Portable text does not depend on the user's language, so the expected names can be fixed
    // strings.
    for (const auto& c : cases)
        EXPECT_EQ(framework::KeySequence(c.accel).toString(QKeySequence::PortableText).toStdString(), c.keys);
}
