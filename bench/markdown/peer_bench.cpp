// Parse plus HTML of about 8 MB of real markdown (the installed *.md files
// under /usr/share/doc, concatenated in path order; repeated when they hold
// less), beside cmark-gfm and md4c measured in the same run with the
// GitHub-flavoured extensions on. Prints each one's MB/s of processor time
// and our speed as a multiple of each peer's (vs_cmark_gfm, vs_md4c: above 1
// is faster).

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <md4c-html.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orvo/ui/markdown/parser/document.h"

namespace {

namespace md = orvo::markdown::parser;
// The thread's processor time: the machine is shared, and time spent
// waiting for a processor is nobody's cost.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr size_t kCorpusBytes = 8 << 20;

struct Corpus {
  std::string text;
  size_t files = 0;
  size_t distinctBytes = 0;
};

const Corpus& corpus() {
  static const Corpus* built = [] {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file() && it->path().extension() == ".md") paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    auto* c = new Corpus;
    std::string all;
    for (const auto& p : paths) {
      if (all.size() >= kCorpusBytes) break;
      std::ifstream in(p, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      all += s.str();
      all += "\n\n";
      c->files++;
    }
    c->distinctBytes = all.size();
    if (all.empty()) return c;
    while (c->text.size() < kCorpusBytes) c->text += all;
    c->text.resize(kCorpusBytes);
    return c;
  }();
  return *built;
}

double ours(const std::string& text) {
  double start = cpuSeconds();
  md::Document d(md::ExtTables | md::ExtTaskItems | md::ExtStrikethrough | md::ExtAutolinks |
                 md::ExtFootnotes);
  (void)d.Set(text);
  benchmark::DoNotOptimize(d.HTML().size());
  return cpuSeconds() - start;
}

double cmarkGfm(const std::string& text) {
  double start = cpuSeconds();
  int options = CMARK_OPT_FOOTNOTES | CMARK_OPT_UNSAFE;
  cmark_parser* parser = cmark_parser_new(options);
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  }
  cmark_parser_feed(parser, text.data(), text.size());
  cmark_node* doc = cmark_parser_finish(parser);
  char* html = cmark_render_html(doc, options, cmark_parser_get_syntax_extensions(parser));
  benchmark::DoNotOptimize(html);
  std::free(html);
  cmark_node_free(doc);
  cmark_parser_free(parser);
  return cpuSeconds() - start;
}

void appendOut(const MD_CHAR* data, MD_SIZE size, void* out) {
  static_cast<std::string*>(out)->append(data, size);
}

double md4c(const std::string& text) {
  double start = cpuSeconds();
  std::string html;
  md_html(text.data(), static_cast<MD_SIZE>(text.size()), appendOut, &html, MD_DIALECT_GITHUB, 0);
  benchmark::DoNotOptimize(html.size());
  return cpuSeconds() - start;
}

void Corpus8MB(benchmark::State& state) {
  const Corpus& c = corpus();
  if (c.text.empty()) {
    state.SkipWithError("no *.md files under /usr/share/doc");
    return;
  }
  cmark_gfm_core_extensions_ensure_registered();
  state.SetLabel(std::to_string(c.files) + " files, " + std::to_string(c.distinctBytes >> 10) +
                 " KiB distinct");
  double t[3] = {1e9, 1e9, 1e9};
  // Interleaved, the fastest of several rounds each, so that the machine's
  // moods fall on all three alike.
  for (auto _ : state) {
    t[0] = std::min(t[0], ours(c.text));
    t[1] = std::min(t[1], cmarkGfm(c.text));
    t[2] = std::min(t[2], md4c(c.text));
  }
  double mb = static_cast<double>(c.text.size()) / 1e6;
  state.counters["ours_MB_per_s"] = mb / t[0];
  state.counters["cmark_gfm_MB_per_s"] = mb / t[1];
  state.counters["md4c_MB_per_s"] = mb / t[2];
  state.counters["vs_cmark_gfm"] = t[1] / t[0];
  state.counters["vs_md4c"] = t[2] / t[0];
}
BENCHMARK(Corpus8MB)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
