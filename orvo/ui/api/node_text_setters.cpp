/*
 * Stores text style on the node and records in ts.set which values were given, so an unset value
 * can be told from one that equals its default. Common values live in ts, while decorations,
 * strokes and shadows live in the decor record reached through more(), with their marks still in
 * ts.set. Settings for line breaking and line count are plain node fields passed to noteStyle
 * instead. Some setters also switch on the support their effect needs, so that step belongs with
 * the stored value.
 */
#include <algorithm>
#include <mutex>
#include <string>

#include "orvo/internal/text/system.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/path_paint.h"

namespace orvo::ui {

node* node::Font(std::string_view family) {
  ts.family = family;
  ts.set |= kTextFamily;
  return this;
}

node* node::FontSize(float v) {
  ts.size = v;
  ts.set |= kTextSize;
  return this;
}

node* node::FontWeight(int weight) {
  ts.weight = weight;
  ts.set |= kTextWeight;
  return this;
}

node* node::Bold() { return FontWeight(700); }

node* node::Italic() {
  ts.italic = true;
  ts.set |= kTextItalic;
  return this;
}

node* node::TextColor(Color color) {
  ts.color = color;
  ts.set |= kTextColor;
  return this;
}

node* node::SelectionColor(Color color) {
  more().decor.selection = color;
  ts.set |= kTextSelection;
  return this;
}

node* node::CaretColor(Color color) {
  more().decor.caret = color;
  ts.set |= kTextCaret;
  return this;
}

node* node::DecorationColor(Color color) {
  more().decor.decoColor = color;
  ts.set |= kTextDecoColor;
  return this;
}

node* node::TextBackground(Color color) {
  more().decor.background = color;
  ts.set |= kTextBackground;
  return this;
}

node* node::LineHeight(float v) {
  ts.lineHeight = v;
  // Both line height setters write the same number, so each must also set this flag, or the value
  // would be read in the other's sense.
  ts.fixedLine = false;
  ts.set |= kTextLineHeight;
  return this;
}

node* node::FixedLineHeight(float v) {
  ts.lineHeight = v;
  ts.fixedLine = true;
  ts.set |= kTextLineHeight;
  return this;
}

node* node::TextAlign(Align a) {
  ts.align = a;
  ts.set |= kTextAlign;
  return this;
}

node* node::Underline() {
  textDecor& d = more().decor;
  d.underline = true;
  d.wavy = false;
  d.dotted = false;
  d.solid = false;
  ts.set |= kTextUnderline;
  return this;
}

node* node::WavyUnderline() {
  // Underline clears the wavy, dotted and solid styles, so it has to run before this style is set.
  Underline();
  more().decor.wavy = true;
  installWave();
  return this;
}

node* node::DottedUnderline() {
  Underline();
  more().decor.dotted = true;
  return this;
}

node* node::Strikethrough() {
  more().decor.strike = true;
  ts.set |= kTextStrike;
  return this;
}

node* node::DecorationThickness(float v) {
  more().decor.decoThick = v;
  ts.set |= kTextDecoThick;
  return this;
}

node* node::UnderlineOffset(float v) {
  more().decor.decoOffset = v;
  ts.set |= kTextDecoOffset;
  return this;
}

node* node::LetterSpacing(float v) {
  ts.spacing = v;
  ts.set |= kTextSpacing;
  return this;
}

node* node::FontFeatures(std::initializer_list<std::string_view> features) {
  std::string joined;
  // A comma goes in only once there is text before it: "tnum" and "ss01" give "tnum,ss01".
  for (std::string_view feature : features) {
    if (!joined.empty()) joined += ',';
    joined += feature;
  }
  ts.features = joined;
  ts.set |= kTextFeatures;
  return this;
}

// An empty tag removes the mark, so the language counts as not set.
node* node::Lang(std::string_view tag) {
  ts.lang = tag;
  if (tag.empty()) {
    ts.set &= ~kTextLang;
  } else {
    ts.set |= kTextLang;
  }
  return this;
}

node* node::TextStroke(float width, Color color) {
  textDecor& d = more().decor;
  // Negative widths become 0, and so does NaN, because it fails the comparison.
  d.strokeWidth = width > 0 ? width : 0;
  d.strokeColor = color;
  ts.set |= kTextStroke;
  installTextStrokes();
  return this;
}

node* node::TextShadow(float x, float y, float blur, Color color) {
  more().decor.shadow = {x, y, std::max(blur, 0.0f), color};
  ts.set |= kTextShadow;
  installTextShadows();
  return this;
}

node* node::TabSize(float v) {
  ts.tabSize = v > 0 ? v : 0;
  ts.set |= kTextTabSize;
  // The first tab size asked for turns the text system's tab stops on for
  // the process.
  if (v > 0) {
    // The flag is shared by all nodes, so later calls skip the switch.
    static std::once_flag stops;
    std::call_once(stops, [] { text::System::Shared().UseTabSize(); });
  }
  return this;
}

node* node::MaxLines(int n) {
  maxLines = n;
  noteStyle(maxLines);
  return this;
}

node* node::SingleLine() {
  // A later MaxLines changes only the count; single stays set.
  single = true;
  maxLines = 1;
  noteStyle(single, maxLines);
  return this;
}

node* node::NoWrap() {
  noWrap = true;
  noteStyle(noWrap);
  return this;
}

node* node::Balance() {
  balance = true;
  noteStyle(balance);
  return this;
}

node* node::Pretty() {
  pretty = true;
  noteStyle(pretty);
  // The first one turns the text system's pretty line breaking on for the
  // process.
  static std::once_flag lines;
  std::call_once(lines, [] { text::System::Shared().UsePretty(); });
  return this;
}

node* node::PreserveSpaces() {
  keepSpaces = true;
  noteStyle(keepSpaces);
  return this;
}

node* node::Ellipsis(std::string_view text) {
  moreExtra().ellipsis = text;
  return this;
}

}  // namespace orvo::ui
