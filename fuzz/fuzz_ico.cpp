// The ICO reader: for a few wanted sizes, the chosen entry must lie inside
// the file and be an image that Windows can take (a PNG signature with its
// IHDR, or a DIB whose header, palette, colour bits and mask fit the bytes).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/picture.h"

namespace {

uint32_t U32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void CheckImage(const uint8_t* file, size_t fileSize, const Bytes& image) {
  if (!image.data || image.size <= 0) __builtin_trap();
  if (image.data < file || image.data + image.size > file + fileSize) __builtin_trap();
  const unsigned char* p = image.data;
  const size_t n = static_cast<size_t>(image.size);
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 8 && std::memcmp(p, kPng, 8) == 0) {
    if (n < 33 || std::memcmp(p + 12, "IHDR", 4) != 0) __builtin_trap();
    return;
  }
  // A DIB: read every byte the header says is there; ASan catches a claim
  // that runs past the entry's bytes.
  if (n < 40) __builtin_trap();
  const uint32_t headerSize = U32(p);
  const auto w = static_cast<int32_t>(U32(p + 4)), h2 = static_cast<int32_t>(U32(p + 8));
  const unsigned bits = p[14] | p[15] << 8;
  const uint32_t used = U32(p + 32);
  if (w <= 0 || h2 <= 0 || h2 % 2 != 0) __builtin_trap();
  uint64_t palette = 0;
  if (bits <= 8) palette = 4ull * (used == 0 || used > (1u << bits) ? (1u << bits) : used);
  const uint64_t stride = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
  const uint64_t mask = (static_cast<uint64_t>(w) + 31) / 32 * 4;
  const uint64_t need = headerSize + palette + (stride + mask) * (static_cast<uint64_t>(h2) / 2);
  if (need > n) __builtin_trap();
  volatile unsigned char last = p[need - 1];
  (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
  const Bytes ico{data, static_cast<int>(size)};
  for (int wanted : {16, 32, 48, 256}) {
    Bytes image{};
    int width = -1, height = -1;
    if (!core::FindIconImage(ico, wanted, image, width, height)) continue;
    if (width < 1 || width > 256 || height < 1 || height > 256) __builtin_trap();
    CheckImage(data, size, image);
  }
  return 0;
}
