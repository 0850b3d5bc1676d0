// Skins from the 皮肤 submenu, the cover picture and the About box.
#include "player_test.h"

namespace e2e {
namespace {

// One skin with the colours expected at its top and bottom. They differ for blue-yellow, which
// goes from 0, 0, 126 to 127, 128, 0, and are equal for the others.
struct SkinCase {
  const char* name;
  int entry;  // in the 皮肤 submenu
  int r, g, b;  // the colour of the picture's top rows
  int br, bg, bb;  // and of its bottom rows
};
// GoogleTest finds this function through the namespace of SkinCase and uses it to show the
// parameter by name; otherwise it would print the struct's raw bytes.
void PrintTo(const SkinCase& c, std::ostream* os) { *os << c.name; }

class SkinTest : public PlayerTest, public testing::WithParamInterface<SkinCase> {};

TEST_P(SkinTest, ChangesTheBackgroundAndKeepsTheRest) {
  const SkinCase& c = GetParam();
  RECT box{};
  ASSERT_TRUE(RegionBox(main, &box));
  // Another skin first, so that every case sees a change.
  int other = c.entry == 3 ? 4 : 3;
  // Gold is entry 3 and is reached by way of 4; the other skins are reached by way of 3.
  ASSERT_TRUE(FileMenu(kSkins, other));
  Settle(300);
  ASSERT_TRUE(FileMenu(kSkins, c.entry));
  POINT p = At(100, 1);
  EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(p), c.r, c.g, c.b, 4); }, 5000))
      << c.name << ": " << Describe(ScreenPixel(p));
  // The picture fills the outline down to its last row, and below it the
  // window shows nothing of its own.
  COLORREF last = ScreenPixel(At(100, 258));
  EXPECT_TRUE(Near(last, c.br, c.bg, c.bb, 6)) << c.name << ", row 258: " << Describe(last);
  // Row 266 is still within the window's height of 274, so a skin colour there would mean that the
  // picture or the outline reaches too far down.
  COLORREF below = ScreenPixel(At(100, 266));
  EXPECT_FALSE(Near(below, c.br, c.bg, c.bb, 6)) << c.name << ", row 266 is drawn: " << Describe(below);
  for (const Place* label : {&kVolumeDown, &kVolumeUp}) {
    // The gold skin is not mistaken for the label's yellow: its 246, 233, 7 is 22 away from 255 in
    // green, beyond the tolerance of 12.
    int yellow = CountPixels(ScreenRect(main, label->x, label->y, label->w, label->h), 255, 255, 0, 12);
    EXPECT_GE(yellow, 6) << c.name << ": the label at " << label->x << "," << label->y << " is not yellow";
  }
  RECT after{};
  ASSERT_TRUE(RegionBox(main, &after));
  EXPECT_TRUE(EqualRect(&box, &after)) << "the outline changed with the skin";
  EXPECT_TRUE(IsNormalSize());
  EXPECT_TRUE(IsWindowVisible(Cover())) << "the cover went away with the skin";
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinTest,
                         testing::Values(SkinCase{"default", 0, 9, 9, 9, 9, 9, 9},
                                         SkinCase{"blue-yellow", 1, 0, 0, 126, 127, 128, 0},
                                         SkinCase{"sky blue", 2, 7, 202, 250, 7, 202, 250},
                                         SkinCase{"gold", 3, 246, 233, 7, 246, 233, 7},
                                         SkinCase{"green", 4, 57, 168, 30, 57, 168, 30},
                                         SkinCase{"white", 5, 252, 251, 247, 252, 251, 247}),
                         [](const testing::TestParamInfo<SkinCase>& info) {
                           std::string n;
                           // Test names may not hold spaces or hyphens, so "sky blue" becomes
                           // "skyblue" and "blue-yellow" becomes "blueyellow". The cast keeps
                           // isalnum defined for characters with a negative value.
                           for (const char* s = info.param.name; *s; ++s)
                             if (isalnum(static_cast<unsigned char>(*s))) n += *s;
                           return n;
                         });

using CoverTest = PlayerTest;

TEST_F(CoverTest, SkinChosenWhileHiddenShowsWhenShownAgain) {
  ASSERT_TRUE(FileMenu(kHideWindow));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
  // A hidden window has no menu button to click. The tray notification is posted straight to the
  // window, which receives it hidden or not.
  ASSERT_NE(OpenTrayMenu(), nullptr);
  ChooseMenuEntry(kSkins, 4);  // green
  Settle(300);
  EXPECT_FALSE(IsWindowVisible(main));
  // The first menu ended with the choice of the skin, so showing the window takes a second one.
  ASSERT_NE(OpenTrayMenu(), nullptr);
  ChooseMenuEntry(kShowWindow);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
  POINT p = At(kBody);
  EXPECT_TRUE(WaitUntil([&] { return Near(ScreenPixel(p), 57, 168, 30, 4); }, 5000)) << Describe(ScreenPixel(p));
}

TEST_F(CoverTest, DoubleClickHidesItAndShowBackgroundCoversTheListAgain) {
  HWND cover = Cover();
  HWND list = List();
  ASSERT_NE(cover, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(cover));
  EXPECT_EQ(VisibleChildAt(main, 90, 90), cover);

  DoubleClick(At(90, 90));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(cover); })) << "the double-click left the cover";
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(VisibleChildAt(main, 90, 90), list);

  // 显示背景, the one entry of the Edit menu.
  RightDown(At(90, 90));
  // The right button is still held here: the menu opens on the press, and the release follows
  // after the entry has been chosen.
  ASSERT_NE(WaitPopupMenu(player.Pid()), nullptr) << "no Edit menu";
  ChooseMenuEntry(0);
  RightUp(At(90, 90));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(cover) != FALSE; })) << "显示背景 did not show the cover";
  EXPECT_EQ(VisibleChildAt(main, 90, 90), cover);

  // Over the cover a right press opens no menu.
  RightClick(At(90, 90));
  // A menu would need a moment to appear, so its absence is checked after a pause and not straight
  // after the click.
  Settle(700);
  EXPECT_EQ(FindPopupMenu(player.Pid()), nullptr);
  EXPECT_TRUE(IsNormalSize());
}

TEST_F(CoverTest, AboutBoxOpensAndOkClosesIt) {
  ASSERT_TRUE(FileMenu(kAbout));
  HWND box = nullptr;
  // The lambda stores the window it finds in box for the steps below. "#32770" is the system's
  // class for dialog boxes; the caption tells this one from others, and an empty result leaves box
  // null so that the wait goes on.
  ASSERT_TRUE(WaitUntil([&] {
    auto w = TopLevelWindows(player.Pid(), [](HWND h) {
      return IsWindowVisible(h) && ClassName(h) == "#32770" && WindowText(h) == "播放器说明：";
    });
    box = w.empty() ? nullptr : w.front();
    return box != nullptr;
  })) << "no box captioned 播放器说明：";
  EXPECT_FALSE(IsWindowEnabled(main)) << "the main window takes input under the About box";
  // The same message that the OK button sends its dialog when clicked. It is posted, so the test
  // does not wait inside the call while the dialog closes.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "OK did not close the box";
  // The main window was disabled for as long as the box was up, and it must take input again
  // afterwards.
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
  Settle(300);
  EXPECT_TRUE(player.Running());
  EXPECT_TRUE(IsWindowVisible(main));
}

}  // namespace
}  // namespace e2e
