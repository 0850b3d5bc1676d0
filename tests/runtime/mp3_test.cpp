// The MP3 commands with the real waveOut output (PulseAudio's null sink under
// Wine) over the generated fixtures ($GENERATED_FIXTURES, a Unix path seen
// through drive Z:). Timings are checked with generous margins only.
#include <windows.h>
#include <mmsystem.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "tests/common/handle_count.h"
#include "tests/common/stalled_pipe.h"
#include "runtime/win32/internal.h"

namespace {

// The fixture folder as a Windows path ("Z:\..."); "" when not set.
std::string FixtureDir() {
  const char* dir = std::getenv("GENERATED_FIXTURES");
  if (!dir || !*dir) return {};
  std::string path = std::string("Z:") + dir;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string Fixture(const char* name) { return FixtureDir() + "\\" + name; }

DWORD Now() { return GetTickCount(); }

// Milliseconds from `start` until the play state reads `state`, polled
// every 10 ms; -1 if it did not within `timeoutMs`.
long WaitForState(int state, DWORD start, DWORD timeoutMs) {
  for (;;) {
    if (GetMp3PlayState() == state) return static_cast<long>(Now() - start);
    if (Now() - start > timeoutMs) return -1;
    Sleep(10);
  }
}

// True if the state stays `state` for the whole of `ms`.
bool StaysFor(int state, DWORD ms) {
  DWORD start = Now();
  while (Now() - start < ms) {
    if (GetMp3PlayState() != state) return false;
    Sleep(10);
  }
  return GetMp3PlayState() == state;
}

int ThreadCount() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 te{};
  te.dwSize = sizeof te;
  int n = 0;
  DWORD pid = GetCurrentProcessId();
  for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
    if (te.th32OwnerProcessID == pid) ++n;
  CloseHandle(snap);
  return n;
}

int HandleCount() { return testutil::HandleCount(GetCurrentProcessId()); }

class Mp3Test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FixtureDir().empty())
        << "GENERATED_FIXTURES is not set (tests/fixtures/make-fixtures.sh DIR makes them)";
    ASSERT_NE(GetFileAttributesA(Fixture("tone440-stereo-44k.mp3").c_str()), INVALID_FILE_ATTRIBUTES)
        << "fixtures missing in " << FixtureDir();
    ASSERT_GT(waveOutGetNumDevs(), 0u) << "no audio output device (is PulseAudio running?)";
  }
  void TearDown() override {
    PlayMp3(0, {});
    EXPECT_EQ(GetMp3PlayState(), 0);
  }
};

// Plays `path` once and returns when it ended (ms from the start), -1 if it
// did not end within the track's length plus a margin.
long PlayToEnd(const std::string& path, double seconds, int count = 1) {
  DWORD start = Now();
  PlayMp3(count, {path.c_str()});
  EXPECT_EQ(GetMp3PlayState(), 1) << path;
  return WaitForState(0, start, static_cast<DWORD>(seconds * count * 1000) + 3000);
}

struct TrackCase {
  const char* file;
  double seconds;
};

class Mp3Track : public Mp3Test, public testing::WithParamInterface<TrackCase> {};

TEST_P(Mp3Track, PlaysForItsLengthThenStops) {
  const TrackCase& c = GetParam();
  long ended = PlayToEnd(Fixture(c.file), c.seconds);
  EXPECT_GE(ended, static_cast<long>(c.seconds * 1000 * 0.8)) << "ended too early";
  EXPECT_NE(ended, -1) << "did not end";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mp3Track,
                         testing::Values(TrackCase{"tone440-stereo-44k.mp3", 2.0},
                                         TrackCase{"tone880-mono-22k.mp3", 1.0},
                                         TrackCase{"tone-mono-8k.mp3", 1.0},
                                         TrackCase{"tone-stereo-48k.mp3", 1.0},
                                         TrackCase{"vbr-stereo-44k.mp3", 2.0},
                                         TrackCase{"id3-apic.mp3", 1.0},
                                         TrackCase{"id3-extended.mp3", 1.0},
                                         TrackCase{"rate-change.mp3", 2.0},
                                         TrackCase{"测试.mp3", 1.0}));

TEST_F(Mp3Test, FileThatCannotBeOpenedReadsStoppedAtOnce) {
  for (std::string path : {Fixture("no-such-file.mp3"), std::string("\\"), FixtureDir(),
                           std::string("Q:\\nowhere\\x.mp3")}) {
    SCOPED_TRACE(path);
    PlayMp3(1, {path.c_str()});
    EXPECT_EQ(GetMp3PlayState(), 0);
    EXPECT_TRUE(StaysFor(0, 300));
  }
}

TEST_F(Mp3Test, BrokenFilesStopWithinMoments) {
  for (const char* file : {"empty.mp3", "random.mp3", "picture.mp3", "wave.mp3", "truncated.mp3"}) {
    SCOPED_TRACE(file);
    DWORD start = Now();
    PlayMp3(1, {Fixture(file).c_str()});
    EXPECT_NE(WaitForState(0, start, 2500), -1);
  }
}

TEST_F(Mp3Test, PauseHoldsTheTrackUntilResumed) {
  std::string path = Fixture("tone440-stereo-44k.mp3");
  long plain = PlayToEnd(path, 2.0);
  ASSERT_NE(plain, -1);

  DWORD start = Now();
  PlayMp3(1, {path.c_str()});
  Sleep(500);
  ASSERT_EQ(GetMp3PlayState(), 1);
  PauseMp3();
  EXPECT_EQ(GetMp3PlayState(), -1);
  PauseMp3();  // already paused: unchanged
  // Longer than the rest of the track: a paused track makes no progress.
  EXPECT_TRUE(StaysFor(-1, 2500));
  ResumeMp3();
  EXPECT_EQ(GetMp3PlayState(), 1);
  ResumeMp3();  // playing: unchanged
  EXPECT_EQ(GetMp3PlayState(), 1);
  long paused = WaitForState(0, start, 2000 + 2500 + 3000);
  ASSERT_NE(paused, -1);
  EXPECT_NEAR(paused - plain, 2500, 700);
}

TEST_F(Mp3Test, PauseAndResumeWithoutEffectWhereNotApplicable) {
  PauseMp3();
  ResumeMp3();
  EXPECT_EQ(GetMp3PlayState(), 0);  // no player

  std::string path = Fixture("tone880-mono-22k.mp3");
  ASSERT_NE(PlayToEnd(path, 1.0), -1);
  PauseMp3();  // ended
  EXPECT_EQ(GetMp3PlayState(), 0);
  ResumeMp3();
  EXPECT_EQ(GetMp3PlayState(), 0);

  PlayMp3(1, {Fixture("missing.mp3").c_str()});
  PauseMp3();  // never started
  EXPECT_EQ(GetMp3PlayState(), 0);

  // Resume on a playing track changes nothing, also not its end.
  DWORD start = Now();
  PlayMp3(1, {path.c_str()});
  ResumeMp3();
  EXPECT_EQ(GetMp3PlayState(), 1);
  long ended = WaitForState(0, start, 4000);
  EXPECT_GE(ended, 800);
  EXPECT_NE(ended, -1);
}

TEST_F(Mp3Test, NewRequestReplacesThePlayerAndLeavesNoThreadBehind) {
  std::string a = Fixture("tone440-stereo-44k.mp3");
  std::string b = Fixture("vbr-stereo-44k.mp3");
  std::string missing = Fixture("missing.mp3"), broken = Fixture("random.mp3");
  // Warm up: the audio system may keep threads of its own once opened.
  PlayMp3(1, {a.c_str()});
  Sleep(300);
  PlayMp3(0, {});
  Sleep(300);
  int baseline = ThreadCount();
  ASSERT_GT(baseline, 0);

  // One round of 17 players replaced or ended; the handles it leaves over
  // what the process held before it.
  auto round = [&] {
    int handlesBefore = HandleCount();
    EXPECT_GT(handlesBefore, 0);
    PlayMp3(1, {a.c_str()});
    Sleep(300);
    PauseMp3();
    EXPECT_EQ(GetMp3PlayState(), -1);
    PlayMp3(1, {b.c_str()});  // the paused player goes, the pause with it
    EXPECT_EQ(GetMp3PlayState(), 1);
    for (int i = 0; i < 5; ++i) {
      PlayMp3(1, {(i % 2 ? a : b).c_str()});
      EXPECT_EQ(GetMp3PlayState(), 1);
      Sleep(50);
    }
    // Players that end by themselves, on files that are broken or missing.
    for (int i = 0; i < 10; ++i) {
      PlayMp3(1, {missing.c_str(), broken.c_str()});
      EXPECT_NE(WaitForState(0, Now(), 2000), -1);
    }
    PlayMp3(1, {b.c_str()});
    // The last one plays for its whole length: it is not cut short by the
    // ones it replaced.
    DWORD start = Now();
    long ended = WaitForState(0, start, 2000 + 3000);
    EXPECT_GE(ended, 1500);
    EXPECT_NE(ended, -1);

    PlayMp3(0, {});
    long settled = -1;
    for (DWORD t = Now(); Now() - t < 3000; Sleep(50))
      if (ThreadCount() <= baseline) {
        settled = 0;
        break;
      }
    EXPECT_EQ(settled, 0) << "threads: " << ThreadCount() << ", before: " << baseline;
    // Wine's sound driver closes some of its own handles a little after the
    // device: wait for the count to come back; a leak never does.
    for (DWORD t = Now(); Now() - t < 3000 && HandleCount() > handlesBefore;) Sleep(50);
    return HandleCount() - handlesBefore;
  };
  // Now and then (about one run in 20) Wine's audio stack keeps one more
  // event of its own for good, and reuses it from then on.  A leak of the
  // players grows every round; so one of two rounds must come back.
  int first = round();
  int second = round();
  EXPECT_TRUE(first <= 0 || second <= 0) << "handles left open by the players: +" << first << ", then +" << second;
}

// Waits up to ms for the process to come back to at most `threads` threads
// and `handles` handles; Wine's sound driver closes some handles of its own
// a little after the device.
bool SettlesTo(int threads, int handles, DWORD ms) {
  for (DWORD t = Now();; Sleep(50)) {
    if (ThreadCount() <= threads && HandleCount() <= handles) return true;
    if (Now() - t > ms) return false;
  }
}

TEST_F(Mp3Test, ReadThatNeverReturnsHoldsUpNothing) {
  std::string tone = Fixture("tone880-mono-22k.mp3");
  // Warm up the audio system, which keeps threads of its own once opened.
  PlayMp3(1, {tone.c_str()});
  Sleep(300);
  PlayMp3(0, {});
  Sleep(300);
  const int threads = ThreadCount(), handles = HandleCount();
  ASSERT_GT(threads, 0);
  ASSERT_GT(handles, 0);
  {
    testutil::StalledPipe pipe;
    ASSERT_TRUE(pipe.Created());
    PlayMp3(1, {pipe.Path().c_str()});
    ASSERT_EQ(GetMp3PlayState(), 1) << "the pipe did not open";
    ASSERT_TRUE(pipe.Accept());
    Sleep(300);  // the player's thread is in its first read by now
    EXPECT_EQ(GetMp3PlayState(), 1);

    DWORD start = Now();
    PlayMp3(1, {tone.c_str()});
    DWORD took = Now() - start;
    EXPECT_LT(took, 100u) << "the new request waited for the stalled read";
    EXPECT_EQ(GetMp3PlayState(), 1);
    long ended = WaitForState(0, start, 1000 + 3000);
    EXPECT_GE(ended, 800) << "the new track did not play for its length";
    EXPECT_NE(ended, -1);
    // Pause and resume act on the new player, not on the stalled one.
    PlayMp3(1, {tone.c_str()});
    PauseMp3();
    EXPECT_EQ(GetMp3PlayState(), -1);
    ResumeMp3();
    EXPECT_EQ(GetMp3PlayState(), 1);
    PlayMp3(0, {});
    EXPECT_GT(ThreadCount(), threads) << "the stalled player's thread should still be in its read";

    // The read fails once the server goes: the old player ends by itself.
    pipe.Close();
  }
  EXPECT_TRUE(SettlesTo(threads, handles, 3000))
      << "threads: " << ThreadCount() << " (before " << threads << "), handles: " << HandleCount() << " (before "
      << handles << ")";
}

TEST_F(Mp3Test, CountZeroStopsAndPlaysNothing) {
  std::string path = Fixture("tone440-stereo-44k.mp3");
  PlayMp3(1, {path.c_str()});
  ASSERT_EQ(GetMp3PlayState(), 1);
  PlayMp3(0, {path.c_str()});
  EXPECT_EQ(GetMp3PlayState(), 0);
  EXPECT_TRUE(StaysFor(0, 500));
}

TEST_F(Mp3Test, NoPathLeftMeansNoPlayer) {
  std::string path = Fixture("tone440-stereo-44k.mp3");
  PlayMp3(1, {path.c_str()});
  ASSERT_EQ(GetMp3PlayState(), 1);
  PlayMp3(1, {});
  EXPECT_EQ(GetMp3PlayState(), 0);
  PlayMp3(1, {"", nullptr});
  EXPECT_EQ(GetMp3PlayState(), 0);
  EXPECT_TRUE(StaysFor(0, 300));
  // Empty entries are passed over, the others play.
  PlayMp3(1, {"", path.c_str()});
  EXPECT_EQ(GetMp3PlayState(), 1);
}

TEST_F(Mp3Test, CountRepeatsTheList) {
  std::string path = Fixture("tone880-mono-22k.mp3");
  long once = PlayToEnd(path, 1.0);
  ASSERT_NE(once, -1);
  long twice = PlayToEnd(path, 1.0, 2);
  ASSERT_NE(twice, -1);
  EXPECT_NEAR(twice - once, 1000, 400);

  PlayMp3({path.c_str()});  // count omitted: once
  EXPECT_NE(WaitForState(0, Now(), 1000 + 3000), -1);

  PlayMp3(-1, {path.c_str()});
  EXPECT_TRUE(StaysFor(1, 3000)) << "a negative count repeats without end";
}

TEST_F(Mp3Test, ListGoesOnPastPathsThatFail) {
  std::string good = Fixture("tone880-mono-22k.mp3");
  std::string missing = Fixture("missing.mp3");
  std::string broken = Fixture("random.mp3");
  DWORD start = Now();
  PlayMp3(1, {missing.c_str(), broken.c_str(), good.c_str()});
  EXPECT_EQ(GetMp3PlayState(), 0);  // the first could not be opened
  EXPECT_NE(WaitForState(1, start, 1000), -1) << "the next paths are tried on the player's thread";
  long ended = WaitForState(0, start, 1000 + 3000);
  EXPECT_GE(ended, 800);
  EXPECT_NE(ended, -1);

  // Two good ones: both are heard.
  start = Now();
  PlayMp3(1, {good.c_str(), broken.c_str(), good.c_str()});
  ended = WaitForState(0, start, 2000 + 3000);
  EXPECT_GE(ended, 1700);
  EXPECT_NE(ended, -1);
}

TEST_F(Mp3Test, FileDeletedWhilePlaying) {
  char dir[MAX_PATH], path[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, dir), 0u);
  ASSERT_NE(GetTempFileNameA(dir, "mp3", 0, path), 0u);
  ASSERT_TRUE(CopyFileA(Fixture("tone440-stereo-44k.mp3").c_str(), path, FALSE));
  DWORD start = Now();
  PlayMp3(1, {path});
  ASSERT_EQ(GetMp3PlayState(), 1);
  Sleep(300);
  EXPECT_TRUE(DeleteFileA(path));
  EXPECT_NE(WaitForState(0, start, 2000 + 3000), -1);
}

TEST_F(Mp3Test, EndOfProgramStopsThePlayer) {
  PlayMp3(-1, {Fixture("tone440-stereo-44k.mp3").c_str()});
  ASSERT_EQ(GetMp3PlayState(), 1);
  rtw::Mp3StopAll();
  EXPECT_EQ(GetMp3PlayState(), 0);
}

}  // namespace
