// JPEG decoding through libjpeg's version-6 interface, with an error handler
// that returns to us instead of ending the process, and the image entries of
// ICO files.
#include "picture.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace core {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf back;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->back, 1);
}

// Nothing is printed. A premature end of the data is a failure, not the
// warning after which libjpeg would go on with a made-up end of image.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}

// A source over the whole picture in memory: asking for more data than there
// is means the picture was cut short.
void InitSource(j_decompress_ptr) {}
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}
void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  if (static_cast<unsigned long>(count) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}
void TermSource(j_decompress_ptr) {}

// Runs the decoder; every libjpeg failure comes back here through the jump.
// Holds no object with a destructor, since the jump would skip it.
bool Decode(Bytes data, jpeg_decompress_struct& cinfo, ErrorManager& err, jpeg_source_mgr& src,
            std::vector<uint32_t>& pixels, int& width, int& height) {
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);

  src.next_input_byte = data.data;
  src.bytes_in_buffer = static_cast<size_t>(data.size);
  src.init_source = InitSource;
  src.fill_input_buffer = FillInputBuffer;
  src.skip_input_data = SkipInputData;
  src.resync_to_restart = jpeg_resync_to_restart;
  src.term_source = TermSource;
  cinfo.src = &src;

  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) ERREXIT(&cinfo, JERR_INPUT_EMPTY);
  const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  if (!gray && cinfo.jpeg_color_space != JCS_YCbCr && cinfo.jpeg_color_space != JCS_RGB)
    ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);  // CMYK and YCCK are not shown
  const int64_t count = static_cast<int64_t>(cinfo.image_width) * cinfo.image_height;
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || count > kMaxPicturePixels)
    ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
  cinfo.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;

  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  const int components = cinfo.output_components;
  if (components != (gray ? 1 : 3)) ERREXIT(&cinfo, JERR_BAD_J_COLORSPACE);
  pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(w * components), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    const size_t y = cinfo.output_scanline;
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EOF);
    uint32_t* out = &pixels[y * static_cast<size_t>(w)];
    const JSAMPLE* in = row[0];
    for (int x = 0; x < w; ++x) {
      if (gray) {
        const uint32_t v = in[x];
        out[x] = v << 16 | v << 8 | v;
      } else {
        out[x] = uint32_t{in[3 * x]} << 16 | uint32_t{in[3 * x + 1]} << 8 | in[3 * x + 2];
      }
    }
  }
  jpeg_finish_decompress(&cinfo);  // reads on to the end of image
  jpeg_destroy_decompress(&cinfo);
  width = w;
  height = h;
  return true;
}

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Whether the bytes are an icon image that Windows can take: a PNG, or a DIB
// whose header, palette, colour bits and mask all fit in the bytes.
bool IsIconImage(const unsigned char* p, uint32_t size) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 33 && std::memcmp(p, kPng, 8) == 0) return std::memcmp(p + 12, "IHDR", 4) == 0;
  if (size < 40) return false;
  const uint32_t headerSize = U32(p);
  const auto w = static_cast<int32_t>(U32(p + 4)), h2 = static_cast<int32_t>(U32(p + 8));
  const uint16_t planes = U16(p + 12), bits = U16(p + 14);
  const uint32_t compression = U32(p + 16), coloursUsed = U32(p + 32);
  if (headerSize < 40 || headerSize > size || planes != 1 || compression != 0) return false;
  if (w <= 0 || w > 1024 || h2 <= 0 || h2 > 2048 || h2 % 2 != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const uint64_t h = static_cast<uint64_t>(h2) / 2;
  uint64_t palette = 0;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    palette = 4ull * (coloursUsed == 0 || coloursUsed > most ? most : coloursUsed);
  }
  const uint64_t colourStride = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
  const uint64_t maskStride = (static_cast<uint64_t>(w) + 31) / 32 * 4;
  return headerSize + palette + (colourStride + maskStride) * h <= size;
}

}  // namespace

bool DecodeJpeg(Bytes data, Image& out) {
  if (!data.data || data.size <= 0) return false;
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  jpeg_source_mgr src{};
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  try {
    if (!Decode(data, cinfo, err, src, pixels, width, height)) return false;
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  out.width = width;
  out.height = height;
  out.pixels = std::move(pixels);
  return true;
}

bool FindIconImage(Bytes ico, int wantedSize, Bytes& image, int& width, int& height) {
  if (!ico.data || ico.size < 6) return false;
  const unsigned char* p = ico.data;
  const auto size = static_cast<uint32_t>(ico.size);
  if (U16(p) != 0 || U16(p + 2) != 1) return false;  // reserved, type 1 = icon
  const uint16_t count = U16(p + 4);
  if (count == 0 || 6u + 16u * count > size) return false;

  int best = -1, bestDistance = 0, bestBits = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned char* e = p + 6 + 16 * i;
    const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    const uint16_t bits = U16(e + 6);
    const uint32_t bytes = U32(e + 8), offset = U32(e + 12);
    if (bytes == 0 || offset < 6u + 16u * count || offset > size || bytes > size - offset) continue;
    if (!IsIconImage(p + offset, bytes)) continue;
    const int distance = (w > wantedSize ? w - wantedSize : wantedSize - w) + (h > wantedSize ? h - wantedSize : wantedSize - h);
    if (best < 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
      best = i;
      bestDistance = distance;
      bestBits = bits;
    }
  }
  if (best < 0) return false;
  const unsigned char* e = p + 6 + 16 * best;
  image = {p + U32(e + 12), static_cast<int>(U32(e + 8))};
  width = e[0] ? e[0] : 256;
  height = e[1] ? e[1] : 256;
  return true;
}

}  // namespace core
