/*
 * Checks the tree that parseXML returns, or its exact error message, for small inputs written
 * inline. Each test goes through the real tokenizer and the cascade, so it covers how they work
 * together as well as the tree building. The cases cover lenient syntax, attribute precedence,
 * end-tag repair, the depth and element limits, and character sets.
 */
#include "orvo/internal/svg/dom.h"

#include <gtest/gtest.h>

#include <string>

#include "orvo/internal/svg/xml_tokenizer.h"

namespace orvo::svg {
namespace {

// The size is checked with EXPECT because ASSERT returns void and cannot be used in a function
// that returns a value. With no kids, at(0) throws instead of reading out of bounds.
const elem& only(const elem& e) {
  EXPECT_EQ(e.kids.size(), 1u);
  return *e.kids.at(0);
}

TEST(XML, ReadsNamesAttributesAndStyleText) {
  base::Result<dom> d = parseXML(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" [ <!ENTITY x "
      "\"y\"> ]>\n"
      "<svg:svg xmlns:svg='http://www.w3.org/2000/svg' width=10 checked>"
      "<!-- a comment --><style>rect{<![CDATA[fill:red]]>}<!-- split -->/*x*/</style>"
      "<svg:rect x='1&amp;2&#65;&#x42;&bogus;&' /></svg:svg>");
  ASSERT_TRUE(d) << d.error().Message();
  const elem& root = *d->root;
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(*root.attr("width"), "10");
  EXPECT_EQ(*root.attr("checked"), "checked");
  EXPECT_EQ(root.attr("xmlns:svg"), nullptr);
  ASSERT_EQ(root.kids.size(), 2u);
  // The text arrives around a CDATA section and an XML comment and is joined in order; the CSS
  // comment is still there, as text keeps it.
  EXPECT_EQ(root.kids[0]->text, "rect{fill:red}/*x*/");
  EXPECT_EQ(root.kids[1]->name, "rect");
  // Known and numeric references are decoded, while an unknown name and a bare ampersand stay as
  // written.
  EXPECT_EQ(*root.kids[1]->attr("x"), "1&2AB&bogus;&");
  EXPECT_EQ(root.kids[1]->parent, &root);
}

TEST(XML, PlainHrefWinsOverPrefixedInEitherOrder) {
  // The two orders take different branches in parseXML: a plain href overwrites a prefixed one
  // already stored, and a prefixed one is skipped when href is present.
  for (const char* use : {"<use xlink:href='#a' href='#b'/>", "<use href='#b' xlink:href='#a'/>"}) {
    base::Result<dom> d = parseXML(std::string("<svg>") + use + "</svg>");
    ASSERT_TRUE(d);
    EXPECT_EQ(*only(*d->root).attr("href"), "#b") << use;
  }
  base::Result<dom> d = parseXML("<svg><use xlink:href='#a' foo:x='1'/></svg>");
  ASSERT_TRUE(d);
  EXPECT_EQ(*only(*d->root).attr("href"), "#a");
  EXPECT_EQ(only(*d->root).attr("x"), nullptr);
}

TEST(XML, Failures) {
  struct Case {
    const char* input;
    const char* want;
  };
  // The first two cases share a message but differ in cause: empty input leaves no root at all,
  // while html is a root of the wrong name.
  for (const Case& c : {
           Case{"", "svg: no svg element"},
           Case{"<html><svg/></html>", "svg: no svg element"},
           Case{"<svg><g>", "svg: xml: line 1: unexpected EOF"},
           Case{"<svg>\n<g x='<'/></svg>", "svg: xml: line 2: unescaped < inside quoted string"},
           Case{"<svg><?pi", "svg: xml: line 1: unexpected EOF"},
           Case{"<svg>< g/></svg>", "svg: xml: line 1: expected element name after <"},
           Case{"<svg>\x01</svg>", "svg: xml: line 1: illegal character code U+0001"},
           Case{"<svg>\xff</svg>", "svg: xml: line 1: invalid UTF-8"},
       }) {
    base::Result<dom> d = parseXML(c.input);
    ASSERT_FALSE(d) << c.input;
    EXPECT_EQ(d.error().Message(), c.want) << c.input;
  }
  base::Result<dom> d = parseXML("<svg><g>");
  ASSERT_FALSE(d);
  // Wrapping keeps the reader's typed error reachable, and its own message carries neither the
  // prefixes nor the line number.
  const SyntaxError* syntax = base::As<SyntaxError>(d.error());
  ASSERT_NE(syntax, nullptr);
  EXPECT_EQ(syntax->message, "unexpected EOF");
}

// Long values are read several bytes at a stride; a reference, a tab, a
// carriage return, a multi-byte character or an illegal byte is found at
// whatever offset it sits.
TEST(XML, SpecialBytesAnywhereInALongValue) {
  struct Case {
    const char* name;
    const char* raw;
    const char* want;
  };
  const Case cases[] = {
      {"reference", "&amp;", "&"},
      {"tab", "\t", "\t"},
      {"carriage return", "\r\n", "\n"},
      {"two-byte character", "\xc3\xa9", "\xc3\xa9"},
  };
  for (const Case& c : cases) {
    // Offsets 0 to 17 put the special bytes at each position of a 16-byte stretch and just past
    // it; the 19 trailing letters keep them away from the closing quote.
    for (size_t at = 0; at <= 17; ++at) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << at);
      std::string value = std::string(at, 'a') + c.raw + std::string(19, 'b');
      base::Result<dom> d = parseXML("<svg id='" + value + "'/>");
      ASSERT_TRUE(d) << d.error().Message();
      EXPECT_EQ(*d->root->attr("id"), std::string(at, 'a') + c.want + std::string(19, 'b'));
    }
  }
  for (size_t at = 0; at <= 17; ++at) {
    base::Result<dom> d =
        parseXML("<svg id='" + std::string(at, 'a') + "\x01" + std::string(19, 'b') + "'/>");
    ASSERT_FALSE(d) << at;
    EXPECT_EQ(d.error().Message(), "svg: xml: line 1: illegal character code U+0001") << at;
  }
}

TEST(XML, MismatchedEndTagsCloseInnerElements) {
  // The end of g also closes the open rect, so circle becomes the second child of svg and not a
  // child of rect.
  base::Result<dom> d = parseXML("<svg><g><rect></g><circle/></svg>");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->root->kids.size(), 2u);
  EXPECT_EQ(d->root->kids[1]->name, "circle");
  // An end tag naming nothing open closes everything, root included, and
  // reading stops there.
  d = parseXML("<svg><g></nothing><rect/>");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->root->kids.size(), 1u);
}

TEST(XML, NothingAfterTheRootIsRead) {
  base::Result<dom> d = parseXML("<svg></svg><<<&&& not xml at all");
  EXPECT_TRUE(d);
}

TEST(XML, DeepNestingIsDroppedAndReadingGoesOn) {
  std::string doc = "<svg>";
  // With the root at level 1, 255 of the 300 groups fit within 256 levels. The other 45 raise
  // skipDepth to 45, and their end tags bring it back to 0 before kept groups are popped, so the
  // rect lands under the root.
  for (int i = 0; i < 300; ++i) doc += "<g>";
  for (int i = 0; i < 300; ++i) doc += "</g>";
  doc += "<rect/></svg>";
  base::Result<dom> d = parseXML(doc);
  ASSERT_TRUE(d);
  int depth = 0;
  const elem* e = d->root.get();
  while (!e->kids.empty() && e->kids[0]->name == "g") {
    e = e->kids[0].get();
    ++depth;
  }
  EXPECT_EQ(depth, 255);  // the root is level 1
  EXPECT_TRUE(e->kids.empty());
  ASSERT_EQ(d->root->kids.size(), 2u);
  EXPECT_EQ(d->root->kids[1]->name, "rect");
}

TEST(XML, TooManyElements) {
  std::string doc = "<svg>";
  // The root counts too, which makes 262,145 elements, one over the limit.
  for (int i = 0; i < kMaxElements; ++i) doc += "<a/>";
  base::Result<dom> d = parseXML(doc + "</svg>");
  ASSERT_FALSE(d);
  EXPECT_TRUE(base::Is(d.error(), ErrTooManyElements()));
  // Cuts the last four-character <a/>, leaving exactly 262,144 elements, which is still accepted.
  doc.resize(doc.size() - 4);
  EXPECT_TRUE(parseXML(doc + "</svg>"));
}

TEST(XML, DeclaredLatinCharsets) {
  // The upper-case label matches because charsetReader lowers it before comparing.
  base::Result<dom> d = parseXML("<?xml version='1.0' encoding='ISO-8859-1'?><svg id='\xE9'/>");
  ASSERT_TRUE(d) << d.error().Message();
  EXPECT_EQ(*d->root->attr("id"), "\xC3\xA9");
  d = parseXML("<?xml version='1.0' encoding='Windows-1252'?><svg id='\x80'/>");
  ASSERT_TRUE(d);
  EXPECT_EQ(*d->root->attr("id"), "\xC2\x80");
  EXPECT_EQ(charsetReader("koi8-r", "abc"), "abc");
}

}  // namespace
}  // namespace orvo::svg
