// Drives the real player.exe from outside, as a person would: starts the
// process, finds its windows, clicks and presses keys through the input
// queue, reads pixels from the screen, reads the playlist, works the popup
// menus and the folder dialog, and records what the player plays.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// ---- paths and texts ---------------------------------------------------------

// A Unix path ("/tmp/x", "build/win32/player.exe") or a Windows one, as a
// full Windows path (Z:\tmp\x); relative paths are taken from the current
// folder.
std::string ToWindowsPath(const std::string& path);

// The player.exe that the tests run (set once by main).
void SetPlayerPath(const std::string& path);
const std::string& PlayerPath();

// UTF-16 to the ANSI code page (936 here), as the player's own texts are.
std::string Narrow(const std::wstring& w);
// The text of a window of any process, in the ANSI code page.
std::string WindowText(HWND hwnd);
std::string ClassName(HWND hwnd);

// ---- waiting -------------------------------------------------------------------

// Polls cond until it holds or ms have passed, pumping this thread's
// messages meanwhile. True when cond held.
bool WaitUntil(const std::function<bool()>& cond, int ms = 10000, int stepMs = 15);
// Lets ms pass while pumping messages: only for "nothing must happen" checks.
void Settle(int ms);

// ---- the player process ---------------------------------------------------------

class PlayerProcess {
 public:
  PlayerProcess() = default;
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;
  ~PlayerProcess();  // kills the process if it still runs

  // Starts player.exe and waits for its main window to be shown. The sizes
  // seen while waiting (from the first sighting on) are kept in sizesSeen.
  bool Start(int ms = 15000);
  bool Running() const;
  // Waits for the process to end; its exit code in *code.
  bool WaitExit(int ms, DWORD* code);
  void Kill();

  HWND Main() const { return main_; }
  DWORD Pid() const { return pid_; }
  HANDLE Process() const { return process_; }

  std::vector<SIZE> sizesSeen;
  POINT firstTopLeft{};

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  HWND main_ = nullptr;
};

// Top-level windows of a process, filtered.
std::vector<HWND> TopLevelWindows(DWORD pid, const std::function<bool(HWND)>& pred);
// The visible top-level window of pid with the program's caption.
HWND FindMainWindow(DWORD pid);

// ---- geometry -------------------------------------------------------------------

RECT WindowRect(HWND hwnd);
SIZE WindowSize(HWND hwnd);
// A point of hwnd's client area on the screen.
POINT ScreenPoint(HWND hwnd, int x, int y);
// The bounding box of the window's region; false when it has none.
bool RegionBox(HWND hwnd, RECT* box);

// A child control of parent, described by its rectangle in parent's client
// coordinates.
struct Child {
  HWND hwnd;
  RECT rect;
  std::string cls;
};
std::vector<Child> Children(HWND parent);
// The child exactly at (x, y, w, h) in parent's client coordinates; with cls
// given, also of that class (case-insensitive); nullptr when none.
HWND ChildByRect(HWND parent, int x, int y, int w, int h, const char* cls = nullptr);
// The topmost visible child under a client point of parent, or nullptr.
HWND VisibleChildAt(HWND parent, int x, int y);

// ---- input ----------------------------------------------------------------------

// Makes hwnd the foreground window; true once it is.
bool Foreground(HWND hwnd);
void MoveMouse(POINT p);
void LeftDown(POINT p);
void LeftUp(POINT p);
void RightDown(POINT p);
void RightUp(POINT p);
void LeftClick(POINT p);
void RightClick(POINT p);
void DoubleClick(POINT p);
// Press and release of one key (virtual-key code).
void Key(WORD vk);
// A left drag from a to b in small steps.
void Drag(POINT a, POINT b);

// A tiny top-level window of the test process, used to take the activation
// away from the player.
HWND Decoy();

// ---- pixels ---------------------------------------------------------------------

COLORREF ScreenPixel(POINT p);
bool Near(COLORREF c, int r, int g, int b, int tol);
// Pixels within tol of (r, g, b) in a screen rectangle.
int CountPixels(const RECT& screenRect, int r, int g, int b, int tol);
// Screen rectangle of a client rectangle of hwnd.
RECT ScreenRect(HWND hwnd, int x, int y, int w, int h);
std::string Describe(COLORREF c);

// ---- list box -------------------------------------------------------------------

int ListCount(HWND list);
int ListSelection(HWND list);
std::string ListText(HWND list, int index);
std::vector<std::string> ListTexts(HWND list);
// The screen point at the middle of an entry's row (scrolls it into view).
POINT ListEntryPoint(HWND list, int index);

// ---- popup menus ----------------------------------------------------------------

// The visible popup menu window (#32768) of the process, or nullptr.
HWND FindPopupMenu(DWORD pid);
HWND WaitPopupMenu(DWORD pid, int ms = 10000);
// Chooses an entry of the open popup by keyboard: the entry's position among
// the selectable entries (separators not counted), then, for a submenu, the
// position of its entry in the submenu.
void ChooseMenuEntry(int entry, int subEntry = -1);

// File menu entries as the keyboard reaches them.
enum FileMenuEntry {
  kAddFolder = 0,
  kDeleteEntry = 1,
  kShowWindow = 2,
  kHideWindow = 3,
  kSkins = 4,
  kAbout = 5,
  kExit = 6,
};

// ---- the folder dialog ----------------------------------------------------------

class FolderDialog {
 public:
  // Waits for the folder dialog of pid with the given title text.
  bool Wait(DWORD pid, HANDLE process, const std::string& title, int ms = 10000);
  HWND Dialog() const { return dlg_; }
  // Selects a folder by its Windows path (C:\a\b) in the dialog's tree.
  bool SelectPath(const std::string& path, std::string* why);
  void Ok();
  void Cancel();

 private:
  std::string ItemText(HTREEITEM item);
  std::vector<HTREEITEM> ItemChildren(HTREEITEM item);
  HTREEITEM FindDrive(char letter);

  HWND dlg_ = nullptr;
  HWND tree_ = nullptr;
  HANDLE process_ = nullptr;
};

// ---- audio ----------------------------------------------------------------------

// 16-bit mono PCM at the given rate: the format every recording here uses.
WAVEFORMATEX MonoPcm16(DWORD rate);

// Records the default capture device (the null sink's monitor in the test
// environment) and keeps the RMS level of every 50 ms.
class Recorder {
 public:
  ~Recorder();
  bool Start(std::string* why);
  void Stop();
  // Mean RMS over the chunks recorded in the last ms milliseconds.
  double Level(int ms);
  // Waits until the level over the last windowMs is above (or below) x.
  bool WaitLevelAbove(double x, int ms = 10000, int windowMs = 150);
  bool WaitLevelBelow(double x, int ms = 10000, int windowMs = 300);
  // Tick count of the first chunk above x recorded since the tick 'since'.
  DWORD FirstAbove(double x, DWORD since);

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run();

  struct Chunk {
    DWORD tick;
    double rms;
  };
  void* wave_ = nullptr;
  HANDLE thread_ = nullptr;
  volatile bool stop_ = false;
  CRITICAL_SECTION lock_;
  bool lockReady_ = false;
  std::vector<Chunk> chunks_;
};

// Levels, in 16-bit sample units.
constexpr double kSilence = 60;
constexpr double kSound = 400;

// ---- fixtures -------------------------------------------------------------------

struct Mp3Info {
  bool valid = false;
  double seconds = 0;
  int rate = 0;
  int channels = 0;
  std::string path;  // Windows path
  std::string frames;  // the audio frames, without tags or info frame
};

// Frame-walks an MP3 file; valid only when its frames run cleanly to its end.
Mp3Info ReadMp3(const std::string& path);
// The generated fixtures folder (GENERATED_FIXTURES), as a Windows path.
std::string FixturesDir();
// A clean tone of 1 to 4 seconds from the fixtures, or an invalid Mp3Info.
Mp3Info FixtureTone(std::string* why);

// A folder of MP3 files that a test makes in the prefix (C:\lanxian-e2e\...)
// and removes again.
class TrackFolder {
 public:
  explicit TrackFolder(const std::string& name);
  // A folder that exists already (Windows path): only the files added here
  // are removed again, the folder and what it held stay.
  struct Existing {};
  TrackFolder(Existing, const std::string& path);
  ~TrackFolder();
  // Writes a file of the tone's frames repeated 'repeat' times.
  bool Add(const std::string& name, const Mp3Info& tone, int repeat);
  // Copies a file as it stands (a broken fixture, say).
  bool AddCopy(const std::string& name, const std::string& source);
  const std::string& Path() const { return path_; }
  std::string FilePath(const std::string& name) const { return path_ + "\\" + name; }
  std::vector<std::string> names;

 private:
  std::string path_;
  bool own_ = true;
  std::vector<std::string> added_;
};

}  // namespace e2e
