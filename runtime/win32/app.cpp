// Process state of the runtime: start-up, the embedded window template, the
// heap, the message loop, end-of-program processing and the fatal error.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../core/heap.h"
#include "../core/template.h"
#include "internal.h"
#include "window.h"

namespace rtw {
namespace {

// A later successful load replaces the contents in place, so references to its controls, items or
// texts do not outlast another LoadTemplateData.
core::Template g_template;
bool g_templateLoaded = false;
void (*g_endCallback)() = nullptr;
bool g_loopRunning = false;
int g_quitCode = 0;

constexpr char kTemplateResource[] = "TEMPLATE_JSON";

// An embedded RCDATA resource; nullopt when there is none.
std::optional<Bytes> FindRcData(const std::string& id) {
  HRSRC res = FindResourceA(Instance(), id.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!res) return std::nullopt;
  HGLOBAL mem = LoadResource(Instance(), res);
  DWORD size = SizeofResource(Instance(), res);
  const void* data = mem ? LockResource(mem) : nullptr;
  if (!data) return std::nullopt;
  // The bytes lie in the loaded module itself: they need no freeing and last as long as the
  // module.
  return Bytes{static_cast<const unsigned char*>(data), static_cast<int>(size)};
}

// "background.jpg" -> BACKGROUND_JPG: upper case, '.' and '-' as '_'.
std::string ResourceIdOf(const std::string& asset) {
  // Other bytes pass unchanged. Different names can meet in one identifier: "a-b.jpg" and
  // "a.b.jpg" both give A_B_JPG.
  std::string id;
  for (char c : asset) {
    if (c == '.' || c == '-') c = '_';
    else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    id += c;
  }
  return id;
}

std::optional<std::string> Utf8ToAnsi(const std::string& utf8) {
  // Handled apart because MultiByteToWideChar fails for a length of 0, which would make an empty
  // text look like an error.
  if (utf8.empty()) return std::string();
  // The flag makes malformed UTF-8 fail instead of being patched. Each conversion runs twice,
  // first for the length and then for the data; lengths are passed explicitly, so no terminator is
  // counted.
  int wn = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (wn <= 0) return std::nullopt;
  std::wstring wide(wn, L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), wn);
  BOOL lossy = FALSE;
  // lossy is set when a character had to be replaced by the default one; the whole text is then
  // refused. "中" is three bytes in UTF-8, one wide character and two bytes here.
  int n = WideCharToMultiByte(936, 0, wide.data(), wn, nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return std::nullopt;
  std::string ansi(n, '\0');
  WideCharToMultiByte(936, 0, wide.data(), wn, ansi.data(), n, nullptr, nullptr);
  return ansi;
}

// Never returns to the heap, since FatalError ends the process.
void OnHeapExhausted(int size) {
  char reason[64];
  std::snprintf(reason, sizeof reason, "分配 %d 字节内存失败!", size);
  FatalError(reason);
}

// The heap's exhausted road and the program image as constant data; once.
void SetUpHeap() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a nested call returns at once. Both InitRuntimeFrom and RuntimeAlloc
  // call this, and whichever comes first does the set-up.
  done = true;
  core::SetHeapExhaustedHandler(OnHeapExhausted);
  auto base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  // The range is the whole mapped image, its size taken from the PE header: a base of 0x400000 and
  // a size of 0x20000 end at 0x420000.
  core::RegisterConstantRange(base, base + nt->OptionalHeader.SizeOfImage);
}

}  // namespace

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// Parses into a local object, so a failed load keeps the template that was there before.
bool LoadTemplateData(const std::string& json, std::string* error) {
  core::Template loaded;
  if (!core::LoadTemplate(
          json, [](const std::string& name) { return FindRcData(ResourceIdOf(name)); }, Utf8ToAnsi,
          ProgramHandlers(), loaded, error))
    return false;
  g_template = std::move(loaded);
  g_templateLoaded = true;
  return true;
}

const core::Template& LoadedTemplate() { return g_template; }
core::Template& MutableTemplate() { return g_template; }

void RunEndProcessing() {
  // The slot is emptied before the call, so a second run calls nothing.
  void (*callback)() = g_endCallback;
  g_endCallback = nullptr;
  // Runs before playback and mixer are closed. If the callback calls ExitProgram, the nested run
  // finds the slot empty and goes straight on to the closing steps.
  if (callback) callback();
  Mp3StopAll();
  MixerCloseAll();
}

[[noreturn]] void FatalError(const char* reason) {
  std::string text = "运行时出错!\n\n错误信息：";
  text += reason ? reason : "";
  MessageBoxA(nullptr, text.c_str(), "错误", MB_ICONERROR | MB_OK);
  // Drops the program's end callback: after a fatal error only the runtime's own closing steps
  // run.
  g_endCallback = nullptr;
  RunEndProcessing();
  ExitProcess(static_cast<UINT>(-1));
}

int QuitCode() { return g_quitCode; }
void SetQuitCode(int code) { g_quitCode = code; }
bool MessageLoopRunning() { return g_loopRunning; }

}  // namespace rtw

using namespace rtw;

namespace rtw {
// Returns only with a template loaded. The size is passed along because the data is a counted
// block, not a terminated string.
void InitRuntimeFrom(const std::optional<Bytes>& templateData) {
  SetUpHeap();
  std::string error;
  if (!templateData || !templateData->data ||
      !LoadTemplateData(std::string(reinterpret_cast<const char*>(templateData->data), templateData->size), &error))
    FatalError("载入窗口模板数据段出错!");
}
}  // namespace rtw

void InitRuntime() { InitRuntimeFrom(FindRcData(kTemplateResource)); }

void SetEndCallback(void (*callback)()) { g_endCallback = callback; }

void RunMessageLoop() {
  if (!MainWindow()) return;
  g_loopRunning = true;
  MSG msg;
  int got;
  // GetMessageA gives 0 for WM_QUIT and -1 for an error, so a plain test for non-zero would go on
  // after an error. Only WM_QUIT carries an exit code, hence the check after the loop.
  while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (got == 0) g_quitCode = static_cast<int>(msg.wParam);
  g_loopRunning = false;
}

[[noreturn]] void ExitProgram(int exitCode) {
  RunEndProcessing();
  // Follows the end processing, so an icon that the end callback sets is removed too.
  TrayRemoveIcon();
  ExitProcess(static_cast<UINT>(exitCode));
}

void* RuntimeAlloc(int size) {
  // Lets allocations made before InitRuntime find the handler for an exhausted heap in place.
  SetUpHeap();
  return core::HeapAllocate(size);
}

void RuntimeFree(const void* block) { core::HeapRelease(block); }
