// The message box and the folder dialog, worked from a timer while their own
// message loops run: what they show, what they return, which windows are
// disabled meanwhile and what is given back afterwards.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modal_driver.h"
#include "runtime/runtime.h"
#include "runtime/win32/internal.h"
#include "window_fixture.h"

namespace {

using test::ModalDriver;
using test::TestWindow;

// The visible dialog of this thread, nullptr while there is none.
HWND OpenDialog() {
  // "#32770" is the system's window class for dialogs; the message box and the folder dialog both
  // use it, so one search serves both.
  auto found = test::ThreadWindowsOfClass("#32770");
  return found.empty() ? nullptr : found.front();
}

// Closes any dialog of this thread (the drivers' fallback).
void CancelDialogs() {
  // Posted rather than sent, so that this call returns before the dialog begins to close.
  for (HWND d : test::ThreadWindowsOfClass("#32770")) PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
}

// Builds the message a real click sends to the dialog: the button's id in the low word, BN_CLICKED
// in the high word and the button's handle as lParam. It is posted, so the driver's step can
// finish first.
void Press(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// What a driver saw of the box or dialog before pressing its button.
struct Seen {
  std::string caption;
  std::vector<std::string> statics;
  // Starts as true so that a test expecting a disabled window fails if the dialog was never looked
  // at.
  bool ownerEnabled = true;
  int ticksWhileOpen = 0;
};

// Waits for the dialog, looks at it over a few ticks (the thread's timers
// keep running meanwhile), runs prepare once, then presses the button.
ModalDriver::Step LookThenPress(HWND window, int id, Seen& seen, std::function<void(HWND)> prepare = nullptr) {
  // The step returns false to be called again on a later tick and true once it is done. It keeps a
  // reference to seen, which therefore has to outlive the driver.
  return [=, &seen]() mutable {
    HWND dialog = OpenDialog();
    if (!dialog) return false;
    if (++seen.ticksWhileOpen == 1) {
      seen.caption = test::WindowText(dialog);
      seen.statics = test::StaticTexts(dialog);
      seen.ownerEnabled = IsWindowEnabled(window) != FALSE;
      if (prepare) prepare(dialog);
    }
    // Tick 1 looks and prepares, ticks 2 and 3 only pass, and tick 4 presses. That leaves the
    // dialog time to take in a selection made by prepare.
    if (seen.ticksWhileOpen < 4) return false;
    Press(dialog, id);
    return true;
  };
}

// Looks for a part of a text, because one static control can hold several lines, as in the about
// box.
bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const auto& t : texts)
    if (t.find(text) != std::string::npos) return true;
  return false;
}

TEST(MessageBoxTest, ReturnsTheButtonNumberCountingFromOk) {
  struct Case {
    int buttons, press, result;
  };
  // Each expected result is the Win32 button id less one: IDOK is 1 and gives 0, IDYES is 6 and
  // gives 5.
  const Case cases[] = {
      {MB_OK, IDOK, 0},
      {MB_OKCANCEL, IDCANCEL, 1},
      {MB_ABORTRETRYIGNORE, IDABORT, 2},
      {MB_ABORTRETRYIGNORE, IDRETRY, 3},
      {MB_ABORTRETRYIGNORE, IDIGNORE, 4},
      {MB_YESNO | MB_ICONQUESTION, IDYES, 5},
      {MB_YESNOCANCEL, IDNO, 6},
  };
  TestWindow window;
  for (const Case& c : cases) {
    Seen seen;
    // The driver has to exist before the box opens, because ShowMessageBox does not return until a
    // button has been pressed.
    ModalDriver driver(LookThenPress(window.Handle(), c.press, seen), CancelDialogs);
    EXPECT_EQ(ShowMessageBox("内容", c.buttons, "标题"), c.result) << c.buttons << " " << c.press;
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(seen.caption, "标题");
  }
}

TEST(MessageBoxTest, AboutBoxShowsItsTextsAndDisablesTheWindowWhileTimersRun) {
  TestWindow window;
  Seen seen;
  ModalDriver driver(LookThenPress(window.Handle(), IDOK, seen), CancelDialogs);
  EXPECT_EQ(ShowMessageBox("岚弦播放器\n一个小小的播放器。", 0, "播放器说明："), 0);
  ASSERT_FALSE(driver.TimedOut());
  EXPECT_EQ(seen.caption, "播放器说明：");
  EXPECT_TRUE(Contains(seen.statics, "一个小小的播放器。"));
  EXPECT_FALSE(seen.ownerEnabled) << "the box is task-modal";
  EXPECT_GE(seen.ticksWhileOpen, 4) << "the thread's timers tick while the box is open";
  EXPECT_TRUE(IsWindowEnabled(window.Handle())) << "enabled again once the box is closed";
}

TEST(MessageBoxTest, OmittedCaptionAndAbsentContent) {
  TestWindow window;
  Seen seen;
  ModalDriver driver(LookThenPress(window.Handle(), IDOK, seen), CancelDialogs);
  EXPECT_EQ(ShowMessageBox(nullptr, MB_OK), 0);
  ASSERT_FALSE(driver.TimedOut());
  EXPECT_EQ(seen.caption, "信息：");
}

TEST(MessageBoxTest, SystemModalAddsNoTaskModal) {
  TestWindow window;
  Seen seen;
  ModalDriver driver(LookThenPress(window.Handle(), IDOK, seen), CancelDialogs);
  // The counterpart of the about box test: there the window is disabled, here the system-modal
  // flag must leave it enabled.
  EXPECT_EQ(ShowMessageBox("系统", MB_OK | MB_SYSTEMMODAL, "标题"), 0);
  ASSERT_FALSE(driver.TimedOut());
  EXPECT_TRUE(seen.ownerEnabled) << "only the task-modal flag disables the thread's windows";
}

constexpr const char* kTitle = "打开MP3文件目录。";

// The buffer starts out empty, so a failed lookup gives an empty string rather than stray bytes.
std::string SpecialFolder(int csidl) {
  char path[MAX_PATH] = "";
  SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
  return path;
}

// Runs the folder dialog with a driver that may select something first.
struct BrowseRun {
  std::string result;
  // Kept apart from result so that an absent folder can be told from an empty text.
  bool absent = true;
  bool timedOut = false;
  Seen seen;
};

// Callers must check timedOut before anything else: the fallback cancels the dialog, and a
// cancelled dialog gives an absent folder just as a pressed Cancel does.
BrowseRun Browse(HWND window, int press, std::function<void(HWND)> prepare = nullptr) {
  BrowseRun run;
  ModalDriver driver(LookThenPress(window, press, run.seen, std::move(prepare)), CancelDialogs);
  char* folder = BrowseForFolder(kTitle, false);
  run.timedOut = driver.TimedOut();
  run.absent = folder == nullptr;
  // The text is copied before the buffer is released; after a cancel, RuntimeFree is handed a null
  // pointer.
  if (folder) run.result = folder;
  RuntimeFree(folder);
  return run;
}

void SelectPath(HWND dialog, const char* path) {
  // TRUE says that lParam is a path; with FALSE it would be an item id list. Sending, not posting,
  // means the pointer is needed only during this call.
  SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path));
}

TEST(FolderDialog, CancelGivesAbsent) {
  TestWindow window;
  BrowseRun run = Browse(window.Handle(), IDCANCEL);
  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(run.absent);
  EXPECT_TRUE(Contains(run.seen.statics, kTitle)) << "the title stands above the tree";
}

TEST(FolderDialog, DefaultSelectionIsTheDesktopFolder) {
  TestWindow window;
  BrowseRun run = Browse(window.Handle(), IDOK);
  ASSERT_FALSE(run.timedOut);
  ASSERT_FALSE(run.absent);
  EXPECT_EQ(run.result, SpecialFolder(CSIDL_DESKTOPDIRECTORY));
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(run.result.rfind("C:\\users\\", 0), 0u) << run.result;
  EXPECT_NE(run.result.back(), '\\');
}

TEST(FolderDialog, DriveRootKeepsItsSeparator) {
  TestWindow window;
  BrowseRun run = Browse(window.Handle(), IDOK, [](HWND d) { SelectPath(d, "C:\\"); });
  ASSERT_FALSE(run.timedOut);
  ASSERT_FALSE(run.absent);
  // The separator matters here: "C:" alone would mean the current directory on that drive, not its
  // root.
  EXPECT_EQ(run.result, "C:\\");
}

TEST(FolderDialog, ChineseFolderNameComesBackAsItStands) {
  const std::string folder = SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\我的音乐";
  CreateDirectoryA(folder.c_str(), nullptr);
  TestWindow window;
  BrowseRun run = Browse(window.Handle(), IDOK, [&](HWND d) { SelectPath(d, folder.c_str()); });
  // Removed before the assertions, since a failing ASSERT leaves the test at once and the folder
  // would stay on the desktop.
  RemoveDirectoryA(folder.c_str());
  ASSERT_FALSE(run.timedOut);
  ASSERT_FALSE(run.absent);
  EXPECT_EQ(run.result, folder);
}

TEST(FolderDialog, ItemWithoutFileSystemPathGivesAbsent) {
  TestWindow window;
  LPITEMIDLIST computer = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
  // The computer item is a virtual folder without a path, so it has to be selected by its item id
  // list. OK is pressed, yet the result must be absent as after Cancel.
  BrowseRun run = Browse(window.Handle(), IDOK, [&](HWND d) {
    SendMessageA(d, BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(computer));
  });
  // The shell allocated the list, and the caller has to release it. The dialog is closed by now,
  // so nothing here needs it any longer.
  CoTaskMemFree(computer);
  ASSERT_FALSE(run.timedOut);
  EXPECT_TRUE(run.absent) << run.result;
}

TEST(FolderDialog, ThreadWindowsAreDisabledMeanwhileAndGetTheirStateBack) {
  // Three roles: the window that is active, one that is merely on the same thread, and one
  // disabled beforehand. The last shows that the earlier state is given back, rather than every
  // window being enabled.
  TestWindow other, alreadyDisabled, window(true);
  EnableWindow(alreadyDisabled.Handle(), FALSE);
  SetForegroundWindow(window.Handle());
  SetActiveWindow(window.Handle());
  bool allDisabled = false;
  BrowseRun run = Browse(window.Handle(), IDCANCEL, [&](HWND) {
    // Has to be read from inside prepare, because the windows are disabled only while the dialog
    // is open.
    allDisabled = !IsWindowEnabled(window.Handle()) && !IsWindowEnabled(other.Handle()) &&
                  !IsWindowEnabled(alreadyDisabled.Handle());
  });
  ASSERT_FALSE(run.timedOut);
  EXPECT_FALSE(run.seen.ownerEnabled);
  EXPECT_TRUE(allDisabled);
  EXPECT_TRUE(IsWindowEnabled(window.Handle()));
  EXPECT_TRUE(IsWindowEnabled(other.Handle())) << "a window that is not the owner is enabled again too";
  EXPECT_FALSE(IsWindowEnabled(alreadyDisabled.Handle())) << "a window disabled before stays disabled";
  EXPECT_EQ(GetActiveWindow(), window.Handle());
  EXPECT_EQ(GetForegroundWindow(), window.Handle());
  EXPECT_GE(run.seen.ticksWhileOpen, 4) << "timers tick while the dialog is open";
}

TEST(FolderDialog, OwnerIsTheActiveWindow) {
  TestWindow window(true);
  SetActiveWindow(window.Handle());
  HWND owner = nullptr;
  // The owner is asked for while the dialog is open; its handle is no longer valid once Browse
  // returns.
  BrowseRun run = Browse(window.Handle(), IDCANCEL, [&](HWND d) { owner = GetWindow(d, GW_OWNER); });
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(owner, window.Handle());
}

// The main window from the template under both dialogs: disabled while one
// is open, its timer and tray events still handled, enabled again after.
class MainWindowModalTest : public test::MainWindowTest {
 protected:
  // The counts start at -1, meaning not yet looked at; ticksAtOpen also tells the step whether its
  // first pass is still to come.
  struct Observed {
    bool mainEnabled = true;
    int ticksAtOpen = -1, ticksAtClose = -1, trayEvents = -1;
  };
  // Looks at the main window once the dialog shows, presses after ~0.5 s.
  ModalDriver::Step Observe(int press, Observed& seen) {
    return [=, this, &seen]() {
      HWND dialog = OpenDialog();
      if (!dialog) return false;
      if (seen.ticksAtOpen < 0) {
        seen.mainEnabled = IsWindowEnabled(main_) != FALSE;
        seen.ticksAtOpen = test::CallCount("OnTrackTimer");
        // Imitates the shell's notification: the icon's id in wParam and the mouse message in
        // lParam. Because it is sent, the handler has run by the time the count is read on the
        // next line.
        SendMessageA(main_, rtw::kTrayCallbackMessage, rtw::kTrayIconId, WM_LBUTTONUP);
        seen.trayEvents = test::CallCount("OnTrayEvent");
        return false;
      }
      // Presses only after four more timer events: with 3 at opening, at 7. If the timer stood
      // still, the step would keep returning false until the driver timed out, which is what the
      // tests report.
      if (test::CallCount("OnTrackTimer") < seen.ticksAtOpen + 4) return false;
      seen.ticksAtClose = test::CallCount("OnTrackTimer");
      Press(dialog, press);
      return true;
    };
  }
};

TEST_F(MainWindowModalTest, AboutBox) {
  WriteUnitProperty("时钟1", 8, 50);
  Observed seen;
  ModalDriver driver(Observe(IDOK, seen), CancelDialogs);
  EXPECT_EQ(ShowMessageBox("关于", 0, "播放器说明："), 0);
  ASSERT_FALSE(driver.TimedOut()) << "the timer must tick while the box is open";
  EXPECT_FALSE(seen.mainEnabled);
  // Disabling a window keeps mouse and keyboard input from it but not messages sent to it, so the
  // tray event must still arrive, exactly once.
  EXPECT_EQ(seen.trayEvents, 1);
  EXPECT_GE(seen.ticksAtClose, seen.ticksAtOpen + 4);
  EXPECT_TRUE(IsWindowEnabled(main_));
}

TEST_F(MainWindowModalTest, FolderDialog) {
  WriteUnitProperty("时钟1", 8, 50);
  Observed seen;
  ModalDriver driver(Observe(IDCANCEL, seen), CancelDialogs);
  char* folder = BrowseForFolder(kTitle);
  EXPECT_EQ(folder, nullptr);
  RuntimeFree(folder);
  ASSERT_FALSE(driver.TimedOut()) << "the timer must tick while the dialog is open";
  // Observed starts with true here, so this also shows that the driver did reach the open dialog.
  EXPECT_FALSE(seen.mainEnabled);
  EXPECT_EQ(seen.trayEvents, 1);
  EXPECT_TRUE(IsWindowEnabled(main_));
}

}  // namespace
