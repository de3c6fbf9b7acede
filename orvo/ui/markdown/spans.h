#pragma once

// The span builder: turns the inline nodes of one paragraph-like block (a
// paragraph, a heading, a table cell) into the rich text the view draws. The
// result, a para, holds the styled runs grouped into pieces (plain text, the
// text of one link, one footnote reference), the objects drawn inside the
// text, and a map from display positions (runes of the drawn text) back to
// source byte offsets, which copying uses. While streamed text fades in,
// every run takes the opacity of its source bytes.
//
// One builder per view, reused for every block: the view points it at the
// document and theme each frame and sets the per-block fields before each
// build. Main (UI) thread only; the document must outlive the build call.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/ui/markdown/options.h"
#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/reveal.h"
#include "orvo/ui/markdown/theme.h"
#include "orvo/ui/textbuf/span.h"

namespace orvo::markdown {

// Links key their runs by the link node's index; footnote references by
// -(index) - 2; plain text by -1.
inline constexpr int kNoLink = -1;

// The tags of inline HTML that style the text in them (<b>, <em>, <sub>...) and <br>.
inline constexpr size_t kStyleTags = 17;

struct spanStyle {
  int weight = 0;
  bool italic = false;
  bool strike = false;
  bool underline = false;
  bool code = false;
  bool sub = false;
  bool mark = false;
  ui::Color color;   // alpha 0: no colour of its own
  float size = 0;    // 0: the theme's size
  std::string font;  // empty: the theme's font
  bool inLink = false;

  bool operator==(const spanStyle&) const = default;
};

// A run of a para's spans that share one link key: para::spans from first,
// count of them.
struct piece {
  int link = kNoLink;
  uint32_t first = 0;
  uint32_t count = 0;
};

struct runMark {
  int rune = 0;  // display position where the run starts
  int src = 0;
  int end = 0;
  bool exact = false;  // the run's text is byte for byte the source range
};

struct mathObject {
  int rune = 0;  // display position of the placeholder
  int src = 0;   // source range; empty for a link icon
  int end = 0;
  std::function<void(ui::Painter&, ui::Rect)> draw;
};

struct para {
  std::vector<ui::Span> spans;  // the spans of every piece, in order
  std::vector<piece> pieces;
  std::vector<runMark> marks;
  std::vector<mathObject> objects;
  int runes = 0;
  bool fading = false;  // some run is drawn below full opacity: build again next frame
  float width = 0;      // the view's measurement memo
  bool measured = false;

  // The spans of one of the pieces.
  std::span<const ui::Span> spansOf(const piece& pc) const {
    return std::span<const ui::Span>(spans).subspan(pc.first, pc.count);
  }
  // The source offset of display position r. With before set, a position at
  // the very start of a run maps to the end of the run before it.
  int sourceAt(std::string_view source, int r, bool before) const;
};

class spanBuilder {
 public:
  // Set by the view every frame.
  parser::Document* d = nullptr;
  const Theme* th = nullptr;
  // Set by the view before each build.
  int block = 0;
  fadeFn fade;
  std::function<int(std::string_view)> notes;  // footnote label -> number; 0 unknown
  std::function<std::pair<InlineObject, bool>(std::string_view, float)> math;
  std::function<std::pair<InlineObject, bool>(std::string_view, float)> linkIcon;

  // Empties target and fills it from the current block. Its lists are
  // built in the builder's own, which keep their room from block to block,
  // and moved to target at their sizes: a block's build allocates the
  // lists once and the texts of its spans (those too long to be held in
  // place), not a list at every growth.
  void build(para* target, const spanStyle& base);
  // The rich text of the current block in the builder's own para, valid
  // until the next build: for a look at it (a table cell's width) that need
  // not keep it.
  const para& scratch(const spanStyle& base);
  // The rich text build makes of a block whose inlines are one text element
  // of all of its source, text at src (parser::PlainInlines says which
  // texts are), in the builder's own para as scratch makes it, without the
  // block's inlines parsed.
  const para& plainScratch(std::string_view text, int src, const spanStyle& base);

  // Open tags of inline HTML looked at to style the texts, for tests that
  // hold the work of a long paragraph to a bound.
  uint64_t tagLooks = 0;

 private:
  // Empties the builder's own para for a block in the base style.
  void start(const spanStyle& base);
  void fill(const spanStyle& base);
  void inlines(int first, int end, const spanStyle& style);
  // Adds element i when it has no children; else returns true with the
  // style its children take in *inner (and linkIndex_ set for a link's).
  bool inlineNode(int i, int key, const spanStyle& style, spanStyle* inner);
  spanStyle withTags(spanStyle style);
  bool inlineHTML(const parser::Inline& node);
  void add(std::string_view text, int src, int end, bool exact, int key, const spanStyle& style);
  void addAligned(std::string_view text, int src, int end, int key, const spanStyle& style);
  void addSpan(std::string_view text, int src, int end, bool exact, int key, float opacity,
               const spanStyle& style);
  void addObject(const InlineObject& obj, int src, int end, float size, int key);
  void addLinkIcon(int i, int key, const spanStyle& style);
  bool addMath(int i, int key, const spanStyle& style);
  float objectSize(const spanStyle& style) const;
  // A new span at the end of the current piece, or of a new one when key is
  // not the current piece's.
  ui::Span& spanIn(int key);

  std::span<const parser::Inline> in_;
  std::string_view src_;
  para own_;  // what a build fills; kept for its lists' room
  para* p_ = nullptr;
  int cur_ = -1;  // index of the current piece
  spanStyle style_;
  // How many of each tag of inline HTML that styles text are open, by its
  // place in the table of them: a style depends on which are open, not in
  // what order, and a list of the open tags, looked through for every text,
  // cost 33 seconds of the UI thread for 400 KB of "<b>x".
  std::array<int, kStyleTags> openTags_{};
  int linkIndex_ = kNoLink;
  // The elements inlines is inside of, outermost first: a list of the
  // builder's own (kept for its room), not a call per level, since emphasis
  // nests as deep as a paragraph has openers and a few hundred kilobytes of
  // "*a " would overflow the UI thread's stack.
  struct openInline {
    int at = 0;  // the next child to add
    int end = 0;
    int key = kNoLink;
    int savedLink = kNoLink;  // linkIndex_ to restore once its children are added
    spanStyle style;
  };
  std::vector<openInline> open_;
};

// The source length of the entity reference at offset at of text when it
// decodes to the start of expected, else 0.
int entityAt(std::string_view text, int at, std::string_view expected);

// Whether a block's inlines show nothing but images (and blank text between).
bool imagesOnly(std::span<const parser::Inline> list);

}  // namespace orvo::markdown
