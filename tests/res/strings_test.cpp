#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    {128, "Quorvex"},
    {129, "\nQuorve\nQuorve\n\n\nQuorvex.Document\nQuorve Document"},
    {57344, "Quorvex"},
    {57345, "Ready"},
    {57600, "Create a new document\nNew"},
    {57601, "Open an existing document\nOpen"},
    {57602, "Close the active document\nClose"},
    {57603, "Save the active document\nSave"},
    {57604, "Save the active document with a new name\nSave As"},
    {57634, "Copy the selection and put it on the Clipboard\nCopy"},
    {57635, "Cut the selection and put it on the Clipboard\nCut"},
    {57637, "Insert Clipboard contents\nPaste"},
    {57643, "Undo the last action\nUndo"},
    {57648, "Open another window for the active document\nNew Window"},
    {57649, "Arrange icons at the bottom of the window\nArrange Icons"},
    {57650, "Arrange windows so they overlap\nCascade Windows"},
    {57651, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {57664, "Display program information, version number and copyright\nAbout"},
    {57665, "Quit the application; prompts to save documents\nExit"},
    {57680, "Switch to the next window pane\nNext Pane"},
    {57681, "Switch back to the previous window pane\nPrevious Pane"},
    {59136, "EXT"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {59140, "OVR"},
    {59141, "REC"},
    {59392, "Show or hide the toolbar\nToggle ToolBar"},
    {59393, "Show or hide the status bar\nToggle StatusBar"},
    {61216, "Run Basic"},
    {61217, "Run Optimise"},
    {61218, "Run MMX"},
    {61219, "Clear Screen"},
    {61220, "Check SSE Available"},
    {61221, "Run Asm"},
};

// The standard prompts whose wording is the program's own choice.
const UINT kOtherPrompts[] = {57632, 57633, 57636, 57640, 57641, 57642, 57644, 57652, 57653,
                              61184, 61185, 61186, 61187, 61188, 61189, 61190, 61202, 61203, 61215};

std::vector<UINT> ExpectedIds()
{
    std::vector<UINT> ids = {128, 129, 57344, 57345, 57600, 57601, 57602, 57603, 57604};
    for (UINT id = 57616; id <= 57631; ++id)
        ids.push_back(id);  // the sixteen recent-file entries
    for (UINT id : {57632u, 57633u, 57634u, 57635u, 57636u, 57637u, 57640u, 57641u, 57642u, 57643u, 57644u,
                    57648u, 57649u, 57650u, 57651u, 57652u, 57653u, 57664u, 57665u, 57680u, 57681u,
                    59136u, 59137u, 59138u, 59139u, 59140u, 59141u, 59392u, 59393u,
                    61184u, 61185u, 61186u, 61187u, 61188u, 61189u, 61190u, 61202u, 61203u, 61215u,
                    61216u, 61217u, 61218u, 61219u, 61220u, 61221u})
        ids.push_back(id);
    return ids;
}

}  // namespace

TEST(StringTable, HoldsExactlyTheSeventyIdsInIdOrder)
{
    std::vector<UINT> stored;
    for (const StringResource& s : QuorvexResources().strings)
        stored.push_back(s.id);
    EXPECT_EQ(stored.size(), 70u);
    EXPECT_EQ(stored, ExpectedIds());
}

TEST(StringTable, TellingStringsHaveTheirExactTexts)
{
    for (const Text& t : kTellingStrings) {
        SCOPED_TRACE(t.id);
        CString s;
        EXPECT_TRUE(AfxLoadString(t.id, s));
        EXPECT_EQ(s.str(), t.text);
    }
}

TEST(StringTable, RecentFileEntriesAllOfferToOpenTheDocument)
{
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE16; ++id)
        EXPECT_EQ(AfxLoadString(id), "Open this document") << id;
}

TEST(StringTable, OtherStandardCommandsHaveAPrompt)
{
    for (UINT id : kOtherPrompts) {
        SCOPED_TRACE(id);
        CommandText text;
        ASSERT_TRUE(AfxLoadCommandText(id, text));
        EXPECT_FALSE(text.strPrompt.IsEmpty());
    }
}

TEST(StringTable, CommandStringsSplitIntoPromptAndTooltip)
{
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
    EXPECT_FALSE(AfxLoadCommandText(ID_FILE_PRINT, text));
    EXPECT_TRUE(text.strPrompt.IsEmpty());
    EXPECT_TRUE(text.strTip.IsEmpty());
}

TEST(StringTable, DocumentTypeStringHasItsSevenFields)
{
    const char* fields[] = {"", "Quorve", "Quorve", "", "", "Quorvex.Document", "Quorve Document"};
    const CString doc = AfxLoadString(IDR_IMAGE_TYPE);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        CString field("unset");
        EXPECT_TRUE(AfxExtractSubString(field, doc, i));
        EXPECT_EQ(field, fields[i]);
    }
    CString beyond("unset");
    EXPECT_FALSE(AfxExtractSubString(beyond, doc, 7));
    EXPECT_TRUE(beyond.IsEmpty());
}
