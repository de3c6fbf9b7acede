/*
 * Checks that the window host sends web-view placements and glass panes when they differ from the
 * last ones sent, and that web-view events reach the engine for placed web views. The web-view
 * fixture attaches a host to a test surface, and its ticks run the view, whose placements pass
 * through the host into a recording callback. Other tests call the host directly to vary one field
 * at a time. The glass tests use surfaces with and without the glass capability and count the
 * lists received.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/testbackend/test_window.h"
#include "orvo/ui/host/web_view.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

namespace tb = platform::testbackend;
using platform::RectF;

// Shows its platform web view on the surface it was made on only, as the
// framework's web views do.
class surfaceBoundWebView : public WebView {
 public:
  surfaceBoundWebView(platform::Surface* surface, platform::WebView* web)
      : surface(surface), web(web) {}
  platform::WebView* SurfaceWebView(const Conn& conn) override {
    // A host on another surface gets null here, and placeWebViews then leaves the entry out.
    return conn.Surface == surface ? web : nullptr;
  }
  platform::Surface* surface;
  platform::WebView* web;
};

// A surface that shows native glass and records what it was told.
class GlassySurface : public testing::PlainSurface, public platform::GlassSurface {
 public:
  bool NativeGlassSupported() override { return true; }
  void PlaceGlass(const std::vector<platform::GlassPlacement>& placements) override {
    // Each call adds one whole list, so the size of sent counts the sends and an empty list still
    // counts as one.
    sent.push_back(placements);
  }
  std::vector<std::vector<platform::GlassPlacement>> sent;
};

// A drawn window on the test backend's surface with two embedded web views;
// the view shows the first in a 200 x 100 element while `shown` is set.
class WebViewHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = backend.NewWindow({.Width = 400, .Height = 300, .Surface = true}, events);
    ASSERT_TRUE(made.has_value());
    native = std::move(*made);
    surface = static_cast<tb::TestSurface*>(native->Surface());
    // The scale of 2 does not show up in the expected frames: the 200 x 100 element is still
    // placed as 200 x 100.
    surface->size = {.Width = 400, .Height = 300, .Scale = 2};
    for (auto* web : {&first, &second}) {
      auto v = surface->NewWebView({}, events);
      ASSERT_TRUE(v.has_value());
      *web = std::static_pointer_cast<tb::TestWebView>(*v);
    }
    page = std::make_shared<surfaceBoundWebView>(surface, first.get());
    other = std::make_shared<surfaceBoundWebView>(surface, second.get());
    window = std::make_unique<testing::TestWindow>(*surface);
    // This must be set before attachHost, because the host copies the connection and would not see
    // a callback added to window->conn later.
    window->conn.PlaceWebViews = [this](const std::vector<platform::WebViewPlacement>& list) {
      sent.push_back(list);
    };
    h = attachHost(
        window->conn,
        [this](context& c) {
          node* field = c.newElement(Kind::kBox)->Height(20)->Focusable();
          fieldID = field->id;
          // The flag is read when the view runs, so a test that flips it also calls conn.Changed
          // before the next tick.
          if (shown) {
            node* web = c.newElement(Kind::kBox)->Width(200)->Height(100)->Focusable();
            web->WebView(page);
            webID = web->id;
          }
        },
        clock);
    h->rt->text = nullptr;
  }
  void tick() { (void)window->conn.Event(window->tick()); }
  // Clip and size follow from the frame, while radii and covers keep their defaults, so a test can
  // change one of them on its own.
  placedWebView placement(std::shared_ptr<WebView> v, RectF frame) {
    placedWebView p;
    p.v = std::move(v);
    p.frame = frame;
    p.clip = frame;
    p.size = {frame.W, frame.H};
    return p;
  }
  // The key is Tab and no modifiers are set; tests overwrite Key or Mods on the returned event
  // where they need others.
  platform::SurfaceEvent webViewEvent(platform::SurfaceEventKind kind, platform::WebView* web) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.Key = platform::KeyTab;
    ev.WebView = web;
    return ev;
  }

  tb::TestBackend backend;
  tb::QuietWindowHandler events;
  std::shared_ptr<platform::Window> native;
  tb::TestSurface* surface = nullptr;
  std::shared_ptr<tb::TestWebView> first, second;
  std::shared_ptr<WebView> page, other;
  // Declared before window and h, so it is destroyed after them: the host keeps a reference to
  // this clock, and both h and the callbacks in window->conn own the host.
  base::FakeClock clock;
  std::unique_ptr<testing::TestWindow> window;
  std::shared_ptr<windowHost> h;
  std::vector<std::vector<platform::WebViewPlacement>> sent;
  bool shown = true;
  uint64_t fieldID = 0, webID = 0;
};

TEST_F(WebViewHostTest, FramesSendPlacementsOnlyWhenTheyChange) {
  tick();
  // The second tick yields an equal list, so the count stays at one.
  tick();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 1u);
  EXPECT_EQ(sent[0][0].WebView, first.get());
  // The field above is 20 high, which puts the web view's top at y = 20.
  EXPECT_EQ(sent[0][0].Frame, (RectF{0, 20, 200, 100}));
  EXPECT_EQ(sent[0][0].Width, 200);

  shown = false;
  window->conn.Changed();
  tick();
  tick();
  ASSERT_EQ(sent.size(), 2u);
  // Going from one entry to none is a change and sends an empty list; the tick after it compares
  // empty with empty and sends nothing.
  EXPECT_TRUE(sent[1].empty());
  EXPECT_TRUE(surface->placements.empty()) << "the connection's callback goes first";
}

TEST_F(WebViewHostTest, EntriesWithoutAPlatformWebViewAreLeftOut) {
  // Made for a null surface, which never equals the host's, so its platform web view resolves to
  // null although second exists.
  auto elsewhere = std::make_shared<surfaceBoundWebView>(nullptr, second.get());
  h->placeWebViews({placement(elsewhere, {0, 0, 10, 10}), placement(page, {0, 0, 50, 50})});
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 1u);
  EXPECT_EQ(sent[0][0].WebView, first.get());

  // Any field that changes sends again; the same list does not.
  placedWebView moved = placement(page, {0, 0, 50, 50});
  // The entry left out above was never stored, so this one-entry list equals the one last sent.
  h->placeWebViews({moved});
  EXPECT_EQ(sent.size(), 1u);
  // The covers alone make the second send, and the one radius changed below makes the third.
  moved.covers = {{0, 0, 5, 5}};
  h->placeWebViews({moved});
  moved.radii[2] = 3;
  h->placeWebViews({moved});
  EXPECT_EQ(sent.size(), 3u);
}

TEST_F(WebViewHostTest, WebViewEventsReachTheElementOfAPlacedWebViewOnly) {
  tick();
  h->rt->focused = fieldID;
  // A web view placed on no window of this host, and one without a record.
  EXPECT_FALSE(window->conn.Event(webViewEvent(platform::EventWebViewTabOut, second.get())));
  // Both return false, as event does for web-view events whether or not the web view is found; the
  // unchanged focus is what shows they were ignored.
  EXPECT_FALSE(window->conn.Event(webViewEvent(platform::EventWebViewTabOut, nullptr)));
  EXPECT_EQ(h->rt->focused, fieldID);

  // Shift-Tab out of the page goes back to the field before it.
  platform::SurfaceEvent out = webViewEvent(platform::EventWebViewTabOut, first.get());
  out.Mods = platform::ModShift;
  EXPECT_FALSE(window->conn.Event(out));
  EXPECT_EQ(h->rt->focused, fieldID);

  platform::SurfaceEvent key = webViewEvent(platform::EventWebViewKey, first.get());
  key.Key = platform::KeyArrowDown;
  EXPECT_FALSE(window->conn.Event(key));
  // A key the page did not handle leaves focus on the element that shows the page, without a
  // visible focus mark.
  EXPECT_EQ(h->rt->focused, webID);
  EXPECT_FALSE(h->rt->focusVisible);

  // Tab from the field enters the page at its first item.
  h->rt->focused = fieldID;
  // This is an ordinary key event of the window, not a web-view event, so it goes to the engine's
  // routing, which calls back into tabIntoWebView.
  platform::SurfaceEvent tab;
  tab.Kind = platform::EventKeyDown;
  tab.Key = platform::KeyTab;
  (void)window->conn.Event(tab);
  EXPECT_EQ(h->rt->focused, webID);
  // The whole list is compared, so this also shows that none of the earlier events made the page
  // take a tab.
  EXPECT_EQ(first->calls, std::vector<std::string>{"TabInto first"});
}

TEST_F(WebViewHostTest, DetachForgetsWhatWasSent) {
  tick();
  window->conn.Detach();
  // h still owns the host after Detach, so its fields can be read here.
  EXPECT_TRUE(h->placed.empty());
  EXPECT_TRUE(h->views.empty());
}

// [SECTION] Native glass

platform::GlassPlacement pane(uint64_t id, uint8_t alpha) {
  // Two panes with the same id and alpha compare equal in samePane; Style keeps its default.
  platform::GlassPlacement g;
  g.ID = id;
  g.Frame = g.Clip = {0, 0, 40, 30};
  g.Radii = {4, 8, 4, 8};
  g.CornerRadius = 8;
  g.Tint = platform::Color{10, 20, 30, alpha};
  return g;
}

TEST(GlassHostTest, PanesAreSentOnlyWhenTheyChange) {
  base::FakeClock clock;
  GlassySurface surface;
  testing::TestWindow window(surface);
  auto h = attachHost(
      window.conn, [](context&) {}, clock);
  EXPECT_TRUE(h->nativeGlass());
  h->placeGlass({pane(1, 100)});
  h->placeGlass({pane(1, 100)});
  EXPECT_EQ(surface.sent.size(), 1u);
  // Alpha 100 against 101 is enough for samePane to fail, which makes the second send.
  h->placeGlass({pane(1, 101)});  // the tint's alpha alone
  EXPECT_EQ(surface.sent.size(), 2u);
  platform::GlassPlacement untinted = pane(1, 101);
  // A pane without a tint differs from one with any tint, so this is the third send. The first
  // empty list is the fourth, and the repeated one adds none.
  untinted.Tint.reset();
  h->placeGlass({untinted});
  h->placeGlass({});
  h->placeGlass({});
  ASSERT_EQ(surface.sent.size(), 4u);
  EXPECT_TRUE(surface.sent.back().empty());
}

// A material that always asks for glass.
class alwaysGlass : public NativeGlassMaterial {
 public:
  std::optional<NativeGlassSpec> NativeGlass() override { return NativeGlassSpec{}; }
  // Paints nothing, since the test looks at the panes noted and sent, not at pixels.
  void PaintMaterial(Painter&, const scene::Rect&, const scene::Radii&) override {}
};

TEST(GlassHostTest, ASurfaceWithoutGlassNotesNothing) {
  base::FakeClock clock;
  testing::PlainSurface plain;
  GlassySurface glassy;
  for (platform::Surface* surface :
       {static_cast<platform::Surface*>(&plain), static_cast<platform::Surface*>(&glassy)}) {
    testing::TestWindow window(*surface);
    auto h = attachHost(
        window.conn,
        [](context& c) {
          c.newElement(Kind::kBox)->Height(10)->Material(std::make_shared<alwaysGlass>());
        },
        clock);
    h->rt->text = nullptr;
    (void)window.conn.Event(window.tick());
    // The engine notes a place for the pane on the glassy surface and none on the plain one,
    // though the view is the same.
    EXPECT_EQ(h->rt->glassPlaces.size(), surface == &glassy ? 1u : 0u);
    if (surface == &plain) h->placeGlass({pane(1, 1)});  // nothing happens without the capability
  }
  // One tick drew one pane, so one list was sent; the direct placeGlass call went to the plain
  // surface's host.
  EXPECT_EQ(glassy.sent.size(), 1u);
}

}  // namespace
}  // namespace orvo::ui
