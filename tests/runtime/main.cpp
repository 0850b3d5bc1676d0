// The runner of runtime_tests. Without arguments it initialises the runtime
// on the embedded window template and runs the tests; with --child=MODE it
// plays one road that ends the process (fatal errors, ExitProgram, close,
// each of the last two also with a track whose read never returns), for
// tests that need a fresh process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/runtime.h"
#include "runtime/win32/internal.h"
#include "runtime/win32/window.h"
#include "tests/common/stalled_pipe.h"

namespace {

std::string g_marker;  // file that the end-of-program callback appends to

void MarkEnd() {
  if (g_marker.empty()) return;
  if (FILE* f = std::fopen(g_marker.c_str(), "a")) {
    std::fputs("end\n", f);
    std::fclose(f);
  }
}

int RunChild(std::string mode) {
  if (mode == "fatal-template") {
    SetEndCallback(MarkEnd);
    const char bad[] = "{\"window\": [1, 2";
    rtw::InitRuntimeFrom(Bytes{reinterpret_cast<const unsigned char*>(bad), static_cast<int>(sizeof bad - 1)});
    return 3;
  }
  if (mode == "fatal-no-template") {
    rtw::InitRuntimeFrom(std::nullopt);
    return 3;
  }
  InitRuntime();
  SetEndCallback(MarkEnd);
  if (mode == "fatal-alloc") {
    RuntimeAlloc(0x7fffffff);
    return 3;
  }
  if (mode == "fatal-window") {
    LoadStartWindow("没有这个窗口");
    return 3;
  }
  // A track whose read never returns is playing when the program ends.
  testutil::StalledPipe pipe;
  if (mode == "exit-stalled" || mode == "close-stalled") {
    PlayMp3(1, {pipe.Path().c_str()});
    if (GetMp3PlayState() != 1 || !pipe.Accept()) return 5;
    Sleep(300);
    mode.resize(mode.size() - std::strlen("-stalled"));
  }
  if (mode == "exit") {
    LoadStartWindow("");
    ExitProgram(7);
  }
  if (mode == "close") {
    // As WinMain runs the program: loop, end processing (twice), quit code.
    LoadStartWindow("");
    PostMessageA(rtw::MainWindow(), WM_CLOSE, 0, 0);
    RunMessageLoop();
    rtw::RunEndProcessing();
    rtw::RunEndProcessing();
    ExitProcess(static_cast<UINT>(rtw::QuitCode()));
  }
  return 4;
}

// Loads the embedded template the way InitRuntime does, but reports a
// failure here instead of in an error box that nobody would close.
bool CheckEmbeddedTemplate() {
  HRSRC res = FindResourceA(nullptr, "TEMPLATE_JSON", MAKEINTRESOURCEA(10));
  HGLOBAL mem = res ? LoadResource(nullptr, res) : nullptr;
  const char* data = mem ? static_cast<const char*>(LockResource(mem)) : nullptr;
  if (!data) {
    std::fprintf(stderr, "runtime_tests: the TEMPLATE_JSON resource is missing\n");
    return false;
  }
  std::string error;
  if (!rtw::LoadTemplateData(std::string(data, SizeofResource(nullptr, res)), &error)) {
    std::fprintf(stderr, "runtime_tests: the embedded template does not load: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string child;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--child=", 8) == 0) child = argv[i] + 8;
    if (std::strncmp(argv[i], "--marker=", 9) == 0) g_marker = argv[i] + 9;
  }
  if (!child.empty()) return RunChild(child);

  testing::InitGoogleTest(&argc, argv);
  if (!CheckEmbeddedTemplate()) return 1;
  InitRuntime();
  return RUN_ALL_TESTS();
}
