// Image loads run on background tasks: one per URL and Options value, and
// the picture is there in a later frame.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/testing/patience.h"
#include "orvo/internal/scene/image.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/markdown/view.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::markdown {
namespace {

// Every byte is 255, so the picture is opaque white at four bytes a pixel: 800 by 400 gives a
// stride of 3200 bytes.
ImageSource picture(int w, int h) {
  auto pic = std::make_shared<scene::Picture>();
  pic->W = w;
  pic->H = h;
  pic->Stride = w * 4;
  pic->Pix.assign(static_cast<size_t>(w * h * 4), 255);
  return ui::NewBitmap(pic);
}

TEST(MarkdownImages, OneLoadPerURL) {
  std::mutex mu;
  std::condition_variable cv;
  int loads = 0;  // guarded by mu
  Options opts;
  // Runs on background tasks while the test thread reads loads, hence the lock around the count.
  opts.LoadImage = [&](std::string_view url) -> base::Result<ImageSource> {
    std::lock_guard<std::mutex> lock(mu);
    loads++;
    cv.notify_all();
    if (url == "bad.png") return base::Fail(base::Error::New("no such picture"));
    return picture(800, 400);
  };
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  ui::testing::RecordingHost host;
  std::unique_ptr<ui::engine> rt = ui::newRuntime(
      [&](ui::context& c) {
        ui::Context ctx = ui::makeContext(&c);
        View(ctx, "![a](x.png) ![b](x.png) ![](bad.png)", &opts);
      },
      &host);
  rt->text = sys.get();
  auto frame = [&] {
    rt->changed();
    rt->runFrame();
  };
  frame();
  {
    std::unique_lock<std::mutex> lock(mu);
    // Waits for at least two loads rather than exactly two, so a surplus load ends the wait and
    // can then fail the exact count below.
    ASSERT_TRUE(cv.wait_for(lock, base::testing::Patience(), [&] { return loads >= 2; }));
  }
  // Two more frames meet the same URLs again, including the one that failed, and would start any
  // repeated load.
  frame();
  frame();
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(loads, 2) << "one load for the two images of x.png, one for bad.png, none again";
  }
  rt.reset();
  // Here offer serves as a lookup: false as the second value shows that the view had already made
  // the entry. The cache is reached through opts, so it outlives the runtime.
  auto [good, madeGood] = opts.images->offer("x.png");
  auto [bad, madeBad] = opts.images->offer("bad.png");
  EXPECT_FALSE(madeGood);
  EXPECT_FALSE(madeBad);
  // The load stores its picture right after the loader returns.
  auto stored = [&] {
    std::lock_guard<std::mutex> lock(good->mu);
    return good->src.has_value();
  };
  (void)base::testing::Eventually(stored);
  // If the wait above ran out of time, the first check below reports it.
  std::scoped_lock lock(good->mu, bad->mu);
  ASSERT_TRUE(good->src.has_value());
  EXPECT_FLOAT_EQ(aspectRatio(*good->src), 2);
  EXPECT_FALSE(bad->src.has_value()) << "a failed load leaves the placeholder for good";
}

}  // namespace
}  // namespace orvo::markdown
