/*
 * Turns a block's parsed inline elements, or a plain string, into styled spans, and records which
 * source bytes the runes of the result came from. fill resets the builder with start, loads the
 * elements and source, and lets inlines walk them; inlineNode picks the style and sends text
 * through add or addAligned to addSpan, and formulas and link icons to addObject. These append to
 * the paragraph behind p_, whose running rune count ties marks and objects to the text. build
 * moves the result to a target, while the scratch calls lend the builder's own paragraph until the
 * next start. sourceAt later reads the marks to turn a rune position back into a source offset.
 */
#include "orvo/ui/markdown/spans.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "base/utf8.h"
#include "orvo/ui/markdown/parser/entity.h"
#include "orvo/ui/markdown/parser/html.h"

namespace orvo::markdown {
namespace {

// Stands in the text for a formula or icon, so that an object takes exactly one rune.
constexpr std::string_view kObjectRune = "\xEF\xBF\xBC";  // U+FFFC
// Forbids a line break where it stands, which keeps a link's icon on the line of the text after
// it.
constexpr std::string_view kWordJoiner = "\xE2\x81\xA0";  // U+2060

int spanLen(std::string_view s) { return static_cast<int>(s.size()); }

// ASCII punctuation, the characters a backslash can escape in Markdown.
bool isSpanPunct(unsigned char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// Scales an alpha and rounds to the nearest step, clamped to 0..255: 255 at opacity 0.02 gives
// 5.1, stored as 5.
uint8_t scaledAlpha(uint8_t a, float opacity) {
  const float x = static_cast<float>(a) / 255 * opacity;
  if (x <= 0) return 0;
  if (x >= 1) return 255;
  return static_cast<uint8_t>(x * 255 + 0.5f);
}

// The tags inline HTML may open, and what each does to the style.
enum class tagEffect : uint8_t { Strong, Italic, Strike, Underline, Code, Sub, Mark, Break, None };

struct tagEntry {
  std::string_view name;
  tagEffect effect;
};

// An entry's place here is also its counter's place in openTags_. b and strong therefore count
// apart, and </b> does not close <strong>.
constexpr std::array<tagEntry, kStyleTags> kTags = {{{"b", tagEffect::Strong},
                                                     {"strong", tagEffect::Strong},
                                                     {"i", tagEffect::Italic},
                                                     {"em", tagEffect::Italic},
                                                     {"s", tagEffect::Strike},
                                                     {"del", tagEffect::Strike},
                                                     {"strike", tagEffect::Strike},
                                                     {"u", tagEffect::Underline},
                                                     {"ins", tagEffect::Underline},
                                                     {"code", tagEffect::Code},
                                                     {"kbd", tagEffect::Code},
                                                     {"samp", tagEffect::Code},
                                                     {"sub", tagEffect::Sub},
                                                     {"sup", tagEffect::Sub},
                                                     {"small", tagEffect::Sub},
                                                     {"mark", tagEffect::Mark},
                                                     {"br", tagEffect::Break}}};

// The place of name in kTags, or -1 for a tag that does nothing.
int tagIndex(std::string_view name) {
  for (size_t t = 0; t < kTags.size(); t++) {
    if (kTags[t].name == name) return static_cast<int>(t);
  }
  return -1;
}

// The lower-case name without brackets, slashes or attributes: "</B>" gives "b" and "<sub
// class=x>" gives "sub". Empty when nothing but brackets, slashes and blanks is there.
std::string tagName(std::string_view raw) {
  constexpr std::string_view kTrim = "<>/ \t\n";
  const size_t a = raw.find_first_not_of(kTrim);
  if (a == std::string_view::npos) return {};
  const size_t b = raw.find_last_not_of(kTrim);
  std::string name(raw.substr(a, b - a + 1));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const size_t cut = name.find_first_of(" \t\n");
  if (cut != std::string::npos) name.resize(cut);
  return name;
}

}  // namespace

// The source length of the entity at the given offset, or 0 unless its decoded text begins
// expected. "&amp;x" with expected "&x" gives 5; with expected "x" it gives 0, so the caller does
// not step over source that the text does not match.
int entityAt(std::string_view text, int at, std::string_view expected) {
  if (at < 0 || at >= spanLen(text) || text[static_cast<size_t>(at)] != '&') return 0;
  const parser::EntityRef ref = parser::Entity(text.substr(static_cast<size_t>(at)));
  if (ref.Length == 0 || ref.Text.empty() || !expected.starts_with(ref.Text)) return 0;
  return ref.Length;
}

// True for a list with at least one image and otherwise just blanks and breaks; an empty list
// gives false.
bool imagesOnly(std::span<const parser::Inline> list) {
  bool seen = false;
  for (size_t i = 0; i < list.size();) {
    const parser::Inline& n = list[i];
    switch (n.Kind) {
      case parser::InlineText:
        if (n.Text.find_first_not_of(" \t\n\r\f\v") != std::string_view::npos) return false;
        break;
      case parser::InlineSoftBreak:
      case parser::InlineLineBreak:
        break;
      case parser::InlineImage:
        seen = true;
        break;
      default:
        return false;
    }
    // Next skips an image's children, so its alt text does not count as text. The lower bound of i
    // + 1 keeps the loop moving whatever Next holds.
    i = std::max(static_cast<size_t>(n.Next), i + 1);
  }
  return seen;
}

// Maps rune r of the paragraph to a source offset by way of the last mark that starts at or before
// it. The binary search relies on marks being in rune order, which holds because they are appended
// as the rune count grows.
int para::sourceAt(std::string_view source, int r, bool before) const {
  if (marks.empty()) return 0;
  auto it = std::upper_bound(marks.begin(), marks.end(), r,
                             [](int v, const runMark& m) { return v < m.rune; });
  const size_t k = it == marks.begin() ? 0 : static_cast<size_t>(it - marks.begin()) - 1;
  const runMark& m = marks[k];
  // On the seam between two marks the source may hold markup that is not shown. For "a **b**" the
  // marks cover bytes 0..2 and 4..5, so rune 2 gives 2 with before set and 4 without.
  if (r <= m.rune) return before && k > 0 ? marks[k - 1].end : m.src;
  // Runes of an inexact mark do not match source bytes one for one, so a position past its start
  // goes to its end.
  if (!m.exact) return m.end;
  int at = m.src;
  for (int left = r - m.rune; left > 0 && at < m.end; left--) {
    // Exact text is walked rune by rune, since r counts runes and the result counts bytes. The
    // step of at least 1 ends the loop even if decoding yields no width.
    at += std::max(
        1,
        base::DecodeRune(source.substr(static_cast<size_t>(std::min(at, spanLen(source))))).width);
  }
  return std::min(at, m.end);
}

// Clearing keeps the vectors' room for the next paragraph. The tag counters must be reset too, or
// a tag left open in one block would style the next.
void spanBuilder::start(const spanStyle& base) {
  p_ = &own_;
  p_->spans.clear();
  p_->pieces.clear();
  p_->marks.clear();
  p_->objects.clear();
  p_->runes = 0;
  p_->width = 0;
  p_->fading = false;
  p_->measured = false;
  openTags_.fill(0);
  style_ = base;
  cur_ = -1;
  linkIndex_ = kNoLink;
}

void spanBuilder::fill(const spanStyle& base) {
  start(base);
  in_ = d->Inlines(block);
  // inlineNode compares elements with src_ by offset, so both in_ and src_ have to belong to this
  // block before the walk starts.
  src_ = d->Source();
  inlines(0, static_cast<int>(in_.size()), base);
  p_ = nullptr;
}

namespace {

// Moves the elements of from into to, which keeps its room when it has
// enough and else is given exactly their number; from keeps its room.
template <class T>
void moveAll(std::vector<T>& from, std::vector<T>& to) {
  to.assign(std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  // The moved-from elements still count towards the size until they are cleared.
  from.clear();
}

}  // namespace

void spanBuilder::build(para* target, const spanStyle& base) {
  fill(base);
  moveAll(own_.spans, target->spans);
  moveAll(own_.pieces, target->pieces);
  moveAll(own_.marks, target->marks);
  moveAll(own_.objects, target->objects);
  target->runes = own_.runes;
  target->fading = own_.fading;
  // The new text has no layout yet, so a width measured for the target's former content must not
  // survive.
  target->width = 0;
  target->measured = false;
}

// The result is the builder's own paragraph: it is overwritten by the next start, and emptied by a
// later build.
const para& spanBuilder::scratch(const spanStyle& base) {
  fill(base);
  return own_;
}

const para& spanBuilder::plainScratch(std::string_view text, int src, const spanStyle& base) {
  // What fill makes of a list of one text element that is its source: the
  // text added exactly, outside any link, in the base style.
  start(base);
  // add works from the given text without in_ or src_, so no block needs to be loaded. The text
  // has to be the very source bytes at src for the exact mark to hold.
  add(text, src, src + spanLen(text), /*exact=*/true, kNoLink, base);
  p_ = nullptr;
  return own_;
}

// Walks the elements depth first with a list of open ranges instead of recursion, so deep nesting
// does not use up the call stack. For "**a** b" the strong element at 0 opens the range 1..2 for
// its text; when that range is used up, the outer one goes on at 2.
void spanBuilder::inlines(int first, int end, const spanStyle& style) {
  open_.clear();
  open_.push_back(openInline{first, end, style.inLink ? linkIndex_ : kNoLink, linkIndex_, style});
  // Reused although the push moves from it: inlineNode assigns it whole before it returns true.
  spanStyle inner;
  while (!open_.empty()) {
    openInline& top = open_.back();
    if (top.at >= top.end) {
      // Leaving a range brings back the link that was current before it was opened.
      linkIndex_ = top.savedLink;
      open_.pop_back();
      continue;
    }
    const int i = top.at;
    const int next = in_[static_cast<size_t>(i)].Next;
    top.at = std::max(next, i + 1);
    // Taken before inlineNode, which changes linkIndex_ when the element is a link.
    const int saved = linkIndex_;
    // The push below may move the list: top is not used after it.
    if (inlineNode(i, top.key, top.style, &inner)) {
      open_.push_back(
          openInline{i + 1, next, inner.inLink ? linkIndex_ : kNoLink, saved, std::move(inner)});
    }
  }
}

// Writes a leaf and returns false, or fills inner and returns true so that the caller walks the
// element's children in that style.
bool spanBuilder::inlineNode(int i, int key, const spanStyle& style, spanStyle* inner) {
  const parser::Inline& n = in_[static_cast<size_t>(i)];
  switch (n.Kind) {
    case parser::InlineText: {
      const spanStyle st = withTags(style);
      // Text identical to its source can be marked exact as a whole; otherwise escapes or entities
      // were decoded and the two have to be aligned.
      if (spanLen(n.Text) == n.End - n.Start &&
          n.Text ==
              src_.substr(static_cast<size_t>(n.Start), static_cast<size_t>(n.End - n.Start))) {
        add(n.Text, n.Start, n.End, /*exact=*/true, key, st);
      } else {
        addAligned(n.Text, n.Start, n.End, key, st);
      }
      return false;
    }
    case parser::InlineSoftBreak:
      add(" ", n.Start, n.End, /*exact=*/false, key, style);
      return false;
    case parser::InlineLineBreak:
      add("\n", n.Start, n.End, /*exact=*/false, key, style);
      return false;
    case parser::InlineCode: {
      spanStyle st = withTags(style);
      st.code = true;
      int ticks = 0;
      while (n.Start + ticks < n.End && src_[static_cast<size_t>(n.Start + ticks)] == '`') ticks++;
      int contentStart = n.Start + ticks;
      // A length two short of what lies between the ticks means a space was stripped at both ends.
      // "`` `a` ``" has 9 bytes and 2 ticks a side: 9 - 4 - 2 = 3, the length of "`a`", so the
      // content starts at 3 instead of 2.
      if (spanLen(n.Text) == n.End - n.Start - 2 * ticks - 2 && contentStart < spanLen(src_) &&
          src_[static_cast<size_t>(contentStart)] == ' ') {
        contentStart++;
      }
      const int runEnd = std::min(n.End - ticks, contentStart + spanLen(n.Text));
      add(n.Text, contentStart, runEnd, spanLen(n.Text) == runEnd - contentStart, key, st);
      return false;
    }
    case parser::InlineEmphasis:
      *inner = style;
      inner->italic = true;
      return true;
    case parser::InlineStrong:
      *inner = style;
      inner->weight = th->StrongWeight;
      // Alpha 0 means that no colour was set. The theme's strong colour gives way to a colour
      // already chosen and to a link's, and is left unset when it equals the text colour.
      if (inner->color.A == 0 && !inner->inLink && th->Strong != th->Text)
        inner->color = th->Strong;
      return true;
    case parser::InlineStrikethrough:
      *inner = style;
      inner->strike = true;
      return true;
    case parser::InlineLink:
      *inner = style;
      // A link inside a link keeps the outer link's key and gets no icon of its own.
      if (style.inLink) return true;
      linkIndex_ = i;
      inner->inLink = true;
      // Drops an inherited colour, which addSpan would otherwise put over the link's.
      inner->color = ui::Color{};
      addLinkIcon(i, i, *inner);
      return true;
    case parser::InlineImage: {
      // The children serve as alt text alone; returning false makes the walk skip them.
      std::string alt = parser::PlainText(
          in_.subspan(static_cast<size_t>(i + 1), static_cast<size_t>(n.Next - i - 1)));
      spanStyle st = style;
      st.color = th->Muted;
      add(alt.empty() ? std::string("[image]") : "[" + alt + "]", n.Start, n.End, /*exact=*/false,
          key, st);
      return false;
    }
    case parser::InlineHTML:
      if (!inlineHTML(n)) add(n.Text, n.Start, n.End, /*exact=*/true, key, style);
      return false;
    case parser::InlineMath: {
      // addMath writes nothing when it fails, so the formula's source can be shown in its place.
      if (addMath(i, key, withTags(style))) return false;
      spanStyle st = style;
      st.font = th->CodeFont;
      st.color = th->Muted;
      if (!style.italic) st.size = th->CodeSize * th->FontSize;
      int from = n.Start;
      // Skips up to two opening delimiter characters, so that the mark starts at the formula: one
      // for "$x$", two for "$$x$$" or "\(x\)".
      for (int k = 0; k < 2 && from < n.End; k++) {
        const char c = src_[static_cast<size_t>(from)];
        if (c != '$' && c != '(' && c != '[' && c != '\\') break;
        from++;
      }
      add(n.Text, from, n.End, /*exact=*/false, key, st);
      return false;
    }
    case parser::InlineFootnoteRef: {
      const int number = notes ? notes(n.Text) : 0;
      spanStyle st = style;
      st.sub = true;
      st.color = th->Link;
      const std::string text =
          number > 0 ? "[" + std::to_string(number) + "]" : "[" + std::string(n.Text) + "]";
      // The key -i - 2 is at most -2 and so cannot meet a link's key, which is an element index
      // from 0 up. Element 3 gives -5.
      add(text, n.Start, n.End, /*exact=*/false, -i - 2, st);
      return false;
    }
  }
  return false;
}

// Lays the open HTML tags over a copy of the style. Tags are siblings of the text they surround,
// not its parents, so their effect is added when a leaf is written rather than inherited through
// the walk.
spanStyle spanBuilder::withTags(spanStyle style) {
  for (size_t t = 0; t < kTags.size(); t++) {
    if (openTags_[t] == 0) continue;
    tagLooks++;
    switch (kTags[t].effect) {
      case tagEffect::Strong:
        style.weight = th->StrongWeight;
        break;
      case tagEffect::Italic:
        style.italic = true;
        break;
      case tagEffect::Strike:
        style.strike = true;
        break;
      case tagEffect::Underline:
        style.underline = true;
        break;
      case tagEffect::Code:
        style.code = true;
        break;
      case tagEffect::Sub:
        style.sub = true;
        break;
      case tagEffect::Mark:
        style.mark = true;
        break;
      case tagEffect::Break:
      case tagEffect::None:
        break;
    }
  }
  return style;
}

// Returns false for a tag without an entry in kTags, which the caller then shows as plain text.
bool spanBuilder::inlineHTML(const parser::Inline& node) {
  const int t = tagIndex(tagName(node.Text));
  if (t < 0) return false;
  if (kTags[static_cast<size_t>(t)].effect == tagEffect::Break) {
    add("\n", node.Start, node.End, /*exact=*/false, kNoLink, style_);
    return true;
  }
  int& open = openTags_[static_cast<size_t>(t)];
  if (node.Text.starts_with("</")) {
    // Counting lets equal tags nest: in "<b><b>x</b>y</b>" y is still bold. A closing tag with no
    // open partner is dropped, so the count stays at 0 or above.
    if (open > 0) open--;
    return true;
  }
  // A self-closed tag such as "<b/>" has no content and opens nothing.
  if (!node.Text.ends_with("/>")) open++;
  return true;
}

void spanBuilder::add(std::string_view text, int src, int end, bool exact, int key,
                      const spanStyle& style) {
  if (text.empty()) return;
  if (!fade) {
    addSpan(text, src, end, exact, key, 1, style);
    return;
  }
  if (!exact) {
    // The bytes of inexact text have no source offsets of their own, so all of it takes the
    // opacity at src.
    addSpan(text, src, end, exact, key, fade(src), style);
    return;
  }
  const int n = spanLen(text);
  for (int i = 0; i < n;) {
    const float o = fade(src + i);
    // A span covers the bytes of one opacity, then runs on to the next rune start. A change in the
    // middle of a three-byte rune therefore does not split it; the whole rune takes the opacity of
    // the bytes before.
    int j = i + 1;
    while (j < n && fade(src + j) == o) j++;
    while (j < n && !base::RuneStart(static_cast<unsigned char>(text[static_cast<size_t>(j)]))) j++;
    addSpan(text.substr(static_cast<size_t>(i), static_cast<size_t>(j - i)), src + i, src + j,
            /*exact=*/true, key, o, style);
    i = j;
  }
}

// Walks text and source side by side to keep as much as possible exact. Source "a\*b &amp; c" with
// text "a*b & c" gives exact "a", "*" for 2 bytes, exact "b ", "&" for 5 bytes and exact " c".
void spanBuilder::addAligned(std::string_view text, int src, int end, int key,
                             const spanStyle& style) {
  const int n = spanLen(text);
  int ti = 0;
  int si = src;
  int pendT = 0;
  int pendS = src;
  // Writes the matched stretch from pendT to ti. It does not move the start itself, so restart has
  // to follow once ti and si are past the decoded part, or that part would be written twice.
  auto flush = [&] {
    if (ti > pendT) {
      add(text.substr(static_cast<size_t>(pendT), static_cast<size_t>(ti - pendT)), pendS, si,
          /*exact=*/true, key, style);
    }
  };
  auto restart = [&] {
    pendT = ti;
    pendS = si;
  };
  while (ti < n && si < end) {
    const char c = src_[static_cast<size_t>(si)];
    // The escaped character must also be the next one in the text; a backslash shown as itself
    // goes on to the plain comparison below.
    if (c == '\\' && si + 1 < end &&
        isSpanPunct(static_cast<unsigned char>(src_[static_cast<size_t>(si + 1)])) &&
        src_[static_cast<size_t>(si + 1)] == text[static_cast<size_t>(ti)]) {
      flush();
      add(text.substr(static_cast<size_t>(ti), 1), si, si + 2, /*exact=*/false, key, style);
      ti++;
      si += 2;
      restart();
      continue;
    }
    if (c == '&') {
      const std::string_view range =
          src_.substr(static_cast<size_t>(si), static_cast<size_t>(end - si));
      if (const int len = entityAt(range, 0, text.substr(static_cast<size_t>(ti))); len > 0) {
        const std::string decoded = parser::Entity(range).Text;
        flush();
        add(decoded, si, si + len, /*exact=*/false, key, style);
        ti += spanLen(decoded);
        si += len;
        restart();
        continue;
      }
    }
    if (c == text[static_cast<size_t>(ti)]) {
      ti++;
      si++;
      continue;
    }
    flush();
    // The two no longer match in a known way, so the remaining text is tied as one inexact stretch
    // to the remaining source.
    add(text.substr(static_cast<size_t>(ti)), si, end, /*exact=*/false, key, style);
    return;
  }
  flush();
  // The source ran out first: the leftover text is still shown, tied to the empty range at end.
  if (ti < n) add(text.substr(static_cast<size_t>(ti)), end, end, /*exact=*/false, key, style);
}

// Adds an empty span to the current piece, or to a new one when the key changes, so the spans of a
// piece lie next to each other. The reference holds until another span is added.
ui::Span& spanBuilder::spanIn(int key) {
  if (cur_ < 0 || p_->pieces[static_cast<size_t>(cur_)].link != key) {
    p_->pieces.push_back(piece{key, static_cast<uint32_t>(p_->spans.size()), 0});
    cur_ = static_cast<int>(p_->pieces.size()) - 1;
  }
  p_->pieces[static_cast<size_t>(cur_)].count++;
  return p_->spans.emplace_back();
}

void spanBuilder::addSpan(std::string_view text, int src, int end, bool exact, int key,
                          float opacity, const spanStyle& style) {
  ui::Span& sp = spanIn(key);
  sp.Text.assign(text);
  sp.Font = th->Font;
  sp.Size = th->FontSize;
  sp.Weight = style.weight;
  sp.Italic = style.italic;
  sp.Strikethrough = style.strike;
  sp.Underline = style.underline;
  if (style.size != 0) sp.Size = style.size;
  if (!style.font.empty()) sp.Font = style.font;
  // The order of these settings decides which one wins. With FontSize 16 and CodeSize 0.875, code
  // is 14 with a radius of 3.5, and sub then makes it 10.5 with the radius unchanged; a mark
  // replaces the code background, and an explicit colour replaces the code colour.
  if (style.code) {
    sp.Font = th->CodeFont;
    sp.Size = (style.size != 0 ? style.size : th->FontSize) * th->CodeSize;
    sp.Background = th->CodeBackground;
    sp.Radius = std::max(sp.Size * 0.25f, 3.0f);
    if (!style.inLink) sp.Color = th->Code;
  }
  if (style.inLink && sp.Weight < th->LinkWeight) sp.Weight = th->LinkWeight;
  if (style.sub) sp.Size *= 0.75f;
  if (style.mark) sp.Background = th->Mark;
  if (style.color.A != 0) sp.Color = style.color;
  if (opacity < 1) {
    // Fading scales an alpha, so an unset colour must first become a real one. The floor of 0.02
    // leaves an opaque colour at alpha 5 rather than 0, which would read as unset.
    const float o = std::max(opacity, 0.02f);
    if (sp.Color.A == 0) sp.Color = style.inLink ? th->Link : th->Text;
    sp.Color.A = scaledAlpha(sp.Color.A, o);
    sp.Background.A = scaledAlpha(sp.Background.A, o);
    if (fade) p_->fading = true;
  }
  // Recorded before the count grows, so the mark holds the span's first rune.
  p_->marks.push_back(runMark{p_->runes, src, end, exact});
  p_->runes += static_cast<int>(base::RuneCount(text));
}

// The size an object needs to sit beside text of this style, with the same reduction to three
// quarters for sub as in addSpan.
float spanBuilder::objectSize(const spanStyle& style) const {
  const float size = style.size != 0 ? style.size : th->FontSize;
  return style.sub ? size * 0.75f : size;
}

void spanBuilder::addObject(const InlineObject& obj, int src, int end, float size, int key) {
  // The object and its mark both take the count before it grows, so they name the rune that stands
  // for the object.
  p_->objects.push_back(mathObject{p_->runes, src, end, obj.Draw});
  ui::Span& sp = spanIn(key);
  sp.Text.assign(kObjectRune);
  sp.Size = size;
  sp.ObjectWidth = obj.Width;
  sp.ObjectHeight = std::max(obj.Height, 0.0f);
  sp.ObjectDescent = std::max(obj.Depth, 0.0f);
  p_->marks.push_back(runMark{p_->runes, src, end, /*exact=*/false});
  p_->runes++;
}

bool spanBuilder::addMath(int i, int key, const spanStyle& style) {
  if (!math) return false;
  const parser::Inline& n = in_[static_cast<size_t>(i)];
  const float size = objectSize(style);
  auto [obj, ok] = math(n.Text, size);
  if (!ok || obj.Width <= 0) return false;
  addObject(obj, n.Start, n.End, size, key);
  // addObject takes no opacity, so a formula still fading in is noted on the paragraph here.
  if (fade && fade(n.Start) < 1) p_->fading = true;
  return true;
}

void spanBuilder::addLinkIcon(int i, int key, const spanStyle& style) {
  const parser::Inline& n = in_[static_cast<size_t>(i)];
  if (!linkIcon || n.Pending) return;
  const float size = objectSize(style);
  auto [obj, ok] = linkIcon(n.Dest, size);
  if (!ok || obj.Width <= 0) return;
  // Icon and joiner have no source of their own: both are tied to the empty range at the link's
  // start. They share the link's key and so fall in the same piece as its text.
  addObject(obj, n.Start, n.Start, size, key);
  addSpan(kWordJoiner, n.Start, n.Start, /*exact=*/false, key, 1, style);
}

}  // namespace orvo::markdown
