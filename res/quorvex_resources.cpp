// The program's resource script: menus, accelerators, toolbar, strings, the
// About dialog and the version block, all in English (United States). The
// toolbar bitmap and the icons are drawn as text in this folder and built into
// BMP and ICO files that are embedded here.

#include "quorvex_resources.h"

#include <algorithm>

#include "embedded/app_icon_ico.h"
#include "embedded/document_icon_ico.h"
#include "embedded/main_toolbar_bmp.h"
#include "framework/objects/standard_ids.h"
#include "framework/objects/virtual_keys.h"
#include "framework/objects/window_styles.h"
#include "resource.h"
#include "version.h"

namespace {

// The About box and the version block's LegalCopyright both read the notice through this name, so
// the two show the same text.
constexpr LPCTSTR kCopyright = kQuorvexCopyright;

// ---------------------------------------------------------------------------
// Menu 128: the main frame's own, while no document window is open.

constexpr MenuItem kMainFile[] = {
    MenuCommand("&New\tCtrl+N", ID_FILE_NEW),
    MenuCommand("&Open...\tCtrl+O", ID_FILE_OPEN),
    MenuSeparator(),
    MenuCommand("Recent File", ID_FILE_MRU_FILE1, MF_GRAYED),
    MenuSeparator(),
    MenuCommand("E&xit", ID_APP_EXIT),
};
// The document menu's View popup sends the same two commands, so the bars can be switched
// whichever menu is up. The prompts in kStrings go by command id and serve both.
constexpr MenuItem kMainView[] = {
    MenuCommand("&Toolbar", ID_VIEW_TOOLBAR),
    MenuCommand("&Status Bar", ID_VIEW_STATUS_BAR),
};
constexpr MenuItem kMainHelp[] = {
    MenuCommand("&About Quorvex...", ID_APP_ABOUT),
};
// The popups in the order they stand on the bar. Edit and Window are left to the document menu,
// because their commands work on an open document.
constexpr MenuItem kMainMenu[] = {
    MenuPopup("&File", kMainFile),
    MenuPopup("&View", kMainView),
    MenuPopup("&Help", kMainHelp),
};

// ---------------------------------------------------------------------------
// Menu 129: the document type's, while one of a document's windows is active.

constexpr MenuItem kImageFile[] = {
    MenuCommand("&New\tCtrl+N", ID_FILE_NEW),
    MenuCommand("&Open...\tCtrl+O", ID_FILE_OPEN),
    MenuCommand("&Close", ID_FILE_CLOSE),
    MenuCommand("&Save\tCtrl+S", ID_FILE_SAVE),
    MenuCommand("Save &As...", ID_FILE_SAVE_AS),
    MenuSeparator(),
    MenuCommand("Recent File", ID_FILE_MRU_FILE1, MF_GRAYED),
    MenuSeparator(),
    MenuCommand("E&xit", ID_APP_EXIT),
};
// The text after the tab is only a label: the keys themselves work through kMainAccelerators, so a
// changed shortcut has to be changed in both places. Undo, for one, shows Ctrl+Z here and has its
// 'Z' entry there, along with Alt+Backspace, which the menu does not mention.
constexpr MenuItem kImageEdit[] = {
    MenuCommand("&Undo\tCtrl+Z", ID_EDIT_UNDO),
    MenuSeparator(),
    MenuCommand("Cu&t\tCtrl+X", ID_EDIT_CUT),
    MenuCommand("&Copy\tCtrl+C", ID_EDIT_COPY),
    MenuCommand("&Paste\tCtrl+V", ID_EDIT_PASTE),
};
// The same entries as kMainView, in a list of its own: a command added to one popup does not
// appear in the other.
constexpr MenuItem kImageView[] = {
    MenuCommand("&Toolbar", ID_VIEW_TOOLBAR),
    MenuCommand("&Status Bar", ID_VIEW_STATUS_BAR),
};
// The framework appends the list of open document windows.
constexpr MenuItem kImageWindow[] = {
    MenuCommand("&New Window", ID_WINDOW_NEW),
    MenuCommand("&Cascade", ID_WINDOW_CASCADE),
    MenuCommand("&Tile", ID_WINDOW_TILE_HORZ),
    MenuCommand("&Arrange Icons", ID_WINDOW_ARRANGE),
};
constexpr MenuItem kImageHelp[] = {
    MenuCommand("&About Quorvex...", ID_APP_ABOUT),
};
// This menu takes the place of the main one, so it repeats the File, View and Help popups, with
// Close, Save and Save As added to File.
constexpr MenuItem kImageMenu[] = {
    MenuPopup("&File", kImageFile),
    MenuPopup("&Edit", kImageEdit),
    MenuPopup("&View", kImageView),
    MenuPopup("&Window", kImageWindow),
    MenuPopup("&Help", kImageHelp),
};

// One id ties together resources of different types. IDR_MAIN also numbers the accelerators,
// toolbar, bitmap, application icon and title string, and IDR_IMAGE_TYPE the document's icon and
// its string of names. MFC looks up a frame's parts by one such number, so a changed id has to
// change in every table.
constexpr MenuResource kMenus[] = {
    {IDR_MAIN, kMainMenu},
    {IDR_IMAGE_TYPE, kImageMenu},
};

// ---------------------------------------------------------------------------
// Accelerators 128. No key sends a benchmark command: those are toolbar-only.

constexpr Accelerator kMainAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
    {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
};

// The document type has no table of its own, so this one also carries Ctrl+S and the editing keys,
// for which the main menu has no entry. F6 and Shift+F6 stand in neither menu and are reached by
// key alone.
constexpr AcceleratorTableResource kAccelerators[] = {
    {IDR_MAIN, kMainAccelerators},
};

// ---------------------------------------------------------------------------
// Toolbar 128, with 24 x 24 glyphs from bitmap 128. The benchmark buttons
// stand in the order Basic, Optimise, Asm, MMX.

constexpr UINT kMainToolbarButtons[] = {
    ID_FILE_NEW,
    ID_FILE_OPEN,
    ID_FILE_SAVE,
    ID_SEPARATOR,
    ID_EDIT_CUT,
    ID_EDIT_COPY,
    ID_EDIT_PASTE,
    ID_SEPARATOR,
    ID_FILE_PRINT,
    ID_SEPARATOR,
    ID_APP_ABOUT,
    ID_SEPARATOR,
    ID_RUN_BASIC,
    ID_RUN_OPTIMISE,
    ID_RUN_ASM,
    ID_RUN_MMX,
    ID_SEPARATOR,
    ID_CLEAR_SCREEN,
    ID_CHECK_SSE,
};
// As usual for MFC toolbars, a separator takes a place in the list but no glyph. The fourteen
// buttons therefore use glyphs 0 to 13 in list order: Cut is the fifth entry but has glyph 3. A
// button inserted in the middle needs its glyph inserted at the same place in the bitmap.
constexpr auto kMainToolbar = ToolBarStoredForm(24, 24, kMainToolbarButtons);
// The stored form is four 16-bit words (version, glyph width, glyph height, count) and one word
// for each entry. Nineteen entries, separators included, give 8 + 19 * 2 = 46 bytes, so an added
// entry raises the figure by two.
static_assert(kMainToolbar.size() == 46);

constexpr DataResource kToolbars[] = {
    {IDR_MAIN, kMainToolbar},
};

// Under the toolbar's own number, because MFC loads a toolbar's glyphs from the bitmap with the
// same id.
constexpr DataResource kBitmaps[] = {
    {IDR_MAIN, kMainToolbarBmp},
};

// The first icon is also the one the About box shows, by its id.
constexpr DataResource kIcons[] = {
    {IDR_MAIN, kAppIconIco},
    {IDR_IMAGE_TYPE, kDocumentIconIco},
};

// ---------------------------------------------------------------------------
// The string table, in id order. A command's string is its status-bar prompt,
// then after a newline the tooltip's text.

constexpr StringResource kStrings[] = {
    {IDR_MAIN, "Quorvex"},
    // Window title, document base name, File New type name, filter name,
    // extension, file-type id, file-type name.
    {IDR_IMAGE_TYPE, "\nQuorve\nQuorve\n\n\nQuorvex.Document\nQuorve Document"},
    {AFX_IDS_APP_TITLE, "Quorvex"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {ID_FILE_MRU_FILE1, "Open this document"},
    {ID_FILE_MRU_FILE2, "Open this document"},
    {ID_FILE_MRU_FILE3, "Open this document"},
    {ID_FILE_MRU_FILE4, "Open this document"},
    {ID_FILE_MRU_FILE5, "Open this document"},
    {ID_FILE_MRU_FILE6, "Open this document"},
    {ID_FILE_MRU_FILE7, "Open this document"},
    {ID_FILE_MRU_FILE8, "Open this document"},
    {ID_FILE_MRU_FILE9, "Open this document"},
    {ID_FILE_MRU_FILE10, "Open this document"},
    {ID_FILE_MRU_FILE11, "Open this document"},
    {ID_FILE_MRU_FILE12, "Open this document"},
    {ID_FILE_MRU_FILE13, "Open this document"},
    {ID_FILE_MRU_FILE14, "Open this document"},
    {ID_FILE_MRU_FILE15, "Open this document"},
    {ID_FILE_MRU_FILE16, "Open this document"},
    {ID_EDIT_CLEAR, "Erase the selection\nErase"},
    {ID_EDIT_CLEAR_ALL, "Erase everything\nErase All"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_FIND, "Find the specified text\nFind"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_REPEAT, "Repeat the last action\nRepeat"},
    {ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
    {ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
    {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_WINDOW_TILE_VERT, "Arrange windows side by side as non-overlapping tiles\nTile Side by Side"},
    {ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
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
    // The system menus' commands: prompts only.
    {AFX_IDS_SCSIZE, "Change the window size"},
    {AFX_IDS_SCMOVE, "Change the window position"},
    {AFX_IDS_SCMINIMIZE, "Reduce the window to an icon"},
    {AFX_IDS_SCMAXIMIZE, "Enlarge the window to full size"},
    {AFX_IDS_SCNEXTWINDOW, "Switch to the next document window"},
    {AFX_IDS_SCPREVWINDOW, "Switch to the previous document window"},
    {AFX_IDS_SCCLOSE, "Close the active window and prompt to save its documents"},
    {AFX_IDS_SCRESTORE, "Restore the window to its normal size"},
    {AFX_IDS_SCTASKLIST, "Switch to another program"},
    {AFX_IDS_MDICHILD, "Activate this window"},
    // The benchmark commands: prompts only, no tooltip text.
    {ID_RUN_BASIC, "Run Basic"},
    {ID_RUN_OPTIMISE, "Run Optimise"},
    {ID_RUN_MMX, "Run MMX"},
    {ID_CLEAR_SCREEN, "Clear Screen"},
    {ID_CHECK_SSE, "Check SSE Available"},
    {ID_RUN_ASM, "Run Asm"},
};
// A string out of place stops the build here. The order is that of the ids' numbers, not of their
// subjects, which is why Run Asm stands apart from the other Run commands. Two entries with equal
// ids would pass, since is_sorted accepts ties.
static_assert(std::ranges::is_sorted(kStrings, {}, &StringResource::id));

// ---------------------------------------------------------------------------
// Dialog 100: the About box.

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Positions and sizes are in dialog units. The icon control has no text and gives the number of an
// icon in kIcons instead. The texts end at 40 + 119 = 159, short of the button at 178, whose right
// edge at 228 leaves 7 units to the dialog's 235. The version in the first line is written out
// here and does not follow version.h. IDOK on the default button lets Enter close the box.
constexpr DialogControl kAboutControls[] = {
    {DialogControlClass::Static, nullptr, IDR_MAIN, IDC_STATIC, 11, 17, 20, 20, kChild | SS_ICON},
    {DialogControlClass::Static, "Quorvex Version 1.0", 0, IDC_STATIC, 40, 10, 119, 8,
     kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP},
    {DialogControlClass::Static, kCopyright, 0, IDC_STATIC, 40, 25, 119, 8, kChild | SS_LEFT | WS_GROUP},
    {DialogControlClass::Button, "OK", 0, IDOK, 178, 7, 50, 14,
     kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
};

// Dialog units are measured from the font named here, so another face or size rescales the box and
// its controls together. A unit of height is an eighth of the font's, which makes the 8-unit texts
// one line high. DS_SETFONT is what tells Windows that the template holds a font.
constexpr DialogResource kDialogs[] = {
    {IDD_ABOUT, 0, 0, 235, 55, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     "About Quorvex", 8, "MS Sans Serif", kAboutControls},
};

// ---------------------------------------------------------------------------
// The version block, resource 1.

constexpr VersionString kVersionStrings[] = {
    {"CompanyName", ""},
    {"FileDescription", "Quorvex MFC Application"},
    {"FileVersion", kQuorvexVersionText},
    {"InternalName", "Quorvex"},
    {"LegalCopyright", kCopyright},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "Quorvex.EXE"},
    {"ProductName", "Quorvex Application"},
    {"ProductVersion", kQuorvexVersionText},
};

// The version is held twice, as numbers here and as text in kVersionStrings, both from version.h.
// Readers of a version block build the string block's name from the translation pair, so the two
// must agree: language 0x0409 and code page 1200, which is 0x04B0, give "040904B0". With another
// language or code page all three values change.
constexpr VersionResource kVersions[] = {{
    .id = 1,
    .fileVersion = kQuorvexVersionParts,
    .productVersion = kQuorvexVersionParts,
    .fileFlagsMask = VS_FFI_FILEFLAGSMASK,
    .fileFlags = 0,
    .fileOS = VOS__WINDOWS32,
    .fileType = VFT_APP,
    .fileSubtype = VFT2_UNKNOWN,
    .fileDateMS = 0,
    .fileDateLS = 0,
    .stringBlock = "040904B0",  // English (United States), Unicode
    .strings = kVersionStrings,
    .translationLanguage = 0x0409,
    .translationCodePage = 1200,
}};

// Gathers the tables above into one constant. It is built at compile time, so it is ready before
// any code runs and does not depend on the order in which other files' globals are set up.
// Designated initialisers have to follow the order of the struct's members.
constexpr ResourceModule kModule{
    .language = 0x0409,
    .strings = kStrings,
    .menus = kMenus,
    .accelerators = kAccelerators,
    .toolbars = kToolbars,
    .bitmaps = kBitmaps,
    .icons = kIcons,
    .dialogs = kDialogs,
    .versions = kVersions,
};

}  // namespace

// The one name here that other files can link to; the tables stay in the unnamed namespace. Each
// call returns the same constant, which lives as long as the program, so a caller may keep the
// reference and has nothing to free.
const ResourceModule& QuorvexResources()
{
    return kModule;
}
