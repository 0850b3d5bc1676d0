// The test fixture shared by the end-to-end tests: a fresh player.exe per
// test, its main window in front, and the ways a person reaches its parts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

// Places in the main window's client area.
struct Place {
  int x, y, w, h;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};
constexpr Place kList{16, 18, 152, 158};
constexpr Place kPlayButton{84, 216, 20, 16};
constexpr Place kPauseButton{84, 216, 20, 15};
constexpr Place kNextButton{116, 220, 25, 13};
constexpr Place kPreviousButton{47, 218, 25, 14};
constexpr Place kMenuButton{80, 184, 32, 16};  // its face: 26 x 13
constexpr Place kVolumeDown{20, 174, 16, 24};
constexpr Place kVolumeUp{154, 175, 16, 24};
// The strip of skin above the playlist.
constexpr POINT kBody{100, 5};

constexpr int kNormalWidth = 188;
constexpr int kNormalHeight = 274;

inline const char kFolderTitle[] = "打开MP3文件目录。";

// The tray icon's callback message and identifier.
constexpr UINT kTrayMessage = 0x8064;
constexpr WPARAM kTrayId = 100;

class PlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(PlayerPath().empty());
    ASSERT_TRUE(player.Start()) << "player.exe did not show its main window at 188 x 274: " << PlayerPath();
    main = player.Main();
    ASSERT_TRUE(Foreground(main)) << "the main window cannot be brought to the front";
  }

  // The player goes first: files that it holds open cannot be removed.
  void TearDown() override {
    player.Kill();
    folders_.clear();
  }

  POINT At(int x, int y) const { return ScreenPoint(main, x, y); }
  POINT At(const Place& p) const { return At(p.cx(), p.cy()); }
  POINT At(POINT p) const { return At(p.x, p.y); }

  HWND List() const { return ChildByRect(main, kList.x, kList.y, kList.w, kList.h, "ListBox"); }
  // The cover picture: the other child on the playlist's rectangle.
  HWND Cover() const {
    for (const Child& c : Children(main))
      if (c.rect.left == kList.x && c.rect.top == kList.y && c.rect.right - c.rect.left == kList.w &&
          c.rect.bottom - c.rect.top == kList.h && _stricmp(c.cls.c_str(), "ListBox") != 0)
        return c.hwnd;
    return nullptr;
  }
  HWND PlayButton() const { return ChildByRect(main, kPlayButton.x, kPlayButton.y, kPlayButton.w, kPlayButton.h); }
  HWND PauseButton() const {
    return ChildByRect(main, kPauseButton.x, kPauseButton.y, kPauseButton.w, kPauseButton.h);
  }
  bool IsNormalSize() const {
    SIZE s = WindowSize(main);
    return s.cx == kNormalWidth && s.cy == kNormalHeight;
  }

  // The File menu from the menu button, clicked on its face.
  HWND OpenFileMenu() {
    Foreground(main);
    LeftClick(At(kMenuButton.x + 13, kMenuButton.y + 6));
    return WaitPopupMenu(player.Pid());
  }
  // The File menu from the tray icon, with the cursor put at (300, 300): the
  // icon's notification posted to the main window as the notification area
  // sends it.
  HWND OpenTrayMenu(LPARAM notification = WM_LBUTTONUP) {
    MoveMouse(POINT{300, 300});
    PostMessageA(main, kTrayMessage, kTrayId, notification);
    return WaitPopupMenu(player.Pid());
  }
  // Chooses a File menu entry through the menu button; false when no menu opened.
  bool FileMenu(int entry, int subEntry = -1) {
    if (!OpenFileMenu()) return false;
    ChooseMenuEntry(entry, subEntry);
    return true;
  }

  // 添加MP3目录 with the given folder chosen in the dialog.
  void LoadFolder(const TrackFolder& folder) {
    ASSERT_TRUE(FileMenu(kAddFolder)) << "no File menu";
    FolderDialog dialog;
    ASSERT_TRUE(dialog.Wait(player.Pid(), player.Process(), kFolderTitle)) << "no folder dialog";
    std::string why;
    ASSERT_TRUE(dialog.SelectPath(folder.Path(), &why)) << why;
    dialog.Ok();
    HWND list = List();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == static_cast<int>(folder.names.size()); }))
        << "entries: " << ListCount(list);
  }

  // An empty track folder, removed after the test.
  TrackFolder& NewFolder(const std::string& name) {
    folders_.push_back(std::make_unique<TrackFolder>(name));
    return *folders_.back();
  }

  // A folder that exists already; what is added to it is removed after the test.
  TrackFolder& ExistingFolder(const std::string& path) {
    folders_.push_back(std::make_unique<TrackFolder>(TrackFolder::Existing{}, path));
    return *folders_.back();
  }

  // A folder of n copies of the fixture tone, each repeated 'repeat' times.
  TrackFolder* MakeFolder(const std::string& name, int n, int repeat) {
    std::string why;
    Mp3Info tone = FixtureTone(&why);
    EXPECT_TRUE(tone.valid) << why;
    TrackFolder& folder = NewFolder(name);
    if (!tone.valid) return &folder;
    toneSeconds = tone.seconds * repeat;
    static const char* const kNames[] = {"alpha.mp3", "bravo.mp3", "charlie.mp3", "delta.mp3"};
    for (int i = 0; i < n && i < 4; ++i) EXPECT_TRUE(folder.Add(kNames[i], tone, repeat)) << folder.Path();
    return &folder;
  }

  void StartRecorder() {
    std::string why;
    ASSERT_TRUE(recorder.Start(&why)) << why;
  }

  PlayerProcess player;
  HWND main = nullptr;
  Recorder recorder;
  double toneSeconds = 0;

 private:
  std::vector<std::unique_ptr<TrackFolder>> folders_;
};

}  // namespace e2e
