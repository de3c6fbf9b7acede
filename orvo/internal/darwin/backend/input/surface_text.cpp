// The surface view as an NSTextInputClient. With a TextInputClient from the
// content the surface forwards every request to it; without one it answers
// from the content's snapshot and its own composition, and reports edits as
// SurfaceEvents 13 and 14. Input methods count UTF-16 units; the snapshot
// counts runes.

#include <algorithm>
#include <vector>

#include "base/utf8.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/text/unicode/utf16.h"

namespace orvo::darwin::backend {
namespace {

// Answers the input method's questions about the text and turns its edits into client calls or
// SurfaceEvents. AppKit enters through the table from textInputMethods, whose functions find the
// surface behind the view and call its members. These share input, the state last given to
// SetTextInput, and marked with markedSel, the composition in progress. Without a client,
// composedOf rebuilds the text around the composition for each request, and the helpers below
// convert between UTF-16 offsets and rune indices. SetTextInput drops a composition that the new
// state no longer fits.
constexpr Word kCap = Word{1} << 31;

std::u32string runesOf(std::string_view text) {
  std::u32string out;
  for (const base::RuneAt& at : base::Runes(text)) out.push_back(at.rune);
  return out;
}

// Runes above U+FFFF count as two units, so this can exceed the number of runes.
Word units(std::u32string_view runes) {
  Word n = 0;
  for (char32_t r : runes) n += Word(base::UTF16Len(r));
  return n;
}

// The first index whose preceding runes reach `target` UTF-16 units, or the
// end: a boundary inside a surrogate pair moves to the next rune.
int indexAtUnits(std::u32string_view runes, Word target) {
  // Example: for the runes a, U+1F600, b and target 2, seen runs 0, 1, 3, so the answer is index
  // 2, the b after the pair. Target 0 gives index 0.
  Word seen = 0;
  for (std::size_t i = 0; i < runes.size(); ++i) {
    if (seen >= target) return int(i);
    seen += Word(base::UTF16Len(runes[i]));
  }
  return int(runes.size());
}

std::optional<platform::TextRange> clientRange(nsRange r) {
  // A location of kNotFound is how an input method says that it names no range.
  if (r.Location == kNotFound) return std::nullopt;
  Word start = std::min(r.Location, kCap);
  Word end = r.Length > kCap ? kCap : std::min(r.Location + r.Length, kCap);
  return platform::TextRange{int(start), int(end)};
}

nsRange toRange(platform::TextRange r) {
  // A reversed range becomes an empty one; the plain difference would turn into a huge unsigned
  // length.
  return {Word(r.Start), Word(std::max(0, r.End - r.Start))};
}

}  // namespace

// Input methods pass either plain or attributed strings. An attributed one is unwrapped through
// string, and stringValue serves objects that have no UTF8String of their own. Null at any step
// gives an empty string.
std::string detail::stringOf(Id obj) {
  if (obj == 0) return "";
  if (respondsTo(obj, "string")) {
    obj = send(obj, "string");
  } else if (!respondsTo(obj, "UTF8String") && respondsTo(obj, "stringValue")) {
    obj = send(obj, "stringValue");
  }
  if (obj == 0 || !respondsTo(obj, "UTF8String")) return "";
  const char* text = reinterpret_cast<const char*>(send(obj, "UTF8String"));
  return text == nullptr ? "" : text;
}

namespace {

using detail::stringOf;

// The snapshot's text with the selection replaced by the composition.
struct Composed {
  std::u32string text;  // the snapshot's runes
  std::u32string all;   // with the composition
  // s and e are the selection as rune indices into text, m is the composition's length in runes;
  // in all the composition takes up s to s + m.
  int s = 0, e = 0, m = 0;
};

Composed composedOf(const platform::TextInputState& in, const std::string& marked) {
  Composed c;
  c.text = runesOf(in.Text);
  int n = int(c.text.size());
  // The content's selection may lie outside its text or be reversed; clamping keeps 0 <= s <= e <=
  // n, which the substr calls below rely on.
  c.s = std::clamp(in.Start, 0, n);
  c.e = std::clamp(in.End, c.s, n);
  std::u32string m = runesOf(marked);
  c.m = int(m.size());
  // Example: "abcd" with selection 1 to 3 and composition "xy" gives "axyd", with s = 1, e = 3 and
  // m = 2.
  c.all = c.text.substr(0, std::size_t(c.s)) + m + c.text.substr(std::size_t(c.e));
  return c;
}

surface* of(Id self) { return surfaceOf(self); }

}  // namespace

// ---- Queries ----

bool surface::hasMarkedText() {
  if (input.Client != nullptr) return input.Client->MarkedRange().has_value();
  return !marked.empty();
}

nsRange surface::markedRange() {
  if (input.Client != nullptr) {
    std::optional<platform::TextRange> r = input.Client->MarkedRange();
    return r ? toRange(*r) : nsRange{kNotFound, 0};
  }
  if (marked.empty()) return {kNotFound, 0};
  Composed c = composedOf(input, marked);
  // The composition starts where the selection did, so its location is the length of the text
  // before s, in units.
  return {units(std::u32string_view(c.text).substr(0, std::size_t(c.s))),
          Word(base::UTF16Count(marked))};
}

nsRange surface::selectedRange() {
  if (!input.Active) return {kNotFound, 0};
  if (input.Client != nullptr) return toRange(input.Client->Selection().Range);
  Composed c = composedOf(input, marked);
  Word before = units(std::u32string_view(c.text).substr(0, std::size_t(c.s)));
  // markedSel counts from the start of the composition, so the text before it is added.
  if (!marked.empty()) return {before + markedSel.Location, markedSel.Length};
  return {before,
          units(std::u32string_view(c.text).substr(std::size_t(c.s), std::size_t(c.e - c.s)))};
}

platform::TextRange surface::textRange(nsRange range) {
  Composed c = composedOf(input, marked);
  Word startUnits = std::min(range.Location, kCap);
  Word endUnits = range.Length > kCap ? kCap : std::min(range.Location + range.Length, kCap);
  int from = indexAtUnits(c.all, startUnits);
  int to = indexAtUnits(c.all, endUnits);
  if (marked.empty()) return {from, to};
  // Maps composed positions back to the snapshot, where g runes stand in place of the m composed
  // ones. A start inside the composition moves to s, an end inside it to s + g, and later
  // positions shift by g - m. With "axyd" from "abcd" (s = 1, m = 2, g = 2), 1 to 3 gives 1 to 3,
  // the replaced "bc", and 3 to 4 gives 3 to 4, the "d".
  int s = c.s, m = c.m, g = std::max(0, c.e - c.s);
  if (from > s) from = from < s + m ? s : from - m + g;
  if (to > s) to = s + g + (to >= s + m ? to - (s + m) : 0);
  return {from, to};
}

Id surface::substring(nsRange range, nsRange* actual) {
  if (input.Client != nullptr) {
    std::optional<platform::TextRange> r = clientRange(range);
    if (!r) return 0;
    auto [text, covered] = input.Client->TextForRange(*r);
    // The client may cover another range than the one asked for; the caller learns it here if it
    // passed a pointer.
    if (actual != nullptr) *actual = toRange(covered);
    Id s = send(send(classNamed("NSAttributedString"), "alloc"), "initWithString:", nsString(text));
    return send(s, "autorelease");
  }
  std::u32string all = composedOf(input, marked).all;
  // Lone surrogates and values beyond U+10FFFF become U+FFFD, one unit each,
  // as the range arithmetic counts them.
  std::vector<char16_t> u16;
  std::vector<int> runeOfUnit;
  text::appendUTF16(u16, runeOfUnit, all);
  Word len = u16.size();
  Word start = std::min(range.Location, len);
  // Length is compared with len before the addition, so a huge length cannot wrap around.
  Word end = std::min(range.Length > len ? len : start + range.Length, len);
  std::string text;
  for (Word i = start; i < end; ++i) {
    char16_t u = u16[i];
    // A pair is joined only if both halves lie in the range. A range that cuts through one yields
    // U+FFFD for the half it holds.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < end) {
      base::AppendRune(text,
                       0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(u16[i + 1]) - 0xDC00));
      ++i;
    } else {
      base::AppendRune(text, (u >= 0xD800 && u < 0xE000) ? char32_t(0xFFFD) : char32_t(u));
    }
  }
  if (actual != nullptr) *actual = {start, end - start};
  Id s = send(send(classNamed("NSAttributedString"), "alloc"), "initWithString:", nsString(text));
  return send(s, "autorelease");
}

NSRect surface::firstRect(nsRange range, nsRange* actual) {
  platform::RectF r;
  if (input.Client != nullptr) {
    std::optional<platform::TextRange> tr = clientRange(range);
    if (!tr) return {};
    std::optional<platform::TextInputClient::Bounds> b = input.Client->BoundsForRange(*tr);
    if (!b) return {};
    if (actual != nullptr) *actual = toRange(b->Covered);
    r = b->Rect;
  } else {
    // Without a client the caret's rectangle answers for any range.
    r = input.Caret;
  }
  // A caret may have no width; at least 1 keeps the rectangle from being empty.
  NSRect rect{{r.X, r.Y}, {r.W > 1 ? r.W : 1, r.H}};
  NSRect inWindow = sendTyped<NSRect(NSRect, Id)>(view.get(), "convertRect:toView:", rect, Id{0});
  return sendTyped<NSRect(NSRect)>(w.win, "convertRectToScreen:", inWindow);
}

Word surface::characterIndex(NSPoint screenPoint) {
  // The snapshot holds no layout, so only a client can tell which character is under a point.
  if (input.Client == nullptr) return kNotFound;
  NSRect inWindow =
      sendTyped<NSRect(NSRect)>(w.win, "convertRectFromScreen:", NSRect{screenPoint, {}});
  NSPoint p =
      sendTyped<NSPoint(NSPoint, Id)>(view.get(), "convertPoint:fromView:", inWindow.Origin, Id{0});
  std::optional<int> index = input.Client->IndexForPoint(p.X, p.Y);
  return index ? Word(*index) : kNotFound;
}

// ---- Edits ----

void surface::setMarkedText(const std::string& text, nsRange selection, nsRange replacement) {
  if (input.Client != nullptr) {
    std::optional<platform::TextRange> r = clientRange(replacement);
    platform::TextRange sel{int(selection.Location), int(selection.Location + selection.Length)};
    input.Client->SetMarkedText(r ? &*r : nullptr, text, sel);
    return;
  }
  platform::SurfaceEvent e;
  e.Kind = platform::EventComposition;
  e.Text = text;
  std::u32string runes = runesOf(text);
  if (selection.Location >= 1) {
    // The location counts units of the new text and may lie past its end, so it is limited before
    // the conversion. For U+1F600 followed by b, location 2 becomes caret 1.
    Word limit = std::min(selection.Location, units(runes));
    e.Caret = indexAtUnits(runes, limit);
  }
  if (replacement.Location != kNotFound) {
    // The range refers to the text with the old composition, so it has to be converted before
    // marked is overwritten.
    platform::TextRange r = textRange(replacement);
    e.Replace = true;
    e.From = r.Start;
    e.To = r.End;
  }
  // Stored before the event goes out, so that queries made while the content handles it already
  // see the new composition.
  marked = text;
  markedSel = selection;
  bool accepted = sendEvent(e);
  // An empty text has already ended the composition, and after a close during the event the view
  // is left alone.
  if (accepted || text.empty() || w.closed) return;
  // While a key is being handled the refusal is only noted in a flag; at other times the
  // composition is dropped at once.
  if (keyDown_) {
    refused = true;
  } else {
    discardComposition();
  }
}

void surface::unmarkText() {
  if (input.Client != nullptr) {
    input.Client->UnmarkText();
    return;
  }
  // With nothing marked no event is sent, so repeated calls are harmless to the content.
  if (marked.empty()) return;
  marked.clear();
  platform::SurfaceEvent e;
  // A composition event with empty text tells the content that the composition has ended.
  e.Kind = platform::EventComposition;
  sendEvent(e);
}

void surface::insertText(const std::string& text, nsRange replacement) {
  if (input.Client != nullptr) {
    std::optional<platform::TextRange> r = clientRange(replacement);
    input.Client->ReplaceText(r ? &*r : nullptr, text);
    return;
  }
  platform::SurfaceEvent e;
  e.Kind = platform::EventInsertText;
  e.Text = text;
  if (replacement.Location != kNotFound) {
    // Converted while marked is still set, since the range counts the composition that is cleared
    // below.
    platform::TextRange r = textRange(replacement);
    e.Replace = true;
    e.From = r.Start;
    e.To = r.End;
  }
  // The content sees the composition end first and then the inserted text, so the two never
  // overlap.
  if (!marked.empty()) {
    marked.clear();
    platform::SurfaceEvent end;
    end.Kind = platform::EventComposition;
    sendEvent(end);
  }
  // Empty text with a range is a deletion and must be sent; without a range it changes nothing.
  if (!text.empty() || e.Replace) sendEvent(e);
}

void surface::discardComposition() {
  // Cleared first, so an unmarkText that comes back from the input context finds nothing to end.
  // The content gets no event for a discard.
  marked.clear();
  send(send(view.get(), "inputContext"), "discardMarkedText");
}

void surface::SetTextInput(const platform::TextInputState& next) {
  // These checks compare the old state with the new one and so must run before input is assigned.
  // A client's own composition is not in marked, hence no look at it here.
  if (next.Client != input.Client && input.Active) discardComposition();
  if (input.Active && next.Active && next.NoInputMethod && !input.NoInputMethod) {
    discardComposition();
  }
  // If a check above has already discarded the composition, marked is empty and this one does
  // nothing.
  if (input.Active && !next.Active && !marked.empty()) discardComposition();
  // The input context keeps the coordinates it was given, so it is told when the caret moves or
  // input starts.
  bool moved = next.Active != input.Active || !(next.Caret == input.Caret);
  input = next;
  if (next.Active && moved)
    send(send(view.get(), "inputContext"), "invalidateCharacterCoordinates");
}

namespace detail {

// The functions accept a view that has no surface and then give an empty answer or do nothing.
std::vector<objcMethod> textInputMethods() {
  using Self = Id;
  return {
      method("hasMarkedText",
             [](Self self, Sel) {
               surface* s = of(self);
               return s != nullptr && s->hasMarkedText();
             }),
      method("markedRange",
             [](Self self, Sel) {
               surface* s = of(self);
               // kNotFound says that there is no range; {0, 0} would be a real position at the
               // start of the text.
               return s == nullptr ? nsRange{kNotFound, 0} : s->markedRange();
             }),
      method("selectedRange",
             [](Self self, Sel) {
               surface* s = of(self);
               return s == nullptr ? nsRange{kNotFound, 0} : s->selectedRange();
             }),
      method("setMarkedText:selectedRange:replacementRange:",
             [](Self self, Sel, Id text, nsRange selection, nsRange replacement) {
               if (surface* s = of(self)) s->setMarkedText(stringOf(text), selection, replacement);
             }),
      method("unmarkText",
             [](Self self, Sel) {
               if (surface* s = of(self)) s->unmarkText();
             }),
      method("validAttributesForMarkedText",
             [](Self, Sel) -> Id { return send(classNamed("NSArray"), "array"); }),
      method("attributedSubstringForProposedRange:actualRange:",
             [](Self self, Sel, nsRange range, nsRange* actual) -> Id {
               surface* s = of(self);
               return s == nullptr ? 0 : s->substring(range, actual);
             }),
      method("insertText:replacementRange:",
             [](Self self, Sel, Id text, nsRange replacement) {
               if (surface* s = of(self)) s->insertText(stringOf(text), replacement);
             }),
      method("characterIndexForPoint:",
             [](Self self, Sel, NSPoint p) -> unsigned long long {
               surface* s = of(self);
               return s == nullptr ? kNotFound : s->characterIndex(p);
             }),
      method("firstRectForCharacterRange:actualRange:",
             [](Self self, Sel, nsRange range, nsRange* actual) -> NSRect {
               surface* s = of(self);
               return s == nullptr ? NSRect{} : s->firstRect(range, actual);
             }),
      method("doCommandBySelector:", [](Self, Sel, Sel) {}),
  };
}

}  // namespace detail
}  // namespace orvo::darwin::backend
