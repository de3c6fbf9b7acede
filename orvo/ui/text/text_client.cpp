/*
 * Serves a platform input method that reads and edits the text of the focused element. A platform
 * call enters the adapter, which looks up the live client and, for rectangles and points, converts
 * between window and element coordinates. The field's client then drains the editor's queued
 * events, maps UTF-16 offsets to rune indices, and reads or edits the editor. Edits end in
 * publish, which marks the editor as ahead of its bound string; the adapter then asks for a frame
 * and refreshes the text-input state. Committing an element creates or replaces its adapter, and
 * dropping it releases the adapter before detaching the client.
 */
#include "orvo/ui/text/text_client.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/utf8.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/unicode/boundaries.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_area.h"
#include "orvo/ui/text/text_field.h"
#include "orvo/ui/text/text_routing.h"

namespace orvo::ui {
namespace {

// Offsets from the platform count UTF-16 units, while the editor counts runes; U+1F600 is two
// units but one rune.
int unitsOf(std::string_view s) { return static_cast<int>(base::UTF16Count(s)); }
int runesOf(std::string_view s) { return static_cast<int>(base::RuneCount(s)); }

// The byte offset in s of a UTF-16 offset, rounded down to a whole rune and
// clamped to s.
size_t clientByteAt(std::string_view s, int units) {
  return base::ByteOffsetOfUTF16(s, static_cast<size_t>(std::max(units, 0)));
}

// The runes of s before a UTF-16 offset, rounded down.
int runesBefore(std::string_view s, int units) {
  // In a text of U+1F600 and "b", offset 1 falls inside the surrogate pair and gives 0 runes;
  // offset 2 gives 1.
  return runesOf(s.substr(0, clientByteAt(s, units)));
}

// The UTF-16 length of the first runes of s.
int unitsOfRunes(std::string_view s, int runes) {
  return unitsOf(s.substr(0, base::ByteOffsetOfRune(s, static_cast<size_t>(std::max(runes, 0)))));
}

// Sorts the ends and raises negative ones to 0, so {5, 2} becomes {2, 5} and {-4, 1} becomes {0,
// 1}. The upper end is not limited here, as the text's length is unknown.
platform::TextRange ordered(platform::TextRange r) {
  return {std::max(0, std::min(r.Start, r.End)), std::max(0, std::max(r.Start, r.End))};
}

bool disabledState(const state& st) { return (st.flags & kFlagDisabled) != 0; }

// The UI thread's own caret question is under way (askingForCaret).
bool caretQuestion = false;

}  // namespace

// While this is on, prepare leaves the queue alone, so asking where the caret is does not apply
// edits as a side effect.
void askingForCaret(bool on) { caretQuestion = on; }

// --- The field's client ---

state* widgetTextInput::owner() const {
  auto found = rt->states.find(id);
  // The state is looked up on each call, and must still hold this very editor: an id whose state
  // got a new editor gives null.
  if (found == rt->states.end() || found->second->editor.get() != ed) return nullptr;
  return found->second.get();
}

// With "ab", the caret at 1 and the composition "X", offset 1 is rune 1 of the buffer, offset 2 is
// 1 + 1 = 2 at the end of the composition, and offset 3 is the buffer's offset 2 plus the
// composition's one rune, 3.
int widgetTextInput::virtualRune(int u) const {
  u = std::max(u, 0);
  if (ed->compose.empty()) return ed->buf.runeAtUTF16(u);
  int caret = ed->editorSelection.caret;
  int u0 = ed->buf.utf16At(caret);
  int k = unitsOf(ed->compose);
  if (u <= u0) return ed->buf.runeAtUTF16(u);
  if (u > u0 + k) return ed->buf.runeAtUTF16(u - k) + runesOf(ed->compose);
  return caret + runesBefore(ed->compose, u - u0);
}

// With "ab", the caret at 1 and a composition of one astral rune, rune 2 is 1 + 2 = 3 units and
// rune 3 is 2 + 2 = 4.
int widgetTextInput::virtualUnits(int r) const {
  r = std::max(r, 0);
  int caret = ed->editorSelection.caret;
  if (ed->compose.empty() || r <= caret) return ed->buf.utf16At(r);
  int c = runesOf(ed->compose);
  if (r >= caret + c) return ed->buf.utf16At(r - c) + unitsOf(ed->compose);
  return ed->buf.utf16At(caret) + unitsOfRunes(ed->compose, r - caret);
}

void widgetTextInput::prepare() {
  // The document is synchronized even when no events are queued, so this must stay ahead of the
  // early return.
  if (ed->document != nullptr) ed->syncBuffer();
  // The processing flag stops a question asked while process runs from draining the same queue
  // again.
  if (ed->queue.empty() || processing || caretQuestion) return;
  if (owner() == nullptr) return;
  processing = true;
  // Between frames the editor holds the options of the frame on screen.
  ed->process(rt->publicContext.Services());
  publish();
  processing = false;
}

void widgetTextInput::publish() {
  // A document is published at once. A bound string is not written here, only marked as behind.
  if (ed->document != nullptr) {
    ed->publishBuffer();
  } else if (ed->value != nullptr && !ed->nativeDirty && !ed->shows(*ed->value)) {
    // Taken only when nativeDirty is not yet set, so further edits before the next build keep the
    // value the string had at the first one. A string the application assigns in between can thus
    // be told from the old value.
    ed->nativeValue = *ed->value;
    ed->nativeDirty = true;
  }
  rt->blinkStart = rt->now();
}

std::pair<std::string, platform::TextRange> widgetTextInput::TextForRange(platform::TextRange r) {
  if (ed == nullptr) return {};
  prepare();
  platform::TextRange want = ordered(r);
  // A password field offers the composition alone, with offsets counted from its start; the
  // committed text is never part of the answer.
  if (ed->password) {
    const std::string& comp = ed->compose;
    size_t a = clientByteAt(comp, want.Start);
    size_t b = clientByteAt(comp, want.End);
    std::string_view view(comp);
    return {std::string(view.substr(a, b - a)),
            {unitsOf(view.substr(0, a)), unitsOf(view.substr(0, b))}};
  }
  // Both ends round down to whole runes, so the range returned may differ from the one asked for:
  // {1, 2} of U+1F600 and "b" gives {0, 2}.
  int b = virtualRune(want.Start);
  int c = virtualRune(want.End);
  platform::TextRange got{virtualUnits(b), virtualUnits(c)};
  std::string text;
  if (ed->compose.empty()) {
    text = ed->buf.slice(b, c);
  } else {
    // The answer is joined from up to three pieces: the buffer before the caret, the composition,
    // and the buffer after the caret. For "ab" with "X" at 1 and runes 0 to 3 these are "a", "X"
    // and "b".
    int caret = ed->editorSelection.caret;
    int c0 = runesOf(ed->compose);
    if (b < caret) text += ed->buf.slice(b, std::min(caret, c));
    int from = std::max(0, b - caret);
    int to = std::min(c - caret, c0);
    if (from < to) {
      std::string_view comp(ed->compose);
      size_t x = base::ByteOffsetOfRune(comp, static_cast<size_t>(from));
      size_t y = base::ByteOffsetOfRune(comp, static_cast<size_t>(to));
      text += comp.substr(x, y - x);
    }
    // Indices past the composition lose its c0 runes to become buffer indices. The max keeps a
    // range that starts before or inside the composition from repeating text before the caret.
    if (c > caret + c0) text += ed->buf.slice(std::max(b - c0, caret), c - c0);
  }
  // A document's text may hold invalid bytes, each counted as one unit in
  // the ranges above.
  if (!base::ValidUTF8(text)) text = base::ToValidUTF8EachByte(text);
  return {std::move(text), got};
}

platform::TextSelection widgetTextInput::Selection() {
  if (ed == nullptr) return {};
  prepare();
  if (!ed->compose.empty()) {
    // composeSelected counts from the start of the composition, so a plain field adds the caret's
    // offset to it.
    int shift = ed->password ? 0 : ed->buf.utf16At(ed->editorSelection.caret);
    return {{ed->composeSelected.Start + shift, ed->composeSelected.End + shift}, false};
  }
  if (ed->password) return {};
  auto [start, end] = ed->selection();
  int caret = ed->editorSelection.caret;
  // A visual selection can be several separate rune ranges, but the platform takes one. The range
  // touching the caret is reported, or an empty one at the caret when none does.
  if (ed->editorSelection.visualSelection && ed->editorSelection.selected.size() > 1) {
    start = end = caret;
    for (const runeRange& r : ed->editorSelection.selected) {
      if (r.start <= caret && caret <= r.end) {
        start = r.start;
        end = r.end;
        break;
      }
    }
  }
  return {{ed->buf.utf16At(start), ed->buf.utf16At(end)}, start != end && caret == start};
}

std::pair<platform::TextRange, bool> widgetTextInput::MarkedRange() {
  if (ed == nullptr) return {{}, false};
  prepare();
  if (ed->compose.empty()) return {{}, false};
  // The origin must match the one TextForRange uses, which is 0 in a password field.
  int u0 = ed->password ? 0 : ed->buf.utf16At(ed->editorSelection.caret);
  return {{u0, u0 + unitsOf(ed->compose)}, true};
}

void widgetTextInput::ReplaceText(const platform::TextRange* range, std::string_view text) {
  if (ed == nullptr) return;
  prepare();
  if (ed->readOnly) return;
  if (range == nullptr || ed->password) {
    // Final text takes the place of the composition and joins the undo step recorded when it
    // began. After UnmarkText the composition is empty but compositionActive may still be set, and
    // the text joins that step too.
    if (!ed->compose.empty() || (ed->compositionActive && !ed->undo.empty())) {
      ed->compose.clear();
      int caret = ed->editorSelection.caret;
      ed->replace(caret, caret, text);
    } else {
      ed->insert(text);
    }
  } else {
    platform::TextRange r = ordered(*range);
    // Both ends are resolved before commitCompose moves the composition into the buffer, so they
    // count runes of the text the input method was shown.
    int a = virtualRune(r.Start);
    int b = virtualRune(r.End);
    bool active = ed->compositionActive;
    ed->commitCompose();
    // An active composition has already recorded its step; another one here would split a single
    // edit into two undo steps.
    if (!active) ed->record(/*typing=*/false);
    ed->replace(a, b, text);
  }
  // Whichever branch ran, no trace of the composition may remain, or the next insertion would join
  // its undo step.
  ed->compose.clear();
  ed->compositionActive = false;
  ed->composeCaret = 0;
  ed->composeSelected = {};
  ed->hasDesired = false;
  if (ed->area != nullptr) ed->area->reveal = true;
  publish();
}

void widgetTextInput::SetMarkedText(const platform::TextRange* range, std::string_view marked,
                                    platform::TextRange selected) {
  if (ed == nullptr) return;
  prepare();
  if (ed->readOnly) return;
  // The composition is counted in runes, drawn, and handed back to the
  // input method (in a password field too).
  const std::string text = asText(marked);
  // Clearing a composition that does not exist must stop here, or it would delete the selection
  // and record an empty undo step.
  if (text.empty() && range == nullptr && ed->compose.empty()) return;
  // Text is removed only when a composition starts or a range is named. Later updates just
  // exchange compose, and leave the buffer and the undo steps alone.
  if (ed->compose.empty() || range != nullptr) {
    auto [start, end] = ed->selection();
    if (range != nullptr && !ed->password) {
      platform::TextRange r = ordered(*range);
      start = virtualRune(r.Start);
      end = virtualRune(r.End);
    }
    std::vector<runeRange> picked;
    if (range == nullptr) picked = ed->selectedRanges();
    // After UnmarkText the flag can be set with an empty composition. A composition started then
    // is a new one and records its own step.
    bool withText = ed->compositionActive && !ed->compose.empty();
    ed->commitCompose();
    if (!withText) ed->record(/*typing=*/false);
    ed->compositionActive = true;
    if (picked.size() >= 2) {
      // Going from the last range to the first keeps the remaining indices valid: of {1, 2} and
      // {4, 6}, removing the first one first would move the second to {3, 5}.
      for (size_t i = picked.size(); i-- > 0;) ed->replace(picked[i].start, picked[i].end, "");
    } else if (start != end) {
      ed->replace(start, end, "");
    }
  }
  ed->compose = text;
  int k = unitsOf(text);
  platform::TextRange sel = ordered(selected);
  // The ends are limited to the text's k units and rounded down to whole runes, because the
  // platform counted them before invalid bytes were replaced.
  int lo = unitsOfRunes(text, runesBefore(text, std::min(sel.Start, k)));
  int hiRunes = runesBefore(text, std::min(sel.End, k));
  ed->composeSelected = {lo, unitsOfRunes(text, hiRunes)};
  // This one counts runes while composeSelected counts units: after the first of two astral runes
  // they are 1 and {2, 2}.
  ed->composeCaret = hiRunes;
  ed->dragging = false;
  if (ed->area != nullptr) ed->area->reveal = true;
  publish();
}

void widgetTextInput::UnmarkText() {
  if (ed == nullptr) return;
  prepare();
  bool active = ed->compositionActive;
  ed->commitCompose();
  // Putting the flag back after the commit lets a ReplaceText that follows insert without
  // recording a step of its own.
  ed->compositionActive = active;
  publish();
}

// The answer covers at most one character from the start of the range, or a caret one unit wide
// when there is none to cover. The rectangle is relative to the element.
TextInputBounds widgetTextInput::BoundsForRange(platform::TextRange r) {
  if (ed == nullptr) return {};
  prepare();
  state* st = owner();
  if (st == nullptr) return {};
  platform::TextRange want = ordered(r);
  int caret = ed->editorSelection.caret;
  int c0 = runesOf(ed->compose);
  int inside = ed->compose.empty() ? 0 : ed->composeCaret;
  // In a password field the range does not choose the place; the rectangle stands at the caret
  // within the composition.
  int b = ed->password ? caret + inside : virtualRune(want.Start);
  int end = ed->password ? b : std::max(b, virtualRune(want.End));
  TextInputBounds out;
  if (ed->area != nullptr) {
    if (!ed->area->known) return {};
    // Text positions of display positions, with the runes into the
    // composition for those inside it.
    auto at = [&](int d) {
      if (d <= caret || c0 == 0) return ed->area->caretAt(*ed, d, 0);
      if (d <= caret + c0) return ed->area->caretAt(*ed, caret, d - caret);
      return ed->area->caretAt(*ed, d - c0, 0);
    };
    areaCaret from = at(b);
    out.Rect = {ed->originX + from.x, static_cast<float>(from.y - ed->area->scroll) + ed->originY,
                1, from.h};
    out.Covered = {virtualUnits(b), virtualUnits(b)};
    // The start lies in the buffer's own text. The next grapheme is found there and turned back
    // into a display index: with the caret at 1 and one composed rune, display index 3 is buffer
    // index 2. Before the caret, cut stops at it so as not to run into the composition.
    if (end > b && (b < caret || b >= caret + c0)) {
      int text = b < caret ? b : b - c0;
      int cut = ed->graphemes.next(ed->buf, text) + (b < caret ? 0 : c0);
      if (b < caret) cut = std::min(cut, caret);
      cut = std::min(cut, end);
      areaCaret to = at(cut);
      // When the character's end is on another line the caret rectangle stays. The minimum and the
      // absolute width also serve text running right to left.
      if (to.y == from.y && to.x != from.x) {
        out.Rect.X = ed->originX + std::min(from.x, to.x);
        out.Rect.W = std::abs(to.x - from.x);
        out.Covered.End = virtualUnits(cut);
      }
    } else if (end > b) {
      // Inside the composition the step is one rune, since the editor's grapheme search works on
      // the buffer, which does not hold the composition.
      int cut = b + 1;
      areaCaret to = at(cut);
      if (to.y == from.y && to.x != from.x) {
        out.Rect.X = ed->originX + std::min(from.x, to.x);
        out.Rect.W = std::abs(to.x - from.x);
        out.Covered.End = virtualUnits(cut);
      }
    }
  } else {
    const text::Layout* l = freshLayout();
    if (l == nullptr) return {};
    int n = static_cast<int>(l->Runes.size());
    int index = std::clamp(b, 0, n);
    // The caret's affinity says which side it belongs to where an index has two places, so it
    // applies only to the caret's own index.
    uint8_t affinity =
        b == caret + inside ? ed->editorSelection.caretAffinity : text::CaretPosition::Downstream;
    text::CaretBox box = l->CaretAt({index, affinity});
    out.Rect = {box.X + ed->originX - ed->scrollX, box.Y + ed->originY, 1, box.Height};
    out.Covered = {virtualUnits(b), virtualUnits(b)};
    if (end > b && index < n) {
      text::Boundaries bounds;
      // The shaped runes include the composition, so here grapheme steps need no mapping between
      // buffer and display indices.
      bounds.Reset(l->Runes);
      int cut = std::min(end, static_cast<int>(bounds.NextGrapheme(index)));
      std::vector<scene::Rect> rects = l->Selection(index, cut);
      if (!rects.empty()) {
        out.Rect = {rects.front().X + ed->originX - ed->scrollX, rects.front().Y + ed->originY,
                    rects.front().W, rects.front().H};
        out.Covered.End = virtualUnits(cut);
      }
    }
  }
  // A rectangle without width counts as one unit wide, as an empty one could not intersect the
  // element's box.
  out.Shows = !scene::Rect{0, 0, st->w, st->h}
                   .Intersect({out.Rect.X, out.Rect.Y, std::max(out.Rect.W, 1.0f), out.Rect.H})
                   .Empty();
  if (ed->password) {
    int k = unitsOf(ed->compose);
    // Covered is told in units of the composition, the only text the input method knows of here.
    out.Covered = {std::min(k, want.Start), std::min(k, want.End)};
  }
  return out;
}

std::pair<int, bool> widgetTextInput::IndexForPoint(float x, float y) {
  if (ed == nullptr) return {0, false};
  prepare();
  if (ed->password) return {0, false};
  if (ed->area != nullptr) {
    if (!ed->area->known) return {0, false};
    // The hit test includes the composition, so its index is one of the virtual text, as
    // virtualUnits expects.
    text::CaretPosition p = ed->area->hitPosition(*ed, /*withCompose=*/true, x - ed->originX,
                                                  y - ed->originY + ed->area->scroll);
    return {virtualUnits(static_cast<int>(p.Index)), true};
  }
  const text::Layout* l = freshLayout();
  if (l == nullptr) return {0, false};
  text::CaretPosition p = l->PositionAt(x - ed->originX + ed->scrollX, y - ed->originY);
  return {virtualUnits(static_cast<int>(p.Index)), true};
}

const text::Layout* widgetTextInput::freshLayout() {
  if (ed->area != nullptr || ed->layout == nullptr) return nullptr;
  text::System& sys = textSystem(*rt);
  std::string shown = displayText(*ed);
  // A new generation of the text system makes the layout stale even for the same text. The
  // returned pointer belongs to the editor and holds only until its layout is replaced.
  if (ed->layout->Params.Text != shown || ed->layoutGeneration != sys.Generation()) {
    text::Params p = ed->layout->Params;
    p.Text = std::move(shown);
    p.Spans = ed->password ? std::string() : ed->rangeKey(0, ed->buf.n);
    ed->layout = sys.Layout(p);
    ed->layoutGeneration = sys.Generation();
  }
  return ed->layout.get();
}

// --- The adapter the platform holds ---

ui::TextInputClient* textInputAdapter::live(state** where) const {
  if (released || rt->closed || !rt->windowFocused || rt->focused != id) return nullptr;
  auto found = rt->states.find(id);
  if (found == rt->states.end()) return nullptr;
  state& st = *found->second;
  // An adapter that was replaced finds a valid client in the state, but must not use it; only the
  // state's present adapter may.
  if (st.textAdapter.get() != this || st.textClient == nullptr || disabledState(st)) return nullptr;
  if (where != nullptr) *where = &st;
  return st.textClient.get();
}

void textInputAdapter::changed() {
  // Inside a frame no other frame is requested. The text-input state is refreshed in both cases.
  if (!rt->inFrame) rt->requestFrame();
  updateTextInput(*rt);
}

std::pair<std::string, platform::TextRange> textInputAdapter::TextForRange(platform::TextRange r) {
  ui::TextInputClient* c = live(nullptr);
  if (c == nullptr) return {};
  return c->TextForRange(ordered(r));
}

platform::TextSelection textInputAdapter::Selection() {
  ui::TextInputClient* c = live(nullptr);
  if (c == nullptr) return {};
  platform::TextSelection s = c->Selection();
  return {ordered(s.Range), s.Reversed};
}

std::optional<platform::TextRange> textInputAdapter::MarkedRange() {
  ui::TextInputClient* c = live(nullptr);
  if (c == nullptr) return std::nullopt;
  auto [range, marked] = c->MarkedRange();
  if (!marked) return std::nullopt;
  return ordered(range);
}

void textInputAdapter::ReplaceText(const platform::TextRange* range, const std::string& text) {
  ui::TextInputClient* c = live(nullptr);
  if (c == nullptr) return;
  c->ReplaceText(range, text);
  changed();
}

void textInputAdapter::SetMarkedText(const platform::TextRange* range, const std::string& text,
                                     platform::TextRange selection) {
  ui::TextInputClient* c = live(nullptr);
  if (c == nullptr) return;
  c->SetMarkedText(range, text, selection);
  changed();
}

void textInputAdapter::UnmarkText() {
  ui::TextInputClient* c = live(nullptr);
  if (c == nullptr) return;
  c->UnmarkText();
  changed();
}

std::optional<platform::TextInputClient::Bounds> textInputAdapter::BoundsForRange(
    platform::TextRange r) {
  state* st = nullptr;
  ui::TextInputClient* c = live(&st);
  if (c == nullptr) return std::nullopt;
  TextInputBounds b = c->BoundsForRange(r);
  // A client with nothing to say returns default bounds, which become no answer. A rectangle that
  // is merely out of view keeps its height and is passed on.
  if (!b.Shows && b.Rect.W == 0 && b.Rect.H == 0 && b.Covered == platform::TextRange{})
    return std::nullopt;
  // The element's position comes first, then its world transform, then the zoom: without a
  // transform, x 5 in an element at 10 with zoom 2 is at 30.
  scene::Rect on = st->world.Bounds({st->x + b.Rect.X, st->y + b.Rect.Y, b.Rect.W, b.Rect.H});
  float zoom = rt->contentZoom;
  if (zoom != 0 && zoom != 1) on = {on.X * zoom, on.Y * zoom, on.W * zoom, on.H * zoom};
  return Bounds{{on.X, on.Y, on.W, on.H}, b.Covered};
}

std::optional<int> textInputAdapter::IndexForPoint(double x, double y) {
  state* st = nullptr;
  ui::TextInputClient* c = live(&st);
  if (c == nullptr) return std::nullopt;
  // The steps of BoundsForRange in reverse, with a zoom of 0 taken as 1: window x 30 at zoom 2 in
  // an element at 10 is 5.
  double zoom = rt->contentZoom == 0 ? 1 : rt->contentZoom;
  std::optional<scene::Affine> inverse = st->world.Inverse();
  // A transform that flattens the element has no inverse, so no point can be mapped back.
  if (!inverse) return std::nullopt;
  scene::Vec2 p = inverse->Point(static_cast<float>(x / zoom), static_cast<float>(y / zoom));
  auto [index, ok] = c->IndexForPoint(p.X - st->x, p.Y - st->y);
  if (!ok) return std::nullopt;
  return index;
}

void textInputAdapter::release() {
  if (released) return;
  // Set before UnmarkText, so that a call arriving meanwhile gets no client from live. The client
  // comes from the weak pointer instead, because the element may no longer have the focus.
  released = true;
  std::shared_ptr<ui::TextInputClient> c = client.lock();
  if (c == nullptr || !c->MarkedRange().second) return;
  c->UnmarkText();
  if (!rt->inFrame && !rt->closed) rt->requestFrame();
}

// --- Elements ---

void setTextInputClient(node& n, std::shared_ptr<TextInputClient> client) {
  if (client == nullptr) {
    if (n.extraSet) n.moreExtra().textClient = nullptr;
    return;
  }
  n.moreExtra().textClient = std::move(client);
  n.flags |= kFlagFocusable | kFlagTracksHover;
}

void commitTextClient(state& st, const node& n) {
  const std::shared_ptr<TextInputClient>& client = n.extra().textClient;
  if (st.textClient != client) {
    // Released while st.textClient still holds the old client; if that were the last owner,
    // assigning first would destroy it before its composition could end.
    if (st.textAdapter != nullptr) st.textAdapter->release();
    st.textAdapter.reset();
    st.textClient = client;
  }
  if (st.textClient != nullptr && st.textAdapter == nullptr)
    st.textAdapter = std::make_shared<textInputAdapter>(st.rt, st.id, st.textClient);
}

void dropTextClient(state& st) {
  // The bound string may be gone with the element: nothing reads it again.
  if (st.editor != nullptr) st.editor->value = nullptr;
  // This must come after value is cleared, since ending a composition publishes and would read the
  // string, and before detach, after which the client reports no composition to end.
  if (st.textAdapter != nullptr) st.textAdapter->release();
  // The client may outlive the editor in this pass's elements.
  if (st.editor != nullptr && st.editor->client != nullptr) st.editor->client->detach();
  st.textAdapter.reset();
  st.textClient.reset();
}

bool focusTakesText(const engine& rt) {
  if (!rt.windowFocused) return false;
  auto found = rt.states.find(rt.focused);
  if (found == rt.states.end()) return false;
  const state& st = *found->second;
  // A client without an editor takes text whenever its element is enabled; a field must also not
  // be read-only.
  if (st.textClient != nullptr)
    return !disabledState(st) && (st.editor == nullptr || !st.editor->readOnly);
  return st.input && st.editor == nullptr && st.takesText;
}

}  // namespace orvo::ui
