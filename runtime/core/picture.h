// Picture decoding: JPEG through libjpeg (baseline and progressive) into
// 32-bit pixels, and the image entries of an ICO file.
#pragma once

#include <cstdint>
#include <vector>

#include "../runtime.h"

namespace core {

// Top-down rows; each pixel 0x00RRGGBB (the memory layout of a 32-bit DIB).
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Largest picture accepted, in pixels (4096 x 4096); bigger ones do not
// decode. A few hundred bytes of progressive JPEG can claim this many and
// still decode (to a flat picture), at the cost of a full-size decode.
constexpr int64_t kMaxPicturePixels = 16LL * 1024 * 1024;

// False (out untouched) for empty, truncated, corrupt or oversized data.
bool DecodeJpeg(Bytes data, Image& out);

// The entry of an ICO file nearest to the wanted size: its image bytes (a
// BITMAPINFOHEADER-based DIB or a PNG), as Windows' CreateIconFromResourceEx
// takes them. False for data that is no readable icon file.
bool FindIconImage(Bytes ico, int wantedSize, Bytes& image, int& width, int& height);

}  // namespace core
