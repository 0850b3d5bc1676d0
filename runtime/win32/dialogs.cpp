// The modal system dialogs: the shell's folder dialog and the message box.
#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "../core/heap.h"
#include "internal.h"

namespace {

// Disables the calling thread's top-level windows while it lives, then gives
// each its earlier state back and brings back the foreground and active
// windows of before, where they still exist.
class ThreadWindowsDisabled {
 public:
  ThreadWindowsDisabled() : foreground_(GetForegroundWindow()), active_(GetActiveWindow()) {
    EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(&windows_));
    for (const Noted& w : windows_)
      if (w.enabled) EnableWindow(w.window, FALSE);
  }
  ThreadWindowsDisabled(const ThreadWindowsDisabled&) = delete;
  ThreadWindowsDisabled& operator=(const ThreadWindowsDisabled&) = delete;
  ~ThreadWindowsDisabled() {
    for (const Noted& w : windows_)
      if (IsWindow(w.window)) EnableWindow(w.window, w.enabled);
    if (foreground_ && IsWindow(foreground_)) SetForegroundWindow(foreground_);
    if (active_ && IsWindow(active_)) SetActiveWindow(active_);
  }

  HWND Active() const { return active_; }

 private:
  struct Noted {
    HWND window;
    BOOL enabled;
  };
  static BOOL CALLBACK Collect(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<Noted>*>(list)->push_back({window, IsWindowEnabled(window)});
    return TRUE;
  }

  HWND foreground_, active_;
  std::vector<Noted> windows_;
};

// COM for the calling thread while it lives (the shell dialog needs it).
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }

 private:
  bool initialised_;
};

}  // namespace

char* BrowseForFolder(const char* title, bool includeFiles) {
  ComScope com;
  char path[MAX_PATH] = "";
  {
    ThreadWindowsDisabled disabled;
    char displayName[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = disabled.Active();
    info.pszDisplayName = displayName;
    info.lpszTitle = title;
    info.ulFlags = BIF_EDITBOX | (includeFiles ? BIF_BROWSEINCLUDEFILES : 0);
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    if (!item) return nullptr;
    if (!SHGetPathFromIDListA(item, path)) path[0] = '\0';
    CoTaskMemFree(item);
  }
  path[MAX_PATH - 1] = '\0';
  return core::HeapCopyText(path, static_cast<int>(std::strlen(path)));
}

int ShowMessageBox(const char* content, int buttons, const char* caption) {
  UINT flags = static_cast<UINT>(buttons);
  if (!(flags & MB_SYSTEMMODAL)) flags |= MB_TASKMODAL;
  const int pressed = MessageBoxA(nullptr, content ? content : "", caption ? caption : "信息：", flags);
  // The button's number counts from OK: IDOK 0, IDCANCEL 1, IDABORT 2,
  // IDRETRY 3, IDIGNORE 4, IDYES 5, IDNO 6 (and on in the same way); -1 when
  // no box could be shown.
  return pressed > 0 ? pressed - 1 : -1;
}
