// The Core Text engine's plain advances: for a style whose shaping provably
// leaves runs of printable ASCII as one glyph per rune at its own advance,
// the advances shaping gives, so that the text system adds up short plain
// texts (a long table's cells) without typesetting each.
//
// The proof has two halves. The font itself must map all 95 runes
// (CTFontGetGlyphsForCharacters), so none falls back to another font; and its
// tables must leave runs of those glyphs alone: no AAT table (morx, mort,
// kerx, trak, which these readers do not follow), no lookup of a feature in
// play in GSUB or GPOS that can match them, and while kerning is on no kern
// pair of two of them (layout_reach.h). The advances then come from one
// shaping of the 95 runes in a row, the same typesetting every other text
// gets, and that shaping must hand back exactly the font's own glyphs.

#include <algorithm>

#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/font_names.h"

namespace orvo::text::coretext {
namespace {

constexpr size_t kPrintable = 95;
constexpr char32_t kFirstPrintable = 0x20;
constexpr size_t kMaxPlainStyles = 256;

constexpr uint32_t kGSUB = tagOf("GSUB");
constexpr uint32_t kGPOS = tagOf("GPOS");
constexpr uint32_t kKern = tagOf("kern");
// Tables of Apple's own layout, whose shaping these readers do not follow.
constexpr uint32_t kAppleTables[] = {tagOf("morx"), tagOf("mort"), tagOf("kerx"), tagOf("trak")};

}  // namespace

plainAdvancer* coreText::asPlainAdvancer() {
  return c_.CTFontGetGlyphsForCharacters != nullptr ? this : nullptr;
}

bool coreText::plainAdvances(const Style& style, std::span<float, 95> out) {
  auto it = plainStyles_.find(style);
  if (it == plainStyles_.end()) {
    std::optional<std::array<float, 95>> measured = measurePlain(style);
    if (plainStyles_.size() >= kMaxPlainStyles) plainStyles_.clear();
    it = plainStyles_.emplace(style, measured).first;
  }
  if (!it->second) return false;
  std::copy(it->second->begin(), it->second->end(), out.begin());
  return true;
}

std::optional<std::array<float, 95>> coreText::measurePlain(const Style& style) {
  if (c_.CTFontGetGlyphsForCharacters == nullptr) return std::nullopt;
  ct::cfRef font = ctFont(style);
  if (font == nullptr) return std::nullopt;
  std::array<char16_t, kPrintable> units{};
  std::array<char32_t, kPrintable> runes{};
  for (size_t i = 0; i < kPrintable; i++) {
    runes[i] = kFirstPrintable + static_cast<char32_t>(i);
    units[i] = static_cast<char16_t>(runes[i]);
  }
  std::array<uint16_t, kPrintable> nominal{};
  if (!c_.CTFontGetGlyphsForCharacters(font, units.data(), nominal.data(),
                                       static_cast<ct::cfIndex>(kPrintable)))
    return std::nullopt;
  glyphSet set;
  for (uint16_t g : nominal) {
    if (g == 0) return std::nullopt;
    set.add(g);
  }
  if (!plainLayout(font, style.Features, set)) return std::nullopt;

  plainShapings_++;
  const std::span<shapedLine> lines =
      shapeText(runes, style, {}, /*width=*/0, /*rtl=*/false, /*noBreakWords=*/false);
  if (lines.size() != 1) return std::nullopt;
  const Font* own = runFont(font, style.Italic).get();
  std::array<float, 95> advances{};
  size_t n = 0;
  for (const shapedRun& run : lines[0].runs) {
    for (const Glyph& g : run.glyphs) {
      if (n >= kPrintable || g.Font != own || g.ID != nominal[n] ||
          g.Cluster != static_cast<int64_t>(n) || g.RTL)
        return std::nullopt;
      advances[n++] = g.Advance;
    }
  }
  if (n != kPrintable) return std::nullopt;
  return advances;
}

bool coreText::plainLayout(ct::cfRef font, const std::string& settings, const glyphSet& set) {
  auto key = std::make_pair(font, settings);
  if (auto it = plainFonts_.find(key); it != plainFonts_.end()) return it->second;
  plainProofs_++;

  // The settings shaping honours: all of them when fonts take feature
  // settings, else only kerning switched off through the kern attribute.
  const bool fontFeatures = c_.kCTFontFeatureSettingsAttribute != nullptr &&
                            c_.kCTFontOpenTypeFeatureTag != nullptr &&
                            c_.kCTFontOpenTypeFeatureValue != nullptr;
  std::vector<feature> honoured;
  for (const feature& f : features(settings)) {
    const bool kernOff = std::string_view(f.tag, 4) == "kern" && f.value == 0;
    if (fontFeatures || (kernOff && c_.kCTKernAttributeName != nullptr)) honoured.push_back(f);
  }
  const featurePlay play(honoured);

  auto tableMayAct = [&](uint32_t name, auto&& mayAct) {
    ct::cfRef data = c_.CTFontCopyTable(font, name, 0);
    if (data == nullptr) return false;
    const ct::cfIndex length = c_.CFDataGetLength(data);
    const uint8_t* bytes = c_.CFDataGetBytePtr(data);
    const bool acts =
        length > 0 &&
        (bytes == nullptr || mayAct(std::span<const uint8_t>(bytes, static_cast<size_t>(length))));
    c_.CFRelease(data);
    return acts;
  };
  const auto present = [](std::span<const uint8_t>) { return true; };
  bool proved = std::none_of(std::begin(kAppleTables), std::end(kAppleTables),
                             [&](uint32_t name) { return tableMayAct(name, present); });
  proved = proved && !tableMayAct(kGSUB, [&](std::span<const uint8_t> t) {
             return layoutMayAct(t, layoutTable::GSUB, play, set);
           });
  proved = proved && !tableMayAct(kGPOS, [&](std::span<const uint8_t> t) {
             return layoutMayAct(t, layoutTable::GPOS, play, set);
           });
  proved = proved && !(play.inPlay(kKern) && tableMayAct(kKern, [&](std::span<const uint8_t> t) {
                         return kernMayAct(t, set);
                       }));
  plainFonts_.emplace(std::move(key), proved);
  return proved;
}

}  // namespace orvo::text::coretext
