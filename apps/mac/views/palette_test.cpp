/*
 * Checks the five theme palettes against a table of expected colours, then the alpha rounding, the
 * lookup of identifiers, the catalog names and the stop on a bad index. The table holds member
 * pointers, so one loop can compare its rows with both palettes of each theme. The last two tests
 * need a real frame, because colors and usePalette take a toolkit context: the body goes into
 * build, runFrame executes it, and captured locals carry the results out to the checks. The
 * current theme is one value for the whole process, so the fixture sets it back to 0 after each
 * test.
 */
#include "apps/mac/views/palette.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/style/theme.h"

namespace kuvo::mac {
namespace {

using orvo::ui::Hex;

// The colour table as the design gives it: "#RRGGBB" alone is opaque,
// "#RRGGBB/N" has alpha N. Columns: warm, indigo, mist, slate, mono, each
// light then dark.
struct row {
  // A member pointer, so that p.*(r.field) reads the same colour from whichever palette is being
  // checked.
  Color palette::*field;
  // Printed when a comparison fails; the lookup does not use it.
  const char* name;
  // Ten texts a row, found at theme * 2, plus 1 for dark: slate dark is 3 * 2 + 1 = 7. The index
  // is not bounds-checked, so a row must have all ten.
  std::vector<const char*> cells;
};

// Built on the first call and shared afterwards. The alphas are finished numbers, so a palette's
// rounding is checked along with its colours: 102 is what at() gives for 40 % of an opaque colour,
// 140 for 55 %. A colour added to palette is not compared until it has a row here.
const std::vector<row>& table() {
  static const std::vector<row> rows = {
      {&palette::ground,
       "ground",
       {"#FAF6F0", "#1A1512", "#F5F6F8", "#14161A", "#F6F6F7", "#1C1D20", "#F3F5F8", "#191E25",
        "#F6F6F6", "#1E1E20"}},
      {&palette::nav,
       "nav",
       {"#F3EDE5", "#16120F", "#EDEFF2", "#111316", "#EEEEF0", "#18191B", "#EBEEF2", "#161A20",
        "#EEEEEE", "#1A1A1C"}},
      {&palette::card,
       "card",
       {"#FFFDF9", "#231D19", "#FFFFFF", "#181B20", "#FFFFFF", "#232428", "#FFFFFF", "#1F252D",
        "#FFFFFF", "#252527"}},
      {&palette::card2,
       "card2",
       {"#F3ECE3", "#2C2520", "#ECEEF2", "#22262D", "#EDEDEF", "#2B2D31", "#E8ECF1", "#272E38",
        "#EDEDED", "#2D2D30"}},
      {&palette::ink,
       "ink",
       {"#2B2420", "#C4BAAF", "#1E2228", "#C9CED6", "#1E1F22", "#D4D6DA", "#1B222B", "#CDD4DE",
        "#1F1F21", "#D6D6D8"}},
      {&palette::inkStrong,
       "inkStrong",
       {"#1F1A17", "#B5AB9F", "#15181D", "#C9CED6", "#141517", "#D4D6DA", "#12171D", "#CDD4DE",
        "#141415", "#D6D6D8"}},
      {&palette::ink2,
       "ink2",
       {"#76695E", "#978A7D", "#4F5764", "#A7AEB8", "#52555B", "#ACAFB5", "#4C5766", "#A3ADBA",
        "#535357", "#ADADB1"}},
      {&palette::ink3,
       "ink3",
       {"#8A7C70", "#85776B", "#636B78", "#868D97", "#66696F", "#93969D", "#606B7A", "#8D98A6",
        "#67676C", "#95959A"}},
      {&palette::line,
       "line",
       {"#6E5032/33", "#FFEBD7/23", "#1E2838/26", "#BECDE1/23", "#000000/26", "#FFFFFF/23",
        "#1E2A3A/26", "#BED2EB/23", "#000000/26", "#FFFFFF/23"}},
      {&palette::buttonLine,
       "buttonLine",
       {"#462D19/51", "#FFEBD7/46", "#1E2838/46", "#BECDE1/46", "#000000/46", "#FFFFFF/46",
        "#1E2A3A/46", "#BED2EB/46", "#000000/46", "#FFFFFF/46"}},
      {&palette::accent,
       "accent",
       {"#BA4A2A", "#B07462", "#4A5AA8", "#93A3DC", "#376896", "#6A9BCC", "#2A6A7B", "#7DB4C4",
        "#2A2A2D", "#D9DBDF"}},
      {&palette::accentSoft,
       "accentSoft",
       {"#BA4A2A/20", "#B07462/31", "#4A5AA8/31", "#93A3DC/31", "#376896/31", "#6A9BCC/31",
        "#2A6A7B/31", "#7DB4C4/31", "#2A2A2D/31", "#D9DBDF/31"}},
      {&palette::accentLine,
       "accentLine",
       {"#BA4A2A/89", "#B07462/102", "#4A5AA8/102", "#93A3DC/102", "#376896/102", "#6A9BCC/102",
        "#2A6A7B/102", "#7DB4C4/102", "#2A2A2D/102", "#D9DBDF/102"}},
      {&palette::onAccent,
       "onAccent",
       {"#FFFAF4", "#1A1512", "#FFFFFF", "#14161A", "#FFFFFF", "#16171A", "#FFFFFF", "#191E25",
        "#FFFFFF", "#1E1E20"}},
      {&palette::sand,
       "sand",
       {"#F1E7DC", "#2E2621", "#ECEEF2", "#22262D", "#EDEDEF", "#2B2D31", "#E8ECF1", "#272E38",
        "#EDEDED", "#2D2D30"}},
      {&palette::online,
       "online",
       {"#5F8A6A", "#8FB79A", "#4A5AA8", "#93A3DC", "#376896", "#6A9BCC", "#2A6A7B", "#7DB4C4",
        "#4F6A8C", "#8FA8C8"}},
      {&palette::amber,
       "amber",
       {"#B07A2E", "#E0A85A", "#8C6418", "#D4B27A", "#8A6416", "#D2AE6E", "#8A6416", "#D2AE6E",
        "#8A6416", "#D2AE6E"}},
      {&palette::danger,
       "danger",
       {"#B84A35", "#D9826E", "#A93D4C", "#D98E9C", "#A8433F", "#D98A8A", "#A93D4C", "#D98E9C",
        "#A8433F", "#D98A8A"}},
      {&palette::hover,
       "hover",
       {"#EDE4D9", "#342C26", "#E4E7EC", "#282C34", "#E6E6E9", "#323439", "#E1E6EC", "#2D3540",
        "#E6E6E6", "#333336"}},
      {&palette::pressed,
       "pressed",
       {"#E6DCD0", "#3B322B", "#DCE0E6", "#2E333C", "#DEDEE2", "#383A3F", "#D9DFE6", "#333B47",
        "#DEDEDE", "#39393C"}},
      {&palette::accentHover,
       "accentHover",
       {"#A64225", "#BB806F", "#3F4E96", "#A5B3E4", "#2F5B84", "#7DAAD6", "#225A69", "#90C2D0",
        "#3A3A3E", "#E6E8EB"}},
      {&palette::accentPressed,
       "accentPressed",
       {"#933A21", "#C58D7C", "#3F4E96", "#A5B3E4", "#2F5B84", "#7DAAD6", "#225A69", "#90C2D0",
        "#3A3A3E", "#E6E8EB"}},
      {&palette::focus,
       "focus",
       {"#BA4A2A/115", "#B07462/140", "#4A5AA8/140", "#93A3DC/140", "#376896/140", "#6A9BCC/140",
        "#2A6A7B/140", "#7DB4C4/140", "#2A2A2D/140", "#D9DBDF/140"}},
      {&palette::scrollbar,
       "scrollbar",
       {"#76695E/89", "#978A7D/89", "#4F5764/89", "#A7AEB8/89", "#52555B/89", "#ACAFB5/89",
        "#4C5766/89", "#A3ADBA/89", "#535357/89", "#ADADB1/89"}},
  };
  return rows;
}

// Splits the text at the slash: "#6E5032/33" becomes Hex("#6E5032") with its alpha set to 33.
// Without a slash, find returns npos, substr takes the whole text and the alpha stays as Hex made
// it. The number after the slash is decimal, unlike the digits before it, and must lie in 0 to 255
// because the cast would wrap a larger one.
Color cell(const std::string& text) {
  size_t slash = text.find('/');
  Color c = Hex(text.substr(0, slash));
  if (slash != std::string::npos) c.A = static_cast<uint8_t>(std::stoi(text.substr(slash + 1)));
  return c;
}

// The dark flag is checked apart from the colours, since a row can point only to a Color member.
TEST(Palette, EveryPaletteEqualsTheTableCellByCell) {
  const auto& list = themes();
  for (size_t t = 0; t < kThemeCount; t++) {
    for (bool dark : {false, true}) {
      const palette& p = dark ? list[t].dark : list[t].light;
      EXPECT_EQ(p.dark, dark);
      for (const row& r : table()) {
        // For mist t is 2, so its light palette reads cell 4 and its dark one cell 5.
        Color want = cell(r.cells[t * 2 + (dark ? 1 : 0)]);
        EXPECT_EQ(p.*(r.field), want) << list[t].id << (dark ? " dark " : " light ") << r.name;
      }
    }
  }
}

// The cases start from an opaque colour, alpha 255. 10 % is exactly 25.5 and must give 26, which
// pins the half going up; 35 % is 89.25 and goes down to 89.
TEST(Palette, PercentagesRoundHalfUpAndScaleTranslucentAlpha) {
  struct {
    int percent;
    uint8_t alpha;
  } cases[] = {{10, 26},  {9, 23},  {18, 46}, {12, 31},  {40, 102},
               {55, 140}, {35, 89}, {0, 0},   {100, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(at(Hex("#123456"), c.percent).A, c.alpha) << c.percent;
  }
  // A translucent colour scales its own alpha: 50 % of 51 is 25.5, so 26.
  EXPECT_EQ(at(Hex("#12345633"), 50).A, 26);
}

// The comparison is exact: case counts and a trailing newline is not trimmed, so "Slate" and
// "slate\n" both give 0. The result alone does not tell "warm" from an unknown word.
TEST(Palette, ThemeIndexKnowsTheFiveIdentifiersAndNothingElse) {
  std::pair<const char*, int> cases[] = {{"warm", 0}, {"indigo", 1}, {"mist", 2}, {"slate", 3},
                                         {"mono", 4}, {"Slate", 0},  {"", 0},     {"slate\n", 0}};
  for (const auto& [word, index] : cases) EXPECT_EQ(themeIndex(word), index) << word;
}

// The name is a function that answers in the language in force when it is called, so the English
// locale must be set before the loop and last through it.
TEST(Palette, ThemesHaveTheirCatalogNames) {
  locales::ScopedLocale english("en");
  std::vector<std::string> names;
  for (const themeEntry& t : themes()) names.push_back(t.name());
  EXPECT_EQ(names, (std::vector<std::string>{"Warm", "Indigo", "Mist", "Slate", "Mono"}));
}

// 5 is the first index past the end, as the valid ones run from 0 to 4. The call runs in a child
// process, so its end leaves the test program alive, and the message is matched against the
// child's error output.
TEST(PaletteDeathTest, AnIndexOutsideTheListStops) {
  EXPECT_DEATH(setCurrentTheme(5), "kuvo: theme index 5 is outside the theme list");
}

class PaletteFrame : public orvo::ui::frametest::frameFixture {
 protected:
  // A theme chosen in one test would otherwise still be selected in the next, and the usePalette
  // test expects the first theme.
  void TearDown() override { setCurrentTheme(0); }
};

// Both inputs are moved away from warm and light, so a result that ignored either the index or the
// flag would show.
TEST_F(PaletteFrame, ColorsFollowTheFramesDarkFlagAndTheCurrentTheme) {
  setCurrentTheme(themeIndex("mono"));
  // Set before runFrame, because colors reads the flag from the theme of the frame being built.
  host.dark = true;
  palette seen;
  build = [&](orvo::ui::context& c) { seen = colors(orvo::ui::makeContext(&c)); };
  rt->runFrame();
  EXPECT_TRUE(seen.dark);
  EXPECT_EQ(seen.accent, Hex("#D9DBDF"));
  // A dark derived palette uses ink for its strong ink. In mono's light palette the two differ,
  // #1F1F21 against #141415.
  EXPECT_EQ(seen.inkStrong, seen.ink);
  EXPECT_EQ(seen.ink, Hex("#D6D6D8"));
}

// Copies the toolkit theme just before and just after the call within one frame, so that a
// difference between the copies comes from usePalette.
TEST_F(PaletteFrame, UsePaletteWritesItsFieldsAndLeavesTheRest) {
  orvo::ui::Theme before, after;
  palette used;
  build = [&](orvo::ui::context& c) {
    orvo::ui::Context ctx = orvo::ui::makeContext(&c);
    before = ctx.Theme();
    used = usePalette(ctx);
    after = ctx.Theme();
  };
  rt->runFrame();
  // No theme is chosen in this test, so index 0 applies, and the frame is a light one.
  EXPECT_EQ(used, themes()[0].light);
  // Pairs toolkit fields with the palette colours they must receive. The names often differ:
  // Surface takes card2, Success takes online, and Selection takes the translucent accentSoft.
  struct {
    const char* name;
    Color orvo::ui::Theme::*field;
    Color want;
  } written[] = {
      {"Background", &orvo::ui::Theme::Background, used.ground},
      {"Surface", &orvo::ui::Theme::Surface, used.card2},
      {"SurfaceHover", &orvo::ui::Theme::SurfaceHover, used.hover},
      {"SurfacePressed", &orvo::ui::Theme::SurfacePressed, used.pressed},
      {"Border", &orvo::ui::Theme::Border, used.line},
      {"Text", &orvo::ui::Theme::Text, used.ink},
      {"TextMuted", &orvo::ui::Theme::TextMuted, used.ink2},
      {"Accent", &orvo::ui::Theme::Accent, used.accent},
      {"AccentHover", &orvo::ui::Theme::AccentHover, used.accentHover},
      {"AccentPressed", &orvo::ui::Theme::AccentPressed, used.accentPressed},
      {"AccentText", &orvo::ui::Theme::AccentText, used.onAccent},
      {"Danger", &orvo::ui::Theme::Danger, used.danger},
      {"Warning", &orvo::ui::Theme::Warning, used.amber},
      {"Success", &orvo::ui::Theme::Success, used.online},
      {"Selection", &orvo::ui::Theme::Selection, used.accentSoft},
      {"Focus", &orvo::ui::Theme::Focus, used.focus},
      {"Scrollbar", &orvo::ui::Theme::Scrollbar, used.scrollbar},
  };
  for (const auto& w : written) EXPECT_EQ(after.*(w.field), w.want) << w.name;
  EXPECT_EQ(after.Radius, 10);
  EXPECT_EQ(after.Spacing, 4);
  EXPECT_EQ(after.FontSize, 13);
  // Everything else is the toolkit's own.
  orvo::ui::Theme rest = after;
  // Puts the old values back into the fields checked above; what remains must equal the theme from
  // before the call. If usePalette starts to write another field, that field needs an entry in
  // written or its own check and reset, or the final comparison fails.
  for (const auto& w : written) rest.*(w.field) = before.*(w.field);
  rest.Radius = before.Radius;
  rest.Spacing = before.Spacing;
  rest.FontSize = before.FontSize;
  EXPECT_EQ(rest, before);
  // Surface must not be given card by mistake: in warm light card2 is #F3ECE3 and card is #FFFDF9.
  EXPECT_NE(after.Surface, used.card);
}

}  // namespace
}  // namespace kuvo::mac
