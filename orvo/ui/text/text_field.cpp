/*
 * Keeps an editor in the element's state from frame to frame, feeds it the user's edits, copies
 * the result into the caller's string, and measures, places and paints the text. buildTextField
 * loads the string, saves the previous build's options in ed.shown, resets them for the setters to
 * fill anew, and binds fieldValueInput, which applies the queue under the saved options. Layout
 * then stores the shaped text, origin and scroll offset in the editor, where inputBaseline and
 * paintInput read them, so layout has to run first. Single-line text goes through shapeInput,
 * while a multi-line field hands layout and painting to its area.
 */
#include "orvo/ui/text/text_field.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "base/utf8.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/host/services.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/layout/layout_hooks.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/scroll/scroll.h"
#include "orvo/ui/style/paint_stages.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_area.h"
#include "orvo/ui/text/text_client.h"
#include "orvo/ui/text/text_key.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {
namespace {

// The bullet a password field shows for every rune.
constexpr std::string_view kBullet = "\u2022";

bool fieldFocused(const engine& rt, const node& e) { return rt.focused == e.id; }

// Discards the composition without inserting it into the text; commitCompose is the call for text
// that should stay.
void dropComposition(editor& ed) {
  ed.compose.clear();
  ed.composeCaret = 0;
  ed.composeSelected = {};
  ed.compositionActive = false;
}

// Loads text given by the caller (not an edit of the user's).
void loadValue(editor& ed, std::string_view text) {
  ed.setText(text);
  dropComposition(ed);
}

// The string value input: runs as the constructor returns. The edits
// typed while the previous frame was on screen are judged by its options.
void fieldValueInput(node& n) {
  if (n.st == nullptr || n.st->editor == nullptr) return;
  state& st = *n.st;
  editor& ed = *st.editor;
  engine& rt = *n.c->rt;
  bool live = usable(n);
  bool focused = fieldFocused(rt, n);
  // Edits the input method made between frames, kept by the build because
  // the application left the string alone.
  bool native = std::exchange(ed.nativeDirty, false);
  // buildTextField has already reset the options when this runs, so the edits go through
  // withShown, which brings back those in ed.shown. Without it, a field shown read-only would
  // accept typing as soon as the new build began.
  ed.withShown([&] {
    uint64_t before = ed.buf.version;
    // Focus moved away: the composition becomes text rather than vanish.
    if (live && !focused && !ed.compose.empty()) ed.commitCompose();
    // A field that has lost focus still works off its queue, because those edits were made while
    // it had the focus.
    if (live && (focused || !ed.queue.empty())) {
      std::optional<std::pair<float, float>> pointer;
      // The pointer position is passed only while the press began on this field, converted to its
      // own coordinates.
      if (rt.pressed == &st) {
        scene::Vec2 at = st.local(rt.pointerX, rt.pointerY);
        pointer = std::pair{at.X, at.Y};
      }
      ed.process(rt.publicContext.Services(), pointer);
    }
    // Native edits changed the buffer before this call, so the version comparison alone would miss
    // them; the flag makes them reach the string.
    if ((ed.buf.version == before && !native) || ed.value == nullptr) return;
    // Edits by the input method on a field that was unusable or read-only are undone by loading
    // the bound string again.
    if (native && (!live || ed.readOnly)) {
      loadValue(ed, *ed.value);
      return;
    }
    std::string now = ed.String();
    // Edits that cancel out, such as a letter typed and deleted in one frame, move the version but
    // raise no change.
    if (*ed.value == now) return;
    *ed.value = std::move(now);
    raiseChange(st);
  });
  // An unusable field forgets its queue, so that old keystrokes do not appear once it is enabled
  // again.
  if (!live) ed.queue.clear();
  if (!live || !focused) dropComposition(ed);
}

float spacingOf(const Theme& t) { return t.Spacing > 0 ? t.Spacing : 4; }

text::Params areaParams(node& e, float width) {
  text::Params p = textParams(e, std::max(width, 1.0f));
  p.KeepSpaces = true;
  p.MaxLines = 0;
  return p;
}

// The shown text's parameters; a single line never wraps.
text::Params inputParams(node& e, editor& ed, float width) {
  text::Params p = textParams(e, width);
  p.Text = displayText(ed);
  // The ranges enter the parameters as a key, so shapeInput shapes again when that key changes. A
  // password gives none, since the ranges describe the real text and not the bullets.
  p.Spans = ed.password ? std::string() : ed.rangeKey(0, ed.buf.n);
  p.KeepSpaces = true;
  p.MaxLines = 0;
  if (!ed.multiline) p.Width = 0;
  return p;
}

// Unlike inputParams, this keeps the width for a single line too, so that the placeholder is laid
// out within the content box. It takes the placeholder as it is, also for a password field.
text::Params placeholderParams(node& e, editor& ed, float width) {
  text::Params p = textParams(e, width);
  p.Text = ed.placeholder;
  p.Spans.clear();
  p.MaxLines = 0;
  p.NoWrap = !ed.multiline;
  p.Ellipsis.clear();
  return p;
}

// The single-line layout, shaped again only when its inputs changed.
const text::Layout& shapeInput(engine& rt, editor& ed, const text::Params& p) {
  text::System& sys = textSystem(rt);
  uint64_t generation = sys.Generation();
  // Equal parameters are not enough to reuse the layout: a new generation of the text system also
  // makes it stale.
  if (ed.layout == nullptr || ed.layoutGeneration != generation || !(ed.layout->Params == p)) {
    ed.layout = sys.Layout(p);
    ed.layoutGeneration = generation;
  }
  return *ed.layout;
}

float firstLineHeight(const text::Layout& l) {
  return l.Lines.empty() ? 0 : l.Lines.front().Height;
}

// The line height of an empty text in the element's style.
float emptyLineHeight(node& e, float width) {
  text::Params p = areaParams(e, width);
  p.Text.clear();
  p.Spans.clear();
  std::shared_ptr<const text::Layout> l = textSystem(*e.c->rt).Layout(p);
  return l != nullptr ? firstLineHeight(*l) : 0;
}

// The border shows an invalid value, then focus, then hover; it is chosen
// at layout, after the build's setters marked the value.
void fieldBorder(node& e) {
  engine& rt = *e.c->rt;
  const Theme& t = rt.passTheme;
  // When none of the three states holds, the colour set during the build stays.
  if (e.rare().invalid) {
    e.borderC = t.Danger;
  } else if (fieldFocused(rt, e)) {
    e.borderC = t.Accent;
  } else if (std::find(rt.hover.begin(), rt.hover.end(), e.id) != rt.hover.end()) {
    e.borderC = t.Border.Mix(t.Text, 0.25f);
  }
}

// Sides are indexed top, right, bottom, left, so 3 is the left one. The sum is the distance from
// the element's edge to its content.
float padLeft(const node& e) { return e.pad[3] + e.border[3]; }
float padTop(const node& e) { return e.pad[0] + e.border[0]; }

void installInputPainting() {
  static const bool installed = [] {
    stages().paintInput = paintInput;
    return true;
  }();
  (void)installed;
}

}  // namespace

// A password gets one bullet per rune, composition included: "ab" with "c" being composed gives
// three. Rune positions therefore stay the same as in the plain text, and the caret index fits
// either form.
std::string displayText(const editor& ed) {
  std::string text = ed.String();
  if (!ed.compose.empty())
    text.insert(static_cast<size_t>(ed.buf.byteOf(ed.editorSelection.caret)), ed.compose);
  if (!ed.password) return text;
  std::string bullets;
  size_t runes = base::RuneCount(text);
  bullets.reserve(runes * kBullet.size());
  for (size_t i = 0; i < runes; ++i) bullets += kBullet;
  return bullets;
}

void keepTypedText(engine& rt) {
  for (auto& [id, owned] : rt.states) {
    editor* ed = owned->editor.get();
    // Editors with a document hold selectable text, not a field's, and a field without a string
    // has nowhere to write.
    if (ed == nullptr || ed->value == nullptr || ed->document != nullptr) continue;
    if ((owned->flags & kFlagTextField) == 0) continue;
    // The input method's edits count only if the string still equals the value they were made on.
    bool native = ed->nativeDirty && *ed->value == ed->nativeValue;
    if (ed->queue.empty() && !native) continue;
    // As a build would: an assignment by the application wins over the
    // input method's edits, and the queued ones apply on top of it.
    if (!native && !ed->shows(*ed->value)) loadValue(*ed, *ed->value);
    ed->onPaste = nullptr;
    ed->submit = nullptr;
    // No withShown is needed here, unlike in fieldValueInput: no build has reset the options since
    // the last frame, so the editor still holds the ones that were shown.
    ed->process(rt.publicContext.Services());
    ed->queue.clear();
    ed->nativeDirty = false;
    if (std::string now = ed->String(); *ed->value != now) *ed->value = std::move(now);
  }
}

node* buildTextField(context& c, std::string* value, bool multiline) {
  engine& rt = *c.rt;
  const Theme& t = rt.passTheme;
  node* n = c.newElement(Kind::kTextInput);
  n->moreExtra().widget = multiline ? "TextArea" : "TextInput";
  n->flags |= kFlagFocusable | kFlagTextField | kFlagTracksHover;
  if (multiline) n->flags |= kFlagScrollY;
  n->takesText = true;
  installInputPainting();
  state& st = *n->st;
  // An editor with a document belongs to selectable text, so it is replaced and not reused.
  // Otherwise the editor survives from build to build, with its caret, queue and scroll offset.
  if (st.editor == nullptr || st.editor->document != nullptr) {
    if (st.editor != nullptr && st.editor->client != nullptr) {
      // Its composition ends with it; its client answers nothing more.
      if (st.textAdapter != nullptr) st.textAdapter->release();
      st.editor->client->detach();
    }
    auto made = std::make_shared<editor>();
    made->now = [&rt] { return rt.now(); };
    made->setText(value != nullptr ? *value : std::string());
    // The caret of a new field starts behind the text: "hello" puts it at 5.
    made->editorSelection.caret = made->editorSelection.anchor = made->buf.n;
    st.editor = std::move(made);
  }
  editor& ed = *st.editor;
  if (ed.client == nullptr) ed.client = std::make_shared<widgetTextInput>(&ed, &rt, n->id);
  n->moreExtra().textClient = ed.client;
  // Only the pointer is kept, and edits are written through it later, so the string has to outlive
  // the frame.
  ed.value = value;
  ed.multiline = multiline;
  if (multiline && ed.area == nullptr) ed.area = std::make_unique<area>(textSystem(rt));
  if (value != nullptr) {
    // The input method's edits stand unless the application assigned the
    // string since; then its value wins.
    bool native = ed.nativeDirty && *value == ed.nativeValue;
    if (!native) ed.nativeDirty = false;
    if (!native && !ed.shows(*value)) loadValue(ed, *value);
  }
  // The copy has to come before the resets below, since fieldValueInput judges the waiting edits
  // by it. An option whose setter is not called in this build falls back to its default.
  ed.shown = editorOptions{ed.readOnly, ed.password, ed.maxLength, ed.onPaste, ed.onTextKey};
  ed.readOnly = false;
  ed.password = false;
  ed.maxLength = 0;
  ed.onPaste = nullptr;
  ed.onTextKey = nullptr;
  ed.lines = {0, 0};
  ed.placeholderColorSet = false;
  ed.caretWidth = 1;
  ed.ranges.clear();
  ed.apart = false;
  // The callback outlives this build, so it holds the state, which lasts across frames, and not
  // the node.
  state* held = &st;
  ed.submit = [held](uint8_t) { raiseSubmit(*held); };
  ed.consumePass = [&rt] { rt.consumed = true; };
  bindInput(*n, fieldValueInput);

  float s = spacingOf(t);
  // With a spacing of 4 this is 6 points above and below and 10 at the sides; with the border of 1
  // the content starts 11 points in.
  n->PaddingY(1.5f * s)->PaddingX(2.5f * s)->Radius({t.Radius})->Background(t.Surface);
  // Recoloured by the field's layout, once the build set its invalid mark.
  n->Border(1, t.Border);
  if (multiline) n->MinHeight(20 * s);
  return n;
}

editor* fieldEditor(node& n, bool inputOnly) {
  if (n.st == nullptr || n.st->editor == nullptr) return nullptr;
  if (inputOnly && n.kind != Kind::kTextInput) return nullptr;
  return n.st->editor.get();
}

float inputHeight(node& e, float innerW) {
  editor* ed = fieldEditor(e, true);
  if (ed == nullptr) return 0;
  if (ed->multiline) {
    float line = emptyLineHeight(e, innerW);
    auto [least, most] = ed->lines;
    // Without a maximum the height follows the paragraphs, not the wrapped lines: two paragraphs
    // give three lines, five give five.
    if (most <= 0) return static_cast<float>(std::max<size_t>(3, ed->buf.paras.size())) * line;
    float wrapped =
        ed->area != nullptr ? ed->area->wrappedHeight(*ed, areaParams(e, innerW), most) : line;
    // The maximum is applied last and wins over the minimum. With 20-point lines and limits of 2
    // and 4, ten wrapped lines give 80 points and a single one gives 40.
    return std::min(std::max(wrapped, static_cast<float>(least) * line),
                    static_cast<float>(most) * line);
  }
  return firstLineHeight(shapeInput(*e.c->rt, *ed, inputParams(e, *ed, innerW)));
}

void layoutInput(node& e, float w, float h) {
  editor* ed = fieldEditor(e, true);
  if (ed == nullptr) return;
  engine& rt = *e.c->rt;
  fieldBorder(e);
  ed->contentW = w;
  ed->originX = padLeft(e);
  ed->originY = padTop(e);
  if (ed->multiline && ed->area != nullptr) {
    state* st = e.st;
    double total = ed->area->layout(*ed, areaParams(e, w), h, e.pad[0], e.pad[2], st->scrollY);
    if (st->track != nullptr) {
      st->track->X = static_cast<float>(st->scrollX);
      st->track->Y = static_cast<float>(st->scrollY);
    }
    e.contentW = e.w;
    // Only the borders are added here, because the vertical padding was already handed to the
    // area's layout.
    e.contentH = total + e.border[0] + e.border[2];
    return;
  }
  const text::Layout& l = shapeInput(rt, *ed, inputParams(e, *ed, w));
  // A 20-point line in a 40-point box moves down by 10; a line taller than the box stays at the
  // top.
  if (!l.Lines.empty()) ed->originY += std::max(0.0f, (h - l.Lines.front().Height) * 0.5f);
  bool rtl = isRTL(e);
  // Alignment matters only while the text is narrower than the box. A 30-point text in 100 points
  // leaves 70: end alignment moves the origin from 11 to 81, centring to 46. In a right-to-left
  // field the end is on the left, so there the default moves the text and end alignment does not.
  if (l.Width < w) {
    float d = w - l.Width;
    Align align = resolvedTextField(e, kTextAlign, &textStyle::align);
    if (align == kAlignCenter) {
      ed->originX += d * 0.5f;
    } else if (align == kAlignEnd) {
      if (!rtl) ed->originX += d;
    } else if (rtl) {
      ed->originX += d;
    }
  }
  // The extra point leaves room for the caret behind the last letter: a 160-point text in a
  // 100-point box can scroll by 61.
  float reach = std::max(0.0f, l.Width - w + 1);
  if (fieldFocused(rt, e)) {
    int inside = ed->compose.empty() ? 0 : ed->composeCaret;
    float cx = l.CaretAt({ed->editorSelection.caret + inside, ed->editorSelection.caretAffinity}).X;
    // The text scrolls only as far as the caret needs. With the caret at 160 in a 100-point box
    // the offset becomes 61, and moving it to 0 brings the offset back to 0.
    if (cx - ed->scrollX < 0) ed->scrollX = cx;
    if (cx - ed->scrollX > w - 1) ed->scrollX = cx - w + 1;
  } else {
    ed->scrollX = rtl ? reach : 0;
  }
  // Clamping also pulls the offset back after the text became shorter or the box wider.
  ed->scrollX = std::max(0.0f, std::min(ed->scrollX, reach));
}

std::optional<float> inputBaseline(node& e) {
  editor* ed = fieldEditor(e, true);
  if (ed == nullptr) return std::nullopt;
  if (ed->multiline) {
    if (ed->area == nullptr || ed->buf.paras.front().layout == nullptr) return std::nullopt;
    const text::Layout& l = *ed->buf.paras.front().layout;
    if (l.Lines.empty()) return std::nullopt;
    return ed->originY + l.Lines.front().Baseline - static_cast<float>(ed->area->scroll);
  }
  if (ed->layout == nullptr || ed->layout->Lines.empty()) return std::nullopt;
  return ed->originY + ed->layout->Lines.front().Baseline;
}

void paintInput(Painter& p, node& e) {
  editor* ed = fieldEditor(e, true);
  if (ed == nullptr || p.rt == nullptr) return;
  // Nothing is painted before the first layout has filled either the single-line layout or the
  // area.
  if (ed->layout == nullptr && (ed->area == nullptr || !ed->area->known)) return;
  engine& rt = *p.rt;
  const Theme& t = rt.passTheme;
  Rect box{e.x + e.border[3], e.y + e.border[0], std::max(0.0f, e.w - e.border[1] - e.border[3]),
           std::max(0.0f, e.h - e.border[0] - e.border[2])};
  p.Clip(box, 0, [&] {
    textStyle style = resolvedText(e);
    bool focused = fieldFocused(rt, e);
    Color selection = style.selection.A > 0 ? style.selection : t.Selection;
    Color caret = style.caret.A > 0 ? style.caret : t.Accent;
    if (ed->buf.n == 0 && ed->compose.empty() && !ed->placeholder.empty()) {
      std::shared_ptr<const text::Layout> l =
          textSystem(rt).Layout(placeholderParams(e, *ed, ed->contentW));
      Color colour = ed->placeholderColorSet ? ed->placeholderColor : t.TextMuted;
      // The x position uses padLeft and not originX, because layoutInput has shifted originX to
      // align the empty text, while the placeholder's layout already spans the content width and
      // would be moved twice.
      if (l != nullptr)
        p.textLayout(*l, nullptr, e.x + padLeft(e), e.y + ed->originY, colour, style);
    }
    base::Duration since = rt.now() - rt.blinkStart;
    // The caret shows and blinks only while the window has the keyboard, so
    // that a window in the background asks for no blink frames; reading the
    // window's focus has its change repaint the field.
    if (focused) rt.focusRead = true;
    bool active = rt.windowFocused;
    if (ed->multiline && ed->area != nullptr) {
      areaLook look{focused, ed->readOnly, style.color, selection, caret, ed->caretWidth, since};
      look.active = active;
      std::optional<base::Duration> next =
          ed->area->paint(*ed, p, e.x + ed->originX, e.y + ed->originY, style, look);
      if (next) rt.scheduleAt(rt.now() + *next);
      return;
    }
    if (ed->layout == nullptr) return;
    const text::Layout& l = *ed->layout;
    float x = e.x + ed->originX - ed->scrollX;
    float y = e.y + ed->originY;
    std::optional<spanPaint> spans;
    if (!ed->password) spans = ed->rangeSpans(0, ed->buf.n);
    const spanPaint* sp = spans ? &*spans : nullptr;
    // The order matters: range backgrounds lie under the selection, the selection under the
    // letters, and the composition's underline and the caret on top.
    p.textBackgrounds(l, sp, x, y, style);
    if (focused) {
      for (const runeRange& r : ed->selectedRanges()) {
        if (r.start == r.end) continue;
        // The layout is of the shown text, so positions in the buffer are converted with
        // displayIndex first.
        for (const text::Rect& s : l.Selection(ed->displayIndex(r.start), ed->displayIndex(r.end)))
          p.Fill({x + s.X, y + s.Y, s.W, s.H}, selection, 0);
      }
    }
    p.textForeground(l, sp, x, y, style.color, style);
    int at = ed->editorSelection.caret;
    if (!ed->compose.empty()) {
      int runes = static_cast<int>(base::RuneCount(ed->compose));
      for (const text::Rect& s : l.Selection(at, at + runes))
        p.Fill({x + s.X, y + s.Y + s.H - 3, s.W, 1}, style.color, 0);
    }
    if (!focused || !active || ed->readOnly) return;
    blinkPhase phase = blinkAt(since);
    if (phase.on && ed->caretWidth > 0) {
      int inside = ed->compose.empty() ? 0 : ed->composeCaret;
      text::CaretBox cb = l.CaretAt({at + inside, ed->editorSelection.caretAffinity});
      float scale = p.scale > 0 ? p.scale : 1;
      float px = std::round((x + cb.X) * scale) / scale;
      // Position and width are rounded to whole device pixels, with at least one for the width: at
      // scale 2 a width of 0.2 still gives one pixel, half a point.
      float w = std::max(1.0f, std::round(ed->caretWidth * scale)) / scale;
      p.Fill({px, y + cb.Y, w, cb.Height}, caret, 0);
    }
    if (phase.next) rt.scheduleAt(rt.now() + *phase.next);
  });
}

void installTextFields(layoutHooks& hooks) {
  hooks.layoutInput = layoutInput;
  hooks.inputHeight = inputHeight;
  hooks.inputBaseline = inputBaseline;
}

// [SECTION] Options and selection

void setPlaceholder(node& n, std::string_view text) {
  // An element without an editor of its own (a wrapper around a field)
  // hands it to the element it forwards focus to.
  editor* ed = fieldEditor(n, false);
  if (ed == nullptr) ed = fieldEditor(focusTarget(n), false);
  if (ed != nullptr) ed->placeholder = std::string(text);
}

void setPlaceholderColor(node& n, Color color) {
  if (editor* ed = fieldEditor(n, true)) {
    ed->placeholderColor = color;
    ed->placeholderColorSet = true;
  }
}

// There is no way to switch it off, and none is needed, since each build starts with it off. A
// multi-line field ignores the call.
void setPassword(node& n) {
  editor* ed = fieldEditor(n, true);
  if (ed != nullptr && !ed->multiline) ed->password = true;
}

// A negative length becomes 0, which sets no limit.
void setMaxLength(node& n, int length) {
  if (editor* ed = fieldEditor(n, true)) ed->maxLength = std::max(length, 0);
}

// Turning it on drops a running composition at once, without adding it to the text.
void setReadOnly(node& n, bool on) {
  editor* ed = fieldEditor(n, true);
  if (ed == nullptr) return;
  ed->readOnly = on;
  if (on) dropComposition(*ed);
}

// A negative width becomes 0, which hides the caret; infinity and NaN fall back to 1.
void setCaretWidth(node& n, float width) {
  if (editor* ed = fieldEditor(n, true))
    ed->caretWidth = std::isfinite(width) ? std::max(width, 0.0f) : 1;
}

void setLines(node& n, int minimum, int maximum) {
  editor* ed = fieldEditor(n, true);
  if (ed != nullptr && ed->multiline) ed->lines = {minimum, maximum};
}

void setOnPaste(node& n, std::function<bool(std::string_view)> fn) {
  if (editor* ed = fieldEditor(n, true)) ed->onPaste = std::move(fn);
}

void setOnTextKey(node& n, std::function<bool(const TextKey&)> fn) {
  if (editor* ed = fieldEditor(n, true)) ed->onTextKey = std::move(fn);
}

// Calls within one build add up, as only buildTextField empties the list. Empty and reversed
// ranges are skipped.
void setTextRanges(node& n, std::initializer_list<TextRange> ranges) {
  editor* ed = fieldEditor(n, true);
  if (ed == nullptr) return;
  for (const TextRange& r : ranges) {
    if (r.Start < r.End) ed->ranges.push_back(r);
  }
  ed->apart = false;
}

void trackLines(node& n, TextLines* lines) {
  if (lines == nullptr) return;
  lines->Track(n.st != nullptr ? n.st->editor : nullptr);
}

// Works on selectable text as well as on fields. Positions are clamped to the text: anchor 10 and
// caret -3 on "abcd" become 4 and 0, which textSelection reports as 0 and 4. Outside a frame it
// requests one, so that the new selection gets painted.
void setTextSelection(node& n, int anchor, int caret) {
  editor* ed = fieldEditor(n, false);
  if (ed == nullptr) return;
  editorSelection& sel = ed->editorSelection;
  sel.visualSelection = false;
  sel.selected.clear();
  sel.caretAffinity = sel.anchorAffinity = 0;
  ed->hasDesired = false;
  sel.anchor = std::clamp(anchor, 0, ed->buf.n);
  sel.caret = std::clamp(caret, 0, ed->buf.n);
  if (ed->area != nullptr) ed->area->reveal = true;
  engine& rt = *n.c->rt;
  if (!rt.inFrame) rt.requestFrame();
}

std::pair<int, int> textSelection(node& n) {
  editor* ed = fieldEditor(n, false);
  return ed != nullptr ? ed->selection() : std::pair{0, 0};
}

// Keeps the direction of the selection, so the anchor may be greater than the caret.
std::pair<int, int> textAnchorCaret(node& n) {
  editor* ed = fieldEditor(n, false);
  if (ed == nullptr) return {0, 0};
  return {ed->editorSelection.anchor, ed->editorSelection.caret};
}

bool composing(node& n) {
  editor* ed = fieldEditor(n, false);
  return ed != nullptr && !ed->compose.empty();
}

}  // namespace orvo::ui
