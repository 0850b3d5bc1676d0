// One play/pause control made of two alike buttons at the same place:
// 播放按钮 in front starts or pauses, 暂停按钮 in front resumes.
#include "player.h"

namespace {
void BringPlayToFront(bool playInFront) {
  WriteUnitProperty(kPlayButton, kPropVisible, playInFront ? 1 : 0);
  WriteUnitProperty(kPauseButton, kPropVisible, playInFront ? 0 : 1);
}
}  // namespace

void OnPlayButtonClick() {
  if (GetMp3PlayState() == 0) {
    PlaySelected();
    return;
  }
  // The track may have ended since the first read: the second one decides.
  if (GetMp3PlayState() != 1) return;
  PauseMp3();
  BringPlayToFront(false);
}

// With nothing paused (a new track started while paused, or one that ended
// just as it was paused) the click is a play-button click, so the control
// never gets stuck with the pause button in front.
void OnPauseButtonClick() {
  if (GetMp3PlayState() == -1) {
    ResumeMp3();
    BringPlayToFront(true);
    return;
  }
  BringPlayToFront(true);
  OnPlayButtonClick();
}
