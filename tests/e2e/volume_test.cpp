// The "+" and "-" labels: their colour while pressed, and the level of what
// the player plays as the master volume steps down, mutes and comes back.
#include <cstdio>

#include "player_test.h"

namespace e2e {
namespace {

using VolumeTest = PlayerTest;

// Pixels of the pressed colour RGB(0, 136, 255) and of yellow in a label.
int BluePixels(HWND main, const Place& p) { return CountPixels(ScreenRect(main, p.x, p.y, p.w, p.h), 0, 136, 255, 40); }
int YellowPixels(HWND main, const Place& p) {
  return CountPixels(ScreenRect(main, p.x, p.y, p.w, p.h), 255, 255, 0, 40);
}

class LabelColourTest : public PlayerTest, public testing::WithParamInterface<const Place*> {};

TEST_P(LabelColourTest, BlueWhilePressedYellowAfterRelease) {
  const Place& label = *GetParam();
  Settle(200);
  ASSERT_GE(YellowPixels(main, label), 6) << "the label is not yellow at start";
  EXPECT_EQ(BluePixels(main, label), 0);
  POINT p = At(label);
  LeftDown(p);
  EXPECT_TRUE(WaitUntil([&] { return BluePixels(main, label) >= 6; }, 3000))
      << "not blue while pressed: " << BluePixels(main, label) << " blue pixels";
  EXPECT_LT(YellowPixels(main, label), 3);
  LeftUp(p);
  EXPECT_TRUE(WaitUntil([&] { return YellowPixels(main, label) >= 6; }, 3000)) << "not yellow after release";
  EXPECT_EQ(BluePixels(main, label), 0);
  // A press on a label drags nothing.
  EXPECT_TRUE(IsNormalSize());

  // Released elsewhere, the label stays blue until a release over it.
  Settle(700);  // so that the next press is no double-click
  LeftDown(p);
  ASSERT_TRUE(WaitUntil([&] { return BluePixels(main, label) >= 6; }, 3000));
  LeftUp(At(kBody));
  Settle(400);
  EXPECT_GE(BluePixels(main, label), 6) << "a release outside turned the label back";
  Settle(400);  // not a double-click
  LeftClick(p);
  EXPECT_TRUE(WaitUntil([&] { return YellowPixels(main, label) >= 6 && BluePixels(main, label) == 0; }, 3000));
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelColourTest, testing::Values(&kVolumeUp, &kVolumeDown),
                         [](const testing::TestParamInfo<const Place*>& info) {
                           return std::string(info.param == &kVolumeUp ? "Up" : "Down");
                         });

TEST_F(VolumeTest, LevelFollowsTheStepsMuteAndUnmute) {
  auto folder = MakeFolder("volume", 3, 12);
  ASSERT_EQ(folder->names.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NO_FATAL_FAILURE(LoadFolder(*folder));
  ASSERT_TRUE(recorder.WaitLevelAbove(kSound)) << "nothing is heard";
  Settle(800);
  double full = recorder.Level(500);
  ASSERT_GT(full, kSound);

  // A press, then the level once the new volume has come through.
  auto press = [&](const Place& label) {
    POINT p = At(label);
    LeftClick(p);
    Settle(900);
    return recorder.Level(400);
  };

  // From full volume each "-" is 10000 lower: 55535 ... 5535.
  double previous = full;
  for (int step = 1; step <= 6; ++step) {
    double level = press(kVolumeDown);
    double expected = full * (65535.0 - 10000.0 * step) / 65535.0;
    EXPECT_NEAR(level, expected, expected * 0.15 + 30) << "after " << step << " presses of -";
    EXPECT_LT(level, previous) << "press " << step << " of - did not lower the level";
    std::printf("level after %d x -: %.0f (expected %.0f of full %.0f)\n", step, level, expected, full);
    previous = level;
  }
  // The seventh mutes.
  double muted = press(kVolumeDown);
  EXPECT_LT(muted, kSilence) << "the seventh - did not mute";
  // One "+" unmutes and sets 15535.
  double back = press(kVolumeUp);
  double expected = full * 15535.0 / 65535.0;
  EXPECT_NEAR(back, expected, expected * 0.15) << "one + after muting";
  std::printf("muted: %.0f, after +: %.0f (expected %.0f)\n", muted, back, expected);

  // A double-click on "+" is one step: 25535, not 35535.
  DoubleClick(At(kVolumeUp));
  Settle(900);
  double once = recorder.Level(400);
  double oneStep = full * 25535.0 / 65535.0;
  EXPECT_NEAR(once, oneStep, oneStep * 0.15) << "a double-click on + (two steps would give " << full * 35535.0 / 65535.0
                                             << ")";
}

}  // namespace
}  // namespace e2e
