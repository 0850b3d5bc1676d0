// The runtime's MP3 player: one list of paths played a number of times on a
// thread of its own, decoded by core::Mp3Decoder and written to waveOut.
// Only its play state crosses to the caller's thread.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/mp3_decoder.h"

namespace rtw {

class Mp3Player {
 public:
  // count < 0: the list over and over; count > 0: that many passes.
  Mp3Player(std::vector<std::string> paths, int count);
  // Silences the output at once and joins the thread.
  ~Mp3Player();
  Mp3Player(const Mp3Player&) = delete;
  Mp3Player& operator=(const Mp3Player&) = delete;

  // Opens the first path on the calling thread (state 1 if it opened) and
  // starts the thread, which goes on with the rest of the list.
  void Start();

  int State() const { return state_.load(); }  // 1 playing, -1 paused, 0 stopped
  void Pause();                                  // only when playing
  void Resume();                                 // only when paused

 private:
  static constexpr int kBufferCount = 8;
  static constexpr int kBufferMilliseconds = 30;

  struct Buffer {
    WAVEHDR header{};
    std::vector<char> data;
    bool queued = false;
  };

  enum class Outcome { kGoOn, kStop };

  void Run();
  Outcome PlayFile(HANDLE file, bool* producedAudio);
  void MarkPlaying();
  void Finish();

  // The output: opened on the first format, reopened when it changes.
  bool OpenOutput(const core::PcmFormat& format);
  void CloseOutput();
  bool Submit(Buffer& b);
  bool WaitFree(Buffer& b);  // false: stop requested or the output failed
  bool Drain();              // plays out everything queued; false as WaitFree
  void WaitPlayedOut();      // until the device's position reaches what was written
  bool WriteOutput(const unsigned char* data, size_t bytes);
  bool FlushPartial();

  class Sink;

  std::vector<std::string> paths_;
  int count_;
  HANDLE firstFile_ = INVALID_HANDLE_VALUE;

  std::atomic<int> state_{0};
  HANDLE stopEvent_ = nullptr;  // manual reset: wakes every wait of the thread
  HANDLE doneEvent_ = nullptr;  // signalled by waveOut for each finished buffer
  std::thread thread_;

  // Shared with the caller's thread (Pause, Resume, the destructor).
  std::mutex mutex_;
  HWAVEOUT device_ = nullptr;
  bool paused_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  DWORD lastProgress_ = 0;  // tick of the last finished buffer or resume

  // The thread's own.
  core::PcmFormat format_;
  Buffer buffers_[kBufferCount];
  int current_ = 0;     // the buffer being filled
  size_t filled_ = 0;   // bytes in it
  size_t bufferBytes_ = 0;
  DWORD framesWritten_ = 0;  // to the device now open
};

}  // namespace rtw
