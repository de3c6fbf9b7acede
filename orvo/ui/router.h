#pragma once

// The history of an in-window router: browser-like locations (an escaped
// path with an optional raw query) that Push, Replace and Go move through,
// resolved like URL references against the current location, and the
// patterns a route matches its path segments with:
//
//   ui::Router r;                  // starts at "/"
//   r.Push("/tasks/7");
//   r.Push("settings");            // "/tasks/settings"
//   r.Back();                      // "/tasks/7"
//
//   ui::Route route(r.Location());
//   if (route.Match("/tasks/{id}")) show(route.Param("id"));
//
// Thread contract: main (UI) thread only; the caller owns the Router.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo::ui {

// Most entries a history keeps; the oldest go first.
inline constexpr size_t kRouterHistory = 100;

struct routeEntry {
  std::string loc;
  std::vector<uint64_t> pages;  // page key per nesting level
  std::vector<int> layouts;     // leading segments selecting each level's page, -1 unset
  std::string title;
  uint64_t focus = 0;  // the element focused in the page when it was left
};

class Router {
 public:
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
  const std::vector<routeEntry>& entries() const { return entries_; }
  size_t at() const { return at_; }

 private:
  // An empty history is the single entry "/".
  void ensure();
  std::vector<routeEntry> entries_;
  size_t at_ = 0;
  uint64_t pages_ = 0;
};

// One nesting level's view of a location: its path segments and the
// parameters bound by the last successful Match.
class Route {
 public:
  Route() = default;
  // The route of the whole location (level 0, no offset).
  explicit Route(std::string_view location);
  // Matches this level's segments; parameters and rest are kept only on success.
  bool Match(std::string_view pattern);
  // Own parameters last to first, then the inherited ones; "" when absent.
  std::string Param(std::string_view name) const;
  // "/" and this level's segments joined with "/".
  std::string Path() const;
  std::string Query(std::string_view key) const;

  std::vector<std::string> segments;
  int offset = 0;
  std::vector<std::pair<std::string, std::string>> params, base;
  int rest = -1;
  std::string location;
};

// The location target resolves to against current (escaped path, "?" and the
// raw query when there is one); false when target does not parse.
bool resolveLocation(std::string_view current, std::string_view target, std::string& out);
// A location's path split on "/" after trimming, each segment unescaped when valid.
std::vector<std::string> segmentsOf(std::string_view location);
// A path trimmed of "/" at both ends and split on "/"; an empty path has no parts.
std::vector<std::string_view> pathParts(std::string_view path);
// The first value of key in a location's raw query, "" when absent.
std::string queryOf(std::string_view location, std::string_view key);

}  // namespace orvo::ui
