/*
 * Turns a RIFF WAVE stream into float samples. OpenWav walks the chunks, lets readFormat validate
 * the format, and on reaching the sample data builds a WavDecoder that knows where the samples
 * start and how many frames there are. The decoder then reads raw bytes through br_, which is
 * either the caller's reader or a private buffer over it, and converts them one sample at a time.
 * Its frame position and that reader must move together, which is why SetPosition updates both.
 */
#include "orvo/audio/wav.h"

#include <cstring>
#include <limits>
#include <optional>

namespace orvo::audio {
namespace {

BASE_DEFINE_ERROR(ErrInvalidWav, "audio: invalid WAV")
BASE_DEFINE_ERROR(ErrWavEncoding, "audio: WAV of an encoding other than PCM or float")
BASE_DEFINE_ERROR(ErrSeekRange, "audio: seek out of range")

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  // Widening before the shift matters for the top byte, which would otherwise be shifted into the
  // sign bit of an int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Decodes sample data starting at byte start_. A negative length_ means the frame count is unknown
// and reading goes on until the stream ends.
class WavDecoder final : public Decoder {
 public:
  WavDecoder(ReadSeeker& r, int rate, int channels, int bits, bool isFloat, int64_t start,
             int64_t length)
      : r_(r),
        rate_(rate),
        channels_(channels),
        bits_(bits),
        float_(isFloat),
        start_(start),
        length_(length) {
    setUpReader();
  }

  int Channels() override { return channels_; }
  int64_t Len() override { return length_; }
  int SampleRate() override { return rate_; }

  ReadResult Read(std::span<float> dst) override {
    int64_t frames = static_cast<int64_t>(dst.size()) / channels_;
    if (length_ >= 0 && length_ - pos_ < frames) frames = length_ - pos_;
    if (frames <= 0) return {0, ErrEndOfInput()};
    size_t frameSize = static_cast<size_t>(channels_) * bits_ / 8;
    size_t want = static_cast<size_t>(frames) * frameSize;
    // Sized by the request and never by the length the file claims.
    if (buf_.size() < want) buf_.resize(want);
    ReadResult got = ReadFull(*br_, std::span(buf_.data(), want));
    // A frame cut off by the end of the stream is dropped: 6 bytes of 4-byte frames give one
    // frame.
    size_t whole = got.n / frameSize;
    if (whole == 0) {
      // Data shorter than the header promised counts as a normal end; other failures are passed
      // on.
      bool shortRead = base::Is(got.err, ErrUnexpectedEnd()) || base::Is(got.err, ErrEndOfInput());
      return {0, got.err && !shortRead ? got.err : ErrEndOfInput()};
    }
    size_t samples = whole * channels_;
    const uint8_t* p = buf_.data();
    for (size_t i = 0; i < samples; i++) dst[i] = convert(p + i * (bits_ / 8));
    pos_ += static_cast<int64_t>(whole);
    return {samples, {}};
  }

  base::Error SetPosition(int64_t frame) override {
    int64_t frameSize = static_cast<int64_t>(channels_) * bits_ / 8;
    // Without a length only the offset's own range bounds the frame.
    const bool addressable = frame <= (std::numeric_limits<int64_t>::max() - start_) / frameSize;
    // A frame equal to the length is allowed; the next Read then reports the end.
    if (frame < 0 || (length_ >= 0 && frame > length_) || !addressable) return ErrSeekRange();
    // Seeks the underlying reader to an absolute offset, which is correct however far a buffer had
    // read ahead of it. If it fails, pos_ and the buffer stay as they were.
    if (auto at = r_.Seek(start_ + frame * frameSize, Whence::Start); !at) return at.error();
    setUpReader();
    pos_ = frame;
    return {};
  }

 private:
  // An in-memory or already well-buffered reader is read directly; any other
  // gets a buffer of its own, made afresh so no bytes of an old position stay.
  void setUpReader() {
    if (r_.BufferedBytes() >= BufferedReader::kSize) {
      br_ = &r_;
      return;
    }
    buffered_.emplace(r_);
    br_ = &*buffered_;
  }

  float convert(const uint8_t* p) const {
    if (float_) {
      if (bits_ == 32) {
        uint32_t u = le32(p);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
      }
      uint64_t u = static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32;
      double d;
      std::memcpy(&d, &u, 8);
      return static_cast<float>(d);
    }
    switch (bits_) {
      case 8:
        // 8-bit samples are unsigned with silence at 128, unlike the wider ones.
        return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
      case 16:
        return static_cast<float>(static_cast<int16_t>(le16(p))) / 32768.0f;
      case 24: {
        int32_t v = static_cast<int32_t>(p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16);
        // Extends the sign of the 24-bit value: 00 00 80 reads as 8388608, and subtracting
        // 16777216 gives -8388608, which scales to -1.0.
        if (p[2] & 0x80) v -= 1 << 24;
        return static_cast<float>(v) / 8388608.0f;
      }
      default:
        return static_cast<float>(static_cast<int32_t>(le32(p))) / 2147483648.0f;
    }
  }

  ReadSeeker& r_;
  // Points either at r_ or into this object's own buffered_, so a copied decoder would read
  // through the original's buffer.
  ReadSeeker* br_ = nullptr;
  std::optional<BufferedReader> buffered_;
  int rate_;
  int channels_;
  int bits_;
  bool float_;
  int64_t start_;
  int64_t length_;
  int64_t pos_ = 0;
  std::vector<uint8_t> buf_;
};

struct Format {
  int rate = 0;
  int channels = 0;
  int bits = 0;
  bool isFloat = false;
};

base::Result<Format> readFormat(ReadSeeker& r, uint32_t size) {
  // The fields used below need 16 bytes; the upper bound limits what a size taken from the file
  // can allocate.
  if (size < 16 || size > 65536) return base::Fail(ErrInvalidWav());
  std::vector<uint8_t> chunk(size);
  ReadResult got = ReadFull(r, chunk);
  if (got.err) return base::Fail(ErrInvalidWav());
  unsigned tag = le16(&chunk[0]);
  // The extensible form keeps the actual encoding in the first two bytes of its sub-format, at
  // offset 24.
  if (tag == 0xFFFE && size >= 40) tag = le16(&chunk[24]);
  Format f;
  f.channels = le16(&chunk[2]);
  f.rate = static_cast<int>(le32(&chunk[4]));
  f.bits = le16(&chunk[14]);
  bool pcm = tag == 1 && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  f.isFloat = tag == 3 && (f.bits == 32 || f.bits == 64);
  if (!pcm && !f.isFloat) return base::Fail(ErrWavEncoding());
  // A rate read as negative is as unusable as none.
  if (f.channels == 0 || f.rate <= 0) return base::Fail(ErrInvalidWav());
  return f;
}

}  // namespace

base::Result<std::unique_ptr<Decoder>> OpenWav(ReadSeeker& r) {
  // Chunk offsets are counted from the current position, so the WAV need not begin at the start of
  // the stream.
  base::Result<int64_t> origin = r.Seek(0, Whence::Current);
  if (!origin) return base::Fail(origin.error());
  uint8_t header[12];
  if (ReadFull(r, header).err) return base::Fail(ErrInvalidWav());
  int64_t at = *origin + 12;
  std::optional<Format> format;
  for (;;) {
    uint8_t chunk[8];
    if (ReadFull(r, chunk).err) return base::Fail(ErrInvalidWav());
    uint32_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format) return base::Fail(ErrInvalidWav());
      // Cannot be zero: readFormat has refused zero channels and any sample width below 8 bits.
      int64_t frameSize = static_cast<int64_t>(format->channels) * format->bits / 8;
      // Sizes of 0 and all ones stand for an unknown length. Otherwise a partial last frame is not
      // counted.
      int64_t length = size == 0 || size == 0xFFFFFFFFu ? -1 : size / frameSize;
      return std::unique_ptr<Decoder>(std::make_unique<WavDecoder>(
          r, format->rate, format->channels, format->bits, format->isFloat, at + 8, length));
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      base::Result<Format> f = readFormat(r, size);
      if (!f) return base::Fail(f.error());
      format = *f;
    }
    // Chunks are padded to an even length. One of 3 bytes at offset 36 is followed by the next at
    // 36 + 8 + 3 + 1 = 48.
    at += 8 + static_cast<int64_t>(size) + size % 2;
    // The seek is absolute, so it does not matter whether the chunk's body was read. If it lands
    // past the end, the next header read fails.
    if (!r.Seek(at, Whence::Start)) return base::Fail(ErrInvalidWav());
  }
}

}  // namespace orvo::audio
