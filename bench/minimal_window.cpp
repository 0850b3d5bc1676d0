// The yardstick for start-up: a program that only opens one window.
#include <windows.h>

// Shows a single popup window and pumps its messages until it is destroyed; WM_DESTROY then posts
// the quit message that makes GetMessageA return 0 and ends WinMain's loop.
static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.lpszClassName = "MinimalWindow";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "MinimalWindow", "minimal", WS_POPUP, 100, 100, 185, 275, nullptr,
                           nullptr, instance, nullptr);
  ShowWindow(w, show);
  MSG msg;
  // Testing for > 0 also ends the loop on -1, GetMessageA's error return.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
