/*
 * Tests the tag parser, the type checks, the field rules and the JSON codec against exact texts
 * and messages. The small records at the top are described by Record specializations, from which
 * TypeOf yields the Type that validate, structFields, Encode and Decode take. C++ wants an
 * explicit specialization declared before the first use that would instantiate it, so they stand
 * before the tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/small_stack.h"
#include "orvo/internal/tsgen/codec.h"
#include "orvo/internal/tsgen/describe.h"

namespace {

struct Inner {
  std::string Name;
  int Depth = 0;
};
struct Other {
  std::string Name;
};
// Has the same member name as Other, but its Record gives that name in a tag, which is what
// settles the conflict.
struct TaggedOther {
  std::string Name;
};
// Two embedded records both give an untagged "Name" at depth 1.
struct Clash {
  Inner inner;
  Other other;
  int ID = 0;
};
// The same, but one of them is tagged.
struct Resolved {
  Inner inner;
  TaggedOther other;
};
struct WithFunc {
  std::function<void()> Callback;
};
// Numbers written as strings (",string").
struct Quoted {
  double Ratio = 0;
  int64_t Count = 0;
};
struct Options {
  std::optional<int> Limit;
  std::vector<uint8_t> Blob;
  base::Duration Wait{};
  std::map<std::string, int> Counts;
  bool Hidden = false;
};

}  // namespace

namespace orvo::tsgen {

template <>
struct Record<Inner> {
  static constexpr std::string_view kName = "Inner";
  static void Fields(FieldList<Inner>& f) {
    // The third argument is the field's tag; without one the member takes the name in the first
    // argument.
    f.Add("Name", &Inner::Name).Add("Depth", &Inner::Depth, "depth,omitempty");
  }
};
template <>
struct Record<Other> {
  static constexpr std::string_view kName = "Other";
  static void Fields(FieldList<Other>& f) { f.Add("Name", &Other::Name); }
};
template <>
struct Record<TaggedOther> {
  static constexpr std::string_view kName = "TaggedOther";
  // The tag repeats the name the member would have anyway; its effect is to mark the field as
  // tagged.
  static void Fields(FieldList<TaggedOther>& f) { f.Add("Name", &TaggedOther::Name, "Name"); }
};
template <>
struct Record<Clash> {
  static constexpr std::string_view kName = "Clash";
  static void Fields(FieldList<Clash>& f) {
    // Embed is given no tag, so the fields of both records are lifted into Clash at depth 1, while
    // id stays at depth 0.
    f.Embed("Inner", &Clash::inner).Embed("Other", &Clash::other).Add("ID", &Clash::ID, "id");
  }
};
template <>
struct Record<Resolved> {
  static constexpr std::string_view kName = "Resolved";
  static void Fields(FieldList<Resolved>& f) {
    f.Embed("Inner", &Resolved::inner).Embed("TaggedOther", &Resolved::other);
  }
};
template <>
struct Record<WithFunc> {
  static constexpr std::string_view kName = "WithFunc";
  static void Fields(FieldList<WithFunc>& f) { f.Add("Callback", &WithFunc::Callback); }
};
template <>
struct Record<Quoted> {
  static constexpr std::string_view kName = "Quoted";
  static void Fields(FieldList<Quoted>& f) {
    f.Add("Ratio", &Quoted::Ratio, "ratio,string").Add("Count", &Quoted::Count, "count,string");
  }
};
template <>
struct Record<Options> {
  static constexpr std::string_view kName = "Options";
  static void Fields(FieldList<Options>& f) {
    f.Add("Limit", &Options::Limit, "limit")
        .Add("Blob", &Options::Blob, "blob")
        .Add("Wait", &Options::Wait, "wait")
        .Add("Counts", &Options::Counts, "counts")
        .Private("hidden", &Options::Hidden);
  }
};

namespace {

TEST(ParseTag, NameAndOptions) {
  EXPECT_EQ(parseTag("name,omitempty,string"),
            (std::pair<std::string, std::vector<std::string>>{"name", {"omitempty", "string"}}));
  EXPECT_EQ(parseTag("'quoted'").first, "quoted");
  EXPECT_EQ(parseTag(",omitempty").first, "");
  EXPECT_TRUE(parseTag("plain").second.empty());
}

TEST(Validate, AcceptsAndRefusesByTheJSONRules) {
  struct Case {
    const Type* type;
    std::string err;  // empty: accepted
  };
  // A slice adds nothing to the message, so a record with a function field fails with the same
  // text alone and inside a vector. A record puts the name of the failing field in front.
  const std::vector<Case> cases = {
      {TypeOf<std::vector<std::map<std::string, double>>>(), ""},
      {TypeOf<std::map<int64_t, std::string>>(), ""},
      {TypeOf<std::map<bool, int>>(), "map key type bool cannot be encoded as JSON"},
      {TypeOf<std::function<int(std::string)>>(),
       "type func(string) int32 cannot be encoded as JSON"},
      {TypeOf<std::complex<double>>(), "type complex128 cannot be encoded as JSON"},
      {TypeOf<WithFunc>(), "field Callback: type func() cannot be encoded as JSON"},
      {TypeOf<std::vector<WithFunc>>(), "field Callback: type func() cannot be encoded as JSON"},
      {TypeOf<Options>(), ""},
      {TypeOf<RawJSON>(), ""},
  };
  for (const Case& c : cases) {
    base::Error err = validate(c.type);
    EXPECT_EQ(err ? err.Message() : "", c.err) << c.type->Name;
  }
}

TEST(StructFields, EmbeddedConflictsDropOrPickTheTaggedField) {
  std::vector<std::string> clash;
  for (const JSONField& f : structFields(TypeOf<Clash>())) clash.push_back(f.name);
  // Both Name fields are untagged at depth 1, so neither is kept; depth and id have no rival.
  EXPECT_EQ(clash, (std::vector<std::string>{"depth", "id"}));

  std::vector<JSONField> resolved = structFields(TypeOf<Resolved>());
  ASSERT_EQ(resolved.size(), 2u);
  // Inner's Name loses to the tagged one, which leaves depth and then Name, in walk order.
  EXPECT_EQ(resolved[1].name, "Name");
  EXPECT_EQ(resolved[1].owner, TypeOf<TaggedOther>());
  EXPECT_TRUE(resolved[1].tagged);
  EXPECT_EQ(resolved[1].depth, 1);
}

TEST(Codec, WritesAndReadsWithTheBridgeSettings) {
  Options o{
      .Limit = 3, .Blob = {1, 2, 3}, .Wait = std::chrono::milliseconds(2), .Counts = {{"a<b", 1}}};
  base::Result<std::string> json = Encode(TypeOf<Options>(), &o);
  ASSERT_TRUE(json.has_value()) << json.error().Message();
  // The bytes 1, 2, 3 are AQID in base64, and 2 ms is 2000000 ns. The private field is absent, and
  // the < stays as it is, without HTML escaping.
  EXPECT_EQ(*json, R"({"limit":3,"blob":"AQID","wait":2000000,"counts":{"a<b":1}})");
  Options empty;
  // An empty optional gives null, while empty bytes and an empty map keep their own forms; none of
  // these fields has omitempty, so all are written.
  EXPECT_EQ(*Encode(TypeOf<Options>(), &empty), R"({"limit":null,"blob":"","wait":0,"counts":{}})");
  std::vector<std::string> none;
  EXPECT_EQ(*Encode(TypeOf<std::vector<std::string>>(), &none), "[]");
  std::string separators = "a\u2028b";
  // The raw string expects a backslash escape, not the character itself: U+2028 is escaped even
  // without HTML escaping.
  EXPECT_EQ(*Encode(TypeOf<std::string>(), &separators), R"("a\u2028b")");

  Options back;
  ASSERT_FALSE(Decode(TypeOf<Options>(), *json, &back));
  EXPECT_EQ(back.Limit, 3);
  EXPECT_EQ(back.Blob, o.Blob);
  EXPECT_EQ(back.Wait, o.Wait);
  EXPECT_EQ(back.Counts, o.Counts);
}

TEST(Codec, RefusesBadInputBeforeStoringAnything) {
  struct Case {
    std::string raw;
    std::string err;
  };
  // The second case puts text that looks like a member inside a string value, and repeats a name
  // only once its escape is decoded, as U+0061 is "a". The scan has to pass over the first and
  // find the second. The type errors name int32 because Limit is decoded through the optional into
  // its element type.
  const std::vector<Case> cases = {
      {R"({"limit":1,"limit":2})", "json: duplicate object member name \"limit\""},
      {R"({"blob":"\",\"blob\":","counts":{"a":1,"\u0061":2}})",
       "json: duplicate object member name \"a\""},
      {"{\"counts\":{\"\xff\":1}}", "json: invalid UTF-8 in JSON text"},
      {R"({"limit":"x"})", "json: cannot unmarshal string into Go value of type int32"},
      {R"({"limit":1.5})", "json: cannot unmarshal number 1.5 into Go value of type int32"},
      {R"({"limit":1)", "json: unexpected end of JSON input"},
  };
  for (const Case& c : cases) {
    Options o{.Limit = 7};
    base::Error err = Decode(TypeOf<Options>(), c.raw, &o);
    EXPECT_EQ(err ? err.Message() : "", c.err) << c.raw;
  }
  // Unknown members are ignored; names match exactly; null keeps a value.
  Options o{.Wait = std::chrono::seconds(1)};
  ASSERT_FALSE(Decode(TypeOf<Options>(), R"({"LIMIT":5,"other":1,"wait":null})", &o));
  EXPECT_FALSE(o.Limit.has_value());
  EXPECT_EQ(o.Wait, std::chrono::seconds(1));
}

// A number too large for a double would read as infinity, which no JSON text
// writes back; it is refused and the value kept.
TEST(Codec, RefusesANumberPastTheLargestDouble) {
  double d = 2;
  // strtod turns this into minus infinity, so the refusal has to cover both signs.
  base::Error err = Decode(TypeOf<double>(), "-1e999", &d);
  EXPECT_EQ(err ? err.Message() : "",
            "json: cannot unmarshal number -1e999 into Go value of type float64");
  EXPECT_EQ(d, 2);
}

// A ",string" member's quotes hold one number's JSON text, as written; other
// text is refused rather than read as whatever prefix strtod takes.
TEST(Codec, ReadsQuotedNumbersOnlyAsTheirJSONText) {
  struct Case {
    const char* raw;
    std::string err;
    double ratio;
  };
  // A quoted null is a valid scalar, and null leaves a number as it was, so ratio stays 1 without
  // an error. The refused texts must leave that 1 in place too.
  const Case cases[] = {
      {R"({"ratio":"2.5","count":"7"})", "", 2.5},
      {R"({"ratio":"null"})", "", 1},
      {R"({"ratio":"abc"})",
       R"(json: invalid use of ,string struct tag, trying to unmarshal "abc" into float64)", 1},
      {R"({"ratio":"-nan"})",
       R"(json: invalid use of ,string struct tag, trying to unmarshal "-nan" into float64)", 1},
      {R"({"ratio":"1.5x"})",
       R"(json: invalid use of ,string struct tag, trying to unmarshal "1.5x" into float64)", 1},
      {R"({"ratio":" 3"})",
       R"(json: invalid use of ,string struct tag, trying to unmarshal " 3" into float64)", 1},
  };
  for (const Case& c : cases) {
    Quoted q{.Ratio = 1};
    base::Error err = Decode(TypeOf<Quoted>(), c.raw, &q);
    EXPECT_EQ(err ? err.Message() : "", c.err) << c.raw;
    EXPECT_EQ(q.Ratio, c.ratio) << c.raw;
  }
  Quoted q{.Ratio = 0.25, .Count = 3};
  EXPECT_EQ(*Encode(TypeOf<Quoted>(), &q), R"({"ratio":"0.25","count":"3"})");
}

// A page may send an argument nested as deep as the JSON rules allow (10,000
// levels) to any method; reading it, whatever the parameter's type, must not
// take a call per level of the call task's stack.
TEST(Codec, ReadsArgumentsNestedToTheLimitOnASmallStack) {
  const int levels = 10000;
  const std::string arrays = std::string(levels, '[') + std::string(levels, ']');
  std::string objects;
  // Even levels open an object and odd ones an array; the deepest, 9999, is an empty array. Each
  // object has a plain member first, so the scan must hold names for 5,000 open objects at once.
  for (int i = 0; i < levels; ++i) objects += i % 2 ? "[" : R"({"k":1,"k2":)";
  for (int i = levels - 1; i >= 0; --i) objects += i % 2 ? "]" : "}";
  std::string duplicated = objects;
  // rfind picks the deepest object. The new key is padded with a space to fill the same four
  // characters, and the object then has k twice.
  duplicated.replace(duplicated.rfind(R"("k2")"), 4, R"("k" )");
  struct Case {
    const std::string& raw;
    std::string err;
  };
  const Case cases[] = {
      {arrays, "json: cannot unmarshal array into Go value of type int64"},
      {objects, "json: cannot unmarshal object into Go value of type int64"},
      {duplicated, "json: duplicate object member name \"k\""},
  };
  for (const Case& c : cases) {
    // The target is a plain number, so the two well-formed texts reach the type error only after
    // the checks have gone through all levels.
    int64_t n = 4;
    std::string got;
    // The error text is copied out so that the expectations run on the normal stack.
    base::testing::OnSmallStack([&] {
      base::Error err = Decode(TypeOf<int64_t>(), c.raw, &n);
      got = err ? err.Message() : "";
    });
    EXPECT_EQ(got, c.err) << c.raw.substr(0, 40);
    EXPECT_EQ(n, 4);
  }
}

}  // namespace
}  // namespace orvo::tsgen
