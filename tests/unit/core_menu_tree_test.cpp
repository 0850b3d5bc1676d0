// Popups built from the stored menu list: the window's own 17 items and
// small lists that show the rules one at a time.
#include <gtest/gtest.h>

#include "core/menu_tree.h"

namespace {

using core::BuildPopupTree;
using core::MenuItemDef;
using core::MenuNode;

// Checks how BuildPopupTree turns a flat list of items with nesting levels into the tree of one
// popup. Item() makes the entries, WindowMenus() supplies a full list, and Describe() flattens a
// result into indented lines so that a whole tree fits in one comparison. The root is given as an
// index into the list and does not appear in the result. An expected id is 20000 plus the item's
// index, so index 5 gives 20005.
MenuItemDef Item(const char* caption, int level, bool invisible = false) {
  MenuItemDef m;
  m.caption = caption;
  m.level = level;
  m.invisible = invisible;
  return m;
}

// The window's menu items in stored order.
std::vector<MenuItemDef> WindowMenus() {
  // The tests address these items by index: 0, 5 and 15 are the roots that have deeper items after
  // them. Inserting or moving an entry shifts those roots and the expected ids.
  return {Item("文件", 0, true), Item("添加MP3目录", 1), Item("删除MP3文件", 1), Item("显示窗口", 1),
          Item("隐藏窗口", 1),   Item("皮肤", 1),        Item("默认皮肤", 2),    Item("蓝黄色", 2),
          Item("天蓝色", 2),     Item("金色", 2),        Item("绿色", 2),        Item("白色", 2),
          Item("关于", 1),       Item("-", 1),           Item("退出", 1),        Item("编辑", 1, true),
          Item("显示背景", 2)};
}

// One line per node: id, caption, kind; children indented below.
void Describe(const std::vector<MenuNode>& nodes, const std::string& indent, std::vector<std::string>& out) {
  for (const MenuNode& n : nodes) {
    out.push_back(indent + std::to_string(n.id) + " " + (n.separator ? "<separator>" : n.caption) +
                  (n.submenu ? " >" : ""));
    // Only this direction is checked, because a submenu may be marked as one and still have no
    // children when its items are all invisible.
    if (!n.submenu) {
      EXPECT_TRUE(n.children.empty()) << n.caption;
    }
    Describe(n.children, indent + "  ", out);
  }
}

std::vector<std::string> Describe(const std::optional<std::vector<MenuNode>>& tree) {
  std::vector<std::string> out;
  // A missing tree and an empty one both give an empty vector, so a test that must tell them apart
  // checks has_value() itself.
  if (tree) Describe(*tree, "", out);
  return out;
}

TEST(MenuTree, FileMenu) {
  // Index 15 is still deeper than root 0, so it belongs to this popup; being invisible, it is
  // dropped together with its child at 16.
  const auto tree = BuildPopupTree(WindowMenus(), 0);
  ASSERT_TRUE(tree.has_value());
  const std::vector<std::string> expected = {
      "20001 添加MP3目录", "20002 删除MP3文件", "20003 显示窗口", "20004 隐藏窗口", "20005 皮肤 >",
      "  20006 默认皮肤",  "  20007 蓝黄色",    "  20008 天蓝色", "  20009 金色",   "  20010 绿色",
      "  20011 白色",      "20012 关于",        "20013 <separator>", "20014 退出",
  };
  EXPECT_EQ(Describe(tree), expected);  // no 编辑, no 显示背景
  // The six skins sit under node 4 and are not counted here, which puts the separator at position
  // 6.
  ASSERT_EQ(tree->size(), 8u);
  EXPECT_TRUE((*tree)[6].separator);
  EXPECT_FALSE((*tree)[4].separator);
}

TEST(MenuTree, EditMenuPopsAlthoughItsRootIsInvisible) {
  // Invisibility counts for items below the root, not for the root: item 15 is missing from the
  // popup of root 0 but opens its own.
  EXPECT_EQ(Describe(BuildPopupTree(WindowMenus(), 15)), std::vector<std::string>{"20016 显示背景"});
}

TEST(MenuTree, SkinSubmenuPopsOnItsOwn) {
  const auto tree = BuildPopupTree(WindowMenus(), 5);
  ASSERT_TRUE(tree.has_value());
  ASSERT_EQ(tree->size(), 6u);
  EXPECT_EQ(tree->front().id, 20006);
  EXPECT_EQ(tree->back().id, 20011);
}

TEST(MenuTree, NoPopupWithoutSubItems) {
  const auto items = WindowMenus();
  // -1, 17 and 1000 lie outside the 17 items; the others are followed by an item that is not
  // deeper, or by nothing.
  for (int root : {-1, 1, 4, 6, 11, 13, 14, 16, 17, 1000}) EXPECT_FALSE(BuildPopupTree(items, root)) << root;
  EXPECT_FALSE(BuildPopupTree({}, 0));
  EXPECT_FALSE(BuildPopupTree({Item("a", 0)}, 0));
}

TEST(MenuTree, Rules) {
  struct Case {
    const char* what;
    std::vector<MenuItemDef> items;
    int root;
    std::vector<std::string> expected;
  };
  // In the third case "below" has level 2 under the hidden item and goes with it, while "b" at
  // index 3 keeps 20003 instead of moving up to 20001.
  const Case cases[] = {
      {"entries end at the first item not deeper than the root",
       {Item("r", 1), Item("a", 2), Item("b", 2), Item("next", 1), Item("c", 2)},
       0,
       {"20001 a", "20002 b"}},
      {"an item one level up also ends it",
       {Item("top", 0), Item("r", 1), Item("a", 2), Item("up", 0), Item("x", 1)},
       1,
       {"20002 a"}},
      {"a left-out item keeps its position: ids are positions",
       {Item("r", 0), Item("hidden", 1, true), Item("below", 2), Item("b", 1)},
       0,
       {"20003 b"}},
      {"an invisible item inside a submenu",
       {Item("r", 0), Item("sub", 1), Item("x", 2, true), Item("y", 2)},
       0,
       {"20001 sub >", "  20003 y"}},
      {"nested submenus",
       {Item("r", 0), Item("a", 1), Item("b", 2), Item("c", 3), Item("d", 2), Item("e", 1)},
       0,
       {"20001 a >", "  20002 b >", "    20003 c", "  20004 d", "20005 e"}},
      {"a submenu whose items are all left out",
       {Item("r", 0), Item("sub", 1), Item("x", 2, true)},
       0,
       {"20001 sub >"}},
      {"a root that is not the first item",
       {Item("x", 0), Item("y", 1), Item("r", 0), Item("a", 1)},
       2,
       {"20003 a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(BuildPopupTree(c.items, c.root)), c.expected) << c.what;
}

TEST(MenuTree, FlagsAreCarried) {
  std::vector<MenuItemDef> items = {Item("r", 0), Item("a", 1), Item("b", 1)};
  items[0].disabled = true;  // the root's own flags play no part
  // Each flag is set on a different item, so a mix-up of flags or of items would show.
  items[1].disabled = true;
  items[2].checked = true;
  const auto tree = BuildPopupTree(items, 0);
  ASSERT_TRUE(tree && tree->size() == 2);
  EXPECT_TRUE((*tree)[0].disabled);
  EXPECT_FALSE((*tree)[0].checked);
  EXPECT_TRUE((*tree)[1].checked);
  EXPECT_FALSE((*tree)[1].disabled);
}

}  // namespace
