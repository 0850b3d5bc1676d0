// MP3 decoding over libmpg123, fed through read/seek callbacks so that the
// bytes can come from a Win32 file handle, from memory (tests) or anything
// else. Produces interleaved signed 16-bit PCM in native byte order, mono or
// stereo at the stream's own rate, and tells format changes apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct mpg123_handle_struct;

namespace core {

// Where the decoder's bytes come from: POSIX-like read and lseek over an
// opaque handle.
struct Mp3Source {
  void* handle = nullptr;
  // Bytes placed in buffer, 0 at the end of the data, -1 on a read error.
  long (*read)(void* handle, void* buffer, size_t size) = nullptr;
  // The new position (whence: 0 set, 1 current, 2 end), or -1 when the
  // position cannot be had. nullptr: the source cannot seek at all.
  long long (*seek)(void* handle, long long offset, int whence) = nullptr;
};

struct PcmFormat {
  long rate = 0;     // samples per second
  int channels = 0;  // 1 or 2
  int BytesPerFrame() const { return 2 * channels; }
  bool operator==(const PcmFormat&) const = default;
};

class Mp3Decoder {
 public:
  enum class Event {
    kFormat,       // format() changed; PCM after this is in the new format
    kPcm,          // pcm(), pcmBytes(): valid until the next call
    kEnd,          // the audio has ended after some PCM
    kUndecodable,  // no audio in it, or the data broke off in an error
  };

  explicit Mp3Decoder(const Mp3Source& source);
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // The next piece of the stream. After kEnd or kUndecodable every further
  // call gives the same event again. A kPcm always follows a kFormat.
  Event Next();

  const PcmFormat& format() const { return format_; }
  const unsigned char* pcm() const { return buffer_.data(); }
  size_t pcmBytes() const { return pcmBytes_; }
  // PCM bytes handed out so far, over all formats.
  uint64_t totalBytes() const { return totalBytes_; }

 private:
  Event Finish(Event e);

  mpg123_handle_struct* handle_ = nullptr;
  Mp3Source source_;
  std::vector<unsigned char> buffer_;
  size_t pcmBytes_ = 0;
  uint64_t totalBytes_ = 0;
  PcmFormat format_;
  bool haveFormat_ = false;
  int pending_ = 0;  // a code that came with bytes, acted on at the next call
  bool finished_ = false;
  Event final_ = Event::kEnd;
  int idleReads_ = 0;
};

// The receiving end of DecodeMp3. Returning false from either stops it.
class Mp3Sink {
 public:
  virtual ~Mp3Sink() = default;
  virtual bool Format(const PcmFormat& format) = 0;
  virtual bool Pcm(const unsigned char* data, size_t bytes, const PcmFormat& format) = 0;
};

enum class Mp3Result { kEnded, kUndecodable, kStopped };

// Decodes the whole source into the sink.
Mp3Result DecodeMp3(const Mp3Source& source, Mp3Sink& sink);

// A source over bytes in memory (not copied; they must outlive the source).
class MemorySource {
 public:
  MemorySource(const void* data, size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  Mp3Source source();

 private:
  static long Read(void* handle, void* buffer, size_t size);
  static long long Seek(void* handle, long long offset, int whence);
  const unsigned char* data_;
  size_t size_;
  uint64_t pos_ = 0;
};

}  // namespace core
