// JPEG decoding through libjpeg: every input either decodes to a picture of
// consistent size within the pixel bound, or is refused with the output left
// as it was.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
  core::Image image;
  image.width = -7;  // a marker: a refused picture leaves it alone
  if (!core::DecodeJpeg(Bytes{data, static_cast<int>(size)}, image)) {
    if (image.width != -7 || image.height != 0 || !image.pixels.empty()) __builtin_trap();
    return 0;
  }
  if (image.width <= 0 || image.height <= 0) __builtin_trap();
  const uint64_t count = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
  if (count > static_cast<uint64_t>(core::kMaxPicturePixels) || image.pixels.size() != count) __builtin_trap();
  uint32_t any = 0;
  for (uint32_t p : image.pixels) any |= p;
  if (any & 0xFF000000u) __builtin_trap();  // pixels are 0x00RRGGBB
  return 0;
}
