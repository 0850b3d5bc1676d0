// The picture button: an owner-drawn child showing the face of its current
// state (pressed, hover, normal, disabled) at natural size, black where the
// face does not reach; with a transparent colour its outline follows the face.
#include "gdi.h"
#include "window.h"

namespace rtw {
namespace {

// Mouse messages set the flags pressed_, hover_ and over_, and CurrentFace() turns these and the
// window's enabled state into one of four faces. Refresh() then recuts the window region if the
// face has changed and invalidates the window for Paint(). Faces are decoded on first use and kept
// until their property is written. The hit test reads the same region back, so the outline decides
// both what shows and what counts as the button.
class PicBtnControl : public Control {
 public:
  using Control::Control;

  bool Create(HWND parent) override {
    if (!RegisterControlClass(kPicBtnClass, PaintedControlProc<PicBtnControl>, CS_DBLCLKS)) return false;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (props.visible) style |= WS_VISIBLE;
    if (props.disabled) style |= WS_DISABLED;
    hwnd = CreateWindowExA(0, kPicBtnClass, "", style, props.left, props.top, props.width, props.height, parent,
                           nullptr, Instance(), this);
    if (!hwnd) return false;
    // Refresh() does nothing without a window, so the first outline has to be cut here.
    UpdateOutline();
    return true;
  }

  std::optional<PropertyValue> ReadOwn(int k) override {
    switch (k) {
      case 0: return IntValue(props.kind);
      case 1: return IntValue(props.checked);
      case 2: return BytesValue(props.faceNormal);
      case 3: return BytesValue(props.faceHover);
      case 4: return BytesValue(props.facePressed);
      case 5: return BytesValue(props.faceDisabled);
      case 6: return IntValue(static_cast<int>(props.transparentColour));
      default: return std::nullopt;
    }
  }

  void WriteOwn(int k, const WriteValue& v) override {
    if (k >= 2 && k <= 5) {
      // The order must match FaceIndex and the table in FaceImage(): property 4 gives index 2, the
      // pressed face.
      core::ByteVec* face[] = {&props.faceNormal, &props.faceHover, &props.facePressed, &props.faceDisabled};
      *face[k - 2] = v.bytes();
      faces_[k - 2] = Face{};
    } else if (v.kind != WriteValue::kInt) {
      return;
    } else if (k == 0) {
      props.kind = v.number;
    } else if (k == 1) {
      props.checked = v.number != 0;
    } else if (k == 6) {
      props.transparentColour = static_cast<uint32_t>(v.number);
      // -2 equals no face, so UpdateOutline() cuts again even though the face itself is the same.
      outlineOf_ = -2;
    } else {
      return;
    }
    Refresh();
  }

  void ApplyDisabled() override {
    // The face depends on the window's enabled state, so the base call comes before the refresh.
    Control::ApplyDisabled();
    Refresh();
  }

 private:
  enum FaceIndex { kNormal, kHover, kPressed, kDisabled };
  struct Face {
    bool decoded = false, ok = false;
    core::Image image;
  };

  friend LRESULT CALLBACK PaintedControlProc<PicBtnControl>(HWND, UINT, WPARAM, LPARAM);

  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
      case WM_LBUTTONDOWN:
      // With CS_DBLCLKS the second press of a quick pair arrives as this message; taken as a
      // press, it lets two fast clicks count as two.
      case WM_LBUTTONDBLCLK:
        if (RaiseCommonInput(props.name.c_str(), hwnd, msg, wParam, lParam)) return 0;
        // The member, not the parameter that hides it: if it became null while the event ran, the
        // press ends before any capture is set.
        if (!this->hwnd) return 0;
        pressed_ = true;
        over_ = true;
        // With the capture, moves and the release still arrive when the pointer is outside the
        // button.
        SetCapture(hwnd);
        Refresh();
        return 0;
      case WM_MOUSEMOVE: {
        bool over = IsOver(lParam);
        // A TME_LEAVE request is used up by one WM_MOUSELEAVE. hover_ is true while one is
        // pending, and the leave clears it so that the next move asks again.
        if (!hover_) {
          hover_ = true;
          TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd, 0};
          TrackMouseEvent(&t);
        }
        if (over != over_) {
          over_ = over;
          Refresh();
        }
        break;
      }
      case WM_MOUSELEAVE:
        hover_ = false;
        // During a press the captured moves keep over_ up to date, so the leave does not touch it.
        if (!pressed_) over_ = false;
        Refresh();
        return 0;
      case WM_LBUTTONUP: {
        bool click = pressed_ && IsOver(lParam) && IsWindowEnabled(hwnd);
        // Cleared before ReleaseCapture(), which sends WM_CAPTURECHANGED at once; that case then
        // finds no press to cancel.
        pressed_ = false;
        over_ = IsOver(lParam);
        if (GetCapture() == hwnd) ReleaseCapture();
        Refresh();
        if (RaiseCommonInput(props.name.c_str(), hwnd, msg, wParam, lParam)) return 0;
        // Comes last, so a release taken by the common input event raises no click.
        if (click) RaiseEvent(props.name.c_str(), kEvClick, {});
        return 0;
      }
      case WM_CAPTURECHANGED:
        // Another window took the capture in mid-press: the press is dropped, and a later release
        // is no click.
        if (pressed_ && reinterpret_cast<HWND>(lParam) != hwnd) {
          pressed_ = false;
          Refresh();
        }
        break;
      default: break;
    }
    if (RaiseCommonInput(props.name.c_str(), hwnd, msg, wParam, lParam)) return 0;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }

  // Whether a point of the client area lies on the button (inside its outline).
  bool IsOver(LPARAM lParam) const {
    // Captured moves can lie left of or above the window, so the halves are read as signed: 0xFFFB
    // is -5, not 65531.
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT r;
    GetClientRect(hwnd, &r);
    if (!PtInRect(&r, p)) return false;
    ScopedGdiObj<HRGN> rgn(CreateRectRgn(0, 0, 0, 0));
    // ERROR means that no region is set, so the whole client rectangle counts. The window has no
    // border, so region and client coordinates agree.
    if (GetWindowRgn(hwnd, rgn.get()) == ERROR) return true;
    return PtInRegion(rgn.get(), p.x, p.y) != 0;
  }

  // Returns null for a face that cannot be decoded, and remembers the failure. The pointer leads
  // into faces_ and holds until that face is written again.
  const core::Image* FaceImage(int i) {
    const core::ByteVec* data[] = {&props.faceNormal, &props.faceHover, &props.facePressed, &props.faceDisabled};
    Face& f = faces_[i];
    if (!f.decoded) {
      f.decoded = true;
      f.ok = DecodePicture(*data[i], f.image);
    }
    return f.ok ? &f.image : nullptr;
  }

  // Disabled wins over pressed, and pressed over hover; a press dragged off the button shows the
  // normal face. A missing face falls back to normal, which may itself be missing, so callers
  // still check for null.
  int CurrentFace() {
    int wanted = kNormal;
    if (!IsWindowEnabled(hwnd)) wanted = kDisabled;
    else if (pressed_ && over_) wanted = kPressed;
    else if (hover_ && over_) wanted = kHover;
    return FaceImage(wanted) ? wanted : kNormal;
  }

  void Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    const core::Image* img = FaceImage(CurrentFace());
    int w = img ? img->width : 0, h = img ? img->height : 0;
    if (img) DrawImage(dc, *img, 0, 0, w, h);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // The two strips do not overlap: a 60 by 30 face in a 100 by 40 button leaves x 60 to 100 at
    // full height, and x 0 to 60 from y 30 to 40. Without a face the right strip covers
    // everything.
    RECT right{w, 0, r.right, r.bottom}, below{0, h, w < r.right ? w : r.right, r.bottom};
    if (right.left < right.right) FillRect(dc, &right, black);
    if (below.top < below.bottom) FillRect(dc, &below, black);
  }

  // With a transparent colour the window region is the current face less the
  // pixels of exactly that colour; without one the whole button.
  void UpdateOutline() {
    if (!hwnd) return;
    int face = props.transparentColour == core::kColourButtonFace ? -1 : CurrentFace();
    if (face == outlineOf_) return;
    outlineOf_ = face;
    if (face < 0) {
      SetWindowRgn(hwnd, nullptr, TRUE);
      return;
    }
    const core::Image* img = FaceImage(face);
    // With a transparent colour but no usable face the region is empty, so nothing of the button
    // shows.
    HRGN rgn = img ? RegionFromImage(*img, props.transparentColour & 0xFFFFFF) : CreateRectRgn(0, 0, 0, 0);
    // After a successful call the system owns the region; it is deleted here only when the call
    // fails.
    if (rgn && !SetWindowRgn(hwnd, rgn, TRUE)) DeleteObject(rgn);
  }

  void Refresh() {
    if (!hwnd) return;
    UpdateOutline();
    // No erase is asked for, since Paint() fills what the face leaves free.
    InvalidateRect(hwnd, nullptr, FALSE);
  }

  Face faces_[4];
  bool pressed_ = false, hover_ = false, over_ = false;
  int outlineOf_ = -2;  // the face the outline was cut from; -1 none, -2 not yet
};

}  // namespace

std::unique_ptr<Control> MakePicBtn(const core::ControlDef& def) { return std::make_unique<PicBtnControl>(def); }

}  // namespace rtw
