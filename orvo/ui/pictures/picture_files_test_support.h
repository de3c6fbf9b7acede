#pragma once

// Small picture files made in the tests, so that each test states the pixels
// it decodes: every encoder takes straight RGBA pixels (rows of 4 x w bytes).
// The JPEG is written at quality 100 without chroma subsampling, so solid
// 8 x 8 blocks come back within a few steps. exifSegment builds the payload
// of an APP1 segment carrying an orientation entry.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvo::ui::testing {

using rgbaPixels = std::vector<uint8_t>;

std::string encodeTestPNG(int w, int h, const rgbaPixels& pix);
// APP1 segments (payloads) are written in order right after the JFIF header.
std::string encodeTestJPEG(int w, int h, const rgbaPixels& pix,
                           const std::vector<std::string>& app1 = {});
// Palette picture: every distinct colour gets an index; colours with alpha 0
// share the transparent index.
std::string encodeTestGIF(int w, int h, const rgbaPixels& pix);
std::string encodeTestWebP(int w, int h, const rgbaPixels& pix);
// A 24-bit bottom-up BMP with a 40-byte header.
std::string encodeTestBMP(int w, int h, const rgbaPixels& pix);

// "Exif\0\0" and a TIFF block in that byte order with one Orientation entry
// of that type (3 SHORT, 4 LONG).
std::string exifSegment(bool bigEndian, uint16_t orientation, uint16_t type = 3);
// An XMP packet's APP1 payload.
std::string xmpSegment();

// w x h pixels in 8 x 8 blocks of distinct opaque colours (blockColor of
// the block's column and row).
rgbaPixels blockPicture(int w, int h);
std::array<uint8_t, 4> blockColor(int column, int row);

}  // namespace orvo::ui::testing
