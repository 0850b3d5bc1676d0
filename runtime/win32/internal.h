// What the runtime's Win32 modules share with each other: the process state,
// the loaded template, the main window and its elements, event raising.
// Not seen by the program (it sees runtime.h only).
#pragma once

#include <windows.h>

#include <string>

#include "../core/template.h"
#include "../runtime.h"

namespace rtw {

// Private messages of the main window.
constexpr UINT kTrayCallbackMessage = 0x8064;  // the tray icon's notifications
constexpr UINT_PTR kTrayIconId = 100;
// Posted to a list box by the first AddItem of a run: the box draws again
// once a message loop runs, so filling thousands of entries draws once.
constexpr UINT kResumeRedrawMessage = WM_APP + 1;

HINSTANCE Instance();

// The fatal runtime error: an error box ("运行时出错!" ... "错误信息：" + reason),
// then the end-of-program callback slot is emptied, end processing runs and
// the process exits with code -1.
[[noreturn]] void FatalError(const char* reason);

// End-of-program processing: the callback at most once, then our own clean-up.
void RunEndProcessing();

// Loads template data in place of the embedded one (tests); false + error.
bool LoadTemplateData(const std::string& json, std::string* error);
const core::Template& LoadedTemplate();

// The main window, nullptr before it is built and after it is destroyed.
HWND MainWindow();
// "" and the template's window identifier both name the main window.
bool IsWindowName(const char* name);
// A control's window by element name; nullptr when there is none.
HWND ControlWindow(const char* name);
// The template entry of a control by name; nullptr when there is none.
const core::ControlDef* FindControlDef(const char* name);
// A menu item's position by caption; -1 when there is none.
int MenuItemPosition(const char* caption);

// Runs the handler bound to (element, key), if any. element "" is the window;
// menu items are raised by position with RaiseMenuEvent.
HandlerResult RaiseEvent(const char* element, int key, const EventArgs& args, bool* bound = nullptr);
HandlerResult RaiseMenuEvent(int position, int key);

// Hooks the window procedure calls into other modules.
void TrayOnCallback(HWND window, WPARAM wParam, LPARAM lParam);  // tray.cpp
void TrayRemoveIcon();                                           // tray.cpp: on destroy/exit
void MixerCloseAll();                                            // mixer.cpp: at end
void Mp3StopAll();                                               // mp3: at end

}  // namespace rtw
