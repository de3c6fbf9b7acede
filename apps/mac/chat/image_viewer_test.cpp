/*
 * Checks which picture the viewer shows while loads are still under way. The fixture holds
 * background work back, so showImages and stepImage change the state at once while their loads
 * wait until runFirst or runQueued lets them go. In that interval a test can step on, close the
 * viewer or zoom, then see whether the late result is applied or dropped. The last test drives
 * copyImage through the same queue.
 */
#include "apps/mac/chat/image_viewer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/chat/thumbnails.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "orvo/ui/pictures/picture_files_test_support.h"

namespace kuvo::mac {
namespace {

namespace pics = orvo::ui::testing;

class ImageViewer : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    holdDispatch();
  }
  // A picture of w x h with its thumbnail already made.
  std::shared_ptr<sessionImage> picture(int w, int h) {
    // The thumbnail is fitted into 440 x 320 and not enlarged: 1600 x 1200 becomes 427 x 320,
    // while 20 x 20 stays as it is. The load returns the full PNG, so the shown size tells which
    // of the two is up.
    std::string png = pics::encodeTestPNG(w, h, pics::blockPicture(w, h));
    auto img = std::make_shared<sessionImage>();
    img->bitmap = *thumbnailIn(png, 440, 320);
    img->load = [png](const base::Context&) -> base::Result<std::string> { return png; };
    return img;
  }
};

TEST_F(ImageViewer, StepsWithinTheSetWithoutWrappingAround) {
  std::vector<std::shared_ptr<sessionImage>> set = {picture(40, 30), picture(50, 30),
                                                    picture(60, 30)};
  app->showImages(set, 2);
  EXPECT_TRUE(app->imageOpen);
  EXPECT_EQ(app->imageSet.size(), 3u);
  EXPECT_EQ(app->imageAt, 2u);
  EXPECT_EQ(app->imageFull, kFullLoading);
  // A step that is refused must not start a load, and each started load raises this number.
  uint64_t asked = app->imageRequest;

  app->stepImage(+1);  // past the last: nothing
  EXPECT_EQ(app->imageAt, 2u);
  EXPECT_EQ(app->imageRequest, asked);
  app->stepImage(-2);
  EXPECT_EQ(app->imageAt, 0u);
  app->stepImage(-1);
  EXPECT_EQ(app->imageAt, 0u);
  // Two loads are waiting. The one for the third picture carries an older request number and is
  // dropped, so the first picture lands.
  runQueued();
  EXPECT_EQ(app->imageShown.Size(), std::make_pair(40, 30));
  EXPECT_EQ(app->imageFull, 0);

  app->showImages({picture(10, 10)}, 0);
  EXPECT_TRUE(app->imageSet.empty()) << "a single picture has no set";
  app->showImages({}, 0);  // nothing to show: the viewer stays as it was
  EXPECT_TRUE(app->imageOpen);
}

TEST_F(ImageViewer, FullPictureLandsOnlyWhileStillWanted) {
  std::vector<std::shared_ptr<sessionImage>> set = {picture(1600, 1200), picture(880, 640)};

  // Stepped on before the first picture arrived: that one is dropped.
  app->showImages(set, 0);
  // The step raises imageRequest, which makes the first load's result stale before it has run.
  app->stepImage(+1);
  runFirst();
  EXPECT_EQ(app->imageShown.Size(), std::make_pair(440, 320)) << "still the second's thumbnail";
  EXPECT_EQ(app->imageFull, kFullLoading);
  // Set after the step, since showImages resets the zoom. The full picture is twice as wide as the
  // thumbnail, so 2 * 440 / 880 gives 1.
  app->imageZoom.scale = 2;
  runFirst();
  EXPECT_EQ(app->imageShown.Size(), std::make_pair(880, 640));
  EXPECT_EQ(app->imageFull, 0);
  EXPECT_FLOAT_EQ(app->imageZoom.scale, 1) << "the picture keeps its size on screen";

  // Closed before it arrived.
  app->showImages(set, 0);
  // Closing does not cancel the load; its result finds imageOpen false and leaves the thumbnail.
  app->imageOpen = false;
  runQueued();
  EXPECT_EQ(app->imageShown.Size(), std::make_pair(427, 320));

  // A picture that does not decode leaves the thumbnail and says so.
  auto junk = picture(20, 20);
  // The load itself succeeds here; it is the decoding that fails.
  junk->load = [](const base::Context&) -> base::Result<std::string> {
    return std::string("not a picture");
  };
  app->showImages({junk}, 0);
  runQueued();
  EXPECT_EQ(app->imageFull, kFullFailed);
  EXPECT_EQ(app->imageShown.Size(), std::make_pair(20, 20));
  EXPECT_EQ(logged.count("full image"), 1);

  // Without a way to load it there is nothing to wait for.
  auto still = picture(20, 20);
  still->load = nullptr;
  app->showImages({still}, 0);
  EXPECT_EQ(app->imageFull, 0);
  EXPECT_TRUE(queued.empty());
}

TEST_F(ImageViewer, CopyImageWritesPNGAndSaysCopied) {
  std::vector<std::string> written;
  // Records the bytes in place of a clipboard write.
  app->copyPNG = [&](std::string_view png) -> base::Result<void> {
    written.emplace_back(png);
    return {};
  };
  std::string jpeg = pics::encodeTestJPEG(8, 8, pics::blockPicture(8, 8));
  app->copyImage([jpeg](const base::Context&) -> base::Result<std::string> { return jpeg; });
  runQueued();
  ASSERT_EQ(written.size(), 1u);
  // The source was a JPEG, so the PNG signature shows that it was encoded anew.
  EXPECT_TRUE(written[0].starts_with("\x89PNG"));
  EXPECT_EQ(app->copiedAt, clock.Now());

  app->copyImage(
      [](const base::Context&) -> base::Result<std::string> { return std::string("x"); });
  runQueued();
  // Bytes that do not decode never reach copyPNG; the failure is logged instead.
  EXPECT_EQ(written.size(), 1u);
  EXPECT_EQ(logged.count("copy image"), 1);
}

}  // namespace
}  // namespace kuvo::mac
