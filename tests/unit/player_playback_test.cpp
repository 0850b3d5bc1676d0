// Playing entries, next and previous, and the end-of-track timer.
#include "player_test_util.h"

namespace {
// Checks how next, previous, play-selected and the track timer choose an entry and turn it into a
// play request. The tests put a folder, a list and a selection in place, run the action, then read
// the selection, g_currentFile and the logged calls. Tests that loop over cases reset the fake and
// free the globals themselves, because SetUp and TearDown run once per test and not per case.
struct MoveCase {
  const char* name;
  void (*action)();
  Lines items;
  int selection;
  int selectionAfter;
  const char* requested;  // nullptr: no request
};
}  // namespace

TEST_F(PlayerTest, MovesThroughThePlaylist) {
  const MoveCase cases[] = {
      {"next", PlayNext, {"a", "b", "c"}, 0, 1, "F\\b"},
      {"next at last entry plays it again", PlayNext, {"a", "b", "c"}, 2, 2, "F\\c"},
      {"next with nothing selected plays entry 0", PlayNext, {"a", "b"}, -1, 0, "F\\a"},
      {"next on empty list requests the folder alone", PlayNext, {}, -1, -1, "F\\"},
      {"previous", PlayPrevious, {"a", "b", "c"}, 2, 1, "F\\b"},
      {"previous at first entry plays it again", PlayPrevious, {"a", "b"}, 0, 0, "F\\a"},
      {"previous with nothing selected does nothing", PlayPrevious, {"a", "b"}, -1, -1, nullptr},
      {"selected", PlaySelected, {"a", "b"}, 1, 1, "F\\b"},
      {"selected with nothing selected", PlaySelected, {"a", "b"}, -1, -1, "F\\"},
  };
  for (const MoveCase& c : cases) {
    fake::Reset();
    g_playCount = 1;
    SetText(g_musicFolder, "F");
    SetList(c.items, c.selection);
    c.action();
    EXPECT_EQ(rt().selection, c.selectionAfter) << c.name;
    Lines want;
    // The path is folder, backslash, entry: "F" and "b" give F\b. The write to 时钟1 must come
    // before the play call. With no request expected, want stays empty, so even that write must
    // not appear.
    if (c.requested) want = {"Write 时钟1 8 100", std::string("PlayMp3 1 ") + c.requested};
    EXPECT_EQ(Calls({"Write", "PlayMp3"}), want) << c.name;
    if (c.requested) {
      EXPECT_STREQ(g_currentFile, c.requested) << c.name;
    }
    FreeGlobals();
    // TearDown counts a non-null global as one owned block, so the pointers must not outlive the
    // freed text.
    g_currentFile = g_musicFolder = nullptr;
  }
}

TEST_F(PlayerTest, NoFolderYetCountsAsEmpty) {
  g_playCount = 1;
  PlayNext();
  EXPECT_EQ(Calls({"PlayMp3"}), (Lines{"PlayMp3 1 \\"}));
}

TEST_F(PlayerTest, EachRequestReplacesTheOldPath) {
  g_playCount = 1;
  SetText(g_musicFolder, "F");
  SetList({"a", "b", "c"}, 0);
  // The selection goes 0, 1, 2, so the path is set to F\b and then to F\c.
  PlayNext();
  PlayNext();
  EXPECT_STREQ(g_currentFile, "F\\c");  // TearDown: the old paths were freed
}

TEST_F(PlayerTest, TimerMovesOnOnlyWhenNothingPlays) {
  struct Case {
    int state;
    // A paused track reads -1, not 0; if the timer advanced on it, pausing would skip to the next
    // entry.
    bool advances;
  } cases[] = {{0, true}, {1, false}, {-1, false}};
  for (const Case& c : cases) {
    fake::Reset();
    g_playCount = 1;
    SetText(g_musicFolder, "F");
    SetList({"a", "b"}, 0);
    rt().playState = c.state;
    OnTrackTimer();
    EXPECT_EQ(!Calls({"PlayMp3"}).empty(), c.advances) << c.state;
    EXPECT_EQ(rt().selection, c.advances ? 1 : 0);
    FreeGlobals();
    g_currentFile = g_musicFolder = nullptr;
  }
}

TEST_F(PlayerTest, AFailedFileIsPassedOverAtTheNextTick) {
  g_playCount = 1;
  SetText(g_musicFolder, "F");
  SetList({"a", "gone", "c"}, 0);
  rt().unplayable = {"F\\gone"};
  rt().playState = 0;  // a ended
  OnTrackTimer();      // -> gone, which cannot be opened
  // The failed open leaves the state at 0 while the selection already stands on entry 1, so the
  // next tick moves on to entry 2 instead of trying the same one again.
  EXPECT_EQ(rt().playState, 0);
  OnTrackTimer();  // -> c
  EXPECT_EQ(Calls({"PlayMp3"}), (Lines{"PlayMp3 1 F\\gone", "PlayMp3 1 F\\c"}));
  EXPECT_EQ(rt().playState, 1);
}
