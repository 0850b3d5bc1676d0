// The "+" and "-" labels: master volume steps of 10000, mute at the bottom.
#include "player.h"

namespace {
constexpr int kStep = 10000;
constexpr int kFullVolume = 65535;
// Six steps below full: 65535 - 6 * 10000 = 5535.
constexpr int kMuteLevel = 5535;
constexpr int kPressedColour = 0xff8800;   // RGB(0, 136, 255)
constexpr int kReleasedColour = 0x00ffff;  // RGB(255, 255, 0)
}  // namespace

void OnVolumeUpPressed(int, int, int) {
  WriteUnitProperty(kVolumeUp, kPropLabelTextColour, kPressedColour);
  // Undoes the mute that OnVolumeDownPressed sets at the bottom; from 5535 this press then gives
  // 15535.
  SetMute(kSysVolume, false);
  int left = 0, right = 0;
  GetVolume(kSysVolume, left, right);
  if (left >= kFullVolume) {
    left = kFullVolume;
  } else {
    left += kStep;
    // The step is reckoned from the left channel and copied to the right, so a difference between
    // the two is lost.
    right = left;
  }
  SetVolume(kSysVolume, left, right);
}

void OnVolumeDownPressed(int, int, int) {
  WriteUnitProperty(kVolumeDown, kPropLabelTextColour, kPressedColour);
  int left = 0, right = 0;
  GetVolume(kSysVolume, left, right);
  if (left > kMuteLevel) {
    left -= kStep;
    right = left;
  } else {
    // At 5535 or less the levels stay as read and only the mute is set, so the next press up
    // starts from them.
    SetMute(kSysVolume, true);
  }
  SetVolume(kSysVolume, left, right);
}

void OnVolumeUpReleased(int, int, int) {
  WriteUnitProperty(kVolumeUp, kPropLabelTextColour, kReleasedColour);
}

void OnVolumeDownReleased(int, int, int) {
  WriteUnitProperty(kVolumeDown, kPropLabelTextColour, kReleasedColour);
}
