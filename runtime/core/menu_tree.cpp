// Popup menus built from the stored, level-indented list of menu items.
#include "menu_tree.h"

namespace core {
namespace {

// The first position after `from` whose level is not deeper than `level`.
size_t EndOfSubtree(const std::vector<MenuItemDef>& items, size_t from, int level) {
  size_t i = from + 1;
  while (i < items.size() && items[i].level > level) ++i;
  return i;
}

// The entries below the item at `parent`: every item after it up to the end
// of its subtree, each with everything deeper than itself as its submenu.
std::vector<MenuNode> Entries(const std::vector<MenuItemDef>& items, size_t parent) {
  std::vector<MenuNode> entries;
  const size_t end = EndOfSubtree(items, parent, items[parent].level);
  for (size_t i = parent + 1; i < end; i = EndOfSubtree(items, i, items[i].level)) {
    const MenuItemDef& item = items[i];
    if (item.invisible) continue;  // the whole subtree goes with it
    MenuNode node;
    node.id = kMenuCommandBase + static_cast<int>(i);
    node.caption = item.caption;
    node.disabled = item.disabled;
    node.checked = item.checked;
    if (i + 1 < items.size() && items[i + 1].level > item.level) {
      node.submenu = true;
      node.children = Entries(items, i);
    } else {
      node.separator = item.caption == "-";
    }
    entries.push_back(std::move(node));
  }
  return entries;
}

}  // namespace

std::optional<std::vector<MenuNode>> BuildPopupTree(const std::vector<MenuItemDef>& items, int root) {
  if (root < 0 || static_cast<size_t>(root) + 1 >= items.size()) return std::nullopt;
  const auto r = static_cast<size_t>(root);
  if (items[r + 1].level <= items[r].level) return std::nullopt;
  return Entries(items, r);
}

}  // namespace core
