// The markdown parser as a command, for timing a whole process (start-up,
// reading, parsing, writing) beside another renderer's command:
//   markdown_html FILE > out.html
// renders FILE (standard input when none) with the GitHub-flavoured
// extensions and footnotes, as the peer benchmark does in-process.

#include <cstdio>
#include <string>

#include "orvo/ui/markdown/parser/document.h"

int main(int argc, char** argv) {
  namespace md = orvo::markdown::parser;
  std::FILE* in = argc > 1 ? std::fopen(argv[1], "rb") : stdin;
  if (in == nullptr) {
    std::fprintf(stderr, "markdown_html: cannot open %s\n", argv[1]);
    return 1;
  }
  std::string text;
  char buf[1 << 16];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
  if (in != stdin) std::fclose(in);
  md::Document d(md::ExtTables | md::ExtTaskItems | md::ExtStrikethrough | md::ExtAutolinks |
                 md::ExtFootnotes);
  if (auto ok = d.Set(text); !ok) {
    std::fprintf(stderr, "markdown_html: %s\n", ok.error().Message().c_str());
    return 1;
  }
  const std::string& html = d.HTML();
  std::fwrite(html.data(), 1, html.size(), stdout);
  return std::ferror(stdout) ? 1 : 0;
}
