// The main window's one notification-area icon, as the tests see it.
#pragma once

#include <windows.h>

#include <string>

#include "../runtime.h"

namespace rtw {

// The tip as it goes to the notification area: at most 62 bytes, never
// ending in half of a double-byte character.
std::string TrayTipText(const char* tip);

// The tray notification kind of a callback's mouse message (LOWORD of its
// lParam): 1 left up, 2 left double-click, 3 right up or context menu; 0 for
// anything that raises nothing.
int TrayNotificationKind(UINT mouseMessage);

// SetTrayIcon on a window given by handle.
void TraySetIcon(HWND window, Bytes icon, const char* tip);

struct TrayStatus {
  bool added = false;
  HWND window = nullptr;
  HICON icon = nullptr;
  std::string tip;
  DWORD lastCall = 0;       // NIM_ADD, NIM_MODIFY or NIM_DELETE of the last request
  bool lastResult = false;  // what the notification area answered to it
  int calls = 0;            // requests made since the start
};
TrayStatus TrayCurrent();

}  // namespace rtw
