// Start-up, the window's created and may-close handlers, the end of program,
// and the window's size rule.
#include <set>

#include "player_test_util.h"

// Covers program start, the window's events, freeing the globals and the handler table. Tests
// either call a function directly and compare the log, or go through Handler, which takes the
// arguments from EventArgs and shows in hasValue whether the handler answered the event.
TEST_F(PlayerTest, ProgramStartRunsTheStepsInOrderAndReturnsZero) {
  EXPECT_EQ(ProgramStart(), 0);
  EXPECT_EQ(rt().log, (Lines{"InitRuntime", "SetEndCallback FreeGlobals", "LoadStartWindow 启动窗口",
                             "RunMessageLoop"}));
}

TEST_F(PlayerTest, WindowCreatedSetsCountSelectsSpeakersAndCutsOutlineFromACopy) {
  rt().background = {0xff, 0xd8, 1, 2, 3};
  OnWindowCreated();
  EXPECT_EQ(g_playCount, 1);
  // The 5 passed to SetShapePicture is the picture's length, matching the five bytes set above.
  EXPECT_EQ(rt().log, (Lines{"SelectMixerLine 系统音量1 4", "Read  11", "SetShapePicture  5 ff00ff"}));
  // The copy read from the property was given back; TearDown checks the heap.
  EXPECT_TRUE(rt().freedConstants.empty());
}

TEST_F(PlayerTest, WindowWithoutPictureGetsTheEmptyConstantAndFreesNothing) {
  OnWindowCreated();
  EXPECT_EQ(Calls({"SetShapePicture"}), (Lines{"SetShapePicture  0 ff00ff"}));
  // The empty picture is a constant and not a heap block, so giving it back would be recorded
  // here.
  EXPECT_TRUE(rt().freedConstants.empty());
}

TEST_F(PlayerTest, MayCloseClosesBothMixerHandlesAndLetsTheCloseGoOn) {
  OnWindowQueryClose();
  EXPECT_EQ(rt().log, (Lines{"CloseMixer 系统音量1 2"}));
  EventArgs none;
  HandlerResult r = Handler<&OnWindowQueryClose>(none);
  // An answer here could hold up the close, so the result must carry no value.
  EXPECT_FALSE(r.hasValue);
}

TEST_F(PlayerTest, FreeGlobalsFreesOnlyWhatIsThere) {
  // The four combinations make sure that one global being null does not keep the other from being
  // freed.
  struct Case {
    bool file, folder;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    fake::Reset();
    if (c.file) SetText(g_currentFile, "C:\\m\\a.mp3");
    if (c.folder) SetText(g_musicFolder, "C:\\m");
    FreeGlobals();
    EXPECT_TRUE(rt().blocks.empty()) << c.file << c.folder;
    EXPECT_TRUE(rt().freedConstants.empty());
    g_currentFile = g_musicFolder = nullptr;
  }
}

TEST_F(PlayerTest, ActivationWritesHeightBeforeWidth) {
  OnWindowActivated();
  // Property 3 is the height and 2 the width; the log fixes their order.
  EXPECT_EQ(rt().log, (Lines{"Write  3 274", "Write  2 188"}));
}

TEST_F(PlayerTest, RightPressOnBodyCollapsesHeightFirstAndLetsThePressGoOn) {
  OnWindowRightButtonDown(10, 20, 1);
  // Same order as on activation, but with zeros; activating the window writes 274 and 188 back.
  EXPECT_EQ(rt().log, (Lines{"Write  3 0", "Write  2 0"}));
  EventArgs args{3, {10, 20, 1}};
  EXPECT_FALSE(Handler<&OnWindowRightButtonDown>(args).hasValue);
}

TEST_F(PlayerTest, HandlerTableNamesEveryHandlerOnce) {
  const HandlerTable& t = ProgramHandlers();
  EXPECT_EQ(t.count, 31);
  std::set<std::string> names;
  for (int i = 0; i < t.count; ++i) {
    ASSERT_NE(t.entries[i].fn, nullptr);
    names.insert(t.entries[i].name);
  }
  // The set drops duplicates, so 31 names from 31 entries means none repeats. A new handler
  // changes both numbers.
  EXPECT_EQ(names.size(), 31u);
}

TEST_F(PlayerTest, HandlerAdapterPassesMouseArgumentsAndTrayKind) {
  rt().mouseX = 7;
  // One argument, the tray kind 3. The menu opens without coordinates, so the mouseX set above
  // must not show up in the log.
  EventArgs tray{1, {3}};
  Handler<&OnTrayEvent>(tray);
  EXPECT_EQ(rt().log, (Lines{"PopupMenu  文件 - -"}));
}
