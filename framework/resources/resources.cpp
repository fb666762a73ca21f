/*
 * Looks up a program's resources by id in the one module set by AfxSetResourceHandle, and decodes
 * command strings and toolbar bytes. The typed loaders all go through FindIn, which picks a table
 * of the module and searches it. Results are pointers or views into the program's own tables, so
 * nothing is copied except strings and toolbar layouts. The module pointer is shared by all
 * lookups and is not owned here.
 */
#include "framework/resources/resources.h"

#include <string_view>
#include <type_traits>

namespace {

const ResourceModule* g_module = nullptr;

// Resource tables are short; a plain search keeps a lookup independent of the
// order the program lists them in.
template <class Resource>
const Resource* FindById(std::span<const Resource> table, UINT nID)
{
    for (const Resource& r : table)
        if (r.id == nID)
            return &r;
    return nullptr;
}

// The member pointer chooses the table and its element type chooses the resource type, so one
// function serves every kind. With no module set, each lookup misses.
template <class Table>
auto FindIn(Table ResourceModule::*table, UINT nID)
{
    using Resource = std::remove_const_t<typename Table::element_type>;
    return g_module ? FindById<Resource>(g_module->*table, nID) : nullptr;
}

// The index counts words, not bytes, low byte first: index 3 reads bytes 6 and 7. The caller must
// have checked the length.
WORD ReadWord(std::span<const BYTE> bytes, std::size_t index)
{
    return static_cast<WORD>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

}  // namespace

void AfxSetResourceHandle(const ResourceModule* pModule)
{
    g_module = pModule;
}

const ResourceModule* AfxGetResourceHandle()
{
    return g_module;
}

BOOL AfxLoadString(UINT nID, CString& rString)
{
    const StringResource* s = FindIn(&ResourceModule::strings, nID);
    rString = s ? s->text : "";
    return s != nullptr;
}

CString AfxLoadString(UINT nID)
{
    CString s;
    AfxLoadString(nID, s);
    return s;
}

// Skips iSubString separators, then takes the text up to the next one. A field that is present but
// empty still succeeds: field 1 of "Open\n" is empty with TRUE, while field 1 of "Open" is FALSE.
// rString is emptied first, so lpszFullString must not point into it.
BOOL AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString, TCHAR chSep)
{
    rString.Empty();
    if (!lpszFullString || iSubString < 0)
        return FALSE;
    std::string_view rest = lpszFullString;
    for (int i = 0; i < iSubString; ++i) {
        const auto sep = rest.find(chSep);
        if (sep == std::string_view::npos)
            return FALSE;
        rest.remove_prefix(sep + 1);
    }
    rString = CString(rest.substr(0, rest.find(chSep)));
    return TRUE;
}

CommandText AfxSplitCommandString(const CString& strCommand)
{
    CommandText text;
    AfxExtractSubString(text.strPrompt, strCommand, 0);
    AfxExtractSubString(text.strTip, strCommand, 1);
    return text;
}

BOOL AfxLoadCommandText(UINT nID, CommandText& rText)
{
    CString s;
    const BOOL found = AfxLoadString(nID, s);
    rText = AfxSplitCommandString(s);
    return found;
}

const MenuResource* AfxLoadMenu(UINT nID)
{
    return FindIn(&ResourceModule::menus, nID);
}

const AcceleratorTableResource* AfxLoadAccelerators(UINT nID)
{
    return FindIn(&ResourceModule::accelerators, nID);
}

const DialogResource* AfxLoadDialogTemplate(UINT nID)
{
    return FindIn(&ResourceModule::dialogs, nID);
}

const VersionResource* AfxLoadVersionInfo(UINT nID)
{
    return FindIn(&ResourceModule::versions, nID);
}

BOOL AfxParseToolBar(std::span<const BYTE> bytes, ToolBarLayout& rLayout)
{
    rLayout = {};
    if (bytes.size() < 8 || bytes.size() % 2 != 0)
        return FALSE;
    const WORD version = ReadWord(bytes, 0);
    const WORD count = ReadWord(bytes, 3);
    // Four header words take 8 bytes and each item 2 more, so a count of 3 needs exactly 14 bytes.
    // This check is what keeps the reads below within the span.
    if (version != 1 || bytes.size() != 8 + 2 * std::size_t{count})
        return FALSE;
    rLayout.nVersion = version;
    rLayout.cxImage = ReadWord(bytes, 1);
    rLayout.cyImage = ReadWord(bytes, 2);
    rLayout.ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        rLayout.ids.push_back(ReadWord(bytes, 4 + i));
    return TRUE;
}

BOOL AfxLoadToolBarLayout(UINT nID, ToolBarLayout& rLayout)
{
    const DataResource* r = FindIn(&ResourceModule::toolbars, nID);
    if (!r) {
        // AfxParseToolBar clears the layout itself; on this path it is not called, so an earlier
        // layout has to be cleared here.
        rLayout = {};
        return FALSE;
    }
    return AfxParseToolBar(r->bytes, rLayout);
}

std::span<const BYTE> AfxFindBitmapFile(UINT nID)
{
    const DataResource* r = FindIn(&ResourceModule::bitmaps, nID);
    return r ? r->bytes : std::span<const BYTE>{};
}

std::span<const BYTE> AfxFindIconFile(UINT nID)
{
    const DataResource* r = FindIn(&ResourceModule::icons, nID);
    return r ? r->bytes : std::span<const BYTE>{};
}
