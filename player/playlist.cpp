// The playlist: filled from a folder that the user chooses, one entry
// removed at a time. The list box is its only store.
#include "player.h"

namespace {
constexpr const char* kFolderDialogTitle = "打开MP3文件目录。";

// Adds the folder's MP3 files after the entries already present.
void AddFolderFiles(const char* folder) {
  FindHandle handle = 0;
  char* pattern = JoinTexts(folder, "\\*.mp3");
  char* name = FindFile(pattern, 0, true, handle);
  RuntimeFree(pattern);
  while (name && *name) {
    AddItem(kPlaylist, name);
    char* next = FindFile(nullptr, 0, true, handle);
    RuntimeFree(name);
    name = next;
  }
  CloseFindHandle(handle);
  RuntimeFree(name);
}
}  // namespace

void OnAddFolderMenu() {
  ClearItems(kPlaylist);
  ChooseMusicFolder();
  WriteUnitProperty(kCover, kPropVisible, 0);
  OwnedText first(GetItemText(kPlaylist, 0));
  ReplaceText(g_currentFile, JoinTexts(g_musicFolder, "\\", first.get()));
  PlayCurrentFile();
}

// Asks for a folder until one gives at least one file; Cancel asks again.
void ChooseMusicFolder() {
  do {
    ReplaceText(g_musicFolder, BrowseForFolder(kFolderDialogTitle, false));
    if (g_musicFolder && *g_musicFolder) AddFolderFiles(g_musicFolder);
    SelectItem(kPlaylist, 0);
  } while (GetItemCount(kPlaylist) == 0);
}

// Removes the name from the list only; the file and playback stay.
void OnDeleteEntryMenu() {
  PropertyValue selection = ReadUnitProperty(kPlaylist, kPropListSelection);
  DeleteItem(kPlaylist, selection.number);
}
