/*
 * Rebuilds a new file from an old one and a patch. Patch parses the header, opens one Inflater on
 * each of the three streams, and lets the control records steer: each adds diff bytes to old
 * bytes, copies extra bytes, and moves the position in the old file. Work goes in chunks of up to
 * 32 KiB, so the buffers do not grow with the file. Output is written as it is made, so a failure
 * can leave part of it in out.
 */
#include "orvo/internal/update/patch.h"

#include <algorithm>
#include <string>
#include <vector>

#include "orvo/internal/update/inflate.h"

namespace orvo::update {
namespace {

constexpr size_t kChunk = 32 * 1024;
constexpr int64_t kMaxOldPos = int64_t{1} << 40;

// Decodes as ReadUvarint does, but from a stream. Each byte gives seven bits, lowest first: 0xAC
// 0x02 is 44 + (2 << 7) = 300. The tenth byte starts at bit 63, so only its lowest bit fits.
base::Result<uint64_t> streamUvarint(Inflater& in) {
  uint64_t value = 0;
  for (int i = 0; i < 10; ++i) {
    base::Result<uint8_t> b = in.ReadByte();
    if (!b) return base::Fail(b.error());
    if (i == 9 && *b > 1) return base::Fail(ErrDamagedPatch());
    value |= uint64_t{static_cast<uint8_t>(*b & 0x7f)} << (7 * i);
    if ((*b & 0x80) == 0) return value;
  }
  return base::Fail(ErrDamagedPatch());
}

}  // namespace

std::optional<uint64_t> ReadUvarint(std::string_view bytes, size_t& pos) {
  uint64_t value = 0;
  for (int i = 0; i < 10 && pos + i < bytes.size(); ++i) {
    auto b = static_cast<uint8_t>(bytes[pos + i]);
    if (i == 9 && b > 1) return std::nullopt;
    value |= uint64_t{static_cast<uint8_t>(b & 0x7f)} << (7 * i);
    if ((b & 0x80) == 0) {
      // pos moves only on success.
      pos += i + 1;
      return value;
    }
  }
  return std::nullopt;
}

base::Result<void> LimitWriter::Write(std::string_view bytes) {
  if (static_cast<int64_t>(bytes.size()) > left_) return base::Fail(ErrTooLong());
  left_ -= static_cast<int64_t>(bytes.size());
  return out_.Write(bytes);
}

base::Result<void> Patch(Writer& out, int64_t newSize, const ReaderAt& old, int64_t oldSize,
                         const ReaderAt& patch, int64_t patchSize) {
  // Three varints of at most 10 bytes each fit in 30; a shorter patch gives a shorter head.
  std::string head(static_cast<size_t>(std::clamp<int64_t>(patchSize, 0, 30)), '\0');
  if (auto r = ReadFullAt(patch, head, 0); !r) return r;
  size_t pos = 0;
  std::optional<uint64_t> count = ReadUvarint(head, pos);
  std::optional<uint64_t> ctrl_len = count ? ReadUvarint(head, pos) : std::nullopt;
  std::optional<uint64_t> diff_len = ctrl_len ? ReadUvarint(head, pos) : std::nullopt;
  if (!diff_len || newSize < 0 || *count > static_cast<uint64_t>(newSize) + 1)
    return base::Fail(ErrDamagedPatch());
  auto h = static_cast<uint64_t>(pos);
  auto body = static_cast<uint64_t>(patchSize) - h;
  // Subtracting, rather than adding the two lengths, keeps huge values from wrapping past the
  // check.
  if (*ctrl_len > body || *diff_len > body - *ctrl_len) return base::Fail(ErrDamagedPatch());
  auto ctrl_at = static_cast<int64_t>(h);
  auto diff_at = ctrl_at + static_cast<int64_t>(*ctrl_len);
  auto extra_at = diff_at + static_cast<int64_t>(*diff_len);
  Inflater ctrl(patch, ctrl_at, static_cast<int64_t>(*ctrl_len));
  Inflater diff(patch, diff_at, static_cast<int64_t>(*diff_len));
  Inflater extra(patch, extra_at, patchSize - extra_at);

  std::vector<char> diff_buf(kChunk);
  std::vector<char> old_buf(kChunk);
  uint64_t remaining = static_cast<uint64_t>(newSize);
  int64_t old_pos = 0;
  for (uint64_t record = 0; record < *count; ++record) {
    base::Result<uint64_t> add = streamUvarint(ctrl);
    base::Result<uint64_t> copy = add ? streamUvarint(ctrl) : add;
    base::Result<uint64_t> seek_bits = copy ? streamUvarint(ctrl) : copy;
    if (!seek_bits) return base::Fail(ErrDamagedPatch());
    // Zigzag: the low bit carries the sign, so 20 becomes 10 and 19 becomes 9 ^ -1 = -10.
    auto seek = static_cast<int64_t>((*seek_bits >> 1) ^ -(*seek_bits & 1));
    if (*add > remaining || *copy > remaining - *add) return base::Fail(ErrDamagedPatch());

    for (uint64_t done = 0; done < *add;) {
      size_t chunk = static_cast<size_t>(std::min<uint64_t>(kChunk, *add - done));
      if (!diff.ReadFull({diff_buf.data(), chunk})) return base::Fail(ErrDamagedPatch());
      // Zeros stand in for bytes outside the old file, and only the overlap is read. With old_pos
      // -3, chunk 5 and oldSize 4, lo is 0 and hi is 2, so two bytes land at old_buf[3].
      std::fill_n(old_buf.begin(), chunk, '\0');
      int64_t lo = std::max<int64_t>(old_pos, 0);
      int64_t hi = std::min<int64_t>(old_pos + static_cast<int64_t>(chunk), oldSize);
      if (lo < hi) {
        std::span<char> inside(old_buf.data() + (lo - old_pos), static_cast<size_t>(hi - lo));
        if (auto r = ReadFullAt(old, inside, lo); !r) return r;
      }
      for (size_t i = 0; i < chunk; ++i) diff_buf[i] = static_cast<char>(diff_buf[i] + old_buf[i]);
      if (auto r = out.Write({diff_buf.data(), chunk}); !r) return r;
      old_pos += static_cast<int64_t>(chunk);
      done += chunk;
    }

    for (uint64_t done = 0; done < *copy;) {
      size_t chunk = static_cast<size_t>(std::min<uint64_t>(kChunk, *copy - done));
      base::Result<void> got = extra.ReadFull({diff_buf.data(), chunk});
      if (!got && base::Is(got.error(), ErrUnexpectedEOF())) return base::Fail(ErrDamagedPatch());
      if (!got) return got;
      if (auto r = out.Write({diff_buf.data(), chunk}); !r) return r;
      done += chunk;
    }

    remaining -= *add + *copy;
    // The seek starts where the add left off, since copying does not move old_pos. It can be any
    // 64-bit value, hence the overflow check before the range check.
    if (__builtin_add_overflow(old_pos, seek, &old_pos)) return base::Fail(ErrDamagedPatch());
    if (old_pos > kMaxOldPos || old_pos < -kMaxOldPos) return base::Fail(ErrDamagedPatch());
  }
  if (remaining != 0) return base::Fail(ErrDamagedPatch());
  return base::Ok();
}

}  // namespace orvo::update
