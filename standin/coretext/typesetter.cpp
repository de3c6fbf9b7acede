#include "standin/coretext/typesetter.h"

#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "standin/coretext/cf_values.h"
#include "standin/coretext/face.h"
#include "standin/coretext/fonts.h"
#include "standin/coretext/names.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::coretext {

using darwin::IsInstanceOf;
using darwin::NumberObject;
using darwin::ObjectAs;
using darwin::Send;

namespace {

constexpr std::string_view kFontAttribute = names::kFont;
constexpr std::string_view kParagraphAttribute = names::kParagraphStyle;
constexpr std::string_view kLanguageAttribute = names::kLanguage;
constexpr std::string_view kTrackingAttribute = names::kTracking;
constexpr std::string_view kKernAttribute = names::kKern;
constexpr std::string_view kDelegateAttribute = names::kRunDelegate;
// Core Text's default tab interval, in points.
constexpr double kDefaultTab = 28;

// The font text without a font attribute is set in (Core Text's default is 12 points).
Id defaultFont() {
  static Id font = [] {
    Id f = NewFont(MatchFace("sans-serif", 400, false, false), 12, CGAffineTransform{});
    darwin::ObjectAt(f).MakeConstant();
    return f;
  }();
  return font;
}

// One stretch of a line shaped at once: one attribute run, one font, one
// script, one direction.
struct Piece {
  CFIndex start = 0;
  CFIndex end = 0;
  Id font = 0;
  UScriptCode script = USCRIPT_COMMON;
  size_t attrs = 0;  // index of the attribute run
  Id delegate = 0;
};

// The attribute run holding unit at, searched from hint on (runs are in
// order and callers walk forward), so itemizing stays linear in the units
// however many runs the text has.
size_t runIndexAt(const AttributedStringObject& as, CFIndex at, size_t hint) {
  size_t i = hint < as.runs.size() && as.runs[hint].start <= at ? hint : 0;
  for (; i < as.runs.size(); i++) {
    if (at >= as.runs[i].start && at < as.runs[i].start + as.runs[i].length) return i;
  }
  return as.runs.size();
}

Id attrOf(const AttributedStringObject& as, size_t run, std::string_view name) {
  if (run >= as.runs.size()) return 0;
  for (const auto& [n, v] : as.runs[run].attrs) {
    if (n == name) return v;
  }
  return 0;
}

double numberOr(Id n, double fallback) {
  if (n == 0 || !IsInstanceOf<NumberObject>(n)) return fallback;
  return ObjectAs<NumberObject>(n).Double();
}

// Characters that take the font of the character before them.
bool inherits(UChar32 c) {
  if (c < 128) return c < 0x20 || c == 0x7F;  // of ASCII, the controls
  switch (u_charType(c)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_FORMAT_CHAR:
    case U_CONTROL_CHAR:
      return true;
    default:
      return false;
  }
}

// The font and script of ASCII characters in one base font, looked up once
// per itemizing: most text is mostly ASCII, and each lookup asks the font's
// character map.
struct AsciiCache {
  Id base = 0;
  std::array<Id, 128> fonts{};
  std::array<int16_t, 128> scripts{};  // 0: not looked up; else script + 1
};

std::vector<Piece> itemize(const AttributedStringObject& as, CFIndex from, CFIndex to) {
  std::vector<Piece> pieces;
  const char16_t* u = as.units.data();
  CFIndex i = from;
  size_t run = 0;
  AsciiCache ascii;
  auto fontFor = [&ascii](Id base, UChar32 c) {
    if (c >= 128) return FontFor(ObjectAs<FontObject>(base), static_cast<char32_t>(c));
    if (ascii.base != base) ascii = AsciiCache{base, {}, {}};
    Id& font = ascii.fonts[static_cast<size_t>(c)];
    if (font == 0) font = FontFor(ObjectAs<FontObject>(base), static_cast<char32_t>(c));
    return font;
  };
  auto scriptOf = [&ascii](UChar32 c) {
    UErrorCode err = U_ZERO_ERROR;
    if (c >= 128) return uscript_getScript(c, &err);
    int16_t& known = ascii.scripts[static_cast<size_t>(c)];
    if (known == 0) known = static_cast<int16_t>(uscript_getScript(c, &err) + 1);
    return static_cast<UScriptCode>(known - 1);
  };
  // The ASCII units known to carry on a piece of one base font, font and
  // script without changing its script, so that a stretch of them costs a
  // look-up a unit.
  struct carriesOn {
    Id base = 0;
    Id font = 0;
    UScriptCode script = USCRIPT_INVALID_CODE;
    std::array<bool, 128> units{};
  };
  carriesOn known;
  size_t looked = as.runs.size() + 1;  // the run delegate and base were read for
  Id delegate = 0;
  Id base = 0;
  while (i < to) {
    CFIndex at = i;
    UChar32 c = 0;
    U16_NEXT(u, i, to, c);
    run = runIndexAt(as, at, run);
    if (run != looked) {
      looked = run;
      delegate = attrOf(as, run, kDelegateAttribute);
      base = attrOf(as, run, kFontAttribute);
      if (base == 0 || !IsInstanceOf<FontObject>(base)) base = defaultFont();
    }
    UScriptCode script = scriptOf(c);
    bool common = script == USCRIPT_COMMON || script == USCRIPT_INHERITED;
    Piece* last = pieces.empty() ? nullptr : &pieces.back();
    bool sameRun = last != nullptr && last->attrs == run && delegate == 0 && last->delegate == 0;
    Id font =
        sameRun && (inherits(c) || c == ' ') && last->font != 0 ? last->font : fontFor(base, c);
    if (sameRun && font == last->font &&
        (common || last->script == USCRIPT_COMMON || last->script == script)) {
      if (!common) last->script = script;
      last->end = i;
    } else {
      pieces.push_back(Piece{at, i, font, common ? USCRIPT_COMMON : script, run, delegate});
      last = &pieces.back();
    }
    // The ASCII that follows in the same attribute run, taken as the step
    // above takes it, without finding the run again for each unit.
    if (delegate != 0 || run >= as.runs.size()) continue;
    CFIndex runEnd = std::min(to, as.runs[run].start + as.runs[run].length);
    Id lastFont = last->font;
    UScriptCode lastScript = last->script;
    auto know = [&] {
      if (known.base != base || known.font != lastFont || known.script != lastScript)
        known = carriesOn{base, lastFont, lastScript, {}};
    };
    know();
    while (i < runEnd && u[i] < 128) {
      auto a = static_cast<UChar32>(u[i]);
      if (known.units[static_cast<size_t>(a)]) {
        i++;
        continue;
      }
      Id f = (a < 0x20 || a == 0x7F || a == ' ') && lastFont != 0 ? lastFont : fontFor(base, a);
      UScriptCode sc = scriptOf(a);
      bool com = sc == USCRIPT_COMMON || sc == USCRIPT_INHERITED;
      if (f != lastFont || !(com || lastScript == USCRIPT_COMMON || lastScript == sc)) break;
      if (!com) lastScript = sc;
      if (lastScript == known.script) {
        known.units[static_cast<size_t>(a)] = true;
      } else {
        know();
      }
      i++;
    }
    last->script = lastScript;
    last->end = i;
  }
  return pieces;
}

Id newRunAttributes(const AttributedStringObject& as, size_t attrs, Id font) {
  std::vector<std::pair<Id, Id>> entries;
  if (attrs < as.runs.size()) {
    for (const auto& [name, value] : as.runs[attrs].attrs) {
      if (name == kFontAttribute) continue;
      entries.emplace_back(darwin::ConstantString(name), value);
    }
  }
  entries.emplace_back(darwin::ConstantString(kFontAttribute), font);
  return darwin::NewDictionary(entries);
}

hb_script_t hbScript(UScriptCode script) {
  if (script == USCRIPT_COMMON) return HB_SCRIPT_COMMON;
  const char* tag = uscript_getShortName(script);
  return tag ? hb_script_from_string(tag, -1) : HB_SCRIPT_COMMON;
}

// The buffers of the shapings typesetters keep. A kept piece reads its
// glyphs from the buffer HarfBuzz shaped them in instead of a copy, and the
// buffer comes back here when its typesetter goes, so that the next
// paragraph finds the room it needs already there.
constexpr size_t kSpareBuffers = 2;

struct spareBuffers {
  std::mutex mu;
  std::vector<hb_buffer_t*> buffers;  // guarded by mu
};

spareBuffers& spares() {
  // Never destroyed: a typesetter may be released after static destruction.
  static auto* s = new spareBuffers;
  return *s;
}

void giveBack(hb_buffer_t* buf) {
  hb_buffer_clear_contents(buf);
  {
    std::lock_guard lock(spares().mu);
    if (spares().buffers.size() < kSpareBuffers) {
      spares().buffers.push_back(buf);
      return;
    }
  }
  hb_buffer_destroy(buf);
}

std::shared_ptr<hb_buffer_t> keptBuffer() {
  hb_buffer_t* buf = nullptr;
  {
    std::lock_guard lock(spares().mu);
    if (!spares().buffers.empty()) {
      buf = spares().buffers.back();
      spares().buffers.pop_back();
    }
  }
  return std::shared_ptr<hb_buffer_t>(buf != nullptr ? buf : hb_buffer_create(), giveBack);
}

// HarfBuzz's glyphs for a piece without a delegate, with the whole text as
// context. A kept piece holds the buffer it was shaped in; any other reads
// the one buffer of its thread, which keeps its room from piece to piece, and
// is valid until the thread's next shaping.
ShapedPiece shape(const AttributedStringObject& as, const Piece& p, bool rtl, bool keep) {
  ShapedPiece out{p.start, p.end, p.font, p.script, p.attrs, p.delegate, rtl, {}, {}};
  thread_local std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> shared(hb_buffer_create(),
                                                                           &hb_buffer_destroy);
  if (keep) out.buffer = keptBuffer();
  hb_buffer_t* buf = keep ? out.buffer.get() : shared.get();
  hb_buffer_clear_contents(buf);
  const auto& font = ObjectAs<FontObject>(p.font);
  const char16_t* u = as.units.data();
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(u), static_cast<int>(as.units.size()),
                      static_cast<unsigned>(p.start), static_cast<int>(p.end - p.start));
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, hbScript(p.script));
  std::string lang = StringText(attrOf(as, p.attrs, kLanguageAttribute));
  if (!lang.empty()) hb_buffer_set_language(buf, hb_language_from_string(lang.c_str(), -1));
  hb_buffer_guess_segment_properties(buf);
  std::vector<hb_feature_t> features = font.features;
  Id kern = attrOf(as, p.attrs, kKernAttribute);
  if (kern != 0 && numberOr(kern, 1) == 0) {
    features.push_back(hb_feature_t{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                                    HB_FEATURE_GLOBAL_END});
  }
  hb_shape(font.hb, buf, features.data(), static_cast<unsigned>(features.size()));
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  out.info = std::span<const hb_glyph_info_t>(info, n);
  out.positions = std::span<const hb_glyph_position_t>(pos, n);
  return out;
}

// Sets glyphs [from, to) of a shaped piece at pen, which moves past them,
// calling set(glyph, position, advance, unit) for each: HarfBuzz's advances
// scaled, tracking after each cluster, a tab to the next stop.
template <class F>
void setGlyphs(const AttributedStringObject& as, const ShapedPiece& sp, size_t from, size_t to,
               double tab, double& pen, F&& set) {
  const auto& font = ObjectAs<FontObject>(sp.font);
  const char16_t* u = as.units.data();
  double scale = font.Scale();
  double tracking = numberOr(attrOf(as, sp.attrs, kTrackingAttribute), 0);
  const hb_glyph_info_t* info = sp.info.data();
  const hb_glyph_position_t* pos = sp.positions.data();
  // The pen moves in a local of its own: set stores doubles, any of which
  // could otherwise be the caller's pen, which would then make a trip
  // through memory between every two glyphs.
  double at = pen;
  // A tab shows as white space, whatever glyph (most often none, the box of
  // .notdef) its font maps it to.
  hb_codepoint_t space = 0;
  bool spaceKnown = false;
  for (size_t k = from; k < to; k++) {
    double advance = pos[k].x_advance * scale;
    auto glyph = static_cast<uint16_t>(info[k].codepoint);
    // Tracking widens every cluster once, after its last glyph.
    bool clusterEnd = sp.rtl ? (k == from || info[k - 1].cluster != info[k].cluster)
                             : (k + 1 == to || info[k + 1].cluster != info[k].cluster);
    if (clusterEnd) advance += tracking;
    if (u[info[k].cluster] == u'\t') {
      double interval = tab > 0 ? tab : kDefaultTab;
      advance = interval - std::fmod(at, interval);
      if (!spaceKnown) {
        hb_font_get_nominal_glyph(font.hb, ' ', &space);
        spaceKnown = true;
      }
      glyph = static_cast<uint16_t>(space);
    }
    set(glyph, CGPoint{at + pos[k].x_offset * scale, pos[k].y_offset * scale},
        CGSize{advance, pos[k].y_advance * scale}, static_cast<CFIndex>(info[k].cluster));
    at += advance;
  }
  pen = at;
}

// Sets a run delegate's stretch at pen: one empty glyph of the delegate's
// width per character.
template <class F>
void setDelegate(const AttributedStringObject& as, CFIndex start, CFIndex end, Id delegate,
                 bool rtl, double& pen, F&& set) {
  const char16_t* u = as.units.data();
  const auto& d = ObjectAs<RunDelegateObject>(delegate);
  std::vector<CFIndex> starts;
  for (CFIndex i = start; i < end;) {
    starts.push_back(i);
    U16_FWD_1(u, i, end);
  }
  if (rtl) std::reverse(starts.begin(), starts.end());
  double width = d.callbacks.width ? d.callbacks.width(d.ref) : 0;
  for (CFIndex s : starts) {
    set(uint16_t{0}, CGPoint{pen, 0}, CGSize{width, 0}, s);
    pen += width;
  }
}

// A new run (+1) of units [start, end) from glyphs [from, to) of a shaped
// piece, set at pen.
Id newRun(const AttributedStringObject& as, const ShapedPiece& sp, CFIndex start, CFIndex end,
          size_t from, size_t to, double tab, double& pen) {
  auto& run = darwin::Make<RunObject>(ClassOf("CTRun"));
  run.range = CFRange{start, end - start};
  run.status = sp.rtl ? 1 : 0;
  run.attributes = sp.attributes != 0 ? Send<Id>(sp.attributes, "retain")
                                      : newRunAttributes(as, sp.attrs, sp.font);
  auto set = [&run](uint16_t glyph, CGPoint position, CGSize advance, CFIndex unit) {
    run.glyphs.push_back(glyph);
    run.positions.push_back(position);
    run.advances.push_back(advance);
    run.indices.push_back(unit);
  };
  if (sp.delegate != 0) {
    setDelegate(as, start, end, sp.delegate, sp.rtl, pen, set);
    return run.AsId();
  }
  size_t n = to - from;
  run.glyphs.reserve(n);
  run.positions.reserve(n);
  run.advances.reserve(n);
  run.indices.reserve(n);
  setGlyphs(as, sp, from, to, tab, pen, set);
  return run.AsId();
}

// Shapes a piece afresh into a new run (+1) set at pen; shaped counts units
// handed to HarfBuzz.
Id shapePiece(const AttributedStringObject& as, const Piece& p, bool rtl, double tab, double& pen,
              std::atomic<size_t>& shaped) {
  if (p.delegate != 0) {
    ShapedPiece sp{p.start, p.end, p.font, p.script, p.attrs, p.delegate, rtl, {}, {}};
    return newRun(as, sp, p.start, p.end, 0, 0, tab, pen);
  }
  shaped += static_cast<size_t>(p.end - p.start);
  ShapedPiece sp = shape(as, p, rtl, /*keep=*/false);
  return newRun(as, sp, p.start, p.end, 0, sp.info.size(), tab, pen);
}

// The paragraph level and tab interval of a line starting at from.
std::pair<uint8_t, double> lineStyle(const AttributedStringObject& as, CFIndex from) {
  Id style = as.AttributeAt(from, kParagraphAttribute);
  if (style == 0 || !IsInstanceOf<ParagraphStyleObject>(style)) return {0, 0};
  const auto& ps = ObjectAs<ParagraphStyleObject>(style);
  return {ps.direction, ps.tabInterval};
}

// One run of a line in visual order, its units from the line's first.
struct visualRun {
  int32_t start = 0;
  int32_t length = 0;
  bool rtl = false;
};

// Whether every unit resolves to level 0 in a left-to-right paragraph without
// asking ICU: below U+0590 there is no right-to-left letter, Arabic number or
// directional control, so the bidi algorithm leaves every unit at the
// paragraph's level.
bool leftToRightOnly(const char16_t* u, CFIndex n) {
  // Four units a step: a step with none from U+0400 up needs no closer look.
  constexpr uint64_t kFromU0400 = 0xFC00FC00FC00FC00ull;
  CFIndex i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t four = 0;
    std::memcpy(&four, u + i, sizeof four);
    if ((four & kFromU0400) == 0) continue;
    for (CFIndex k = i; k < i + 4; k++) {
      if (u[k] >= 0x0590) return false;
    }
  }
  for (; i < n; i++) {
    if (u[i] >= 0x0590) return false;
  }
  return true;
}

// The bidi runs of units from..to at a paragraph level, in visual order (none
// when ICU fails), and the level of the first unit.
std::pair<std::vector<visualRun>, uint8_t> order(const AttributedStringObject& as, CFIndex from,
                                                 CFIndex to, uint8_t level) {
  std::vector<visualRun> runs;
  const char16_t* u = as.units.data() + from;
  auto n = static_cast<int32_t>(to - from);
  if (level == 0 && leftToRightOnly(u, n)) {
    runs.push_back(visualRun{0, n, false});
    return {std::move(runs), 0};
  }
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_open(), &ubidi_close);
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(u), n, level, nullptr, &err);
  int32_t count = U_SUCCESS(err) ? ubidi_countRuns(bidi.get(), &err) : 0;
  if (U_FAILURE(err)) return {std::move(runs), level};
  for (int32_t r = 0; r < count; r++) {
    visualRun v;
    v.rtl = ubidi_getVisualRun(bidi.get(), r, &v.start, &v.length) == UBIDI_RTL;
    runs.push_back(v);
  }
  return {std::move(runs), n > 0 ? ubidi_getLevelAt(bidi.get(), 0) : level};
}

// The runs (+1 each) of the units from..to set on one line, in visual order,
// each piece shaped afresh.
std::vector<Id> setLine(const AttributedStringObject& as, CFIndex from, CFIndex to,
                        std::atomic<size_t>& shaped) {
  std::vector<Id> runs;
  if (from >= to) return runs;
  auto [level, tab] = lineStyle(as, from);
  double pen = 0;
  for (const visualRun& v : order(as, from, to, level).first) {
    std::vector<Piece> pieces = itemize(as, from + v.start, from + v.start + v.length);
    if (v.rtl) std::reverse(pieces.begin(), pieces.end());
    for (const Piece& p : pieces) runs.push_back(shapePiece(as, p, v.rtl, tab, pen, shaped));
  }
  return runs;
}

// Shapes the whole text on one line once, keeping HarfBuzz's glyphs. The
// caller holds ts.mu.
void shapeWhole(TypesetterObject& ts) {
  if (ts.shaped) return;
  ts.shaped = true;
  const auto& as = ObjectAs<AttributedStringObject>(ts.text);
  CFIndex n = static_cast<CFIndex>(as.units.size());
  if (n == 0) return;
  uint8_t level = lineStyle(as, 0).first;
  auto [visual, firstLevel] = order(as, 0, n, level);
  if (visual.size() == 1) ts.leftToRight = !visual[0].rtl && level == 0 && firstLevel == 0;
  for (const visualRun& v : visual) {
    std::vector<Piece> pieces = itemize(as, v.start, v.start + v.length);
    if (v.rtl) std::reverse(pieces.begin(), pieces.end());
    for (const Piece& p : pieces) {
      if (p.delegate != 0) {
        ts.pieces.push_back(
            ShapedPiece{p.start, p.end, p.font, p.script, p.attrs, p.delegate, v.rtl, {}, {}});
        continue;
      }
      ts.unitsShaped += static_cast<size_t>(p.end - p.start);
      ts.pieces.push_back(shape(as, p, v.rtl, /*keep=*/true));
      ts.pieces.back().attributes = newRunAttributes(as, p.attrs, p.font);
    }
  }
}

bool unsafeToBreak(const hb_glyph_info_t& g) {
  return (hb_glyph_info_get_glyph_flags(&g) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0;
}

// The glyphs [from, to) of a left-to-right shaped piece that units
// [start, end) shaped alone (with the same context) would give: the cut
// must fall between clusters where HarfBuzz marks a break safe.
bool cut(const ShapedPiece& sp, CFIndex start, CFIndex end, size_t& from, size_t& to) {
  auto first = [&sp](CFIndex unit) {
    return static_cast<size_t>(std::lower_bound(sp.info.begin(), sp.info.end(), unit,
                                                [](const hb_glyph_info_t& g, CFIndex u) {
                                                  return static_cast<CFIndex>(g.cluster) < u;
                                                }) -
                               sp.info.begin());
  };
  size_t n = sp.info.size();
  from = first(start);
  to = first(end);
  auto safeAt = [&](size_t k, CFIndex unit) {
    return k < n && static_cast<CFIndex>(sp.info[k].cluster) == unit && !unsafeToBreak(sp.info[k]);
  };
  if (start > sp.start && !safeAt(from, start)) return false;
  if (end < sp.end && !safeAt(to, end)) return false;
  return from <= to;
}

// The runs (+1 each) of units from..to cut from the whole text's shaping;
// false when the text or the line is not one left-to-right run (then the
// line is shaped afresh). A piece that cannot be cut is shaped afresh.
bool cutLine(TypesetterObject& ts, CFIndex from, CFIndex to, std::vector<Id>& runs) {
  {
    std::lock_guard lock(ts.mu);
    shapeWhole(ts);
  }
  // Once shaped, the pieces never change.
  if (!ts.leftToRight || from >= to) return false;
  const auto& as = ObjectAs<AttributedStringObject>(ts.text);
  auto [level, tab] = lineStyle(as, from);
  // Every character of the whole text resolved to level 0 in a left-to-right
  // paragraph, so it has no right-to-left character, embedding or isolate, and
  // any stretch of it set in a left-to-right paragraph is one run too.
  if (level != 0) return false;
  double pen = 0;
  if (from == 0 && to == static_cast<CFIndex>(as.units.size())) {
    // The whole text: its pieces are the whole shaping's, uncut.
    for (const ShapedPiece& sp : ts.pieces)
      runs.push_back(newRun(as, sp, sp.start, sp.end, 0, sp.info.size(), tab, pen));
    return true;
  }
  for (const Piece& p : itemize(as, from, to)) {
    auto after = std::upper_bound(ts.pieces.begin(), ts.pieces.end(), p.start,
                                  [](CFIndex at, const ShapedPiece& w) { return at < w.start; });
    const ShapedPiece* w = after == ts.pieces.begin() ? nullptr : &*std::prev(after);
    size_t gFrom = 0, gTo = 0;
    if (p.delegate == 0 && w != nullptr && w->delegate == 0 && w->font == p.font &&
        w->script == p.script && w->attrs == p.attrs && p.end <= w->end &&
        cut(*w, p.start, p.end, gFrom, gTo)) {
      runs.push_back(newRun(as, *w, p.start, p.end, gFrom, gTo, tab, pen));
    } else {
      runs.push_back(shapePiece(as, p, false, tab, pen, ts.unitsShaped));
    }
  }
  return true;
}

bool hangs(char16_t u) { return u == u' ' || u == u'\t' || u == 0x3000 || u == 0xA0; }

// The advances of the whole text set on one line, from its one shaping. The
// caller holds ts.mu.
const std::vector<double>& advancesOf(TypesetterObject& ts) {
  const auto& as = ObjectAs<AttributedStringObject>(ts.text);
  if (!ts.advances.empty() || as.units.empty()) return ts.advances;
  shapeWhole(ts);
  ts.advances.assign(as.units.size(), 0);
  double tab = lineStyle(as, 0).second;
  double pen = 0;
  auto add = [&ts](uint16_t, CGPoint, CGSize advance, CFIndex unit) {
    ts.advances[static_cast<size_t>(unit)] += advance.width;
  };
  for (const ShapedPiece& sp : ts.pieces) {
    if (sp.delegate != 0) {
      setDelegate(as, sp.start, sp.end, sp.delegate, sp.rtl, pen, add);
    } else {
      setGlyphs(as, sp, 0, sp.info.size(), tab, pen, add);
    }
  }
  return ts.advances;
}

void boundaries(const std::u16string& units, icu::BreakIterator* it, std::vector<bool>& out) {
  out.assign(units.size() + 1, false);
  icu::UnicodeString text(false, reinterpret_cast<const UChar*>(units.data()),
                          static_cast<int32_t>(units.size()));
  it->setText(text);
  for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
    out[static_cast<size_t>(b)] = true;
}

// The line-break opportunities of the text, found on the first suggestion:
// lines cut where their caller chose need none. The caller holds ts.mu.
const std::vector<bool>& lineBreaksOf(TypesetterObject& ts) {
  if (!ts.breaks.empty()) return ts.breaks;
  thread_local std::unique_ptr<icu::BreakIterator> lines;
  UErrorCode err = U_ZERO_ERROR;
  if (!lines) lines.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), err));
  if (!lines) base::Fatal("standin: ICU has no line break iterator");
  boundaries(ObjectAs<AttributedStringObject>(ts.text).units, lines.get(), ts.breaks);
  return ts.breaks;
}

// The grapheme boundaries of the text, found on first need: only a word
// wider than the line is cut at them. The caller holds ts.mu.
const std::vector<bool>& graphemesOf(TypesetterObject& ts) {
  if (!ts.graphemes.empty()) return ts.graphemes;
  thread_local std::unique_ptr<icu::BreakIterator> characters;
  UErrorCode err = U_ZERO_ERROR;
  if (!characters)
    characters.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
  if (!characters) base::Fatal("standin: ICU has no character break iterator");
  boundaries(ObjectAs<AttributedStringObject>(ts.text).units, characters.get(), ts.graphemes);
  return ts.graphemes;
}

// Copies entries range of a run's list (length 0: to the run's end) to out.
template <class T>
void copyOut(const std::vector<T>& list, CFRange range, T* out) {
  if (out == nullptr) return;
  size_t count = list.size();
  size_t start = static_cast<size_t>(std::max<CFIndex>(range.location, 0));
  size_t n = range.length == 0 ? count - std::min(start, count) : static_cast<size_t>(range.length);
  if (start + n > count) base::Fatal("standin: run range out of bounds");
  std::copy_n(list.begin() + static_cast<std::ptrdiff_t>(start), n, out);
}

// A run's list in place, or null when it has none (as Core Text may answer).
template <class T>
const T* inPlace(const std::vector<T>& list) {
  return list.empty() ? nullptr : list.data();
}

}  // namespace

RunDelegateObject::~RunDelegateObject() {
  if (callbacks.dealloc) callbacks.dealloc(ref);
}

RunObject::~RunObject() {
  if (attributes != 0) Send<void>(attributes, "release");
}

LineObject::~LineObject() {
  if (runs != 0) Send<void>(runs, "release");
}

TypesetterObject::~TypesetterObject() {
  if (text != 0) Send<void>(text, "release");
  for (const ShapedPiece& sp : pieces) {
    if (sp.attributes != 0) Send<void>(sp.attributes, "release");
  }
}

namespace abi {

Id CTParagraphStyleCreate(const CTParagraphStyleSetting* settings, size_t count) {
  auto& style = darwin::Make<ParagraphStyleObject>(ClassOf("CTParagraphStyle"));
  for (size_t i = 0; i < count; i++) {
    const CTParagraphStyleSetting& s = settings[i];
    if (s.spec == 13 && s.size == 1) style.direction = *static_cast<const uint8_t*>(s.value);
    if (s.spec == 5 && s.size == sizeof(double))
      style.tabInterval = *static_cast<const double*>(s.value);
  }
  return style.AsId();
}

Id CTRunDelegateCreate(const RunDelegateCallbacks* callbacks, void* ref) {
  if (callbacks == nullptr || callbacks->version != 1) return 0;
  auto& d = darwin::Make<RunDelegateObject>(ClassOf("CTRunDelegate"));
  d.callbacks = *callbacks;
  d.ref = ref;
  return d.AsId();
}

void* CTRunDelegateGetRefCon(Id delegate) { return ObjectAs<RunDelegateObject>(delegate).ref; }

Id CTTypesetterCreateWithAttributedString(Id string) {
  if (string == 0) return 0;
  auto& ts = darwin::Make<TypesetterObject>(ClassOf("CTTypesetter"));
  auto& copy = darwin::Make<AttributedStringObject>(ClassOf("CFAttributedString"));
  copy.CopyFrom(ObjectAs<AttributedStringObject>(string));
  ts.text = copy.AsId();
  return ts.AsId();
}

Id CTTypesetterCreateLine(Id typesetter, CFRange range) {
  auto& ts = ObjectAs<TypesetterObject>(typesetter);
  const auto& as = ObjectAs<AttributedStringObject>(ts.text);
  CFIndex n = static_cast<CFIndex>(as.units.size());
  CFIndex from = range.location;
  CFIndex to = range.length == 0 ? n : range.location + range.length;
  if (from < 0 || from > to || to > n) return 0;
  auto& line = darwin::Make<LineObject>(ClassOf("CTLine"));
  line.range = CFRange{from, to - from};
  std::vector<Id> runs;
  if (!cutLine(ts, from, to, runs)) runs = setLine(as, from, to, ts.unitsShaped);
  line.runs = darwin::NewArray(runs);
  for (Id r : runs) Send<void>(r, "release");
  return line.AsId();
}

// The longest start of the text from start that fits the width and ends at a
// line-break opportunity; white space at the end may hang past the width. A
// first word wider than the width is cut at a grapheme boundary, one cluster
// at least.
CFIndex CTTypesetterSuggestLineBreak(Id typesetter, CFIndex start, double width) {
  auto& ts = ObjectAs<TypesetterObject>(typesetter);
  const auto& as = ObjectAs<AttributedStringObject>(ts.text);
  CFIndex n = static_cast<CFIndex>(as.units.size());
  if (start < 0 || start >= n) return 0;
  std::lock_guard lock(ts.mu);
  const std::vector<double>& advances = advancesOf(ts);
  const std::vector<bool>& breaks = lineBreaksOf(ts);
  double pen = 0;
  CFIndex lastBreak = -1;
  for (CFIndex i = start; i < n; i++) {
    char16_t u = as.units[static_cast<size_t>(i)];
    if (i > start && breaks[static_cast<size_t>(i)]) lastBreak = i;
    if (u == u'\n' || u == 0x2028 || u == 0x2029) return i + 1 - start;
    double advance = advances[static_cast<size_t>(i)];
    if (!hangs(u) && pen + advance > width) {
      if (lastBreak > start) return lastBreak - start;
      const std::vector<bool>& graphemes = graphemesOf(ts);
      CFIndex b = i;
      while (b > start && !graphemes[static_cast<size_t>(b)]) b--;
      if (b == start) {
        b = start + 1;
        while (b < n && !graphemes[static_cast<size_t>(b)]) b++;
      }
      return b - start;
    }
    pen += advance;
  }
  return n - start;
}

Id CTLineGetGlyphRuns(Id line) { return ObjectAs<LineObject>(line).runs; }
CFRange CTLineGetStringRange(Id line) { return ObjectAs<LineObject>(line).range; }
CFIndex CTRunGetGlyphCount(Id run) {
  return static_cast<CFIndex>(ObjectAs<RunObject>(run).GlyphCount());
}
CFRange CTRunGetStringRange(Id run) { return ObjectAs<RunObject>(run).range; }
uint32_t CTRunGetStatus(Id run) { return ObjectAs<RunObject>(run).status; }
Id CTRunGetAttributes(Id run) { return ObjectAs<RunObject>(run).attributes; }

void CTRunGetGlyphs(Id run, CFRange range, uint16_t* buffer) {
  copyOut(ObjectAs<RunObject>(run).glyphs, range, buffer);
}

void CTRunGetPositions(Id run, CFRange range, CGPoint* buffer) {
  copyOut(ObjectAs<RunObject>(run).positions, range, buffer);
}

void CTRunGetAdvances(Id run, CFRange range, CGSize* buffer) {
  copyOut(ObjectAs<RunObject>(run).advances, range, buffer);
}

void CTRunGetStringIndices(Id run, CFRange range, CFIndex* buffer) {
  copyOut(ObjectAs<RunObject>(run).indices, range, buffer);
}

const uint16_t* CTRunGetGlyphsPtr(Id run) { return inPlace(ObjectAs<RunObject>(run).glyphs); }
const CGPoint* CTRunGetPositionsPtr(Id run) { return inPlace(ObjectAs<RunObject>(run).positions); }
const CGSize* CTRunGetAdvancesPtr(Id run) { return inPlace(ObjectAs<RunObject>(run).advances); }
const CFIndex* CTRunGetStringIndicesPtr(Id run) {
  return inPlace(ObjectAs<RunObject>(run).indices);
}

}  // namespace abi
}  // namespace standin::coretext
