// Incremental equivalence: a document fed by appends or edits has, after
// every step, the same blocks and inlines as a document parsed at once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "orvo/ui/markdown/parser/commonmark_test_support.h"
#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/synthetic_test_support.h"

namespace orvo::markdown::parser {
namespace {

constexpr Extensions kEveryExtension = 0x7F;

bool sameBlock(const Document& a, const Document& b, int i) {
  const Block& x = a.Block(i);
  const Block& y = b.Block(i);
  if (x.Kind != y.Kind || x.Parent != y.Parent || x.Next != y.Next || x.Start != y.Start ||
      x.End != y.End || x.Open != y.Open || x.Level != y.Level || x.Ordered != y.Ordered ||
      x.Number != y.Number || x.Marker != y.Marker || x.Tight != y.Tight || x.Task != y.Task ||
      x.Fenced != y.Fenced || x.Header != y.Header || x.Align != y.Align || x.Info() != y.Info() ||
      x.Label() != y.Label() || a.LineCount(i) != b.LineCount(i)) {
    return false;
  }
  for (int k = 0; k < a.LineCount(i); k++) {
    if (a.Line(i, k).Text() != b.Line(i, k).Text() ||
        a.Line(i, k).Start() != b.Line(i, k).Start()) {
      return false;
    }
  }
  return true;
}

bool sameInlines(std::span<const Inline> x, std::span<const Inline> y) {
  if (x.size() != y.size()) return false;
  for (size_t k = 0; k < x.size(); k++) {
    const Inline& p = x[k];
    const Inline& q = y[k];
    if (p.Kind != q.Kind || p.Text != q.Text || p.Dest != q.Dest || p.Title != q.Title ||
        p.Start != q.Start || p.End != q.End || p.Next != q.Next || p.Auto != q.Auto ||
        p.Display != q.Display || p.Pending != q.Pending) {
      return false;
    }
  }
  return true;
}

std::string describe(const Document& d, int i) {
  const Block& b = d.Block(i);
  return fmt::format(
      "#{} {} parent={} next={} [{},{}) open={} lvl={} ord={} num={} mark={} tight={} "
      "task={} fenced={} header={} aligns={} info='{}' label='{}' lines='{}'",
      i, String(b.Kind), b.Parent, b.Next, b.Start, b.End, b.Open, b.Level, b.Ordered, b.Number,
      b.Marker == 0 ? '0' : b.Marker, b.Tight, static_cast<int>(b.Task), b.Fenced, b.Header,
      b.Align.size(), b.Info(), b.Label(), d.Lines(i));
}

std::string describeInlines(Document& d, int i) {
  std::string out;
  for (const Inline& in : d.Inlines(i)) {
    out += fmt::format("{}[{},{}) n={} t='{}' d='{}' ti='{}' a={} disp={} p={}; ", String(in.Kind),
                       in.Start, in.End, in.Next, in.Text, in.Dest, in.Title, in.Auto, in.Display,
                       in.Pending);
  }
  return out;
}

// Compares blocks (and, when asked, inlines) of two documents; returns a
// description of the first difference, empty when they agree.
std::string difference(Document& got, Document& want, bool inlines) {
  if (got.Len() != want.Len()) {
    return fmt::format("block count {} != {}", got.Len(), want.Len());
  }
  for (int i = 0; i < want.Len(); i++) {
    if (!sameBlock(got, want, i)) return "got  " + describe(got, i) + "\nwant " + describe(want, i);
    if (inlines && !sameInlines(got.Inlines(i), want.Inlines(i))) {
      return fmt::format("inlines of #{}\ngot  {}\nwant {}", i, describeInlines(got, i),
                         describeInlines(want, i));
    }
  }
  // The HTML a document keeps, written again from what changed, is the
  // HTML of a parse at once.
  if (inlines && got.HTML() != want.HTML())
    return fmt::format("html\ngot  {}\nwant {}", got.HTML(), want.HTML());
  return {};
}

std::string freshDiff(Document& doc, Extensions ext, bool streaming, bool inlines) {
  Document fresh(ext);
  fresh.SetStreaming(streaming);
  EXPECT_TRUE(fresh.Set(doc.Source()).has_value());
  return difference(doc, fresh, inlines);
}

TEST(Incremental, CommonMarkExamplesAppendedByteByByte) {
  for (Extensions ext : {Extensions{0}, kEveryExtension}) {
    for (bool streaming : {false, true}) {
      for (const auto& e : testing::CommonMarkExamples()) {
        Document doc(ext);
        doc.SetStreaming(streaming);
        for (size_t k = 0; k < e.markdown.size(); k++) {
          ASSERT_TRUE(doc.Append(std::string_view(e.markdown).substr(k, 1)).has_value());
          std::string diff = freshDiff(doc, ext, streaming, /*inlines=*/true);
          ASSERT_EQ(diff, "") << "example " << e.number << " ext=" << ext
                              << " streaming=" << streaming << " after " << k + 1 << " bytes:\n"
                              << e.markdown.substr(0, k + 1);
        }
      }
    }
  }
}

TEST(Incremental, CommonMarkExamplesInRandomChunksThroughSet) {
  std::mt19937 rng(7);
  for (const auto& e : testing::CommonMarkExamples()) {
    Document doc(kEveryExtension);
    doc.SetStreaming(true);
    size_t at = 0;
    while (at < e.markdown.size()) {
      at = std::min(e.markdown.size(), at + 1 + rng() % 7);
      ASSERT_TRUE(doc.Set(std::string_view(e.markdown).substr(0, at)).has_value());
      ASSERT_EQ(freshDiff(doc, kEveryExtension, /*streaming=*/true, /*inlines=*/true), "")
          << "example " << e.number << " after " << at << " bytes";
    }
    doc.SetStreaming(false);
    ASSERT_EQ(freshDiff(doc, kEveryExtension, /*streaming=*/false, /*inlines=*/true), "")
        << "example " << e.number;
  }
}

// Texts where a later line changes what earlier lines made: an append goes
// on from the last complete line and must still agree with a parse at once.
TEST(Incremental, LaterLinesThatChangeEarlierBlocks) {
  const char* texts[] = {
      "> a\nlazy\n> b\n",                              // lazy continuation of a quote
      "- a\nlazy\n- b\n",                              // ... and of an item
      "- a\n- b\n\n- c\n",                             // a blank line makes the list loose
      "- a\n- b\n\n  c\n",                             // ... a blank line inside the last item
      "- a\n  - b\n\n    c\n  - d\n- e\n",             // ... inside a nested list
      "- a\n\n- b\n",                                  // ... and after a first item
      "-\n\n- b\n",                                    // an empty item followed by a blank line
      "a\nb\n===\n",                                   // setext underline of two lines
      "- a\nb\n---\n",                                 // a thematic break, not an underline
      "[x]: /u\n===\n[x]\n",                           // a definition taken out, no underline
      "[x]: /u\n> q\n[x]\n",                           // a paragraph of definitions dropped
      "[x]\n\n[x]: /1\n[x]: /2 't'\n",                 // definitions at the end, the first wins
      "[x]: /u\n[^n]: note\n[x] [^n]\n",               // a footnote after a dropped paragraph
      "[^n]\n\n[^n]: note\n    more\n",                // a footnote definition growing
      "p\n| a | b |\n|---|---|\n| 1 | 2 |\nlazy\n\n",  // a table under a paragraph
      "| a |\n|---|\n| 1 |\n| 2\n",                    // rows of a table
      "```\na\n\n```\nb\n",                            // fenced code
      "    a\n\n\n    b\n\nc\n",                       // indented code losing its blank lines
      "a\r\nb\r\n- c\r\n\r\n- d\r\n",                  // line ends of two bytes
      "<div>\na\n\nb\n",                               // an HTML block ended by a blank line
      "$$\na\n$$\nb\n",                                // math
  };
  for (bool streaming : {false, true}) {
    for (const char* text : texts) {
      std::string_view all(text);
      for (size_t chunk : {1, 3}) {
        Document doc(kEveryExtension);
        doc.SetStreaming(streaming);
        for (size_t at = 0; at < all.size(); at += chunk) {
          ASSERT_TRUE(doc.Append(all.substr(at, chunk)).has_value());
          ASSERT_EQ(freshDiff(doc, kEveryExtension, streaming, /*inlines=*/true), "")
              << "streaming=" << streaming << " after " << at + chunk << " bytes of:\n"
              << text;
        }
      }
    }
  }
}

TEST(Incremental, SyntheticAnswerInRandomChunks) {
  std::string answer = testing::SyntheticAnswer(1 << 20, 42);
  std::mt19937 rng(11);
  Document doc(kEveryExtension & ~ExtDollarMath);
  doc.SetStreaming(true);
  size_t at = 0;
  int step = 0;
  while (at < answer.size()) {
    at = std::min(answer.size(), at + 1 + rng() % 16384);
    ASSERT_TRUE(doc.Set(std::string_view(answer).substr(0, at)).has_value());
    // Inlines are compared on a sample of steps; blocks on every step.
    bool inlines = step++ % 8 == 0;
    ASSERT_EQ(freshDiff(doc, kEveryExtension & ~ExtDollarMath, /*streaming=*/true, inlines), "")
        << "at " << at;
  }
}

TEST(Incremental, SyntheticAnswerByteByByte) {
  // A window of the answer, byte by byte, after a long prefix parsed at once.
  std::string answer = testing::SyntheticAnswer(12 << 10, 5);
  Document doc(kEveryExtension);
  doc.SetStreaming(true);
  size_t prefix = answer.size() - (4 << 10);
  ASSERT_TRUE(doc.Set(std::string_view(answer).substr(0, prefix)).has_value());
  for (size_t at = prefix + 1; at <= answer.size(); at++) {
    ASSERT_TRUE(doc.Append(std::string_view(answer).substr(at - 1, 1)).has_value());
    ASSERT_EQ(freshDiff(doc, kEveryExtension, /*streaming=*/true, /*inlines=*/at % 64 == 0), "")
        << "at " << at;
  }
}

std::string randomSnippet(std::mt19937& rng) {
  static constexpr std::string_view kPieces[] = {
      "\n",           "\n\n",        "- ",          "1. ",   "# ",         "> ",
      "```\n",        "|---|---|\n", "| a | b |\n", "*",     "**",         "[x]: /u\n",
      "[x]",          "text ",       "===\n",       "---\n", "    code\n", "$$\n",
      "[^n]: note\n", "`",           "<div>\n",     "\t",    "\r\n",       "x"};
  std::string out;
  int n = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < n; i++) out += kPieces[rng() % std::size(kPieces)];
  return out;
}

// The HTML alone followed through a stream, with no other reader parsing
// inlines first: written again from what changed, it is the HTML of a parse
// at once after every step, edits included.
TEST(Incremental, HTMLAloneFollowsAStream) {
  std::mt19937 rng(17);
  std::vector<std::string> texts = {testing::SyntheticAnswer(48 << 10, 8)};
  for (int round = 0; round < 150; round++) {
    std::string text;
    for (int k = 0, n = static_cast<int>(rng() % 60); k < n; k++) {
      text += rng() % 3 == 0 ? randomSnippet(rng) : std::string(1, "ab *[]^`|-\n"[rng() % 11]);
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    for (bool streaming : {true, false}) {
      Document doc(kEveryExtension);
      doc.SetStreaming(streaming);
      size_t at = 0;
      while (at < text.size()) {
        at = std::min(text.size(), at + 1 + rng() % (text.size() > 4096 ? 300 : 5));
        ASSERT_TRUE(doc.Set(std::string_view(text).substr(0, at)).has_value());
        Document fresh(kEveryExtension);
        fresh.SetStreaming(streaming);
        ASSERT_TRUE(fresh.Set(doc.Source()).has_value());
        ASSERT_EQ(doc.HTML(), fresh.HTML()) << "after " << at << " bytes of:\n" << text;
      }
      const int size = static_cast<int>(text.size());
      const int start = static_cast<int>(rng() % static_cast<unsigned>(size + 1));
      ASSERT_TRUE(
          doc.Edit(start, std::min(size, start + static_cast<int>(rng() % 9)), randomSnippet(rng))
              .has_value());
      Document fresh(kEveryExtension);
      fresh.SetStreaming(streaming);
      ASSERT_TRUE(fresh.Set(doc.Source()).has_value());
      ASSERT_EQ(doc.HTML(), fresh.HTML()) << "edit at " << start << " of:\n" << text;
    }
  }
}

// Edits that once left the document different from a parse at once.
TEST(Incremental, EditsThatOnceDiverged) {
  struct Case {
    std::string_view text;
    int start;
    int end;
    std::string_view insert;
    std::string_view then = {};  // appended after the edit, checked again
  };
  static constexpr Case kCases[] = {
      // A link definition whose label begins with "^" is removed while
      // footnotes are on: "[^1]" must stop being a link.
      {"[^1]\n\n[^1 ]: ^\n", 6, 15, ""},
      {"[^1]\n\n[^1 ]: ^", 6, 14, ""},
      {"[^1]\n[^1 ]: ^\n\n[^1]: note\n", 5, 14, ""},
      {"[^1]\n\n[^1]: note\n\n[^1 ]: ^\n", 18, 27, ""},
      // A line break inserted before a leading byte-order mark: the mark is
      // then text of the second line, not skipped.
      {"\xEF\xBB\xBF"
       "a\n",
       0, 0, "\n"},
      {"\xEF\xBB\xBF# a\n\nb\n", 0, 0, "\n"},
      {"\xEF\xBB\xBF"
       "a\nb\n\nc",
       0, 0, "x\n"},
      // And the reverse: removing what stood before a mark brings it to the start.
      {"# x\n\xEF\xBB\xBF"
       "a\n",
       0, 4, ""},
      {"x\n\n\xEF\xBB\xBF# a\n", 0, 3, ""},
      // A delimiter row splits the paragraph under an empty item into a
      // table; cutting back to the item must leave it open, so that an
      // indented line after the cut continues it.
      {"-\na\nb\n|-|\n", 2, 10, "", "  x\n"},
      // The edited line is part of a table whose delimiter row comes before
      // it: once it no longer starts with a pipe, the paragraph and the
      // second table the old text had are rows of the first.
      {"-|\n-|\n|\n`\n-|\n", 6, 7, "v"},
  };
  for (const Case& c : kCases) {
    for (bool streaming : {false, true}) {
      Document doc(kEveryExtension);
      doc.SetStreaming(streaming);
      ASSERT_TRUE(doc.Set(c.text).has_value());
      for (int i = 0; i < doc.Len(); i++) doc.Inlines(i);
      (void)doc.HTML();
      ASSERT_TRUE(doc.Edit(c.start, c.end, c.insert).has_value());
      EXPECT_EQ(freshDiff(doc, kEveryExtension, streaming, /*inlines=*/true), "")
          << "edit [" << c.start << "," << c.end << ") with '" << c.insert << "' of:\n"
          << c.text;
      Document fresh(kEveryExtension);
      fresh.SetStreaming(streaming);
      ASSERT_TRUE(fresh.Set(doc.Source()).has_value());
      EXPECT_EQ(doc.HTML(), fresh.HTML()) << c.text;
      if (c.then.empty()) continue;
      ASSERT_TRUE(doc.Append(c.then).has_value());
      EXPECT_EQ(freshDiff(doc, kEveryExtension, streaming, /*inlines=*/true), "")
          << "append '" << c.then << "' after the edit of:\n"
          << c.text;
      ASSERT_TRUE(fresh.Append(c.then).has_value());
      EXPECT_EQ(doc.HTML(), fresh.HTML()) << c.text;
    }
  }
}

TEST(Incremental, RandomSingleEdits) {
  std::mt19937 rng(3);
  std::string base = testing::SyntheticAnswer(6 << 10, 9);
  std::vector<std::string> texts;
  for (const auto& e : testing::CommonMarkExamples()) texts.push_back(e.markdown);
  for (int round = 0; round < 250; round++) texts.push_back(base);
  int count = 0;
  for (const std::string& text : texts) {
    for (bool streaming : {false, true}) {
      Document doc(kEveryExtension);
      doc.SetStreaming(streaming);
      ASSERT_TRUE(doc.Set(text).has_value());
      // Fill some inline caches so that edits exercise their reuse.
      for (int i = 0; i < doc.Len(); i += 2) doc.Inlines(i);
      int n = static_cast<int>(text.size());
      int start = n == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n + 1));
      int end = std::min(n, start + static_cast<int>(rng() % 12));
      std::string insert = rng() % 3 == 0 ? std::string() : randomSnippet(rng);
      ASSERT_TRUE(doc.Edit(start, end, insert).has_value());
      std::string want = text.substr(0, static_cast<size_t>(start)) + insert +
                         text.substr(static_cast<size_t>(end));
      ASSERT_EQ(doc.Source(), want);
      ASSERT_EQ(freshDiff(doc, kEveryExtension, streaming, /*inlines=*/true), "")
          << "edit [" << start << "," << end << ") with '" << insert << "' of:\n"
          << text;
      count++;
    }
  }
  EXPECT_GT(count, 1000);
}

}  // namespace
}  // namespace orvo::markdown::parser

namespace orvo::markdown::parser {
namespace {

// Random texts over the bytes that markdown gives meaning to (and a few that
// are invalid UTF-8), appended in random chunks while streaming and then
// edited: every step must match a parse at once, and nothing may crash.
TEST(Incremental, RandomTextsAppendedAndEdited) {
  const char* roundsEnv = std::getenv("MDPARSER_FUZZ_ROUNDS");
  const int kRounds = roundsEnv != nullptr ? std::atoi(roundsEnv) : 1500;
  const char* seedEnv = std::getenv("MDPARSER_FUZZ_SEED");
  static constexpr std::string_view kAlphabet =
      " \t\n\n\r*_~`$[]()!<>&#;:|-=+.\\^@/wx1\xC3\xA9\xE4\xB8\xAD\xFF";
  std::mt19937 rng(seedEnv != nullptr ? static_cast<unsigned>(std::atoi(seedEnv)) : 99);
  for (int round = 0; round < kRounds; round++) {
    std::string text;
    int n = static_cast<int>(rng() % 120);
    for (int k = 0; k < n; k++) {
      if (rng() % 4 == 0) {
        text += randomSnippet(rng);
      } else {
        text += kAlphabet[rng() % kAlphabet.size()];
      }
    }
    Extensions ext = rng() % 2 ? kEveryExtension : static_cast<Extensions>(rng() % 128);
    Document doc(ext);
    doc.SetStreaming(rng() % 2 == 0);
    size_t at = 0;
    while (at < text.size()) {
      at = std::min(text.size(), at + 1 + rng() % 9);
      ASSERT_TRUE(doc.Set(std::string_view(text).substr(0, at)).has_value());
      ASSERT_EQ(freshDiff(doc, ext, doc.Streaming(), /*inlines=*/true), "")
          << "round " << round << " after " << at << " bytes of:\n"
          << text;
    }
    (void)doc.HTML();
    int size = static_cast<int>(text.size());
    int start = size == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(size + 1));
    int end = std::min(size, start + static_cast<int>(rng() % 20));
    ASSERT_TRUE(doc.Edit(start, end, randomSnippet(rng)).has_value());
    ASSERT_EQ(freshDiff(doc, ext, doc.Streaming(), /*inlines=*/true), "")
        << "round " << round << " edit [" << start << "," << end << ") of:\n"
        << text;
    (void)doc.HTML();
  }
}

}  // namespace
}  // namespace orvo::markdown::parser

namespace orvo::markdown::parser {
namespace {

// Short texts made mostly of table lines and of what a table can break into
// or reach back over (paragraphs, items, quotes, code spans), changed by a
// run of random edits anywhere in them: cuts, replacements and insertions,
// each followed by a parse at once to compare with and, now and then, by an
// append (an answer revised and then continued). The edits that once split a
// paragraph from the table under it came from runs like these.
TEST(Incremental, RandomEditsOfTables) {
  static constexpr std::string_view kLines[] = {
      "|",  "-|",  "|-|", "|---|---|", "| a | b |", "a|b",     "a",   "b",
      "`",  "-",   "- a", "  x",       "> q",       "1.",      "",    "|:-:|",
      "x|", "# h", "```", "---",       "[r]: /u",   "  | c |", "\\|", "$$"};
  const char* seedEnv = std::getenv("MDPARSER_FUZZ_SEED");
  std::mt19937 rng(seedEnv != nullptr ? static_cast<unsigned>(std::atoi(seedEnv)) : 20104);
  auto randomText = [&](int lines) {
    std::string text;
    for (int k = 0; k < lines; k++) {
      text += kLines[rng() % std::size(kLines)];
      text += rng() % 16 == 0 ? "\r\n" : "\n";
    }
    return text;
  };
  int checked = 0;
  for (int round = 0; round < 5000; round++) {
    Extensions ext = rng() % 2 ? kEveryExtension : Extensions{ExtTables};
    Document doc(ext);
    doc.SetStreaming(rng() % 2 == 0);
    std::string text = randomText(1 + static_cast<int>(rng() % 8));
    ASSERT_TRUE(doc.Set(text).has_value());
    for (int step = 0; step < 6; step++) {
      // Some inline results cached, so that edits also take them back.
      for (int i = 0; i < doc.Len(); i += 1 + static_cast<int>(rng() % 3)) doc.Inlines(i);
      int n = static_cast<int>(text.size());
      int start = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
      int end = std::min(n, start + static_cast<int>(rng() % 12));
      std::string insert;
      switch (rng() % 3) {
        case 0:  // a cut
          break;
        case 1:
          insert = randomText(1 + static_cast<int>(rng() % 2));
          break;
        default:
          insert = std::string(kLines[rng() % std::size(kLines)]).substr(0, rng() % 4);
          break;
      }
      std::string was = text;
      text = text.substr(0, static_cast<size_t>(start)) + insert +
             text.substr(static_cast<size_t>(end));
      // Set finds the edit itself (the differing middle); Edit is told it.
      if (rng() % 2 == 0) {
        ASSERT_TRUE(doc.Set(text).has_value());
      } else {
        ASSERT_TRUE(doc.Edit(start, end, insert).has_value());
      }
      ASSERT_EQ(doc.Source(), text);
      ASSERT_EQ(freshDiff(doc, ext, doc.Streaming(), /*inlines=*/true), "")
          << "round " << round << " step " << step << ": [" << start << "," << end << ") of:\n"
          << was << "\nwith '" << insert << "'";
      checked++;
      if (rng() % 4 != 0) continue;
      std::string more = randomText(1);
      text += more;
      ASSERT_TRUE(doc.Append(more).has_value());
      ASSERT_EQ(freshDiff(doc, ext, doc.Streaming(), /*inlines=*/true), "")
          << "round " << round << " step " << step << ": '" << more << "' appended to:\n"
          << text.substr(0, text.size() - more.size());
    }
  }
  EXPECT_EQ(checked, 5000 * 6);
}

}  // namespace
}  // namespace orvo::markdown::parser

namespace orvo::markdown::parser {
namespace {

// Long paragraphs of lines made of the inline markup that can reach from one
// line into the next (emphasis, brackets, code spans, math, HTML, link
// destinations and labels, footnote references) or that heal reads over the
// whole text: streamed in small chunks, the open paragraph goes on from the
// last line before which everything is closed, and every step must still
// match a parse at once.
TEST(Incremental, LongParagraphsOfMarkupThatSpansLines) {
  static constexpr std::string_view kPieces[] = {
      "*",     "**",      "_",    "__",    "~",     "~~",       "`",       "``",
      "[",     "]",       "](",   "(/u)",  "[x]",   "[^n]",     "![",      "<a ",
      "href",  "=\"x\">", "<!--", "-->",   "</b>",  "$",        "$$",      "\\(",
      "\\)",   "\\[",     "\\]",  "\\",    "&amp;", "www.a.co", "a@b.co",  "http://x.y",
      "text ", "words ",  " ",    "\"t\"", "'",     ")",        "<http:",  "//u>",
      "\n",    "\n",      "\n",   "  \n",  "\\\n",  "\n  ",     "[x]: /v", "\n\n[^n]: note\n"};
  const char* roundsEnv = std::getenv("MDPARSER_FUZZ_ROUNDS");
  const int kRounds = roundsEnv != nullptr ? std::atoi(roundsEnv) : 400;
  const char* seedEnv = std::getenv("MDPARSER_FUZZ_SEED");
  std::mt19937 rng(seedEnv != nullptr ? static_cast<unsigned>(std::atoi(seedEnv)) : 2027);
  int steps = 0;
  for (int round = 0; round < kRounds; round++) {
    std::string text;
    int n = 20 + static_cast<int>(rng() % 100);
    for (int k = 0; k < n; k++) text += kPieces[rng() % std::size(kPieces)];
    // Now and then a line with a definition or a note follows the paragraph.
    if (rng() % 4 == 0) text += "\n\n[x]: /late\n";
    Extensions ext = rng() % 3 == 0 ? static_cast<Extensions>(rng() % 128) : kEveryExtension;
    for (bool streaming : {true, false}) {
      Document doc(ext);
      doc.SetStreaming(streaming);
      size_t at = 0;
      while (at < text.size()) {
        at = std::min(text.size(), at + 1 + rng() % 6);
        ASSERT_TRUE(
            doc.Append(std::string_view(text).substr(doc.Source().size(), at - doc.Source().size()))
                .has_value());
        ASSERT_EQ(freshDiff(doc, ext, streaming, /*inlines=*/true), "")
            << "round " << round << " ext=" << ext << " streaming=" << streaming << " after " << at
            << " bytes of:\n"
            << text.substr(0, at);
        steps++;
      }
      if (streaming) {
        doc.SetStreaming(false);
        ASSERT_EQ(freshDiff(doc, ext, false, /*inlines=*/true), "") << "round " << round;
      }
    }
  }
  EXPECT_GT(steps, 50 * kRounds);
}

// The inputs of the GitHub-flavoured extensions' examples (tables, task list
// items, strikethrough, extended autolinks, disallowed raw HTML) and of
// footnotes, which the CommonMark fixture does not hold, appended byte by
// byte with and without streaming.
TEST(Incremental, ExtensionExamplesAppendedByteByByte) {
  static constexpr std::string_view kExamples[] = {
      "| foo | bar |\n| --- | --- |\n| baz | bim |\n",
      "| abc | defghi |\n:-: | -----------:\nbar | baz\n",
      "| f\\|oo  |\n| ------ |\n| b `\\|` az |\n| b **\\|** im |\n",
      "| abc | def |\n| --- | --- |\n| bar | baz |\n> bar\n",
      "| abc | def |\n| --- | --- |\n| bar | baz |\nbar\n\nbar\n",
      "| abc | def |\n| --- |\n| bar |\n",
      "| abc | def |\n| --- | --- |\n| bar |\n| bar | baz | boo |\n",
      "| abc | def |\n| --- | --- |\n",
      "- [ ] foo\n- [x] bar\n",
      "- [x] foo\n  - [ ] bar\n  - [x] baz\n- [ ] bim\n",
      "~~Hi~~ Hello, ~there~ world!\n",
      "This ~~has a\n\nnew paragraph~~.\n",
      "This will ~~~not~~~ strike.\n",
      "www.commonmark.org\n",
      "Visit www.commonmark.org/help for more information.\n",
      "Visit www.commonmark.org.\n\nVisit www.commonmark.org/a.b.\n",
      "www.google.com/search?q=Markup+(business)\n\nwww.google.com/search?q=Markup+(business)))\n\n"
      "(www.google.com/search?q=Markup+(business))\n\n(www.google.com/search?q=Markup+(business)\n",
      "www.google.com/search?q=(business))+ok\n",
      "www.google.com/search?q=commonmark&hl=en\n\nwww.google.com/search?q=commonmark&hl;\n",
      "www.commonmark.org/he<lp\n",
      "http://commonmark.org\n\n(Visit https://encrypted.google.com/search?q=Markup+(business))\n",
      "foo@bar.baz\n",
      "hello@mail+xyz.example isn't valid, but hello+xyz@mail.example is.\n",
      "a.b-c_d@a.b\n\na.b-c_d@a.b.\n\na.b-c_d@a.b-\n\na.b-c_d@a.b_\n",
      "mailto:foo@bar.baz\n\nmailto:a.b-c_d@a.b\n\nmailto:a.b-c_d@a.b.\n\nmailto:a.b-c_d@a.b/\n\n"
      "mailto:a.b-c_d@a.b-\n\nmailto:a.b-c_d@a.b_\n\nxmpp:foo@bar.baz\n\nxmpp:foo@bar.baz.\n",
      "xmpp:foo@bar.baz/txt\n\nxmpp:foo@bar.baz/txt@bin\n\nxmpp:foo@bar.baz/txt@bin.com\n",
      "xmpp:foo@bar.baz/txt/bin\n",
      "<strong> <title> <style> <em>\n\n<blockquote>\n  <xmp> is disallowed.  <XMP> is also "
      "disallowed.\n</blockquote>\n",
      "Here is a footnote reference,[^1] and another.[^longnote]\n\n[^1]: Here is the "
      "footnote.\n\n[^longnote]: Here's one with multiple blocks.\n\n    Subsequent paragraphs "
      "are indented.\n",
      "A note[^a] used twice[^a] and one never defined[^b].\n\n[^a]: The note.\n",
  };
  for (Extensions ext : {kEveryExtension, kEveryExtension & ~ExtDollarMath}) {
    for (bool streaming : {false, true}) {
      for (std::string_view e : kExamples) {
        Document doc(ext);
        doc.SetStreaming(streaming);
        for (size_t k = 0; k < e.size(); k++) {
          ASSERT_TRUE(doc.Append(e.substr(k, 1)).has_value());
          ASSERT_EQ(freshDiff(doc, ext, streaming, /*inlines=*/true), "")
              << "streaming=" << streaming << " after " << k + 1 << " bytes:\n"
              << e.substr(0, k + 1);
        }
        Document whole(ext);
        ASSERT_TRUE(whole.Set(e).has_value());
        doc.SetStreaming(false);
        EXPECT_EQ(doc.HTML(), whole.HTML()) << e;
      }
    }
  }
}

}  // namespace
}  // namespace orvo::markdown::parser
