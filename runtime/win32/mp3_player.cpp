// The MP3 commands of the runtime (PlayMp3, GetMp3PlayState, PauseMp3,
// ResumeMp3) and the player behind them: files opened with CreateFileA (the
// paths are code-page-936 texts), fed to libmpg123 through reader callbacks,
// played through a ring of waveOut buffers on the player's own thread.
#include "mp3_player.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "internal.h"

namespace rtw {
namespace {

// A queued buffer that has not finished for this long, while not paused,
// means the output has stopped working.
constexpr DWORD kStallMilliseconds = 5000;
constexpr DWORD kWaitSliceMilliseconds = 250;

long ReadFileSource(void* handle, void* buffer, size_t size) {
  DWORD got = 0;
  DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
  if (!ReadFile(static_cast<HANDLE>(handle), buffer, want, &got, nullptr)) return -1;
  return static_cast<long>(got);
}

long long SeekFileSource(void* handle, long long offset, int whence) {
  static const DWORD kMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  if (whence < 0 || whence > 2) return -1;
  LARGE_INTEGER distance, pos;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(static_cast<HANDLE>(handle), distance, &pos, kMethod[whence])) return -1;
  return pos.QuadPart;
}

HANDLE OpenMp3File(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

DWORD HeaderFlags(const WAVEHDR& h) { return reinterpret_cast<const volatile DWORD&>(h.dwFlags); }

// How long the end of the program waits for the players' threads to close
// their devices; a thread stuck in a read is left to the end of the process.
constexpr DWORD kEndWaitMilliseconds = 300;

// The one current player; touched only on the thread that calls the commands.
// Players replaced before their thread has ended live on in that thread.
std::shared_ptr<Mp3Player> g_player;
std::vector<std::weak_ptr<Mp3Player>> g_retired;

void StopCurrent() {
  if (!g_player) return;
  g_player->Stop();
  g_retired.erase(std::remove_if(g_retired.begin(), g_retired.end(),
                                 [](const std::weak_ptr<Mp3Player>& p) { return p.expired(); }),
                  g_retired.end());
  g_retired.push_back(g_player);
  g_player.reset();
}

}  // namespace

// Hands the decoder's output to the player's waveOut ring.
class Mp3Player::Sink : public core::Mp3Sink {
 public:
  explicit Sink(Mp3Player& player) : player_(player) {}
  bool Format(const core::PcmFormat& format) override {
    if (player_.device_ && format == player_.format_) return true;
    // A new format: what is queued plays out in the old one first.
    if (player_.device_) {
      if (!player_.FlushPartial() || !player_.Drain()) return false;
      player_.WaitPlayedOut();
      player_.CloseOutput();
    }
    return player_.OpenOutput(format);
  }
  bool Pcm(const unsigned char* data, size_t bytes, const core::PcmFormat&) override {
    audio = true;
    return player_.WriteOutput(data, bytes);
  }
  bool audio = false;

 private:
  Mp3Player& player_;
};

Mp3Player::Mp3Player(std::vector<std::string> paths, int count) : paths_(std::move(paths)), count_(count) {
  stopEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  doneEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  endedEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

Mp3Player::~Mp3Player() {
  if (firstFile_ != INVALID_HANDLE_VALUE) CloseHandle(firstFile_);
  CloseOutput();
  if (stopEvent_) CloseHandle(stopEvent_);
  if (doneEvent_) CloseHandle(doneEvent_);
  if (endedEvent_) CloseHandle(endedEvent_);
}

void Mp3Player::Start() {
  if (!stopEvent_ || !doneEvent_ || !endedEvent_) {
    if (endedEvent_) SetEvent(endedEvent_);  // no thread: nothing to wait for
    return;
  }
  firstFile_ = OpenMp3File(paths_[0]);
  if (firstFile_ != INVALID_HANDLE_VALUE) state_ = 1;
  try {
    // The thread keeps the player alive until it has finished with it.
    std::thread([self = shared_from_this()] { self->Run(); }).detach();
  } catch (...) {
    Finish();
    SetEvent(endedEvent_);
  }
}

bool Mp3Player::WaitEnded(DWORD ms) {
  return !endedEvent_ || WaitForSingleObject(endedEvent_, ms) == WAIT_OBJECT_0;
}

void Mp3Player::Stop() {
  if (stopEvent_) SetEvent(stopEvent_);
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  if (device_) waveOutReset(device_);
}

void Mp3Player::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (finished_ || state_ != 1) return;
  if (device_) waveOutPause(device_);
  paused_ = true;
  state_ = -1;
}

void Mp3Player::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (finished_ || state_ != -1) return;
  if (device_) waveOutRestart(device_);
  paused_ = false;
  lastProgress_ = GetTickCount();
  state_ = 1;
}

void Mp3Player::MarkPlaying() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!finished_ && !paused_) state_ = 1;
}

void Mp3Player::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  paused_ = false;
  state_ = 0;
}

void Mp3Player::Run() {
  try {
    bool first = true;
    int passesLeft = count_;
    bool stop = false;
    while (!stop) {
      bool passAudio = false;
      for (size_t i = 0; i < paths_.size() && !stop; ++i) {
        if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) {
          stop = true;
          break;
        }
        HANDLE file;
        if (first) {
          file = firstFile_;
          firstFile_ = INVALID_HANDLE_VALUE;
          first = false;
        } else {
          file = OpenMp3File(paths_[i]);
          if (file != INVALID_HANDLE_VALUE) MarkPlaying();
        }
        if (file == INVALID_HANDLE_VALUE) continue;  // on with the next path
        bool audio = false;
        if (PlayFile(file, &audio) == Outcome::kStop) stop = true;
        passAudio = passAudio || audio;
      }
      if (stop) break;
      // A pass without any audio would come out the same every time.
      if (!passAudio) break;
      if (passesLeft > 0 && --passesLeft == 0) break;
    }
    if (!stop && FlushPartial() && Drain()) WaitPlayedOut();
  } catch (...) {
    // Out of memory in the decoder's buffers: the track ends.
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  CloseOutput();
  Finish();
  SetEvent(endedEvent_);
}

Mp3Player::Outcome Mp3Player::PlayFile(HANDLE file, bool* producedAudio) {
  struct FileCloser {
    HANDLE h;
    ~FileCloser() { CloseHandle(h); }
  } closer{file};
  core::Mp3Source source;
  source.handle = file;
  source.read = ReadFileSource;
  source.seek = SeekFileSource;
  Sink sink(*this);
  core::Mp3Result result = core::DecodeMp3(source, sink);
  *producedAudio = sink.audio;
  // Ended or undecodable: the next path. Stopped: asked to stop, or the
  // output failed; either way nothing more is played.
  return result == core::Mp3Result::kStopped ? Outcome::kStop : Outcome::kGoOn;
}

bool Mp3Player::OpenOutput(const core::PcmFormat& format) {
  WAVEFORMATEX wf{};
  wf.wFormatTag = WAVE_FORMAT_PCM;
  wf.nChannels = static_cast<WORD>(format.channels);
  wf.nSamplesPerSec = static_cast<DWORD>(format.rate);
  wf.wBitsPerSample = 16;
  wf.nBlockAlign = static_cast<WORD>(format.BytesPerFrame());
  wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;

  size_t frames = std::max<size_t>(1, static_cast<size_t>(format.rate) * kBufferMilliseconds / 1000);
  bufferBytes_ = frames * format.BytesPerFrame();
  for (Buffer& b : buffers_) {
    b.data.assign(bufferBytes_, 0);
    b.header = WAVEHDR{};
    b.queued = false;
  }
  current_ = 0;
  filled_ = 0;
  format_ = format;

  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return false;
  ResetEvent(doneEvent_);
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &wf, reinterpret_cast<DWORD_PTR>(doneEvent_), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR)
    return false;  // no device that plays this: the player stops
  device_ = device;
  framesWritten_ = 0;
  if (paused_) waveOutPause(device_);
  lastProgress_ = GetTickCount();
  return true;
}

void Mp3Player::CloseOutput() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!device_) return;
  waveOutReset(device_);  // hands every queued buffer back
  for (Buffer& b : buffers_) {
    if (b.header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device_, &b.header, sizeof(WAVEHDR));
    b.queued = false;
  }
  waveOutClose(device_);
  device_ = nullptr;
}

bool Mp3Player::Submit(Buffer& b) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_ || !device_) return false;
  if (b.header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device_, &b.header, sizeof(WAVEHDR));
  b.header = WAVEHDR{};
  b.header.lpData = b.data.data();
  b.header.dwBufferLength = static_cast<DWORD>(filled_);
  if (waveOutPrepareHeader(device_, &b.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return false;
  if (waveOutWrite(device_, &b.header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
    waveOutUnprepareHeader(device_, &b.header, sizeof(WAVEHDR));
    return false;
  }
  b.queued = true;
  framesWritten_ += static_cast<DWORD>(filled_ / format_.BytesPerFrame());
  return true;
}

bool Mp3Player::WaitFree(Buffer& b) {
  HANDLE events[2] = {stopEvent_, doneEvent_};
  while (b.queued && !(HeaderFlags(b.header) & WHDR_DONE)) {
    DWORD r = WaitForMultipleObjects(2, events, FALSE, kWaitSliceMilliseconds);
    if (r == WAIT_OBJECT_0) return false;
    if (r == WAIT_OBJECT_0 + 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      lastProgress_ = GetTickCount();
      continue;
    }
    if (r != WAIT_TIMEOUT) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!paused_ && GetTickCount() - lastProgress_ > kStallMilliseconds) return false;
  }
  b.queued = false;
  return true;
}

bool Mp3Player::Drain() {
  for (Buffer& b : buffers_)
    if (!WaitFree(b)) return false;
  return true;
}

// A buffer counts as done once the device has taken its data, which may
// still be on its way to the speaker: closing the device then would cut the
// end of the track off.
void Mp3Player::WaitPlayedOut() {
  DWORD lastPos = 0;
  DWORD lastMove = GetTickCount();
  for (;;) {
    MMTIME t{};
    t.wType = TIME_SAMPLES;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!device_ || stopping_) return;
      if (waveOutGetPosition(device_, &t, sizeof t) != MMSYSERR_NOERROR) return;
      if (t.wType == TIME_BYTES) t.u.sample = t.u.cb / format_.BytesPerFrame();
      else if (t.wType != TIME_SAMPLES) return;
      if (t.u.sample >= framesWritten_) return;
      if (t.u.sample != lastPos || paused_) {
        lastPos = t.u.sample;
        lastMove = GetTickCount();
      } else if (GetTickCount() - lastMove > kStallMilliseconds / 5) {
        return;  // the position stands still: nothing more will come out
      }
    }
    if (WaitForSingleObject(stopEvent_, 10) == WAIT_OBJECT_0) return;
  }
}

bool Mp3Player::WriteOutput(const unsigned char* data, size_t bytes) {
  while (bytes > 0) {
    Buffer& b = buffers_[current_];
    if (filled_ == 0 && !WaitFree(b)) return false;
    size_t n = std::min(bytes, bufferBytes_ - filled_);
    std::memcpy(b.data.data() + filled_, data, n);
    filled_ += n;
    data += n;
    bytes -= n;
    if (filled_ == bufferBytes_) {
      if (!Submit(b)) return false;
      current_ = (current_ + 1) % kBufferCount;
      filled_ = 0;
    }
  }
  return true;
}

bool Mp3Player::FlushPartial() {
  if (!device_ || filled_ == 0) return true;
  Buffer& b = buffers_[current_];
  if (!Submit(b)) return false;
  current_ = (current_ + 1) % kBufferCount;
  filled_ = 0;
  return true;
}

void Mp3StopAll() {
  StopCurrent();
  const DWORD start = GetTickCount();
  for (const std::weak_ptr<Mp3Player>& weak : g_retired) {
    const DWORD spent = GetTickCount() - start;
    if (std::shared_ptr<Mp3Player> p = weak.lock())
      p->WaitEnded(spent < kEndWaitMilliseconds ? kEndWaitMilliseconds - spent : 0);
  }
  g_retired.clear();
}

}  // namespace rtw

void PlayMp3(int count, std::initializer_list<const char*> paths) {
  rtw::StopCurrent();  // the old sound stops before anything new starts
  if (count == 0) return;
  std::vector<std::string> list;
  for (const char* p : paths)
    if (p && *p) list.emplace_back(p);
  if (list.empty()) return;
  rtw::g_player = std::make_shared<rtw::Mp3Player>(std::move(list), count);
  rtw::g_player->Start();
}

void PlayMp3(std::initializer_list<const char*> paths) { PlayMp3(1, paths); }

int GetMp3PlayState() { return rtw::g_player ? rtw::g_player->State() : 0; }

void PauseMp3() {
  if (rtw::g_player) rtw::g_player->Pause();
}

void ResumeMp3() {
  if (rtw::g_player) rtw::g_player->Resume();
}
