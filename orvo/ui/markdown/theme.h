#pragma once

// The markdown view's own theme: fonts, sizes, colours and spacings of every
// element it draws. DefaultTheme derives one from the window's toolkit theme
// (so markdown follows light and dark mode and the window's font); a caller
// may pass a partial theme, whose zero fields resolve takes from the default.
// Sizes marked em are multiples of FontSize. Distinct from the toolkit's
// ui::Theme and the code colours' editor::Theme.
//
// A Theme is a plain value; the code colours it points at are shared and
// never changed once made. Main (UI) thread in the view; the functions here
// are pure.

#include <array>
#include <memory>
#include <string>

#include "orvo/ui/editor/code_theme.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {
struct Theme;
}

namespace orvo::markdown {

struct HeadingStyle {
  float Size = 0;  // em
  int Weight = 0;
  ui::Color Color;
  float Top = 0;     // em: least space above
  float Bottom = 0;  // em: space below
  bool Rule = false;

  bool operator==(const HeadingStyle&) const = default;
};

struct Theme {
  float FontSize = 0;
  std::string Font;
  std::string CodeFont;
  float LineHeight = 0;
  float CodeLineHeight = 0;
  ui::Color Text;
  ui::Color Muted;
  ui::Color Link;
  ui::Color Strong;
  int StrongWeight = 0;
  int LinkWeight = 0;  // least weight of link text; 0 none
  ui::Color Code;
  ui::Color CodeBackground;
  float CodeSize = 0;      // times FontSize
  float BlockSpacing = 0;  // em
  float ItemSpacing = 0;   // em
  std::array<HeadingStyle, 6> Headings;
  float ListIndent = 0;  // em
  ui::Color QuoteBar;
  ui::Color QuoteText;
  float QuoteBarWidth = 0;  // points
  ui::Color Rule;
  ui::Color CodeBlockBackground;
  ui::Color CodeBlockBorder;
  float CodeBlockRadius = 0;   // points
  float CodeBlockPadding = 0;  // em
  // Shared and never changed; compared by identity.
  std::shared_ptr<const editor::Theme> CodeColors;
  ui::Color TableBorder;
  ui::Color TableHeader;
  ui::Color TableStripe;                    // zero: no stripes
  std::array<float, 2> TableCellPadding{};  // em: horizontal, vertical
  float TableMaxColumn = 0;                 // em
  ui::Color Mark;
  ui::Color Checkbox;

  bool operator==(const Theme&) const = default;
};

Theme DefaultTheme(const ui::Theme& t);

// The partial theme p (none: a copy of d) with its zero fields filled from
// d, except Strong and Code (from the result's Text), QuoteText (from its
// Muted) and heading colours (Text, or Muted for level 6); LinkWeight,
// TableStripe and heading rules are taken from p as they are.
Theme resolve(const Theme* p, const Theme& d);

}  // namespace orvo::markdown
