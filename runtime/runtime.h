// The form runtime as the player sees it: process start, window template,
// element properties, events, list box, popups, tray, dialogs, MP3 playback
// and the system mixer. Portable: no Windows header is needed to use it.
//
// Texts are NUL-terminated strings in the system ANSI code page (936).
// A text or picture that the runtime returns is a new block on the runtime
// heap, owned by the caller, who frees it with RuntimeFree; empty results
// come back as nullptr ("absent"), and absent counts as empty.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <type_traits>

// A counted byte array: a whole JPEG or ICO file, constant or on the heap.
struct Bytes {
  const unsigned char* data = nullptr;
  int size = 0;
};

// ---- events ---------------------------------------------------------------

// Arguments of one event: mouse events carry (x, y, key state), key events
// (key code, key state), the tray event its notification kind.
struct EventArgs {
  int count = 0;
  int value[3] = {0, 0, 0};
};

// What a handler gave back. For a common event a value of 0 swallows the
// input behind it; no value (or a non-zero one) lets default handling go on.
struct HandlerResult {
  bool hasValue = false;
  int value = 0;
};

using HandlerFn = HandlerResult (*)(const EventArgs&);

struct HandlerEntry {
  const char* name;
  HandlerFn fn;
};

struct HandlerTable {
  const HandlerEntry* entries;
  int count;
};

// Adapts a plain handler (void(), void(int), void(int, int, int), or the
// same returning int/bool) to HandlerFn: Handler<&OnTrackTimer>.
template <auto F>
HandlerResult Handler(const EventArgs& a) {
  using Fn = std::remove_pointer_t<decltype(F)>;
  auto call = [&]() {
    if constexpr (std::is_invocable_v<Fn, int, int, int>)
      return F(a.value[0], a.value[1], a.value[2]);
    else if constexpr (std::is_invocable_v<Fn, int>)
      return F(a.value[0]);
    else
      return F();
  };
  using R = decltype(call());
  if constexpr (std::is_void_v<R>) {
    call();
    return {};
  } else {
    return {true, static_cast<int>(call())};
  }
}

// Provided by the program: its start routine and its handlers by name,
// which the window template binds to (element, event key) pairs.
int ProgramStart();
const HandlerTable& ProgramHandlers();

// Event keys.
enum EventKey : int {
  kEvLeftDown = -1,
  kEvLeftUp = -2,
  kEvLeftDoubleClick = -3,
  kEvRightDown = -4,
  kEvRightUp = -5,
  kEvMouseMove = -6,
  kEvGotFocus = -7,
  kEvLostFocus = -8,
  kEvKeyDown = -9,
  kEvKeyUp = -10,
  kEvChar = -11,
  kEvWheel = -12,
  // window
  kEvCreated = 0,
  kEvMayClose = 1,
  kEvMoved = 3,
  kEvResized = 4,
  kEvActivated = 5,
  kEvDeactivated = 6,
  kEvFirstActivation = 8,
  kEvTray = 9,
  // list box
  kEvSelectionChanged = 0,
  kEvItemDoubleClick = 1,
  // timer, picture button, menu item
  kEvTick = 0,
  kEvClick = 0,
  kEvSelected = 0,
};

// Common property numbers; a type's own property k is 8 + k.
enum PropertyNumber : int {
  kPropLeft = 0,
  kPropTop = 1,
  kPropWidth = 2,
  kPropHeight = 3,
  kPropTag = 4,
  kPropVisible = 5,
  kPropDisabled = 6,
  kPropMousePointer = 7,
};

// ---- start-up, end, heap -------------------------------------------------

void InitRuntime();
void SetEndCallback(void (*callback)());
void LoadStartWindow(const char* window);
void RunMessageLoop();
[[noreturn]] void ExitProgram(int exitCode);

void* RuntimeAlloc(int size);
void RuntimeFree(const void* block);

// ---- elements ------------------------------------------------------------
// An element is named as in the window template; "" is the window itself.

struct PropertyValue {
  enum Kind { kNone, kInt, kText, kBytes } kind = kNone;
  int number = 0;
  unsigned char* data = nullptr;  // text or picture copy, caller frees
  int size = 0;                   // bytes in data (text: without the NUL)
};

PropertyValue ReadUnitProperty(const char* element, int property);
void WriteUnitProperty(const char* element, int property, int value);
void WriteUnitProperty(const char* element, int property, Bytes value);
void WriteUnitProperty(const char* element, int property, const char* text);

bool SetShapePicture(const char* window, Bytes picture, int transparentColour = 0xffffff);

// ---- cursor, popups, tray, message box -----------------------------------

int GetMouseX();
int GetMouseY();
void PopupMenu(const char* window, const char* menuItem, std::optional<int> x = std::nullopt,
               std::optional<int> y = std::nullopt);
void SetTrayIcon(const char* window, Bytes icon, const char* tip = nullptr);
int ShowMessageBox(const char* content, int buttons, const char* caption = nullptr);

// ---- folder dialog, file search, list box --------------------------------

char* BrowseForFolder(const char* title, bool includeFiles = false);

using FindHandle = std::intptr_t;
char* FindFile(const char* pattern, int attribute, bool attributeOmitted, FindHandle& handle);
void CloseFindHandle(FindHandle handle);

void ClearItems(const char* list);
int AddItem(const char* list, const char* text, int itemData = 0);
bool SelectItem(const char* list, int index, bool select = true);
int GetItemCount(const char* list);
char* GetItemText(const char* list, int index);
bool DeleteItem(const char* list, int index);

// ---- MP3 playback --------------------------------------------------------

void PlayMp3(int count, std::initializer_list<const char*> paths);
void PlayMp3(std::initializer_list<const char*> paths);  // count 1
int GetMp3PlayState();  // 1 playing, -1 paused, 0 otherwise
void PauseMp3();
void ResumeMp3();

// ---- system mixer (a SysVolume element) -----------------------------------

int SelectMixerLine(const char* element, int componentType);
bool CloseMixer(const char* element, int which);  // 0 volume, 1 mute, else both
int SetMute(const char* element, bool mute);
int GetVolume(const char* element, int& left, int& right);
int SetVolume(const char* element, int left, int right);
