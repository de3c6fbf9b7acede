#include "orvo/internal/png/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace orvo::png {
namespace {

// Every premultiplied value a pixel can hold survives a write and a read: the
// division on the way in rounds so that the multiplication on the way out
// lands on the same byte.
TEST(Png, PremultipliedPixelsRoundTrip) {
  std::vector<uint8_t> pix;
  for (int a : {0, 1, 2, 17, 128, 200, 254, 255})
    for (int v = 0; v <= a; v += std::max(1, a / 16))
      pix.insert(pix.end(), {uint8_t(v), uint8_t(a / 2), 0, uint8_t(a)});
  int w = static_cast<int>(pix.size() / 4);
  base::Result<std::string> bytes = Encode(w, 1, pix);
  ASSERT_TRUE(bytes) << bytes.error().Message();
  base::Result<std::pair<int, int>> size = Size(*bytes);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, std::make_pair(w, 1));
  base::Result<Picture> back = Decode(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Pixels, pix);
}

TEST(Png, RawGreyAndRGBAAreStoredAsGiven) {
  std::vector<uint8_t> grey = {0, 50, 100, 255, 7, 9};
  base::Result<std::string> g = EncodeRaw(3, 2, 1, grey);
  ASSERT_TRUE(g);
  EXPECT_EQ(DecodeRaw(*g, 1)->Pixels, grey);
  std::vector<uint8_t> rgba = {200, 100, 50, 10};  // colour above alpha: not premultiplied
  base::Result<std::string> c = EncodeRaw(1, 1, 4, rgba);
  ASSERT_TRUE(c);
  EXPECT_EQ(DecodeRaw(*c, 4)->Pixels, rgba);
}

TEST(Png, RefusesBadInput) {
  std::vector<uint8_t> four(4);
  struct Case {
    int w, h, channels;
    size_t bytes;
  };
  for (Case c : {Case{0, 1, 4, 4}, Case{1, -1, 4, 4}, Case{2, 1, 4, 4}, Case{1, 1, 3, 4}}) {
    std::vector<uint8_t> pix(c.bytes);
    EXPECT_FALSE(EncodeRaw(c.w, c.h, c.channels, pix)) << c.w << "x" << c.h << "x" << c.channels;
  }
  EXPECT_FALSE(Encode(2, 2, four));
  for (std::string_view junk : {std::string_view(), std::string_view("not a png"),
                                std::string_view("\x89PNG\r\n\x1a\n\0\0", 10)}) {
    EXPECT_FALSE(Size(junk));
    EXPECT_FALSE(Decode(junk));
  }
}

// A small file may declare a huge picture: the size is refused before any
// pixel memory is taken (30,000 by 30,000 would ask for 3.4 GB).
TEST(Png, RefusesAPictureOfTooManyPixels) {
  std::vector<uint8_t> pixel(4, 255);
  std::string file = EncodeRaw(1, 1, 4, pixel).value();
  // The header chunk: length, "IHDR", width, height, ..., and its CRC.
  auto declare = [&](uint32_t w, uint32_t h) {
    std::string bigger = file;
    for (int i = 0; i < 4; ++i) {
      bigger[16 + i] = static_cast<char>(w >> (24 - 8 * i));
      bigger[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bigger.data() + 12), 17);
    for (int i = 0; i < 4; ++i) bigger[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return bigger;
  };
  std::string huge = declare(30000, 30000);
  EXPECT_EQ(Size(huge).value(), std::make_pair(30000, 30000));
  for (int channels : {1, 4}) {
    base::Result<Picture> picture = DecodeRaw(huge, channels);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error().Message(),
              "orvo: a 30000x30000 PNG picture has more than 67108864 pixels");
  }
  base::Result<Picture> onePast = Decode(declare(8193, 8192));
  ASSERT_FALSE(onePast);
  EXPECT_NE(onePast.error().Message().find("more than 67108864 pixels"), std::string::npos);
}

}  // namespace
}  // namespace orvo::png
