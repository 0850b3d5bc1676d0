// The outline of a picture: the union of its pixels that are not of the
// transparent colour, as rectangles built from row runs.
#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"

namespace core {

struct Rect {
  int left, top, right, bottom;  // right and bottom exclusive
  bool operator==(const Rect&) const = default;
};

// transparent: a colour 0x00BBGGRR; a pixel is transparent when its red,
// green and blue equal it exactly. Runs of equal rows are merged.
std::vector<Rect> OutlineRects(const Image& image, uint32_t transparentColour);

}  // namespace core
