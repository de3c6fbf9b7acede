#include "standin/coretext/typesetter.h"

#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <memory>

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
Id DefaultFont() {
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

size_t RunIndexAt(const AttributedStringObject& as, CFIndex at) {
  for (size_t i = 0; i < as.runs.size(); i++) {
    if (at >= as.runs[i].start && at < as.runs[i].start + as.runs[i].length) return i;
  }
  return as.runs.size();
}

Id AttrOf(const AttributedStringObject& as, size_t run, std::string_view name) {
  if (run >= as.runs.size()) return 0;
  for (const auto& [n, v] : as.runs[run].attrs) {
    if (n == name) return v;
  }
  return 0;
}

double NumberOr(Id n, double fallback) {
  if (n == 0 || !IsInstanceOf<NumberObject>(n)) return fallback;
  return ObjectAs<NumberObject>(n).Double();
}

// Characters that take the font of the character before them.
bool Inherits(UChar32 c) {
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

std::vector<Piece> Itemize(const AttributedStringObject& as, CFIndex from, CFIndex to) {
  std::vector<Piece> pieces;
  const char16_t* u = as.units.data();
  CFIndex i = from;
  while (i < to) {
    CFIndex at = i;
    UChar32 c = 0;
    U16_NEXT(u, i, to, c);
    size_t run = RunIndexAt(as, at);
    Id delegate = AttrOf(as, run, kDelegateAttribute);
    Id base = AttrOf(as, run, kFontAttribute);
    if (base == 0 || !IsInstanceOf<FontObject>(base)) base = DefaultFont();
    UErrorCode err = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(c, &err);
    bool common = script == USCRIPT_COMMON || script == USCRIPT_INHERITED;
    Piece* last = pieces.empty() ? nullptr : &pieces.back();
    bool sameRun = last != nullptr && last->attrs == run && delegate == 0 && last->delegate == 0;
    Id font = sameRun && (Inherits(c) || c == ' ') && last->font != 0
                  ? last->font
                  : FontFor(ObjectAs<FontObject>(base), static_cast<char32_t>(c));
    if (sameRun && font == last->font &&
        (common || last->script == USCRIPT_COMMON || last->script == script)) {
      if (!common) last->script = script;
      last->end = i;
      continue;
    }
    pieces.push_back(Piece{at, i, font, common ? USCRIPT_COMMON : script, run, delegate});
  }
  return pieces;
}

Id NewRunAttributes(const AttributedStringObject& as, const Piece& p) {
  std::vector<std::pair<Id, Id>> entries;
  if (p.attrs < as.runs.size()) {
    for (const auto& [name, value] : as.runs[p.attrs].attrs) {
      if (name == kFontAttribute) continue;
      entries.emplace_back(darwin::ConstantString(name), value);
    }
  }
  entries.emplace_back(darwin::ConstantString(kFontAttribute), p.font);
  return darwin::NewDictionary(entries);
}

hb_script_t HbScript(UScriptCode script) {
  if (script == USCRIPT_COMMON) return HB_SCRIPT_COMMON;
  const char* tag = uscript_getShortName(script);
  return tag ? hb_script_from_string(tag, -1) : HB_SCRIPT_COMMON;
}

// Shapes a piece at pen into a new run (+1); pen moves past it.
Id ShapePiece(const AttributedStringObject& as, const Piece& p, bool rtl, double tab, double& pen) {
  auto& run = darwin::Make<RunObject>(ClassOf("CTRun"));
  run.range = CFRange{p.start, p.end - p.start};
  run.status = rtl ? 1 : 0;
  run.attributes = NewRunAttributes(as, p);
  const char16_t* u = as.units.data();
  if (p.delegate != 0) {
    const auto& d = ObjectAs<RunDelegateObject>(p.delegate);
    std::vector<CFIndex> starts;
    for (CFIndex i = p.start; i < p.end;) {
      starts.push_back(i);
      U16_FWD_1(u, i, p.end);
    }
    if (rtl) std::reverse(starts.begin(), starts.end());
    double width = d.callbacks.width ? d.callbacks.width(d.ref) : 0;
    for (CFIndex s : starts) {
      run.glyphs.push_back(0);
      run.positions.push_back(CGPoint{pen, 0});
      run.advances.push_back(CGSize{width, 0});
      run.indices.push_back(s);
      pen += width;
    }
    return run.AsId();
  }
  const auto& font = ObjectAs<FontObject>(p.font);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(u), static_cast<int>(as.units.size()),
                      static_cast<unsigned>(p.start), static_cast<int>(p.end - p.start));
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, HbScript(p.script));
  std::string lang = StringText(AttrOf(as, p.attrs, kLanguageAttribute));
  if (!lang.empty()) hb_buffer_set_language(buf, hb_language_from_string(lang.c_str(), -1));
  hb_buffer_guess_segment_properties(buf);
  std::vector<hb_feature_t> features = font.features;
  Id kern = AttrOf(as, p.attrs, kKernAttribute);
  if (kern != 0 && NumberOr(kern, 1) == 0) {
    features.push_back(hb_feature_t{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                                    HB_FEATURE_GLOBAL_END});
  }
  hb_shape(font.hb, buf, features.data(), static_cast<unsigned>(features.size()));
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  double scale = font.Scale();
  double tracking = NumberOr(AttrOf(as, p.attrs, kTrackingAttribute), 0);
  for (unsigned k = 0; k < n; k++) {
    double advance = pos[k].x_advance * scale;
    // Tracking widens every cluster once, after its last glyph.
    bool clusterEnd = rtl ? (k == 0 || info[k - 1].cluster != info[k].cluster)
                          : (k + 1 == n || info[k + 1].cluster != info[k].cluster);
    if (clusterEnd) advance += tracking;
    if (u[info[k].cluster] == u'\t') {
      double interval = tab > 0 ? tab : kDefaultTab;
      advance = interval - std::fmod(pen, interval);
    }
    run.glyphs.push_back(static_cast<uint16_t>(info[k].codepoint));
    run.positions.push_back(CGPoint{pen + pos[k].x_offset * scale, pos[k].y_offset * scale});
    run.advances.push_back(CGSize{advance, pos[k].y_advance * scale});
    run.indices.push_back(static_cast<CFIndex>(info[k].cluster));
    pen += advance;
  }
  hb_buffer_destroy(buf);
  return run.AsId();
}

// The runs (+1 each) of the units from..to set on one line, in visual order.
std::vector<Id> SetLine(const AttributedStringObject& as, CFIndex from, CFIndex to) {
  std::vector<Id> runs;
  if (from >= to) return runs;
  Id style = as.AttributeAt(from, kParagraphAttribute);
  uint8_t level = 0;
  double tab = 0;
  if (style != 0 && IsInstanceOf<ParagraphStyleObject>(style)) {
    level = ObjectAs<ParagraphStyleObject>(style).direction;
    tab = ObjectAs<ParagraphStyleObject>(style).tabInterval;
  }
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_open(), &ubidi_close);
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(as.units.data() + from),
                static_cast<int32_t>(to - from), level, nullptr, &err);
  int32_t count = U_SUCCESS(err) ? ubidi_countRuns(bidi.get(), &err) : 0;
  if (U_FAILURE(err)) count = 0;
  double pen = 0;
  for (int32_t r = 0; r < count; r++) {
    int32_t start = 0, length = 0;
    bool rtl = ubidi_getVisualRun(bidi.get(), r, &start, &length) == UBIDI_RTL;
    std::vector<Piece> pieces = Itemize(as, from + start, from + start + length);
    if (rtl) std::reverse(pieces.begin(), pieces.end());
    for (const Piece& p : pieces) runs.push_back(ShapePiece(as, p, rtl, tab, pen));
  }
  return runs;
}

bool Hangs(char16_t u) { return u == u' ' || u == u'\t' || u == 0x3000 || u == 0xA0; }

const std::vector<double>& Advances(TypesetterObject& ts) {
  const auto& as = ObjectAs<AttributedStringObject>(ts.text);
  if (!ts.advances.empty() || as.units.empty()) return ts.advances;
  ts.advances.assign(as.units.size(), 0);
  for (Id r : SetLine(as, 0, static_cast<CFIndex>(as.units.size()))) {
    const auto& run = ObjectAs<RunObject>(r);
    for (size_t k = 0; k < run.glyphs.size(); k++)
      ts.advances[static_cast<size_t>(run.indices[k])] += run.advances[k].width;
    Send<void>(r, "release");
  }
  return ts.advances;
}

void Boundaries(const std::u16string& units, icu::BreakIterator* it, std::vector<bool>& out) {
  out.assign(units.size() + 1, false);
  icu::UnicodeString text(false, reinterpret_cast<const UChar*>(units.data()),
                          static_cast<int32_t>(units.size()));
  it->setText(text);
  for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
    out[static_cast<size_t>(b)] = true;
}

template <class T>
void CopyOut(const std::vector<T>& from, CFRange range, T* to) {
  if (to == nullptr) return;
  size_t start = static_cast<size_t>(std::max<CFIndex>(range.location, 0));
  size_t n = range.length == 0 ? from.size() - std::min(start, from.size())
                               : static_cast<size_t>(range.length);
  if (start + n > from.size()) base::Fatal("standin: run range out of bounds");
  std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(start), n, to);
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
  thread_local std::unique_ptr<icu::BreakIterator> lines;
  thread_local std::unique_ptr<icu::BreakIterator> characters;
  UErrorCode err = U_ZERO_ERROR;
  if (!lines) lines.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), err));
  if (!characters)
    characters.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
  if (!lines || !characters) base::Fatal("standin: ICU has no break iterators");
  Boundaries(copy.units, lines.get(), ts.breaks);
  Boundaries(copy.units, characters.get(), ts.graphemes);
  return ts.AsId();
}

Id CTTypesetterCreateLine(Id typesetter, CFRange range) {
  const auto& as = ObjectAs<AttributedStringObject>(ObjectAs<TypesetterObject>(typesetter).text);
  CFIndex n = static_cast<CFIndex>(as.units.size());
  CFIndex from = range.location;
  CFIndex to = range.length == 0 ? n : range.location + range.length;
  if (from < 0 || from > to || to > n) return 0;
  auto& line = darwin::Make<LineObject>(ClassOf("CTLine"));
  line.range = CFRange{from, to - from};
  std::vector<Id> runs = SetLine(as, from, to);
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
  const std::vector<double>& advances = Advances(ts);
  double pen = 0;
  CFIndex lastBreak = -1;
  for (CFIndex i = start; i < n; i++) {
    char16_t u = as.units[static_cast<size_t>(i)];
    if (i > start && ts.breaks[static_cast<size_t>(i)]) lastBreak = i;
    if (u == u'\n' || u == 0x2028 || u == 0x2029) return i + 1 - start;
    double advance = advances[static_cast<size_t>(i)];
    if (!Hangs(u) && pen + advance > width) {
      if (lastBreak > start) return lastBreak - start;
      CFIndex b = i;
      while (b > start && !ts.graphemes[static_cast<size_t>(b)]) b--;
      if (b == start) {
        b = start + 1;
        while (b < n && !ts.graphemes[static_cast<size_t>(b)]) b++;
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
  return static_cast<CFIndex>(ObjectAs<RunObject>(run).glyphs.size());
}
CFRange CTRunGetStringRange(Id run) { return ObjectAs<RunObject>(run).range; }
uint32_t CTRunGetStatus(Id run) { return ObjectAs<RunObject>(run).status; }
Id CTRunGetAttributes(Id run) { return ObjectAs<RunObject>(run).attributes; }

void CTRunGetGlyphs(Id run, CFRange range, uint16_t* buffer) {
  CopyOut(ObjectAs<RunObject>(run).glyphs, range, buffer);
}

void CTRunGetPositions(Id run, CFRange range, CGPoint* buffer) {
  CopyOut(ObjectAs<RunObject>(run).positions, range, buffer);
}

void CTRunGetAdvances(Id run, CFRange range, CGSize* buffer) {
  CopyOut(ObjectAs<RunObject>(run).advances, range, buffer);
}

void CTRunGetStringIndices(Id run, CFRange range, CFIndex* buffer) {
  CopyOut(ObjectAs<RunObject>(run).indices, range, buffer);
}

}  // namespace abi
}  // namespace standin::coretext
