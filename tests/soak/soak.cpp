// The soak run: plays a folder of short tracks for a long time while using
// the window at several events a second, and watches the player's handles,
// GDI objects, windows and private memory. Fails when they grow between the
// first and the last minutes, or when the window stops answering.
//
//   soak.exe <player.exe> [minutes, default 20] [seed]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "tests/common/handle_count.h"

using namespace e2e;

namespace {

// ---- what the player holds ---------------------------------------------------

using testutil::HandleCount;

// GDI objects of a process. GetGuiResources where it answers; Wine's is a
// stub (0, ERROR_CALL_NOT_IMPLEMENTED), and there the process's own GDI
// handle table is read instead: PEB->GdiSharedHandleTable (offset 0x94 in a
// 32-bit PEB), 65536 entries of 24 bytes, an entry in use when its object
// pointer is set. Stock objects are counted too; they do not change.
int GdiCount(HANDLE process) {
  SetLastError(0);
  DWORD n = GetGuiResources(process, GR_GDIOBJECTS);
  if (n > 0 || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return static_cast<int>(n);

  struct BasicInfo {
    LONG exitStatus;
    PVOID peb;
    ULONG_PTR affinity;
    LONG basePriority;
    ULONG_PTR pid, parent;
  } info{};
  using QueryProcess = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  static auto query = reinterpret_cast<QueryProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  if (!query || query(process, 0, &info, sizeof info, nullptr) != 0 || !info.peb) return -1;
  DWORD table = 0;
  if (!ReadProcessMemory(process, static_cast<char*>(info.peb) + 0x94, &table, sizeof table, nullptr) || !table)
    return -1;
  constexpr int kEntries = 65536, kEntrySize = 24;
  static std::vector<unsigned char> entries(kEntries * kEntrySize);
  if (!ReadProcessMemory(process, reinterpret_cast<void*>(static_cast<ULONG_PTR>(table)), entries.data(),
                         entries.size(), nullptr))
    return -1;
  int used = 0;
  for (int i = 0; i < kEntries; ++i) {
    unsigned long long object;
    std::memcpy(&object, &entries[i * kEntrySize], sizeof object);
    if (object) ++used;
  }
  return used;
}

// USER objects: GetGuiResources where it answers; under Wine (a stub) the
// windows the process owns, top-level and child, which is what its popups,
// dialogs and controls leave behind if they leak.
BOOL CALLBACK CountWindow(HWND, LPARAM lp) {
  ++*reinterpret_cast<int*>(lp);
  return TRUE;
}

int UserCount(HANDLE process, DWORD pid) {
  SetLastError(0);
  DWORD n = GetGuiResources(process, GR_USEROBJECTS);
  if (n > 0 || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return static_cast<int>(n);
  int windows = 0;
  for (HWND top : TopLevelWindows(pid, [](HWND) { return true; })) {
    ++windows;
    EnumChildWindows(top, &CountWindow, reinterpret_cast<LPARAM>(&windows));
  }
  return windows;
}

// Private bytes. Wine leaves PROCESS_MEMORY_COUNTERS_EX.PrivateUsage at 0 and
// fills PagefileUsage, which on Windows is the same figure (the commit).
double PrivateMiB(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX pm{};
  pm.cb = sizeof pm;
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pm), sizeof pm)) return -1;
  SIZE_T bytes = pm.PrivateUsage ? pm.PrivateUsage : pm.PagefileUsage;
  return bytes / 1048576.0;
}

struct Sample {
  double minute;
  int handles, gdi, user;
  double privateMiB;
  DWORD answerMs;
  long events;
  int selection;
};

// ---- places in the main window's client area -----------------------------------

constexpr POINT kListMiddle{90, 90};
constexpr POINT kPlay{94, 224};
constexpr POINT kNext{128, 226};
constexpr POINT kPrevious{59, 225};
constexpr POINT kMenuFace{93, 190};
constexpr POINT kVolumeDown{28, 186};
constexpr POINT kVolumeUp{162, 187};
constexpr UINT kTrayMessage = 0x8064;
constexpr WPARAM kTrayId = 100;
const char kFolderTitle[] = "打开MP3文件目录。";
const char kAboutCaption[] = "播放器说明：";

enum Event {
  kDoubleClickList,  // an entry; on the cover, uncovers the list
  kNextButton,
  kPreviousButton,
  kPlayPause,
  kVolumeUpPress,
  kVolumeDownPress,
  kSkin,
  kHideAndShow,
  kFileMenuDismissed,
  kTrayMenuDismissed,
  kEditMenu,  // dismissed, or 显示背景 now and then
  kAboutBox,
  kEventKinds,
};
// How often each kind is chosen: the quick clicks more often than the menus,
// so that the window sees several events a second.
const int kWeights[kEventKinds] = {3, 3, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1};
const char* const kEventNames[kEventKinds] = {
    "double-click", "next", "previous", "play/pause", "volume +", "volume -",
    "skin", "hide/show", "File menu", "tray menu", "Edit menu", "About box",
};

class Soak {
 public:
  Soak(PlayerProcess& player, unsigned seed) : player_(player), rng_(seed) {}

  bool Setup(std::string* why);
  bool Run(double minutes);
  bool Judge(double minutes);
  bool CloseByEsc();

 private:
  POINT At(POINT p) const { return ScreenPoint(main_, p.x, p.y); }
  HWND List() const { return ChildByRect(main_, 16, 18, 152, 158, "ListBox"); }
  bool Covered() const {
    HWND list = List();
    return list && VisibleChildAt(main_, kListMiddle.x, kListMiddle.y) != list;
  }
  bool OpenFileMenu() {
    Foreground(main_);
    LeftClick(At(kMenuFace));
    return WaitPopupMenu(player_.Pid(), 3000) != nullptr;
  }
  bool TrayMenu() {
    SetCursorPos(300, 300);
    PostMessageA(main_, kTrayMessage, kTrayId, (rng_() & 1) ? WM_LBUTTONUP : WM_RBUTTONUP);
    return WaitPopupMenu(player_.Pid(), 3000) != nullptr;
  }
  HWND AboutBox() const {
    auto w = TopLevelWindows(player_.Pid(), [](HWND h) {
      return IsWindowVisible(h) && ClassName(h) == "#32770" && WindowText(h) == kAboutCaption;
    });
    return w.empty() ? nullptr : w.front();
  }
  void Do(Event e);
  void Tidy();
  Sample Take(DWORD start);

  PlayerProcess& player_;
  HWND main_ = nullptr;
  std::mt19937 rng_;
  std::vector<Sample> samples_;
  long events_ = 0;
  long counts_[kEventKinds] = {};
  long misses_ = 0;  // events that found the window not as expected
  long tidied_ = 0;
  std::string failure_;
};

bool Soak::Setup(std::string* why) {
  main_ = player_.Main();
  if (!Foreground(main_)) {
    *why = "the main window cannot be brought to the front";
    return false;
  }
  return true;
}

void Soak::Do(Event e) {
  ++counts_[e];
  if (IsWindowVisible(main_)) Foreground(main_);
  switch (e) {
    case kDoubleClickList: {
      HWND list = List();
      if (Covered()) {
        DoubleClick(At(kListMiddle));
      } else if (list && ListCount(list) > 0) {
        int n = ListCount(list);
        DoubleClick(ListEntryPoint(list, static_cast<int>(rng_() % n)));
      }
      break;
    }
    case kNextButton: LeftClick(At(kNext)); break;
    case kPreviousButton: LeftClick(At(kPrevious)); break;
    case kPlayPause: LeftClick(At(kPlay)); break;
    case kVolumeUpPress: LeftClick(At(kVolumeUp)); break;
    case kVolumeDownPress: LeftClick(At(kVolumeDown)); break;
    case kSkin:
      if (OpenFileMenu()) ChooseMenuEntry(kSkins, static_cast<int>(rng_() % 6));
      else ++misses_;
      break;
    case kHideAndShow:
      if (!OpenFileMenu()) {
        ++misses_;
        break;
      }
      ChooseMenuEntry(kHideWindow);
      if (!WaitUntil([&] { return !IsWindowVisible(main_); }, 3000)) ++misses_;
      if (TrayMenu()) ChooseMenuEntry(kShowWindow);
      else ++misses_;
      if (!WaitUntil([&] { return IsWindowVisible(main_) != FALSE; }, 3000)) ++misses_;
      break;
    case kFileMenuDismissed:
      if (OpenFileMenu()) Key(VK_ESCAPE);
      else ++misses_;
      break;
    case kTrayMenuDismissed:
      if (TrayMenu()) Key(VK_ESCAPE);
      else ++misses_;
      break;
    case kEditMenu:
      if (Covered()) {
        DoubleClick(At(kListMiddle));  // uncover first: the cover has no menu
        break;
      }
      RightDown(At(kListMiddle));
      if (WaitPopupMenu(player_.Pid(), 3000)) {
        if (rng_() % 4 == 0) ChooseMenuEntry(0);  // 显示背景
        else Key(VK_ESCAPE);
      } else {
        ++misses_;
      }
      RightUp(At(kListMiddle));
      break;
    case kAboutBox: {
      if (!OpenFileMenu()) {
        ++misses_;
        break;
      }
      ChooseMenuEntry(kAbout);
      HWND box = nullptr;
      if (WaitUntil([&] { return (box = AboutBox()) != nullptr; }, 3000)) {
        Settle(100);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        WaitUntil([&] { return !IsWindow(box); }, 3000);
      } else {
        ++misses_;
      }
      break;
    }
    case kEventKinds: break;
  }
  ++events_;
}

// Puts the window back as a person would find it after an event that went
// astray: no menu open, no box, shown, at its normal size, in front.
void Soak::Tidy() {
  bool tidied = false;
  for (int i = 0; i < 3 && FindPopupMenu(player_.Pid()); ++i) {
    Key(VK_ESCAPE);
    WaitUntil([&] { return FindPopupMenu(player_.Pid()) == nullptr; }, 1000);
    tidied = true;
  }
  if (HWND box = AboutBox()) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    WaitUntil([&] { return !IsWindow(box); }, 3000);
    tidied = true;
  }
  if (!IsWindowVisible(main_)) {
    if (TrayMenu()) ChooseMenuEntry(kShowWindow);
    WaitUntil([&] { return IsWindowVisible(main_) != FALSE; }, 3000);
    tidied = true;
  }
  SIZE s = WindowSize(main_);
  if (s.cx != 188 || s.cy != 274) {
    SetForegroundWindow(Decoy());
    Settle(100);
    Foreground(main_);
    WaitUntil([&] { SIZE t = WindowSize(main_); return t.cx == 188 && t.cy == 274; }, 3000);
    tidied = true;
  }
  if (tidied) ++tidied_;
}

Sample Soak::Take(DWORD start) {
  Sample s{};
  s.minute = (GetTickCount() - start) / 60000.0;
  s.handles = HandleCount(player_.Pid());
  s.gdi = GdiCount(player_.Process());
  s.user = UserCount(player_.Process(), player_.Pid());
  s.privateMiB = PrivateMiB(player_.Process());
  DWORD t0 = GetTickCount();
  DWORD_PTR result = 0;
  LRESULT answered = SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  s.answerMs = answered ? GetTickCount() - t0 : 99999;
  s.events = events_;
  HWND list = List();
  s.selection = list ? ListSelection(list) : -1;
  return s;
}

bool Soak::Run(double minutes) {
  const DWORD start = GetTickCount();
  const DWORD total = static_cast<DWORD>(minutes * 60000);
  const DWORD kSampleEvery = 5000, kEventEvery = 150;
  DWORD nextSample = 0;
  std::discrete_distribution<int> pick(std::begin(kWeights), std::end(kWeights));
  for (;;) {
    DWORD now = GetTickCount() - start;
    if (now >= nextSample || now >= total) {
      if (!player_.Running()) {
        std::printf("FAIL: the player ended at minute %.2f\n", now / 60000.0);
        return false;
      }
      Sample s = Take(start);
      samples_.push_back(s);
      std::printf("%7.2f %8d %6d %6d %10.2f %8lu %8ld %4d\n", s.minute, s.handles, s.gdi, s.user, s.privateMiB,
                  s.answerMs, s.events, s.selection);
      std::fflush(stdout);
      if (s.answerMs > 5000) {
        std::printf("FAIL: the window did not answer WM_NULL within 5 s at minute %.2f\n", s.minute);
        return false;
      }
      if (s.handles < 0 || s.gdi < 0 || s.privateMiB < 0) {
        std::printf("FAIL: the player's counters cannot be read\n");
        return false;
      }
      nextSample += kSampleEvery;
      if (now >= total) return true;
    }
    DWORD began = GetTickCount();
    Do(static_cast<Event>(pick(rng_)));
    Tidy();
    while (GetTickCount() - began < kEventEvery) Settle(10);
  }
}

// Mean of a field over the samples in [from, to) minutes.
template <class F>
double Mean(const std::vector<Sample>& v, double from, double to, F field, int* n) {
  double sum = 0;
  *n = 0;
  for (const Sample& s : v)
    if (s.minute >= from && s.minute < to) {
      sum += field(s);
      ++*n;
    }
  return *n ? sum / *n : 0;
}

bool Soak::Judge(double minutes) {
  // After a minute's warm-up (caches, the skins' pictures, the About box and
  // the menus made once), the first three minutes against the last three;
  // shorter runs split what is left after the warm-up in two.
  const double warmup = 1.0;
  const double window = std::min(3.0, (minutes - warmup) / 2);
  const double firstFrom = warmup, firstTo = warmup + window;
  const double lastFrom = minutes - window, lastTo = minutes + 1;
  // Bounds: a handful of objects come and go with what is open at a sample
  // (a decode thread with its file, event and device; a popup; the About box),
  // and the means smooth them; a leak of one object per event or per track
  // is hundreds in a quarter of an hour. Memory may move with heap
  // fragmentation and Wine's caches by a few MiB; a decoder or a picture left
  // behind per track or per skin change is tens of MiB.
  struct Bound {
    const char* name;
    double (*field)(const Sample&);
    double limit;
  };
  const Bound bounds[] = {
      {"handles", [](const Sample& s) { return double(s.handles); }, 20},
      {"GDI objects", [](const Sample& s) { return double(s.gdi); }, 20},
      {"USER objects", [](const Sample& s) { return double(s.user); }, 20},
      {"private MiB", [](const Sample& s) { return s.privateMiB; }, 8},
  };
  std::printf("\nfirst window: minutes %.1f-%.1f, last window: minutes %.1f-%.1f\n", firstFrom, firstTo, lastFrom,
              minutes);
  std::printf("%-14s %10s %10s %10s %8s\n", "", "first", "last", "growth", "bound");
  bool ok = true;
  for (const Bound& b : bounds) {
    int n1 = 0, n2 = 0;
    double first = Mean(samples_, firstFrom, firstTo, b.field, &n1);
    double last = Mean(samples_, lastFrom, lastTo, b.field, &n2);
    bool pass = n1 > 0 && n2 > 0 && last - first <= b.limit;
    std::printf("%-14s %10.2f %10.2f %+10.2f %8.0f  %s\n", b.name, first, last, last - first, b.limit,
                pass ? "ok" : "FAIL");
    ok = ok && pass;
  }
  DWORD slowest = 0;
  for (const Sample& s : samples_) slowest = std::max(slowest, s.answerMs);
  std::printf("slowest WM_NULL answer: %lu ms (bound 5000)\n", slowest);
  double rate = events_ / (minutes * 60);
  std::printf("events: %ld (%.1f a second), %ld found the window not as expected, %ld times tidied up\n", events_,
              rate, misses_, tidied_);
  for (int i = 0; i < kEventKinds; ++i) std::printf("  %-13s %6ld\n", kEventNames[i], counts_[i]);
  int changes = 0;
  for (size_t i = 1; i < samples_.size(); ++i) changes += samples_[i].selection != samples_[i - 1].selection;
  std::printf("playlist selection changed between %d of %zu samples\n", changes, samples_.size() - 1);
  if (rate < 2) {
    std::printf("FAIL: fewer than 2 events a second\n");
    ok = false;
  }
  return ok;
}

// Esc closes the player: the last proof that it still works as it should.
bool Soak::CloseByEsc() {
  Tidy();
  Foreground(main_);
  Key(VK_ESCAPE);
  DWORD code = 12345;
  if (!player_.WaitExit(10000, &code)) {
    std::printf("FAIL: Esc did not close the player\n");
    return false;
  }
  std::printf("Esc closed the player, exit code %lu\n", code);
  return code == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soak.exe <player.exe> [minutes] [seed]\n");
    return 2;
  }
  SetPlayerPath(argv[1]);
  double minutes = argc > 2 ? std::atof(argv[2]) : 20;
  unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : GetTickCount();
  if (minutes < 3) {
    std::fprintf(stderr, "soak: at least 3 minutes (one of warm-up, two to compare)\n");
    return 2;
  }
  std::printf("soak: %s, %.1f minutes, seed %u\n", PlayerPath().c_str(), minutes, seed);

  // Short tracks of the fixture tone (2 s, 4 s, 6 s) and one unplayable entry.
  std::string why;
  Mp3Info tone = FixtureTone(&why);
  if (!tone.valid) {
    std::printf("FAIL: %s\n", why.c_str());
    return 1;
  }
  TrackFolder folder("soak");
  const struct {
    const char* name;
    int repeat;
  } tracks[] = {{"01-a.mp3", 1}, {"02-b.mp3", 2}, {"03-c.mp3", 1}, {"04-d.mp3", 3}, {"05-e.mp3", 1}, {"07-g.mp3", 2}};
  for (const auto& t : tracks)
    if (!folder.Add(t.name, tone, t.repeat)) {
      std::printf("FAIL: cannot write %s\n", folder.FilePath(t.name).c_str());
      return 1;
    }
  if (!folder.AddCopy("06-broken.mp3", FixturesDir() + "\\random.mp3")) {
    std::printf("FAIL: no random.mp3 among the fixtures\n");
    return 1;
  }
  std::printf("folder: %s, %zu tracks of %.1f s to %.1f s and one unplayable\n", folder.Path().c_str(),
              folder.names.size() - 1, tone.seconds, tone.seconds * 3);

  int rc = 1;
  {
    PlayerProcess player;
    if (!player.Start()) {
      std::printf("FAIL: player.exe did not show its main window\n");
      return 1;
    }
    Soak soak(player, seed);
    if (!soak.Setup(&why)) {
      std::printf("FAIL: %s\n", why.c_str());
      return 1;
    }
    // 添加MP3目录 with the folder.
    Foreground(player.Main());
    LeftClick(ScreenPoint(player.Main(), kMenuFace.x, kMenuFace.y));
    if (!WaitPopupMenu(player.Pid())) {
      std::printf("FAIL: no File menu\n");
      return 1;
    }
    ChooseMenuEntry(kAddFolder);
    FolderDialog dialog;
    if (!dialog.Wait(player.Pid(), player.Process(), kFolderTitle) || !dialog.SelectPath(folder.Path(), &why)) {
      std::printf("FAIL: folder dialog: %s\n", why.c_str());
      return 1;
    }
    dialog.Ok();
    HWND list = ChildByRect(player.Main(), 16, 18, 152, 158, "ListBox");
    if (!list || !WaitUntil([&] { return ListCount(list) == static_cast<int>(folder.names.size()); })) {
      std::printf("FAIL: the playlist did not fill\n");
      return 1;
    }
    std::printf("\n%7s %8s %6s %6s %10s %8s %8s %4s\n", "minute", "handles", "GDI", "USER", "privateMiB", "WM_NULL",
                "events", "sel");
    bool ran = soak.Run(minutes);
    bool judged = ran && soak.Judge(minutes);
    bool closed = ran && soak.CloseByEsc();
    rc = ran && judged && closed ? 0 : 1;
    std::printf("\nsoak: %s (seed %u)\n", rc == 0 ? "PASSED" : "FAILED", seed);
  }
  return rc;
}
