// TextBuffer's edge cases (its publication under concurrent writers and
// readers is in text_buffer_threads_test.cpp).

#include "orvo/ui/textbuf/text_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/internal/rope/rope.h"

namespace orvo::ui {
namespace {

// A null root still counts as one line, and the version stays 0 because nothing has been
// installed.
TEST(TextBuffer, EmptyBufferIsReadyForUse) {
  TextBuffer doc;
  EXPECT_EQ(doc.Len(), 0);
  EXPECT_EQ(doc.LineCount(), 1);
  EXPECT_EQ(doc.Snapshot().LineRange(0), std::make_pair(0, 0));
  EXPECT_EQ(doc.String(), "");
  EXPECT_EQ(doc.Version(), 0u);
}

TEST(TextBuffer, ReplaceOrdersAndClampsItsOffsets) {
  struct testCase {
    int start, end;
    std::string want;
  };
  // The text has 7 runes, so 9 and 12 both clamp to 7 and the replacement becomes an append; -4
  // and 0 both become 0, an insertion at the start.
  for (const testCase& c : {testCase{5, 2, "abxfg"}, testCase{2, 5, "abxfg"},
                            testCase{9, 12, "abcdefgx"}, testCase{-4, 0, "xabcdefg"}}) {
    TextBuffer doc;
    doc.Set("abcdefg");
    doc.Replace(c.start, c.end, "x");
    EXPECT_EQ(doc.String(), c.want) << c.start << ", " << c.end;
    // One version for Set and one for Replace.
    EXPECT_EQ(doc.Version(), 2u);
  }
}

TEST(TextBuffer, LinesClampTheirIndex) {
  TextBuffer doc;
  doc.Set("a\nb");
  TextSnapshot snap = doc.Snapshot();
  EXPECT_EQ(snap.LineRange(0), std::make_pair(0, 1));
  EXPECT_EQ(snap.LineRange(1), std::make_pair(2, 3));
  EXPECT_EQ(snap.LineRange(7), std::make_pair(2, 3));
  EXPECT_EQ(snap.Line(7), "b");
  // The feed is rune 1, so exactly one feed lies before rune 2.
  EXPECT_EQ(snap.LineAt(2), 1);
}

TEST(TextBuffer, AstralCharacterIsTwoUnitsAndOneRune) {
  TextBuffer doc;
  doc.Set("😀");
  EXPECT_EQ(doc.UTF16Len(), 2);
  EXPECT_EQ(doc.RuneOffset(1), 0);
  EXPECT_EQ(doc.UTF16Offset(1), 2);
  // Unit 1 is the second half of the pair and maps back to rune 0, while unit 2 maps to the end,
  // rune 1. The whole character is replaced, and the returned span starts at 0, not 1.
  EXPECT_EQ(doc.ReplaceUTF16({1, 2}, "x"), (platform::TextRange{0, 2}));
  EXPECT_EQ(doc.String(), "x");
}

TEST(TextBuffer, TextForRangeReplacesEachInvalidByte) {
  TextBuffer doc;
  doc.Set("a\xff\xfe😀");
  // The invalid bytes count as one rune and one unit each, so the emoji takes units 3 and 4. Unit
  // 4 falls inside it and maps to its start, rune 3, which leaves the emoji out and makes the
  // covered range end at 3.
  auto [text, covered] = doc.TextForRange({4, 0});
  EXPECT_EQ(text, "a\uFFFD\uFFFD");
  EXPECT_EQ(covered, (platform::TextRange{0, 3}));
}

TEST(TextBuffer, RestoreBringsBackOldTextUnderNewVersion) {
  TextBuffer doc;
  doc.Set("first");
  TextSnapshot old = doc.Snapshot();
  doc.Replace(0, 5, "second");
  doc.Restore(old);
  EXPECT_EQ(doc.String(), "first");
  EXPECT_EQ(doc.Version(), 3u);
  // Both snapshots share the same root; only the version, 3 against 1, tells them apart.
  EXPECT_FALSE(doc.Snapshot().Same(old));
}

TEST(TextBuffer, StaleCompareRestoreFailsWithTheNewerState) {
  TextBuffer doc;
  doc.Set("abc");
  TextSnapshot stale = doc.Snapshot();
  doc.Replace(0, 0, "x");
  TextSnapshot newer = doc.Snapshot();
  CompareRestoreResult got = doc.compareRestore(stale, rope::Build("mine"));
  EXPECT_FALSE(got.ok);
  EXPECT_TRUE(got.current.Same(newer));
  EXPECT_EQ(doc.String(), "xabc");
  got = doc.compareRestore(newer, rope::Build("mine"));
  EXPECT_TRUE(got.ok);
  // The refused attempt used up no version, so the successful one is numbered directly after
  // newer.
  EXPECT_EQ(got.current.version, newer.version + 1);
  EXPECT_EQ(doc.String(), "mine");
}

}  // namespace
}  // namespace orvo::ui
