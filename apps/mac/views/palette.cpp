/*
 * Keeps the colour themes, each with a light and a dark palette, and gives views the one that fits
 * the current theme and their context's mode. The warm theme is written out, while the others are
 * derived by neutral from a short row of hex colours. The list is built once at first use and does
 * not change; only the index of the current theme does, in one atomic shared by the process.
 * colors reads that index to choose a palette, and usePalette also copies the palette into the
 * toolkit's theme for the context.
 */
#include "apps/mac/views/palette.h"

#include <fmt/format.h>

#include <atomic>

#include "apps/mac/locales/messages.h"
#include "base/error.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/style/theme.h"

namespace kuvo::mac {
namespace {

using orvo::ui::Hex;

// A local static is ready at the first call, even one made while other globals are still being set
// up. It starts at 0, the warm theme.
std::atomic<int>& themeSlot() {
  static std::atomic<int> index = 0;
  return index;
}

// The warm theme predates the derived ones and keeps its own percentages in
// light mode, so both of its palettes are written out.
palette warmLight() {
  palette p;
  p.dark = false;
  p.ground = Hex("#FAF6F0");
  p.nav = Hex("#F3EDE5");
  p.card = Hex("#FFFDF9");
  p.card2 = Hex("#F3ECE3");
  p.ink = Hex("#2B2420");
  p.inkStrong = Hex("#1F1A17");
  p.ink2 = Hex("#76695E");
  p.ink3 = Hex("#8A7C70");
  p.line = at(Hex("#6E5032"), 13);
  p.buttonLine = at(Hex("#462D19"), 20);
  p.accent = Hex("#BA4A2A");
  // Soft, line and focus colours are the accent at a lower opacity, so the accent has to be
  // assigned before them. The scrollbar depends on ink2 in the same way.
  p.accentSoft = at(p.accent, 8);
  p.accentLine = at(p.accent, 35);
  p.onAccent = Hex("#FFFAF4");
  p.sand = Hex("#F1E7DC");
  p.online = Hex("#5F8A6A");
  p.amber = Hex("#B07A2E");
  p.danger = Hex("#B84A35");
  p.hover = Hex("#EDE4D9");
  p.pressed = Hex("#E6DCD0");
  p.accentHover = Hex("#A64225");
  p.accentPressed = Hex("#933A21");
  p.focus = at(p.accent, 45);
  p.scrollbar = at(p.ink2, 35);
  return p;
}

palette warmDark() {
  palette p;
  p.dark = true;
  p.ground = Hex("#1A1512");
  p.nav = Hex("#16120F");
  p.card = Hex("#231D19");
  p.card2 = Hex("#2C2520");
  p.ink = Hex("#C4BAAF");
  p.inkStrong = Hex("#B5AB9F");
  p.ink2 = Hex("#978A7D");
  p.ink3 = Hex("#85776B");
  p.line = at(Hex("#FFEBD7"), 9);
  p.buttonLine = at(Hex("#FFEBD7"), 18);
  p.accent = Hex("#B07462");
  p.accentSoft = at(p.accent, 12);
  p.accentLine = at(p.accent, 40);
  p.onAccent = Hex("#1A1512");
  p.sand = Hex("#2E2621");
  p.online = Hex("#8FB79A");
  p.amber = Hex("#E0A85A");
  p.danger = Hex("#D9826E");
  p.hover = Hex("#342C26");
  p.pressed = Hex("#3B322B");
  p.accentHover = Hex("#BB806F");
  p.accentPressed = Hex("#C58D7C");
  p.focus = at(p.accent, 55);
  p.scrollbar = at(p.ink2, 35);
  return p;
}

// The strong ink of a dark palette is not used: dark palettes emphasise
// with plain ink.
Color strongInk(bool dark, Color ink, Color strong) { return dark ? ink : strong; }

// An entry's place is its theme index, so reordering changes what a given index selects, and the
// first entry is also the fallback of themeIndex. Names are kept as functions, not finished texts,
// so building the list once does not fix their language. The hex strings are matched to fields by
// position, and a swapped pair would still compile.
std::array<themeEntry, kThemeCount> buildThemes() {
  return {{
      {"warm", &locales::ThemeWarm, warmLight(), warmDark()},
      {"indigo", &locales::ThemeIndigo,
       neutral(false, {"#F5F6F8", "#EDEFF2", "#FFFFFF", "#ECEEF2", "#1E2228", "#15181D", "#4F5764",
                       "#636B78", "#1E2838", "#4A5AA8", "#3F4E96", "#FFFFFF", "#4A5AA8", "#8C6418",
                       "#A93D4C", "#E4E7EC", "#DCE0E6"}),
       neutral(true, {"#14161A", "#111316", "#181B20", "#22262D", "#C9CED6", "#C9CED6", "#A7AEB8",
                      "#868D97", "#BECDE1", "#93A3DC", "#A5B3E4", "#14161A", "#93A3DC", "#D4B27A",
                      "#D98E9C", "#282C34", "#2E333C"})},
      {"mist", &locales::ThemeMist,
       neutral(false, {"#F6F6F7", "#EEEEF0", "#FFFFFF", "#EDEDEF", "#1E1F22", "#141517", "#52555B",
                       "#66696F", "#000000", "#376896", "#2F5B84", "#FFFFFF", "#376896", "#8A6416",
                       "#A8433F", "#E6E6E9", "#DEDEE2"}),
       neutral(true, {"#1C1D20", "#18191B", "#232428", "#2B2D31", "#D4D6DA", "#D4D6DA", "#ACAFB5",
                      "#93969D", "#FFFFFF", "#6A9BCC", "#7DAAD6", "#16171A", "#6A9BCC", "#D2AE6E",
                      "#D98A8A", "#323439", "#383A3F"})},
      {"slate", &locales::ThemeSlate,
       neutral(false, {"#F3F5F8", "#EBEEF2", "#FFFFFF", "#E8ECF1", "#1B222B", "#12171D", "#4C5766",
                       "#606B7A", "#1E2A3A", "#2A6A7B", "#225A69", "#FFFFFF", "#2A6A7B", "#8A6416",
                       "#A93D4C", "#E1E6EC", "#D9DFE6"}),
       neutral(true, {"#191E25", "#161A20", "#1F252D", "#272E38", "#CDD4DE", "#CDD4DE", "#A3ADBA",
                      "#8D98A6", "#BED2EB", "#7DB4C4", "#90C2D0", "#191E25", "#7DB4C4", "#D2AE6E",
                      "#D98E9C", "#2D3540", "#333B47"})},
      {"mono", &locales::ThemeMono,
       neutral(false, {"#F6F6F6", "#EEEEEE", "#FFFFFF", "#EDEDED", "#1F1F21", "#141415", "#535357",
                       "#67676C", "#000000", "#2A2A2D", "#3A3A3E", "#FFFFFF", "#4F6A8C", "#8A6416",
                       "#A8433F", "#E6E6E6", "#DEDEDE"}),
       neutral(true, {"#1E1E20", "#1A1A1C", "#252527", "#2D2D30", "#D6D6D8", "#D6D6D8", "#ADADB1",
                      "#95959A", "#FFFFFF", "#D9DBDF", "#E6E8EB", "#1E1E20", "#8FA8C8", "#D2AE6E",
                      "#D98A8A", "#333336", "#39393C"})},
  }};
}

}  // namespace

// Scales the alpha the colour already has, rounding to the nearest step: for an opaque colour, 18
// percent gives (255 * 18 + 50) / 100 = 46. On a translucent colour the two opacities multiply.
// The percentage must lie between 0 and 100, since a larger result would be cut to its low eight
// bits.
Color at(Color c, int percent) {
  c.A = static_cast<uint8_t>((c.A * percent + 50) / 100);
  return c;
}

palette neutral(bool dark, const neutralColors& c) {
  palette p;
  p.dark = dark;
  p.ground = Hex(c.ground);
  p.nav = Hex(c.nav);
  p.card = Hex(c.card);
  p.card2 = Hex(c.card2);
  p.ink = Hex(c.ink);
  // Reads p.ink, which therefore has to be set first.
  p.inkStrong = strongInk(dark, p.ink, Hex(c.strongInk));
  p.ink2 = Hex(c.ink2);
  p.ink3 = Hex(c.ink3);
  // Both lines share one base colour and differ only in opacity. Dark mode takes one percent less
  // for the thinner of the two.
  Color lineBase = Hex(c.lineBase);
  p.line = at(lineBase, dark ? 9 : 10);
  p.buttonLine = at(lineBase, 18);
  p.accent = Hex(c.accent);
  p.accentSoft = at(p.accent, 12);
  p.accentLine = at(p.accent, 40);
  p.onAccent = Hex(c.onAccent);
  // Derived themes have no sand or pressed accent of their own. They reuse card2 and the hover
  // accent, so a pressed accent control looks the same as a hovered one.
  p.sand = p.card2;
  p.online = Hex(c.online);
  p.amber = Hex(c.amber);
  p.danger = Hex(c.danger);
  p.hover = Hex(c.hover);
  p.pressed = Hex(c.pressed);
  p.accentHover = Hex(c.accentHover);
  p.accentPressed = p.accentHover;
  p.focus = at(p.accent, 55);
  p.scrollbar = at(p.ink2, 35);
  return p;
}

// The list is never rebuilt, so references into it, such as those colors returns, stay valid after
// a change of theme.
const std::array<themeEntry, kThemeCount>& themes() {
  static const std::array<themeEntry, kThemeCount> list = buildThemes();
  return list;
}

// An unknown id gives 0, which a caller cannot tell from a match on "warm".
int themeIndex(std::string_view id) {
  const auto& list = themes();
  for (size_t i = 0; i < list.size(); i++) {
    if (list[i].id == id) return static_cast<int>(i);
  }
  return 0;
}

// Relaxed order is enough, because the index carries no other data with it: the themes it selects
// are fixed and guarded by their own static.
int currentTheme() { return themeSlot().load(std::memory_order_relaxed); }

void setCurrentTheme(int index) {
  // Checked before the store, because colors uses the index without checking it again.
  if (index < 0 || index >= static_cast<int>(kThemeCount)) {
    base::Fatal(fmt::format("kuvo: theme index {} is outside the theme list", index));
  }
  themeSlot().store(index, std::memory_order_relaxed);
}

const palette& colors(const orvo::ui::Context& ctx) {
  const themeEntry& theme = themes()[static_cast<size_t>(currentTheme())];
  return ctx.Dark() ? theme.dark : theme.light;
}

palette usePalette(const orvo::ui::Context& ctx) {
  const palette& p = colors(ctx);
  // Starts from the context's own theme, so settings not assigned below keep their values.
  orvo::ui::Theme t = ctx.Theme();
  t.Background = p.ground;
  // Surfaces take card2, not card. A view that wants the card colour reads it from the returned
  // palette.
  t.Surface = p.card2;
  t.SurfaceHover = p.hover;
  t.SurfacePressed = p.pressed;
  t.Border = p.line;
  t.Text = p.ink;
  t.TextMuted = p.ink2;
  t.Accent = p.accent;
  t.AccentHover = p.accentHover;
  t.AccentPressed = p.accentPressed;
  t.AccentText = p.onAccent;
  t.Danger = p.danger;
  t.Warning = p.amber;
  t.Success = p.online;
  t.Selection = p.accentSoft;
  t.Focus = p.focus;
  t.Scrollbar = p.scrollbar;
  // Radius, spacing and font size are the same for every palette, so a change of theme alters
  // colours but not the layout.
  t.Radius = 10;
  t.Spacing = 4;
  t.FontSize = 13;
  ctx.SetTheme(&t);
  // Returned as a copy, so a caller keeps one consistent set of colours even if the current theme
  // changes meanwhile.
  return p;
}

}  // namespace kuvo::mac
