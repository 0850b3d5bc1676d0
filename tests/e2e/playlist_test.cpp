// The playlist as a person fills and uses it: the folder dialog, the entries,
// playing an entry, the next and previous buttons, moving on at the end of a
// track, removing an entry.
#include <algorithm>
#include <cstdlib>

#include "player_test.h"

namespace e2e {
namespace {

using PlaylistTest = PlayerTest;

// Takes its vector by value and sorts that copy, so the caller's order stays. Needed because the
// playlist shows files in the search's order, while a folder's names follow the order of adding.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(PlaylistTest, CancelAsksAgainThenAFolderFillsThePlaylistAndPlays) {
  auto folder = MakeFolder("three", 3, 8);
  ASSERT_EQ(folder->names.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  // The silence measured here is what lets the sound at the end of the test be credited to the
  // chosen folder.
  EXPECT_LT(recorder.Level(300), kSilence) << "sound before anything was played";

  ASSERT_TRUE(FileMenu(kAddFolder));
  FolderDialog first;
  ASSERT_TRUE(first.Wait(player.Pid(), player.Process(), kFolderTitle)) << "no folder dialog titled " << kFolderTitle;
  EXPECT_FALSE(IsWindowEnabled(main)) << "the main window takes input under the dialog";
  // The handle is kept before Cancel because the next dialog has the same title: waiting for this
  // very window to go is what tells the two apart.
  HWND firstDialog = first.Dialog();
  first.Cancel();
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(firstDialog); })) << "Cancel did not close the dialog";

  FolderDialog again;
  // No menu entry is chosen in between, so this dialog has to come from the player itself as its
  // answer to Cancel.
  ASSERT_TRUE(again.Wait(player.Pid(), player.Process(), kFolderTitle)) << "the dialog did not open again";
  std::string why;
  ASSERT_TRUE(again.SelectPath(folder->Path(), &why)) << why;
  again.Ok();

  HWND list = List();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == 3; })) << "entries: " << ListCount(list);
  EXPECT_EQ(Sorted(ListTexts(list)), Sorted(folder->names));
  EXPECT_TRUE(WaitUntil([&] { return ListSelection(list) == 0; })) << "selection " << ListSelection(list);
  HWND cover = Cover();
  ASSERT_NE(cover, nullptr);
  EXPECT_FALSE(IsWindowVisible(cover)) << "the cover still lies over the playlist";
  EXPECT_TRUE(IsWindowVisible(list));
  // The list and the cover share one rectangle, x from 16 to 168 and y from 18 to 176. The point
  // (90, 90) lies inside it, so the visible child found there is whichever of the two is in front.
  EXPECT_EQ(VisibleChildAt(main, 90, 90), list);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(recorder.WaitLevelAbove(kSound)) << "no sound after choosing the folder; level " << recorder.Level(300);
}

TEST_F(PlaylistTest, DoubleClickNextAndPreviousPlayTheirEntries) {
  auto folder = MakeFolder("moves", 3, 8);
  ASSERT_EQ(folder->names.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NO_FATAL_FAILURE(LoadFolder(*folder));
  HWND list = List();
  ASSERT_TRUE(recorder.WaitLevelAbove(kSound)) << "entry 0 is not heard";

  // Puts the selection on the last of the three entries, which is where the table of steps below
  // begins.
  DoubleClick(ListEntryPoint(list, 2));
  EXPECT_TRUE(WaitUntil([&] { return ListSelection(list) == 2; })) << "selection " << ListSelection(list);
  EXPECT_TRUE(recorder.WaitLevelAbove(kSound));

  // The previous button goes back one, the next button forward one.
  struct Step {
    const Place* button;
    int selection;
  };
  // Each row holds a button and the selection expected after it. From entry 2, previous gives 1,
  // then 0, then stays at 0; next gives 1, then 2, then stays at 2. Neither end wraps round, and
  // the rows must run in this order because each starts where the one before it stopped.
  const Step steps[] = {{&kPreviousButton, 1}, {&kPreviousButton, 0}, {&kPreviousButton, 0},
                        {&kNextButton, 1},     {&kNextButton, 2},     {&kNextButton, 2}};
  for (const Step& s : steps) {
    LeftClick(At(*s.button));
    EXPECT_TRUE(WaitUntil([&] { return ListSelection(list) == s.selection; }, 5000))
        << (s.button == &kNextButton ? "next" : "previous") << ": selection " << ListSelection(list) << ", expected "
        << s.selection;
    EXPECT_TRUE(recorder.WaitLevelAbove(kSound)) << "silent after a button";
  }
}

TEST_F(PlaylistTest, AnEndedTrackIsFollowedByTheNextAndTheLastRepeats) {
  // One repeat keeps the tracks as short as the fixture tone, since this test sits through several
  // endings. MakeFolder also sets toneSeconds, from which the time limits below are worked out.
  auto folder = MakeFolder("advance", 3, 1);
  ASSERT_EQ(folder->names.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NO_FATAL_FAILURE(LoadFolder(*folder));
  HWND list = List();
  DWORD loaded = GetTickCount();
  ASSERT_TRUE(recorder.WaitLevelAbove(kSound, 5000, 100)) << "entry 0 is not heard";
  // The track may be heard before LoadFolder returns, as that still waits for the entries to be
  // counted. The search for the first sound therefore begins 200 ms before the noted time.
  DWORD started = recorder.FirstAbove(kSound, loaded - 200);
  ASSERT_NE(started, 0u);
  int trackMs = static_cast<int>(toneSeconds * 1000);

  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list) == 1; }, trackMs + 8000)) << "never moved on to entry 1";
  // Measured from the first sound, not from the loading. With a track of 3000 ms, the move must be
  // seen more than 2400 and less than 4500 ms after it. The unsigned subtraction stays right even
  // if the tick count wraps to zero in between.
  int took = static_cast<int>(GetTickCount() - started);
  EXPECT_GT(took, trackMs - 600) << "moved on before the track could have ended";
  EXPECT_LT(took, trackMs + 1500) << "moved on long after the track ended";
  EXPECT_TRUE(recorder.WaitLevelAbove(kSound)) << "entry 1 is not heard";

  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list) == 2; }, trackMs + 8000)) << "never moved on to entry 2";
  // The last entry starts again each time it ends; the selection stays.
  DWORD atLast = GetTickCount();
  // Used as a plain delay, so its result is not looked at. With a track of 3000 ms it lasts a
  // little over 6500 ms, under the limit of 9000. The last entry has had time to end twice by
  // then, so sound heard afterwards needs a restart.
  WaitUntil([&] { return static_cast<int>(GetTickCount() - atLast) > trackMs * 2 + 500; }, trackMs * 3);
  EXPECT_EQ(ListSelection(list), 2);
  EXPECT_GT(recorder.Level(400), kSound) << "the last entry did not start again";
}

TEST_F(PlaylistTest, DeleteRemovesTheSelectedEntryButNotTheFile) {
  auto folder = MakeFolder("delete", 3, 8);
  ASSERT_EQ(folder->names.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(LoadFolder(*folder));
  HWND list = List();
  // The menu entry removes whatever is selected, so the selection must have settled on entry 0
  // before the menu is used.
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list) == 0; }));
  // Both texts are read before the removal, because the indexes shift with it: what was entry 1 is
  // expected at index 0 afterwards.
  std::string removed = ListText(list, 0);
  std::string second = ListText(list, 1);

  ASSERT_TRUE(FileMenu(kDeleteEntry));
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == 2; })) << "entries: " << ListCount(list);
  std::vector<std::string> left = ListTexts(list);
  EXPECT_EQ(std::count(left.begin(), left.end(), removed), 0) << removed << " is still listed";
  EXPECT_EQ(left[0], second) << "the entries after it move up";
  // A list box reports -1 (LB_ERR) when it has no selection. The second removal below relies on
  // this state.
  EXPECT_EQ(ListSelection(list), -1) << "nothing is selected after removing the selected entry";
  EXPECT_NE(GetFileAttributesA(folder->FilePath(removed).c_str()), INVALID_FILE_ATTRIBUTES)
      << "the file itself was removed";

  // With nothing selected, a second removal changes nothing.
  ASSERT_TRUE(FileMenu(kDeleteEntry));
  // Nothing is expected to happen, so there is no change to wait for; the pause gives a wrong
  // removal time to show itself.
  Settle(500);
  EXPECT_EQ(ListCount(list), 2);
}

TEST_F(PlaylistTest, AddingAFolderWhileATrackPlaysEmptiesTheListAndTheTrackGoesOn) {
  auto folder = MakeFolder("again", 3, 8);
  ASSERT_EQ(folder->names.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NO_FATAL_FAILURE(LoadFolder(*folder));
  HWND list = List();
  ASSERT_TRUE(recorder.WaitLevelAbove(kSound));

  ASSERT_TRUE(FileMenu(kAddFolder));
  FolderDialog dialog;
  ASSERT_TRUE(dialog.Wait(player.Pid(), player.Process(), kFolderTitle));
  // Read as soon as the dialog is there and before a folder is chosen, so the emptying cannot be a
  // result of the choice.
  EXPECT_EQ(ListCount(list), 0) << "the playlist is not emptied while the dialog is open";
  Settle(500);
  EXPECT_GT(recorder.Level(400), kSound) << "the playing track stopped under the dialog";
  std::string why;
  ASSERT_TRUE(dialog.SelectPath(folder->Path(), &why)) << why;
  dialog.Ok();
  // The same folder is chosen again, so a count of 3 also shows that the entries replaced the old
  // ones; adding to them would have given 6.
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == 3; }));
  EXPECT_TRUE(WaitUntil([&] { return ListSelection(list) == 0; }));
  EXPECT_TRUE(recorder.WaitLevelAbove(kSound));
}

TEST_F(PlaylistTest, ATrackThatEndsUnderAnOpenMenuIsFollowedByTheNext) {
  auto folder = MakeFolder("undermenu", 3, 1);
  ASSERT_EQ(folder->names.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(LoadFolder(*folder));
  HWND list = List();
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list) == 0; }));
  // The menu is opened and left open without a choice. A popup menu runs its own message loop
  // while it is up, and the move to entry 1 has to get through during that time.
  ASSERT_NE(OpenFileMenu(), nullptr);
  int trackMs = static_cast<int>(toneSeconds * 1000);
  EXPECT_TRUE(WaitUntil([&] { return ListSelection(list) == 1; }, trackMs + 8000))
      << "the playlist did not move on while the menu was open";
  EXPECT_NE(FindPopupMenu(player.Pid()), nullptr) << "the menu closed by itself";
  Key(VK_ESCAPE);
}

TEST_F(PlaylistTest, AnEntryThatCannotBePlayedIsPassedOver) {
  std::string why;
  Mp3Info tone = FixtureTone(&why);
  ASSERT_TRUE(tone.valid) << why;
  TrackFolder& folder = NewFolder("broken");
  ASSERT_TRUE(folder.Add("alpha.mp3", tone, 8));
  // The copy gets an ordinary track name, so the playlist takes it in like the other three and the
  // trouble shows when it is played.
  ASSERT_TRUE(folder.AddCopy("bravo.mp3", FixturesDir() + "\\random.mp3")) << "no random.mp3 fixture";
  ASSERT_TRUE(folder.Add("charlie.mp3", tone, 8));
  ASSERT_TRUE(folder.Add("delta.mp3", tone, 8));
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NO_FATAL_FAILURE(LoadFolder(folder));
  HWND list = List();
  std::vector<std::string> texts = ListTexts(list);
  // The position is looked up because the search decides the order. If the name is missing, find
  // returns the end, which gives index 4 for four entries, and the next check stops the test.
  int broken = static_cast<int>(std::find(texts.begin(), texts.end(), "bravo.mp3") - texts.begin());
  ASSERT_LT(broken, 4);
  if (broken == 3) {
    // Last in the search's order: played again and again, never heard.
    DoubleClick(ListEntryPoint(list, broken));
    ASSERT_TRUE(WaitUntil([&] { return ListSelection(list) == broken; }));
    EXPECT_TRUE(recorder.WaitLevelBelow(kSilence)) << "the broken entry is heard";
    Settle(1000);
    EXPECT_EQ(ListSelection(list), broken);
    EXPECT_TRUE(player.Running());
    return;
  }
  // With the broken entry at 1, for example, the selection must reach 2. The wait looks for that
  // end state alone, since the stay on the broken entry may be too short to be seen.
  DoubleClick(ListEntryPoint(list, broken));
  EXPECT_TRUE(WaitUntil([&] { return ListSelection(list) == broken + 1; }, 5000))
      << "still at " << ListSelection(list) << "; the broken entry is at " << broken;
  EXPECT_TRUE(recorder.WaitLevelAbove(kSound)) << "the entry after the broken one is not heard";
  EXPECT_TRUE(player.Running());
}

// A track whose reads never return, as on a share that has stopped
// answering (tests/with-stalled-file.sh): while it hangs, the window answers
// and a double-click on another entry plays that one.
TEST_F(PlaylistTest, ATrackThatHangsInItsReadsDoesNotFreezeTheWindow) {
  const char* dir = std::getenv("LANXIAN_STALLED_DIR");
  const char* stalled = std::getenv("LANXIAN_STALLED_FILE");
  ASSERT_TRUE(dir && *dir && stalled && *stalled)
      << "LANXIAN_STALLED_DIR and LANXIAN_STALLED_FILE are not set (tests/with-stalled-file.sh sets them)";
  std::string why;
  Mp3Info tone = FixtureTone(&why);
  ASSERT_TRUE(tone.valid) << why;
  // The folder belongs to the script that set the variables, so it is taken as an existing one:
  // the two tracks added here are removed after the test.
  TrackFolder& folder = ExistingFolder(dir);
  ASSERT_TRUE(folder.Add("alpha.mp3", tone, 8)) << folder.Path();
  ASSERT_TRUE(folder.Add("charlie.mp3", tone, 8)) << folder.Path();
  // The hanging file is already in the folder and is not added through Add. LoadFolder waits until
  // the list has as many entries as names, so without this line it would wait for 2 instead of 3.
  folder.names.push_back(stalled);
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NO_FATAL_FAILURE(LoadFolder(folder));
  HWND list = List();
  ASSERT_TRUE(recorder.WaitLevelAbove(kSound)) << "entry 0 is not heard";
  // The order matters: entry 0 must be a playable track, and one press of the next button from
  // there must land on the hanging one.
  ASSERT_EQ(ListText(list, 1), stalled) << "the hanging file is not the second entry";
  ASSERT_NE(ListText(list, 0), stalled);
  const POINT entry0 = ListEntryPoint(list, 0);  // asked while nothing hangs

  // The next button starts the hanging track: nothing is heard.
  LeftClick(At(kNextButton));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list) == 1; }, 5000)) << "selection " << ListSelection(list);
  EXPECT_TRUE(recorder.WaitLevelBelow(kSilence)) << "level " << recorder.Level(300);
  Settle(500);  // its player sits in a read by now

  DoubleClick(entry0);
  DWORD start = GetTickCount();
  DWORD_PTR result = 0;
  // WM_NULL asks nothing of the window, so a reply shows just that its thread still handles
  // messages. No reply within 3000 ms fails the test at once; a reply that takes 1000 ms or more
  // counts as late.
  ASSERT_NE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 3000, &result), 0)
      << "the window stopped answering after the double-click";
  EXPECT_LT(GetTickCount() - start, 1000u) << "the window answered late";
  EXPECT_TRUE(WaitUntil([&] { return ListSelection(list) == 0; }, 3000)) << "selection " << ListSelection(list);
  EXPECT_TRUE(recorder.WaitLevelAbove(kSound, 5000)) << "entry 0 is not heard; level " << recorder.Level(300);
  EXPECT_TRUE(player.Running());
}

TEST_F(PlaylistTest, AChineseFileNameIsListedAndPlays) {
  std::string why;
  Mp3Info tone = FixtureTone(&why);
  ASSERT_TRUE(tone.valid) << why;
  TrackFolder& folder = NewFolder("gbk");
  ASSERT_TRUE(folder.Add("岚弦测试.mp3", tone, 8));
  ASSERT_NO_FATAL_FAILURE(StartRecorder());
  ASSERT_NO_FATAL_FAILURE(LoadFolder(folder));
  HWND list = List();
  EXPECT_EQ(ListText(list, 0), "岚弦测试.mp3");
  EXPECT_TRUE(recorder.WaitLevelAbove(kSound)) << "the track with a Chinese name is not heard";
}

TEST_F(PlaylistTest, EscWithThePlaylistFocusedEndsTheProgram) {
  auto folder = MakeFolder("esc", 2, 8);
  ASSERT_EQ(folder->names.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(LoadFolder(*folder));
  HWND list = List();
  // The click gives the list the keyboard focus that Esc needs. Entry 1 is used because loading
  // already selects entry 0, so the change proves that the click arrived.
  LeftClick(ListEntryPoint(list, 1));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list) == 1; })) << "a click did not select entry 1";
  Key(VK_ESCAPE);
  // Starts with a value other than 0, so the check for exit code 0 cannot pass on the variable's
  // initial content.
  DWORD code = 12345;
  ASSERT_TRUE(player.WaitExit(10000, &code)) << "still running after Esc on the playlist";
  EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace e2e
