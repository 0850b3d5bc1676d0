// The process entry of player.exe: runs the program's start routine, then the
// end-of-program processing, and exits with the quit request's code.
#include <windows.h>

#include "../internal.h"
#include "../window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ProgramStart();
  rtw::RunEndProcessing();
  // The runtime takes itself down: end processing again, which calls nothing twice.
  rtw::RunEndProcessing();
  ExitProcess(static_cast<UINT>(rtw::QuitCode()));
}
