// Edge cases of the editor's buffer, its word steps, grapheme cache and
// height tree, in plain and snapshot mode alike.

#include "orvo/ui/textbuf/editor_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "orvo/ui/textbuf/editor_graphemes.h"
#include "orvo/ui/textbuf/editor_heights.h"
#include "orvo/ui/textbuf/editor_words.h"
#include "orvo/ui/textbuf/text_buffer.h"

namespace orvo::ui {
namespace {

enum class bufferMode { plain, snapshot };

// A buffer holding text in the given mode; doc backs the snapshot mode.
struct modeBuffer {
  TextBuffer doc;
  buffer buf;

  modeBuffer(bufferMode mode, std::string_view text) {
    if (mode == bufferMode::plain) {
      buf.set(text);
      return;
    }
    doc.Set(text);
    buf.setSnapshot(doc.Snapshot());
  }
};

class EditorBuffer : public ::testing::TestWithParam<bufferMode> {};

INSTANTIATE_TEST_SUITE_P(Modes, EditorBuffer,
                         ::testing::Values(bufferMode::plain, bufferMode::snapshot),
                         [](const ::testing::TestParamInfo<bufferMode>& info) {
                           return info.param == bufferMode::plain ? "Plain" : "Snapshot";
                         });

TEST_P(EditorBuffer, EmptyTextHasOneParagraph) {
  modeBuffer m(GetParam(), "");
  graphemes g;
  EXPECT_EQ(m.buf.paras.size(), 1u);
  EXPECT_EQ(m.buf.n, 0);
  EXPECT_EQ(m.buf.units, 0);
  EXPECT_EQ(wordAt(m.buf, 0), std::make_pair(0, 0));
  EXPECT_EQ(g.next(m.buf, 0), 0);
  EXPECT_EQ(g.prev(m.buf, 0), 0);
}

TEST_P(EditorBuffer, TrailingLineFeedLeavesEmptyLastParagraph) {
  modeBuffer m(GetParam(), "ab\n");
  EXPECT_EQ(m.buf.paras.size(), 2u);
  EXPECT_EQ(m.buf.end(0), 2);
  EXPECT_EQ(m.buf.start(1), 3);
  EXPECT_EQ(m.buf.text(1), "");
}

TEST_P(EditorBuffer, AstralRuneCountsTwoUnits) {
  modeBuffer m(GetParam(), "a😀b");
  EXPECT_EQ(m.buf.n, 3);
  EXPECT_EQ(m.buf.units, 4);
  EXPECT_EQ(m.buf.utf16At(2), 3);
  EXPECT_EQ(m.buf.runeAtUTF16(2), 1);
  EXPECT_EQ(m.buf.runeAtUTF16(9), 3);
}

TEST_P(EditorBuffer, ThreeParagraphReplacementReport) {
  modeBuffer m(GetParam(), "a\nb\nc");
  replaced got = m.buf.replace(2, 3, "x\ny");
  EXPECT_EQ(m.buf.string(), "a\nx\ny\nc");
  EXPECT_EQ(m.buf.paras.size(), 4u);
  EXPECT_EQ(got.first, 1);
  EXPECT_EQ(got.removed.size(), 1u);
  EXPECT_EQ(got.count, 2);
  // The last paragraph moved from rune (and byte) 4 to 6.
  EXPECT_EQ(m.buf.start(3), 6);
  EXPECT_EQ(m.buf.next(2), std::make_pair(6, 6));
}

TEST_P(EditorBuffer, ReplacementThatJoinsBytesIntoARuneCountsIt) {
  // Each leaves "\xE2\x82\xAC" (one rune) where the pieces alone count
  // several: the offsets must be those of the text read afresh.
  struct testCase {
    std::string_view text;
    int a, b;
    std::string_view insert;
  };
  const testCase cases[] = {
      {"x\xAC", 1, 1, "\xE2\x82"},  // a lead before a continuation byte
      {"x\xE2\x82", 3, 3, "\xAC"},  // the rest of a rune appended
      {"\xE2"
       "A\x82\xAC",
       1, 2, ""},                         // the letter between them deleted
      {"x\xAC\nb", 1, 1, "a\n\xE2\x82"},  // after a line feed of the insert
      {"x\xE2\nc", 2, 2, "\x82\xAC\nb"},  // before one
  };
  for (const testCase& c : cases) {
    modeBuffer m(GetParam(), c.text);
    m.buf.replace(c.a, c.b, c.insert);
    std::string now = m.buf.string();
    buffer fresh;
    fresh.set(now);
    SCOPED_TRACE(::testing::PrintToString(now));
    ASSERT_EQ(m.buf.n, fresh.n);
    EXPECT_EQ(m.buf.units, fresh.units);
    ASSERT_EQ(m.buf.paras.size(), fresh.paras.size());
    for (int p = 0; p < static_cast<int>(fresh.paras.size()); ++p) {
      EXPECT_EQ(m.buf.start(p), fresh.start(p)) << p;
      EXPECT_EQ(m.buf.next(p), fresh.next(p)) << p;
    }
    for (int r = 0; r <= fresh.n; ++r) {
      EXPECT_EQ(m.buf.byteOf(r), fresh.byteOf(r)) << r;
      EXPECT_EQ(m.buf.utf16At(r), fresh.utf16At(r)) << r;
    }
  }
}

TEST_P(EditorBuffer, WordSteps) {
  modeBuffer m(GetParam(), "foo  bar");
  EXPECT_EQ(nextWord(m.buf, 0), 3);
  EXPECT_EQ(nextWord(m.buf, 3), 8);
  EXPECT_EQ(prevWord(m.buf, 8), 5);
  EXPECT_EQ(prevWord(m.buf, 5), 0);
  modeBuffer han(GetParam(), "中文");
  EXPECT_EQ(nextWord(han.buf, 0), 1);
}

TEST_P(EditorBuffer, WordAtStopsAtLineFeeds) {
  modeBuffer m(GetParam(), "foo, bar\nbaz");
  struct testCase {
    int at;
    std::pair<int, int> want;
  };
  for (const testCase& c : {testCase{1, {0, 3}}, testCase{3, {3, 5}}, testCase{6, {5, 8}},
                            testCase{8, {8, 8}}, testCase{9, {9, 12}}, testCase{40, {9, 12}}}) {
    EXPECT_EQ(wordAt(m.buf, c.at), c.want) << "at " << c.at;
  }
  // On a line feed after spaces: the spaces before it.
  modeBuffer spaces(GetParam(), "ab  \ncd");
  EXPECT_EQ(wordAt(spaces.buf, 4), std::make_pair(2, 4));
}

TEST_P(EditorBuffer, JoinedEmojiIsOneGrapheme) {
  // Man, zero-width joiner, woman, zero-width joiner, girl: five runes.
  modeBuffer m(GetParam(), "a👨\u200D👩\u200D👧\nb");
  graphemes g;
  EXPECT_EQ(g.prev(m.buf, 6), 1);
  EXPECT_EQ(g.next(m.buf, 1), 6);
  // Stepping back from the second paragraph's start goes over the line feed.
  EXPECT_EQ(g.prev(m.buf, 7), 6);
  EXPECT_EQ(g.next(m.buf, 7), 8);
}

TEST_P(EditorBuffer, GraphemeCacheFollowsTheBufferVersion) {
  modeBuffer m(GetParam(), "ab");
  graphemes g;
  EXPECT_EQ(g.next(m.buf, 0), 1);
  m.buf.replace(0, 0, "e\u0301");
  EXPECT_EQ(g.next(m.buf, 0), 2);
}

// The offset walks step without decoding: every byte string must step as
// base::DecodeRune decodes it, invalid, truncated and overlong forms included.
TEST(EditorBufferSteps, StepAtAgreesWithDecodeRune) {
  static constexpr unsigned char kBytes[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                             0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
                                             0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  std::mt19937 rng(99);
  std::uniform_int_distribution<size_t> pick(0, std::size(kBytes) - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int k = 0; k < 4; ++k) text += static_cast<char>(kBytes[pick(rng)]);
    for (size_t i = 0; i < text.size(); ++i) {
      base::DecodedRune decoded = base::DecodeRune(std::string_view(text).substr(i));
      runeStep step = stepAt(text, i);
      ASSERT_EQ(step.bytes, decoded.width) << ::testing::PrintToString(text) << " at " << i;
      ASSERT_EQ(step.units, base::UTF16Len(decoded.rune)) << ::testing::PrintToString(text);
    }
  }
}

TEST(EditorHeights, AtClampsOutsideTheText) {
  std::vector<paragraph> paras(3);
  paras[0].h = 10;
  paras[2].h = 30;
  heights tree;
  tree.est = 20;
  tree.reset(paras);
  EXPECT_EQ(tree.top(3), 60);
  EXPECT_EQ(tree.at(-5), 0);
  EXPECT_EQ(tree.at(10), 1);
  EXPECT_EQ(tree.at(1000), 2);
  heights none;
  none.reset({});
  EXPECT_EQ(none.at(5), 0);
  EXPECT_EQ(none.top(0), 0);
}

}  // namespace
}  // namespace orvo::ui
