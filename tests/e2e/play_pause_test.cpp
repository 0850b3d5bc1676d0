// The play/pause control: clicks at the one place where the two buttons lie,
// heard through the recorder and seen in which button is in front.
#include "player_test.h"

namespace e2e {
namespace {

class PlayPauseTest : public PlayerTest {
 protected:
  // Which button is in front: the play button visible means a click reaches it.
  bool PlayInFront() { return IsWindowVisible(PlayButton()) != FALSE; }
  bool PauseShown() { return IsWindowVisible(PauseButton()) != FALSE; }
  void ClickControl() { LeftClick(At(kPauseButton.x + 10, kPauseButton.y + 7)); }
};

TEST_F(PlayPauseTest, ClicksPauseResumeAndPauseAgain) {
  auto folder = MakeFolder("pause", 3, 12);
  ASSERT_EQ(folder->names.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NE(PlayButton(), nullptr);
  ASSERT_NE(PauseButton(), nullptr);
  EXPECT_TRUE(PlayInFront()) << "at start the play button is in front";
  ASSERT_NO_FATAL_FAILURE(LoadFolder(*folder));
  ASSERT_TRUE(recorder.WaitLevelAbove(kSound)) << "entry 0 is not heard";
  EXPECT_TRUE(PlayInFront()) << "starting a track swapped the buttons";

  // Click 1: pause.
  ClickControl();
  EXPECT_TRUE(WaitUntil([&] { return !PlayInFront() && PauseShown(); })) << "pause did not come to the front";
  EXPECT_TRUE(recorder.WaitLevelBelow(kSilence)) << "still heard while paused: " << recorder.Level(300);
  Settle(600);
  EXPECT_LT(recorder.Level(500), kSilence) << "sound came back by itself while paused";
  HWND list = List();
  EXPECT_EQ(ListSelection(list), 0) << "the timer moved on while paused";

  // Click 2: resume.
  ClickControl();
  EXPECT_TRUE(WaitUntil([&] { return PlayInFront() && !PauseShown(); })) << "play did not come back to the front";
  EXPECT_TRUE(recorder.WaitLevelAbove(kSound)) << "not heard after resuming";
  EXPECT_EQ(ListSelection(list), 0) << "resuming started another entry";

  // Click 3: pause again.
  ClickControl();
  EXPECT_TRUE(WaitUntil([&] { return !PlayInFront() && PauseShown(); }));
  EXPECT_TRUE(recorder.WaitLevelBelow(kSilence)) << "still heard after the third click";
}

TEST_F(PlayPauseTest, ClickWithNothingLoadedPlaysNothing) {
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ClickControl();
  Settle(800);
  EXPECT_LT(recorder.Level(600), kSilence);
  EXPECT_TRUE(PlayInFront()) << "the buttons swapped with nothing playing";
  EXPECT_TRUE(player.Running());
}

TEST_F(PlayPauseTest, ANewTrackStartedWhilePausedPausesWithOneClick) {
  auto folder = MakeFolder("newtrack", 3, 12);
  ASSERT_EQ(folder->names.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NO_FATAL_FAILURE(LoadFolder(*folder));
  ASSERT_TRUE(recorder.WaitLevelAbove(kSound));
  ClickControl();
  ASSERT_TRUE(WaitUntil([&] { return !PlayInFront(); })) << "no pause";
  ASSERT_TRUE(recorder.WaitLevelBelow(kSilence));

  // Another entry, by a double-click, with pause in front.
  HWND list = List();
  DoubleClick(ListEntryPoint(list, 1));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list) == 1; })) << "selection " << ListSelection(list);
  ASSERT_TRUE(recorder.WaitLevelAbove(kSound)) << "the new entry is not heard";

  // One click at the control pauses the new track.
  ClickControl();
  EXPECT_TRUE(recorder.WaitLevelBelow(kSilence)) << "one click did not pause the new track: " << recorder.Level(300);
  // And the next one resumes it.
  ClickControl();
  EXPECT_TRUE(recorder.WaitLevelAbove(kSound)) << "the next click did not resume it";
  EXPECT_EQ(ListSelection(list), 1);
}

}  // namespace
}  // namespace e2e
