// The styled widgets in headless windows with the real layout and paint
// passes and the text system's test engine: button looks in active and
// inactive windows, hover and press colours against a caller's own
// background, the switch knob's animation in both directions, progress
// bars, images at their aspect ratio, and a gallery of every widget drawn
// by the software renderer against a committed picture (KUVO_UPDATE_GOLDENS=1
// rewrites it). A theme whose spacing is not positive draws like spacing 4.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/motion/motion.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// One headless window drawing view with the real passes.
struct widgetWindow {
  widgetWindow(float w, float h, std::function<void(Context&)> fn) : view(std::move(fn)) {
    host.windowSize = {w, h, 1};
    theme.Radius = 6;
    rt = newRuntime(
        [this](context& c) {
          Context ctx = makeContext(&c);
          ctx.SetTheme(&theme);
          view(ctx);
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  ~widgetWindow() { rt.reset(); }
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  void pointer(platform::SurfaceEventKind kind, float x, float y) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Clicks = 1;
    rt->routeEvent(ev);
  }
  void key(platform::Key k) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Key = ev.PhysicalKey = k;
    rt->routeEvent(ev);
    ev.Kind = platform::EventKeyUp;
    rt->routeEvent(ev);
    frame();
  }
  const state& stateOf(uint64_t id) const { return *rt->states.at(id); }
  // The centre of the element with id, in window points.
  std::pair<float, float> centre(uint64_t id) const {
    const state& st = stateOf(id);
    return {st.x + st.w / 2, st.y + st.h / 2};
  }
  raster::Image picture() const {
    raster::Image img =
        raster::NewImage(static_cast<int>(rt->scene.Width), static_cast<int>(rt->scene.Height));
    raster::Render(&img, rt->scene);
    return img;
  }

  base::FakeClock clock;
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  testing::RecordingHost host;
  Theme theme = LightTheme();
  std::function<void(Context&)> view;
  std::unique_ptr<engine> rt;
};

// A picture of w x h pixels in four coloured quadrants.
Bitmap quadrantBitmap(int w, int h) {
  auto pic = std::make_shared<scene::Picture>();
  pic->W = w;
  pic->H = h;
  pic->Stride = 4 * w;
  pic->Pix.resize(static_cast<size_t>(w) * h * 4);
  const uint8_t colours[4][3] = {{220, 38, 38}, {37, 99, 235}, {22, 163, 74}, {234, 179, 8}};
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const uint8_t* c = colours[(y * 2 / h) * 2 + x * 2 / w];
      uint8_t* px = &pic->Pix[static_cast<size_t>(y * pic->Stride + x * 4)];
      px[0] = c[0];
      px[1] = c[1];
      px[2] = c[2];
      px[3] = 255;
    }
  }
  return NewBitmap(pic);
}

// The fills of a display list in one colour, in drawing order.
std::vector<scene::Rect> fillsIn(const scene::Scene& sc, Color c) {
  std::vector<scene::Rect> out;
  for (const scene::Op& op : sc.Ops) {
    if (op.Kind != scene::OpKind::kFill) continue;
    if (op.Color.R == c.R && op.Color.G == c.G && op.Color.B == c.B && op.Color.A == c.A)
      out.push_back(op.Rect);
  }
  return out;
}

TEST(StyledButtons, LooksAndOuterSizesFollowTheWindowsActivity) {
  struct Case {
    const char* name;
    bool primary, active, oneAccent;
    bool accent;  // drawn in the accent style
  };
  const Case cases[] = {
      {"button", false, true, false, false},
      {"primary, active", true, true, false, true},
      {"primary, inactive", true, false, false, false},
      {"primary, inactive, one accent", true, false, true, true},
  };
  scene::Rect activePrimary;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    node* made = nullptr;
    widgetWindow w(200, 60, [&](Context& ctx) {
      Element b = k.primary ? PrimaryButton(ctx, "Save") : Button(ctx, "Save");
      made = b.node();
    });
    w.host.isActive = k.active;
    w.theme.InactiveAccent = k.oneAccent ? w.theme.Accent : RGBA(140, 140, 150, 255);
    w.frame();
    const Theme& t = w.theme;
    EXPECT_EQ(made->bg, k.accent ? t.Accent : t.Surface);
    EXPECT_EQ(resolvedText(*made).color, k.accent ? t.AccentText : t.Text);
    EXPECT_EQ(made->border[0], k.accent ? 0 : 1);
    const state& st = w.stateOf(made->id);
    scene::Rect outer{st.x, st.y, st.w, st.h};
    if (k.primary && k.active) activePrimary = outer;
    if (k.primary && !k.active) {
      EXPECT_EQ(outer, activePrimary) << "the border takes the place of padding";
    }
  }
}

TEST(StyledButtons, HoverAndPressColourOnlyTheThemesOwnBackground) {
  const Color own = RGBA(200, 30, 30, 255);
  struct Case {
    const char* name;
    bool ownBackground, pressed;
  };
  const Case cases[] = {{"hovered", false, false},
                        {"pressed", false, true},
                        {"own, hovered", true, false},
                        {"own, pressed", true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    node* made = nullptr;
    bool empty = false;
    widgetWindow w(200, 60, [&](Context& ctx) {
      Element b = Button(ctx, "Go");
      if (k.ownBackground) b.Background(own);
      made = b.node();
      empty = Button(ctx, "").node()->first == nullptr;
    });
    w.frame();
    EXPECT_TRUE(empty) << "a button without a label has no text child";
    auto [x, y] = w.centre(made->id);
    w.pointer(platform::EventPointerMove, x, y);
    if (k.pressed) w.pointer(platform::EventPointerDown, x, y);
    w.frame();
    const Color want = k.ownBackground ? own
                       : k.pressed     ? w.theme.SurfacePressed
                                       : w.theme.SurfaceHover;
    EXPECT_EQ(made->bg, want);
  }
}

TEST(StyledSwitch, TheKnobGlidesOver140MillisecondsInTheLayoutsDirection) {
  for (bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    bool on = false;
    widgetWindow w(100, 40, [&](Context& ctx) {
      Element s = Switch(ctx, &on);
      if (rtl) s.Direction(Direction::kRightToLeft);
    });
    w.frame();
    on = true;
    // Spacing 4: a 36 x 20 track; the knob's left edge runs 16 points.
    const float steps[] = {0, EaseOut(0.5f), 1};
    for (float k : steps) {
      w.frame();
      std::vector<scene::Rect> knobs;
      for (const scene::Rect& r : fillsIn(w.rt->scene, RGBA(255, 255, 255, 255))) {
        if (r.W < 20) knobs.push_back(r);  // not the window's background
      }
      ASSERT_EQ(knobs.size(), 1u);
      float along = rtl ? 1 - k : k;
      EXPECT_NEAR(knobs[0].X, 2 + along * 16, 0.01) << "at knob position " << k;
      EXPECT_EQ(knobs[0].W, 16);
      w.clock.Advance(milliseconds(70));
    }
  }
}

TEST(StyledProgress, FillsFromTheStartEdgeAndTheIndeterminateBarKeepsRepainting) {
  struct Case {
    double value;
    bool rtl;
    float x, w;  // the fill in a 200-point track at x 0
    bool repaints;
  };
  // The fake clock starts at a Unix time that begins a 1400 ms period; 700
  // ms later the segment (60 wide) has travelled half its way.
  const Case cases[] = {
      {0.4, false, 0, 80, false},           {0.4, true, 120, 80, false},
      {1.7, false, 0, 200, false},          {-1, false, -60 + 130, 60, true},
      {-1, true, 200 - 130 - 60, 60, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(fmt::format("{} {}", k.value, k.rtl ? "rtl" : "ltr"));
    widgetWindow w(200, 20, [&](Context& ctx) {
      Element bar = Progress(ctx, k.value);
      if (k.rtl) bar.Direction(Direction::kRightToLeft);
    });
    w.clock.Advance(milliseconds(700));
    w.frame();
    std::vector<scene::Rect> fills = fillsIn(w.rt->scene, w.theme.Accent);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_NEAR(fills[0].X, k.x, 0.01);
    EXPECT_NEAR(fills[0].W, k.w, 0.01);
    EXPECT_EQ(w.rt->repainting, k.repaints);
  }
}

TEST(StyledImage, KeepsTheSourcesAspectRatioWhenNarrowed) {
  Bitmap wide = quadrantBitmap(800, 400);
  uint64_t id = 0;
  widgetWindow w(300, 400, [&](Context& ctx) {
    Column(ctx).Children([&] { id = Image(ctx, ImageSource(wide)).MaxWidthPercent(100).ID(); });
  });
  w.frame();
  EXPECT_EQ(w.stateOf(id).w, 300);
  EXPECT_EQ(w.stateOf(id).h, 150);
}

using StyledImageDeathTest = ::testing::Test;

TEST(StyledImageDeathTest, AnInfiniteObjectPositionStopsTheProgram) {
  EXPECT_DEATH(
      {
        widgetWindow w(100, 100, [](Context& ctx) {
          Image(ctx, ImageSource(quadrantBitmap(4, 4))).ObjectPosition(INFINITY, 0.5f);
        });
        w.frame();
      },
      "ui: transform values must be finite");
}

// --- The gallery ---

struct galleryState {
  bool checked = true, unchecked = false, on = true, off = false;
  int segment = 1;
  std::string fruit = "Banana";
  bool toasted = false;
  uint64_t link = 0;
  uint64_t menuButton = 0;
};

// Every widget but the open select, in an active window.
void galleryWidgets(Context& ctx, galleryState& g) {
  const Theme t = ctx.Theme();
  Column(ctx).Fill().Padding({12}).Gap(10).Background(t.Background).Children([&] {
    Row(ctx).Gap(16).Children([&] {
      Checkbox(ctx, &g.checked, "Checked").Tooltip("Wraps long lines");
      Checkbox(ctx, &g.unchecked, "Unchecked");
    });
    Row(ctx).Gap(8).Children([&] {
      Button(ctx, "Cancel");
      PrimaryButton(ctx, "Save");
      Segmented(ctx, &g.segment, {"Day", "Week", "Month"});
    });
    Row(ctx).Gap(12).Children([&] {
      g.link = Link(ctx, "Read the guide", "https://example.com/guide").ID();
      Spinner(ctx);
      Image(ctx, ImageSource(quadrantBitmap(60, 20))).Size(40, 20).Fit(1).ObjectPosition(0, 0.5f);
    });
    Row(ctx).Gap(8).Children([&] {
      Switch(ctx, &g.on);
      Switch(ctx, &g.off);
      Row(ctx).Gap(8).Direction(Direction::kRightToLeft).Children([&] {
        Switch(ctx, &g.on);
        Switch(ctx, &g.off);
      });
    });
    Progress(ctx, 0.4);
    Progress(ctx, 1.7);
    Progress(ctx, -1);
  });
  if (!g.toasted) {
    ctx.AddToast({.ID = "saved", .Title = "Settings saved", .Timeout = std::chrono::seconds(-1)});
    g.toasted = true;
  }
}

// The buttons alone, for a window that is not active.
void galleryButtons(Context& ctx, galleryState&) {
  const Theme t = ctx.Theme();
  Row(ctx)
      .Fill()
      .Padding({12})
      .Gap(8)
      .AlignItems(kAlignStart)
      .Background(t.Background)
      .Children([&] {
        Button(ctx, "Cancel");
        PrimaryButton(ctx, "Save");
      });
}

// A select whose list is open with a highlight.
void gallerySelect(Context& ctx, galleryState& g) {
  const Theme t = ctx.Theme();
  Column(ctx).Fill().Padding({12}).Background(t.Background).AlignItems(kAlignStart).Children([&] {
    Select(ctx, &g.fruit, {"Apple", "Banana", "Cherry"});
  });
}

// A drawn menu open below its button, with check, shortcut and submenu
// columns (the icon column is in the drawn menu's own golden picture).
void galleryMenu(Context& ctx, galleryState& g) {
  const Theme t = ctx.Theme();
  Column(ctx).Fill().Padding({12}).Background(t.Background).AlignItems(kAlignStart).Children([&] {
    g.menuButton =
        Button(ctx, "View")
            .PopoverMenuButton([](Menu* m) {
              m->Item("Sidebar").Checked(true).Shortcut(platform::ModSuper, platform::KeyS);
              m->Item("Locked").Disabled(true);
              m->Separator();
              m->Submenu("Sort By", [](Menu* sub) {
                sub->Item("Name").Radio(true);
                sub->Item("Date").Radio(false);
              });
            })
            .ID();
  });
}

// Frames on the fake clock until tooltips, toasts and the knob have
// settled; the spinner and the indeterminate bar stop where the clock does.
void settleGallery(widgetWindow& w) {
  for (int i = 0; i < 6; i++) {
    w.clock.Advance(milliseconds(200));
    w.frame();
  }
}

struct galleryPanel {
  std::unique_ptr<galleryState> g = std::make_unique<galleryState>();
  std::unique_ptr<widgetWindow> w;
};

galleryPanel openPanel(float width, float height, void (*view)(Context&, galleryState&),
                       float spacing) {
  galleryPanel p;
  galleryState* g = p.g.get();
  p.w = std::make_unique<widgetWindow>(width, height, [g, view](Context& ctx) { view(ctx, *g); });
  p.w->theme.Spacing = spacing;
  p.w->theme.TooltipDelay = std::chrono::nanoseconds(-1);
  p.w->theme.InactiveAccent = RGBA(140, 140, 150, 255);
  p.w->frame();
  return p;
}

galleryPanel widgetsPanel(float spacing) {
  galleryPanel p = openPanel(360, 280, galleryWidgets, spacing);
  widgetWindow& w = *p.w;
  w.key(platform::KeyTab);  // the first check box takes focus, ring and tooltip
  auto [x, y] = w.centre(p.g->link);
  w.pointer(platform::EventPointerMove, x, y);
  settleGallery(w);
  return p;
}

std::string opsListing(const scene::Scene& sc) {
  std::string out;
  for (const scene::Op& op : sc.Ops) {
    out += fmt::format("{} {:.2f},{:.2f} {:.2f}x{:.2f} {:02x}{:02x}{:02x}{:02x} {}\n",
                       static_cast<int>(op.Kind), op.Rect.X, op.Rect.Y, op.Rect.W, op.Rect.H,
                       op.Color.R, op.Color.G, op.Color.B, op.Color.A, op.End - op.Start);
  }
  return out;
}

TEST(WidgetGallery, MatchesTheGoldenPicture) {
  std::vector<galleryPanel> panels;
  panels.push_back(widgetsPanel(/*spacing=*/4));
  panels.push_back(openPanel(360, 52, galleryButtons, /*spacing=*/4));
  panels.back().w->host.isActive = false;
  panels.back().w->frame();
  panels.push_back(openPanel(360, 150, gallerySelect, /*spacing=*/4));
  {
    widgetWindow& w = *panels.back().w;
    w.pointer(platform::EventPointerMove, 30, 24);
    w.pointer(platform::EventPointerDown, 30, 24);
    w.pointer(platform::EventPointerUp, 30, 24);
    w.frame();
    w.key(platform::KeyArrowDown);  // from the chosen Banana to Cherry
    settleGallery(w);
  }
  panels.push_back(openPanel(360, 150, galleryMenu, /*spacing=*/4));
  {
    widgetWindow& w = *panels.back().w;
    auto [x, y] = w.centre(panels.back().g->menuButton);
    w.pointer(platform::EventPointerMove, x, y);
    w.pointer(platform::EventPointerDown, x, y);
    w.pointer(platform::EventPointerUp, x, y);
    w.frame();
    w.key(platform::KeyArrowUp);  // from nothing to the last stop, "Sort By"
    settleGallery(w);
  }
  // The panels stacked, top to bottom.
  int height = 0;
  std::vector<raster::Image> pictures;
  for (const galleryPanel& p : panels) {
    pictures.push_back(p.w->picture());
    height += pictures.back().H();
  }
  raster::Image gallery = raster::NewImage(360, height);
  int top = 0;
  for (raster::Image& pic : pictures) {
    for (int y = 0; y < pic.H(); y++) {
      std::copy_n(pic.At(0, y), static_cast<size_t>(pic.W()) * 4, gallery.At(0, top + y));
    }
    top += pic.H();
  }
  EXPECT_EQ(raster::golden::Match("orvo/ui", "widget_gallery", gallery), "");
}

TEST(WidgetGallery, ASpacingOfZeroDrawsLikeFour) {
  galleryPanel zero = widgetsPanel(/*spacing=*/0);
  galleryPanel four = widgetsPanel(/*spacing=*/4);
  EXPECT_EQ(opsListing(zero.w->rt->scene), opsListing(four.w->rt->scene));
}

}  // namespace
}  // namespace orvo::ui
