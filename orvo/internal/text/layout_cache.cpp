// The layout cache: one for the whole process, keyed by Params, bounded by a
// byte estimate and an entry count, aged by frames. A text without soft line
// breaks whose box changes is re-aligned from an earlier layout instead of
// being shaped again.

#include <algorithm>
#include <tuple>

#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text::detail {
namespace {

// p as it would be without wrapping: what a re-alignment may differ in.
Params unwrappedParams(const Params& p) {
  Params u = p;
  u.Width = 0;
  u.Justify = false;
  u.Balance = false;
  u.Pretty = false;
  return u;
}

// Whether a and b are equal once passed through unwrappedParams, without
// copying their strings.
bool sameUnwrapped(const Params& a, const Params& b) {
  auto fields = [](const Params& p) {
    return std::tie(p.Text, p.Style, p.MaxLines, p.Ellipsis, p.NoWrap, p.Align, p.RTL, p.KeepSpaces,
                    p.NoBreakWords, p.Indent, p.Spans);
  };
  return fields(a) == fields(b);
}

// Whether l lays out the same under p except for horizontal placement.
bool alike(const Layout& l, const Params& p) {
  if (l.Params.MaxLines > 0) return false;
  if (!sameUnwrapped(l.Params, p)) return false;
  if (!p.NoWrap && p.Width > 0 && !(p.Width >= l.Width)) return false;
  auto n = static_cast<int64_t>(l.Runes.size());
  for (const Line& line : l.Lines) {
    if (line.End != n && !(line.End >= 0 && line.End < n && l.Runes[line.End] == '\n')) {
      return false;
    }
  }
  return true;
}

// The x at which line i of l starts in a box of the given width.
float alignedAt(const Layout& l, size_t i, float box, const Params& p) {
  const Line& line = l.Lines[i];
  float start = 0;
  if (i == 0) {
    start = p.Indent > 0 ? p.Indent : 0;
    if (line.RTL) {
      box -= start;
      start = 0;
    }
  }
  Align align = p.Align;
  if (line.RTL && align == AlignStart) {
    align = AlignEnd;
  } else if (line.RTL && align == AlignEnd) {
    align = AlignStart;
  }
  if (align == AlignCenter) return start + 0.5f * (box - start - line.Width);
  if (align == AlignEnd || align == AlignRight) return box - line.Width;
  return start;
}

// Moves the lines of l (a copy of old) for its own box; returns the bytes the
// moved copies add to its estimate.
int64_t realign(Layout& l, const Layout& old) {
  float oldBox = old.Params.Width > 0 ? old.Params.Width : old.Width;
  float newBox = l.Params.Width > 0 ? l.Params.Width : old.Width;
  if (oldBox == newBox) return 0;
  int64_t added = 0;
  bool copied = false;
  for (size_t i = 0; i < l.Lines.size(); i++) {
    float dx = alignedAt(old, i, newBox, l.Params) - alignedAt(old, i, oldBox, old.Params);
    if (dx == 0) continue;
    if (!copied) {
      copied = true;
      added += 160 * static_cast<int64_t>(l.Lines.size());
    }
    Line& line = l.Lines[i];
    line.X += dx;
    for (Glyph& g : line.Glyphs) g.X += dx;
    added += 56 * static_cast<int64_t>(line.Glyphs.size());
    line.carets.clear();
    line.stops.clear();
    line.upstream.clear();
  }
  return added;
}

// The byte estimate of a newly made layout.
int64_t estimate(const Layout& l) {
  const Params& p = l.Params;
  auto bytes =
      static_cast<int64_t>(p.Text.size() + p.Spans.size() + p.Ellipsis.size() +
                           p.Style.Family.size() + p.Style.Features.size() + p.Style.Lang.size());
  bytes += 4 * static_cast<int64_t>(l.Runes.capacity()) + 616;
  if (l.Lines.capacity() > 1) bytes += 160 * static_cast<int64_t>(l.Lines.capacity());
  bytes += 8 * (static_cast<int64_t>(l.Runes.size()) + 1);
  for (const Line& line : l.Lines) {
    bytes += 56 * static_cast<int64_t>(line.Glyphs.capacity()) + 72 * (line.End - line.Start) + 72;
  }
  return bytes;
}

}  // namespace

void SystemData::clearLayouts() {
  for (cached* c = oldest; c != nullptr; c = c->next) c->prev = nullptr;
  oldest = nullptr;
  newest = nullptr;
  layouts.clear();
  layoutBytes = 0;
}

namespace {

void unlink(cached*& oldest, cached*& newest, cached* c) {
  if (c->prev) c->prev->next = c->next;
  if (c->next) c->next->prev = c->prev;
  if (oldest == c) oldest = c->next;
  if (newest == c) newest = c->prev;
  c->prev = nullptr;
  c->next = nullptr;
}

}  // namespace

void SystemData::removeLayout(cached* c) {
  unlink(oldest, newest, c);
  layoutBytes -= c->bytes;
  layouts.erase(&c->layout->Params);
}

void SystemData::useLayout(cached* c) {
  c->used = frame;
  if (newest == c) return;
  if (c->prev || c->next || oldest == c) unlink(oldest, newest, c);
  c->prev = newest;
  if (newest) newest->next = c;
  newest = c;
  if (!oldest) oldest = c;
}

std::shared_ptr<const Layout> SystemData::layoutFrom(const Layout* earlier, const Params& p) {
  if (auto it = layouts.find(&p); it != layouts.end()) {
    useLayout(it->second.get());
    return it->second->layout;
  }

  std::shared_ptr<const Layout> keep;  // holds a cached candidate while it is copied
  const Layout* candidate = nullptr;
  if (earlier && alike(*earlier, p)) {
    candidate = earlier;
  } else if (p.Width > 0) {
    Params u = unwrappedParams(p);
    if (auto it = layouts.find(&u); it != layouts.end() && alike(*it->second->layout, p)) {
      keep = it->second->layout;
      candidate = keep.get();
      useLayout(it->second.get());
    }
  }

  auto entry = std::make_unique<cached>();
  if (candidate) {
    auto copy = std::make_shared<Layout>(*candidate);
    copy->Params.Width = p.Width;
    copy->Params.Justify = p.Justify;
    copy->Params.Balance = p.Balance;
    copy->Params.Pretty = p.Pretty;
    entry->bytes = 448 + realign(*copy, *candidate);
    entry->layout = std::move(copy);
  } else {
    std::shared_ptr<Layout> made = layout(*this, p);
    entry->bytes = estimate(*made);
    entry->layout = std::move(made);
  }
  // A request that equals nothing, not even itself, could never be found or
  // removed again: it is laid out for the caller and not kept.
  if (hasNaN(p)) return entry->layout;

  if (entry->bytes > kLarge) {
    if (entry->bytes > kUncached) return entry->layout;
    int64_t room = kBudget - layoutBytes;
    size_t count = layouts.size();
    for (cached* c = oldest; room < entry->bytes || count >= kMaxEntries; c = c->next) {
      if (!c || frame - c->used < kRecentFrames) return entry->layout;
      room += c->bytes;
      count--;
    }
  }
  while (oldest) {
    int64_t total = layoutBytes + entry->bytes;
    bool over = total > kBudget || (total > kLarge && frame - oldest->used >= kRecentFrames) ||
                layouts.size() >= kMaxEntries;
    if (!over) break;
    removeLayout(oldest);
  }

  cached* c = entry.get();
  layouts.emplace(&c->layout->Params, std::move(entry));
  layoutBytes += c->bytes;
  useLayout(c);
  return c->layout;
}

void SystemData::endFrame() {
  std::erase_if(recent, [&](const auto& kv) { return frame - kv.second >= kRecentFrames; });
  frame++;
  if (shapingKeeper* k = eng ? eng->asShapingKeeper() : nullptr) k->endFrame();
  if (fontForgetter* f = eng ? eng->asFontForgetter() : nullptr) {
    f->releaseFonts();
    if (f->fontCount() > kMaxNativeFonts) {
      gen++;
      clearLayouts();
      marks.clear();
      plains.clear();
      fonts.clear();
      dropGlyphCaches();
      f->forgetFonts();
      return;
    }
  }
  while (oldest && (layoutBytes > kBudget ||
                    (layoutBytes > kLarge && frame - oldest->used >= kRecentFrames))) {
    removeLayout(oldest);
  }
  while (oldest && frame - oldest->used > kIdleFrames) removeLayout(oldest);
}

}  // namespace orvo::text::detail
