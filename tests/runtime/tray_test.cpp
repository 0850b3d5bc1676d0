// The tray icon: add, modify, remove, the tip's cut, the notification kinds.
// Wine's notification area answers without a visible tray, so its answers
// (and a NIM_MODIFY of the test's own) tell whether the icon is there.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "modal_driver.h"
#include "runtime/runtime.h"
#include "runtime/win32/internal.h"
#include "runtime/win32/tray.h"
#include "window_fixture.h"

namespace {

// The program's 32 x 32 icon file, as embedded.
Bytes IconFile() {
  HRSRC found = FindResourceA(nullptr, "ICON_ICO", MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  // Nothing is copied: the bytes point into the resource, which stays in memory as long as the
  // module is loaded, so there is nothing to free and the fixture can hold on to them.
  return {static_cast<const unsigned char*>(LockResource(loaded)), static_cast<int>(SizeofResource(nullptr, found))};
}

// Whether the notification area knows icon 100 of the window: it takes a
// modification only of an icon that is there.
bool ShellHasIcon(HWND window) {
  // The probe goes straight to the shell, so it leaves the record that TrayCurrent returns
  // untouched. It does overwrite the tip the shell holds with "probe", so tests read the tip from
  // TrayCurrent.
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  // The shell finds an icon by the pair of window and identifier, so the same identifier under
  // another test's window is a different icon.
  data.uID = rtw::kTrayIconId;
  data.uFlags = NIF_TIP;
  lstrcpyA(data.szTip, "probe");
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

// The tray state belongs to the runtime and outlives a test, so the icon is removed on both sides
// of each one. TearDown runs before window_ is destroyed, so the icon goes while its window still
// exists.
class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtw::TrayRemoveIcon();
    icon_ = IconFile();
    ASSERT_GT(icon_.size, 0) << "the icon resource must be embedded";
  }
  void TearDown() override { rtw::TrayRemoveIcon(); }

  test::TestWindow window_;
  Bytes icon_;
};

TEST_F(TrayTest, FirstCallAddsLaterCallsModify) {
  ASSERT_FALSE(ShellHasIcon(window_.Handle()));
  rtw::TraySetIcon(window_.Handle(), icon_, "岚弦播放器");
  rtw::TrayStatus s = rtw::TrayCurrent();
  EXPECT_TRUE(s.added);
  EXPECT_NE(s.icon, nullptr);
  EXPECT_EQ(s.lastCall, static_cast<DWORD>(NIM_ADD));
  EXPECT_TRUE(s.lastResult);
  EXPECT_EQ(s.tip, "岚弦播放器");
  EXPECT_TRUE(ShellHasIcon(window_.Handle()));

  const HICON first = s.icon;
  rtw::TraySetIcon(window_.Handle(), icon_, "岚弦播放器");
  s = rtw::TrayCurrent();
  EXPECT_EQ(s.lastCall, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_TRUE(s.lastResult) << "the modification finds the icon that was added";
  EXPECT_NE(s.icon, first);
  ICONINFO info{};
  // GetIconInfo fails for a handle that names no icon. This proves destruction only because the
  // two handles were just found to differ: a reused value would name the new icon.
  EXPECT_FALSE(GetIconInfo(first, &info)) << "the replaced icon is destroyed";
  ASSERT_TRUE(GetIconInfo(s.icon, &info));
  // GetIconInfo hands out fresh bitmaps that the caller owns, so both are deleted here; the icon
  // itself stays with the runtime.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST_F(TrayTest, UnreadableIconRemovesTheShownOne) {
  const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
  rtw::TraySetIcon(window_.Handle(), icon_, "tip");
  ASSERT_TRUE(ShellHasIcon(window_.Handle()));
  rtw::TraySetIcon(window_.Handle(), Bytes{junk, sizeof junk}, "tip");
  rtw::TrayStatus s = rtw::TrayCurrent();
  EXPECT_FALSE(s.added);
  EXPECT_EQ(s.lastCall, static_cast<DWORD>(NIM_DELETE));
  EXPECT_TRUE(s.lastResult);
  EXPECT_FALSE(ShellHasIcon(window_.Handle()));
}

TEST_F(TrayTest, NoImageWithoutIconDoesNothing) {
  // The test compares the counter with its value at the start, because nothing here resets it to
  // zero.
  const int calls = rtw::TrayCurrent().calls;
  const unsigned char junk[] = {0, 0, 1, 0, 1, 0};
  // The third case is the real icon file cut to its first 30 bytes: it begins correctly, so it can
  // be refused only if the given size is respected.
  for (Bytes bad : {Bytes{}, Bytes{junk, sizeof junk}, Bytes{icon_.data, 30}}) {
    rtw::TraySetIcon(window_.Handle(), bad, "tip");
    EXPECT_FALSE(rtw::TrayCurrent().added);
  }
  EXPECT_EQ(rtw::TrayCurrent().calls, calls) << "nothing is asked of the notification area";
  EXPECT_FALSE(ShellHasIcon(window_.Handle()));
}

TEST_F(TrayTest, RemoveIconTakesItAwayOnce) {
  rtw::TraySetIcon(window_.Handle(), icon_, nullptr);
  EXPECT_EQ(rtw::TrayCurrent().tip, "");
  ASSERT_TRUE(ShellHasIcon(window_.Handle()));
  rtw::TrayRemoveIcon();
  EXPECT_EQ(rtw::TrayCurrent().lastCall, static_cast<DWORD>(NIM_DELETE));
  EXPECT_TRUE(rtw::TrayCurrent().lastResult);
  EXPECT_FALSE(ShellHasIcon(window_.Handle()));
  const int calls = rtw::TrayCurrent().calls;
  // With no icon left, a second removal must not reach the shell, so the counter stays where it
  // was.
  rtw::TrayRemoveIcon();
  EXPECT_EQ(rtw::TrayCurrent().calls, calls);
  // Added again afterwards, not modified.
  rtw::TraySetIcon(window_.Handle(), icon_, "again");
  EXPECT_EQ(rtw::TrayCurrent().lastCall, static_cast<DWORD>(NIM_ADD));
  EXPECT_TRUE(ShellHasIcon(window_.Handle()));
}

TEST(TrayTip, CutToSixtyTwoBytesWithoutHalfCharacters) {
  const std::string a61(61, 'a'), a60(60, 'a');
  struct Case {
    const char* tip;
    std::string want;
  };
  const std::string seventy(70, 'x');
  const Case cases[] = {
      {nullptr, ""},
      {"", ""},
      {"岚弦播放器", "岚弦播放器"},
      {seventy.c_str(), std::string(62, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(rtw::TrayTipText(c.tip), c.want) << (c.tip ? c.tip : "(absent)");
  // "岚" is two bytes in code page 936.
  ASSERT_EQ(std::string("岚").size(), 2u);
  // 60 + 2 = 62 bytes, so the first character just fits and the second, which would make 64, is
  // dropped whole.
  EXPECT_EQ(rtw::TrayTipText((a60 + "岚弦").c_str()), a60 + "岚");
  // After 61 bytes there is room for one more, which would be half of a two-byte character, so the
  // result stays at 61.
  EXPECT_EQ(rtw::TrayTipText((a61 + "岚弦").c_str()), a61) << "the lead byte alone is dropped";
  std::string chinese;
  for (int i = 0; i < 40; ++i) chinese += "弦";
  // 40 characters make 80 bytes; the cut at 62 falls between characters and keeps 31 of them.
  EXPECT_EQ(rtw::TrayTipText(chinese.c_str()).size(), 62u);
}

TEST(TrayTip, SeventyByteTipReachesTheIconCut) {
  test::TestWindow window;
  rtw::TraySetIcon(window.Handle(), IconFile(), std::string(70, 't').c_str());
  EXPECT_EQ(rtw::TrayCurrent().tip, std::string(62, 't'));
  EXPECT_TRUE(rtw::TrayCurrent().lastResult);
  // This test does not use the TrayTest fixture, so it removes its icon itself, while the window
  // still exists.
  rtw::TrayRemoveIcon();
}

TEST(TrayKinds, MouseNotificationsMapToKinds) {
  struct Case {
    UINT message;
    int kind;
  };
  const Case cases[] = {
      {WM_LBUTTONUP, 1},  {WM_LBUTTONDBLCLK, 2}, {WM_RBUTTONUP, 3},     {WM_CONTEXTMENU, 3},
      {WM_MOUSEMOVE, 0},  {WM_LBUTTONDOWN, 0},   {WM_RBUTTONDOWN, 0},   {WM_RBUTTONDBLCLK, 0},
      {WM_MBUTTONUP, 0},  {NIN_SELECT, 0},       {NIN_BALLOONSHOW, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rtw::TrayNotificationKind(c.message), c.kind) << std::hex << c.message;
}

// SetTrayIcon and the tray event on the main window built from the template.
class MainWindowTrayTest : public test::MainWindowTest {
 protected:
  void TearDown() override {
    // The icon goes first, because the base class then destroys the window it belongs to. Where a
    // test has already lost its icon, this call does nothing.
    rtw::TrayRemoveIcon();
    test::MainWindowTest::TearDown();
  }
};

TEST_F(MainWindowTrayTest, IconBelongsToTheMainWindowAndGoesWithIt) {
  SetTrayIcon("", IconFile(), "岚弦播放器");
  ASSERT_TRUE(rtw::TrayCurrent().added);
  EXPECT_EQ(rtw::TrayCurrent().window, main_);
  EXPECT_TRUE(ShellHasIcon(main_));
  // The empty name and the template's window name both lead to the main window, so this second
  // call modifies the existing icon instead of adding one.
  SetTrayIcon(rtw::LoadedTemplate().window.name.c_str(), IconFile(), "岚弦播放器");
  EXPECT_EQ(rtw::TrayCurrent().lastCall, static_cast<DWORD>(NIM_MODIFY));
  DestroyWindow(main_);
  test::Pump(20);
  EXPECT_FALSE(rtw::TrayCurrent().added) << "destroying the main window removes its icon";
  EXPECT_EQ(rtw::TrayCurrent().lastCall, static_cast<DWORD>(NIM_DELETE));
  EXPECT_TRUE(rtw::TrayCurrent().lastResult);
}

TEST_F(MainWindowTrayTest, OnlyTheMainWindowTakesAnIcon) {
  const int calls = rtw::TrayCurrent().calls;
  for (const char* window : {"列表框1", "别的窗口"}) SetTrayIcon(window, IconFile(), "tip");
  EXPECT_FALSE(rtw::TrayCurrent().added);
  // An unchanged counter shows that the calls were turned down before reaching the shell, not
  // refused by it.
  EXPECT_EQ(rtw::TrayCurrent().calls, calls);
}

TEST_F(MainWindowTrayTest, NotificationsRaiseTheTrayEventWithTheirKind) {
  struct Case {
    UINT message;
    int kind;  // 0: no event
  };
  const Case cases[] = {
      {WM_LBUTTONUP, 1}, {WM_LBUTTONDBLCLK, 2}, {WM_RBUTTONUP, 3},   {WM_CONTEXTMENU, 3},
      {WM_MOUSEMOVE, 0}, {WM_LBUTTONDOWN, 0},   {WM_RBUTTONDOWN, 0},
  };
  for (const Case& c : cases) {
    test::ClearHandlerCalls();
    // This imitates the shell's callback, with the icon identifier in wParam and the mouse message
    // in lParam. SendMessageA returns only after the window procedure has run, so the recorded
    // calls can be checked without pumping.
    SendMessageA(main_, rtw::kTrayCallbackMessage, rtw::kTrayIconId, c.message);
    if (!c.kind) {
      EXPECT_EQ(test::CallCount("OnTrayEvent"), 0) << std::hex << c.message;
      continue;
    }
    // This must hold before the arguments are read: without a recorded call LastArgs returns a
    // count of -1 and no useful value.
    ASSERT_EQ(test::CallCount("OnTrayEvent"), 1) << std::hex << c.message;
    const EventArgs args = test::LastArgs("OnTrayEvent");
    EXPECT_EQ(args.count, 1);
    EXPECT_EQ(args.value[0], c.kind) << std::hex << c.message;
  }
}

}  // namespace
