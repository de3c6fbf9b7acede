#include "orvo/internal/svg/cascade.h"

#include <gtest/gtest.h>

#include "orvo/internal/svg/css.h"
#include "orvo/internal/svg/dom.h"

namespace orvo::svg {
namespace {

// The last declared value of a property on the element with that id.
std::string cascaded(const std::string& doc, const std::string& id, Prop prop) {
  base::Result<dom> d = parseXML(doc);
  EXPECT_TRUE(d) << d.error().Message();
  if (!d) return "";
  std::string found = "(none)";
  walk(*d->root, [&](const elem& e) {
    const std::string* eid = e.attr("id");
    if (!eid || *eid != id) return;
    for (const decl& dl : e.props) {
      if (dl.prop == prop) found = dl.value;
    }
  });
  return found;
}

TEST(Cascade, PrecedenceOfAttributeSheetAndStyle) {
  const std::string sheet = "<svg><style>.c{fill:green}</style>";
  EXPECT_EQ(cascaded(sheet + "<rect id='r' class='c' fill='red' style='fill: blue'/></svg>", "r",
                     Prop::kFill),
            "blue");
  EXPECT_EQ(cascaded(sheet + "<rect id='r' class='c' fill='red'/></svg>", "r", Prop::kFill),
            "green");
  EXPECT_EQ(cascaded("<svg><rect id='r' fill=' red '/></svg>", "r", Prop::kFill), "red");
}

TEST(Cascade, SpecificityThenOrder) {
  EXPECT_EQ(cascaded("<svg><style>#r{fill:red} .c{fill:blue}</style><rect id='r' class='c'/></svg>",
                     "r", Prop::kFill),
            "red");
  EXPECT_EQ(
      cascaded("<svg><style>.a{fill:red} .b{fill:blue}</style><rect id='r' class='b a'/></svg>",
               "r", Prop::kFill),
      "blue");
  EXPECT_EQ(cascaded("<svg><style>rect.a{fill:red} .a{fill:blue} *{fill:pink}</style>"
                     "<rect id='r' class='a a'/></svg>",
                     "r", Prop::kFill),
            "red");
}

TEST(Cascade, CommentsInStyleAttributesAreStripped) {
  struct {
    const char* style;
    const char* fill;
    const char* stroke;
  } cases[] = {
      {"fill:red/* note */;stroke:blue", "red", "blue"},
      {"fill:red;/* note */stroke:blue", "red", "blue"},
      {"fill:/* a; stroke:green */red;stroke:blue", "red", "blue"},
      {"/**/fill:red/**/;/*;*/stroke:/* x */blue/* y */", "red", "blue"},
      // An unterminated comment hides the rest, as it does in a sheet.
      {"fill:red;/* stroke:blue", "red", "(none)"},
  };
  for (const auto& c : cases) {
    const std::string doc = std::string("<svg><rect id='r' style='") + c.style + "'/></svg>";
    EXPECT_EQ(cascaded(doc, "r", Prop::kFill), c.fill) << c.style;
    EXPECT_EQ(cascaded(doc, "r", Prop::kStroke), c.stroke) << c.style;
  }
}

TEST(Cascade, ImportantGivesNoWeight) {
  EXPECT_EQ(
      cascaded(
          "<svg><style>rect{fill:red !IMPORTANT}</style><rect id='r' style='fill:blue'/></svg>",
          "r", Prop::kFill),
      "blue");
  EXPECT_EQ(cascaded("<svg><style>rect{fill:red !important}</style><rect id='r'/></svg>", "r",
                     Prop::kFill),
            "red");
}

TEST(Cascade, UnsupportedSelectorsAreDroppedAlone) {
  EXPECT_EQ(cascaded("<svg><style>g rect, rect:hover, rect{fill:red} g>rect{fill:blue}</style>"
                     "<g><rect id='r'/></g></svg>",
                     "r", Prop::kFill),
            "red");
}

TEST(Cascade, StyleElementTypesAndAtRules) {
  EXPECT_EQ(cascaded("<svg><style type='text/less'>rect{fill:red}</style><rect id='r'/></svg>", "r",
                     Prop::kFill),
            "(none)");
  EXPECT_EQ(
      cascaded("<svg><style type='text/css'><![CDATA[rect{fill:red}]]></style><rect id='r'/></svg>",
               "r", Prop::kFill),
      "red");
  EXPECT_EQ(cascaded("<svg><style>@import url(x.css); @media print { rect { fill: red } @x{} } "
                     "&lt;!-- rect { fill: blue } --&gt;</style><rect id='r'/></svg>",
                     "r", Prop::kFill),
            "blue");
}

TEST(Cascade, OnlyTheFirstRulesApply) {
  std::string doc = "<svg><style>";
  for (int i = 0; i < kMaxRules; ++i) doc += "x{fill:red}";
  doc += "#r{fill:blue}</style><rect id='r'/></svg>";
  EXPECT_EQ(cascaded(doc, "r", Prop::kFill), "(none)");
}

TEST(CSS, SelectorsAndSpecificity) {
  struct Case {
    const char* text;
    bool valid;
    int spec;
  };
  for (const Case& c : {Case{"*", true, 0}, Case{"rect", true, 1}, Case{".a.b", true, 200},
                        Case{"rect#x#y.a", true, 20101}, Case{"*.a", true, 100}, Case{"", false, 0},
                        Case{"a b", false, 0}, Case{"a:hover", false, 0}, Case{"a.", false, 0},
                        Case{"[x]", false, 0}, Case{"\xc3\xa9t\xc3\xa9", true, 1}}) {
    std::optional<selector> s = parseSelector(c.text);
    EXPECT_EQ(s.has_value(), c.valid) << c.text;
    if (s) {
      EXPECT_EQ(s->spec, c.spec) << c.text;
    }
  }
  std::optional<selector> s = parseSelector("rect#x#y");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->id, "y");
}

TEST(CSS, DeclarationsAndComments) {
  std::vector<decl> d =
      parseDecls(" FILL : red ; stroke:;nope:1; opacity ; stroke-width: 2 !important");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].name(), "fill");
  EXPECT_EQ(d[0].value, "red");
  EXPECT_EQ(d[1].name(), "stroke-width");
  EXPECT_EQ(d[1].value, "2");
  EXPECT_EQ(stripComments("a/* x */b/*"), "a b");
  std::deque<std::string> bodies;
  std::vector<rule> rules = parseCSS("/* open", &bodies, 10);
  EXPECT_TRUE(rules.empty());
  rules = parseCSS("a, b { fill: red } c { fill: blue", &bodies, 10);
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].decls, rules[1].decls);
  EXPECT_EQ(rules[2].decls->at(0).value, "blue");
}

}  // namespace
}  // namespace orvo::svg

namespace orvo::svg {
namespace {

TEST(Cascade, ManyRulesTimesManyElementsStayBounded) {
  // Every element is checked against every rule (all filed under class c),
  // and only the last rule matches.
  std::string doc = "<svg><style>";
  for (int i = 0; i + 1 < kMaxRules; ++i) doc += ".c.x" + std::to_string(i) + "{fill:red}";
  doc += ".c{stroke:blue}</style>";
  const int elements = 2 * static_cast<int>(kMaxSheetMatches / kMaxRules);
  for (int i = 0; i < elements; ++i) doc += "<rect class='c'/>";
  doc += "</svg>";
  base::Result<dom> d = parseXML(doc);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->root->kids[1]->props.size(), 1u);
  // Past the bound no sheet rule applies any more.
  EXPECT_TRUE(d->root->kids.back()->props.empty());
}

TEST(XML, AmpersandsWithoutReferencesStayText) {
  std::string text(200000, '&');
  base::Result<dom> d = parseXML("<svg><style>" + text + "</style></svg>");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->root->kids[0]->text.size(), text.size());
}

}  // namespace
}  // namespace orvo::svg
