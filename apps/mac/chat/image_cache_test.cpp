/*
 * Checks the shared picture budget and the background thumbnail loads. Budget checks call
 * trimImages directly on entries whose claimed sizes add up to a known total. Load checks keep the
 * work in a queue until the test runs it, so an entry can be trimmed or asked again between its
 * request and its answer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/chat/session_image.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "orvo/internal/scene/image.h"
#include "orvo/ui/pictures/picture_files_test_support.h"

namespace kuvo::mac {
namespace {

class ImageCache : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    holdDispatch();
  }
};

// A picture that says it is w x h pixels without holding them.
std::shared_ptr<sessionImage> picture(int w, int h, uint64_t used) {
  auto img = std::make_shared<sessionImage>();
  // decodedBytes multiplies the claimed Size() by 4, so this single backing pixel still weighs w x
  // h x 4 bytes in the budget.
  img->bitmap = orvo::ui::bitmapOver(orvo::scene::NewImageRGBA(1, 1, {0, 0, 0, 0}), w, h);
  img->used = used;
  return img;
}

TEST_F(ImageCache, BudgetDropsStalePicturesOldestFirstAndKeepsThoseOnScreen) {
  // Entries with used of 10 or more count as on screen; 9 is the newest value that can still be
  // dropped.
  app->imageFrame = 10;
  // 1 MiB each (512 x 512 x 4 bytes): 45 on screen, four stale ones.
  for (int i = 0; i < 45; ++i) app->sessionImages["on" + std::to_string(i)] = picture(512, 512, 10);
  app->attachmentThumbs["old"] = picture(512, 512, 3);
  app->sessionImages["older"] = picture(512, 512, 2);
  app->attachmentThumbs["newer"] = picture(512, 512, 9);
  app->sessionImages["newest stale"] = picture(512, 512, 9);
  // Without a bitmap an entry adds no bytes and is not a candidate, so trimming leaves it in
  // place.
  app->sessionImages["unloaded"] = std::make_shared<sessionImage>();
  // This reference outlives the erase, so the trimmed flag can be read afterwards.
  std::shared_ptr<sessionImage> older = app->sessionImages["older"];
  // Dropping "older" (used 2) brings the total to 48 MiB and ends the loop before "old" (used 3),
  // though the two sit in different caches.
  app->trimImages();  // 49 MiB: one over
  EXPECT_FALSE(app->sessionImages.contains("older"));
  EXPECT_TRUE(older->trimmed);
  EXPECT_TRUE(app->attachmentThumbs.contains("old"));
  EXPECT_TRUE(app->sessionImages.contains("unloaded"));

  // Pictures drawn in the latest frame stay even over the budget.
  for (int i = 45; i < 60; ++i)
    app->sessionImages["on" + std::to_string(i)] = picture(512, 512, 10);
  // 63 MiB now: the three stale pictures go, then the loop stops at the first one on screen with
  // 60 MiB left.
  app->trimImages();
  EXPECT_FALSE(app->attachmentThumbs.contains("old"));
  EXPECT_FALSE(app->attachmentThumbs.contains("newer"));
  EXPECT_FALSE(app->sessionImages.contains("newest stale"));
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(app->sessionImages.contains("on" + std::to_string(i)));
}

TEST_F(ImageCache, ThumbnailsLandOnlyInTheEntryThatAskedLast) {
  namespace pics = orvo::ui::testing;
  std::string png = pics::encodeTestPNG(800, 600, pics::blockPicture(800, 600));
  auto loadPNG = [png](const base::Context&) -> base::Result<std::string> { return png; };
  struct tc {
    const char* name;
    int boxX, boxY;
    // The 440 x 320 default scales 800 x 600 by 320/600, giving 426.7 x 320; a short side of 236
    // gives 314.7 x 236.
    std::pair<int, int> want;
  } boxes[] = {{"no box", 0, 0, {427, 320}},
               {"short side", 0, 236, {315, 236}},
               {"fitted", 960, 480, {640, 480}}};
  for (const tc& c : boxes) {
    auto img = std::make_shared<sessionImage>(
        sessionImage{.load = loadPNG, .boxX = c.boxX, .boxY = c.boxY});
    app->loadThumb(img);
    runQueued();
    EXPECT_EQ(img->bitmap.Size(), c.want) << c.name;
    EXPECT_FALSE(img->failed) << c.name;
  }

  auto failing = std::make_shared<sessionImage>(
      sessionImage{.load = [](const base::Context&) -> base::Result<std::string> {
        // The loader succeeds here, so the failure has to come from decoding the bytes.
        return std::string("junk");
      }});
  app->loadThumb(failing);
  runQueued();
  EXPECT_TRUE(failing->failed);
  EXPECT_FALSE(failing->bitmap);

  // Trimmed while it loaded: the result is dropped.
  auto trimmed = std::make_shared<sessionImage>(sessionImage{.load = loadPNG});
  app->loadThumb(trimmed);
  trimmed->trimmed = true;
  runQueued();
  EXPECT_FALSE(trimmed->bitmap);

  // Asked again before the first answer: only the latest request lands.
  auto again = std::make_shared<sessionImage>(sessionImage{.load = loadPNG});
  app->loadThumb(again);
  // The first job is taken out of the queue so that it can run after the second request has raised
  // the entry's number.
  std::function<void()> first = std::move(queued.front());
  queued.clear();
  app->loadThumb(again);
  again->boxX = 0;
  first();
  EXPECT_FALSE(again->bitmap) << "an older request";
  runQueued();
  EXPECT_TRUE(again->bitmap);
}

}  // namespace
}  // namespace kuvo::mac
