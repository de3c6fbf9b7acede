/*
 * Tests the UTF-8 helpers in two ways: hand-written cases with known answers, and random byte
 * strings on which the functions must agree with one another. The counting, offset and iteration
 * tests share one mixed string holding runes of one, two and four bytes and an invalid byte, so
 * their expected numbers can be compared. The random test takes the Runes iteration as its
 * reference.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace base {
namespace {

TEST(UTF8, DecodeRuneTable) {
  struct Case {
    std::string_view in;
    char32_t rune;
    int width;
  };
  // Several rejected rows sit next to an accepted limit: F4 8F BF BF is the highest rune, while F4
  // 90 80 80 is just past it. A real U+FFFD and an invalid byte give the same rune and differ only
  // in width.
  const Case cases[] = {
      {"", kRuneError, 0},
      {"a", 'a', 1},
      {"\xC3\xA9x", U'\u00E9', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xF4\x8F\xBF\xBF", kMaxRune, 4},
      {"\xEF\xBF\xBD", kRuneError, 3},      // a real U+FFFD
      {"\xC0\x80", kRuneError, 1},          // overlong NUL
      {"\xC1\xBF", kRuneError, 1},          // overlong
      {"\xE0\x9F\xBF", kRuneError, 1},      // overlong three-byte
      {"\xF0\x8F\xBF\xBF", kRuneError, 1},  // overlong four-byte
      {"\xED\xA0\x80", kRuneError, 1},      // surrogate U+D800
      {"\xED\xBF\xBF", kRuneError, 1},      // surrogate U+DFFF
      {"\xF4\x90\x80\x80", kRuneError, 1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", kRuneError, 1},
      {"\x80", kRuneError, 1},          // lone continuation
      {"\xE2\x82", kRuneError, 1},      // truncated
      {"\xE2\x28\xA1", kRuneError, 1},  // bad continuation
      {"\xFF", kRuneError, 1},
  };
  for (const Case& c : cases) {
    DecodedRune d = DecodeRune(c.in);
    // Prints the input in escaped form, since many rows are not readable text.
    EXPECT_EQ(d.rune, c.rune) << ::testing::PrintToString(c.in);
    EXPECT_EQ(d.width, c.width) << ::testing::PrintToString(c.in);
  }
}

TEST(UTF8, DecodeLastRune) {
  EXPECT_EQ(DecodeLastRune("a\xC3\xA9").rune, U'\u00E9');
  EXPECT_EQ(DecodeLastRune("a\xC3\xA9").width, 2);
  EXPECT_EQ(DecodeLastRune("x\xF0\x9F\x98\x80").width, 4);
  // A continuation byte after ASCII belongs to no rune, so it stands alone with width 1.
  EXPECT_EQ(DecodeLastRune("a\xA9").width, 1);
  EXPECT_EQ(DecodeLastRune("a\xA9").rune, kRuneError);
  // The truncated pair counts as two invalid bytes, and only the last one is returned.
  EXPECT_EQ(DecodeLastRune("\xE2\x82").width, 1);
  EXPECT_EQ(DecodeLastRune("").width, 0);
}

TEST(UTF8, EncodeRoundTripsAndReplacesInvalid) {
  // The values sit at the edges of the encoded lengths: U+07FF is the last to take two bytes,
  // U+0800 the first with three, U+FFFF the last with three and U+10000 the first with four.
  for (char32_t r : {U'\0', U'A', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', kMaxRune}) {
    std::string s = EncodeRune(r);
    EXPECT_EQ(static_cast<int>(s.size()), RuneLen(r));
    EXPECT_EQ(DecodeRune(s).rune, r);
  }
  // A surrogate and a value just above the maximum both encode as U+FFFD, although RuneLen reports
  // -1 for such values.
  EXPECT_EQ(EncodeRune(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(EncodeRune(0x110000), "\xEF\xBF\xBD");
  EXPECT_EQ(RuneLen(0xDFFF), -1);
}

TEST(UTF8, ValidAndToValid) {
  EXPECT_TRUE(ValidUTF8(""));
  EXPECT_TRUE(ValidUTF8("h\xC3\xA9llo \xF0\x9F\x98\x80"));
  EXPECT_FALSE(ValidUTF8("a\xED\xA0\x80"));
  EXPECT_FALSE(ValidUTF8("a\xC3"));
  // A run of invalid bytes becomes one replacement; separate runs each get one.
  EXPECT_EQ(ToValidUTF8("a\xFF\xFE"
                        "b\x80"
                        "c",
                        "?"),
            "a?b?c");
  // The encoded surrogate is three invalid bytes in a row, yet it yields one replacement.
  EXPECT_EQ(ToValidUTF8("\xC3\xA9\xED\xA0\x80", "\xEF\xBF\xBD"), "\xC3\xA9\xEF\xBF\xBD");
  EXPECT_EQ(ToValidUTF8("\xFF", ""), "");
  // Here each invalid byte gets its own U+FFFD, unlike the run-based repair above, so rune counts
  // are kept.
  EXPECT_EQ(ToValidUTF8EachByte("a\xFF\xFE\xC3\xA9"), "a\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9");
}

// "a" (1 byte), "é" (2), "😀" (4, two UTF-16 units), an invalid byte (1), "z".
constexpr std::string_view kMixed = "a\xC3\xA9\xF0\x9F\x98\x80\xFFz";

TEST(UTF8, CountsRunesAndUnits) {
  EXPECT_EQ(RuneCount(kMixed), 5u);
  // 1 + 1 + 2 + 1 + 1: only the emoji takes two units.
  EXPECT_EQ(UTF16Count(kMixed), 6u);
  EXPECT_EQ(RuneCount(""), 0u);
  EXPECT_EQ(UTF16Count("\xED\xA0\x80"), 3u);  // three invalid bytes, one unit each
}

TEST(UTF8, OffsetConversions) {
  // Byte offsets of rune starts: 0, 1, 3, 7, 8; end 9.
  const size_t rune_starts[] = {0, 1, 3, 7, 8, 9};
  // Index 5 is one past the last rune and must give the string's size, 9.
  for (size_t r = 0; r < 6; ++r) EXPECT_EQ(ByteOffsetOfRune(kMixed, r), rune_starts[r]) << r;
  EXPECT_EQ(ByteOffsetOfRune(kMixed, 99), 9u);

  struct Case {
    size_t byte, rune, unit;
  };
  // Offsets inside a rune round down to it; past the end clamps.
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 2, 2}, {5, 2, 2},
                        {7, 3, 4}, {8, 4, 5}, {9, 5, 6}, {50, 5, 6}};
  // Byte 5 lies inside the emoji, which starts at byte 3, so it gives rune 2 and unit 2. Byte 50
  // gives the same totals as the end, 5 and 6.
  for (const Case& c : cases) {
    EXPECT_EQ(RuneOffsetOfByte(kMixed, c.byte), c.rune) << c.byte;
    EXPECT_EQ(UTF16OffsetOfByte(kMixed, c.byte), c.unit) << c.byte;
  }
  // UTF-16 units 0..6: the second half of the surrogate pair (3) maps to the
  // emoji's start.
  const size_t unit_bytes[] = {0, 1, 3, 3, 7, 8, 9, 9};
  // Units 6 and 7 are at and past the end, and both give byte 9.
  for (size_t u = 0; u < 8; ++u) EXPECT_EQ(ByteOffsetOfUTF16(kMixed, u), unit_bytes[u]) << u;
}

TEST(UTF8, RunesIterateLikeRangeLoop) {
  std::vector<RuneAt> seen;
  for (const RuneAt& at : Runes(kMixed)) seen.push_back(at);
  // Must stop the test on a wrong size, because the loop below indexes five elements.
  ASSERT_EQ(seen.size(), 5u);
  const RuneAt want[] = {
      {0, 'a', 1}, {1, U'\u00E9', 2}, {3, U'\U0001F600', 4}, {7, kRuneError, 1}, {8, 'z', 1}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(seen[i].offset, want[i].offset);
    EXPECT_EQ(seen[i].rune, want[i].rune);
    EXPECT_EQ(seen[i].width, want[i].width);
  }
  // Iterators compare by offset alone, and for an empty string both are at 0.
  EXPECT_EQ(Runes("").begin(), Runes("").end());
}

// Random byte strings biased towards UTF-8 lead and continuation bytes: the
// counting, offset and repair functions must agree with the rune iteration.
TEST(UTF8, FunctionsAgreeOnRandomBytes) {
  // The fixed seed gives the same strings on every run, so a failure can be repeated.
  std::minstd_rand random(7);
  // Chosen around the decoder's limits, such as E0, ED, F0 and F4, whose second byte has a
  // narrower range, and F5 and FF, which never start a rune.
  const unsigned char kBytes[] = {'a',  0x7F, 0x80, 0xBF, 0xC2, 0xDF, 0xE0,
                                  0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    // The length is drawn once, from 0 to 11, so empty strings are tested too.
    for (size_t n = random() % 12; n > 0; --n)
      s.push_back(static_cast<char>(kBytes[random() % sizeof kBytes]));
    // Both totals describe the text before the current rune, so they are its expected index and
    // unit offset. They must be advanced only after the checks in the loop.
    size_t runes = 0, units = 0;
    bool valid = true;
    for (const RuneAt& at : Runes(s)) {
      EXPECT_EQ(ByteOffsetOfRune(s, runes), at.offset);
      EXPECT_EQ(RuneOffsetOfByte(s, at.offset), runes);
      EXPECT_EQ(UTF16OffsetOfByte(s, at.offset), units);
      EXPECT_EQ(ByteOffsetOfUTF16(s, units), at.offset);
      // Needs both conditions: EF BF BD decodes to the same rune with width 3 and is valid.
      valid = valid && !(at.rune == kRuneError && at.width == 1);
      ++runes;
      units += static_cast<size_t>(UTF16Len(at.rune));
    }
    EXPECT_EQ(RuneCount(s), runes);
    EXPECT_EQ(UTF16Count(s), units);
    EXPECT_EQ(ValidUTF8(s), valid);
    EXPECT_TRUE(ValidUTF8(ToValidUTF8(s, "\xEF\xBF\xBD")));
    if (!s.empty()) {
      DecodedRune last = DecodeLastRune(s);
      // Decodes forward from where the last rune is said to start; a wrong width would begin at
      // another byte.
      DecodedRune forward = DecodeRune(s.substr(s.size() - static_cast<size_t>(last.width)));
      EXPECT_EQ(last.rune, forward.rune);
    }
  }
}

}  // namespace
}  // namespace base
