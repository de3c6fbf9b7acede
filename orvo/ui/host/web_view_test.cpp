/*
 * Runs full frames over a recording host and compares the web-view and glass lists it received
 * with numbers worked out by hand. Each test sets build, which makes the elements, then runs
 * frames and reads the last list or the number of lists. Transforms are injected by element id
 * through a step of the engine, so those tests run one frame first to learn the id. The input
 * tests send surface events or call the engine's web-view functions, then look at focus, recorded
 * keys and the host's tab requests. Pixel snapping and painted holes are tested without an engine.
 */
#include "orvo/ui/host/web_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

using platform::RectF;

// Local transforms of chosen elements by id, for the frame step.
std::unordered_map<uint64_t, scene::Affine> transforms;

// Installed as a plain function pointer, which can capture nothing; that is why the map it reads
// is a global. Elements without an entry get the default transform, whose Set is false.
scene::Affine chosenTransform(const node& n, float, float) {
  auto found = transforms.find(n.id);
  return found != transforms.end() ? found->second : scene::Affine{};
}

// Builds a root with the children `build` makes and runs full frames over a
// recording host.
class WebViewTest : public frametest::frameFixture {
 protected:
  void SetUp() override {
    frameFixture::SetUp();
    // 400 x 300 points at two pixels per point; the expected clips below depend on this size.
    host.windowSize = {400, 300, 2};
    // The map outlives each test, and an id left from an earlier one could transform the wrong
    // element.
    transforms.clear();
    rt->steps.transformAt = &chosenTransform;
  }
  // Two frames, so that the second knows the window's scale.
  void frames() {
    rt->runFrame();
    rt->runFrame();
  }
  const std::vector<placedWebView>& lastList() {
    EXPECT_FALSE(host.webViewLists.empty());
    return host.webViewLists.back();
  }

  std::shared_ptr<WebView> page = std::make_shared<frametest::testWebView>();
};

// Each case gives another width if sizes are rounded or scaled on their own. In the second, edges
// 0.3 and 0.7 round to 0 and 1, width 1, while the size 0.4 alone would round to 0.
TEST(SnapPixelsTest, RoundsEdgesNotSizes) {
  struct Case {
    scene::Rect r;
    float scale;
    scene::Rect want;
  } cases[] = {
      {{10.2f, 0, 20.1f, 1}, 1.5f, {15, 0, 30, 2}},  // round(45.45) - 15
      {{0.3f, 0.3f, 0.4f, 0.4f}, 1, {0, 0, 1, 1}},
      {{0.7f, 0, 0.4f, 1}, 2, {1, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snapPixels(c.r, c.scale), c.want) << c.r.X << " " << c.r.W << " @" << c.scale;
  }
  // Neighbours sharing an edge stay adjacent whatever the scale.
  scene::Rect left = snapPixels({0, 0, 10.3f, 1}, 1.5f);
  // The shared edge is 10.3 * 1.5 = 15.45 for both, so the left one ends at 15 and the right one
  // starts there.
  scene::Rect right = snapPixels({10.3f, 0, 10.3f, 1}, 1.5f);
  EXPECT_EQ(left.X + left.W, right.X);
}

TEST_F(WebViewTest, ScaledElementIsPlacedInWindowPointsWithThePageSize) {
  node* shown = nullptr;
  build = [&](context& c) { shown = box(c)->Width(300)->Height(200)->Radius({8})->WebView(page); };
  // Needed for the element's id, which must stay the same in later builds for the transform to
  // find it.
  rt->runFrame();
  transforms[shown->id] = {.A = 2, .D = 2, .X = 100, .Y = 50, .Set = true};
  frames();
  const std::vector<placedWebView>& list = lastList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].v, page);
  // The origin is the translation, as the element sits at 0, 0; the size is 300 x 200 times 2.
  EXPECT_EQ(list[0].frame, (RectF{100, 50, 600, 400}));
  EXPECT_EQ(list[0].clip, (RectF{100, 50, 300, 250}));  // the window ends at 400 x 300
  EXPECT_EQ(list[0].size, (std::array<double, 2>{300, 200}));
  EXPECT_EQ(list[0].radii, (platform::CornerRadii{8, 8, 8, 8}));  // page points, not window
  EXPECT_TRUE(list[0].covers.empty());
}

TEST_F(WebViewTest, RotatedElementTakesItsBoundingBoxAndLosesItsCorners) {
  node* shown = nullptr;
  build = [&](context& c) { shown = box(c)->Width(100)->Height(50)->Radius({8})->WebView(page); };
  rt->runFrame();
  // A quarter turn, moved right so that it stays in the window.
  transforms[shown->id] = {.A = 0, .B = 1, .C = -1, .D = 0, .X = 150, .Y = 10, .Set = true};
  frames();
  const std::vector<placedWebView>& list = lastList();
  ASSERT_EQ(list.size(), 1u);
  // The turn maps a point to (150 - y, 10 + x). With x from 0 to 100 and y from 0 to 50 that spans
  // 100 to 150 across and 10 to 110 down.
  EXPECT_EQ(list[0].frame, (RectF{100, 10, 50, 100}));
  // Without an aligned scale the page takes the size of the bounding box, not the element's 100 x
  // 50.
  EXPECT_EQ(list[0].size, (std::array<double, 2>{50, 100}));
  EXPECT_EQ(list[0].radii, (platform::CornerRadii{}));
}

TEST_F(WebViewTest, PaddingAndBorderRoundTheContentBoxLikeTheBackground) {
  build = [&](context& c) {
    box(c)->Width(100)->Height(100)->Radius({10})->Padding({4})->WebView(page);
  };
  frames();
  const std::vector<placedWebView>& list = lastList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].frame, (RectF{4, 4, 92, 92}));
  // 10 less the padding of 4; the frame likewise loses 4 on each side, 100 - 8 = 92.
  EXPECT_EQ(list[0].radii, (platform::CornerRadii{6, 6, 6, 6}));
}

// The elements are 60 and 40 high, one below the other, so Y tells which was used: 0 for the
// first, 60 for the second.
TEST_F(WebViewTest, ATwiceBuiltWebViewIsPlacedOnceFromTheFirstShownElement) {
  struct Case {
    bool firstInert;
    double wantY;
  } cases[] = {
      {true, 60},  // hidden then shown: the shown one
      {false, 0},  // both shown: the first
  };
  for (const Case& c : cases) {
    build = [&](context& ctx) {
      node* first = box(ctx)->Height(60)->WebView(page);
      // The inert element is noted first and gets a placement, which the shown one must then
      // remove.
      if (c.firstInert) first->flags |= kFlagInert;
      box(ctx)->Height(40)->WebView(page);
    };
    frames();
    const std::vector<placedWebView>& list = lastList();
    ASSERT_EQ(list.size(), 1u) << c.firstInert;
    EXPECT_EQ(list[0].frame.Y, c.wantY) << c.firstInert;
    // In the second case the later element starts at 60, just where the chosen clip ends, so it
    // covers nothing.
    EXPECT_TRUE(list[0].covers.empty()) << c.firstInert;
  }
}

TEST_F(WebViewTest, AnInertElementIsPlacedCoveredWhole) {
  build = [&](context& c) {
    node* shown = box(c)->Height(80)->WebView(page);
    shown->flags |= kFlagInert;
  };
  frames();
  const std::vector<placedWebView>& list = lastList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].clip, (RectF{0, 0, 400, 80}));
  // The cover equals the clip, although no drawn content lies above the page.
  EXPECT_EQ(list[0].covers, std::vector<RectF>{list[0].clip});
}

TEST_F(WebViewTest, DrawnContentAboveCoversTheClippedPartOnce) {
  build = [&](context& c) {
    box(c)->Width(300)->Height(200)->WebView(page);
    // A popover reaching past the web view, one inside it, and one that
    // does not touch the web view.
    box(c)->Absolute()->Left(250)->Top(150)->Width(100)->Height(100);
    // Lies within the part of the first popover that covers the page, so it adds no rectangle of
    // its own.
    box(c)->Absolute()->Left(260)->Top(160)->Width(20)->Height(20);
    // Starts at x 320, past the page's right edge at 300; its intersection is empty and is
    // skipped.
    box(c)->Absolute()->Left(320)->Top(10)->Width(20)->Height(20);
  };
  frames();
  const std::vector<placedWebView>& list = lastList();
  ASSERT_EQ(list.size(), 1u);
  // The first popover spans 250 to 350 by 150 to 250, cut to the page's 300 x 200: 50 x 50 remain.
  EXPECT_EQ(list[0].covers, (std::vector<RectF>{{250, 150, 50, 50}}));
}

TEST_F(WebViewTest, InvisibleAndZeroSizedElementsAreNotPlaced) {
  build = [&](context& c) {
    // Refused for its flag, whereas the next one is refused for its empty frame.
    box(c)->Height(50)->Invisible()->WebView(page);
    box(c)->Height(0)->WebView(std::make_shared<frametest::testWebView>());
  };
  frames();
  // Not even an empty list is sent, because no web view was shown before.
  EXPECT_TRUE(host.webViewLists.empty());
}

TEST_F(WebViewTest, OneEmptyListFollowsTheLastWebView) {
  bool withPage = true;
  build = [&](context& c) {
    if (withPage) box(c)->Height(50)->WebView(page);
  };
  frames();
  // One list for each frame: the engine sends unchanged placements too, and the recorder keeps
  // them.
  EXPECT_EQ(host.webViewLists.size(), 2u);
  withPage = false;
  frames();
  rt->runFrame();
  // Three more frames ran without the page but added one list, since the empty one resets
  // webShown.
  ASSERT_EQ(host.webViewLists.size(), 3u);
  EXPECT_TRUE(host.webViewLists.back().empty());
}

// [SECTION] Focus and keys

class WebViewInputTest : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    // The elements stack from the top: the page at 0 to 100, field at 100 to 120, last at 120 to
    // 140. The press positions and the Tab order below rely on this.
    build = [this](context& c) {
      web = box(c)->Height(100)->Focusable()->WebView(page);
      web->more().inputFn = [this](const InputEvent& ev) {
        if (ev.Kind == InputKeyDown) keys.push_back(ev.Key);
        return true;
      };
      field = box(c)->Height(20)->Focusable();
      last = box(c)->Height(20)->Focusable();
    };
    frames();
  }
  // Sends the press as the window would, through routeEvent, so the route to webViewPress is
  // tested as well.
  void press(int button, float x, float y) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventWebViewPress;
    ev.Button = button;
    ev.X = x;
    ev.Y = y;
    (void)rt->routeEvent(ev);
  }
  void key(platform::Key k, platform::Modifiers mods = platform::ModNone) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Key = k;
    ev.Mods = mods;
    (void)rt->routeEvent(ev);
  }

  node* web = nullptr;
  node* field = nullptr;
  node* last = nullptr;
  std::vector<platform::Key> keys;
};

TEST_F(WebViewInputTest, OnlyAPrimaryPressFocusesTheHostingElement) {
  rt->focused = field->id;
  rt->focusVisible = true;
  // Another button updates hover and the list of pressed elements but leaves focus on field.
  press(1, 10, 10);
  EXPECT_EQ(rt->focused, field->id);
  EXPECT_EQ(rt->hover.back(), web->id);
  EXPECT_EQ(rt->downs.back(), web->id);
  press(0, 10, 10);
  EXPECT_EQ(rt->focused, web->id);
  EXPECT_FALSE(rt->focusVisible);
  // A primary press outside any web view takes focus away.
  press(0, 10, 110);
  // The point lies on field, which is focusable, yet a press reported for a web view focuses only
  // elements that show one.
  EXPECT_EQ(rt->focused, 0u);
}

TEST_F(WebViewInputTest, KeysTheWebViewLeftReachTheWindowButTabDoesNot) {
  rt->focused = field->id;
  rt->webViewKey(page, platform::ModNone, platform::KeyTab, platform::KeyTab, false);
  rt->webViewKey(page, platform::ModNone, platform::KeyNone, platform::KeyNone, false);
  // Both calls return before they look up the hosting element, so focus does not move.
  EXPECT_EQ(rt->focused, field->id);
  EXPECT_TRUE(keys.empty());

  rt->webViewKey(page, platform::ModCtrl, platform::KeyA, platform::KeyA, false);
  // The key came while field had focus; the hosting element takes focus first and then receives
  // it.
  EXPECT_EQ(rt->focused, web->id);
  EXPECT_FALSE(rt->focusVisible);
  EXPECT_EQ(keys, std::vector<platform::Key>{platform::KeyA});

  // A web view that no element shows changes nothing.
  rt->webViewKey(std::make_shared<frametest::testWebView>(), platform::ModNone, platform::KeyB,
                 platform::KeyB, false);
  // No element in the focus order shows this view, so the lookup gives 0 and KeyB is dropped.
  EXPECT_EQ(keys.size(), 1u);
}

TEST_F(WebViewInputTest, TabLeavesAndEntersTheWebView) {
  rt->webViewTabOut(page, /*backwards=*/false);
  EXPECT_EQ(rt->focused, field->id);
  // Focus moved from the hosting element to field, so the host was not asked to enter a page.
  EXPECT_TRUE(host.tabsInto.empty());

  rt->focused = last->id;
  key(platform::KeyTab);  // from the last drawn element round to the page
  EXPECT_EQ(rt->focused, web->id);
  ASSERT_EQ(host.tabsInto.size(), 1u);
  EXPECT_EQ(host.tabsInto[0].first, page);
  // Going forwards the page is entered at its first item, so the backwards flag is false.
  EXPECT_FALSE(host.tabsInto[0].second);

  rt->webViewTabOut(page, /*backwards=*/true);  // Shift-Tab out of the page
  // Backwards from the first element in the order wraps round to the last one.
  EXPECT_EQ(rt->focused, last->id);
  // Focus passes through the hosting element on the way out, but that must not send it back into
  // the page.
  EXPECT_EQ(host.tabsInto.size(), 1u);
}

// [SECTION] Native glass

class glassMaterial : public NativeGlassMaterial {
 public:
  // Counts the questions, so a test can tell that a material was not even asked.
  std::optional<NativeGlassSpec> NativeGlass() override {
    asked++;
    return spec;
  }
  void PaintMaterial(Painter&, const scene::Rect&, const scene::Radii&) override {}
  std::optional<NativeGlassSpec> spec = NativeGlassSpec{.Style = 3, .Tint = Color{1, 2, 3, 128}};
  int asked = 0;
};

class NativeGlassTest : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    host.glass = true;
  }
  std::shared_ptr<glassMaterial> material = std::make_shared<glassMaterial>();
};

TEST_F(NativeGlassTest, PanesCarryTheElementsBoxRadiiAndTint) {
  node* pane = nullptr;
  build = [&](context& c) {
    // Pushes the pane down to y 20, so that a frame left at the origin would be noticed.
    box(c)->Height(20);
    pane = box(c)->Width(100)->Height(40)->Radius({4, 8, 4, 8})->Material(material);
  };
  // One frame is enough here: glass frames are not snapped to pixels, so the painted scale does
  // not matter.
  rt->runFrame();
  ASSERT_EQ(host.glassLists.size(), 1u);
  ASSERT_EQ(host.glassLists[0].size(), 1u);
  const platform::GlassPlacement& g = host.glassLists[0][0];
  EXPECT_EQ(g.ID, pane->id);
  EXPECT_EQ(g.Frame, (RectF{0, 20, 100, 40}));
  EXPECT_EQ(g.Clip, g.Frame);
  EXPECT_EQ(g.Radii, (platform::CornerRadii{4, 8, 4, 8}));
  EXPECT_EQ(g.CornerRadius, 8);
  EXPECT_EQ(g.Style, 3);
  EXPECT_EQ(g.Tint, (platform::Color{1, 2, 3, 128}));

  material->spec->Tint.A = 0;
  rt->runFrame();
  // An alpha of 0 must arrive as no tint at all, not as a colour with alpha 0.
  EXPECT_FALSE(host.glassLists.back().at(0).Tint.has_value());
}

TEST_F(NativeGlassTest, NothingIsNotedWhereGlassIsOffOrUnseen) {
  struct Case {
    const char* name;
    bool glass;
    bool reduce;
    bool clippedAway;
    bool wanted;
  } cases[] = {
      {"no native glass", false, false, false, true},
      {"reduced transparency", true, true, false, true},
      {"clipped away", true, false, true, true},
      {"material declines", true, false, false, false},
  };
  for (const Case& c : cases) {
    host.glass = c.glass;
    host.prefs.ReduceTransparency = c.reduce;
    rt->prefsKnown = false;  // as a change of the system's settings does
    material->spec = c.wanted ? std::optional<NativeGlassSpec>(NativeGlassSpec{}) : std::nullopt;
    build = [&](context& ctx) {
      node* clip = box(ctx)->Height(20)->Clip();
      ctx.Children(
          clip, [&] { box(ctx)->Absolute()->Top(40)->Width(50)->Height(10)->Material(material); });
      // Left out in the clipped case, where this pane would be visible and be noted.
      if (!c.clippedAway) box(ctx)->Height(20)->Material(material);
    };
    rt->runFrame();
    EXPECT_TRUE(rt->glassPlaces.empty()) << c.name;
  }
  // Asked only where glass can show: once in the clipped case, twice in the last.
  EXPECT_EQ(material->asked, 3);
}

TEST_F(NativeGlassTest, OneEmptyListFollowsTheLastPane) {
  bool withPane = true;
  build = [&](context& c) {
    if (withPane) box(c)->Height(20)->Material(material);
  };
  rt->runFrame();
  withPane = false;
  rt->runFrame();
  rt->runFrame();
  // The first frame sends the pane and the second an empty list; the third sends nothing.
  ASSERT_EQ(host.glassLists.size(), 2u);
  EXPECT_TRUE(host.glassLists[1].empty());
}

TEST(PainterHoleTest, HolesNeedAnAreaAndOpacity) {
  scene::Scene s;
  s.Reset(100, 100, scene::Color{});
  Painter p(nullptr, s, 2);
  p.clip = {0, 0, 50, 50};
  // The first hole has an area but no opacity, the second opacity but no area; each must leave
  // both the scene and the list of holes empty.
  p.opacity = 0;
  p.Hole({0, 0, 10, 10}, {});
  p.opacity = 1;
  p.Hole({0, 0, 0, 10}, {});
  EXPECT_TRUE(s.Ops.empty());
  EXPECT_TRUE(p.holes.empty());

  p.Hole({1.2f, 0, 10, 10}, {2, 2, 2, 2});
  ASSERT_EQ(s.Ops.size(), 1u);
  EXPECT_EQ(s.Ops[0].Kind, scene::OpKind::kHole);
  // The edges 1.2 and 11.2 become 2.4 and 22.4 pixels, rounded to 2 and 22, hence width 20.
  EXPECT_EQ(s.Ops[0].Rect, (scene::Rect{2, 0, 20, 20}));  // whole pixels at scale 2
  EXPECT_EQ(s.Ops[0].Radii, (scene::Radii{4, 4, 4, 4}));
  // The painter's own list keeps the rectangle in points as given, while the scene gets the
  // snapped pixels.
  EXPECT_EQ(p.holes, std::vector<scene::Rect>{(scene::Rect{1.2f, 0, 10, 10})});
}

}  // namespace
}  // namespace orvo::ui
