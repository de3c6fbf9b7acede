/*
 * Tests the decoders through DecodePicture, and the size check and the two orientation readers
 * directly. Small pictures are encoded by the test support code or built byte by byte here, then
 * decoded and compared with the pixels the format can keep. Other cases patch single header fields
 * or cut files short and expect an error or, for orientation, a 0. The patches rely on fixed byte
 * offsets, so a change to an encoder's layout can make a case test something else than its name
 * says.
 */
#include "orvo/ui/pictures/decode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "orvo/ui/pictures/picture_files_test_support.h"

namespace orvo::ui {
namespace {

using testing::rgbaPixels;

// 3 x 2 straight pixels: opaque colours, a half-transparent one and a fully
// transparent one (straight colour kept by every lossless format but GIF).
rgbaPixels sample() {
  // The fifth and sixth pixels carry the alpha cases: their alpha bytes are at indices 19 and 23,
  // which keptBy changes.
  return {255, 0,   0,  255, 0,  255, 0,   255, 0, 0, 255, 255,
          10,  200, 30, 255, 60, 70,  250, 128, 0, 0, 0,   0};
}

// Pairs an encoder with what its format preserves, so that one loop can test several formats
// against keptBy.
struct formatCase {
  const char* name;
  std::string (*encode)(int, int, const rgbaPixels&);
  bool alpha;  // keeps partial alpha
};

// JPEG is left out because it is lossy and gets a tolerance test of its own. The order matters:
// the GIF screen test takes its entry by index 1.
const formatCase kLossless[] = {
    {"PNG", testing::encodeTestPNG, true},
    {"GIF", testing::encodeTestGIF, false},
    {"WebP", testing::encodeTestWebP, true},
    {"BMP", testing::encodeTestBMP, false},
};

// What a format without partial alpha keeps of sample(): GIF keeps full
// transparency only, BMP (24-bit) no alpha at all.
rgbaPixels keptBy(const formatCase& f) {
  // Byte 19 goes from 128 to 255 for both formats without partial alpha. Byte 23 stays 0 for GIF,
  // whose transparent pixel must decode to all zeros, and becomes 255 for BMP, which leaves that
  // pixel opaque black.
  rgbaPixels want = sample();
  if (f.alpha) return want;
  want[19] = 255;
  if (std::string(f.name) == "BMP") want[23] = 255;
  return want;
}

TEST(DecodePicture, LosslessFormatsGiveTheirStraightPixels) {
  for (const formatCase& f : kLossless) {
    base::Result<scene::Picture> pic = DecodePicture(f.encode(3, 2, sample()));
    ASSERT_TRUE(pic) << f.name << ": " << pic.error().Message();
    EXPECT_EQ(pic->W, 3) << f.name;
    EXPECT_EQ(pic->H, 2) << f.name;
    // Four bytes for each of 3 pixels, with no padding carried over from the file's rows.
    EXPECT_EQ(pic->Stride, 12) << f.name;
    EXPECT_EQ(pic->Model, scene::PixelModel::kNRGBA) << f.name;
    EXPECT_EQ(pic->Pix, keptBy(f)) << f.name;
  }
}

TEST(DecodePicture, GIFWithoutAScreenSizeTakesTheFramesOwnSize) {
  std::string gif = testing::encodeTestGIF(3, 2, sample());
  // Bytes 6 to 9 are the logical screen's width and height, two bytes each, right after the
  // six-byte signature. With both at 0, readFrame takes the frame's own size.
  gif.replace(6, 4, std::string(4, '\0'));
  // The frame's left offset, 32768: it must not widen the picture.
  size_t frame = gif.find(std::string(",\0\0\0\0", 5));
  // The search looks for the comma that opens an image descriptor, followed by zero left and top
  // offsets. Stopping here keeps the next line from writing at a bad index.
  ASSERT_NE(frame, std::string::npos);
  // The left offset is little-endian in the two bytes after the comma, so 0x80 in the second makes
  // 0x8000.
  gif[frame + 2] = '\x80';
  base::Result<scene::Picture> pic = DecodePicture(gif);
  ASSERT_TRUE(pic) << pic.error().Message();
  EXPECT_EQ(pic->W, 3);
  EXPECT_EQ(pic->H, 2);
  EXPECT_EQ(pic->Pix, keptBy(kLossless[1]));
}

TEST(DecodePicture, JPEGComesBackWithinAFewSteps) {
  rgbaPixels pix = testing::blockPicture(24, 16);
  base::Result<scene::Picture> pic = DecodePicture(testing::encodeTestJPEG(24, 16, pix));
  ASSERT_TRUE(pic) << pic.error().Message();
  ASSERT_EQ(pic->W, 24);
  ASSERT_EQ(pic->H, 16);
  // The loop below indexes both buffers by the expected size, so a difference has to end the test
  // here.
  ASSERT_EQ(pic->Pix.size(), pix.size());
  for (size_t i = 0; i < pix.size(); ++i) ASSERT_NEAR(pic->Pix[i], pix[i], 4) << i;
}

// BMP variants the hand-written reader covers, each a 2 x 2 picture whose
// pixels are red, green / blue, white (half-transparent white where the
// format has alpha).
std::string bmpFile(uint32_t headerSize, int32_t height, uint16_t bpp, uint32_t compression,
                    const std::vector<uint32_t>& masks, const std::vector<uint32_t>& palette,
                    const std::string& rows) {
  // Appends the low n bytes of v, lowest first: put(s, 0x0102, 2) adds 02 01.
  auto put = [](std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
  };
  std::string header;
  put(header, headerSize, 4);
  put(header, 2, 4);
  // The cast keeps the two's complement bits: -2 is written as fe ff ff ff, which decodeBMP reads
  // back as a top-down picture of 2 rows.
  put(header, static_cast<uint32_t>(height), 4);
  put(header, 1, 2);
  put(header, bpp, 2);
  put(header, compression, 4);
  header.append(4 * 3, '\0');  // the image's size and both resolutions, unset
  put(header, static_cast<uint32_t>(palette.size()), 4);
  put(header, 0, 4);
  std::string extra;
  for (uint32_t m : masks) put(extra, m, 4);
  // Longer headers contain the masks at offset 40 and are zero-filled to their full size. After a
  // 40-byte header the masks stay in extra and follow it; the clear keeps them from being written
  // twice.
  if (headerSize > 40) {
    header += extra;
    header.resize(headerSize, '\0');
    extra.clear();
  }
  for (uint32_t c : palette) put(extra, c, 4);
  std::string s = "BM";
  // The pixels start after the 14-byte file header, the picture header and whatever follows it: 14
  // + 40 + 16 = 70 for the 8-bit case with four palette entries.
  uint32_t dataAt = static_cast<uint32_t>(14 + header.size() + extra.size());
  put(s, dataAt + static_cast<uint32_t>(rows.size()), 4);
  put(s, 0, 4);
  put(s, dataAt, 4);
  return s + header + extra + rows;
}

TEST(DecodePicture, BMPVariants) {
  const rgbaPixels opaque = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  rgbaPixels halfWhite = opaque;
  // Index 15 is the alpha byte of the fourth pixel, the white one.
  halfWhite[15] = 128;
  // Rows of 4-byte multiples; bottom-up unless the height is negative.
  std::string bgra32 = std::string("\x00\x00\xff\xff\x00\xff\x00\xff", 8) +
                       std::string("\xff\x00\x00\xff\xff\xff\xff\xff", 8);
  // Each row is 2 pixels of 4 bytes, so swapping the 8-byte halves turns top-down order into
  // bottom-up.
  std::string bgra32Bottom = bgra32.substr(8) + bgra32.substr(0, 8);
  std::string halfAlpha = bgra32;
  // Set in the top-down bytes, where the white pixel comes last, before the rows are swapped; in
  // bottom-up order byte 15 belongs to the green pixel.
  halfAlpha[15] = static_cast<char>(128);
  std::string halfAlphaBottom = halfAlpha.substr(8) + halfAlpha.substr(0, 8);
  // 5-6-5: red f800, green 07e0, blue 001f, white ffff.
  std::string rgb565 = std::string("\x00\xf8\xe0\x07", 4) + std::string("\x1f\x00\xff\xff", 4);
  std::string rgb565Bottom = rgb565.substr(4) + rgb565.substr(0, 4);
  // Palette indices 0 1 / 2 3 in 8 and 1... bits; the 1-bit case uses two
  // colours, red and white.
  std::string pal8 = std::string("\x00\x01\x00\x00\x02\x03\x00\x00", 8);
  // Each row holds two index bytes and two of padding, which makes the 4 bytes decodeBMP computes
  // as its stride.
  std::string pal8Bottom = pal8.substr(4) + pal8.substr(0, 4);
  // Written as 0xRRGGBB; put stores them lowest byte first, which gives the blue, green, red, zero
  // order of a palette entry.
  std::vector<uint32_t> palette = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
  std::string pal1 = std::string("\x40\x00\x00\x00\x80\x00\x00\x00", 8);  // 01 / 10, top-down
  // Byte 0x40 starts with bits 01, red then white; 0x80 starts with 10, white then red.
  rgbaPixels twoColour = {255, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255};
  struct tc {
    const char* name;
    std::string file;
    rgbaPixels want;
  } cases[] = {
      {"32-bit plain", bmpFile(40, 2, 32, 0, {}, {}, bgra32Bottom), opaque},
      {"32-bit top-down", bmpFile(40, -2, 32, 0, {}, {}, bgra32), opaque},
      {"32-bit masks with alpha (V5)",
       bmpFile(124, 2, 32, 3, {0xff0000, 0xff00, 0xff, 0xff000000}, {}, halfAlphaBottom),
       halfWhite},
      {"32-bit alpha masks after a 40-byte header",
       bmpFile(40, 2, 32, 6, {0xff0000, 0xff00, 0xff, 0xff000000}, {}, halfAlphaBottom), halfWhite},
      {"16-bit 5-6-5", bmpFile(40, 2, 16, 3, {0xf800, 0x07e0, 0x001f}, {}, rgb565Bottom), opaque},
      {"8-bit palette", bmpFile(40, 2, 8, 0, {}, palette, pal8Bottom), opaque},
      {"1-bit palette", bmpFile(40, -2, 1, 0, {}, {0xff0000, 0xffffff}, pal1), twoColour},
  };
  for (const tc& c : cases) {
    base::Result<scene::Picture> pic = DecodePicture(c.file);
    ASSERT_TRUE(pic) << c.name << ": " << pic.error().Message();
    EXPECT_EQ(pic->Pix, c.want) << c.name;
  }
}

// Each format's file spoilt in a way its decoder must notice.
TEST(DecodePicture, CorruptFilesAreErrors) {
  rgbaPixels pix = testing::blockPicture(16, 16);
  std::string png = testing::encodeTestPNG(16, 16, pix);
  std::string jpeg = testing::encodeTestJPEG(16, 16, pix);
  std::string gif = testing::encodeTestGIF(16, 16, pix);
  std::string webp = testing::encodeTestWebP(16, 16, pix);
  std::string bmp = testing::encodeTestBMP(16, 16, pix);
  std::string pngBadData = png;
  // XOR with a nonzero value is certain to change the byte, whatever the encoder wrote there.
  pngBadData[pngBadData.size() / 2] ^= 0x55;
  std::string jpegNoFrame = jpeg.substr(0, 20);
  std::string webpBadData = webp;
  // The first 20 bytes stay: the 12-byte RIFF header and the first chunk's tag and size. The file
  // is therefore still recognised as WebP, and the fault is met by its decoder.
  for (size_t i = 20; i < webpBadData.size(); ++i) webpBadData[i] = static_cast<char>(0xff);
  struct tc {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"PNG cut short", png.substr(0, png.size() / 2)},
      {"PNG with a spoilt byte", pngBadData},
      {"JPEG without a frame", jpegNoFrame},
      {"JPEG signature and junk", std::string("\xff\xd8\xff\x01junk junk junk", 17)},
      {"GIF cut in its header", gif.substr(0, 9)},
      {"GIF cut in its pixels", gif.substr(0, gif.size() - 8)},
      {"WebP with junk data", webpBadData},
      {"WebP cut short", webp.substr(0, 16)},
      {"BMP cut in its pixels", bmp.substr(0, bmp.size() - 10)},
      {"BMP with an unknown header", bmp.substr(0, 14) + std::string(40, '\x07')},
      {"no known format", "hello"},
      {"nothing", ""},
  };
  for (const tc& c : cases) {
    base::Result<scene::Picture> pic = DecodePicture(c.bytes);
    EXPECT_FALSE(pic) << c.name;
    // The message is read only from a failed result, so an unexpected success is reported once and
    // the loop goes on.
    if (!pic) {
      EXPECT_FALSE(pic.error().Message().empty()) << c.name;
    }
  }
  // The table accepts any error; this pins the exact one for bytes that match no signature.
  EXPECT_TRUE(base::Is(DecodePicture("hello").error(), ErrUnknownImageFormat()));
}

// Overwrites four bytes in place, highest first, as PNG stores its numbers: 50000 becomes 00 00 c3
// 50. The string must already reach at + 4.
void setU32BE(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// Headers declaring 50,000 x 50,000 pixels (2.5 billion, 10 GB of RGBA) in
// files of a few hundred bytes.
std::string hugePNG() {
  std::string png = testing::encodeTestPNG(1, 1, {1, 2, 3, 4});
  // The IHDR chunk: length at 8, type at 12, width 16, height 20, CRC 29.
  setU32BE(png, 16, 50000);
  setU32BE(png, 20, 50000);
  // The CRC covers the chunk's type and its 13 data bytes, 17 from offset 12. It is computed after
  // both sides are patched, so that the declared size is the fault left to find.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  setU32BE(png, 29, static_cast<uint32_t>(crc));
  return png;
}

std::string hugeJPEG() {
  std::string jpeg = testing::encodeTestJPEG(8, 8, testing::blockPicture(8, 8));
  // The frame header's marker, length and precision take 2 + 2 + 1 bytes, which puts the height at
  // 5 and the width at 7, each two bytes with the high one first.
  size_t sof = jpeg.find("\xff\xc0");
  for (size_t at : {sof + 5, sof + 7}) {
    jpeg[at] = static_cast<char>(50000 >> 8);
    jpeg[at + 1] = static_cast<char>(50000 & 0xff);
  }
  return jpeg;
}

std::string hugeGIF() {
  // Screen and frame both 50,000 x 50,000, no colour table.
  std::string s = "GIF89a";
  // 50 c3 is 50000 in little-endian. The missing colour table would be an error too, but readFrame
  // checks the sizes before it looks for one.
  s += std::string("\x50\xc3\x50\xc3\x00\x00\x00", 7);
  s += std::string(",\x00\x00\x00\x00\x50\xc3\x50\xc3\x00\x02\x02\x4c\x01\x00;", 16);
  return s;
}

std::string hugeWebP() {
  // An extended header (VP8X) declaring an animated 50,000 x 50,000 canvas.
  std::string chunk = "VP8X";
  chunk += std::string("\x0a\x00\x00\x00", 4);
  chunk += std::string("\x02\x00\x00\x00", 4);
  // The canvas fields hold the side less one in three little-endian bytes, so 49999 is written as
  // 4f c3 00.
  uint32_t side = 50000 - 1;
  for (int i = 0; i < 2; ++i) {
    for (int b = 0; b < 3; ++b) chunk += static_cast<char>(side >> (8 * b));
  }
  chunk += "ANIM";
  chunk += std::string("\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00", 10);
  std::string s = "RIFF";
  // The RIFF size counts the WEBP tag and the chunks but not the first 8 bytes: 4 + 32 = 36 here,
  // in a file of 44 bytes.
  uint32_t size = static_cast<uint32_t>(4 + chunk.size());
  for (int b = 0; b < 4; ++b) s += static_cast<char>(size >> (8 * b));
  return s + "WEBP" + chunk;
}

std::string hugeBMP() {
  std::string bmp = testing::encodeTestBMP(1, 1, {1, 2, 3, 255});
  // These are the offsets where decodeBMP reads a 32-bit width and height. The pixels for that
  // size are absent, yet the size error comes first because decodeBMP checks it before the data.
  for (size_t at : {18u, 22u}) {
    for (int b = 0; b < 4; ++b) bmp[at + b] = static_cast<char>(50000u >> (8 * b));
  }
  return bmp;
}

TEST(DecodePicture, HugeHeadersAreRefusedBeforeAnyPixelBuffer) {
  struct tc {
    const char* name;
    std::string bytes;
  } cases[] = {{"PNG", hugePNG()},
               {"JPEG", hugeJPEG()},
               {"GIF", hugeGIF()},
               {"WebP", hugeWebP()},
               {"BMP", hugeBMP()}};
  for (const tc& c : cases) {
    // Keeps the inputs tiny, so that the refusal must come from the declared size and not from the
    // amount of data.
    ASSERT_LT(c.bytes.size(), 1000u) << c.name;
    base::Result<scene::Picture> pic = DecodePicture(c.bytes);
    ASSERT_FALSE(pic) << c.name;
    EXPECT_TRUE(base::Is(pic.error(), ErrPictureTooLarge()))
        << c.name << ": " << pic.error().Message();
    EXPECT_NE(pic.error().Message().find("50000x50000"), std::string::npos)
        << pic.error().Message();
  }
}

TEST(CheckPictureSize, BoundsAndOverflow) {
  EXPECT_TRUE(detail::checkPictureSize("BMP", 16384, 16384));  // exactly 2^28
  // One row more than the limit allows: 2^28 + 16384 pixels.
  EXPECT_FALSE(detail::checkPictureSize("BMP", 16384, 16385));
  EXPECT_FALSE(detail::checkPictureSize("BMP", 0, 10));
  // A product that wraps 64 bits to a small number is still refused.
  EXPECT_TRUE(
      base::Is(detail::checkPictureSize("BMP", uint64_t{1} << 32, uint64_t{1} << 32).error(),
               ErrPictureTooLarge()));
}

// APP1 segments in a minimal JPEG stream: only the markers matter here.
std::string withSegments(const std::vector<std::pair<uint8_t, std::string>>& segments) {
  // Builds the start marker, the given segments in order and a scan marker, at which
  // exifOrientation stops.
  std::string s("\xff\xd8", 2);
  for (const auto& [marker, payload] : segments) {
    s += '\xff';
    s += static_cast<char>(marker);
    // A segment's length counts its own two bytes but not the marker, so the payload "JFIF" gets
    // 6.
    size_t length = payload.size() + 2;
    s += static_cast<char>(length >> 8);
    s += static_cast<char>(length & 0xff);
    s += payload;
  }
  return s + std::string("\xff\xda\x00\x02", 4);
}

TEST(ExifOrientation, ReadsTheFirstExifBlock) {
  std::string exif6 = testing::exifSegment(/*bigEndian=*/false, 6);
  // An orientation directory whose offset is 0xfffffff8: added to 2 in 32
  // bits it would wrap past the length check.
  std::string wrapping = exif6;
  // The TIFF block begins after the 6-byte Exif prefix, so its directory offset, at 4 within the
  // block, is at 10 here.
  wrapping.replace(10, 4, "\xf8\xff\xff\xff");
  // A directory claiming more entries than the block holds.
  std::string longCount = exif6.substr(0, 14) + "\xff\xff" + exif6.substr(16);
  // Six bytes of prefix, eight of TIFF header and two of entry count leave only 6 of the entry's
  // 12 bytes, so the loop never reads it.
  std::string cut = exif6.substr(0, 22);
  struct tc {
    const char* name;
    std::string bytes;
    int want;
  } cases[] = {
      {"little-endian 6", withSegments({{0xe1, exif6}}), 6},
      {"big-endian 3", withSegments({{0xe1, testing::exifSegment(true, 3)}}), 3},
      {"XMP before EXIF", withSegments({{0xe1, testing::xmpSegment()}, {0xe1, exif6}}), 6},
      {"after an APP0", withSegments({{0xe0, "JFIF"}, {0xe1, exif6}}), 6},
      {"orientation 9", withSegments({{0xe1, testing::exifSegment(false, 9)}}), 0},
      {"orientation 0", withSegments({{0xe1, testing::exifSegment(false, 0)}}), 0},
      {"type LONG", withSegments({{0xe1, testing::exifSegment(false, 6, 4)}}), 0},
      {"wrapping offset", withSegments({{0xe1, wrapping}}), 0},
      {"count past the block", withSegments({{0xe1, longCount}}), 6},
      {"entry cut short", withSegments({{0xe1, cut}}), 0},
      {"no EXIF", withSegments({{0xe0, "JFIF"}}), 0},
      {"not a JPEG", "\x89PNG\r\n\x1a\n", 0},
      {"segment past the end", withSegments({{0xe1, exif6}}).substr(0, 20), 0},
  };
  for (const tc& c : cases) EXPECT_EQ(exifOrientation(c.bytes), c.want) << c.name;
  // A scan before the EXIF block ends the search.
  std::string scanFirst = withSegments({}) + withSegments({{0xe1, exif6}}).substr(2);
  // withSegments({}) already ends in a scan marker, and substr(2) drops the second start marker.
  // The EXIF segment is well formed, so 0 can only come from stopping at the scan.
  EXPECT_EQ(exifOrientation(scanFirst), 0);
  // A segment length below 2.
  EXPECT_EQ(exifOrientation(std::string("\xff\xd8\xff\xe1\x00\x01", 6) + exif6), 0);
}

TEST(TiffOrientation, RejectsBadOrderAndOffsets) {
  // Drops the Exif prefix, because tiffOrientation expects the byte order mark at the very start.
  std::string tiff = testing::exifSegment(false, 5).substr(6);
  EXPECT_EQ(tiffOrientation(tiff), 5);
  EXPECT_EQ(tiffOrientation("XX" + tiff.substr(2)), 0);
  std::string early = tiff;
  early[4] = 4;  // a directory inside the header
  EXPECT_EQ(tiffOrientation(early), 0);
  // Nine bytes pass the 8-byte header check, but a directory at 8 needs two more for its entry
  // count.
  EXPECT_EQ(tiffOrientation(tiff.substr(0, 9)), 0);
  // substr(0, 2) of an empty view is empty, so the byte order test returns before anything is
  // read.
  EXPECT_EQ(tiffOrientation(""), 0);
}

}  // namespace
}  // namespace orvo::ui
