#pragma once

// The CommonMark examples fixture (testdata/commonmark_examples.json, made by
// tools/markdown/gen_spec_examples.py), for the parser's tests.

#include <string>
#include <vector>

namespace orvo::markdown::parser::testing {

struct Example {
  int number = 0;
  std::string section;
  std::string markdown;
  std::string html;
};

// Loaded once; stops the test program when the fixture is missing.
const std::vector<Example>& CommonMarkExamples();

}  // namespace orvo::markdown::parser::testing
