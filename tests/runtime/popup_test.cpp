// Popup menus: the menus built from the template's File and Edit trees, and
// popups really tracked, dismissed and chosen from while a timer drives them.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "modal_driver.h"
#include "runtime/core/menu_tree.h"
#include "runtime/runtime.h"
#include "runtime/win32/internal.h"
#include "runtime/win32/popup.h"
#include "window_fixture.h"

namespace {

using test::ModalDriver;
using test::TestWindow;

std::string Caption(HMENU menu, int index) {
  char text[128] = "";
  GetMenuStringA(menu, index, text, sizeof text, MF_BYPOSITION);
  return text;
}

UINT State(HMENU menu, int index) { return GetMenuState(menu, index, MF_BYPOSITION); }

UINT ItemId(HMENU menu, int index) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID;
  GetMenuItemInfoA(menu, index, TRUE, &info);
  return info.wID;
}

// The menu of a root item of the loaded template; nullptr when none is built.
HMENU TemplateMenu(const char* root) {
  const int position = rtw::MenuItemPosition(root);
  if (position < 0) return nullptr;
  auto tree = core::BuildPopupTree(rtw::LoadedTemplate().menus, position);
  return tree ? rtw::BuildPopupMenu(*tree) : nullptr;
}

TEST(PopupMenuBuild, FileMenuFromTheTemplate) {
  HMENU menu = TemplateMenu("文件");
  ASSERT_NE(menu, nullptr);
  struct Entry {
    const char* caption;
    int id;  // -1: submenu, 0: separator
  };
  const Entry entries[] = {
      {"添加MP3目录", 20001}, {"删除MP3文件", 20002}, {"显示窗口", 20003}, {"隐藏窗口", 20004}, {"皮肤", -1},
      {"关于", 20012},       {"", 0},               {"退出", 20014},
  };
  ASSERT_EQ(GetMenuItemCount(menu), 8);
  for (int i = 0; i < 8; ++i) {
    const Entry& e = entries[i];
    if (e.id == 0) {
      EXPECT_TRUE(State(menu, i) & MF_SEPARATOR) << i;
      continue;
    }
    EXPECT_EQ(Caption(menu, i), e.caption) << i;
    EXPECT_FALSE(State(menu, i) & (MF_GRAYED | MF_CHECKED | MF_SEPARATOR)) << i;
    if (e.id > 0) {
      EXPECT_EQ(GetMenuItemID(menu, i), static_cast<UINT>(e.id)) << i;
      EXPECT_EQ(GetSubMenu(menu, i), nullptr) << i;
    }
  }
  HMENU skins = GetSubMenu(menu, 4);
  ASSERT_NE(skins, nullptr);
  EXPECT_EQ(ItemId(menu, 4), 20005u) << "the submenu entry keeps its own identifier";
  const char* skinNames[] = {"默认皮肤", "蓝黄色", "天蓝色", "金色", "绿色", "白色"};
  ASSERT_EQ(GetMenuItemCount(skins), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(GetMenuItemID(skins, i), static_cast<UINT>(20006 + i));
    EXPECT_EQ(Caption(skins, i), skinNames[i]);
  }
  // Neither the hidden 编辑 nor its 显示背景 shows anywhere in the File menu.
  for (HMENU m : {menu, skins})
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      EXPECT_NE(Caption(m, i), "编辑");
      EXPECT_NE(Caption(m, i), "显示背景");
      EXPECT_NE(GetMenuItemID(m, i), 20015u);
      EXPECT_NE(GetMenuItemID(m, i), 20016u);
    }
  DestroyMenu(menu);
  EXPECT_FALSE(IsMenu(skins)) << "the submenu goes with its menu";
}

TEST(PopupMenuBuild, EditMenuFromTheTemplate) {
  HMENU menu = TemplateMenu("编辑");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_EQ(GetMenuItemID(menu, 0), 20016u);
  EXPECT_EQ(Caption(menu, 0), "显示背景");
  DestroyMenu(menu);
}

TEST(PopupMenuBuild, FlagsOfNodes) {
  std::vector<core::MenuNode> nodes(3);
  nodes[0].id = 20001;
  nodes[0].caption = "灰";
  nodes[0].disabled = true;
  nodes[1].id = 20002;
  nodes[1].caption = "勾";
  nodes[1].checked = true;
  nodes[2].id = 20003;
  nodes[2].caption = "空的子菜单";
  nodes[2].submenu = true;
  HMENU menu = rtw::BuildPopupMenu(nodes);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(State(menu, 0) & MF_GRAYED);
  EXPECT_TRUE(State(menu, 1) & MF_CHECKED);
  ASSERT_NE(GetSubMenu(menu, 2), nullptr);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 2)), 0);
  DestroyMenu(menu);
}

// A popup of three entries, the last a submenu of two.
std::vector<core::MenuNode> SmallTree() {
  std::vector<core::MenuNode> nodes(3);
  nodes[0].id = 20001;
  nodes[0].caption = "一";
  nodes[1].id = 20002;
  nodes[1].caption = "二";
  nodes[2].id = 20003;
  nodes[2].caption = "三";
  nodes[2].submenu = true;
  nodes[2].children.resize(2);
  nodes[2].children[0].id = 20004;
  nodes[2].children[0].caption = "三一";
  nodes[2].children[1].id = 20005;
  nodes[2].children[1].caption = "三二";
  return nodes;
}

// The open popup of this thread, nullptr while none is shown.
HWND OpenPopup() {
  auto found = test::ThreadWindowsOfClass("#32768");
  return found.empty() ? nullptr : found.front();
}

// Once the popup shows: notes where it stands, then sends the keys, one per
// tick (a key 0 waits a tick).
struct KeyDriver {
  std::vector<WPARAM> keys;
  RECT where{};
  bool seen = false;
  size_t next = 0;
  int ticksOpen = 0;

  ModalDriver::Step Step() {
    return [this]() {
      HWND popup = OpenPopup();
      if (!popup) return false;
      if (!seen) {
        seen = true;
        GetWindowRect(popup, &where);
      }
      ++ticksOpen;
      if (next >= keys.size()) return true;
      const WPARAM key = keys[next++];
      if (key) {
        PostMessageA(popup, WM_KEYDOWN, key, 1);
        PostMessageA(popup, WM_KEYUP, key, 0xC0000001);
      }
      return false;
    };
  }
};

void EndPopup() { EndMenu(); }

class TrackedPopupTest : public ::testing::Test {
 protected:
  void Track(KeyDriver& keys, POINT at) {
    HMENU menu = rtw::BuildPopupMenu(SmallTree());
    ASSERT_NE(menu, nullptr);
    ModalDriver driver(keys.Step(), EndPopup);
    rtw::TrackPopup(window_.Handle(), menu, at);
    timedOut_ = driver.TimedOut();
    DestroyMenu(menu);
    commandsAtReturn_ = window_.Commands().size();
    TestWindow::Pump();
  }
  TestWindow window_;
  bool timedOut_ = false;
  size_t commandsAtReturn_ = 0;
};

TEST_F(TrackedPopupTest, DismissedPopupReturnsAndCommandsNothing) {
  KeyDriver keys{{0, 0, VK_ESCAPE}};
  Track(keys, {200, 150});
  EXPECT_FALSE(timedOut_) << "Esc must close the popup";
  EXPECT_TRUE(keys.seen);
  EXPECT_GE(keys.ticksOpen, 3) << "timers tick while the popup is open";
  EXPECT_TRUE(window_.Commands().empty());
  EXPECT_EQ(OpenPopup(), nullptr);
}

TEST_F(TrackedPopupTest, ChosenEntryArrivesAsCommandAfterReturn) {
  struct Case {
    std::vector<WPARAM> keys;
    UINT id;
  };
  const Case cases[] = {
      {{VK_DOWN, VK_RETURN}, 20001},
      {{VK_DOWN, VK_DOWN, VK_RETURN}, 20002},
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, 0, VK_DOWN, VK_RETURN}, 20005},
  };
  for (const Case& c : cases) {
    KeyDriver keys{c.keys};
    const size_t before = window_.Commands().size();
    Track(keys, {200, 150});
    ASSERT_FALSE(timedOut_);
    EXPECT_EQ(commandsAtReturn_, before) << "the command is posted, not sent during tracking";
    ASSERT_EQ(window_.Commands().size(), before + 1);
    EXPECT_EQ(window_.Commands().back(), c.id);
  }
}

TEST_F(TrackedPopupTest, OpensWithItsCornerAtThePosition) {
  KeyDriver keys{{VK_ESCAPE}};
  Track(keys, {220, 170});
  ASSERT_TRUE(keys.seen);
  EXPECT_EQ(keys.where.left, 220);
  EXPECT_EQ(keys.where.top, 170);
}

// PopupMenu itself, on the main window built from the template.
class PopupMenuTest : public test::MainWindowTest {
 protected:
  // Runs PopupMenu with a driver that sends the keys once the popup shows.
  void Pop(KeyDriver& keys, const char* window, const char* item, std::optional<int> x = std::nullopt,
           std::optional<int> y = std::nullopt) {
    ModalDriver driver(keys.Step(), EndPopup);
    PopupMenu(window, item, x, y);
    timedOut_ = driver.TimedOut();
    test::Pump(50);
  }
  bool timedOut_ = false;
};

TEST_F(PopupMenuTest, ChosenEntryRaisesItsSelectedEvent) {
  // 显示窗口 is the third entry of the File menu.
  KeyDriver keys{{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}};
  Pop(keys, "", "文件", 100, 100);
  ASSERT_FALSE(timedOut_);
  ASSERT_TRUE(keys.seen);
  EXPECT_EQ(test::CallCount("OnShowWindowMenu"), 1);
  EXPECT_EQ(test::CallCount("OnAddFolderMenu"), 0);
  EXPECT_EQ(test::LastArgs("OnShowWindowMenu").count, 0);
}

TEST_F(PopupMenuTest, ChoosingTheSkinSubmenuEntryRaisesTheSkin) {
  // 皮肤 (fifth entry), into its submenu, the second skin 蓝黄色.
  KeyDriver keys{{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, 0, VK_DOWN, VK_RETURN}};
  Pop(keys, "", "文件");
  ASSERT_FALSE(timedOut_);
  EXPECT_EQ(test::CallCount("OnSkinBlueYellow"), 1);
  EXPECT_EQ(test::CallCount("OnSkinDefault"), 0);
}

TEST_F(PopupMenuTest, DismissedMenuRaisesNothing) {
  KeyDriver keys{{0, VK_ESCAPE}};
  Pop(keys, "", "编辑");
  ASSERT_FALSE(timedOut_);
  ASSERT_TRUE(keys.seen);
  EXPECT_EQ(test::CallCount("OnShowBackgroundMenu"), 0);
}

TEST_F(PopupMenuTest, EditMenuEntryRaisesShowBackground) {
  KeyDriver keys{{VK_DOWN, VK_RETURN}};
  Pop(keys, rtw::LoadedTemplate().window.name.c_str(), "编辑");
  ASSERT_FALSE(timedOut_);
  EXPECT_EQ(test::CallCount("OnShowBackgroundMenu"), 1);
}

TEST_F(PopupMenuTest, PositionIsTheCursorPlusThreeOrTheGivenCoordinates) {
  struct Case {
    std::optional<int> x, y;
    LONG left, top;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 303, 203},
      {150, 120, 150, 120},
      {150, std::nullopt, 150, 203},
      {std::nullopt, 120, 303, 120},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetCursorPos(300, 200));
    KeyDriver keys{{VK_ESCAPE}};
    Pop(keys, "", "文件", c.x, c.y);
    ASSERT_FALSE(timedOut_);
    ASSERT_TRUE(keys.seen);
    EXPECT_EQ(keys.where.left, c.left);
    EXPECT_EQ(keys.where.top, c.top);
  }
}

// The tray's menu pops up for the hidden window, which must not be left
// holding the keyboard; a shown window keeps the foreground it took.
TEST_F(PopupMenuTest, HiddenWindowHandsTheForegroundBackAfterItsPopup) {
  TestWindow other(true);  // the window the user works in
  for (bool hidden : {true, false}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    WriteUnitProperty("", 5, hidden ? 0 : 1);
    SetForegroundWindow(other.Handle());
    test::Pump(50);
    ASSERT_EQ(GetForegroundWindow(), other.Handle());
    KeyDriver keys{{0, VK_ESCAPE}};
    Pop(keys, "", "文件");
    ASSERT_TRUE(keys.seen);
    ASSERT_FALSE(timedOut_);
    EXPECT_EQ(GetForegroundWindow(), hidden ? other.Handle() : main_);
  }
}

TEST_F(PopupMenuTest, NoPopupUnlessTheItemHasEntriesOfTheWindow) {
  // 退出 and 显示背景 have no sub-items; the others are no menu item or no
  // window of ours.
  const std::pair<const char*, const char*> cases[] = {
      {"", "退出"}, {"", "显示背景"}, {"", "没有这一项"}, {"", ""}, {"别的窗口", "文件"}, {"列表框1", "文件"},
  };
  for (const auto& [window, item] : cases) {
    KeyDriver keys{{VK_ESCAPE}};
    Pop(keys, window, item);
    EXPECT_FALSE(keys.seen) << window << " / " << item;
    EXPECT_FALSE(timedOut_);
  }
  PopupMenu("", nullptr);  // an absent item is no item either
}

}  // namespace
