// Playing playlist entries and moving through the list. The position is the
// list box's selection; the end-of-track timer moves on when nothing plays.
#include "player.h"

namespace {
constexpr int kTrackTimerInterval = 100;

int Selection() { return ReadUnitProperty(kPlaylist, kPropListSelection).number; }
}  // namespace

void PlaySelected() {
  OwnedText entry(GetItemText(kPlaylist, Selection()));
  ReplaceText(g_currentFile, JoinTexts(g_musicFolder, "\\", entry.get()));
  PlayCurrentFile();
}

// The interval goes first, so the timer is armed even if the request fails.
void PlayCurrentFile() {
  WriteUnitProperty(kTrackTimer, kPropTimerInterval, kTrackTimerInterval);
  PlayMp3(g_playCount, {g_currentFile});
}

// At the last entry the selection cannot move: the last entry plays again.
void PlayNext() {
  SelectItem(kPlaylist, Selection() + 1);
  PlaySelected();
}

void PlayPrevious() {
  int s = Selection();
  if (s < 0) return;
  SelectItem(kPlaylist, s - 1);
  PlaySelected();
}

void OnTrackTimer() {
  if (GetMp3PlayState() == 0) PlayNext();
}
