/*
 * Checks ParseMediaType with two tables, one of texts with the exact type and parameters expected,
 * and one of texts it must refuse.
 */
#include "orvo/internal/httpserve/media_type.h"

#include <gtest/gtest.h>

namespace orvo::httpserve {
namespace {

TEST(MediaType, ParsesTypeAndParameters) {
  struct Case {
    const char* text;
    const char* type;
    std::map<std::string, std::string> params;
  };
  // After C++ unescaping, the path case holds single backslashes, which must survive, while the
  // backslash before a quote must disappear.
  const Case cases[] = {
      {"Text/HTML; Charset=UTF-8", "text/html", {{"charset", "UTF-8"}}},
      {"attachment; filename=\"a b.txt\"", "attachment", {{"filename", "a b.txt"}}},
      {"attachment; filename=\"C:\\dir\\x.txt\"", "attachment", {{"filename", "C:\\dir\\x.txt"}}},
      {"attachment; filename=\"q\\\"t.txt\"", "attachment", {{"filename", "q\"t.txt"}}},
      {"attachment; filename*=UTF-8''na%C3%AFve%20x.txt",
       "attachment",
       {{"filename", "na\xC3\xAFve x.txt"}}},
      // The extended form wins over the plain one.
      {"attachment; filename=plain.txt; filename*=utf-8''ext.txt",
       "attachment",
       {{"filename", "ext.txt"}}},
      // Continuations, the first one extended.
      {"attachment; filename*0*=UTF-8''a%20; filename*1=b; filename*2*=%43.txt",
       "attachment",
       {{"filename", "a bC.txt"}}},
      // An unknown charset drops the value.
      {"attachment; filename*=iso-8859-1''%E9.txt", "attachment", {}},
      {"inline;", "inline", {}},
  };
  for (const Case& c : cases) {
    base::Result<MediaType> m = ParseMediaType(c.text);
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(m) << c.text << ": " << m.error().Message();
    EXPECT_EQ(m->Type, c.type) << c.text;
    // Comparing whole maps also catches leftovers, such as a value stored under "filename*" as
    // well as "filename".
    EXPECT_EQ(m->Params, c.params) << c.text;
  }
}

TEST(MediaType, RefusesMalformedText) {
  // "a" and "A" are duplicates once lower-cased, and the last text lacks the ";" before its
  // parameter.
  const char* cases[] = {
      "",
      "; filename=a",
      "text/",
      "attachment; filename",
      "attachment; filename=\"open",
      "attachment; a=1; A=2",
      "attachment filename=a",
  };
  for (const char* text : cases) EXPECT_FALSE(ParseMediaType(text)) << text;
}

}  // namespace
}  // namespace orvo::httpserve
