#pragma once

// The in-window router: one window region with browser-like navigation.
// Its history holds locations (an escaped path with an optional raw query)
// that Push, Replace and Go move through, resolved like URL references
// against the current location. View builds the page of the current
// location through the caller's route function, which matches patterns
// against the path segments; a page that hosts a nested View stays in place
// while the pages of its outlet change. Page changes are animated (a slide
// going deeper or back, else a fade), focus follows the page and returns to
// where it was when the user goes back, and nearby pages keep their element
// state.
//
//   ui::Router r;                  // kept across frames; starts at "/"
//   r.View(ctx, [&](ui::Route* route) {
//     if (route->Match("/tasks/{id}")) taskPage(ctx, route->Param("id"));
//     else if (route->Match("/settings/{rest...}")) settingsLayout(ctx, route);
//   });
//   r.Push("settings");            // at /tasks/7: "/tasks/settings"
//   r.Back();                      // "/tasks/7"
//
// Thread contract: main (UI) thread only; the caller owns the Router and
// keeps it while any window builds it.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/handle.h"
#include "orvo/ui/motion/motion.h"

namespace orvo::ui {

class Route;
class routerBuild;

// How a page change is shown: automatic (a slide going deeper or back, a
// fade otherwise, a fade under reduced motion), fade, none, or crossfade.
enum Transition : uint8_t {
  TransitionAuto = 0,
  TransitionFade = 1,
  TransitionNone = 2,
  TransitionCrossfade = 3,
};

// Most entries a history keeps; the oldest go first.
inline constexpr size_t kRouterHistory = 100;

struct routeEntry {
  std::string loc;
  std::vector<uint64_t> pages;  // page key per nesting level
  std::vector<int> layouts;     // leading segments selecting each level's page, -1 unset
  std::string title;
  uint64_t focus = 0;   // the element focused in the page when it was left
  uint64_t serial = 0;  // tells the entry apart from every other one of its router
};

// What one outlet shows: the entry on screen and, while a transition runs,
// the one leaving, both as copies (a leaving entry may have left the history).
struct routeView {
  routeEntry shown;
  bool showing = false;
  routeEntry leaving;
  bool hasLeaving = false;
  int dir = 0;  // -1 back, 0 none (a fade), +1 forward
  base::TimePoint start;
  bool focusing = false, announcing = false;  // what to do after the next build
  channel progress;                           // 0..1 over the transition
};

class Router {
 public:
  // Bound to the outlet element at every build.
  ui::Handle Handle;
  ui::Transition Transition = TransitionAuto;
  // Used for every transition instead of the built-in curves when set.
  std::optional<ui::Animation> Animation;

#include "orvo/ui/api_gen_router.inc"

  // Navigates to target resolved against the current location; a target
  // that does not parse, or the current location itself, changes nothing.
  void Push(std::string_view target);
  // The same, replacing the current entry.
  void Replace(std::string_view target);
  // Moves n entries, clamped to the ends of the history.
  void Go(int n);
  void Back() { Go(-1); }
  void Forward() { Go(1); }
  bool CanGoBack() const;
  bool CanGoForward() const;
  // The current location's path (the location itself when it does not parse).
  std::string Path();
  std::string Location();
  // The first value of the query parameter key, "" when absent.
  std::string Query(std::string_view key);
  std::string Title();

  // For the toolkit and tests: the history and the current position.
  const std::deque<routeEntry>& entries() const { return entries_; }
  size_t at() const { return at_; }

 private:
  friend class routerBuild;
  // An empty history is the single entry "/".
  void ensure();
  // Makes entry the current one's successor in the history.
  void navigated();
  // The entry with this serial, or null once it has left the history.
  routeEntry* find(uint64_t serial);
  // References into a deque stay valid while other entries come and go, so
  // routes being built keep theirs through a Push from the route function.
  std::deque<routeEntry> entries_;
  size_t at_ = 0;
  uint64_t pages_ = 0;    // the last page key drawn
  uint64_t serials_ = 0;  // the last entry serial given
  Context window_;        // the window that built the view last
  routeView view_;        // the top-level outlet's
};

// One nesting level's view of a location: its path segments and the
// parameters bound by the last successful Match.
class Route {
 public:
  Route() = default;
  // The route of the whole location (level 0, no offset).
  explicit Route(std::string_view location);

#include "orvo/ui/api_gen_route.inc"

  // Matches this level's segments; parameters and rest are kept only on success.
  bool Match(std::string_view pattern);
  // Own parameters last to first, then the inherited ones; "" when absent.
  std::string Param(std::string_view name) const;
  // "/" and this level's segments joined with "/".
  std::string Path() const;
  std::string Query(std::string_view key) const;
  // Sets the title of this route's history entry (the page's label, spoken
  // when the page is shown).
  void Title(std::string_view text);

  Router* router = nullptr;
  routeEntry* entry = nullptr;
  Element page;   // the page element of this build
  int level = 0;  // 0 for the top
  std::vector<std::string> segments;
  int offset = 0;
  std::vector<std::pair<std::string, std::string>> params, base;
  int rest = -1;
  std::string location;
};

class context;
struct node;

// The toolkit's side of View: the top-level outlet of r, and the nested
// outlet of a route (router_view.cpp).
node* coreRouterView(context& c, Router& r, const std::function<void(Route*)>& build);
node* coreRouteView(context& c, Route& parent, const std::function<void(Route*)>& build);

// Whether target is a reference a router can follow: it parses and has no
// scheme, host, user or opaque part.
bool isPath(std::string_view target);
// The location target resolves to against current (escaped path, "?" and the
// raw query when there is one); false when target does not parse.
bool resolveLocation(std::string_view current, std::string_view target, std::string& out);
// A location's path split on "/" after trimming, each segment unescaped when valid.
std::vector<std::string> segmentsOf(std::string_view location);
// The page keys and layout counts a new entry at location next shares with
// current: a level keeps its page while the segments that select it stay.
void sharePages(const routeEntry& current, routeEntry& next);
// A path trimmed of "/" at both ends and split on "/"; an empty path has no parts.
std::vector<std::string_view> pathParts(std::string_view path);
// The first value of key in a location's raw query, "" when absent.
std::string queryOf(std::string_view location, std::string_view key);

}  // namespace orvo::ui
