// The player: its three globals, its handlers and routines, its constants.
#pragma once

#include <memory>

#include "runtime.h"

// ---- globals (all zero at process start) ----------------------------------
extern char* g_currentFile;  // full path of the latest play request, or absent
extern char* g_musicFolder;  // result of the latest folder dialog, or absent
extern int g_playCount;      // count of every play request: 1 once the window exists

// ---- element names of the window template --------------------------------
inline constexpr const char* kMainWindow = "";
inline constexpr const char* kStartWindow = "启动窗口";
inline constexpr const char* kCover = "图片框1";
inline constexpr const char* kSysVolume = "系统音量1";
inline constexpr const char* kVolumeDown = "音量缩小";
inline constexpr const char* kVolumeUp = "音量放大";
inline constexpr const char* kTrackTimer = "时钟1";
inline constexpr const char* kPlayButton = "播放按钮";
inline constexpr const char* kPauseButton = "暂停按钮";
inline constexpr const char* kPlaylist = "列表框1";
inline constexpr const char* kFileMenu = "文件";
inline constexpr const char* kEditMenu = "编辑";

// Property numbers used by the player.
inline constexpr int kPropWindowBackground = 11;
inline constexpr int kPropTimerInterval = 8;
inline constexpr int kPropLabelTextColour = 11;
inline constexpr int kPropListSelection = 16;

// ---- embedded constants ---------------------------------------------------
extern const Bytes kEmptyPicture;
extern const Bytes kIconFile;
extern const Bytes kSkinDefault, kSkinBlueYellow, kSkinSkyBlue, kSkinGold, kSkinGreen, kSkinWhite;
extern const char kProgramName[];
extern const char kAboutText[];
extern const char kAboutCaption[];

// ---- texts on the runtime heap --------------------------------------------
struct RuntimeDeleter {
  void operator()(const void* p) const { RuntimeFree(p); }
};
using OwnedText = std::unique_ptr<char, RuntimeDeleter>;

// a + b + c as a new text on the runtime heap; absent parts count as empty.
char* JoinTexts(const char* a, const char* b, const char* c = nullptr);
// Frees what the global holds and stores the new text in it.
void ReplaceText(char*& global, char* text);

// ---- start-up and end (start.cpp) ------------------------------------------
void FreeGlobals();
void OnWindowCreated();
void OnWindowQueryClose();

// ---- window (window.cpp) ---------------------------------------------------
void OnWindowActivated();
void OnWindowRightButtonDown(int x, int y, int keys);

// ---- menus and tray (menus.cpp) --------------------------------------------
void OnEditButtonClick();
void OnTrayEvent(int kind);
void OnListRightButtonDown(int x, int y, int keys);
void OnHideWindowMenu();
void OnShowWindowMenu();
void OnExitMenu();

// ---- playlist (playlist.cpp) -----------------------------------------------
void OnAddFolderMenu();
void ChooseMusicFolder();
void OnDeleteEntryMenu();

// ---- playback (playback.cpp) -----------------------------------------------
void PlaySelected();
void PlayCurrentFile();
void PlayNext();
void PlayPrevious();
void OnTrackTimer();

// ---- play and pause (playpause.cpp) ----------------------------------------
void OnPlayButtonClick();
void OnPauseButtonClick();

// ---- volume (volume.cpp) ---------------------------------------------------
void OnVolumeUpPressed(int x, int y, int keys);
void OnVolumeUpReleased(int x, int y, int keys);
void OnVolumeDownPressed(int x, int y, int keys);
void OnVolumeDownReleased(int x, int y, int keys);

// ---- skins, cover, About (skins.cpp) ----------------------------------------
void OnSkinDefault();
void OnSkinBlueYellow();
void OnSkinSkyBlue();
void OnSkinGold();
void OnSkinGreen();
void OnSkinWhite();
void OnCoverDoubleClick(int x, int y, int keys);
void OnShowBackgroundMenu();
void OnAboutMenu();
