/*
 * Builds picture files in memory from RGBA pixels, along with the metadata payloads and block
 * patterns that go with them. PNG, JPEG, GIF and WebP go through their encoder libraries, while
 * BMP is written byte by byte with the same integer helpers that lay out the Exif payload. The
 * Exif and XMP strings are complete APP1 payloads, ready to pass to the JPEG encoder's segment
 * list. The functions share no state, and each returns its result by value.
 */
#include "orvo/ui/pictures/picture_files_test_support.h"

#include <gif_lib.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "orvo/internal/png/png.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace orvo::ui::testing {
namespace {

// Appends two bytes in the chosen order: 0x0112 becomes 01 12 when big, 12 01 otherwise.
void put16(std::string& s, bool big, uint16_t v) {
  char a = static_cast<char>(v & 0xff), b = static_cast<char>(v >> 8);
  s += big ? b : a;
  s += big ? a : b;
}

// The order of the halves must follow the byte order too: 40 becomes 00 00 00 28 when big, 28 00
// 00 00 otherwise. The narrowing cast keeps just the low half.
void put32(std::string& s, bool big, uint32_t v) {
  if (big) {
    put16(s, true, static_cast<uint16_t>(v >> 16));
    put16(s, true, static_cast<uint16_t>(v));
    return;
  }
  put16(s, false, static_cast<uint16_t>(v));
  put16(s, false, static_cast<uint16_t>(v >> 16));
}

// Output callback for giflib. UserData is the string given to EGifOpen, and returning fewer than n
// bytes would count as a failed write.
int gifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
  return n;
}

}  // namespace

std::string encodeTestPNG(int w, int h, const rgbaPixels& pix) {
  return *png::EncodeRaw(w, h, 4, pix);
}

std::string encodeTestJPEG(int w, int h, const rgbaPixels& pix,
                           const std::vector<std::string>& app1) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // Starting from null and 0 makes libjpeg allocate the output buffer itself. The caller owns it,
  // which is why std::free follows the copy below.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 4;
  // The input colour space must be set before jpeg_set_defaults, which chooses the file's colour
  // space from it. The alpha byte is ignored, so transparency is lost.
  info.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  // The defaults give luma a factor of 2 both ways, which would share each chroma sample among
  // four pixels. This must follow jpeg_set_defaults, or it would be overwritten.
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
  for (const std::string& segment : app1) {
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(segment.data()),
                      static_cast<unsigned>(segment.size()));
  }
  std::vector<uint8_t> row;
  while (info.next_scanline < info.image_height) {
    const uint8_t* from = pix.data() + static_cast<size_t>(info.next_scanline) * 4 * w;
    // The row is copied because libjpeg takes pointers to non-const samples, while the picture is
    // const.
    row.assign(from, from + 4 * w);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The pointer and size are final only after jpeg_finish_compress has flushed the last bytes.
  std::string bytes(reinterpret_cast<const char*>(out), size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

// Builds the palette and the index of each pixel in one pass, then writes the file. Indices are
// single bytes, so the picture may need at most 256 entries, the transparent one included.
std::string encodeTestGIF(int w, int h, const rgbaPixels& pix) {
  std::vector<GifColorType> colours;
  std::vector<GifPixelType> indices;
  int transparent = -1;
  for (size_t i = 0; i < pix.size(); i += 4) {
    if (pix[i + 3] == 0) {
      if (transparent < 0) {
        transparent = static_cast<int>(colours.size());
        colours.push_back({0, 0, 0});
      }
      indices.push_back(static_cast<GifPixelType>(transparent));
      continue;
    }
    GifColorType c{pix[i], pix[i + 1], pix[i + 2]};
    auto same = [&](const GifColorType& o) {
      return o.Red == c.Red && o.Green == c.Green && o.Blue == c.Blue;
    };
    auto found = std::find_if(colours.begin(), colours.end(), same);
    // A transparent entry may be black too: opaque black gets its own.
    if (found != colours.end() && found - colours.begin() == transparent)
      found = std::find_if(found + 1, colours.end(), same);
    // The index is taken before the push, which may invalidate the iterator. For a new colour, end
    // minus begin is already its future index: with 3 entries it gets 3.
    indices.push_back(static_cast<GifPixelType>(found - colours.begin()));
    if (found == colours.end()) colours.push_back(c);
  }
  // Finds the smallest power of two that holds the palette: 5 colours need 3 bits, so 8 entries.
  // Starting at 1 gives a one-colour picture 2 entries.
  int bits = 1;
  while ((1u << bits) < colours.size()) ++bits;
  // giflib accepts only power-of-two colour maps and copies that many entries, so the rest is
  // padded with black.
  colours.resize(size_t{1} << bits);
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, gifWrite, &error);
  // Graphics control extensions belong to GIF89, and the version is written with the screen
  // descriptor, so it is chosen first.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, bits, 0, map);
  // The extension applies to the image that follows it, so it must precede the image descriptor.
  if (transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  }
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  for (int y = 0; y < h; ++y) EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * w, w);
  // Closing writes the trailer, so the string is complete only from here on.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

std::string encodeTestWebP(int w, int h, const rgbaPixels& pix) {
  uint8_t* out = nullptr;
  size_t size = WebPEncodeLosslessRGBA(pix.data(), w, h, 4 * w, &out);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}

std::string encodeTestBMP(int w, int h, const rgbaPixels& pix) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
  uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) / 4 * 4;
  uint32_t dataAt = 14 + 40;
  std::string s = "BM";
  put32(s, false, dataAt + stride * static_cast<uint32_t>(h));
  put32(s, false, 0);
  put32(s, false, dataAt);
  put32(s, false, 40);
  put32(s, false, static_cast<uint32_t>(w));
  // A positive height means the bottom row comes first, hence the descending loop below.
  put32(s, false, static_cast<uint32_t>(h));
  put16(s, false, 1);
  put16(s, false, 24);
  // Six zero fields finish the 40-byte header: 16 bytes are already written, and 6 x 4 adds 24.
  for (int i = 0; i < 6; ++i) put32(s, false, 0);
  for (int y = h - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = pix.data() + (static_cast<size_t>(y) * w + x) * 4;
      row += static_cast<char>(p[2]);
      row += static_cast<char>(p[1]);
      row += static_cast<char>(p[0]);
    }
    row.resize(stride, '\0');
    s += row;
  }
  return s;
}

std::string exifSegment(bool bigEndian, uint16_t orientation, uint16_t type) {
  // The explicit length keeps both NUL bytes; without it the string would end after "Exif".
  std::string s("Exif\0\0", 6);
  s += bigEndian ? "MM" : "II";
  put16(s, bigEndian, 42);
  // Offset of the first directory, counted from the byte order mark: 2 + 2 + 4 = 8.
  put32(s, bigEndian, 8);
  put16(s, bigEndian, 1);
  put16(s, bigEndian, 0x0112);
  put16(s, bigEndian, type);
  put32(s, bigEndian, 1);
  // The value field is 4 bytes wide. A SHORT fills its first two and is padded after them, so
  // big-endian 6 is 00 06 00 00, while a LONG gives 00 00 00 06.
  if (type == 4) {
    put32(s, bigEndian, orientation);
  } else {
    put16(s, bigEndian, orientation);
    put16(s, bigEndian, 0);
  }
  put32(s, bigEndian, 0);
  return s;
}

std::string xmpSegment() {
  // The 29 bytes include the NUL that ends the identifier.
  return std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
         R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><tiff:Orientation>8</tiff:Orientation></x:xmpmeta>)";
}

// Channels stay within a byte for columns 0 to 3 and rows 0 to 2 (at most 250, at least 40);
// beyond that they wrap.
std::array<uint8_t, 4> blockColor(int column, int row) {
  return {static_cast<uint8_t>(40 + 70 * column), static_cast<uint8_t>(220 - 90 * row),
          static_cast<uint8_t>(column % 2 == 0 ? 30 : 200), 255};
}

rgbaPixels blockPicture(int w, int h) {
  rgbaPixels pix(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::array<uint8_t, 4> c = blockColor(x / 8, y / 8);
      std::copy(c.begin(), c.end(), pix.begin() + (static_cast<ptrdiff_t>(y) * w + x) * 4);
    }
  }
  return pix;
}

}  // namespace orvo::ui::testing
