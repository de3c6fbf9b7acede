/*
 * Checks the offset conversions, the Text helper and Replace on small texts whose offsets can be
 * counted by hand. Larger texts appear where a rune or a prefix has to meet a leaf boundary, with
 * sizes set relative to the 4096-byte leaf. Tables of cases print the failing input, and Slice is
 * given an end beyond the text where the whole of it is wanted.
 */
#include "orvo/internal/rope/offsets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "orvo/internal/rope/edit.h"
#include "orvo/internal/rope/node.h"
#include "orvo/internal/rope/text.h"

namespace orvo::rope {
namespace {

TEST(Offsets, NullRootAnswersZero) {
  EXPECT_EQ(ByteOfRune(nullptr, 3), 0);
  EXPECT_EQ(RuneOfUnit(nullptr, 3), 0);
  EXPECT_EQ(Prefix(nullptr, 3), Summary{});
  EXPECT_EQ(LineStart(nullptr, 2), 0);
  EXPECT_EQ(Text{nullptr}.RuneAt(0).width, 0);
}

TEST(Offsets, EditsThatJoinBytesIntoARuneCountIt) {
  // Each edit leaves a euro sign, "\xE2\x82\xAC", made of bytes that were
  // apart, at the edge of a full leaf: the counts must be those of the text
  // built afresh.
  const std::string full(kLeafBytes - 2, 'a');
  // full is two bytes short of a leaf, so the first piece fills it to exactly 4096 bytes and the
  // second no longer fits.
  auto appended = [&] {
    Rope r = Replace(Build(full), kLeafBytes, kLeafBytes, "\xE2\x82");
    return Replace(r, kLeafBytes, kLeafBytes, "\xAC-");
  };
  auto deleted = [&] {
    Rope r = Build(full + "\xE2X\x82\xAC" + full);
    // Counts back from the end: past the second full and the bytes \x82 and \xAC to the X. That is
    // 8192 - 4094 - 3 = 4095.
    int x = SummaryOf(r).Bytes - static_cast<int>(full.size()) - 3;
    return ReplaceBytes(r, x, x + 1, "");
  };
  auto inserted = [&] {
    Rope r = Build(full + "\xAC" + full);
    // The offset of the lone \xAC, so the inserted text ends right before it.
    int at = static_cast<int>(full.size());
    return ReplaceBytes(r, at, at, std::string(kLeafBytes, 'c') + "\xE2\x82");
  };
  struct Case {
    const char* name;
    std::function<Rope()> edit;
  };
  for (const Case& c :
       {Case{"appended in two pieces", appended}, Case{"the byte between them deleted", deleted},
        Case{"the leading bytes inserted", inserted}}) {
    Rope root = c.edit();
    std::string text = Text{root}.Slice(0, SummaryOf(root).Bytes);
    Rope fresh = Build(text);
    EXPECT_EQ(SummaryOf(root), SummaryOf(fresh)) << c.name;
    // Samples the offsets in steps of 97 to stay quick. The last rune is compared separately
    // below, as the steps may miss it.
    for (int r = 0; r <= SummaryOf(fresh).Runes; r += 97) {
      EXPECT_EQ(ByteOfRune(root, r), ByteOfRune(fresh, r)) << c.name << " rune " << r;
    }
    int last = SummaryOf(fresh).Runes;
    EXPECT_EQ(ByteOfRune(root, last - 1), ByteOfRune(fresh, last - 1)) << c.name;
  }
}

TEST(Offsets, RuneOfUnitAroundSurrogatePair) {
  Rope root = Build(
      "a\xF0\x9F\x98\x80"
      "b");
  EXPECT_EQ(root->sum.Units, 4);
  struct Case {
    int unit;
    int rune;
  };
  // Units 1 and 2 both belong to the emoji, so both give rune 1. Unit 3 is "b", and 4 and 9 give
  // the rune count, 3.
  for (Case c :
       {Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{9, 3}}) {
    EXPECT_EQ(RuneOfUnit(root, c.unit), c.rune) << "unit " << c.unit;
  }
}

TEST(Offsets, ByteOfRuneClampsAndScansNonASCIILeaves) {
  Rope root = Build(
      "a\xC3\xA9"
      "b");
  EXPECT_EQ(ByteOfRune(root, -2), 0);
  EXPECT_EQ(ByteOfRune(root, 1), 1);
  // Rune 1 takes two bytes, so rune 2 starts at 1 + 2 = 3.
  EXPECT_EQ(ByteOfRune(root, 2), 3);
  EXPECT_EQ(ByteOfRune(root, 3), 4);
  EXPECT_EQ(ByteOfRune(root, 99), 4);
}

TEST(Offsets, LineStart) {
  Rope root = Build("a\nb");
  EXPECT_EQ(LineStart(root, 0), 0);
  EXPECT_EQ(LineStart(root, 1), 2);
  EXPECT_EQ(LineStart(root, 2), 3);
  EXPECT_EQ(LineStart(root, -1), 0);
}

TEST(Offsets, PrefixSumsLeftSubtrees) {
  std::string text = std::string(5000, 'a') + "\n\xF0\x9F\x98\x80" + std::string(5000, 'b');
  Rope root = Build(text);
  // 5000 letters, the feed and the four-byte emoji make 5005 bytes and 5002 runes. The emoji's
  // second unit makes 5003. The first leaf ends at 4096, so the prefix takes that leaf's cached
  // summary and counts 909 bytes of the next.
  EXPECT_EQ(Prefix(root, 5005), (Summary{5005, 5002, 5003, 1}));
  EXPECT_EQ(Prefix(root, 0), Summary{});
  EXPECT_EQ(Prefix(root, 1 << 30), root->sum);
}

TEST(Text, RuneAt) {
  Text text{Build("a\xC3\xA9")};
  EXPECT_EQ(text.RuneAt(0).rune, U'a');
  EXPECT_EQ(text.RuneAt(1).rune, U'\u00E9');
  EXPECT_EQ(text.RuneAt(1).width, 2);
  // The second byte of a two-byte rune.
  EXPECT_EQ(text.RuneAt(2).rune, U'\uFFFD');
  EXPECT_EQ(text.RuneAt(2).width, 1);
  EXPECT_EQ(text.RuneAt(3).width, 0);
  EXPECT_EQ(text.RuneAt(-1).width, 0);
}

TEST(Text, RuneAtAcrossALeafBoundary) {
  // Two leaves whose join would exceed the leaf size keep the rune split
  // across leaves only if Split cut there; RuneAt reads past the leaf.
  Rope root =
      Join(Build(std::string(3000, 'a') + "\xE2\x82"), Build("\xAC" + std::string(3000, 'b')));
  EXPECT_EQ(Text{root}.RuneAt(3000).rune, U'\u20AC');
  EXPECT_EQ(Text{root}.RuneAt(3000).width, 3);
}

TEST(Replace, SwappedAndPastTheEndOffsets) {
  Rope root = Build("hello");
  EXPECT_EQ(Text{Replace(root, 4, 1, "ipp")}.Slice(0, 99), "hippo");
  EXPECT_EQ(Text{Replace(root, 5, 5, "!")}.Slice(0, 99), "hello!");
  // Both offsets clamp to 5, so the range is empty and the text is appended.
  EXPECT_EQ(Text{Replace(root, 99, 42, "!")}.Slice(0, 99), "hello!");
  EXPECT_EQ(Text{Replace(nullptr, 0, 0, "new")}.Slice(0, 99), "new");
  // Deleting the whole text leaves the null root, not a node with an empty leaf.
  EXPECT_EQ(Replace(root, 0, 5, ""), nullptr);
  // An end before start inserts without removing.
  EXPECT_EQ(Text{ReplaceBytes(root, 3, 1, "_")}.Slice(0, 99), "hel_lo");
  EXPECT_EQ(Text{root}.Slice(0, 99), "hello");
}

}  // namespace
}  // namespace orvo::rope
