#pragma once

// The application's colours: five themes, each with a light and a dark
// palette. Every page takes its colours from the palette of the frame,
// which follows the toolkit theme's Dark flag; usePalette, called first in
// each window's view, also writes the palette into the toolkit theme so
// that the toolkit's own widgets match.
//
//   palette p = usePalette(ctx);  // first thing in a window's view
//   e.Background(p.card2);
//
// Thread contract: the theme list is built once, on first use, and is
// read-only afterwards (any thread). The current theme index is one
// process-wide value, changed on the UI thread only; colors and usePalette
// are UI-thread calls inside a frame.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "orvo/ui/style/color.h"

namespace orvo::ui {
class Context;
}

namespace kuvo::mac {

using orvo::ui::Color;

struct palette {
  bool dark = false;
  Color ground;
  Color nav;
  Color card;
  Color card2;
  Color ink;
  Color inkStrong;
  Color ink2;
  Color ink3;
  Color line;
  Color buttonLine;
  Color accent;
  Color accentSoft;
  Color accentLine;
  Color onAccent;
  Color sand;
  Color online;
  Color amber;
  Color danger;
  Color hover;
  Color pressed;
  Color accentHover;
  Color accentPressed;
  Color focus;
  Color scrollbar;

  bool operator==(const palette&) const = default;
};

struct themeEntry {
  std::string_view id;
  std::string (*name)();  // the display name in the current language
  palette light;
  palette dark;
};

inline constexpr size_t kThemeCount = 5;

// The five themes in their fixed order: warm, indigo, mist, slate, mono.
const std::array<themeEntry, kThemeCount>& themes();

// The seventeen hex colours a derived palette is made from.
struct neutralColors {
  std::string_view ground, nav, card, card2, ink, strongInk, ink2, ink3, lineBase, accent,
      accentHover, onAccent, online, amber, danger, hover, pressed;
};
// A palette whose translucent colours and shared roles are derived from the
// given ones; a dark palette ignores strongInk and uses ink. A colour that
// does not parse stops the program with the toolkit's message.
palette neutral(bool dark, const neutralColors& c);

// The colour taken at percent of its opacity: alpha becomes the whole number
// nearest to alpha x percent / 100, a half going up.
Color at(Color c, int percent);

// The index of the theme with identifier id; 0 for any other word.
int themeIndex(std::string_view id);
// The current theme's index, 0 (warm) at start.
int currentTheme();
// Selects the theme at index; one outside the list stops the program.
void setCurrentTheme(int index);

// The current theme's dark or light palette, as the toolkit theme of the
// frame says: an entry of the fixed table of themes, so that reading one
// colour copies nothing. Allocates nothing.
const palette& colors(const orvo::ui::Context& ctx);
// Installs the palette into the window's toolkit theme (see palette.cpp for
// which fields) and returns it.
palette usePalette(const orvo::ui::Context& ctx);

}  // namespace kuvo::mac
