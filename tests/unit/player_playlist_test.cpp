// Filling the playlist from a folder and removing entries.
#include "player_test_util.h"

namespace {
// Covers filling the list from a chosen folder and deleting entries from it. The fake answers the
// folder dialog from folderAnswers and the search from files, which is keyed by the full search
// pattern. A test fills both before it calls OnAddFolderMenu, then checks the list, the globals
// and the logged calls.
const std::string kFolder = "C:\\music";
const std::string kPattern = "C:\\music\\*.mp3";
}  // namespace

TEST_F(PlayerTest, AddFolderFillsListSelectsFirstHidesCoverAndPlaysIt) {
  // The names are not in alphabetical order, so sorting them would fail the test: b.mp3 is found
  // first and is the one selected and played.
  rt().files[kPattern] = {"b.mp3", "a.mp3", "歌.mp3"};
  rt().folderAnswers = {kFolder};
  SetList({"old.mp3"}, 0);
  OnAddFolderMenu();
  EXPECT_EQ(rt().items, (Lines{"b.mp3", "a.mp3", "歌.mp3"}));
  EXPECT_EQ(rt().selection, 0);
  EXPECT_STREQ(g_musicFolder, kFolder.c_str());
  EXPECT_STREQ(g_currentFile, "C:\\music\\b.mp3");
  // Calls keeps log order whatever the order of the prefixes, so this also fixes that the search
  // is closed before the cover hides and playback starts. PlayMp3 gets 0 because g_playCount is
  // not set here.
  EXPECT_EQ(Calls({"ClearItems", "BrowseForFolder", "Write", "PlayMp3", "CloseFindHandle"}),
            (Lines{"ClearItems 列表框1", "BrowseForFolder 打开MP3文件目录。 0", "CloseFindHandle 0",
                   "Write 图片框1 5 0", "Write 时钟1 8 100", "PlayMp3 0 C:\\music\\b.mp3"}));
}

TEST_F(PlayerTest, FolderPromptRepeatsOnCancelEmptyFolderAndNoPath) {
  rt().files[kPattern] = {"one.mp3"};
  // Two cancels and a folder without matches each bring the dialog back; the fourth answer ends
  // the loop.
  rt().folderAnswers = {std::nullopt, std::string("C:\\empty"), std::nullopt, kFolder};
  g_playCount = 1;
  OnAddFolderMenu();
  EXPECT_EQ(Calls({"BrowseForFolder"}).size(), 4u);
  EXPECT_EQ(rt().items, (Lines{"one.mp3"}));
  EXPECT_STREQ(g_musicFolder, kFolder.c_str());
  EXPECT_EQ(Calls({"PlayMp3"}), (Lines{"PlayMp3 1 C:\\music\\one.mp3"}));
  // Only the folder that was chosen is searched; a cancelled dialog searches nothing.
  EXPECT_EQ(Calls({"FindFile C"}), (Lines{"FindFile C:\\empty\\*.mp3 0 1", "FindFile C:\\music\\*.mp3 0 1"}));
}

TEST_F(PlayerTest, DriveRootKeepsItsSeparatorSoPathsHoldTwo) {
  rt().files["C:\\\\*.mp3"] = {"root.mp3"};
  rt().folderAnswers = {std::string("C:\\")};
  OnAddFolderMenu();
  EXPECT_STREQ(g_currentFile, "C:\\\\root.mp3");
}

TEST_F(PlayerTest, EverySearchStepIsFreedAndTheSearchRunsOut) {
  rt().files[kPattern] = {"1.mp3", "2.mp3", "3.mp3", "4.mp3"};
  rt().folderAnswers = {kFolder};
  // Both globals are set afterwards, so TearDown accepts two live blocks; a block left over from
  // the search would be a third.
  OnAddFolderMenu();
  // 1 start + 3 continues + 1 that runs out; TearDown checks nothing leaked.
  EXPECT_EQ(Calls({"FindFile"}).size(), 5u);
  EXPECT_EQ(rt().items.size(), 4u);
}

TEST_F(PlayerTest, DeleteEntryFollowsTheListsSelectionRule) {
  struct Case {
    int selection;
    Lines after;
    int selectionAfter;
  } cases[] = {
      {-1, {"a", "b", "c"}, -1},  // nothing selected: nothing removed
      {1, {"a", "c"}, -1},        // the selected entry goes, nothing selected after
      {0, {"b", "c"}, -1},
  };
  for (const Case& c : cases) {
    fake::Reset();
    SetList({"a", "b", "c"}, c.selection);
    // With selection 1, the entry removed is the b that this path names, and the path must still
    // stand.
    SetText(g_currentFile, "C:\\m\\b");
    OnDeleteEntryMenu();
    EXPECT_EQ(rt().items, c.after) << c.selection;
    EXPECT_EQ(rt().selection, c.selectionAfter) << c.selection;
    EXPECT_STREQ(g_currentFile, "C:\\m\\b");  // playback untouched
    EXPECT_TRUE(Calls({"PlayMp3", "SelectItem"}).empty());
    FreeGlobals();
    g_currentFile = nullptr;
  }
}
