// The fake runtime's operations.
#include "fake_runtime.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <cstring>
#include <sstream>

#include "player.h"

namespace fake {
namespace {
// Created on first use by State() and replaced by Reset(). References obtained from State() before
// a Reset() are dangling after it.
Runtime* g_state = nullptr;

// Building a std::string from a null pointer is undefined, so null gets a visible word. In the log
// it also stays distinct from an empty text.
std::string Name(const char* s) { return s ? s : "(null)"; }

void Record(const std::string& line) { State().log.push_back(line); }

// Returns a copy that the caller owns and releases with RuntimeFree. An empty text comes back as
// null, so callers must expect null from operations that return text. The extra byte is for the
// terminator: "ab" takes 3 bytes.
char* NewText(const std::string& s) {
  if (s.empty()) return nullptr;
  char* p = static_cast<char*>(RuntimeAlloc(static_cast<int>(s.size() + 1)));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// The size is cast to int so that a negative index is compared as a signed number. With an empty
// list no index passes.
bool InList(int index) { return index >= 0 && index < static_cast<int>(State().items.size()); }

// Limits to 0 through 32627: -5 becomes 0 and 40000 becomes 32627.
int ClampSize(int v) { return v < 0 ? 0 : v > 32627 ? 32627 : v; }

// The state behind a FindHandle, which is this object's address cast to the handle type. It holds
// its own copy of the names, so changing the scripted files does not disturb a running search.
struct FindState {
  std::vector<std::string> names;
  size_t next = 0;
};
}  // namespace

Runtime& State() {
  if (!g_state) g_state = new Runtime;
  return *g_state;
}

void Reset() {
  if (g_state) {
    // blocks holds just what has not been released yet, because RuntimeFree removes its entry
    // before freeing. Nothing is freed twice here.
    for (const void* p : g_state->blocks) std::free(const_cast<void*>(p));
    delete g_state;
  }
  g_state = new Runtime;
  // The player's globals outlive the runtime state, so they are cleared along with it. Otherwise a
  // pointer into a block freed above could leak into the next test.
  g_currentFile = nullptr;
  g_musicFolder = nullptr;
  g_playCount = 0;
}

std::string Log() {
  std::string out;
  for (const auto& l : State().log) out += l + "\n";
  return out;
}

}  // namespace fake

using fake::State;

void InitRuntime() { fake::Record("InitRuntime"); }
// The callback is compared and logged, but neither kept nor called.
void SetEndCallback(void (*callback)()) {
  fake::Record(callback == &FreeGlobals ? "SetEndCallback FreeGlobals" : "SetEndCallback other");
}
void LoadStartWindow(const char* window) { fake::Record("LoadStartWindow " + fake::Name(window)); }
void RunMessageLoop() { fake::Record("RunMessageLoop"); }
// Throwing keeps the code after the call from running, much as a real exit would, while the test
// program lives on and can catch the exit code.
void ExitProgram(int exitCode) {
  fake::Record("ExitProgram " + std::to_string(exitCode));
  throw fake::ExitCalled{exitCode};
}

void* RuntimeAlloc(int size) {
  // A size of zero or less still gets one byte, so the result is a distinct pointer that can be
  // tracked and released.
  void* p = std::malloc(size > 0 ? size : 1);
  State().blocks.insert(p);
  return p;
}

void RuntimeFree(const void* block) {
  if (!block) return;
  auto& s = State();
  auto it = s.blocks.find(block);
  if (it == s.blocks.end()) {
    // A pointer that is not a live block is noted and not passed to free. This lets tests see when
    // the player releases a constant.
    s.freedConstants.push_back(block);
    return;
  }
  s.blocks.erase(it);
  std::free(const_cast<void*>(block));
}

PropertyValue ReadUnitProperty(const char* element, int property) {
  auto& s = State();
  std::string el = fake::Name(element);
  fake::Record("Read " + el + " " + std::to_string(property));
  PropertyValue v;
  if (el == "" && property == kPropWindowBackground) {
    if (s.background.empty()) return v;
    v.kind = PropertyValue::kBytes;
    v.size = static_cast<int>(s.background.size());
    // The caller receives its own copy and has to release it, so later changes to the stored
    // background do not affect it.
    v.data = static_cast<unsigned char*>(RuntimeAlloc(v.size));
    std::memcpy(v.data, s.background.data(), v.size);
    return v;
  }
  v.kind = PropertyValue::kInt;
  // The playlist's selection lives with the list items, so the value read follows SelectItem,
  // DeleteItem and ClearItems. Other properties come from the map, where one never written reads
  // as 0.
  if (el == kPlaylist && property == kPropListSelection)
    v.number = s.selection;
  else
    v.number = s.ints[{el, property}];
  return v;
}

void WriteUnitProperty(const char* element, int property, int value) {
  std::string el = fake::Name(element);
  fake::Record("Write " + el + " " + std::to_string(property) + " " + std::to_string(value));
  // Comes after the logging, so the log shows the requested size while a later read gives the
  // clamped one.
  if (property == kPropWidth || property == kPropHeight) value = fake::ClampSize(value);
  State().ints[{el, property}] = value;
}

void WriteUnitProperty(const char* element, int property, Bytes value) {
  std::ostringstream line;
  // Logs the address and size, not the content, so a test can tell which buffer was passed. Of the
  // byte properties, just the window background is stored.
  line << "WriteBytes " << fake::Name(element) << " " << property << " "
       << static_cast<const void*>(value.data) << " " << value.size;
  fake::Record(line.str());
  if (fake::Name(element) == "" && property == kPropWindowBackground)
    State().background.assign(value.data, value.data + value.size);
}

void WriteUnitProperty(const char* element, int property, const char* text) {
  fake::Record("WriteText " + fake::Name(element) + " " + std::to_string(property) + " " + fake::Name(text));
}

bool SetShapePicture(const char* window, Bytes picture, int transparentColour) {
  std::ostringstream line;
  // std::hex is set after the size has been written, so the size is decimal and the colour
  // hexadecimal: 65535 appears as ffff.
  line << "SetShapePicture " << fake::Name(window) << " " << picture.size << " " << std::hex
       << transparentColour;
  fake::Record(line.str());
  return picture.size > 0;
}

int GetMouseX() {
  fake::Record("GetMouseX");
  return State().mouseX;
}
int GetMouseY() {
  fake::Record("GetMouseY");
  return State().mouseY;
}

void PopupMenu(const char* window, const char* menuItem, std::optional<int> x, std::optional<int> y) {
  // An omitted coordinate is logged as "-", which keeps it apart from an explicit 0.
  fake::Record("PopupMenu " + fake::Name(window) + " " + fake::Name(menuItem) + " " +
            (x ? std::to_string(*x) : "-") + " " + (y ? std::to_string(*y) : "-"));
}

void SetTrayIcon(const char* window, Bytes icon, const char* tip) {
  std::ostringstream line;
  line << "SetTrayIcon " << fake::Name(window) << " " << static_cast<const void*>(icon.data) << " "
       << icon.size << " " << fake::Name(tip);
  fake::Record(line.str());
}

int ShowMessageBox(const char* content, int buttons, const char* caption) {
  fake::Record("ShowMessageBox " + fake::Name(content) + " " + std::to_string(buttons) + " " +
            fake::Name(caption));
  return 0;
}

char* BrowseForFolder(const char* title, bool includeFiles) {
  fake::Record("BrowseForFolder " + fake::Name(title) + " " + (includeFiles ? "1" : "0"));
  auto& q = State().folderAnswers;
  // A dialog the test did not plan for stops it with an exception. A scripted nullopt, by
  // contrast, returns null to the player.
  if (q.empty()) throw std::runtime_error("folder dialog opened with no answer scripted");
  std::optional<std::string> answer = q.front();
  q.pop_front();
  return answer ? fake::NewText(*answer) : nullptr;
}

char* FindFile(const char* pattern, int attribute, bool attributeOmitted, FindHandle& handle) {
  fake::Record("FindFile " + fake::Name(pattern) + " " + std::to_string(attribute) + " " +
            (attributeOmitted ? "1" : "0"));
  auto* search = reinterpret_cast<fake::FindState*>(handle);
  // A pattern starts a new search and ends the one in progress; without a pattern the current
  // search continues. With two names, the first call returns one, the next call without a pattern
  // the other, and the third returns null and sets the handle to 0. Patterns must equal a key in
  // files exactly, since no wildcards are expanded.
  if (pattern && *pattern) {
    delete search;
    handle = 0;
    auto it = State().files.find(pattern);
    if (it == State().files.end() || it->second.empty()) return nullptr;
    search = new fake::FindState{it->second, 0};
    handle = reinterpret_cast<FindHandle>(search);
  } else if (!search) {
    return nullptr;
  }
  if (search->next == search->names.size()) {
    delete search;
    handle = 0;
    return nullptr;
  }
  return fake::NewText(search->names[search->next++]);
}

// A handle of 0 is accepted, because deleting a null pointer does nothing. The handle is passed by
// value, so the caller's variable keeps its old value and must not be used again.
void CloseFindHandle(FindHandle handle) {
  fake::Record("CloseFindHandle " + std::string(handle ? "open" : "0"));
  delete reinterpret_cast<fake::FindState*>(handle);
}

void ClearItems(const char* list) {
  fake::Record("ClearItems " + fake::Name(list));
  State().items.clear();
  State().selection = -1;
}

int AddItem(const char* list, const char* text, int itemData) {
  fake::Record("AddItem " + fake::Name(list) + " " + fake::Name(text) + " " + std::to_string(itemData));
  State().items.push_back(text ? text : "");
  // The index of the new entry: the third item added gives 2.
  return static_cast<int>(State().items.size()) - 1;
}

bool SelectItem(const char* list, int index, bool select) {
  fake::Record("SelectItem " + fake::Name(list) + " " + std::to_string(index));
  if (!fake::InList(index)) return false;
  // Deselecting clears the selection whichever valid index is given. The result is then false, the
  // same as for an index outside the list.
  State().selection = select ? index : -1;
  return select;
}

int GetItemCount(const char* list) {
  fake::Record("GetItemCount " + fake::Name(list));
  return static_cast<int>(State().items.size());
}

char* GetItemText(const char* list, int index) {
  fake::Record("GetItemText " + fake::Name(list) + " " + std::to_string(index));
  return fake::InList(index) ? fake::NewText(State().items[index]) : nullptr;
}

bool DeleteItem(const char* list, int index) {
  fake::Record("DeleteItem " + fake::Name(list) + " " + std::to_string(index));
  auto& s = State();
  if (!fake::InList(index)) return false;
  s.items.erase(s.items.begin() + index);
  // Keeps the selection on the same entry after the shift. With entry 3 selected, deleting 1 moves
  // it to 2, deleting 3 clears it and deleting 5 leaves it alone.
  if (index == s.selection)
    s.selection = -1;
  else if (index < s.selection)
    --s.selection;
  return true;
}

void PlayMp3(int count, std::initializer_list<const char*> paths) {
  std::string line = "PlayMp3 " + std::to_string(count);
  bool any = false, opened = false;
  for (const char* p : paths) {
    line += " " + fake::Name(p);
    if (!p || !*p) continue;
    any = true;
    auto& bad = State().unplayable;
    // One path that is not listed as unplayable is enough to start playback. Null and empty paths
    // are logged but skipped, and a count of 0 leaves the state at 0 whatever the paths.
    if (std::find(bad.begin(), bad.end(), p) == bad.end()) opened = true;
  }
  fake::Record(line);
  State().playState = (count != 0 && any && opened) ? 1 : 0;
}

void PlayMp3(std::initializer_list<const char*> paths) { PlayMp3(1, paths); }

int GetMp3PlayState() {
  auto& s = State();
  int v = s.playState;
  // Scripted values are used up one per call and take precedence over the real state, which they
  // do not change. Once they run out, playState is reported again.
  if (!s.scriptedStates.empty()) {
    v = s.scriptedStates.front();
    s.scriptedStates.pop_front();
  }
  fake::Record("GetMp3PlayState " + std::to_string(v));
  return v;
}

void PauseMp3() {
  fake::Record("PauseMp3");
  // Pausing works just from state 1 and resuming just from -1, so neither call can start a stopped
  // player.
  if (State().playState == 1) State().playState = -1;
}

void ResumeMp3() {
  fake::Record("ResumeMp3");
  if (State().playState == -1) State().playState = 1;
}

int SelectMixerLine(const char* element, int componentType) {
  fake::Record("SelectMixerLine " + fake::Name(element) + " " + std::to_string(componentType));
  auto& m = State().mixer;
  // Reports which controls are open without opening any: 1 for both, -2 for volume alone, -1 for
  // mute alone and 0 for neither.
  return m.volumeOpen && m.muteOpen ? 1 : m.volumeOpen ? -2 : m.muteOpen ? -1 : 0;
}

bool CloseMixer(const char* element, int which) {
  fake::Record("CloseMixer " + fake::Name(element) + " " + std::to_string(which));
  auto& m = State().mixer;
  // 0 closes the volume control, 1 the mute control, and any other value passes both tests and
  // closes both.
  if (which != 1) m.volumeOpen = false;
  if (which != 0) m.muteOpen = false;
  return true;
}

int SetMute(const char* element, bool mute) {
  fake::Record("SetMute " + fake::Name(element) + " " + (mute ? "1" : "0"));
  auto& m = State().mixer;
  if (!m.muteOpen) return 0;
  m.muted = mute;
  m.muteWrites.push_back(mute);
  return 1;
}

int GetVolume(const char* element, int& left, int& right) {
  fake::Record("GetVolume " + fake::Name(element));
  auto& m = State().mixer;
  if (!m.volumeOpen) return -1;
  // Beyond this point both outputs are set, even if the read is then refused. With the control
  // closed they keep the caller's values. With a channel count other than 2, right stays at -1.
  left = right = -1;
  if (m.refuseRead) return -1;
  left = m.left;
  if (m.channels == 2) right = m.right;
  return 1;
}

int SetVolume(const char* element, int left, int right) {
  fake::Record("SetVolume " + fake::Name(element) + " " + std::to_string(left) + " " + std::to_string(right));
  auto& m = State().mixer;
  if (!m.volumeOpen) return 0;
  // Keeps the request as passed, including a right value that a single-channel line does not
  // apply.
  m.writes.push_back({left, right});
  m.left = left;
  if (m.channels == 2) m.right = right;
  return 1;
}
