// The main window's size rule: 188 x 274 when active, 0 x 0 on a right press.
#include "player.h"

void OnWindowActivated() {
  WriteUnitProperty(kMainWindow, kPropHeight, 274);
  WriteUnitProperty(kMainWindow, kPropWidth, 188);
}

void OnWindowRightButtonDown(int, int, int) {
  WriteUnitProperty(kMainWindow, kPropHeight, 0);
  WriteUnitProperty(kMainWindow, kPropWidth, 0);
}
