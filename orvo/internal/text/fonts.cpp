/*
 * Makes the engine when it is first needed and caches what it answers: fonts, mark widths and
 * tables of plain advances. Each cache is emptied whole when it reaches its limit, just before the
 * new entry goes in, so the entry being added survives.
 */
#include <algorithm>

#include "orvo/internal/text/system_data.h"

namespace orvo::text::detail {

size_t markKeyHash::operator()(const markKey& k) const {
  size_t h = StyleHash()(k.style);
  h ^= std::hash<std::string>()(k.mark) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h ^ (size_t{k.rtl} << 1 | size_t{k.space});
}

text::engine& SystemData::engine() {
  if (eng) return *eng;
  eng = makeEngine();
  joins.store(eng->join() ? 1 : 0, std::memory_order_release);
  // The UI family and rendering choices are kept here, so an engine made after they were set still
  // receives them.
  if (uiFamilySetter* setter = eng->asUIFamilySetter()) setter->setUIFamily(uiFamily);
  if (rendering) {
    if (fontRenderer* r = eng->asFontRenderer()) {
      r->setFontRendering((*rendering)[0], (*rendering)[1], (*rendering)[2]);
    }
  }
  return *eng;
}

std::shared_ptr<const Font> SystemData::font(const Style& style) {
  Style key;
  key.Family = style.Family;
  key.Size = style.FontSize();
  // Equal requests are brought to one key: weight 0 becomes 400 and 1200 becomes 999.
  key.Weight = style.Weight <= 0 ? 400 : std::min<int64_t>(style.Weight, 999);
  key.Italic = style.Italic;
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  std::shared_ptr<const Font> f = engine().font(key);
  if (fonts.size() >= kMaxFonts) fonts.clear();
  fonts.emplace(std::move(key), f);
  return f;
}

LineMetrics SystemData::metricsOf(const Font* f, const Style& style) {
  float size = style.FontSize();
  float ascent = 0.8f * size;
  float descent = 0.2f * size;
  float gap = 0;
  // Without a usable ascent the estimates stand: size 20 gives 16 and 4, a height of 20, or 30
  // with a LineHeight of 1.5.
  if (f && f->Ascent > 0) {
    ascent = f->Ascent;
    descent = f->Descent;
    gap = f->LineGap < 0 ? 0 : f->LineGap;
  }
  float height = style.LineHeight > 0 ? style.LineHeight * size : ascent + descent + gap;
  return {.Ascent = ascent, .Descent = descent, .LineHeight = height};
}

void SystemData::storeMark(markKey key, float width) {
  if (marks.size() >= kMaxMarks) marks.clear();
  marks.insert_or_assign(std::move(key), width);
}

const std::array<float, 95>* SystemData::plainAdvances(const Style& style) {
  auto it = plains.find(style);
  if (it == plains.end()) {
    // An empty table is cached too, so a style without one is not asked about again. The returned
    // pointer leads into the map and ends when plains is cleared.
    std::optional<std::array<float, 95>> table;
    if (plainAdvancer* a = engine().asPlainAdvancer()) {
      std::array<float, 95> advances{};
      if (a->plainAdvances(style, advances)) table = advances;
    }
    if (plains.size() >= kMaxPlainStyles) plains.clear();
    it = plains.emplace(style, table).first;
  }
  return it->second ? &*it->second : nullptr;
}

}  // namespace orvo::text::detail
