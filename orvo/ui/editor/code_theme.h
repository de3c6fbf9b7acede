#pragma once

// How highlighted code looks: view colours (background, line numbers,
// selection, matches, guides, diagnostics, changed lines) and one style per
// token kind. DefaultTheme derives the view colours from the toolkit theme and
// takes the token colours from a fixed dark or light set. A Theme is a plain
// value: once made it is only read, from any thread.

#include <array>

#include "orvo/ui/editor/token.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {
struct Theme;
}

namespace orvo::editor {

struct TokenStyle {
  ui::Color Color;  // alpha 0: the kind has no colour of its own
  bool Italic = false;
  bool Bold = false;

  bool operator==(const TokenStyle&) const = default;
};

struct Theme {
  ui::Color Background;
  ui::Color Text;
  ui::Color LineNumber;
  ui::Color ActiveLineNumber;
  ui::Color ActiveLine;
  ui::Color Selection;
  ui::Color InactiveSelection;
  ui::Color Cursor;
  ui::Color MatchingBracket;
  ui::Color Match;
  ui::Color CurrentMatch;
  ui::Color Occurrence;
  ui::Color IndentGuide;
  ui::Color ActiveIndentGuide;
  ui::Color WrapGuide;
  ui::Color Whitespace;
  ui::Color Error;
  ui::Color Warning;
  ui::Color Info;
  ui::Color Hint;
  ui::Color Added;
  ui::Color Deleted;
  ui::Color Modified;
  std::array<TokenStyle, kTokenKinds> Tokens;

  // The kind's own colour, else Text; a kind outside the 25 known ones is
  // drawn as Text.
  ui::Color TokenColor(TokenKind kind) const;
  // 1 Warning, 2 Info, 3 Hint, anything else Error.
  ui::Color SeverityColor(int severity) const;

  bool operator==(const Theme&) const = default;
};

// A new code theme for the toolkit theme; equal toolkit themes give equal
// code themes.
Theme DefaultTheme(const ui::Theme& t);

}  // namespace orvo::editor
