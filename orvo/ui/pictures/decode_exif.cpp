// The camera orientation of a JPEG: the Orientation entry of the first EXIF
// block. Every offset read from the file is checked in 64-bit arithmetic
// against the bytes actually present, so a malformed block yields 0 (the
// picture kept as stored), never a read past the end.

#include "orvo/ui/pictures/decode.h"

namespace orvo::ui {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTiffShort = 3;
constexpr uint64_t kTiffEntryBytes = 12;

uint8_t exifByte(std::string_view b, uint64_t at) { return static_cast<uint8_t>(b[at]); }

// Multi-byte values in the block's own byte order; the caller has checked
// that the bytes are there.
struct tiffReader {
  std::string_view t;
  bool bigEndian = false;

  uint16_t u16(uint64_t at) const {
    uint16_t a = exifByte(t, at), b = exifByte(t, at + 1);
    return bigEndian ? static_cast<uint16_t>(a << 8 | b) : static_cast<uint16_t>(b << 8 | a);
  }
  uint32_t u32(uint64_t at) const {
    uint32_t hi = u16(at), lo = u16(at + 2);
    return bigEndian ? hi << 16 | lo : lo << 16 | hi;
  }
};

}  // namespace

int tiffOrientation(std::string_view tiff) {
  tiffReader r{tiff};
  if (tiff.substr(0, 2) == "MM") {
    r.bigEndian = true;
  } else if (tiff.substr(0, 2) != "II") {
    return 0;
  }
  uint64_t size = tiff.size();
  if (size < 8) return 0;
  uint64_t dir = r.u32(4);
  if (dir < 8 || dir + 2 > size) return 0;
  uint64_t count = r.u16(dir);
  uint64_t entry = dir + 2;
  for (uint64_t i = 0; i < count && entry + kTiffEntryBytes <= size;
       ++i, entry += kTiffEntryBytes) {
    if (r.u16(entry) != kOrientationTag || r.u16(entry + 2) != kTiffShort) continue;
    uint16_t code = r.u16(entry + 8);
    return code >= 1 && code <= 8 ? code : 0;
  }
  return 0;
}

int exifOrientation(std::string_view bytes) {
  uint64_t size = bytes.size();
  if (size < 4 || exifByte(bytes, 0) != 0xff || exifByte(bytes, 1) != 0xd8) return 0;
  uint64_t pos = 2;
  while (pos + 4 <= size) {
    uint8_t marker = exifByte(bytes, pos + 1);
    uint64_t length = uint64_t{exifByte(bytes, pos + 2)} << 8 | exifByte(bytes, pos + 3);
    if (exifByte(bytes, pos) != 0xff || marker == 0xda || length < 2 || pos + 2 + length > size)
      return 0;
    std::string_view payload = bytes.substr(pos + 4, length - 2);
    if (marker == 0xe1 && payload.size() > 14 &&
        payload.substr(0, 6) == std::string_view("Exif\0\0", 6))
      return tiffOrientation(payload.substr(6));
    pos += 2 + length;
  }
  return 0;
}

}  // namespace orvo::ui
