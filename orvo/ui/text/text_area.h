#pragma once

// The layout of a multi-line text area. A text area may hold a long text, so
// it never shapes the whole of it: it lays out one paragraph (the text
// between two line feeds) at a time, keeps each paragraph's layout and
// measured height in the editor's paragraph records, and counts every
// paragraph it has not measured as the average measured height in the
// height tree (editor_heights.h). The viewport is anchored to a paragraph
// (`anchor`, `anchorOff`), so that replacing estimates by measurements above
// the viewport does not move what the user sees.
//
// It answers the editor's geometric questions (caret box, visual line
// edges, hit testing, the paragraph layouts for visual caret moves), scrolls
// to reveal the caret, paints the visible paragraphs with the selection,
// composition underline and blinking caret, and gives the wrapped height
// used to size a field. TextLines shows the paragraph geometry to
// application code (line numbers beside the area).
//
// Offsets are rune offsets of the editor's buffer unless said otherwise; y
// values are content coordinates (0 at the top of the first paragraph).
// Thread contract: UI thread only, owned by its editor.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/text/params.h"
#include "orvo/internal/text/values.h"
#include "orvo/ui/style/color.h"
#include "orvo/ui/textbuf/editor_heights.h"

namespace orvo::text {
class System;
struct Layout;
}  // namespace orvo::text

namespace orvo::ui {

struct editor;
struct paragraph;
class Painter;
struct textStyle;

// The caret blink: half a period shown, half hidden, and no more blink frames
// once no input restarted it for a while (the caret keeps its phase).
inline constexpr base::Duration kBlinkHalf = std::chrono::milliseconds(530);
inline constexpr base::Duration kBlinkStop = std::chrono::seconds(30);
// Paragraph layouts kept on each side of the visible ones, and how many more
// may pile up before the memory bound evicts the others.
inline constexpr int kAreaKeep = 128;
inline constexpr int kAreaSlack = 512;
// The line height when nothing says better.
inline constexpr float kFallbackLine = 18;

// The phase of the caret blink t after its last restart: whether the caret
// shows, and how long until the next edge when another frame is wanted.
struct blinkPhase {
  bool on = true;
  std::optional<base::Duration> next;
};
blinkPhase blinkAt(base::Duration t);

// A caret box in content coordinates.
struct areaCaret {
  float x = 0;
  double y = 0;
  float h = 0;
};

// What painting needs from the element that shows the area.
struct areaLook {
  bool focused = false;
  bool readOnly = false;
  Color text;
  Color selection;
  Color caret;
  float caretWidth = 1;
  // The time since the caret blink last restarted.
  base::Duration sinceBlink{};
  // The window has the keyboard: only then does the caret show and blink.
  bool active = true;
};

struct area {
  explicit area(text::System& system) : sys(&system) {}

  text::System* sys;
  heights hs;
  // The parameters of every paragraph layout (Text empty), `known` once set.
  text::Params params;
  bool known = false;
  // The buffer version the heights describe.
  uint64_t version = 0;
  // The height of the first line of an empty text in params.
  float line = 0;

  double scroll = 0;
  int anchor = 0;
  double anchorOff = 0;
  double lastScroll = 0;
  bool reveal = true;

  int first = 0;
  int last = 0;
  int laid = 0;

  float wrapped = 0;
  text::Params wrappedParams;
  uint64_t wrappedVersion = 0;
  std::string wrappedCompose;
  int wrappedLines = 0;
  bool wrappedOK = false;

  // Adopts params (Text ignored) and rebuilds the heights when the
  // parameters or the buffer moved on.
  void sync(editor& ed, const text::Params& p);
  // Keeps heights and anchor in step with one replacement of the buffer.
  void edited(editor& ed, int at, const std::vector<paragraph>& removed, int count);
  // Paragraph i's layout, shaped when missing or stale.
  const text::Layout& paraLayout(editor& ed, int i);
  // Buffer offset to an offset in paragraph p's layout text, and back.
  int local(const editor& ed, int p, int off) const;
  int global(const editor& ed, int p, int l) const;
  // The caret box at off, inside runes into the composition.
  areaCaret caretAt(editor& ed, int off, int inside);
  // The buffer offsets of the start and end of the visual line holding off.
  std::pair<int, int> lineEdges(editor& ed, int off);
  // The caret position at a content point; withCompose answers offsets of
  // the text with the composition in it (for the input method).
  text::CaretPosition hitPosition(editor& ed, bool withCompose, float x, double y);
  void setScroll(double y);
  // Chooses first and last for a viewport of height vh.
  void place(editor& ed, float vh, float padTop, float padBottom);
  // Lays the area out in a content box height high: scrolls (taking the
  // element's scroll scrollY when the user moved it, and writing the result
  // back), reveals the caret when asked, and bounds the kept layouts.
  // Returns the content height (padding included).
  double layout(editor& ed, const text::Params& p, float height, float padTop, float padBottom,
                double& scrollY);
  // The selection rectangles of paragraph j, in its layout's coordinates.
  std::vector<text::Rect> selectionRects(editor& ed, int j);
  // Paints paragraphs first to last with the text's top left at (x, y) on
  // screen; returns when the next blink frame is due, if one is.
  std::optional<base::Duration> paint(editor& ed, Painter& painter, float x, float y,
                                      const textStyle& style, const areaLook& look);
  // The height of the text wrapped at width, up to maxLines lines (0: all).
  float wrappedHeight(editor& ed, const text::Params& p, int maxLines);
  // The line height for line counts.
  float lineHeight() const { return line > 0 ? line : kFallbackLine; }

 private:
  // The composition and its paragraph (-1 when none).
  int composePara(const editor& ed) const;
};

// Paragraph geometry of one editor, for application code. Every method
// accepts a TextLines that tracks nothing.
class TextLines {
 public:
  // Tracks ed's paragraphs (null: nothing). Without a text area the
  // answers use a fixed line height: the single-line layout's first line,
  // else 18 points.
  void Track(std::shared_ptr<editor> ed);
  int Count() const;
  double Top(int i) const;
  double Height() const { return Top(Count()); }
  int At(double y) const;
  std::vector<int> Rows(int i) const;
  void AppendRows(int i, std::vector<int>& out) const;

 private:
  // The tracked text area brought up to date; null without one or before
  // its line height is known.
  ui::area* current() const;
  float fixedLine() const;
  std::shared_ptr<editor> ed_;
};

}  // namespace orvo::ui
