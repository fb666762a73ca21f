#pragma once
// The commands the program's resources offer: the items of its two menus, the
// buttons of its toolbar and its keys, for the tests of what holds of them all.

#include <set>
#include <vector>

#include "framework/resources/resources.h"
#include "res/resource.h"

namespace restest {

// The items of a menu bar that send a command, popup by popup.
inline std::vector<const MenuItem*> MenuCommands(UINT menuId)
{
    std::vector<const MenuItem*> items;
    if (const MenuResource* menu = AfxLoadMenu(menuId))
        for (const MenuItem& popup : menu->popups)
            for (const MenuItem& item : popup.items)
                if (!item.IsSeparator())
                    items.push_back(&item);
    return items;
}

// The commands of both menus.
inline std::set<UINT> MenuIds()
{
    std::set<UINT> ids;
    for (UINT menu : {IDR_MAIN, IDR_IMAGE_TYPE})
        for (const MenuItem* item : MenuCommands(menu))
            ids.insert(item->id);
    return ids;
}

// The toolbar's items in order, ID_SEPARATOR (0) for a separator.
inline std::vector<UINT> ToolBarIds()
{
    ToolBarLayout layout;
    AfxLoadToolBarLayout(IDR_MAIN, layout);
    return layout.ids;
}

inline CommandText TextOf(UINT id)
{
    CommandText text;
    AfxLoadCommandText(id, text);
    return text;
}

}  // namespace restest
