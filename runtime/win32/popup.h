// Popup menus of the main window, built from the stored menu tree.
#pragma once

#include <windows.h>

#include <vector>

#include "../core/menu_tree.h"

namespace rtw {

// A new popup menu holding the nodes, submenus included, each entry with its
// node's command identifier; nullptr when the menu cannot be made. The caller
// destroys it (DestroyMenu takes the submenus with it).
HMENU BuildPopupMenu(const std::vector<core::MenuNode>& nodes);

// Shows the popup for owner with its top-left corner at pos and returns when
// it has closed; a chosen entry's identifier reaches owner as WM_COMMAND.
void TrackPopup(HWND owner, HMENU menu, POINT pos);

}  // namespace rtw
