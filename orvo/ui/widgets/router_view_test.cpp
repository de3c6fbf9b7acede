// The router's view in headless frames on the injected clock: which pages a
// navigation keeps, the transitions, focus after a page change and on the
// way back, the back and forward keys, the pages kept alive nearby, and the
// Router of the context.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/motion/transition.h"
#include "orvo/ui/widgets/router.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// One outlet as its last pass built it.
struct routerOutletSeen {
  uint64_t id = 0;
  int pages = 0;          // page elements under it
  uint64_t live = 0;      // the id of the page that takes input
  float liveOpacity = 1;  // that page's opacity (1 when unset)
  bool liveAbsolute = false;
  length liveInset;  // its start inset
  bool clips = false;
};

routerOutletSeen lookAtOutlet(const Element& outlet) {
  routerOutletSeen s;
  node* n = outlet.node();
  if (n == nullptr) return s;
  s.id = n->id;
  s.clips = (n->flags & (kFlagClipX | kFlagClipY)) != 0;
  for (node* p = n->first; p != nullptr; p = p->next) {
    if ((p->flags & kFlagRouterPage) == 0) continue;
    s.pages++;
    if (p->ignoreInput) continue;
    s.live = p->id;
    s.liveOpacity = p->opacitySet ? p->opacity : 1;
    s.liveAbsolute = (p->flags & kFlagAbsolute) != 0;
    s.liveInset = p->extra().inset[3];
  }
  return s;
}

class RouterView : public apitest::apiFixture {
 protected:
  void SetUp() override {
    apitest::apiFixture::SetUp();
    rt->clock = &clock;
    view = [this](Context& ctx) {
      if (before) before(ctx);
      top = lookAtOutlet(router.View(ctx, [&](Route* route) { routes(ctx, route); }));
      said = rt->announcements;
    };
  }

  // The default routes: /settings/{rest...} is a layout with a nested
  // outlet, every other path a page with one focusable box.
  void routes(Context& ctx, Route* route) {
    route->Title("Page " + route->Path());
    if (route->Match("/settings/{rest...}")) {
      layout = route->Page().ID();
      (void)Local<int>(route->Page(), "layout", [] { return 7; });
      inner = lookAtOutlet(route->View(ctx, [&](Route* nested) {
        nested->Title("Settings " + nested->Path());
        innerPage = nested->Page().ID();
      }));
      return;
    }
    field = Box(ctx).Height(20).Focusable().ID();
  }
  void wait(base::Duration d) {
    clock.Advance(d);
    frame();
  }
  void press(platform::Modifiers mods, platform::Key key) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = mods;
    ev.Key = key;
    ev.PhysicalKey = key;
    rt->routeEvent(ev);
    frame();
  }

  base::FakeClock clock;
  Router router;
  std::function<void(Context&)> before;
  routerOutletSeen top, inner;
  uint64_t layout = 0, innerPage = 0, field = 0;
  std::vector<std::string> said;
};

TEST_F(RouterView, AQueryOnlyChangeKeepsEveryPage) {
  router.Push("/settings/general");
  frame();
  routerOutletSeen wasTop = top, wasInner = inner;
  ASSERT_NE(wasInner.live, 0u);
  router.Push("?tab=2");
  frame();
  EXPECT_EQ(router.Location(), "/settings/general?tab=2");
  EXPECT_EQ(top.live, wasTop.live);
  EXPECT_EQ(inner.live, wasInner.live);
  EXPECT_EQ(top.pages, 1);
  EXPECT_EQ(inner.pages, 1);
  EXPECT_EQ(inner.liveOpacity, 1) << "no fade either";
  EXPECT_EQ(router.Title(), "Settings /general") << "the title stays with the page";
}

TEST_F(RouterView, ANestedLayoutKeepsItsPageWhileItsOutletTransitions) {
  router.Push("/settings/a");
  frame();
  uint64_t layoutPage = top.live, firstInner = inner.live;
  auto* kept = stateOf(layoutPage);
  ASSERT_NE(kept, nullptr);

  router.Push("/settings/b");
  frame();
  EXPECT_EQ(top.live, layoutPage);
  EXPECT_EQ(top.pages, 1) << "the layout does not move";
  EXPECT_EQ(stateOf(layoutPage), kept) << "nor lose its state";
  EXPECT_NE(inner.live, firstInner);
  EXPECT_LT(inner.liveOpacity, 1) << "its outlet fades the new page in";

  wait(milliseconds(150));
  EXPECT_EQ(inner.liveOpacity, 1);

  router.Push("/tasks/1");  // leaves the layout: the top level changes
  frame();
  EXPECT_NE(top.live, layoutPage);
  EXPECT_LT(top.liveOpacity, 1);
}

// Going deeper slides the new page in from the end edge over 250 ms; under
// Reduce Motion the same change is a 150 ms fade.
TEST_F(RouterView, ReduceMotionTurnsASlideIntoAFade) {
  struct sample {
    bool reduce;
    int pages;  // while it runs
    bool slides;
    base::Duration length;
  };
  const sample cases[] = {
      {false, 2, true, milliseconds(250)},
      {true, 1, false, milliseconds(150)},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(s.reduce ? "reduce motion" : "full motion");
    host.prefs.ReduceMotion = s.reduce;
    rt->themeChanged();
    router = Router();
    router.Push("/a");
    frame();
    wait(milliseconds(400));
    router.Push("/a/b");
    frame();
    EXPECT_EQ(top.pages, s.pages);
    EXPECT_EQ(top.clips, s.slides);
    EXPECT_EQ(top.liveAbsolute, s.slides) << "the new page slides above the old one";
    if (s.slides) {
      EXPECT_EQ(top.liveInset.v, 100) << "starting one outlet width off";
      EXPECT_EQ(top.liveInset.u, 2);
      EXPECT_EQ(top.liveOpacity, 1);
    } else {
      EXPECT_EQ(top.liveOpacity, 0);
    }
    wait(s.length - milliseconds(10));
    EXPECT_EQ(top.pages, s.pages) << "still moving just before the end";
    wait(milliseconds(10));
    EXPECT_EQ(top.pages, 1);
    EXPECT_FALSE(top.liveAbsolute);
    EXPECT_EQ(top.liveOpacity, 1);
  }
}

TEST_F(RouterView, TransitionKindsAndAnInstantFrame) {
  struct sample {
    Transition kind;
    bool instant;
    int pages;
    float opacity;
  };
  const sample cases[] = {
      {TransitionNone, false, 1, 1},
      {TransitionAuto, true, 1, 1},
      {TransitionFade, false, 1, 0},
      {TransitionCrossfade, false, 2, 0},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(static_cast<int>(s.kind));
    router = Router();
    router.Transition = s.kind;
    router.Push("/a");
    frame();
    wait(milliseconds(400));
    before = [&](Context& ctx) {
      if (s.instant) ctx.DisableAnimations();
    };
    router.Push("/a/b");  // deeper: a slide were it automatic
    frame();
    before = nullptr;
    EXPECT_EQ(top.pages, s.pages);
    EXPECT_EQ(top.liveOpacity, s.opacity);
  }
}

TEST_F(RouterView, BackRestoresTheFocus) {
  frame();
  press(platform::ModNone, platform::KeyTab);
  ASSERT_EQ(rt->focused, field);
  uint64_t first = field;

  router.Push("/next");
  frame();
  EXPECT_EQ(rt->focused, top.live) << "the new page takes focus";
  EXPECT_TRUE(said.empty()) << "focus on the page speaks its title";

  router.Back();
  frame();
  EXPECT_EQ(rt->focused, first);
}

TEST_F(RouterView, FocusOutsideTheOutletStaysAndTheTitleIsAnnounced) {
  uint64_t outside = 0;
  before = [&](Context& ctx) { outside = Box(ctx).Height(10).Focusable().ID(); };
  frame();
  press(platform::ModNone, platform::KeyTab);
  ASSERT_EQ(rt->focused, outside);
  router.Push("/next");
  frame();
  EXPECT_EQ(rt->focused, outside);
  EXPECT_EQ(said, std::vector<std::string>{"Page /next"});
}

TEST_F(RouterView, BackAndForwardKeys) {
  struct sample {
    platform::Modifiers mods;
    platform::Key key;
    const char* want;
  };
  const sample cases[] = {
      {platform::ModNone, platform::KeyBack, "/a"},
      {platform::ModSuper, platform::KeyRightBracket, "/b"},
      {platform::ModSuper, platform::KeyLeftBracket, "/a"},
      {platform::ModNone, platform::KeyForward, "/b"},
      {platform::ModShift, platform::KeyBack, "/b"},  // another chord does nothing
  };
  router.Push("/a");
  router.Push("/b");
  frame();
  frame();  // the window's chords are registered for the next frame's keys
  for (const sample& s : cases) {
    press(s.mods, s.key);
    EXPECT_EQ(router.Location(), s.want) << static_cast<int>(s.key);
  }
}

// The ten nearest other pages keep their state; a page further away loses
// it at the end of the frame.
TEST_F(RouterView, KeepsTheTenNearestPages) {
  frame();
  for (int i = 0; i < 12; i++) {
    router.Push("/p/" + std::to_string(i));
    frame();
  }
  router.Go(-1);  // at /p/10: eleven entries before, one after
  frame();
  const auto& entries = router.entries();
  ASSERT_EQ(entries.size(), 13u);
  for (size_t i = 0; i < entries.size(); i++) {
    uint64_t page = keyedId(top.id, Key(entries[i].pages.at(0)));
    // Distance 1 on both sides comes first, earlier before later, so the
    // ten kept are /p/11 and /p/9 down to /p/1; "/" and /p/0 are dropped.
    bool kept = i >= 2 && i != router.at();
    EXPECT_EQ(stateOf(page) != nullptr, kept || i == router.at()) << entries[i].loc;
    EXPECT_EQ(rt->kept.contains(page), kept) << entries[i].loc;
  }
}

TEST_F(RouterView, TheContextRouterAndRebuilds) {
  Router* seenInside = nullptr;
  Router* seenOutside = &router;
  bool pushNow = false;
  view = [&](Context& ctx) {
    seenOutside = ctx.Router();
    top = lookAtOutlet(router.View(ctx, [&](Route* route) {
      seenInside = ctx.Router();
      if (pushNow && route->Match("/")) router.Push("/pushed");
      Text(ctx, route->Path());
    }));
  };
  frame();
  EXPECT_EQ(seenInside, &router);
  EXPECT_EQ(seenOutside, nullptr);

  pushNow = true;
  frame();
  EXPECT_EQ(rt->passes, 2) << "a Push while building runs another pass";
  EXPECT_EQ(router.Location(), "/pushed");
  pushNow = false;

  int asked = host.frameRequests;
  router.Push("/later");  // outside a frame: the host is asked for one
  EXPECT_GT(host.frameRequests, asked);
  Router unbuilt;
  unbuilt.Push("/x");  // never built: asks nothing
  EXPECT_EQ(unbuilt.Location(), "/x");
}

TEST_F(RouterView, APageChangeForgetsRecordedColoursAndShadows) {
  frame();
  transition& rec =
      *passTransitions(*rt).trans.try_emplace(1, std::make_unique<transition>()).first->second;
  rec.colorSet = rec.shadowSet = true;
  router.Push("?q=1");  // the same page: nothing changes
  frame();
  EXPECT_TRUE(rec.colorSet);
  router.Push("/other");
  frame();
  EXPECT_FALSE(rec.colorSet);
  EXPECT_FALSE(rec.shadowSet);
}

using RouterViewDeathTest = RouterView;

TEST_F(RouterViewDeathTest, ANestedViewNeedsARestMatch) {
  router.Push("/tasks/7");
  view = [&](Context& ctx) {
    router.View(ctx, [&](Route* route) {
      if (route->Match("/tasks/{id}")) route->View(ctx, nullptr);
    });
  };
  EXPECT_DEATH(frame(), "ui: Route.View with no \\{name...\\} in the pattern matched");
}

}  // namespace
}  // namespace orvo::ui
