/*
 * Inflates a raw DEFLATE stream held in one section of a larger source, pulling compressed bytes
 * through a 32 KiB buffer as output is wanted. Read drives zlib; ReadFull loops over it, and
 * ReadByte serves single bytes from a small block that an earlier Read filled. Read drains that
 * block first, so the three calls can be mixed without losing or reordering bytes. Deflate goes
 * the other way, in one step.
 */
#include "orvo/internal/update/inflate.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <string>

namespace orvo::update {
namespace {
constexpr size_t kInputChunk = 32 * 1024;
}  // namespace

struct Inflater::State {
  const ReaderAt* source;
  int64_t next;  // next offset to read from source
  int64_t end;
  z_stream z{};
  std::array<char, kInputChunk> input;
  bool ended = false;
  base::Error err;
  // Bytes inflated ahead for ReadByte.
  std::array<char, 512> ahead;
  size_t ahead_pos = 0;
  size_t ahead_len = 0;
};

Inflater::Inflater(const ReaderAt& source, int64_t offset, int64_t length)
    : state_(std::make_unique<State>()) {
  state_->source = &source;
  state_->next = offset;
  state_->end = offset + length;
  // Negative window bits mean raw DEFLATE with no header or checksum; Deflate has to use the same
  // value.
  if (inflateInit2(&state_->z, -MAX_WBITS) != Z_OK) base::Fatal("update: zlib cannot start");
}

Inflater::~Inflater() { inflateEnd(&state_->z); }

base::Result<size_t> Inflater::Read(std::span<char> buffer) {
  State& s = *state_;
  if (s.ahead_pos < s.ahead_len) {
    size_t n = std::min(buffer.size(), s.ahead_len - s.ahead_pos);
    std::memcpy(buffer.data(), s.ahead.data() + s.ahead_pos, n);
    s.ahead_pos += n;
    return n;
  }
  // Errors stick: bytes inflated before a failure are handed out first, and the next call reports
  // it here.
  if (s.err) return base::Fail(s.err);
  if (s.ended || buffer.empty()) return size_t{0};
  s.z.next_out = reinterpret_cast<Bytef*>(buffer.data());
  s.z.avail_out = static_cast<uInt>(std::min<size_t>(buffer.size(), 1u << 30));
  while (s.z.avail_out > 0) {
    if (s.z.avail_in == 0) {
      if (s.next >= s.end) {
        s.err = ErrUnexpectedEOF();
        break;
      }
      size_t want = static_cast<size_t>(std::min<int64_t>(kInputChunk, s.end - s.next));
      base::Result<size_t> n = s.source->ReadAt({s.input.data(), want}, s.next);
      if (!n) {
        s.err = n.error();
        break;
      }
      if (*n == 0) {
        s.err = ErrUnexpectedEOF();
        break;
      }
      s.next += static_cast<int64_t>(*n);
      s.z.next_in = reinterpret_cast<Bytef*>(s.input.data());
      s.z.avail_in = static_cast<uInt>(*n);
    }
    int status = inflate(&s.z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      s.ended = true;
      break;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) {
      s.err = ErrCorruptDeflate();
      break;
    }
    // Z_BUF_ERROR means no progress was possible. With the input used up, the loop just fetches
    // more; with input and output room both at hand, it counts as damage.
    if (status == Z_BUF_ERROR && s.z.avail_in > 0) {
      s.err = ErrCorruptDeflate();
      break;
    }
  }
  size_t produced = buffer.size() - s.z.avail_out;
  if (produced > 0) return produced;
  if (s.err) return base::Fail(s.err);
  return size_t{0};
}

base::Result<void> Inflater::ReadFull(std::span<char> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    base::Result<size_t> n = Read(buffer.subspan(done));
    if (!n) return base::Fail(n.error());
    if (*n == 0) return base::Fail(ErrUnexpectedEOF());
    done += *n;
  }
  return base::Ok();
}

base::Result<uint8_t> Inflater::ReadByte() {
  State& s = *state_;
  if (s.ahead_pos == s.ahead_len) {
    // Read fills the block from its start, so both indexes return to 0; if it fails, the block
    // stays empty.
    s.ahead_pos = s.ahead_len = 0;
    base::Result<size_t> n = Read(s.ahead);
    if (!n) return base::Fail(n.error());
    if (*n == 0) return base::Fail(ErrUnexpectedEOF());
    s.ahead_len = *n;
  }
  return static_cast<uint8_t>(s.ahead[s.ahead_pos++]);
}

std::string Deflate(std::string_view bytes) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    base::Fatal("update: zlib cannot start");
  }
  // deflateBound gives the worst-case size, so one Z_FINISH call can complete the stream; the
  // resize then cuts the string to what was written.
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace orvo::update
