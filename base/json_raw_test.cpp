#include "base/json_raw.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(JSONRaw, MembersKeepExactBytes) {
  constexpr std::string_view kReply =
      R"( {"ok" : true, "v": { "n" : 1.50, "e": 1E+2 } ,"a":[ -0, "x\"y" ],"n":1.50,"\u0041":null} )";
  Result<std::vector<RawMember>> members = RawMembers(kReply);
  ASSERT_TRUE(members) << members.error().Message();
  ASSERT_EQ(members->size(), 5u);
  EXPECT_EQ((*members)[0].key, "ok");
  EXPECT_EQ((*members)[0].value, "true");
  EXPECT_EQ((*members)[1].value, R"({ "n" : 1.50, "e": 1E+2 })");
  EXPECT_EQ((*members)[2].value, R"([ -0, "x\"y" ])");
  EXPECT_EQ((*members)[4].key, "A");  // names are unescaped

  const RawMember* v = FindRawMember(*members, "V");
  ASSERT_NE(v, nullptr);
  Result<std::vector<RawMember>> inner = RawMembers(v->value);
  ASSERT_TRUE(inner);
  EXPECT_EQ(FindRawMember(*inner, "n")->value, "1.50");
  EXPECT_FALSE(IsJSONIntegerText(FindRawMember(*inner, "e")->value));
  EXPECT_TRUE(IsJSONIntegerText("-12"));
  EXPECT_EQ(FindRawMember(*members, "missing"), nullptr);

  Result<std::vector<std::string_view>> elements = RawElements((*members)[2].value);
  ASSERT_TRUE(elements);
  EXPECT_EQ(*elements, (std::vector<std::string_view>{"-0", R"("x\"y")"}));
  EXPECT_TRUE(RawElements(" [ ] ").value().empty());
  EXPECT_TRUE(RawMembers("{}").value().empty());
}

TEST(JSONRaw, RejectsMalformedText) {
  struct Case {
    std::string_view in, message;
  };
  const Case cases[] = {
      {"[1,2]", "json: invalid character '[' at byte 0"},  // not an object
      {R"({"a":1,})", "json: invalid character '}' at byte 7"},
      {R"({"a" 1})", "json: invalid character '1' at byte 5"},
      {R"({"a":tru})", "json: invalid character '}' at byte 8"},
      {R"({"a":1} x)", "json: invalid character 'x' at byte 8"},
      {R"({"a":"\q"})", "json: invalid character 'q' at byte 7"},
      {R"({"a":-})", "json: invalid character '}' at byte 6"},
      {R"({"a":1.})", "json: invalid character '}' at byte 7"},
      {R"({"a":[1)", "json: unexpected end of JSON input"},
  };
  for (const Case& c : cases) {
    Result<std::vector<RawMember>> got = RawMembers(c.in);
    ASSERT_FALSE(got) << c.in;
    EXPECT_EQ(got.error().Message(), c.message) << c.in;
    EXPECT_TRUE(Is(got.error(), ErrJSONSyntax()));
  }
  std::string deep = std::string(10001, '[') + std::string(10001, ']');
  EXPECT_EQ(CheckJSON(deep).Message(), "json: exceeded max depth");
  EXPECT_FALSE(CheckJSON(deep.substr(1, 20000)));
}

TEST(JSONRaw, CompactAndIndent) {
  constexpr std::string_view kText = " { \"a\" : [ 1 , \"<b> & \xE2\x80\xA8\" ] , \"e\" : { } } ";
  EXPECT_EQ(CompactJSON(kText, EscapeHTML::No).value(),
            "{\"a\":[1,\"<b> & \xE2\x80\xA8\"],\"e\":{}}");
  EXPECT_EQ(CompactJSON(kText, EscapeHTML::Yes).value(),
            R"({"a":[1,"\u003cb\u003e \u0026 \u2028"],"e":{}})");
  EXPECT_FALSE(CompactJSON("{", EscapeHTML::No));
  EXPECT_EQ(IndentJSON(R"({"a":[1,"x,y:{"],"e":{}})", "", "\t"),
            "{\n\t\"a\": [\n\t\t1,\n\t\t\"x,y:{\"\n\t],\n\t\"e\": {}\n}");
}

TEST(JSONRaw, UnquoteLikeGo) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {R"("")", ""},
      {R"("a\"\\\/\b\f\n\r\t")", "a\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83d")", "\xEF\xBF\xBD"},
      {R"("\ude00\ud83d\u0041")",
       "\xEF\xBF\xBD\xEF\xBF\xBD"
       "A"},
      {"\"\xFFok\"", "\xEF\xBF\xBDok"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnquoteJSONString(c.in).value_or("?"), c.want) << c.in;
  EXPECT_FALSE(UnquoteJSONString(R"("a" )"));
  EXPECT_FALSE(UnquoteJSONString(R"("\x")"));
}

TEST(JSONRaw, NamesFoldLikeGo) {
  EXPECT_TRUE(JSONNameMatches("REPORTEDAT", "reportedAt"));
  EXPECT_TRUE(JSONNameMatches("\xE2\x84\xAA", "k"));     // Kelvin sign
  EXPECT_TRUE(JSONNameMatches("\xC5\xBF", "S"));         // long s
  EXPECT_TRUE(JSONNameMatches("\xCF\x82", "\xCE\xA3"));  // final sigma, capital sigma
  EXPECT_FALSE(JSONNameMatches("id_", "id"));
  EXPECT_FALSE(JSONNameMatches("\xC3\xA9", "e"));
}

}  // namespace
}  // namespace base
