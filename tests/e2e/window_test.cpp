// The main window as a person meets it: where it opens, its size and
// outline, collapsing and coming back, dragging, Esc, and how it looks.
#include "player_test.h"

namespace e2e {
namespace {

using WindowTest = PlayerTest;

// The start position is worked out from the built size of 185 x 275, with integer division: on a
// 1024 x 768 screen it is 419, 246. The later change to 188 x 274 must leave the top left corner
// alone, so the same point is compared with the first position recorded and again with the present
// one.
TEST_F(WindowTest, OpensCentredThenTakesItsActivatedSize) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  POINT centred{(sw - 185) / 2, (sh - 275) / 2};
  EXPECT_EQ(player.firstTopLeft.x, centred.x);
  EXPECT_EQ(player.firstTopLeft.y, centred.y);
  // Every size seen on the way: the built 185 x 275, the 185 x 274 between
  // the two writes of the first activation, then 188 x 274.
  for (SIZE s : player.sizesSeen) {
    // Sizes are matched as whole pairs, so 188 x 275 would fail: the height has to change before
    // the width.
    bool known = (s.cx == 185 && s.cy == 275) || (s.cx == 185 && s.cy == 274) || (s.cx == 188 && s.cy == 274);
    EXPECT_TRUE(known) << "unexpected size " << s.cx << " x " << s.cy;
  }
  RECT r = WindowRect(main);
  EXPECT_EQ(r.left, centred.x);
  EXPECT_EQ(r.top, centred.y);
  EXPECT_TRUE(IsNormalSize()) << WindowSize(main).cx << " x " << WindowSize(main).cy;
}

TEST_F(WindowTest, HasNoTitleBarOrBorderAndTheOutlineOfItsPicture) {
  LONG style = GetWindowLongA(main, GWL_STYLE);
  // WS_CAPTION is made of WS_BORDER and WS_DLGFRAME, so a result of 0 rules out a thin border as
  // well as the title bar.
  EXPECT_EQ(style & WS_CAPTION, 0) << std::hex << style;
  EXPECT_EQ(style & WS_THICKFRAME, 0) << std::hex << style;
  RECT box{};
  // The region's box is not the window's size: at 188 x 274 it reaches past the right edge, while
  // rows 260 to 273 fall outside it.
  ASSERT_TRUE(RegionBox(main, &box)) << "the window has no region";
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 200);
  EXPECT_EQ(box.bottom, 260);
}

TEST_F(WindowTest, ShowsTheDefaultSkinAndYellowVolumeLabels) {
  Settle(300);
  COLORREF body = ScreenPixel(At(kBody));
  EXPECT_TRUE(Near(body, 9, 9, 9, 3)) << Describe(body);
  // Row 255 lies just inside the outline's box, which ends at 260, so the skin is checked near its
  // lower end too.
  COLORREF lower = ScreenPixel(At(100, 255));
  EXPECT_TRUE(Near(lower, 9, 9, 9, 3)) << "row 255: " << Describe(lower);
  for (const Place& label : {kVolumeDown, kVolumeUp}) {
    int yellow = CountPixels(ScreenRect(main, label.x, label.y, label.w, label.h), 255, 255, 0, 40);
    EXPECT_GE(yellow, 6) << "label at " << label.x << "," << label.y;
  }
}

TEST_F(WindowTest, RightPressOnTheBodyCollapsesUntilReactivated) {
  RECT before = WindowRect(main);
  RightClick(At(kBody));
  ASSERT_TRUE(WaitUntil([&] {
    SIZE s = WindowSize(main);
    return s.cx == 0 && s.cy == 0;
  })) << "still " << WindowSize(main).cx << " x " << WindowSize(main).cy;
  // Collapsing is a matter of size only: the window must still exist and count as visible while it
  // measures 0 x 0.
  EXPECT_TRUE(IsWindow(main));
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_TRUE(player.Running());

  // Activation elsewhere and back brings it back at the same place.
  ASSERT_TRUE(Foreground(Decoy()));
  // The decoy takes the foreground first because a window that is already active gets no new
  // activation when it is brought forward.
  ASSERT_TRUE(Foreground(main));
  ASSERT_TRUE(WaitUntil([&] { return IsNormalSize(); }))
      << WindowSize(main).cx << " x " << WindowSize(main).cy;
  RECT after = WindowRect(main);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
}

// A right press on a control, or on what lies outside the outline, leaves the
// window alone; the strips beside the menu button's face are window body.
struct RightPressCase {
  // Goes into the failure messages and, through PrintTo, into the parameter's printout.
  const char* what;
  int x, y;
  bool collapses;
};
// googletest finds this through the argument's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const RightPressCase& c, std::ostream* os) { *os << c.what; }

class RightPressTest : public PlayerTest, public testing::WithParamInterface<RightPressCase> {};

TEST_P(RightPressTest, CollapsesOnlyOnTheBody) {
  const RightPressCase& c = GetParam();
  RightClick(At(c.x, c.y));
  if (c.collapses) {
    EXPECT_TRUE(WaitUntil([&] { return WindowSize(main).cx == 0 && WindowSize(main).cy == 0; }))
        << c.what << ": " << WindowSize(main).cx << " x " << WindowSize(main).cy;
  } else {
    // Nothing happening cannot be waited for, so the window gets a fixed time to react wrongly
    // before its size is read.
    Settle(700);
    EXPECT_TRUE(IsNormalSize()) << c.what << ": " << WindowSize(main).cx << " x " << WindowSize(main).cy;
    EXPECT_EQ(FindPopupMenu(player.Pid()), nullptr) << c.what << " opened a menu";
  }
}

// The offsets mark the edge of the menu button's face: (13, 6) is on it, while (29, 6) and (13,
// 14) are already body. Row 267 is within the window's 274 rows but below the outline's 260. Cases
// are named by index because test names may not contain the spaces and apostrophes found in the
// descriptions.
INSTANTIATE_TEST_SUITE_P(
    Places, RightPressTest,
    testing::Values(RightPressCase{"body above the playlist", kBody.x, kBody.y, true},
                    RightPressCase{"body below the buttons", 100, 250, true},
                    RightPressCase{"strip right of the menu button's face", kMenuButton.x + 29, kMenuButton.y + 6,
                                   true},
                    RightPressCase{"strip below the menu button's face", kMenuButton.x + 13, kMenuButton.y + 14,
                                   true},
                    RightPressCase{"play button", kPlayButton.cx(), kPlayButton.cy(), false},
                    RightPressCase{"next button", kNextButton.cx(), kNextButton.cy(), false},
                    RightPressCase{"menu button", kMenuButton.x + 13, kMenuButton.y + 6, false},
                    RightPressCase{"volume label", kVolumeUp.cx(), kVolumeUp.cy(), false},
                    RightPressCase{"cover picture", 90, 90, false},
                    RightPressCase{"bottom rows outside the outline", 100, 267, false}),
    [](const testing::TestParamInfo<RightPressCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(WindowTest, LeftDragOnTheBodyMovesTheWindow) {
  RECT before = WindowRect(main);
  Drag(At(kBody), At(kBody.x + 60, kBody.y + 40));
  // Watching the left edge is enough to notice the move, since the drag has a horizontal part;
  // both distances are then compared exactly.
  ASSERT_TRUE(WaitUntil([&] { return WindowRect(main).left != before.left; }, 3000)) << "the window did not move";
  RECT after = WindowRect(main);
  EXPECT_EQ(after.left - before.left, 60);
  EXPECT_EQ(after.top - before.top, 40);
  EXPECT_TRUE(IsNormalSize());
}

TEST_F(WindowTest, LeftDragOnTheCoverMovesTheWindow) {
  RECT before = WindowRect(main);
  // From (90, 90) to (40, 120), so the window should go 50 to the left and 30 down.
  Drag(At(90, 90), At(90 - 50, 90 + 30));
  ASSERT_TRUE(WaitUntil([&] { return WindowRect(main).left != before.left; }, 3000)) << "the window did not move";
  RECT after = WindowRect(main);
  EXPECT_EQ(after.left - before.left, -50);
  EXPECT_EQ(after.top - before.top, 30);
  EXPECT_TRUE(IsWindowVisible(Cover())) << "a single press must not hide the cover";
}

TEST_F(WindowTest, LeftDragOnAButtonDoesNotMoveTheWindow) {
  RECT before = WindowRect(main);
  Drag(At(kNextButton), At(kNextButton.cx() + 40, kNextButton.cy() + 30));
  Settle(300);
  RECT after = WindowRect(main);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
}

TEST_F(WindowTest, EscEndsTheProgramWithCodeZero) {
  Key(VK_ESCAPE);
  // A start value other than 0 keeps the check below from passing if the exit code is never
  // written.
  DWORD code = 12345;
  ASSERT_TRUE(player.WaitExit(10000, &code)) << "still running after Esc";
  EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace e2e
