// An in-memory stand-in for the form runtime: it records the calls the
// player makes and holds the list box, properties, play state and mixer.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime.h"

namespace fake {

// Thrown by ExitProgram, which must not return.
struct ExitCalled {
  int code;
};

struct Mixer {
  bool volumeOpen = true, muteOpen = true;
  bool refuseRead = false;
  int channels = 2;
  int left = 65535, right = 65535;
  bool muted = false;
  std::vector<std::pair<int, int>> writes;  // every SetVolume
  std::vector<bool> muteWrites;             // every SetMute that acted
};

struct Runtime {
  std::vector<std::string> log;  // one line per call, e.g. "PlayMp3 1 C:\\m\\a.mp3"

  // heap
  std::set<const void*> blocks;
  std::vector<const void*> freedConstants;  // frees of memory the heap never gave

  // window and elements
  std::map<std::pair<std::string, int>, int> ints;  // (element, property) -> value
  std::vector<unsigned char> background;           // the window's picture
  int mouseX = 0, mouseY = 0;

  // list box
  std::vector<std::string> items;
  int selection = -1;

  // folder dialog and file search
  std::deque<std::optional<std::string>> folderAnswers;  // nullopt: Cancel
  std::map<std::string, std::vector<std::string>> files;  // pattern -> names

  // playback
  std::vector<std::string> unplayable;  // paths that cannot be opened
  int playState = 0;
  std::deque<int> scriptedStates;  // GetMp3PlayState answers first from here

  Mixer mixer;
};

Runtime& State();
void Reset();  // fresh state; the player's globals are cleared too
std::string Log();  // the log joined by '\n'

}  // namespace fake
