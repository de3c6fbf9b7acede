/*
 * Builds small GSUB, GPOS and kern tables in memory and checks what layoutMayAct and kernMayAct
 * answer for a set of glyphs 10 to 104. The subtable builders lay out one rule each with offsets
 * counted from the subtable's own start, and oneLookupTable puts such a rule behind a fixed
 * script, feature and lookup chain. Glyph ids of 900 and up lie outside the set, so a rule that
 * needs one has to come out as unable to act. Offsets are written by hand, so adding or removing a
 * field means recounting those after it.
 */
#include "orvo/internal/text/coretext/layout_reach.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/internal/text/font_names.h"

namespace orvo::text::coretext {
namespace {

// Big-endian table tableBytes written field by field.
struct tableBytes {
  std::vector<uint8_t> b;
  // Keeps the low 16 bits of v and drops the rest. The returned reference lets calls chain on a
  // temporary, which is why the builders below return by value.
  tableBytes& u16(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Reads exactly four characters, so t must hold at least that many.
  tableBytes& tag(const char* t) {
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(t[i]));
    return *this;
  }
  tableBytes& add(const tableBytes& more) {
    b.insert(b.end(), more.b.begin(), more.b.end());
    return *this;
  }
};

// A GSUB or GPOS table with one script (latn, its default language naming
// feature 0), one feature and one lookup of one subtable.
std::vector<uint8_t> oneLookupTable(const char* feature, uint16_t type,
                                    const tableBytes& subtable) {
  // Each offset is relative to the table holding it: the script list at 10 gives 8, so the script
  // is at 18, and its 4 leads to the language at 22.
  tableBytes t;
  t.u16(1).u16(0).u16(10).u16(30).u16(44);
  t.u16(1).tag("latn").u16(8);         // script list at 10
  t.u16(4).u16(0);                     // script at 18
  // 0xFFFF means no required feature. An index of 0 here would keep the feature in play whatever
  // the settings say, and the switched-off cases would fail.
  t.u16(0).u16(0xFFFF).u16(1).u16(0);  // language at 22
  t.u16(1).tag(feature).u16(8);        // feature list at 30
  t.u16(0).u16(1).u16(0);              // feature at 38
  t.u16(1).u16(4);                     // lookup list at 44
  t.u16(type).u16(0).u16(1).u16(8);    // lookup at 48
  t.add(subtable);                     // subtable at 56
  return t.b;
}

tableBytes coverageOf(uint16_t glyph) { return tableBytes().u16(1).u16(1).u16(glyph); }

// A ligatureOf of first and second.
tableBytes ligatureOf(uint16_t first, uint16_t second) {
  // Coverage sits at 8 and the ligature set at 14, whose offset 4 leads to the ligature at 18. The
  // component count of 2 includes the first glyph, so only second follows. The result glyph 500 is
  // outside the set but is not read by the walk.
  return tableBytes()
      .u16(1)
      .u16(8)
      .u16(1)
      .u16(14)
      .add(coverageOf(first))
      .u16(1)
      .u16(4)
      .u16(500)
      .u16(2)
      .u16(second);
}

// A chainedOf rule: input, then lookahead.
tableBytes chainedOf(uint16_t input, uint16_t lookahead) {
  // Format 3, with one coverage offset per position: no glyphs before, input coverage at 14,
  // lookahead coverage at 20, no actions.
  return tableBytes()
      .u16(3)
      .u16(0)
      .u16(1)
      .u16(14)
      .u16(1)
      .u16(20)
      .u16(0)
      .add(coverageOf(input))
      .add(coverageOf(lookahead));
}

// A pairOf adjustment of first and second (x advance -80).
tableBytes pairOf(uint16_t first, uint16_t second) {
  // Value format 4 has one bit set, so a pair record is 4 bytes: the second glyph and one value.
  return tableBytes()
      .u16(1)
      .u16(12)
      .u16(4)
      .u16(0)
      .u16(1)
      .u16(18)
      .add(coverageOf(first))
      .u16(1)
      .u16(second)
      .u16(0xFFB0);
}

// Glyphs 10 to 104 stand for printable ASCII.
glyphSet asciiGlyphs() {
  glyphSet set;
  for (uint16_t g = 10; g < 105; g++) set.add(g);
  return set;
}

TEST(LayoutReach, ActsOnlyWhereEveryGlyphItReadsIsInTheRun) {
  struct Case {
    const char* name;
    layoutTable which;
    const char* feature;
    uint16_t type;
    tableBytes subtable;
    std::string settings;
    bool acts;
  };
  // The mark case has its base glyph 10 in the set, yet cannot act because the first coverage
  // lists only 900. The last two cases act because the walk gives up on what it does not know.
  const std::vector<Case> cases = {
      {"ligature of two", layoutTable::GSUB, "liga", 4, ligatureOf(20, 21), "", true},
      {"ligature needing a mark", layoutTable::GSUB, "ccmp", 4, ligatureOf(20, 900), "", false},
      {"ligatures switched off", layoutTable::GSUB, "liga", 4, ligatureOf(20, 21), "liga=0", false},
      {"discretionary, off", layoutTable::GSUB, "dlig", 4, ligatureOf(20, 21), "", false},
      {"discretionary, asked for", layoutTable::GSUB, "dlig", 4, ligatureOf(20, 21), "dlig", true},
      {"required features stay", layoutTable::GSUB, "ccmp", 4, ligatureOf(20, 21), "ccmp=0", true},
      {"context met", layoutTable::GSUB, "calt", 6, chainedOf(20, 30), "", true},
      {"lookahead a mark", layoutTable::GSUB, "ccmp", 6, chainedOf(20, 900), "", false},
      {"kerning pair", layoutTable::GPOS, "kern", 2, pairOf(10, 40), "", true},
      {"pair with a mark", layoutTable::GPOS, "kern", 2, pairOf(10, 901), "", false},
      {"kerning switched off", layoutTable::GPOS, "kern", 2, pairOf(10, 40), "kern=0", false},
      {"mark on a base", layoutTable::GPOS, "mark", 4,
       tableBytes()
           .u16(1)
           .u16(12)
           .u16(18)
           .u16(0)
           .u16(0)
           .u16(0)
           .add(coverageOf(900))
           .add(coverageOf(10)),
       "", false},
      {"unknown lookup type", layoutTable::GPOS, "kern", 12, tableBytes().u16(1), "", true},
      {"ligature behind a coverage format not read", layoutTable::GSUB, "liga", 4,
       tableBytes()
           .u16(1)
           .u16(8)
           .u16(1)
           .u16(14)
           .add(tableBytes().u16(3).u16(1).u16(20))
           .u16(1)
           .u16(4)
           .u16(500)
           .u16(2)
           .u16(21),
       "", true},
  };
  const glyphSet set = asciiGlyphs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<feature> settings = features(c.settings);
    EXPECT_EQ(layoutMayAct(oneLookupTable(c.feature, c.type, c.subtable), c.which,
                           featurePlay(settings), set),
              c.acts);
  }
}

// A table cut short anywhere, or one whose lookup points past its end,
// answers "may act" and reads nothing outside it.
TEST(LayoutReach, ShortTablesMayAct) {
  const glyphSet set = asciiGlyphs();
  const featurePlay play({});
  // The last two bytes hold component 900, which the walk must read to answer false, so every
  // shorter prefix makes some read fail.
  const std::vector<uint8_t> whole = oneLookupTable("ccmp", 4, ligatureOf(20, 900));
  ASSERT_FALSE(layoutMayAct(whole, layoutTable::GSUB, play, set));
  // Starts at 1 because an empty table means the font has none, which answers false.
  for (size_t n = 1; n < whole.size(); n++) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n));
    EXPECT_TRUE(layoutMayAct(cut, layoutTable::GSUB, play, set)) << n;
  }
  std::vector<uint8_t> wild = whole;
  // Changes the low byte of the offset from 8 to 240, putting the coverage at 296 in an 80-byte
  // table.
  wild[56 + 3] = 0xF0;  // the coverageOf offset
  EXPECT_TRUE(layoutMayAct(wild, layoutTable::GSUB, play, set));
  EXPECT_FALSE(layoutMayAct({}, layoutTable::GPOS, play, set));
}

TEST(LayoutReach, KernTablePairs) {
  auto kern = [](uint16_t left, uint16_t right, uint16_t value) {
    // The subtable starts at 4 and is 20 bytes long: a 14-byte header and one 6-byte pair.
    return tableBytes()
        .u16(0)
        .u16(1)
        .u16(0)
        .u16(20)
        .u16(1)
        .u16(1)
        .u16(6)
        .u16(0)
        .u16(0)
        .u16(left)
        .u16(right)
        .u16(value)
        .b;
  };
  const glyphSet set = asciiGlyphs();
  EXPECT_TRUE(kernMayAct(kern(10, 40, 0xFFC0), set));
  EXPECT_FALSE(kernMayAct(kern(10, 900, 0xFFC0), set));
  EXPECT_FALSE(kernMayAct(kern(10, 40, 0), set));
  EXPECT_TRUE(kernMayAct(tableBytes().u16(1).u16(0).u16(0).u16(0).b, set));  // Apple's kern
  // The length read falls past the end and gives 0, which is below the 6-byte minimum.
  EXPECT_TRUE(kernMayAct(tableBytes().u16(0).u16(1).u16(0).b, set));         // cut short
  EXPECT_FALSE(kernMayAct({}, set));
}

}  // namespace
}  // namespace orvo::text::coretext
