// Scoped owners of GDI objects and device contexts: each releases what it
// holds when it goes out of scope, so no early return leaks a handle.
#pragma once

#include <windows.h>

#include <utility>

namespace rtw {

// Owns a GDI object (HFONT, HBITMAP, HBRUSH, HRGN ...) and deletes it.
template <typename T>
class ScopedGdiObj {
 public:
  ScopedGdiObj() = default;
  explicit ScopedGdiObj(T obj) : obj_(obj) {}
  ~ScopedGdiObj() { reset(); }
  ScopedGdiObj(const ScopedGdiObj&) = delete;
  ScopedGdiObj& operator=(const ScopedGdiObj&) = delete;
  ScopedGdiObj(ScopedGdiObj&& o) noexcept : obj_(std::exchange(o.obj_, nullptr)) {}
  ScopedGdiObj& operator=(ScopedGdiObj&& o) noexcept {
    if (this != &o) reset(std::exchange(o.obj_, nullptr));
    return *this;
  }

  T get() const { return obj_; }
  explicit operator bool() const { return obj_ != nullptr; }
  void reset(T obj = nullptr) {
    if (obj_) DeleteObject(obj_);
    obj_ = obj;
  }
  // Gives the object up, e.g. to SetWindowRgn, which takes it over.
  T release() { return std::exchange(obj_, nullptr); }

 private:
  T obj_ = nullptr;
};

// Selects an object into a DC and puts the previous one back.
class ScopedSelectObject {
 public:
  ScopedSelectObject(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
  ~ScopedSelectObject() {
    if (old_) SelectObject(dc_, old_);
  }
  ScopedSelectObject(const ScopedSelectObject&) = delete;
  ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// GetDC / ReleaseDC.
class ScopedGetDC {
 public:
  explicit ScopedGetDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~ScopedGetDC() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  ScopedGetDC(const ScopedGetDC&) = delete;
  ScopedGetDC& operator=(const ScopedGetDC&) = delete;
  operator HDC() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// BeginPaint / EndPaint.
class ScopedPaint {
 public:
  explicit ScopedPaint(HWND hwnd) : hwnd_(hwnd) { dc_ = BeginPaint(hwnd, &ps_); }
  ~ScopedPaint() { EndPaint(hwnd_, &ps_); }
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;
  operator HDC() const { return dc_; }
  const RECT& area() const { return ps_.rcPaint; }

 private:
  HWND hwnd_;
  HDC dc_;
  PAINTSTRUCT ps_{};
};

// A memory DC compatible with another one, deleted at the end.
class ScopedMemDC {
 public:
  explicit ScopedMemDC(HDC like) : dc_(CreateCompatibleDC(like)) {}
  ~ScopedMemDC() {
    if (dc_) DeleteDC(dc_);
  }
  ScopedMemDC(const ScopedMemDC&) = delete;
  ScopedMemDC& operator=(const ScopedMemDC&) = delete;
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace rtw
