// Start-up benchmark: starts a program, waits for its first visible window,
// and reports the time to it and the program's peak memory; each program
// several times, figures side by side. Usage: bench.exe player.exe minimal.exe
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
struct Found {
  DWORD pid;
  HWND window;
};

BOOL CALLBACK FindVisible(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == f->pid && IsWindowVisible(w)) {
    f->window = w;
    return FALSE;
  }
  return TRUE;
}

struct Run {
  double startMs = -1;
  SIZE_T peakBytes = 0;
};

// A Unix path (from the shell) as Wine's Z: drive sees it.
std::string WindowsPath(const char* path) {
  std::string p = path;
  if (!p.empty() && p[0] == '/') p = "Z:" + p;
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

Run Measure(const char* exe) {
  Run r;
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  std::string path = WindowsPath(exe);
  std::vector<char> cmd(path.begin(), path.end());
  cmd.push_back('\0');
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "cannot start %s (%lu)\n", exe, GetLastError());
    return r;
  }
  Found f = {pi.dwProcessId, nullptr};
  for (int i = 0; i < 20000 && !f.window; ++i) {
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&f));
    if (!f.window) Sleep(1);
  }
  QueryPerformanceCounter(&t1);
  if (f.window) r.startMs = 1000.0 * (t1.QuadPart - t0.QuadPart) / freq.QuadPart;
  Sleep(500);  // let it settle before reading its peak
  PROCESS_MEMORY_COUNTERS pmc = {sizeof pmc};
  if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) r.peakBytes = pmc.PeakWorkingSetSize;
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench.exe program.exe baseline.exe [runs]\n");
    return 2;
  }
  int runs = argc > 3 ? atoi(argv[3]) : 5;
  double median[2];
  SIZE_T peak[2] = {0, 0};
  for (int p = 0; p < 2; ++p) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      Run r = Measure(argv[1 + p]);
      if (r.startMs < 0) {
        std::fprintf(stderr, "%s showed no window\n", argv[1 + p]);
        return 1;
      }
      times.push_back(r.startMs);
      peak[p] = std::max(peak[p], r.peakBytes);
    }
    median[p] = Median(times);
  }
  std::printf("%-28s %12s %12s\n", "", "player", "minimal");
  std::printf("%-28s %12.1f %12.1f\n", "start to window shown (ms)", median[0], median[1]);
  std::printf("%-28s %12.2f\n", "start-up ratio", median[0] / median[1]);
  std::printf("%-28s %12.1f %12.1f\n", "peak working set (MiB)", peak[0] / 1048576.0, peak[1] / 1048576.0);
  return 0;
}
