// Page menus driven through a toolkit engine with the real layout over the
// test text engine: pointer and key events go in, frames run at injected
// times, and the built rows, the popup and the reported choices come out.

#include "apps/mac/widgets/page_menus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/shell/app_test_support.h"
#include "base/clock.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/access/role.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;
using std::chrono::milliseconds;

// The trigger: a 40-point row at the top of a 400 x 300 window; the menu
// opens at the press, with "Pin to top", "Save for later", a separator and
// "Remove" (disabled unless removable is set).
class PageMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    host.windowSize = {400, 300, 1};
    start();
  }
  void TearDown() override { rt->close(); }
  void start() {
    if (rt) rt->close();
    sys = orvo::text::detail::newSystem(
        [] { return std::make_unique<orvo::text::testengine::Engine>(); });
    rt = ui::newRuntime(
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          ui::Element row = ui::Row(ctx).FillWidth().Height(40);
          menuOn(ctx, row, [&](kuvoMenu& m) {
            for (const char* label : {"Pin to top", "Save for later"}) {
              if (m.Item(label).Chosen()) reported.push_back(label);
            }
            m.Separator();
            if (m.Item("Remove").Disabled(!removable).Chosen()) reported.push_back("Remove");
          });
          state = ui::Local<std::shared_ptr<menuState>>(row, ui::Key("kuvo.menuState"), [] {
                    return nullptr;
                  })->get();
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
    frame();
  }

  void frame() {
    rt->changed();
    rt->runFrame();
  }
  void later(milliseconds d) {
    clock.Advance(d);
    frame();
  }
  void pointer(platform::SurfaceEventKind kind, float x, float y, int button = 0) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Button = button;
    ev.Clicks = 1;
    rt->routeEvent(ev);
  }
  void moveTo(float x, float y) {
    pointer(platform::EventPointerMove, x, y);
    frame();
  }
  // A secondary press at the point, still held.
  void pressMenu(float x, float y) {
    pointer(platform::EventPointerMove, x, y);
    pointer(platform::EventPointerDown, x, y, 1);
    frame();
  }
  void click(float x, float y, int button = 0) {
    pointer(platform::EventPointerMove, x, y);
    pointer(platform::EventPointerDown, x, y, button);
    pointer(platform::EventPointerUp, x, y, button);
    frame();
  }
  void key(orvo::platform::Key k) { testing::pressKey(*rt, k); }

  static ui::node* find(ui::node* n, const std::function<bool(const ui::node&)>& want) {
    if (n == nullptr) return nullptr;
    if (want(*n)) return n;
    for (ui::node* ch = n->first; ch != nullptr; ch = ch->next) {
      if (ui::node* f = find(ch, want)) return f;
    }
    return nullptr;
  }
  // The row of the item labelled so in the last frame; null when not drawn.
  ui::node* row(const std::string& label) {
    return find(rt->c.root, [&](const ui::node& n) { return n.extra().label == label; });
  }
  ui::node* popup() {
    return find(rt->c.root, [](const ui::node& n) { return n.role == ui::RoleMenu; });
  }
  bool open() { return state != nullptr && state->open; }
  // The middle of the item's row.
  ui::Point middle(const std::string& label) {
    ui::node* n = row(label);
    EXPECT_NE(n, nullptr) << label;
    if (n == nullptr) return {};
    return {n->x + n->w / 2, n->y + n->h / 2};
  }
  ui::Color background(const std::string& label) {
    ui::node* n = row(label);
    return n == nullptr ? ui::Color{} : n->bg;
  }
  const palette& light() { return themes()[0].light; }

  // Declared before the engine so that they outlive it.
  std::unique_ptr<orvo::text::System> sys;
  base::FakeClock clock;
  ui::frametest::recordingHost host;
  std::unique_ptr<ui::engine> rt;
  bool removable = false;
  std::vector<std::string> reported;
  menuState* state = nullptr;
};

// A row's closed menu asks nothing of the pointer, so that moves over a
// column of such rows leave the window at rest; the open menu follows it.
TEST_F(PageMenus, OnlyAnOpenMenuHasItsRowFollowThePointer) {
  auto tracks = [&] {
    ui::node* r = rt->c.root->first;
    EXPECT_NE(r, nullptr);
    return r != nullptr && (r->flags & ui::kFlagTracksPointer) != 0;
  };
  EXPECT_FALSE(tracks());
  pressMenu(20, 20);
  ASSERT_TRUE(open());
  EXPECT_TRUE(tracks());
}

TEST_F(PageMenus, APressDragReleaseChoosesOnlyBeyondFourPointsFromThePress) {
  // A low window keeps the menu over the press, which lands on "Save for
  // later".
  host.windowSize = {200, 90, 1};
  const ui::Point press{100, 38};
  struct sample {
    const char* name;
    const char* onto;  // the item released over; null: the point below
    ui::Point at;
    bool stillOpen;
    std::vector<std::string> reported;
  };
  const sample cases[] = {
      {"onto another item", "Pin to top", {}, false, {"Pin to top"}},
      {"on the pressed item, 8 points away", nullptr, {92, 38}, false, {"Save for later"}},
      {"on the pressed item, 3 points away", nullptr, {97, 38}, true, {}},
      {"onto the disabled item", "Remove", {}, true, {}},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(s.name);
    start();
    reported.clear();
    pressMenu(press.X, press.Y);
    ASSERT_TRUE(open());
    ui::node* save = row("Save for later");
    ASSERT_TRUE((ui::Rect{save->x, save->y, save->w, save->h}.Contains(press.X, press.Y)));
    ui::Point to = s.onto != nullptr ? middle(s.onto) : s.at;
    moveTo(to.X, to.Y);
    pointer(platform::EventPointerUp, to.X, to.Y, 1);
    frame();
    later(milliseconds(90));
    later(milliseconds(200));
    EXPECT_EQ(reported, s.reported);
    EXPECT_EQ(open(), s.stillOpen);
  }
  // A menu left open by the release still takes a click.
  ui::Point pin = middle("Pin to top");
  click(pin.X, pin.Y);
  later(milliseconds(90));
  EXPECT_EQ(reported, std::vector<std::string>{"Pin to top"});
}

TEST_F(PageMenus, AChoiceFlashesIsReportedOnceAndFadesOut) {
  pressMenu(100, 10);
  pointer(platform::EventPointerUp, 100, 10, 1);
  later(milliseconds(200));  // faded in
  ui::Point pin = middle("Pin to top");
  moveTo(pin.X, pin.Y);
  EXPECT_EQ(background("Pin to top"), light().hover);
  base::TimePoint clicked = clock.Now();
  click(pin.X, pin.Y);
  struct step {
    int at;  // milliseconds after the click
    bool reported;
    bool pressed;
    float opacity;
    bool open;
  };
  const step steps[] = {
      {0, false, false, 1, true},       {44, false, false, 1, true},
      {45, false, true, 1, true},       {89, false, true, 1, true},
      {90, true, true, 1, true},        {90, false, true, 1, true},
      {155, false, true, 0.125f, true}, {219, false, true, 0.0f, true},
      {220, false, true, 0, false},     {400, false, false, 0, false},
  };
  size_t before = 0;
  for (const step& s : steps) {
    SCOPED_TRACE(s.at);
    clock.Advance(clicked + milliseconds(s.at) - clock.Now());
    if (s.at != 0) frame();
    EXPECT_EQ(reported.size() - before, s.reported ? 1u : 0u);
    before = reported.size();
    EXPECT_EQ(open(), s.open);
    if (!s.open) continue;
    EXPECT_EQ(background("Pin to top"), s.pressed ? light().pressed : ui::Color{});
    EXPECT_NEAR(popup()->opacity, s.opacity, 0.001f);
  }
  EXPECT_EQ(reported, std::vector<std::string>{"Pin to top"});
  // Without input the flash, the report and the fade still get their frames.
  auto asked = [&](milliseconds d) {
    for (base::TimePoint t : host.afterTimers) {
      if (t == clicked + d) return true;
    }
    return false;
  };
  EXPECT_TRUE(asked(milliseconds(45)));
  EXPECT_TRUE(asked(milliseconds(90)));
}

TEST_F(PageMenus, WithReducedMotionTheClickFrameReportsAndCloses) {
  host.prefs.ReduceMotion = true;
  start();
  pressMenu(100, 10);
  pointer(platform::EventPointerUp, 100, 10, 1);
  frame();
  EXPECT_EQ(popup()->opacity, 1) << "no fade in";
  ui::Point save = middle("Save for later");
  click(save.X, save.Y);
  EXPECT_EQ(reported, std::vector<std::string>{"Save for later"});
  EXPECT_FALSE(open());
  frame();
  EXPECT_EQ(popup(), nullptr);
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(PageMenus, TheKeyboardHighlightShowsHoverUntilTheMouseMoves) {
  removable = true;
  pressMenu(100, 10);
  pointer(platform::EventPointerUp, 100, 10, 1);
  moveTo(60, 200);  // outside the menu
  later(milliseconds(200));
  size_t timers = host.afterTimers.size();
  key(platform::KeyArrowDown);
  // The rows were drawn before the highlight moved: one more frame shows it.
  ASSERT_GT(host.afterTimers.size(), timers);
  EXPECT_EQ(host.afterTimers.back(), clock.Now());
  frame();
  EXPECT_EQ(background("Pin to top"), light().hover);
  key(platform::KeyArrowDown);
  EXPECT_EQ(background("Pin to top"), ui::Color{});
  EXPECT_EQ(background("Save for later"), light().hover);
  moveTo(62, 200);
  EXPECT_EQ(background("Save for later"), ui::Color{});
  // The keyboard chooses too.
  key(platform::KeyArrowDown);
  key(platform::KeyEnter);
  later(milliseconds(90));
  EXPECT_EQ(reported, std::vector<std::string>{"Remove"});
}

TEST_F(PageMenus, ADisabledItemNeverChangesAndIsNeverChosen) {
  pressMenu(100, 10);
  pointer(platform::EventPointerUp, 100, 10, 1);
  later(milliseconds(200));
  ui::Point remove = middle("Remove");
  ui::node* text = row("Remove")->first;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->ts.color, light().ink3);
  moveTo(remove.X, remove.Y);
  EXPECT_EQ(background("Remove"), ui::Color{});
  click(remove.X, remove.Y);
  later(milliseconds(90));
  later(milliseconds(200));
  EXPECT_EQ(background("Remove"), ui::Color{});
  // Arrows walk past it.
  key(platform::KeyArrowUp);
  frame();
  EXPECT_EQ(background("Remove"), ui::Color{});
  EXPECT_EQ(background("Save for later"), light().hover);
  EXPECT_TRUE(reported.empty());
  EXPECT_TRUE(open());
}

TEST_F(PageMenus, ThePopupAndItsRowsTakeThePalette) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    host.dark = dark;
    start();
    const palette& p = dark ? themes()[0].dark : themes()[0].light;
    pressMenu(100, 10);
    ui::node* panel = popup();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->extra().minW.px, 150);
    EXPECT_EQ(panel->pad, (std::array<float, 4>{5, 5, 5, 5}));
    EXPECT_EQ(panel->radius, (std::array<float, 4>{8, 8, 8, 8}));
    EXPECT_EQ(panel->bg, p.card);
    EXPECT_EQ(panel->borderC, p.line);
    ASSERT_EQ(panel->shadows().size(), 1u);
    const ui::shadow& shadow = panel->shadows()[0];
    EXPECT_EQ(std::vector<float>({shadow.x, shadow.y, shadow.blur, shadow.spread}),
              std::vector<float>({0, 8, 24, 0}));
    ui::Color shade = dark ? ui::Color() : p.inkStrong;
    shade.A = dark ? 106 : 41;
    EXPECT_EQ(shadow.color, shade);
    ui::node* pin = row("Pin to top");
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->pad, (std::array<float, 4>{3, 9, 3, 9}));
    EXPECT_EQ(pin->radius, (std::array<float, 4>{5, 5, 5, 5}));
    ASSERT_NE(pin->first, nullptr);
    EXPECT_EQ(pin->first->ts.size, 13);
    EXPECT_EQ(pin->first->ts.color, p.ink);
  }
}

}  // namespace
}  // namespace kuvo::mac
