/*
 * Checks the program's string table and how its entries are read back. One test walks the table
 * directly for order and content; the others go through the loaders, which return a whole string,
 * a prompt and tooltip pair, or one newline-separated field. The commands gathered from menus,
 * toolbar and keys are matched against the table, so a command added there needs a string here
 * too.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "framework/objects/standard_ids.h"
#include "framework/resources/resources.h"
#include "res/quorvex_resources.h"
#include "res/resource.h"

namespace {

struct Text {
    UINT id;
    const char* text;
};

// The strings whose exact text the program's windows show or rely on.
const Text kTellingStrings[] = {
    {IDR_MAIN, "Quorvex"},
    {IDR_IMAGE_TYPE, "\nQuorve\nQuorve\n\n\nQuorvex.Document\nQuorve Document"},
    {AFX_IDS_APP_TITLE, "Quorvex"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {ID_RUN_BASIC, "Run Basic"},
    {ID_RUN_OPTIMISE, "Run Optimise"},
    {ID_RUN_MMX, "Run MMX"},
    {ID_CLEAR_SCREEN, "Clear Screen"},
    {ID_CHECK_SSE, "Check SSE Available"},
    {ID_RUN_ASM, "Run Asm"},
};

}  // namespace

// The loader finds a string by searching the table in id order.
TEST(StringTable, SeventyStringsInIdOrderNoneEmpty)
{
    // Reads the table itself rather than the loader, since a search by id could not reveal an
    // entry that is out of place.
    const auto& strings = QuorvexResources().strings;
    EXPECT_EQ(strings.size(), 70u);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        SCOPED_TRACE(strings[i].id);
        if (i > 0) {
            // Strictly less, so a repeated id fails as well as a misplaced one.
            EXPECT_LT(strings[i - 1].id, strings[i].id) << "out of order or twice";
        }
        // Stops here on a null pointer, because building a string_view from one is undefined.
        ASSERT_NE(strings[i].text, nullptr);
        EXPECT_NE(std::string_view(strings[i].text), "");
        const bool split = std::string_view(strings[i].text).find('\n') != std::string_view::npos;
        // The document type string is left out because its newlines separate seven fields, not a
        // prompt from a tooltip.
        if (split && strings[i].id != IDR_IMAGE_TYPE) {
            EXPECT_FALSE(restest::TextOf(strings[i].id).strTip.IsEmpty()) << "a newline and no tooltip";
        }
    }
}

// Every command a user can reach says what it does in the status bar, but
// Print: its button has no string, as it has no menu item and no handler.
TEST(StringTable, EveryCommandOfTheMenusToolbarAndKeysHasAPrompt)
{
    // A set, since the same command often has a menu item, a button and a key and needs checking
    // only once.
    std::set<UINT> commands = restest::MenuIds();
    for (UINT id : restest::ToolBarIds())
        if (id != ID_SEPARATOR)
            commands.insert(id);
    for (const Accelerator& a : AfxLoadAccelerators(IDR_MAIN)->entries)
        commands.insert(a.id);
    // Makes sure the one exception is really among the commands; otherwise the loop below would
    // pass without testing it.
    ASSERT_TRUE(commands.contains(ID_FILE_PRINT));
    // The equality works both ways: a command other than Print fails without a prompt, and Print
    // fails if it gains one.
    for (UINT id : commands)
        EXPECT_EQ(restest::TextOf(id).strPrompt.IsEmpty(), id == ID_FILE_PRINT) << id;
}

TEST(StringTable, TellingStringsHaveTheirExactTexts)
{
    // The texts are compared whole, newline included, before any split into prompt and tooltip.
    for (const Text& t : kTellingStrings) {
        SCOPED_TRACE(t.id);
        CString s;
        EXPECT_TRUE(AfxLoadString(t.id, s));
        EXPECT_EQ(s.str(), t.text);
    }
}

TEST(StringTable, RecentFileEntriesAllOfferToOpenTheDocument)
{
    // Relies on the recent-file ids being consecutive; the last one is included.
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE16; ++id)
        EXPECT_EQ(AfxLoadString(id), "Open this document") << id;
}

TEST(StringTable, CommandStringsSplitIntoPromptAndTooltip)
{
    // Text before the newline is the prompt and text after it the tooltip, so "Create a new
    // document\nNew" gives "New" as its tip. A string without a newline is all prompt and leaves
    // the tip empty.
    const struct {
        UINT id;
        const char* prompt;
        const char* tip;
    } cases[] = {
        {ID_FILE_NEW, "Create a new document", "New"},
        {ID_APP_ABOUT, "Display program information, version number and copyright", "About"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar", "Toggle StatusBar"},
        {ID_RUN_BASIC, "Run Basic", ""},
        {ID_RUN_OPTIMISE, "Run Optimise", ""},
        {ID_RUN_MMX, "Run MMX", ""},
        {ID_CLEAR_SCREEN, "Clear Screen", ""},
        {ID_CHECK_SSE, "Check SSE Available", ""},
        {ID_RUN_ASM, "Run Asm", ""},
        {ID_INDICATOR_CAPS, "CAP", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CommandText text;
        ASSERT_TRUE(AfxLoadCommandText(c.id, text));
        EXPECT_EQ(text.strPrompt, c.prompt);
        EXPECT_EQ(text.strTip, c.tip);
    }
}

TEST(StringTable, PrintHasNoPrompt)
{
    CommandText text;
    // The loader reports failure, and both parts are still empty afterwards.
    EXPECT_FALSE(AfxLoadCommandText(ID_FILE_PRINT, text));
    EXPECT_TRUE(text.strPrompt.IsEmpty());
    EXPECT_TRUE(text.strTip.IsEmpty());
}

TEST(StringTable, DocumentTypeStringHasItsSevenFields)
{
    // Six newlines make seven fields. The string starts with a newline, so field 0 is empty, and
    // the three newlines in a row after the second "Quorve" leave fields 3 and 4 empty.
    const char* fields[] = {"", "Quorve", "Quorve", "", "", "Quorvex.Document", "Quorve Document"};
    const CString doc = AfxLoadString(IDR_IMAGE_TYPE);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Starts with a marker text so that an expected empty field proves the call wrote to it
        // and did not just leave it alone.
        CString field("unset");
        EXPECT_TRUE(AfxExtractSubString(field, doc, i));
        EXPECT_EQ(field, fields[i]);
    }
    CString beyond("unset");
    // Index 7 is one past the last field: the call must return false and also clear the marker,
    // which tells a missing field from an empty one that returns true.
    EXPECT_FALSE(AfxExtractSubString(beyond, doc, 7));
    EXPECT_TRUE(beyond.IsEmpty());
}
