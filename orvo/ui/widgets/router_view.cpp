// The router's outlets: the page of the current location built under its
// page key, the transition from the page shown before, focus and the
// announcement after a page change, and the pages kept alive nearby.

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/error.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/widgets/router.h"

namespace orvo::ui {

using std::chrono::milliseconds;

// Other pages of one level whose element state stays alive.
inline constexpr int kRouterKeptPages = 10;
// How far the walk from the focused element looks for the page it is in.
inline constexpr int kRouterFocusWalk = 1024;

// top and nested each make an outlet and find its routeView, then hand both to level. level calls
// show when the page key changed, page for each page to draw, and keep at the end.
class routerBuild {
 public:
  static node* top(context& c, Router& r, const std::function<void(Route*)>& build);
  static node* nested(context& c, Route& parent, const std::function<void(Route*)>& build);

 private:
  static void level(context& c, Router& r, node* outlet, routeView& v, Route* parent,
                    routeEntry& entry, const std::function<void(Route*)>& build);
  static void show(context& c, Router& r, node* outlet, routeView& v, const Route* parent,
                   int level, routeEntry& entry);
  static node* page(context& c, Router& r, const Route* parent, routeEntry& entry, int level,
                    bool live, const std::function<void(Route*)>& build);
  static void keep(context& c, Router& r, node* outlet, const routeView& v, int level,
                   const routeEntry& entry);
  static uint64_t pageKey(Router& r, routeEntry& entry, int level);
};

namespace {

// The outlet element both levels build: fills its parent's free space.
node* routerOutlet(context& c) {
  node* n = c.newElement(Kind::kBox);
  n->Grow(1)->BasisPercent(0)->AlignSelf(kAlignStretch)->MinWidth(0)->MinHeight(0);
  n->moreExtra().widget = "Router";
  return n;
}

// The segments a level sees: those of location from offset on.
std::vector<std::string> routeSegmentsFrom(const std::string& location, int offset) {
  // Offsets outside the list are clamped: "/settings/a" from 1 gives {"a"}, and from 5 an empty
  // list.
  std::vector<std::string> all = segmentsOf(location);
  auto from = std::min(static_cast<size_t>(std::max(offset, 0)), all.size());
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

// Strict, so equal lists give false. The size test also keeps std::equal inside b.
bool routeProperPrefix(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a.size() < b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// What lies above the focused element, from the committed parents.
struct routeFocusPlace {
  bool inPage = false, inOutlet = false, inOverlay = false;
};

// Climbs from the focused element through the parents. A focus inside the page normally sets
// inOutlet too, as the page lies under the outlet. The climb ends at the root, at an element
// without state or at the step limit.
routeFocusPlace routeFocusOf(const engine& rt, uint64_t page, uint64_t outlet) {
  routeFocusPlace at;
  uint64_t id = rt.focused;
  for (int step = 0; id != 0 && step <= kRouterFocusWalk; step++) {
    if (id == page) at.inPage = true;
    if (id == outlet) at.inOutlet = true;
    if (id == kOverlayId) at.inOverlay = true;
    auto found = rt.states.find(id);
    if (found == rt.states.end()) break;
    id = found->second->parent;
  }
  return at;
}

// The colour behind sliding pages: the nearest background that shows.
Color routerBackdrop(const engine& rt, const node* outlet) {
  for (const node* n = outlet->parent; n != nullptr; n = n->parent) {
    if (n->bg.A > 0) return n->bg;
  }
  return rt.passTheme.Background;
}

}  // namespace

// Draws keys for the missing levels up to this one and stores them in the entry, so asking again
// gives the same key. Keys start at 1, which leaves 0 free to mean no page.
uint64_t routerBuild::pageKey(Router& r, routeEntry& entry, int level) {
  auto at = static_cast<size_t>(level);
  while (entry.pages.size() <= at) entry.pages.push_back(++r.pages_);
  return entry.pages[at];
}

node* routerBuild::top(context& c, Router& r, const std::function<void(Route*)>& build) {
  engine& rt = *c.rt;
  r.window_ = rt.publicContext;
  node* outlet = routerOutlet(c);
  Element::of(outlet).Bind(r.Handle);
  // Every chord is registered in every pass, so none may be skipped.
  bool back = shortcut(*outlet, platform::ModNone, platform::KeyBack);
  back = shortcut(*outlet, platform::ModSuper, platform::KeyLeftBracket) || back;
  bool forward = shortcut(*outlet, platform::ModNone, platform::KeyForward);
  forward = shortcut(*outlet, platform::ModSuper, platform::KeyRightBracket) || forward;
  // The count rises before the page is built, so a Router inside this one's page gets no
  // window-wide chords and answers only through its own outlet.
  if (c.routers++ == 0) {
    back = windowShortcut(rt, platform::ModNone, platform::KeyBack) || back;
    back = windowShortcut(rt, platform::ModSuper, platform::KeyLeftBracket) || back;
    forward = windowShortcut(rt, platform::ModNone, platform::KeyForward) || forward;
    forward = windowShortcut(rt, platform::ModSuper, platform::KeyRightBracket) || forward;
  }
  // Moving before the entry is picked lets this same pass build the new location.
  if (back) r.Back();
  if (forward) r.Forward();
  r.ensure();
  level(c, r, outlet, r.view_, nullptr, r.entries_[r.at_], build);
  return outlet;
}

node* routerBuild::nested(context& c, Route& parent, const std::function<void(Route*)>& build) {
  if (parent.rest < 0 || parent.router == nullptr || parent.entry == nullptr)
    base::Fatal("ui: Route.View with no {name...} in the pattern matched");
  node* outlet = routerOutlet(c);
  std::vector<int>& layouts = parent.entry->layouts;
  auto at = static_cast<size_t>(parent.level);
  if (layouts.size() <= at) layouts.resize(at + 1, -1);
  // Counts the leading segments that chose this layout page: at /settings/general, matched by
  // /settings/{rest...}, it is 0 + 1 = 1. A change after that segment leaves the layout in place.
  layouts[at] = parent.offset + parent.rest;
  state* st = stateOf(outlet);
  if (st == nullptr) return outlet;
  // A nested outlet has no Router field to hold its view, so the view lives in the outlet
  // element's state and lasts as long as that does.
  routeView* v = coreLocal<routeView>(*st, Key("view"), [] { return routeView{}; });
  level(c, *parent.router, outlet, *v, &parent, *parent.entry, build);
  return outlet;
}

void routerBuild::level(context& c, Router& r, node* outlet, routeView& v, Route* parent,
                        routeEntry& entry, const std::function<void(Route*)>& build) {
  engine& rt = *c.rt;
  int lv = parent != nullptr ? parent->level + 1 : 0;
  // Drawn before entry is copied into v.shown below; otherwise the copy would lack the key and the
  // next pass would see a page change.
  uint64_t key = pageKey(r, entry, lv);
  if (!v.showing) {
    v.shown = entry;
    v.showing = true;
  } else if (pageKey(r, v.shown, lv) == key) {
    // The same page at another location, such as a new query: the copy is refreshed and no
    // transition starts.
    v.shown = entry;
  } else {
    show(c, r, outlet, v, parent, lv, entry);
  }

  float p = 1;
  if (v.hasLeaving) {
    advance(v.progress, c.now);
    if (!running(v.progress)) {
      // Cleared before the children are built, so the pass that finds the transition finished
      // already draws the new page alone.
      v.hasLeaving = false;
    } else {
      // Clamped so that opacities and offsets stay in range whatever curve Animation supplies.
      p = std::clamp(static_cast<float>(v.progress.value), 0.0f, 1.0f);
      rt.animating = true;
    }
  }

  c.Children(outlet, [&] {
    if (!v.hasLeaving) {
      page(c, r, parent, entry, lv, /*live=*/true, build);
      return;
    }
    if (r.Transition == TransitionCrossfade) {
      page(c, r, parent, v.leaving, lv, /*live=*/false, build)->Opacity(1 - p);
      node* now = page(c, r, parent, entry, lv, /*live=*/true, build);
      now->Absolute()->Top(0)->WidthPercent(100)->HeightPercent(100)->Opacity(p);
      insetStart(*now, 0, /*percent=*/false);
      return;
    }
    // A fade builds only the new page; the leaving one disappears at once.
    if (v.dir == 0) {
      page(c, r, parent, entry, lv, /*live=*/true, build)->Opacity(p);
      return;
    }
    outlet->Clip();
    Color backdrop = routerBackdrop(rt, outlet);
    node* old = page(c, r, parent, v.leaving, lv, /*live=*/false, build);
    node* now = page(c, r, parent, entry, lv, /*live=*/true, build);
    bool forward = v.dir > 0;
    node* over = forward ? now : old;
    node* under = forward ? old : now;
    // t is how far the upper page covers the lower. Going forward with p = 0.25, the new page sits
    // at 75% and the old at -7.5%; going back, t = 0.75 puts the old page on top at 25% and the
    // new at -22.5%.
    float t = forward ? p : 1 - p;
    over->Absolute()->Top(0)->WidthPercent(100)->HeightPercent(100)->Background(backdrop);
    insetStart(*over, (1 - t) * 100, /*percent=*/true);
    over->Shadow(0, 0, 16, 0, RGBA(0, 0, 0, 38));
    under->Background(backdrop);
    insetStart(*under, -30 * t, /*percent=*/true);
    // Darkens the lower page as it is covered: at t = 1 the alpha is 15.3, rounded to 15.
    auto veil = static_cast<uint8_t>(std::clamp(std::lround(0.06 * t * 255), 0L, 255L));
    if (veil > 0)
      under->DrawOver([veil](Painter& pt, Rect box) { pt.Fill(box, RGBA(0, 0, 0, veil), 0); });
  });
  keep(c, r, outlet, v, lv, entry);

  if (v.focusing) {
    v.focusing = false;
    // Runs after the build, when the target exists. An element that took focus during the build
    // keeps it; otherwise focus goes to the remembered element if this pass built it, else to the
    // page itself.
    if (rt.focused == 0) {
      auto remembered = rt.states.find(entry.focus);
      bool built =
          entry.focus != 0 && remembered != rt.states.end() && rt.builtInPass(*remembered->second);
      focusOn(rt, built ? entry.focus : keyedId(outlet->id, Key(key)));
    }
  }
  if (v.announcing) {
    v.announcing = false;
    // Waits for the build too, because the route function may set the title there.
    announce(rt, entry.title);
  }
}

void routerBuild::show(context& c, Router& r, node* outlet, routeView& v, const Route* parent,
                       int level, routeEntry& entry) {
  engine& rt = *c.rt;
  // Copied before v.shown is overwritten below; the copy becomes the leaving entry.
  routeEntry old = v.shown;
  routeFocusPlace focus =
      routeFocusOf(rt, keyedId(outlet->id, Key(pageKey(r, old, level))), outlet->id);
  if (focus.inPage) {
    old.focus = rt.focused;
    // The history's own entry must get the focus as well, since going back builds from that one.
    // It is looked up by serial because it may be gone.
    if (routeEntry* kept = r.find(old.serial)) kept->focus = rt.focused;
  }
  // Focus elsewhere in the window is left alone and the title is spoken instead. Clearing it here
  // is what lets level choose the new target after the build.
  if (rt.focused == 0 || focus.inOutlet || focus.inOverlay) {
    v.focusing = true;
    focusOn(rt, 0);
  } else {
    v.announcing = true;
  }

  v.shown = entry;
  v.hasLeaving = false;
  v.dir = 0;
  v.start = c.now;
  // The new page's colours and shadows start where they are, not from the
  // old page's elements that happen to share their ids.
  if (rt.transitions != nullptr) {
    for (auto& [id, t] : rt.transitions->trans) {
      t->colorSet = false;
      t->shadowSet = false;
    }
  }
  bool instant = rt.frame != 0 && rt.instantFrame == rt.frame;
  // The new entry is already shown and hasLeaving is false, so the page changes at once, with
  // focus or announcement still handled.
  if (r.Transition == TransitionNone || instant) return;

  // A change during a running transition replaces the leaving page, and progress starts again from
  // 0.
  v.leaving = std::move(old);
  v.hasLeaving = true;
  if (r.Transition == TransitionAuto && !rt.preferences().ReduceMotion) {
    int offset = parent != nullptr ? parent->offset + std::max(parent->rest, 0) : 0;
    std::vector<std::string> from = routeSegmentsFrom(v.leaving.loc, offset);
    std::vector<std::string> to = routeSegmentsFrom(entry.loc, offset);
    // /a to /a/b slides forward and /a/b to /a back, while /a/b to /a/c keeps 0 and fades. Only
    // segments from this level's offset on are compared.
    if (routeProperPrefix(from, to)) v.dir = 1;
    if (routeProperPrefix(to, from)) v.dir = -1;
  }
  ui::Animation a;
  if (r.Animation) {
    a = *r.Animation;
  } else {
    a.Ease = EaseOut;
    a.Duration = r.Transition == TransitionCrossfade ? milliseconds(300)
                 : v.dir != 0                        ? milliseconds(250)
                                                     : milliseconds(150);
  }
  v.progress = restingChannel(0, c.now);
  headFor(v.progress, a, c.now, 1);
}

node* routerBuild::page(context& c, Router& r, const Route* parent, routeEntry& entry, int level,
                        bool live, const std::function<void(Route*)>& build) {
  Route route;
  route.router = &r;
  route.entry = &entry;
  route.level = level;
  route.location = entry.loc;
  if (parent != nullptr) {
    route.offset = parent->offset + std::max(parent->rest, 0);
    route.base = parent->base;
    route.base.insert(route.base.end(), parent->params.begin(), parent->params.end());
  }
  route.segments = routeSegmentsFrom(entry.loc, route.offset);

  // The key gives the page its identity under the outlet, so its state survives a rebuild. show,
  // level and keep compute the same id with keyedId and must stay in step with this.
  c.setNextKey(Key(pageKey(r, entry, level)));
  node* pg = c.newElement(Kind::kBox);
  pg->Grow(1)->BasisPercent(0)->MinWidth(0)->MinHeight(0);
  pg->flags |= kFlagRouterPage;
  route.page = Element::of(pg);

  Router* outer = c.router;
  bool wasInert = c.inert;
  // The route function also runs for a leaving page, with entry being the view's copy, so a title
  // set there does not reach the history. That page takes no input and is hidden from
  // accessibility.
  if (live) {
    pg->Focusable()->TabStop(false)->FocusRing(false);
    pg->role = RoleGroup;
    c.router = &r;
  } else {
    pg->IgnoreInput(true)->AccessHidden(true);
    pg->flags |= kFlagUnselectable;
    c.inert = true;
  }
  c.Children(pg, [&] {
    if (build) build(&route);
  });
  // Restored so that elements built after this page do not inherit its router or inert state.
  c.router = outer;
  c.inert = wasInert;
  // Set after the build, so it carries the title the route function just gave.
  pg->Label(entry.title);
  return pg;
}

void routerBuild::keep(context& c, Router& r, node* outlet, const routeView& v, int level,
                       const routeEntry& entry) {
  auto lv = static_cast<size_t>(level);
  uint64_t current = entry.pages[lv];
  bool sliding = v.hasLeaving && v.dir != 0;
  // A sliding page is built anyway and needs no kept place. In a fade the leaving page is not
  // built, so it competes for one like the others; 0 matches no key.
  uint64_t leaving = sliding && v.leaving.pages.size() > lv ? v.leaving.pages[lv] : 0;
  std::unordered_set<uint64_t> taken;
  auto consider = [&](const routeEntry& e) {
    if (e.pages.size() <= lv) return;
    // Below the top level only entries sharing the parent page count, as this outlet belongs to
    // that page.
    if (lv > 0 && (entry.pages.size() < lv || e.pages[lv - 1] != entry.pages[lv - 1])) return;
    uint64_t key = e.pages[lv];
    // Entries that share a page, such as query changes, use up one place between them.
    if (key == current || key == leaving || !taken.insert(key).second) return;
    c.rt->kept.insert(keyedId(outlet->id, Key(key)));
  };
  auto at = static_cast<long>(r.at_);
  auto size = static_cast<long>(r.entries_.size());
  // Goes outward from the current entry, earlier before later at each distance, until ten pages
  // are taken or both ends are passed. The signed type lets at - d drop below zero.
  for (long d = 1;
       static_cast<int>(taken.size()) < kRouterKeptPages && (at - d >= 0 || at + d < size); d++) {
    if (at - d >= 0) consider(r.entries_[static_cast<size_t>(at - d)]);
    if (static_cast<int>(taken.size()) < kRouterKeptPages && at + d < size)
      consider(r.entries_[static_cast<size_t>(at + d)]);
  }
}

node* coreRouterView(context& c, Router& r, const std::function<void(Route*)>& build) {
  return routerBuild::top(c, r, build);
}

node* coreRouteView(context& c, Route& parent, const std::function<void(Route*)>& build) {
  return routerBuild::nested(c, parent, build);
}

}  // namespace orvo::ui
