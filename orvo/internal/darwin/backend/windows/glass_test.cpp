// Native glass views behind a drawn surface over the stand-in: one view per
// visible placement, kept across frames, stacked below the surface view and
// restacked only when out of order.

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "standin/darwin/object.h"
#include "standin/metal/metal.h"

namespace orvo::darwin::backend {
namespace {

using testing::SurfaceFixture;

// The clip equals the frame, so the pane counts as wholly visible; a test that wants it hidden
// shrinks Clip afterwards.
platform::GlassPlacement pane(std::uint64_t id, platform::RectF frame) {
  platform::GlassPlacement p;
  p.ID = id;
  p.Frame = frame;
  p.Clip = frame;
  return p;
}

class GlassTest : public ::testing::Test, public SurfaceFixture {
 protected:
  // Core Animation's transactions (for web views' corners) come with the Metal stand-in.
  GlassTest() { standin::metal::Install(); }

  Id glassOf(std::uint64_t id) { return s->glass.at(id).get(); }
  std::vector<Id> subviews() { return arrayItems(send(w->view.get(), "subviews")); }
  // The content view's subviews from the first listed view on, up to and
  // including the surface view.
  std::vector<Id> below(const std::vector<Id>& listed) {
    // find_first_of takes the earliest subview that matches any listed one, so the order of the
    // listed views does not matter and the result shows the real stacking order. Without the
    // surface view the result is empty and the comparison fails.
    std::vector<Id> all = subviews();
    auto first = std::find_first_of(all.begin(), all.end(), listed.begin(), listed.end());
    auto end = std::find(all.begin(), all.end(), s->view.get());
    return end == all.end() ? std::vector<Id>{} : std::vector<Id>(first, end + 1);
  }
  // Counts the calls recorded on the content view since the last ClearCalls, so a test clears them
  // first to measure a single placement.
  std::size_t restacks() {
    return standin::darwin::ObjectAt(w->view.get())
        .CallsTo("addSubview:positioned:relativeTo:")
        .size();
  }
};

TEST_F(GlassTest, PlacementsMakeViewsBelowTheSurface) {
  EXPECT_TRUE(s->NativeGlassSupported());
  platform::GlassPlacement p = pane(1, {10, 20, 100, 50});
  p.Style = 1;
  p.CornerRadius = 12;
  p.Tint = platform::Color{0, 0, 255, 128};
  s->PlaceGlass({p});
  Id v = glassOf(1);
  double height = sendTyped<NSRect()>(w->view.get(), "bounds").Size.Height;
  // Placements count y from the top, AppKit from the bottom: a top of 20 and a height of 50 put
  // the origin at height - 70.
  EXPECT_EQ(sendTyped<NSRect()>(v, "frame"), (NSRect{{10, height - 70}, {100, 50}}));
  EXPECT_EQ(sendInt(v, "style"), 1);
  EXPECT_EQ(sendTyped<double()>(v, "cornerRadius"), 12.0);
  EXPECT_NE(send(v, "tintColor"), 0u);
  EXPECT_FALSE(sendBool(v, "isHidden"));
  EXPECT_EQ(below({v}), (std::vector<Id>{v, s->view.get()}));

  // Placing the same ID without a tint has to clear the old colour from the view that is kept.
  p.Tint.reset();
  s->PlaceGlass({p});
  EXPECT_EQ(send(v, "tintColor"), 0u);
}

TEST_F(GlassTest, ZeroWidthClipRemovesThatView) {
  s->PlaceGlass({pane(1, {0, 0, 50, 50}), pane(2, {60, 0, 50, 50})});
  Id first = glassOf(1);
  // The extra reference keeps the view alive once its map entry is gone, so it can still be asked
  // for its superview.
  retain(first);
  platform::GlassPlacement hidden = pane(1, {0, 0, 50, 50});
  // The frame keeps its 50 by 50 size; the empty clip alone makes the pane invisible.
  hidden.Clip.W = 0;
  s->PlaceGlass({hidden, pane(2, {60, 0, 50, 50})});
  EXPECT_EQ(s->glass.count(1), 0u);
  EXPECT_EQ(send(first, "superview"), 0u);
  EXPECT_EQ(s->glassShown, std::vector<Id>{glassOf(2)});
  release(first);
}

TEST_F(GlassTest, SteadyPlacementsKeepTheirViewsAndOrder) {
  std::vector<platform::GlassPlacement> frame = {pane(1, {0, 0, 50, 50}), pane(2, {60, 0, 50, 50})};
  s->PlaceGlass(frame);
  Id a = glassOf(1), b = glassOf(2);
  EXPECT_EQ(below({a, b}), (std::vector<Id>{a, b, s->view.get()}));
  // Drops the calls made by the first placement, so that the count below covers the repeated one
  // alone.
  standin::darwin::ObjectAt(w->view.get()).ClearCalls();
  s->PlaceGlass(frame);
  EXPECT_EQ(glassOf(1), a);
  EXPECT_EQ(glassOf(2), b);
  EXPECT_EQ(restacks(), 0u);

  // The same two panes in reverse order: both views are kept, and each is moved once, hence two
  // restacks.
  s->PlaceGlass({frame[1], frame[0]});
  EXPECT_EQ(below({a, b}), (std::vector<Id>{b, a, s->view.get()}));
  EXPECT_EQ(restacks(), 2u);
}

TEST_F(GlassTest, WebViewRestackPutsTheGlassBackAboveThem) {
  testing::RecordingWindowHandler pageHandler;
  std::vector<std::shared_ptr<window>> pages;
  std::vector<platform::WebViewPlacement> placed;
  for (int i = 0; i < 2; ++i) {
    platform::WindowOptions o;
    o.Opacity = 1;
    pages.push_back(std::dynamic_pointer_cast<window>(*s->NewWebView(o, pageHandler)));
    platform::WebViewPlacement p;
    p.WebView = pages.back().get();
    p.Frame = p.Clip = {double(i) * 100, 100, 90, 90};
    placed.push_back(p);
  }
  s->PlaceWebViews(placed);
  s->PlaceGlass({pane(1, {0, 0, 50, 50}), pane(2, {60, 0, 50, 50})});
  Id a = glassOf(1), b = glassOf(2);
  // Only the web views are placed again, in reverse. The glass gets no new placement, yet must end
  // up above both clips and below the surface.
  s->PlaceWebViews({placed[1], placed[0]});
  EXPECT_EQ(below({pages[0]->clip.get(), pages[1]->clip.get(), a, b}),
            (std::vector<Id>{pages[1]->clip.get(), pages[0]->clip.get(), a, b, s->view.get()}));
  // The pages report to pageHandler, which is a local of this test, so they are closed before it
  // goes out of scope.
  for (auto& p : pages) p->Close();
}

TEST_F(GlassTest, MaterialBehindTheContent) {
  EXPECT_FALSE(s->ShowsMaterial());
  w->SetVibrancy("sidebar");
  EXPECT_TRUE(s->ShowsMaterial());
}

TEST_F(GlassTest, ClosingTheWindowReleasesTheViews) {
  s->PlaceGlass({pane(1, {0, 0, 50, 50})});
  Id v = glassOf(1);
  retain(v);
  w->Close();
  pass();
  EXPECT_EQ(send(v, "superview"), 0u);
  // The one reference left is the test's own from above, so neither the surface nor the view tree
  // still holds the view.
  EXPECT_EQ(standin::darwin::ObjectAt(v).RetainCount(), 1);
  release(v);
}

}  // namespace
}  // namespace orvo::darwin::backend
