// The markdown view over long answers in a scrolled window, on the real
// layout with the test text engine: a frame builds and lays out the blocks
// that changed and those that come into view, however long the answer; the
// blocks it leaves out keep their laid-out heights; an anchor far below is
// built where it is scrolled to; and a selection of everything still copies
// everything.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/markdown/measures.h"
#include "orvo/ui/markdown/parser/html.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/markdown/view.h"
#include "orvo/ui/scroll/scroll.h"
#include "orvo/ui/text/rich_text.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::markdown {
namespace {

// Paragraphs with code spans and links, a heading every tenth and a short
// list every seventh: a quarter more top-level blocks than paragraphs.
std::string longAnswer(int paragraphs) {
  std::string s;
  for (int i = 0; i < paragraphs; i++) {
    if (i % 10 == 0) s += "## Part " + std::to_string(i / 10) + "\n\n";
    s += "Paragraph " + std::to_string(i) +
         " says something with `code` and a [link](https://e.com/" + std::to_string(i) + ").\n\n";
    if (i % 7 == 3) s += "- one\n- two\n\n";
  }
  return s;
}

// An answer that is one long list: a paragraph, then `items` items (every
// fifth with a second paragraph), then a closing paragraph.
std::string longList(int items) {
  std::string s = "The files:\n\n";
  for (int i = 0; i < items; i++) {
    s += "- item " + std::to_string(i) + " with `code`\n";
    if (i % 5 == 4) s += "\n  More about item " + std::to_string(i) + ".\n\n";
  }
  return s + "\nThe end.";
}

// The same items in a list inside the only item of another list, inside a
// quote, or inside a footnote (referenced from the first paragraph).
std::string nestedList(int items) {
  std::string s = "The plan:\n\n- The files:\n\n";
  for (int i = 0; i < items; i++) {
    s += "  - item " + std::to_string(i) + " with `code`\n";
    if (i % 5 == 4) s += "\n    More about item " + std::to_string(i) + ".\n\n";
  }
  return s + "\nThe end.";
}

// The same items in a list inside the fourth of forty items of a long list.
std::string listInLongList(int items) {
  std::string s = "The plan:\n\n";
  for (int i = 0; i < 40; i++) {
    s += "- step " + std::to_string(i) + "\n";
    if (i != 3) continue;
    for (int j = 0; j < items; j++) s += "  - item " + std::to_string(j) + " with `code`\n";
  }
  return s + "\nThe end.";
}

std::string quotedList(int items) {
  std::string s = "The quote:\n\n> The files:\n>\n";
  for (int i = 0; i < items; i++) {
    s += "> - item " + std::to_string(i) + " with `code`\n";
    if (i % 5 == 4) s += ">\n>   More about item " + std::to_string(i) + ".\n>\n";
  }
  return s + "\nThe end.";
}

std::string noteList(int items) {
  std::string s = "The files[^files].\n\n[^files]: The files:\n\n";
  for (int i = 0; i < items; i++) {
    s += "    - item " + std::to_string(i) + " with `code`\n";
    if (i % 5 == 4) s += "\n      More about item " + std::to_string(i) + ".\n\n";
  }
  return s + "\nThe end.";
}

// An answer that is one long quote: a paragraph, then `paragraphs`
// paragraphs in one quote (a heading before every tenth), then a closing
// paragraph.
std::string longQuote(int paragraphs) {
  std::string s = "The quote:\n\n";
  for (int i = 0; i < paragraphs; i++) {
    if (i % 10 == 9) s += "> ### Part " + std::to_string(i) + "\n>\n";
    s += "> Line " + std::to_string(i) + " of the quote with `code`.\n>\n";
  }
  return s + "\nThe end.";
}

// An answer that is one long table: a paragraph, a table of `rows` rows,
// then a closing paragraph.
std::string longTable(int rows) {
  std::string s = "The table:\n\n| name | note |\n|---|---|\n";
  for (int i = 0; i < rows; i++) s += "| row " + std::to_string(i) + " | with `code` |\n";
  return s + "\nThe end.";
}

// An answer with `notes` footnotes: a paragraph that references each, the
// definitions, and a closing paragraph.
std::string manyNotes(int notes) {
  std::string s = "Claims";
  for (int i = 0; i < notes; i++) s += " one[^n" + std::to_string(i) + "]";
  s += ".\n\n";
  for (int i = 0; i < notes; i++)
    s += "[^n" + std::to_string(i) + "]: Note " + std::to_string(i) + " explains it.\n\n";
  return s + "The end.";
}

// An answer that is one long Go block between two paragraphs, with one
// line (`wide`) of 400 letters and no space, wider than any other; inItem:
// the block is in the only item of a list.
std::string longCode(int lines, int wide, bool inItem = false) {
  const std::string indent = inItem ? "  " : "";
  std::string s = "The code:\n\n" + std::string(inItem ? "- " : "") + "```go\n";
  for (int i = 0; i < lines; i++) {
    s += indent + (i == wide ? std::string(400, 'w') : "x := " + std::to_string(i) + " // line") +
         "\n";
  }
  return s + indent + "```\n\nThe end.";
}

class longCopyHost : public ui::testing::RecordingHost {
 public:
  void writeClipboardData(const transfer::Data& data) override { written.push_back(data); }
  std::vector<transfer::Data> written;
};

// What one frame did.
struct frameWork {
  uint64_t built = 0;    // top-level blocks built
  uint64_t laidOut = 0;  // of those, built anew or with new content
  uint64_t rebuilt = 0;  // rich texts made again
  uint64_t layouts = 0;  // text layouts made
};

// A window showing the answer in a scroller as tall as the window.
struct longWindow {
  longWindow(std::string text, float height = 300)
      : sys(text::detail::newSystem([this] {
          auto made = std::make_unique<text::testengine::Engine>();
          engine = made.get();
          return made;
        })),
        source(std::move(text)) {
    host.windowSize = {400, height, 1};
    rt = ui::newRuntime(
        [this, height](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          ui::Scroll(ctx).Height(height).TrackScroll(&scroll).Children([&] {
            auto answer = [&] {
              ui::Element col = View(ctx, source, &opts);
              column = col.ID();
              st = stateOf(col);
            };
            // A shared selection belongs to a selectable column around the
            // answer, as in a conversation.
            if (opts.ShareSelection) {
              ui::Column(ctx).Selectable().Children(answer);
            } else {
              answer();
            }
          });
        },
        &host);
    rt->text = sys.get();
  }
  ~longWindow() { rt.reset(); }

  frameWork frame() {
    const frameWork before{st != nullptr ? st->blocksBuilt : 0,
                           st != nullptr ? st->blocksLaidOut : 0, st != nullptr ? st->builds : 0,
                           sys->LayoutsMade()};
    rt->changed();
    rt->runFrame();
    return {st->blocksBuilt - before.built, st->blocksLaidOut - before.laidOut,
            st->builds - before.rebuilt, sys->LayoutsMade() - before.layouts};
  }
  // Frames until one builds nothing anew and asks for no frame after it (at
  // most ten), as the window's own loop would run them.
  void settle() {
    for (int i = 0; i < 10 && (frame().laidOut > 0 || rt->animating); i++) {
    }
  }
  const ui::state& stateOfId(uint64_t id) const { return *rt->states.at(id); }
  // The tallest stretch of the window (300 points) that no text drawn this
  // frame covers: the space between blocks, or a block left out.
  float largestHole() const {
    std::vector<std::pair<float, float>> spans;
    for (const elemInfo& e : st->elems) {
      const ui::state& s = stateOfId(e.id);
      const float y = s.world.Point(s.x, s.y).Y;
      spans.emplace_back(y, y + s.h);
    }
    std::sort(spans.begin(), spans.end());
    float covered = 0, hole = 0;
    for (const auto& [top, bottom] : spans) {
      if (top > covered) hole = std::max(hole, std::min(top, 300.0f) - covered);
      covered = std::max(covered, bottom);
      if (covered >= 300) break;
    }
    return std::max(hole, 300 - std::min(covered, 300.0f));
  }
  // Scrolls down a screen at a time to the end, settling after each, and
  // checks each screen with check.
  void scrollThrough(const std::function<void()>& check) {
    for (int step = 1; scroll.Y < scroll.MaxY; step++) {
      SCOPED_TRACE(step);
      scroll.Y = std::min(scroll.Y + 300, scroll.MaxY);
      frame();
      settle();
      check();
    }
  }
  // A click on the first text drawn, then Command-A and Command-C, a frame
  // after each.
  void selectAllAndCopy() {
    const ui::state& first = stateOfId(st->elems.front().id);
    const float x = first.world.Point(first.x, first.y).X + 2;
    const float y = first.world.Point(first.x, first.y).Y + 2;
    send(platform::EventPointerDown, platform::Modifiers{}, platform::Key{}, x, y);
    send(platform::EventPointerUp, platform::Modifiers{}, platform::Key{}, x, y);
    frame();
    send(platform::EventKeyDown, platform::ModSuper, platform::KeyA, 0, 0);
    frame();
    send(platform::EventKeyDown, platform::ModSuper, platform::KeyC, 0, 0);
    frame();
  }
  void send(platform::SurfaceEventKind kind, platform::Modifiers mods, platform::Key k, float x,
            float y) {
    ui::testing::sendSurfaceEvent(*rt, kind, mods, k, x, y);
  }

  text::testengine::Engine* engine = nullptr;  // owned by sys, made at its first text
  std::unique_ptr<text::System> sys;
  longCopyHost host;
  std::unique_ptr<ui::engine> rt;
  std::string source;
  Options opts;
  ui::ScrollState scroll;
  uint64_t column = 0;
  viewState* st = nullptr;
};

// The answers of the tables below: 200 and 800 paragraphs (250 and 1,000
// top-level blocks), far more than the 300-point window shows.
constexpr int kSizes[] = {200, 800};

TEST(MarkdownLongAnswer, AnAppendBuildsWhatChangedAndWhatShowsNotTheWholeAnswer) {
  for (int size : kSizes) {
    SCOPED_TRACE(size);
    longWindow w(longAnswer(size) + "The last paragraph");
    w.settle();
    ASSERT_GE(w.st->tops.size(), 250u);
    for (const char* chunk : {" grows", " word", " by word.", "\n\nA new one", " grows too"}) {
      SCOPED_TRACE(chunk);
      w.source += chunk;
      const frameWork done = w.frame();
      EXPECT_EQ(done.rebuilt, 1u) << "the last paragraph's rich text alone";
      EXPECT_LE(done.layouts, 1u) << "the last paragraph's text alone";
      EXPECT_LE(done.laidOut, static_cast<uint64_t>(kChunkBlocks)) << "the last run alone";
      // What shows (a screen and one above and below, at rest), the first
      // run and the last.
      EXPECT_LE(done.built, 40u);
      EXPECT_FALSE(w.rt->animating) << "and asks for no frame after it";
    }
  }
}

TEST(MarkdownLongAnswer, ScrollingBuildsTheBlocksThatComeIntoView) {
  for (int size : kSizes) {
    SCOPED_TRACE(size);
    longWindow w(longAnswer(size));
    w.settle();
    for (int step = 1; step <= 12; step++) {
      SCOPED_TRACE(step);
      w.scroll.Y += 300;
      const frameWork done = w.frame();
      // A screen of new text holds about a dozen blocks.
      EXPECT_LE(done.laidOut, 24u);
      EXPECT_LE(done.layouts, 24u);
      EXPECT_LE(done.built, 48u);
      // Built text covers the window from top to bottom: no block that
      // shows was left out.
      EXPECT_LE(w.largestHole(), 40);
      EXPECT_TRUE(w.rt->animating) << "the next frame builds around where the answer landed";
    }
    // At rest again: the blocks around what shows are built once, then
    // frames lay out nothing.
    w.settle();
    const uint64_t statesMade = w.rt->lookups.made;
    const frameWork still = w.frame();
    EXPECT_EQ(still.laidOut, 0u);
    EXPECT_EQ(still.rebuilt, 0u);
    EXPECT_EQ(still.layouts, 0u);
    EXPECT_FALSE(w.rt->animating);
    // The runs built and the space of those left out keep their element
    // states: a still frame makes none.
    EXPECT_EQ(w.rt->lookups.made, statesMade);
  }
}

// The first frame does not yet know where the window shows the answer: it
// builds both ends, the top that a newly opened answer shows and the end
// that a conversation following the answer shows, and not the middle.
TEST(MarkdownLongAnswer, TheFirstFrameShowsEitherEnd) {
  for (bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd ? "scrolled to its end" : "at its top");
    longWindow w(longAnswer(400));
    if (atEnd) w.scroll.Y = 1e6f;
    const frameWork first = w.frame();
    ASSERT_GE(w.st->tops.size(), 490u);
    EXPECT_LE(first.built, 120u);
    EXPECT_LE(w.largestHole(), 40);
  }
}

TEST(MarkdownLongAnswer, LeftOutBlocksKeepTheirLaidOutHeights) {
  const std::string text = longAnswer(120);
  // A window tall enough to show the whole answer builds every block.
  longWindow whole(text, 12000);
  whole.settle();
  ASSERT_EQ(whole.frame().built, whole.st->tops.size());
  const float height = whole.stateOfId(whole.column).h;
  ASSERT_LT(height, 11000) << "the whole answer shows";

  longWindow w(text);
  w.settle();
  const float estimated = w.stateOfId(w.column).h;
  EXPECT_NE(estimated, height) << "left-out blocks count at their estimates at first";
  EXPECT_GT(estimated, height / 2);
  EXPECT_LT(estimated, height * 2);
  // Once every block has been shown, each left-out block counts at its
  // laid-out height, from the top of the answer and from its end alike.
  for (int i = 0; i < 60 && w.scroll.Y < w.scroll.MaxY; i++) {
    w.scroll.Y = std::min(w.scroll.Y + 300, w.scroll.MaxY);
    w.frame();
  }
  w.settle();
  EXPECT_FLOAT_EQ(w.stateOfId(w.column).h, height);
  w.scroll.Y = 0;
  w.frame();
  w.settle();
  EXPECT_FLOAT_EQ(w.stateOfId(w.column).h, height);
}

// Opens the answer at the heading "Far target" and checks it is built and
// shows, with built text around it.
void anchorFarBelow(const std::string& text) {
  longWindow w(text);
  w.opts.Anchor = "#far-target";
  w.frame();
  EXPECT_EQ(w.st->scrolls, 1u);
  w.settle();
  const elemInfo* heading = nullptr;
  for (const elemInfo& e : w.st->elems) {
    if (w.st->doc->Block(e.block).Kind == parser::KindHeading &&
        parser::PlainText(w.st->doc->Inlines(e.block)) == "Far target")
      heading = &e;
  }
  ASSERT_NE(heading, nullptr) << "the heading is built";
  const ui::state& s = w.stateOfId(heading->id);
  const float y = s.world.Point(s.x, s.y).Y;
  EXPECT_GE(y, 0);
  EXPECT_LT(y, 300) << "and shows";
  EXPECT_LE(w.largestHole(), 40);
}

TEST(MarkdownLongAnswer, AnAnchorFarBelowIsBuiltWhereItIsScrolledTo) {
  // The heading far down the answer, or in an item far down a long list at
  // the top level or in a list's item (far from its ends, which are always
  // built).
  for (const std::string& text :
       {longAnswer(400) + "## Far target\n\nThe end.\n\n" + longAnswer(10),
        [] {
          std::string s = longList(600);
          return s.insert(s.find("- item 400 "), "- ## Far target\n");
        }(),
        [] {
          std::string s = nestedList(600);
          return s.insert(s.find("  - item 400 "), "  - ## Far target\n");
        }()}) {
    SCOPED_TRACE(text.substr(0, 20));
    anchorFarBelow(text);
    if (HasFatalFailure()) return;
  }
}

// At rest, a frame builds the items the last one built, with the element
// states it kept for them.
void stillFrame(longWindow& w) {
  std::vector<uint64_t> texts;
  for (const elemInfo& e : w.st->elems) texts.push_back(e.id);
  const uint64_t statesMade = w.rt->lookups.made;
  w.frame();
  EXPECT_EQ(w.rt->lookups.made, statesMade) << "a still frame makes no element state";
  EXPECT_FALSE(w.rt->animating) << "and asks for no frame after it";
  std::vector<uint64_t> again;
  for (const elemInfo& e : w.st->elems) again.push_back(e.id);
  EXPECT_EQ(again, texts) << "the texts of the last frame";
}

// A long list, at the top level or inside an item, a quote or a note, has
// its items built near the viewport only, as the top-level blocks are,
// however many it has.
TEST(MarkdownLongAnswer, ALongListBuildsTheItemsThatShow) {
  struct Case {
    std::string (*text)(int);
    const char* name;
  };
  static constexpr Case kCases[] = {{longList, "one long list"},
                                    {longQuote, "one long quote"},
                                    {longTable, "one long table"},
                                    {nestedList, "a long list in a list's item"},
                                    {listInLongList, "a long list in a long list's item"},
                                    {quotedList, "a long list in a quote"},
                                    {noteList, "a long list in a note"}};
  for (const Case& c : kCases) {
    for (int items : {600, 2400}) {
      SCOPED_TRACE(items);
      SCOPED_TRACE(c.name);
      longWindow w(c.text(items));
      w.settle();
      stillFrame(w);
      EXPECT_LE(w.st->elems.size(), 60u) << "texts of the items near the window";
      for (int step = 1; step <= 8; step++) {
        SCOPED_TRACE(step);
        w.scroll.Y += 300;
        const uint64_t before = w.st->itemsBuilt;
        w.frame();
        EXPECT_LE(w.st->itemsBuilt - before, 40u) << "the items near the window";
        EXPECT_LE(w.st->elems.size(), 80u);
        EXPECT_LE(w.largestHole(), 40);
      }
      w.settle();
      stillFrame(w);
      const uint64_t layouts = w.sys->LayoutsMade(), built = w.st->itemsBuilt;
      w.source += " More.";
      w.frame();
      EXPECT_LE(w.sys->LayoutsMade() - layouts, 1u) << "the closing paragraph's text alone";
      EXPECT_LE(w.st->itemsBuilt - built, 60u) << "the items near the window and at the ends";
    }
  }
}

TEST(MarkdownLongAnswer, ALongListKeepsItsLaidOutHeight) {
  for (const std::string& text : {longList(300), nestedList(300)}) {
    SCOPED_TRACE(text.substr(0, 12));
    longWindow whole(text, 12000);
    whole.settle();
    const float height = whole.stateOfId(whole.column).h;
    ASSERT_LT(height, 11000) << "the whole answer shows";
    longWindow w(text);
    w.settle();
    for (int i = 0; i < 60 && w.scroll.Y < w.scroll.MaxY; i++) {
      w.scroll.Y = std::min(w.scroll.Y + 300, w.scroll.MaxY);
      w.frame();
    }
    w.scroll.Y = 0;
    w.frame();
    w.settle();
    EXPECT_FLOAT_EQ(w.stateOfId(w.column).h, height);
  }
}

// The top-level blocks and the footnote numbers are brought up to date
// from the tail of the answer on each append; streamed in small chunks
// through every construct that changes a block already seen (a paragraph
// whose last line becomes a table's header, a setext underline, a list
// that grows, definitions of notes with repeated labels), they equal what a
// look through the whole document finds, frame after frame.
TEST(MarkdownLongAnswer, StreamedTailsKeepBlocksAndNoteNumbersWhole) {
  const std::string text =
      "Intro with a note[^a] and another[^b].\n\nname | value\n--- | ---\nx | 1\n\n"
      "Setext title\n===\n\n- one\n- two\n  - three\n\n> quoted\nlazy line\n\n"
      "[^b]: Second defined first.\n\n[^a]: The first.\n\n[^b]: A repeat, unnumbered.\n\n"
      "```\ncode\n```\n\nThe end[^a].";
  for (size_t step : {1u, 3u, 7u}) {
    SCOPED_TRACE(step);
    longWindow w("");
    w.frame();
    for (size_t n = 0; n < text.size();) {
      n = std::min(text.size(), n + step);
      w.source = text.substr(0, n);
      w.frame();
      std::vector<int> tops;
      for (int i = 1; i < w.st->doc->Len(); i = w.st->doc->Block(i).Next) tops.push_back(i);
      ASSERT_EQ(w.st->tops, tops) << "after " << n << " bytes";
      std::map<std::string, int> notes;
      std::vector<int> defs;
      for (int i = 1; i < w.st->doc->Len(); i++) {
        const parser::Block& b = w.st->doc->Block(i);
        if (b.Kind != parser::KindFootnoteDefinition) continue;
        notes.try_emplace(parser::NormalizeLabel(b.Label()), static_cast<int>(notes.size()) + 1);
        defs.push_back(i);
      }
      ASSERT_EQ(w.st->notes, notes) << "after " << n << " bytes";
      ASSERT_EQ(w.st->noteDefs, defs) << "after " << n << " bytes";
    }
    EXPECT_EQ(w.st->noteNumber("b"), 1);
    EXPECT_EQ(w.st->noteNumber("a"), 2);
    EXPECT_EQ(w.st->noteDefs.size(), 3u);
  }
}

// The first table of the answer, and its column widths as the view has
// always worked them out: every cell's rich text, its spans measured one by
// one as the window measures text and added up, fitted column by column.
int firstTable(const longWindow& w) {
  for (int i : w.st->tops) {
    if (w.st->doc->Block(i).Kind == parser::KindTable) return i;
  }
  return -1;
}

std::vector<float> fittedWidths(longWindow& w, int table) {
  viewState& st = *w.st;
  const int n = static_cast<int>(st.doc->Block(table).Align.size());
  std::vector<float> widths = startWidths({}, /*open=*/false, n);
  bool header = true;
  for (int row : st.doc->Children(table)) {
    spanStyle style;
    if (header) style.weight = st.th.StrongWeight;
    header = false;
    int j = 0;
    for (int cell : st.doc->Children(row)) {
      if (j >= n) break;
      float width = 0;
      for (const ui::Span& sp : st.scratchPara(cell, style).spans)
        width += ui::measureSpans(*w.rt, w.rt->passTheme, 0, {&sp, 1}).first;
      fitColumn(widths, j++, width, st.th);
    }
  }
  return widths;
}

// A table of `rows` rows whose second column holds notes far wider than a
// column may grow.
std::string proseTable(int rows) {
  std::string s = "The table:\n\n| name | note |\n|---|---|\n";
  for (int i = 0; i < rows; i++) {
    s += "| row " + std::to_string(i) +
         " | a note long enough to make its column as wide as a column of a table may be, "
         "whatever the font, number " +
         std::to_string(i) + " |\n";
  }
  return s + "\nThe end.";
}

// A table of `rows` rows whose second column links each row somewhere else,
// and whose third holds cells that look like such links and are not, or
// show more than their text (which the link ones' widths must not be
// taken for).
std::string linkTable(int rows) {
  std::string s = "The table:\n\n| name | link | not quite |\n|---|---|---|\n";
  const char* lookalikes[] = {"[link](a b)",    "[link](<x>)", "[link](`x`)", "[^link](x)",
                              "[link](x) more", "[*link*](x)", "[link]",      "[link](x \"t\")"};
  for (int i = 0; i < rows; i++) {
    s += "| row " + std::to_string(i) + " | [link](https://e.com/" + std::to_string(i) + ") | " +
         lookalikes[i % 8] + " |\n";
  }
  return s + "\nThe end.";
}

// Opening a long table measures each distinct cell once (a cell whose
// source an earlier one had, or a link whose text an earlier one had, takes
// its width) and each distinct span once (the rows' names, the header's,
// and the repeated "with " and code), or only until its column is as wide
// as a column gets (the notes), parses the inlines of no cell of plain text
// it measures (the rows' names) nor of a link it has measured one like, makes
// text layouts for the rows it builds only and shapes no text it measures,
// keeps rich texts for them only, and fits the widths that measuring every
// cell gives; streamed in, it ends with the same widths, having measured
// each cell about once.
TEST(MarkdownLongAnswer, ALongTableMeasuresEachSpanOnceForTheSameWidths) {
  // Beyond the header's cells and spans, one a column: the cells and the
  // distinct spans measured per row, and those measured once (the long
  // table's "with `code`" cell, settled and in the last row, which stays,
  // and its "with " and code; the prose table's first note, which fills its
  // column, and that note's cell; the link table's first settled link and
  // the last row's, its eight look-alikes and the last row's, and their
  // spans: the link's text and the look-alikes' five others); streamed in,
  // the cells measured again per frame (the growing row's, and the first
  // "with `code`", link or look-alike settled in that frame).
  struct Case {
    std::string (*text)(int);
    int columns, cellsPerRow, spansPerRow, cellsOnce, spansOnce, cellsPerFrame;
  };
  const Case cases[] = {{longTable, 2, 1, 1, 2, 2, 3},
                        {proseTable, 2, 1, 1, 1, 1, 2},
                        {linkTable, 3, 1, 1, 11, 6, 5}};
  for (const Case& c : cases)
    for (int rows : {300, 1200}) {
      SCOPED_TRACE(rows);
      const std::string text = c.text(rows);
      SCOPED_TRACE(text.substr(0, 80));
      longWindow w(text);
      w.frame();
      const auto cells = static_cast<uint64_t>(c.columns + c.cellsPerRow * rows + c.cellsOnce);
      EXPECT_EQ(w.st->cellsMeasured, cells);
      EXPECT_LE(w.st->scratchBuilds, cells) << "rich texts made to be measured, one a cell at most";
      EXPECT_EQ(w.st->spansMeasured,
                static_cast<uint64_t>(c.columns + c.spansPerRow * rows + c.spansOnce));
      EXPECT_LE(w.st->builds, 150u) << "rich texts kept for the rows built near either end";
      EXPECT_LE(w.sys->LayoutsMade(), 150u) << "text layouts of what is built, none per cell";
      ASSERT_NE(w.engine, nullptr);
      EXPECT_LE(w.engine->shapeCalls, 150)
          << "texts shaped for what is built; a cell's plain text measured is added up";
      EXPECT_LE(w.st->doc->Work().inlineParses, 150u) << "inlines of what is built, and of code";
      w.settle();
      EXPECT_EQ(w.st->cellsMeasured, cells) << "and none measured again";
      const int table = firstTable(w);
      ASSERT_GT(table, 0);
      const std::vector<float> widths = w.st->tables.at(w.st->doc->Block(table).Start).widths;
      EXPECT_EQ(widths, fittedWidths(w, table));

      longWindow s("");
      s.frame();
      uint64_t frames = 0;
      for (size_t n = 0; n < text.size(); frames++) {
        n = std::min(text.size(), n + 97);
        s.source = text.substr(0, n);
        s.frame();
      }
      EXPECT_LE(s.st->cellsMeasured, cells + c.cellsPerFrame * frames)
          << "each distinct cell once, the growing row's each frame";
      EXPECT_EQ(s.st->tables.at(s.st->doc->Block(firstTable(s)).Start).widths, widths);
    }
}

// Long lists, quotes and tables keep their items between frames and follow
// them again only from the last two as the answer grows: streamed in small
// chunks, each one built holds the items the document gives it, frame after
// frame, and the streamed view ends with the texts of a view given the whole
// answer at once.
TEST(MarkdownLongAnswer, StreamedLongListsKeepTheirItemsWhole) {
  const std::string text = nestedList(24) + "\n\n" + quotedList(24) + "\n\n" + longTable(24) +
                           "\n\n" + longQuote(24) + "\n\n" + longList(24);
  auto texts = [](const longWindow& w) {
    std::vector<int> blocks;
    for (const elemInfo& e : w.st->elems) blocks.push_back(e.block);
    return blocks;
  };
  longWindow whole(text, 100000);
  whole.settle();
  for (size_t step : {3u, 11u}) {
    SCOPED_TRACE(step);
    // A window that shows the whole answer builds every item.
    longWindow w("", 100000);
    w.frame();
    for (size_t n = 0; n < text.size();) {
      n = std::min(text.size(), n + step);
      w.source = text.substr(0, n);
      w.frame();
      for (const auto& [list, lr] : w.st->lists) {
        if (list == 0 || lr.itemsNext < 0) continue;
        std::vector<int> items;
        for (int item : w.st->doc->Children(list)) items.push_back(item);
        ASSERT_EQ(lr.items, items) << "list " << list << " after " << n << " bytes";
      }
    }
    w.settle();
    EXPECT_GE(w.st->lists.size(), 5u) << "the five long ones";
    EXPECT_EQ(texts(w), texts(whole));
  }
}

// Between two stretches of paragraphs, a long list at the top level, in a
// list's item or in a quote.
TEST(MarkdownLongAnswer, SelectingEverythingCopiesEverything) {
  for (std::string (*list)(int) : {longList, nestedList, quotedList})
    for (bool shared : {false, true}) {
      SCOPED_TRACE(shared ? "a selection shared with the conversation" : "the answer's own");
      longWindow w(longAnswer(150) + list(300) + "\n\n" + longAnswer(150));
      SCOPED_TRACE(list(0));
      w.opts.ShareSelection = shared;
      w.settle();
      w.selectAllAndCopy();
      // The answer's own selection copies its three forms; a shared one, the
      // conversation's plain text.
      std::string text = w.host.clipboard;
      if (!shared) {
        ASSERT_EQ(w.host.written.size(), 1u);
        text = w.host.written[0].Read("text/plain").value();
      }
      size_t paragraphs = 0;
      for (size_t at = text.find("Paragraph "); at != std::string::npos;
           at = text.find("Paragraph ", at + 1))
        paragraphs++;
      EXPECT_EQ(paragraphs, 300u);
      size_t items = 0;
      for (size_t at = text.find("item "); at != std::string::npos; at = text.find("item ", at + 1))
        items++;
      EXPECT_EQ(items, 360u) << "every item and every second paragraph of one";
      EXPECT_NE(text.find("Paragraph 0 says"), std::string::npos);
      EXPECT_NE(text.find("item 299 with"), std::string::npos);
      EXPECT_NE(text.find("Paragraph 149 says"), std::string::npos);
    }
}

// The footnotes section builds the notes near the window, as the answer's
// blocks are, however many there are; scrolled through, it shows no hole;
// and a selection of everything still copies every note.
TEST(MarkdownLongAnswer, ALongFootnotesSectionBuildsTheNotesThatShow) {
  for (int notes : {200, 800}) {
    SCOPED_TRACE(notes);
    longWindow w(manyNotes(notes));
    w.settle();
    uint64_t before = w.st->notesBuilt;
    w.frame();
    EXPECT_LE(w.st->notesBuilt - before, 40u) << "the notes near the top, the first and the last";
    // Down through the paragraph, the place where the flow ends and the
    // notes begin (where the definitions' own places in the flow, which
    // show nothing, all lie), and on into the notes.
    for (int step = 1; w.scroll.Y < w.scroll.MaxY / 2; step++) {
      SCOPED_TRACE(step);
      w.scroll.Y += 300;
      before = w.st->notesBuilt;
      const frameWork f = w.frame();
      EXPECT_LE(w.st->notesBuilt - before, 40u);
      EXPECT_LE(f.built, 40u) << "top-level blocks";
      EXPECT_LE(w.largestHole(), 40);
    }
    w.settle();
    before = w.st->notesBuilt;
    w.source += " More.";
    w.frame();
    EXPECT_LE(w.st->notesBuilt - before, 40u) << "an append builds the notes that show";

    w.scroll.Y = 0;
    w.settle();
    w.selectAllAndCopy();
    ASSERT_EQ(w.host.written.size(), 1u);
    const std::string text = w.host.written[0].Read("text/plain").value();
    size_t explained = 0;
    for (size_t at = text.find(" explains it"); at != std::string::npos;
         at = text.find(" explains it", at + 1))
      explained++;
    EXPECT_EQ(explained, static_cast<size_t>(notes));
  }
}

// A long code block draws the chunks of 32 lines near the window, the
// first and the last; the others stand as boxes of their height and, since
// the code scrolls sideways, of their width.
TEST(MarkdownLongAnswer, ALongCodeBlockBuildsTheChunksThatShow) {
  for (bool inItem : {false, true}) {
    SCOPED_TRACE(inItem ? "in a list's item" : "at the top level");
    // 19 chunks, the one of the wide line (320 to 351) far from either end.
    const std::string text = longCode(600, 330, inItem);
    longWindow whole(text, 14000);
    whole.settle();
    const codeState& all = whole.st->codes.begin()->second;
    ASSERT_EQ(all.chunks.size(), 19u);
    uint64_t before = whole.st->codeChunksBuilt;
    whole.frame();
    ASSERT_EQ(whole.st->codeChunksBuilt - before, 19u) << "a window that shows them all builds all";
    const ui::state& allLines = whole.stateOfId(all.linesId);
    ASSERT_LT(allLines.h, 13000) << "the whole block shows";

    longWindow w(text);
    w.settle();
    const codeState& cs = w.st->codes.begin()->second;
    auto built = [&] {
      std::vector<int> lines;
      for (const elemInfo& e : w.st->elems) {
        if (w.st->doc->Block(e.block).Kind == parser::KindCodeBlock) lines.push_back(e.line);
      }
      return lines;
    };
    auto drawn = [&](int line) { return std::ranges::count(built(), line) > 0; };
    auto lines = [&]() -> const ui::state& { return w.stateOfId(cs.linesId); };
    EXPECT_LE(built().size(), 6u) << "those near the top and the last";
    EXPECT_EQ(built().back(), 576);
    EXPECT_FALSE(drawn(320));
    // The same to a float's rounding of the sum.
    EXPECT_NEAR(lines().h, allLines.h, 0.05f) << "left-out chunks count at their lines' height";
    EXPECT_FLOAT_EQ(lines().w, allLines.w) << "and at their widest line's width";
    before = w.st->codeChunksBuilt;
    w.frame();
    EXPECT_EQ(w.st->codeChunksBuilt - before, built().size()) << "a still frame builds the same";
    EXPECT_FALSE(w.rt->animating);

    // Scrolled down through the block, the window is covered with built
    // code, and the height and width stay those of the whole block.
    bool sawWide = false;
    w.scrollThrough([&] {
      EXPECT_LE(w.largestHole(), 40);
      EXPECT_LE(built().size(), 8u);
      sawWide = sawWide || drawn(320);
      EXPECT_NEAR(lines().h, allLines.h, 0.05f);
      EXPECT_FLOAT_EQ(lines().w, allLines.w);
    });
    EXPECT_TRUE(sawWide);
    // Back at the top, the wide chunk is left out at its laid-out width.
    w.scroll.Y = 0;
    w.settle();
    EXPECT_FALSE(drawn(320));
    EXPECT_FLOAT_EQ(lines().w, allLines.w);

    // Lines streamed into the block's end draw the last chunk again, not the
    // ones that show at the top.
    // (A shorter text starts the view over, and the block's state with it.)
    w.source = text.substr(0, text.find("```\n\nThe end."));
    w.settle();
    const codeState& open = w.st->codes.begin()->second;
    std::vector<uint64_t> builds;
    for (const codeChunk& c : open.chunks) builds.push_back(c.builds);
    w.source += "y := 1\n";
    w.frame();
    ASSERT_EQ(open.chunks.size(), builds.size());
    for (size_t c = 0; c + 1 < builds.size(); c++) EXPECT_EQ(open.chunks[c].builds, builds[c]) << c;
    EXPECT_EQ(open.chunks.back().builds, builds.back() + 1);
  }
}

// Wrapped, a left-out chunk counts at the estimate of its lines' columns
// until it has been laid out, then at its laid-out height.
TEST(MarkdownLongAnswer, AWrappedCodeBlockKeepsItsLaidOutHeight) {
  const std::string text = longCode(600, 330);
  longWindow whole(text, 14000);
  whole.opts.WrapCode = true;
  whole.settle();
  const float height = whole.stateOfId(whole.st->codes.begin()->second.linesId).h;

  longWindow w(text);
  w.opts.WrapCode = true;
  w.settle();
  const codeState& cs = w.st->codes.begin()->second;
  w.scrollThrough([&] { EXPECT_LE(w.largestHole(), 40); });
  w.scroll.Y = 0;
  w.settle();
  EXPECT_LT(w.st->elems.size(), 8u);
  EXPECT_NEAR(w.stateOfId(cs.linesId).h, height, 0.05f);
}

// Selecting everything keeps every chunk between the selection's ends
// built, so that copying gives the whole code: the block alone (the ends
// in its first and last chunks), or far below the top of a long answer
// (the selection crosses a block that was not built when it was made).
TEST(MarkdownLongAnswer, SelectingEverythingCopiesAllOfALongCodeBlock) {
  for (bool alone : {true, false}) {
    SCOPED_TRACE(alone ? "the block alone" : "far down a long answer");
    std::string text = longCode(600, 330);
    if (alone) {
      text = text.substr(text.find("```go"), text.find("\n\nThe end.") - text.find("```go"));
    } else {
      text = longAnswer(150) + text;
    }
    longWindow w(text);
    w.settle();
    w.selectAllAndCopy();
    ASSERT_EQ(w.host.written.size(), 1u);
    const std::string copied = w.host.written[0].Read("text/plain").value();
    std::string code;
    for (int i = 0; i < 600; i++)
      code += i == 330 ? std::string(400, 'w') + "\n" : "x := " + std::to_string(i) + " // line\n";
    code.pop_back();
    EXPECT_NE(copied.find(code), std::string::npos);
    EXPECT_EQ(copied.starts_with("Part 0"), !alone);
  }
}

}  // namespace
}  // namespace orvo::markdown
