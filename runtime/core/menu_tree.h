// Builds a popup from the stored menu items: the root's entries are the
// items after it that stand deeper, an item followed by a deeper one opens a
// submenu, "-" is a separator, invisible items drop out with all below them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "template.h"

namespace core {

constexpr int kMenuCommandBase = 20000;  // command identifier = base + position

struct MenuNode {
  int id = 0;  // kMenuCommandBase + position
  std::string caption;
  bool separator = false, disabled = false, checked = false;
  bool submenu = false;
  std::vector<MenuNode> children;
};

// Nothing (no popup) unless root is a valid position, not the last item, and
// the item after it stands deeper.
std::optional<std::vector<MenuNode>> BuildPopupTree(const std::vector<MenuItemDef>& items, int root);

}  // namespace core
