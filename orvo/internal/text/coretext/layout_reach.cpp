// Reading GSUB, GPOS and kern tables far enough to tell whether any of their
// rules can match a run of given glyphs. Offsets and counts come from the
// font, so every read is bounds-checked and the whole walk has a budget of
// reads: a table that points outside itself, or makes many rules share one
// long rule, ends the walk with "may act".

#include "orvo/internal/text/coretext/layout_reach.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvo::text::coretext {
namespace {

// Enough for every font seen in the wild many times over.
constexpr uint64_t kReadBudget = uint64_t{1} << 24;

// Features that shaping leaves off unless a style asks for them.
constexpr std::array<std::string_view, 57> kOffByDefault = {
    "aalt", "afrc", "c2pc", "c2sc", "case", "cpct", "cpsp", "cswh", "dlig", "dnom", "expt", "falt",
    "frac", "fwid", "halt", "hist", "hkna", "hlig", "hngl", "hojo", "hwid", "ital", "jalt", "jp04",
    "jp78", "jp83", "jp90", "lnum", "mgrk", "nalt", "nlck", "numr", "onum", "ordn", "ornm", "palt",
    "pcap", "pkna", "pnum", "pwid", "qwid", "ruby", "salt", "sinf", "smcp", "smpl", "subs", "sups",
    "swsh", "titl", "tnam", "tnum", "trad", "twid", "unic", "vert", "zero"};
// Features on by default that shaping lets a setting of 0 turn off.
constexpr std::array<std::string_view, 6> kSwitchable = {"kern", "liga", "clig",
                                                         "calt", "dlig", "hlig"};

bool digit(uint8_t c) { return c >= '0' && c <= '9'; }

bool offByDefault(uint32_t tag) {
  const std::array<uint8_t, 4> b = {static_cast<uint8_t>(tag >> 24),
                                    static_cast<uint8_t>(tag >> 16), static_cast<uint8_t>(tag >> 8),
                                    static_cast<uint8_t>(tag)};
  // Character variants cv01-cv99, stylistic sets ss01-ss20 and vertical forms.
  if (b[0] == 'c' && b[1] == 'v' && digit(b[2]) && digit(b[3])) return true;
  if (b[0] == 's' && b[1] == 's' && digit(b[2]) && digit(b[3])) return true;
  if (b[0] == 'v') return true;
  return std::any_of(kOffByDefault.begin(), kOffByDefault.end(),
                     [&](std::string_view s) { return tagOf(s) == tag; });
}

// Whether shaping may pick a script of the table for printable ASCII: its
// letters are Latin, the rest common to all scripts, and shaping falls back
// from a script the table lacks to the default one and then to Latin.
bool asciiScript(uint32_t tag) {
  return tag == tagOf("latn") || tag == tagOf("DFLT") || tag == tagOf("dflt");
}

// Big-endian reads within one table, each one spending the budget; a read
// out of bounds or over budget returns 0 and marks the walk failed.
class reader {
 public:
  explicit reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint16_t u16(size_t at) {
    if (!spend() || at > bytes_.size() || bytes_.size() - at < 2) return fail();
    return static_cast<uint16_t>((bytes_[at] << 8) | bytes_[at + 1]);
  }
  uint32_t u32(size_t at) { return (uint32_t{u16(at)} << 16) | u16(at + 2); }
  bool failed() const { return failed_; }
  // Ends the walk as if a read had failed (a format it does not know).
  void markFailed() { failed_ = true; }

 private:
  bool spend() {
    if (budget_ == 0) return false;
    budget_--;
    return true;
  }
  uint16_t fail() {
    failed_ = true;
    return 0;
  }

  std::span<const uint8_t> bytes_;
  uint64_t budget_ = kReadBudget;
  bool failed_ = false;
};

// One walk over a GSUB or GPOS table for one glyph set.
class walk {
 public:
  walk(std::span<const uint8_t> table, layoutTable which, const glyphSet& set)
      : r_(table), which_(which), set_(set) {}

  bool mayAct(const featurePlay& play) {
    const uint16_t major = r_.u16(0);
    const uint16_t minor = r_.u16(2);
    if (major != 1 || r_.failed()) return true;
    // Feature variations swap lookups in by axis values: not followed.
    if (minor >= 1 && r_.u32(10) != 0) return true;
    const size_t scripts = r_.u16(4);
    const size_t features = r_.u16(6);
    const size_t lookups = r_.u16(8);
    std::vector<bool> wanted = featuresInPlay(scripts, features, play);
    const size_t featureCount = r_.u16(features);
    std::vector<bool> seen(r_.u16(lookups));
    for (size_t f = 0; f < featureCount && f < wanted.size() && !r_.failed(); f++) {
      if (!wanted[f]) continue;
      const size_t feature = features + r_.u16(features + 2 + 6 * f + 4);
      const size_t count = r_.u16(feature + 2);
      for (size_t i = 0; i < count && !r_.failed(); i++) {
        const uint16_t index = r_.u16(feature + 4 + 2 * i);
        if (index >= seen.size()) return true;
        if (seen[index]) continue;
        seen[index] = true;
        if (lookupMayAct(lookups + r_.u16(lookups + 2 + 2 * size_t{index}))) return true;
      }
    }
    return r_.failed();
  }

 private:
  // Per feature index: in play under some script and language (a language's
  // required feature always is).
  std::vector<bool> featuresInPlay(size_t scripts, size_t features, const featurePlay& play) {
    const size_t featureCount = r_.u16(features);
    std::vector<bool> wanted(featureCount);
    auto langSys = [&](size_t at) {
      const uint16_t required = r_.u16(at + 2);
      if (required < featureCount) wanted[required] = true;
      const size_t count = r_.u16(at + 4);
      for (size_t i = 0; i < count && !r_.failed(); i++) {
        const uint16_t index = r_.u16(at + 6 + 2 * i);
        if (index >= featureCount) continue;
        if (play.inPlay(r_.u32(features + 2 + 6 * size_t{index}))) wanted[index] = true;
      }
    };
    const size_t scriptCount = r_.u16(scripts);
    for (size_t s = 0; s < scriptCount && !r_.failed(); s++) {
      if (!asciiScript(r_.u32(scripts + 2 + 6 * s))) continue;
      const size_t script = scripts + r_.u16(scripts + 2 + 6 * s + 4);
      if (const uint16_t def = r_.u16(script); def != 0) langSys(script + def);
      const size_t langs = r_.u16(script + 2);
      for (size_t l = 0; l < langs && !r_.failed(); l++) {
        langSys(script + r_.u16(script + 4 + 6 * l + 4));
      }
    }
    return wanted;
  }

  bool lookupMayAct(size_t lookup) {
    const uint16_t type = r_.u16(lookup);
    const size_t count = r_.u16(lookup + 4);
    for (size_t i = 0; i < count && !r_.failed(); i++) {
      if (subtableMayAct(type, lookup + r_.u16(lookup + 6 + 2 * i), /*extended=*/false))
        return true;
    }
    return r_.failed();
  }

  bool subtableMayAct(uint16_t type, size_t at, bool extended) {
    const bool gsub = which_ == layoutTable::GSUB;
    const uint16_t extension = gsub ? 7 : 9;
    if (type == extension) {
      if (extended || r_.u16(at) != 1) return true;
      return subtableMayAct(r_.u16(at + 2), at + r_.u32(at + 4), /*extended=*/true);
    }
    const uint16_t format = r_.u16(at);
    if (gsub) {
      switch (type) {
        case 1:
        case 2:
        case 3:
          return meets(at + r_.u16(at + 2));
        case 4:
          return format != 1 || ligatureMayAct(at);
        case 5:
          return contextMayAct(at, format);
        case 6:
          return chainMayAct(at, format);
        case 8:
          return format != 1 || reverseMayAct(at);
        default:
          return true;
      }
    }
    switch (type) {
      case 1:
      case 3:
      case 4:
      case 5:
      case 6:
        // Single and cursive adjustments act on covered glyphs; mark
        // attachments only where the first coverage (the marks) is met.
        return meets(at + r_.u16(at + 2));
      case 2:
        return format != 1 || pairMayAct(at);
      case 7:
        return contextMayAct(at, format);
      case 8:
        return chainMayAct(at, format);
      default:
        return true;
    }
  }

  // Calls each(glyph, index) for the glyphs of the set that a coverage table
  // covers, with their coverage index, until one call returns true; whether
  // one did. A format it does not know ends the walk.
  template <class Each>
  bool anyCovered(size_t coverage, Each&& each) {
    const uint16_t format = r_.u16(coverage);
    if (format != 1 && format != 2) {
      r_.markFailed();
      return false;
    }
    const size_t count = r_.u16(coverage + 2);
    for (size_t i = 0; i < count && !r_.failed(); i++) {
      if (format == 1) {
        const uint16_t g = r_.u16(coverage + 4 + 2 * i);
        if (set_.has(g) && each(g, i)) return true;
        continue;
      }
      const uint16_t first = r_.u16(coverage + 4 + 6 * i);
      const uint16_t last = r_.u16(coverage + 4 + 6 * i + 2);
      const size_t start = r_.u16(coverage + 4 + 6 * i + 4);
      for (uint16_t g : set_.glyphs()) {
        if (g >= first && g <= last && each(g, start + (g - first))) return true;
      }
    }
    return false;
  }

  // Whether a coverage table covers a glyph of the set.
  bool meets(size_t coverage) {
    return anyCovered(coverage, [](uint16_t, size_t) { return true; }) || r_.failed();
  }

  // The coverage index of each glyph of the set that the table covers.
  std::vector<std::pair<uint16_t, size_t>> covered(size_t coverage) {
    std::vector<std::pair<uint16_t, size_t>> out;
    anyCovered(coverage, [&](uint16_t g, size_t index) {
      out.emplace_back(g, index);
      return false;
    });
    return out;
  }

  // The class a class definition gives a glyph (0 where it lists none).
  uint16_t classOf(size_t classDef, uint16_t glyph) {
    const uint16_t format = r_.u16(classDef);
    if (format == 1) {
      const uint16_t start = r_.u16(classDef + 2);
      const uint16_t count = r_.u16(classDef + 4);
      if (glyph < start || glyph - start >= count) return 0;
      return r_.u16(classDef + 6 + 2 * size_t{static_cast<uint16_t>(glyph - start)});
    }
    if (format == 2) {
      const size_t count = r_.u16(classDef + 2);
      for (size_t i = 0; i < count && !r_.failed(); i++) {
        const size_t range = classDef + 4 + 6 * i;
        if (glyph >= r_.u16(range) && glyph <= r_.u16(range + 2)) return r_.u16(range + 4);
      }
      return 0;
    }
    r_.markFailed();
    return 0;
  }

  // The class of a glyph in the class definition at offset from table; a
  // null offset puts every glyph in class 0.
  uint16_t classAt(size_t table, uint16_t offset, uint16_t glyph) {
    return offset == 0 ? 0 : classOf(table + offset, glyph);
  }

  // The classes the set's glyphs fall in.
  std::vector<bool> classesOf(size_t table, uint16_t offset) {
    std::vector<bool> classes(65536);
    for (uint16_t g : set_.glyphs()) classes[classAt(table, offset, g)] = true;
    return classes;
  }

  // Whether every one of count glyph ids from at is in the set.
  bool allInSet(size_t at, size_t count) {
    for (size_t i = 0; i < count; i++) {
      if (!set_.has(r_.u16(at + 2 * i))) return false;
    }
    return !r_.failed();
  }
  // Whether every one of count classes from at is among classes.
  bool allClasses(size_t at, size_t count, const std::vector<bool>& classes) {
    for (size_t i = 0; i < count; i++) {
      if (!classes[r_.u16(at + 2 * i)]) return false;
    }
    return !r_.failed();
  }
  // Whether every one of count coverage offsets (from base) at at meets the set.
  bool allMeet(size_t base, size_t at, size_t count) {
    for (size_t i = 0; i < count; i++) {
      if (!meets(base + r_.u16(at + 2 * i))) return false;
    }
    return !r_.failed();
  }

  bool ligatureMayAct(size_t at) {
    const size_t sets = r_.u16(at + 4);
    for (const auto& [glyph, index] : covered(at + r_.u16(at + 2))) {
      if (index >= sets) return true;
      const size_t set = at + r_.u16(at + 6 + 2 * index);
      const size_t count = r_.u16(set);
      for (size_t i = 0; i < count && !r_.failed(); i++) {
        const size_t ligature = set + r_.u16(set + 2 + 2 * i);
        const size_t components = r_.u16(ligature + 2);
        if (components == 0 || allInSet(ligature + 4, components - 1)) return true;
      }
    }
    return r_.failed();
  }

  bool pairMayAct(size_t at) {
    const uint16_t format1 = r_.u16(at + 4);
    const uint16_t format2 = r_.u16(at + 6);
    const size_t record =
        2 + 2 * (std::bitset<16>(format1).count() + std::bitset<16>(format2).count());
    const size_t sets = r_.u16(at + 8);
    for (const auto& [glyph, index] : covered(at + r_.u16(at + 2))) {
      if (index >= sets) return true;
      const size_t set = at + r_.u16(at + 10 + 2 * index);
      const size_t count = r_.u16(set);
      for (size_t i = 0; i < count && !r_.failed(); i++) {
        if (set_.has(r_.u16(set + 2 + record * i))) return true;
      }
    }
    return r_.failed();
  }

  bool contextMayAct(size_t at, uint16_t format) {
    if (format == 3) {
      const size_t glyphs = r_.u16(at + 2);
      return glyphs == 0 || allMeet(at, at + 6, glyphs);
    }
    if (format != 1 && format != 2) return true;
    std::vector<bool> classes;
    if (format == 2) classes = classesOf(at, r_.u16(at + 4));
    const size_t sets = r_.u16(at + (format == 1 ? 4 : 6));
    const size_t offsets = at + (format == 1 ? 6 : 8);
    for (const auto& [glyph, index] : covered(at + r_.u16(at + 2))) {
      const size_t pick = format == 1 ? index : classAt(at, r_.u16(at + 4), glyph);
      if (pick >= sets) continue;
      const uint16_t setOffset = r_.u16(offsets + 2 * pick);
      if (setOffset == 0) continue;
      const size_t set = at + setOffset;
      const size_t count = r_.u16(set);
      for (size_t i = 0; i < count && !r_.failed(); i++) {
        const size_t rule = set + r_.u16(set + 2 + 2 * i);
        const size_t glyphs = r_.u16(rule);
        if (glyphs == 0) return true;
        const bool all = format == 1 ? allInSet(rule + 4, glyphs - 1)
                                     : allClasses(rule + 4, glyphs - 1, classes);
        if (all) return true;
      }
    }
    return r_.failed();
  }

  bool chainMayAct(size_t at, uint16_t format) {
    if (format == 3) {
      size_t p = at + 2;
      const size_t before = r_.u16(p);
      if (!allMeet(at, p + 2, before)) return r_.failed();
      p += 2 + 2 * before;
      const size_t input = r_.u16(p);
      if (input == 0 || !allMeet(at, p + 2, input)) return input == 0 || r_.failed();
      p += 2 + 2 * input;
      const size_t after = r_.u16(p);
      return allMeet(at, p + 2, after) || r_.failed();
    }
    if (format != 1 && format != 2) return true;
    std::array<std::vector<bool>, 3> classes;
    if (format == 2) {
      for (size_t k = 0; k < 3; k++) classes[k] = classesOf(at, r_.u16(at + 4 + 2 * k));
    }
    const size_t sets = r_.u16(at + (format == 1 ? 4 : 10));
    const size_t offsets = at + (format == 1 ? 6 : 12);
    for (const auto& [glyph, index] : covered(at + r_.u16(at + 2))) {
      const size_t pick = format == 1 ? index : classAt(at, r_.u16(at + 6), glyph);
      if (pick >= sets) continue;
      const uint16_t setOffset = r_.u16(offsets + 2 * pick);
      if (setOffset == 0) continue;
      const size_t set = at + setOffset;
      const size_t count = r_.u16(set);
      for (size_t i = 0; i < count && !r_.failed(); i++) {
        if (chainRuleMayAct(set + r_.u16(set + 2 + 2 * i), format, classes)) return true;
      }
    }
    return r_.failed();
  }

  bool chainRuleMayAct(size_t rule, uint16_t format,
                       const std::array<std::vector<bool>, 3>& classes) {
    auto all = [&](size_t at, size_t count, size_t k) {
      return format == 1 ? allInSet(at, count) : allClasses(at, count, classes[k]);
    };
    size_t p = rule;
    const size_t before = r_.u16(p);
    if (!all(p + 2, before, 0)) return r_.failed();
    p += 2 + 2 * before;
    const size_t input = r_.u16(p);
    if (input == 0) return true;
    if (!all(p + 2, input - 1, 1)) return r_.failed();
    p += 2 + 2 * (input - 1);
    const size_t after = r_.u16(p);
    return all(p + 2, after, 2) || r_.failed();
  }

  bool reverseMayAct(size_t at) {
    if (!meets(at + r_.u16(at + 2))) return r_.failed();
    const size_t before = r_.u16(at + 4);
    if (!allMeet(at, at + 6, before)) return r_.failed();
    const size_t p = at + 6 + 2 * before;
    return allMeet(at, p + 2, r_.u16(p)) || r_.failed();
  }

  reader r_;
  layoutTable which_;
  const glyphSet& set_;
};

}  // namespace

void glyphSet::add(uint16_t glyph) {
  if (bits_[glyph]) return;
  bits_[glyph] = true;
  list_.push_back(glyph);
}

featurePlay::featurePlay(std::span<const feature> settings) {
  for (const feature& f : settings) {
    settings_.emplace_back(tagOf(std::string_view(f.tag, 4)), f.value != 0);
  }
}

bool featurePlay::inPlay(uint32_t tag) const {
  for (auto it = settings_.rbegin(); it != settings_.rend(); ++it) {
    if (it->first != tag) continue;
    if (it->second) return true;
    // Only some features can be turned off; the rest stay as shaping has them.
    return !std::any_of(kSwitchable.begin(), kSwitchable.end(), [&](std::string_view s) {
      return tagOf(s) == tag;
    }) && !offByDefault(tag);
  }
  return !offByDefault(tag);
}

bool layoutMayAct(std::span<const uint8_t> table, layoutTable which, const featurePlay& play,
                  const glyphSet& set) {
  if (table.empty()) return false;
  return walk(table, which, set).mayAct(play);
}

bool kernMayAct(std::span<const uint8_t> table, const glyphSet& set) {
  if (table.empty()) return false;
  reader r(table);
  // Only the version-0 table of pair lists is followed; Apple's kerns by
  // state machines as well.
  if (r.u16(0) != 0) return true;
  const size_t count = r.u16(2);
  size_t at = 4;
  for (size_t t = 0; t < count && !r.failed(); t++) {
    const size_t length = r.u16(at + 2);
    const uint16_t coverage = r.u16(at + 4);
    if (coverage >> 8 != 0) return true;
    const size_t pairs = r.u16(at + 6);
    for (size_t i = 0; i < pairs && !r.failed(); i++) {
      const size_t pair = at + 14 + 6 * i;
      if (set.has(r.u16(pair)) && set.has(r.u16(pair + 2)) && r.u16(pair + 4) != 0) return true;
    }
    if (length < 6) return true;
    at += length;
  }
  return r.failed();
}

}  // namespace orvo::text::coretext
