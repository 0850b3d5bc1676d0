// The popups, hiding to the tray and back, and 退出.
#include "player_test_util.h"

// Calls the menu, tray and exit handlers directly and compares the runtime's log with the exact
// lines expected. An extra call or a changed order therefore fails the test, as well as a wrong
// argument.
TEST_F(PlayerTest, MenuButtonReadsXThenYAndPopsFileMenuAtTheCursor) {
  rt().mouseX = 400;
  rt().mouseY = 300;
  OnEditButtonClick();
  EXPECT_EQ(rt().log, (Lines{"GetMouseX", "GetMouseY", "PopupMenu  文件 400 300"}));
}

TEST_F(PlayerTest, EveryTrayKindOpensTheFileMenuWithoutCoordinates) {
  for (int kind : {1, 2, 3}) {
    // The log grows from call to call, so each kind needs an empty one for the whole-log
    // comparison.
    fake::Reset();
    OnTrayEvent(kind);
    EXPECT_EQ(rt().log, (Lines{"PopupMenu  文件 - -"})) << kind;
  }
}

TEST_F(PlayerTest, RightPressOnPlaylistPopsEditMenu) {
  OnListRightButtonDown(5, 5, 0);
  EXPECT_EQ(rt().log, (Lines{"PopupMenu  编辑 - -"}));
}

TEST_F(PlayerTest, HideWindowPutsTheIconInPlaceBeforeHiding) {
  OnHideWindowMenu();
  ASSERT_EQ(rt().log.size(), 2u);
  EXPECT_EQ(rt().log[0].rfind("SetTrayIcon  ", 0), 0u);
  // Prefix and tail are matched separately; what the log holds between them is left unchecked.
  EXPECT_NE(rt().log[0].find(" " + std::to_string(kIconFile.size) + " 岚弦播放器"), std::string::npos);
  EXPECT_EQ(rt().log[1], "Write  5 0");
  EXPECT_EQ(kIconFile.size, 4286);
}

TEST_F(PlayerTest, ShowWindowOnlyMakesItVisible) {
  OnShowWindowMenu();
  EXPECT_EQ(rt().log, (Lines{"Write  5 1"}));
}

TEST_F(PlayerTest, ExitEndsWithCodeZero) {
  // The fake's ExitProgram throws instead of returning, so reaching FAIL means that the handler
  // came back.
  try {
    OnExitMenu();
    FAIL() << "ExitProgram returned";
  } catch (const fake::ExitCalled& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(rt().log, (Lines{"ExitProgram 0"}));
}
