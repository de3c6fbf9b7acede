#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/json.h"
#include "base/json_read.h"
#include "orvo/window/window_state.h"

// The window-state file's text and the restore rule: pure functions over
// base and the platform's records, so the fuzz harness builds them alone.

namespace orvo {

namespace detail {

// The display with the menu bar, else the first one; null without displays.
const platform::Display* primaryDisplay(const std::vector<platform::Display>& displays) {
  auto primary = std::ranges::find_if(displays, &platform::Display::Primary);
  if (primary != displays.end()) return &*primary;
  return displays.empty() ? nullptr : &displays.front();
}

}  // namespace detail

namespace {

// In 64 bits: a damaged or hand-edited file may hold any int, and X + Width
// must not overflow.
int64_t overlap(int64_t nearA, int64_t farA, int64_t nearB, int64_t farB) {
  return std::min(farA, farB) - std::max(nearA, nearB);
}

int64_t farEdge(int near, int length) { return int64_t{near} + length; }

}  // namespace

base::Result<std::string> encodeWindowStates(const WindowStates& states) {
  base::Json doc = base::Json::object();
  for (const auto& [key, s] : states) {  // a std::map: keys in byte order
    base::Json entry = {{"x", s.X}, {"y", s.Y}, {"width", s.Width}, {"height", s.Height}};
    if (s.Maximized) entry["maximized"] = true;
    if (s.FullScreen) entry["fullScreen"] = true;
    if (s.PixelX != 0) entry["pixelX"] = s.PixelX;
    if (s.PixelY != 0) entry["pixelY"] = s.PixelY;
    if (s.PixelWidth != 0) entry["pixelWidth"] = s.PixelWidth;
    if (s.PixelHeight != 0) entry["pixelHeight"] = s.PixelHeight;
    doc[key] = std::move(entry);
  }
  return base::EncodeJSON(doc, {.indent = "  "});
}

namespace {

base::Result<WindowState> decodeEntry(const std::string& key, const base::Json& value) {
  if (!value.is_object()) return base::Fail(base::detail::TypeError(value, key, "WindowState"));
  WindowState s;
  struct Field {
    std::string_view name;
    int* out;
  };
  for (Field f :
       {Field{"x", &s.X}, Field{"y", &s.Y}, Field{"width", &s.Width}, Field{"height", &s.Height},
        Field{"pixelX", &s.PixelX}, Field{"pixelY", &s.PixelY}, Field{"pixelWidth", &s.PixelWidth},
        Field{"pixelHeight", &s.PixelHeight}}) {
    if (const base::Json* member = base::Member(value, f.name)) {
      base::Result<void> read = base::ReadValue(*member, *f.out, f.name);
      if (!read) return base::Fail(read.error());
    }
  }
  for (auto [name, out] : {std::pair<std::string_view, bool*>{"maximized", &s.Maximized},
                           std::pair<std::string_view, bool*>{"fullScreen", &s.FullScreen}}) {
    if (const base::Json* member = base::Member(value, name)) {
      base::Result<void> read = base::ReadValue(*member, *out, name);
      if (!read) return base::Fail(read.error());
    }
  }
  return s;
}

// The document's entries that read go into table, and the first that does
// not is kept in damaged; a text that is no JSON object fails.
base::Result<void> decodeEntries(std::string_view text, WindowStates& table, base::Error& damaged) {
  base::Result<base::Json> doc = base::ParseJSON(text);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object())
    return base::Fail(base::detail::TypeError(*doc, "", "map[string]WindowState"));
  for (const auto& [key, value] : doc->items()) {
    base::Result<WindowState> s = decodeEntry(key, value);
    if (s)
      table[key] = *s;
    else if (!damaged)
      damaged = s.error();
  }
  return base::Ok();
}

}  // namespace

base::Result<WindowStates> decodeWindowStates(std::string_view text) {
  WindowStates table;
  base::Error damaged;
  if (base::Result<void> read = decodeEntries(text, table, damaged); !read)
    return base::Fail(read.error());
  if (damaged) return base::Fail(damaged);
  return table;
}

base::Result<WindowStates> decodeReadableWindowStates(std::string_view text) {
  WindowStates table;
  base::Error damaged;
  if (base::Result<void> read = decodeEntries(text, table, damaged); !read)
    return base::Fail(read.error());
  return table;
}

void restoreWindowStateFrom(const WindowState& s, platform::WindowOptions& o,
                            const std::vector<platform::Display>& displays,
                            platform::WindowStateBackend* restore) {
  o.UseContentSize = false;
  o.Maximized = s.Maximized;
  o.FullScreen = s.FullScreen;
  o.Width = s.Width;
  o.Height = s.Height;
  platform::Rect pixels{s.PixelX, s.PixelY, s.PixelWidth, s.PixelHeight};
  if (restore != nullptr && restore->RestoreWindowState(o, pixels)) return;

  auto shows = [&](const platform::Display& d) {
    const platform::Rect& a = d.WorkArea;
    return overlap(s.X, farEdge(s.X, s.Width), a.X, farEdge(a.X, a.Width)) >=
               std::min(s.Width, 100) &&
           overlap(s.Y, farEdge(s.Y, s.Height), a.Y, farEdge(a.Y, a.Height)) >=
               std::min(s.Height, 50);
  };
  // A backend that reports no displays cannot say where the frame would
  // show: the saved place stands unless its far edges lie outside the
  // coordinate range, which only a damaged file holds.
  auto sane = [&] { return farEdge(s.X, s.Width) <= INT_MAX && farEdge(s.Y, s.Height) <= INT_MAX; };
  // A frame larger than all displays together (a damaged file) keeps edges
  // past every screen, where it can be neither resized nor wholly seen.
  auto fits = [&] {
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const platform::Display& d : displays) {
      left = std::min<int64_t>(left, d.Bounds.X);
      top = std::min<int64_t>(top, d.Bounds.Y);
      right = std::max(right, farEdge(d.Bounds.X, d.Bounds.Width));
      bottom = std::max(bottom, farEdge(d.Bounds.Y, d.Bounds.Height));
    }
    return s.Width <= right - left && s.Height <= bottom - top;
  };
  bool onDisplay = displays.empty() ? sane() : fits() && std::ranges::any_of(displays, shows);
  bool sameScale = std::ranges::all_of(displays, [&](const platform::Display& d) {
    return d.ScaleFactor == displays.front().ScaleFactor;
  });
  if (onDisplay && (restore == nullptr || (s.PixelWidth <= 0 && sameScale))) {
    o.X = s.X;
    o.Y = s.Y;
    o.Center = false;
    return;
  }
  if (const platform::Display* primary = detail::primaryDisplay(displays)) {
    o.Width = std::min(o.Width, primary->WorkArea.Width);
    o.Height = std::min(o.Height, primary->WorkArea.Height);
  }
  o.Center = true;
}

}  // namespace orvo
