// The outside driver of player.exe: processes, windows, input, pixels, the
// playlist, popups, the folder dialog, recording, fixture folders.
#include "harness.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace e2e {

namespace {

// Drives the player from outside, as a separate process, through window messages, synthetic input
// and screen reads. SetPlayerPath has to run before PlayerProcess::Start, which launches the
// program and finds the main window; the handles found there feed the geometry, input, pixel and
// list functions. WaitUntil and Settle keep pumping this thread's messages while they wait.
// Recorder fills a lock-guarded list of loudness chunks on a second thread, and Level and
// FirstAbove read it. ReadMp3 and FixtureTone supply checked MP3 frames, which TrackFolder writes
// out as tracks.
std::string g_playerPath;

// The program's caption (GBK at run time).
const char kCaption[] = "岚弦播放器";

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && _stricmp(a.c_str(), b.c_str()) == 0;
}

// Folds the bytes 'A' to 'Z' only. A GBK trail byte can fall in that range, so the result serves
// for searching ASCII words; FindDrive looks for Chinese names in the unfolded text.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// ---- paths and texts ---------------------------------------------------------

std::string ToWindowsPath(const std::string& path) {
  // A Unix path gets Wine's Z: drive: /tmp/a.mp3 becomes Z:\tmp\a.mp3. Replacing '/' byte by byte
  // cannot split a GBK character, as its trail bytes start at 0x40.
  std::string p = path;
  if (!p.empty() && p[0] == '/') p = "Z:" + p;
  std::replace(p.begin(), p.end(), '/', '\\');
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(p.c_str(), sizeof full, full, nullptr);
  // When the buffer is too small the call returns the size it needs, so n >= sizeof full means
  // that full holds no result.
  if (n == 0 || n >= sizeof full) return p;
  return full;
}

// Stored in full Windows form because Start takes the working directory from what precedes the
// last backslash.
void SetPlayerPath(const std::string& path) { g_playerPath = ToWindowsPath(path); }
const std::string& PlayerPath() { return g_playerPath; }

// Converts to the ANSI code page, the encoding in which captions, list texts and tree items are
// compared here. The first call only measures; the length is passed explicitly, so n counts no
// terminator.
std::string Narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string WindowText(HWND hwnd) {
  wchar_t buf[1024];
  int n = GetWindowTextW(hwnd, buf, 1024);
  return Narrow(std::wstring(buf, n > 0 ? n : 0));
}

std::string ClassName(HWND hwnd) {
  char buf[256];
  int n = GetClassNameA(hwnd, buf, sizeof buf);
  return std::string(buf, n > 0 ? n : 0);
}

// ---- waiting -------------------------------------------------------------------

static void PumpMessages() {
  MSG msg;
  // This thread can own windows, such as the decoy, and messages other threads send to them are
  // delivered only while it pumps.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Tests cond at least once, whatever ms is, and once more after the deadline, so a condition met
// during the last sleep still counts. With ms 0 a false cond therefore runs twice; it has to
// tolerate repeated calls.
bool WaitUntil(const std::function<bool()>& cond, int ms, int stepMs) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpMessages();
    if (cond()) return true;
    // The unsigned difference survives the wrap of the tick counter: a start of 0xFFFFFFF0 and a
    // present value of 0x10 give 32 ms.
    if (static_cast<int>(GetTickCount() - start) >= ms) return cond();
    Sleep(stepMs);
  }
}

void Settle(int ms) {
  DWORD start = GetTickCount();
  while (static_cast<int>(GetTickCount() - start) < ms) {
    PumpMessages();
    Sleep(10);
  }
}

// ---- the player process ---------------------------------------------------------

std::vector<HWND> TopLevelWindows(DWORD pid, const std::function<bool(HWND)>& pred) {
  // EnumWindows takes a plain function pointer, so the state travels through the LPARAM. ctx may
  // live on the stack because the enumeration ends before the call returns.
  struct Ctx {
    DWORD pid;
    const std::function<bool(HWND)>* pred;
    std::vector<HWND> found;
  } ctx{pid, &pred, {}};
  struct Visit {
    static BOOL CALLBACK Each(HWND h, LPARAM lp) {
      auto* c = reinterpret_cast<Ctx*>(lp);
      DWORD owner = 0;
      GetWindowThreadProcessId(h, &owner);
      if (owner == c->pid && (*c->pred)(h)) c->found.push_back(h);
      return TRUE;
    }
  };
  EnumWindows(&Visit::Each, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

// The class test keeps out dialogs, message boxes among them, that carry the same caption.
HWND FindMainWindow(DWORD pid) {
  auto w = TopLevelWindows(pid, [](HWND h) { return WindowText(h) == kCaption && ClassName(h) != "#32770"; });
  return w.empty() ? nullptr : w.front();
}

PlayerProcess::~PlayerProcess() { Kill(); }

// Succeeds at once when the visible main window measures 188 x 274. At the deadline a visible
// window of another size still counts as started. sizesSeen gets an entry for each size change the
// polls catch. The object tracks one process, so Kill has to come before a second Start.
bool PlayerProcess::Start(int ms) {
  if (g_playerPath.empty()) return false;
  std::string cmd = "\"" + g_playerPath + "\"";
  std::string dir = g_playerPath.substr(0, g_playerPath.find_last_of('\\'));
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(g_playerPath.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi))
    return false;
  // Only the process handle is needed later. It stays open until Kill, which also keeps the system
  // from giving the pid to another process.
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  pid_ = pi.dwProcessId;
  // Poll fast: the size before the first activation lasts only a moment.
  DWORD start = GetTickCount();
  while (static_cast<int>(GetTickCount() - start) < ms) {
    if (!main_) main_ = FindMainWindow(pid_);
    if (main_ && IsWindowVisible(main_)) {
      SIZE s = WindowSize(main_);
      // An empty sizesSeen marks the first sighting; the push below ends that state, so
      // firstTopLeft is set once.
      if (sizesSeen.empty()) {
        RECT r = WindowRect(main_);
        firstTopLeft = {r.left, r.top};
      }
      if (sizesSeen.empty() || sizesSeen.back().cx != s.cx || sizesSeen.back().cy != s.cy) sizesSeen.push_back(s);
      if (s.cx == 188 && s.cy == 274) return true;
    }
    if (!Running()) return false;
    PumpMessages();
    Sleep(main_ ? 1 : 10);
  }
  return main_ != nullptr && IsWindowVisible(main_);
}

bool PlayerProcess::Running() const {
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

// The exit code is written only when the process has ended within ms; otherwise *code keeps its
// old value.
bool PlayerProcess::WaitExit(int ms, DWORD* code) {
  if (!process_) return false;
  bool ended = WaitUntil([&] { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }, ms);
  if (ended && code) GetExitCodeProcess(process_, code);
  return ended;
}

// A process still running is ended with exit code 99 and given up to 5 s to disappear before the
// handle is closed. Clearing process_ makes further calls do nothing, so the destructor can follow
// an explicit Kill.
void PlayerProcess::Kill() {
  if (!process_) return;
  if (Running()) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
  process_ = nullptr;
  main_ = nullptr;
}

// ---- geometry -------------------------------------------------------------------

RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

SIZE WindowSize(HWND hwnd) {
  RECT r = WindowRect(hwnd);
  return {r.right - r.left, r.bottom - r.top};
}

POINT ScreenPoint(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

// False also means that the window has no region, as GetWindowRgn reports ERROR for that. The
// region passed in must exist already, since the call copies into it. The box is relative to the
// window's upper left corner, not to its client area.
bool RegionBox(HWND hwnd, RECT* box) {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  int kind = GetWindowRgn(hwnd, rgn);
  bool ok = kind != ERROR && GetRgnBox(rgn, box) != ERROR;
  DeleteObject(rgn);
  return ok;
}

std::vector<Child> Children(HWND parent) {
  struct Ctx {
    HWND parent;
    std::vector<Child> out;
  } ctx{parent, {}};
  struct Visit {
    static BOOL CALLBACK Each(HWND h, LPARAM lp) {
      auto* c = reinterpret_cast<Ctx*>(lp);
      // EnumChildWindows descends into grandchildren too; only direct children are kept.
      if (GetParent(h) != c->parent) return TRUE;
      RECT r = WindowRect(h);
      // Treats the rectangle as two points and turns screen coordinates into the parent's client
      // coordinates, the ones ChildByRect compares.
      MapWindowPoints(HWND_DESKTOP, c->parent, reinterpret_cast<POINT*>(&r), 2);
      c->out.push_back({h, r, ClassName(h)});
      return TRUE;
    }
  };
  EnumChildWindows(parent, &Visit::Each, reinterpret_cast<LPARAM>(&ctx));
  return ctx.out;
}

// Position and size must match exactly, borders included. A null cls accepts any class, and the
// first match wins.
HWND ChildByRect(HWND parent, int x, int y, int w, int h, const char* cls) {
  for (const Child& c : Children(parent)) {
    if (c.rect.left == x && c.rect.top == y && c.rect.right - c.rect.left == w && c.rect.bottom - c.rect.top == h &&
        (!cls || EqualNoCase(c.cls, cls)))
      return c.hwnd;
  }
  return nullptr;
}

HWND VisibleChildAt(HWND parent, int x, int y) {
  // For a point on its own bare client area the call returns the parent itself, and null for a
  // point outside; both come back as nullptr.
  HWND h = ChildWindowFromPointEx(parent, POINT{x, y}, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  return h == parent ? nullptr : h;
}

// ---- input ----------------------------------------------------------------------

bool Foreground(HWND hwnd) {
  if (GetForegroundWindow() == hwnd) return true;
  SetForegroundWindow(hwnd);
  // The system may refuse the switch or carry it out later, so the result is read back instead of
  // taken from SetForegroundWindow.
  return WaitUntil([&] { return GetForegroundWindow() == hwnd; }, 3000);
}

static void SendMouse(DWORD flags) {
  // The event carries no coordinates: a button press or release lands wherever the pointer is, so
  // callers place it first.
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof in);
}

// Wine keeps two pointers: its own cursor position and the X server's.  While
// the player holds a pointer grab (its move loop, a popup menu) our X warps
// are refused and only Wine's position follows; once the grab ends, the
// player reports the stale X position back and the cursor jumps there.  So
// the X pointer is warped for certain (SetCursorPos to the place it already
// has does not warp), and the press waits until the position stays put.
void MoveMouse(POINT p) {
  // A round succeeds when the pointer is at p after 20 ms and still there 30 ms later, which
  // catches a late jump back. After 20 rounds without success the function returns with the
  // pointer wherever it then is.
  for (int attempt = 0; attempt < 20; ++attempt) {
    SetCursorPos(p.x + 1, p.y);
    SetCursorPos(p.x, p.y);
    SendMouse(MOUSEEVENTF_MOVE);  // a zero move: the pointer is where it was put
    Settle(20);
    POINT now{};
    GetCursorPos(&now);
    if (now.x != p.x || now.y != p.y) continue;
    Settle(30);
    GetCursorPos(&now);
    if (now.x == p.x && now.y == p.y) return;
  }
}

void LeftDown(POINT p) {
  MoveMouse(p);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  Settle(30);
}

void LeftUp(POINT p) {
  // MoveMouse would not do here: its one-pixel side step would be a movement with the button held,
  // and the player may be in its move loop, where the X pointer cannot be warped.
  SetCursorPos(p.x, p.y);
  SendMouse(MOUSEEVENTF_LEFTUP);
  Settle(30);
}

void RightDown(POINT p) {
  MoveMouse(p);
  SendMouse(MOUSEEVENTF_RIGHTDOWN);
  Settle(30);
}

void RightUp(POINT p) {
  SetCursorPos(p.x, p.y);
  SendMouse(MOUSEEVENTF_RIGHTUP);
  Settle(30);
}

void LeftClick(POINT p) {
  LeftDown(p);
  LeftUp(p);
}

void RightClick(POINT p) {
  RightDown(p);
  RightUp(p);
}

void DoubleClick(POINT p) {
  // The four events go out without a pause between them, so the second press falls within the
  // double-click time and on the same spot.
  MoveMouse(p);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
  Settle(60);
}

// Sends press and release in one batch, so no other input comes between them. Keys go to whatever
// has the keyboard focus, so the intended window must be in front.
void Key(WORD vk) {
  INPUT in[2]{};
  for (INPUT& i : in) {
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  }
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
  Settle(40);
}

void Drag(POINT a, POINT b) {
  LeftDown(a);
  const int steps = 10;
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on b. From 10 to 35, step 1
    // gives 10 + 25 * 1 / 10 = 12 and step 10 gives 35.
    POINT p{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps};
    SetCursorPos(p.x, p.y);
    SendMouse(MOUSEEVENTF_MOVE);
    Settle(25);
  }
  LeftUp(b);
  Settle(100);
}

// A small window of this process, made on first use and again if it has been destroyed. It belongs
// to the calling thread, which has to keep pumping messages for it. Registering the class a second
// time merely fails, and the existing class is used.
HWND Decoy() {
  static HWND decoy = nullptr;
  if (decoy && IsWindow(decoy)) return decoy;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "E2eDecoy";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  RegisterClassA(&wc);
  decoy = CreateWindowExA(0, "E2eDecoy", "decoy", WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, nullptr, nullptr, wc.hInstance,
                          nullptr);
  PumpMessages();
  return decoy;
}

// ---- pixels ---------------------------------------------------------------------

COLORREF ScreenPixel(POINT p) {
  HDC dc = GetDC(nullptr);
  // p has to lie on the screen: elsewhere GetPixel gives CLR_INVALID, whose three channels read as
  // 255.
  COLORREF c = GetPixel(dc, p.x, p.y);
  ReleaseDC(nullptr, dc);
  return c;
}

bool Near(COLORREF c, int r, int g, int b, int tol) {
  return std::abs(GetRValue(c) - r) <= tol && std::abs(GetGValue(c) - g) <= tol && std::abs(GetBValue(c) - b) <= tol;
}

// Copies the screen rectangle into a bitmap once and scans that in memory, as a GetPixel call for
// every pixel would be slow. The tolerance is inclusive and applies to each channel: r 200 with
// tol 10 accepts 190 to 210.
int CountPixels(const RECT& sr, int r, int g, int b, int tol) {
  int w = sr.right - sr.left, h = sr.bottom - sr.top;
  if (w <= 0 || h <= 0) return 0;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, sr.left, sr.top, SRCCOPY);
  // GDI may batch drawing calls; the copy has to be finished before the bitmap's memory is read
  // directly.
  GdiFlush();
  int n = 0;
  const auto* px = static_cast<const unsigned char*>(bits);
  // At 32 bits per pixel the rows have no padding, so the pixels form one run of w * h groups of
  // four bytes, in the order blue, green, red, unused.
  for (int i = 0; i < w * h; ++i) {
    int pb = px[i * 4], pg = px[i * 4 + 1], pr = px[i * 4 + 2];
    if (std::abs(pr - r) <= tol && std::abs(pg - g) <= tol && std::abs(pb - b) <= tol) ++n;
  }
  // A bitmap cannot be deleted while it is selected into a device context.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return n;
}

RECT ScreenRect(HWND hwnd, int x, int y, int w, int h) {
  POINT a = ScreenPoint(hwnd, x, y);
  return {a.x, a.y, a.x + w, a.y + h};
}

std::string Describe(COLORREF c) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "RGB(%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// ---- list box -------------------------------------------------------------------

int ListCount(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); }
// LB_ERR, which is -1, when nothing is selected.
int ListSelection(HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)); }

std::string ListText(HWND list, int index) {
  // Texts cross the process boundary as UTF-16: ask for the W form.
  LRESULT len = SendMessageW(list, LB_GETTEXTLEN, index, 0);
  if (len == LB_ERR || len < 0) return {};
  // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes, hence the extra element. The
  // length may also exceed the real one, so the string is cut to the count actually copied.
  std::wstring w(static_cast<size_t>(len) + 1, L'\0');
  LRESULT got = SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(w.data()));
  if (got == LB_ERR || got < 0) return {};
  w.resize(static_cast<size_t>(got));
  return Narrow(w);
}

std::vector<std::string> ListTexts(HWND list) {
  std::vector<std::string> out;
  int n = ListCount(list);
  for (int i = 0; i < n; ++i) out.push_back(ListText(list, i));
  return out;
}

// The middle of an entry's row, in screen coordinates. With entry 3 at the top and rows of 16
// pixels, entry 5 lies at y = (5 - 3) * 16 + 8 = 40. The entry must be scrolled into view, since
// the result is not clipped to the list.
POINT ListEntryPoint(HWND list, int index) {
  int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
  int h = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  if (top < 0) top = 0;
  if (h <= 0) h = 16;
  return ScreenPoint(list, 40, (index - top) * h + h / 2);
}

// ---- popup menus ----------------------------------------------------------------

HWND FindPopupMenu(DWORD pid) {
  // #32768 is the system's window class for menus.
  auto w = TopLevelWindows(pid, [](HWND h) { return IsWindowVisible(h) && ClassName(h) == "#32768"; });
  return w.empty() ? nullptr : w.front();
}

HWND WaitPopupMenu(DWORD pid, int ms) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindPopupMenu(pid)) != nullptr; }, ms);
  return found;
}

// Entries count from 0, and separators do not count because the Down key skips them. A popup opens
// with nothing selected, so entry 2 takes three Downs; a submenu opens on its first entry, so
// subEntry 1 takes one more after Right. A negative subEntry means an entry without a submenu.
void ChooseMenuEntry(int entry, int subEntry) {
  Settle(100);
  for (int i = 0; i <= entry; ++i) Key(VK_DOWN);
  if (subEntry >= 0) {
    Key(VK_RIGHT);  // opens the submenu with its first entry selected
    Settle(100);
    for (int i = 0; i < subEntry; ++i) Key(VK_DOWN);
  }
  Key(VK_RETURN);
  Settle(100);
}

// ---- the folder dialog ----------------------------------------------------------

namespace {

// A block of memory inside another process, for messages whose arguments
// are pointers (the tree view's are not carried across processes).
class RemoteBlock {
 public:
  // The process handle is borrowed and must stay open as long as the block, whose destructor uses
  // it to free the memory. Addr is null when the allocation failed.
  RemoteBlock(HANDLE process, SIZE_T size) : process_(process) {
    addr_ = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteBlock() {
    if (addr_) VirtualFreeEx(process_, addr_, 0, MEM_RELEASE);
  }
  void* Addr() const { return addr_; }
  char* At(SIZE_T offset) const { return static_cast<char*>(addr_) + offset; }
  bool Write(SIZE_T offset, const void* data, SIZE_T n) {
    return WriteProcessMemory(process_, At(offset), data, n, nullptr);
  }
  bool Read(SIZE_T offset, void* data, SIZE_T n) { return ReadProcessMemory(process_, At(offset), data, n, nullptr); }

 private:
  HANDLE process_;
  void* addr_ = nullptr;
};

bool HasChildWithText(HWND parent, const std::string& text) {
  for (const Child& c : Children(parent))
    if (WindowText(c.hwnd) == text) return true;
  return false;
}

}  // namespace

// The title is looked for as the text of a direct child of the dialog, not as its caption. The
// tree has to exist as well, because SelectPath works on it. On timeout both handles stay null.
// The process handle is borrowed for ItemText.
bool FolderDialog::Wait(DWORD pid, HANDLE process, const std::string& title, int ms) {
  process_ = process;
  dlg_ = nullptr;
  tree_ = nullptr;
  WaitUntil(
      [&] {
        auto w = TopLevelWindows(pid, [&](HWND h) {
          return IsWindowVisible(h) && ClassName(h) == "#32770" && HasChildWithText(h, title) &&
                 FindWindowExA(h, nullptr, "SysTreeView32", nullptr) != nullptr;
        });
        if (w.empty()) return false;
        dlg_ = w.front();
        tree_ = FindWindowExA(dlg_, nullptr, "SysTreeView32", nullptr);
        return true;
      },
      ms);
  return dlg_ != nullptr;
}

// Works in one block inside the player: the TVITEMW at offset 0 and its text buffer at 256, where
// 512 UTF-16 units end at 1280 of 4096 bytes. The structure is written in this process's layout,
// so both processes must have the same pointer size. Any failure gives an empty text.
std::string FolderDialog::ItemText(HTREEITEM item) {
  RemoteBlock block(process_, 4096);
  if (!block.Addr()) return {};
  const int kChars = 512;
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = reinterpret_cast<LPWSTR>(block.At(256));
  tv.cchTextMax = kChars;
  wchar_t zero = 0;
  block.Write(256, &zero, sizeof zero);
  if (!block.Write(0, &tv, sizeof tv)) return {};
  if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block.Addr()))) return {};
  TVITEMW back{};
  block.Read(0, &back, sizeof back);
  std::wstring w(kChars, L'\0');
  // The control may hand back its own text pointer instead of filling ours.
  if (!ReadProcessMemory(process_, back.pszText, w.data(), kChars * sizeof(wchar_t), nullptr)) return {};
  // The read fetched all 512 units, whatever the text's length; what follows the first NUL is
  // leftover memory.
  w.resize(wcsnlen(w.c_str(), kChars));
  return Narrow(w);
}

std::vector<HTREEITEM> FolderDialog::ItemChildren(HTREEITEM item) {
  // Expanding comes first, as a tree may insert an item's children only then. Item handles pass by
  // value, so these messages need no memory in the player.
  SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  std::vector<HTREEITEM> out;
  auto c = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
  while (c) {
    out.push_back(c);
    c = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(c)));
  }
  return out;
}

HTREEITEM FolderDialog::FindDrive(char letter) {
  std::string tag = std::string("(") + letter + ":)";
  std::string bare = std::string(1, letter) + ":";
  // Accepts the drive as a label suffix or as a bare start: for 'c', both "Local Disk (C:)" and
  // "C:" match, in any letter case.
  auto isDrive = [&](const std::string& t) {
    std::string l = Lower(t);
    return l.find(Lower(tag)) != std::string::npos || l.rfind(Lower(bare), 0) == 0;
  };
  auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  if (!root) return nullptr;
  if (isDrive(ItemText(root))) return root;
  std::vector<HTREEITEM> level = ItemChildren(root);
  for (HTREEITEM c : level)
    if (isDrive(ItemText(c))) return c;
  // The drives sit one level further down, under the computer item; look
  // there first, and leave the network alone.
  std::vector<HTREEITEM> order;
  // Computer items go to the front, network items are dropped and the others keep their order:
  // Documents, Computer, Network becomes Computer, Documents.
  for (HTREEITEM c : level) {
    std::string t = ItemText(c);
    if (t.find("电脑") != std::string::npos || t.find("计算机") != std::string::npos ||
        Lower(t).find("computer") != std::string::npos)
      order.insert(order.begin(), c);
    else if (t.find("网络") == std::string::npos && Lower(t).find("network") == std::string::npos)
      order.push_back(c);
  }
  for (HTREEITEM c : order)
    for (HTREEITEM d : ItemChildren(c))
      if (isDrive(ItemText(d))) return d;
  return nullptr;
}

// Walks the tree one path component at a time, expanding each folder on the way, and selects the
// last one. *why is written only on failure and must not be null.
bool FolderDialog::SelectPath(const std::string& path, std::string* why) {
  if (!tree_) {
    *why = "no tree in the folder dialog";
    return false;
  }
  if (path.size() < 3 || path[1] != ':') {
    *why = "not a drive path: " + path;
    return false;
  }
  HTREEITEM item = FindDrive(path[0]);
  if (!item) {
    *why = std::string("drive ") + path[0] + ": not found in the tree";
    return false;
  }
  size_t pos = 3;
  while (pos < path.size()) {
    size_t end = path.find('\\', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    HTREEITEM next = nullptr;
    std::string seen;
    for (HTREEITEM c : ItemChildren(item)) {
      std::string t = ItemText(c);
      seen += " [" + t + "]";
      if (EqualNoCase(t, part)) {
        next = c;
        break;
      }
    }
    if (!next) {
      *why = "folder '" + part + "' not in the tree; seen:" + seen;
      return false;
    }
    item = next;
  }
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  // The dialog can veto a selection, so the tree is asked which item it really has.
  bool selected = WaitUntil(
      [&] {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0)) == item;
      },
      3000);
  if (!selected) *why = "the tree did not take the selection";
  return selected;
}

void FolderDialog::Ok() {
  // Posted rather than sent: closing the dialog lets the player go on with its work, and a sent
  // message could hold the driver until that is done.
  PostMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg_, IDOK)));
}

void FolderDialog::Cancel() {
  PostMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg_, IDCANCEL)));
}

// ---- audio ----------------------------------------------------------------------

namespace {

constexpr int kRate = 44100;
constexpr int kChunkSamples = kRate / 20;  // 50 ms
// Eight chunks of 50 ms give Run about 400 ms of slack before the device has no buffer left to
// fill.
constexpr int kBuffers = 8;

// winmm, loaded at run time so the driver links nothing beyond the basics.
struct WaveIn {
  HMODULE dll = nullptr;
  decltype(&waveInOpen) open = nullptr;
  decltype(&waveInPrepareHeader) prepare = nullptr;
  decltype(&waveInUnprepareHeader) unprepare = nullptr;
  decltype(&waveInAddBuffer) add = nullptr;
  decltype(&waveInStart) start = nullptr;
  decltype(&waveInReset) reset = nullptr;
  decltype(&waveInClose) close = nullptr;
  HWAVEIN handle = nullptr;
  HANDLE event = nullptr;
  // The device writes into these buffers while they are queued, so neither the headers nor the
  // sample data may move or be freed before Stop has reset it.
  WAVEHDR hdr[kBuffers]{};
  std::vector<short> data[kBuffers];

  template <class F>
  F Proc(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  }

  bool Load() {
    dll = LoadLibraryA("winmm.dll");
    if (!dll) return false;
    open = Proc<decltype(open)>("waveInOpen");
    prepare = Proc<decltype(prepare)>("waveInPrepareHeader");
    unprepare = Proc<decltype(unprepare)>("waveInUnprepareHeader");
    add = Proc<decltype(add)>("waveInAddBuffer");
    start = Proc<decltype(start)>("waveInStart");
    reset = Proc<decltype(reset)>("waveInReset");
    close = Proc<decltype(close)>("waveInClose");
    return open && prepare && unprepare && add && start && reset && close;
  }
};

}  // namespace

Recorder::~Recorder() { Stop(); }

WAVEFORMATEX MonoPcm16(DWORD rate) {
  WAVEFORMATEX fmt{};
  fmt.wFormatTag = WAVE_FORMAT_PCM;
  fmt.nChannels = 1;
  fmt.nSamplesPerSec = rate;
  fmt.wBitsPerSample = 16;
  fmt.nBlockAlign = 2;
  // Bytes per second must agree with the block size: at 44100 Hz, two bytes a sample make 88200.
  fmt.nAvgBytesPerSec = rate * 2;
  return fmt;
}

bool Recorder::Start(std::string* why) {
  auto* w = new WaveIn;
  // Stored before anything can fail, so that Stop finds and releases whatever a failed Start has
  // set up.
  wave_ = w;
  if (!w->Load()) {
    *why = "winmm's waveIn functions are missing";
    return false;
  }
  // The lock has to exist before the thread and Level use it; lockReady_ tells Level, FirstAbove
  // and Stop that it does.
  InitializeCriticalSection(&lock_);
  lockReady_ = true;
  w->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX fmt = MonoPcm16(kRate);
  MMRESULT r = w->open(&w->handle, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(w->event), 0, CALLBACK_EVENT);
  if (r != MMSYSERR_NOERROR) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "waveInOpen failed (%u): no capture device", r);
    *why = buf;
    // Stop takes a non-null handle for an open device.
    w->handle = nullptr;
    return false;
  }
  for (int i = 0; i < kBuffers; ++i) {
    w->data[i].assign(kChunkSamples, 0);
    w->hdr[i].lpData = reinterpret_cast<LPSTR>(w->data[i].data());
    w->hdr[i].dwBufferLength = kChunkSamples * 2;
    w->prepare(w->handle, &w->hdr[i], sizeof(WAVEHDR));
    w->add(w->handle, &w->hdr[i], sizeof(WAVEHDR));
  }
  if (w->start(w->handle) != MMSYSERR_NOERROR) {
    *why = "waveInStart failed";
    return false;
  }
  stop_ = false;
  thread_ = CreateThread(nullptr, 0, &Recorder::ThreadMain, this, 0, nullptr);
  // The level must be measurable before a test relies on it.
  if (!WaitUntil([&] { return Level(200) >= 0; }, 5000)) {
    *why = "the capture device delivers no data";
    return false;
  }
  return true;
}

DWORD WINAPI Recorder::ThreadMain(void* self) {
  static_cast<Recorder*>(self)->Run();
  return 0;
}

void Recorder::Run() {
  auto* w = static_cast<WaveIn*>(wave_);
  while (!stop_) {
    // The event resets itself and one signal may stand for several finished buffers, so each
    // wake-up scans them all. The 100 ms limit lets the loop notice stop_ when the device is
    // silent.
    WaitForSingleObject(w->event, 100);
    for (int i = 0; i < kBuffers && !stop_; ++i) {
      WAVEHDR& h = w->hdr[i];
      if (!(h.dwFlags & WHDR_DONE)) continue;
      int n = static_cast<int>(h.dwBytesRecorded / 2);
      // Root mean square of the chunk, independent of sign: samples of 1000 and -1000 give
      // sqrt(2000000 / 2) = 1000. It is computed outside the lock, which then covers only the
      // append.
      double sum = 0;
      for (int k = 0; k < n; ++k) sum += static_cast<double>(w->data[i][k]) * w->data[i][k];
      double rms = n > 0 ? std::sqrt(sum / n) : 0;
      EnterCriticalSection(&lock_);
      chunks_.push_back({GetTickCount(), rms});
      LeaveCriticalSection(&lock_);
      // Only the done flag is cleared. The prepared flag stays, so the buffer can be queued again
      // without another prepare call.
      h.dwFlags &= ~WHDR_DONE;
      w->add(w->handle, &h, sizeof(WAVEHDR));
    }
  }
}

// The order matters. The thread ends first, so that it queues no more buffers; reset then hands
// back the queued ones, which must happen before they are unprepared; closing and freeing come
// last. The null checks make this work after a Start that failed halfway, and a second call does
// nothing.
void Recorder::Stop() {
  auto* w = static_cast<WaveIn*>(wave_);
  if (!w) return;
  stop_ = true;
  if (thread_) {
    WaitForSingleObject(thread_, 3000);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (w->handle) {
    w->reset(w->handle);
    for (int i = 0; i < kBuffers; ++i) w->unprepare(w->handle, &w->hdr[i], sizeof(WAVEHDR));
    w->close(w->handle);
  }
  if (w->event) CloseHandle(w->event);
  delete w;
  wave_ = nullptr;
  if (lockReady_) {
    DeleteCriticalSection(&lock_);
    lockReady_ = false;
  }
}

// Mean loudness of the chunks from the last ms milliseconds, or -1 when there are none, which
// differs from silence at 0. A window of 200 ms covers about four chunks.
double Recorder::Level(int ms) {
  if (!lockReady_) return -1;
  DWORD now = GetTickCount();
  double sum = 0;
  int n = 0;
  EnterCriticalSection(&lock_);
  for (auto it = chunks_.rbegin(); it != chunks_.rend(); ++it) {
    // Chunks are appended in time order, so the first one that is too old ends the walk back from
    // the newest.
    if (static_cast<int>(now - it->tick) > ms) break;
    sum += it->rms;
    ++n;
  }
  LeaveCriticalSection(&lock_);
  return n > 0 ? sum / n : -1;
}

bool Recorder::WaitLevelAbove(double x, int ms, int windowMs) {
  return WaitUntil([&] { return Level(windowMs) > x; }, ms, 20);
}

bool Recorder::WaitLevelBelow(double x, int ms, int windowMs) {
  return WaitUntil(
      [&] {
        double l = Level(windowMs);
        // A level of -1 means no data and must not pass for silence.
        return l >= 0 && l < x;
      },
      ms, 20);
}

// Tick of the first chunk at or after since that is louder than x, or 0 when there is none. A
// chunk is stamped when its full buffer is picked up, so the sound itself began earlier, up to a
// chunk's 50 ms or more.
DWORD Recorder::FirstAbove(double x, DWORD since) {
  if (!lockReady_) return 0;
  DWORD found = 0;
  EnterCriticalSection(&lock_);
  for (const Chunk& c : chunks_) {
    if (static_cast<int>(c.tick - since) >= 0 && c.rms > x) {
      found = c.tick;
      break;
    }
  }
  LeaveCriticalSection(&lock_);
  return found;
}

// ---- fixtures -------------------------------------------------------------------

namespace {

bool ReadWholeFile(const std::string& path, std::string* out) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(f, nullptr);
  out->assign(size, '\0');
  DWORD got = 0;
  // ReadFile is skipped for an empty file, which counts as read; a short read counts as failure.
  bool ok = size == 0 || (ReadFile(f, out->data(), size, &got, nullptr) && got == size);
  CloseHandle(f);
  return ok;
}

struct FrameHeader {
  int length = 0;
  int samples = 0;
  int rate = 0;
  int channels = 0;
};

// Reads four bytes at p, which the caller must have. Refuses other layers, reserved values and the
// index 0 for a free bitrate, for which no length can be computed.
bool ParseHeader(const unsigned char* p, FrameHeader* h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
  int layer = (p[1] >> 1) & 3;    // 1: layer III
  if (version == 1 || layer != 1) return false;
  int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
  if (bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
  static const int kV1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kV2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kRates[] = {44100, 48000, 32000};
  int rate = kRates[rateIndex];
  if (version == 2) rate /= 2;
  if (version == 0) rate /= 4;
  int kbps = version == 3 ? kV1[bitrateIndex] : kV2[bitrateIndex];
  h->rate = rate;
  h->samples = version == 3 ? 1152 : 576;
  // The factor is the samples per frame divided by 8 bits. FF FB 90 00 has bitrate index 9, so 128
  // kbps at 44100 Hz: 144 * 128000 / 44100 = 417 bytes, or 418 with the padding bit.
  h->length = (version == 3 ? 144 : 72) * kbps * 1000 / rate + padding;
  h->channels = ((p[3] >> 6) & 3) == 3 ? 1 : 2;
  return h->length > 4;
}

bool IsInfoFrame(const std::string& frame) {
  size_t limit = std::min<size_t>(frame.size(), 48);
  // The tag follows the side information, whose size varies with version and channel count, so the
  // start of the frame is scanned instead of one fixed offset.
  for (size_t i = 4; i + 4 <= limit; ++i) {
    std::string tag = frame.substr(i, 4);
    if (tag == "Xing" || tag == "Info" || tag == "VBRI") return true;
  }
  return false;
}

}  // namespace

// Accepts a file only if, apart from its ID3 tags, it is an unbroken run of frames with one rate
// and channel count. Every early return leaves valid false, though other fields may already be
// filled.
Mp3Info ReadMp3(const std::string& path) {
  Mp3Info info;
  info.path = path;
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return info;
  size_t end = bytes.size();
  if (end >= 128 && bytes.compare(end - 128, 3, "TAG") == 0) end -= 128;
  size_t pos = 0;
  if (end >= 10 && bytes.compare(0, 3, "ID3") == 0) {
    auto b = reinterpret_cast<const unsigned char*>(bytes.data());
    // The tag size has seven bits in each byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257, so the frames
    // start at 267, or at 277 when a footer is flagged.
    size_t size = (b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F);
    pos = 10 + size + ((b[5] & 0x10) ? 10 : 0);
  }
  long samples = 0;
  int frames = 0;
  while (pos + 4 <= end) {
    FrameHeader h;
    if (!ParseHeader(reinterpret_cast<const unsigned char*>(bytes.data()) + pos, &h)) return info;
    if (pos + h.length > end) return info;  // cut short
    if (frames > 0 && (h.rate != info.rate || h.channels != info.channels)) return info;
    std::string frame = bytes.substr(pos, h.length);
    info.rate = h.rate;
    info.channels = h.channels;
    // A leading info frame describes the original file's length and holds no audio. Left in, it
    // would be wrong once Add repeats the frames.
    if (!(frames == 0 && IsInfoFrame(frame))) {
      info.frames += frame;
      samples += h.samples;
    }
    ++frames;
    pos += h.length;
  }
  if (pos != end || frames < 10 || info.rate == 0) return info;
  info.seconds = static_cast<double>(samples) / info.rate;
  info.valid = true;
  return info;
}

std::string FixturesDir() {
  const char* dir = std::getenv("GENERATED_FIXTURES");
  return dir && *dir ? ToWindowsPath(dir) : std::string();
}

Mp3Info FixtureTone(std::string* why) {
  std::string dir = FixturesDir();
  if (dir.empty()) {
    *why = "GENERATED_FIXTURES is not set (run tests/fixtures/make-fixtures.sh first)";
    return {};
  }
  std::vector<std::string> files;
  std::vector<std::string> folders{dir};
  // The list grows as subfolders are found, so it is walked by index; at most 64 folders are
  // searched.
  for (size_t i = 0; i < folders.size() && i < 64; ++i) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folders[i] + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        folders.push_back(folders[i] + "\\" + name);
      else if (name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".mp3"))
        files.push_back(folders[i] + "\\" + name);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  // Sorting makes the choice independent of the order in which the directory lists its files.
  std::sort(files.begin(), files.end());
  Mp3Info best;
  for (const std::string& f : files) {
    Mp3Info m = ReadMp3(f);
    if (!m.valid || m.seconds < 1.0 || m.seconds > 4.0) continue;
    bool preferred = m.rate == 44100 && m.channels == 2;
    // The first usable file stands until a 44100 Hz stereo one turns up, and the first of those is
    // kept.
    if (!best.valid || (preferred && !(best.rate == 44100 && best.channels == 2))) best = m;
  }
  if (!best.valid) *why = "no clean MP3 tone of 1 to 4 s among " + std::to_string(files.size()) + " files in " + dir;
  return best;
}

TrackFolder::TrackFolder(const std::string& name) {
  CreateDirectoryA("C:\\lanxian-e2e", nullptr);
  // The process id keeps the folders of test runs in parallel apart.
  path_ = "C:\\lanxian-e2e\\" + name + "-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(path_.c_str(), nullptr);
}

TrackFolder::TrackFolder(Existing, const std::string& path) : path_(path), own_(false) {}

// In a folder that existed before, only the files added here are deleted. An own folder loses all
// its files, including those others put there; a subfolder would keep it from being removed.
TrackFolder::~TrackFolder() {
  if (!own_) {
    for (const std::string& name : added_) DeleteFileA(FilePath(name).c_str());
    return;
  }
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((path_ + "\\" + fd.cFileName).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(path_.c_str());
  RemoveDirectoryA("C:\\lanxian-e2e");  // only once empty
}

// Writes the frames repeat times in a row, so a 2 s tone with repeat 5 plays for 10 s. A file of
// the same name is overwritten and later deleted by the destructor, so in an existing folder the
// name must be new.
bool TrackFolder::Add(const std::string& name, const Mp3Info& tone, int repeat) {
  if (!tone.valid) return false;
  HANDLE f = CreateFileA(FilePath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (int i = 0; i < repeat && ok; ++i) {
    DWORD put = 0;
    ok = WriteFile(f, tone.frames.data(), static_cast<DWORD>(tone.frames.size()), &put, nullptr) &&
         put == tone.frames.size();
  }
  CloseHandle(f);
  // Recorded even after a failed write, so that the destructor removes the partial file; names
  // lists complete tracks only.
  added_.push_back(name);
  if (ok) names.push_back(name);
  return ok;
}

bool TrackFolder::AddCopy(const std::string& name, const std::string& source) {
  if (!CopyFileA(source.c_str(), FilePath(name).c_str(), FALSE)) return false;
  added_.push_back(name);
  names.push_back(name);
  return true;
}

}  // namespace e2e
