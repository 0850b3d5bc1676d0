// The main window's notification-area icon (identifier 100): put in place,
// changed and removed by SetTrayIcon; its mouse notifications come back to
// the window as kTrayCallbackMessage and raise the window's tray event.
#include "tray.h"

#include <shellapi.h>

#include <cstring>

#include "../core/picture.h"
#include "internal.h"

namespace {

constexpr size_t kTipBytes = 62;

// The icon shown and what the notification area was last told.
rtw::TrayStatus& Status() {
  static rtw::TrayStatus status;
  return status;
}

// An icon from the bytes of an ICO file, fitted to the small-icon size;
// nullptr for empty or unreadable data.
HICON IconFromFile(Bytes file) {
  if (!file.data || file.size <= 0) return nullptr;
  int size = GetSystemMetrics(SM_CXSMICON);
  if (size <= 0) size = 32;
  Bytes image;
  int width = 0, height = 0;
  if (!core::FindIconImage(file, size, image, width, height)) return nullptr;
  return CreateIconFromResourceEx(const_cast<PBYTE>(image.data), static_cast<DWORD>(image.size), TRUE,
                                  0x00030000, size, size, LR_DEFAULTCOLOR);
}

void Notify(DWORD message, HWND window, HICON icon, const std::string& tip) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = rtw::kTrayIconId;
  if (message != NIM_DELETE) {
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = rtw::kTrayCallbackMessage;
    data.hIcon = icon;
    std::memcpy(data.szTip, tip.data(), tip.size());  // at most 62 bytes, NUL after
  }
  rtw::TrayStatus& status = Status();
  status.lastCall = message;
  status.lastResult = Shell_NotifyIconA(message, &data) != FALSE;
  ++status.calls;
}

// Takes the shown icon away, if there is one.
void Remove() {
  rtw::TrayStatus& status = Status();
  if (!status.added) return;
  Notify(NIM_DELETE, status.window, nullptr, {});
  if (status.icon) DestroyIcon(status.icon);
  status.added = false;
  status.window = nullptr;
  status.icon = nullptr;
  status.tip.clear();
}

}  // namespace

namespace rtw {

std::string TrayTipText(const char* tip) {
  if (!tip) return {};
  const size_t length = std::strlen(tip);
  size_t n = 0;
  while (n < length) {
    const size_t step = (IsDBCSLeadByte(static_cast<BYTE>(tip[n])) && n + 1 < length) ? 2 : 1;
    if (n + step > kTipBytes) break;  // a character cut in half is left out whole
    n += step;
  }
  return std::string(tip, n);
}

int TrayNotificationKind(UINT mouseMessage) {
  switch (mouseMessage) {
    case WM_LBUTTONUP: return 1;
    case WM_LBUTTONDBLCLK: return 2;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU: return 3;
    default: return 0;
  }
}

void TraySetIcon(HWND window, Bytes icon, const char* tip) {
  TrayStatus& status = Status();
  if (status.added && status.window != window) Remove();
  const HICON image = IconFromFile(icon);
  if (!image) {
    Remove();
    return;
  }
  const std::string text = TrayTipText(tip);
  Notify(status.added ? NIM_MODIFY : NIM_ADD, window, image, text);
  if (status.icon) DestroyIcon(status.icon);  // the shell holds its own copy
  status.added = true;
  status.window = window;
  status.icon = image;
  status.tip = text;
}

TrayStatus TrayCurrent() { return Status(); }

void TrayOnCallback(HWND, WPARAM, LPARAM lParam) {
  const int kind = TrayNotificationKind(LOWORD(lParam));
  if (!kind) return;
  EventArgs args;
  args.count = 1;
  args.value[0] = kind;
  RaiseEvent("", kEvTray, args);
}

void TrayRemoveIcon() { Remove(); }

}  // namespace rtw

void SetTrayIcon(const char* window, Bytes icon, const char* tip) {
  if (!rtw::IsWindowName(window) || !rtw::MainWindow()) return;
  rtw::TraySetIcon(rtw::MainWindow(), icon, tip);
}
