/*
 * Keeps a history of in-app locations and matches them against route patterns. A location is a
 * cleaned absolute path with an optional query; Push and Replace resolve their target against the
 * current entry, carry over the pages both locations share, and ask for a rebuild through
 * navigated. Methods that read or change the current entry call ensure first, which creates the
 * "/" entry on demand and so keeps at_ a valid index. A Route holds one location's decoded
 * segments, and Match fills its parameters from a pattern.
 */
#include "orvo/ui/widgets/router.h"

#include <algorithm>

#include "base/error.h"
#include "base/url.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

// The lexically cleaned form of an absolute path: no "." or ".." segments,
// no repeated or trailing slashes.
std::string cleanRoutePath(std::string_view path) {
  std::vector<std::string_view> kept;
  size_t start = 0;
  // For "/a/./b/../c//" the kept segments go a, then a b, back to a, then a c, giving "/a/c". The
  // pass at start == size handles what follows a final slash.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (seg == "..") {
      // A ".." at the root has nothing to remove and is dropped, so the result can't climb above
      // "/".
      if (!kept.empty()) kept.pop_back();
    } else if (!seg.empty() && seg != ".") {
      kept.push_back(seg);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view seg : kept) {
    out += '/';
    out += seg;
  }
  return out.empty() ? "/" : out;
}

// Both halves are views into loc, which must outlive them. "/a?" and "/a" give the same result, an
// empty query.
std::pair<std::string_view, std::string_view> splitLocation(std::string_view loc) {
  size_t q = loc.find('?');
  if (q == std::string_view::npos) return {loc, {}};
  return {loc.substr(0, q), loc.substr(q + 1)};
}

std::string routeParam(const std::vector<std::pair<std::string, std::string>>& list,
                       std::string_view name, bool& found) {
  // Searched from the back, so the later of two bindings with the same name wins. found is only
  // ever set to true, so the caller starts it at false.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->first == name) {
      found = true;
      return it->second;
    }
  }
  return {};
}

}  // namespace

// [SECTION] Locations

bool resolveLocation(std::string_view current, std::string_view target, std::string& out) {
  base::Result<base::URL> ref = base::ParseURL(target);
  // A target that does not parse leaves out untouched.
  if (!ref) return false;
  auto [basePath, baseQuery] = splitLocation(current);
  std::string path;
  std::string_view query;
  bool hasQuery = ref->HasQuery;
  if (!ref->Scheme.empty() || !ref->Host.empty() || ref->HasUser) {
    // Of a full address only path and query are used; scheme, host and user are dropped.
    path = ref->RawPath;
    query = ref->RawQuery;
  } else if (ref->RawPath.empty()) {
    // A target without a path stays on the current one: "?x=1" replaces the query, while an empty
    // query-less target keeps the old one.
    path = basePath;
    query = hasQuery ? std::string_view(ref->RawQuery) : baseQuery;
    hasQuery = hasQuery || !baseQuery.empty();
  } else if (ref->RawPath.starts_with('/')) {
    path = ref->RawPath;
    query = ref->RawQuery;
  } else {
    // A relative path replaces the last segment: from "/a/b", "c" gives "/a/c" and "../c" gives
    // "/c" once cleaned.
    size_t slash = basePath.rfind('/');
    path = std::string(slash == std::string_view::npos ? std::string_view()
                                                       : basePath.substr(0, slash + 1)) +
           ref->RawPath;
    query = ref->RawQuery;
  }
  // The extra slash makes any path absolute; a doubled one disappears in the cleaning.
  out = cleanRoutePath("/" + path);
  if (hasQuery && !query.empty()) {
    out += '?';
    out += query;
  }
  return true;
}

bool isPath(std::string_view target) {
  base::Result<base::URL> ref = base::ParseURL(target);
  return ref && ref->Scheme.empty() && ref->Host.empty() && !ref->HasUser && ref->Opaque.empty();
}

std::vector<std::string_view> pathParts(std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.ends_with('/')) path.remove_suffix(1);
  // Outer slashes are gone by now, but doubled inner ones still give an empty part: "a//b" splits
  // into "a", "" and "b". The parts are views into path.
  std::vector<std::string_view> parts;
  if (path.empty()) return parts;
  size_t start = 0;
  while (true) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) {
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string> segmentsOf(std::string_view location) {
  std::vector<std::string> out;
  for (std::string_view part : pathParts(splitLocation(location).first)) {
    // Decoding after the split keeps an escaped slash inside its segment: "a%2Fb" is one segment,
    // "a/b". A part with a broken escape is kept as written.
    base::Result<std::string> plain = base::PathUnescape(part);
    out.push_back(plain ? std::move(*plain) : std::string(part));
  }
  return out;
}

std::string queryOf(std::string_view location, std::string_view key) {
  std::string_view query = splitLocation(location).second;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    size_t eq = pair.find('=');
    std::string_view k = pair.substr(0, eq);
    std::string_view v = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    std::string plusless(k);
    // Plus signs become spaces before unescaping, so an escaped "%2B" still comes out as a real
    // plus.
    std::replace(plusless.begin(), plusless.end(), '+', ' ');
    base::Result<std::string> name = base::PathUnescape(plusless);
    // A name that can't be decoded is skipped, and the first matching pair wins.
    if (!name || *name != key) continue;
    std::string value(v);
    std::replace(value.begin(), value.end(), '+', ' ');
    base::Result<std::string> plain = base::PathUnescape(value);
    // A value with a broken escape is returned raw, with its plus signs intact.
    return plain ? std::move(*plain) : std::string(v);
  }
  return {};
}

// [SECTION] History

void Router::ensure() {
  if (entries_.empty()) {
    entries_.push_back({.loc = "/", .serial = ++serials_});
    at_ = 0;
  }
}

void Router::navigated() {
  engine* rt = window_.alive();
  if (rt == nullptr) return;
  // Inside a frame the running pass is marked as consumed; outside one a new frame has to be
  // requested.
  if (rt->inFrame) {
    rt->consumed = true;
  } else {
    rt->requestFrame();
  }
}

// Serials are not reused, so one whose entry was replaced or dropped from the history finds
// nothing and yields null.
routeEntry* Router::find(uint64_t serial) {
  for (routeEntry& e : entries_) {
    if (e.serial == serial) return &e;
  }
  return nullptr;
}

void sharePages(const routeEntry& current, routeEntry& next) {
  // Only the query differs, so every page and layout carries over.
  if (splitLocation(current.loc).first == splitLocation(next.loc).first) {
    next.pages = current.pages;
    next.layouts = current.layouts;
    return;
  }
  std::vector<std::string> from = segmentsOf(current.loc), to = segmentsOf(next.loc);
  size_t level = 0;
  for (; level < current.pages.size() && level < current.layouts.size(); level++) {
    // A level is shared when its first n segments agree. From /a/b/1 to /a/b/2 with layouts 2 and
    // -1, level 0 is shared and the negative count stops at level 1.
    int n = current.layouts[level];
    if (n < 0 || static_cast<size_t>(n) > from.size() || static_cast<size_t>(n) > to.size()) break;
    if (!std::equal(from.begin(), from.begin() + n, to.begin())) break;
  }
  auto shared = static_cast<std::ptrdiff_t>(level);
  next.pages.assign(current.pages.begin(), current.pages.begin() + shared);
  next.layouts.assign(current.layouts.begin(), current.layouts.begin() + shared);
}

void Router::Push(std::string_view target) {
  ensure();
  std::string loc;
  // A target that leads to the current location adds no entry and triggers no rebuild.
  if (!resolveLocation(entries_[at_].loc, target, loc) || loc == entries_[at_].loc) return;
  routeEntry next{.loc = std::move(loc), .serial = ++serials_};
  sharePages(entries_[at_], next);
  // Pushing drops the forward entries: at index 1 of 4, two entries stay and the new one becomes
  // index 2.
  entries_.resize(at_ + 1);
  entries_.push_back(std::move(next));
  while (entries_.size() > kRouterHistory) entries_.pop_front();
  // Taken from the size afterwards, because trimming the oldest entries shifts the indexes.
  at_ = entries_.size() - 1;
  navigated();
}

void Router::Replace(std::string_view target) {
  ensure();
  std::string loc;
  if (!resolveLocation(entries_[at_].loc, target, loc) || loc == entries_[at_].loc) return;
  routeEntry next{.loc = std::move(loc), .serial = ++serials_};
  sharePages(entries_[at_], next);
  // A change of query alone keeps the title; a new path starts without one.
  if (splitLocation(next.loc).first == splitLocation(entries_[at_].loc).first)
    next.title = entries_[at_].title;
  entries_[at_] = std::move(next);
  navigated();
}

void Router::Go(int n) {
  ensure();
  // Computed in signed numbers so going back past the start clamps to 0 instead of wrapping. With
  // 3 entries at index 1, Go(5) ends at 2 and Go(-5) at 0.
  long to = std::clamp(static_cast<long>(at_) + n, 0L, static_cast<long>(entries_.size()) - 1);
  if (static_cast<size_t>(to) == at_) return;
  at_ = static_cast<size_t>(to);
  navigated();
}

// These two are const and can't create the first entry, so an empty history answers false to both.
bool Router::CanGoBack() const { return !entries_.empty() && at_ > 0; }
bool Router::CanGoForward() const { return at_ + 1 < entries_.size(); }

std::string Router::Location() {
  ensure();
  return entries_[at_].loc;
}

std::string Router::Path() {
  ensure();
  const std::string& loc = entries_[at_].loc;
  base::Result<base::URL> u = base::ParseURL(loc);
  return u ? u->Path : loc;
}

std::string Router::Query(std::string_view key) {
  ensure();
  return queryOf(entries_[at_].loc, key);
}

std::string Router::Title() {
  ensure();
  return entries_[at_].title;
}

// [SECTION] Routes and patterns

Route::Route(std::string_view loc) : segments(segmentsOf(loc)), location(loc) {}

// params and rest are written only on success, so several patterns can be tried in turn on one
// route.
bool Route::Match(std::string_view pattern) {
  std::vector<std::string_view> parts = pathParts(pattern);
  std::vector<std::pair<std::string, std::string>> bound;
  for (size_t i = 0; i < parts.size(); i++) {
    std::string_view part = parts[i];
    bool braced = part.size() >= 2 && part.front() == '{' && part.back() == '}';
    std::string_view name = braced ? part.substr(1, part.size() - 2) : std::string_view();
    if (braced && name.ends_with("...")) {
      if (i + 1 != parts.size()) {
        base::Fatal("ui: {" + std::string(name) + "} does not end the pattern " +
                    std::string(pattern));
      }
      std::string joined;
      // For "/files/{path...}", the location /files/a/b binds path to "a/b" with rest 1. Plain
      // /files matches as well and binds it to an empty string.
      for (size_t s = i; s < segments.size(); s++) {
        if (s > i) joined += '/';
        joined += segments[s];
      }
      name.remove_suffix(3);
      bound.emplace_back(std::string(name), std::move(joined));
      params = std::move(bound);
      rest = static_cast<int>(std::min(i, segments.size()));
      return true;
    }
    if (i >= segments.size()) return false;
    if (braced) {
      bound.emplace_back(std::string(name), segments[i]);
    } else if (segments[i] != part) {
      return false;
    }
  }
  // Without a trailing wildcard the lengths must agree, so extra segments in the location fail the
  // match.
  if (parts.size() != segments.size()) return false;
  params = std::move(bound);
  rest = -1;
  return true;
}

std::string Route::Param(std::string_view name) const {
  bool found = false;
  std::string v = routeParam(params, name, found);
  // The route's own parameters hide those of the same name in base.
  if (found) return v;
  return routeParam(base, name, found);
}

std::string Route::Path() const {
  // Built from decoded segments, so it can differ from the path in location where that holds
  // escapes.
  std::string out = "/";
  for (size_t i = 0; i < segments.size(); i++) {
    if (i > 0) out += '/';
    out += segments[i];
  }
  return out;
}

std::string Route::Query(std::string_view key) const { return queryOf(location, key); }

void Route::Title(std::string_view text) {
  // A route without a history entry ignores the title.
  if (entry != nullptr) entry->title = text;
}

}  // namespace orvo::ui
