// The picture box: one picture in a child window, by its display mode; a
// left press on it drags the main window when free drag is on.
#include "gdi.h"
#include "window.h"

namespace rtw {
namespace {

// Decoding waits until it is needed: a new picture is only stored and marked undecoded, and the
// next paint decodes it once and draws from the kept image afterwards. Property reads and writes
// go by number and work on props, so they do not depend on a window being there; a write only asks
// for a repaint if there is one. Input goes first to the shared event code and then to the default
// procedure, except a left press under free drag.
class PicBoxControl : public Control {
 public:
  using Control::Control;

  bool Create(HWND parent) override {
    if (!RegisterControlClass(kPicBoxClass, PaintedControlProc<PicBoxControl>, CS_DBLCLKS)) return false;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (props.visible) style |= WS_VISIBLE;
    if (props.disabled) style |= WS_DISABLED;
    // The client edge takes its space from inside width and height, so Paint() measures the client
    // area and does not use the props sizes.
    DWORD ex = props.border ? WS_EX_CLIENTEDGE : 0;
    hwnd = CreateWindowExA(ex, kPicBoxClass, "", style, props.left, props.top, props.width, props.height, parent,
                           nullptr, Instance(), this);
    return hwnd != nullptr;
  }

  std::optional<PropertyValue> ReadOwn(int k) override {
    switch (k) {
      case 0: return IntValue(props.border);
      case 1: return IntValue(static_cast<int>(props.backColour));
      case 2: return BytesValue(props.picture);
      case 3: return IntValue(props.displayMode);
      case 4: return IntValue(props.animate);
      case 5: return TextValue(dataSource_);
      case 6: return TextValue(dataColumn_);
      default: return std::nullopt;
    }
  }

  void WriteOwn(int k, const WriteValue& v) override {
    switch (k) {
      case 2:
        props.picture = v.bytes();
        decoded_ = false;
        break;
      // These two are only stored and read back; nothing drawn depends on them, so they return
      // before the repaint.
      case 5: dataSource_ = v.text(); return;
      case 6: dataColumn_ = v.text(); return;
      default:
        if (v.kind != WriteValue::kInt) return;
        if (k == 0) props.border = v.number;
        else if (k == 1) props.backColour = static_cast<uint32_t>(v.number);
        else if (k == 3) props.displayMode = v.number;
        else if (k == 4) props.animate = v.number != 0;
        else return;
    }
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
  }

 private:
  // Handle() and Paint() are private, and the shared window procedure needs this to reach them.
  friend LRESULT CALLBACK PaintedControlProc<PicBoxControl>(HWND, UINT, WPARAM, LPARAM);

  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
      case WM_LBUTTONDOWN:
        // Free drag: the press is the window's drag; the box never sees it.
        if (WindowFreeDrag()) {
          StartWindowDrag();
          return 0;
        }
        break;
      default: break;
    }
    if (RaiseCommonInput(props.name.c_str(), hwnd, msg, wParam, lParam)) return 0;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }

  void Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    if (!decoded_) {
      // Set before the result is known, so a picture that fails to decode is not tried again at
      // every paint. A write of property 2 clears it.
      decoded_ = true;
      image_ = core::Image{};
      haveImage_ = DecodePicture(props.picture, image_);
    }
    // kColourButtonFace is replaced by the system's present button colour, looked up at each
    // paint, so a changed colour scheme is followed.
    COLORREF back = props.backColour == core::kColourButtonFace ? GetSysColor(COLOR_BTNFACE) : props.backColour;
    ScopedGdiObj<HBRUSH> brush(CreateSolidBrush(back));
    if (!haveImage_) {
      FillRect(dc, &r, brush.get());
      return;
    }
    int w = r.right, h = r.bottom;
    if (props.displayMode == 1) {
      DrawImage(dc, image_, 0, 0, w, h);  // stretched over the whole box
      return;
    }
    FillRect(dc, &r, brush.get());
    if (props.displayMode == 2) {  // centred at natural size
      // The offsets go negative for a picture larger than the box: 300 pixels wide in a box of 200
      // starts at x = -50 and loses 50 on each side.
      DrawImage(dc, image_, (w - image_.width) / 2, (h - image_.height) / 2, image_.width, image_.height);
    } else if (props.displayMode == 3) {  // tiled
      // Tiles start at the top-left corner and the last ones are cut by the edge: 40 pixels wide
      // in a box of 100 gives x = 0, 40 and 80.
      for (int y = 0; y < h; y += image_.height)
        for (int x = 0; x < w; x += image_.width) DrawImage(dc, image_, x, y, image_.width, image_.height);
    } else {  // natural size at the top-left corner
      DrawImage(dc, image_, 0, 0, image_.width, image_.height);
    }
  }

  // decoded_ says that decoding was tried, haveImage_ that it worked.
  bool decoded_ = false, haveImage_ = false;
  core::Image image_;
  std::string dataSource_, dataColumn_;
};

}  // namespace

std::unique_ptr<Control> MakePicBox(const core::ControlDef& def) { return std::make_unique<PicBoxControl>(def); }

}  // namespace rtw
