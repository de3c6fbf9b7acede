/*
 * Checks how typed C++ values are read out of a parsed JSON document: members are found by name
 * regardless of case, converted into the caller's variable, and refused with exact error texts
 * when the types do not fit. Each test parses one literal document and keeps it alive while it
 * follows pointers into it or reads from it. Successive reads share variables, so the order of
 * reads within a test is part of what is checked.
 */
#include "base/json_read.h"

#include <gtest/gtest.h>

namespace base {
namespace {

// Fixtures are valid; a failure throws and fails the test.
Json parsed(std::string_view text) { return ParseJSON(text).value(); }

// A failed encoding becomes "?", which is no JSON text, so the comparison with the expected text
// fails.
std::string encoded(const Json& value) { return EncodeJSON(value).value_or("?"); }

TEST(JSONRead, MemberMatchesNamesLikeGo) {
  Json doc =
      parsed(R"({"ID":1,"name":"a","NAME":"b","\u212Aind":"kelvin","po\u017Ft":"long s","Ünï":1})");
  struct Case {
    std::string_view name;
    Json want;  // null: absent
  };
  const Case cases[] = {
      {"id", 1},          {"Id", 1},          {"name", "b"},  // the last match wins
      {"kind", "kelvin"}, {"KIND", "kelvin"}, {"post", "long s"},
      {"ünÏ", 1},         {"nam", nullptr},   {"names", nullptr},
  };
  for (const Case& c : cases) {
    const Json* got = Member(doc, c.name);
    if (c.want.is_null()) {
      EXPECT_EQ(got, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(got, nullptr) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
  }
  // An array has no member names, so the lookup gives null.
  EXPECT_EQ(Member(Json::array({1}), "a"), nullptr);
}

TEST(JSONRead, MatchFieldsPrefersExactNames) {
  Json doc = parsed(R"({"NAME":1,"name":2,"Name":3,"other":4,"TITLE":5,"Title":6})");
  const std::string_view names[] = {"Name", "name", "title", "missing"};
  // Results line up with names by index, and a name without a match keeps its slot as null.
  std::vector<const Json*> found = MatchFields(doc, names);
  ASSERT_EQ(found.size(), 4u);
  ASSERT_TRUE(found[0] && found[1] && found[2]);
  EXPECT_EQ(*found[0], 3);  // "NAME" folded to Name first, then exact "Name" replaced it
  // The later "Name":3 folds to "name" too, but must not displace the exact match.
  EXPECT_EQ(*found[1], 2);  // exact only
  EXPECT_EQ(*found[2], 6);  // last folded match
  EXPECT_EQ(found[3], nullptr);
}

TEST(JSONRead, ReadTellsAbsentNullAndPresent) {
  Json doc = parsed(R"({"s":"x","n":null,"list":[],"none":null,"opt":7})");
  std::string s = "kept";
  EXPECT_EQ(Read(doc, "absent", s).value(), Presence::Absent);
  EXPECT_EQ(s, "kept");
  EXPECT_EQ(Read(doc, "n", s).value(), Presence::Null);
  EXPECT_EQ(s, "kept");  // null leaves a plain value alone
  EXPECT_EQ(Read(doc, "S", s).value(), Presence::Present);
  EXPECT_EQ(s, "x");

  std::optional<std::vector<int>> list;
  EXPECT_EQ(Read(doc, "list", list).value(), Presence::Present);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
  // list still holds the empty array from the read above, so this shows that null really resets
  // it.
  EXPECT_EQ(Read(doc, "none", list).value(), Presence::Null);
  EXPECT_FALSE(list);  // null clears an optional
  std::optional<int32_t> opt;
  EXPECT_EQ(Read(doc, "opt", opt).value(), Presence::Present);
  EXPECT_EQ(opt, 7);

  EXPECT_EQ(encoded(ListOrNull(std::optional<std::vector<int>>())), "null");
  EXPECT_EQ(encoded(ListOrNull(std::optional<std::vector<int>>(std::vector<int>{}))), "[]");
  EXPECT_EQ(encoded(ListOrNull(std::optional<std::vector<std::string>>({{"a", "b"}}))),
            R"(["a","b"])");
  EXPECT_EQ(encoded(ListOrEmpty(std::vector<int>{})), "[]");
}

TEST(JSONRead, ReadRejectsWrongTypesWithClearErrors) {
  Json doc = parsed(
      R"({"s":"x","big":300,"neg":-1,"f":1.5,"i":2,"arr":[1,"two"],"map":{"a":1,"b":true}})");
  struct Case {
    std::string message;
    Result<Presence> got;
  };
  int64_t i64 = 0;
  uint8_t u8 = 0;
  uint64_t u64 = 0;
  std::string s;
  bool b = false;
  std::vector<int> ints;
  std::map<std::string, int> map;
  double f = 0;
  // The reads run while the table is built. The number's own text appears only where a numeric
  // target cannot hold it, as with 300 in a uint8. For "arr" the message names the outer field but
  // the element that failed: 1 converts, "two" does not.
  const Case cases[] = {
      {R"(json: cannot unmarshal string into field "s" of type int64)", Read(doc, "s", i64)},
      {R"(json: cannot unmarshal number 300 into field "big" of type uint8)", Read(doc, "big", u8)},
      {R"(json: cannot unmarshal number -1 into field "neg" of type uint64)",
       Read(doc, "neg", u64)},
      {R"(json: cannot unmarshal number 1.5 into field "f" of type int64)", Read(doc, "f", i64)},
      {R"(json: cannot unmarshal number into field "i" of type string)", Read(doc, "i", s)},
      {R"(json: cannot unmarshal string into field "s" of type bool)", Read(doc, "s", b)},
      {R"(json: cannot unmarshal string into field "arr" of type int32)", Read(doc, "arr", ints)},
      {R"(json: cannot unmarshal bool into field "map" of type int32)", Read(doc, "map", map)},
      {R"(json: cannot unmarshal object into field "map" of type array)", Read(doc, "map", ints)},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.got) << c.message;
    EXPECT_EQ(c.got.error().Message(), c.message);
    EXPECT_TRUE(Is(c.got.error(), ErrJSONType()));
  }
  // Without a field name the message speaks of a "value" instead.
  Result<void> element = ReadValue(doc["s"], i64, "");
  ASSERT_FALSE(element);
  EXPECT_EQ(element.error().Message(), "json: cannot unmarshal string into value of type int64");
  ASSERT_TRUE(Read(doc, "i", f));
  EXPECT_EQ(f, 2.0);  // an integer reads as a float
}

}  // namespace
}  // namespace base
