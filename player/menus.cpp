// The File and Edit popups, hiding to the tray and back, and the way out.
#include "player.h"

// Opens the File menu with its top-left corner at the cursor.
void OnEditButtonClick() {
  int x = GetMouseX();
  int y = GetMouseY();
  PopupMenu(kMainWindow, kFileMenu, x, y);
}

void OnTrayEvent(int) { PopupMenu(kMainWindow, kFileMenu); }

void OnListRightButtonDown(int, int, int) { PopupMenu(kMainWindow, kEditMenu); }

// The icon goes in place before the window disappears.
void OnHideWindowMenu() {
  SetTrayIcon(kMainWindow, kIconFile, kProgramName);
  WriteUnitProperty(kMainWindow, kPropVisible, 0);
}

void OnShowWindowMenu() { WriteUnitProperty(kMainWindow, kPropVisible, 1); }

void OnExitMenu() { ExitProgram(0); }
