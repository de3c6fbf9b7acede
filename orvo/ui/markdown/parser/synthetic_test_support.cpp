/*
 * Builds markdown from a seeded random engine by joining randomly chosen blocks until a size is
 * reached. Blocks are made of sentences, sentences of words and small inline constructs, and a
 * list may contain further lists. One engine serves all these levels, so adding, removing or
 * reordering a draw changes the text that follows it for a given seed.
 */
#include "orvo/ui/markdown/parser/synthetic_test_support.h"

#include <random>
#include <string_view>

namespace orvo::markdown::parser::testing {

namespace {

// Some words hold multi-byte characters, underscores or asterisks, so that delimiters and
// character widths also turn up inside plain words.
constexpr std::string_view kWords[] = {
    "the",   "parser", "keeps",  "blocks", "while", "text",    "streams", "in",
    "agent", "answer", "résumé", "中文",   "emoji", "🙂",    "value",   "list",
    "table", "fn",     "x_y",    "a*b",    "2*3",   "foo_bar", "http",    "files",
};

class writer {
 public:
  explicit writer(std::uint32_t seed) : rng_(seed) {}

  // Uniform over 0 to n - 1, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string word() { return std::string(kWords[static_cast<size_t>(pick(std::size(kWords)))]); }

  // Joins 4 to 13 pieces with spaces. Values 0 to 10 of the 16 give markup and the other 5 a plain
  // word. There is no newline at the end; callers add it.
  std::string sentence() {
    std::string out;
    int n = 4 + pick(10);
    for (int i = 0; i < n; i++) {
      if (i > 0) out += ' ';
      switch (pick(16)) {
        case 0:
          out += "*" + word() + "*";
          break;
        case 1:
          out += "**" + word() + " " + word() + "**";
          break;
        case 2:
          out += "`" + word() + "()`";
          break;
        case 3:
          out += "[" + word() + "](https://example.com/" + word() + ")";
          break;
        case 4:
          out += "~~" + word() + "~~";
          break;
        case 5:
          out += "www.example.org/" + word();
          break;
        case 6:
          out += "$x_" + std::to_string(pick(9)) + "$";
          break;
        case 7:
          // Labels ref0 to ref4 and n0 to n3 come from the same ranges as the definitions in
          // block(), so references can resolve, though nothing guarantees that a definition was
          // drawn.
          out += "[" + word() + "][ref" + std::to_string(pick(5)) + "]";
          break;
        case 8:
          out += "[^n" + std::to_string(pick(4)) + "]";
          break;
        case 9:
          out += "&amp; \\*";
          break;
        case 10:
          out += "dev@example.com";
          break;
        default:
          out += word();
      }
    }
    return out + ".";
  }

  std::string paragraph() {
    std::string out;
    int lines = 1 + pick(4);
    // About one line in six ends in two spaces, a hard line break when another line follows.
    for (int i = 0; i < lines; i++) out += sentence() + (pick(6) == 0 ? "  \n" : "\n");
    return out;
  }

  std::string list(int depth) {
    std::string out;
    bool ordered = pick(2) == 0;
    int items = 2 + pick(5);
    std::string indent(static_cast<size_t>(depth * (ordered ? 3 : 2)), ' ');
    // A loose list gets a blank line after each item, nested content included.
    bool loose = pick(4) == 0;
    for (int i = 0; i < items; i++) {
      std::string marker = ordered ? std::to_string(i + 1) + ". " : "- ";
      if (!ordered && pick(5) == 0) marker += pick(2) ? "[ ] " : "[x] ";
      out += indent + marker + sentence() + "\n";
      // Depth stops at 2, which bounds the recursion to three levels.
      if (depth < 2 && pick(5) == 0) out += list(depth + 1);
      if (loose) out += "\n";
    }
    return out;
  }

  std::string block() {
    // Lists take 2 of the 14 outcomes and paragraphs 3 (11 to 13). Each block ends with its own
    // newline, so the one added by SyntheticAnswer leaves a blank line between blocks.
    switch (pick(14)) {
      case 0:
        return std::string(static_cast<size_t>(1 + pick(3)), '#') + " " + sentence() + "\n";
      case 1:
      case 2:
        return list(0);
      case 3: {
        std::string out = "```" + std::string(pick(2) ? "go" : "") + "\n";
        int lines = 1 + pick(8);
        for (int i = 0; i < lines; i++) out += "func " + word() + "() { return " + word() + " }\n";
        return out + "```\n";
      }
      case 4: {
        std::string out = "| a | b | c |\n|:--|:-:|--:|\n";
        int rows = 1 + pick(5);
        for (int i = 0; i < rows; i++)
          out += "| " + word() + " | `" + word() + "` | " + word() + " |\n";
        return out;
      }
      case 5:
        return "> " + sentence() + "\n> " + sentence() + "\n";
      case 6:
        return "$$\n" + word() + "^2 + 1\n$$\n";
      case 7:
        return "[^n" + std::to_string(pick(4)) + "]: " + sentence() + "\n";
      case 8:
        return "[ref" + std::to_string(pick(5)) + "]: https://example.com/" + word() + "\n";
      case 9:
        return "---\n";
      case 10:
        return "    indented " + word() + "\n    code\n";
      default:
        return paragraph();
    }
  }

 private:
  std::mt19937 rng_;
};

}  // namespace

std::string SyntheticAnswer(std::size_t bytes, std::uint32_t seed) {
  writer w(seed);
  std::string out;
  while (out.size() < bytes) out += w.block() + "\n";
  return out;
}

}  // namespace orvo::markdown::parser::testing
