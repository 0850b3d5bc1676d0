// Drives a modal loop (popup menu, message box, folder dialog) from inside:
// a thread timer runs a step every 50 ms while the loop dispatches messages,
// until the step says it is done. After the deadline the step is stopped,
// the fallback (which must close the modal window) runs once, and
// TimedOut() tells the test.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace test {

class ModalDriver {
 public:
  using Step = std::function<bool()>;

  ModalDriver(Step step, std::function<void()> fallback, int deadlineMs = 10000)
      : step_(std::move(step)), fallback_(std::move(fallback)), ticksLeft_(deadlineMs / 50) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 50, &Tick);
  }
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;
  ~ModalDriver() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }

  bool Done() const { return done_; }
  bool TimedOut() const { return timedOut_; }
  int Ticks() const { return ticks_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ModalDriver* self = current_;
    if (!self || self->done_) return;
    ++self->ticks_;
    if (--self->ticksLeft_ < 0) {
      self->done_ = self->timedOut_ = true;
      self->fallback_();
      return;
    }
    if (self->step_()) self->done_ = true;
  }

  static inline ModalDriver* current_ = nullptr;
  Step step_;
  std::function<void()> fallback_;
  int ticksLeft_;
  int ticks_ = 0;
  bool done_ = false, timedOut_ = false;
  UINT_PTR timer_ = 0;
};

namespace detail {

struct ClassSearch {
  const char* name;
  std::vector<HWND> found;
  bool visibleOnly;
  bool firstOnly;
};

inline bool HasClass(HWND w, const char* className) {
  char name[64] = "";
  GetClassNameA(w, name, sizeof name);
  return !lstrcmpiA(name, className);
}

inline BOOL CALLBACK CollectOfClass(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<ClassSearch*>(p);
  if (HasClass(w, s->name) && (!s->visibleOnly || IsWindowVisible(w))) {
    s->found.push_back(w);
    if (s->firstOnly) return FALSE;
  }
  return TRUE;
}

}  // namespace detail

// The visible top-level windows of this thread with the given class name.
inline std::vector<HWND> ThreadWindowsOfClass(const char* className) {
  detail::ClassSearch search{className, {}, true, false};
  EnumThreadWindows(GetCurrentThreadId(), &detail::CollectOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The children (at any depth) of the given class, in order.
inline std::vector<HWND> ChildrenOfClass(HWND parent, const char* className) {
  detail::ClassSearch search{className, {}, false, false};
  EnumChildWindows(parent, &detail::CollectOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline HWND ChildOfClass(HWND parent, const char* className) {
  auto found = ChildrenOfClass(parent, className);
  return found.empty() ? nullptr : found.front();
}

inline std::string WindowText(HWND w) {
  char text[1024] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Texts of all static children, in order.
inline std::vector<std::string> StaticTexts(HWND parent) {
  std::vector<std::string> texts;
  for (HWND w : ChildrenOfClass(parent, "Static")) texts.push_back(WindowText(w));
  return texts;
}

// A plain top-level window that records the WM_COMMAND identifiers it
// receives; destroyed with the object. Hidden unless asked otherwise: Wine
// without a window manager waits 2 s for a shown window to go.
class TestWindow {
 public:
  explicit TestWindow(bool visible = false) {
    static ATOM atom = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "H5TestWindow";
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      return RegisterClassA(&wc);
    }();
    (void)atom;
    window_ = CreateWindowExA(0, "H5TestWindow", "h5 test", WS_POPUP | (visible ? WS_VISIBLE : 0), 100, 100, 300, 200,
                              nullptr, nullptr, GetModuleHandleA(nullptr), this);
    if (visible) SetForegroundWindow(window_);
    Pump();
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  ~TestWindow() {
    if (IsWindow(window_)) DestroyWindow(window_);
  }

  HWND Handle() const { return window_; }
  const std::vector<UINT>& Commands() const { return commands_; }

  // Dispatches what is queued for this thread.
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCCREATE)
      SetWindowLongPtrA(w, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (m == WM_COMMAND && self) self->commands_.push_back(LOWORD(wp));
    return DefWindowProcA(w, m, wp, lp);
  }

  HWND window_ = nullptr;
  std::vector<UINT> commands_;
};

}  // namespace test
