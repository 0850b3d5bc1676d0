// The volume labels: the values read and written, mute, and the colours.
#include "player_test_util.h"

namespace {
// Checks the volume labels against the fake mixer. A press colours its label, reads the volume and
// writes one new pair; up clears mute first, while down sets mute once the left level is 5535 or
// less. The left channel decides: otherwise both channels are written as left plus or minus 10000,
// so a read of 30000 and 50000 becomes 40000 twice on up. At the ends, left 65535 on up or at most
// 5535 on down, the pair is written back as read. Each row holds the levels read, mute before and
// after, and the pair written.
struct Case {
  bool up;
  int left, right;  // read
  bool mutedBefore;
  bool mutedAfter;
  int wroteLeft, wroteRight;
};
}  // namespace

TEST_F(PlayerTest, VolumeStepsAndMute) {
  const Case cases[] = {
      {true, 0, 0, false, false, 10000, 10000},
      {true, 55535, 55535, false, false, 65535, 65535},
      {true, 60000, 60000, false, false, 70000, 70000},
      {true, 65534, 65534, false, false, 75534, 75534},
      {true, 65535, 40000, false, false, 65535, 40000},
      {true, 40000, 40000, true, false, 50000, 50000},  // up unmutes
      {true, 30000, 50000, false, false, 40000, 40000},
      {false, 65535, 65535, false, false, 55535, 55535},
      {false, 15535, 15535, false, false, 5535, 5535},
      {false, 8000, 8000, false, false, -2000, -2000},
      {false, 5536, 5536, false, false, -4464, -4464},
      {false, 5535, 5535, false, true, 5535, 5535},
      {false, 0, 0, false, true, 0, 0},
      {false, 40000, 40000, true, true, 30000, 30000},  // down leaves mute on
      {false, 30000, 50000, false, false, 20000, 20000},
  };
  for (const Case& c : cases) {
    fake::Reset();
    auto& m = rt().mixer;
    m.left = c.left;
    m.right = c.right;
    m.muted = c.mutedBefore;
    if (c.up)
      OnVolumeUpPressed(0, 0, 0);
    else
      OnVolumeDownPressed(0, 0, 0);
    std::string label = std::string(c.up ? "+" : "-") + " read " + std::to_string(c.left);
    ASSERT_EQ(m.writes.size(), 1u) << label;
    // These are the values as passed, with no clamping: 65534 goes up to 75534, and 5536 goes down
    // to -4464.
    EXPECT_EQ(m.writes[0], std::make_pair(c.wroteLeft, c.wroteRight)) << label;
    EXPECT_EQ(m.muted, c.mutedAfter) << label;
    const char* el = c.up ? kVolumeUp : kVolumeDown;
    // The colour write must be the first call in the log, ahead of the mixer calls; the log shows
    // the colour in decimal.
    EXPECT_EQ(rt().log.front(), std::string("Write ") + el + " 11 " + std::to_string(0xff8800)) << label;
  }
}

TEST_F(PlayerTest, UpUnmutesBeforeReadingAndDownNeverUnmutes) {
  OnVolumeUpPressed(0, 0, 0);
  // Mute is cleared even though the fresh mixer is not muted, and at full volume the pair is still
  // written, unchanged.
  EXPECT_EQ(Calls({"SetMute", "GetVolume", "SetVolume"}),
            (Lines{"SetMute 系统音量1 0", "GetVolume 系统音量1", "SetVolume 系统音量1 65535 65535"}));
  fake::Reset();
  rt().mixer.left = rt().mixer.right = 30000;
  OnVolumeDownPressed(0, 0, 0);
  EXPECT_TRUE(Calls({"SetMute"}).empty());
}

TEST_F(PlayerTest, SevenDownsFromFullMuteAndOneUpComesBackAt15535) {
  // Six presses go 55535, 45535, 35535, 25535, 15535, 5535; the seventh finds 5535, leaves the
  // level and mutes.
  for (int i = 0; i < 7; ++i) OnVolumeDownPressed(0, 0, 0);
  EXPECT_TRUE(rt().mixer.muted);
  EXPECT_EQ(rt().mixer.left, 5535);
  OnVolumeUpPressed(0, 0, 0);
  EXPECT_FALSE(rt().mixer.muted);
  EXPECT_EQ(rt().mixer.left, 15535);
}

TEST_F(PlayerTest, RefusedReadAndClosedControls) {
  rt().mixer.refuseRead = true;
  OnVolumeUpPressed(0, 0, 0);
  // A refused read comes back as -1 and is used like a level: -1 + 10000 is 9999. On down, -1 is
  // below the 5535 limit, so it is written back and mute is set.
  EXPECT_EQ(rt().mixer.writes.back(), std::make_pair(9999, 9999));
  OnVolumeDownPressed(0, 0, 0);
  EXPECT_EQ(rt().mixer.writes.back(), std::make_pair(-1, -1));
  EXPECT_TRUE(rt().mixer.muted);

  // No control open: only the colours change.
  fake::Reset();
  rt().mixer.volumeOpen = rt().mixer.muteOpen = false;
  OnVolumeUpPressed(0, 0, 0);
  OnVolumeDownPressed(0, 0, 0);
  EXPECT_TRUE(rt().mixer.writes.empty());
  EXPECT_TRUE(rt().mixer.muteWrites.empty());
  // The calls are still made with the controls closed, but the mixer records no write. The level
  // counts as 0 here: up asks for 10000, down for 0.
  EXPECT_EQ(Calls({"SetVolume"}), (Lines{"SetVolume 系统音量1 10000 10000", "SetVolume 系统音量1 0 0"}));
}

TEST_F(PlayerTest, OneChannelLineWritesRightAsRead) {
  rt().mixer.channels = 1;
  rt().mixer.left = 65535;
  OnVolumeUpPressed(0, 0, 0);  // right reads -1 on a one-channel line
  // Left is already full, so the pair goes back as read, including the -1.
  EXPECT_EQ(Calls({"SetVolume"}), (Lines{"SetVolume 系统音量1 65535 -1"}));
}

TEST_F(PlayerTest, ReleasesTurnTheLabelsYellow) {
  OnVolumeUpReleased(0, 0, 0);
  OnVolumeDownReleased(0, 0, 0);
  // This 65535 is the colour 0x00ffff, not the full volume that has the same number.
  EXPECT_EQ(rt().log, (Lines{"Write 音量放大 11 65535", "Write 音量缩小 11 65535"}));
}
