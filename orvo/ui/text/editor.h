#pragma once

// The editor: the text-editing engine of one element (a TextInput, a
// TextArea or a selectable text), kept in the element's state across
// rebuilds. Input routing, menus and assistive actions never change its text
// directly: they append edit events to `queue`, and `process` applies them
// once per build pass through the operations here (insert, delete, replace)
// and the keys and commands of editor_keys.cpp. Every change of the text goes
// through `replace` (recorded in the undo history) or `edit` (not recorded).
//
// Positions are runes; `maxLength` counts UTF-16 units. Offsets from events
// are clamped into the text. Undo keeps at most 200 steps, and the oldest go
// while the steps hold more than `undoBytes` of text between them (the step
// being made stays, however large); typing (one rune into an empty
// selection, or a Backspace of one grapheme) coalesces into one step while no
// two keystrokes are 1 s or more apart.
//
// Thread contract: UI thread only. A bound TextBuffer (`document`) may be
// changed by other threads; the editor notices through its snapshots.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/platform/text_input.h"
#include "orvo/internal/text/params.h"
#include "orvo/ui/style/color.h"
#include "orvo/ui/text/text_area.h"
#include "orvo/ui/text/text_ranges.h"
#include "orvo/ui/textbuf/editor_buffer.h"
#include "orvo/ui/textbuf/editor_graphemes.h"
#include "orvo/ui/textbuf/span.h"
#include "orvo/ui/textbuf/text_buffer.h"

namespace orvo::text {
struct Layout;
}

namespace orvo::ui {

class Services;
class TextKey;
class widgetTextInput;

// A rune range [start, end).
struct runeRange {
  int start = 0;
  int end = 0;
  friend bool operator==(const runeRange&, const runeRange&) = default;
};

// Caret and selection. With visualSelection the selection is `selected`
// (ordered, disjoint; several ranges where mixed-direction text makes one
// visual highlight discontinuous); otherwise it is the span between caret and
// anchor. Affinities: 0 downstream, 1 upstream.
struct editorSelection {
  int caret = 0;
  int anchor = 0;
  uint8_t caretAffinity = 0;
  uint8_t anchorAffinity = 0;
  bool visualSelection = false;
  std::vector<runeRange> selected;
};

// One queued edit.
struct editEvent {
  enum kindOf : uint8_t { keyKind = 0, textKind = 1, markedKind = 2, commandKind = 3 };
  uint8_t kind = keyKind;
  // Key events: modifier bits and key number.
  uint8_t mods = 0;
  uint16_t key = 0;
  // Text to insert, the composition text, or the command name.
  std::string text;
  // Marked text: the caret inside the composition, in runes.
  int caret = 0;
  bool repeat = false;
  // from and to (runes) are set: the event replaces that range.
  bool replace = false;
  int from = 0;
  int to = 0;
};

// One change of an undo step. An application change (app) holds the whole
// text before the step in removed and the whole new text in inserted.
struct change {
  int at = 0;
  std::string removed;
  std::string inserted;
  bool app = false;
};

struct undoStep {
  std::vector<change> changes;
  int caret = 0;
  int anchor = 0;
  int caretAfter = 0;
  int anchorAfter = 0;
  editorSelection selectionBefore;
  editorSelection selectionAfter;
  // The bytes of text the changes hold, removed and inserted.
  size_t bytes = 0;

  // The text as it was before the step, from the current text.
  std::string before(std::string_view current) const;
};

// The options a build pass sets on an editor; `shown` keeps the previous
// pass's, by which queued events are judged.
struct editorOptions {
  bool readOnly = false;
  bool password = false;
  int maxLength = 0;
  // Sees pasted text first; true means handled.
  std::function<bool(std::string_view)> onPaste;
  // Sees key chords before the field does; true means handled.
  std::function<bool(const TextKey&)> onTextKey;
};

inline constexpr int kUndoLimit = 200;
// The text the undo steps hold together by default: each step holds what it
// removed and inserted, so that under the step limit alone a few pastes of
// 50 MB kept gigabytes.
inline constexpr size_t kUndoBytes = size_t{64} << 20;
inline constexpr base::Duration kCoalesceWindow = std::chrono::seconds(1);

// raw as the editor holds text: each run of invalid bytes as one U+FFFD. A
// stray lead byte beside a stray continuation byte would otherwise join them
// into one rune once the text between them goes, and the runes counted for
// the caret, the paragraphs and the history would no longer be the text's.
std::string asText(std::string_view raw);

struct editor {
  buffer buf;
  ui::graphemes graphemes;
  ui::editorSelection editorSelection;
  // The input method's marked text, shown at the caret but not part of the
  // text; empty when none.
  std::string compose;
  int composeCaret = 0;
  platform::TextRange composeSelected;
  bool compositionActive = false;
  // A shared document the editor is bound to (snapshot mode); null when none.
  std::shared_ptr<TextBuffer> document;
  // The document snapshot the buffer last loaded or wrote.
  TextSnapshot published;
  std::vector<editEvent> queue;
  bool multiline = false;
  bool readOnly = false;
  // UTF-16 units; below 1 means no limit.
  int maxLength = 0;
  bool password = false;
  std::function<bool(std::string_view)> onPaste;
  std::function<bool(const TextKey&)> onTextKey;
  // An OnTextKey function is running, and the number of the key it got.
  bool keying = false;
  uint64_t keySeq = 0;
  // The caller's bound string; null for selectable text.
  std::string* value = nullptr;
  // A selectable text's: the text it was last loaded from, and whether it
  // was loaded at all.
  std::string source;
  bool sourced = false;
  // The input-method client of a field (text_client.h), made with the
  // editor. After it changed the text between frames, nativeDirty is set and
  // nativeValue holds the bound string as it was, so that the next build
  // tells the client's edit from an assignment by the application.
  std::shared_ptr<widgetTextInput> client;
  std::string nativeValue;
  bool nativeDirty = false;
  // The application's string that setText made text, and the buffer's
  // version it left (shows).
  std::string loadedRaw;
  uint64_t loadedVersion = 0;
  // This build's highlighted ranges, merged into disjoint runs once apart;
  // the spans last made from them, kept for reuse from frame to frame.
  std::vector<TextRange> ranges;
  bool apart = false;
  std::vector<text::Span> paintStyles;
  std::vector<Span> paintSpans;
  editorOptions shown;
  float desiredX = 0;
  bool hasDesired = false;
  std::vector<undoStep> undo;
  std::vector<undoStep> redo;
  // The most bytes of text the undo steps hold together, the newest aside.
  // The redo steps were undo steps, so they hold no more than those did.
  size_t undoBytes = kUndoBytes;
  base::TimePoint lastEdit;
  // The engine's clock.
  std::function<base::TimePoint()> now = [] { return base::RealClock().Now(); };
  bool coalesce = false;
  bool dragging = false;
  // The unit of a pointer selection: 1 characters, 2 words, 3 lines.
  int dragUnit = 1;
  // Anchor and caret right after the press.
  std::pair<int, int> dragStart;

  // Geometry. A text area lays out a multi-line field paragraph by
  // paragraph; a single-line field or selectable text has one layout of the
  // display text (the text with the composition at the caret), set by its
  // field's layout. With neither, caret stops are graphemes in text order
  // and a line is the whole text.
  std::unique_ptr<ui::area> area;
  std::shared_ptr<const text::Layout> layout;
  // The single layout's horizontal scroll, and the text's origin in the
  // element (element coordinates of the layout's top left).
  float scrollX = 0;
  float originX = 0;
  float originY = 0;
  // The height of the box the text shows in (PageUp and PageDown).
  float viewHeight = 0;
  // The field's look, set by its options every build (text_field.cpp): the
  // placeholder (kept across builds), the caret width in points (0: none),
  // a text area's (minimum, maximum) visible lines, the content width of
  // the last layout, and the text system generation the single layout was
  // shaped in.
  std::string placeholder;
  Color placeholderColor;
  bool placeholderColorSet = false;
  float caretWidth = 1;
  std::pair<int, int> lines{0, 0};
  float contentW = 0;
  uint64_t layoutGeneration = 0;

  // Set by the field that shows the editor (text_field.cpp): a single-line
  // field's Enter marks the element submitted, and a paste seen by OnPaste
  // consumes the build pass. Selectable text sets neither.
  std::function<void(uint8_t mods)> submit;
  std::function<void()> consumePass;

  std::string String() const { return buf.string(); }
  // Whether value is what the editor holds: its text, or a string of the
  // application's that it loaded with invalid bytes made U+FFFD, while no
  // edit has changed it since. The bound string keeps the application's
  // bytes until the user edits it.
  bool shows(std::string_view value) const {
    return (buf.version == loadedVersion && !loadedRaw.empty()) ? value == loadedRaw
                                                                : value == String();
  }
  // (start, end) of the selection.
  std::pair<int, int> selection() const;

  // Applies and empties the queue; key and command events reach the
  // clipboard through services. pointer is where the pointer is, in element
  // coordinates, while the element is still pressed: a selection drag
  // follows it every frame, so that the selection grows while the text
  // scrolls under a still pointer.
  void process(const Services& services,
               std::optional<std::pair<float, float>> pointer = std::nullopt);
  // Replaces the selection by text, recorded.
  void insert(std::string_view text);
  // Removes [a, b), recorded.
  void deleteRange(int a, int b);
  // The recording replacement of every edit (a <= b; callers check
  // read-only).
  void replace(int a, int b, std::string_view text);
  // The bare replacement: no filter, no limit, no history.
  void edit(int a, int b, std::string_view text);
  // The longest prefix of text that keeps the text within maxLength once
  // [a, b) is gone.
  std::string_view fit(int a, int b, std::string_view text) const;
  // Turns a pending composition into text, joining the open undo step.
  void commitCompose();
  // Takes a text given by the application (not an edit); undoing the last
  // step afterwards gives back the user's text from before it.
  void setText(std::string_view text);
  // Opens or extends an undo step.
  void record(bool typing);
  // Undo (redo false) or redo.
  void takeBack(bool redoing);
  // Runs fn with the options of the previous build pass.
  void withShown(const std::function<void()>& fn);
  // Document binding: loads a snapshot of the bound document, dropping the
  // history, the queue and the composition.
  void loadBuffer(const TextSnapshot& snapshot);
  // Reloads when the bound document moved on since `published`.
  void syncBuffer();
  // Writes the buffer's text to the bound document unless another party
  // changed it since `published`; then that change wins and is loaded, and
  // the editor's unpublished change is dropped.
  void publishBuffer();

  // Keys, commands and caret moves (editor_keys.cpp).
  bool wants(uint8_t mods, platform::Key key, bool repeat) const;
  // Offers k to onTextKey, numbering it and marking the call; true when the
  // function handled it.
  bool textKey(TextKey& k);
  void key(const Services& services, uint8_t mods, platform::Key key);
  void command(const Services& services, std::string_view name);
  void move(int p, bool extend);
  void movePosition(int p, uint8_t affinity, bool extend);
  std::vector<runeRange> selectedRanges() const;
  std::string selectedText() const;
  std::pair<int, int> lineEdges(int p);
  // The logical ranges of the visual stretch between anchor and caret.
  std::vector<runeRange> visualRanges();
  bool caretParagraphRTL();
  // Moves the caret lines visual lines down (up when negative).
  void vertical(int lines, bool extend);
  // Pointer selection in element coordinates; shift extends a single click.
  void press(int clicks, int button, float x, float y, bool shift);
  void drag(float x, float y);
  text::CaretPosition hitPosition(float x, float y);
  // The highlighted ranges over the runes [a, b) of the text, as the
  // encoded spans to shape with (empty when no range there has a weight)
  // and as the spans to paint with (none when no range there has a colour).
  // Offsets of the spans count the composition shown at the caret.
  std::string rangeKey(int a, int b);
  std::optional<spanPaint> rangeSpans(int a, int b);
  // Display index (the composition shown at the caret) and back.
  int displayIndex(int p) const;
  int textIndex(int d) const;

 private:
  // Drops the oldest undo steps while the steps hold more than undoBytes,
  // keeping the newest.
  void trimHistory();
  // The index of the first range holding or following a, merging first.
  size_t inReach(int a);
  // Fills paintStyles and paintSpans for [a, b); false when no range there
  // matters for shaping (a weight) or painting (a colour).
  bool styleRanges(int a, int b, bool shaping);
  bool emacsKey(platform::Key key, bool extend);
  void visualNext(int direction, bool extend);
  void collapseVisual(int direction);
  void revealCaret() {
    if (area) area->reveal = true;
  }
};

}  // namespace orvo::ui
