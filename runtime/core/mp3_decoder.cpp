#include "core/mp3_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

// The reader callbacks below use off_t; libmpg123's names without a suffix
// take a long offset, so the two must agree (no _FILE_OFFSET_BITS=64 on a
// 32-bit target).
static_assert(sizeof(off_t) == sizeof(long), "off_t must match libmpg123's long-offset API");

namespace core {
namespace {

// mpg123_read calls that give no bytes and no news, in a row, before the
// stream counts as stuck.
constexpr int kMaxIdleReads = 64;
// Bytes searched for the next frame after a damaged one (the library's own
// default is 1024).
constexpr long kResyncLimit = 64 * 1024;

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

mpg123_ssize_t ReadThunk(void* handle, void* buffer, size_t size) {
  auto* src = static_cast<Mp3Source*>(handle);
  return src->read(src->handle, buffer, size);
}

off_t SeekThunk(void* handle, off_t offset, int whence) {
  auto* src = static_cast<Mp3Source*>(handle);
  if (!src->seek) return -1;
  long long pos = src->seek(src->handle, offset, whence);
  // A position past what off_t holds is as good as no position.
  if (pos < 0 || pos > static_cast<long long>(std::numeric_limits<off_t>::max())) return -1;
  return static_cast<off_t>(pos);
}

}  // namespace

Mp3Decoder::Mp3Decoder(const Mp3Source& source) : source_(source) {
  InitLibrary();
  int err = MPG123_OK;
  handle_ = mpg123_new(nullptr, &err);
  if (!handle_) {
    Finish(Event::kUndecodable);
    return;
  }
  // ID3v2 tags are skipped unparsed (a big embedded picture costs nothing),
  // and the library prints nothing.
  mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
  // A burst of damaged bytes inside a track is skipped rather than ending it.
  mpg123_param(handle_, MPG123_RESYNC_LIMIT, kResyncLimit, 0);
  // Signed 16-bit only, at every rate the library knows, mono or stereo.
  mpg123_format_none(handle_);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

  if (!source_.read ||
      mpg123_replace_reader_handle(handle_, ReadThunk, SeekThunk, nullptr) != MPG123_OK ||
      mpg123_open_handle(handle_, &source_) != MPG123_OK) {
    Finish(Event::kUndecodable);
    return;
  }
  // Small pieces (about 90 ms of 44.1 kHz stereo): mpg123_read keeps what
  // does not fit for the next call.
  buffer_.resize(16384);
}

Mp3Decoder::~Mp3Decoder() {
  if (handle_) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
}

Mp3Decoder::Event Mp3Decoder::Finish(Event e) {
  finished_ = true;
  final_ = e;
  pcmBytes_ = 0;
  return e;
}

Mp3Decoder::Event Mp3Decoder::Next() {
  pcmBytes_ = 0;
  if (finished_) return final_;

  for (;;) {
    int code = pending_;
    pending_ = 0;
    size_t done = 0;
    if (code == 0) code = mpg123_read(handle_, buffer_.data(), buffer_.size(), &done);

    // Bytes that came with a message are the old format's: hand them out
    // first and act on the message at the next call.
    if (done > 0 && code != MPG123_OK) pending_ = code;
    if (done > 0) {
      if (!haveFormat_) return Finish(Event::kUndecodable);  // cannot happen: no format yet
      // Whole sample frames only.
      done -= done % format_.BytesPerFrame();
      if (done == 0) continue;
      pcmBytes_ = done;
      totalBytes_ += done;
      idleReads_ = 0;
      return Event::kPcm;
    }

    switch (code) {
      case MPG123_NEW_FORMAT: {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK ||
            encoding != MPG123_ENC_SIGNED_16 || (channels != 1 && channels != 2) || rate <= 0)
          return Finish(Event::kUndecodable);
        format_ = {rate, channels};
        haveFormat_ = true;
        idleReads_ = 0;
        return Event::kFormat;
      }
      case MPG123_OK:
        if (++idleReads_ > kMaxIdleReads) return Finish(Event::kUndecodable);
        continue;
      case MPG123_DONE:
        return Finish(totalBytes_ > 0 ? Event::kEnd : Event::kUndecodable);
      default:  // MPG123_ERR and every other error: the rest cannot be decoded
        return Finish(Event::kUndecodable);
    }
  }
}

Mp3Result DecodeMp3(const Mp3Source& source, Mp3Sink& sink) {
  Mp3Decoder decoder(source);
  for (;;) {
    switch (decoder.Next()) {
      case Mp3Decoder::Event::kFormat:
        if (!sink.Format(decoder.format())) return Mp3Result::kStopped;
        break;
      case Mp3Decoder::Event::kPcm:
        if (!sink.Pcm(decoder.pcm(), decoder.pcmBytes(), decoder.format())) return Mp3Result::kStopped;
        break;
      case Mp3Decoder::Event::kEnd:
        return Mp3Result::kEnded;
      case Mp3Decoder::Event::kUndecodable:
        return Mp3Result::kUndecodable;
    }
  }
}

Mp3Source MemorySource::source() {
  Mp3Source s;
  s.handle = this;
  s.read = &MemorySource::Read;
  s.seek = &MemorySource::Seek;
  return s;
}

long MemorySource::Read(void* handle, void* buffer, size_t size) {
  auto* m = static_cast<MemorySource*>(handle);
  size_t n = m->pos_ < m->size_ ? std::min<size_t>(size, m->size_ - m->pos_) : 0;
  n = std::min<size_t>(n, 1 << 30);
  if (n) std::memcpy(buffer, m->data_ + m->pos_, n);
  m->pos_ += n;
  return static_cast<long>(n);
}

long long MemorySource::Seek(void* handle, long long offset, int whence) {
  auto* m = static_cast<MemorySource*>(handle);
  long long base = whence == 0 ? 0 : whence == 1 ? static_cast<long long>(m->pos_)
                 : whence == 2 ? static_cast<long long>(m->size_) : -1;
  if (base < 0) return -1;
  long long pos = base + offset;
  if (pos < 0) return -1;
  m->pos_ = static_cast<uint64_t>(pos);  // past the end reads as the end, as with a file
  return pos;
}

}  // namespace core
