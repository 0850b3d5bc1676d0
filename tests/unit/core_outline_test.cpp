// Outlines cut from small pictures: exact colour match, row runs, bands.
#include <gtest/gtest.h>

#include <cstring>

#include "core/outline.h"

namespace {

using core::Image;
using core::OutlineRects;
using core::Rect;

constexpr uint32_t kMagenta = 0xff00ff;       // 0x00BBGGRR
constexpr uint32_t kMagentaPixel = 0xff00ff;  // 0x00RRGGBB: the same for magenta
constexpr uint32_t kSkin = 0x090909;

// A picture from rows of '#' (opaque, kSkin) and '.' (magenta).
Image FromRows(std::initializer_list<const char*> rows) {
  Image image;
  image.height = static_cast<int>(rows.size());
  for (const char* row : rows) {
    image.width = static_cast<int>(std::strlen(row));
    for (const char* c = row; *c; ++c) image.pixels.push_back(*c == '#' ? kSkin : kMagentaPixel);
  }
  return image;
}

Image Flat(int w, int h, uint32_t pixel) {
  Image image;
  image.width = w;
  image.height = h;
  image.pixels.assign(static_cast<size_t>(w) * h, pixel);
  return image;
}

TEST(Outline, AllOpaqueIsOneRectangle) {
  EXPECT_EQ(OutlineRects(Flat(200, 260, kSkin), kMagenta), (std::vector<Rect>{{0, 0, 200, 260}}));
}

TEST(Outline, AllTransparentIsEmpty) { EXPECT_TRUE(OutlineRects(Flat(200, 260, kMagentaPixel), kMagenta).empty()); }

TEST(Outline, EmptyOrInconsistentImageIsEmpty) {
  EXPECT_TRUE(OutlineRects(Image{}, kMagenta).empty());
  Image shortOfPixels = Flat(4, 4, kSkin);
  shortOfPixels.pixels.resize(15);
  EXPECT_TRUE(OutlineRects(shortOfPixels, kMagenta).empty());
}

// A pixel one step away from the transparent colour in any channel stays.
TEST(Outline, OneStepOffTheColourIsKept) {
  for (uint32_t offPixel : {0xfe00ffu, 0xff01ffu, 0xff00feu}) {
    Image image = Flat(3, 1, kMagentaPixel);
    image.pixels[1] = offPixel;
    EXPECT_EQ(OutlineRects(image, kMagenta), (std::vector<Rect>{{1, 0, 2, 1}})) << std::hex << offPixel;
  }
}

// The colour is 0x00BBGGRR while pixels are 0x00RRGGBB: pure red as a colour
// (0x0000FF) is the pixel 0xFF0000, and the pixel 0x0000FF (blue) stays.
TEST(Outline, ColourByteOrderDiffersFromPixels) {
  Image image = Flat(2, 1, 0xFF0000);
  image.pixels[1] = 0x0000FF;
  EXPECT_EQ(OutlineRects(image, 0x0000FF), (std::vector<Rect>{{1, 0, 2, 1}}));
}

TEST(Outline, UnusedTopByteOfPixelsIsIgnored) {
  Image image = Flat(2, 1, 0xFF000000 | kMagentaPixel);
  EXPECT_TRUE(OutlineRects(image, kMagenta).empty());
}

struct ShapeCase {
  const char* what;
  Image image;
  std::vector<Rect> rects;
};

TEST(Outline, Shapes) {
  const ShapeCase cases[] = {
      {"a hole in the middle",
       FromRows({"#####", "##.##", "#####"}),
       {{0, 0, 5, 1}, {0, 1, 2, 2}, {3, 1, 5, 2}, {0, 2, 5, 3}}},
      {"two runs in one row", FromRows({"##..#"}), {{0, 0, 2, 1}, {4, 0, 5, 1}}},
      {"equal rows merge into one band",
       FromRows({".##.", ".##.", ".##.", "####"}),
       {{1, 0, 3, 3}, {0, 3, 4, 4}}},
      {"transparent rows between bands", FromRows({"##", "..", "..", "##"}), {{0, 0, 2, 1}, {0, 3, 2, 4}}},
      {"transparent first rows", FromRows({"...", "...", ".#."}), {{1, 2, 2, 3}}},
      {"bands of two runs", FromRows({"#.#", "#.#", "###"}), {{0, 0, 1, 2}, {2, 0, 3, 2}, {0, 2, 3, 3}}},
  };
  for (const ShapeCase& c : cases) EXPECT_EQ(OutlineRects(c.image, kMagenta), c.rects) << c.what;
}

}  // namespace
