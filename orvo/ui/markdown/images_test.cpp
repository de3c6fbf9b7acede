// Loaded pictures of an image row are drawn by the toolkit's image element:
// narrowed to the view's width at the picture's own aspect ratio, labelled
// by the description, with the title as tooltip when there is one.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/scene/image.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/markdown/view.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::markdown {
namespace {

ImageSource plainBitmap(int w, int h) {
  auto pic = std::make_shared<scene::Picture>();
  pic->W = w;
  pic->H = h;
  pic->Stride = w * 4;
  pic->Pix.assign(static_cast<size_t>(w * h * 4), 255);
  return ui::NewBitmap(pic);
}

void imageNodes(ui::node* n, std::vector<ui::node*>& out) {
  for (; n != nullptr; n = n->next) {
    if (n->kind == ui::Kind::kImage) out.push_back(n);
    imageNodes(n->first, out);
  }
}

TEST(MarkdownImages, ALoadedPictureKeepsItsAspectRatioWhenNarrowed) {
  Options opts;
  // The loader is never asked: the cache already holds both pictures.
  opts.LoadImage = [](std::string_view) -> base::Result<ImageSource> {
    return base::Fail(base::Error::New("not expected"));
  };
  for (const char* url : {"wide.png", "small.png"}) {
    auto [entry, made] = opts.images->offer(url);
    ASSERT_TRUE(made);
    entry->src = std::string(url) == "wide.png" ? plainBitmap(800, 400) : plainBitmap(40, 40);
  }
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  ui::testing::RecordingHost host;
  host.windowSize = {300, 600, 1};
  std::unique_ptr<ui::engine> rt = ui::newRuntime(
      [&](ui::context& c) {
        ui::Context ctx = ui::makeContext(&c);
        View(ctx, "![Wide one](wide.png \"A wide picture\") ![](small.png)", &opts);
      },
      &host);
  rt->text = sys.get();
  rt->changed();
  rt->runFrame();

  std::vector<ui::node*> images;
  imageNodes(rt->c.root, images);
  ASSERT_EQ(images.size(), 2u);
  struct Want {
    float w, h;
    const char* label;
    bool tooltip;
  };
  const Want want[] = {{300, 150, "Wide one", true}, {40, 40, "", false}};
  for (size_t i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    const ui::state& st = *rt->states.at(images[i]->id);
    EXPECT_FLOAT_EQ(st.w, want[i].w);
    EXPECT_FLOAT_EQ(st.h, want[i].h);
    EXPECT_EQ(images[i]->extra().label, want[i].label);
    EXPECT_EQ(images[i]->tip, want[i].tooltip);
  }
  rt.reset();
}

}  // namespace
}  // namespace orvo::markdown
