// Renders every CommonMark example (no extensions) and compares the HTML.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "orvo/ui/markdown/parser/commonmark_test_support.h"
#include "orvo/ui/markdown/parser/document.h"

namespace orvo::markdown::parser {
namespace {

// Examples whose expected output differs by a rule of this parser, with why.
const std::set<int>& knownDifferences() {
  static const std::set<int>* known = new std::set<int>{};
  return *known;
}

TEST(CommonMark, ExamplesRenderAsSpecified) {
  const auto& examples = testing::CommonMarkExamples();
  ASSERT_EQ(examples.size(), 652u);
  int failed = 0;
  for (const auto& e : examples) {
    Document doc(0);
    ASSERT_TRUE(doc.Set(e.markdown).has_value());
    std::string html = doc.HTML();
    if (html == e.html) continue;
    if (knownDifferences().count(e.number)) continue;
    failed++;
    ADD_FAILURE() << "example " << e.number << " (" << e.section << ")\nmarkdown:\n"
                  << e.markdown << "\nwant:\n"
                  << e.html << "\ngot:\n"
                  << html;
  }
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace orvo::markdown::parser
