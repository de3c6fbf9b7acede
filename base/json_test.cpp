/*
 * Pins down the JSON parser, the writer and the light scanner through exact results: error texts,
 * the spelling of numbers and strings, indentation, and what survives a round trip. Fixed tables
 * cover the edge cases, and a seeded random test then compares parser and scanner on damaged text.
 * parse and encode below serve documents expected to be good: they record a failure and carry on
 * with a fallback value. Tests of failures call ParseJSON and EncodeJSON directly.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/json_read.h"
#include "base/testing/small_stack.h"

namespace base {
namespace {

// The streamed message is evaluated only when the expectation fails, so error() is not called on a
// good result. After a failure the caller goes on with a null Json.
Json parse(std::string_view text) {
  Result<Json> doc = ParseJSON(text);
  EXPECT_TRUE(doc) << text << ": " << doc.error().Message();
  return doc.value_or(Json());
}

std::string encode(const Json& value, const EncodeOptions& options = {}) {
  Result<std::string> text = EncodeJSON(value, options);
  EXPECT_TRUE(text) << text.error().Message();
  return text.value_or("?");
}

TEST(JSON, ParseFailuresAreValuesWithPlaces) {
  struct Case {
    std::string_view in, message;
  };
  // Offsets count bytes from 0: in {"a":x} the x is byte 5. Text that ends too early and a number
  // out of range are reported without a place.
  const Case cases[] = {
      {"", "json: unexpected end of JSON input"},
      {"  ", "json: unexpected end of JSON input"},
      {"[1,2", "json: unexpected end of JSON input"},
      {"{\"a\":x}", "json: invalid character 'x' at byte 5"},
      {"[1,]", "json: invalid character ']' at byte 3"},
      {"{} {}", "json: invalid character '{' at byte 3"},
      {"\"a\x01\"", "json: invalid character '\\x01' at byte 2"},
      {"01", "json: invalid character '1' at byte 1"},
      {"1e400", "json: number out of range"},
  };
  for (const Case& c : cases) {
    Result<Json> doc = ParseJSON(c.in);
    ASSERT_FALSE(doc) << c.in;
    EXPECT_EQ(doc.error().Message(), c.message) << c.in;
  }
  EXPECT_TRUE(Is(ParseJSON("[").error(), ErrJSONSyntax()));
}

TEST(JSON, ParseLimitsNestingDepth) {
  // Puts arrays inside one another: nested(2) is [[]].
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(ParseJSON(nested(10000)));
  Result<Json> deep = ParseJSON(nested(10001));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().Message(), "json: exceeded max depth");
  // None of the million brackets is closed; the call must return an error rather than run out of
  // stack.
  EXPECT_FALSE(ParseJSON(std::string(1000000, '[')));
}

// Everything after parsing must survive the deepest document the parser
// accepts on a 512 KiB stack: the writer is iterative.
TEST(JSON, TheDeepestDocumentIsWrittenOnASmallStack) {
  std::string text;
  // Even levels open an object and odd ones an array. The second loop walks the same indices
  // backwards so that each closer meets its opener: a depth of 2 would give {"k":[1]}.
  for (int i = 0; i < detail::kMaxJSONDepth; ++i) text += i % 2 ? "[" : "{\"k\":";
  text += "1";
  for (int i = detail::kMaxJSONDepth - 1; i >= 0; --i) text += i % 2 ? "]" : "}";
  std::string compact, onePast;
  // A failed ASSERT_TRUE leaves only the lambda, but compact then stays empty and the comparison
  // after it fails as well. The extra brackets around text add exactly one level, which must be
  // refused.
  base::testing::OnSmallStack([&] {
    Result<Json> doc = ParseJSON(text);
    ASSERT_TRUE(doc);
    compact = EncodeJSON(*doc).value_or("");
    Result<Json> deeper = ParseJSON("[" + text + "]");
    onePast = deeper ? "parsed" : deeper.error().Message();
  });
  EXPECT_EQ(compact, text);
  EXPECT_EQ(onePast, "json: exceeded max depth");
}

TEST(JSON, ParseReplacesBadTextLikeGo) {
  // Invalid bytes and unpaired surrogates become U+FFFD; a real pair stays.
  Json doc = parse(
      "[\"a\xFF"
      "b\", \"\\ud83d\", \"\\ude00x\", \"\\ud83d\\ude00\", \"\\\\ud800\", \"\\ud800\\u0041\"]");
  // The literals are split after a hex escape because such an escape takes in every hex digit that
  // follows, and both b and A are hex digits.
  EXPECT_EQ(doc[0],
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(doc[1], "\xEF\xBF\xBD");
  EXPECT_EQ(doc[2], "\xEF\xBF\xBDx");
  EXPECT_EQ(doc[3], "\xF0\x9F\x98\x80");
  EXPECT_EQ(doc[4], "\\ud800");  // an escaped backslash, not an escape
  EXPECT_EQ(doc[5],
            "\xEF\xBF\xBD"
            "A");
}

TEST(JSON, IntegersAreExact) {
  Json doc = parse(
      R"({"min":-9223372036854775808,"max":18446744073709551615,"odd":9007199254740993,"f":1.0})");
  // "odd" is 2^53 + 1, the first positive integer a double cannot hold; a detour through one would
  // give 9007199254740992. "max" is 2^64 - 1 and needs the unsigned type.
  int64_t min = 0;
  uint64_t max = 0;
  int64_t odd = 0;
  ASSERT_TRUE(Read(doc, "min", min));
  ASSERT_TRUE(Read(doc, "max", max));
  ASSERT_TRUE(Read(doc, "odd", odd));
  EXPECT_EQ(min, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(max, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(odd, 9007199254740993);
  // Only "f" changes its spelling: 1.0 is written as 1.
  EXPECT_EQ(
      encode(doc),
      R"({"min":-9223372036854775808,"max":18446744073709551615,"odd":9007199254740993,"f":1})");
}

TEST(JSON, FloatsWrittenAsGoWritesThem) {
  struct Case {
    double in;
    FloatBits bits;
    std::string_view want;
  };
  // Plain digits run from 1e-6 to just below 1e21; outside that range an exponent is used, without
  // a padding zero (1e-7, not 1e-07). k32 asks for the shortest digits that identify a float: 0.1f
  // widened to double would otherwise read 0.10000000149011612.
  const Case cases[] = {
      {0.0, FloatBits::k64, "0"},
      {-0.0, FloatBits::k64, "-0"},
      {1.0, FloatBits::k64, "1"},
      {0.1, FloatBits::k64, "0.1"},
      {-2.5, FloatBits::k64, "-2.5"},
      {123456789.125, FloatBits::k64, "123456789.125"},
      {1e20, FloatBits::k64, "100000000000000000000"},
      {1e21, FloatBits::k64, "1e+21"},
      {1e100, FloatBits::k64, "1e+100"},
      {1e-6, FloatBits::k64, "0.000001"},
      {1e-7, FloatBits::k64, "1e-7"},
      {1.5e-7, FloatBits::k64, "1.5e-7"},
      {3e-10, FloatBits::k64, "3e-10"},
      {5e-324, FloatBits::k64, "5e-324"},
      {1.7976931348623157e308, FloatBits::k64, "1.7976931348623157e+308"},
      {0.1f, FloatBits::k32, "0.1"},
      {16777216.0f, FloatBits::k32, "16777216"},
      {1e-7f, FloatBits::k32, "1e-7"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(AppendJSONFloat(out, c.in, c.bits)) << c.want;
    EXPECT_EQ(out, c.want);
  }
  std::string out;
  EXPECT_FALSE(AppendJSONFloat(out, std::nan("")));
  // One infinite element fails the whole document, although the 1 before it is fine.
  Result<std::string> inf = EncodeJSON(Json::array({1, std::numeric_limits<double>::infinity()}));
  ASSERT_FALSE(inf);
  EXPECT_EQ(inf.error().Message(), "json: unsupported value: +Inf");
  EXPECT_TRUE(Is(inf.error(), ErrJSONUnsupported()));
}

// Negative zero is written "-0", as Go writes it, and read back with its sign.
TEST(JSON, NegativeZeroKeepsItsSignBothWays) {
  EXPECT_EQ(encode(Json(-0.0)), "-0");
  // The key and the string contain -0 as plain text, next to escaped quotes, and 1e-0 contains it
  // as an exponent; none of these may be taken for a negative zero.
  const Json doc = parse(R"({"a":-0,"b":[-0,0,-0.0,-0e0,-0E1,-10,1e-0],"-0":"-0 \"-0\" -0"})");
  for (const Json* zero : {&doc["a"], &doc["b"][0], &doc["b"][2], &doc["b"][3], &doc["b"][4]}) {
    ASSERT_TRUE(zero->is_number_float()) << zero->dump();
    // -0.0 compares equal to 0.0, so the sign needs the separate signbit check.
    EXPECT_EQ(zero->get<double>(), 0.0);
    EXPECT_TRUE(std::signbit(zero->get<double>()));
  }
  // A plain 0 stays an integer; only the negative zeros become floats, since an integer has no
  // signed zero.
  EXPECT_TRUE(doc["b"][1].is_number_integer());
  EXPECT_EQ(doc["b"][5].get<int64_t>(), -10);
  EXPECT_EQ(doc["b"][6].get<double>(), 1.0);
  EXPECT_EQ(doc["-0"], "-0 \"-0\" -0");
  EXPECT_EQ(encode(doc["b"]), "[-0,0,-0,-0,-0,-10,1]");
  EXPECT_TRUE(std::signbit(parse(encode(Json(-0.0))).get<double>()));
  EXPECT_TRUE(std::signbit(parse("-0").get<double>()));

  // "-0" is integer text all the same.
  int64_t i = 7;
  // Both variables start at 7 so that a read that stored nothing would show.
  uint64_t u = 7;
  ASSERT_TRUE(Read(doc, "a", i));
  ASSERT_TRUE(Read(doc, "a", u));
  EXPECT_EQ(i, 0);
  EXPECT_EQ(u, 0u);
}

TEST(JSON, StringsEscapedAsGoEscapesThem) {
  const std::string_view in(
      "q\" b\\ <a&b> \b\f\n\r\t \x01\x1f\x7f \xE2\x80\xA8\xE2\x80\xA9 \xFF \xC3\xA9");
  std::string go_default;
  AppendJSONString(go_default, in);
  EXPECT_EQ(go_default, R"("q\" b\\ \u003ca\u0026b\u003e \b\f\n\r\t \u0001\u001f)"
                        "\x7f"
                        R"( \u2028\u2029 \ufffd )"
                        "\xC3\xA9\"");
  std::string plain;
  AppendJSONString(plain, "<a&b>", EscapeHTML::No);
  EXPECT_EQ(plain, R"("<a&b>")");
}

TEST(JSON, EncodeKeepsMemberOrderAndIndentsLikeGo) {
  Json doc = Json::object();
  // z goes in before a and must come out first; an object that sorted its keys would swap them.
  doc["z"] = 1;
  doc["a"] = Json::array({true, nullptr, "x"});
  doc["e"] = Json::object();
  doc["l"] = Json::array();
  EXPECT_EQ(encode(doc), R"({"z":1,"a":[true,null,"x"],"e":{},"l":[]})");
  // The prefix starts each line but the first, followed by one indent per level, so true at level
  // 2 stands after ">" and four spaces. Empty containers stay on one line.
  EXPECT_EQ(encode(doc, {.prefix = ">", .indent = "  "}),
            "{\n>  \"z\": 1,\n>  \"a\": [\n>    true,\n>    null,\n>    \"x\"\n>  ],\n>  \"e\": "
            "{},\n>  \"l\": []\n>}");
  // Parsing keeps document order too.
  EXPECT_EQ(encode(parse(R"({"b":1,"a":2})")), R"({"b":1,"a":2})");
}

TEST(JSON, RawValuesWrittenCompacted) {
  Json doc = Json::object();
  doc["n"] = MakeRawJSON("1.50");
  doc["v"] = MakeRawJSON(" { \"k\" : [1, 2e3, \"<s p>\"] } ");
  // Numbers are copied as text, so 1.50 keeps its zero and 2e3 its exponent. Spaces between tokens
  // go, the one inside the string stays, and its angle brackets are escaped.
  EXPECT_EQ(encode(doc), R"({"n":1.50,"v":{"k":[1,2e3,"\u003cs p\u003e"]}})");
  EXPECT_EQ(RawJSONText(doc["n"]).value_or("?"), "1.50");
  // An ordinary string with the same characters does not count as raw.
  EXPECT_FALSE(RawJSONText(Json("1.50")));

  // The incomplete text is accepted here and refused only when the document is encoded.
  doc["bad"] = MakeRawJSON("{");
  Result<std::string> bad = EncodeJSON(doc);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(Is(bad.error(), ErrJSONUnsupported()));
}

// Mutated documents: the parser never throws or crashes, and the light
// scanner accepts exactly what the parser accepts.
TEST(JSON, ScannerAndParserAgreeOnMutatedText) {
  const std::string_view seeds[] = {
      R"({"a":[1,-2.5e3,true,null],"b":{"c":"x\u00e9\n"},"d":""})",
      R"([0,{"k":[[]]},"\ud83d\ude00",false,1E-2])",
  };
  // JSON's own characters, a control byte and two bytes that are not valid UTF-8 by themselves.
  // The sizeof minus one below leaves out the terminating zero.
  const char kInserts[] = "{}[],:\"\\-+.eE0123456789tfnul \x01\xC3\xFF";
  // The fixed seed gives the same documents on each run, so a failure can be repeated.
  std::minstd_rand random(11);
  for (int round = 0; round < 4000; ++round) {
    std::string text(seeds[round % 2]);
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      // at may equal the size: an insertion then appends, while erasing and replacing do nothing.
      size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0:
          text.insert(at, 1, kInserts[random() % (sizeof kInserts - 1)]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = kInserts[random() % (sizeof kInserts - 1)];
          break;
      }
    }
    Result<Json> parsed = ParseJSON(text);
    // Such a number is still well-formed text, so the scanner may rightly accept it.
    if (!parsed && Is(parsed.error(), ErrJSONType())) continue;  // a number beyond float64
    bool scanned = !CheckJSON(text);
    // The scanner passes invalid UTF-8 through, as the parser does once it has
    // replaced it; both must agree either way.
    EXPECT_EQ(parsed.has_value(), scanned) << text;
    if (parsed) {
      Result<std::string> again = EncodeJSON(*parsed);
      ASSERT_TRUE(again) << text;
      // The first encoding may differ from text in spacing or replaced bytes, but parsing and
      // encoding it once more must change nothing.
      EXPECT_EQ(EncodeJSON(ParseJSON(*again).value_or(Json())).value_or("?"), *again) << text;
    }
  }
}

}  // namespace
}  // namespace base
