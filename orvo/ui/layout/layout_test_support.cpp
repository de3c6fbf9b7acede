/*
 * Builds frames for tests and paints them without the real frame loop. drawFrame runs the steps in
 * the order they depend on: hooks, begin, build, layout, commit, paint. A test that calls them
 * itself must keep that order, since layout reads the tree the build made and the paint reads what
 * layout and commit left in the engine. The harness owns the text system; the engine holds only a
 * raw pointer to it.
 */
#include "orvo/ui/layout/layout_test_support.h"

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/frame_steps.h"
#include "orvo/ui/layout/placement.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {

layoutHarness::layoutHarness()
    : sys(text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); })) {
  rt.text = sys.get();
}

layoutHarness::layoutHarness(std::unique_ptr<text::System> system) : sys(std::move(system)) {
  rt.text = sys.get();
}

layoutHarness::~layoutHarness() = default;

raster::Image layoutHarness::drawFrame(float w, float h, float scale,
                                       const std::function<void()>& build) {
  likeTheFrameLoop();
  begin(w, h);
  build();
  layout();
  rt.commit(c.root, w, h);
  return paintFrame(w, h, scale);
}

void layoutHarness::likeTheFrameLoop() {
  installPlacement(rt.hooks);
  rt.steps.transformAt = transformAt;
}

raster::Image layoutHarness::paintFrame(float w, float h, float scale) {
  sys->BeginFrame();
  // As in the frame loop, a full atlas is made roomier and the frame painted
  // again.
  for (int paints = 1;; paints++) {
    paint(rt, c.root, w, h, scale);
    // The check follows the paint, so kMaxPaints bounds the paints and the last one is kept even
    // if the atlas is still full.
    if (!sys->Full() || paints == kMaxPaints) break;
    sys->MakeRoom();
  }
  raster::Image img =
      raster::NewImage(static_cast<int>(rt.scene.Width), static_cast<int>(rt.scene.Height));
  raster::Render(&img, rt.scene);
  sys->EndFrame();
  return img;
}

void layoutHarness::begin(float w, float h) {
  // seenNow in placement.cpp compares against this number, so it has to move on before the build.
  rt.frame++;
  rt.pass = 0;
  c.reset(base::TimePoint{}, w, h);
}

void layoutHarness::layout() { layoutTree(*c.root, c.w, c.h); }

node* layoutHarness::box() { return c.newElement(Kind::kBox); }

node* layoutHarness::text(std::string_view s) {
  node* n = c.newElement(Kind::kText);
  n->text = s;
  return n;
}

node* layoutHarness::children(node* n, const std::function<void()>& fn) {
  return c.Children(n, fn);
}

}  // namespace orvo::ui
