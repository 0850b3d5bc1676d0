// Shared by the window and control tests: a main window built from the
// embedded template for each test, message pumping, pixels, small JPEGs.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>

#include "runtime/core/picture.h"
#include "runtime/runtime.h"
#include "runtime/win32/internal.h"
#include "test_handlers.h"

namespace test {

// Dispatches the thread's messages for about ms milliseconds.
inline void Pump(int ms = 0) {
  DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (ms > 0) Sleep(5);
  } while (static_cast<int>(end - GetTickCount()) > 0);
}

inline LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

inline int ReadInt(const char* element, int property) { return ReadUnitProperty(element, property).number; }

// The window's rectangle on the screen.
inline RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// Colours of a window's client area as drawn on the screen, 0x00BBGGRR.
inline std::vector<COLORREF> ClientPixels(HWND hwnd) {
  std::vector<COLORREF> px;
  RECT r;
  GetClientRect(hwnd, &r);
  HDC dc = GetDC(hwnd);
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) px.push_back(GetPixel(dc, x, y));
  ReleaseDC(hwnd, dc);
  return px;
}

inline int CountColour(const std::vector<COLORREF>& px, COLORREF c) {
  int n = 0;
  for (COLORREF p : px) n += p == c;
  return n;
}

// A baseline JPEG of w x h pixels, quality 100 without chroma subsampling:
// 8 x 8 blocks of one flat colour decode to exactly that colour.
inline std::vector<unsigned char> EncodeJpeg(int w, int h, const std::function<COLORREF(int x, int y)>& colourAt) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  for (int i = 0; i < 3; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < w; ++x) {
      COLORREF c = colourAt(x, y);
      row[x * 3] = GetRValue(c);
      row[x * 3 + 1] = GetGValue(c);
      row[x * 3 + 2] = GetBValue(c);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<unsigned char> bytes(out, out + size);
  jpeg_destroy_compress(&cinfo);
  free(out);
  return bytes;
}

// The colour that a JPEG decodes to at (x, y), 0x00BBGGRR as GetPixel gives it.
inline COLORREF DecodedColour(const std::vector<unsigned char>& jpeg, int x, int y) {
  core::Image img;
  if (!core::DecodeJpeg(Bytes{jpeg.data(), static_cast<int>(jpeg.size())}, img)) return CLR_INVALID;
  uint32_t p = img.at(x, y);  // 0x00RRGGBB
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

inline Bytes AsBytes(const std::vector<unsigned char>& v) { return Bytes{v.data(), static_cast<int>(v.size())}; }

// Builds the main window from the embedded template for each test and
// destroys it afterwards; handler calls and hooks start empty.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearHandlerHooks();
    ClearHandlerCalls();
    ASSERT_EQ(rtw::MainWindow(), nullptr) << "an earlier test left the main window behind";
    LoadStartWindow("");
    main_ = rtw::MainWindow();
    ASSERT_NE(main_, nullptr);
    Pump(100);
  }
  void TearDown() override {
    ClearHandlerHooks();
    if (HWND w = rtw::MainWindow()) DestroyWindow(w);
    Pump(20);
    ClearHandlerCalls();
  }
  HWND Control(const char* name) const { return rtw::ControlWindow(name); }

  HWND main_ = nullptr;
};

}  // namespace test
