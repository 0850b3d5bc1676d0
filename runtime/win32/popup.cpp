// PopupMenu: a popup built afresh from the stored items each time, tracked
// at the cursor or at a given place, destroyed when it closes.
#include "popup.h"

#include "internal.h"

namespace {

bool Append(HMENU menu, const std::vector<core::MenuNode>& nodes) {
  for (const core::MenuNode& node : nodes) {
    if (node.separator) {
      if (!AppendMenuA(menu, MF_SEPARATOR, static_cast<UINT_PTR>(node.id), nullptr)) return false;
      continue;
    }
    UINT flags = MF_STRING;
    if (node.disabled) flags |= MF_GRAYED;
    if (node.checked) flags |= MF_CHECKED;
    if (!node.submenu) {
      if (!AppendMenuA(menu, flags, static_cast<UINT_PTR>(node.id), node.caption.c_str())) return false;
      continue;
    }
    HMENU sub = CreatePopupMenu();
    if (!sub) return false;
    if (!Append(sub, node.children) ||
        !AppendMenuA(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), node.caption.c_str())) {
      DestroyMenu(sub);
      return false;
    }
    // The submenu entry keeps its own identifier too.
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID;
    info.wID = static_cast<UINT>(node.id);
    SetMenuItemInfoA(menu, GetMenuItemCount(menu) - 1, TRUE, &info);
  }
  return true;
}

}  // namespace

namespace rtw {

HMENU BuildPopupMenu(const std::vector<core::MenuNode>& nodes) {
  HMENU menu = CreatePopupMenu();
  if (menu && !Append(menu, nodes)) {
    DestroyMenu(menu);
    menu = nullptr;
  }
  return menu;
}

void TrackPopup(HWND owner, HMENU menu, POINT pos) {
  // The owner must be in the foreground, or the popup does not close when
  // the user clicks elsewhere; the posted message lets it close at once
  // when it is opened again.
  HWND before = GetForegroundWindow();
  SetForegroundWindow(owner);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, pos.x, pos.y, 0, owner, nullptr);
  PostMessageA(owner, WM_NULL, 0, 0);
  // A hidden owner (the tray's menu) must not keep the keyboard: the window
  // the user was working in gets the foreground back, unless the user has
  // gone to another one meanwhile.
  // (IsWindowVisible is false for a window that has gone, and for none.)
  if (IsWindowVisible(owner) || !IsWindowVisible(before)) return;
  HWND now = GetForegroundWindow();
  if (!now || GetWindowThreadProcessId(now, nullptr) == GetCurrentThreadId()) SetForegroundWindow(before);
}

}  // namespace rtw

void PopupMenu(const char* window, const char* menuItem, std::optional<int> x, std::optional<int> y) {
  HWND owner = rtw::MainWindow();
  if (!owner || !rtw::IsWindowName(window) || !menuItem) return;
  const int root = rtw::MenuItemPosition(menuItem);
  if (root < 0) return;
  const auto tree = core::BuildPopupTree(rtw::LoadedTemplate().menus, root);
  if (!tree) return;
  HMENU menu = rtw::BuildPopupMenu(*tree);
  if (!menu) return;
  POINT pos{0, 0};
  GetCursorPos(&pos);
  pos.x += 3;
  pos.y += 3;
  if (x) pos.x = *x;
  if (y) pos.y = *y;
  rtw::TrackPopup(owner, menu, pos);
  DestroyMenu(menu);
}
