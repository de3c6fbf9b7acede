// Web views embedded in a drawn window over the stand-in: placement, scale,
// corners, stacking, hit testing through drawn covers, focus and closing.

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "standin/appkit/input.h"
#include "standin/darwin/core_graphics.h"
#include "standin/metal/metal.h"

namespace orvo::darwin::backend {
namespace {

using testing::SurfaceFixture;
namespace ak = standin::appkit;

// Each test makes web views, hands the surface a list of placements, and reads the result back
// from the native views, the focus or the recorded events. A web view is three nested views: the
// clip cuts off what lies outside the visible part, the pane scales and rounds, and the web view
// inside it fills the pane. PlaceWebViews takes the whole layout on each call, so a view missing
// from the list is hidden and list order is stacking order. Tests send selectors straight to a
// native view when they check what it forwards to the host window.
class EmbeddedWebViewTest : public ::testing::Test, public SurfaceFixture {
 protected:
  // Core Animation's transactions come with the Metal stand-in.
  EmbeddedWebViewTest() { standin::metal::Install(); }
  // The cast down from the platform type gives the tests the clip, pane and web handles. The new
  // web view has no place yet, so a test must call PlaceWebViews before it looks at geometry or
  // hit testing.
  std::shared_ptr<window> make() {
    platform::WindowOptions o;
    o.Opacity = 1;
    auto made = s->NewWebView(o, pageHandler);
    EXPECT_TRUE(made.has_value());
    auto v = std::dynamic_pointer_cast<window>(*made);
    EXPECT_NE(v, nullptr);
    return v;
  }
  // With Clip equal to Frame nothing is cut off, and Width and Height keep their defaults. The
  // placement holds a bare pointer, so the caller's shared_ptr has to outlive its use.
  static platform::WebViewPlacement at(window& v, platform::RectF frame) {
    platform::WebViewPlacement p;
    p.WebView = &v;
    p.Frame = frame;
    p.Clip = frame;
    return p;
  }
  // The clips of the content view's subviews in back-to-front order, as
  // indexes into views (-1 for any other subview).
  std::vector<int> stacking(const std::vector<window*>& views) {
    // Hidden clips are listed too, because only identity is compared. For views {a, b} with b at
    // the back, a before it and the surface on top, the result is {1, 0, -1}.
    std::vector<int> order;
    Id subviews = send(w->view.get(), "subviews");
    for (Word i = 0; i < Word(sendInt(subviews, "count")); ++i) {
      Id sub = send(subviews, "objectAtIndex:", i);
      int found = -1;
      for (std::size_t j = 0; j < views.size(); ++j) {
        if (views[j]->clip.get() == sub) found = int(j);
      }
      order.push_back(found);
    }
    return order;
  }
  static NSRect frameOf(Id view) { return sendTyped<NSRect()>(view, "frame"); }
  static NSRect boundsOf(Id view) { return sendTyped<NSRect()>(view, "bounds"); }

  // Shared by the web views a test makes, and separate from the host window's handler, so an event
  // found in handler.surfaceEvents was delivered to the host.
  testing::RecordingWindowHandler pageHandler;
};

TEST_F(EmbeddedWebViewTest, PlacementSizesTheClipPaneAndPage) {
  // Frame and clip count from the top left of the content view. A width and height of 0 give the
  // page the frame's own size. The clip frame is in the content view's coordinates, the pane frame
  // in the clip's.
  struct Case {
    const char* name;
    platform::RectF frame, clip;
    double width, height;
    NSRect clipFrame, paneFrame;
    NSSize page;
  };
  // The content view is 400 by 300; clips are flipped to its bottom-left origin.
  // The content view is 400 by 272 (the title bar takes 28 of the 300);
  // clips are flipped to its bottom-left origin.
  ASSERT_EQ(boundsOf(w->view.get()).Size.Height, 272);
  // The clip's y is the content height less the clip's top and height: 272 - 20 - 100 = 152, and
  // 272 - 0 - 50 = 222 for the clipped case. The pane's origin is the frame's less the clip's, so
  // there -50 - 0 = -50 and the upper half of the page is cut off.
  const Case cases[] = {
      {"frame size",
       {10, 20, 200, 100},
       {10, 20, 200, 100},
       0,
       0,
       {{10, 152}, {200, 100}},
       {{0, 0}, {200, 100}},
       {200, 100}},
      {"twice as wide",
       {10, 20, 200, 100},
       {10, 20, 200, 100},
       400,
       200,
       {{10, 152}, {200, 100}},
       {{0, 0}, {200, 100}},
       {400, 200}},
      {"clipped at the top",
       {0, -50, 200, 100},
       {0, 0, 200, 50},
       0,
       0,
       {{0, 222}, {200, 50}},
       {{0, -50}, {200, 100}},
       {200, 100}},
  };
  auto v = make();
  EXPECT_TRUE(sendBool(v->clip.get(), "isHidden")) << "hidden until placed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::WebViewPlacement p = at(*v, c.frame);
    p.Clip = c.clip;
    p.Width = c.width;
    p.Height = c.height;
    // The same web view goes through the cases in turn, so each placement must also undo the one
    // before: the page goes to 400 by 200 and back to 200 by 100.
    s->PlaceWebViews({p});
    EXPECT_FALSE(sendBool(v->clip.get(), "isHidden"));
    EXPECT_EQ(frameOf(v->clip.get()), c.clipFrame);
    EXPECT_EQ(frameOf(v->pane.get()), c.paneFrame);
    EXPECT_EQ(boundsOf(v->pane.get()).Size, c.page);
    // The web view takes the page size rather than the frame size, so the page lays out at its
    // full width and the pane's bounds do the scaling.
    EXPECT_EQ(frameOf(v->web.get()), (NSRect{{0, 0}, c.page}));
    // Two points a page width apart are converted to layer units, and their difference cancels any
    // offset. A 400 wide page in a 200 wide frame gives 200 / 400 = 0.5.
    NSPoint left = sendTyped<NSPoint(NSPoint)>(v->pane.get(), "convertPointToLayer:", NSPoint{});
    NSPoint right = sendTyped<NSPoint(NSPoint)>(v->pane.get(),
                                                "convertPointToLayer:", NSPoint{c.page.Width, 0});
    EXPECT_EQ((right.X - left.X) / c.page.Width, c.frame.W / c.page.Width) << "shown scale";
  }
}

TEST_F(EmbeddedWebViewTest, CornersUseTheLayerRadiusOnTheRoundedCornersOnly) {
  // Layer corners: min-x min-y 1 (bottom-left of the flipped pane), max-x
  // min-y 2, min-x max-y 4 (top-left), max-x max-y 8.
  struct Case {
    const char* name;
    platform::CornerRadii radii;
    double pageWidth;  // 0: the frame's
    double frameWidth;
    double radius;
    Word corners;
  };
  // Radii run clockwise from the top left, so {0, 0, 0, 5} rounds the bottom left, bit 1. They
  // scale with the page: 8 * 200 / 400 = 4 at half scale. An empty page has no width to divide by
  // and must come out as radius 0.
  const Case cases[] = {
      {"top corners", {8, 8, 0, 0}, 0, 200, 8, 4 | 8},
      {"all corners", {6, 6, 6, 6}, 0, 200, 6, 15},
      {"bottom-left only", {0, 0, 0, 5}, 0, 200, 5, 1},
      {"page at half scale", {8, 8, 8, 8}, 400, 200, 4, 15},
      {"square", {0, 0, 0, 0}, 0, 200, 0, 15},
      {"empty page", {8, 8, 8, 8}, 0, 0, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh web view per case keeps the radius and corner bits of one case from passing for the
    // next.
    auto v = make();
    Id layer = send(v->pane.get(), "layer");
    platform::WebViewPlacement p = at(*v, {0, 0, c.frameWidth, 100});
    p.Width = c.pageWidth;
    p.Height = c.pageWidth > 0 ? 200 : 0;
    p.Radii = c.radii;
    s->PlaceWebViews({p});
    EXPECT_EQ(sendTyped<double()>(layer, "cornerRadius"), c.radius);
    // With radius 0 the corner bits have no visible effect, so they are left unchecked.
    if (c.radius > 0) {
      EXPECT_EQ(Word(sendInt(layer, "maskedCorners")), c.corners);
    }
    EXPECT_EQ(send(layer, "mask"), Id{0});
    v->Close();
  }
}

TEST_F(EmbeddedWebViewTest, UnevenCornersMaskThePaneWithAPathThroughTheCorners) {
  using standin::darwin::PathElement;
  auto v = make();
  Id layer = send(v->pane.get(), "layer");
  platform::WebViewPlacement p = at(*v, {0, 0, 200, 100});
  // A layer has a single cornerRadius, so two different rounded corners need a mask, and the
  // radius must be 0 or both would cut.
  p.Radii = {8, 4, 0, 0};
  s->PlaceWebViews({p});
  EXPECT_EQ(sendTyped<double()>(layer, "cornerRadius"), 0);
  Id mask = send(layer, "mask");
  ASSERT_NE(mask, Id{0});
  // The layer's origin is bottom-left: the pane's top edge is y = 100.
  const std::vector<PathElement> want = {
      {0, {{0, 50}}, 0},
      {1, {{0, 100}, {100, 100}}, 8},
      {1, {{200, 100}, {200, 50}}, 4},
      {1, {{200, 0}, {100, 0}}, 0},
      {1, {{0, 0}, {0, 50}}, 0},
      {2, {}, 0},
  };
  // The path starts halfway up the left edge and runs clockwise. Each corner entry names the
  // corner, then the middle of the side that follows, so every arc has half a side to fit in.
  // Square corners stay in the path with radius 0.
  EXPECT_EQ(standin::darwin::PathElements(send(mask, "path")), want);
  // Another uneven layout replaces only the path; even corners drop the mask.
  p.Radii = {2, 4, 0, 0};
  s->PlaceWebViews({p});
  EXPECT_EQ(send(layer, "mask"), mask);
  EXPECT_EQ(standin::darwin::PathElements(send(mask, "path"))[1].radius, 2);
  // Square corners don't count as uneven: {4, 4, 0, 0} has one radius among its rounded corners,
  // so the layer's own radius and corner bits are enough.
  p.Radii = {4, 4, 0, 0};
  s->PlaceWebViews({p});
  EXPECT_EQ(send(layer, "mask"), Id{0});
  EXPECT_EQ(sendTyped<double()>(layer, "cornerRadius"), 4);
}

TEST_F(EmbeddedWebViewTest, StackingFollowsThePlacementOrderAndKeepsFocus) {
  auto a = make();
  auto b = make();
  platform::WebViewPlacement pa = at(*a, {0, 0, 200, 100});
  // The two frames overlap from x 100 to 200 and y 50 to 100, where the stacking order decides
  // which page shows.
  platform::WebViewPlacement pb = at(*b, {100, 50, 200, 100});
  s->PlaceWebViews({pa, pb});
  // Both clips lie directly below the surface view (-1), B in front.
  EXPECT_EQ(stacking({a.get(), b.get()}), (std::vector<int>{0, 1, -1}));
  // The page is focused before the swap because a reorder that took its clip out of the window,
  // even briefly, could lose the first responder.
  send(w->win, "makeFirstResponder:", a->web.get());
  s->PlaceWebViews({pb, pa});
  EXPECT_EQ(stacking({a.get(), b.get()}), (std::vector<int>{1, 0, -1}));
  EXPECT_EQ(send(w->win, "firstResponder"), a->web.get()) << "the focused page keeps focus";
  // A web view left out is hidden, and the surface takes the focus it held.
  s->PlaceWebViews({pb});
  EXPECT_TRUE(sendBool(a->clip.get(), "isHidden"));
  EXPECT_FALSE(sendBool(b->clip.get(), "isHidden"));
  EXPECT_EQ(send(w->win, "firstResponder"), s->view.get());
}

TEST_F(EmbeddedWebViewTest, PressesOnCoversReachTheSurfaceAndOthersThePage) {
  auto v = make();
  platform::WebViewPlacement p = at(*v, {0, 0, 400, 300});
  p.Covers = {{300, 0, 100, 40}};
  s->PlaceWebViews({p});
  struct Case {
    double x, y;
    bool surface;
  };
  // The cover spans x 300 to 400 and y 0 to 40. The first point is inside it, the second left of
  // it, and the third in its columns but below its lower edge.
  const Case cases[] = {{350, 20, true}, {100, 100, false}, {350, 60, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    // Drops the kinds recorded so far, so that a pointer down found below can only come from this
    // click.
    takeKinds();
    deliver(event(ak::kLeftMouseDown, c.x, c.y));
    deliver(event(ak::kLeftMouseUp, c.x, c.y));
    std::vector<int> kinds = takeKinds();
    bool pressed = std::find(kinds.begin(), kinds.end(), platform::EventPointerDown) != kinds.end();
    EXPECT_EQ(pressed, c.surface);
    // The lookup by point must agree with where the press went: null under a cover, the page
    // elsewhere.
    EXPECT_EQ(s->webViewAt(c.x, c.y), c.surface ? nullptr : v.get());
  }
}

TEST_F(EmbeddedWebViewTest, PointerUnderACoverLeavesThePageOnce) {
  auto v = make();
  platform::WebViewPlacement p = at(*v, {0, 0, 400, 300});
  p.Covers = {{300, 0, 100, 40}};
  s->PlaceWebViews({p});
  Id web = v->web.get();
  struct Step {
    const char* name;
    const char* selector;
    double x, y;
    bool inside;                // the page believes the pointer is over it
    std::int64_t moves, exits;  // what the page has seen so far
  };
  // The counts are running totals. Going under the cover gives the page one exit and no move, and
  // further events there add nothing. Entering beside the cover counts as a move, so moves go from
  // 1 to 2 while exits stay at 1.
  const Step steps[] = {
      {"move on the page", "mouseMoved:", 100, 100, true, 1, 0},
      {"move under the cover", "mouseMoved:", 350, 20, false, 1, 1},
      {"cursor update under the cover", "cursorUpdate:", 350, 20, false, 1, 1},
      {"move under the cover again", "mouseMoved:", 360, 10, false, 1, 1},
      {"enter beside the cover", "mouseEntered:", 350, 60, true, 2, 1},
      {"cursor update on the page", "cursorUpdate:", 350, 60, true, 3, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Sent straight to the web view, past the window's hit testing, so the view itself has to
    // notice the cover. The event is the same kind each time; the selector and the position make
    // the step.
    send(web, step.selector, event(ak::kMouseMoved, step.x, step.y).AsId());
    EXPECT_EQ(sendBool(web, "_standinPointerInside"), step.inside);
    EXPECT_EQ(sendTyped<std::int64_t()>(web, "_standinPointerMoves"), step.moves);
    EXPECT_EQ(sendTyped<std::int64_t()>(web, "_standinPointerExits"), step.exits);
    EXPECT_EQ(v->pointerIn, step.inside);
  }
  // The exit is reported far outside the page, so no element can still lie under the pointer.
  EXPECT_EQ(sendTyped<NSPoint()>(web, "_standinExitLocation"), (NSPoint{-100000, -100000}));
}

TEST_F(EmbeddedWebViewTest, TabIntoFocusesThePageFromEitherEnd) {
  for (auto direction : {platform::TabDirection::kFirst, platform::TabDirection::kLast}) {
    auto v = make();
    s->PlaceWebViews({at(*v, {0, 0, 200, 100})});
    // Focus starts on the surface, so finding it on the page afterwards proves that TabInto moved
    // it.
    send(w->win, "makeFirstResponder:", s->view.get());
    v->TabInto(direction);
    EXPECT_EQ(send(w->win, "firstResponder"), v->web.get());
    v->Close();
    EXPECT_EQ(send(w->win, "firstResponder"), s->view.get());
    v->TabInto(direction);  // closed: nothing
    EXPECT_EQ(send(w->win, "firstResponder"), s->view.get());
  }
}

TEST_F(EmbeddedWebViewTest, PressesKeysAndTabsThePageLeavesReachTheDrawing) {
  auto v = make();
  s->PlaceWebViews({at(*v, {0, 0, 400, 272})});
  takeKinds();
  struct Press {
    standin::darwin::Word type;
    std::int64_t button;
    int want;
  };
  for (Press p : {Press{ak::kLeftMouseDown, 0, 0}, Press{ak::kRightMouseDown, 1, 1}}) {
    ak::EventObject& e = event(p.type, 120, 80);
    e.buttonNumber = p.button;
    e.modifierFlags = ak::kFlagShift;
    send(v->web.get(), p.type == ak::kLeftMouseDown ? "mouseDown:" : "rightMouseDown:", e.AsId());
    // Exactly one event per press is expected, and the clear at the end of the loop keeps index 0
    // the current one.
    ASSERT_EQ(handler.surfaceEvents.size(), 1u);
    const platform::SurfaceEvent& got = handler.surfaceEvents[0];
    EXPECT_EQ(got.Kind, platform::EventWebViewPress);
    // The frame starts at the content view's origin and the page is unscaled, so page and surface
    // positions are the same here.
    EXPECT_EQ(got.X, 120);
    EXPECT_EQ(got.Y, 80);
    EXPECT_EQ(got.Button, p.want);
    EXPECT_EQ(got.Mods, platform::ModShift);
    handler.surfaceEvents.clear();
  }
  // Tab past either end of the page: the surface takes focus and hears it.
  for (bool backwards : {false, true}) {
    // The previous round left the focus on the surface, so the page has to be focused again before
    // the next tab out.
    send(w->win, "makeFirstResponder:", v->web.get());
    send(w->win,
         backwards ? "selectKeyViewPrecedingView:" : "selectKeyViewFollowingView:", v->web.get());
    EXPECT_EQ(send(w->win, "firstResponder"), s->view.get());
    ASSERT_FALSE(handler.surfaceEvents.empty());
    const platform::SurfaceEvent& got = handler.surfaceEvents.back();
    EXPECT_EQ(got.Kind, platform::EventWebViewTabOut);
    EXPECT_EQ(got.Key, platform::KeyTab);
    EXPECT_EQ(got.Mods, backwards ? platform::ModShift : platform::ModNone);
    EXPECT_EQ(got.WebView, v.get());
    handler.surfaceEvents.clear();
  }
  // A key the page left alone reaches the pane; Escape arrives as a command.
  ak::EventObject& k = event(ak::kKeyDown);
  k.keyCode = 0;
  k.characters = k.charactersIgnoringModifiers = "a";
  send(v->pane.get(), "keyDown:", k.AsId());
  // The command carries no key event, so the key code for Escape must be supplied by the receiver.
  send(v->clip.get(), "cancelOperation:", Id{0});
  ASSERT_EQ(handler.surfaceEvents.size(), 2u);
  EXPECT_EQ(handler.surfaceEvents[0].Kind, platform::EventWebViewKey);
  EXPECT_EQ(handler.surfaceEvents[0].Key, platform::KeyA);
  EXPECT_EQ(handler.surfaceEvents[0].WebView, v.get());
  EXPECT_EQ(handler.surfaceEvents[1].Kind, platform::EventWebViewKey);
  EXPECT_EQ(handler.surfaceEvents[1].Key, platform::KeyEscape);
  EXPECT_EQ(int(platform::KeyEscape), 2);
}

TEST_F(EmbeddedWebViewTest, ClosingAFocusedWebViewGivesFocusBackAndForgetsIt) {
  auto a = make();
  auto b = make();
  s->PlaceWebViews({at(*a, {0, 0, 200, 100}), at(*b, {200, 0, 200, 100})});
  send(w->win, "makeFirstResponder:", a->web.get());
  // Shows that the point finds the page while it is open, which gives the null after closing its
  // meaning.
  ASSERT_EQ(s->webViewAt(50, 50), a.get());
  a->Close();
  // A second Close must change nothing, neither the focus nor the host's list.
  a->Close();
  EXPECT_EQ(send(w->win, "firstResponder"), s->view.get());
  EXPECT_EQ(s->webViewAt(50, 50), nullptr) << "forgotten before the next placement";
  EXPECT_EQ(s->webViewAt(250, 50), b.get());
  EXPECT_EQ(w->webViews.size(), 1u);
  // Had the closed clip only been hidden, it would still appear here as 0.
  EXPECT_EQ(stacking({a.get(), b.get()}), (std::vector<int>{1, -1}));
  // The host's teardown closes the rest without touching its own window.
  w->Close();
  pass();
  // The test's own shared_ptr keeps b alive past the host's teardown, so its state can still be
  // read.
  EXPECT_TRUE(b->closed);
  EXPECT_TRUE(w->webViews.empty());
}

}  // namespace
}  // namespace orvo::darwin::backend
