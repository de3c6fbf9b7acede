#include "orvo/ui/markdown/parser/document.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>

#include "orvo/ui/markdown/parser/inline_test_support.h"

namespace orvo::markdown::parser {
namespace {

using testing::kAll;

std::vector<Kind> kinds(const Document& d) {
  std::vector<Kind> out;
  for (int c : d.Children(0)) out.push_back(d.Block(c).Kind);
  return out;
}

// The first inline of the block, or an empty record.
Inline firstInline(Document& d, int i) {
  auto list = d.Inlines(i);
  return list.empty() ? Inline{} : list[0];
}

TEST(Document, NewHoldsOnlyTheRoot) {
  Document d(kAll);
  EXPECT_EQ(d.Len(), 1);
  EXPECT_EQ(d.Block(0).Kind, KindRoot);
  EXPECT_EQ(d.Block(0).Parent, -1);
  EXPECT_EQ(d.Block(0).Next, 1);
  EXPECT_EQ(d.Extensions(), kAll);
  EXPECT_EQ(d.HTML(), "");
}

TEST(Document, SetWithTheSameTextChangesNothing) {
  Document d(kAll);
  ASSERT_TRUE(d.Set("a *b*\n\nc").has_value());
  d.Inlines(1);
  uint32_t rev = d.Block(1).Revision();
  const char* before = d.Source().data();
  ASSERT_TRUE(d.Set("a *b*\n\nc").has_value());
  EXPECT_EQ(d.Block(1).Revision(), rev);
  EXPECT_EQ(d.Source().data(), before);
}

TEST(Document, EditReusesTheInlinesOfAnUnchangedParagraph) {
  Document d(kAll);
  ASSERT_TRUE(d.Set("a\n\nc").has_value());
  d.Inlines(1);
  uint32_t rev = d.Block(1).Revision();
  ASSERT_TRUE(d.Set("a\n\nb").has_value());
  d.Inlines(1);
  EXPECT_EQ(d.Block(1).Revision(), rev);
  EXPECT_EQ(d.HTML(), "<p>a</p>\n<p>b</p>\n");
}

// A reused result is a copy of the kept one; its texts must outlive the kept
// one, which the next parse drops.
TEST(Document, AReusedInlineResultKeepsItsOwnTexts) {
  Document d(kAll);
  std::string link = "x [a&amp;b](/u\\*v \"t&quot;\")\n\n";
  ASSERT_TRUE(d.Set(link + "c").has_value());
  d.Inlines(1);
  uint64_t parses = d.Work().inlineParses;
  for (std::string_view tail : {"d", "e", "f"}) {
    ASSERT_TRUE(d.Set(link + std::string(tail)).has_value());
    d.Inlines(1);
  }
  EXPECT_EQ(d.Work().inlineParses, parses);
  EXPECT_GE(d.Work().reuseProbes, 3u);
  auto list = d.Inlines(1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Text, "x ");
  EXPECT_EQ(list[1].Kind, InlineLink);
  EXPECT_EQ(list[1].Dest, "/u*v");
  EXPECT_EQ(list[1].Title, "t\"");
  EXPECT_EQ(list[2].Text, "a&b");
}

// A copy (an undo copy of a block) finds how many text bytes to take from
// the views themselves: it must take every byte the last view reaches,
// whichever field that is, and leave the copy viewing only its own storage.
TEST(Document, ACopiedInlineResultTakesEveryTextItViews) {
  struct views {
    std::string_view text, dest, title;
  };
  const std::vector<std::vector<views>> cases = {
      {{"abc", "", ""}},
      {{"", "/u", "t"}, {"x", "", ""}},
      {{"a", "", ""}, {"", "", ""}, {"", "/dest", "a title"}},
  };
  for (const auto& lists : cases) {
    std::string all;
    for (const views& v : lists)
      all += std::string(v.text) + std::string(v.dest) + std::string(v.title);
    detail::inlineResult made(lists.size(), all.size());
    std::copy(all.begin(), all.end(), made.text());
    size_t at = 0;
    auto take = [&](std::string_view v) {
      std::string_view out(made.text() + at, v.size());
      at += v.size();
      return v.empty() ? std::string_view() : out;
    };
    for (size_t k = 0; k < lists.size(); k++) {
      made.list()[k].Text = take(lists[k].text);
      made.list()[k].Dest = take(lists[k].dest);
      made.list()[k].Title = take(lists[k].title);
    }
    detail::inlineResult copy(made);
    made = {};
    ASSERT_EQ(copy.list().size(), lists.size());
    for (size_t k = 0; k < lists.size(); k++) {
      const Inline& in = copy.list()[k];
      EXPECT_EQ(in.Text, lists[k].text);
      EXPECT_EQ(in.Dest, lists[k].dest);
      EXPECT_EQ(in.Title, lists[k].title);
      for (std::string_view v : {in.Text, in.Dest, in.Title}) {
        if (v.empty()) continue;
        EXPECT_TRUE(v.data() >= copy.text() && v.data() + v.size() <= copy.text() + all.size());
      }
    }
  }
}

TEST(Document, EditInTheMiddleKeepsTheBlocksAfterIt) {
  Document d(kAll);
  ASSERT_TRUE(d.Set("one *x*\n\ntwo\n\nthree *y*\n").has_value());
  for (int i = 1; i < d.Len(); i++) d.Inlines(i);
  uint32_t rev3 = d.Block(3).Revision();
  ASSERT_TRUE(d.Edit(10, 11, "TWO and more").has_value());
  EXPECT_EQ(d.Source(), "one *x*\n\ntTWO and moreo\n\nthree *y*\n");
  EXPECT_EQ(d.Block(3).Revision(), rev3);
  EXPECT_EQ(d.Block(3).Start, 25);
  EXPECT_EQ(firstInline(d, 3).Start, 25);
  EXPECT_EQ(d.HTML(), "<p>one <em>x</em></p>\n<p>tTWO and moreo</p>\n<p>three <em>y</em></p>\n");
}

TEST(Document, FencedCodeStaysOpenUntilItsClosingFence) {
  std::string text = "```\ncode\n```\n";
  for (bool streaming : {false, true}) {
    Document d(kAll);
    d.SetStreaming(streaming);
    for (size_t k = 1; k <= text.size(); k++) {
      ASSERT_TRUE(d.Append(text.substr(k - 1, 1)).has_value());
      // Before the third backtick there is a paragraph (or, while streaming,
      // nothing: a short fence fragment is held back).
      if (k < 4) continue;
      ASSERT_EQ(kinds(d), std::vector<Kind>{KindCodeBlock}) << k;
      bool closed = streaming ? k == text.size() : k >= text.size() - 1;
      EXPECT_EQ(d.Block(1).Open, !closed) << "after " << k << " bytes, streaming " << streaming;
    }
  }
}

TEST(Document, CarriageReturnWaitsForItsLineFeed) {
  Document d(0);
  ASSERT_TRUE(d.Append("a\r").has_value());
  ASSERT_TRUE(d.Append("\nb").has_value());
  Document whole(0);
  ASSERT_TRUE(whole.Set("a\r\nb").has_value());
  EXPECT_EQ(d.HTML(), whole.HTML());
  EXPECT_EQ(d.Len(), whole.Len());
  EXPECT_EQ(d.Block(1).End, whole.Block(1).End);
}

TEST(Document, StreamingHoldsBackUndecidedFragments) {
  Document d(kAll);
  d.SetStreaming(true);
  ASSERT_TRUE(d.Set("para\n-").has_value());
  EXPECT_EQ(kinds(d), std::vector<Kind>{KindParagraph});
  EXPECT_EQ(d.Block(1).End, 4);
  ASSERT_TRUE(d.Set("para\n\n- a").has_value());
  EXPECT_EQ(kinds(d), (std::vector<Kind>{KindParagraph, KindList}));
  ASSERT_TRUE(d.Set("caf\xC3").has_value());
  EXPECT_EQ(d.Lines(1), "caf\n");
  ASSERT_TRUE(d.Set("caf\xC3\xA9").has_value());
  EXPECT_EQ(d.Lines(1), "caf\xC3\xA9\n");
  d.SetStreaming(false);
  ASSERT_TRUE(d.Set("para\n-").has_value());
  EXPECT_EQ(kinds(d), std::vector<Kind>{KindHeading});
}

TEST(Document, StreamingHoldsBackATableHeaderUntilItsDelimiterRow) {
  Document d(kAll);
  d.SetStreaming(true);
  ASSERT_TRUE(d.Set("intro\n\n| a | b |\n").has_value());
  EXPECT_EQ(kinds(d), std::vector<Kind>{KindParagraph});
  EXPECT_EQ(d.Lines(1), "intro\n");
  ASSERT_TRUE(d.Set("intro\n\n| a | b |\n|---|---|\n").has_value());
  EXPECT_EQ(kinds(d), (std::vector<Kind>{KindParagraph, KindTable}));
  EXPECT_TRUE(d.Block(d.Block(1).Next + 1).Header);
}

TEST(Document, DefinitionAddedAtTheEndRelinksTextAbove) {
  Document d(kAll);
  ASSERT_TRUE(d.Set("see [x] here\n\nmore\n").has_value());
  EXPECT_EQ(d.HTML(), "<p>see [x] here</p>\n<p>more</p>\n");
  uint32_t rev = d.Block(1).Revision();
  ASSERT_TRUE(d.Append("\n[x]: /u\n").has_value());
  EXPECT_NE(d.Block(1).Revision(), rev);
  EXPECT_EQ(d.HTML(), "<p>see <a href=\"/u\">x</a> here</p>\n<p>more</p>\n");
  ASSERT_TRUE(d.Set("see [x] here\n\nmore\n").has_value());
  EXPECT_EQ(d.HTML(), "<p>see [x] here</p>\n<p>more</p>\n");
}

TEST(Document, FootnoteDefinitionAddedLaterRelinksItsReference) {
  Document d(kAll);
  ASSERT_TRUE(d.Set("a[^n]\n\n").has_value());
  EXPECT_EQ(d.HTML(), "<p>a[^n]</p>\n");
  ASSERT_TRUE(d.Append("[^n]: note\n").has_value());
  EXPECT_NE(d.HTML().find("footnote-ref"), std::string::npos);
}

TEST(Document, DelimiterRowTurnsParagraphsIntoTables) {
  Document one(kAll);
  ASSERT_TRUE(one.Set("| a |\n").has_value());
  ASSERT_TRUE(one.Append("|---|\n").has_value());
  EXPECT_EQ(kinds(one), std::vector<Kind>{KindTable});

  Document two(kAll);
  ASSERT_TRUE(two.Set("p\n| a |\n").has_value());
  ASSERT_TRUE(two.Append("|---|\n| b |\n").has_value());
  ASSERT_EQ(kinds(two), (std::vector<Kind>{KindParagraph, KindTable}));
  // An edit just after the table restarts at the paragraph it is joined to.
  ASSERT_TRUE(two.Edit(static_cast<int>(two.Source().size()) - 1,
                       static_cast<int>(two.Source().size()), "\nc\n")
                  .has_value());
  Document whole(kAll);
  ASSERT_TRUE(whole.Set(two.Source()).has_value());
  EXPECT_EQ(two.HTML(), whole.HTML());
  EXPECT_EQ(two.Len(), whole.Len());
}

TEST(Document, FootnoteLabelsAreNormalized) {
  Document d(kAll);
  ASSERT_TRUE(d.Set("[^Note]: first\n\n[^note]: second\n").has_value());
  ASSERT_EQ(d.Footnote("NOTE"), 1);
  EXPECT_EQ(d.Footnote("other"), std::nullopt);
}

// The work of one small append into a long open block, as the view asks for
// the last blocks' inlines after it: the same for a block of 500 parts as for
// one of 4,000.
Document::WorkCounts appendWork(const std::string& unit, int parts) {
  Document d(kAll);
  d.SetStreaming(true);
  std::string text;
  for (int k = 0; k < parts; k++) text += fmt::format(fmt::runtime(unit), k);
  EXPECT_TRUE(d.Set(text).has_value());
  for (int i = 0; i < d.Len(); i++) d.Inlines(i);
  Document::WorkCounts before = d.Work();
  for (std::string_view piece : {"more wor", "ds here ", "and ther", "e.\n"}) {
    EXPECT_TRUE(d.Append(piece).has_value());
    for (int i = std::max(1, d.Len() - 3); i < d.Len(); i++) d.Inlines(i);
  }
  Document::WorkCounts after = d.Work();
  return {after.inlineParses - before.inlineParses, after.reuseProbes - before.reuseProbes,
          after.labelProbes - before.labelProbes, after.blockLines - before.blockLines};
}

TEST(Document, AppendWorkStaysWithWhatChanged) {
  for (std::string unit : {"- item {} with *some* text\n", "| {} | b | *c* | d |\n"}) {
    if (unit[0] == '|') unit = "| h | h | h | h |\n|---|---|---|---|\n" + unit;
    Document::WorkCounts small = appendWork(unit, 500);
    Document::WorkCounts large = appendWork(unit, 4000);
    // Four appends, each parsing at most the three blocks asked for (the tail
    // row's cells) and finding kept results by where they begin.
    EXPECT_LE(large.inlineParses, 12u) << unit;
    EXPECT_LE(large.reuseProbes, 12u) << unit;
    EXPECT_EQ(large.inlineParses, small.inlineParses) << unit;
    EXPECT_EQ(large.reuseProbes, small.reuseProbes) << unit;
    // The block parse goes on from the last complete line: each append reads
    // the one unfinished line again, not the open list or table.
    EXPECT_LE(large.blockLines, 4u) << unit;
    EXPECT_EQ(large.blockLines, small.blockLines) << unit;
  }
}

// Appends into one long open paragraph, as an answer streams: each parses
// the inlines of the last line or two again and keeps the rest, however long
// the paragraph already is, and the kept part is the list's unchanged head.
// A paragraph that grew by appends and then only closes (the text goes on
// in a new block) keeps its inlines and its revision, so that nothing that
// shows it is built again; the next append's paragraph is the only new one.
TEST(Document, AParagraphThatOnlyClosesKeepsItsRevision) {
  for (bool streaming : {false, true}) {
    Document d(kAll);
    d.SetStreaming(streaming);
    ASSERT_TRUE(d.Set("# Answer\n\nThe last").has_value());
    for (std::string_view piece : {" paragraph", " grows *word* by word."})
      ASSERT_TRUE(d.Append(piece).has_value());
    int last = d.Len() - 1;
    size_t count = d.Inlines(last).size();
    std::uint32_t rev = d.Block(last).Revision();
    std::uint64_t items = d.Work().inlineItems;
    ASSERT_TRUE(d.Append("\n\nA new one").has_value());
    ASSERT_EQ(d.Len() - 1, last + 1);
    EXPECT_EQ(d.Inlines(last).size(), count) << streaming;
    if (!streaming) {
      EXPECT_EQ(d.StableInlines(last), static_cast<int>(count));
    }
    EXPECT_EQ(d.Inlines(last + 1).size(), 1u);
    if (!streaming) {
      EXPECT_EQ(d.Block(last).Revision(), rev);
      EXPECT_LE(d.Work().inlineItems - items, 1u) << "only the new paragraph is parsed";
    }
    Document whole(kAll);
    whole.SetStreaming(streaming);
    ASSERT_TRUE(whole.Set(d.Source()).has_value());
    EXPECT_EQ(d.HTML(), whole.HTML()) << streaming;
  }
}

TEST(Document, AppendToALongParagraphParsesOnlyItsEnd) {
  struct Case {
    std::string_view line;  // one line of the paragraph, {} its number
    std::uint64_t most;     // inline elements made by the five appends at most
  };
  static constexpr Case kCases[] = {
      {"line {} has *some* words, `code` and a [link](/u) in it\n", 40},
      {"words **{}** with ~~marks~~, an <b>tag</b>, $x$ and www.a.co\n", 40},
      {"{}\n", 20},
  };
  for (const Case& c : kCases) {
    std::uint64_t made[2] = {};
    for (int size : {500, 4000}) {
      Document d(kAll);
      d.SetStreaming(true);
      std::string text;
      for (int k = 0; k < size; k++) text += fmt::format(fmt::runtime(c.line), k);
      ASSERT_TRUE(d.Set(text).has_value());
      size_t before = d.Inlines(1).size();
      std::vector<Inline> head(d.Inlines(1).begin(), d.Inlines(1).end());
      std::uint64_t items = d.Work().inlineItems;
      for (std::string_view piece : {"more wor", "ds *here", "* and th", "ere.\n", "next"}) {
        ASSERT_TRUE(d.Append(piece).has_value());
        std::span<const Inline> list = d.Inlines(1);
        int stable = d.StableInlines(1);
        ASSERT_GT(stable, 0) << c.line;
        ASSERT_LE(static_cast<size_t>(stable), list.size());
        // What stayed is what the list held before, the same elements with
        // the same texts.
        for (int k = 0; k < stable && static_cast<size_t>(k) < head.size(); k++) {
          ASSERT_EQ(list[static_cast<size_t>(k)].Kind, head[static_cast<size_t>(k)].Kind);
          ASSERT_EQ(list[static_cast<size_t>(k)].Start, head[static_cast<size_t>(k)].Start);
          ASSERT_EQ(list[static_cast<size_t>(k)].Text, head[static_cast<size_t>(k)].Text);
        }
        head.assign(list.begin(), list.end());
      }
      made[size == 500 ? 0 : 1] = d.Work().inlineItems - items;
      EXPECT_GT(d.Inlines(1).size(), before) << c.line;
      Document whole(kAll);
      whole.SetStreaming(true);
      ASSERT_TRUE(whole.Set(d.Source()).has_value());
      EXPECT_EQ(d.HTML(), whole.HTML()) << c.line;
    }
    EXPECT_EQ(made[0], made[1]) << c.line;
    EXPECT_LE(made[1], c.most) << c.line;
  }
}

// The paragraph that was the open end keeps the list it handed out valid
// until the next parse, also when the paragraph after it, the open end now,
// is parsed and takes the growing result's place.
TEST(Document, ListsOfTheFormerOpenParagraphStayValidUntilTheNextParse) {
  Document d(kAll);
  d.SetStreaming(true);
  ASSERT_TRUE(d.Set("one *a*\ntwo `b`\nthree").has_value());
  d.Inlines(1);
  ASSERT_TRUE(d.Append(" c\n\nnext *d*").has_value());
  std::span<const Inline> first = d.Inlines(1);
  ASSERT_GT(d.StableInlines(1), 0);
  std::vector<std::string> texts;
  for (const Inline& in : first) texts.emplace_back(in.Text);
  std::span<const Inline> second = d.Inlines(2);
  ASSERT_FALSE(second.empty());
  ASSERT_EQ(first.size(), texts.size());
  for (size_t k = 0; k < first.size(); k++) EXPECT_EQ(first[k].Text, texts[k]) << k;
  EXPECT_EQ(d.Inlines(1).size(), texts.size());
}

TEST(Document, LabelRecordingIsLinear) {
  for (int labels : {1000, 16000}) {
    std::string text;
    for (int k = 0; k < labels; k++) text += fmt::format("[l{}] [l{}] ", k, k / 2);
    Document d(kAll);
    ASSERT_TRUE(d.Set(text).has_value());
    d.Inlines(1);
    // Each of the 2n lookups compares with a bucket of about one label; a
    // scan of the labels so far would make n^2 comparisons.
    EXPECT_LE(d.Work().labelProbes, 4u * static_cast<unsigned>(labels)) << labels;
    EXPECT_EQ(d.Work().inlineParses, 1u);
  }
}

TEST(Document, AnEditThatRemovesEveryNoteLooksEachLabelUpOnce) {
  for (int notes : {1000, 16000}) {
    std::string text;
    for (int k = 0; k < notes; k++) text += fmt::format("[^n{}] ", k);
    text += "\n\nspacer\n\n";
    int defs = static_cast<int>(text.size());
    for (int k = 0; k < notes; k++) text += fmt::format("[^n{}]: note\n", k);
    Document d(kAll);
    ASSERT_TRUE(d.Set(text).has_value());
    auto refs = [&] {
      std::span<const Inline> list = d.Inlines(1);
      return std::count_if(list.begin(), list.end(),
                           [](const Inline& in) { return in.Kind == InlineFootnoteRef; });
    };
    ASSERT_EQ(refs(), notes);
    std::uint64_t before = d.Work().labelProbes;
    // An open fence before the definitions takes every one of them away.
    ASSERT_TRUE(d.Edit(defs, defs, "```\n").has_value());
    EXPECT_LE(d.Work().labelProbes - before, 4u * static_cast<unsigned>(notes)) << notes;
    // The paragraph's notes now have no definitions: it shows them as text.
    EXPECT_EQ(refs(), 0) << notes;
    Document fresh(kAll);
    ASSERT_TRUE(fresh.Set(d.Source()).has_value());
    EXPECT_EQ(d.HTML(), fresh.HTML()) << notes;
  }
}

TEST(Document, ViewsOfTheSourceSurviveAppends) {
  Document d(0);
  ASSERT_TRUE(d.Set("first line\n").has_value());
  std::string_view early = d.Source();
  SourceLine line = d.Line(1, 0);
  for (int k = 0; k < 2000; k++)
    ASSERT_TRUE(d.Append("more text that grows the buffer\n").has_value());
  EXPECT_EQ(early, "first line\n");
  EXPECT_EQ(line.Text(), "first line");
}

TEST(Document, LinesWithTabPadding) {
  Document d(0);
  ASSERT_TRUE(d.Set(">\t\tcode").has_value());
  int code = d.Block(1).Next - 1;
  ASSERT_EQ(d.Block(code).Kind, KindCodeBlock);
  SourceLine line = d.Line(code, 0);
  EXPECT_EQ(line.Text(), "  code");
  EXPECT_EQ(line.Start(), 3);
  EXPECT_EQ(d.Lines(code), "  code\n");
  EXPECT_EQ(d.LineCount(code), 1);
}

// A table cell's one line is its span of the source, escaped pipes as
// written; a filler cell has none. An edit above the table takes every
// cell's inlines back, moved with the text.
TEST(Document, TableCellLinesAndTheirInlinesAcrossAnEdit) {
  const std::string table = "| a | b \\| c |\n|---|---|\n| *d* |\n";
  Document d(kAll);
  ASSERT_TRUE(d.Set("intro\n\n" + table).has_value());
  struct cellCase {
    int block;
    std::string_view line;   // as written; empty for a filler cell
    std::string_view first;  // text of the first inline
  };
  // Root, paragraph, table, header row (cells 4 and 5), row (cells 7 and 8).
  const cellCase cases[] = {{4, "a", "a"}, {5, "b \\| c", "b | c"}, {7, "*d*", "d"}, {8, "", ""}};
  std::vector<int> starts;
  for (const cellCase& c : cases) {
    ASSERT_EQ(d.Block(c.block).Kind, KindTableCell) << c.block;
    int lines = c.line.empty() ? 0 : 1;
    EXPECT_EQ(d.LineCount(c.block), lines) << c.block;
    EXPECT_EQ(d.Lines(c.block), lines ? std::string(c.line) + "\n" : "") << c.block;
    if (lines) {
      SourceLine line = d.Line(c.block, 0);
      EXPECT_EQ(line.Text(), c.line);
      EXPECT_EQ(line.Start(), static_cast<int>(d.Source().find(c.line)));
      EXPECT_EQ(line.Start(), d.Block(c.block).Start);
    }
    auto list = d.Inlines(c.block);
    std::string_view first;
    for (const Inline& in : list) {
      if (in.Kind == InlineText) {
        first = in.Text;
        break;
      }
    }
    EXPECT_EQ(first, c.first) << c.block;
    starts.push_back(list.empty() ? -1 : list[0].Start);
  }
  EXPECT_EQ(starts[1], static_cast<int>(d.Source().find("b \\| c")));

  uint64_t parses = d.Work().inlineParses;
  ASSERT_TRUE(d.Set("introduction\n\n" + table).has_value());
  for (size_t k = 0; k < std::size(cases); k++) {
    auto list = d.Inlines(cases[k].block);
    EXPECT_EQ(list.empty() ? -1 : list[0].Start, starts[k] < 0 ? -1 : starts[k] + 7) << k;
    EXPECT_EQ(d.LineCount(cases[k].block), cases[k].line.empty() ? 0 : 1);
  }
  EXPECT_EQ(d.Work().inlineParses, parses);
}

// Cells keep their inline results apart from the block table; a definition
// added later must still reach the cells that asked for its label, and only
// those.
TEST(Document, TableCellsRelinkWhenTheirLabelsAreDefined) {
  Document d(kAll);
  ASSERT_TRUE(d.Set("| [x] | y |\n|---|---|\n| [^n] | z |\n").has_value());
  // Root, table, header row (cells 3 and 4), row (cells 6 and 7). A cell's
  // Block taken before its inlines are parsed shows their revision after.
  const Block& held = d.Block(4);
  EXPECT_EQ(held.Revision(), 0u);
  EXPECT_EQ(d.HTML(),
            "<table>\n<thead>\n<tr>\n<th>[x]</th>\n<th>y</th>\n</tr>\n</thead>\n"
            "<tbody>\n<tr>\n<td>[^n]</td>\n<td>z</td>\n</tr>\n</tbody>\n</table>\n");
  EXPECT_NE(held.Revision(), 0u);
  const Block& linked = d.Block(3);
  EXPECT_EQ(linked.Kind, KindTableCell);
  EXPECT_EQ(linked.Parent, 2);
  EXPECT_EQ(linked.Next, 4);
  uint32_t revs[] = {d.Block(3).Revision(), d.Block(4).Revision(), d.Block(6).Revision(),
                     d.Block(7).Revision()};

  ASSERT_TRUE(d.Append("\n[x]: /u\n\n[^n]: note\n").has_value());
  EXPECT_NE(d.Block(3).Revision(), revs[0]);
  EXPECT_EQ(d.Block(4).Revision(), revs[1]);
  EXPECT_NE(d.Block(6).Revision(), revs[2]);
  EXPECT_EQ(d.Block(7).Revision(), revs[3]);
  std::string html = d.HTML();
  EXPECT_NE(html.find("<th><a href=\"/u\">x</a></th>"), std::string::npos) << html;
  EXPECT_NE(html.find("<td><sup class=\"footnote-ref\">"), std::string::npos) << html;
}

// A row's cells keep their results in one piece of memory, made again when a
// cell of it gets a new result: in whatever order the cells are asked, every
// list handed out must still read as a fresh parse's until the next parse,
// also after a definition changes some cells' results and not others'.
TEST(Document, TableCellListsStayValidInAnyOrderOfAsking) {
  auto shown = [](std::span<const Inline> list) {
    std::string out;
    for (const Inline& in : list) {
      out += fmt::format("{}:{}:{}:{}:{};", static_cast<int>(in.Kind), in.Text, in.Dest, in.Start,
                         in.Next);
    }
    return out;
  };
  const std::string table = "| *a* | b `c` | [d] |\n|---|---|---|\n| e | **f** | [d] |\n";
  const std::vector<int> cells = {3, 4, 5, 7, 8, 9};  // after the root, table and rows
  struct Case {
    const char* name;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"forward", {3, 4, 5, 7, 8, 9}},
      {"reverse", {9, 8, 7, 5, 4, 3}},
      {"last first", {5, 3, 4, 9, 7, 8}},
  };
  for (const Case& c : cases) {
    Document d(kAll);
    ASSERT_TRUE(d.Set(table).has_value());
    for (std::string_view defs : {"", "\n[d]: /u\n"}) {
      if (!defs.empty()) {
        ASSERT_TRUE(d.Append(defs).has_value());
      }
      Document fresh(kAll);
      ASSERT_TRUE(fresh.Set(d.Source()).has_value());
      std::vector<std::span<const Inline>> held(10);
      for (int i : c.order) held[static_cast<size_t>(i)] = d.Inlines(i);
      for (int i : cells) {
        EXPECT_EQ(shown(held[static_cast<size_t>(i)]), shown(fresh.Inlines(i)))
            << c.name << ", cell " << i << (defs.empty() ? "" : ", defined");
      }
    }
  }
}

TEST(Document, RefusesASourceOf2GiB) {
  const size_t size = size_t{1} << 31;
  void* big = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(big, MAP_FAILED);
  std::string_view huge(static_cast<const char*>(big), size);
  Document d(0);
  ASSERT_TRUE(d.Set("x").has_value());
  auto appended = d.Append(huge.substr(0, size - 1));
  ASSERT_FALSE(appended.has_value());
  EXPECT_TRUE(base::Is(appended.error(), ErrSourceTooLarge()));
  EXPECT_EQ(appended.error().Message(),
            "markdown: source too large: 2147483648 bytes, the limit is 2147483646");
  EXPECT_FALSE(d.Set(huge).has_value());
  EXPECT_FALSE(d.Edit(0, 1, huge).has_value());
  EXPECT_EQ(d.Source(), "x");
  EXPECT_EQ(d.HTML(), "<p>x</p>\n");
  munmap(big, size);
}

TEST(DocumentDeathTest, CallerErrorsStopTheProgram) {
  Document d(0);
  ASSERT_TRUE(d.Set("abc").has_value());
  EXPECT_DEATH((void)d.Edit(2, 1, "x"), "markdown: edit range out of bounds");
  EXPECT_DEATH((void)d.Edit(0, 4, "x"), "markdown: edit range out of bounds");
  EXPECT_DEATH(d.Block(5), "markdown: block index out of range");
}

}  // namespace
}  // namespace orvo::markdown::parser
