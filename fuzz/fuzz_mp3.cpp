// The MP3 decoding path of the player: the same reader callbacks and decode
// loop as the Win32 player's thread (core::DecodeMp3 over a seekable source),
// with a memory reader in place of the file and the PCM discarded.
#include <cstddef>
#include <cstdint>

#include "core/mp3_decoder.h"

namespace {

// PCM handed out per input before the sink stops the decoder: about 12 s of
// 44.1 kHz stereo, enough for every frame of an input of fuzzing size.
constexpr uint64_t kMaxPcmBytes = 2 * 1024 * 1024;

// Checks what the player's sink relies on: a format before any PCM, formats
// that waveOut can take, whole sample frames of the current format.
class CheckingSink : public core::Mp3Sink {
 public:
  bool Format(const core::PcmFormat& format) override {
    if (format.channels != 1 && format.channels != 2) __builtin_trap();
    if (format.rate <= 0 || format.rate > 48000) __builtin_trap();
    format_ = format;
    haveFormat_ = true;
    return true;
  }

  bool Pcm(const unsigned char* data, size_t bytes, const core::PcmFormat& format) override {
    if (!haveFormat_ || !(format == format_)) __builtin_trap();
    if (!data || bytes == 0 || bytes % format.BytesPerFrame() != 0) __builtin_trap();
    // Touch the first and last byte so that ASan sees a short buffer.
    sum_ += data[0] + data[bytes - 1];
    total_ += bytes;
    return total_ < kMaxPcmBytes;
  }

  uint64_t total() const { return total_; }

 private:
  core::PcmFormat format_;
  bool haveFormat_ = false;
  uint64_t total_ = 0;
  unsigned sum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  core::MemorySource memory(data, size);
  CheckingSink sink;
  const core::Mp3Result result = core::DecodeMp3(memory.source(), sink);
  // Undecodable means no audio at all or a stream that broke off; an end
  // after no PCM is reported as undecodable, never as an end.
  if (result == core::Mp3Result::kEnded && sink.total() == 0) __builtin_trap();
  if (result == core::Mp3Result::kStopped && sink.total() < kMaxPcmBytes) __builtin_trap();
  return 0;
}
