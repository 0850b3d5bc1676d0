// Skins, the cover picture and the About box.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "player_test_util.h"

namespace {
// Checks the skin, cover and About handlers through the writes they log. For the skins, the bytes
// ReadAsset loads from the asset directory are compared with the picture the fake ends up holding.
// An asset that cannot be opened gives an empty vector, which fails against a picture that has
// bytes.
std::vector<unsigned char> ReadAsset(const char* name) {
  std::ifstream f(std::string(ASSET_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
}  // namespace

TEST_F(PlayerTest, EachSkinWritesExactlyItsConstant) {
  struct Case {
    void (*handler)();
    const Bytes* skin;
    const char* file;
  } cases[] = {
      {OnSkinDefault, &kSkinDefault, "background.jpg"},
      {OnSkinBlueYellow, &kSkinBlueYellow, "skin-blueyellow.jpg"},
      {OnSkinSkyBlue, &kSkinSkyBlue, "skin-skyblue.jpg"},
      {OnSkinGold, &kSkinGold, "skin-gold.jpg"},
      {OnSkinGreen, &kSkinGreen, "skin-green.jpg"},
      {OnSkinWhite, &kSkinWhite, "skin-white.jpg"},
  };
  std::set<const unsigned char*> seen;
  for (const Case& c : cases) {
    fake::Reset();
    c.handler();
    ASSERT_EQ(rt().log.size(), 1u) << c.file;
    char want[128];
    // The logged address must equal the constant's own, so a handler that passed a copy with the
    // same bytes would fail.
    std::snprintf(want, sizeof want, "WriteBytes  11 %p %d", static_cast<const void*>(c.skin->data),
                  c.skin->size);
    EXPECT_EQ(rt().log[0], want) << c.file;
    EXPECT_EQ(rt().background, ReadAsset(c.file)) << c.file;
    seen.insert(c.skin->data);
  }
  // Two handlers sharing one constant would leave only five addresses in the set.
  EXPECT_EQ(seen.size(), 6u);
}

TEST_F(PlayerTest, CoverHidesOnDoubleClickAndShowBackgroundBringsItBack) {
  OnCoverDoubleClick(1, 2, 0);
  OnShowBackgroundMenu();
  OnShowBackgroundMenu();
  // The second show writes 1 again: the handler does not look at whether the cover is already
  // visible.
  EXPECT_EQ(rt().log, (Lines{"Write 图片框1 5 0", "Write 图片框1 5 1", "Write 图片框1 5 1"}));
  EventArgs args{3, {1, 2, 0}};
  // No value in the result means the handler gives no answer to the event.
  EXPECT_FALSE(Handler<&OnCoverDoubleClick>(args).hasValue);
}

TEST_F(PlayerTest, AboutShowsOneLineWithCaptionAndOkOnly) {
  OnAboutMenu();
  EXPECT_EQ(rt().log, (Lines{std::string("ShowMessageBox ") + kAboutText + " 0 播放器说明："}));
  EXPECT_EQ(std::string(kAboutText).find('\n'), std::string::npos);
}
