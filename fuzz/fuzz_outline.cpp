// The outline builder on small images made from the input:
//   byte 0, 1    width - 1, height - 1 (each taken modulo 64)
//   byte 2..4    the transparent colour's red, green, blue
//   byte 5       flags: 1 the top byte of pixels carries junk,
//                       2 the pixel buffer is one pixel short
//   byte 6..14   three more colours (red, green, blue each)
//   then         one byte a pixel, row by row; its low two bits pick the
//                transparent colour (0) or one of the three, the rest is
//                the junk of flag 1; missing bytes are 0
// The rectangles must lie in the image, not overlap, cover exactly the
// pixels that are not of the transparent colour, come in y-x bands (sorted,
// each band's rectangles sharing top and bottom) and no two touching bands
// may have the same runs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/outline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto byte = [&](size_t i) -> uint32_t { return i < size ? data[i] : 0; };
  const int w = 1 + static_cast<int>(byte(0) % 64), h = 1 + static_cast<int>(byte(1) % 64);
  const uint32_t tr = byte(2), tg = byte(3), tb = byte(4), flags = byte(5);
  uint32_t palette[4] = {tr << 16 | tg << 8 | tb};
  for (int i = 0; i < 3; ++i) palette[i + 1] = byte(6 + 3 * i) << 16 | byte(7 + 3 * i) << 8 | byte(8 + 3 * i);
  const uint32_t colour = tb << 16 | tg << 8 | tr;  // 0x00BBGGRR

  core::Image image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint32_t b = byte(15 + i);
    image.pixels[i] = palette[b & 3] | ((flags & 1) ? (b >> 2) << 26 : 0);
  }
  if (flags & 2) image.pixels.pop_back();

  const std::vector<core::Rect> rects = core::OutlineRects(image, colour | (flags & 4 ? 0xFF000000u : 0));
  if (flags & 2) {
    if (!rects.empty()) __builtin_trap();  // an inconsistent image has no outline
    return 0;
  }

  std::vector<int> cover(static_cast<size_t>(w) * h, 0);
  for (size_t i = 0; i < rects.size(); ++i) {
    const core::Rect& r = rects[i];
    if (r.left < 0 || r.top < 0 || r.right > w || r.bottom > h || r.left >= r.right || r.top >= r.bottom)
      __builtin_trap();
    if (i > 0) {
      const core::Rect& p = rects[i - 1];
      const bool sameBand = p.top == r.top;
      if (sameBand ? (p.bottom != r.bottom || p.right >= r.left) : p.bottom > r.top) __builtin_trap();
    }
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (++cover[static_cast<size_t>(y) * w + x] > 1) __builtin_trap();  // overlap
  }
  for (size_t i = 0; i < cover.size(); ++i) {
    const bool opaque = (image.pixels[i] & 0xFFFFFF) != palette[0];
    if (cover[i] != (opaque ? 1 : 0)) __builtin_trap();
  }

  // Touching bands with the same runs should have been one band.
  size_t start = 0;
  std::vector<std::pair<int, int>> previousRuns;
  int previousBottom = -1;
  while (start < rects.size()) {
    size_t end = start;
    std::vector<std::pair<int, int>> runs;
    while (end < rects.size() && rects[end].top == rects[start].top) {
      runs.emplace_back(rects[end].left, rects[end].right);
      ++end;
    }
    if (rects[start].top == previousBottom && runs == previousRuns) __builtin_trap();
    previousRuns = std::move(runs);
    previousBottom = rects[start].bottom;
    start = end;
  }
  return 0;
}
