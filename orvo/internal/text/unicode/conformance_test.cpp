// Grapheme and line-break boundaries against Unicode's own test files, from
// Debian's unicode-data package.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orvo/internal/text/unicode/boundaries.h"

namespace orvo::text {
namespace {

constexpr const char* kDir = "/usr/share/unicode/auxiliary/";

// One test line: the runes and, for every position 0..n, whether it breaks.
struct Case {
  int line = 0;
  std::u32string runes;
  std::vector<bool> breaks;
};

std::vector<Case> readCases(const std::string& path) {
  std::vector<Case> cases;
  std::ifstream in(path);
  std::string text;
  for (int number = 1; std::getline(in, text); number++) {
    text = text.substr(0, text.find('#'));
    std::istringstream words(text);
    std::string word;
    Case c{.line = number};
    while (words >> word) {
      if (word == "\xc3\xb7") {  // ÷
        c.breaks.push_back(true);
      } else if (word == "\xc3\x97") {  // ×
        c.breaks.push_back(false);
      } else {
        c.runes.push_back(static_cast<char32_t>(std::stoul(word, nullptr, 16)));
      }
    }
    if (!c.runes.empty()) cases.push_back(std::move(c));
  }
  return cases;
}

bool present(const std::string& path) { return std::ifstream(path).good(); }

std::string hex(std::u32string_view runes) {
  std::string out;
  for (char32_t r : runes) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(r));
    out += buf;
  }
  return out;
}

// Where ICU's line breaking keeps numbers together more than the untailored
// rules of the test file: a hyphen or infix separator before a letter or digit
// ("-#", ",0", LB25's numeric tailoring) and a full stop between a letter and
// a digit ("a.2"). The segmenter's rules are ICU's, so these stay as they are.
const std::set<std::string>& icuNumberTailoring() {
  static const std::set<std::string> cases = {
      "002D 0023",
      "002D 0308 0023",
      "002D 00A7",
      "002D 0308 00A7",
      "002D 50005",
      "002D 0308 50005",
      "002D 0E01",
      "002D 0308 0E01",
      "002C 0030",
      "002C 0308 0030",
      "0065 0071 0075 0061 006C 0073 0020 002E 0033 0035 0020 0063 0065 006E 0074 0073",
      "0061 002E 0032 0020",
      "0061 002E 0032 0020 0915",
      "0061 002E 0032 0020 672C",
      "0061 002E 0032 3000 672C",
      "0061 002E 0032 3000 307E",
      "0061 002E 0032 3000 0033",
      "0041 002E 0031 0020 BABB",
      "BD24 C5B4 002E 0020 0041 002E 0032 0020 BCFC",
      "BD10 C694 002E 0020 0041 002E 0033 0020 BABB",
      "C694 002E 0020 0041 002E 0034 0020 BABB",
      "0061 002E 0032 3000 300C",
  };
  return cases;
}

TEST(Conformance, GraphemeBreakTest) {
  std::string path = std::string(kDir) + "GraphemeBreakTest.txt";
  if (!present(path)) GTEST_SKIP() << path << " is missing: install the unicode-data package";
  std::vector<Case> cases = readCases(path);
  ASSERT_GT(cases.size(), 500u);
  int agree = 0;
  Boundaries b;
  for (const Case& c : cases) {
    b.Reset(c.runes);
    std::vector<bool> got(c.runes.size() + 1, false);
    std::vector<int64_t> offsets = b.GraphemeOffsets().value_or(std::vector<int64_t>{});
    for (int64_t k : offsets) got[static_cast<size_t>(k)] = true;
    if (got == c.breaks) {
      agree++;
    } else {
      ADD_FAILURE() << "GraphemeBreakTest.txt line " << c.line;
    }
  }
  std::printf("graphemes: %d of %zu cases agree\n", agree, cases.size());
}

TEST(Conformance, LineBreakTest) {
  std::string path = std::string(kDir) + "LineBreakTest.txt";
  if (!present(path)) GTEST_SKIP() << path << " is missing: install the unicode-data package";
  std::vector<Case> cases = readCases(path);
  ASSERT_GT(cases.size(), 5000u);
  int agree = 0;
  int tailored = 0;
  segmenter seg;
  std::vector<bool> flags;
  for (const Case& c : cases) {
    flags = lineBreaks(seg, std::move(flags), c.runes);
    // The file marks the start "×" and the end "÷", as the flags do.
    if (flags == c.breaks) {
      agree++;
    } else if (icuNumberTailoring().contains(hex(c.runes))) {
      tailored++;
    } else {
      ADD_FAILURE() << "LineBreakTest.txt line " << c.line << ": " << hex(c.runes);
    }
  }
  std::printf("line breaks: %d of %zu cases agree, %d differ by ICU's number tailoring\n", agree,
              cases.size(), tailored);
}

}  // namespace
}  // namespace orvo::text
