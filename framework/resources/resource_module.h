#pragma once
// The shapes of a program's resources. A program describes its resources as
// constant tables of these types (its resource script) and hands the framework
// one ResourceModule that lists them by id; the loaders in resources.h read it.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "framework/objects/types.h"

// ---------------------------------------------------------------------------
// Strings

struct StringResource {
    UINT id;
    LPCTSTR text;
};

// ---------------------------------------------------------------------------
// Menus

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// One item of a menu: a command, a separator or a popup with items of its own.
// The text marks the mnemonic with '&' and gives the accelerator's label after
// a tab: "&Open...\tCtrl+O".
struct MenuItem {
    LPCTSTR text = nullptr;             // null for a separator
    UINT id = 0;                        // 0 for separators and popups
    UINT flags = MF_STRING;             // MF_GRAYED, MF_POPUP, MF_SEPARATOR
    std::span<const MenuItem> items{};  // a popup's items

    constexpr bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
    constexpr bool IsPopup() const { return (flags & MF_POPUP) != 0; }
    constexpr bool IsGrayed() const { return (flags & MF_GRAYED) != 0; }

    // The text before the tab, mnemonic marker included: "&Open...".
    constexpr std::string_view Label() const
    {
        const std::string_view all = text ? text : "";
        return all.substr(0, all.find('\t'));
    }
    // The accelerator's label after the tab, or empty: "Ctrl+O".
    constexpr std::string_view AcceleratorLabel() const
    {
        const std::string_view all = text ? text : "";
        const auto tab = all.find('\t');
        return tab == std::string_view::npos ? std::string_view{} : all.substr(tab + 1);
    }
};

constexpr MenuItem MenuCommand(LPCTSTR text, UINT id, UINT flags = MF_STRING)
{
    return {text, id, flags, {}};
}
constexpr MenuItem MenuSeparator()
{
    return {nullptr, 0, MF_SEPARATOR, {}};
}
constexpr MenuItem MenuPopup(LPCTSTR text, std::span<const MenuItem> items)
{
    return {text, 0, MF_POPUP, items};
}

// A menu bar: its popups from left to right.
struct MenuResource {
    UINT id;
    std::span<const MenuItem> popups;
};

// ---------------------------------------------------------------------------
// Accelerators (virtual keys and the FVIRTKEY, FSHIFT, FCONTROL, FALT flags
// of virtual_keys.h)

struct Accelerator {
    BYTE flags;
    WORD key;
    UINT id;
};

struct AcceleratorTableResource {
    UINT id;
    std::span<const Accelerator> entries;
};

// ---------------------------------------------------------------------------
// Binary resources: a toolbar's stored form, a bitmap file (BMP), an icon
// file (ICO).

struct DataResource {
    UINT id;
    std::span<const BYTE> bytes;
};

// A toolbar's stored form: 16-bit little-endian words, version 1, the glyph
// width and height, the item count, then one command id per item (0 for a
// separator). Built from the ids at compile time so the table reads as ids
// and the stored bytes do not depend on the host's byte order.
template <std::size_t N>
constexpr std::array<BYTE, 8 + 2 * N> ToolBarStoredForm(WORD width, WORD height, const UINT (&ids)[N])
{
    std::array<BYTE, 8 + 2 * N> bytes{};
    std::size_t at = 0;
    auto put = [&](UINT word) {
        bytes[at++] = static_cast<BYTE>(word & 0xFF);
        bytes[at++] = static_cast<BYTE>((word >> 8) & 0xFF);
    };
    put(1);
    put(width);
    put(height);
    put(static_cast<UINT>(N));
    for (UINT id : ids)
        put(id);
    return bytes;
}

// ---------------------------------------------------------------------------
// Dialog templates. Positions and sizes are in dialog units.

enum class DialogControlClass { Button, Static };

struct DialogControl {
    DialogControlClass kind;
    LPCTSTR text;    // null when the control shows a resource instead
    UINT imageId;    // the icon an SS_ICON static shows; 0 for none
    int id;          // IDC_STATIC (-1) for controls nothing refers to
    short x, y, cx, cy;
    DWORD style;     // WS_CHILD | WS_VISIBLE and the control's own bits
};

struct DialogResource {
    UINT id;
    short x, y, cx, cy;
    DWORD style;
    LPCTSTR caption;
    WORD pointSize;  // with DS_SETFONT
    LPCTSTR font;
    std::span<const DialogControl> controls;  // in tab order
};

// ---------------------------------------------------------------------------
// The version block.

inline constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x3F;
inline constexpr DWORD VOS__WINDOWS32 = 0x4;
inline constexpr DWORD VFT_APP = 0x1;
inline constexpr DWORD VFT2_UNKNOWN = 0x0;

struct VersionString {
    LPCTSTR key;
    LPCTSTR value;
};

struct VersionResource {
    UINT id;
    std::array<WORD, 4> fileVersion;
    std::array<WORD, 4> productVersion;
    DWORD fileFlagsMask;
    DWORD fileFlags;
    DWORD fileOS;
    DWORD fileType;
    DWORD fileSubtype;
    DWORD fileDateMS;
    DWORD fileDateLS;
    LPCTSTR stringBlock;                    // language and code page in hex: "040904B0"
    std::span<const VersionString> strings; // in their stored order
    WORD translationLanguage;
    WORD translationCodePage;
};

// ---------------------------------------------------------------------------
// A program's resources, by kind. Strings are in ascending id order.

struct ResourceModule {
    WORD language = 0x0409;  // English (United States)
    std::span<const StringResource> strings{};
    std::span<const MenuResource> menus{};
    std::span<const AcceleratorTableResource> accelerators{};
    std::span<const DataResource> toolbars{};
    std::span<const DataResource> bitmaps{};
    std::span<const DataResource> icons{};
    std::span<const DialogResource> dialogs{};
    std::span<const VersionResource> versions{};
};
