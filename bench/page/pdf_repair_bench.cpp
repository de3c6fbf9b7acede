// The repair of printed PDFs' text maps on files of 1, 2, 4 and 8 MB, each
// page a font whose ToUnicode map names radicals and a content stream, next
// to qpdf rewriting the same files (a whole-file reader and writer run as a
// program, so its figures include starting it). The repair reads every
// object's dictionary and every map of a known font, then appends an update:
// its time should double with the file (ratio 2.0 per doubling).
//
// At the end the run prints the ratio of each doubling for both, and qpdf's
// time over the repair's at each size.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/files.h"
#include "base/process.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/window/pdf_test_support.h"
#include "orvo/window/pdf_text.h"

namespace {

constexpr int kSizes[] = {1, 2, 4, 8};

std::string pagesOfMegabytes(int megabytes) {
  std::string map = "250 beginbfchar\n";
  for (int i = 0; i < 250; i++) {
    map += fmt::format("<{:04X}> <{:04X}>\n", i + 1, i % 10 == 0 ? 0x2F00 + i / 10 : 0x4E00 + i);
  }
  map += "endbfchar\n";
  const std::string packed = orvo::testing::Deflate(orvo::testing::CMapProgram(map));
  std::string content = "BT /F1 12 Tf\n";
  while (content.size() < 4000) content += "72 700 Td <0001000200030004> Tj\n";
  content += "ET";
  std::vector<orvo::testing::PDFObject> objects = {{1, "<< /Type /Catalog >>"}};
  size_t size = 0;
  for (int64_t n = 2; size < static_cast<size_t>(megabytes) << 20; n += 3) {
    objects.push_back({n, fmt::format("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Font{} "
                                      "/Encoding /Identity-H /ToUnicode {} 0 R >>",
                                      n, n + 1)});
    objects.push_back({n + 1, "/Filter /FlateDecode", packed});
    objects.push_back({n + 2, "", content});
    size += packed.size() + content.size() + 220;
  }
  return orvo::testing::BuildPDF(objects);
}

const std::string& fileOf(int megabytes) {
  static auto* files = new std::map<int, std::string>();
  auto [it, added] = files->try_emplace(megabytes);
  if (added) it->second = pagesOfMegabytes(megabytes);
  return it->second;
}

std::optional<orvo::ideographMap> everyRadicalHasOne(const std::string&,
                                                     const std::vector<char32_t>& radicals) {
  orvo::ideographMap out;
  for (char32_t r : radicals) out[r] = 0x4E00 + (r - 0x2F00);
  return out;
}

void BM_Repair(benchmark::State& state) {
  const std::string& pdf = fileOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    base::Result<std::string> fixed = orvo::fixPDFTextMaps(pdf, everyRadicalHasOne);
    if (!fixed || fixed->size() == pdf.size()) {
      state.SkipWithError("the repair did nothing");
      return;
    }
    benchmark::DoNotOptimize(fixed->data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pdf.size()));
}
BENCHMARK(BM_Repair)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_QpdfRewrite(benchmark::State& state) {
  if (!base::LookPath("qpdf")) {
    state.SkipWithError("qpdf is not installed");
    return;
  }
  const std::string& pdf = fileOf(static_cast<int>(state.range(0)));
  base::Result<std::string> dir = base::MkdirTemp("", "pdf-bench-*");
  if (!dir || !base::WriteFile(*dir + "/in.pdf", pdf, 0600)) {
    state.SkipWithError("cannot write the file");
    return;
  }
  for (auto _ : state) {
    base::Command cmd;
    cmd.Path = "qpdf";
    cmd.Args = {*dir + "/in.pdf", *dir + "/out.pdf"};
    base::Result<base::ProcessResult> ran = base::Run(base::Background(), std::move(cmd));
    if (!ran || !ran->Status.Success()) {
      state.SkipWithError("qpdf failed");
      break;
    }
  }
  (void)base::RemoveAll(*dir);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pdf.size()));
}
BENCHMARK(BM_QpdfRewrite)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  for (size_t i = 1; i < std::size(kSizes); i++) {
    reporter.AddRatio(fmt::format("repair {} MB / {} MB", kSizes[i], kSizes[i - 1]),
                      fmt::format("BM_Repair/{}", kSizes[i]),
                      fmt::format("BM_Repair/{}", kSizes[i - 1]));
  }
  for (size_t i = 1; i < std::size(kSizes); i++) {
    reporter.AddRatio(fmt::format("qpdf {} MB / {} MB", kSizes[i], kSizes[i - 1]),
                      fmt::format("BM_QpdfRewrite/{}/real_time", kSizes[i]),
                      fmt::format("BM_QpdfRewrite/{}/real_time", kSizes[i - 1]));
  }
  for (int size : kSizes) {
    reporter.AddRatio(fmt::format("qpdf / repair at {} MB", size),
                      fmt::format("BM_QpdfRewrite/{}/real_time", size),
                      fmt::format("BM_Repair/{}", size));
  }
  return bench::RunBenchmarks(argc, argv, reporter);
}
