// The transparent label: a child window that draws the main window's
// background behind itself, then its text in its font, colour and alignment.
#include "gdi.h"
#include "window.h"

namespace rtw {
namespace {

// The label is an ordinary child window that looks transparent because each paint starts with the
// matching piece of the main window's background. The optional shadow and the text go on top, so a
// changed background or property means painting all of it again. Property writes update props,
// rebuild the font if needed and repaint before they return, while a background change only
// invalidates a visible label and leaves the painting to the message queue.
class TransLabelControl : public Control {
 public:
  using Control::Control;

  bool Create(HWND parent) override {
    if (!RegisterControlClass(kTransLabelClass, PaintedControlProc<TransLabelControl>, CS_DBLCLKS)) return false;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (props.visible) style |= WS_VISIBLE;
    if (props.disabled) style |= WS_DISABLED;
    hwnd = CreateWindowExA(0, kTransLabelClass, "", style, props.left, props.top, props.width, props.height, parent,
                           nullptr, Instance(), this);
    if (!hwnd) return false;
    font_.reset(CreateFontFromDef(props.font));
    return true;
  }

  std::optional<PropertyValue> ReadOwn(int k) override {
    switch (k) {
      case 0: return TextValue(props.text);
      case 1: return IntValue(props.effect);
      case 2: return BytesValue(FontBytes(props.font));
      case 3: return IntValue(static_cast<int>(props.textColour));
      case 4: return IntValue(props.hAlign);
      case 5: return IntValue(props.wordWrap);
      case 6: return IntValue(props.vAlign);
      default: return std::nullopt;
    }
  }

  void WriteOwn(int k, const WriteValue& v) override {
    // Text and font are handled before the check for an integer, which would turn them away.
    if (k == 0) {
      props.text = v.text();
    } else if (k == 2) {
      props.font = FontFromBytes(v);
      // The font is selected into a device context only while Paint() runs, so it can be replaced
      // here.
      font_.reset(CreateFontFromDef(props.font));
    } else if (v.kind != WriteValue::kInt) {
      return;
    } else if (k == 1) {
      props.effect = v.number;
    } else if (k == 3) {
      props.textColour = static_cast<uint32_t>(v.number);
    } else if (k == 4) {
      props.hAlign = v.number;
    } else if (k == 5) {
      props.wordWrap = v.number != 0;
    } else if (k == 6) {
      props.vAlign = v.number;
    } else {
      return;
    }
    // Repainted at once: the area behind first, then the text.
    if (hwnd) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }

  void OnBackgroundChanged() override {
    // A hidden label needs nothing: it draws the background of that moment when it is shown.
    if (hwnd && IsWindowVisible(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
  }

 private:
  friend LRESULT CALLBACK PaintedControlProc<TransLabelControl>(HWND, UINT, WPARAM, LPARAM);

  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // No capture: a release raises -2 only over the label.
    if (RaiseCommonInput(props.name.c_str(), hwnd, msg, wParam, lParam)) return 0;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }

  void Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    POINT origin{0, 0};
    // Finds the label's corner in the main window's client area, so the background lines up: a
    // label placed at 40, 25 there gives that origin. Without a main window it stays 0, 0.
    if (HWND main = MainWindow()) MapWindowPoints(hwnd, main, &origin, 1);
    PaintWindowBackground(dc, r, origin);
    if (props.text.empty()) return;

    // Covers a font that could not be created. The stock font is not held in font_, as it belongs
    // to the system.
    HFONT f = font_ ? font_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    ScopedSelectObject sel(dc, f);
    // Otherwise DrawTextA would fill the cells behind the characters and hide the background just
    // painted.
    SetBkMode(dc, TRANSPARENT);
    // An ampersand is shown as it is and does not underline the next character.
    UINT format = DT_NOPREFIX;
    // Values other than 1 and 2 align left.
    format |= props.hAlign == 1 ? DT_CENTER : props.hAlign == 2 ? DT_RIGHT : DT_LEFT;
    if (props.wordWrap) {
      format |= DT_WORDBREAK;
    } else {
      // DrawTextA honours DT_VCENTER and DT_BOTTOM only for a single line, so vAlign has no effect
      // on wrapped text, which starts at the top.
      format |= DT_SINGLELINE;
      format |= props.vAlign == 1 ? DT_VCENTER : props.vAlign == 2 ? DT_BOTTOM : DT_TOP;
    }
    if (props.effect >= 1 && props.effect <= 3) {
      // An offset copy beneath the text: a shadow one to three pixels away.
      RECT shadow = r;
      // Only the copy is moved, right and down by the effect number: effect 2 puts the shadow at
      // +2, +2, and the text below still uses r.
      OffsetRect(&shadow, props.effect, props.effect);
      SetTextColor(dc, RGB(0, 0, 0));
      DrawTextA(dc, props.text.c_str(), static_cast<int>(props.text.size()), &shadow, format);
    }
    // The high byte of a COLORREF can select a palette form, so only the three colour bytes are
    // passed on.
    SetTextColor(dc, props.textColour & 0xFFFFFF);
    DrawTextA(dc, props.text.c_str(), static_cast<int>(props.text.size()), &r, format);
  }

  ScopedGdiObj<HFONT> font_;
};

}  // namespace

std::unique_ptr<Control> MakeTransLabel(const core::ControlDef& def) {
  return std::make_unique<TransLabelControl>(def);
}

}  // namespace rtw
