// BMP by hand: the OS/2 and Windows headers (12, 40, 52, 56, 108 and 124
// bytes), palette pictures of 1, 2, 4 and 8 bits, 16- and 32-bit pictures
// with or without channel masks, and 24-bit ones; rows bottom-up or, for a
// negative height, top-down. Run-length compressed files are refused. Every
// field is read at a checked offset, and the size is checked before the
// pixel buffer is made and again against the bytes present.

#include <bit>
#include <cstdlib>
#include <vector>

#include "orvo/ui/pictures/decode.h"

namespace orvo::ui::detail {
namespace {

constexpr uint32_t kBmpRGB = 0;
constexpr uint32_t kBmpBitfields = 3;
constexpr uint32_t kBmpAlphaBitfields = 6;
constexpr uint64_t kBmpFileHeader = 14;

// Little-endian fields; a field past the end reads as absent.
struct bmpBytes {
  std::string_view b;

  // Whether n bytes lie at the given offset. Testing the offset first keeps the subtraction from
  // going below zero, and subtracting rather than adding keeps a huge offset from wrapping.
  bool has(uint64_t at, uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
  // Goes through uint8_t because char may be signed: 0xff would otherwise widen to 0xffffffff.
  // This and the wider reads check nothing themselves; has must be asked first.
  uint32_t u8(uint64_t at) const { return static_cast<uint8_t>(b[at]); }
  uint32_t u16(uint64_t at) const { return u8(at) | u8(at + 1) << 8; }
  uint32_t u32(uint64_t at) const { return u16(at) | u16(at + 2) << 16; }
};

// One channel of a masked pixel, scaled to 8 bits.
struct bmpChannel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  // A mask of 0x07e0 gives shift 5, 6 bits and max 63. A zero mask leaves early, since shifting by
  // its 32 trailing zeros would be undefined, as would 1u << 32 for a full mask.
  explicit bmpChannel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    uint32_t bits = static_cast<uint32_t>(std::popcount(m >> shift));
    max = bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
  }
  // Scales with rounding: 16 in a 5-bit channel gives (16 * 255 + 15) / 31 = 132. Without a mask
  // the caller's value is returned, which also avoids dividing by a max of 0.
  uint8_t of(uint32_t px, uint8_t absent) const {
    if (mask == 0) return absent;
    uint64_t v = (px & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

base::Error bmpCorrupt(std::string_view why) {
  return base::Errorf("ui: corrupt BMP picture: {}", why);
}

}  // namespace

base::Result<scene::Picture> decodeBMP(std::string_view bytes) {
  bmpBytes f{bytes};
  if (!f.has(0, kBmpFileHeader + 4)) return base::Fail(bmpCorrupt("the header is cut short"));
  uint64_t dataAt = f.u32(10);
  uint64_t headerSize = f.u32(kBmpFileHeader);
  bool core = headerSize == 12;
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124) {
    return base::Fail(bmpCorrupt("unknown header size"));
  }
  // This covers the fixed offsets read below: the last field ends at byte 26 for a 12-byte header
  // and at byte 50 for the longer ones.
  if (!f.has(kBmpFileHeader, headerSize)) return base::Fail(bmpCorrupt("the header is cut short"));
  int64_t width = 0, height = 0;
  uint32_t bpp = 0, compression = kBmpRGB, colours = 0;
  if (core) {
    width = f.u16(18);
    height = f.u16(20);
    bpp = f.u16(24);
  } else {
    // The cast to int32_t keeps the sign, so 0xfffffffe reads as -2. The int64_t variable then
    // lets a height of -2^31 be negated without overflow.
    width = static_cast<int32_t>(f.u32(18));
    height = static_cast<int32_t>(f.u32(22));
    bpp = f.u16(28);
    compression = f.u32(30);
    colours = f.u32(46);
  }
  bool topDown = height < 0;
  // A negative width becomes 0, which checkPictureSize refuses.
  uint64_t w = width < 0 ? 0 : static_cast<uint64_t>(width);
  uint64_t h = static_cast<uint64_t>(std::llabs(height));
  if (base::Result<void> ok = checkPictureSize("BMP", w, h); !ok) return base::Fail(ok.error());

  // Channel masks: in the header from 52 bytes on, after a 40-byte header
  // when the compression says so, else the defaults of the bit depth.
  uint64_t masksAt = kBmpFileHeader + 40;
  uint64_t afterHeader = kBmpFileHeader + headerSize;
  uint32_t masks[4] = {0, 0, 0, 0};
  bool masked = compression == kBmpBitfields || compression == kBmpAlphaBitfields;
  if (compression != kBmpRGB && !masked)
    return base::Fail(base::Errorf("ui: BMP compression {} is not supported", compression));
  if (masked) {
    if (bpp != 16 && bpp != 32) return base::Fail(bmpCorrupt("channel masks need 16 or 32 bits"));
    int n = compression == kBmpAlphaBitfields || headerSize >= 56 ? 4 : 3;
    if (!f.has(masksAt, 4 * static_cast<uint64_t>(n)))
      return base::Fail(bmpCorrupt("the channel masks are cut short"));
    for (int i = 0; i < n; ++i) masks[i] = f.u32(masksAt + 4 * static_cast<uint64_t>(i));
    if (headerSize == 40) afterHeader += 4 * static_cast<uint64_t>(n);
  } else if (bpp == 16) {
    masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
  } else if (bpp == 32) {
    // The alpha mask stays 0, so a plain 32-bit picture comes out opaque whatever its fourth byte
    // holds.
    masks[0] = 0xff0000, masks[1] = 0xff00, masks[2] = 0xff;
  }
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return base::Fail(base::Errorf("ui: BMP pictures of {} bits a pixel are not supported", bpp));

  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    // A count of 0, or one above what the bit depth can index, means the full table, so at most
    // 256 entries are read.
    uint64_t entries = colours == 0 || colours > (1u << bpp) ? 1u << bpp : colours;
    uint64_t entryBytes = core ? 3 : 4;
    if (!f.has(afterHeader, entries * entryBytes))
      return base::Fail(bmpCorrupt("the palette is cut short"));
    for (uint64_t i = 0; i < entries; ++i) {
      uint64_t at = afterHeader + i * entryBytes;
      // Entries are stored blue, green, red; red is packed into the low byte so that the pixel
      // loop can shift the colours out in RGB order.
      palette.push_back(f.u8(at + 2) | f.u8(at + 1) << 8 | f.u8(at) << 16);
    }
  }

  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, 12
  // bytes.
  uint64_t stride = (bpp * w + 31) / 32 * 4;
  // One check covers the pixel loop's reads, padding of the last row included. It comes before the
  // resize because a 1-bit picture grows 32 times in memory.
  if (!f.has(dataAt, stride * h)) return base::Fail(bmpCorrupt("the pixels are cut short"));
  bmpChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  scene::Picture picture{.W = static_cast<int>(w),
                         .H = static_cast<int>(h),
                         .Stride = static_cast<int>(4 * w),
                         .Model = scene::PixelModel::kNRGBA};
  picture.Pix.resize(4 * w * h);
  for (uint64_t y = 0; y < h; ++y) {
    uint64_t row = dataAt + (topDown ? y : h - 1 - y) * stride;
    uint8_t* out = picture.Pix.data() + y * 4 * w;
    for (uint64_t x = 0; x < w; ++x, out += 4) {
      out[3] = 255;
      if (bpp <= 8) {
        uint64_t bit = x * bpp;
        // The leftmost pixel sits in the highest bits: with 1 bit a pixel and byte 0x40, x = 1
        // shifts by 6 and gives index 1.
        uint32_t index = (f.u8(row + bit / 8) >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past a short palette gives opaque black.
        uint32_t c = index < palette.size() ? palette[index] : 0;
        out[0] = static_cast<uint8_t>(c), out[1] = static_cast<uint8_t>(c >> 8),
        out[2] = static_cast<uint8_t>(c >> 16);
        continue;
      }
      if (bpp == 24) {
        uint64_t at = row + 3 * x;
        out[0] = static_cast<uint8_t>(f.u8(at + 2)), out[1] = static_cast<uint8_t>(f.u8(at + 1)),
        out[2] = static_cast<uint8_t>(f.u8(at));
        continue;
      }
      uint32_t px = bpp == 16 ? f.u16(row + 2 * x) : f.u32(row + 4 * x);
      out[0] = red.of(px, 0), out[1] = green.of(px, 0), out[2] = blue.of(px, 0);
      out[3] = alpha.of(px, 255);
    }
  }
  return picture;
}

}  // namespace orvo::ui::detail
