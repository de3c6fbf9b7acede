/*
 * Checks the span string against hand-written records, then by encoding and decoding together.
 * GoldenBytes fixes the field positions, which the other tests rely on when they cut records short
 * or splice a varint in front of one. The remaining tests cover round trips, the values decoding
 * normalises, and input that ends early or holds a bad varint.
 */
#include "orvo/internal/text/span_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvo::text {
namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

Span inter() { return Span{.End = 5, .Family = "Inter", .Size = 12, .Weight = 400}; }

TEST(SpanString, GoldenBytes) {
  // Index 0 is End and index 1 the length of the family name. 00 00 40 41 is 12.0f, and 90 03 is
  // 0x10 + 3 * 128 = 400, the weight. The flags byte sits at index 13, which the variants below
  // overwrite.
  std::string want =
      bytes({0x05, 0x05, 'I', 'n', 't',  'e', 'r', 0x00, 0x00, 0x40, 0x41, 0x90, 0x03, 0x00,
             0,    0,    0,   0,   0x00, 0,   0,   0,    0,    0,    0,    0,    0,    0x00});
  EXPECT_EQ(want.size(), 28u);
  EXPECT_EQ(EncodeSpans({inter()}), want);

  Span shifted = inter();
  shifted.BaselineShift = 2;
  std::string withShift = want;
  withShift[13] = 0x02;
  // A set flag adds its field right after the flags byte: 00 00 00 40 is 2.0f, so the record grows
  // from 28 to 32 bytes.
  withShift.insert(14, bytes({0x00, 0x00, 0x00, 0x40}));
  EXPECT_EQ(EncodeSpans({shifted}), withShift);

  // Padding and spacing set, italic: flags 1 | 4 | 8 and the padding after it.
  Span padded = inter();
  padded.Italic = true;
  padded.SpacingSet = true;
  padded.PaddingX = 1;
  std::string withPadding = want;
  withPadding[13] = 0x0D;
  withPadding.insert(14, bytes({0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(EncodeSpans({padded}), withPadding);
}

TEST(SpanString, EmptyList) {
  EXPECT_EQ(EncodeSpans({}), "");
  EXPECT_TRUE(DecodeSpans("").empty());
}

TEST(SpanString, RoundTrip) {
  std::vector<Span> spans = {
      inter(),
      Span{.End = 9,
           .Italic = true,
           .LetterSpacing = 0,
           .SpacingSet = true,
           .Features = "liga=0",
           .Lang = "tr",
           .ObjectWidth = 30,
           .ObjectHeight = 40,
           .ObjectDescent = 5,
           .BaselineShift = -1.5f,
           .PaddingX = 4},
      Span{.End = 300000, .Weight = 999},
  };
  EXPECT_EQ(DecodeSpans(EncodeSpans(spans)), spans);
}

TEST(SpanString, NormalisedOnDecode) {
  std::vector<Span> got = DecodeSpans(EncodeSpans({
      Span{.End = 3, .ObjectWidth = 0, .ObjectDescent = 3},
      Span{.End = -4, .Weight = -1},
      Span{.End = 5, .BaselineShift = -0.0f, .PaddingX = -0.0f},
  }));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].ObjectDescent, 0);
  EXPECT_EQ(got[1].End, 0);
  EXPECT_EQ(got[1].Weight, 0);
  // -0.0f compares equal to 0, so only the sign bit shows whether it was normalised.
  EXPECT_FALSE(std::signbit(got[2].BaselineShift));
  EXPECT_FALSE(std::signbit(got[2].PaddingX));
  // NaN counts as not 0: the field is written and read back.
  std::vector<Span> nan = DecodeSpans(
      EncodeSpans({Span{.End = 1, .BaselineShift = std::numeric_limits<float>::quiet_NaN()}}));
  ASSERT_EQ(nan.size(), 1u);
  // NaN is unequal to itself, so comparing whole spans would fail here.
  EXPECT_TRUE(std::isnan(nan[0].BaselineShift));
}

TEST(SpanString, TruncatedInput) {
  std::string first = EncodeSpans({inter()});
  std::string two = EncodeSpans({inter(), Span{.End = 8, .Lang = "en"}});
  // cut starts at 1, so the second record is never whole; once fewer than first.size() bytes
  // remain, the first is broken too.
  for (size_t cut = 1; cut < two.size(); cut++) {
    std::vector<Span> got = DecodeSpans(two.substr(0, two.size() - cut));
    if (two.size() - cut >= first.size()) {
      ASSERT_EQ(got.size(), 1u) << cut;
      EXPECT_EQ(got[0], inter());
    } else {
      EXPECT_TRUE(got.empty()) << cut;
    }
  }
}

TEST(SpanString, BadVarints) {
  // Eleven continuation bytes; a tenth byte above 1; a length past the end.
  EXPECT_TRUE(DecodeSpans(std::string(11, '\x80')).empty());
  // Nine bytes carry 63 bits, which leaves the tenth only bit 63; a 2 there would need a 65th bit.
  EXPECT_TRUE(DecodeSpans(std::string(9, '\xff') + '\x02').empty());
  // End is 1, then the family claims 127 bytes with one left.
  EXPECT_TRUE(DecodeSpans(bytes({0x01, 0x7f, 'a'})).empty());
  // The largest varint is fine: End takes its value.
  std::string big = std::string(9, '\xff') + '\x01';
  // Drops the single byte of a zero End so that big can take its place in an otherwise valid
  // record.
  std::string rest = EncodeSpans({Span{}}).substr(1);
  std::vector<Span> got = DecodeSpans(big + rest);
  ASSERT_EQ(got.size(), 1u);
  // All 64 bits set read as -1 in a signed End. Encoding never writes this, since it turns
  // negative values into 0.
  EXPECT_EQ(got[0].End, -1);
}

}  // namespace
}  // namespace orvo::text
