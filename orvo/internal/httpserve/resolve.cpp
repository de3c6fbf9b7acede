/*
 * Resolves a reference by cutting both texts into components, choosing each one from the reference
 * or the base, and gluing the choice back together. The components are views into the caller's
 * strings, so nothing is decoded or recased along the way. Only the path is built anew, by merging
 * it with the base's folder and then removing dot segments.
 */
#include "orvo/internal/httpserve/resolve.h"

#include <optional>

namespace orvo::httpserve {

namespace {

// The components of appendix B; an absent component is nullopt, unlike an
// empty one ("http://a/b?" has an empty query).
struct parts {
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

// The order matters: the fragment goes first because it may contain "?", then the query because it
// may contain ":" or "/".
parts split(std::string_view s) {
  parts p;
  if (size_t hash = s.find('#'); hash != std::string_view::npos) {
    p.fragment = s.substr(hash + 1);
    s = s.substr(0, hash);
  }
  if (size_t q = s.find('?'); q != std::string_view::npos) {
    p.query = s.substr(q + 1);
    s = s.substr(0, q);
  }
  // A colon counts only before the first slash and not at the very start, so "a/b:c" is a path
  // without a scheme.
  if (size_t colon = s.find(':'); colon != std::string_view::npos && colon > 0 &&
                                  s.substr(0, colon).find('/') == std::string_view::npos) {
    p.scheme = s.substr(0, colon);
    s = s.substr(colon + 1);
  }
  if (s.starts_with("//")) {
    s.remove_prefix(2);
    size_t slash = s.find('/');
    p.authority = s.substr(0, slash);
    // The path keeps its leading slash; "//g" has an authority and an empty path.
    s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
  }
  p.path = s;
  return p;
}

std::string merge(const parts& base, std::string_view path) {
  if (base.authority && base.path.empty()) return "/" + std::string(path);
  size_t slash = base.path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  // Drops what follows the base's last slash: "/b/c/d;p" with "g" gives "/b/c/g".
  return std::string(base.path.substr(0, slash + 1)) + std::string(path);
}

}  // namespace

std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      // Removes two of the three characters, since the remaining slash begins the next segment.
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      // Takes the last segment off together with its slash, so "/b/c" becomes "/b". Surplus ".."
      // find out empty and change nothing.
      size_t slash = out.rfind('/');
      out.resize(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // Searches from 1 so that a leading slash stays with its segment.
      size_t next = in.find('/', 1);
      out += in.substr(0, next);
      in = next == std::string_view::npos ? std::string_view() : in.substr(next);
    }
  }
  return out;
}

std::string ResolveReference(std::string_view baseText, std::string_view reference) {
  parts r = split(reference);
  parts b = split(baseText);
  parts t;
  // Owned text, because a merged path exists in neither input.
  std::string path;
  if (r.scheme) {
    t.scheme = r.scheme;
    t.authority = r.authority;
    path = RemoveDotSegments(r.path);
    t.query = r.query;
  } else {
    t.scheme = b.scheme;
    if (r.authority) {
      t.authority = r.authority;
      path = RemoveDotSegments(r.path);
      t.query = r.query;
    } else {
      t.authority = b.authority;
      if (r.path.empty()) {
        path = std::string(b.path);
        // "?y" replaces the base's query, while an empty reference or "#s" keeps it.
        t.query = r.query ? r.query : b.query;
      } else {
        path = RemoveDotSegments(r.path.starts_with('/') ? std::string(r.path) : merge(b, r.path));
        t.query = r.query;
      }
    }
  }
  std::string out;
  if (t.scheme) out += std::string(*t.scheme) + ":";
  if (t.authority) out += "//" + std::string(*t.authority);
  out += path;
  // Tests presence, so an empty query keeps its "?".
  if (t.query) out += "?" + std::string(*t.query);
  // The base's fragment is never carried over.
  if (r.fragment) out += "#" + std::string(*r.fragment);
  return out;
}

}  // namespace orvo::httpserve
