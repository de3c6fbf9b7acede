// Code-highlighting tokenizer throughput: a 10,000-line file per language
// (the generic lexer on Go, JSON, CSS, HTML with an embedded script, and
// markdown with fenced code) tokenized line by line with the state carried,
// as a code block does on its first build. MB_per_s is the best of five
// passes; "ratio" is that pass's time over the best of five plain scans of
// the same bytes for line feeds (how far the lexer is from touching each
// byte once).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "orvo/ui/editor/languages.h"

namespace {

using orvo::editor::LanguageNamed;
using orvo::editor::Token;

struct benchInput {
  const char* language;
  std::string_view unit;  // lines repeated to 10,000
};

constexpr benchInput kInputs[] = {
    {"go",
     "// Package sum adds numbers.\nfunc Sum(xs []int) (total int) {\n\tfor _, x := range xs {\n"
     "\t\ttotal += x * 2 /* doubled */\n\t}\n\treturn fmt.Sprintf(\"%d\\n\", total)\n}\n"
     "var raw = `multi\nline` + \"s\"\n"},
    {"json",
     "{\n  \"name\": \"kuvo\",\n  \"version\": 1.25e2,\n  \"tags\": [\"a\", \"b\\\"c\"],\n"
     "  \"ok\": true, \"none\": null\n},\n"},
    {"css",
     "a:hover, .nav > li#x { color: #fff; margin: -4px 0 }\n/* comment\n spans */\n"
     "@media (max-width: 100px) { .a { width: calc(100% - var(--gap)) !important; } }\n"},
    {"html",
     "<div class=\"row\" id='x'>text &amp; more</div>\n<script>\nconst a = `t ${b}` + f(1);\n"
     "/* c */ let r = /x+/g;\n</script>\n<!-- note -->\n"},
    {"markdown",
     "# Heading\nSome *emphasis*, **strong**, `code` and [a link](http://x.y).\n"
     "- [x] done item\n> quoted <b>html</b>\n```go\nfunc f() { return }\n```\n"},
};

std::vector<std::string> benchLines(std::string_view unit, size_t count) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (lines.size() < count) {
    const size_t nl = unit.find('\n', start);
    lines.emplace_back(unit.substr(start, nl - start));
    start = nl + 1 >= unit.size() ? 0 : nl + 1;
  }
  return lines;
}

template <typename F>
double bestOf(int runs, F&& f) {
  double best = 1e9;
  for (int i = 0; i < runs; i++) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void Tokenize(benchmark::State& state) {
  const benchInput& input = kInputs[state.range(0)];
  const auto* tokenizer = LanguageNamed(input.language)->Tokenizer;
  const std::vector<std::string> lines = benchLines(input.unit, 10'000);
  std::string joined;
  for (const std::string& l : lines) joined += l + "\n";
  size_t bytes = joined.size();

  std::vector<Token> toks;
  auto lexAll = [&] {
    uint64_t st = 0;
    for (const std::string& l : lines) {
      toks.clear();
      st = tokenizer->Tokenize(l, st, &toks);
      benchmark::DoNotOptimize(toks.data());
    }
    benchmark::DoNotOptimize(st);
  };
  auto scanAll = [&] {
    size_t count = 0;
    const char* p = joined.data();
    const char* end = p + joined.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
      count++;
      p++;
    }
    benchmark::DoNotOptimize(count);
  };
  for (auto _ : state) lexAll();
  const double lex = bestOf(5, lexAll);
  const double scan = bestOf(5, scanAll);
  state.SetLabel(input.language);
  state.counters["MB_per_s"] = static_cast<double>(bytes) / lex / 1e6;
  state.counters["ratio"] = lex / scan;
}
BENCHMARK(Tokenize)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
