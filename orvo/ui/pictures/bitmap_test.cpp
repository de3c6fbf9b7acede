/*
 * Checks the bitmap from its halving arithmetic up to whole decoded files. Most cases build a
 * small picture whose red channel numbers its pixels, so that one byte tells where a pixel came
 * from or which picture filled it. A probe with access to the private record shows levels and
 * release state and counts re-makes, which the public interface does not reveal. The decoding
 * cases encode coloured blocks instead, since JPEG is lossy and would blur such numbering.
 */
#include "orvo/ui/pictures/bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "orvo/ui/pictures/decode.h"
#include "orvo/ui/pictures/picture_files_test_support.h"

namespace orvo::ui {

// Looks inside a bitmap: its levels and whether it is released, and counts
// how often its pixels are re-made from their origin.
struct bitmapProbe {
  // Returns the live vector, so a reference taken earlier follows later changes. Like the other
  // probe functions it needs a bitmap that is not none.
  static const std::vector<std::shared_ptr<scene::Image>>& levels(const Bitmap& b) {
    return b.rep_->levels;
  }
  static bool released(const Bitmap& b) { return b.rep_->released; }
  // Wraps the present remake function, so there has to be one: a decoded bitmap has it at once,
  // one made from a picture only after a release. The release functions look remake up when they
  // run, so they go through the counter. The counter is held by reference and must outlive the
  // last re-make.
  static void countRemakes(const Bitmap& b, int& count) {
    Bitmap::remakeFn inner = b.rep_->remake;
    b.rep_->remake = [inner, &count] {
      ++count;
      return inner();
    };
  }
};

namespace {

using testing::rgbaPixels;

// w x h opaque pixels whose red channel counts up from `first`.
std::shared_ptr<const scene::Picture> counting(int w, int h, uint8_t first = 0) {
  // The red value wraps past 255; a 16 x 16 picture with first at 0 uses each value exactly once.
  auto pic = std::make_shared<scene::Picture>();
  pic->W = w;
  pic->H = h;
  pic->Stride = 4 * w;
  for (int i = 0; i < w * h; ++i) {
    pic->Pix.insert(pic->Pix.end(), {static_cast<uint8_t>(first + i), 0, 0, 255});
  }
  return pic;
}

TEST(Bitmap, SmallerPicksTheLevelByLog2) {
  Bitmap b = NewBitmap(counting(16, 16));
  // Below 2 no level may be built, which the empty list confirms.
  EXPECT_EQ(b.smaller(1.9f), b.img());
  EXPECT_TRUE(bitmapProbe::levels(b).empty());
  std::shared_ptr<scene::Image> half = b.smaller(2);
  ASSERT_EQ(bitmapProbe::levels(b).size(), 1u);
  EXPECT_EQ(half, bitmapProbe::levels(b)[0]);
  EXPECT_EQ(half->W, 8);
  EXPECT_EQ(half->H, 8);
  // log2(3.99) is just under 2 and is floored to 1, so the first level is returned again.
  EXPECT_EQ(b.smaller(3.99f), half);
  std::shared_ptr<scene::Image> quarter = b.smaller(4);
  EXPECT_EQ(quarter->W, 4);
  EXPECT_EQ(bitmapProbe::levels(b).size(), 2u);
  EXPECT_NE(quarter->ID(), half->ID());
  // A newly made level is not reported as changed, so it is still at its first version.
  EXPECT_EQ(quarter->Version(), 1u);
  // Below 2, and for nonsense ratios, the full image.
  EXPECT_EQ(b.smaller(0), b.img());
  // NaN fails the f >= 2 test like any small ratio and never reaches log2.
  EXPECT_EQ(b.smaller(std::nanf("")), b.img());
}

// Sizes round up, so 3 x 1 becomes 2 x 1 and a side of 1 stays 1.
TEST(Bitmap, HalvingStopsAtOnePixel) {
  Bitmap wide = NewBitmap(counting(3, 1));
  std::shared_ptr<scene::Image> half = wide.smaller(2);
  EXPECT_EQ(half->W, 2);
  EXPECT_EQ(half->H, 1);
  Bitmap dot = NewBitmap(counting(1, 1));
  // A ratio of 16 asks for four halvings, but a 1 x 1 image is returned before any level is made.
  EXPECT_EQ(dot.smaller(16), dot.img());
  EXPECT_TRUE(bitmapProbe::levels(dot).empty());
  // Infinitely small still ends at 1 x 1.
  std::shared_ptr<scene::Image> tiny = NewBitmap(counting(5, 3)).smaller(1e30f);
  // The path is 5 x 3, 3 x 2, 2 x 1, 1 x 1. The temporary bitmap is gone by now, and the shared
  // pointer alone keeps the level alive.
  EXPECT_EQ(tiny->W, 1);
  EXPECT_EQ(tiny->H, 1);
}

// An odd width runs both loops of halveInto: column 0 has a whole block and takes the packed
// average, column 1 takes the clamped one.
TEST(Halve, RoundedBoxAverageRepeatingTheLastRowAndColumn) {
  // 3 x 3, red = 0..8: output (1, 1) averages (2, 2) with itself four times.
  std::shared_ptr<scene::Image> img = scene::NewImage(*counting(3, 3));
  std::shared_ptr<scene::Image> half = halve(*img);
  ASSERT_EQ(half->W, 2);
  ASSERT_EQ(half->H, 2);
  auto red = [&](int x, int y) { return half->Pix[(static_cast<size_t>(y) * 2 + x) * 4]; };
  // The four expected reds come to 2, 4, 7 and 8.
  EXPECT_EQ(red(0, 0), (0 + 1 + 3 + 4 + 2) / 4);
  EXPECT_EQ(red(1, 0), (2 + 2 + 5 + 5 + 2) / 4);
  EXPECT_EQ(red(0, 1), (6 + 7 + 6 + 7 + 2) / 4);
  EXPECT_EQ(red(1, 1), 8);
  // Four opaque pixels give 4 x 255 + 2 = 1022, the largest total a channel lane has to hold.
  EXPECT_EQ(half->Pix[3], 255);
  // Rounding: 0, 1, 1, 1 gives (3 + 2) / 4 = 1; 0, 0, 0, 1 gives 0.
  std::shared_ptr<scene::Image> two =
      scene::NewImageRGBA(2, 2, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  EXPECT_EQ(halve(*two)->Pix[0], 1);
  // Clears two of the three ones and leaves the last pixel's, so the sum with rounding is 3.
  two->Pix[4] = two->Pix[8] = 0;
  EXPECT_EQ(halve(*two)->Pix[0], 0);
}

// Holding the level's pointer across the update lets the test tell a refill in place from a
// replacement.
TEST(Bitmap, UpdateOfTheSameSizeKeepsTheIDAndRefreshesLevels) {
  Bitmap b = NewBitmap(counting(4, 4));
  uint64_t id = b.img()->ID();
  std::shared_ptr<scene::Image> level = b.smaller(2);
  uint64_t levelVersion = level->Version();
  b.Update(*counting(4, 4, 100));
  EXPECT_EQ(b.img()->ID(), id);
  // The image starts at version 1, and the update counts it up once.
  EXPECT_EQ(b.img()->Version(), 2u);
  EXPECT_EQ(b.img()->Pix[0], 100);
  // The level is kept, stale until asked for, then refilled in place.
  ASSERT_EQ(bitmapProbe::levels(b).size(), 1u);
  EXPECT_EQ(b.smaller(2), level);
  EXPECT_EQ(level->Version(), levelVersion + 1);
  // 412 / 4 = 103, which can only come from the new pixels; the old ones would have given 3.
  EXPECT_EQ(level->Pix[0], (100 + 101 + 104 + 105 + 2) / 4);
  // Asking again does not halve again.
  b.smaller(2);
  // The level counts as fresh after the first request, so the second leaves it untouched.
  EXPECT_EQ(level->Version(), levelVersion + 1);
}

TEST(Bitmap, UpdateOfAnotherSizeGivesANewImageWithoutLevels) {
  Bitmap b = NewBitmap(counting(4, 4));
  uint64_t id = b.img()->ID();
  // Builds two levels, 2 x 2 and 1 x 1, so that the update has something to drop.
  b.smaller(4);
  b.Update(*counting(6, 2));
  EXPECT_NE(b.img()->ID(), id);
  EXPECT_EQ(b.Size(), (std::pair{6, 2}));
  EXPECT_EQ(b.imageSize(), (std::pair{6.f, 2.f}));
  EXPECT_TRUE(bitmapProbe::levels(b).empty());
}

TEST(Bitmap, ReleasedDecodedBitmapDecodesOnceForAQuarterSizeDraw) {
  rgbaPixels pix = testing::blockPicture(16, 16);
  base::Result<Bitmap> b = DecodeBitmap(testing::encodeTestPNG(16, 16, pix));
  ASSERT_TRUE(b) << b.error().Message();
  // Copied before the release, as the reference for every later comparison.
  std::vector<uint8_t> whole = b->img()->Pix;
  int remakes = 0;
  bitmapProbe::countRemakes(*b, remakes);
  b->ReleasePixels();
  EXPECT_TRUE(bitmapProbe::released(*b));
  EXPECT_TRUE(b->img()->Pix.empty());
  // An empty vector may still hold its memory; zero capacity shows that it was given back.
  EXPECT_EQ(b->img()->Pix.capacity(), 0u);

  std::shared_ptr<scene::Image> quarter = b->smaller(4);
  // The full image is restored once for the first halving, and the second halving uses the level
  // just made while its pixels are still there.
  EXPECT_EQ(remakes, 1);
  const auto& levels = bitmapProbe::levels(*b);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_TRUE(b->img()->Pix.empty());
  EXPECT_TRUE(levels[0]->Pix.empty());
  ASSERT_EQ(quarter, levels[1]);
  // Halves the saved pixels twice by the same route, so the comparison can be exact.
  std::vector<uint8_t> want = halve(*halve(*scene::NewImageRGBA(16, 16, whole)))->Pix;
  EXPECT_EQ(quarter->Pix, want);
  // The upload drops level 1 too; the next upload re-makes it.
  quarter->Uploaded();
  EXPECT_TRUE(quarter->Pix.empty());
  EXPECT_EQ(quarter->Pixels(), want);
  // Level 1 was restored from the bytes by one decode and two halvings, without touching level 0.
  EXPECT_EQ(remakes, 2);
  // The full image comes back as decoded, and goes again after its upload.
  EXPECT_EQ(b->img()->Pixels(), whole);
  b->img()->Uploaded();
  EXPECT_TRUE(b->img()->Pix.empty());
}

// The second bitmap's picture is a temporary that dies at the end of its line, so its weak source
// is already empty when the release asks for it.
TEST(Bitmap, ReleaseNeedsASourceThatIsStillAlive) {
  std::shared_ptr<const scene::Picture> pic = counting(4, 4);
  Bitmap alive = NewBitmap(pic);
  Bitmap gone = NewBitmap(counting(4, 4));
  std::weak_ptr<const scene::Picture> watch = pic;
  alive.ReleasePixels();
  EXPECT_TRUE(alive.img()->Pix.empty());
  // Gives up the test's own reference, leaving the one the release stored in the bitmap.
  pic.reset();
  // From the release on, the bitmap keeps its picture.
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(alive.img()->Pixels(), scene::NewImage(*watch.lock())->Pix);

  gone.ReleasePixels();
  EXPECT_FALSE(bitmapProbe::released(gone));
  // 4 x 4 pixels of 4 bytes: nothing was dropped.
  EXPECT_EQ(gone.img()->Pix.size(), 64u);
}

// The source picture stays alive throughout, so it is the update and not a lost source that stops
// the second release.
TEST(Bitmap, UpdateEndsTheReleaseForGood) {
  std::shared_ptr<const scene::Picture> pic = counting(4, 4);
  Bitmap b = NewBitmap(pic);
  b.ReleasePixels();
  ASSERT_TRUE(bitmapProbe::released(b));
  b.Update(*counting(4, 4, 7));
  EXPECT_FALSE(bitmapProbe::released(b));
  EXPECT_FALSE(static_cast<bool>(b.img()->Restore));
  b.ReleasePixels();
  // Reading the byte directly needs pixels that are still in place, so this also shows that the
  // release did nothing.
  EXPECT_EQ(b.img()->Pix[0], 7);
  // A level that lost its pixels in the release is refilled from the update.
  Bitmap c = NewBitmap(pic);
  std::shared_ptr<scene::Image> level = c.smaller(2);
  c.ReleasePixels();
  ASSERT_TRUE(level->Pix.empty());
  c.Update(*counting(4, 4, 20));
  // The level's buffer is empty at this point and has to be allocated again before it is filled:
  // 92 / 4 = 23.
  EXPECT_EQ(c.smaller(2)->Pix[0], (20 + 21 + 24 + 25 + 2) / 4);
}

TEST(Bitmap, CanvasBitmapsAreDrawnFromTheirScene) {
  // The bitmap's size differs on purpose from the canvas's, to show which of the two Size reports.
  Bitmap b = bitmapOver(scene::NewCanvas(64, 64), 32, 16);
  EXPECT_EQ(b.Size(), (std::pair{32, 16}));
  EXPECT_EQ(b.smaller(8), b.img());
  b.Update(*counting(2, 2));
  b.ReleasePixels();
  // An update that took effect would have put a 2 x 2 image here.
  EXPECT_EQ(b.img()->W, 64);
  EXPECT_FALSE(static_cast<bool>(b.img()->Restore));
  EXPECT_TRUE(bitmapProbe::levels(b).empty());
}

TEST(Bitmap, NoneHasNoSize) {
  Bitmap none;
  EXPECT_EQ(none.Size(), (std::pair{0, 0}));
  EXPECT_EQ(none.imageSize(), (std::pair{0.f, 0.f}));
  EXPECT_EQ(none.smaller(4), nullptr);
  EXPECT_FALSE(static_cast<bool>(NewBitmap(nullptr)));
  none.Update(*counting(1, 1));
  none.ReleasePixels();
  Bitmap b = NewBitmap(counting(1, 1));
  EXPECT_TRUE(b.Pixelated().pixelated());
  // The flag was set through the returned copy's shared record, so the original handle shows it as
  // well.
  EXPECT_TRUE(b.pixelated());
}

TEST(WeakImage, YieldsThePictureOnlyWhileItLives) {
  // Copies the picture into a pointer of its own, so that this test holds the only lasting
  // reference and the reset really ends its life.
  auto pic = std::make_shared<const scene::Picture>(*counting(1, 1));
  auto source = weakImage(pic);
  EXPECT_EQ(source(), pic);
  pic.reset();
  EXPECT_EQ(source(), nullptr);
  EXPECT_FALSE(static_cast<bool>(weakImage(nullptr)));
}

// Codes 5 to 8 swap the sides to 2 x 3. In each case the expected reds are listed row by row as
// they stand in the output: for code 6 the first row is 3, 0, the source's left column read
// upwards. Code 9 stands for those outside the range and copies.
TEST(Orient, EightCodes) {
  // 3 x 2, red = index: 0 1 2 / 3 4 5.
  std::shared_ptr<scene::Image> img = scene::NewImage(*counting(3, 2));
  struct tc {
    int code;
    int w, h;
    std::vector<uint8_t> reds;
  } cases[] = {
      {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}},
      {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
      {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}}, {9, 3, 2, {0, 1, 2, 3, 4, 5}},
  };
  for (const tc& c : cases) {
    std::shared_ptr<scene::Image> out = orient(*img, c.code);
    EXPECT_EQ(out->W, c.w) << c.code;
    EXPECT_EQ(out->H, c.h) << c.code;
    // Even a plain copy is an image of its own, with its own ID.
    EXPECT_NE(out->ID(), img->ID());
    std::vector<uint8_t> reds;
    for (size_t i = 0; i < out->Pix.size(); i += 4) reds.push_back(out->Pix[i]);
    EXPECT_EQ(reds, c.reds) << c.code;
  }
}

// The code that undoes an orientation: 6 and 8 undo each other, the rest
// themselves.
int inverseOf(int code) { return code == 6 ? 8 : code == 8 ? 6 : code; }

// Each upright picture is first turned the opposite way and then tagged with the code, so a
// correct decode brings back the same 24 x 16 picture for all eight.
TEST(DecodeImage, EightOrientationsComeOutUpright) {
  // 24 x 16 upright: 3 x 2 blocks of distinct colours.
  std::shared_ptr<scene::Image> upright =
      scene::NewImageRGBA(24, 16, testing::blockPicture(24, 16));
  for (int code = 1; code <= 8; ++code) {
    std::shared_ptr<scene::Image> stored = orient(*upright, inverseOf(code));
    // The parity of the code switches the byte order of the Exif data, so both orders are covered.
    std::string jpeg = testing::encodeTestJPEG(stored->W, stored->H, stored->Pix,
                                               {testing::exifSegment(code % 2 == 0, code)});
    ASSERT_EQ(exifOrientation(jpeg), code);
    base::Result<scene::Picture> raw = DecodePicture(jpeg);
    ASSERT_TRUE(raw) << raw.error().Message();
    // DecodePicture alone must leave the picture as stored, 16 wide for codes 5 to 8; the turning
    // belongs to decodeImage.
    EXPECT_EQ(raw->W, stored->W) << code;
    base::Result<std::shared_ptr<scene::Image>> img = decodeImage(jpeg);
    ASSERT_TRUE(img) << img.error().Message();
    ASSERT_EQ((*img)->W, 24) << code;
    ASSERT_EQ((*img)->H, 16) << code;
    // The middle of each block has its colour.
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 3; ++column) {
        // Blocks are 8 x 8, so adding 4 lands well inside one, away from edges where JPEG mixes
        // colours. Column 2 of row 1 is pixel (20, 12), at byte (12 x 24 + 20) x 4 = 1232.
        size_t at = ((static_cast<size_t>(row) * 8 + 4) * 24 + column * 8 + 4) * 4;
        std::array<uint8_t, 4> want = testing::blockColor(column, row);
        for (size_t c = 0; c < 4; ++c)
          EXPECT_NEAR((*img)->Pix[at + c], want[c], 4) << code << " " << column << "," << row;
      }
    }
  }
}

// XMP and Exif data both travel in APP1 segments, so the search for the orientation must go on
// past a first one that is not Exif.
TEST(DecodeImage, XMPBeforeExifStillTurns) {
  std::string jpeg = testing::encodeTestJPEG(
      24, 16, testing::blockPicture(24, 16),
      {testing::xmpSegment(), testing::exifSegment(/*bigEndian=*/false, 6)});
  base::Result<std::shared_ptr<scene::Image>> img = decodeImage(jpeg);
  ASSERT_TRUE(img);
  EXPECT_EQ((*img)->W, 16);
  EXPECT_EQ((*img)->H, 24);
  // Orientations 9, 0 and of type LONG leave the picture as stored.
  for (const std::string& exif : {testing::exifSegment(false, 9), testing::exifSegment(false, 0),
                                  testing::exifSegment(false, 6, /*type=*/4)}) {
    img = decodeImage(testing::encodeTestJPEG(24, 16, testing::blockPicture(24, 16), {exif}));
    ASSERT_TRUE(img);
    // A quarter turn would have made the width 16.
    EXPECT_EQ((*img)->W, 24);
  }
}

TEST(DecodeBitmap, ReturnsTheDecodersErrorUnchanged) {
  base::Result<Bitmap> b = DecodeBitmap("GIF89a");
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().Message(), DecodePicture("GIF89a").error().Message());
  // Compares the kind of error, where the check above compares its text.
  EXPECT_TRUE(base::Is(DecodeBitmap("nothing").error(), ErrUnknownImageFormat()));
}

}  // namespace
}  // namespace orvo::ui
