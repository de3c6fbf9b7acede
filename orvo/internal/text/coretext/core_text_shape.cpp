// The Core Text engine's shaping: attributed strings of runes, styles and
// spans, typesetters (plain wrapped texts keep theirs for 8 frames), line
// breaking and reading lines back into glyph runs.

#include <algorithm>
#include <cstring>

#include "orvo/internal/text/coretext/core_text_delegates.h"
#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/font_names.h"
#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/unicode/boundaries.h"
#include "orvo/internal/text/unicode/unicode.h"
#include "orvo/internal/text/unicode/utf16.h"

namespace orvo::text::coretext {
namespace {

// Turns runes into lines of glyph runs. shape tries the number fast path, then shapeText encodes
// the runes as UTF-16, finds or makes a typesetter, and breaks lines either from the kept whole
// line (wrapKept) or natively (typesetLines). line reads each native line back, mapping UTF-16
// units to rune indices through index_. Returned spans are carved from scratch_, while u16_,
// index_ and the run lists are members that the next call overwrites. endFrame advances the
// counter by which kept typesetters age.
constexpr uint64_t kKeepFrames = 8;
constexpr size_t kMaxTabStyles = 64;
// Added to the wrapping width, so a line that exactly fills it is not broken because of rounding.
constexpr double kWidthSlack = 1.0 / 1024;

bool noKerning(std::string_view featureString) {
  for (const feature& f : features(featureString)) {
    if (std::memcmp(f.tag, "kern", 4) == 0 && f.value == 0) return true;
  }
  return false;
}

// Four lanes that do not wait on one another, so that hashing a paragraph
// runs at the pace of loads rather than of one chain of multiplies.
uint64_t hashRunes(std::span<const char32_t> runes, uint64_t seed) {
  constexpr uint64_t kPrime = 0x100000001b3ull;
  auto mix = [](uint64_t h, char32_t r) {
    h ^= r;
    h *= kPrime;
    return h ^ (h >> 29);
  };
  uint64_t lanes[4] = {seed ^ 0xcbf29ce484222325ull, seed ^ 0x84222325cbf29ce4ull,
                       seed ^ 0x9e3779b97f4a7c15ull, seed ^ 0xc2b2ae3d27d4eb4full};
  size_t i = 0;
  for (; i + 4 <= runes.size(); i += 4) {
    for (size_t k = 0; k < 4; k++) lanes[k] = mix(lanes[k], runes[i + k]);
  }
  // The last one to three runes all go into lane 0: of 10 runes, 8 are spread over the lanes and 2
  // end up here.
  for (; i < runes.size(); i++) lanes[0] = mix(lanes[0], runes[i]);
  // Starting from the length keeps texts of different lengths apart. Collisions remain possible,
  // so shapeText also compares the runes themselves.
  uint64_t h = runes.size();
  for (uint64_t lane : lanes) {
    h ^= lane;
    h *= kPrime;
    h ^= h >> 29;
  }
  return h;
}

// Whether a text may be wrapped from its whole line: no tab (whose advance
// depends on where its line starts), no control or hard break (which the
// native breaker breaks at), and no right-to-left letter (so that the whole
// line can be one left-to-right run).
bool rewrappable(std::span<const char32_t> runes) {
  return std::all_of(runes.begin(), runes.end(), [](char32_t r) {
    if (r < 0x80) return r >= 0x20 && r != 0x7F;
    // 0x80 to 0x9F are control characters too, next line (0x85) among them, and U+2028 and U+2029
    // are the line and paragraph separators.
    return r >= 0xA0 && r != 0x2028 && r != 0x2029 && !detail::isRTLScript(r);
  });
}

}  // namespace

// The text field is already the hash of the runes, so hashing a key does not walk the paragraph
// again.
size_t coreText::typesetterKeyHash::operator()(const typesetterKey& k) const {
  size_t h = std::hash<const void*>()(k.font) ^ (k.text * 31);
  h ^= std::hash<std::string>()(k.lang) + (size_t{k.rtl} << 1) + (size_t{k.noKern} << 2);
  return h ^ std::hash<float>()(k.spacing);
}

std::span<shapedLine> coreText::shape(std::span<const char32_t> runes, const Style& style,
                                      std::span<const Span> spans, float width, bool rtl,
                                      bool noBreakWords) {
  // An empty result means declined, not an empty text. noBreakWords is not passed on because the
  // fast path returns a single unbroken line.
  std::span<shapedLine> lines = shapeNumber(runes, style, spans, width, rtl);
  if (!lines.empty()) return lines;
  return shapeText(runes, style, spans, width, rtl, noBreakWords);
}

std::span<shapedLine> coreText::shapeText(std::span<const char32_t> runes, const Style& style,
                                          std::span<const Span> spans, float width, bool rtl,
                                          bool noBreakWords) {
  ct::cfRef font = ctFont(style);
  if (font == nullptr || runes.empty()) return {};
  std::string lang;
  if (c_.kCTLanguageAttributeName != nullptr && languageShapes(runes, style.Lang))
    lang = style.Lang;
  // Just wrapped texts are kept, as those may be broken again at another width. Spans and tab
  // stops are not part of the key, so texts that use them must not share an entry.
  bool keep = width > 0 && spans.empty() && style.tabStop <= 0;
  keptTypesetter* kept = nullptr;
  typesetterKey key;
  if (keep) {
    key = typesetterKey{font,
                        rtl,
                        lang,
                        style.LetterSpacing,
                        noKerning(style.Features),
                        hashRunes(runes, textSeed_)};
    if (auto it = typesetters_.find(key); it != typesetters_.end()) {
      // Equal hashes do not prove equal texts. On a collision the old entry is dropped, and the
      // new typesetter takes its place under the same key.
      if (std::equal(runes.begin(), runes.end(), it->second.text.begin(), it->second.text.end())) {
        kept = &it->second;
        kept->used = frame_;
      } else {
        dropTypesetter(key);
      }
    }
  }
  // Rebuilt even when a kept typesetter is found, since reading its lines back still needs the map
  // from UTF-16 units to runes.
  u16_.clear();
  index_.clear();
  appendUTF16(u16_, index_, runes);
  ct::cfRef made = nullptr;
  if (kept == nullptr) {
    made = newTypesetter(font, runes, style, spans, rtl, lang);
    if (made == nullptr) return {};
    typesettersMade_++;
    if (keep) {
      keptTypesetter& k = typesetters_[key];
      k.typesetter = made;
      // The key compares fonts by address. Holding a reference keeps that address from being given
      // to another font while the entry lives.
      k.font = c_.CFRetain(font);
      k.used = frame_;
      k.text.assign(runes.begin(), runes.end());
      k.rewrappable = rewrappable(runes);
      kept = &k;
      // Ownership has passed to the cache. Without this, the release at the end would free a
      // typesetter that is still kept.
      made = nullptr;
    }
  }
  // An empty result from wrapKept falls through to native line breaking below.
  if (kept != nullptr && kept->rewrappable && !noBreakWords && !rtl && lang.empty() &&
      style.LetterSpacing == 0 && style.Features.empty()) {
    std::span<shapedLine> wrapped = wrapKept(*kept, runes, style, width);
    if (!wrapped.empty()) return wrapped;
  }
  const std::vector<bool>* flags = nullptr;
  if (noBreakWords && width > 0) {
    // The vector is moved in and assigned back, so its storage can serve the next call.
    breaks_ = lineBreaks(seg_, std::move(breaks_), runes);
    flags = &breaks_;
  }
  ct::cfRef typesetter = kept != nullptr ? kept->typesetter : made;
  std::span<shapedLine> lines =
      typesetLines(typesetter, u16_.size(), flags, index_, style.Italic, width);
  if (made != nullptr) c_.CFRelease(made);
  return lines;
}

ct::cfRef coreText::newTypesetter(ct::cfRef font, std::span<const char32_t> runes,
                                  const Style& style, std::span<const Span> spans, bool rtl,
                                  const std::string& lang) {
  // Reads u16_, so the caller must have encoded the same runes into it first.
  ct::cfRef text =
      c_.CFStringCreateWithCharacters(nullptr, u16_.data(), static_cast<ct::cfIndex>(u16_.size()));
  ct::cfRef paragraph = style.tabStop > 0 ? tabStyle(rtl, style.tabStop) : styles_[rtl ? 1 : 0];
  keys_.assign({c_.kCTFontAttributeName, c_.kCTParagraphStyleAttributeName});
  values_.assign({font, paragraph});
  ct::cfRef langString = nullptr;
  if (!lang.empty()) {
    langString = cfString(lang);
    keys_.push_back(c_.kCTLanguageAttributeName);
    values_.push_back(langString);
  }
  size_t baseCount = keys_.size();
  ct::cfRef tracking = nullptr;
  ct::cfRef kern = nullptr;
  if (style.LetterSpacing != 0 && c_.kCTTrackingAttributeName != nullptr) {
    tracking = number(style.LetterSpacing);
    keys_.push_back(c_.kCTTrackingAttributeName);
    values_.push_back(tracking);
  }
  if (noKerning(style.Features) && c_.kCTKernAttributeName != nullptr) {
    kern = number(0.0);
    keys_.push_back(c_.kCTKernAttributeName);
    values_.push_back(kern);
  }
  ct::cfRef own = nullptr;
  ct::cfRef attributes = nullptr;
  // Dictionaries holding just font, direction and language are shared through attrs_. Tracking,
  // kerning and tab stops are not in that key, so texts with any of them get a dictionary of their
  // own, released below.
  if (keys_.size() > baseCount || style.tabStop > 0) {
    own = dictionary(keys_, values_);
    attributes = own;
  } else {
    ct::cfRef& cached = attrs_[attrsKey{font, rtl, lang}];
    if (cached == nullptr) cached = dictionary(keys_, values_);
    attributes = cached;
  }
  ct::cfRef attributed = c_.CFAttributedStringCreate(nullptr, text, attributes);
  if (!spans.empty() && attributed != nullptr) {
    ct::cfRef styled = styleSpans(attributed, style, spans, runes);
    c_.CFRelease(attributed);
    attributed = styled;
  }
  ct::cfRef typesetter =
      attributed ? c_.CTTypesetterCreateWithAttributedString(attributed) : nullptr;
  // Releases what this call created. The shared dictionary and the paragraph style belong to their
  // caches and are left alone, and the typesetter passes to the caller.
  for (ct::cfRef r : {text, attributed, langString, tracking, kern, own}) {
    if (r != nullptr) c_.CFRelease(r);
  }
  return typesetter;
}

ct::cfRef coreText::styleSpans(ct::cfRef attributed, const Style& base, std::span<const Span> spans,
                               std::span<const char32_t> runes) {
  ct::cfRef m = c_.CFAttributedStringCreateMutableCopy(nullptr, 0, attributed);
  int64_t n = static_cast<int64_t>(runes.size());
  at_.assign(runes.size() + 1, 0);
  // Maps a rune index to its UTF-16 offset, as runes above 0xFFFF take two units: "a", U+1F600,
  // "b" gives 0, 1, 3, 4. The extra last entry lets a span's end be looked up too.
  for (size_t r = 0; r < runes.size(); r++) at_[r + 1] = at_[r] + (runes[r] > 0xFFFF ? 2 : 1);
  // Counts the runes under object spans beforehand, because the delegate table is sized once and
  // then filled by index k.
  size_t objects = 0;
  int64_t previous = 0;
  for (const Span& s : spans) {
    if (s.ObjectWidth > 0)
      objects += static_cast<size_t>(std::max<int64_t>(0, std::min(s.End, n) - previous));
    previous = s.End;
  }
  ct::delegates& table = ct::runDelegates();
  table.reset(objects);
  size_t k = 0;
  int64_t start = 0;
  auto set = [&](int64_t from, int64_t to, ct::cfRef name, ct::cfRef value) {
    c_.CFAttributedStringSetAttribute(m, ct::cfRange{at_[from], at_[to] - at_[from]}, name, value);
  };
  for (const Span& s : spans) {
    // A span starts where the previous one ended and is clamped to the text: with 9 runes, ends of
    // 5 and 12 give [0, 5) and [5, 9). An end before the start gives an empty range, which is
    // skipped.
    int64_t end = std::max(start, std::min(s.End, n));
    if (at_[start] == at_[end]) {
      start = end;
      continue;
    }
    if (s.ObjectWidth > 0) {
      // Each rune gets its own delegate, so two runes under one object span reserve the object's
      // width twice. k runs on across spans.
      for (int64_t r = start; r < end; r++, k++) {
        ct::cfRef d = table.delegate(k, s.ObjectWidth, s.ObjectHeight, s.ObjectDescent);
        if (d == nullptr) continue;
        set(r, r + 1, table.attributeName(), d);
        // The attributed string holds its own reference once the attribute is set, so the local
        // one is given up.
        c_.CFRelease(d);
      }
    }
    Style st = detail::spanStyle(base, s);
    if (ct::cfRef f = ctFont(st)) set(start, end, c_.kCTFontAttributeName, f);
    // A marker attribute of the engine's own. line looks for it on each run to choose the slanted
    // font.
    if (st.Italic && !base.Italic) set(start, end, italic_, italic_);
    // Compared with the base and not with zero, so a span that resets the spacing to 0 overrides
    // the paragraph's tracking.
    if (st.LetterSpacing != base.LetterSpacing && c_.kCTTrackingAttributeName != nullptr) {
      ct::cfRef v = number(st.LetterSpacing);
      set(start, end, c_.kCTTrackingAttributeName, v);
      c_.CFRelease(v);
    }
    if (noKerning(s.Features) && c_.kCTKernAttributeName != nullptr) {
      ct::cfRef v = number(0.0);
      set(start, end, c_.kCTKernAttributeName, v);
      c_.CFRelease(v);
    }
    if (s.Lang != base.Lang && !s.Lang.empty() && c_.kCTLanguageAttributeName != nullptr) {
      ct::cfRef v = cfString(s.Lang);
      set(start, end, c_.kCTLanguageAttributeName, v);
      c_.CFRelease(v);
    }
    start = end;
  }
  // The caller owns this copy and still has to release the string it passed in.
  return m;
}

ct::cfRef coreText::tabStyle(bool rtl, float interval) {
  auto key = std::make_pair(rtl, interval);
  // The returned style belongs to the cache, so callers must not release it.
  if (auto it = tabStyles_.find(key); it != tabStyles_.end()) return it->second;
  if (tabStyles_.size() >= kMaxTabStyles) {
    // At 64 styles the whole cache is emptied. Attributed strings made earlier hold their own
    // references to the styles they use.
    for (auto& [k, style] : tabStyles_) c_.CFRelease(style);
    tabStyles_.clear();
  }
  uint8_t direction = rtl ? 1 : 0;
  // With no explicit stops the default interval alone places tabs: an interval of 40 puts them at
  // 40, 80, 120 and so on.
  ct::cfRef stops = c_.CFArrayCreate(nullptr, nullptr, 0, c_.kCFTypeArrayCallBacks);
  double every = interval;
  ct::ctParagraphStyleSetting settings[] = {
      {13, 1, &direction}, {4, sizeof(ct::cfRef), &stops}, {5, sizeof(double), &every}};
  ct::cfRef style = c_.CTParagraphStyleCreate(settings, 3);
  c_.CFRelease(stops);
  tabStyles_.emplace(key, style);
  return style;
}

std::span<shapedLine> coreText::typesetLines(ct::cfRef typesetter, size_t count,
                                             const std::vector<bool>* breaks,
                                             const std::vector<int>& index, bool italic,
                                             float width) {
  std::vector<shapedLine> lines;
  ct::cfIndex n = static_cast<ct::cfIndex>(count);
  ct::cfIndex start = 0;
  while (start < n) {
    ct::cfIndex b = n - start;
    if (width > 0) {
      b = c_.CTTypesetterSuggestLineBreak(typesetter, start, double{width} + kWidthSlack);
      // At least one unit is taken per line, so a width narrower than one glyph cannot loop
      // forever.
      if (b < 1) b = 1;
      if (breaks != nullptr) {
        ct::cfIndex p = std::min(n, start + b);
        // Moves the break forward to the next place where a rune begins and a break is allowed, so
        // a long word overflows instead of being split. In "wide words" a suggested break at 3
        // moves to 5, the start of the second word.
        while (p < n && !(index[p] != index[p - 1] && (*breaks)[static_cast<size_t>(index[p])]))
          p++;
        b = p - start;
      }
    }
    ct::cfRef native = c_.CTTypesetterCreateLine(typesetter, ct::cfRange{start, b});
    // If a line cannot be made, the lines read so far are returned.
    if (native == nullptr) break;
    lines.push_back(line(native, index, count, italic));
    c_.CFRelease(native);
    start += b;
  }
  return scratch_.lines.copy(lines);
}

shapedLine coreText::line(ct::cfRef native, const std::vector<int>& index, size_t count,
                          bool italic) {
  // Clamping lets a range end at the text's end, unit count, which reads the map's final entry.
  auto rune = [&](ct::cfIndex unit) {
    return static_cast<int64_t>(index[static_cast<size_t>(
        std::clamp<ct::cfIndex>(unit, 0, static_cast<ct::cfIndex>(count)))]);
  };
  ct::cfRange range = c_.CTLineGetStringRange(native);
  shapedLine out{rune(range.location), rune(range.location + range.length), {}};
  ct::cfRef runs = c_.CTLineGetGlyphRuns(native);
  ct::cfIndex nr = runs ? c_.CFArrayGetCount(runs) : 0;
  runList_.clear();
  for (ct::cfIndex i = 0; i < nr; i++) {
    ct::cfRef run = c_.CFArrayGetValueAtIndex(runs, i);
    ct::cfRange rr = c_.CTRunGetStringRange(run);
    ct::cfRef attrs = c_.CTRunGetAttributes(run);
    // The run's own font is read and not the one asked for, because Core Text may have substituted
    // a fallback font.
    ct::cfRef nf = attrs ? c_.CFDictionaryGetValue(attrs, c_.kCTFontAttributeName) : nullptr;
    bool slanted = italic || (attrs && c_.CFDictionaryGetValue(attrs, italic_) != nullptr);
    shapedRun sr{
        nf ? runFont(nf, slanted) : nullptr, rune(rr.location), rune(rr.location + rr.length), {}};
    ct::cfIndex c = c_.CTRunGetGlyphCount(run);
    if (c > 0) {
      size_t n = static_cast<size_t>(c);
      runLists lists = readRun(run, n);
      bool rtl = (c_.CTRunGetStatus(run) & 0x1) != 0;
      sr.glyphs = glyphStorage(n);
      for (size_t g = 0; g < n; g++) {
        Glyph& gl = sr.glyphs[g];
        gl.Font = sr.font.get();
        gl.ID = lists.ids[g];
        gl.X = static_cast<float>(lists.points[g].x);
        // Core Text's y axis points up while glyph Y grows downwards, so the sign is flipped.
        gl.Y = static_cast<float>(-lists.points[g].y);
        gl.Advance = static_cast<float>(lists.advances[g].width);
        gl.Cluster = rune(lists.units[g]);
        gl.RTL = rtl;
      }
    }
    runList_.push_back(std::move(sr));
  }
  // Has to wait until all runs are read, since the pen carries over from one run to the next. It
  // edits the glyphs in place through their spans.
  closeGaps(runList_);
  out.runs = scratch_.runs.copy(runList_);
  return out;
}

void coreText::closeGaps(std::span<shapedRun> runs) {
  Glyph* previous = nullptr;
  float pen = 0;
  for (shapedRun& r : runs) {
    for (Glyph& g : r.glyphs) {
      // The pen is where the previous glyph ended. The first glyph, and any glyph that is
      // right-to-left or follows one that is, keeps its own X and restarts the pen there.
      pen = previous == nullptr || g.RTL || previous->RTL ? g.X
                                                          : closeGap(g.X, pen, previous->Advance);
      pen += g.Advance;
      previous = &g;
    }
  }
}

namespace {

template <class T>
const T* runList(const T* (*inPlace)(ct::cfRef), void (*copy)(ct::cfRef, ct::cfRange, T*),
                 ct::cfRef run, size_t n, std::vector<T>& own) {
  if (inPlace != nullptr) {
    // Core Text may return null when it has no contiguous list to lend, and then the values are
    // copied into own. A lent pointer is valid only as long as the run.
    if (const T* list = inPlace(run)) return list;
  }
  own.resize(n);
  copy(run, ct::cfRange{0, static_cast<ct::cfIndex>(n)}, own.data());
  return own.data();
}

}  // namespace

// Without own, copied lists land in shared member vectors that the next call overwrites. Passing
// own gives them storage that outlives that.
coreText::runLists coreText::readRun(ct::cfRef run, size_t n, shapedWhole* own) {
  return runLists{
      .ids = runList(c_.CTRunGetGlyphsPtr, c_.CTRunGetGlyphs, run, n, own ? own->ownIDs : runIDs_),
      .points = runList(c_.CTRunGetPositionsPtr, c_.CTRunGetPositions, run, n,
                        own ? own->ownPoints : runPoints_),
      .advances = runList(c_.CTRunGetAdvancesPtr, c_.CTRunGetAdvances, run, n,
                          own ? own->ownAdvances : runAdvances_),
      .units = runList(c_.CTRunGetStringIndicesPtr, c_.CTRunGetStringIndices, run, n,
                       own ? own->ownUnits : runIndices_)};
}

std::span<Glyph> coreText::glyphStorage(size_t n) { return scratch_.glyphs.take(n); }

void coreText::endFrame() {
  frame_++;
  std::vector<typesetterKey> old;
  for (const auto& [key, kept] : typesetters_) {
    // A typesetter last used in frame 10 survives until the counter reaches 19, where the
    // difference first exceeds 8. Keys are gathered first because dropping an entry would
    // invalidate the loop's iterator.
    if (frame_ - kept.used > kKeepFrames) old.push_back(key);
  }
  for (const typesetterKey& key : old) dropTypesetter(key);
}

void coreText::releaseShaping() {
  while (!typesetters_.empty()) dropTypesetter(typesetters_.begin()->first);
  // Has to follow the loop, because dropTypesetter parks the whole line of a dropped entry here.
  spareWhole_.reset();
}

void coreText::dropTypesetter(const typesetterKey& key) {
  // The key may be a reference into the map itself, as in releaseShaping, so it must not be read
  // once the entry is erased.
  auto it = typesetters_.find(key);
  if (it == typesetters_.end()) return;
  c_.CFRelease(it->second.typesetter);
  c_.CFRelease(it->second.font);
  if (it->second.whole != nullptr) {
    // The whole line's object is set aside with its buffers for reuse. Its font, native line and
    // glyphs belong to the dropped text and are cleared.
    spareWhole_ = std::move(it->second.whole);
    spareWhole_->font.reset();
    c_.CFRelease(spareWhole_->line);
    spareWhole_->line = nullptr;
    spareWhole_->glyphs = {};
  }
  typesetters_.erase(it);
}

}  // namespace orvo::text::coretext
