#include "apps/mac/chat/thumbnails.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/chat/image_viewer.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "base/testing/memory_cap.h"
#include "orvo/internal/png/png.h"
#include "orvo/internal/scene/image.h"
#include "orvo/ui/pictures/decode.h"
#include "orvo/ui/pictures/picture_files_test_support.h"

namespace kuvo::mac {
namespace {

namespace pics = orvo::ui::testing;

std::pair<int, int> sizeOf(const base::Result<orvo::ui::Bitmap>& b) {
  if (!b) return {-1, -1};
  return b->Size();
}

std::string jpegWithOrientation(int w, int h, int orientation) {
  return pics::encodeTestJPEG(
      w, h, pics::blockPicture(w, h),
      {pics::exifSegment(/*bigEndian=*/false, static_cast<uint16_t>(orientation))});
}

TEST(Thumbnails, SizesFollowTheUprightPictureThroughHalvings) {
  // A camera picture stored 4000 x 3000 and turned a quarter: upright it is
  // 3000 x 4000, so the box gives scale 0.08 and a stored target of 320 x 240.
  std::vector<std::pair<int, int>> steps = {{2000, 1500}, {1000, 750}, {500, 375}, {320, 240}};
  EXPECT_EQ(thumbSteps(4000, 3000, 320, 240), steps);
  EXPECT_EQ(sizeOf(thumbnailIn(jpegWithOrientation(4000, 3000, 6), 440, 320)),
            std::make_pair(240, 320));

  struct tc {
    const char* name;
    int w, h;
    std::pair<int, int> want;
    bool shortRule;
  } cases[] = {
      // s = 0.48 gives 921,600 pixels, so s shrinks to about 0.438.
      {"panorama by its short side", 4000, 1000, {1753, 438}, true},
      {"smaller than the box keeps its size", 100, 50, {100, 50}, false},
      {"below a pixel keeps one", 2000, 2, {440, 1}, false},
      {"short side never enlarges", 300, 200, {300, 200}, true},
  };
  for (const tc& c : cases) {
    std::string png = pics::encodeTestPNG(c.w, c.h, pics::blockPicture(c.w, c.h));
    base::Result<orvo::ui::Bitmap> b =
        c.shortRule ? thumbnailShort(png, 480, 768000) : thumbnailIn(png, 440, 320);
    EXPECT_EQ(sizeOf(b), c.want) << c.name;
  }
}

// The upright picture of each orientation is stored turned the other way;
// the thumbnail must give the upright picture back, turned exactly once.
TEST(Thumbnails, EveryOrientationComesOutUpright) {
  const int w = 24, h = 16;  // 3 x 2 blocks of distinct colours
  pics::rgbaPixels upright = pics::blockPicture(w, h);
  for (int o = 1; o <= 8; ++o) {
    int inverse = o == 6 ? 8 : o == 8 ? 6 : o;
    auto img = orvo::scene::NewImageRGBA(w, h, upright);
    std::shared_ptr<orvo::scene::Image> stored = orvo::ui::orient(*img, inverse);
    std::string jpeg = pics::encodeTestJPEG(
        stored->W, stored->H, stored->Pix,
        {pics::exifSegment(/*bigEndian=*/o % 2 == 0, static_cast<uint16_t>(o))});
    base::Result<orvo::ui::Bitmap> b = thumbnailIn(jpeg, 440, 320);
    ASSERT_TRUE(b) << o;
    ASSERT_EQ(b->Size(), std::make_pair(w, h)) << o;
    const std::vector<uint8_t>& pix = b->img()->Pix;
    for (int by = 0; by < 2; ++by) {
      for (int bx = 0; bx < 3; ++bx) {
        size_t at = (static_cast<size_t>(by * 8 + 4) * w + bx * 8 + 4) * 4;
        std::array<uint8_t, 4> want = pics::blockColor(bx, by);
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(pix[at + k], want[k], 6)
              << "orientation " << o << " block " << bx << "," << by;
        }
      }
    }
  }
}

std::string jpegSegments(const std::vector<std::pair<uint8_t, std::string>>& segments) {
  std::string s("\xff\xd8", 2);
  for (const auto& [marker, payload] : segments) {
    size_t length = payload.size() + 2;
    s += '\xff';
    s += static_cast<char>(marker);
    s += static_cast<char>(length >> 8);
    s += static_cast<char>(length & 0xff);
    s += payload;
  }
  return s;
}

TEST(Thumbnails, OrientationOfOddAndBrokenFiles) {
  std::string six = jpegSegments({{0xe1, pics::exifSegment(true, 6)}});
  struct tc {
    const char* name;
    std::string bytes;
    int want;
  } cases[] = {
      {"big-endian entry", six, 6},
      {"little-endian entry", jpegSegments({{0xe1, pics::exifSegment(false, 8)}}), 8},
      {"not a JPEG", "\x89PNG\r\n\x1a\n", 1},
      {"too short", std::string("\xff\xd8\xff", 3), 1},
      {"scan first", jpegSegments({{0xda, "xxxx"}, {0xe1, pics::exifSegment(true, 6)}}), 1},
      {"APP1 without Exif", jpegSegments({{0xe1, pics::xmpSegment()}}), 1},
      {"value 0", jpegSegments({{0xe1, pics::exifSegment(true, 0)}}), 1},
      {"value 9", jpegSegments({{0xe1, pics::exifSegment(true, 9)}}), 1},
      {"entry of type LONG", jpegSegments({{0xe1, pics::exifSegment(true, 6, 4)}}), 1},
      {"after another segment", jpegSegments({{0xe0, "JFIF"}, {0xe1, pics::exifSegment(false, 3)}}),
       3},
  };
  for (const tc& c : cases) EXPECT_EQ(jpegOrientation(c.bytes), c.want) << c.name;

  // Every truncation of a valid block, and every byte of it turned to 0xff,
  // reads as upright or as what is left of the entry, never past the end.
  for (size_t n = 0; n < six.size(); ++n) {
    int o = jpegOrientation(six.substr(0, n));
    EXPECT_EQ(o, 1) << "cut at " << n;
    std::string bent = six;
    bent[n] = '\xff';
    o = jpegOrientation(bent);
    EXPECT_TRUE(o >= 1 && o <= 8) << "byte " << n;
  }
}

TEST(Thumbnails, PngDataPassesPNGThroughAndTurnsOthers) {
  std::string png = pics::encodeTestPNG(3, 2, pics::blockPicture(3, 2));
  base::Result<std::string> same = pngData(png);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, png);

  base::Result<std::string> turned = pngData(jpegWithOrientation(16, 8, 6));
  ASSERT_TRUE(turned) << turned.error().Message();
  EXPECT_EQ(orvo::png::Size(*turned).value(), std::make_pair(8, 16));

  EXPECT_FALSE(pngData("not a picture"));
  EXPECT_FALSE(thumbnailIn("not a picture", 440, 320));
}

TEST(Thumbnails, QueuedDecodesReleaseTheSlotOnFailure) {
  std::string png = pics::encodeTestPNG(4, 4, pics::blockPicture(4, 4));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(queuedThumbnailIn("broken", 440, 320));
    EXPECT_FALSE(queuedThumbnailShort("broken", 480, 768000));
  }
  EXPECT_EQ(sizeOf(queuedThumbnailIn(png, 440, 320)), std::make_pair(4, 4));
  EXPECT_EQ(sizeOf(queuedThumbnailShort(png, 480, 768000)), std::make_pair(4, 4));
}

void setBE32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// Headers declaring 50,000 x 50,000 pixels in files of a few hundred bytes.
std::string hugeThumbPNG() {
  std::string png = pics::encodeTestPNG(1, 1, {1, 2, 3, 4});
  setBE32(png, 16, 50000);
  setBE32(png, 20, 50000);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  setBE32(png, 29, static_cast<uint32_t>(crc));
  return png;
}

std::string hugeThumbJPEG() {
  std::string jpeg = pics::encodeTestJPEG(8, 8, pics::blockPicture(8, 8));
  size_t sof = jpeg.find("\xff\xc0");
  for (size_t at : {sof + 5, sof + 7}) {
    jpeg[at] = static_cast<char>(50000 >> 8);
    jpeg[at + 1] = static_cast<char>(50000 & 0xff);
  }
  return jpeg;
}

// In a child whose address space is capped at 1 GiB, pictures declaring
// 2.5 billion pixels fail like corrupt files (a thumbnail, a draft's picture
// and the viewer's full picture) while a 12-megapixel one still decodes.
// The sanitizers reserve far more address space than the cap.
class HugePictures : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    holdDispatch();
  }
  // The viewer on bytes; the bitmap shown once the full picture is done.
  std::pair<int, int> viewed(const std::string& bytes) {
    auto img = std::make_shared<sessionImage>();
    img->load = [bytes](const base::Context&) -> base::Result<std::string> { return bytes; };
    app->showImages({img}, 0);
    runQueued();
    return app->imageFull == kFullFailed ? std::make_pair(-1, -1) : app->imageShown.Size();
  }
};

TEST_F(HugePictures, FailWithinAGibibyte) {
  if (base::testing::kSanitized)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
  std::string huge[] = {hugeThumbPNG(), hugeThumbJPEG()};
  std::string camera = jpegWithOrientation(4000, 3000, 1);
  std::shared_ptr<attachDraft> draft = app->attachFor("chat");
  auto check = [&] {
    for (const std::string& bytes : huge) {
      base::Result<orvo::ui::Bitmap> b = queuedThumbnailIn(bytes, 440, 320);
      if (b || !base::Is(b.error(), orvo::ui::ErrPictureTooLarge())) return 11;
      if (thumbnailShort(bytes, 480, 768000)) return 12;
      app->addBytes(draft, "huge picture.png", bytes);
      if (draft->items.back().image || draft->items.back().thumb) return 14;
      queued.clear();  // the upload: not part of this check
      if (viewed(bytes) != std::make_pair(-1, -1)) return 15;
    }
    if (sizeOf(thumbnailIn(camera, 440, 320)) != std::make_pair(427, 320)) return 13;
    app->addBytes(draft, "camera.jpg", camera);
    if (draft->items.back().thumb.Size() != std::make_pair(427, 320)) return 16;
    queued.clear();
    if (viewed(camera) != std::make_pair(4000, 3000)) return 17;
    return 0;
  };
  EXPECT_EQ(base::testing::WithinMemory(size_t{1} << 30, check), 0);
}

}  // namespace
}  // namespace kuvo::mac
