// The outline of a picture as y-x banded rectangles: each row is cut into
// runs of opaque pixels, and consecutive rows with the same runs share one
// band, so a fully opaque picture is a single rectangle.
#include "outline.h"

namespace core {
namespace {

struct Run {
  int left, right;
  bool operator==(const Run&) const = default;
};

void EmitBand(const std::vector<Run>& runs, int top, int bottom, std::vector<Rect>& out) {
  for (const Run& r : runs) out.push_back({r.left, top, r.right, bottom});
}

}  // namespace

std::vector<Rect> OutlineRects(const Image& image, uint32_t transparentColour) {
  std::vector<Rect> rects;
  const int w = image.width, h = image.height;
  if (w <= 0 || h <= 0 || image.pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) return rects;

  // The colour is 0x00BBGGRR, the pixels 0x00RRGGBB.
  const uint32_t red = transparentColour & 0xFF, green = (transparentColour >> 8) & 0xFF,
                 blue = (transparentColour >> 16) & 0xFF;
  const uint32_t transparentPixel = red << 16 | green << 8 | blue;

  std::vector<Run> band, row;
  int bandTop = 0;
  for (int y = 0; y < h; ++y) {
    row.clear();
    const uint32_t* p = &image.pixels[static_cast<size_t>(y) * w];
    for (int x = 0; x < w;) {
      if ((p[x] & 0xFFFFFF) == transparentPixel) {
        ++x;
        continue;
      }
      const int left = x;
      while (x < w && (p[x] & 0xFFFFFF) != transparentPixel) ++x;
      row.push_back({left, x});
    }
    if (y > 0 && row == band) continue;
    EmitBand(band, bandTop, y, rects);
    band.swap(row);
    bandTop = y;
  }
  EmitBand(band, bandTop, h, rects);
  return rects;
}

}  // namespace core
