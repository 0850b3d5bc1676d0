// The roads that end the process, each played by runtime_tests itself in a
// child process: the fatal error box and its exit code, ExitProgram, the
// close road, and whether the end-of-program callback ran (once, or never);
// also how soon the process ends after the callback while a track's read
// never returns.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Starts the test program again in a chosen mode and records how that child process ends. RunChild
// polls the child, dismisses an error box after copying its title and text, and watches a marker
// file in which the lines "end" stand for runs of the callback. The results travel back in a
// ChildRun, which the cases compare with the expected box, exit code, callback count and delay.
// Each case must check finished first, since the exit code is filled in only for a child that
// ended by itself.
struct ChildRun {
  DWORD exitCode = 0;
  std::string boxTitle, boxText;  // of the error box, if one came
  int endCallbacks = 0;
  bool finished = false;
  long endToExitMs = -1;  // from the first sight of the callback's mark to the end
};

struct BoxSearch {
  DWORD pid;
  HWND box;
};

// Looks for a visible window of the standard dialog class #32770 in the child's process. Returning
// FALSE stops the enumeration at the first match; without one, box stays null.
BOOL CALLBACK FindBox(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<BoxSearch*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (pid == s->pid && std::string(cls) == "#32770" && IsWindowVisible(w)) {
    s->box = w;
    return FALSE;
  }
  return TRUE;
}

// Appends the text of the box's static controls to one string. A static without text, such as one
// that shows an icon, adds nothing.
BOOL CALLBACK CollectStatic(HWND w, LPARAM p) {
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0) {
    char text[512] = {};
    GetWindowTextA(w, text, sizeof text);
    if (text[0]) *reinterpret_cast<std::string*>(p) += text;
  }
  return TRUE;
}

// Counts the lines that are exactly "end". A file that does not exist yet reads as 0, so it can be
// polled before the callback has run.
int EndMarks(const std::string& marker) {
  std::ifstream in(marker);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line == "end";
  return n;
}

ChildRun RunChild(const std::string& mode) {
  ChildRun run;
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  std::string marker = std::string(tmp) + "runtime_tests_end_" + mode + ".txt";
  // A marker left by an earlier run would be counted as a callback of this one.
  DeleteFileA(marker.c_str());
  std::string cmd = "\"" + std::string(exe) + "\" --child=" + mode + " --marker=\"" + marker + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "cannot start " << cmd;
    return run;
  }
  DWORD endSeen = 0;
  // 300 waits of 50 ms give the child at least 15 seconds, and the wait after the loop adds up to
  // 5 more.
  for (int i = 0; i < 300; ++i) {
    bool ended = WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0;
    if (ended) {
      // The mark is noticed up to a poll late, so the figure can come out slightly short. The
      // unsigned subtraction stays right when the tick counter wraps.
      if (endSeen) run.endToExitMs = static_cast<long>(GetTickCount() - endSeen);
      else if (EndMarks(marker) > 0) run.endToExitMs = 0;  // within one poll
      break;
    }
    if (!endSeen && EndMarks(marker) > 0) endSeen = GetTickCount();
    BoxSearch s{pi.dwProcessId, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&s));
    // Once text has been collected the box is not handled again; if none was found, the next poll
    // tries once more.
    if (s.box && run.boxText.empty()) {
      Sleep(100);
      char title[128] = {};
      GetWindowTextA(s.box, title, sizeof title);
      run.boxTitle = title;
      EnumChildWindows(s.box, CollectStatic, reinterpret_cast<LPARAM>(&run.boxText));
      PostMessageA(s.box, WM_COMMAND, IDOK, 0);
    }
  }
  if (WaitForSingleObject(pi.hProcess, 5000) == WAIT_OBJECT_0) {
    run.finished = true;
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
  } else {
    // A child that hangs is killed so that it does not outlive the test, and finished stays false.
    TerminateProcess(pi.hProcess, 99);
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  // Counted after the process has ended, so that a late second callback is included.
  run.endCallbacks = EndMarks(marker);
  DeleteFileA(marker.c_str());
  return run;
}

struct FatalCase {
  const char* mode;
  const char* reason;
};

TEST(ProcessEnd, FatalErrorsShowTheBoxAndExitMinusOneWithoutTheCallback) {
  const FatalCase cases[] = {
      {"fatal-template", "载入窗口模板数据段出错!"},
      {"fatal-no-template", "载入窗口模板数据段出错!"},
      {"fatal-alloc", "分配 2147483647 字节内存失败!"},
      {"fatal-window", "载入启动窗口失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ChildRun run = RunChild(c.mode);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.boxTitle, "错误");
    std::string text;
    for (char ch : run.boxText)
      if (ch != '\r') text += ch;
    EXPECT_EQ(text, std::string("运行时出错!\n\n错误信息：") + c.reason);
    // The exit code -1 reads as 0xFFFFFFFF in an unsigned DWORD.
    EXPECT_EQ(run.exitCode, 0xFFFFFFFFu);
    EXPECT_EQ(run.endCallbacks, 0);
  }
}

TEST(ProcessEnd, ExitProgramRunsTheCallbackOnceAndExitsWithTheCode) {
  ChildRun run = RunChild("exit");
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(run.boxText.empty());
  EXPECT_EQ(run.exitCode, 7u);
  EXPECT_EQ(run.endCallbacks, 1);
}

TEST(ProcessEnd, CloseRoadEndsTheLoopAndEndProcessingTwiceCallsOnce) {
  ChildRun run = RunChild("close");
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(run.boxText.empty());
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.endCallbacks, 1);
}

// The end processing does not wait for a decode thread that sits in a read.
TEST(ProcessEnd, ReadThatNeverReturnsDoesNotHoldUpTheEnd) {
  struct Case {
    const char* mode;
    DWORD code;
  };
  for (const Case& c : {Case{"exit-stalled", 7}, Case{"close-stalled", 0}}) {
    SCOPED_TRACE(c.mode);
    ChildRun run = RunChild(c.mode);
    ASSERT_TRUE(run.finished) << "the process did not end";
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_EQ(run.endCallbacks, 1);
    // -1 means the mark was never seen. Without this check it would pass the upper limit on the
    // next line.
    EXPECT_NE(run.endToExitMs, -1);
    EXPECT_LE(run.endToExitMs, 1000) << "the end waited for the stalled read";
  }
}

}  // namespace
