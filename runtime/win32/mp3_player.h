// The runtime's MP3 player: one list of paths played a number of times on a
// thread of its own, decoded by core::Mp3Decoder and written to waveOut.
// Only its play state crosses to the caller's thread.
//
// The caller never waits for the thread: a read of a stalled file (a network
// share that stops answering) can take as long as the system's own timeout.
// Stop() silences the output and asks the thread to end; the thread holds a
// reference of its own and gives everything back when it gets there.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/mp3_decoder.h"

namespace rtw {

class Mp3Player : public std::enable_shared_from_this<Mp3Player> {
 public:
  // count < 0: the list over and over; count > 0: that many passes.
  Mp3Player(std::vector<std::string> paths, int count);
  // Closes what is left; runs on whichever thread lets go last.
  ~Mp3Player();
  Mp3Player(const Mp3Player&) = delete;
  Mp3Player& operator=(const Mp3Player&) = delete;

  // Opens the first path on the calling thread (state 1 if it opened) and
  // starts the thread, which goes on with the rest of the list.
  void Start();
  // Silent at once, also when paused; the thread ends by itself as soon as
  // it is out of the call it is in. Never waits for it.
  void Stop();
  // Up to ms for the thread to have closed everything; true once it has.
  bool WaitEnded(DWORD ms);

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
  HANDLE endedEvent_ = nullptr; // manual reset: the thread has closed the output

  // Shared with the caller's thread (Pause, Resume, Stop).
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
