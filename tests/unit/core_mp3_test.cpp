// The MP3 decoder over the generated fixture files (tests/fixtures/make-fixtures.sh
// into $GENERATED_FIXTURES) and over bytes in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/mp3_decoder.h"

namespace {

using core::Mp3Decoder;
using core::Mp3Result;
using core::PcmFormat;

// Runs the MP3 decoder over whole files and bytes in memory and judges the PCM it hands out.
// Decode() wraps the bytes in a MemorySource and passes it to DecodeMp3 with a RecordingSink,
// which starts a new Segment at each announced format and appends the samples that follow. The
// tests then compare result, format, frame count and tone frequency. The last ones give the
// decoder their own source or step through its events directly. Fixtures are looked up in the
// directory named by GENERATED_FIXTURES; without it the path is empty and loading fails the test.
std::string FixturePath(const char* name) {
  const char* dir = std::getenv("GENERATED_FIXTURES");
  if (!dir || !*dir) return {};
  return std::string(dir) + "/" + name;
}

// The fixture's bytes; fails the test when it is missing.
std::vector<char> LoadFixture(const char* name) {
  std::string path = FixturePath(name);
  // EXPECT is used because ASSERT needs a function returning void. After a failure the function
  // goes on and returns an empty vector, which callers must be able to take.
  EXPECT_FALSE(path.empty()) << "GENERATED_FIXTURES is not set: run tests/fixtures/make-fixtures.sh DIR "
                                "and export GENERATED_FIXTURES=DIR";
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  return {std::istreambuf_iterator<char>(in), {}};
}

// One run of PCM in a single format.
struct Segment {
  PcmFormat format;
  std::vector<int16_t> samples;
  // Samples are interleaved, so 88200 stereo samples are 44100 frames.
  long Frames() const { return static_cast<long>(samples.size()) / format.channels; }
};

// Records what the decoder hands out, and checks the order of events.
class RecordingSink : public core::Mp3Sink {
 public:
  std::vector<Segment> segments;
  // With this default the sink accepts everything; a test lowers it to make Pcm() return false.
  size_t stopAfterBytes = SIZE_MAX;
  size_t bytes = 0;

  bool Format(const PcmFormat& f) override {
    EXPECT_TRUE(f.channels == 1 || f.channels == 2);
    EXPECT_GE(f.rate, 8000);
    EXPECT_LE(f.rate, 48000);
    segments.push_back({f, {}});
    return true;
  }
  bool Pcm(const unsigned char* data, size_t n, const PcmFormat& f) override {
    EXPECT_FALSE(segments.empty()) << "PCM before any format";
    // The EXPECT above does not leave the function, and back() on an empty vector would be
    // undefined.
    if (segments.empty()) return false;
    EXPECT_EQ(segments.back().format, f);
    EXPECT_EQ(n % f.BytesPerFrame(), 0u);
    auto& s = segments.back().samples;
    size_t old = s.size();
    // n counts bytes and a sample takes two, so 4608 bytes add 2304 samples.
    s.resize(old + n / 2);
    std::memcpy(s.data() + old, data, n);
    bytes += n;
    // The chunk that reaches the limit has already been recorded; false then asks the decoder to
    // stop.
    return bytes < stopAfterBytes;
  }
  long TotalFrames() const {
    long t = 0;
    for (auto& s : segments) t += s.Frames();
    return t;
  }
};

Mp3Result Decode(const std::vector<char>& data, RecordingSink& sink, bool seekable = true) {
  core::MemorySource mem(data.data(), data.size());
  core::Mp3Source src = mem.source();
  // Without a seek callback, the decoder can get past a tag only by reading through it.
  if (!seekable) src.seek = nullptr;
  return core::DecodeMp3(src, sink);
}

// Encoder delay and padding may add up to a couple of frames where no
// LAME tag tells the decoder to cut them.
void ExpectFramesNear(long frames, double seconds, long rate) {
  double expected = seconds * rate;
  // The slack is 5 percent plus two frames of 1152 samples: for 1 second at 22050 Hz, 1102.5 +
  // 2304, or about 3406 either way.
  EXPECT_NEAR(frames, expected, 0.05 * expected + 2 * 1152) << "at " << rate << " Hz";
}

// Sign changes per second on channel 0 between the first and the last loud
// sample (encoder padding is silence): twice the tone's frequency.
double CrossingsPerSecond(const Segment& s) {
  int crossings = 0, prev = 0;
  long first = -1, last = -1;
  for (long f = 0; f < s.Frames(); ++f) {
    int v = s.samples[f * s.format.channels];
    // Quiet samples are skipped without touching prev, so small noise around zero adds no
    // crossings, and a real change of sign is still seen across the gap.
    if (std::abs(v) < 200) continue;
    if (first < 0) first = f;
    last = f;
    int sign = v > 0 ? 1 : -1;
    if (prev && sign != prev) ++crossings;
    prev = sign;
  }
  // With no loud sample, or just one, there is no time span to divide by.
  if (last <= first) return 0;
  // A 440 Hz tone changes sign twice per period, so the result should be near 880. A wrong byte
  // order or channel layout would upset this number even when the frame count is right.
  return crossings / (static_cast<double>(last - first) / s.format.rate);
}

// The name as it is on disk (UTF-8), whatever the execution character set.
const char* const kChineseName = reinterpret_cast<const char*>(u8"测试.mp3");

struct GoodCase {
  const char* file;
  long rate;
  int channels;
  double seconds;
  double toneHz;
};

class GoodFixture : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodFixture, DecodesWholeTrackInItsFormat) {
  const GoodCase& c = GetParam();
  auto data = LoadFixture(c.file);
  ASSERT_FALSE(data.empty());
  RecordingSink sink;
  EXPECT_EQ(Decode(data, sink), Mp3Result::kEnded);
  // A format announced a second time would open another segment, so this also checks that it is
  // reported once.
  ASSERT_EQ(sink.segments.size(), 1u);
  EXPECT_EQ(sink.segments[0].format, (PcmFormat{c.rate, c.channels}));
  ExpectFramesNear(sink.TotalFrames(), c.seconds, c.rate);
  // Real audio, in the right byte order and channel layout.
  EXPECT_NEAR(CrossingsPerSecond(sink.segments[0]), 2 * c.toneHz, 0.1 * 2 * c.toneHz);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GoodFixture,
    testing::Values(GoodCase{"tone440-stereo-44k.mp3", 44100, 2, 2.0, 440},
                    GoodCase{"tone880-mono-22k.mp3", 22050, 1, 1.0, 880},
                    GoodCase{"tone-mono-8k.mp3", 8000, 1, 1.0, 440},
                    GoodCase{"tone-stereo-48k.mp3", 48000, 2, 1.0, 660},
                    GoodCase{"vbr-stereo-44k.mp3", 44100, 2, 2.0, 440},
                    GoodCase{"notag-stereo-44k.mp3", 44100, 2, 1.0, 440},
                    GoodCase{"id3-apic.mp3", 22050, 1, 1.0, 880},
                    GoodCase{"id3-extended.mp3", 22050, 1, 1.0, 880},
                    GoodCase{kChineseName, 22050, 1, 1.0, 880}));

TEST(Mp3Decoder, ReportsRateChangeMidStream) {
  auto data = LoadFixture("rate-change.mp3");
  RecordingSink sink;
  EXPECT_EQ(Decode(data, sink), Mp3Result::kEnded);
  ASSERT_EQ(sink.segments.size(), 2u);
  EXPECT_EQ(sink.segments[0].format, (PcmFormat{44100, 2}));
  EXPECT_EQ(sink.segments[1].format, (PcmFormat{22050, 1}));
  ExpectFramesNear(sink.segments[0].Frames(), 1.0, 44100);
  ExpectFramesNear(sink.segments[1].Frames(), 1.0, 22050);
  // Twice 440 Hz and, below, twice 880 Hz, each with a tenth of tolerance as in the fixture test
  // above.
  EXPECT_NEAR(CrossingsPerSecond(sink.segments[0]), 880, 88);
  EXPECT_NEAR(CrossingsPerSecond(sink.segments[1]), 1760, 176);
}

TEST(Mp3Decoder, BrokenFilesEndWithoutAudio) {
  for (const char* file : {"empty.mp3", "random.mp3", "picture.mp3", "wave.mp3"}) {
    SCOPED_TRACE(file);
    auto data = LoadFixture(file);
    RecordingSink sink;
    // kUndecodable stands for a source that gave no audio at all; the truncated file below gives
    // some and so ends with kEnded.
    EXPECT_EQ(Decode(data, sink), Mp3Result::kUndecodable);
    EXPECT_EQ(sink.TotalFrames(), 0);
  }
}

TEST(Mp3Decoder, TruncatedFilePlaysWhatIsThere) {
  auto data = LoadFixture("truncated.mp3");
  ASSERT_EQ(data.size(), 3000u);
  RecordingSink sink;
  EXPECT_EQ(Decode(data, sink), Mp3Result::kEnded);
  EXPECT_GT(sink.TotalFrames(), 0);
  EXPECT_LT(sink.TotalFrames(), 44100 / 2);
}

TEST(Mp3Decoder, CutInsideTheTagOrStreamNeverHangs) {
  auto whole = LoadFixture("id3-apic.mp3");
  // Each cut has to lie inside the file, since begin() + cut past the end is undefined and size()
  // - 5000 would wrap for a short one.
  ASSERT_GT(whole.size(), 205000u);
  for (size_t cut : {size_t{3}, size_t{10}, size_t{11}, size_t{500}, size_t{100000}, size_t{204000},
                     whole.size() - 5000, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    std::vector<char> part(whole.begin(), whole.begin() + cut);
    RecordingSink sink;
    Mp3Result r = Decode(part, sink);
    if (cut < 204800)  // the picture alone: no audio
      EXPECT_EQ(r, Mp3Result::kUndecodable);
    else
      EXPECT_EQ(r, Mp3Result::kEnded);
  }
}

// Junk before the first frame, and a burst of it inside the stream: the
// audio around it is still decoded.
TEST(Mp3Decoder, DecodesAroundDamagedBytes) {
  auto audio = LoadFixture("tone880-mono-22k.mp3");
  ASSERT_GT(audio.size(), 6000u);
  std::vector<char> junk(4000);
  // A fixed seed makes the junk the same on each run; the unsigned arithmetic wraps by definition.
  unsigned seed = 1;
  for (char& c : junk) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);

  std::vector<char> leading(4000, 0);
  leading.insert(leading.end(), audio.begin(), audio.end());
  RecordingSink a;
  EXPECT_EQ(Decode(leading, a), Mp3Result::kEnded);
  ExpectFramesNear(a.TotalFrames(), 1.0, 22050);

  // The junk goes in at byte 3000 without regard to frame borders, so it may split a frame.
  std::vector<char> burst(audio.begin(), audio.begin() + 3000);
  burst.insert(burst.end(), junk.begin(), junk.end());
  burst.insert(burst.end(), audio.begin() + 3000, audio.end());
  RecordingSink b;
  EXPECT_EQ(Decode(burst, b), Mp3Result::kEnded);
  ASSERT_FALSE(b.segments.empty());
  // Random bytes can happen to look like a frame header, so the number of segments is left open
  // and only the last one must have the right format.
  EXPECT_EQ(b.segments.back().format, (PcmFormat{22050, 1}));
  // At least 15435 of about 22050 frames must survive, which allows for the audio lost around the
  // burst.
  EXPECT_GT(b.TotalFrames(), 22050 * 7 / 10);
}

TEST(Mp3Decoder, SkipsTagWithoutSeeking) {
  auto data = LoadFixture("id3-apic.mp3");
  RecordingSink sink;
  EXPECT_EQ(Decode(data, sink, /*seekable=*/false), Mp3Result::kEnded);
  ExpectFramesNear(sink.TotalFrames(), 1.0, 22050);
}

TEST(Mp3Decoder, SinkCanStopIt) {
  auto data = LoadFixture("tone440-stereo-44k.mp3");
  RecordingSink sink;
  // One byte is below the size of a single frame of PCM, so the first chunk with data already
  // makes the sink refuse more.
  sink.stopAfterBytes = 1;
  EXPECT_EQ(Decode(data, sink), Mp3Result::kStopped);
  EXPECT_LT(sink.TotalFrames(), 44100 / 4);
}

// A source whose reads fail after some bytes, as a file deleted or on a
// lost network share does.
TEST(Mp3Decoder, ReadErrorEndsTheTrack) {
  auto data = LoadFixture("tone440-stereo-44k.mp3");
  ASSERT_GT(data.size(), 8000u);
  struct Failing {
    const std::vector<char>* data;
    size_t pos = 0;
  } state{&data};
  core::Mp3Source src;
  src.handle = &state;
  src.read = [](void* h, void* buf, size_t n) -> long {
    auto* s = static_cast<Failing*>(h);
    if (s->pos >= 8000) return -1;
    // Shortens the last good read: after 4096 bytes, a request for 4096 more gets 3904, and the
    // next read returns -1.
    n = std::min(n, 8000 - s->pos);
    std::memcpy(buf, s->data->data() + s->pos, n);
    s->pos += n;
    return static_cast<long>(n);
  };
  RecordingSink sink;
  Mp3Result r = core::DecodeMp3(src, sink);
  // Whether the error counts as an end or as undecodable is left open; kStopped is ruled out
  // because the sink did not ask to stop.
  EXPECT_NE(r, Mp3Result::kStopped);
  EXPECT_LT(sink.TotalFrames(), 44100);
}

TEST(Mp3Decoder, EveryCallAfterTheEndGivesTheEnd) {
  auto data = LoadFixture("truncated.mp3");
  core::MemorySource mem(data.data(), data.size());
  Mp3Decoder d(mem.source());
  Mp3Decoder::Event e;
  // The limit on calls turns a decoder that keeps producing events into a failure instead of a
  // hang.
  int calls = 0;
  while ((e = d.Next()) == Mp3Decoder::Event::kFormat || e == Mp3Decoder::Event::kPcm) ASSERT_LT(++calls, 10000);
  EXPECT_EQ(e, Mp3Decoder::Event::kEnd);
  EXPECT_EQ(d.Next(), Mp3Decoder::Event::kEnd);
  // At the end no chunk is on offer, while the running total keeps its value.
  EXPECT_EQ(d.pcmBytes(), 0u);
  EXPECT_GT(d.totalBytes(), 0u);
}

TEST(Mp3Decoder, SourceWithoutReaderIsUndecodable) {
  // A default-made source has no read callback; the constructor accepts it and the first Next()
  // reports the problem.
  core::Mp3Source none;
  Mp3Decoder d(none);
  EXPECT_EQ(d.Next(), Mp3Decoder::Event::kUndecodable);
}

}  // namespace
