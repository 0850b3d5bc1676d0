// JPEG decoding and ICO entry lookup on small fixtures and damaged data.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/picture.h"

namespace {

using core::DecodeJpeg;
using core::FindIconImage;
using core::Image;
using ByteVec = std::vector<unsigned char>;

// Gives DecodeJpeg and FindIconImage good, damaged and made-up input and checks both what they
// return and what they refuse. JPEG data comes largely from files, and decoded pixels are compared
// as 0x00RRGGBB within a tolerance. Icon files are mainly built in memory: DibImage() makes one
// image, IconFile() puts several behind a directory, and Put16() and Put32() then overwrite single
// fields to break them. View() only lends a vector's bytes, so the vector must outlive the view
// and any icon image found through it.
ByteVec ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return ByteVec(std::istreambuf_iterator<char>(in), {});
}
ByteVec Fixture(const char* name) { return ReadFile(std::string(FIXTURE_DIR) + "/pictures/" + name); }
Bytes View(const ByteVec& v) { return {v.data(), static_cast<int>(v.size())}; }

// Channel by channel within a tolerance: JPEG is lossy.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 10) {
  for (int shift : {16, 8, 0}) {
    const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    // The top byte must be zero, with no tolerance. For an expected red of 0xDC (220), 210 to 230
    // passes.
    if (std::abs(a - e) > tolerance || (actual >> 24) != 0)
      return ::testing::AssertionFailure() << std::hex << "pixel 0x" << actual << ", expected about 0x" << expected;
  }
  return ::testing::AssertionSuccess();
}

// quadrants-*.jpg: 16 x 16, top-left red, top-right green, bottom-left blue,
// bottom-right white (8 x 8 each).
TEST(DecodeJpeg, BaselineAndProgressive) {
  for (const char* name : {"quadrants-baseline.jpg", "quadrants-progressive.jpg"}) {
    Image image;
    // The vector from Fixture() is a temporary that lives until the call is done, so the view of
    // it must not be kept.
    ASSERT_TRUE(DecodeJpeg(View(Fixture(name)), image)) << name;
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    ASSERT_EQ(image.pixels.size(), 256u);
    // 3 and 12 lie well inside the ranges 0 to 7 and 8 to 15, away from the seams where lossy
    // colours bleed into each other.
    EXPECT_TRUE(Near(image.at(3, 3), 0xDC1E14)) << name;    // RGB(220, 30, 20)
    EXPECT_TRUE(Near(image.at(12, 3), 0x14C828)) << name;   // RGB(20, 200, 40)
    EXPECT_TRUE(Near(image.at(3, 12), 0x1E28D2)) << name;   // RGB(30, 40, 210)
    EXPECT_TRUE(Near(image.at(12, 12), 0xFAFAFA)) << name;  // RGB(250, 250, 250)
  }
}

TEST(DecodeJpeg, GrayscaleIsReplicated) {
  Image image;
  ASSERT_TRUE(DecodeJpeg(View(Fixture("gray.jpg")), image));
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(image.height, 8);
  for (uint32_t p : image.pixels) {
    // The three channels must be exactly equal here; the tolerance applies only to the brightness
    // checked below.
    EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
    EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
  }
  EXPECT_TRUE(Near(image.at(3, 3), 0x1E1E1E));
  EXPECT_TRUE(Near(image.at(12, 3), 0xC8C8C8));
}

TEST(DecodeJpeg, ShippedPicturesDecodeAtTheirSizes) {
  struct Case {
    const char* name;
    int width, height;
  } const cases[] = {{"background.jpg", 200, 260}, {"cover.jpg", 705, 497}, {"play-normal.jpg", 30, 30},
                     {"next-normal.jpg", 25, 12},  {"next-pressed.jpg", 26, 13}, {"menu-normal.jpg", 26, 13}};
  for (const Case& c : cases) {
    Image image;
    ASSERT_TRUE(DecodeJpeg(View(ReadFile(std::string(ASSET_DIR) + "/" + c.name)), image)) << c.name;
    EXPECT_EQ(image.width, c.width) << c.name;
    EXPECT_EQ(image.height, c.height) << c.name;
  }
}

// Every failure leaves the output as it was.
void ExpectRefused(const ByteVec& data, const std::string& what) {
  Image image;
  // Marker values that a decoder writing its output before it is sure of success would overwrite.
  image.width = 7;
  image.pixels = {42};
  EXPECT_FALSE(DecodeJpeg(View(data), image)) << what;
  EXPECT_EQ(image.width, 7) << what;
  EXPECT_EQ(image.pixels, std::vector<uint32_t>{42}) << what;
}

TEST(DecodeJpeg, DamagedDataIsRefused) {
  const ByteVec baseline = Fixture("quadrants-baseline.jpg");
  const ByteVec progressive = Fixture("quadrants-progressive.jpg");
  ExpectRefused({}, "empty");
  // A null pointer with a size of 100, so a check of the size alone would not catch it. The
  // temporary Image only serves to bind the reference.
  EXPECT_FALSE(DecodeJpeg(Bytes{nullptr, 100}, *std::make_unique<Image>()));
  ExpectRefused({0xFF, 0xD8}, "only the start marker");
  ExpectRefused(Fixture("huge-header.jpg"), "a frame header claiming 60000 x 60000");
  // A progressive picture whose frame header claims 8192 x 8192: its one
  // scan would be spread over 64 Mpixel (seconds and 600 MB of work).
  ByteVec claim = progressive;
  // Finds the progressive frame header, FF C2. After the marker come two length bytes and one for
  // precision, so height is at i + 5 and width at i + 7, high byte first: 0x20 0x00 is 8192.
  for (size_t i = 0; i + 8 < claim.size(); ++i)
    if (claim[i] == 0xFF && claim[i + 1] == 0xC2) {
      claim[i + 5] = 0x20, claim[i + 6] = 0x00, claim[i + 7] = 0x20, claim[i + 8] = 0x00;
      break;
    }
  ExpectRefused(claim, "a progressive frame header claiming 8192 x 8192");
  ExpectRefused(Fixture("cmyk.jpg"), "CMYK");

  // The fixed seed gives the same noise on each run.
  std::mt19937 random(1234);
  ByteVec noise(4000);
  for (auto& b : noise) b = static_cast<unsigned char>(random());
  ExpectRefused(noise, "random bytes");
  noise[0] = 0xFF, noise[1] = 0xD8;
  ExpectRefused(noise, "random bytes after a start marker");

  // Cut anywhere, even just before the end-of-image marker, is refused.
  for (const ByteVec* full : {&baseline, &progressive}) {
    // The last cut drops just the two bytes of the end marker: the picture data is all there, yet
    // the file must be refused.
    for (size_t keep : {size_t{20}, full->size() / 2, full->size() - 10, full->size() - 2}) {
      ExpectRefused(ByteVec(full->begin(), full->begin() + static_cast<long>(keep)),
                    "cut to " + std::to_string(keep) + " of " + std::to_string(full->size()) + " bytes");
    }
  }
}

// ---- ICO ------------------------------------------------------------------

void Put16(ByteVec& v, size_t at, uint16_t x) {
  v[at] = x & 0xFF;
  v[at + 1] = x >> 8;
}
void Put32(ByteVec& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
}

// A 32-bit DIB icon image: header, colour rows and AND mask.
ByteVec DibImage(int size) {
  // The mask has one bit per pixel, with rows padded to 4 bytes. Size 16 gives 1024 colour bytes
  // and 16 x 4 = 64 mask bytes; size 48 needs 8 bytes per mask row.
  const size_t colour = static_cast<size_t>(size) * size * 4, mask = static_cast<size_t>((size + 31) / 32 * 4) * size;
  ByteVec v(40 + colour + mask, 0);
  Put32(v, 0, 40);
  Put32(v, 4, size);
  // The height in an icon's bitmap header covers the colour rows and the mask together, hence
  // twice the size.
  Put32(v, 8, size * 2);
  Put16(v, 12, 1);
  Put16(v, 14, 32);
  return v;
}

// An icon file holding one 32-bit image per given size.
ByteVec IconFile(std::initializer_list<int> sizes) {
  // A 6-byte header and 16 bytes per entry are laid out first, so images can be appended behind
  // them. Three sizes put the first image at 54.
  ByteVec file(6 + 16 * sizes.size(), 0);
  Put16(file, 2, 1);
  Put16(file, 4, static_cast<uint16_t>(sizes.size()));
  size_t entry = 6;
  for (int size : sizes) {
    const ByteVec image = DibImage(size);
    // Width and height are one byte each, so sizes must stay below 256.
    file[entry] = file[entry + 1] = static_cast<unsigned char>(size);
    Put16(file, entry + 4, 1);
    Put16(file, entry + 6, 32);
    Put32(file, entry + 8, static_cast<uint32_t>(image.size()));
    // Must come before the insert, while file.size() is still the place where this image will
    // start. For sizes 16 and 32 the offsets are 38 and 38 + 1128 = 1166.
    Put32(file, entry + 12, static_cast<uint32_t>(file.size()));
    file.insert(file.end(), image.begin(), image.end());
    entry += 16;
  }
  return file;
}

TEST(FindIconImage, PicksTheEntryNearestTheWantedSize) {
  const ByteVec file = IconFile({16, 32, 48});
  // 20 is 4 away from 16 and 12 from 32, so it gets 16; sizes beyond either end get the nearest
  // one, as 256 gets 48. No case is equally far from two entries, so ties are not pinned down.
  struct Case {
    int wanted, size;
  } const cases[] = {{32, 32}, {16, 16}, {20, 16}, {30, 32}, {47, 48}, {256, 48}, {0, 16}};
  for (const Case& c : cases) {
    Bytes image;
    int w = 0, h = 0;
    ASSERT_TRUE(FindIconImage(View(file), c.wanted, image, w, h)) << c.wanted;
    EXPECT_EQ(w, c.size) << c.wanted;
    EXPECT_EQ(h, c.size) << c.wanted;
    const ByteVec expected = DibImage(c.size);
    ASSERT_EQ(image.size, static_cast<int>(expected.size())) << c.wanted;
    EXPECT_EQ(std::memcmp(image.data, expected.data(), expected.size()), 0) << c.wanted;
    // The result points into the file's own bytes and is not a copy, so it is valid only as long
    // as the file is.
    EXPECT_GE(image.data, file.data());
    EXPECT_LE(image.data + image.size, file.data() + file.size());
  }
}

TEST(FindIconImage, ShippedIcon) {
  const ByteVec file = ReadFile(std::string(ASSET_DIR) + "/icon.ico");
  Bytes image;
  int w = 0, h = 0;
  ASSERT_TRUE(FindIconImage(View(file), 32, image, w, h));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  // Header, colour rows and mask: 40 + 4096 + 128 = 4264 bytes.
  EXPECT_EQ(image.size, 40 + 32 * 32 * 4 + 32 * 4);
}

TEST(FindIconImage, GarbageIsRefused) {
  // With a single entry the image starts at 6 + 16 = 22, so offsets from 22 on in the cases below
  // change its bitmap header and smaller ones the directory.
  const ByteVec good = IconFile({32});
  struct Case {
    const char* what;
    std::function<void(ByteVec&)> damage;
  } const cases[] = {
      {"empty", [](ByteVec& v) { v.clear(); }},
      {"header only", [](ByteVec& v) { v.resize(6); }},
      {"directory cut short", [](ByteVec& v) { v.resize(12); }},
      {"image cut short", [](ByteVec& v) { v.resize(v.size() - 1); }},
      {"not an icon (cursor type)", [](ByteVec& v) { Put16(v, 2, 2); }},
      {"reserved field set", [](ByteVec& v) { Put16(v, 0, 1); }},
      {"no entries", [](ByteVec& v) { Put16(v, 4, 0); }},
      {"more entries than the file holds", [](ByteVec& v) { Put16(v, 4, 500); }},
      {"offset past the end", [](ByteVec& v) { Put32(v, 6 + 12, static_cast<uint32_t>(v.size()) + 1); }},
      {"offset into the directory", [](ByteVec& v) { Put32(v, 6 + 12, 2); }},
      {"offset and size overflowing", [](ByteVec& v) { Put32(v, 6 + 12, 0xFFFFFFF0u); }},
      {"size larger than the file", [](ByteVec& v) { Put32(v, 6 + 8, 0xFFFFFFFFu); }},
      {"zero size", [](ByteVec& v) { Put32(v, 6 + 8, 0); }},
      {"image header size 0", [](ByteVec& v) { Put32(v, 22, 0); }},
      {"image claims 1000 x 1000 pixels", [](ByteVec& v) { Put32(v, 22 + 4, 1000), Put32(v, 22 + 8, 2000); }},
      {"odd bit count", [](ByteVec& v) { Put16(v, 22 + 14, 7); }},
      {"compressed bitmap", [](ByteVec& v) { Put32(v, 22 + 16, 1); }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so exactly one thing is wrong at a time.
    ByteVec v = good;
    c.damage(v);
    Bytes image{nullptr, 0};
    int w = -1, h = -1;
    EXPECT_FALSE(FindIconImage(View(v), 32, image, w, h)) << c.what;
  }
  Bytes image;
  int w, h;
  EXPECT_FALSE(FindIconImage(Bytes{nullptr, 4000}, 32, image, w, h));
}

TEST(FindIconImage, DamagedEntriesAreSkipped) {
  ByteVec file = IconFile({16, 32});
  // Past the header and the first entry, 12 bytes into the second, is its offset field. The exact
  // match for 32 is thus unusable, and the search must fall back to the 16 entry instead of
  // failing.
  Put32(file, 6 + 16 + 12, 0xFFFFFF00u);  // the 32 x 32 entry points nowhere
  Bytes image;
  int w = 0, h = 0;
  ASSERT_TRUE(FindIconImage(View(file), 32, image, w, h));
  EXPECT_EQ(w, 16);
}

}  // namespace
