/*
 * Derives a complete markdown theme from the toolkit's, then lays a caller's partial theme over
 * it. viewState::theme calls DefaultTheme when the toolkit theme changes and passes the result to
 * resolve as d. Both return new values and leave their inputs alone. resolve fills some fields
 * from d and others from the result's own colours, so its order matters.
 */
#include "orvo/ui/markdown/theme.h"

#include "orvo/ui/style/theme.h"

namespace orvo::markdown {
namespace {

// Unset means equal to T{}, so an explicit zero can't be told from an unset field: CodeBlockRadius
// = 0 still takes d's radius.
template <typename T>
void fillZero(T& field, const T& from) {
  if (field == T{}) field = from;
}

}  // namespace

Theme DefaultTheme(const ui::Theme& t) {
  Theme th;
  th.FontSize = t.FontSize != 0 ? t.FontSize : 14;
  th.Font = t.Font;
  th.CodeFont = "monospace";
  th.LineHeight = 1.5f;
  th.CodeLineHeight = 1.4f;
  th.Text = t.Text;
  th.Muted = t.TextMuted;
  th.Link = t.Accent;
  th.Strong = t.Text;
  th.StrongWeight = 600;
  th.Code = t.Text;
  // Opaque text gives alpha 0.07 * 255 = 17.85, stored as 18.
  th.CodeBackground = t.Text.Alpha(0.07f);
  th.CodeSize = 0.875f;
  th.BlockSpacing = 0.75f;
  th.ItemSpacing = 0.25f;
  constexpr std::array<float, 6> kSizes = {1.6f, 1.35f, 1.15f, 1.0f, 0.95f, 0.9f};
  constexpr std::array<int, 6> kWeights = {700, 650, 600, 600, 600, 600};
  for (size_t i = 0; i < th.Headings.size(); i++) {
    th.Headings[i] =
        HeadingStyle{kSizes[i], kWeights[i], i == 5 ? t.TextMuted : t.Text, 1.4f, 0.55f, false};
  }
  th.ListIndent = 1.6f;
  th.QuoteBar = t.Border;
  th.QuoteText = t.TextMuted;
  th.QuoteBarWidth = 3;
  th.Rule = t.Border;
  th.CodeBlockBackground = t.Text.Alpha(0.04f);
  th.CodeBlockBorder = t.Border;
  th.CodeBlockRadius = t.Radius + 2;
  th.CodeBlockPadding = 0.85f;
  // Each call makes a new object, and Theme compares this pointer by identity: themes from two
  // calls differ even for an equal t, while copies stay equal.
  th.CodeColors = std::make_shared<const editor::Theme>(editor::DefaultTheme(t));
  th.TableBorder = t.Border;
  th.TableHeader = t.Text.Alpha(0.04f);
  th.TableCellPadding = {0.6f, 0.4f};
  th.TableMaxColumn = 24;
  th.Mark = ui::RGBA(250, 204, 21, 89);
  th.Checkbox = t.Accent;
  return th;
}

Theme resolve(const Theme* p, const Theme& d) {
  if (p == nullptr) return d;
  Theme r = *p;
  fillZero(r.FontSize, d.FontSize);
  fillZero(r.Font, d.Font);
  fillZero(r.CodeFont, d.CodeFont);
  fillZero(r.LineHeight, d.LineHeight);
  fillZero(r.CodeLineHeight, d.CodeLineHeight);
  fillZero(r.Text, d.Text);
  fillZero(r.Muted, d.Muted);
  fillZero(r.Link, d.Link);
  fillZero(r.StrongWeight, d.StrongWeight);
  fillZero(r.CodeBackground, d.CodeBackground);
  fillZero(r.CodeSize, d.CodeSize);
  fillZero(r.BlockSpacing, d.BlockSpacing);
  fillZero(r.ItemSpacing, d.ItemSpacing);
  fillZero(r.ListIndent, d.ListIndent);
  fillZero(r.QuoteBar, d.QuoteBar);
  fillZero(r.QuoteBarWidth, d.QuoteBarWidth);
  fillZero(r.Rule, d.Rule);
  fillZero(r.CodeBlockBackground, d.CodeBlockBackground);
  fillZero(r.CodeBlockBorder, d.CodeBlockBorder);
  fillZero(r.CodeBlockRadius, d.CodeBlockRadius);
  fillZero(r.CodeBlockPadding, d.CodeBlockPadding);
  fillZero(r.CodeColors, d.CodeColors);
  fillZero(r.TableBorder, d.TableBorder);
  fillZero(r.TableHeader, d.TableHeader);
  // Filled one by one, so {0, 2} keeps its 2 and takes only the horizontal padding from d.
  fillZero(r.TableCellPadding[0], d.TableCellPadding[0]);
  fillZero(r.TableCellPadding[1], d.TableCellPadding[1]);
  fillZero(r.TableMaxColumn, d.TableMaxColumn);
  fillZero(r.Mark, d.Mark);
  fillZero(r.Checkbox, d.Checkbox);
  // Must follow the filling of Text and Muted: an override of Text alone then recolours Strong and
  // Code too, where d.Strong would keep the old colour.
  fillZero(r.Strong, r.Text);
  fillZero(r.Code, r.Text);
  fillZero(r.QuoteText, r.Muted);
  for (size_t i = 0; i < r.Headings.size(); i++) {
    HeadingStyle& h = r.Headings[i];
    fillZero(h.Size, d.Headings[i].Size);
    fillZero(h.Weight, d.Headings[i].Weight);
    fillZero(h.Top, d.Headings[i].Top);
    fillZero(h.Bottom, d.Headings[i].Bottom);
    // Index 5 is level 6.
    fillZero(h.Color, i == 5 ? r.Muted : r.Text);
  }
  return r;
}

}  // namespace orvo::markdown
