// The main window: its class and procedure, the registry of its elements,
// property reads and writes, event delivery, the outline from a picture,
// the cursor position.
#include "window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "../core/heap.h"
#include "../core/menu_tree.h"
#include "../core/outline.h"
#include "../core/picture.h"
#include "gdi.h"

namespace rtw {
namespace {

// Builds one top-level window and its child controls from the loaded template, then keeps the
// window's property values in g_win beside the live handle g_main. LoadStartWindow drives the
// start: BuildMainWindow creates everything hidden, then the created, moved and resized events are
// raised and the window is shown. Messages arrive in MainWndProc, which turns them into RaiseEvent
// calls, and these look up a handler in the template's bindings. Property reads and writes resolve
// an element name as window, control or menu item, in that order. Without a live window they work
// on the stored values alone.
constexpr char kDefaultWindowClass[] = "LanxianWindow";
constexpr int kMaxExtent = 32627;  // width and height are clamped to 0..32627
constexpr int kStartWidth = 185, kStartHeight = 275;
// A timer's id is this base plus the control's index in the template, so the control at index 2
// gets 1002 and no two share an id.
constexpr UINT_PTR kTimerIdBase = 1000;

// Null until CreateWindowExA has returned and again once WM_DESTROY is handled. Code here tests it
// to choose between the live window and the stored values.
HWND g_main = nullptr;
core::WindowDef g_win;  // the window's current properties
std::string g_tag;
core::ByteVec g_pointer;
// Owns the controls, in template order. OnMainDestroyed leaves them in place, so their stored
// properties stay readable after the window is gone; BuildMainWindow clears them before the next
// build.
std::vector<std::unique_ptr<Control>> g_controls;
bool g_raiseMoveSize = false;  // WM_MOVE / WM_SIZE raise events only once created
bool g_firstActivationDone = false;
bool g_inActivationEvent = false;
HICON g_iconBig = nullptr, g_iconSmall = nullptr;

// The background picture decoded once per stored picture.
enum class Decoded { kNotYet, kOk, kFailed };
// A failure is remembered as well, so a picture that cannot be decoded is not tried again at every
// paint.
Decoded g_bgState = Decoded::kNotYet;
core::Image g_bgImage;

// The button-face marker is looked up at each call, so a changed system colour shows at the next
// paint. Other values keep only their low 24 bits.
COLORREF ColourOf(uint32_t c) { return c == core::kColourButtonFace ? GetSysColor(COLOR_BTNFACE) : (c & 0xFFFFFF); }

// Leaves out untouched for text or bytes, so callers must test the result before they use the
// number.
bool AsInt(const WriteValue& v, int& out) {
  if (v.kind != WriteValue::kInt) return false;
  out = v.number;
  return true;
}

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// A control without a window of its own: the system-volume element.
class WindowlessControl : public Control {
 public:
  using Control::Control;
  // Reports success without making a window, so BuildMainWindow carries on instead of tearing the
  // main window down.
  bool Create(HWND) override { return true; }
  // ReadControlProperty turns nullopt into a default PropertyValue, the same answer an unknown
  // property number gets.
  std::optional<PropertyValue> ReadOwn(int) override { return std::nullopt; }
  void WriteOwn(int, const WriteValue&) override {}
};

// Empty and inverted rectangles are dropped here, which lets PaintWindowBackground pass its border
// strips without checking whether they have any area.
void FillArea(HDC dc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  ScopedGdiObj<HBRUSH> brush(CreateSolidBrush(colour));
  FillRect(dc, &r, brush.get());
}

// nullptr covers both no picture and one that fails to decode. The pointer refers to the cache
// g_bgImage, so it must not be kept across a change of the background.
const core::Image* BackgroundImage() {
  if (g_bgState == Decoded::kNotYet) {
    g_bgImage = core::Image{};
    g_bgState = DecodePicture(g_win.background, g_bgImage) ? Decoded::kOk : Decoded::kFailed;
  }
  return g_bgState == Decoded::kOk ? &g_bgImage : nullptr;
}

// The caller owns the returned icon and must destroy it. Empty data or a file without a usable
// image gives nullptr.
HICON IconFromFile(const core::ByteVec& ico, int size) {
  Bytes image;
  int w = 0, h = 0;
  if (ico.empty() || !core::FindIconImage({ico.data(), static_cast<int>(ico.size())}, size, image, w, h)) return nullptr;
  return CreateIconFromResourceEx(const_cast<PBYTE>(image.data), image.size, TRUE, 0x00030000, size, size,
                                  LR_DEFAULTCOLOR);
}

// Gives the window its new icons before the old ones are destroyed, so it is never left holding a
// dead handle. Without icon data both handles are null, which takes the window's icon away. Before
// a window exists the icons just wait in the globals for the class and the new window.
void ApplyIcon() {
  HICON big = IconFromFile(g_win.icon, 32), small = IconFromFile(g_win.icon, 16);
  if (g_main) {
    SendMessageA(g_main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageA(g_main, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  }
  if (g_iconBig) DestroyIcon(g_iconBig);
  if (g_iconSmall) DestroyIcon(g_iconSmall);
  g_iconBig = big;
  g_iconSmall = small;
}

// Places a window (main or child) at a new left/top or size, keeping the rest
// from its live rectangle.
void MoveElementWindow(HWND hwnd, int property, int value) {
  RECT r;
  GetWindowRect(hwnd, &r);
  HWND parent = GetParent(hwnd);
  // SetWindowPos wants parent client coordinates for a child, while GetWindowRect gives screen
  // ones. The style is tested too because GetParent also returns the owner of a popup, whose
  // position stays in screen coordinates.
  if (parent && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  // The live rectangle supplies the coordinate that is not being written: left = 50 on a window at
  // (10, 20) gives (50, 20), and SWP_NOSIZE leaves the size alone.
  int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  switch (property) {
    case kPropLeft: x = value; flags |= SWP_NOSIZE; break;
    case kPropTop: y = value; flags |= SWP_NOSIZE; break;
    case kPropWidth: w = value; flags |= SWP_NOMOVE; break;
    case kPropHeight: h = value; flags |= SWP_NOMOVE; break;
  }
  SetWindowPos(hwnd, nullptr, x, y, w, h, flags);
}

// Properties 0-3 of the window or a control: a whole number is stored (width
// and height clamped) and applied to hwnd when it exists.  False when p is
// none of them.
bool WriteGeometry(int p, const WriteValue& v, int& left, int& top, int& width, int& height, HWND hwnd) {
  // The order must follow the property numbers from kPropLeft to kPropHeight, since p - kPropLeft
  // is the index.
  int* field[] = {&left, &top, &width, &height};
  if (p < kPropLeft || p > kPropHeight) return false;
  int n = 0;
  // A text or bytes value changes nothing but still counts as handled, so the caller does not look
  // for p among its other properties.
  if (!AsInt(v, n)) return true;
  // A width of -5 becomes 0 and one of 40000 becomes 32627; left and top are stored as given,
  // negative values included.
  if (p == kPropWidth || p == kPropHeight) n = Clamp(n, 0, kMaxExtent);
  *field[p - kPropLeft] = n;
  // SetWindowPos sends its messages before it returns, so for the main window a moved or resized
  // handler can run inside this property write. The new value is already stored by then.
  if (hwnd) MoveElementWindow(hwnd, p, n);
  return true;
}

// Left, top, width, height of a live window: the main window in screen
// coordinates, a control relative to its parent's client area.
int LiveGeometry(HWND hwnd, int property) {
  RECT r;
  GetWindowRect(hwnd, &r);
  HWND parent = GetParent(hwnd);
  // The same conversion as in MoveElementWindow, so a left or top read here can be written back
  // without moving the window.
  if (parent && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  switch (property) {
    case kPropLeft: return r.left;
    case kPropTop: return r.top;
    case kPropWidth: return r.right - r.left;
    default: return r.bottom - r.top;
  }
}

// ---- the window's own properties -------------------------------------------

PropertyValue ReadWindowProperty(int p) {
  const core::WindowDef& w = g_win;
  switch (p) {
    // Geometry, visible and disabled come from the live window when there is one, because the user
    // or the system can change them without a property write. The other properties are read from
    // the stored values.
    case kPropLeft: return IntValue(g_main ? LiveGeometry(g_main, p) : w.left);
    case kPropTop: return IntValue(g_main ? LiveGeometry(g_main, p) : w.top);
    case kPropWidth: return IntValue(g_main ? LiveGeometry(g_main, p) : w.width);
    case kPropHeight: return IntValue(g_main ? LiveGeometry(g_main, p) : w.height);
    case kPropTag: return TextValue(g_tag);
    case kPropVisible: return IntValue(g_main ? IsWindowVisible(g_main) != 0 : w.visible);
    case kPropDisabled: return IntValue(g_main ? !IsWindowEnabled(g_main) : w.disabled);
    case kPropMousePointer: return BytesValue(g_pointer);
    // Numbers from 8 up are the window's own. For a control the same range goes to its ReadOwn
    // instead.
    case 8: return TextValue(w.caption);
    case 9: return IntValue(w.border);
    case 10: return IntValue(static_cast<int>(w.backColour));
    case 11: return BytesValue(w.background);
    case 12: return IntValue(w.pictureMode);
    case 13: return PropertyValue{};  // background music: none is kept
    case 14: return IntValue(w.musicPlayCount);
    case 15: return IntValue(w.controlBox);
    case 16: return IntValue(w.maxButton);
    case 17: return IntValue(w.minButton);
    case 18: return IntValue(w.startPosition);
    case 19: return IntValue(w.movable);
    case 20: return BytesValue(w.icon);
    case 21: return IntValue(w.enterMovesFocus);
    case 22: return IntValue(w.escCloses);
    case 23: return IntValue(w.f1Help);
    case 24: return TextValue(w.helpFile);
    case 25: return IntValue(w.helpContext);
    case 26: return IntValue(w.showInTaskbar);
    case 27: return IntValue(w.freeDrag);
    case 28: return IntValue(w.shape);
    case 29: return IntValue(w.alwaysOnTop);
    case 30: return IntValue(w.keepTitleActive);
    case 31: return TextValue(w.className);
    default: return PropertyValue{};
  }
}

// The stored flag matters even when nothing is shown yet: LoadStartWindow reads it after the
// created event, so a handler that writes false there keeps the window hidden.
void SetWindowVisible(bool visible) {
  g_win.visible = visible;
  if (!g_main) return;
  if (!visible) {
    ShowWindow(g_main, SW_HIDE);
  } else if (!IsWindowVisible(g_main)) {
    // Only the step from hidden to shown takes the foreground; writing true to a visible window
    // does not pull it forward again.
    ShowWindow(g_main, SW_SHOW);
    SetForegroundWindow(g_main);
    SetActiveWindow(g_main);
  }
}

// Resetting the decode state is what makes the next paint use the new bytes. Controls are told
// last, so a control that repaints through PaintWindowBackground already gets the new picture.
void SetBackground(core::ByteVec picture) {
  g_win.background = std::move(picture);
  g_bgState = Decoded::kNotYet;
  g_bgImage = core::Image{};
  if (!g_main) return;
  InvalidateRect(g_main, nullptr, TRUE);
  for (auto& c : g_controls) c->OnBackgroundChanged();
}

// Works in two passes. The first switch handles text, bytes and the flags that act on the live
// window at once; the second is reached only with a whole number, so other kinds of value leave
// those properties unchanged.
void WriteWindowProperty(int p, const WriteValue& v) {
  core::WindowDef& w = g_win;
  if (WriteGeometry(p, v, w.left, w.top, w.width, w.height, g_main)) return;
  int n = 0;
  bool isInt = AsInt(v, n);
  switch (p) {
    case kPropTag: g_tag = v.text(); return;
    case kPropVisible:
      if (isInt) SetWindowVisible(n != 0);
      return;
    case kPropDisabled:
      if (!isInt) return;
      w.disabled = n != 0;
      if (g_main) EnableWindow(g_main, !w.disabled);
      return;
    case kPropMousePointer: g_pointer = v.bytes(); return;
    case 8:
      w.caption = v.text();
      if (g_main) SetWindowTextA(g_main, w.caption.c_str());
      return;
    case 11: SetBackground(v.bytes()); return;
    case 20:
      w.icon = v.bytes();
      ApplyIcon();
      return;
    case 24: w.helpFile = v.text(); return;
    case 31: w.className = v.text(); return;
    default: break;
  }
  if (!isInt) return;
  switch (p) {
    case 9: w.border = n; break;
    case 10:
      // The bit pattern is kept, so -1 is stored as 0xFFFFFFFF and reads back as -1. ColourOf does
      // the masking at paint time.
      w.backColour = static_cast<uint32_t>(n);
      if (g_main) InvalidateRect(g_main, nullptr, TRUE);
      break;
    case 12:
      // A written 7 becomes 3. A mode that comes straight from the template is not clamped, and
      // PaintWindowBackground draws unlisted ones like mode 0.
      w.pictureMode = Clamp(n, 0, 3);
      if (g_main) InvalidateRect(g_main, nullptr, TRUE);
      break;
    case 14: w.musicPlayCount = n; break;
    case 15: w.controlBox = n != 0; break;
    case 16: w.maxButton = n != 0; break;
    case 17: w.minButton = n != 0; break;
    case 18: w.startPosition = n; break;
    case 19: w.movable = n != 0; break;
    case 21: w.enterMovesFocus = n != 0; break;
    case 22: w.escCloses = n != 0; break;
    case 23: w.f1Help = n != 0; break;
    case 25: w.helpContext = n; break;
    case 26: w.showInTaskbar = n != 0; break;
    case 27: w.freeDrag = n != 0; break;
    case 28: w.shape = n; break;
    case 29:
      w.alwaysOnTop = n != 0;
      // Being topmost is a place in the stacking order, so it is changed through SetWindowPos. The
      // four zeros are ignored because of the no-move and no-size flags.
      if (g_main)
        SetWindowPos(g_main, w.alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case 30: w.keepTitleActive = n != 0; break;
    default: break;
  }
}

// ---- common properties of a control ----------------------------------------

PropertyValue ReadControlProperty(Control& c, int p) {
  core::ControlDef& d = c.props;
  switch (p) {
    case kPropLeft: return IntValue(c.hwnd ? LiveGeometry(c.hwnd, p) : d.left);
    case kPropTop: return IntValue(c.hwnd ? LiveGeometry(c.hwnd, p) : d.top);
    case kPropWidth: return IntValue(c.hwnd ? LiveGeometry(c.hwnd, p) : d.width);
    case kPropHeight: return IntValue(c.hwnd ? LiveGeometry(c.hwnd, p) : d.height);
    case kPropTag: return TextValue(c.tag);
    case kPropVisible:
      // The style bit is the control's own setting. IsWindowVisible would also say no while the
      // main window is hidden.
      return IntValue(c.hwnd ? (GetWindowLongA(c.hwnd, GWL_STYLE) & WS_VISIBLE) != 0 : d.visible);
    case kPropDisabled: return IntValue(c.hwnd ? !IsWindowEnabled(c.hwnd) : d.disabled);
    case kPropMousePointer: return BytesValue(c.pointer);
    default: break;
  }
  // A control counts its own properties from 0, so property 10 reaches ReadOwn as 2.
  if (p >= 8) {
    if (auto v = c.ReadOwn(p - 8)) return *v;
  }
  return PropertyValue{};
}

void WriteControlProperty(Control& c, int p, const WriteValue& v) {
  core::ControlDef& d = c.props;
  if (WriteGeometry(p, v, d.left, d.top, d.width, d.height, c.hwnd)) return;
  int n = 0;
  bool isInt = AsInt(v, n);
  switch (p) {
    case kPropTag: c.tag = v.text(); return;
    case kPropVisible:
      if (!isInt) return;
      // Stored before the call because ApplyVisible takes the state from props, not from an
      // argument.
      d.visible = n != 0;
      c.ApplyVisible();
      return;
    case kPropDisabled:
      if (!isInt) return;
      d.disabled = n != 0;
      c.ApplyDisabled();
      return;
    case kPropMousePointer: c.pointer = v.bytes(); return;
    default:
      if (p >= 8) c.WriteOwn(p - 8, v);
      return;
  }
}

// ---- menu items: 0 caption, 1 checked, 2 disabled, 3 visible -----------------

PropertyValue ReadMenuProperty(const core::MenuItemDef& m, int p) {
  switch (p) {
    case 0: return TextValue(m.caption);
    case 1: return IntValue(m.checked);
    case 2: return IntValue(m.disabled);
    // The definition stores the opposite flag, so visible is inverted here on reading and again in
    // WriteMenuProperty.
    case 3: return IntValue(!m.invisible);
    default: return PropertyValue{};
  }
}

void WriteMenuProperty(core::MenuItemDef& m, int p, const WriteValue& v) {
  int n = 0;
  if (p == 0) {
    // The caption is also the item's name: after this write MenuItemPosition finds it, and
    // RaiseMenuEvent matches bindings, by the new text only.
    m.caption = v.text();
    return;
  }
  if (!AsInt(v, n)) return;
  if (p == 1) m.checked = n != 0;
  if (p == 2) m.disabled = n != 0;
  if (p == 3) m.invisible = n == 0;
}

// The first match wins, so a menu item whose caption equals a control's name cannot be written
// through here. An unknown element is ignored silently.
void WriteProperty(const char* element, int property, const WriteValue& v) {
  if (IsWindowName(element)) {
    WriteWindowProperty(property, v);
  } else if (Control* c = FindControl(element)) {
    WriteControlProperty(*c, property, v);
  } else if (int pos = MenuItemPosition(element); pos >= 0) {
    WriteMenuProperty(MutableTemplate().menus[pos], property, v);
  }
}

// ---- the window procedure ----------------------------------------------------

// Raises activated (with first activation before the first) or deactivated;
// an activation that happens while either is being handled raises nothing.
void OnActivate(bool active) {
  // A handler that opens or closes another window causes further WM_ACTIVATE messages before it
  // returns, and the flag drops those. CallHandler stops exceptions from handlers, so a failing
  // handler does not leave the flag set.
  if (g_inActivationEvent) return;
  g_inActivationEvent = true;
  if (active) {
    if (!g_firstActivationDone) {
      g_firstActivationDone = true;
      RaiseEvent("", kEvFirstActivation, {});
    }
    RaiseEvent("", kEvActivated, {});
  } else {
    RaiseEvent("", kEvDeactivated, {});
  }
  g_inActivationEvent = false;
}

// Runs while hwnd is still valid, so the tray icon and the timers can be released through it.
// Clearing g_main then sends later property access to the stored values. The quit message is
// posted only if MessageLoopRunning says there is a loop to end.
void OnMainDestroyed(HWND hwnd) {
  TrayRemoveIcon();
  for (auto& c : g_controls) {
    if (c->timerId) KillTimer(hwnd, c->timerId);
  }
  g_main = nullptr;
  g_raiseMoveSize = false;
  if (MessageLoopRunning()) PostQuitMessage(0);
}

// A case that returns has consumed the message; one that breaks passes it on to DefWindowProcA
// after the events are raised.
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT draws the whole background
    case WM_PAINT: {
      ScopedPaint dc(hwnd);
      PaintWindowBackground(dc, dc.area(), POINT{0, 0});
      return 0;
    }
    case WM_PRINTCLIENT: {
      // The caller supplies the device context and there is no update region, so the whole client
      // area is drawn.
      RECT r;
      GetClientRect(hwnd, &r);
      PaintWindowBackground(reinterpret_cast<HDC>(wParam), r, POINT{0, 0});
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Free drag: the press on the body moves the window and raises nothing.
      if (g_win.freeDrag) {
        StartWindowDrag();
        return 0;
      }
      if (RaiseCommonInput("", hwnd, msg, wParam, lParam)) return 0;
      break;
    case WM_KEYDOWN:
      if (RaiseCommonInput("", hwnd, msg, wParam, lParam)) return 0;
      // The key-down handler has had Escape first and can keep the window open by returning 0. The
      // close is posted, not sent, so it starts after this key message is finished.
      if (wParam == VK_ESCAPE && WindowEscCloses()) {
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_MOUSEWHEEL:
      if (RaiseCommonInput("", hwnd, msg, wParam, lParam)) return 0;
      break;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam) != WA_INACTIVE);
      // Default processing must still run, since it gives the window the keyboard focus on
      // activation.
      break;
    case WM_MOVE:
      // Off during creation, so a handler does not see a move or a resize before the created
      // event.
      if (g_raiseMoveSize) RaiseEvent("", kEvMoved, {});
      break;
    case WM_SIZE:
      if (g_raiseMoveSize) RaiseEvent("", kEvResized, {});
      break;
    case WM_CLOSE: {
      HandlerResult r = RaiseEvent("", kEvMayClose, {});
      // Only an explicit 0 keeps the window open. No handler, or one that gives no value, lets it
      // close.
      if (r.hasValue && r.value == 0) return 0;
      DestroyWindow(hwnd);
      return 0;
    }
    case WM_QUERYENDSESSION:
      // The handler is told, but its answer is not used: TRUE lets the session end go ahead.
      RaiseEvent("", kEvMayClose, {});
      return TRUE;
    case WM_COMMAND:
      // A control's notification carries its window handle in lParam; zero means a menu command.
      // Menu ids are kMenuCommandBase plus the item's position, so base + 3 raises selected for
      // item 3.
      if (lParam) {
        if (Control* c = ControlOfWindow(reinterpret_cast<HWND>(lParam))) c->OnCommand(HIWORD(wParam));
      } else if (LOWORD(wParam) >= core::kMenuCommandBase) {
        RaiseMenuEvent(LOWORD(wParam) - core::kMenuCommandBase, kEvSelected);
      }
      return 0;
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      if (Control* c = ControlOfWindow(reinterpret_cast<HWND>(lParam))) {
        // A null brush means the control has no colours of its own, and the default procedure then
        // supplies them.
        if (HBRUSH b = c->OnCtlColor(reinterpret_cast<HDC>(wParam))) return reinterpret_cast<LRESULT>(b);
      }
      break;
    case WM_TIMER:
      for (auto& c : g_controls) {
        // The id is tested for zero first so that controls without a running timer cannot match.
        if (c->timerId && c->timerId == wParam) {
          c->OnTimer();
          return 0;
        }
      }
      break;
    case kTrayCallbackMessage:
      TrayOnCallback(hwnd, wParam, lParam);
      return 0;
    case WM_DESTROY:
      OnMainDestroyed(hwnd);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// This is the procedure the class registers. A C++ exception must not unwind into the system code
// that calls a window procedure, so it ends here and the message gets default handling.
LRESULT CALLBACK SafeMainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    return MainWndProc(hwnd, msg, wParam, lParam);
  } catch (...) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// Registered names are remembered because registering one twice in a process fails, which would
// stop a second build with the same class name.
bool RegisterMainClass(const char* name) {
  static std::set<std::string> registered;
  if (registered.count(name)) return true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // Without CS_DBLCLKS the window receives no WM_LBUTTONDBLCLK, and the double-click event could
  // not be raised.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = SafeMainWndProc;
  wc.hInstance = Instance();
  wc.hIcon = g_iconBig;
  wc.hIconSm = g_iconSmall;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  if (!RegisterClassExA(&wc)) return false;
  registered.insert(name);
  return true;
}

// Floor division, so a start position left of the screen rounds down too.
int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// The index serves only to give a timer its id. Types without a case here still get an object, so
// they can be found by name and keep the common properties.
std::unique_ptr<Control> MakeControl(const core::ControlDef& def, size_t index) {
  switch (def.type) {
    case core::ElementType::PicBox: return MakePicBox(def);
    case core::ElementType::ListBox: return MakeListBox(def);
    case core::ElementType::Timer: return MakeTimer(def, kTimerIdBase + index);
    case core::ElementType::PicBtn: return MakePicBtn(def);
    case core::ElementType::TransLabel: return MakeTransLabel(def);
    default: return std::make_unique<WindowlessControl>(def);
  }
}

// False means the class, the window or one of the controls could not be made. In the last case the
// window has been destroyed again and the control list emptied.
bool BuildMainWindow() {
  const core::Template& t = LoadedTemplate();
  // A copy, so writes to the window's properties leave the template as loaded and a later build
  // starts from the template's values again.
  g_win = t.window;
  g_tag.clear();
  g_pointer.clear();
  g_controls.clear();
  g_bgState = Decoded::kNotYet;
  g_firstActivationDone = false;
  g_inActivationEvent = false;
  g_raiseMoveSize = false;
  // Must come before RegisterMainClass, which puts these icons into the class.
  ApplyIcon();

  const char* cls = g_win.className.empty() ? kDefaultWindowClass : g_win.className.c_str();
  if (!RegisterMainClass(cls)) return false;

  // WS_VISIBLE is left out on purpose: the created handlers run before the window is seen, and
  // LoadStartWindow shows it afterwards.
  DWORD style = WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
  // Border 0 gives a bare popup, 2 a caption with a sizing frame, and other values a caption with
  // a fixed frame.
  style |= g_win.border == 0 ? WS_POPUP : WS_OVERLAPPED | WS_CAPTION;
  if (g_win.border == 2) style |= WS_THICKFRAME;
  if (g_win.disabled) style |= WS_DISABLED;
  // WS_EX_APPWINDOW asks for a taskbar button, while a tool window gets none.
  DWORD exStyle = g_win.showInTaskbar ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
  if (g_win.alwaysOnTop) exStyle |= WS_EX_TOPMOST;

  int x = g_win.left, y = g_win.top, w = g_win.width, h = g_win.height;
  // Position 1 centres the window on the primary screen and sets the template's size aside for 185
  // by 275. Other values use the template's rectangle as it stands.
  if (g_win.startPosition == 1) {
    w = kStartWidth;
    h = kStartHeight;
    // On a screen 1920 wide x is 1735 halved, 867. On one 100 wide it is FloorHalf(-85) = -43,
    // where plain division would give -42.
    x = FloorHalf(GetSystemMetrics(SM_CXSCREEN) - w);
    y = FloorHalf(GetSystemMetrics(SM_CYSCREEN) - h);
  }
  HWND hwnd = CreateWindowExA(exStyle, cls, g_win.caption.c_str(), style, x, y, w, h, nullptr, nullptr, Instance(),
                              nullptr);
  if (!hwnd) return false;
  // Set before the controls are created, so code that runs during their creation already finds the
  // main window.
  g_main = hwnd;
  if (g_iconBig) SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_iconBig));
  if (g_iconSmall) SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_iconSmall));

  // Created in stacking order, each below the ones before: the first on top.
  for (size_t i = 0; i < t.controls.size(); ++i) {
    auto c = MakeControl(t.controls[i], i);
    Control* raw = c.get();
    // The list owns the control before its window is created, so ControlOfWindow can search it as
    // soon as the handle is stored. The raw pointer stays valid because a growing vector moves the
    // owners, not the controls.
    g_controls.push_back(std::move(c));
    if (!raw->Create(hwnd)) {
      // The window goes first: its children are destroyed with it, and their last messages may
      // still use the Control objects that the next line frees.
      DestroyWindow(hwnd);
      g_controls.clear();
      return false;
    }
    if (raw->hwnd)
      SetWindowPos(raw->hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return true;
}

}  // namespace

// ---- shared helpers ---------------------------------------------------------

PropertyValue IntValue(int v) {
  PropertyValue r;
  r.kind = PropertyValue::kInt;
  r.number = v;
  return r;
}

// The receiver gets its own heap copy. An empty string gives a default PropertyValue, so it cannot
// be told from a property that does not exist.
PropertyValue TextValue(const std::string& s) {
  PropertyValue r;
  if (s.empty()) return r;
  r.kind = PropertyValue::kText;
  r.data = reinterpret_cast<unsigned char*>(core::HeapCopyText(s.data(), static_cast<int>(s.size())));
  r.size = static_cast<int>(s.size());
  return r;
}

// Also a heap copy, so a later write to the stored bytes does not alter a value already handed
// out.
PropertyValue BytesValue(const core::ByteVec& b) {
  PropertyValue r;
  if (b.empty()) return r;
  r.kind = PropertyValue::kBytes;
  r.data = core::HeapCopyBytes(b.data(), static_cast<int>(b.size()));
  r.size = static_cast<int>(b.size());
  return r;
}

// GetKeyState returns a negative number while a key is down. The bits add up, so Ctrl with Alt
// gives 5. The state belongs to the message being handled, not to the present moment.
int KeyState() {
  int s = 0;
  if (GetKeyState(VK_CONTROL) < 0) s |= 1;
  if (GetKeyState(VK_SHIFT) < 0) s |= 2;
  if (GetKeyState(VK_MENU) < 0) s |= 4;
  return s;
}

EventArgs MouseArgs(LPARAM lParam) {
  EventArgs a;
  a.count = 3;
  // lParam packs x in the low word and y in the high one: 0x0014000A gives x = 10 and y = 20.
  a.value[0] = LOWORD(lParam);
  a.value[1] = HIWORD(lParam);
  a.value[2] = KeyState();
  return a;
}

// True means that a handler returned 0 to swallow the message, and MainWndProc then skips default
// processing. Messages without a case raise nothing and give false.
bool RaiseCommonInput(const char* element, HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  int key = 0;
  EventArgs a;
  bool swallowable = true;
  switch (msg) {
    case WM_LBUTTONDOWN: key = kEvLeftDown; a = MouseArgs(lParam); break;
    case WM_LBUTTONUP: key = kEvLeftUp; a = MouseArgs(lParam); break;
    case WM_LBUTTONDBLCLK: key = kEvLeftDoubleClick; a = MouseArgs(lParam); break;
    case WM_RBUTTONDOWN: key = kEvRightDown; a = MouseArgs(lParam); break;
    case WM_RBUTTONUP: key = kEvRightUp; a = MouseArgs(lParam); break;
    case WM_MOUSEMOVE: key = kEvMouseMove; a = MouseArgs(lParam); break;
    // A focus change cannot be swallowed: the result is false whatever the handler returns, so
    // MainWndProc goes on to default processing.
    case WM_SETFOCUS: key = kEvGotFocus; swallowable = false; break;
    case WM_KILLFOCUS: key = kEvLostFocus; swallowable = false; break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      key = msg == WM_KEYDOWN ? kEvKeyDown : kEvKeyUp;
      a.count = 2;
      a.value[0] = static_cast<int>(wParam);
      a.value[1] = KeyState();
      break;
    case WM_CHAR:
      key = kEvChar;
      a.count = 1;
      a.value[0] = static_cast<int>(wParam);
      break;
    case WM_MOUSEWHEEL:
      key = kEvWheel;
      a.count = 2;
      // The high word is signed. One notch towards the user is 0xFF88, which the cast reads as
      // -120 and the division turns into -1; without the cast it would come out as 545.
      a.value[0] = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
      a.value[1] = KeyState();
      break;
    default: return false;
  }
  HandlerResult r = RaiseEvent(element, key, a);
  return swallowable && r.hasValue && r.value == 0;
}

void Control::ApplyVisible() {
  // SW_SHOWNA shows the control without activating it, so a property write does not shift the
  // activation.
  if (hwnd) ShowWindow(hwnd, props.visible ? SW_SHOWNA : SW_HIDE);
}

void Control::ApplyDisabled() {
  if (hwnd) EnableWindow(hwnd, !props.disabled);
}

// The first registration of a name decides. A later call with the same name returns true and
// leaves its proc and style unused.
bool RegisterControlClass(const char* name, WNDPROC proc, UINT style) {
  static std::set<std::string> registered;
  if (registered.count(name)) return true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  if (!RegisterClassExA(&wc)) return false;
  registered.insert(name);
  return true;
}

// Ties a window to its Control: WM_NCCREATE carries the pointer given to the create call, and
// later messages read it back from the user data. A message that arrives before WM_NCCREATE gets
// nullptr, so callers must test the result.
Control* ControlFromUserData(HWND hwnd, UINT msg, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* c = reinterpret_cast<Control*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // This is the last message a window gets. Clearing hwnd sends later property access to the
  // stored values, while the returned pointer still serves the caller for this message.
  if (c && msg == WM_NCDESTROY) {
    c->hwnd = nullptr;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  }
  return c;
}

const std::vector<std::unique_ptr<Control>>& Controls() { return g_controls; }

// Names are compared exactly, case included, and the first match in template order is returned.
Control* FindControl(const char* name) {
  if (!name) return nullptr;
  for (auto& c : g_controls)
    if (c->props.name == name) return c.get();
  return nullptr;
}

Control* ControlOfWindow(HWND hwnd) {
  // Controls without a window have a null hwnd, so a null argument would otherwise match one of
  // them.
  if (!hwnd) return nullptr;
  for (auto& c : g_controls)
    if (c->hwnd == hwnd) return c.get();
  return nullptr;
}

bool WindowFreeDrag() { return g_win.freeDrag; }
// Only a window that can be seen: a hidden one may still hold the focus
// after its tray menu, and keys typed then were not meant for it.
bool WindowEscCloses() { return g_win.escCloses && g_main && IsWindowVisible(g_main); }

// Acts as if the title bar had been pressed, so the system's own move loop carries the window. The
// send does not return until the drag is over.
void StartWindowDrag() {
  if (!g_main) return;
  // The capture must be free, or the mouse would stay with the window that received the press.
  ReleaseCapture();
  // GetMessagePos gives a screen position packed the way WM_NCLBUTTONDOWN expects it in lParam.
  DWORD pos = GetMessagePos();
  SendMessageA(g_main, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(pos));
}

// area is in dc's coordinates, and origin says where dc's (0, 0) lies in the main window's client
// area. With origin (30, 40) the client corner falls at (-30, -40), so a child can paint the piece
// of background behind it in line with the rest.
void PaintWindowBackground(HDC dc, const RECT& area, POINT origin) {
  RECT client{0, 0, 0, 0};
  if (g_main) GetClientRect(g_main, &client);
  // The client area in dc's coordinates.
  RECT c{client.left - origin.x, client.top - origin.y, client.right - origin.x, client.bottom - origin.y};
  COLORREF back = ColourOf(g_win.backColour);
  const core::Image* img = BackgroundImage();
  if (!img || img->width <= 0 || img->height <= 0) {
    FillArea(dc, area, back);
    return;
  }
  int cw = c.right - c.left, ch = c.bottom - c.top;
  switch (g_win.pictureMode) {
    case 1:
      // Tiles are counted from the client corner, not from area, so partial repaints line up. With
      // c.top 0, a picture 64 high and an area from 100 to 150, the row at 0 is skipped and those
      // at 64 and 128 are drawn.
      for (int y = c.top; y < area.bottom; y += img->height) {
        if (y + img->height <= area.top) continue;
        for (int x = c.left; x < area.right; x += img->width) {
          if (x + img->width <= area.left) continue;
          DrawImage(dc, *img, x, y, img->width, img->height);
        }
      }
      return;
    case 2: {
      int w = img->width, h = img->height;
      if (w > cw || h > ch) {
        // Scaled down to fit, proportions kept.
        if (static_cast<int64_t>(w) * ch > static_cast<int64_t>(h) * cw) {
          // The picture is wider in proportion than the client area, so the width decides. 400 by
          // 200 into 200 by 150 compares 60000 with 40000 and gives h = 200 * 200 / 400 = 100. h
          // must be worked out before w is overwritten.
          h = cw > 0 ? static_cast<int>(static_cast<int64_t>(h) * cw / w) : 0;
          w = cw;
        } else {
          w = ch > 0 ? static_cast<int>(static_cast<int64_t>(w) * ch / h) : 0;
          h = ch;
        }
      }
      int x = c.left + (cw - w) / 2, y = c.top + (ch - h) / 2;
      // Only the surroundings are filled, full strips above and below and then the two sides, so
      // the picture's own place does not flicker. For 200 by 100 in 200 by 150, y is 25 and the
      // side strips are empty.
      FillArea(dc, RECT{area.left, area.top, area.right, y}, back);
      FillArea(dc, RECT{area.left, y + h, area.right, area.bottom}, back);
      FillArea(dc, RECT{area.left, y, x, y + h}, back);
      FillArea(dc, RECT{x + w, y, area.right, y + h}, back);
      if (w > 0 && h > 0) DrawImage(dc, *img, x, y, w, h);
      return;
    }
    case 3:
      // Stretched to the exact client size without keeping proportions, so no border is left to
      // fill.
      DrawImage(dc, *img, c.left, c.top, cw, ch);
      return;
    default: {
      // The picture keeps its size at the top left. The right strip has full height and the bottom
      // one ends at the picture's right edge, so they do not overlap: 100 by 80 in 300 by 200
      // leaves (100, 0)-(300, 200) and (0, 80)-(100, 200).
      int right = c.left + img->width, bottom = c.top + img->height;
      DrawImage(dc, *img, c.left, c.top, img->width, img->height);
      FillArea(dc, RECT{std::max<LONG>(right, area.left), area.top, area.right, area.bottom}, back);
      FillArea(dc, RECT{area.left, std::max<LONG>(bottom, area.top), std::min<LONG>(right, area.right), area.bottom},
               back);
      return;
    }
  }
}

bool DecodePicture(const core::ByteVec& data, core::Image& out) {
  if (data.empty()) return false;
  return core::DecodeJpeg({data.data(), static_cast<int>(data.size())}, out);
}

void DrawImage(HDC dc, const core::Image& img, int x, int y, int w, int h) {
  if (img.width <= 0 || img.height <= 0 || w <= 0 || h <= 0) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = img.width;
  bi.bmiHeader.biHeight = -img.height;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  if (w == img.width && h == img.height) {
    SetDIBitsToDevice(dc, x, y, w, h, 0, 0, 0, img.height, img.pixels.data(), &bi, DIB_RGB_COLORS);
  } else {
    // HALFTONE averages source pixels when shrinking and needs the brush origin set after it is
    // chosen. Both settings are put back because dc belongs to the caller.
    int oldMode = SetStretchBltMode(dc, HALFTONE);
    POINT oldOrg;
    SetBrushOrgEx(dc, 0, 0, &oldOrg);
    StretchDIBits(dc, x, y, w, h, 0, 0, img.width, img.height, img.pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
    SetBrushOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
  }
}

HRGN RegionFromImage(const core::Image& img, uint32_t transparentColour) {
  std::vector<core::Rect> rects = core::OutlineRects(img, transparentColour);
  // No rectangles give an empty region, not null, because SetShapePicture takes null for a
  // failure.
  if (rects.empty()) return CreateRectRgn(0, 0, 0, 0);
  // RGNDATA is a 32-byte header followed by the rectangles at 16 bytes each, so three of them need
  // 80 bytes.
  std::vector<unsigned char> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  // Starts turned inside out so that the first rectangle sets all four sides. (2, 1)-(5, 2) and
  // (1, 2)-(6, 3) together give (1, 1)-(6, 3).
  RECT bound{img.width, img.height, 0, 0};
  auto* out = reinterpret_cast<RECT*>(data->Buffer);
  for (size_t i = 0; i < rects.size(); ++i) {
    const core::Rect& r = rects[i];
    out[i] = RECT{r.left, r.top, r.right, r.bottom};
    bound.left = std::min<LONG>(bound.left, r.left);
    bound.top = std::min<LONG>(bound.top, r.top);
    bound.right = std::max<LONG>(bound.right, r.right);
    bound.bottom = std::max<LONG>(bound.bottom, r.bottom);
  }
  data->rdh.rcBound = bound;
  HRGN rgn = ExtCreateRegion(nullptr, static_cast<DWORD>(buf.size()), data);
  if (rgn) return rgn;
  // Fallback: the union, rectangle by rectangle.
  rgn = CreateRectRgn(0, 0, 0, 0);
  for (const core::Rect& r : rects) {
    // CombineRgn merges the shape into rgn, so each single region can be deleted at the end of its
    // round.
    ScopedGdiObj<HRGN> one(CreateRectRgn(r.left, r.top, r.right, r.bottom));
    CombineRgn(rgn, rgn, one.get(), RGN_OR);
  }
  return rgn;
}

namespace {
LOGFONTA ToLogFont(const core::FontDef& font) {
  LOGFONTA lf{};
  lf.lfHeight = font.height;
  lf.lfWidth = font.width;
  lf.lfEscapement = font.escapement;
  lf.lfOrientation = font.orientation;
  lf.lfWeight = font.weight;
  lf.lfItalic = font.italic;
  lf.lfUnderline = font.underline;
  lf.lfStrikeOut = font.strikeOut;
  lf.lfCharSet = font.charSet;
  lf.lfOutPrecision = font.outPrecision;
  lf.lfClipPrecision = font.clipPrecision;
  lf.lfQuality = font.quality;
  lf.lfPitchAndFamily = font.pitchAndFamily;
  // Copies at most 31 bytes of the name; lf was zeroed, so the last byte remains the terminating
  // NUL.
  std::strncpy(lf.lfFaceName, font.faceName.c_str(), LF_FACESIZE - 1);
  return lf;
}
}  // namespace

// The caller owns the new font and must delete it. nullptr means that the definition names no
// font.
HFONT CreateFontFromDef(const std::optional<core::FontDef>& font) {
  if (!font) return nullptr;
  LOGFONTA lf = ToLogFont(*font);
  return CreateFontIndirectA(&lf);
}

// A font travels as a property in the form of a raw LOGFONTA, 60 bytes, which FontFromBytes reads
// back.
core::ByteVec FontBytes(const std::optional<core::FontDef>& font) {
  if (!font) return {};
  LOGFONTA lf = ToLogFont(*font);
  auto* p = reinterpret_cast<const unsigned char*>(&lf);
  return core::ByteVec(p, p + sizeof lf);
}

std::optional<core::FontDef> FontFromBytes(const WriteValue& v) {
  // Shorter values are refused because the whole structure is copied out; bytes after it are
  // ignored.
  if (v.kind == WriteValue::kInt || !v.data || v.size < static_cast<int>(sizeof(LOGFONTA))) return std::nullopt;
  LOGFONTA lf;
  // Copied, not cast, because the caller's bytes may lie at any alignment.
  std::memcpy(&lf, v.data, sizeof lf);
  core::FontDef f;
  f.height = lf.lfHeight;
  f.width = lf.lfWidth;
  f.escapement = lf.lfEscapement;
  f.orientation = lf.lfOrientation;
  f.weight = lf.lfWeight;
  f.italic = lf.lfItalic;
  f.underline = lf.lfUnderline;
  f.strikeOut = lf.lfStrikeOut;
  f.charSet = lf.lfCharSet;
  f.outPrecision = lf.lfOutPrecision;
  f.clipPrecision = lf.lfClipPrecision;
  f.quality = lf.lfQuality;
  f.pitchAndFamily = lf.lfPitchAndFamily;
  // The supplied name may fill all 32 bytes, so it has to be ended before it is read as a string.
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  f.faceName = lf.lfFaceName;
  return f;
}

// ---- hooks of internal.h ------------------------------------------------------

HWND MainWindow() { return g_main; }

// A null or empty name stands for the main window, as does its name in the template. Element
// lookups test this first, so the window wins over a control of the same name.
bool IsWindowName(const char* name) {
  if (!name || !*name) return true;
  return LoadedTemplate().window.name == name;
}

HWND ControlWindow(const char* name) {
  Control* c = FindControl(name);
  return c ? c->hwnd : nullptr;
}

// A live control's props come first because they follow property writes; the template's definition
// serves only while no such control is built. The pointer must not be kept across a new build.
const core::ControlDef* FindControlDef(const char* name) {
  if (!name) return nullptr;
  if (Control* c = FindControl(name)) return &c->props;
  for (const auto& d : LoadedTemplate().controls)
    if (d.name == name) return &d;
  return nullptr;
}

// The first item with exactly this caption is found; -1 stands for null or no match.
int MenuItemPosition(const char* caption) {
  if (!caption) return -1;
  const auto& menus = LoadedTemplate().menus;
  for (size_t i = 0; i < menus.size(); ++i)
    if (menus[i].caption == caption) return static_cast<int>(i);
  return -1;
}

namespace {
// A handler that throws gives the same result as having no handler, so a failing may-close handler
// does not keep the window open.
HandlerResult CallHandler(HandlerFn fn, const EventArgs& args) {
  try {
    return fn(args);
  } catch (...) {
    return {};  // nothing thrown by a handler crosses a window procedure
  }
}
}  // namespace

// Calls the first matching binding and stops, so a second one for the same element and event does
// not run. bound reports that a handler was found, which the result cannot show, since a handler
// may return no value.
HandlerResult RaiseEvent(const char* element, int key, const EventArgs& args, bool* bound) {
  if (bound) *bound = false;
  bool window = IsWindowName(element);
  for (const auto& b : LoadedTemplate().bindings) {
    if (b.eventKey != key || !b.fn) continue;
    // For the window, a binding may leave its element empty or give the window's name; for
    // anything else the names must be equal.
    bool match = window ? b.element.empty() || b.element == LoadedTemplate().window.name : b.element == element;
    if (!match) continue;
    if (bound) *bound = true;
    return CallHandler(b.fn, args);
  }
  return {};
}

// A binding on the item's caption comes first. Only the selected event falls back on the handler
// named in the item, looked up in the program's table. A position outside the menu raises nothing.
HandlerResult RaiseMenuEvent(int position, int key) {
  const auto& menus = LoadedTemplate().menus;
  if (position < 0 || position >= static_cast<int>(menus.size())) return {};
  const core::MenuItemDef& item = menus[position];
  for (const auto& b : LoadedTemplate().bindings)
    if (b.fn && b.eventKey == key && b.element == item.caption) return CallHandler(b.fn, {});
  if (key == kEvSelected && !item.handler.empty()) {
    const HandlerTable& table = ProgramHandlers();
    for (int i = 0; i < table.count; ++i)
      if (item.handler == table.entries[i].name) return CallHandler(table.entries[i].fn, {});
  }
  return {};
}

}  // namespace rtw

using namespace rtw;

void LoadStartWindow(const char* window) {
  // The tests run left to right, so nothing is built for a wrong name or while a main window
  // already exists.
  if (!IsWindowName(window) || MainWindow() || !BuildMainWindow()) FatalError("载入启动窗口失败");
  RaiseEvent("", kEvCreated, {});
  // The created handler may have closed the window, and then there is nothing left to move, size
  // or show.
  if (!MainWindow()) return;
  RaiseEvent("", kEvMoved, {});
  RaiseEvent("", kEvResized, {});
  // Set after the two events raised by hand and before the show, so move and size messages caused
  // by showing the window already reach the handlers.
  g_raiseMoveSize = true;
  // Tested again because the moved and resized handlers may have closed the window or changed its
  // visibility.
  if (MainWindow() && g_win.visible) {
    ShowWindow(g_main, SW_SHOW);
    SetForegroundWindow(g_main);
    // Paints at once, without waiting for the message queue to run empty.
    UpdateWindow(g_main);
  }
}

// Resolves names in the same order as WriteProperty. Text and bytes come back as heap copies, and
// an unknown element gives a default value.
PropertyValue ReadUnitProperty(const char* element, int property) {
  if (IsWindowName(element)) return ReadWindowProperty(property);
  if (Control* c = FindControl(element)) return ReadControlProperty(*c, property);
  if (int pos = MenuItemPosition(element); pos >= 0) return ReadMenuProperty(LoadedTemplate().menus[pos], property);
  return PropertyValue{};
}

void WriteUnitProperty(const char* element, int property, int value) {
  WriteValue v;
  v.kind = WriteValue::kInt;
  v.number = value;
  WriteProperty(element, property, v);
}

void WriteUnitProperty(const char* element, int property, Bytes value) {
  WriteValue v;
  v.kind = WriteValue::kBytes;
  // v only borrows the caller's bytes for the length of this call.
  v.data = value.data;
  // Null data or a negative size counts as an empty value.
  v.size = value.data ? std::max(value.size, 0) : 0;
  WriteProperty(element, property, v);
}

void WriteUnitProperty(const char* element, int property, const char* text) {
  WriteValue v;
  v.kind = WriteValue::kText;
  v.data = reinterpret_cast<const unsigned char*>(text);
  v.size = text ? static_cast<int>(std::strlen(text)) : 0;
  WriteProperty(element, property, v);
}

// The outline is measured from the window's top left corner, caption and frame included, not from
// the client area.
bool SetShapePicture(const char* window, Bytes picture, int transparentColour) {
  if (!IsWindowName(window) || !MainWindow() || !picture.data || picture.size <= 0) return false;
  core::Image img;
  if (!core::DecodeJpeg(picture, img)) return false;
  // The top byte is dropped, so -1 means 0xFFFFFF.
  HRGN rgn = RegionFromImage(img, static_cast<uint32_t>(transparentColour) & 0xFFFFFF);
  if (!rgn) return false;
  // Once this succeeds the system owns the region and it must not be deleted here; after a failure
  // it is still ours to delete.
  if (!SetWindowRgn(MainWindow(), rgn, TRUE)) {
    DeleteObject(rgn);
    return false;
  }
  return true;
}

// Screen coordinates. p starts at zero, so a failed query gives 0.
int GetMouseX() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return p.x;
}

// Asks for the position anew, so x and y can belong to different moments if the mouse moves
// between the two calls.
int GetMouseY() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return p.y;
}
