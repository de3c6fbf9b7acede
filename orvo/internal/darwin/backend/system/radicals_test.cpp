/*
 * Checks the radical search in two ways: through Core Text with one pinned font, and through
 * MatchRadicalGlyphs with small glyph tables made by hand. The pinned font shows that names are
 * matched exactly and that real glyphs give the expected ideographs. The hand-made tables fix the
 * order of preference and the number of look-ups, which a real font would not show plainly. The
 * last test runs the font over both radical blocks, compares it with the Unicode data file and
 * holds the differences to a committed list.
 */
#include "orvo/internal/darwin/backend/system/radicals.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "standin/appkit/printed_pdf.h"
#include "standin/coretext/face.h"

namespace orvo::darwin::backend {
namespace {

using Answer = std::optional<std::map<char32_t, char32_t>>;

// The font is pinned by path: the first face of Noto Sans CJK, which draws
// 279 of the 329 radicals it covers with a glyph of an ideograph.
constexpr const char* kNoto = "NotoSansCJKjp-Regular";

// The expected ideographs below depend on the glyphs of this very font, so a missing package or
// another face shows up here under its own message instead of as puzzling mismatches elsewhere.
TEST(RadicalIdeographs, NotoSansCJKIsTheFontAskedFor) {
  std::shared_ptr<standin::coretext::Face> face = standin::coretext::PostScriptFace(kNoto);
  ASSERT_NE(face, nullptr) << "fonts-noto-cjk is not installed (tools/setup installs it)";
  EXPECT_EQ(face->path, standin::appkit::kPrintFontPath);
  EXPECT_EQ(face->index, 0);
}

TEST(RadicalIdeographs, AnswersByGlyphOfTheFontNamedExactly) {
  struct Case {
    const char* name;
    std::string font;
    std::vector<char32_t> radicals;
    Answer answer;
  };
  // An empty map and nullopt are different answers. U+0041 is looked up but shares its glyph with
  // no ideograph, so the map is empty; 0 and U+2F800 are both dropped before any look-up, which
  // leaves nothing to ask and gives nullopt. In the first case U+2E80 is missing from the answer
  // because its glyph is its own.
  const std::vector<Case> cases = {
      {"radicals of the first range, of Extension A and of their own glyph",
       kNoto,
       {0x2E80, 0x2E8B, 0x2F00, 0x2F47, 0x2F2D},
       std::map<char32_t, char32_t>{
           {0x2E8B, 0x353E}, {0x2F00, 0x4E00}, {0x2F2D, 0x5C71}, {0x2F47, 0x65E5}}},
      {"a code point that no ideograph shares", kNoto, {0x41}, std::map<char32_t, char32_t>{}},
      {"another letter case", "notosanscjkjp-regular", {0x2F00}, std::nullopt},
      {"a font that is not installed", "NoSuchFont-Regular", {0x2F00}, std::nullopt},
      {"nothing in U+0001 to U+FFFF", kNoto, {0, 0x2F800}, std::nullopt},
      {"no radicals", kNoto, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RadicalIdeographs(c.font, c.radicals), c.answer);
  }
}

// A font of the test's own: the glyphs it gives by code unit (others have
// none), and every look-up it was asked for, as the first code unit and count.
struct GlyphTable {
  std::map<std::uint16_t, std::uint16_t> glyphs;
  std::vector<std::pair<std::uint16_t, std::size_t>> asked;

  // The returned function holds a pointer to this table, so the table must outlive it and must not
  // be moved meanwhile.
  detail::RadicalGlyphLookup lookup() {
    return [this](const std::uint16_t* units, std::uint16_t* out, std::size_t count) {
      // The first unit may be read only when there is one.
      asked.emplace_back(count == 0 ? 0 : units[0], count);
      for (std::size_t i = 0; i < count; i++) {
        auto it = glyphs.find(units[i]);
        out[i] = it == glyphs.end() ? 0 : it->second;
      }
    };
  }
};

// Covers the choice between several ideographs that share the radical's glyph.
TEST(RadicalIdeographs, LowestIdeographOfTheFirstRangeWins) {
  struct Case {
    const char* name;
    std::map<std::uint16_t, std::uint16_t> glyphs;
    std::vector<char32_t> radicals;
    std::map<char32_t, char32_t> answer;
  };
  // The Extension A case lists 0x3541 before 0x353E, yet 0x353E must win because the range is
  // scanned upwards. In the third case 0x3400 is the lower number, but 0x4E00 wins because its
  // range is searched first. In the last, glyph 5 answers both of its radicals with 0x5C0F, while
  // glyph 6 belongs to no ideograph and its radical is absent.
  const std::vector<Case> cases = {
      {"two ideographs of the first range",
       {{0x2F08, 7}, {0x4EBA, 7}, {0x5165, 7}},
       {0x2F08},
       {{0x2F08, 0x4EBA}}},
      {"two ideographs of Extension A",
       {{0x2E8B, 9}, {0x3541, 9}, {0x353E, 9}},
       {0x2E8B},
       {{0x2E8B, 0x353E}}},
      {"the first range over a lower code point of Extension A",
       {{0x2F00, 3}, {0x3400, 3}, {0x4E00, 3}},
       {0x2F00},
       {{0x2F00, 0x4E00}}},
      {"two radicals of one glyph, and one of a glyph of its own",
       {{0x2E8C, 5}, {0x2E8D, 5}, {0x5C0F, 5}, {0x2F2D, 6}},
       {0x2E8C, 0x2E8D, 0x2F2D},
       {{0x2E8C, 0x5C0F}, {0x2E8D, 0x5C0F}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlyphTable font{.glyphs = c.glyphs};
    // Wrapping the map in Answer demands a result that is present, so nullopt fails even where the
    // map is empty.
    EXPECT_EQ(detail::MatchRadicalGlyphs(font.lookup(), c.radicals), Answer{c.answer});
  }
}

// Guards the cost of the search: one call for the radicals, then at most one for each range.
TEST(RadicalIdeographs, LooksUpEachRangeOnceAndExtensionAOnlyWhenNeeded) {
  using Asked = std::vector<std::pair<std::uint16_t, std::size_t>>;
  struct Case {
    const char* name;
    std::map<std::uint16_t, std::uint16_t> glyphs;
    std::vector<char32_t> radicals;
    Asked asked;
  };
  // The counts are the inclusive sizes of the ranges: 0x9FFF - 0x4E00 + 1 = 20992 and 0x4DBF -
  // 0x3400 + 1 = 6592. A change to the searched ranges must be matched here.
  const Asked both = {{0x2F00, 2}, {0x4E00, 20992}, {0x3400, 6592}};
  // In the second case glyph 7 has no ideograph in the first range, so Extension A is asked as
  // well. In the third both radicals get glyph 0, nothing is left to match, and no range is asked
  // at all.
  const std::vector<Case> cases = {
      {"every glyph matched in the first range",
       {{0x2F00, 3}, {0x2F08, 7}, {0x4E00, 3}, {0x4EBA, 7}, {0x3400, 3}},
       {0x2F00, 0x2F08},
       {{0x2F00, 2}, {0x4E00, 20992}}},
      {"one glyph left for Extension A",
       {{0x2F00, 3}, {0x2F08, 7}, {0x4E00, 3}},
       {0x2F00, 0x2F08},
       both},
      {"radicals without glyphs", {{0x4E00, 3}}, {0x2F00, 0x2F08}, {{0x2F00, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new table for each case, so asked starts empty.
    GlyphTable font{.glyphs = c.glyphs};
    detail::MatchRadicalGlyphs(font.lookup(), c.radicals);
    EXPECT_EQ(font.asked, c.asked);
  }
}

// The Unicode data file mapping radicals to their unified ideographs, as
// tools/setup installs it (unicode-data).
constexpr const char* kEquivalents = "/usr/share/unicode/EquivalentUnifiedIdeograph.txt";

// Reads lines of the form "2E81 ; 5382", or "first..last ; ideograph" for a run of radicals. A
// file that cannot be opened gives an empty map, which the caller has to check for.
std::map<char32_t, char32_t> readEquivalents(const std::string& path) {
  std::map<char32_t, char32_t> out;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    // The remark is cut off first, so that a semicolon inside it is not taken for the separator.
    // With no '#', find gives npos and the whole line is kept.
    text = text.substr(0, text.find('#'));
    std::size_t semi = text.find(';');
    if (semi == std::string::npos) continue;
    std::string from = text.substr(0, semi);
    std::size_t dots = from.find("..");
    // stoul skips leading spaces and stops at the first character that is not a hexadecimal digit,
    // so "2E81..2E82" reads as 0x2E81 here. It throws when the field holds no number.
    char32_t first = static_cast<char32_t>(std::stoul(from, nullptr, 16));
    char32_t last = dots == std::string::npos
                        ? first
                        : static_cast<char32_t>(std::stoul(from.substr(dots + 2), nullptr, 16));
    char32_t to = static_cast<char32_t>(std::stoul(text.substr(semi + 1), nullptr, 16));
    // The last code point of a run is included.
    for (char32_t r = first; r <= last; r++) out[r] = to;
  }
  return out;
}

enum class Why {
  OwnGlyph,         // no ideograph of the searched ranges shares the radical's glyph
  SharedElsewhere,  // the font gives the radical's glyph to another ideograph
};

// A radical whose ideograph in the font differs from the data file's; 0 is none.
struct Difference {
  char32_t radical;
  char32_t unicode;
  char32_t font;
  Why why;
};

// Where the pinned Noto Sans CJK and the data file of Debian 12 (Unicode
// 15.0) part ways. Most radicals drawn with a glyph of their own are the
// supplement's reduced forms; those whose data-file ideograph lies past
// U+FFFF cannot match, as only the two ranges below it are searched.
// clang-format off
const std::vector<Difference> kNotoDifferences = {
    {0x2E81, 0x5382, 0x0000, Why::OwnGlyph},
    {0x2E84, 0x4E59, 0x0000, Why::OwnGlyph},
    {0x2E86, 0x5182, 0x0000, Why::OwnGlyph},
    {0x2E87, 0x20628, 0x0000, Why::OwnGlyph},
    {0x2E88, 0x5200, 0x0000, Why::OwnGlyph},
    {0x2E8A, 0x535C, 0x0000, Why::OwnGlyph},
    {0x2E8C, 0x5C0F, 0x0000, Why::OwnGlyph},
    {0x2E8D, 0x5C0F, 0x0000, Why::OwnGlyph},
    {0x2E91, 0x21BC2, 0x0000, Why::OwnGlyph},
    {0x2E95, 0x2B739, 0x0000, Why::OwnGlyph},
    {0x2E97, 0x5FC3, 0x0000, Why::OwnGlyph},
    {0x2E9C, 0x65E5, 0x0000, Why::OwnGlyph},
    {0x2E9D, 0x6708, 0x0000, Why::OwnGlyph},
    {0x2EA2, 0x6C3A, 0x0000, Why::OwnGlyph},
    {0x2EA4, 0x722B, 0x0000, Why::OwnGlyph},
    {0x2EA5, 0x722B, 0x0000, Why::OwnGlyph},
    {0x2EA7, 0x725B, 0x0000, Why::OwnGlyph},
    {0x2EA9, 0x738B, 0x0000, Why::OwnGlyph},
    {0x2EAA, 0x24D14, 0x0000, Why::OwnGlyph},
    {0x2EAB, 0x76EE, 0x7F52, Why::SharedElsewhere},
    {0x2EAC, 0x793A, 0x0000, Why::OwnGlyph},
    {0x2EAE, 0x25AD7, 0x0000, Why::OwnGlyph},
    {0x2EB3, 0x34C1, 0x0000, Why::OwnGlyph},
    {0x2EB4, 0x5197, 0x0000, Why::OwnGlyph},
    {0x2EB5, 0x2626B, 0x0000, Why::OwnGlyph},
    {0x2EB6, 0x7F8A, 0x0000, Why::OwnGlyph},
    {0x2EB7, 0x2634C, 0x0000, Why::OwnGlyph},
    {0x2EB8, 0x2634B, 0x0000, Why::OwnGlyph},
    {0x2EBB, 0x807F, 0x0000, Why::OwnGlyph},
    {0x2EBC, 0x8089, 0x0000, Why::OwnGlyph},
    {0x2EBD, 0x26951, 0x0000, Why::OwnGlyph},
    {0x2EBF, 0x8279, 0x0000, Why::OwnGlyph},
    {0x2EC0, 0x8279, 0x0000, Why::OwnGlyph},
    {0x2EC1, 0x864E, 0x0000, Why::OwnGlyph},
    {0x2EC6, 0x89D2, 0x0000, Why::OwnGlyph},
    {0x2EC7, 0x278B2, 0x0000, Why::OwnGlyph},
    {0x2ECA, 0x27FB7, 0x0000, Why::OwnGlyph},
    {0x2ECC, 0x8FB6, 0x0000, Why::OwnGlyph},
    {0x2ECE, 0x8FB6, 0x0000, Why::OwnGlyph},
    {0x2ECF, 0x9091, 0x0000, Why::OwnGlyph},
    {0x2ED4, 0x95E8, 0x0000, Why::OwnGlyph},
    {0x2ED5, 0x28E0F, 0x0000, Why::OwnGlyph},
    {0x2ED7, 0x96E8, 0x0000, Why::OwnGlyph},
    {0x2EDD, 0x98DF, 0x0000, Why::OwnGlyph},
    {0x2EDE, 0x2967F, 0x0000, Why::OwnGlyph},
    {0x2EE1, 0x29810, 0x0000, Why::OwnGlyph},
    {0x2EE3, 0x9AA8, 0x0000, Why::OwnGlyph},
    {0x2EE4, 0x9B3C, 0x0000, Why::OwnGlyph},
    {0x2EF1, 0x9F9C, 0x0000, Why::OwnGlyph},
    {0x2F2C, 0x5C6E, 0x0000, Why::OwnGlyph},
    {0x2F3E, 0x6236, 0x6238, Why::SharedElsewhere},
};
// clang-format on

TEST(RadicalIdeographs, NotoSansCJKAgainstTheUnicodeData) {
  std::map<char32_t, char32_t> unicode = readEquivalents(kEquivalents);
  ASSERT_FALSE(unicode.empty()) << kEquivalents
                                << " is missing (tools/setup installs unicode-data)";
  std::vector<char32_t> radicals;
  // U+2E80 to U+2FDF spans the CJK Radicals Supplement and the Kangxi Radicals. Unassigned code
  // points in between do no harm: with no entry on either side they compare equal.
  for (char32_t r = 0x2E80; r <= 0x2FDF; r++) radicals.push_back(r);
  Answer answer = RadicalIdeographs(kNoto, radicals);
  ASSERT_TRUE(answer.has_value());

  using Entry = std::tuple<char32_t, char32_t, char32_t>;
  std::vector<Entry> found;
  int listed = 0;
  int agreed = 0;
  std::ostringstream table;
  for (char32_t r : radicals) {
    auto u = unicode.find(r);
    auto f = answer->find(r);
    // 0 stands for no ideograph, on both sides and in the committed table.
    char32_t want = u == unicode.end() ? 0 : u->second;
    char32_t got = f == answer->end() ? 0 : f->second;
    if (want != 0) listed++;
    // Two zeros also count as equal but do not raise agreed, so that number covers just the
    // radicals the data file maps.
    if (want == got) {
      if (want != 0) agreed++;
      continue;
    }
    // Radicals are visited in ascending order and the vectors are compared element by element, so
    // kNotoDifferences must stay sorted by radical.
    found.emplace_back(r, want, got);
    char line[96];
    // Written as a row of kNotoDifferences, so the output of a failure can be compared with the
    // table or copied into it. U+2EAB, for example, has 0x76EE in the data and 0x7F52 in the font,
    // hence SharedElsewhere.
    std::snprintf(line, sizeof line, "    {0x%04X, 0x%04X, 0x%04X, Why::%s},\n",
                  static_cast<unsigned>(r), static_cast<unsigned>(want), static_cast<unsigned>(got),
                  got == 0 ? "OwnGlyph" : "SharedElsewhere");
    table << line;
  }
  // Printed for information; the comparison below decides the test.
  std::printf("radicals: the font agrees with the Unicode data on %d of the %d it maps\n", agreed,
              listed);

  std::vector<Entry> committed;
  for (const Difference& d : kNotoDifferences) {
    committed.emplace_back(d.radical, d.unicode, d.font);
    // The reason is not part of Entry, so it is checked by itself: OwnGlyph must go with a font
    // value of 0, and SharedElsewhere with any other.
    EXPECT_EQ(d.why == Why::OwnGlyph, d.font == 0)
        << "the reason of U+" << std::hex << unsigned(d.radical);
  }
  EXPECT_EQ(found, committed) << "the differences now:\n" << table.str();
}

}  // namespace
}  // namespace orvo::darwin::backend
