/*
 * Builds small WAV files byte by byte and checks what the decoder makes of them. The helpers stack
 * up: put16 and put32 write little-endian numbers, fmtChunk and floats32 build bodies, chunk adds
 * headers and padding, and riff wraps the result. One table-driven test covers formats and
 * malformed files; the others cover seeking and untrue or absent data sizes.
 */
#include "orvo/audio/wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "orvo/audio/sound.h"

namespace orvo::audio {
namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// The size is passed apart from the data so that a test can declare a wrong one. Padding follows
// the real data length.
void chunk(Bytes& b, const char* id, const Bytes& data, uint32_t size) {
  b.insert(b.end(), id, id + 4);
  put32(b, size);
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2 == 1) b.push_back(0);
}
void chunk(Bytes& b, const char* id, const Bytes& data) {
  chunk(b, id, data, static_cast<uint32_t>(data.size()));
}
Bytes fmtChunk(unsigned tag, unsigned channels, uint32_t rate, unsigned bits, unsigned subTag = 0) {
  Bytes f;
  put16(f, tag);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * channels * bits / 8);
  put16(f, channels * bits / 8);
  put16(f, bits);
  // These fields add 24 bytes to the basic 16, reaching the 40 that the decoder requires, and
  // place subTag at offset 24.
  if (tag == 0xFFFE) {
    put16(f, 22);
    put16(f, bits);
    put32(f, 3);
    put16(f, subTag);
    for (int i = 0; i < 14; i++) f.push_back(0);
  }
  return f;
}
Bytes riff(const Bytes& chunks) {
  Bytes b = {'R', 'I', 'F', 'F'};
  // The RIFF size also counts the four bytes of the WAVE tag.
  put32(b, static_cast<uint32_t>(chunks.size() + 4));
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}
Bytes floats32(std::initializer_list<float> v) {
  Bytes b;
  for (float f : v) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    put32(b, u);
  }
  return b;
}

// One file and its expected outcome. The fields after err matter only when err is empty.
struct WavCase {
  std::string name;
  Bytes file;
  std::string err;  // expected error text, empty for success
  int channels = 0;
  int64_t length = 0;          // the decoder's Len
  std::vector<float> samples;  // everything read
};

std::vector<WavCase> wavCases() {
  std::vector<WavCase> cases;
  auto add = [&](std::string name, Bytes chunks, std::string err, int channels = 0,
                 int64_t length = 0, std::vector<float> samples = {}) {
    cases.push_back(
        {std::move(name), riff(chunks), std::move(err), channels, length, std::move(samples)});
  };
  Bytes b;
  // The sample data cannot be interpreted before a format is known, so this order is refused
  // although both chunks are present.
  chunk(b, "data", {0, 0});
  chunk(b, "fmt ", fmtChunk(1, 1, 8000, 16));
  add("DataBeforeFormat", b, "audio: invalid WAV");

  b.clear();
  chunk(b, "fmt ", fmtChunk(1, 1, 8000, 16));
  // Little-endian 0x8000, 0x7FFF and 0x4000 become -32768, 32767 and 16384, each divided by 32768.
  // The declared size gives a length of -1.
  chunk(b, "data", {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40}, 0xFFFFFFFF);
  add("AllBitsSizeReadsToTheEnd", b, "", 1, -1, {-1.0f, 32767.0f / 32768.0f, 0.5f});

  b.clear();
  chunk(b, "fmt ", fmtChunk(0xFFFE, 1, 8000, 16, 1));
  // 0xC000 is -16384 as a signed value, so -0.5.
  chunk(b, "data", {0x00, 0xC0});
  add("ExtensiblePcm", b, "", 1, 1, {-0.5f});

  b.clear();
  chunk(b, "fmt ", fmtChunk(0xFFFE, 2, 8000, 32, 3));
  // The value -2.0 shows that float samples are not clamped to the range of -1 to 1.
  chunk(b, "data", floats32({0.25f, -2.0f}));
  add("ExtensibleFloat", b, "", 2, 1, {0.25f, -2.0f});

  b.clear();
  chunk(b, "fmt ", fmtChunk(1, 1, 8000, 8));
  // Three bytes plus a pad byte; a decoder that ignored the padding would look for the data header
  // one byte too early.
  chunk(b, "LIST", {'a', 'b', 'c'});
  chunk(b, "data", {128, 0, 255});
  add("OddChunkPadByteAnd8Bit", b, "", 1, 3, {0.0f, -1.0f, 127.0f / 128.0f});

  b.clear();
  chunk(b, "fmt ", fmtChunk(1, 2, 8000, 16));
  // The header promises 8 bytes, two stereo frames, but only 6 follow. Len reports 2 while reading
  // yields one frame, without the lone left sample.
  chunk(b, "data", {0x00, 0x80, 0x00, 0x40, 0x00, 0x20}, 8);
  add("CutInsideAFrame", b, "", 2, 2, {-1.0f, 0.5f});

  b.clear();
  chunk(b, "fmt ", fmtChunk(1, 1, 8000, 24));
  // The third byte carries the sign: 0x800000 is the lowest 24-bit value and 0x7FFFFF the highest.
  chunk(b, "data", {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F});
  add("Pcm24SignFromThirdByte", b, "", 1, 2, {-1.0f, 8388607.0f / 8388608.0f});

  b.clear();
  chunk(b, "fmt ", fmtChunk(1, 1, 8000, 32));
  Bytes d32;
  put32(d32, 0x80000000u);
  chunk(b, "data", d32);
  add("Pcm32", b, "", 1, 1, {-1.0f});

  b.clear();
  chunk(b, "fmt ", fmtChunk(3, 1, 8000, 64));
  Bytes d64;
  double v = 0.1;
  uint64_t u;
  std::memcpy(&u, &v, 8);
  // The low half goes first, so the eight bytes form one little-endian double.
  put32(d64, static_cast<uint32_t>(u));
  put32(d64, static_cast<uint32_t>(u >> 32));
  chunk(b, "data", d64);
  add("Float64RoundedToFloat", b, "", 1, 1, {0.1f});

  b.clear();
  chunk(b, "fmt ", fmtChunk(1, 1, 8000, 12));
  chunk(b, "data", {0, 0});
  add("Pcm12Refused", b, "audio: WAV of an encoding other than PCM or float");

  b.clear();
  chunk(b, "fmt ", fmtChunk(3, 1, 8000, 24));
  chunk(b, "data", {0, 0, 0});
  add("Float24Refused", b, "audio: WAV of an encoding other than PCM or float");

  b.clear();
  // The encoding itself is accepted here; the missing channels are what make the file invalid.
  chunk(b, "fmt ", fmtChunk(1, 0, 8000, 16));
  chunk(b, "data", {0, 0});
  add("NoChannels", b, "audio: invalid WAV");

  b.clear();
  // 12 bytes are fewer than the 16 needed to hold the bit depth.
  chunk(b, "fmt ", Bytes(12, 0));
  add("ShortFormatChunk", b, "audio: invalid WAV");

  b.clear();
  chunk(b, "fmt ", fmtChunk(1, 1, 8000, 16));
  add("NoDataChunk", b, "audio: invalid WAV");

  b.clear();
  chunk(b, "fmt ", fmtChunk(1, 1, 8000, 16));
  // Nothing follows the header, yet it claims almost 2 GiB. MemReader accepts the seek past its
  // end, and the next chunk header cannot be read.
  chunk(b, "junk", {}, 0x7FFFFFF0);
  add("ChunkPastTheEnd", b, "audio: invalid WAV");
  return cases;
}

TEST(Wav, EdgeCases) {
  for (const WavCase& c : wavCases()) {
    SCOPED_TRACE(c.name);
    MemReader r(c.file);
    // Goes through NewDecoder instead of OpenWav, so choosing the format is tested too; its name
    // is expected even when opening fails.
    Opened o = NewDecoder(r);
    if (!c.err.empty()) {
      ASSERT_TRUE(o.err);
      EXPECT_EQ(o.err.Message(), c.err);
      EXPECT_EQ(o.format, "wav");
      continue;
    }
    ASSERT_FALSE(o.err) << o.err.Message();
    EXPECT_EQ(o.decoder->Channels(), c.channels);
    EXPECT_EQ(o.decoder->Len(), c.length);
    EXPECT_EQ(o.decoder->SampleRate(), 8000);
    std::vector<float> all;
    base::Error end;
    // Stops at the first error and caps the number of reads, so a decoder that never ends fails
    // the check below.
    for (int i = 0; i < 100 && !end; i++) {
      float buf[5];
      // Rounds the request to whole frames: 5 samples for mono, 4 for stereo.
      ReadResult got = o.decoder->Read(std::span(buf, 5 - 5 % c.channels));
      all.insert(all.end(), buf, buf + got.n);
      end = got.err;
    }
    EXPECT_TRUE(base::Is(end, ErrEndOfInput())) << end.Message();
    EXPECT_EQ(all, c.samples);
  }
}

// A reader with no buffer of its own, so the decoder reads through its own.
class PlainReader final : public ReadSeeker {
 public:
  explicit PlainReader(const Bytes& b) : mem_(b) {}
  ReadResult Read(std::span<uint8_t> dst) override {
    // At most 3 bytes per call, so larger requests must be put together from several short reads.
    return mem_.Read(dst.subspan(0, std::min<size_t>(dst.size(), 3)));
  }
  base::Result<int64_t> Seek(int64_t offset, Whence whence) override {
    return mem_.Seek(offset, whence);
  }

 private:
  MemReader mem_;
};

TEST(Wav, SetPositionRereadsAfterBufferedBytes) {
  Bytes b;
  chunk(b, "fmt ", fmtChunk(1, 1, 8000, 8));
  chunk(b, "data", {128, 192, 64, 0});
  Bytes file = riff(b);
  PlainReader r(file);
  base::Result<std::unique_ptr<Decoder>> d = OpenWav(r);
  ASSERT_TRUE(d);
  float out[4];
  // The decoder's buffer has now taken in three bytes, leaving 192 and 64 unread in it.
  ASSERT_EQ((*d)->Read(std::span(out, 1)).n, 1u);
  // Had those bytes survived the seek, the next sample would be 192, or 0.5, instead of 64, or
  // -0.5.
  EXPECT_FALSE((*d)->SetPosition(2));
  ReadResult got = (*d)->Read(out);
  // Four samples were asked for, but only frames 2 and 3 remain.
  ASSERT_EQ(got.n, 2u);
  EXPECT_EQ(out[0], -0.5f);
  EXPECT_EQ(out[1], -1.0f);
  EXPECT_EQ((*d)->SetPosition(5).Message(), "audio: seek out of range");
  EXPECT_EQ((*d)->SetPosition(-1).Message(), "audio: seek out of range");
  // The position just after the last frame is valid, though there is nothing to read from it.
  EXPECT_FALSE((*d)->SetPosition(4));
  EXPECT_TRUE(base::Is((*d)->Read(out).err, ErrEndOfInput()));
}

// A header may claim four gigabytes of data in a file of a few bytes.
TEST(Wav, ADataSizeClaimBeyondTheFileCostsOnlyWhatIsThere) {
  Bytes b;
  chunk(b, "fmt ", fmtChunk(1, 1, 8000, 8));
  // One below the all-ones marker, so this counts as a real length of 4294967294 one-byte frames.
  chunk(b, "data", {128, 192, 64, 0}, 0xFFFFFFFEu);
  base::Result<Sound> s = DecodeSound(riff(b));
  ASSERT_TRUE(s) << s.error().Message();
  EXPECT_EQ(s->Frames(), 4);
  // The capacity shows that storage followed the samples found and was not reserved from the
  // claimed length.
  EXPECT_LE(s->SharedSamples()->capacity(), 16u);
}

// A stream that does not tell its length still cannot be sent past the
// offsets a reader can address.
TEST(Wav, SetPositionWithoutALengthStaysAddressable) {
  Bytes b;
  chunk(b, "fmt ", fmtChunk(1, 2, 8000, 16));
  // A declared size of 0 makes the length unknown, so the frame count cannot bound the seek.
  chunk(b, "data", {0, 0, 0, 0, 0, 0, 0, 0}, 0);
  Bytes file = riff(b);
  MemReader r(file);
  base::Result<std::unique_ptr<Decoder>> d = OpenWav(r);
  ASSERT_TRUE(d);
  ASSERT_EQ((*d)->Len(), -1);
  // The samples start at byte 44 and a frame takes 4 bytes. The second value still fits when
  // multiplied by 4, and only adding the 44 pushes it over.
  for (int64_t frame : {int64_t{1} << 62, std::numeric_limits<int64_t>::max() / 4,
                        std::numeric_limits<int64_t>::max()}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ((*d)->SetPosition(frame).Message(), "audio: seek out of range");
  }
  EXPECT_FALSE((*d)->SetPosition(1));
  float out[2];
  // Two frames are stored, so one stereo frame is left after position 1. The refused seeks have
  // not disturbed the decoder.
  ReadResult got = (*d)->Read(out);
  EXPECT_EQ(got.n, 2u);
}

}  // namespace
}  // namespace orvo::audio
