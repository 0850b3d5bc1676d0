// The popup menus and the tray: where they open, hiding to the tray and
// coming back, leaving through 退出, the Edit menu of the uncovered playlist.
#include "player_test.h"

namespace e2e {
namespace {

using MenuTest = PlayerTest;

TEST_F(MenuTest, MenuButtonOpensTheFileMenuAtTheCursor) {
  POINT p = At(kMenuButton.x + 13, kMenuButton.y + 6);
  LeftClick(p);
  HWND menu = WaitPopupMenu(player.Pid());
  ASSERT_NE(menu, nullptr) << "no popup menu";
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT r = WindowRect(menu);
  EXPECT_EQ(r.left, cursor.x);
  EXPECT_EQ(r.top, cursor.y);
  // Seven entries and a separator.
  EXPECT_GT(r.bottom - r.top, 100);
  Key(VK_ESCAPE);
  EXPECT_TRUE(WaitUntil([&] { return FindPopupMenu(player.Pid()) == nullptr; })) << "Esc did not close the menu";
  Settle(300);
  EXPECT_TRUE(player.Running()) << "dismissing the menu ended the program";
  EXPECT_TRUE(IsNormalSize());
}

TEST_F(MenuTest, TheLastFileMenuEntryIsExit) {
  // 编辑 stands last in the stored list but is not shown: Up from nothing
  // selected reaches 退出.
  ASSERT_NE(OpenFileMenu(), nullptr);
  Settle(100);
  Key(VK_UP);
  Key(VK_RETURN);
  DWORD code = 12345;
  ASSERT_TRUE(player.WaitExit(10000, &code)) << "the last entry did not end the program";
  EXPECT_EQ(code, 0u);
}

TEST_F(MenuTest, ExitEndsTheProgramWithCodeZero) {
  ASSERT_TRUE(FileMenu(kExit));
  DWORD code = 12345;
  ASSERT_TRUE(player.WaitExit(10000, &code)) << "still running after 退出";
  EXPECT_EQ(code, 0u);
}

TEST_F(MenuTest, HideToTrayAndShowAgainFromTheTrayMenu) {
  RECT before = WindowRect(main);
  ASSERT_TRUE(FileMenu(kHideWindow));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); })) << "隐藏窗口 left the window visible";
  EXPECT_TRUE(player.Running());

  // A left-button release on the tray icon opens the File menu, 3 pixels off
  // the cursor.
  POINT cursor{300, 300};
  MoveMouse(cursor);
  PostMessageA(main, kTrayMessage, kTrayId, WM_LBUTTONUP);
  HWND menu = WaitPopupMenu(player.Pid());
  ASSERT_NE(menu, nullptr) << "the tray message opened no menu";
  RECT r = WindowRect(menu);
  EXPECT_EQ(r.left, cursor.x + 3);
  EXPECT_EQ(r.top, cursor.y + 3);
  ChooseMenuEntry(kShowWindow);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; })) << "显示窗口 did not show the window";
  EXPECT_TRUE(WaitUntil([&] { return IsNormalSize(); })) << WindowSize(main).cx << " x " << WindowSize(main).cy;
  RECT after = WindowRect(main);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
}

// Each notification that opens the File menu, and one that must not.
struct TrayCase {
  LPARAM notification;
  bool opens;
};
void PrintTo(const TrayCase& c, std::ostream* os) { *os << "notification 0x" << std::hex << c.notification; }

class TrayTest : public PlayerTest, public testing::WithParamInterface<TrayCase> {};

TEST_P(TrayTest, NotificationOpensTheFileMenu) {
  ASSERT_TRUE(FileMenu(kHideWindow));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
  MoveMouse(POINT{300, 300});
  PostMessageA(main, kTrayMessage, kTrayId, GetParam().notification);
  if (GetParam().opens) {
    EXPECT_NE(WaitPopupMenu(player.Pid()), nullptr);
  } else {
    Settle(800);
    EXPECT_EQ(FindPopupMenu(player.Pid()), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Notifications, TrayTest,
                         testing::Values(TrayCase{WM_LBUTTONUP, true}, TrayCase{WM_LBUTTONDBLCLK, true},
                                         TrayCase{WM_RBUTTONUP, true}, TrayCase{WM_MOUSEMOVE, false},
                                         TrayCase{WM_LBUTTONDOWN, false}));

TEST_F(MenuTest, ExitWhileHiddenEndsTheProgram) {
  ASSERT_TRUE(FileMenu(kHideWindow));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
  ASSERT_NE(OpenTrayMenu(WM_RBUTTONUP), nullptr);
  ChooseMenuEntry(kExit);
  DWORD code = 12345;
  ASSERT_TRUE(player.WaitExit(10000, &code));
  EXPECT_EQ(code, 0u);
}

// Hidden to the tray while the user works in another window (the decoy):
// the tray's File menu, once dismissed, leaves the keyboard to that window.
TEST_F(MenuTest, KeysAfterTheTrayMenuOfTheHiddenWindowGoWhereTheyWentBefore) {
  ASSERT_TRUE(FileMenu(kHideWindow));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
  HWND decoy = Decoy();
  ASSERT_TRUE(Foreground(decoy));

  // Dismissed with Esc, then with a click where nothing is.
  for (bool byClick : {false, true}) {
    SCOPED_TRACE(byClick ? "dismissed by a click outside" : "dismissed by Esc");
    HWND menu = OpenTrayMenu();
    ASSERT_NE(menu, nullptr) << "the tray message opened no menu";
    if (byClick) {
      POINT outside{900, 700};
      RECT r = WindowRect(menu);
      ASSERT_FALSE(PtInRect(&r, outside));
      LeftClick(outside);
    } else {
      Key(VK_ESCAPE);
    }
    ASSERT_TRUE(WaitUntil([&] { return FindPopupMenu(player.Pid()) == nullptr; })) << "the menu did not close";
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == decoy; }, 3000))
        << "the foreground stayed with " << GetForegroundWindow() << " (the player's window: " << main << ")";
    Key(VK_ESCAPE);
    // Under Wine a closing window takes a good second to go: wait longer.
    DWORD code = 0;
    ASSERT_FALSE(player.WaitExit(4000, &code)) << "Esc after the tray menu ended the hidden player, exit code " << code;
    EXPECT_FALSE(IsWindowVisible(main));
  }

  // Shown again from the tray, the window is the one Esc closes.
  ASSERT_NE(OpenTrayMenu(), nullptr);
  ChooseMenuEntry(kShowWindow);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; })) << "显示窗口 did not show the window";
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; })) << "the shown window is not in front";
  Key(VK_ESCAPE);
  DWORD code = 12345;
  ASSERT_TRUE(player.WaitExit(10000, &code)) << "Esc did not close the shown window";
  EXPECT_EQ(code, 0u);
}

// Shown with its tray icon: the tray's File menu dismissed, Esc still closes
// the window the user sees.
TEST_F(MenuTest, EscAfterTheTrayMenuOfTheShownWindowClosesIt) {
  ASSERT_TRUE(FileMenu(kHideWindow));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
  ASSERT_NE(OpenTrayMenu(), nullptr);
  ChooseMenuEntry(kShowWindow);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));

  ASSERT_TRUE(Foreground(Decoy()));
  ASSERT_NE(OpenTrayMenu(), nullptr) << "the tray message opened no menu";
  Key(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([&] { return FindPopupMenu(player.Pid()) == nullptr; }));
  Key(VK_ESCAPE);
  DWORD code = 12345;
  ASSERT_TRUE(player.WaitExit(10000, &code)) << "Esc after the tray menu did not close the shown window";
  EXPECT_EQ(code, 0u);
}

TEST_F(MenuTest, RightPressOnTheUncoveredPlaylistOpensTheEditMenu) {
  DoubleClick(At(90, 90));
  HWND cover = Cover();
  ASSERT_NE(cover, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(cover); })) << "the cover did not go";
  POINT p = At(90, 90);
  RightDown(p);
  HWND menu = WaitPopupMenu(player.Pid());
  ASSERT_NE(menu, nullptr) << "no Edit menu";
  RECT r = WindowRect(menu);
  EXPECT_EQ(r.left, p.x + 3);
  EXPECT_EQ(r.top, p.y + 3);
  EXPECT_LT(r.bottom - r.top, 45) << "the Edit menu holds one entry";
  EXPECT_TRUE(IsNormalSize()) << "a right press on the playlist collapsed the window";
  Key(VK_ESCAPE);
  RightUp(p);
  EXPECT_TRUE(WaitUntil([&] { return FindPopupMenu(player.Pid()) == nullptr; }));
  EXPECT_FALSE(IsWindowVisible(cover)) << "dismissing the Edit menu must change nothing";
}

}  // namespace
}  // namespace e2e
