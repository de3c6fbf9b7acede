/*
 * Reads the JSON fixture on the first call and hands the same list of examples to each later
 * caller.
 */
#include "orvo/ui/markdown/parser/commonmark_test_support.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/error.h"
#include "base/testing/source_dir.h"

namespace orvo::markdown::parser::testing {

const std::vector<Example>& CommonMarkExamples() {
  // The list is never deleted, so references to it stay valid until the program ends.
  static const std::vector<Example>* examples = [] {
    const std::string path =
        base::testing::SourcePath("orvo/ui/markdown/parser/testdata/commonmark_examples.json");
    std::ifstream in(path);
    if (!in) base::Fatal("markdown test: cannot open " + path);
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str());
    auto* list = new std::vector<Example>();
    for (const auto& e : json.at("examples")) {
      // at() and get() throw on a missing key or a wrong type, so a malformed entry is not
      // skipped.
      list->push_back(Example{e.at("n").get<int>(), e.at("section").get<std::string>(),
                              e.at("md").get<std::string>(), e.at("html").get<std::string>()});
    }
    return list;
  }();
  return *examples;
}

}  // namespace orvo::markdown::parser::testing
