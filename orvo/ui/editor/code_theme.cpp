/*
 * Builds the colours of the code editor from a toolkit theme and answers which one a token or a
 * severity gets. DefaultTheme copies or fades toolkit colours for part of the view, picks fixed
 * dark or light values for the rest, and fills the token styles from a constant table. A kind
 * without a colour is stored with alpha 0 and resolved to Text only when TokenColor is asked.
 */
#include "orvo/ui/editor/code_theme.h"

#include "orvo/ui/style/theme.h"

namespace orvo::editor {
namespace {

// One row of the token colour table: dark, light (empty: none) and style.
struct tokenRow {
  const char* dark;
  const char* light;
  bool italic;
  bool bold;
};

// Indexed by the numeric value of TokenKind, so rows must stay in the order of the enum. A row
// left out at the end would still compile, but with null strings, which hexOrNone can't read.
constexpr std::array<tokenRow, kTokenKinds> kTokenRows = {{
    {"", "", false, false},                // Text
    {"#ff7b72", "#cf222e", false, false},  // Keyword
    {"#ffa657", "#953800", false, false},  // Type
    {"#d2a8ff", "#8250df", false, false},  // Function
    {"", "", false, false},                // Variable
    {"#79c0ff", "#0550ae", false, false},  // Property
    {"#79c0ff", "#0550ae", false, false},  // Constant
    {"#79c0ff", "#0550ae", false, false},  // Number
    {"#a5d6ff", "#0a3069", false, false},  // String
    {"#79c0ff", "#0550ae", false, false},  // Escape
    {"#7ee787", "#116329", false, false},  // Regexp
    {"#8b949e", "#6e7781", false, false},  // Comment
    {"#ff7b72", "#cf222e", false, false},  // Operator
    {"", "", false, false},                // Punctuation
    {"#7ee787", "#116329", false, false},  // Tag
    {"#79c0ff", "#0550ae", false, false},  // Attribute
    {"#d2a8ff", "#8250df", false, false},  // Meta
    {"#79c0ff", "#0550ae", false, true},   // Heading
    {"", "", true, false},                 // Emphasis
    {"", "", false, true},                 // Strong
    {"#a5d6ff", "#0a3069", false, false},  // Link
    {"#a5d6ff", "#0a3069", false, false},  // Code
    {"#7ee787", "#116329", false, false},  // Inserted
    {"#ffa198", "#82071e", false, false},  // Deleted
    {"#f85149", "#d1242f", false, false},  // Invalid
}};

ui::Color hexOrNone(const char* text) { return *text == 0 ? ui::Color{} : ui::Hex(text); }

}  // namespace

// The range check comes first because the second test indexes Tokens. Text is read at call time,
// so changing it on a finished theme also recolours the kinds that fall back to it.
ui::Color Theme::TokenColor(TokenKind kind) const {
  const auto i = static_cast<size_t>(kind);
  if (i >= Tokens.size() || Tokens[i].Color.A == 0) return Text;
  return Tokens[i].Color;
}

ui::Color Theme::SeverityColor(int severity) const {
  switch (severity) {
    case 1:
      return Warning;
    case 2:
      return Info;
    case 3:
      return Hint;
    default:
      return Error;
  }
}

Theme DefaultTheme(const ui::Theme& t) {
  Theme th;
  th.Background = t.Background;
  th.Text = t.Text;
  // Alpha multiplies the alpha the colour already has: a TextMuted with alpha 200 gives 150 here.
  th.LineNumber = t.TextMuted.Alpha(0.75f);
  th.ActiveLineNumber = t.Text;
  th.Selection = t.Selection;
  th.InactiveSelection = t.Selection.Alpha(0.55f);
  th.Cursor = t.Accent;
  th.IndentGuide = t.Border.Alpha(0.55f);
  th.ActiveIndentGuide = t.TextMuted.Alpha(0.6f);
  th.WrapGuide = t.Border.Alpha(0.6f);
  th.Whitespace = t.TextMuted.Alpha(0.45f);
  // Only this flag selects the fixed colours; the brightness of Background plays no part.
  const bool dark = t.Dark;
  // The last two of eight hex digits are the alpha, so #00000009 is black at 9 of 255.
  th.ActiveLine = ui::Hex(dark ? "#ffffff0b" : "#00000009");
  th.MatchingBracket = ui::Hex(dark ? "#ffffff59" : "#0000004d");
  th.Match = ui::Hex(dark ? "#ffd23c38" : "#ffc8004d");
  th.CurrentMatch = ui::Hex(dark ? "#ffa02880" : "#ff8c0073");
  th.Occurrence = ui::Hex(dark ? "#ffffff1a" : "#00000012");
  // The same pair as the Invalid row of the token table; the tests expect the two to match.
  th.Error = ui::Hex(dark ? "#f85149" : "#d1242f");
  th.Warning = ui::Hex(dark ? "#d29922" : "#9a6700");
  th.Info = ui::Hex(dark ? "#58a6ff" : "#0969da");
  th.Hint = ui::Hex(dark ? "#8b949e" : "#6e7781");
  th.Added = ui::Hex(dark ? "#5ecc71" : "#0dbe4e");
  th.Deleted = ui::Hex(dark ? "#ff6762" : "#ff2e3f");
  th.Modified = ui::Hex(dark ? "#69b1ff" : "#009fff");
  for (size_t i = 0; i < kTokenRows.size(); i++) {
    const tokenRow& row = kTokenRows[i];
    th.Tokens[i] = TokenStyle{hexOrNone(dark ? row.dark : row.light), row.italic, row.bold};
  }
  return th;
}

}  // namespace orvo::editor
