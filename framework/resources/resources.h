#pragma once
// Loading resources by id. The loaders read the resource module the program
// has named with AfxSetResourceHandle; an id that is not there gives an empty,
// null or FALSE result, never a failure of its own.

#include <span>
#include <vector>

#include "framework/objects/cstring.h"
#include "framework/resources/resource_module.h"

// The resources the loaders read; null (the start) makes every lookup miss.
void AfxSetResourceHandle(const ResourceModule* pModule);
const ResourceModule* AfxGetResourceHandle();

// ---------------------------------------------------------------------------
// Strings

// The string with this id; FALSE and an empty string when there is none.
BOOL AfxLoadString(UINT nID, CString& rString);
// The string with this id, or an empty string.
CString AfxLoadString(UINT nID);

// Field iSubString (from 0) of a string whose fields are separated by chSep.
// FALSE and an empty field when the string has fewer fields.
BOOL AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString, TCHAR chSep = '\n');

// A command's string is its status-bar prompt, optionally followed by a newline
// and the short text of its tooltip.
struct CommandText {
    CString strPrompt;
    CString strTip;  // empty when the command has no tooltip text
};
CommandText AfxSplitCommandString(const CString& strCommand);
// The prompt and tooltip of a command; FALSE and both empty when it has no string.
BOOL AfxLoadCommandText(UINT nID, CommandText& rText);

// ---------------------------------------------------------------------------
// Menus, accelerators, dialogs, the version block: the program's own tables,
// or null when there is none with this id.

const MenuResource* AfxLoadMenu(UINT nID);
const AcceleratorTableResource* AfxLoadAccelerators(UINT nID);
const DialogResource* AfxLoadDialogTemplate(UINT nID);
const VersionResource* AfxLoadVersionInfo(UINT nID = 1);

// ---------------------------------------------------------------------------
// Toolbars

// A toolbar's layout as its stored form gives it.
struct ToolBarLayout {
    int nVersion = 0;
    int cxImage = 0;  // glyph size in pixels
    int cyImage = 0;
    std::vector<UINT> ids;  // one per item; ID_SEPARATOR (0) for a separator
};
// FALSE when there is no toolbar with this id or its stored form is malformed
// (not version 1, or a length that does not match its item count).
BOOL AfxLoadToolBarLayout(UINT nID, ToolBarLayout& rLayout);
// The same check on stored bytes, wherever they come from.
BOOL AfxParseToolBar(std::span<const BYTE> bytes, ToolBarLayout& rLayout);

// ---------------------------------------------------------------------------
// Bitmaps and icons, as the files they are stored as: a BMP file, an ICO file.
// Empty when there is none with this id. resources_qt.h turns them into images.

std::span<const BYTE> AfxFindBitmapFile(UINT nID);
std::span<const BYTE> AfxFindIconFile(UINT nID);
