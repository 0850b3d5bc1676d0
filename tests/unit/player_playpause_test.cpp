// The play/pause control: which button is in front, the play state read
// at each click, and the pause button that never sticks.
#include "player_test_util.h"

namespace {
enum Front { kPlayFront, kPauseFront };

struct Case {
  const char* name;
  Front front;
  std::deque<int> reads;  // play state at each read, in order
  Lines calls;            // PlayMp3 / PauseMp3 / ResumeMp3 / visibility writes
};

void SetFront(fake::Runtime& rt, Front f) {
  rt.ints[{kPlayButton, kPropVisible}] = f == kPlayFront;
  rt.ints[{kPauseButton, kPropVisible}] = 1;
}
}  // namespace

TEST_F(PlayerTest, ClickDependsOnFrontButtonAndPlayState) {
  const Lines pause = {"PauseMp3", "Write 播放按钮 5 0", "Write 暂停按钮 5 1"};
  const Lines resume = {"ResumeMp3", "Write 播放按钮 5 1", "Write 暂停按钮 5 0"};
  const Lines toFront = {"Write 播放按钮 5 1", "Write 暂停按钮 5 0"};
  const Case cases[] = {
      {"nothing plays: the selection starts", kPlayFront, {0}, {"PlayMp3 1 F\\b"}},
      {"playing: pauses", kPlayFront, {1, 1}, pause},
      {"ended between the two reads: nothing", kPlayFront, {1, 0}, {}},
      {"paused while play in front: nothing", kPlayFront, {-1, -1}, {}},
      {"paused: resumes", kPauseFront, {-1}, resume},
      // Mended: with nothing paused, the pause button hands the click on.
      {"new track playing: pauses it", kPauseFront, {1, 1, 1}, {toFront[0], toFront[1], pause[0], pause[1], pause[2]}},
      {"nothing plays: plays the selection", kPauseFront, {0, 0}, {toFront[0], toFront[1], "PlayMp3 1 F\\b"}},
  };
  for (const Case& c : cases) {
    fake::Reset();
    g_playCount = 1;
    SetText(g_musicFolder, "F");
    SetList({"a", "b"}, 1);
    SetFront(rt(), c.front);
    rt().playState = c.reads.back();
    rt().scriptedStates = c.reads;
    if (c.front == kPlayFront)
      OnPlayButtonClick();
    else
      OnPauseButtonClick();
    EXPECT_EQ(Calls({"PlayMp3", "PauseMp3", "ResumeMp3", "Write 播放", "Write 暂停"}), c.calls) << c.name;
    EXPECT_TRUE(rt().scriptedStates.empty()) << c.name << ": reads left over";
    FreeGlobals();
    g_currentFile = g_musicFolder = nullptr;
  }
}

TEST_F(PlayerTest, ThreeClicksPauseResumePause) {
  g_playCount = 1;
  rt().playState = 1;
  SetFront(rt(), kPlayFront);
  auto click = [&] {
    if (rt().ints[{kPlayButton, kPropVisible}])
      OnPlayButtonClick();
    else
      OnPauseButtonClick();
  };
  click();
  EXPECT_EQ(rt().playState, -1);
  click();
  EXPECT_EQ(rt().playState, 1);
  click();
  EXPECT_EQ(rt().playState, -1);
  EXPECT_EQ((rt().ints[{kPlayButton, kPropVisible}]), 0);
  EXPECT_EQ((rt().ints[{kPauseButton, kPropVisible}]), 1);
}
