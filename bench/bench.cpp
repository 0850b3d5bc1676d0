// The benchmark: start-up time and peak memory beside a minimal window
// program, CPU per minute of playback beside the mpg123 command-line player,
// the silence between two tracks, the time to fill the playlist with 5,000
// files, and the size of player.exe; one table.
//
//   bench.exe player.exe minimal.exe mpg123.exe FIXTURES [runs]
//
// FIXTURES holds tone-a.mp3 and tone-b.mp3 (two distinct tones, a few
// seconds each, same format) and long.mp3 (a track of more than 61 s).
#include <windows.h>
#include <mmsystem.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

using namespace e2e;

namespace {

const char kFolderTitle[] = "打开MP3文件目录。";
constexpr POINT kMenuFace{93, 190};

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / freq.QuadPart;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double CpuSeconds(HANDLE process) {
  FILETIME c, e, k, u;
  if (!GetProcessTimes(process, &c, &e, &k, &u)) return -1;
  auto s = [](FILETIME f) { return (static_cast<unsigned long long>(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 1e7; };
  return s(k) + s(u);
}

double PeakMiB(HANDLE process) {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  return GetProcessMemoryInfo(process, &pmc, sizeof pmc) ? pmc.PeakWorkingSetSize / 1048576.0 : -1;
}

// ---- start-up ---------------------------------------------------------------------

struct StartRun {
  double ms = -1;
  double peakMiB = 0;
};

// Time from CreateProcess to the program's first visible window, and its
// peak working set half a second later.
StartRun MeasureStart(const std::string& exe) {
  StartRun r;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string cmd = "\"" + exe + "\"";
  double t0 = Now();
  if (!CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "cannot start %s (%lu)\n", exe.c_str(), GetLastError());
    return r;
  }
  bool shown = false;
  while (!shown && Now() - t0 < 20) {
    shown = !TopLevelWindows(pi.dwProcessId, [](HWND w) { return IsWindowVisible(w) != FALSE; }).empty();
    if (!shown) Sleep(1);
  }
  if (shown) r.ms = 1000 * (Now() - t0);
  Sleep(500);
  r.peakMiB = PeakMiB(pi.hProcess);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

// ---- driving the player -------------------------------------------------------------

// 添加MP3目录 with a folder; the tick at which OK was sent in *okAt.
bool LoadFolder(PlayerProcess& player, const TrackFolder& folder, int expected, double* okAt, double* filledAt) {
  Foreground(player.Main());
  LeftClick(ScreenPoint(player.Main(), kMenuFace.x, kMenuFace.y));
  if (!WaitPopupMenu(player.Pid())) return false;
  ChooseMenuEntry(kAddFolder);
  FolderDialog dialog;
  std::string why;
  if (!dialog.Wait(player.Pid(), player.Process(), kFolderTitle) || !dialog.SelectPath(folder.Path(), &why)) {
    std::fprintf(stderr, "folder dialog: %s\n", why.c_str());
    return false;
  }
  HWND list = ChildByRect(player.Main(), 16, 18, 152, 158, "ListBox");
  if (!list) return false;
  *okAt = Now();
  dialog.Ok();
  for (;;) {
    if (ListCount(list) == expected) break;
    if (Now() - *okAt > 120) return false;
    Sleep(1);
  }
  *filledAt = Now();
  return true;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
  CloseHandle(f);
  return ok;
}

// ---- CPU per minute of playback ------------------------------------------------------

struct CpuFigures {
  double player = -1, playerPeakMiB = -1;
  double mpg123 = -1, mpg123Wall = -1, trackSeconds = -1;
};

// The player: CPU over 60 s of wall-clock time while the long track plays,
// from a second after the playlist filled.
double PlayerCpuPerMinute(const std::string& longTrack, double* peakMiB) {
  TrackFolder folder("bench-cpu");
  if (!folder.AddCopy("long.mp3", longTrack)) return -1;
  PlayerProcess player;
  if (!player.Start()) return -1;
  double ok, filled;
  if (!LoadFolder(player, folder, 1, &ok, &filled)) return -1;
  Settle(1000);
  double c0 = CpuSeconds(player.Process()), t0 = Now();
  while (Now() - t0 < 60) Settle(100);
  double c1 = CpuSeconds(player.Process()), t1 = Now();
  *peakMiB = PeakMiB(player.Process());
  player.Kill();
  return (c1 - c0) * 60 / (t1 - t0);
}

// mpg123 -q on the same file, to its end: its whole CPU per minute of audio.
double Mpg123CpuPerMinute(const std::string& mpg123, const std::string& track, double seconds, double* wall) {
  std::string cmd = "\"" + mpg123 + "\" -q \"" + track + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  double t0 = Now();
  if (!CreateProcessA(mpg123.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "cannot start %s (%lu)\n", mpg123.c_str(), GetLastError());
    return -1;
  }
  if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(seconds * 1000) + 30000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    return -1;
  }
  *wall = Now() - t0;
  double cpu = CpuSeconds(pi.hProcess);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (code != 0) {
    std::fprintf(stderr, "mpg123 exited with %lu\n", code);
    return -1;
  }
  return cpu * 60 / seconds;
}

// ---- the silence between tracks ------------------------------------------------------

// Records the default capture device in 10 ms buffers and keeps every sample
// with the time its buffer came back. PulseAudio's null monitor delivers
// nothing while nothing plays, so a gap between tracks shows as time passing
// without samples as well as (or instead of) silent samples: each sample is
// given a wall-clock time, from the least delayed buffer of its stretch.
class TimedRecorder {
 public:
  static constexpr int kRate = 44100, kBufSamples = 441, kBuffers = 32;

  bool Start() {
    event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    WAVEFORMATEX fmt = MonoPcm16(kRate);
    if (waveInOpen(&in_, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(event_), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR)
      return false;
    for (int i = 0; i < kBuffers; ++i) {
      data_[i].assign(kBufSamples, 0);
      hdr_[i] = {};
      hdr_[i].lpData = reinterpret_cast<LPSTR>(data_[i].data());
      hdr_[i].dwBufferLength = kBufSamples * 2;
      waveInPrepareHeader(in_, &hdr_[i], sizeof(WAVEHDR));
      waveInAddBuffer(in_, &hdr_[i], sizeof(WAVEHDR));
    }
    stop_ = false;
    thread_ = CreateThread(nullptr, 0, &TimedRecorder::ThreadMain, this, 0, nullptr);
    return waveInStart(in_) == MMSYSERR_NOERROR;
  }

  void Stop() {
    stop_ = true;
    if (thread_) {
      WaitForSingleObject(thread_, 3000);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    if (in_) {
      waveInReset(in_);
      for (int i = 0; i < kBuffers; ++i) waveInUnprepareHeader(in_, &hdr_[i], sizeof(WAVEHDR));
      waveInClose(in_);
      in_ = nullptr;
    }
    if (event_) CloseHandle(event_);
    event_ = nullptr;
  }

  // The smallest lag (a buffer's done time minus the stream time of its end)
  // among the buffers that hold samples [from, to): the least delayed of them
  // tells how the stream stands to the wall clock there.
  double MinLag(size_t from, size_t to) const {
    double lag = 1e9;
    for (size_t b = 0; b < buffers_.size(); ++b) {
      size_t end = b + 1 < buffers_.size() ? buffers_[b + 1].first : samples_.size();
      if (end > from && buffers_[b].first < to) lag = std::min(lag, buffers_[b].lag);
    }
    return lag;
  }
  const std::vector<short>& Samples() const { return samples_; }


 private:
  static DWORD WINAPI ThreadMain(void* self) {
    static_cast<TimedRecorder*>(self)->Run();
    return 0;
  }
  void Run() {
    int next = 0;
    while (!stop_) {
      WaitForSingleObject(event_, 50);
      while (!stop_ && (hdr_[next].dwFlags & WHDR_DONE)) {
        WAVEHDR& h = hdr_[next];
        double done = Now();
        size_t first = samples_.size();
        int n = static_cast<int>(h.dwBytesRecorded / 2);
        samples_.insert(samples_.end(), data_[next].begin(), data_[next].begin() + n);
        // Lag of this buffer: its done time minus the stream time of its end.
        buffers_.push_back({first, done - static_cast<double>(samples_.size()) / kRate});
        h.dwFlags &= ~WHDR_DONE;
        waveInAddBuffer(in_, &h, sizeof(WAVEHDR));
        next = (next + 1) % kBuffers;
      }
    }
  }

  struct Buffer {
    size_t first;
    double lag;
  };
  HWAVEIN in_ = nullptr;
  HANDLE event_ = nullptr;
  HANDLE thread_ = nullptr;
  volatile bool stop_ = false;
  WAVEHDR hdr_[kBuffers]{};
  std::vector<short> data_[kBuffers];
  std::vector<short> samples_;
  std::vector<Buffer> buffers_;
};

// The silences between the end of one tone and the start of the other, in
// ms: the silent samples between the last loud sample of the one and the
// first of the other, plus the time that passed there without samples (the
// jump in the stream's lag behind the wall clock across the change).
std::vector<double> Gaps(const TimedRecorder& rec) {
  const std::vector<short>& s = rec.Samples();
  const size_t n = TimedRecorder::kBufSamples;  // 10 ms blocks
  const size_t around = TimedRecorder::kRate / 2;
  const bool debug = std::getenv("BENCH_DEBUG") != nullptr;
  std::vector<double> gaps;
  int last = 0;
  size_t lastEnd = 0;
  for (size_t i = 0; i + n <= s.size(); i += n) {
    double sum = 0;
    int crossings = 0;
    for (size_t k = i; k < i + n; ++k) {
      sum += static_cast<double>(s[k]) * s[k];
      if (k > i && (s[k - 1] < 0) != (s[k] < 0)) ++crossings;
    }
    // A whole block of one tone: 440 Hz crosses zero about 8.8 times in 10 ms,
    // 880 Hz about 17.6; blocks at a tone's edges are neither.
    int tone = std::sqrt(sum / n) < 5000 ? 0 : crossings >= 7 && crossings <= 11 ? 1 : crossings >= 15 && crossings <= 21 ? 2 : 0;
    if (tone == 0) continue;
    if (last != 0 && tone != last) {
      // Between the last whole block of the one and the first of the other:
      // the tail of the one, the silence, the head of the other. Silent are
      // the samples in runs of at least 1 ms near zero (a tone passes zero
      // in microseconds).
      size_t silent = 0, run = 0;
      for (size_t k = lastEnd; k < i; ++k) {
        run = std::abs(s[k]) < 50 ? run + 1 : 0;
        if (run == 44) silent += 44;
        else if (run > 44) ++silent;
      }
      double missing = rec.MinLag(i, i + around) - rec.MinLag(lastEnd > around ? lastEnd - around : 0, lastEnd);
      if (missing < 0.002) missing = 0;  // within the clock's jitter
      double ms = 1000 * (static_cast<double>(silent) / TimedRecorder::kRate + missing);
      gaps.push_back(ms);
      if (debug)
        std::fprintf(stderr, "change at %.3f s of the recording: %.1f ms silent, %.1f ms without samples, %zu ms between whole blocks\n",
                     static_cast<double>(lastEnd) / TimedRecorder::kRate, 1000.0 * silent / TimedRecorder::kRate,
                     1000 * missing, (i - lastEnd) * 1000 / TimedRecorder::kRate);
    }
    last = tone;
    lastEnd = i + n;
  }
  return gaps;
}

std::vector<double> MeasureGaps(const std::string& toneA, const std::string& toneB) {
  TrackFolder folder("bench-gap");
  // A and B alternating: five changes of tone, in the playlist's order.
  for (int i = 0; i < 6; ++i) {
    std::string name = std::to_string(i + 1) + (i % 2 ? "-b.mp3" : "-a.mp3");
    if (!folder.AddCopy(name, i % 2 ? toneB : toneA)) return {};
  }
  PlayerProcess player;
  if (!player.Start()) return {};
  TimedRecorder rec;
  if (!rec.Start()) {
    std::fprintf(stderr, "no capture device\n");
    return {};
  }
  double ok, filled;
  if (!LoadFolder(player, folder, 6, &ok, &filled)) return {};
  HWND list = ChildByRect(player.Main(), 16, 18, 152, 158, "ListBox");
  // Wait until the last entry is playing, then a little longer.
  WaitUntil([&] { return ListSelection(list) == 5; }, 60000);
  Settle(1500);
  player.Kill();
  rec.Stop();
  std::vector<double> gaps = Gaps(rec);
  // Only the changes between entries: the last one repeats itself.
  if (gaps.size() > 5) gaps.resize(5);
  return gaps;
}

// ---- playlist fill ------------------------------------------------------------------

double MeasureFill(const std::string& toneA, int files, double* peakMiB) {
  std::string tone;
  Mp3Info info = ReadMp3(toneA);
  if (!info.valid) return -1;
  // Small files: a few frames of the tone each.
  tone = info.frames.substr(0, std::min<size_t>(info.frames.size(), 4096));
  TrackFolder folder("bench-fill");
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "track%05d.mp3", i);
    if (!WriteFileBytes(folder.FilePath(name), tone)) return -1;
    folder.names.push_back(name);
  }
  PlayerProcess player;
  if (!player.Start()) return -1;
  double ok, filled;
  if (!LoadFolder(player, folder, files, &ok, &filled)) return -1;
  *peakMiB = PeakMiB(player.Process());
  player.Kill();
  return 1000 * (filled - ok);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: bench.exe player.exe minimal.exe mpg123.exe FIXTURES [runs]\n");
    return 2;
  }
  SetPlayerPath(argv[1]);
  std::string player = PlayerPath();
  std::string minimal = ToWindowsPath(argv[2]);
  std::string mpg123 = ToWindowsPath(argv[3]);
  std::string fixtures = ToWindowsPath(argv[4]);
  int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;
  std::string toneA = fixtures + "\\tone-a.mp3", toneB = fixtures + "\\tone-b.mp3", longTrack = fixtures + "\\long.mp3";
  Mp3Info longInfo = ReadMp3(longTrack);
  if (!longInfo.valid || longInfo.seconds < 61 || !ReadMp3(toneA).valid || !ReadMp3(toneB).valid) {
    std::fprintf(stderr, "bench: fixtures missing or broken in %s\n", fixtures.c_str());
    return 2;
  }
  bool failed = false;
  // BENCH_ONLY=startup,cpu,gaps,fill runs only the parts named.
  const char* only = std::getenv("BENCH_ONLY");
  auto part = [&](const char* name) { return !only || !*only || std::strstr(only, name) != nullptr; };

  // Start-up, alternating the two programs.
  std::vector<double> times[2];
  double peak[2] = {0, 0};
  const std::string programs[2] = {player, minimal};
  for (int i = 0; i < runs && part("startup"); ++i)
    for (int p = 0; p < 2; ++p) {
      StartRun r = MeasureStart(programs[p]);
      if (r.ms < 0) {
        std::fprintf(stderr, "%s showed no window\n", programs[p].c_str());
        return 1;
      }
      times[p].push_back(r.ms);
      peak[p] = std::max(peak[p], r.peakMiB);
    }
  std::fprintf(stderr, "bench: start-up done\n");

  CpuFigures cpu;
  cpu.trackSeconds = longInfo.seconds;
  if (part("cpu")) {
    cpu.player = PlayerCpuPerMinute(longTrack, &cpu.playerPeakMiB);
    cpu.mpg123 = Mpg123CpuPerMinute(mpg123, longTrack, longInfo.seconds, &cpu.mpg123Wall);
    failed |= cpu.player < 0 || cpu.mpg123 < 0;
  }
  std::fprintf(stderr, "bench: playback done\n");

  std::vector<double> gaps;
  if (part("gaps")) {
    gaps = MeasureGaps(toneA, toneB);
    failed |= gaps.size() != 5;
  }
  std::fprintf(stderr, "bench: gaps done\n");

  std::vector<double> fills;
  double fillPeak = 0;
  for (int i = 0; i < std::min(runs, 3) && part("fill"); ++i) {
    double p = 0;
    fills.push_back(MeasureFill(toneA, 5000, &p));
    fillPeak = std::max(fillPeak, p);
    failed |= fills.back() < 0;
  }
  std::fprintf(stderr, "bench: fill done\n");

  WIN32_FILE_ATTRIBUTE_DATA fa{};
  GetFileAttributesExA(player.c_str(), GetFileExInfoStandard, &fa);

  auto row = [](const char* what, const std::string& a, const std::string& b, const std::string& ratio) {
    std::printf("%-44s %14s %14s %10s\n", what, a.c_str(), b.c_str(), ratio.c_str());
  };
  auto num = [](double v, int digits) {
    char buf[32];
    if (v < 0) return std::string("n/a");
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return std::string(buf);
  };
  auto ratio = [&](double a, double b) { return a > 0 && b > 0 ? num(a / b, 2) : std::string("n/a"); };
  double gapMedian = Median(gaps), gapMax = gaps.empty() ? -1 : *std::max_element(gaps.begin(), gaps.end());
  std::printf("%-44s %14s %14s %10s\n", "", "player.exe", "yardstick", "ratio");
  row(("start to window shown, ms (median of " + std::to_string(runs) + ")").c_str(), num(Median(times[0]), 1),
      num(Median(times[1]), 1) + " min", ratio(Median(times[0]), Median(times[1])));
  row("peak working set at start-up, MiB", num(peak[0], 1), num(peak[1], 1) + " min", ratio(peak[0], peak[1]));
  row("CPU s per minute of playback", num(cpu.player, 3), num(cpu.mpg123, 3) + " mpg",
      ratio(cpu.player, cpu.mpg123));
  row("peak working set after a minute playing, MiB", num(cpu.playerPeakMiB, 1), "", "");
  std::string gapList;
  for (double g : gaps) {
    if (!gapList.empty()) gapList += ' ';
    gapList += num(g, 0);
  }
  row("silence between tracks, ms (median, max)", num(gapMedian, 0) + ", " + num(gapMax, 0), "", "");
  row("playlist fill, 5,000 files, ms (median)", num(Median(fills), 0), "", "");
  row("peak working set with 5,000 entries, MiB", num(fillPeak, 1), "", "");
  row("player.exe size, bytes", std::to_string(fa.nFileSizeLow), "", "");
  std::printf("\nmin: the minimal window program; mpg: mpg123.exe -q, %.1f s track played in %.1f s\n",
              cpu.trackSeconds, cpu.mpg123Wall);
  std::printf("gaps, ms: %s; fills, ms:", gapList.c_str());
  for (double f : fills) std::printf(" %.0f", f);
  std::printf("\n");
  if (failed) std::printf("bench: some figures could not be measured\n");
  return failed ? 1 : 0;
}
