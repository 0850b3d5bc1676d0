// Start-up, the globals and the end of the program.
#include "player.h"

char* g_currentFile = nullptr;
char* g_musicFolder = nullptr;
int g_playCount = 0;

namespace {
constexpr int kTransparentColour = 0xff00ff;  // RGB(255, 0, 255)
constexpr int kMasterSpeakers = 4;            // MIXERLINE_COMPONENTTYPE_DST_SPEAKERS
constexpr int kBothMixerHandles = 2;
}  // namespace

int ProgramStart() {
  InitRuntime();
  SetEndCallback(FreeGlobals);
  LoadStartWindow(kStartWindow);
  RunMessageLoop();
  return 0;
}

void FreeGlobals() {
  if (g_currentFile) RuntimeFree(g_currentFile);
  if (g_musicFolder) RuntimeFree(g_musicFolder);
}

// Runs once the window's elements exist, before it is first shown.
void OnWindowCreated() {
  g_playCount = 1;
  SelectMixerLine(kSysVolume, kMasterSpeakers);
  PropertyValue background = ReadUnitProperty(kMainWindow, kPropWindowBackground);
  Bytes picture = kEmptyPicture;
  if (background.data) picture = {background.data, background.size};
  SetShapePicture(kMainWindow, picture, kTransparentColour);
  if (background.data) RuntimeFree(background.data);
}

// Gives no value back, so the close goes on.
void OnWindowQueryClose() { CloseMixer(kSysVolume, kBothMixerHandles); }
