// The main window's elements as the window module and the control modules
// share them: one Control object per template control, holding the
// control's current property values and its child window.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../core/picture.h"
#include "../core/template.h"
#include "gdi.h"
#include "internal.h"

namespace rtw {

// A value written to a property: an int, picture data or a text.
struct WriteValue {
  enum Kind { kInt, kBytes, kText } kind = kInt;
  int number = 0;
  const unsigned char* data = nullptr;  // bytes, or the text (NUL-terminated)
  int size = 0;                         // bytes; text length

  std::string text() const { return data ? std::string(reinterpret_cast<const char*>(data), size) : ""; }
  core::ByteVec bytes() const { return data && size > 0 ? core::ByteVec(data, data + size) : core::ByteVec(); }
};

// Heap copies for property reads; empty gives an absent value.
PropertyValue IntValue(int v);
PropertyValue TextValue(const std::string& s);
PropertyValue BytesValue(const core::ByteVec& b);

// Mouse and key arguments of the common events.
int KeyState();
EventArgs MouseArgs(LPARAM lParam);

// Raises the common event behind an input message of an element's window, if
// the message is one. True when the handler's result swallows the input.
bool RaiseCommonInput(const char* element, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// One control of the main window; the type's own behaviour lives in a
// subclass in the type's own file.
class Control {
 public:
  explicit Control(const core::ControlDef& def) : props(def) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Creates the child window, if the type has one. False on failure.
  virtual bool Create(HWND parent) = 0;
  // Own property k (number 8 + k); nullopt when the type has no such property.
  virtual std::optional<PropertyValue> ReadOwn(int k) = 0;
  virtual void WriteOwn(int k, const WriteValue& v) = 0;
  // WM_COMMAND notifications, WM_CTLCOLOR* and timer ticks routed by the parent.
  virtual void OnCommand(int /*code*/) {}
  virtual HBRUSH OnCtlColor(HDC /*dc*/) { return nullptr; }
  virtual void OnTimer() {}
  // The parent's background changed: a transparent control repaints.
  virtual void OnBackgroundChanged() {}
  // The visible or disabled flag was written; the window follows it.
  virtual void ApplyVisible();
  virtual void ApplyDisabled();

  core::ControlDef props;  // current values, first those of the template
  std::string tag;
  core::ByteVec pointer;  // mouse pointer picture
  HWND hwnd = nullptr;    // nullptr when the type has no window, or it is gone
  UINT_PTR timerId = 0;   // the main window's timer id, for a Timer
};

std::unique_ptr<Control> MakePicBox(const core::ControlDef& def);
std::unique_ptr<Control> MakeListBox(const core::ControlDef& def);
std::unique_ptr<Control> MakeTimer(const core::ControlDef& def, UINT_PTR timerId);
std::unique_ptr<Control> MakePicBtn(const core::ControlDef& def);
std::unique_ptr<Control> MakeTransLabel(const core::ControlDef& def);

// Live controls of the main window, in stacking order; empty before it is built.
const std::vector<std::unique_ptr<Control>>& Controls();
Control* FindControl(const char* name);
Control* ControlOfWindow(HWND hwnd);
// The main window's current free-drag setting, and whether Esc closes it now
// (its Esc-closes setting, while it is shown).
bool WindowFreeDrag();
bool WindowEscCloses();
// Starts a drag of the main window, as a press on a title bar would.
void StartWindowDrag();

// Draws the main window's background (picture by its mode, back colour) into
// dc, whose origin lies at `origin` in the main window's client area.
void PaintWindowBackground(HDC dc, const RECT& area, POINT origin);

// Decoding of pictures for display; false for data that does not decode.
bool DecodePicture(const core::ByteVec& data, core::Image& out);
// Draws an image (top-down 32-bit pixels) into dc at (x, y), w x h, stretched.
void DrawImage(HDC dc, const core::Image& img, int x, int y, int w, int h);
// A region from an outline's rectangles (empty: an empty region).
HRGN RegionFromImage(const core::Image& img, uint32_t transparentColour);
HFONT CreateFontFromDef(const std::optional<core::FontDef>& font);
core::ByteVec FontBytes(const std::optional<core::FontDef>& font);
std::optional<core::FontDef> FontFromBytes(const WriteValue& v);

// Process state kept by app.cpp for the window module.
// InitRuntime on given template data (InitRuntime passes the embedded one).
void InitRuntimeFrom(const std::optional<Bytes>& templateData);
core::Template& MutableTemplate();
int QuitCode();
bool MessageLoopRunning();
void SetQuitCode(int code);

// Window class names of the controls.
constexpr char kPicBoxClass[] = "LanxianPicBox";
constexpr char kPicBtnClass[] = "LanxianPicBtn";
constexpr char kTransLabelClass[] = "LanxianTransLabel";

// Registers a control window class once; its procedure gets the Control* of
// CreateWindowExA's parameter in GWLP_USERDATA.
bool RegisterControlClass(const char* name, WNDPROC proc, UINT style);
Control* ControlFromUserData(HWND hwnd, UINT msg, LPARAM lParam);

// The procedure of a control class that paints itself: T::Paint(HDC) draws
// it (WM_PAINT, WM_PRINTCLIENT; no separate erase), T::Handle takes every
// other message. No exception leaves it.
template <class T>
LRESULT CALLBACK PaintedControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<T*>(ControlFromUserData(hwnd, msg, lParam));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  try {
    switch (msg) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        ScopedPaint dc(hwnd);
        self->Paint(dc);
        return 0;
      }
      case WM_PRINTCLIENT:
        self->Paint(reinterpret_cast<HDC>(wParam));
        return 0;
      default:
        return self->Handle(hwnd, msg, wParam, lParam);
    }
  } catch (...) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace rtw
